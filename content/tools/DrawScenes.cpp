// The pictures that the level sources name: each scene's background, objects, foreground, signs and toolbar
// sheet, the tooltips, the mini-game boards and pieces, the title-screen layers, labels, clock and splashes.
#include "content/tools/DrawScenes.h"

#include "content/tools/Art.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

using namespace Palette;

namespace
{
// Full-screen pictures are square textures stretched over the 1024 x 768 screen: they are drawn squeezed.
const double kScreenW = 1024, kScreenH = 768;

// Maps a drawing laid out in 1024 x 768 screen units onto the picture's own pixels. On a 1024 x
// 1024 picture the factors are 1 across and 1024 / 768 = 1.333 down, so a circle is stored as a
// tall ellipse; it turns round again when DrawGamePictures lays the layer over a screen at 768 /
// 1024 of its height.
void Squeeze(cairo_t* cr, int w, int h)
{
    cairo_scale(cr, w / kScreenW, h / kScreenH);
}

// The fill runs from a at the top edge to b at the bottom edge. Gradient's last argument, true
// here, keeps the path so that the stroke can use it; where it is left out, as in Portrait and
// Countdown, the shape is traced again for its border. The stroke is centred on the edge, so half
// of line lies outside the rectangle.
void Box(cairo_t* cr, double x, double y, double w, double h, const SColor& a, const SColor& b, double line = 2)
{
    cairo_rectangle(cr, x, y, w, h);
    Gradient(cr, x, y, x, y + h, a, b, true);
    SetColor(cr, Rgb(0x1A0E08, 0.7));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void Vignette(cairo_t* cr, double w, double h, double strength)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, h * 0.3, w / 2, h / 2, w * 0.75);
    AddStop(p, 0, Rgb(0x000000, 0));
    AddStop(p, 1, Rgb(0x000000, strength));
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// Lays n boards of equal height over the area, each with its own random light and dark tone. An n
// of zero draws nothing.
void Planks(cairo_t* cr, double x, double y, double w, double h, const SColor& c, int n)
{
    // The seed comes from the place and the board count, so floors at different places get
    // different grain: the study's is 0 * 7 + 560 * 13 + 6 = 7286, a table's 0 + 0 + 8 = 8. Moving
    // an area or changing n therefore also changes its tones and joints.
    CArtRandom rnd(static_cast<uint32_t>(x * 7 + y * 13 + n));
    for (int i = 0; i < n; i++)
    {
        double py = y + h * i / n, ph = h / n;
        Box(cr, x, py, w, ph, Lighten(c, rnd.Range(0, 0.12)), Darken(c, rnd.Range(0.1, 0.25)), 1.5);
        // Three upright joints at random places go into one path that is stroked after the loop.
        // Box has used up its own path by then, so the stroke holds the joints alone.
        for (int k = 0; k < 3; k++)
        {
            double jx = x + rnd.Range(0, w);
            cairo_move_to(cr, jx, py);
            cairo_line_to(cr, jx, py + ph);
        }
        SetColor(cr, Rgb(0x1A0E08, 0.5));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
}

// Fills a shelf from left to right with book spines of random width, height and colour. The spines
// stand on the line y + h, whatever their height, so a caller sets y + h to the top of the shelf
// board.
void Books(cairo_t* cr, double x, double y, double w, double h, uint32_t seed)
{
    CArtRandom rnd(seed);
    const uint32_t colours[6] = {0x7A1F3D, 0x1F6E5A, 0x2E4E8E, 0x9C6414, 0x4A2C5E, 0x8A3A1A};
    double bx = x;
    // A book starts only while more than 8 pixels remain, and it is then cut to what remains. With
    // x = 716 and w = 100 the loop ends at 808; a book starting at 806 is at most 10 wide. The
    // spine thus stays wider than 8, which keeps the bands' width bw - 2 positive.
    while (bx < x + w - 8)
    {
        double bw = rnd.Range(9, 18), bh = h * rnd.Range(0.7, 1.0);
        bw = std::min(bw, x + w - bx);
        // The upper bound of 5.99 keeps the truncated index within the six colours, 0 to 5.
        SColor c = Rgb(colours[static_cast<int>(rnd.Range(0, 5.99))]);
        Box(cr, bx, y + h - bh, bw, bh, Lighten(c, 0.15), Darken(c, 0.3), 1);
        cairo_rectangle(cr, bx + 1, y + h - bh + bh * 0.2, bw - 2, 2);
        cairo_rectangle(cr, bx + 1, y + h - bh * 0.25, bw - 2, 2);
        SetColor(cr, Rgb(0xE9B443, 0.8));
        cairo_fill(cr);
        bx += bw + rnd.Range(0, 2);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Scene backgrounds (1024 x 768 of a 1024 x 1024 picture)

void Study(cairo_t* cr)
{
    // Wall with a damask pattern, wainscot, floor.
    cairo_rectangle(cr, 0, 0, 1024, 560);
    Gradient(cr, 0, 0, 0, 560, Rgb(0x5A3A68), Rgb(0x3A2248));
    SetColor(cr, Rgb(0xFFFFFF, 0.05));
    // Rows lie 48 apart from y = 20, so y / 48 counts 0, 1, 2 and so on. Odd rows start at x = 24,
    // half a step in, which staggers the stars.
    for (int y = 20; y < 440; y += 48)
        for (int x = (y / 48) % 2 ? 24 : 0; x < 1024; x += 48)
        {
            StarPath(cr, x, y, 4, 10, 3);
            cairo_fill(cr);
        }
    cairo_rectangle(cr, 0, 440, 1024, 120);
    Gradient(cr, 0, 440, 0, 560, Rgb(0x6A3E22), Rgb(0x3E2212));
    for (int x = 10; x < 1024; x += 110)
    {
        cairo_rectangle(cr, x, 456, 90, 88);
        SetColor(cr, Rgb(0x000000, 0.18));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    Planks(cr, 0, 560, 1024, 208, Rgb(0x7A4A26), 6);
    // Rug.
    cairo_save(cr);
    // An ellipse is a unit circle traced under a scale. The path keeps its shape through the
    // restore, while the later stroke works in unscaled units: without restoring first, the gold
    // ring's line width of 3 would be stretched to 870 by 120. The file draws its other ellipses
    // in the same order.
    cairo_translate(cr, 540, 712);
    cairo_scale(cr, 330, 52);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColor(cr, Rgb(0x8A2A3A));
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 540, 712);
    cairo_scale(cr, 290, 40);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColor(cr, Rgb(0xE9B443, 0.7));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Window with the harbour at night.
    Box(cr, 70, 60, 260, 330, Rgb(0x6A4A2A), Rgb(0x3A2414), 3);
    cairo_rectangle(cr, 86, 76, 228, 298);
    Gradient(cr, 0, 76, 0, 374, Rgb(0x10204A), Rgb(0x3A6A8A));
    FillCircle(cr, 260, 120, 18, Rgb(0xFFF4D0));
    cairo_rectangle(cr, 86, 300, 228, 74);
    SetColor(cr, Rgb(0x163A5A));
    cairo_fill(cr);
    cairo_rectangle(cr, 270, 210, 16, 90);
    SetColor(cr, Rgb(0xE8E0D0));
    cairo_fill(cr);
    SoftDisc(cr, 278, 206, 40, Rgb(0xFFE080, 0.8), Rgb(0xFFE080, 0));
    cairo_rectangle(cr, 197, 76, 6, 298);
    cairo_rectangle(cr, 86, 222, 228, 6);
    SetColor(cr, Rgb(0x3A2414));
    cairo_fill(cr);
    // Curtains and the sill.
    for (int s = 0; s < 2; s++)
    {
        // Both curtains share one outline with offsets chosen by s: the left one hangs from x = 50
        // and the right one from x = 300, each over a side of the window frame, which spans 70 to
        // 330.
        double x = s ? 300 : 50;
        cairo_move_to(cr, x, 50);
        cairo_curve_to(cr, x + (s ? -20 : 60), 200, x + (s ? 30 : 0), 300, x + (s ? -10 : 20), 400);
        cairo_line_to(cr, x + (s ? 40 : -10), 400);
        cairo_line_to(cr, x + (s ? 50 : -20), 50);
        cairo_close_path(cr);
        SetColor(cr, Rgb(0x7A1F3D));
        cairo_fill(cr);
    }
    Box(cr, 60, 378, 280, 16, Rgb(0x8A5A2E), Rgb(0x4E3018));
    // Framed map on the wall.
    Box(cr, 396, 86, 248, 188, Rgb(0xE9B443), Rgb(0x9C6414), 3);
    cairo_rectangle(cr, 410, 100, 220, 160);
    SetColor(cr, Rgb(0xF1DDAE));
    cairo_fill(cr);
    SetColor(cr, Rgb(0x3A78D6, 0.5));
    cairo_move_to(cr, 420, 200);
    cairo_curve_to(cr, 480, 120, 540, 240, 620, 150);
    cairo_line_to(cr, 620, 260);
    cairo_line_to(cr, 420, 260);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Bookshelf.
    Box(cr, 696, 36, 300, 570, Rgb(0x6A4022), Rgb(0x3A2010), 3);
    for (int i = 0; i < 4; i++)
    {
        // y is the top of a board: 150, 270, 390 and 510. Each dark recess is 108 high and each
        // board 12 thick, so the recess above 270 starts at 162, just where the board at 150 ends.
        double y = 150 + i * 120;
        cairo_rectangle(cr, 712, y - 108, 268, 108);
        SetColor(cr, Rgb(0x24140A));
        cairo_fill(cr);
        Box(cr, 704, y, 284, 12, Rgb(0x8A5A2E), Rgb(0x4E3018), 1.5);
    }
    // In each of these calls y + h is a board's top: 60 + 90 and 64 + 86 give 150, 180 + 90 gives
    // 270, 300 + 90 and 292 + 98 give 390, 420 + 90 gives 510. Changing a height means changing y
    // with it, or the books float or sink. The differing seeds keep the rows from repeating.
    Books(cr, 716, 60, 100, 90, 11);
    Books(cr, 870, 64, 104, 86, 12);
    Books(cr, 780, 180, 190, 90, 13);
    Books(cr, 716, 300, 40, 90, 14);
    Books(cr, 800, 292, 170, 98, 15);
    Books(cr, 716, 420, 170, 90, 16);
    // Globe on its stand.
    cairo_move_to(cr, 150, 600);
    cairo_line_to(cr, 110, 700);
    cairo_move_to(cr, 150, 600);
    cairo_line_to(cr, 190, 700);
    SetColor(cr, Rgb(0x4E3018));
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    SoftDisc(cr, 150, 520, 86, Rgb(0x000000, 0.3), Rgb(0x000000, 0));
    cairo_arc(cr, 150, 520, 74, 0, 2 * M_PI);
    Gradient(cr, 100, 450, 200, 590, Rgb(0x6AAED0), Rgb(0x1E4E6E));
    SetColor(cr, Rgb(0x9AB86A));
    cairo_move_to(cr, 110, 480);
    cairo_curve_to(cr, 150, 460, 170, 520, 130, 560);
    cairo_curve_to(cr, 100, 540, 120, 510, 110, 480);
    cairo_fill(cr);
    // The ring is an open arc from 0.6 pi to 1.9 pi. Angles grow clockwise on the screen, so it
    // runs from below the globe round its left side and over the top, leaving the lower right
    // open.
    cairo_arc(cr, 150, 520, 82, M_PI * 0.6, M_PI * 1.9);
    SetColor(cr, Rgb(0xC9962E));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // Desk with drawers, papers, candle and books on it.
    Box(cr, 226, 500, 560, 24, Rgb(0x9A6A3A), Rgb(0x5A3418), 2);
    Box(cr, 240, 524, 532, 170, Rgb(0x7A4A26), Rgb(0x3E2212), 2);
    for (int i = 0; i < 3; i++)
    {
        // Drawers are 172 apart and 150 wide, which leaves 22 between them. The knob sits at the
        // drawer's middle: 262 + 75 = 337 across, 548 + 28 = 576 down.
        Box(cr, 262 + i * 172, 548, 150, 56, Rgb(0x8A5A2E), Rgb(0x5A3418), 1.5);
        FillCircle(cr, 337 + i * 172, 576, 6, Rgb(0xE9B443));
    }
    Box(cr, 240, 694, 30, 40, Rgb(0x5A3418), Rgb(0x2E1A0C));
    Box(cr, 742, 694, 30, 40, Rgb(0x5A3418), Rgb(0x2E1A0C));
    cairo_save(cr);
    // The origin moves to the sheet's place before the turn, so the paper tilts about a point on
    // the desk and not about the picture's corner. The box is then given relative to that point.
    cairo_translate(cr, 470, 488);
    cairo_rotate(cr, -0.06);
    Box(cr, -130, -24, 240, 36, Rgb(0xF4E4BC), Rgb(0xD4B27A), 1);
    cairo_restore(cr);
    Box(cr, 520, 470, 60, 32, Rgb(0xEDE0C0), Rgb(0xC8B088), 1);
    FillCircle(cr, 560, 470, 16, Rgb(0x1A1A2A));
    Box(cr, 292, 430, 16, 72, Rgb(0xFFF8E0), Rgb(0xD8C8A0), 1);
    SoftDisc(cr, 300, 420, 70, Rgb(0xFFD86B, 0.45), Rgb(0xFFD86B, 0));
    Books(cr, 660, 448, 90, 54, 17);
    // The vignette comes last because it darkens what is already painted; anything drawn after it
    // would keep its full brightness at the edges.
    Vignette(cr, 1024, 768, 0.45);
}

// Painted from far to near: sky and sun, sea, lighthouse, boat, quay, net, stalls, wares and
// barrels. The order is what hides things, so the sea painted from y = 300 cuts off the lower part
// of the sun's glow and the quay from y = 430 cuts off the sea.
void Market(cairo_t* cr)
{
    cairo_rectangle(cr, 0, 0, 1024, 310);
    Gradient(cr, 0, 0, 0, 310, Rgb(0x3A2A5E), Rgb(0xF29A5A));
    SoftDisc(cr, 760, 280, 160, Rgb(0xFFE0A0, 0.8), Rgb(0xFFE0A0, 0));
    SetColor(cr, Rgb(0xFFE9B0));
    // Angles from pi to 2 pi trace the upper half of the disc, so the sun appears to be setting;
    // the fill closes the half along its flat side.
    cairo_arc(cr, 760, 290, 40, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 300, 1024, 140);
    Gradient(cr, 0, 300, 0, 440, Rgb(0x2E6E8E), Rgb(0x163A5A));
    SetColor(cr, Rgb(0xFFE0A0, 0.35));
    for (int i = 0; i < 14; i++)
    {
        // The strips widen downwards but stay centred below the sun: the left edge moves by 6 and
        // the width grows by 12, so the middle is (700 - 6i) + (60 + 6i) = 760 for each i.
        cairo_rectangle(cr, 700 - i * 6, 310 + i * 9, 120 + i * 12, 2);
        cairo_fill(cr);
    }
    // The lighthouse on the far point.
    cairo_move_to(cr, 860, 300);
    cairo_curve_to(cr, 900, 270, 980, 270, 1024, 300);
    SetColor(cr, Rgb(0x2A2436));
    cairo_fill(cr);
    FillPolygon(cr, Rgb(0xE8E0D0), 926, 290, 934, 190, 950, 190, 958, 290);
    SoftDisc(cr, 942, 186, 30, Rgb(0xFFF0B0, 0.8), Rgb(0xFFF0B0, 0));
    // The boat moored at the quay.
    cairo_move_to(cr, 390, 350);
    cairo_line_to(cr, 630, 350);
    cairo_curve_to(cr, 610, 410, 580, 420, 540, 424);
    cairo_line_to(cr, 450, 424);
    cairo_curve_to(cr, 420, 420, 400, 400, 390, 350);
    Gradient(cr, 0, 350, 0, 424, Rgb(0xC8502E), Rgb(0x6A2414));
    cairo_rectangle(cr, 508, 180, 8, 172);
    SetColor(cr, Rgb(0x4E3018));
    cairo_fill(cr);
    FillPolygon(cr, Rgb(0xF1DDAE), 520, 190, 600, 330, 520, 330);
    // Cobbled quay.
    cairo_rectangle(cr, 0, 430, 1024, 338);
    Gradient(cr, 0, 430, 0, 768, Rgb(0x8A7A6A), Rgb(0x4A3E36));
    CArtRandom rnd(5);
    // Stone rows are 22 apart and 440 / 22 = 20 is even, so the first row starts at x = 18 and the
    // next at 0, half a stone's step of 36 apart. Starting y at a value other than a multiple of
    // 22 keeps the alternation but may swap which row comes first.
    for (int y = 440; y < 768; y += 22)
        for (int x = (y / 22) % 2 ? 0 : 18; x < 1024; x += 36)
        {
            RoundedRect(cr, x + rnd.Range(-2, 2), y, 32, 18, 6);
            SetColor(cr, Rgb(0x000000, rnd.Range(0.08, 0.2)));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    Box(cr, 0, 428, 1024, 12, Rgb(0xA89888), Rgb(0x6A5A4E), 1);
    // Net draped over a rail by the water.
    Box(cr, 370, 440, 280, 8, Rgb(0x6A4A2A), Rgb(0x3A2414));
    SetColor(cr, Rgb(0x3E4E3A, 0.8));
    cairo_set_line_width(cr, 1.2);
    // Each step adds two slanting threads that cross near the bottom. They are stroked as one path
    // after the loop, so the half-transparent colour is laid once where threads cross instead of
    // adding up.
    for (int i = 0; i <= 14; i++)
    {
        cairo_move_to(cr, 376 + i * 19, 446);
        cairo_line_to(cr, 376 + i * 19 + 10, 530);
        cairo_move_to(cr, 376 + i * 19 + 19, 446);
        cairo_line_to(cr, 376 + i * 19 + 9, 530);
    }
    cairo_stroke(cr);
    // Stalls with striped awnings.
    const double stalls[2][2] = {{30, 330}, {640, 350}};
    for (int s = 0; s < 2; s++)
    {
        double x = stalls[s][0], w = stalls[s][1];
        Box(cr, x + 10, 250, 10, 200, Rgb(0x6A4A2A), Rgb(0x3A2414));
        Box(cr, x + w - 20, 250, 10, 200, Rgb(0x6A4A2A), Rgb(0x3A2414));
        for (int i = 0; i < 7; i++)
        {
            // A stripe is w / 7 wide with a straight top; the curve's control points at y = 266
            // make its lower edge bulge below the corners at 252, which gives the scalloped hem.
            cairo_move_to(cr, x + i * w / 7, 176);
            cairo_line_to(cr, x + (i + 1) * w / 7, 176);
            cairo_line_to(cr, x + (i + 1) * w / 7, 252);
            cairo_curve_to(cr, x + (i + 0.75) * w / 7, 266, x + (i + 0.25) * w / 7, 266, x + i * w / 7, 252);
            cairo_close_path(cr);
            // Even stripes take the stall's own colour and odd ones the cream. With seven stripes
            // both outer ones are coloured; an even count would leave one end cream.
            SetColor(cr, i % 2 ? Rgb(0xF6EEDC) : (s ? Rgb(0x27A3A8) : Rgb(0xD8483F)));
            cairo_fill(cr);
        }
        Box(cr, x, 380, w, 130, Rgb(0x9A6A3A), Rgb(0x5A3418), 2);
        cairo_rectangle(cr, x + 10, 370, w - 20, 12);
        SetColor(cr, s ? Rgb(0x4E3018) : Rgb(0xDCEFF4));
        cairo_fill(cr);
    }
    // Fruit in crates on the right stall; fish on ice on the left.
    CArtRandom fruit(9);
    // The fruit is drawn after the stalls so that it lies on the counter. Its centres stay within
    // 660 to 970, inside the right stall's span of 640 to 990; moving that stall means moving this
    // range too. The colour goes round the four tones by i, and only place and size are random.
    for (int i = 0; i < 40; i++)
    {
        double x = fruit.Range(660, 970), y = fruit.Range(380, 404);
        cairo_arc(cr, x, y, fruit.Range(7, 10), 0, 2 * M_PI);
        const uint32_t c[4] = {0xE0403A, 0xF0C020, 0x8AB040, 0xF08A2E};
        SetColor(cr, Rgb(c[i % 4]));
        cairo_fill(cr);
    }
    for (int i = 0; i < 6; i++)
    {
        double x = 50 + i * 50;
        cairo_save(cr);
        cairo_translate(cr, x, 380);
        cairo_scale(cr, 22, 6);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        SetColor(cr, Rgb(0x7A9AB0));
        cairo_fill(cr);
    }
    // Barrels.
    for (double x : {200.0, 960.0})
    {
        Box(cr, x - 36, 500, 72, 96, Rgb(0x8A5A2E), Rgb(0x4E3018), 2);
        cairo_rectangle(cr, x - 36, 520, 72, 6);
        cairo_rectangle(cr, x - 36, 570, 72, 6);
        SetColor(cr, Rgb(0x3A3A44));
        cairo_fill(cr);
    }
    Vignette(cr, 1024, 768, 0.3);
}

void Cellar(cairo_t* cr)
{
    cairo_rectangle(cr, 0, 0, 1024, 768);
    Gradient(cr, 0, 0, 0, 768, Rgb(0x3A4250), Rgb(0x1E222A));
    CArtRandom rnd(21);
    // Courses are 40 high with stones 70 apart. Odd courses start at x = -30, partly outside the
    // picture, so the joints do not line up and no gap is left at the left edge.
    for (int y = 0; y < 600; y += 40)
        for (int x = (y / 40) % 2 ? -30 : 0; x < 1024; x += 70)
        {
            RoundedRect(cr, x + 3, y + 3, 64, 34, 8);
            SetColor(cr, Rgb(0x5A6270, rnd.Range(0.25, 0.55)));
            // The preserved path lets the same stone be filled with its random tone and then
            // edged; a plain fill would leave nothing for the stroke.
            cairo_fill_preserve(cr);
            SetColor(cr, Rgb(0x10141A, 0.6));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
    cairo_rectangle(cr, 0, 600, 1024, 168);
    Gradient(cr, 0, 600, 0, 768, Rgb(0x4A4238), Rgb(0x24201A));
    // Stairs climbing to a lit door.
    for (int i = 0; i < 10; i++)
    {
        // Steps are drawn from the lowest up, each 48 higher, 6 further right and 6 narrower. The
        // right edge therefore stays at (380 + 6i) + (180 - 6i) = 560, where the rail stands; the
        // top step, i = 9, is at y = 128, 126 wide.
        double y = 560 - i * 48, x = 380 + i * 6;
        Box(cr, x, y, 180 - i * 6, 48, Rgb(0x7A7060), Rgb(0x4A4238), 1.5);
    }
    Box(cr, 420, 30, 110, 70, Rgb(0xFFE6A0), Rgb(0xE0A040), 2);
    SoftDisc(cr, 475, 70, 120, Rgb(0xFFE080, 0.35), Rgb(0xFFE080, 0));
    Box(cr, 560, 100, 8, 470, Rgb(0x6A4A2A), Rgb(0x3A2414));
    // Barrel rack.
    Box(cr, 20, 340, 300, 12, Rgb(0x6A4A2A), Rgb(0x3A2414));
    Box(cr, 20, 520, 300, 12, Rgb(0x6A4A2A), Rgb(0x3A2414));
    for (int i = 0; i < 3; i++)
        for (int r = 0; r < 2; r++)
        {
            double cx = 70 + i * 100, cy = 430 + r * 130;
            // The middle place of the lower row stays empty, so five barrels are drawn.
            if (r == 1 && i == 1)
                continue;
            cairo_arc(cr, cx, cy - 20, 46, 0, 2 * M_PI);
            Gradient(cr, cx - 46, cy - 66, cx + 46, cy + 26, Rgb(0x9A6A3A), Rgb(0x4E3018));
            cairo_arc(cr, cx, cy - 20, 46, 0, 2 * M_PI);
            cairo_arc(cr, cx, cy - 20, 30, 0, 2 * M_PI);
            SetColor(cr, Rgb(0x2A2A30));
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
        }
    // Workbench with shelves above it.
    Box(cr, 620, 506, 380, 20, Rgb(0x9A6A3A), Rgb(0x5A3418));
    Box(cr, 640, 526, 20, 180, Rgb(0x5A3418), Rgb(0x2E1A0C));
    Box(cr, 960, 526, 20, 180, Rgb(0x5A3418), Rgb(0x2E1A0C));
    Box(cr, 640, 346, 360, 12, Rgb(0x8A5A2E), Rgb(0x4E3018));
    Box(cr, 846, 316, 154, 10, Rgb(0x8A5A2E), Rgb(0x4E3018));
    Box(cr, 900, 426, 100, 10, Rgb(0x8A5A2E), Rgb(0x4E3018));
    for (int i = 0; i < 4; i++)
        Box(cr, 720 + i * 30, 300, 22, 46, Rgb(0x5A8A6A), Rgb(0x1E4A2E), 1);
    // An oil lamp hanging from the vault.
    cairo_move_to(cr, 300, 0);
    cairo_line_to(cr, 300, 230);
    SetColor(cr, Rgb(0x2A2A30));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The lamp's glow is painted after the room, so its light falls over walls, stairs and rack;
    // the lamp itself follows so that it is not washed out by its own glow.
    SoftDisc(cr, 300, 250, 260, Rgb(0xFFD070, 0.35), Rgb(0xFFD070, 0));
    Box(cr, 286, 230, 28, 36, Rgb(0xFFE6A0), Rgb(0xE0A040), 1.5);
    Vignette(cr, 1024, 768, 0.55);
}

void Panel(cairo_t* cr, double w, double h, const SColor& face, const char* pszTitle)
{
    RoundedRect(cr, 4, 4, w - 8, h - 8, 22);
    Gradient(cr, 0, 0, 0, h, Lighten(face, 0.15), Darken(face, 0.35), true);
    SetColor(cr, Gold);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    RoundedRect(cr, 14, 14, w - 28, h - 28, 16);
    SetColor(cr, Rgb(0xFFF0B3, 0.5));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (pszTitle)
        FancyText(cr, pszTitle, w / 2, 30, FONT_SERIF_BOLD, 22, GoldLight, Darken(PlumDark, 0.3), 2);
}

// The whole chart in a 512 x 512 layout, scaled to w x h. It serves both as the jigsaw's own
// picture and, through DrawChartQuarter, as the source of the map pieces, so a change here shows
// in both. The scale and the round line cap stay set on return: a caller that goes on drawing has
// to save and restore around the call.
void JigsawPicture(cairo_t* cr, int w, int h)
{
    // Grandfather's chart of Brannoc bay: parchment, coast, the lighthouse, a compass rose and a sea serpent.
    cairo_scale(cr, w / 512.0, h / 512.0);
    cairo_rectangle(cr, 0, 0, 512, 512);
    Gradient(cr, 0, 0, 512, 512, Rgb(0xF6E8C4), Rgb(0xD8B67E));
    cairo_move_to(cr, 0, 160);
    cairo_curve_to(cr, 120, 120, 160, 260, 260, 220);
    cairo_curve_to(cr, 360, 180, 420, 300, 512, 260);
    cairo_line_to(cr, 512, 512);
    cairo_line_to(cr, 0, 512);
    cairo_close_path(cr);
    SetColor(cr, Rgb(0x8AB8C8, 0.85));
    cairo_fill(cr);
    SetColor(cr, Rgb(0x2E6E8E, 0.5));
    cairo_set_line_width(cr, 2);
    // Waves start 90 apart and every second one is 40 lower. They are gathered into one path that
    // the stroke after the loop draws.
    for (int i = 0; i < 5; i++)
    {
        cairo_move_to(cr, 40 + i * 90, 360 + (i % 2) * 40);
        cairo_curve_to(cr, 60 + i * 90, 345 + (i % 2) * 40, 80 + i * 90, 375 + (i % 2) * 40, 100 + i * 90,
                       360 + (i % 2) * 40);
    }
    cairo_stroke(cr);
    cairo_move_to(cr, 60, 40);
    cairo_curve_to(cr, 120, 20, 200, 60, 240, 30);
    cairo_curve_to(cr, 300, 70, 380, 40, 460, 60);
    SetColor(cr, Rgb(0x6A8A4A, 0.7));
    cairo_set_line_width(cr, 10);
    cairo_stroke(cr);
    for (int i = 0; i < 5; i++)
    {
        cairo_rectangle(cr, 80 + i * 28, 150 - (i % 2) * 8, 20, 18);
        SetColor(cr, Rgb(0x9A4A2A));
        cairo_fill(cr);
    }
    cairo_move_to(cr, 400, 240);
    cairo_line_to(cr, 408, 140);
    cairo_line_to(cr, 424, 140);
    cairo_line_to(cr, 432, 240);
    cairo_close_path(cr);
    SetColor(cr, Rgb(0xF8F0E0));
    cairo_fill_preserve(cr);
    SetColor(cr, Ink);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    SoftDisc(cr, 416, 136, 40, Rgb(0xFFE080, 0.9), Rgb(0xFFE080, 0));
    // Two stars share the centre: a broad eight-pointed one, then a slimmer four-pointed one over
    // it. The turn of -pi / 2 puts the first point straight up.
    StarPath(cr, 140, 400, 8, 70, 16, -M_PI / 2);
    SetColor(cr, Rgb(0x7A1F3D, 0.8));
    cairo_fill(cr);
    StarPath(cr, 140, 400, 4, 80, 14, -M_PI / 2);
    SetColor(cr, Rgb(0x2E4E8E));
    cairo_fill(cr);
    cairo_move_to(cr, 280, 450);
    cairo_curve_to(cr, 300, 400, 330, 480, 350, 430);
    cairo_curve_to(cr, 370, 380, 400, 470, 430, 420);
    SetColor(cr, Rgb(0x1F6E5A));
    cairo_set_line_width(cr, 12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // The serpent's head is filled with the green still set from its body's stroke, so a colour
    // set between the two would change the head.
    cairo_arc(cr, 436, 414, 12, 0, 2 * M_PI);
    cairo_fill(cr);
    FancyText(cr, "BRANNOC", 256, 96, FONT_SERIF_BOLD, 44, Rgb(0x7A1F3D), Rgb(0xF6E8C4), 2);
    cairo_rectangle(cr, 6, 6, 500, 500);
    SetColor(cr, Rgb(0x7A5414));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
}

// The stars have a fixed step of 32 pixels and do not scale with the picture: 512 x 512 gives 16 x
// 16 of them, centred in their tiles.
void JigsawBack(cairo_t* cr, int w, int h)
{
    cairo_rectangle(cr, 0, 0, w, h);
    Gradient(cr, 0, 0, w, h, Plum, PlumDark);
    SetColor(cr, Rgb(0xE9B443, 0.35));
    for (int y = 0; y < h; y += 32)
        for (int x = 0; x < w; x += 32)
        {
            StarPath(cr, x + 16, y + 16, 4, 12, 4);
            cairo_fill(cr);
        }
}

void SlidingBlocks(cairo_t* cr, int w, int)
{
    // A 4 x 4 sheet of 128-pixel cells; each pair of cells makes one block, cells 0 and 1 the golden key.
    const double c = w / 4.0;
    // Draws one block from its first cell a: column a % 4, row a / 4. Block 8 thus starts at (0,
    // 256) on the 512 sheet. The direction alone decides whether it covers two cells across or
    // down, so b does not affect the drawing and just names the second cell for the reader of the
    // calls.
    auto block = [&](int a, int b, bool bHorizontal, const SColor& face, bool bKey)
    {
        const double x = (a % 4) * c, y = (a / 4) * c;
        const double bw = bHorizontal ? 2 * c : c, bh = bHorizontal ? c : 2 * c;
        cairo_save(cr);
        // The inset of 6 on each side leaves a transparent rim within the cells, so that blocks
        // lying side by side keep a visible gap of 12.
        RoundedRect(cr, x + 6, y + 6, bw - 12, bh - 12, 18);
        Gradient(cr, x, y, x + bw, y + bh, Lighten(face, 0.3), Darken(face, 0.35), true);
        SetColor(cr, Darken(face, 0.6));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        RoundedRect(cr, x + 18, y + 18, bw - 36, bh - 36, 12);
        SetColor(cr, Rgb(0xFFFFFF, 0.25));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        if (bKey)
            PaintIcon(cr, ICON_KEY, x + bw / 2, y + bh / 2, c * 0.32, White);
        else
            for (int k = 0; k < 3; k++)
            {
                // Three studs divide the long side in quarters, at 64, 128 and 192 of a 256-pixel
                // block, and sit at the middle of the short side.
                double t = (k + 1) / 4.0;
                FillCircle(cr, x + (bHorizontal ? bw * t : bw / 2), y + (bHorizontal ? bh / 2 : bh * t), 6,
                           Darken(face, 0.5));
            }
        cairo_restore(cr);
        (void)b;
    };
    // The five blocks use ten cells; cells 4, 5, 10, 11, 14 and 15 stay transparent. The cell
    // numbers and the direction must agree: a horizontal block is a and a + 1, a vertical one a
    // and a + 4.
    block(0, 1, true, Gold, true);
    block(2, 6, false, Rgb(0x8A5A2E), false);
    block(3, 7, false, Rgb(0x6E4A2E), false);
    block(8, 9, true, Rgb(0x7A6040), false);
    block(12, 13, true, Rgb(0x9A6A3A), false);
}

void Match3Gems(cairo_t* cr, int w, int h)
{
    // A 4 x 2 sheet of gems; the six first are the kinds of the board.
    const double c = h / 2.0;
    const uint32_t colours[8] = {0xE0403A, 0x3FB54A, 0x3A78D6, 0xF0C020, 0x8E52C8, 0x27C8C8, 0xF08A2E, 0xE0E0E8};
    for (int k = 0; k < 8; k++)
    {
        // The cell size comes from the height alone, 256 / 2 = 128, so the sheet has to be twice
        // as wide as high for its four columns to fit. A radius of 0.4 cells leaves a tenth of a
        // cell free on each side.
        const double cx = (k % 4) * c + c / 2, cy = (k / 4) * c + c / 2, r = c * 0.4;
        SColor col = Rgb(colours[k]);
        cairo_new_path(cr);
        // Shapes as well as colours tell the gems apart: k = 0 to 7 gives 3, 4, 5, 6, 7, 3, 4 and
        // 5 sides. Starting at -pi / 2 puts a corner at the top.
        const int sides = 3 + k % 5;
        for (int i = 0; i < sides; i++)
        {
            double a = -M_PI / 2 + i * 2 * M_PI / sides;
            cairo_line_to(cr, cx + cos(a) * r, cy + sin(a) * r);
        }
        cairo_close_path(cr);
        // Kinds 2 and 5 become discs: the polygon traced above is dropped for a circle. Without
        // this, kind 5 would be a triangle like kind 0.
        if (k % 3 == 2)
        {
            cairo_new_path(cr);
            cairo_arc(cr, cx, cy, r * 0.92, 0, 2 * M_PI);
        }
        ShadeGem(cr, cx, cy, r, col, 0.65, 3);
    }
    (void)w;
}

// Eight columns by seven rows, so on the 512 x 512 picture a cell is 64 x 73.1 and not square.
// Stretched over a 480 x 420 area, the size of the well that match3_chest leaves, a cell becomes
// 60 x 60.
void Match3Board(cairo_t* cr, int w, int h)
{
    cairo_rectangle(cr, 0, 0, w, h);
    SetColor(cr, Rgb(0x1E1028, 0.85));
    cairo_fill(cr);
    const double cw = w / 8.0, ch = h / 7.0;
    for (int r = 0; r < 7; r++)
        for (int c = 0; c < 8; c++)
        {
            RoundedRect(cr, c * cw + 2, r * ch + 2, cw - 4, ch - 4, 8);
            SetColor(cr, (r + c) % 2 ? Rgb(0x4A2C5E, 0.9) : Rgb(0x3A2250, 0.9));
            cairo_fill(cr);
        }
}

// Backgrounds of the mini-games: the frame around the board or the gallery.
void TableFrame(cairo_t* cr, const SColor& wood, double x, double y, double w, double h, const char* pszTitle)
{
    // The rectangle x, y, w, h is the dark well where the board goes; planks, veil and gold
    // borders lie around it. The base fill covers the full 1024 rows while the planks stop at 768,
    // the height of the screen.
    cairo_rectangle(cr, 0, 0, 1024, 1024);
    Gradient(cr, 0, 0, 0, 1024, Lighten(wood, 0.1), Darken(wood, 0.4));
    Planks(cr, 0, 0, 1024, 768, wood, 8);
    SetColor(cr, Rgb(0x000000, 0.35));
    cairo_rectangle(cr, 0, 0, 1024, 768);
    cairo_fill(cr);
    RoundedRect(cr, x - 26, y - 26, w + 52, h + 52, 18);
    SetColor(cr, GoldDark);
    cairo_fill(cr);
    RoundedRect(cr, x - 14, y - 14, w + 28, h + 28, 10);
    SetColor(cr, Gold);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_rectangle(cr, x, y, w, h);
    SetColor(cr, Rgb(0x1A0E08, 0.8));
    cairo_fill(cr);
    if (pszTitle)
        FancyText(cr, pszTitle, x + w / 2, y - 50, FONT_SERIF_BOLD, 34, GoldLight, PlumDark, 2.5);
}

void ShootOrchard(cairo_t* cr)
{
    cairo_rectangle(cr, 0, 0, 1024, 768);
    Gradient(cr, 0, 0, 0, 768, Rgb(0x0E1430), Rgb(0x2A3A5A));
    FillCircle(cr, 880, 110, 46, Rgb(0xFFF4D0));
    // Stars, leaves and apples draw from one generator in turn, so changing the number of stars
    // also moves what comes after them.
    CArtRandom rnd(3);
    for (int i = 0; i < 60; i++)
    {
        FillCircle(cr, rnd.Range(0, 1024), rnd.Range(0, 400), rnd.Range(0.8, 1.8), Rgb(0xFFFFFF, rnd.Range(0.3, 0.9)));
    }
    cairo_move_to(cr, 0, 600);
    cairo_curve_to(cr, 300, 540, 700, 620, 1024, 560);
    cairo_line_to(cr, 1024, 768);
    cairo_line_to(cr, 0, 768);
    SetColor(cr, Rgb(0x142A1E));
    cairo_fill(cr);
    // Apple trees with glowing lanterns, the last one left of the screen buttons' column (the scene is drawn right
    // of the menubar, so its right edge lies under the buttons).
    const double trees[4] = {110, 340, 570, 790};
    // Within a tree the order is trunk, leaves, apples, glow and lantern, each covering what came
    // before. The leaf circles are slightly transparent, so their overlaps look denser.
    for (int i = 0; i < 4; i++)
    {
        double x = trees[i];
        Box(cr, x - 12, 420, 24, 200, Rgb(0x3A2414), Rgb(0x1A0E08), 1);
        for (int k = 0; k < 7; k++)
        {
            FillCircle(cr, x + rnd.Range(-90, 90), rnd.Range(300, 440), rnd.Range(50, 80), Rgb(0x1E4A2E, 0.85));
        }
        for (int k = 0; k < 5; k++)
        {
            FillCircle(cr, x + rnd.Range(-80, 80), rnd.Range(320, 450), 7, Rgb(0xC8403A));
        }
        SoftDisc(cr, x + 40, 470, 60, Rgb(0xFFD86B, 0.6), Rgb(0xFFD86B, 0));
        Box(cr, x + 32, 456, 16, 24, Rgb(0xFFF0A0), Rgb(0xF0A030), 1);
    }
    Vignette(cr, 1024, 768, 0.4);
}

// Tooltip pictures.
void TooltipTab(cairo_t* cr, double w, double h)
{
    // The shape begins at x = -20 with a corner radius of 14, so its left corners lie outside the
    // box and the tab seems to come out of the edge; just the right side, ending at w - 2, is seen
    // rounded.
    RoundedRect(cr, -20, 2, w + 18, h - 4, 14);
    Gradient(cr, 0, 0, w, 0, PlumDark, Plum, true);
    SetColor(cr, Gold);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    PaintIcon(cr, ICON_ARROW_RIGHT, w * 0.55, h / 2, w * 0.3, GoldLight, PlumDark);
}

void MapcasePanel(cairo_t* cr, double w, double h)
{
    Panel(cr, w, h, Rgb(0x6A3E22), nullptr);
    // The four slots of the pieces (mapcase.txt), 128 pixels square, 8 apart.
    for (int i = 0; i < 4; i++)
    {
        // Columns and rows are 136 apart, the slot's 128 plus the gap of 8: x is 34 or 170 and y
        // is 18 or 154. Slots count left to right, then down, the same order as the quarters of
        // DrawChartQuarter. The frame is drawn 2 outside the slot so that a piece in it does not
        // hide the frame.
        const double x = i % 2 ? 170 : 34, y = i / 2 ? 154 : 18;
        RoundedRect(cr, x - 2, y - 2, 132, 132, 8);
        SetColor(cr, Rgb(0x000000, 0.35));
        cairo_fill_preserve(cr);
        SetColor(cr, Rgb(0xF1DDAE, 0.4));
        cairo_set_line_width(cr, 2);
        cairo_set_dash(cr, (const double[]){6, 4}, 2, 0);
        cairo_stroke(cr);
        // The dash pattern would otherwise stay in force, and later strokes on this context would
        // be broken lines too.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

// A piece in its slot of the map case: its quarter of the chart, edged, so that the four make the whole map.
template <int Q> void MapcasePiece(cairo_t* cr, double w, double h)
{
    // DrawChartQuarter draws the whole chart at twice the box's size and just shifts it, so the
    // clip is what keeps the other three quarters out of the neighbouring slots. The border
    // follows the restore, outside the clip, set in by half a pixel so that its one-pixel line
    // falls on whole pixels. Q is a template argument because PanelRoutines holds plain function
    // pointers, which cannot carry a quarter number.
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_save(cr);
    cairo_clip(cr);
    DrawChartQuarter(cr, w, h, Q);
    cairo_restore(cr);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    SetColor(cr, Rgb(0x7A5414, 0.8));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

SColor BrassOf()
{
    return Rgb(0xC9962E);
}

void DrawerPanel(cairo_t* cr, double w, double h)
{
    Panel(cr, w, h, Rgb(0x7A4A26), nullptr);
    // The drawer's front with the brass plate behind the keyhole (drawer.txt).
    Box(cr, 40, 80, w - 80, 150, Rgb(0x9A6A3A), Rgb(0x5A3418), 3);
    RoundedRect(cr, 120, 106, 96, 100, 12);
    SetColor(cr, BrassOf());
    cairo_fill(cr);
}

void DrawerKeyhole(cairo_t* cr, double w, double h)
{
    RoundedRect(cr, 2, 2, w - 4, h - 4, 10);
    Gradient(cr, 0, 0, 0, h, Rgb(0xF4D27A), Rgb(0x7A5414));
    cairo_arc(cr, w / 2, h * 0.38, w * 0.16, 0, 2 * M_PI);
    cairo_move_to(cr, w * 0.42, h * 0.4);
    cairo_line_to(cr, w * 0.36, h * 0.78);
    cairo_line_to(cr, w * 0.64, h * 0.78);
    cairo_line_to(cr, w * 0.58, h * 0.4);
    SetColor(cr, Rgb(0x1A0E08));
    cairo_fill(cr);
}

void DrawerLetter(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, 4, 4, w - 8, h - 8);
    Gradient(cr, 0, 0, 0, h, Rgb(0xFFF8E7), Rgb(0xE8D8B0));
    cairo_move_to(cr, 4, 4);
    cairo_line_to(cr, w / 2, h * 0.55);
    cairo_line_to(cr, w - 4, 4);
    SetColor(cr, Rgb(0x9C6414));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The seal sits on the tip of the flap drawn above, so both use h * 0.55.
    FillCircle(cr, w / 2, h * 0.55, 12, Rgb(0xB02020));
}

void NecklacePanel(cairo_t* cr, double w, double h)
{
    Panel(cr, w, h, Rgb(0x1F5E6E), nullptr);
    // The cord's right end follows w, but the shells' places below are fixed and mirror each other
    // about x = 166. A panel of another width needs new places.
    cairo_move_to(cr, 40, 80);
    cairo_curve_to(cr, 60, 300, w - 60, 300, w - 40, 80);
    SetColor(cr, Rgb(0xC8A062));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // The four places of the shells along the cord (necklace.txt).
    const double places[4][2] = {{68, 158}, {132, 208}, {200, 208}, {264, 158}};
    for (auto& p : places)
    {
        FillCircle(cr, p[0], p[1], 22, Rgb(0x000000, 0.3));
    }
}

void NecklaceShell(cairo_t* cr, double w, double h)
{
    DrawObject(cr, "shell", w, h);
}

void LampPanel(cairo_t* cr, double w, double h)
{
    Panel(cr, w, h, Rgb(0x3A4250), nullptr);
    // The brass ring of the lens holder around the socket (lamp.txt).
    cairo_arc(cr, w / 2 - 8, 140, 78, 0, 2 * M_PI);
    Gradient(cr, 0, 62, 0, 218, Rgb(0xF4D27A), Rgb(0x7A5414));
    FillCircle(cr, w / 2 - 8, 140, 56, Rgb(0x14181E));
}

void LampSocket(cairo_t* cr, double w, double h)
{
    cairo_arc(cr, w / 2, h / 2, w * 0.46, 0, 2 * M_PI);
    SetColor(cr, Rgb(0x2A3038));
    cairo_fill_preserve(cr);
    SetColor(cr, Rgb(0xE9B443, 0.8));
    cairo_set_line_width(cr, 3);
    cairo_set_dash(cr, (const double[]){8, 5}, 2, 0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void LampGlow(cairo_t* cr, double w, double h)
{
    SoftDisc(cr, w / 2, h / 2, w * 0.5, Rgb(0xFFF0B0, 0.95), Rgb(0xFFD070, 0));
    FancyText(cr, "*", w / 2, h / 2, FONT_SERIF_BOLD, 40, White, Gold, 1);
}

// Signs with a French variant.
struct SSign
{
    // DrawLevel compares this with the sign object's picture field and needs an exact match. The
    // French picture's name is made from it by putting ".fr" before the first dot, so the path
    // must not have a dot before the one of its extension.
    const char* pszName;
    const char* pszEn;
    const char* pszFr;
};
const SSign kSigns[] = {
    {"textures/sign_study.png", "MAP OF BRANNOC", "CARTE DE BRANNOC"},
    {"textures/sign_market.png", "FRESH FISH", "POISSON FRAIS"},
    {"textures/sign_cellar.png", "LAMP ROOM", "SALLE DE LA LAMPE"},
};

// w x h is the picture in pixels and rw x rh the sign's box in the scene. The sign is laid out in
// box units and stretched to the picture, and DrawLevel scales it back by the inverse, so the
// lettering keeps its proportions.
void Sign(cairo_t* cr, int w, int h, const char* pszText, double rw, double rh)
{
    cairo_scale(cr, w / rw, h / rh);
    RoundedRect(cr, 1, 1, rw - 2, rh - 2, rh * 0.25);
    Gradient(cr, 0, 0, 0, rh, Rgb(0xF4D27A), Rgb(0x9C6414));
    // The font has to be set before TextWidth, which measures with the context's current font.
    SetFont(cr, FONT_SERIF_BOLD, rh * 0.62);
    double tw = TextWidth(cr, pszText);
    // Text that is too wide shrinks in proportion to leave 6 on each side; shorter text keeps the
    // full size. With rh = 40 the full size is 24.8; in a box 212 wide, text measuring 300 gets
    // 24.8 * 200 / 300 = 16.5. The floor of 1 prevents a division by zero for an empty text.
    double size = std::min(rh * 0.62, rh * 0.62 * (rw - 12) / std::max(tw, 1.0));
    PlainText(cr, pszText, rw / 2, rh / 2 + 1, FONT_SERIF_BOLD, size, Rgb(0x3A1E0C));
}

// Title-screen layers, drawn over the 1024 x 768 screen.
void IntroSky(cairo_t* cr, bool bDawn)
{
    cairo_rectangle(cr, 0, 0, 1024, 768);
    if (bDawn)
        Gradient(cr, 0, 0, 0, 768, Rgb(0x4A3A7A), Rgb(0xF8B070));
    else
        Gradient(cr, 0, 0, 0, 768, Rgb(0x0A1030), Rgb(0x4A3A6A));
    // Night and dawn have seeds of their own, and dawn shows 20 stars instead of 120. The stars
    // stay above y = 480, near the line where the sea layer begins.
    CArtRandom rnd(bDawn ? 8 : 7);
    for (int i = 0; i < (bDawn ? 20 : 120); i++)
    {
        FillCircle(cr, rnd.Range(0, 1024), rnd.Range(0, 480), rnd.Range(0.8, 2.2), Rgb(0xFFFFFF, rnd.Range(0.2, 0.9)));
    }
    // The moon stands low on the left, under the title and left of the menu pages' icons and of the lighthouse's
    // beam (the sky rests 1.05 times larger about the screen's centre); the top right holds the edition badge.
    SoftDisc(cr, 118, 300, 130, Rgb(0xFFF4D0, bDawn ? 0.8 : 0.5), Rgb(0xFFF4D0, 0));
    // At the resting scale of 1.05 the moon's centre appears at 512 + (118 - 512) * 1.05, about x
    // = 98 on the screen.
    FillCircle(cr, 118, 300, 44, Rgb(bDawn ? 0xFFE0A0 : 0xFFF4D0));
}

// The layer is opaque or nearly so from y = 470 down and clear above it except for the lighthouse
// and its light, so the sky layer shows through. The lamp at x = 88 + 744 = 832 appears at 512 +
// 320 * 1.1 = 864 on the screen.
void IntroSea(cairo_t* cr)
{
    cairo_move_to(cr, 0, 470);
    cairo_line_to(cr, 1024, 470);
    cairo_line_to(cr, 1024, 768);
    cairo_line_to(cr, 0, 768);
    cairo_close_path(cr);
    Gradient(cr, 0, 470, 0, 768, Rgb(0x1E4A6E, 0.95), Rgb(0x0A1A2E));
    // The lighthouse on its rock, its beam across the sky. It stands right of the menu pages' items, icons and
    // flags (the layer rests 1.1 times larger about the screen's centre: x here is 512 + (screen x - 512) / 1.1).
    const double dx = 88;
    SetColor(cr, Rgb(0xFFF4D0, 0.3));
    for (int i = 0; i < 12; i++)
    {
        cairo_rectangle(cr, dx + 740 - i * 5, 480 + i * 12, 80 + i * 10, 2);
        cairo_fill(cr);
    }
    cairo_move_to(cr, dx + 640, 480);
    cairo_curve_to(cr, dx + 680, 430, dx + 800, 430, dx + 840, 480);
    SetColor(cr, Rgb(0x141A24));
    cairo_fill(cr);
    FillPolygon(cr, Rgb(0xE8E0D0), dx + 722, 450, dx + 732, 300, dx + 756, 300, dx + 766, 450);
    for (int i = 0; i < 3; i++)
    {
        // The tower narrows towards the top, so each lower stripe should not be read as wider: it
        // starts 1 further right and is 2 narrower, staying centred on dx + 744.
        cairo_rectangle(cr, dx + 726 + i, 330 + i * 40, 36 - 2 * i, 12);
        SetColor(cr, Rgb(0xC23B3B));
        cairo_fill(cr);
    }
    // The beam is a triangle from the lamp to x = 200, where it is 130 high. Its gradient runs
    // along the beam and reaches zero opacity at the far end, so that no edge shows there. The
    // glow comes after it and covers the triangle's tip.
    cairo_move_to(cr, dx + 744, 290);
    cairo_line_to(cr, 200, 200);
    cairo_line_to(cr, 200, 330);
    cairo_close_path(cr);
    Gradient(cr, dx + 744, 290, 200, 260, Rgb(0xFFF0B0, 0.5), Rgb(0xFFF0B0, 0));
    SoftDisc(cr, dx + 744, 292, 40, Rgb(0xFFF0B0, 1), Rgb(0xFFF0B0, 0));
}

void IntroVillage(cairo_t* cr)
{
    CArtRandom rnd(12);
    cairo_move_to(cr, 0, 520);
    cairo_curve_to(cr, 200, 470, 420, 540, 600, 520);
    cairo_line_to(cr, 600, 768);
    cairo_line_to(cr, 0, 768);
    cairo_close_path(cr);
    SetColor(cr, Rgb(0x1A1424));
    cairo_fill(cr);
    for (int i = 0; i < 9; i++)
    {
        double x = 10 + i * 62, hh = rnd.Range(60, 110), base = 540 + rnd.Range(-10, 10);
        // The wall runs 240 below the house's base. The base lies between 530 and 550, so the wall
        // ends at 770 or lower and reaches the bottom of the 768-high screen without a gap.
        cairo_rectangle(cr, x, base - hh, 52, hh + 240);
        cairo_move_to(cr, x - 6, base - hh);
        cairo_line_to(cr, x + 26, base - hh - 36);
        cairo_line_to(cr, x + 58, base - hh);
        SetColor(cr, Rgb(0x241A30));
        cairo_fill(cr);
        for (int k = 0; k < 2; k++)
        {
            cairo_rectangle(cr, x + 8 + k * 22, base - hh + 20 + rnd.Range(0, 30), 12, 14);
            // A draw above 0.3 gives a lit window at 0.9 opacity, otherwise a faint one at 0.2.
            // The draw is made for each window, so lit and dark ones mix within a house.
            SetColor(cr, Rgb(0xFFD36B, rnd.Next() > 0.3 ? 0.9 : 0.2));
            cairo_fill(cr);
        }
    }
}

void IntroFrame(cairo_t* cr)
{
    // Dark leaves at the sides and a gold vignette frame, so that the parallax shows depth.
    CArtRandom rnd(31);
    for (int s = 0; s < 2; s++)
        for (int i = 0; i < 26; i++)
        {
            // The leaves' centres lie in a band at either side and may fall outside the picture,
            // so that some leaves are cut by the edge. The middle, where the other layers show
            // through, stays clear.
            double x = s ? rnd.Range(900, 1060) : rnd.Range(-40, 120), y = rnd.Range(-20, 790);
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, rnd.Range(0, 2 * M_PI));
            cairo_scale(cr, rnd.Range(40, 70), rnd.Range(14, 22));
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            SetColor(cr, Mix(Rgb(0x0A140E), Rgb(0x1E3A24), rnd.Next()));
            cairo_fill(cr);
        }
    RoundedRect(cr, 24, 24, 976, 720, 30);
    SetColor(cr, Rgb(0xE9B443, 0.6));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

void IntroTitle(cairo_t* cr)
{
    // Left of centre and a little smaller: the edition badge stands at the top right of the screen.
    SoftDisc(cr, 440, 150, 280, Rgb(0x000000, 0.35), Rgb(0x000000, 0));
    FancyText(cr, "BRANNOC", 440, 140, FONT_SERIF_BOLD, 104, Gold, Darken(PlumDark, 0.4), 5);
    // The stars crown the title: below it stand the main page's first button and the profile's icon.
    for (int i = 0; i < 5; i++)
    {
        // Five stars 60 apart run from 320 to 560, so their middle is 440, the x of the title.
        // Moving the title means moving both.
        StarPath(cr, 320 + i * 60, 62, 5, 12, 5, -M_PI / 2);
        SetColor(cr, GoldLight);
        cairo_fill(cr);
    }
}

void OutroTitle(cairo_t* cr, const char* pszEnd, const char* pszThanks)
{
    // The end words and the thanks, over the sea at the lower right: the game's title keeps its place above them,
    // the main page's buttons stand to their left and the outro's close button below them.
    SoftDisc(cr, 790, 585, 180, Rgb(0x000000, 0.3), Rgb(0x000000, 0));
    FancyText(cr, pszEnd, 790, 560, FONT_SERIF_ITALIC, 64, GoldLight, Darken(PlumDark, 0.4), 4);
    FancyText(cr, pszThanks, 790, 618, FONT_SERIF_ITALIC, 22, GoldLight, Darken(PlumDark, 0.4), 2);
}

// Speaker labels: a portrait in a gold ring with a name plate.
void Portrait(cairo_t* cr, double ox, bool bOld)
{
    // ox is the left edge of a label 256 wide; the portrait and the name plate are placed from it.
    // The labels' picture holds two of them, at 0 and at 256.
    const double cx = ox + 128, cy = 110;
    cairo_arc(cr, cx, cy, 96, 0, 2 * M_PI);
    Gradient(cr, cx, cy - 96, cx, cy + 96, bOld ? Rgb(0x2E4E8E) : Rgb(0x1F6E5A), PlumDark);
    // The clip keeps the shoulders inside the ring: their circle has its centre 150 below the
    // portrait's and a radius of 100, and would otherwise run over the plate's place and out of
    // the picture. The clip's radius is 92, and the ring of width 8 at radius 96 covers 92 to 100,
    // so it hides the clipped edge.
    cairo_save(cr);
    cairo_arc(cr, cx, cy, 92, 0, 2 * M_PI);
    cairo_clip(cr);
    // Shoulders, face, hair.
    FillCircle(cr, cx, cy + 150, 100, bOld ? Rgb(0x3A4A6A) : Rgb(0x7A1F3D));
    cairo_save(cr);
    cairo_translate(cr, cx, cy + 4);
    cairo_scale(cr, 44, 54);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColor(cr, Rgb(0xF2C8A0));
    cairo_fill(cr);
    if (bOld)
    {
        cairo_move_to(cr, cx - 40, cy + 10);
        cairo_curve_to(cr, cx - 40, cy + 90, cx + 40, cy + 90, cx + 40, cy + 10);
        cairo_curve_to(cr, cx + 20, cy + 30, cx - 20, cy + 30, cx - 40, cy + 10);
        SetColor(cr, Rgb(0xF0F0F0));
        cairo_fill(cr);
        cairo_rectangle(cr, cx - 50, cy - 64, 100, 22);
        cairo_rectangle(cr, cx - 36, cy - 88, 72, 30);
        SetColor(cr, Rgb(0x24324A));
        cairo_fill(cr);
    }
    else
    {
        cairo_move_to(cr, cx - 50, cy + 30);
        cairo_curve_to(cr, cx - 60, cy - 70, cx + 60, cy - 70, cx + 50, cy + 30);
        cairo_curve_to(cr, cx + 40, cy - 30, cx - 40, cy - 30, cx - 50, cy + 30);
        SetColor(cr, Rgb(0x8A3A1A));
        cairo_fill(cr);
        cairo_rectangle(cr, cx - 44, cy + 56, 88, 16);
        SetColor(cr, Rgb(0xD8483F));
        cairo_fill(cr);
    }
    for (int s = -1; s <= 1; s += 2)
    {
        FillCircle(cr, cx + s * 16, cy, 4, Ink);
    }
    cairo_arc(cr, cx, cy + 22, 12, 0.2, M_PI - 0.2);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
    // The ring and the plate come after the restore because the clip would cut them off.
    cairo_arc(cr, cx, cy, 96, 0, 2 * M_PI);
    SetColor(cr, Gold);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    RoundedRect(cr, ox + 28, 206, 200, 42, 14);
    Gradient(cr, 0, 206, 0, 248, Plum, PlumDark);
    RoundedRect(cr, ox + 28, 206, 200, 42, 14);
    SetColor(cr, Gold);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    PlainText(cr, bOld ? "Oswin" : "Mira", cx, 227, FONT_SERIF_BOLD, 26, GoldLight);
}

// Laid out in the picture's own pixels, with no squeeze. At 256 x 128 the dark field for the
// digits is 124 x 60, from x = 66 to 190, and the hourglasses stand at x = 40 and 216, clear of
// it.
void Countdown(cairo_t* cr, int w, int h)
{
    RoundedRect(cr, 6, 10, w - 12, h - 20, 30);
    Gradient(cr, 0, 10, 0, h - 10, Plum, PlumDark);
    RoundedRect(cr, 6, 10, w - 12, h - 20, 30);
    SetColor(cr, Gold);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    PaintIcon(cr, ICON_HOURGLASS, 40, h / 2.0, 18, GoldLight, PlumDark);
    PaintIcon(cr, ICON_HOURGLASS, w - 40, h / 2.0, 18, GoldLight, PlumDark);
    RoundedRect(cr, 66, 34, w - 132, h - 68, 12);
    SetColor(cr, Rgb(0x0E0814, 0.85));
    cairo_fill(cr);
}

// Stacks the title screen's own layer routines in one picture, so a change to the sky, sea,
// village or title also changes the splashes. bStory selects the dawn sky and adds the torn chart.
void Splash(cairo_t* cr, bool bStory)
{
    IntroSky(cr, bStory);
    IntroSea(cr);
    IntroVillage(cr);
    // The veil darkens the scenery alone: the pieces and the title are drawn after it and keep
    // their full brightness.
    SetColor(cr, Rgb(0x000000, 0.25));
    cairo_paint(cr);
    if (bStory)
    {
        // The story without words: grandfather's chart torn in four, its pieces drifting apart on the quay.
        const struct
        {
            double x, y, angle;
        } pieces[4] = {{-72, -50, -0.12}, {76, -56, 0.09}, {-80, 54, 0.07}, {70, 60, -0.1}};
        for (int q = 0; q < 4; q++)
        {
            cairo_save(cr);
            cairo_translate(cr, 540 + pieces[q].x, 620 + pieces[q].y);
            cairo_rotate(cr, pieces[q].angle);
            SoftDisc(cr, 4, 8, 80, Rgb(0x000000, 0.45), Rgb(0x000000, 0));
            // The turn is about the piece's middle: the origin is placed there first, then moved
            // back by half of 124 x 90. The shadow is drawn before this step, so it lies round the
            // middle, slightly down and right.
            cairo_translate(cr, -62, -45);
            DrawObject(cr, "mappiece" + std::to_string(q + 1), 124, 90);
            cairo_restore(cr);
        }
    }
    IntroTitle(cr);
}

// ---------------------------------------------------------------------------------------------------------------
// Driver

using FScene = std::function<void(cairo_t*)>;

// The menubar's width, as its picture's name gives it (textures.Desktop/menubar.60x768.png): the mini-games' play
// screen shows their scene at the fitting zoom 1 right of it.
constexpr double MENUBAR_WIDTH = 60.0;

// The surface starts fully transparent, which the object, front and title layers rely on: what
// they leave undrawn lets the pictures beneath show.
cairo_surface_t* NewSurface(int w, int h)
{
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

// Carries the two output roots and the problem list through the drawing functions. A picture that
// cannot be drawn or saved becomes an entry in the list, and the run goes on to the next, so one
// run can report several problems. The list is not owned and has to outlive the writer.
class CPictureWriter
{
public:
    CPictureWriter(const std::string& strStage, const std::string& strData, std::vector<std::string>* pProblems)
        : m_strStage(strStage), m_strData(strData), m_pProblems(pProblems)
    {
    }

    // Draws and writes one picture; the surface is kept for the review pictures when asked.
    cairo_surface_t* Write(const std::string& strName, int w, int h, const std::function<void(cairo_t*)>& draw,
                           bool bKeep = false, bool bData = false)
    {
        // With bKeep the caller gets the surface and must destroy it or pass it on; this holds
        // even if saving failed, so a returned surface does not mean that the file exists. Without
        // bKeep the surface is freed here and null comes back. bData picks the data folder instead
        // of the stage folder.
        cairo_surface_t* pSurface = NewSurface(w, h);
        cairo_t* cr = cairo_create(pSurface);
        NoteLetteringOf(strName);
        draw(cr);
        NoteLetteringOf("");
        // A cairo context keeps its first error, so one check after the drawing covers the whole
        // routine. It has to be read before the context is destroyed.
        const bool bDrawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        const std::string strPath = (bData ? m_strData : m_strStage) + "/" + strName;
        std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
        bool bOk = bDrawn;
        // The name's ending picks the format: ".jpg" is written as JPEG, anything else as PNG. The
        // length test comes first because size() - 4 would wrap round for a shorter name. A failed
        // drawing skips both writers and is reported below.
        if (bOk && strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".jpg") == 0)
            bOk = WriteJpeg(pSurface, strPath);
        else if (bOk)
            bOk = cairo_surface_write_to_png(pSurface, strPath.c_str()) == CAIRO_STATUS_SUCCESS;
        if (!bOk)
            m_pProblems->push_back("cannot draw or write " + strPath);
        if (bKeep)
            return pSurface;
        cairo_surface_destroy(pSurface);
        return nullptr;
    }

    void Problem(const std::string& s) { m_pProblems->push_back(s); }
    const std::string& StagePath() const { return m_strStage; }

private:
    std::string m_strStage, m_strData;
    std::vector<std::string>* m_pProblems;
};

const std::map<std::string, FScene>& SceneRoutines()
{
    // The keys are the draw names that a level's background object may give. The map is built on
    // the first call and the same one is returned afterwards, so an iterator from one call may be
    // compared with end() from another. The numbers of the three tables are the wells for their
    // boards, each centred on x = 512.
    static const std::map<std::string, FScene> s_scenes = {
        {"study", Study},
        {"market", Market},
        {"cellar", Cellar},
        {"shoot_orchard", ShootOrchard},
        {"jigsaw_table", [](cairo_t* cr) { TableFrame(cr, Rgb(0x6A4A2E), 272, 120, 480, 480, nullptr); }},
        {"sliding_frame", [](cairo_t* cr) { TableFrame(cr, Rgb(0x4A4A56), 312, 144, 400, 400, nullptr); }},
        {"match3_chest", [](cairo_t* cr) { TableFrame(cr, Rgb(0x5A3A2A), 272, 96, 480, 420, nullptr); }},
    };
    return s_scenes;
}

using FBoxDraw = void (*)(cairo_t*, double, double);
const std::map<std::string, FBoxDraw>& PanelRoutines()
{
    // Routines that draw to a box of any width and height. DrawPlaced tries them after DrawObject,
    // so a name that DrawObject knows as well would hide the one here.
    static const std::map<std::string, FBoxDraw> s_panels = {
        {"tooltip_tab", TooltipTab},         {"mapcase_panel", MapcasePanel},
        {"mapcase_piece1", MapcasePiece<0>}, {"mapcase_piece2", MapcasePiece<1>},
        {"mapcase_piece3", MapcasePiece<2>}, {"mapcase_piece4", MapcasePiece<3>},
        {"drawer_panel", DrawerPanel},       {"drawer_keyhole", DrawerKeyhole},
        {"drawer_letter", DrawerLetter},     {"necklace_panel", NecklacePanel},
        {"necklace_shell", NecklaceShell},   {"lamp_panel", LampPanel},
        {"lamp_socket", LampSocket},         {"lamp_glow", LampGlow},
    };
    return s_panels;
}

// Pictures named by the sources that no object draws: the pieces and sheets of the mini-games.
struct SNamedPicture
{
    const char* pszName;
    // The size in pixels at which the picture is written. DrawLevel also scales by it to fit the
    // picture to a level's area.
    int w, h;
    void (*pfDraw)(cairo_t*, int, int);
};
const SNamedPicture kNamedPictures[] = {
    {"textures/jigsaw_picture.png", 512, 512, JigsawPicture}, {"textures/jigsaw_back.png", 512, 512, JigsawBack},
    {"textures/sliding_blocks.png", 512, 512, SlidingBlocks}, {"textures/match3_gems.png", 512, 256, Match3Gems},
    {"textures/match3_board.png", 512, 512, Match3Board},
};

// Draws one object in its box, turned and shaded as the source says, with (0, 0) at the box's corner.
bool DrawPlaced(cairo_t* cr, const SObjectSource& o, double dx, double dy)
{
    // The turn is about the middle of the box. For a box at (100, 200) of 80 x 40 with dx = dy =
    // 0, the origin goes to (140, 220), turns by fAngle degrees and moves back by (40, 20). dx and
    // dy are the scene point that falls on the picture's corner.
    cairo_save(cr);
    cairo_translate(cr, o.rect.x - dx + o.rect.w / 2.0, o.rect.y - dy + o.rect.h / 2.0);
    cairo_rotate(cr, o.fAngle * M_PI / 180);
    cairo_translate(cr, -o.rect.w / 2.0, -o.rect.h / 2.0);
    // The object is drawn into a group of its own so that its outline can serve again as the mask
    // for the shade. The group also keeps to itself what the routine changes on the context, such
    // as a scale or a line cap.
    cairo_push_group(cr);
    bool bOk = DrawObject(cr, o.strDraw, o.rect.w, o.rect.h);
    // A name found in neither place leaves the group empty and returns false. The callers here
    // ignore that, since they have already reported unknown names before drawing.
    if (!bOk)
    {
        auto it = PanelRoutines().find(o.strDraw);
        if (it != PanelRoutines().end())
        {
            it->second(cr, o.rect.w, o.rect.h);
            bOk = true;
        }
    }
    cairo_pattern_t* pGroup = cairo_pop_group(cr);
    cairo_set_source(cr, pGroup);
    cairo_paint(cr);
    // The sign gives the direction and the size the strength: -0.5 lays the dark tone at 0.35
    // opacity, 0.5 the light one at 0.3. Masking with the group tints the object's own pixels and
    // leaves its surroundings alone; zero skips the step.
    if (o.fShade != 0)
    {
        // Shade toward the scene's shadows (or light) through the object's own alpha.
        SetColor(cr, o.fShade < 0 ? Rgb(0x10081A, -o.fShade * 0.7) : Rgb(0xFFF4D0, o.fShade * 0.6));
        cairo_mask(cr, pGroup);
    }
    cairo_pattern_destroy(pGroup);
    cairo_restore(cr);
    return bOk;
}

// Marks an object's box in the colour of its kind and writes its name above the top left corner.
// iKind indexes the table directly, so it has to stay below 14, and a new kind needs a colour of
// its own here.
void Outline(cairo_t* cr, const SObjectSource& o, double dx, double dy)
{
    static const uint32_t s_colours[14] = {0x40C0FF, 0x60FF60, 0xFFC040, 0xFF60C0, 0xFFFFFF, 0x808080, 0xFF4040,
                                           0xC080FF, 0xA0A0A0, 0xE0E060, 0x808080, 0x808080, 0x808080, 0x808080};
    cairo_rectangle(cr, o.rect.x - dx + 0.5, o.rect.y - dy + 0.5, o.rect.w - 1, o.rect.h - 1);
    SetColor(cr, Rgb(s_colours[o.iKind], 0.95));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    SetFont(cr, FONT_SANS_BOLD, 10);
    cairo_move_to(cr, o.rect.x - dx + 2, o.rect.y - dy - 3);
    // The name is traced as a path so that it can be stroked dark first and filled in colour over
    // that, which keeps it readable on light and dark ground.
    cairo_text_path(cr, o.strName.c_str());
    SetColor(cr, Rgb(0x000000, 0.8));
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    SetColor(cr, Rgb(s_colours[o.iKind]));
    cairo_fill(cr);
}

std::string PictureName(const std::string& strLevel, const char* pszPart)
{
    return ScenePictureName(strLevel, pszPart);
}

// Writes a level's pictures in turn: background, objects, foreground, signs, toolbar sheet and
// intro backdrop. The surfaces of the background, objects, foreground and English signs are kept
// until the end, because the backdrop and the picture added to pReview are put together from them.
void DrawLevel(const SLevelSource& level, CPictureWriter& writer, std::vector<SReviewPicture>* pReview)
{
    const SObjectSource* pBack = nullptr;
    bool bFront = false;
    for (const SObjectSource& o : level.objects)
    {
        // The first background object with a draw name supplies the scene; later ones are passed
        // over here.
        if (o.eLayer == LAYER_BACK && !o.strDraw.empty() && !pBack)
            pBack = &o;
        bFront |= o.eLayer == LAYER_FRONT;
        // Background names are left out of this check because they are looked up in SceneRoutines,
        // and the back routine below reports a missing one itself.
        if (!o.strDraw.empty() && o.eLayer != LAYER_BACK && !HasObjectRoutine(o.strDraw) &&
            !PanelRoutines().count(o.strDraw))
            writer.Problem(level.strName + ".txt line " + std::to_string(o.iLine) + ": no drawing routine " +
                           o.strDraw);
    }
    auto back = [&](cairo_t* cr)
    {
        // The whole square is filled first, since a scene need not paint the rows below 768.
        // Without a scene routine the problem is noted and the plain dark picture is still
        // written, so the level's other steps have a surface to work with.
        SetColor(cr, Rgb(0x140A1C));
        cairo_paint(cr);
        auto it = pBack ? SceneRoutines().find(pBack->strDraw) : SceneRoutines().end();
        if (it == SceneRoutines().end())
            writer.Problem(level.strName + ".txt: no scene routine for its background");
        else
            it->second(cr);
    };
    auto layer = [&](EObjectLayer eLayer)
    {
        // eLayer is copied into the returned routine because the parameter is gone by the time it
        // runs; the level is taken by reference and outlives it. Objects are drawn in the order of
        // the source, so later ones cover earlier ones.
        return [&level, eLayer](cairo_t* cr)
        {
            for (const SObjectSource& o : level.objects)
                if (o.eLayer == eLayer && !o.strDraw.empty())
                    DrawPlaced(cr, o, 0, 0);
        };
    };
    // Scene pictures are not squeezed: the scene takes the upper 768 rows of the square at its
    // true size, unlike the title-screen layers, which fill the square.
    cairo_surface_t* pBackSurface = writer.Write(PictureName(level.strName, ""), 1024, 1024, back, true);
    cairo_surface_t* pObjects =
        writer.Write(PictureName(level.strName, "_objects"), 1024, 1024, layer(LAYER_OBJECTS), true);
    cairo_surface_t* pFront =
        bFront ? writer.Write(PictureName(level.strName, "_front"), 1024, 1024, layer(LAYER_FRONT), true) : nullptr;
    // Signs, each with its French variant.
    std::vector<std::pair<const SObjectSource*, cairo_surface_t*>> signs;
    for (const SObjectSource& o : level.objects)
    {
        if (o.eLayer != LAYER_SIGN)
            continue;
        const std::string strPicture = o.pNode->FieldOr("picture", "");
        const SSign* pSign = nullptr;
        for (const SSign& s : kSigns)
            if (strPicture == s.pszName)
                pSign = &s;
        if (!pSign)
        {
            writer.Problem(level.strName + ".txt: no sign is drawn for " + strPicture);
            continue;
        }
        // Each side is rounded up to a power of two, so a box of 130 x 40 gets a picture of 256 x
        // 64.
        int pw = 1, ph = 1;
        while (pw < o.rect.w)
            pw *= 2;
        while (ph < o.rect.h)
            ph *= 2;
        for (int fr = 0; fr < 2; fr++)
        {
            // The first pass writes the English sign and the second the French one, as in
            // "sign_study.fr.png". Only the English surface is kept, for the composite; the French
            // one is freed by the writer.
            std::string strName = strPicture;
            if (fr)
                strName.insert(strName.find('.'), ".fr");
            cairo_surface_t* p = writer.Write(
                strName, pw, ph,
                [&](cairo_t* cr) { Sign(cr, pw, ph, fr ? pSign->pszFr : pSign->pszEn, o.rect.w, o.rect.h); }, fr == 0);
            if (p)
                signs.push_back({&o, p});
        }
    }
    // The toolbar sheet: 8 x 8 cells of 128 pixels; cell k the object alone, cell k + 32 its silhouette.
    if (level.strType == "hidden")
        writer.Write(PictureName(level.strName, "_icons"), 1024, 1024,
                     [&](cairo_t* cr)
                     {
                         for (const SObjectSource& o : level.objects)
                         {
                             // A negative iIcon means that the object has no place in the toolbar.
                             if (o.iIcon < 0)
                                 continue;
                             for (int sil = 0; sil < 2; sil++)
                             {
                                 // Icon 10 goes to column 2, row 1, with its centre at (320, 192);
                                 // its silhouette is cell 42, column 2, row 5, centre (320, 704).
                                 // iIcon has to stay below 32, or an icon would land among the
                                 // silhouettes.
                                 const int cell = o.iIcon + sil * 32;
                                 // The longer side is fitted to 112, which leaves 8 free on each
                                 // side of the 128 cell: 200 x 80 is scaled by 0.56 to 112 x 44.8.
                                 // Small objects are enlarged in the same way. The object's turn
                                 // and shade in the scene are not applied here.
                                 const double s = std::min(112.0 / o.rect.w, 112.0 / o.rect.h);
                                 cairo_save(cr);
                                 cairo_translate(cr, (cell % 8) * 128 + 64 - o.rect.w * s / 2,
                                                 (cell / 8) * 128 + 64 - o.rect.h * s / 2);
                                 cairo_scale(cr, s, s);
                                 cairo_push_group(cr);
                                 DrawObject(cr, o.strDraw, o.rect.w, o.rect.h);
                                 cairo_pattern_t* pGroup = cairo_pop_group(cr);
                                 if (sil)
                                 {
                                     // Masking with the group paints one dark colour through the
                                     // object's alpha, which gives its shape without its details.
                                     SetColor(cr, Rgb(0x24142F, 0.92));
                                     cairo_mask(cr, pGroup);
                                 }
                                 else
                                 {
                                     cairo_set_source(cr, pGroup);
                                     cairo_paint(cr);
                                 }
                                 cairo_pattern_destroy(pGroup);
                                 cairo_restore(cr);
                             }
                         }
                     });
    // The scene: its background, then (unless the room alone is asked for) its objects and signs, then its
    // foreground.
    auto composite = [&](cairo_t* cr, bool bRoomOnly, bool bOutlines)
    {
        // The surfaces are 1024 high and the target 768, so copying them at (0, 0) drops the
        // unused rows below the scene. The order of the copies is the order of depth, and the
        // foreground goes over the signs as well.
        cairo_set_source_surface(cr, pBackSurface, 0, 0);
        cairo_paint(cr);
        if (!bRoomOnly)
        {
            cairo_set_source_surface(cr, pObjects, 0, 0);
            cairo_paint(cr);
            for (auto& [pObject, pSign] : signs)
            {
                cairo_save(cr);
                // Brings the picture with its rounded-up size back to the sign's box: a 256 x 64
                // picture for a box of 130 x 40 is scaled by 0.508 and 0.625.
                cairo_translate(cr, pObject->rect.x, pObject->rect.y);
                cairo_scale(cr, pObject->rect.w / static_cast<double>(cairo_image_surface_get_width(pSign)),
                            pObject->rect.h / static_cast<double>(cairo_image_surface_get_height(pSign)));
                cairo_set_source_surface(cr, pSign, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
        if (pFront)
        {
            cairo_set_source_surface(cr, pFront, 0, 0);
            cairo_paint(cr);
        }
        if (bOutlines)
            for (const SObjectSource& o : level.objects)
                if (o.eLayer == LAYER_OBJECTS)
                    Outline(cr, o, 0, 0);
    };
    const std::string* pIntro = nullptr;
    // The loop runs on after a hit, so if several stages name an intro picture, the last one
    // counts. The pointer refers to the level's own node and is valid as long as the level is.
    for (const SSourceNode* pStage : level.root.Children("stage"))
        if (const SSourceNode* p = pStage->Child("intro-picture"); p && !p->args.empty())
            pIntro = &p->args[0];
    // The level-intro backdrop, shared by the level's stages and languages: the room alone (no object that a
    // stage may have found, no sign's lettering), stretched over the screen's square picture and darkened. A
    // mini-game's room stands where its play shows it, right of the menubar (its left edge drawn on under the
    // menubar's place), so that its board is where the player meets it.
    const double fRoomX = level.strType == "hidden" ? 0.0 : MENUBAR_WIDTH;
    if (pIntro)
        writer.Write(*pIntro, 1024, 1024,
                     [&](cairo_t* cr)
                     {
                         cairo_surface_t* pRoom = NewSurface(1024, 768);
                         cairo_t* pc = cairo_create(pRoom);
                         // The room is put together at 1024 x 768 first, so that the stretch to
                         // the square acts on the finished picture, and the darkening and vignette
                         // after it apply to the square as a whole.
                         composite(pc, true, false);
                         cairo_destroy(pc);
                         cairo_save(cr);
                         cairo_scale(cr, 1.0, 1024.0 / 768.0);
                         // With an offset of 60, columns 60 to 1023 show the room from its left
                         // edge on and its last 60 columns fall outside. The extend mode set next
                         // repeats the room's first column over columns 0 to 59; without it they
                         // would stay transparent. The mode belongs to the current source, so it
                         // has to follow this call.
                         cairo_set_source_surface(cr, pRoom, fRoomX, 0);
                         cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
                         cairo_paint(cr);
                         cairo_restore(cr);
                         cairo_surface_destroy(pRoom);
                         SetColor(cr, Rgb(0x0E0814, 0.55));
                         cairo_paint(cr);
                         Vignette(cr, 1024, 1024, 0.6);
                     });
    cairo_surface_t* pReviewSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768);
    cairo_t* cr = cairo_create(pReviewSurface);
    composite(cr, false, level.strType == "hidden" || level.strType == "shoot");
    // The mini-game boards: the picture their area cuts up, laid over the area.
    for (const SObjectSource& o : level.objects)
    {
        // Lays a mini-game's picture over the area of the background object that names it, for the
        // picture in pReview alone. It is drawn afresh in memory because DrawGamePictures writes
        // the files of these pictures only after the levels are done.
        const std::string strPicture = o.pNode->FieldOr("picture", "");
        for (const SNamedPicture& named : kNamedPictures)
            if (o.eLayer == LAYER_BACK && strPicture == named.pszName)
            {
                cairo_surface_t* p = NewSurface(named.w, named.h);
                cairo_t* pc = cairo_create(p);
                named.pfDraw(pc, named.w, named.h);
                cairo_destroy(pc);
                cairo_save(cr);
                cairo_translate(cr, o.rect.x, o.rect.y);
                cairo_scale(cr, o.rect.w / static_cast<double>(named.w), o.rect.h / static_cast<double>(named.h));
                cairo_set_source_surface(cr, p, 0, 0);
                // A match3 board is laid on at its own opacity; the other pictures let a tenth of
                // the table show through.
                cairo_paint_with_alpha(cr, level.strType == "match3" ? 1.0 : 0.9);
                cairo_restore(cr);
                cairo_surface_destroy(p);
            }
    }
    cairo_destroy(cr);
    // The surface passes to the list, so it is not destroyed here. The kept layers and sign
    // surfaces are freed below, now that nothing is composed from them any more.
    pReview->push_back({level.strName + " (" + level.strType + ")", pReviewSurface});
    for (auto& [pObject, pSign] : signs)
        cairo_surface_destroy(pSign);
    cairo_surface_destroy(pBackSurface);
    cairo_surface_destroy(pObjects);
    if (pFront)
        cairo_surface_destroy(pFront);
}

// A tooltip picture: the left half its layer back, the right half its layer objects.
void DrawTooltip(const SLevelSource& tooltip, CPictureWriter& writer, std::vector<SReviewPicture>* pReview)
{
    // The picture node must have exactly one name and an origin of two whole numbers. If either is
    // wrong, the problem is noted and the tooltip is left out altogether, both the file and the
    // entry in pReview.
    const SSourceNode* pPicture = tooltip.root.Child("picture");
    int ox = 0, oy = 0;
    if (!pPicture || pPicture->args.size() != 1 ||
        std::sscanf(pPicture->FieldOr("origin", "").c_str(), "%d,%d", &ox, &oy) != 2)
    {
        writer.Problem(tooltip.strName + ".txt: \"picture NAME origin=X,Y\" is missing");
        return;
    }
    for (const SObjectSource& o : tooltip.objects)
        if (!PanelRoutines().count(o.strDraw) && !HasObjectRoutine(o.strDraw))
            writer.Problem(tooltip.strName + ".txt line " + std::to_string(o.iLine) + ": no drawing routine " +
                           o.strDraw);
    cairo_surface_t* pSurface = writer.Write(
        pPicture->args[0], 1024, 512,
        [&](cairo_t* cr)
        {
            // The origin is the scene point that falls on the corner of a half; 512 less for layer
            // objects moves them into the right half. With origin 100,50 a box at (130, 80) lands
            // at (30, 30) in the left half or at (542, 30) in the right. Nothing clips the halves,
            // so a tooltip has to fit in 512 x 512.
            for (const SObjectSource& o : tooltip.objects)
                DrawPlaced(cr, o, ox - (o.eLayer == LAYER_OBJECTS ? 512 : 0), oy);
        },
        true);
    // Review: the tooltip open, every object shown, boxes outlined.
    cairo_surface_t* pReviewSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 512, 512);
    cairo_t* cr = cairo_create(pReviewSurface);
    SetColor(cr, Rgb(0x202024));
    cairo_paint(cr);
    cairo_set_source_surface(cr, pSurface, 0, 0);
    cairo_rectangle(cr, 0, 0, 512, 512);
    cairo_fill(cr);
    // Shifting the picture by -512 brings its right half over the left half just painted, so the
    // objects lie on their panel as in an open tooltip.
    cairo_set_source_surface(cr, pSurface, -512, 0);
    cairo_rectangle(cr, 0, 0, 512, 512);
    cairo_fill(cr);
    for (const SObjectSource& o : tooltip.objects)
        Outline(cr, o, ox, oy);
    cairo_destroy(cr);
    cairo_surface_destroy(pSurface);
    pReview->push_back({tooltip.strName + " (" + tooltip.strType + " tooltip)", pReviewSurface});
}

std::map<std::string, std::function<void(cairo_t*, int, int)>> GameRoutines()
{
    // Wraps a routine laid out for the 1024 x 768 screen so that it can be called with a picture's
    // size. The routine is copied into the result, since the parameter is gone when the result
    // runs.
    auto screen = [](std::function<void(cairo_t*)> f)
    {
        return [f](cairo_t* cr, int w, int h)
        {
            Squeeze(cr, w, h);
            f(cr);
        };
    };
    // The keys are the draw names used by game.txt. A key ending in ".fr" is not named there:
    // DrawGamePictures finds it by adding the ending to the plain name and then writes a French
    // picture too. Countdown is entered unwrapped because it works in the picture's own pixels.
    return {
        {"intro_sky", screen([](cairo_t* cr) { IntroSky(cr, false); })},
        {"outro_sky", screen([](cairo_t* cr) { IntroSky(cr, true); })},
        {"intro_sea", screen(IntroSea)},
        {"intro_village", screen(IntroVillage)},
        {"intro_frame", screen(IntroFrame)},
        {"intro_title", screen(IntroTitle)},
        {"outro_title", screen([](cairo_t* cr) { OutroTitle(cr, "The End", "Thank you for playing Brannoc."); })},
        {"outro_title.fr", screen([](cairo_t* cr) { OutroTitle(cr, "Fin", "Merci d'avoir joué à Brannoc."); })},
        {"splash_title", screen([](cairo_t* cr) { Splash(cr, false); })},
        {"splash_story", screen([](cairo_t* cr) { Splash(cr, true); })},
        {"countdown", Countdown},
    };
}

// Writes the pictures of the game as a whole: the layers of the title screens, the labels, the
// clock, the splashes and the mini-game sheets. Screens, labels and clock are also added to
// pReview.
void DrawGamePictures(const SGameSource& game, CPictureWriter& writer, std::vector<SReviewPicture>* pReview)
{
    const auto routines = GameRoutines();
    auto draw = [&](const std::string& strName, int w, int h, const std::string& strRoutine, bool bData)
    {
        // A missing routine is noted and gives null, so the callers test the result before using
        // it. The cast gives both returns the same type, which the lambda needs. A surface that
        // does come back was kept by the writer and belongs to the caller.
        auto it = routines.find(strRoutine);
        if (it == routines.end())
            return writer.Problem("game.txt: no drawing routine " + strRoutine), (cairo_surface_t*)nullptr;
        return writer.Write(
            strName, w, h, [&](cairo_t* cr) { it->second(cr, w, h); }, true, bData);
    };
    // Title screens: the layers drawn once each (the outro shares layers with the intro), then composed.
    for (const SSourceNode* pScreen : game.game.Children("screen"))
    {
        cairo_surface_t* pReviewSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768);
        cairo_t* cr = cairo_create(pReviewSurface);
        for (const SSourceNode& layer : pScreen->children)
        {
            // Layers are laid on in the order of the source, the first at the back. A layer with a
            // draw name is drawn and written; one without is a picture taken over from the stage
            // folder.
            const std::string strPicture = layer.FieldOr("picture", ""), strDraw = layer.FieldOr("draw", "");
            cairo_surface_t* p = nullptr;
            if (!strDraw.empty())
            {
                p = draw(strPicture, 1024, 1024, strDraw, false);
                // The French variant is written beside the plain one but not composed. Its name
                // gets ".fr" before the first dot of the whole path, so the picture needs an
                // extension and its folder must not contain a dot.
                if (routines.count(strDraw + ".fr"))
                {
                    std::string strFr = strPicture;
                    strFr.insert(strFr.find('.'), ".fr");
                    if (cairo_surface_t* pFr = draw(strFr, 1024, 1024, strDraw + ".fr", false))
                        cairo_surface_destroy(pFr);
                }
            }
            else
            {
                // The file has to be in the stage folder by now, written by an earlier layer,
                // screen or level, so the order of the screens in the source matters.
                p = cairo_image_surface_create_from_png((writer.StagePath() + "/" + strPicture).c_str());
            }
            // A failed load gives a surface in an error state and not null. It is skipped in the
            // composition without an entry in the problem list, and still destroyed below.
            if (p && cairo_surface_status(p) == CAIRO_STATUS_SUCCESS)
            {
                cairo_save(cr);
                // Undoes the stretch of Squeeze: the 1024 rows of the picture go back to the 768
                // of the screen.
                cairo_scale(cr, 1.0, 768.0 / 1024.0);
                cairo_set_source_surface(cr, p, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            if (p)
                cairo_surface_destroy(p);
        }
        cairo_destroy(cr);
        pReview->push_back({"screen " + (pScreen->args.empty() ? std::string() : pScreen->args[0]), pReviewSurface});
    }
    // Labels and clock.
    if (const SSourceNode* pLabels = game.game.Child("labels"))
    {
        const std::string strPicture = pLabels->FieldOr("picture", "");
        // One picture of 512 x 256 holds both speakers side by side, 256 each. The kept surface
        // goes straight to pReview, which then owns it.
        if (cairo_surface_t* p = writer.Write(
                strPicture, 512, 256,
                [&](cairo_t* cr)
                {
                    Portrait(cr, 0, false);
                    Portrait(cr, 256, true);
                },
                true))
            pReview->push_back({"labels", p});
    }
    if (const SSourceNode* pClock = game.game.Child("clock"))
        if (cairo_surface_t* p = draw(pClock->FieldOr("picture", ""), 256, 128, pClock->FieldOr("draw", ""), false))
            pReview->push_back({"clock", p});
    // Splashes are the pictures written to the data folder; the others go to the stage folder.
    // They are not added to pReview, so their surfaces are freed at once.
    for (const SSourceNode* pSplash : game.game.Children("splash"))
        if (cairo_surface_t* p = draw(pSplash->FieldOr("picture", ""), 1024, 1024, pSplash->FieldOr("draw", ""), true))
            cairo_surface_destroy(p);
    for (const SNamedPicture& named : kNamedPictures)
        writer.Write(named.pszName, named.w, named.h, [&](cairo_t* cr) { named.pfDraw(cr, named.w, named.h); });
}
} // namespace

// Draws the chart so that quarter q fills the box w x h: 0 and 1 are the upper left and right, 2
// and 3 the lower ones. For w = h = 128 the chart is scaled to 256 x 256, and q = 3 moves it by
// (-256, -256) chart units, which puts its centre at the box's corner. The other quarters are
// drawn too, outside the box, so a caller that needs just one has to clip.
void DrawChartQuarter(cairo_t* cr, double w, double h, int q)
{
    cairo_save(cr);
    cairo_scale(cr, 2 * w / 512, 2 * h / 512);
    cairo_translate(cr, -(q % 2) * 256.0, -(q / 2) * 256.0);
    JigsawPicture(cr, 512, 512);
    cairo_restore(cr);
}

// Both lists must be given, as they are filled without a null test, and their earlier entries are
// kept. The surfaces added to pReview belong to the caller, who has to destroy them. Success shows
// only in pProblems staying as it was.
void DrawSourcePictures(const SGameSource& game, const std::string& strStage, const std::string& strData,
                        std::vector<SReviewPicture>* pReview, std::vector<std::string>* pProblems)
{
    CPictureWriter writer(strStage, strData, pProblems);
    // Levels and tooltips come before the game's own pictures, so that a title-screen layer
    // without a draw name can take over a picture written for them.
    for (const SLevelSource& level : game.levels)
        DrawLevel(level, writer, pReview);
    for (const SLevelSource& tooltip : game.tooltips)
        DrawTooltip(tooltip, writer, pReview);
    DrawGamePictures(game, writer, pReview);
}
