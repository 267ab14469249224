// Draws every picture of the demo game's pack with Cairo, writes them as PNG or JPEG, and a contact sheet; or the
// program's icons.
#include "content/PictureList.h"
#include "content/tools/Art.h"
#include "content/tools/DrawScenes.h"
#include "content/tools/LevelSource.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace Palette;

// ---------------------------------------------------------------------------------------------------------------
// Nine-part frames

struct SFrameStyle
{
    // rim and shadow together have to stay below the width of the part that is drawn:
    // AddFrameStops divides both by that width, and the body colour ends at 1 - rim - shadow in
    // those fractions. A sum above the width would put that stop below 0 and leave no body.
    double rim;    // rim width in picture pixels
    double shadow; // width of the soft shadow inside the rim
    SColor fill;   // body colour
    SColor shade;  // colour at the rim's inner side
    // These four run inward from the outer boundary. AddFrameStops adds them in the opposite
    // order, because its offsets grow from the inside to the outside.
    SColor rimOuter, rimMid, rimLight, rimInner;
};

// Colour stops as a function of the distance from the frame's inside, so that corners (radial) and edges
// (linear) meet without a seam: offset = radius / size, 1 at the outer boundary.
static void AddFrameStops(cairo_pattern_t* p, double size, const SFrameStyle& st)
{
    // With a part 64 pixels wide, a rim of 16 and a shadow of 12, t is 0.25 and sh 0.1875: the
    // body colour holds up to 0.5625, darkens to the shade at 0.75, and the rim runs over 0.85
    // (light) and 0.9375 (middle) to 1 (outer).
    double t = st.rim / size, sh = st.shadow / size;
    AddStop(p, 0, st.fill);
    AddStop(p, 1 - t - sh, st.fill);
    AddStop(p, 1 - t, st.shade);
    // This is the same offset as the stop before it. Cairo keeps stops of equal offset in the
    // order they were added, so the colour jumps from the shade to the rim without a blend.
    // Swapping the two calls would smear the shade into the rim.
    AddStop(p, 1 - t, st.rimInner);
    AddStop(p, 1 - t * 0.6, st.rimLight);
    AddStop(p, 1 - t * 0.25, st.rimMid);
    AddStop(p, 1, st.rimOuter);
}

// Draws one of nine parts numbered row by row, 0 the upper left corner and 8 the lower right. Only
// the left, upper and middle shapes are really built; the right column and the bottom row are the
// same drawing mirrored, so opposite sides of a frame match exactly.
static void DrawFramePart(cairo_t* cr, int w, int h, int part, const SFrameStyle& st)
{
    int col = part % 3, row = part / 3;
    // The gradient length comes from the width alone, for the upper and lower edges too, so the
    // parts are meant to be square. A picture of another shape would have its rim measured by w
    // and not by h.
    double S = w;
    cairo_save(cr);
    if (col == 2)
    {
        // Moving by w and then scaling by -1 sends x to w - x, so the outer boundary, drawn at x
        // 0, ends up at the right side. The translation has to come first; after the flip it would
        // push the drawing out of the picture.
        cairo_translate(cr, w, 0);
        cairo_scale(cr, -1, 1);
    }
    if (row == 2)
    {
        cairo_translate(cr, 0, h);
        cairo_scale(cr, 1, -1);
    }
    cairo_pattern_t* p = nullptr;
    if (col == 1 && row == 1)
    {
        SetColor(cr, st.fill);
        cairo_paint(cr);
    }
    else if (col == 1)
    {
        // The line starts at the inner side (y = S) and ends at the outer one (y = 0), so offset 1
        // falls on the outer boundary as AddFrameStops expects. The colour does not change along
        // x, which lets the edge be repeated or stretched to any length.
        p = cairo_pattern_create_linear(0, S, 0, 0);
        AddFrameStops(p, S, st);
        cairo_set_source(cr, p);
        cairo_paint(cr);
    }
    else if (row == 1)
    {
        p = cairo_pattern_create_linear(S, 0, 0, 0);
        AddFrameStops(p, S, st);
        cairo_set_source(cr, p);
        cairo_paint(cr);
    }
    else
    {
        // The start circle has radius 0 and the end circle radius S, both around the inner corner,
        // so the offset of a pixel is its distance from that corner divided by S. Where the corner
        // meets an edge part this gives the same colours as the linear gradient there.
        p = cairo_pattern_create_radial(S, S, 0, S, S, S);
        AddFrameStops(p, S, st);
        cairo_set_source(cr, p);
        cairo_move_to(cr, S, S);
        // With y pointing down, the angles from pi to 1.5 pi sweep from the left side to the top,
        // the upper left quarter. Pixels beyond the arc are not painted and stay transparent,
        // which makes the frame's corner round.
        cairo_arc(cr, S, S, S, M_PI, 1.5 * M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // p is still null for the body part, which is painted in a plain colour without a gradient.
    if (p)
        cairo_pattern_destroy(p);
    cairo_restore(cr);
}

static void DrawToolbarPart(cairo_t* cr, int w, int h, int part)
{
    // The frame lies over the object list, so its body stays clear: only the gold rim and a soft shade.
    SFrameStyle st{9, 7, {0, 0, 0, 0}, {0, 0, 0, 0.55}, GoldDark, Gold, GoldLight, Darken(GoldDark, 0.3)};
    DrawFramePart(cr, w, h, part, st);
}

static void DrawDialogPart(cairo_t* cr, int w, int h, int part)
{
    // The body is slightly translucent, and Darken derives the inner shade from the same colour,
    // so changing this one value recolours the whole inside of the dialog frame.
    SColor fill = Rgb(0x3A2150, 0.94);
    SFrameStyle st{16, 12, fill, Darken(fill, 0.55), GoldDark, Gold, GoldLight, Darken(GoldDark, 0.35)};
    DrawFramePart(cr, w, h, part, st);
}

// Shared by the bubble's parts and its arrow. They are separate pictures laid side by side, so a
// different colour or opacity in one of them would show as a seam.
static const SColor kBubbleFill = Rgb(0xFFF8E7, 0.97);

// The bubble has no rim, so its edges and its body are the same plain fill and only the corners
// have a shape. That is why MockPlayScreen can use the one body picture for five of the nine
// places.
static void DrawBubblePart(cairo_t* cr, int w, int h, int part)
{
    int col = part % 3, row = part / 3;
    SetColor(cr, kBubbleFill);
    if (col == 1 || row == 1)
    {
        cairo_paint(cr);
        return;
    }
    // The circle's centre is the picture corner that points to the inside of the bubble: (w, h)
    // for part 0, (0, 0) for part 8. A full circle of radius w is drawn, and the picture's own
    // bounds cut it down to the quarter that is needed.
    double cx = col == 0 ? w : 0, cy = row == 0 ? h : 0;
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, w, 0, 2 * M_PI);
    cairo_fill(cr);
}

static void DrawBubbleArrow(cairo_t* cr, int w, int h, int)
{
    // Texture u 0 lies toward the speaker, u 1 at the bubble's centre; v 0 against the bubble.
    SetColor(cr, kBubbleFill);
    // The outline runs along the whole upper side, where the arrow touches the bubble, then down
    // one curve to the tip at (0.06 w, 0.98 h) and back up a second, tighter curve to the start.
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, 0);
    cairo_curve_to(cr, w * 0.7, h * 0.35, w * 0.35, h * 0.7, w * 0.06, h * 0.98);
    cairo_curve_to(cr, w * 0.2, h * 0.6, w * 0.15, h * 0.3, 0, 0);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// ---------------------------------------------------------------------------------------------------------------
// In-game interface

static void GoldDiamond(cairo_t* cr, double cx, double cy, double r)
{
    // A rhombus of height 2r and width 1.2r. No fill follows the path here: Gradient paints it.
    cairo_move_to(cr, cx, cy - r);
    cairo_line_to(cr, cx + r * 0.6, cy);
    cairo_line_to(cr, cx, cy + r);
    cairo_line_to(cr, cx - r * 0.6, cy);
    cairo_close_path(cr);
    Gradient(cr, cx, cy - r, cx, cy + r, GoldLight, GoldDark);
}

// A dark hollow. The gradient's small start circle sits 0.3 r above the centre, so the darkest
// spot lies high and the hollow looks lit from above. The start circle reaches 0.5 r from the
// centre and so stays well inside the outer one.
static void Socket(cairo_t* cr, double cx, double cy, double r)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy - r * 0.3, r * 0.2, cx, cy, r);
    AddStop(p, 0, Darken(PlumDark, 0.4));
    AddStop(p, 0.85, PlumDark);
    AddStop(p, 1, Rgb(0x000000, 0.9));
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    SetColor(cr, Rgb(0xE9B443, 0.55));
    cairo_set_line_width(cr, 1.5);
    // With y pointing down, 0.1 pi to 0.9 pi is the lower part of the circle. The light line there
    // reads as the lip of the hollow catching light from above.
    cairo_arc(cr, cx, cy, r + 1, M_PI * 0.1, M_PI * 0.9);
    cairo_stroke(cr);
}

static void DrawMenubar(cairo_t* cr, int w, int h, int)
{
    // Laid out in display units: the bar is 60 x 768 on screen.
    const double W = 60, H = 768;
    // From here on coordinates are display units whatever the picture's size, so the numbers below
    // can be compared directly with screen positions. Discs come out round once the picture is
    // shown at 60 x 768, even if its own proportions differ.
    cairo_scale(cr, w / W, h / H);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, W, 0);
    AddStop(p, 0, PlumDark);
    AddStop(p, 0.45, Plum);
    AddStop(p, 0.85, Darken(Plum, 0.25));
    AddStop(p, 1, PlumDark);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Gold rim along the right side.
    p = cairo_pattern_create_linear(W - 7, 0, W, 0);
    AddStop(p, 0, Darken(GoldDark, 0.3));
    AddStop(p, 0.4, GoldLight);
    AddStop(p, 0.75, Gold);
    AddStop(p, 1, GoldDark);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, W - 7, 0, 7, H);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Crest at the top.
    GlossyDisc(cr, 29, 40, 26, Teal);
    PaintIcon(cr, ICON_MAGNIFIER, 29, 40, 12, White);
    // Title down the bar.
    cairo_save(cr);
    // The origin moves to the title's place before the quarter turn, so the text can be drawn at
    // (0, 0) and still land at (29, 235). The turn of -pi / 2 makes it read from bottom to top.
    cairo_translate(cr, 29, 235);
    cairo_rotate(cr, -M_PI / 2);
    FancyText(cr, "BRANNOC", 0, 0, FONT_SERIF_BOLD, 30, Gold, Darken(PlumDark, 0.3), 2.0);
    cairo_restore(cr);
    // A chain of diamonds between the title and the buttons.
    for (int i = 0; i < 4; i++)
        GoldDiamond(cr, 29, 92 + i * 14, 4);
    for (int i = 0; i < 4; i++)
        GoldDiamond(cr, 29, 378 + i * 14, 4);
    // Sockets under the three buttons and the hint timer.
    const double ys[4] = {467, 554, 645, 738};
    for (double y : ys)
        Socket(cr, 29, y, 26);
    // One diamond halfway between each pair of neighbouring sockets: (467 + 554) / 2 = 510.5, then
    // 599.5 and 691.5. The loop stops at 3 because it reads ys[i + 1].
    for (int i = 0; i < 3; i++)
        GoldDiamond(cr, 29, (ys[i] + ys[i + 1]) / 2, 5);
}

// Gives the centre of a cell in sheet pixels. For cells of 128, column 1 gives 128 + 64 = 192.
// Dividing by 2.0 keeps the half pixel when the cell size is odd.
static void Cell(int cellSize, int col, int row, double* pcx, double* pcy)
{
    *pcx = col * cellSize + cellSize / 2.0;
    *pcy = row * cellSize + cellSize / 2.0;
}

static void IconButton(cairo_t* cr, double cx, double cy, double r, const SColor& face, EIcon eIcon, bool bDimmed,
                       double iconScale = 0.42)
{
    // GlossyDisc returns a radius for what lies on the disc, and the icon is sized from that and
    // not from r. The default scale of 0.42 gives 0.42 / 0.8 = 0.525 of the returned radius. A
    // dimmed button gets a grey icon and a grey outline as well as the dimmed disc.
    double rf = GlossyDisc(cr, cx, cy, r, face, bDimmed);
    PaintIcon(cr, eIcon, cx, cy, rf * iconScale / 0.8, bDimmed ? Rgb(0xD8D4DC) : White,
              bDimmed ? Rgb(0x4A4650) : Palette::Ink);
}

// An icon button at cell (col, row) of a sheet of cellSize cells.
static void CellButton(cairo_t* cr, int cellSize, int col, int row, double r, const SColor& face, EIcon eIcon,
                       bool bDimmed, double iconScale = 0.42)
{
    double x, y;
    Cell(cellSize, col, row, &x, &y);
    IconButton(cr, x, y, r, face, eIcon, bDimmed, iconScale);
}

// A sheet of 2 x 2 cells: the left column is the scroll, normal above and dimmed below, the right
// column the zoom, open above and locked below. SheetCell counts cells row by row, so the dimmed
// scroll is cell 2 and the zoom cell 1.
static void DrawButtonsIngame(cairo_t* cr, int w, int, int)
{
    int c = w / 2;
    // A radius of 0.46 of the cell leaves 0.04 free on each side. With cells of 128 that is about
    // 5 pixels, which keeps filtered sampling of one cell from picking up its neighbour. The other
    // button sheets use the same factor.
    double r = c * 0.46;
    CellButton(cr, c, 0, 0, r, Teal, ICON_SCROLL, false);
    CellButton(cr, c, 0, 1, r, Teal, ICON_SCROLL, true);
    CellButton(cr, c, 1, 0, r, Blue, ICON_ZOOM_IN, false);
    CellButton(cr, c, 1, 1, r, Blue, ICON_ZOOM_LOCKED, true);
}

// Paints from back to front: a fading halo, the outline, the gold fill and a small translucent
// star for the facets. The line width and the join it sets stay set on the context afterwards, so
// callers that stroke later have to choose their own.
static void GoldStar(cairo_t* cr, double cx, double cy, double r)
{
    SoftDisc(cr, cx, cy, r * 1.0, Rgb(0xFFE680, 0.55), Rgb(0xFFE680, 0));
    StarPath(cr, cx, cy + r * 0.05, 5, r * 0.82, r * 0.38);
    SetColor(cr, Darken(GoldDark, 0.3));
    cairo_set_line_width(cr, r * 0.08);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The path is kept for the gold fill that follows. The fill covers the inner half of this
    // stroke, so of the 0.08 r only the outer 0.04 r remains visible as the outline.
    cairo_stroke_preserve(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx, cy - r, cx, cy + r);
    AddStop(p, 0, Rgb(0xFFF6C8));
    AddStop(p, 0.5, Rgb(0xFFCC33));
    AddStop(p, 1, Rgb(0xD88A0A));
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Facets.
    StarPath(cr, cx - r * 0.06, cy - r * 0.02, 5, r * 0.45, r * 0.2);
    SetColor(cr, Rgb(0xFFFFFF, 0.35));
    cairo_fill(cr);
}

// Cells row by row: hourglass, magnifier, star, pause. MockPlayScreen picks the star as cell 2 and
// the pause as cell 3, so the order here is fixed by the code that reads the sheet.
static void DrawButtonsModes(cairo_t* cr, int w, int, int)
{
    int c = w / 2;
    double r = c * 0.46, x, y;
    CellButton(cr, c, 0, 0, r, Orange, ICON_HOURGLASS, false);
    CellButton(cr, c, 1, 0, r, Teal, ICON_MAGNIFIER, false);
    Cell(c, 0, 1, &x, &y);
    GoldStar(cr, x, y, c * 0.48);
    CellButton(cr, c, 1, 1, r, Violet, ICON_PAUSE, false);
}

static void DrawTimer(cairo_t* cr, int w, int, int)
{
    // Sixteen cells read row by row: 0 to 14 the charge (14 full), 15 the disabled dial.
    int c = w / 4;
    for (int k = 0; k < 16; k++)
    {
        double cx, cy;
        Cell(c, k % 4, k / 4, &cx, &cy);
        bool bDisabled = k == 15;
        double r = c * 0.47;
        // Charge k fills k / 14 of the circle: cell 7 gives 0.5, half a ring, and cell 14 gives 1,
        // a closed one. Cell 15 would come out above 1, so the disabled dial is set to 0 and shows
        // no ring.
        double fill = bDisabled ? 0 : k / 14.0;
        // The glow of the full dial has to be painted before the disc, which then hides its
        // middle. It reaches 1.06 x 0.47 = 0.498 of the cell, just short of the border at 0.5, so
        // a larger glow would spill into the neighbouring cells.
        if (k == 14)
            SoftDisc(cr, cx, cy, r * 1.06, Rgb(0xFFE680, 0.9), Rgb(0xFFE680, 0));
        double rf = GlossyDisc(cr, cx, cy, r * 0.96, bDisabled ? Slate : PlumDark, bDisabled);
        // The charge is a ring that grows clockwise from the top.
        double r0 = rf * 0.62, r1 = rf * 0.95;
        if (fill > 0)
        {
            // With y pointing down, angles grow clockwise, and -pi / 2 is the top. For cell 7, a1
            // is pi / 2, so the ring ends at the bottom.
            double a0 = -M_PI / 2, a1 = a0 + fill * 2 * M_PI;
            // cairo_arc joins its start to the current point with a line if there is one. Starting
            // from an empty path keeps a leftover point from adding a stray edge to the ring.
            cairo_new_path(cr);
            cairo_arc(cr, cx, cy, r1, a0, a1);
            // The inner arc runs back the other way, which turns the two arcs into one closed
            // band. The opposite direction also keeps the middle open for the full ring of cell
            // 14, since the windings of the two circles cancel inside.
            cairo_arc_negative(cr, cx, cy, r0, a1, a0);
            cairo_close_path(cr);
            cairo_pattern_t* p = cairo_pattern_create_linear(cx, cy - r1, cx, cy + r1);
            SColor a = k == 14 ? Rgb(0xFFF2A0) : Rgb(0x7FE6D9);
            SColor b = k == 14 ? Rgb(0xF0A81E) : Rgb(0x1E8F95);
            AddStop(p, 0, a);
            AddStop(p, 1, b);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
        // Ticks.
        cairo_set_line_width(cr, 1.2);
        SetColor(cr, Rgb(0xFFFFFF, bDisabled ? 0.25 : 0.45));
        // Fourteen ticks, one for each step of the charge, beginning at the top like the ring, so
        // the end of the ring falls on a tick's angle at every charge.
        for (int t = 0; t < 14; t++)
        {
            double a = -M_PI / 2 + t * 2 * M_PI / 14;
            cairo_move_to(cr, cx + cos(a) * r0, cy + sin(a) * r0);
            cairo_line_to(cr, cx + cos(a) * (r0 - 3), cy + sin(a) * (r0 - 3));
        }
        cairo_stroke(cr);
        // Dark plate in the middle for the count.
        SoftDisc(cr, cx, cy, r0 * 0.98, Rgb(0x1A0E22, 0.95), Rgb(0x2A1838, 0.95));
        // Only the full dial gets the sparkle. At 0.62 rf to the right and 0.62 rf up it is 0.877
        // rf from the centre, which puts it on the ring, whose band runs from 0.62 to 0.95 rf.
        if (k == 14)
        {
            StarPath(cr, cx + rf * 0.62, cy - rf * 0.62, 4, rf * 0.32, rf * 0.08);
            SetColor(cr, Rgb(0xFFFFFF, 0.95));
            cairo_fill(cr);
        }
    }
}

// A glowing ring with a clear middle: the gradient begins at 0.45 R with zero opacity, so what the
// hint lies over stays visible inside. It fades to nothing at R, which leaves the corners of the
// square picture empty.
static void DrawHint(cairo_t* cr, int w, int h, int)
{
    double cx = w / 2.0, cy = h / 2.0, R = w / 2.0;
    // Glow ring.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, R * 0.45, cx, cy, R);
    AddStop(p, 0, Rgb(0xFFE680, 0));
    AddStop(p, 0.35, Rgb(0xFFE680, 0.55));
    // Offsets count from the start circle at 0.45 R, so the brightest stop lies at 0.45 + 0.55 x
    // 0.55 = 0.75 R. The arcs and sparkles below are placed at 0.66 to 0.80 R to sit around it.
    AddStop(p, 0.55, Rgb(0xFFFFFF, 0.9));
    AddStop(p, 0.75, Rgb(0xFFC533, 0.45));
    AddStop(p, 1, Rgb(0xFFC533, 0));
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    // Swirl arcs, so that the turning is visible.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 3; i++)
    {
        // Three groups 120 degrees apart, about 2.09 radians. The inner arc is 1.3 long and the
        // outer one 1.1, starting 0.5 later, so gaps remain in both circles. Closed circles would
        // look the same at every angle and would not show any turning.
        double a = i * 2 * M_PI / 3;
        cairo_set_line_width(cr, R * 0.07);
        SetColor(cr, Rgb(0xFFF6D0, 0.9));
        cairo_arc(cr, cx, cy, R * 0.66, a, a + 1.3);
        cairo_stroke(cr);
        cairo_set_line_width(cr, R * 0.035);
        SetColor(cr, Rgb(0xFFB020, 0.8));
        cairo_arc(cr, cx, cy, R * 0.80, a + 0.5, a + 1.6);
        cairo_stroke(cr);
    }
    // Sparkles on the ring.
    for (int i = 0; i < 6; i++)
    {
        double a = i * M_PI / 3 + 0.3;
        double x = cx + cos(a) * R * 0.72, y = cy + sin(a) * R * 0.72;
        SoftDisc(cr, x, y, R * 0.1, Rgb(0xFFFFFF, 0.9), Rgb(0xFFFFFF, 0));
        // The last argument turns the little star by its own angle on the ring, so the six
        // sparkles are not copies in one orientation.
        StarPath(cr, x, y, 4, R * 0.11, R * 0.025, a);
        SetColor(cr, Rgb(0xFFFFFF));
        cairo_fill(cr);
    }
}

// A spark in three layers: a glow, a star with nRays rays and a bright core. inner is the star's
// inner radius as a fraction of r, so 0.12 gives thin needles and 0.3 a fuller star. The glow ends
// in its own colour at zero opacity, so only its strength fades.
static void Sparkle(cairo_t* cr, double cx, double cy, double r, int nRays, double inner, const SColor& glow)
{
    SoftDisc(cr, cx, cy, r, glow, {glow.r, glow.g, glow.b, 0});
    StarPath(cr, cx, cy, nRays, r * 0.95, r * inner);
    SetColor(cr, Rgb(0xFFFFFF, 0.95));
    cairo_fill(cr);
    SoftDisc(cr, cx, cy, r * 0.3, Rgb(0xFFFFFF, 1), Rgb(0xFFFFFF, 0));
}

static void DrawParticleStars(cairo_t* cr, int w, int, int)
{
    // Quarters: four kinds of spark, white so that a colour can tint them.
    int q = w / 2;
    // The radius of 0.47 keeps each spark inside its quarter, whose half side is 0.5 q. The
    // quarters are read as separate sprites, so nothing may cross the middle lines.
    double r = q * 0.47;
    Sparkle(cr, q * 0.5, q * 0.5, r, 4, 0.12, Rgb(0xFFF2B0, 0.8));
    SoftDisc(cr, q * 1.5, q * 0.5, r, Rgb(0xFFFFFF, 1), Rgb(0xFFE9A0, 0));
    Sparkle(cr, q * 0.5, q * 1.5, r, 8, 0.3, Rgb(0xFFFFFF, 0.6));
    cairo_save(cr);
    GoldStar(cr, q * 1.5, q * 1.5, r * 0.95);
    cairo_restore(cr);
}

// r is the middle line of the ring, and width is measured to each side of it, so the visible band
// is 2 x width. The gradient peaks at offset 0.5, which is r itself. width must not exceed r, or
// the start circle would get a negative radius.
static void Ring(cairo_t* cr, double cx, double cy, double r, double width, const SColor& c)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r - width, cx, cy, r + width);
    AddStop(p, 0, {c.r, c.g, c.b, 0});
    AddStop(p, 0.5, c);
    AddStop(p, 1, {c.r, c.g, c.b, 0});
    cairo_set_source(cr, p);
    // The whole disc is filled and not just the band. Inside the start circle the gradient keeps
    // its first stop, which has zero opacity, so the middle stays as it was.
    cairo_arc(cr, cx, cy, r + width, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

static void DrawParticlePulses(cairo_t* cr, int w, int, int)
{
    int q = w / 2;
    double r = q * 0.36;
    // Quarters: a ring, a double ring, a soft disc and a ring of beads, white so that a colour can tint them.
    Ring(cr, q * 0.5, q * 0.5, r, q * 0.1, Rgb(0xFFFFFF, 0.95));
    Ring(cr, q * 1.5, q * 0.5, r, q * 0.06, Rgb(0xFFF0A0, 0.95));
    Ring(cr, q * 1.5, q * 0.5, r * 0.6, q * 0.05, Rgb(0xFFF0A0, 0.7));
    SoftDisc(cr, q * 0.5, q * 1.5, r * 1.3, Rgb(0xFFFFFF, 0.9), Rgb(0xFFFFFF, 0));
    Ring(cr, q * 1.5, q * 1.5, r, q * 0.08, Rgb(0xBFF6FF, 0.9));
    for (int i = 0; i < 8; i++)
    {
        double a = i * M_PI / 4;
        SoftDisc(cr, q * 1.5 + cos(a) * r, q * 1.5 + sin(a) * r, q * 0.06, Rgb(0xFFFFFF, 1), Rgb(0xFFFFFF, 0));
    }
}

static void DrawFlashlight(cairo_t* cr, int w, int h, int)
{
    // Black around a clear disc with a soft edge: the frame around it is black too.
    double cx = w / 2.0, cy = h / 2.0, R = w / 2.0;
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, R);
    AddStop(p, 0, Rgb(0x000000, 0));
    AddStop(p, 0.55, Rgb(0x000000, 0));
    AddStop(p, 0.8, Rgb(0x000000, 0.55));
    // Full black is reached shortly before the edge, and the last stop repeats it. Cairo carries
    // the last stop on beyond the end circle, so the corners of the square are black too and join
    // the black frame without a visible edge.
    AddStop(p, 0.97, Rgb(0x000000, 1));
    AddStop(p, 1, Rgb(0x000000, 1));
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A warm tint at the rim of the light.
    Ring(cr, cx, cy, R * 0.6, R * 0.06, Rgb(0xFFD070, 0.12));
}

// Two rings on the same radius: a wide faint one from 0.36 c to 0.96 c as the glow and a narrow
// bright one from 0.56 c to 0.76 c as the core, with a soft dot in the middle.
static void DrawTouch(cairo_t* cr, int w, int, int)
{
    double c = w / 2.0;
    Ring(cr, c, c, c * 0.66, c * 0.3, Rgb(0xFFFFFF, 0.45));
    Ring(cr, c, c, c * 0.66, c * 0.1, Rgb(0xFFFFFF, 1));
    SoftDisc(cr, c, c, c * 0.3, Rgb(0xFFFFFF, 0.7), Rgb(0xFFFFFF, 0));
}

// ---------------------------------------------------------------------------------------------------------------
// Menus

static void DrawSlider(cairo_t* cr, int w, int h, int)
{
    // One step of the 10-step slider, drawn 10 x 26.
    RoundedRect(cr, 1, 1, w - 2, h - 2, (w - 2) / 2.0);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    AddStop(p, 0, GoldDark);
    AddStop(p, 0.35, GoldLight);
    AddStop(p, 0.7, Gold);
    AddStop(p, 1, GoldDark);
    cairo_set_source(cr, p);
    // The path is kept so that the outline follows the same rounded shape. The shape is inset by
    // 1, and a line of width 1 around it covers 0.5 to 1.5, so the picture's border does not cut
    // it.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColor(cr, Darken(GoldDark, 0.4));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Sizes follow r, so the same crest serves the small button and the intro logo. The ribbon is
// wider than the disc, 1.05 r to each side, and callers have to leave room for that as well.
static void KCrest(cairo_t* cr, double cx, double cy, double r)
{
    // The collection's crest: a shield with a K and a ribbon.
    double rf = GlossyDisc(cr, cx, cy, r, Rgb(0x2E5E9E));
    StarPath(cr, cx, cy, 12, rf * 0.92, rf * 0.8);
    SetColor(cr, Rgb(0xFFFFFF, 0.12));
    cairo_fill(cr);
    FancyText(cr, "K", cx, cy - rf * 0.08, FONT_SERIF_BOLD, rf * 1.15, Gold, Darken(GoldDark, 0.5), rf * 0.05);
    // Ribbon.
    double rw = r * 1.05, ry = cy + r * 0.62, rh = r * 0.26;
    // The ribbon's upper edge bows upward between its ends. Each end is notched: the side comes in
    // to 0.9 rw at mid height and goes out again to the lower corner, and the lower edge follows a
    // curve like the upper one.
    cairo_move_to(cr, cx - rw, ry - rh / 2);
    cairo_curve_to(cr, cx - rw / 2, ry - rh, cx + rw / 2, ry - rh, cx + rw, ry - rh / 2);
    cairo_line_to(cr, cx + rw * 0.9, ry + rh * 0.1);
    cairo_line_to(cr, cx + rw, ry + rh * 0.6);
    cairo_curve_to(cr, cx + rw / 2, ry + rh * 0.1, cx - rw / 2, ry + rh * 0.1, cx - rw, ry + rh * 0.6);
    cairo_line_to(cr, cx - rw * 0.9, ry + rh * 0.1);
    cairo_close_path(cr);
    SetColor(cr, Rgb(0xC23B3B));
    cairo_fill_preserve(cr);
    SetColor(cr, Darken(Rgb(0xC23B3B), 0.5));
    cairo_set_line_width(cr, r * 0.03);
    cairo_stroke(cr);
    cairo_save(cr);
    FancyText(cr, "KIVLANDER", cx, ry - rh * 0.2, FONT_SANS_BOLD, rh * 0.62, White, Darken(Rgb(0xC23B3B), 0.5),
              rh * 0.04);
    cairo_restore(cr);
}

static void DrawCollectionButton(cairo_t* cr, int w, int, int)
{
    // The centre lies at 0.44 w and not in the middle because the ribbon gives weight to the lower
    // part. The disc covers 0.04 w to 0.84 w in height, and the ribbon, 0.42 w to each side, stays
    // inside the picture.
    KCrest(cr, w / 2.0, w * 0.44, w * 0.4);
}

// The seal of Brannoc, in a square of side 2c: a gold sunburst around a plum disc with the lighthouse of Brannoc
// shining, three stars below it. Its outlines are fLine times as wide as at the side of 256.
static void LighthouseSeal(cairo_t* cr, double c, double fLine)
{
    // Every length here is a multiple of c and only the line widths depend on fLine. That split
    // lets DrawIcons shrink the seal without the outlines shrinking below what can still be seen.
    StarPath(cr, c, c, 24, c * 0.92, c * 0.8);
    cairo_pattern_t* p = cairo_pattern_create_radial(c, c * 0.8, c * 0.1, c, c, c);
    AddStop(p, 0, GoldLight);
    AddStop(p, 0.7, Gold);
    AddStop(p, 1, GoldDark);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColor(cr, Darken(GoldDark, 0.4));
    cairo_set_line_width(cr, 2 * fLine);
    cairo_stroke(cr);
    GlossyDisc(cr, c, c, c * 0.72, Rgb(0x7A1F3D));
    // The beams and the rock are drawn larger than the disc and cut to a circle of 0.66 c, inside
    // the disc's 0.72 c. The matching restore has to come before the tower, so that the clip does
    // not apply to what follows.
    cairo_save(cr);
    cairo_arc(cr, c, c, c * 0.66, 0, 2 * M_PI);
    cairo_clip(cr);
    // The beams, then the tower on its rock.
    const double lx = c, ly = c - c * 0.3;
    // The two beams are mirror images, s being -1 for the left and 1 for the right. Each fades
    // from the lamp outward and has no hard end of its own.
    for (int s = -1; s <= 1; s += 2)
    {
        cairo_move_to(cr, lx, ly);
        cairo_line_to(cr, lx + s * c * 0.8, ly - c * 0.3);
        cairo_line_to(cr, lx + s * c * 0.8, ly + c * 0.16);
        cairo_close_path(cr);
        p = cairo_pattern_create_linear(lx, ly, lx + s * c * 0.7, ly);
        AddStop(p, 0, Rgb(0xFFF0B0, 0.95));
        AddStop(p, 1, Rgb(0xFFF0B0, 0));
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    // The rock's upper edge is a curve whose crest lies at 0.24 c below the centre. The tower's
    // foot reaches 0.26 c and is painted later, so it overlaps the rock and no gap opens between
    // them.
    cairo_move_to(cr, c - c * 0.5, c + c * 0.36);
    cairo_curve_to(cr, c - c * 0.3, c + c * 0.2, c + c * 0.3, c + c * 0.2, c + c * 0.5, c + c * 0.36);
    cairo_line_to(cr, c + c * 0.5, c + c * 0.7);
    cairo_line_to(cr, c - c * 0.5, c + c * 0.7);
    cairo_close_path(cr);
    SetColor(cr, Darken(Rgb(0x7A1F3D), 0.45));
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_move_to(cr, c - c * 0.11, c + c * 0.26);
    cairo_line_to(cr, c - c * 0.07, ly + c * 0.06);
    cairo_line_to(cr, c + c * 0.07, ly + c * 0.06);
    cairo_line_to(cr, c + c * 0.11, c + c * 0.26);
    cairo_close_path(cr);
    SetColor(cr, GoldLight);
    cairo_fill_preserve(cr);
    SetColor(cr, Darken(GoldDark, 0.5));
    cairo_set_line_width(cr, 1.5 * fLine);
    cairo_stroke(cr);
    for (int i = 0; i < 2; i++)
    {
        cairo_rectangle(cr, c - c * (0.095 - i * 0.012), c - c * (0.05 - i * 0.16), c * (0.19 - i * 0.024), c * 0.05);
        SetColor(cr, Rgb(0xC23B3B));
        cairo_fill(cr);
    }
    // The glow comes after the tower and before the lantern room, so that it shines over the
    // tower's top while the lit room and its roof stay crisp in front of it.
    SoftDisc(cr, lx, ly, c * 0.2, Rgb(0xFFF4C0, 1), Rgb(0xFFF4C0, 0));
    cairo_rectangle(cr, c - c * 0.09, ly - c * 0.06, c * 0.18, c * 0.12);
    SetColor(cr, Rgb(0xFFF4C0));
    cairo_fill_preserve(cr);
    SetColor(cr, Darken(GoldDark, 0.5));
    cairo_set_line_width(cr, 1.5 * fLine);
    cairo_stroke(cr);
    FillPolygon(cr, GoldLight, c - c * 0.13, ly - c * 0.06, c, ly - c * 0.18, c + c * 0.13, ly - c * 0.06);
    for (int i = 0; i < 3; i++)
    {
        // The start angle of -pi / 2 turns the first ray upward, as y points down. The three stars
        // stand 0.22 c apart around the middle axis.
        StarPath(cr, c + (i - 1) * c * 0.22, c + c * 0.48, 5, c * 0.08, c * 0.035, -M_PI / 2);
        SetColor(cr, GoldLight);
        cairo_fill(cr);
    }
}

// The edition's seal carries no words (the menus show it whatever the language).
static void DrawExtendedEdition(cairo_t* cr, int w, int, int)
{
    LighthouseSeal(cr, w / 2.0, 1.0);
}

static void DrawButtonsProfiles(cairo_t* cr, int w, int, int)
{
    int c = w / 2;
    double r = c * 0.46;
    const SColor faces[3] = {Teal, Orange, Violet};
    const char* numbers[3] = {"1", "2", "3"};
    for (int i = 0; i < 3; i++)
    {
        // The three profiles fill the cells (0, 0), (1, 0) and (0, 1) in reading order, which
        // leaves the fourth cell for the pencil button added after the loop.
        double x, y;
        Cell(c, i % 2, i / 2, &x, &y);
        double rf = GlossyDisc(cr, x, y, r, faces[i]);
        PaintIcon(cr, ICON_PERSON, x, y + rf * 0.05, rf * 0.6, White);
        // Number badge.
        double bx = x + rf * 0.72, by = y + rf * 0.62;
        // The badge is painted over the lower right part of the button. Its centre is up to 0.72 x
        // 0.46 = 0.331 of a cell from the middle and its radius 0.156, together 0.488, so it just
        // stays inside the cell.
        double br = GlossyDisc(cr, bx, by, r * 0.34, Red);
        PlainText(cr, numbers[i], bx, by, FONT_SANS_BOLD, br * 1.3, White);
    }
    CellButton(cr, c, 1, 1, r, Green, ICON_PENCIL, false);
}

static void DrawButtonsNav(cairo_t* cr, int w, int, int)
{
    int c = w / 2;
    double r = c * 0.46;
    // Three large buttons take three quarters of the sheet. Readers use it with two grids: cell 0
    // of a 2 x 2 grid is the cross, while the small signs in the last quarter are cells 10 and 15
    // of a 4 x 4 grid.
    CellButton(cr, c, 0, 0, r, Red, ICON_CROSS, false);
    CellButton(cr, c, 1, 0, r, Green, ICON_ARROW_RIGHT, false);
    CellButton(cr, c, 0, 1, r, Blue, ICON_ARROW_LEFT, false);
    // The lower right quarter holds small icons on a 4 x 4 grid: (2, 2) the done sign, (3, 3) erase.
    int s = w / 4;
    // Small icons get a larger share of their disc than the default 0.42, since at half the cell
    // size they would be harder to make out.
    CellButton(cr, s, 2, 2, s * 0.46, Green, ICON_CHECK, false, 0.5);
    CellButton(cr, s, 3, 3, s * 0.46, Red, ICON_CROSS, false, 0.46);
}

// Flags of the twelve languages, in the order of the language table.
static void Flag(cairo_t* cr, int lang, double x, double y, double w, double h)
{
    // Takes fractions of the flag, so band(0, 0.25, 1, 0.5, ...) is the middle half over the full
    // width. Later bands cover earlier ones, which the flags with a cross or a field of one colour
    // rely on.
    auto band = [&](double x0, double y0, double bw, double bh, uint32_t rgb)
    {
        SetColor(cr, Rgb(rgb));
        cairo_rectangle(cr, x + x0 * w, y + y0 * h, bw * w, bh * h);
        cairo_fill(cr);
    };
    // Three bands of a third, side by side (bVertical) or one above the other; each overlaps the next by a hundredth.
    auto tricolour = [&](bool bVertical, uint32_t a, uint32_t b, uint32_t c)
    {
        const uint32_t rgb[3] = {a, b, c};
        // The bands start at 0, 0.33 and 0.66 and are 0.34 wide, so the last ends exactly at 1.
        // The small overlap hides the faint line that would show where two antialiased edges only
        // touch.
        const double at[3] = {0, 0.33, 0.66};
        for (int i = 0; i < 3; i++)
            if (bVertical)
                band(at[i], 0, 0.34, 1, rgb[i]);
            else
                band(0, at[i], 1, 0.34, rgb[i]);
    };
    // Both diagonals of the flag, in one stroke.
    auto saltire = [&](double fWidth, uint32_t rgb)
    {
        // The stroke has width at its ends too and runs over the flag's corners, so the caller has
        // to clip to the flag first.
        cairo_set_line_width(cr, fWidth);
        SetColor(cr, Rgb(rgb));
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + w, y + h);
        cairo_move_to(cr, x + w, y);
        cairo_line_to(cr, x, y + h);
        cairo_stroke(cr);
    };
    // The case numbers are the cell numbers of the language sheet, counted row by row. Another
    // order here would put a flag on the wrong button. A number outside 0 to 11 draws nothing.
    switch (lang)
    {
    case 0: // en
        band(0, 0, 1, 1, 0x1F3F8C);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        // Each white shape goes down before the narrower red one that lies on it, and both crosses
        // cover the diagonals. The upright white cross is 0.28 of the height against 0.18 for the
        // red, which leaves a white margin of 0.05 on either side.
        saltire(h * 0.2, 0xFFFFFF);
        saltire(h * 0.07, 0xC8102E);
        cairo_restore(cr);
        band(0, 0.36, 1, 0.28, 0xFFFFFF);
        band(0.4, 0, 0.2, 1, 0xFFFFFF);
        band(0, 0.41, 1, 0.18, 0xC8102E);
        band(0.44, 0, 0.12, 1, 0xC8102E);
        break;
    case 1: // fr
        tricolour(true, 0x1F4FA8, 0xFFFFFF, 0xE03A3E);
        break;
    case 2: // es
        band(0, 0, 1, 1, 0xC8202E);
        band(0, 0.25, 1, 0.5, 0xF6C100);
        break;
    case 3: // de
        tricolour(false, 0x1A1A1A, 0xD8232A, 0xF5C518);
        break;
    case 4: // it
        tricolour(true, 0x119247, 0xFFFFFF, 0xCE2B37);
        break;
    case 5: // jp
        band(0, 0, 1, 1, 0xFFFFFF);
        FillCircle(cr, x + w / 2, y + h / 2, h * 0.3, Rgb(0xC8102E));
        break;
    case 6: // ch
        band(0, 0, 1, 1, 0xDE2910);
        StarPath(cr, x + w * 0.2, y + h * 0.3, 5, h * 0.2, h * 0.08);
        SetColor(cr, Rgb(0xFFDE00));
        cairo_fill(cr);
        for (int i = 0; i < 4; i++)
        {
            // Four small stars on an arc to the right of the large one, at -0.9, -0.35, 0.2 and
            // 0.75 radians, that is from upper right to lower right. They keep the colour set for
            // the large star.
            double a = -0.9 + i * 0.55;
            StarPath(cr, x + w * 0.2 + cos(a) * h * 0.42, y + h * 0.3 + sin(a) * h * 0.42, 5, h * 0.06, h * 0.025);
            cairo_fill(cr);
        }
        break;
    case 7: // ko
    {
        band(0, 0, 1, 1, 0xFFFFFF);
        double cx = x + w / 2, cy = y + h / 2, r = h * 0.26;
        SetColor(cr, Rgb(0xCD2E3A));
        cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
        cairo_fill(cr);
        SetColor(cr, Rgb(0x0047A0));
        cairo_arc(cr, cx, cy, r, 0, M_PI);
        cairo_fill(cr);
        // Two half discs give a straight border between red above and blue below. A red circle of
        // half the radius on the left and a blue one on the right, painted over them, bend that
        // border into the wave.
        FillCircle(cr, cx - r / 2, cy, r / 2, Rgb(0xCD2E3A));
        FillCircle(cr, cx + r / 2, cy, r / 2, Rgb(0x0047A0));
        SetColor(cr, Rgb(0x1A1A1A));
        cairo_set_line_width(cr, h * 0.04);
        for (int i = 0; i < 4; i++)
        {
            // One group of bars on each diagonal. k moves a bar along the line from the centre,
            // and the bar itself runs at right angles to that line. The twelve bars are collected
            // in one path and stroked once after the loops.
            double a = M_PI / 4 + i * M_PI / 2;
            double bx = cx + cos(a) * h * 0.4, by = cy + sin(a) * h * 0.4;
            for (int k = -1; k <= 1; k++)
            {
                double ox = cos(a) * k * h * 0.06, oy = sin(a) * k * h * 0.06;
                cairo_move_to(cr, bx + ox - sin(a) * h * 0.09, by + oy + cos(a) * h * 0.09);
                cairo_line_to(cr, bx + ox + sin(a) * h * 0.09, by + oy - cos(a) * h * 0.09);
            }
        }
        cairo_stroke(cr);
        break;
    }
    case 8: // ru
        tricolour(false, 0xFFFFFF, 0x0039A6, 0xD52B1E);
        break;
    case 9: // nl
        tricolour(false, 0xAE1C28, 0xFFFFFF, 0x21468B);
        break;
    case 10: // pt
        band(0, 0, 0.4, 1, 0x046A38);
        band(0.4, 0, 0.6, 1, 0xDA291C);
        SetColor(cr, Rgb(0xFFE900));
        cairo_set_line_width(cr, h * 0.06);
        cairo_arc(cr, x + w * 0.4, y + h / 2, h * 0.22, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    case 11: // sv
        band(0, 0, 1, 1, 0x006AA7);
        band(0, 0.4, 1, 0.2, 0xFECC00);
        band(0.3, 0, 0.14, 1, 0xFECC00);
        break;
    }
}

static void DrawButtonsLangs(cairo_t* cr, int w, int, int)
{
    // The sheet is divided into four columns by its width, and the cells are taken as square. The
    // twelve flags fill three rows.
    int c = w / 4;
    for (int i = 0; i < 12; i++)
    {
        double cx, cy;
        Cell(c, i % 4, i / 4, &cx, &cy);
        double bw = c * 0.86, bh = c * 0.62;
        double x = cx - bw / 2, y = cy - bh / 2;
        GlossyBadge(cr, x, y, bw, bh, c * 0.12);
        double in = c * 0.06;
        cairo_save(cr);
        RoundedRect(cr, x + in, y + in, bw - 2 * in, bh - 2 * in, c * 0.08);
        // The clip cuts both the flag and the gloss to the rounded window. Without it cairo_paint
        // below would cover the whole sheet. The inset of 0.06 c leaves the badge visible as a
        // frame around the flag.
        cairo_clip(cr);
        Flag(cr, i, x + in, y + in, bw - 2 * in, bh - 2 * in);
        // Gloss.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + bh);
        // A light upper half falls off to 0.45, then changes within a twentieth of the height to a
        // shadow that starts at nothing and grows downward. The quick change in the middle is what
        // looks like glass.
        AddStop(p, 0, Rgb(0xFFFFFF, 0.45));
        AddStop(p, 0.45, Rgb(0xFFFFFF, 0.08));
        AddStop(p, 0.5, Rgb(0x000000, 0.0));
        AddStop(p, 1, Rgb(0x000000, 0.18));
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
        cairo_restore(cr);
    }
}

static void DrawButtonsSocial(cairo_t* cr, int w, int, int)
{
    int c = w / 2;
    double r = c * 0.46;
    CellButton(cr, c, 0, 0, r, Rgb(0xE0507A), ICON_HEART, false);
    CellButton(cr, c, 1, 0, r, Rgb(0x2E9BD6), ICON_CHAT, false);
    CellButton(cr, c, 0, 1, r, Teal, ICON_MONITOR, false);
    CellButton(cr, c, 1, 1, r, Orange, ICON_GIFT, false);
}

static void DrawButtonsGames(cairo_t* cr, int w, int, int)
{
    // Row 0 the tools when active, row 1 the same when inactive; rows 2 and 3: restart, skip, show, solve,
    // charged above and charging below.
    int c = w / 4;
    double r = c * 0.46;
    const EIcon tools[4] = {ICON_SWAP, ICON_SLIDE, ICON_ROTATE, ICON_FLIP};
    const SColor toolFaces[4] = {Teal, Green, Blue, Violet};
    const EIcon actions[4] = {ICON_SHUFFLE, ICON_SKIP, ICON_EYE, ICON_BULB};
    const SColor actionFaces[4] = {Orange, Blue, Teal, Rgb(0xE0A020)};
    // Each column holds one tool above and one action below, each with its dimmed twin in the next
    // row. A reader therefore finds the inactive or charging form four cells after the normal one.
    for (int col = 0; col < 4; col++)
    {
        for (int row = 0; row < 4; row++)
        {
            double x, y;
            Cell(c, col, row, &x, &y);
            bool bDimmed = row == 1 || row == 3;
            if (row < 2)
                IconButton(cr, x, y, r, toolFaces[col], tools[col], bDimmed);
            else
                IconButton(cr, x, y, r, actionFaces[col], actions[col], bDimmed);
            // Only skip (column 1) and solve (column 3) get the ring; restart and show are dimmed
            // without it. The arc runs clockwise from the top at -90 degrees to 162 degrees, 252
            // of 360, so it stays open.
            if (row == 3 && (col == 1 || col == 3))
            {
                // A charging button shows an open ring.
                cairo_set_line_width(cr, c * 0.04);
                SetColor(cr, Rgb(0xFFFFFF, 0.55));
                cairo_arc(cr, x, y, r * 0.86, -M_PI / 2, M_PI * 0.9);
                cairo_stroke(cr);
            }
        }
    }
}

static void DrawPlatformLogo(cairo_t* cr, int w, int, int)
{
    double c = w / 2.0;
    double rf = GlossyDisc(cr, c, c, c * 0.92, Rgb(0x3667B8));
    PaintIcon(cr, ICON_MONITOR, c, c - rf * 0.05, rf * 0.62, White);
}

// Names of the companies shown by the credits and intro logos.
static void CreditsEmblem(cairo_t* cr, int kind, double cx, double cy, double r)
{
    // kind has to be 0, 1 or 2: it indexes this table, and the last branch below takes what is
    // neither 0 nor 1.
    const SColor faces[3] = {Rgb(0x7A1F3D), Rgb(0x1F6E5A), Rgb(0x2E4E8E)};
    double rf = GlossyDisc(cr, cx, cy, r, faces[kind]);
    if (kind == 0)
    {
        // A quill.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // Turns the quill by 0.6 radians, about 34 degrees, against the clock. It is drawn upright
        // around the origin, so the disc's centre has to be moved to the origin first.
        cairo_rotate(cr, -0.6);
        cairo_move_to(cr, 0, rf * 0.75);
        cairo_curve_to(cr, -rf * 0.45, rf * 0.2, -rf * 0.3, -rf * 0.5, 0, -rf * 0.8);
        cairo_curve_to(cr, rf * 0.3, -rf * 0.5, rf * 0.45, rf * 0.2, 0, rf * 0.75);
        cairo_close_path(cr);
        Gradient(cr, -rf * 0.4, 0, rf * 0.4, 0, GoldLight, Gold);
        SetColor(cr, Darken(GoldDark, 0.3));
        cairo_set_line_width(cr, rf * 0.04);
        cairo_move_to(cr, 0, rf * 0.9);
        cairo_line_to(cr, 0, -rf * 0.6);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    else if (kind == 1)
    {
        // A painter's palette.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // Drawing a unit circle under unequal scales gives the oval of the palette. The thumb hole
        // below is placed in the same units, so it is squeezed with it.
        cairo_scale(cr, rf * 0.7, rf * 0.55);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // Starts a separate outline. Without it Cairo would join the end of the oval to the start
        // of the hole with a line.
        cairo_new_sub_path(cr);
        // The hole runs in the opposite direction to the oval. Under Cairo's default winding rule
        // the two cancel, and the fill leaves the hole open so the disc shows through.
        cairo_arc_negative(cr, 0.35, 0.35, 0.2, 2 * M_PI, 0);
        // Restoring the scale does not discard the path: Cairo does not count the path among the
        // saved state. The dabs below are placed in the unscaled coordinates again.
        cairo_restore(cr);
        SetColor(cr, Parchment);
        cairo_fill(cr);
        const uint32_t dabs[5] = {0xD8483F, 0xF0C020, 0x3A78D6, 0x55B04F, 0x8E52C8};
        for (int i = 0; i < 5; i++)
        {
            double a = M_PI * (0.95 + i * 0.3);
            FillCircle(cr, cx + cos(a) * rf * 0.42, cy + sin(a) * rf * 0.3, rf * 0.12, Rgb(dabs[i]));
        }
    }
    else
    {
        // A lantern.
        SoftDisc(cr, cx, cy + rf * 0.05, rf * 0.7, Rgb(0xFFE080, 0.8), Rgb(0xFFE080, 0));
        RoundedRect(cr, cx - rf * 0.3, cy - rf * 0.35, rf * 0.6, rf * 0.8, rf * 0.12);
        SetColor(cr, Rgb(0xFFE9A0, 0.9));
        cairo_fill_preserve(cr);
        SetColor(cr, Darken(GoldDark, 0.3));
        cairo_set_line_width(cr, rf * 0.07);
        cairo_stroke(cr);
        cairo_rectangle(cr, cx - rf * 0.38, cy - rf * 0.5, rf * 0.76, rf * 0.15);
        cairo_rectangle(cr, cx - rf * 0.38, cy + rf * 0.45, rf * 0.76, rf * 0.15);
        SetColor(cr, Gold);
        cairo_fill(cr);
        // The half circle from pi to 2 pi is the upper half, the lantern's handle. It is stroked
        // with the width still set from the body's outline.
        cairo_arc(cr, cx, cy - rf * 0.6, rf * 0.15, M_PI, 2 * M_PI);
        SetColor(cr, Gold);
        cairo_stroke(cr);
    }
}

// Names only: the logos are the same pictures in every language.
static const char* const kCreditNames[3] = {"PELLORY", "INKWELL", "DRISKET & FARROWEL"};

// The largest font size up to the given one at which the text fits the width.
static double FitSize(cairo_t* cr, const char* pszText, EFont eFont, double size, double maxWidth)
{
    // Measures once at the wanted size and scales down in proportion, since text width grows with
    // the font size: text 1000 wide at size 100 in a space of 900 gives size 90. Text that fits
    // keeps its size. The font stays set on the context.
    SetFont(cr, eFont, size);
    double tw = TextWidth(cr, pszText);
    return tw > maxWidth ? size * maxWidth / tw : size;
}

static void DrawCreditsLogo(cairo_t* cr, int w, int, int kind)
{
    double c = w / 2.0;
    CreditsEmblem(cr, kind, c, c * 0.86, c * 0.66);
    // Long names are shrunk to 0.9 of the picture's width, shorter ones keep 0.13 w. kind picks
    // both the name and the emblem, so the two tables have to stay in the same order.
    double size = FitSize(cr, kCreditNames[kind], FONT_SERIF_BOLD, w * 0.13, w * 0.9);
    FancyText(cr, kCreditNames[kind], c, w * 0.88, FONT_SERIF_BOLD, size, GoldLight, Darken(PlumDark, 0.4), 2.5);
}

// ---------------------------------------------------------------------------------------------------------------
// Backdrop, loading sprites and panels

static void Damask(cairo_t* cr, double w, double h, double step, const SColor& c)
{
    SetColor(cr, c);
    // Both loops run one step past the far side, so that the pattern reaches the edges even when
    // the size is not a multiple of the step. Every second row is moved by half a step, which sets
    // the motifs in a diagonal net.
    for (double y = 0; y <= h + step; y += step)
    {
        for (double x = 0; x <= w + step; x += step)
        {
            double ox = (static_cast<int>(y / step) % 2) ? step / 2 : 0;
            StarPath(cr, x + ox, y, 4, step * 0.22, step * 0.07);
            cairo_fill(cr);
        }
    }
}

static void DrawBackground(cairo_t* cr, int w, int h, int)
{
    // Translucent: the dialogs, the pause and the abuse overlay draw it tinted over the scene, which still shows
    // through, but dim enough that the texts, buttons and pages drawn over it stand out from the scene's pictures
    // and boards (the pause lays it twice to darken further).
    cairo_push_group(cr);
    // The picture is painted opaque into a group first and made translucent once at the end. That
    // gives the same opacity everywhere; with translucent layers the motifs would add to what lies
    // under them and let less of the scene through.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h * 0.42, w * 0.05, w / 2.0, h / 2.0, w * 0.75);
    AddStop(p, 0, Rgb(0x5C3A78));
    AddStop(p, 0.6, Rgb(0x35204A));
    AddStop(p, 1, Rgb(0x140A1C));
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    Damask(cr, w, h, w / 8.0, Rgb(0xFFFFFF, 0.04));
    cairo_pop_group_to_source(cr);
    // At 0.8 a fifth of the scene still shows. Laid twice without further fading, 0.2 x 0.2 = 0.04
    // of it would remain.
    cairo_paint_with_alpha(cr, 0.8);
}

static void DrawLoadingSmall(cairo_t* cr, int w, int, int)
{
    // A faint track with a bright comet running round it, and the glass in the middle.
    double c = w / 2.0, r = c * 0.72;
    Ring(cr, c, c, r, c * 0.06, Rgb(0xE9B443, 0.35));
    const int n = 24;
    for (int i = 0; i < n; i++)
    {
        // t goes from 0 at the tail to 1 at the head. Dividing by n - 1 makes the last dot reach 1
        // exactly, so n has to be at least 2. Size, glow and colour all follow t.
        double t = i / static_cast<double>(n - 1);
        // The comet starts at the top and covers 1.4 pi, or 252 degrees, clockwise. The dots are
        // painted tail first, so each one lies over the weaker one behind it and the head ends on
        // top.
        double a = -M_PI / 2 + t * M_PI * 1.4;
        double x = c + cos(a) * r, y = c + sin(a) * r;
        SoftDisc(cr, x, y, c * (0.05 + 0.12 * t), Rgb(0xFFE080, 0.15 + 0.5 * t), Rgb(0xFFE080, 0));
        FillCircle(cr, x, y, c * (0.025 + 0.06 * t), Mix(GoldDark, GoldLight, t));
    }
    PaintIcon(cr, ICON_MAGNIFIER, c, c, c * 0.34, Gold, PlumDark);
}

static void DrawLoadingBig(cairo_t* cr, int w, int, int)
{
    double c = w / 2.0;
    SoftDisc(cr, c, c, c, Rgb(0x8050B0, 0.45), Rgb(0x8050B0, 0));
    // Compass rose behind the glass.
    StarPath(cr, c, c, 8, c * 0.86, c * 0.3);
    SetColor(cr, Rgb(0xE9B443, 0.35));
    cairo_fill(cr);
    StarPath(cr, c, c, 4, c * 0.8, c * 0.16);
    Gradient(cr, 0, 0, w, w, GoldLight, GoldDark);
    Ring(cr, c, c, c * 0.74, c * 0.02, Rgb(0xFFF0B3, 0.9));
    // Magnifying glass.
    cairo_save(cr);
    cairo_translate(cr, c * 0.92, c * 0.92);
    SoftDisc(cr, 0, 0, c * 0.42, Rgb(0xD8F4FF, 0.55), Rgb(0x90C8E8, 0.35));
    cairo_restore(cr);
    PaintIcon(cr, ICON_MAGNIFIER, c * 1.0, c * 1.0, c * 0.58, Gold, PlumDark);
}

// The halo is painted first, reaching 1.6 times the window's longer side. The source colour is
// left at the window's yellow, so a caller that goes on drawing walls has to set its own colour
// again, as the village in Landmark does.
static void LitWindow(cairo_t* cr, double x, double y, double w, double h)
{
    SoftDisc(cr, x + w / 2, y + h / 2, std::max(w, h) * 1.6, Rgb(0xFFD36B, 0.35), Rgb(0xFFD36B, 0));
    SetColor(cr, Rgb(0xFFD36B));
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// The thumbnail's landmark on the middle hills: a tower, a pine wood, a castle, a lighthouse by the sea,
// a village or a windmill.
static void Landmark(cairo_t* cr, int kind, double x, double base, double w, double h, const SColor& c, CArtRandom& rnd)
{
    // Drawn before the switch, so the generator moves on by this one step for each kind, the pine
    // wood included, which does not use cx. Adding or removing a random draw changes whatever is
    // drawn from the same generator afterwards.
    double cx = x + w * rnd.Range(0.25, 0.75);
    SetColor(cr, c);
    switch (kind)
    {
    case 0:
    {
        double tw = w * 0.08, th = h * 0.45;
        // The wall reaches 0.1 h below the base line, so that its foot sinks into the hill.
        // Thumbnail paints the front hills after the landmark, and they can cover part of the
        // foot.
        cairo_rectangle(cr, cx - tw / 2, base - th, tw, th + h * 0.1);
        cairo_move_to(cr, cx - tw * 0.8, base - th);
        cairo_line_to(cr, cx, base - th - h * 0.15);
        cairo_line_to(cr, cx + tw * 0.8, base - th);
        cairo_fill(cr);
        LitWindow(cr, cx - tw * 0.18, base - th * 0.8, tw * 0.36, th * 0.14);
        break;
    }
    case 1:
        for (int i = 0; i < 9; i++)
        {
            // Nine trees from 0.05 to 0.93 of the width, each moved by up to 4 pixels and with its
            // own height. They are collected in one path and filled once, so overlapping trees
            // merge into one silhouette.
            double tx = x + w * (0.05 + i * 0.11) + rnd.Range(-4, 4), th = h * rnd.Range(0.25, 0.45);
            cairo_move_to(cr, tx - h * 0.07, base + h * 0.05);
            cairo_line_to(cr, tx, base - th);
            cairo_line_to(cr, tx + h * 0.07, base + h * 0.05);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        break;
    case 2:
    {
        double ww = w * 0.3, wh = h * 0.22, tw = w * 0.06, th = h * 0.42;
        cairo_rectangle(cr, cx - ww / 2, base - wh, ww, wh + h * 0.1);
        for (int i = 0; i < 6; i++)
            cairo_rectangle(cr, cx - ww / 2 + i * ww / 5.5, base - wh - h * 0.04, ww / 11, h * 0.05);
        // Both towers stand centred on the ends of the wall. The six battlements before them are
        // ww / 11 wide at a spacing of ww / 5.5, so gap and stone are equal and the last stone
        // ends flush with the wall: 5 / 5.5 + 1 / 11 = 1.
        cairo_rectangle(cr, cx - ww / 2 - tw / 2, base - th, tw, th + h * 0.1);
        cairo_rectangle(cr, cx + ww / 2 - tw / 2, base - th, tw, th + h * 0.1);
        for (double tx : {cx - ww / 2, cx + ww / 2})
        {
            cairo_move_to(cr, tx - tw * 0.7, base - th);
            cairo_line_to(cr, tx, base - th - h * 0.13);
            cairo_line_to(cr, tx + tw * 0.7, base - th);
        }
        cairo_fill(cr);
        LitWindow(cr, cx - w * 0.015, base - wh * 0.6, w * 0.03, h * 0.06);
        LitWindow(cr, cx - ww / 2 - w * 0.01, base - th * 0.75, w * 0.02, h * 0.05);
        break;
    }
    case 3:
    {
        // The sea in front, the lighthouse on a rock.
        double tw = w * 0.05, th = h * 0.5;
        cairo_move_to(cr, cx - tw * 0.7, base + h * 0.05);
        cairo_line_to(cr, cx - tw * 0.45, base - th);
        cairo_line_to(cr, cx + tw * 0.45, base - th);
        cairo_line_to(cr, cx + tw * 0.7, base + h * 0.05);
        cairo_fill(cr);
        SoftDisc(cr, cx, base - th - h * 0.05, h * 0.25, Rgb(0xFFF0B0, 0.6), Rgb(0xFFF0B0, 0));
        LitWindow(cr, cx - tw * 0.35, base - th - h * 0.08, tw * 0.7, h * 0.07);
        // The sea is painted after the lighthouse and begins at its foot, so the waterline cuts
        // the tower cleanly. Its rectangle is taller than what is left of the picture; the clip
        // set by Thumbnail cuts it off.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, base + h * 0.05, 0, base + h * 0.5);
        AddStop(p, 0, Mix(c, Rgb(0x2A4E7A), 0.5));
        AddStop(p, 1, Darken(c, 0.4));
        cairo_set_source(cr, p);
        cairo_rectangle(cr, x, base + h * 0.05, w, h);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        SetColor(cr, Rgb(0xFFF0B0, 0.35));
        for (int i = 0; i < 6; i++)
        {
            // The light on the water: six thin strips, each lower and wider than the one before,
            // from 0.08 w for the first to 0.08 x 2.5 = 0.2 w for the last.
            cairo_rectangle(cr, cx - w * 0.04 * (1 + i * 0.3), base + h * (0.09 + i * 0.05), w * 0.08 * (1 + i * 0.3),
                            1.5);
        }
        cairo_fill(cr);
        break;
    }
    case 4:
        for (int i = 0; i < 3; i++)
        {
            double hx = cx + (i - 1) * w * 0.12, hw = w * 0.09, hh = h * rnd.Range(0.14, 0.22);
            // Set again for each house, because LitWindow at the end of the previous turn left its
            // yellow as the source.
            SetColor(cr, c);
            cairo_rectangle(cr, hx - hw / 2, base - hh, hw, hh + h * 0.1);
            cairo_move_to(cr, hx - hw * 0.65, base - hh);
            cairo_line_to(cr, hx, base - hh - h * 0.12);
            cairo_line_to(cr, hx + hw * 0.65, base - hh);
            cairo_fill(cr);
            LitWindow(cr, hx - hw * 0.2, base - hh * 0.7, hw * 0.3, hh * 0.3);
        }
        break;
    case 5:
    {
        double bw = w * 0.07, bh = h * 0.32;
        cairo_move_to(cr, cx - bw * 0.7, base + h * 0.05);
        cairo_line_to(cr, cx - bw * 0.4, base - bh);
        cairo_line_to(cr, cx + bw * 0.4, base - bh);
        cairo_line_to(cr, cx + bw * 0.7, base + h * 0.05);
        cairo_fill(cr);
        cairo_set_line_width(cr, h * 0.035);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The four sails are 90 degrees apart, so a start angle between 0 and 90 degrees already
        // covers every position they can show.
        double hx = cx, hy = base - bh, a0 = rnd.Range(0, M_PI / 2);
        for (int i = 0; i < 4; i++)
        {
            double a = a0 + i * M_PI / 2;
            cairo_move_to(cr, hx, hy);
            cairo_line_to(cr, hx + cos(a) * h * 0.3, hy + sin(a) * h * 0.3);
        }
        cairo_stroke(cr);
        LitWindow(cr, cx - bw * 0.12, base - bh * 0.5, bw * 0.24, bh * 0.16);
        break;
    }
    }
}

// A small landscape for a thumbnail: sky, hills, a building or a moon, by seed.
static void Thumbnail(cairo_t* cr, double x, double y, double w, double h, int seed)
{
    // The random values come from the seed alone. Adding 1 keeps seed 0 from handing the generator
    // a zero, and the unsigned factor makes the product wrap instead of overflowing.
    CArtRandom rnd(0x9E3779B9u * (seed + 1));
    static const uint32_t skies[8][2] = {{0x1B2A5A, 0xE07A4F}, {0x0E3B43, 0x9AD1B8}, {0x2A1640, 0xC65C8A},
                                         {0x14213D, 0x5C8FD6}, {0x3B1F0E, 0xF2B35B}, {0x102A1C, 0x7FBF6A},
                                         {0x261A3A, 0x8F7BD9}, {0x3A0E18, 0xE86A5A}};
    // Steps of 3 through the eight skies give neighbouring seeds different ones: 0, 3, 6, 1 for
    // seeds 0 to 3. Landmarks repeat after 6 and skies after 8, so seed 24 would match seed 0 in
    // both; adding seed / 6 gives it sky 4 instead. The seed must not be negative, as it becomes
    // an index.
    const uint32_t* sky = skies[(seed * 3 + seed / 6) % 8];
    cairo_save(cr);
    RoundedRect(cr, x, y, w, h, h * 0.08);
    // Holds back all that is drawn past the edge on purpose, such as halos, hill curves and the
    // sea. It is lifted before the frame, which is stroked unclipped on the border.
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    AddStop(p, 0, Rgb(sky[0]));
    AddStop(p, 1, Rgb(sky[1]));
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    // Moon or sun.
    double mx = x + w * rnd.Range(0.15, 0.85), my = y + h * rnd.Range(0.15, 0.35);
    SoftDisc(cr, mx, my, h * 0.3, Rgb(0xFFF4D0, 0.5), Rgb(0xFFF4D0, 0));
    FillCircle(cr, mx, my, h * 0.09, Rgb(0xFFF4D0));
    // Stars.
    for (int i = 0; i < 12; i++)
    {
        FillCircle(cr, x + rnd.Next() * w, y + rnd.Next() * h * 0.45, h * 0.01, Rgb(0xFFFFFF, rnd.Range(0.3, 0.8)));
    }
    // Hills, back to front.
    for (int layer = 0; layer < 3; layer++)
    {
        // The three layers start at 0.55, 0.68 and 0.81 of the height, and each is darker than the
        // one behind it, mixed 0.45, 0.67 and 0.89 toward near black. That gives the depth.
        double base = y + h * (0.55 + layer * 0.13);
        SColor c = Mix(Rgb(sky[1]), Rgb(0x0A0610), 0.45 + layer * 0.22);
        cairo_move_to(cr, x, y + h);
        cairo_line_to(cr, x, base);
        int n = 5;
        for (int i = 1; i <= n; i++)
        {
            double px = x + w * i / n;
            double py = base - h * rnd.Range(0.0, 0.14);
            // Each of the five pieces of the ridge ends at py, up to 0.14 h above the base, and
            // its control points lie to the left of that end. The next piece starts there, so the
            // ridge has no breaks.
            cairo_curve_to(cr, px - w / n * 0.6, base - h * rnd.Range(0.05, 0.2), px - w / n * 0.3, py, px, py);
        }
        cairo_line_to(cr, x + w, y + h);
        cairo_close_path(cr);
        SetColor(cr, c);
        cairo_fill(cr);
        // The landmark stands on the middle hills and so has to be painted after them and before
        // the front ones. It is a little darker than its hill to stand out.
        if (layer == 1)
            Landmark(cr, seed % 6, x, base, w, h, Darken(c, 0.2), rnd);
    }
    cairo_restore(cr);
    // Frame.
    RoundedRect(cr, x + 1.5, y + 1.5, w - 3, h - 3, h * 0.08);
    SetColor(cr, Gold);
    // The path is inset by 1.5, so a line of width 3 fills exactly the outer 3 pixels of the
    // thumbnail and does not reach past its rectangle.
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

static void DrawMoreGames(cairo_t* cr, int w, int h, int)
{
    // Four columns and eight rows of cover thumbnails.
    double cw = w / 4.0, ch = h / 8.0;
    for (int row = 0; row < 8; row++)
    {
        for (int col = 0; col < 4; col++)
        {
            // The cover's number is its cell in reading order, 0 to 31, and also its seed. Code
            // that shows a single cover can find it by that number.
            int i = row * 4 + col;
            double x = col * cw + 6, y = row * ch + 6;
            Thumbnail(cr, x, y, cw - 12, ch - 12, i);
            // A small emblem in the corner, varied by cover.
            const EIcon icons[6] = {ICON_MAGNIFIER, ICON_KEY, ICON_STAR, ICON_EYE, ICON_HOURGLASS, ICON_SCROLL};
            // The icon is centred 26 pixels from the top and, as the thumbnail ends 12 before the
            // next column's start, 26 from its right side. Six icons and six landmarks run in
            // step, so a landmark comes with the same icon each time.
            PaintIcon(cr, icons[i % 6], x + cw - 38, y + 26, 14, GoldLight, PlumDark);
        }
    }
}

// A jigsaw piece: a square with a knob on two sides, cream with a gold edge.
static void PuzzlePiece(cairo_t* cr, double cx, double cy, double size)
{
    double h = size / 2, k = size * 0.16;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - h, cy - h);
    cairo_line_to(cr, cx - k, cy - h);
    // A knob of 270 degrees, from the lower left over the top to the lower right. Its centre is
    // 0.6 k outside the edge, so the circle narrows to a neck where it meets the side. The
    // right-hand knob is the same arc turned by 90 degrees. Both reach 1.6 k, about a quarter of
    // size, beyond the square.
    cairo_arc(cr, cx, cy - h - k * 0.6, k, M_PI * 0.75, M_PI * 2.25);
    cairo_line_to(cr, cx + h, cy - h);
    cairo_line_to(cr, cx + h, cy - k);
    cairo_arc(cr, cx + h + k * 0.6, cy, k, M_PI * 1.25, M_PI * 2.75);
    cairo_line_to(cr, cx + h, cy + h);
    cairo_line_to(cr, cx - h, cy + h);
    cairo_close_path(cr);
    cairo_save(cr);
    cairo_translate(cr, 2, 3);
    SetColor(cr, Rgb(0x000000, 0.4));
    cairo_fill_preserve(cr);
    cairo_restore(cr);
    // The last argument asks Gradient to keep the path, which the gold outline below still needs.
    Gradient(cr, cx, cy - h, cx, cy + h, Lighten(Parchment, 0.4), Parchment, true);
    SetColor(cr, GoldDark);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// A gem of the match-three board: 0 a red rhombus, 1 a green hexagon, 2 a blue round cut.
static void Gem(cairo_t* cr, int kind, double cx, double cy, double r)
{
    // kind is used as an index and has to be 0, 1 or 2; the last branch draws the round cut for
    // what is neither 0 nor 1.
    const uint32_t colours[3] = {0xE0403A, 0x3FB54A, 0x3A78D6};
    SColor c = Rgb(colours[kind]);
    cairo_new_path(cr);
    if (kind == 0)
    {
        cairo_move_to(cr, cx, cy - r);
        cairo_line_to(cr, cx + r * 0.75, cy);
        cairo_line_to(cr, cx, cy + r);
        cairo_line_to(cr, cx - r * 0.75, cy);
        cairo_close_path(cr);
    }
    else if (kind == 1)
    {
        for (int i = 0; i < 6; i++)
        {
            // Starting at 30 degrees puts corners at the top and bottom and upright sides left and
            // right.
            double a = M_PI / 6 + i * M_PI / 3;
            if (i == 0)
                cairo_move_to(cr, cx + cos(a) * r, cy + sin(a) * r);
            else
                cairo_line_to(cr, cx + cos(a) * r, cy + sin(a) * r);
        }
        cairo_close_path(cr);
    }
    else
    {
        cairo_arc(cr, cx, cy, r * 0.9, 0, 2 * M_PI);
    }
    // The branches above only leave a path; ShadeGem receives it as the current path and does the
    // painting.
    ShadeGem(cr, cx, cy, r, c, 0.6, 1.2);
}

static void BonusPicture(cairo_t* cr, int kind, double x, double y, double s, int seed)
{
    // The covers of DrawMoreGames use seeds 0 to 31, so adding 40 gives the bonus pictures
    // landscapes of their own, seeds 40 to 55.
    Thumbnail(cr, x, y, s, s, seed + 40);
    double cx = x + s / 2, cy = y + s / 2;
    switch (kind)
    {
    case 0: // jigsaw: the picture cut into pieces, one lifted out
    {
        SetColor(cr, Rgb(0xFFFFFF, 0.55));
        cairo_set_line_width(cr, 1.5);
        // Two cuts each way make nine pieces. The middle one is then darkened as a hole, and a
        // piece of nearly the same size, 0.3 s against 0.333 s, is laid up and to the right of it.
        for (int i = 1; i < 3; i++)
        {
            cairo_move_to(cr, x + s * i / 3, y + 4);
            cairo_line_to(cr, x + s * i / 3, y + s - 4);
            cairo_move_to(cr, x + 4, y + s * i / 3);
            cairo_line_to(cr, x + s - 4, y + s * i / 3);
        }
        cairo_stroke(cr);
        SetColor(cr, Rgb(0x000000, 0.45));
        cairo_rectangle(cr, x + s / 3, y + s / 3, s / 3, s / 3);
        cairo_fill(cr);
        PuzzlePiece(cr, cx + s * 0.12, cy - s * 0.1, s * 0.3);
        break;
    }
    case 1: // shoot: a target
        // The discs go from large to small, so that each leaves a ring of the one before: red at
        // 0.3 s, white at 0.2 s and red again at 0.1 s.
        for (int i = 3; i >= 1; i--)
        {
            FillCircle(cr, cx, cy, s * 0.1 * i, (i % 2) ? Rgb(0xD8483F) : Rgb(0xFFFFFF));
        }
        break;
    case 2: // sliding: tiles
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
            {
                // The skipped ninth tile is the empty place of the sliding puzzle. The tiles are
                // 0.18 s wide at a spacing of 0.2 s, which leaves narrow gaps between them.
                if (r == 2 && c == 2)
                    continue;
                RoundedRect(cr, x + s * (0.2 + c * 0.2), y + s * (0.2 + r * 0.2), s * 0.18, s * 0.18, 4);
                SetColor(cr, Rgb(0xF1DDAE, 0.9));
                cairo_fill(cr);
            }
        break;
    case 3: // match three: gems
        Gem(cr, 0, x + s * 0.27, cy, s * 0.13);
        Gem(cr, 1, x + s * 0.5, cy, s * 0.13);
        Gem(cr, 2, x + s * 0.73, cy, s * 0.13);
        break;
    }
}

static void DrawMoreBonus(cairo_t* cr, int w, int, int)
{
    double c = w / 4.0;
    // The kind is i % 4, the same as the column, so each column holds one sort of game in four
    // different landscapes.
    for (int i = 0; i < 16; i++)
        BonusPicture(cr, i % 4, (i % 4) * c + 5, (i / 4) * c + 5, c - 10, i);
}

static void DrawIntroLogo(cairo_t* cr, int w, int h, int kind)
{
    // Laid out for the 1024 x 768 screen the picture is stretched over.
    const double W = 1024, H = 768;
    // The numbers below are screen positions. The picture may have another shape than 4:3;
    // stretched over the screen, the crest and the letters get their right proportions back.
    cairo_scale(cr, w / W, h / H);
    const uint32_t backs[3][2] = {{0x3A0E22, 0x0C0308}, {0x0E2A24, 0x030A08}, {0x12204A, 0x04070F}};
    cairo_pattern_t* p = cairo_pattern_create_radial(W / 2, H * 0.45, 20, W / 2, H / 2, W * 0.65);
    AddStop(p, 0, Rgb(backs[kind][0]));
    AddStop(p, 1, Rgb(backs[kind][1]));
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    Damask(cr, W, H, 64, Rgb(0xFFFFFF, 0.03));
    // No words but the names: the logos are the same pictures in every language.
    if (kind == 2)
    {
        // The collection's crest over a row of the things its games hide.
        KCrest(cr, W / 2, H * 0.42, 170);
        const EIcon aeFinds[5] = {ICON_KEY, ICON_HOURGLASS, ICON_MAGNIFIER, ICON_STAR, ICON_HEART};
        for (int i = 0; i < 5; i++)
            PaintIcon(cr, aeFinds[i], W / 2 + (i - 2) * 100, H * 0.76, 34, GoldLight, PlumDark);
        // The third logo carries its name on the crest's ribbon, so it skips the name and the rule
        // drawn below for the other two.
        return;
    }
    // The kinds here are not those of the credits: 0 shows the quill and 1 the lantern, which
    // CreditsEmblem counts as 2. The palette emblem has no intro logo.
    CreditsEmblem(cr, kind == 0 ? 0 : 2, W / 2, H * 0.38, 150);
    const char* pszName = kind == 0 ? "PELLORY" : "DRISKET & FARROWEL";
    FancyText(cr, pszName, W / 2, H * 0.7, FONT_SERIF_BOLD, kind == 0 ? 96 : 64, Gold, Darken(PlumDark, 0.4), 4);
    // A gold rule under the name, a diamond at its middle.
    for (int side = -1; side <= 1; side += 2)
    {
        // The rule is in two halves that begin 24 from the middle. The diamond there is 14 x 0.6 =
        // 8.4 to each side, so a small gap stays free around it.
        cairo_move_to(cr, W / 2 + side * 24, H * 0.79);
        cairo_line_to(cr, W / 2 + side * 220, H * 0.79);
    }
    SetColor(cr, Rgb(0xE9B443, 0.8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    GoldDiamond(cr, W / 2, H * 0.79, 14);
}

// ---------------------------------------------------------------------------------------------------------------
// Output

struct SPicture
{
    // The path of the file below the output folder, with forward slashes. main takes the format
    // from its ending: .jpg is written as JPEG, anything else as PNG. FindSurface looks pictures
    // up by this exact text.
    const char* pszName;
    int w, h;
    void (*pfDraw)(cairo_t*, int, int, int);
    // Handed to the routine unchanged. Its meaning depends on the routine: the part of a frame, or
    // the kind of a logo. Many routines take no notice of it.
    int arg;
};

// The table names the drawing routines, so it has to stand after them. Its order matters too: main
// stores the drawn surfaces in this order, and FindSurface and the contact sheet match them by
// index.
static const SPicture s_aPictures[] = {
#define BRANNOC_PICTURE_ENTRY(name, w, h, routine, arg) {name, w, h, routine, arg},
    BRANNOC_PICTURES(BRANNOC_PICTURE_ENTRY)
#undef BRANNOC_PICTURE_ENTRY
};

static bool EndsWith(const std::string& s, const char* pszEnd)
{
    // The length is checked first; for a shorter string s.size() - n would wrap round to a huge
    // position.
    size_t n = strlen(pszEnd);
    return s.size() >= n && s.compare(s.size() - n, n, pszEnd) == 0;
}

// Writes the surface as an RGB JPEG of quality 90. Opacity is dropped, and Cairo's colours are
// premultiplied, so clear pixels would come out black: a picture written this way has to be
// painted over its whole area. The surface stays the caller's.
bool WriteJpeg(cairo_surface_t* pSurface, const std::string& path)
{
    FILE* pFile = fopen(path.c_str(), "wb");
    if (!pFile)
        return false;
    // Cairo may still hold back drawing. The flush has to come before the pixels are read
    // directly.
    cairo_surface_flush(pSurface);
    int w = cairo_image_surface_get_width(pSurface), h = cairo_image_surface_get_height(pSurface);
    int stride = cairo_image_surface_get_stride(pSurface);
    const unsigned char* pData = cairo_image_surface_get_data(pSurface);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The handler has to be in place before jpeg_create_compress, which already reports through
    // it. The library's standard handler prints a message and ends the program on a fatal error,
    // so false comes back only when the file cannot be opened or closed.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, pFile);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Derives its settings from the input colour space, so that has to be set before. The quality
    // has to come after, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    // jpeg_write_scanlines advances next_scanline itself, so the loop has no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // Cairo keeps native-endian 32-bit pixels: read each as a word, not as bytes.
        const unsigned char* pSrc = pData + static_cast<size_t>(cinfo.next_scanline) * stride;
        for (int x = 0; x < w; x++)
        {
            uint32_t px;
            // Copying avoids reading the byte buffer through a pointer of another type. A word of
            // 0xFF3A0E22 gives the bytes 3A, 0E, 22 for red, green and blue on any byte order.
            memcpy(&px, pSrc + x * 4, 4);
            row[x * 3 + 0] = (px >> 16) & 0xFF;
            row[x * 3 + 1] = (px >> 8) & 0xFF;
            row[x * 3 + 2] = px & 0xFF;
        }
        JSAMPROW pRow = row.data();
        jpeg_write_scanlines(&cinfo, &pRow, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing writes out what is still buffered, so a full disk may only show here.
    return fclose(pFile) == 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Mock-ups for review: the pictures placed as the game places them on its 1024 x 768 screen.

static cairo_surface_t* FindSurface(const std::vector<cairo_surface_t*>& surfaces, const char* pszName)
{
    // surfaces[i] has to belong to s_aPictures[i], which main ensures by adding a surface for each
    // entry, even a failed one. An unknown name gives null, and Blit skips a null texture, so a
    // missing picture leaves a gap in the mock-up.
    for (size_t i = 0; i < surfaces.size(); i++)
        if (strcmp(s_aPictures[i].pszName, pszName) == 0)
            return surfaces[i];
    return nullptr;
}

// Rounds to the nearest whole number, halves downward: 22.5 becomes 22 and -22.5 becomes -23. Thus
// the two ends of an odd height such as 45 still lie 45 apart.
static double Near(double v)
{
    return ceil(v - 0.5);
}

// Draws the texture's (u0, v0)-(u1, v1) over a rectangle. The game's textures are clamped (texture flags 1):
// coordinates past 1 repeat the last row or column, which is why the tiled frame parts are uniform along
// their length.
static void Blit(cairo_t* cr, cairo_surface_t* pTex, double x, double y, double w, double h, double u0, double v0,
                 double u1, double v1, double alpha = 1.0)
{
    if (!pTex || w <= 0 || h <= 0)
        return;
    int tw = cairo_image_surface_get_width(pTex), th = cairo_image_surface_get_height(pTex);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // The pattern has no end, since it repeats its border pixels, so the clip alone limits the
    // painting to the rectangle.
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(pTex);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    // A range of 0 (a repeat count that rounds to 0) samples one row or column, as the renderer does.
    if (u1 == u0)
        u1 = u0 + 1.0 / tw;
    if (v1 == v0)
        v1 = v0 + 1.0 / th;
    cairo_matrix_t m;
    // A pattern matrix leads from the drawing to the texture, and the calls take effect in reverse
    // order: move the rectangle to the origin, scale it, add the start in the texture. With a
    // texture 512 wide, u from 0.25 to 0.5 and w 64, x maps to 128 and x + 64 to 256.
    cairo_matrix_init_translate(&m, u0 * tw, v0 * th);
    cairo_matrix_scale(&m, (u1 - u0) * tw / w, (v1 - v0) * th / h);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// A nine-part frame laid out as the game lays it out: corners of the border's size, edges and body with texture
// coordinates up to the repeat counts that the upper edge picture's size gives, the middle row dropped when the
// frame is not taller than two borders.
static void NinePart(cairo_t* cr, cairo_surface_t* const apTex[9], double cx, double cy, double W, double H,
                     double border)
{
    // For the toolbar of 964 x 45 with a border of 22 this gives X from -482 to 482, Y from -23 to
    // 22 and B 22. The rounding takes place around the frame's own centre, before the move to (cx,
    // cy).
    double X0 = Near(-W / 2), X1 = Near(W / 2), Y0 = Near(-H / 2), Y1 = Near(H / 2), B = Near(border);
    double tw = cairo_image_surface_get_width(apTex[1]), th = cairo_image_surface_get_height(apTex[1]);
    // How often the edge texture fits into the inner width and height, rounded. In the toolbar the
    // middle row is only 1 high, so RV becomes 0 and Blit falls back to a single texture row.
    // apTex[1] has to exist, as its size is the measure.
    double RU = Near(((X1 - B) - (X0 + B)) / tw), RV = Near(((Y1 - B) - (Y0 + B)) / th);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    if (Y0 + B >= Y1 - B)
    {
        // The upper and lower borders overlap here, and both are pushed outward by half the
        // overlap until they meet. With a height of 40 and a border of 22 they overlap by 4, so
        // the frame grows by 2 on each side to 44.
        double d = ((Y0 + B) - (Y1 - B)) / 2;
        Y0 -= d;
        Y1 += d;
    }
    else
    {
        Blit(cr, apTex[3], X0, Y0 + B, B, Y1 - Y0 - 2 * B, 0, 0, 1, RV);
        Blit(cr, apTex[4], X0 + B, Y0 + B, X1 - X0 - 2 * B, Y1 - Y0 - 2 * B, 0, 0, RU, RV);
        Blit(cr, apTex[5], X1 - B, Y0 + B, B, Y1 - Y0 - 2 * B, 0, 0, 1, RV);
    }
    Blit(cr, apTex[0], X0, Y0, B, B, 0, 0, 1, 1);
    Blit(cr, apTex[1], X0 + B, Y0, X1 - X0 - 2 * B, B, 0, 0, RU, 1);
    Blit(cr, apTex[2], X1 - B, Y0, B, B, 0, 0, 1, 1);
    Blit(cr, apTex[6], X0, Y1 - B, B, B, 0, 0, 1, 1);
    Blit(cr, apTex[7], X0 + B, Y1 - B, X1 - X0 - 2 * B, B, 0, 0, RU, 1);
    Blit(cr, apTex[8], X1 - B, Y1 - B, B, B, 0, 0, 1, 1);
    cairo_restore(cr);
}

static void FrameTextures(const std::vector<cairo_surface_t*>& surfaces, const char* pszPrefix,
                          cairo_surface_t* apTex[9])
{
    // Listed in the order of the part numbers in DrawFramePart, row by row from the upper left.
    // NinePart relies on the same order when it places the textures.
    static const char* const s_apszParts[9] = {"up_left", "up",          "up_right", "left",        "body",
                                               "right",   "bottom_left", "bottom",   "bottom_right"};
    for (int i = 0; i < 9; i++)
        apTex[i] = FindSurface(surfaces, (std::string(pszPrefix) + s_apszParts[i] + ".png").c_str());
}

// A cell of a sheet cut in n x n, centred on (x, y) at the given size.
static void SheetCell(cairo_t* cr, cairo_surface_t* pTex, int n, int cell, double x, double y, double size,
                      double alpha = 1.0)
{
    // Cells count row by row. Cell 9 of a 4 x 4 sheet is column 9 % 4 = 1 and row 9 / 4 = 2, so u
    // is 0.25 and v 0.5. The row division has to stay in whole numbers before the cast.
    double u = (cell % n) / static_cast<double>(n), v = (cell / n) / static_cast<double>(n);
    Blit(cr, pTex, x - size / 2, y - size / 2, size, size, u, v, u + 1.0 / n, v + 1.0 / n, alpha);
}

static void MockPlayScreen(cairo_t* cr, const std::vector<cairo_surface_t*>& surfaces)
{
    Blit(cr, FindSurface(surfaces, "textures/background.png"), 0, 0, 1024, 768, 0, 0, 1, 1);
    // A generated landscape takes the place of a scene: 964 wide beside the bar of 60, and 723
    // high above the toolbar of 45.
    Thumbnail(cr, 60, 0, 964, 723, 3);
    Blit(cr, FindSurface(surfaces, "textures.Desktop/menubar.60x768.png"), 0, 0, 60, 768, 0, 0, 1, 1);
    cairo_surface_t* pIngame = FindSurface(surfaces, "textures/buttons.ingame.png");
    cairo_surface_t* pModes = FindSurface(surfaces, "textures/buttons.modes.png");
    SheetCell(cr, pIngame, 2, 0, 30, 467, 64);
    SheetCell(cr, pIngame, 2, 1, 30, 554, 64);
    SheetCell(cr, pModes, 2, 3, 30, 645, 64);
    // Cell 9 is the dial with 9 of 14 steps charged. The sheet has no digits, so the count is
    // written over the dark plate as text.
    SheetCell(cr, FindSurface(surfaces, "textures/timer.png"), 4, 9, 30, 738, 64);
    PlainText(cr, "3", 30, 738, FONT_SANS_BOLD, 22, White);
    // Toolbar: the body quad in the layout's colour, the list, then the frame over it.
    SetColor(cr, Rgb(0x000000));
    cairo_rectangle(cr, 60, 768 - 45, 964, 45);
    cairo_fill(cr);
    PlainText(cr, "Lantern      Old key      Compass      2 x Feather", 542, 768 - 22.5, FONT_SANS_BOLD, 20, White);
    cairo_surface_t* apToolbar[9];
    FrameTextures(surfaces, "textures.Desktop/toolbar_", apToolbar);
    // Comes after the list, because the frame is laid over the text: its body is clear, and the
    // soft shade at its rim falls on the list as well.
    NinePart(cr, apToolbar, (1024 + 60) / 2.0, 768 - 22.5, 964, 45, 22);
    // A star and a running hint.
    SheetCell(cr, pModes, 2, 2, 820, 380, 48);
    Blit(cr, FindSurface(surfaces, "textures/hint.png"), 300 - 128, 420 - 128, 256, 256, 0, 0, 1, 1, 0.9);
    Blit(cr, FindSurface(surfaces, "textures/touch.png"), 604, 524, 32, 32, 0, 0, 1, 1);
    // Speech bubble with black text.
    cairo_surface_t* apBubble[9];
    const char* apszBubble[9] = {"up_left", "body",        "up_right", "body",        "body",
                                 "body",    "bottom_left", "body",     "bottom_right"};
    for (int i = 0; i < 9; i++)
        apBubble[i] = FindSurface(surfaces, (std::string("textures/bubble_") + apszBubble[i] + ".png").c_str());
    // The bubble is 100 high around y 180 and so ends at 230, where the arrow's picture begins.
    // Both have the same fill, so they read as one shape.
    NinePart(cr, apBubble, 700, 180, 380, 100, 32);
    Blit(cr, FindSurface(surfaces, "textures/bubble_arrow.png"), 650, 230, 50, 50, 0, 0, 1, 1);
    PlainText(cr, "Can you find my lantern?", 700, 180, FONT_SANS_BOLD, 22, Rgb(0x000000));
}

static void MockMenuScreen(cairo_t* cr, const std::vector<cairo_surface_t*>& surfaces)
{
    Blit(cr, FindSurface(surfaces, "textures.Desktop/logo_collection.kivlander.1024x768.jpg"), 0, 0, 1024, 768, 0, 0, 1,
         1);
    SetColor(cr, Rgb(0x000000, 0.35));
    cairo_paint(cr);
    cairo_surface_t* apDialog[9];
    FrameTextures(surfaces, "textures.Desktop/dlg_", apDialog);
    const char* apszItems[4] = {"Play", "Profiles", "Options", "Quit"};
    for (int i = 0; i < 4; i++)
    {
        double y = 330 + i * 86;
        NinePart(cr, apDialog, 512, y, 360, 70, 28);
        // The same word 2 pixels lower and to the right in half-clear black, painted first, serves
        // as the shadow of the white one.
        PlainText(cr, apszItems[i], 512 + 2, y + 2, FONT_SANS_BOLD, 30, Rgb(0x000000, 0.5));
        PlainText(cr, apszItems[i], 512, y, FONT_SANS_BOLD, 30, White);
    }
    SheetCell(cr, FindSurface(surfaces, "textures/buttons.profiles.png"), 2, 0, 512 - 180 - 40, 330, 64);
    // Cell 15 of the 4 x 4 reading is the small erase sign. It is placed on the third menu entry,
    // at 330 + 2 x 86 = 502, and 16 above its middle.
    SheetCell(cr, FindSurface(surfaces, "textures/buttons.nav.png"), 4, 15, 512 + 180 - 22, 330 + 86 * 2 - 16, 32);
    SheetCell(cr, FindSurface(surfaces, "textures/buttons.nav.png"), 2, 0, 944, 688, 64);
    Blit(cr, FindSurface(surfaces, "textures/buttons.kiv.png"), 0.07 * 1024 - 64, 0.93 * 768 - 64, 128, 128, 0, 0, 1,
         1);
    Blit(cr, FindSurface(surfaces, "textures/extended.edition.png"), 1024 - 256, 0, 256, 256, 0, 0, 1, 1);
    // Slider of ten steps, seven lit.
    for (int i = 0; i < 10; i++)
        Blit(cr, FindSurface(surfaces, "textures/buttons.slider.png"), 440 + i * 15, 160, 10, 26, 0, 0, 1, 1,
             i < 7 ? 1.0 : 0.3);
}

// Returns a new screen surface that the caller has to destroy. It reads the picture surfaces
// without changing them.
static cairo_surface_t* Mock(const std::vector<cairo_surface_t*>& surfaces, bool bMenu)
{
    cairo_surface_t* pScreen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768);
    cairo_t* cr = cairo_create(pScreen);
    if (bMenu)
        MockMenuScreen(cr, surfaces);
    else
        MockPlayScreen(cr, surfaces);
    cairo_destroy(cr);
    return pScreen;
}

static void Checkerboard(cairo_t* cr, double x, double y, double w, double h)
{
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // Whole squares of 8 are drawn until the area is covered, and the clip cuts the last ones when
    // the size is not a multiple of 8.
    for (int j = 0; j * 8 < h; j++)
        for (int i = 0; i * 8 < w; i++)
        {
            SetColor(cr, ((i + j) % 2) ? Rgb(0x9A9AA0) : Rgb(0x6A6A72));
            cairo_rectangle(cr, x + i * 8, y + j * 8, 8, 8);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

// A picture of the pack made by another tool (the charset font's pages), shown on the sheet too.
struct SExtraPicture
{
    // The path relative to the output folder, so that it reads like the names in the picture
    // table. The surface beside it is owned by main, which destroys it at the end.
    std::string strName;
    cairo_surface_t* pSurface;
};

// Every picture on one sheet, on a checkerboard so that transparency shows, with its name; the extra pictures
// at full size in rows of their own.
static bool WriteContactSheet(const std::vector<cairo_surface_t*>& surfaces, const std::vector<SExtraPicture>& extras,
                              const std::vector<SReviewPicture>& review, const std::string& path)
{
    const int cols = 6, cellW = 256, cellH = 300, pad = 12;
    int n = static_cast<int>(surfaces.size());
    // Rounds up to whole rows: 36 pictures give 41 / 6 = 6 rows and 37 give 7.
    int rows = (n + cols - 1) / cols;
    const double mockScale = 0.74;
    // 768 x 0.74 is cut to 568, and 50 is added for the caption. At this scale two screens of 758
    // and three gaps of 12 fit the sheet's width of 1548.
    int mockH = static_cast<int>(768 * mockScale) + 50;
    int extrasH = 0;
    for (const SExtraPicture& extra : extras)
        extrasH += cairo_image_surface_get_height(extra.pSurface) + 50;
    // The scenes and boards drawn from the level sources, three to a row at half size.
    const int reviewW = 512, reviewRows = (static_cast<int>(review.size()) + 2) / 3;
    int reviewRowH = 0;
    for (const SReviewPicture& r : review)
        reviewRowH = std::max(
            reviewRowH, static_cast<int>(cairo_image_surface_get_height(r.pSurface) *
                                         (reviewW / static_cast<double>(cairo_image_surface_get_width(r.pSurface)))));
    // The row is as high as the tallest picture scaled to 512 wide, but no more than 512, plus 40
    // for the name. A 1024 x 768 picture gives 384 + 40 = 424. Without the cap one tall picture
    // would stretch the rows for the rest.
    reviewRowH = std::min(reviewRowH, 512) + 40;
    // The height is the sum of the blocks in the order they are drawn below: title, grid, extras,
    // review rows, mock-ups. A change of spacing in one of the loops needs the same change here,
    // or the last block runs off the sheet.
    int W = cols * cellW + pad, H = rows * cellH + pad + 60 + extrasH + mockH + reviewRows * reviewRowH;
    cairo_surface_t* pSheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(pSheet);
    SetColor(cr, Rgb(0x202024));
    cairo_paint(cr);
    PlainText(cr, "Brannoc demo pictures", W / 2.0, 30, FONT_SANS_BOLD, 26, White);
    for (int i = 0; i < n; i++)
    {
        const SPicture& pic = s_aPictures[i];
        double x = pad + (i % cols) * cellW, y = 60 + pad + (i / cols) * cellH;
        double box = cellW - pad * 2;
        // The larger side is fitted to the box of 232, and small pictures are enlarged too: 1024 x
        // 768 shrinks to 0.227, while one of 10 x 26 grows about 8.9 times.
        double s = std::min(box / pic.w, box / pic.h);
        double dw = pic.w * s, dh = pic.h * s;
        double dx = x + (box - dw) / 2, dy = y + (box - dh) / 2;
        Checkerboard(cr, dx, dy, dw, dh);
        cairo_save(cr);
        cairo_translate(cr, dx, dy);
        cairo_scale(cr, s, s);
        cairo_set_source_surface(cr, surfaces[i], 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        std::string name = pic.pszName;
        size_t slash = name.find('/');
        // For a name without a slash, find returns npos, and npos + 1 wraps to 0: the folder comes
        // out empty and the file is the whole name.
        std::string folder = name.substr(0, slash + 1), file = name.substr(slash + 1);
        char szSize[32];
        snprintf(szSize, sizeof(szSize), "%d x %d", pic.w, pic.h);
        PlainText(cr, file.c_str(), x + box / 2, y + box + 14, FONT_SANS_BOLD, file.size() > 30 ? 9 : 11, White);
        PlainText(cr, (folder + "  " + szSize).c_str(), x + box / 2, y + box + 30, FONT_SANS_BOLD, 9, Rgb(0xB0B0B8));
    }
    double extraY = 60 + pad + rows * cellH;
    for (const SExtraPicture& extra : extras)
    {
        const int w = cairo_image_surface_get_width(extra.pSurface), h = cairo_image_surface_get_height(extra.pSurface);
        const double x = (W - w) / 2.0;
        Checkerboard(cr, x, extraY, w, h);
        cairo_set_source_surface(cr, extra.pSurface, x, extraY);
        cairo_paint(cr);
        char szSize[32];
        snprintf(szSize, sizeof(szSize), "  %d x %d", w, h);
        PlainText(cr, (extra.strName + szSize).c_str(), W / 2.0, extraY + h + 20, FONT_SANS_BOLD, 11, White);
        // The same 50 that was counted for each extra picture in extrasH.
        extraY += h + 50;
    }
    for (size_t i = 0; i < review.size(); i++)
    {
        cairo_surface_t* p = review[i].pSurface;
        const int pw = cairo_image_surface_get_width(p), ph = cairo_image_surface_get_height(p);
        // Fits the picture into its column and into the row less the 40 for its name, whichever is
        // tighter. The third column starts at 12 + 2 x 518 = 1048 and is at most 500 wide, so it
        // ends at the sheet's edge of 1548.
        const double s = std::min((reviewW - pad) / static_cast<double>(pw), (reviewRowH - 40.0) / ph);
        const double x = pad + (i % 3) * (reviewW + pad / 2), y = extraY + (i / 3) * reviewRowH;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, s, s);
        cairo_set_source_surface(cr, p, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        PlainText(cr, review[i].strName.c_str(), x + pw * s / 2, y + ph * s + 16, FONT_SANS_BOLD, 13, White);
    }
    extraY += reviewRows * reviewRowH;
    // The two mock-ups side by side under the grid.
    for (int k = 0; k < 2; k++)
    {
        cairo_surface_t* pScreen = Mock(surfaces, k == 1);
        double x = pad + k * (1024 * mockScale + pad), y = extraY;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, mockScale, mockScale);
        cairo_set_source_surface(cr, pScreen, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        PlainText(cr, k ? "mock-up: menu" : "mock-up: play screen", x + 1024 * mockScale / 2, y + 768 * mockScale + 18,
                  FONT_SANS_BOLD, 14, White);
        // Also at full size beside the sheet.
        std::string mockPath = std::filesystem::path(path).replace_filename(k ? "mock_menu.png" : "mock_play.png");
        cairo_surface_write_to_png(pScreen, mockPath.c_str());
        cairo_surface_destroy(pScreen);
    }
    cairo_destroy(cr);
    // The return value speaks for the sheet's own file; the two mock-up files written above do not
    // enter into it.
    bool bOk = cairo_surface_write_to_png(pSheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pSheet);
    return bOk;
}

// The program's icons, drawn from the seal on a transparent ground: NAME-SIZE.png at each of the sizes and the
// scalable NAME.svg in the folder.
static int DrawIcons(const std::string& strFolder, const std::string& strName, const std::vector<int>& sizes)
{
    std::filesystem::create_directories(strFolder);
    int result = 0;
    for (int size : sizes)
    {
        // A new image surface of this format starts fully transparent, which gives the icon its
        // clear ground without any clearing.
        cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(pSurface);
        // Outlines keep half a pixel at least, so that the tower and the rim still stand out at 48.
        LighthouseSeal(cr, size / 2.0, std::max(size / 256.0, 0.5));
        const std::string strPath = strFolder + "/" + strName + "-" + std::to_string(size) + ".png";
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_write_to_png(pSurface, strPath.c_str()) != CAIRO_STATUS_SUCCESS)
        {
            // A failure is reported and remembered, but the loop goes on, so the other sizes are
            // still written.
            fprintf(stderr, "cannot draw or write \"%s\"\n", strPath.c_str());
            result = 1;
        }
        cairo_destroy(cr);
        cairo_surface_destroy(pSurface);
    }
    const std::string strSvg = strFolder + "/" + strName + ".svg";
    cairo_surface_t* pSvg = cairo_svg_surface_create(strSvg.c_str(), 256, 256);
    cairo_t* cr = cairo_create(pSvg);
    LighthouseSeal(cr, 128, 1.0);
    // Read before the context is destroyed, since a drawing error is kept in the context.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // The SVG file is completed only when the surface is finished, so write errors can be seen in
    // the surface's status only after this call. The surface object itself stays valid until it is
    // destroyed below.
    cairo_surface_finish(pSvg);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(pSvg);
    cairo_surface_destroy(pSvg);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        fprintf(stderr, "cannot draw or write \"%s\"\n", strSvg.c_str());
        result = 1;
    }
    return result;
}

// Two modes. With --icons only the icons are drawn; otherwise the pack, the extra and level
// pictures, the lettering list and last the contact sheet. Returns 0 on success, 1 when something
// could not be loaded, drawn, read or written, and 2 for wrong arguments.
int main(int argc, char** argv)
{
    // This branch returns before LoadFonts, which works because the seal contains no text.
    // Lettering added to it would need the fonts loaded here too.
    if (argc >= 2 && strcmp(argv[1], "--icons") == 0)
    {
        if (argc < 5)
        {
            fprintf(stderr, "usage: DrawPictures --icons OUTPUT_FOLDER NAME SIZE...\n");
            return 2;
        }
        std::vector<int> sizes;
        for (int i = 4; i < argc; i++)
        {
            sizes.push_back(atoi(argv[i]));
            // atoi gives 0 for text that is no number, and the lower bound rejects that as well.
            // The sizes are checked as a whole before DrawIcons starts, so a wrong one leaves no
            // files behind.
            if (sizes.back() < 16 || sizes.back() > 1024)
            {
                fprintf(stderr, "DrawPictures: \"%s\" is no icon size (16 to 1024)\n", argv[i]);
                return 2;
            }
        }
        return DrawIcons(argv[2], argv[3], sizes);
    }
    if (argc < 3)
    {
        fprintf(stderr, "usage: DrawPictures OUTPUT_FOLDER CONTACT_SHEET.png [--levels SOURCES --data DATA_FOLDER] "
                        "[EXTRA.png]...\n");
        return 2;
    }
    std::string out = argv[1];
    std::string strLevels, strData;
    int iFirstExtra = 3;
    // The options come in pairs directly after the two fixed arguments, in either order. The first
    // argument that is neither option ends the search, and from there on each argument is taken as
    // an extra PNG. The + 1 in the test makes sure that a value follows.
    while (iFirstExtra + 1 < argc &&
           (strcmp(argv[iFirstExtra], "--levels") == 0 || strcmp(argv[iFirstExtra], "--data") == 0))
    {
        (strcmp(argv[iFirstExtra], "--levels") == 0 ? strLevels : strData) = argv[iFirstExtra + 1];
        iFirstExtra += 2;
    }
    if (!LoadFonts())
        return 1;
    std::vector<cairo_surface_t*> surfaces;
    int result = 0;
    for (const SPicture& pic : s_aPictures)
    {
        cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic.w, pic.h);
        cairo_t* cr = cairo_create(pSurface);
        // Named before the routine runs, so that the words it draws can be listed under this
        // picture in lettering.txt.
        NoteLetteringOf(pic.pszName);
        pic.pfDraw(cr, pic.w, pic.h, pic.arg);
        NoteLetteringOf("");
        cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        std::string path = out + "/" + pic.pszName;
        // The names contain folders, which have to exist before a file can be opened in them.
        // Folders that are already there are no error.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        bool bOk = status == CAIRO_STATUS_SUCCESS;
        if (bOk && EndsWith(path, ".jpg"))
            bOk = WriteJpeg(pSurface, path);
        else if (bOk)
            bOk = cairo_surface_write_to_png(pSurface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        if (!bOk)
        {
            fprintf(stderr, "cannot draw or write \"%s\"\n", path.c_str());
            result = 1;
        }
        // Added even when drawing or writing failed, because the position in this list is the link
        // to s_aPictures.
        surfaces.push_back(pSurface);
    }
    // Extra pictures already in the output folder, named by their path there.
    std::vector<SExtraPicture> extras;
    for (int i = iFirstExtra; i < argc; i++)
    {
        cairo_surface_t* pSurface = cairo_image_surface_create_from_png(argv[i]);
        if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS)
        {
            fprintf(stderr, "cannot read \"%s\"\n", argv[i]);
            result = 1;
            // Cairo returns a surface object for a failed read too, one that only carries the
            // error, and it is released like any other.
            cairo_surface_destroy(pSurface);
            continue;
        }
        // Works on the text of the paths without looking at the disk: with the output folder
        // "pack", "pack/fonts/a.png" becomes "fonts/a.png". Both therefore have to be given in the
        // same form, both relative or both absolute.
        extras.push_back({std::filesystem::path(argv[i]).lexically_relative(out).generic_string(), pSurface});
    }
    // The pictures of the level sources: scenes, tooltips, mini-games, title screens, labels, clock, splashes.
    std::vector<SReviewPicture> review;
    if (!strLevels.empty())
    {
        SGameSource game;
        std::string strError;
        std::vector<std::string> problems;
        // When the source cannot be read its error joins the same list as the problems of the
        // drawing, so both are printed and counted in one place. Without --data the output folder
        // serves as the data folder.
        if (!ReadGameSource(strLevels, &game, &strError))
            problems.push_back(strError);
        else
            DrawSourcePictures(game, out, strData.empty() ? out : strData, &review, &problems);
        for (const std::string& strProblem : problems)
            fprintf(stderr, "DrawPictures: %s\n", strProblem.c_str());
        if (!problems.empty())
            result = 1;
    }
    // Each of them also at full size beside the sheet.
    const std::filesystem::path reviewFolder = std::filesystem::path(argv[2]).replace_filename("review");
    std::filesystem::create_directories(reviewFolder);
    for (const SReviewPicture& r : review)
    {
        // Cuts the name at the first " (": "Old mill (scene 2)" becomes "Old_mill.png". Without a
        // bracket find returns npos, and substr takes the whole name. Two names that differ only
        // in the bracket would share a file.
        std::string strFile = r.strName.substr(0, r.strName.find(" ("));
        std::replace(strFile.begin(), strFile.end(), ' ', '_');
        strFile += ".png";
        cairo_surface_write_to_png(r.pSurface, (reviewFolder / strFile).c_str());
    }
    // The words drawn into each picture, a line "PICTURE<tab>TEXT" each, beside the sheet.
    if (FILE* pLettering = fopen(std::filesystem::path(argv[2]).replace_filename("lettering.txt").c_str(), "w"))
    {
        for (const auto& [strPicture, strText] : NotedLettering())
            fprintf(pLettering, "%s\t%s\n", strPicture.c_str(), strText.c_str());
        // Buffered lines may fail to reach the disk only now, so the result of closing counts as
        // well.
        if (fclose(pLettering) != 0)
            result = 1;
    }
    else
        result = 1;
    // The sheet is made only when everything before it succeeded, as the test of result comes
    // first. After an earlier failure the single pictures are still there to look at, but the
    // sheet is not written.
    if (result == 0 && !WriteContactSheet(surfaces, extras, review, argv[2]))
    {
        fprintf(stderr, "cannot write the contact sheet \"%s\"\n", argv[2]);
        result = 1;
    }
    for (cairo_surface_t* pSurface : surfaces)
        cairo_surface_destroy(pSurface);
    for (const SExtraPicture& extra : extras)
        cairo_surface_destroy(extra.pSurface);
    // The review surfaces were created by DrawSourcePictures, but the list is owned here, so they
    // are destroyed here once the sheet no longer needs them.
    for (const SReviewPicture& r : review)
        cairo_surface_destroy(r.pSurface);
    FreeFonts();
    return result;
}
