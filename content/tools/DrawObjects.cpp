// The objects of the scenes, each drawn alone in its box: the same drawing goes into the scene, the toolbar
// sheet and the silhouettes.
#include "content/tools/Art.h"
#include "content/tools/DrawScenes.h"

#include <cmath>
#include <map>

using namespace Palette;

namespace
{
// Fills the current path with a vertical gradient and outlines it in ink.
void Paint(cairo_t* cr, const SColor& top, const SColor& bottom, double y0, double y1, double line = 1.2)
{
    // Keeping the path lets the stroke below trace the shape just filled. The gradient runs in box
    // coordinates rather than over the shape's own height, so a part painted with 0 and h takes
    // the shade that belongs to its place in the whole object.
    Gradient(cr, 0, y0, 0, y1, top, bottom, true);
    SetColor(cr, Rgb(0x2A1A12, 0.85));
    cairo_set_line_width(cr, line);
    // The join, the ink colour and the width stay set after the call. A later Solid or bare stroke
    // in the same routine inherits them until DrawObject restores the state.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Flat counterpart of Paint, with the same ink edge. It sets no line join, so it uses whichever is
// current. A fill with an alpha below 1 lets the parts drawn earlier show through.
void Solid(cairo_t* cr, const SColor& c, double line = 1.2)
{
    SetColor(cr, c);
    cairo_fill_preserve(cr);
    SetColor(cr, Rgb(0x2A1A12, 0.85));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

// Adds an ellipse to the path without drawing it. The unit circle is built under a scaled
// transform that is undone before the caller strokes, so the outline keeps an even width. Neither
// radius may be zero, because cairo puts the context into an error state for a scale of zero.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Starts a fresh sub-path, otherwise cairo_arc would draw a line from the current point to the
    // start of the circle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// A translucent white highlight. Its fill takes whatever is in the current path, so the shape
// under it must have been finished first, and it belongs after the parts it lies on.
void Shine(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    Ellipse(cr, cx, cy, rx, ry);
    SetColor(cr, Rgb(0xFFFFFF, 0.45));
    cairo_fill(cr);
}

// These are initialised through Rgb and not from the Palette colours, which are defined elsewhere
// and might not be initialised yet when these are.
const SColor Brass = Rgb(0xC9962E), BrassLight = Rgb(0xF4D27A), BrassDark = Rgb(0x7A5414);
const SColor Silver = Rgb(0xC8CCD4), SilverDark = Rgb(0x6E7380), Wood = Rgb(0x8A5A2E), WoodDark = Rgb(0x4E3018);

// Every routine draws in the box (0, 0)-(w, h).
using FDraw = void (*)(cairo_t*, double, double);

void Compass(cairo_t* cr, double w, double h)
{
    // The radius follows the shorter side, so the disc stays round in an oblong box, and 0.46
    // instead of 0.5 leaves room for the outline. A box of 100 by 60 gives r = 27.6 around (50,
    // 30).
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.46;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    Paint(cr, BrassLight, BrassDark, cy - r, cy + r);
    // The face covers the inner 78 percent of the brass disc, and what is left visible of the disc
    // forms the rim.
    cairo_arc(cr, cx, cy, r * 0.78, 0, 2 * M_PI);
    Solid(cr, Cream, 0.8);
    StarPath(cr, cx, cy, 4, r * 0.7, r * 0.14, -M_PI / 2);
    SetColor(cr, Rgb(0x2E4E8E));
    cairo_fill(cr);
    // The red needle reuses the star's factors 0.7 and 0.14 to lie over its upward ray, so the two
    // have to be changed together.
    FillPolygon(cr, Red, cx, cy - r * 0.7, cx + r * 0.14, cy, cx - r * 0.14, cy);
    Shine(cr, cx - r * 0.3, cy - r * 0.35, r * 0.3, r * 0.15);
}

void Quill(cairo_t* cr, double w, double h)
{
    // Both curves together return to the starting point at the bottom, so the outline is closed
    // without cairo_close_path.
    cairo_move_to(cr, w * 0.5, h);
    cairo_curve_to(cr, w * 0.05, h * 0.6, w * 0.1, h * 0.15, w * 0.75, 0);
    cairo_curve_to(cr, w * 0.95, h * 0.35, w * 0.7, h * 0.7, w * 0.5, h);
    Paint(cr, Rgb(0xF8F4EA), Rgb(0xB8AFA0), 0, h);
    cairo_move_to(cr, w * 0.5, h);
    cairo_curve_to(cr, w * 0.45, h * 0.6, w * 0.55, h * 0.3, w * 0.75, h * 0.02);
    SetColor(cr, Rgb(0x6A5A4A));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // The dark nib is drawn last, with its tip at the point where the vane and the shaft both end,
    // and covers their lower ends.
    FillPolygon(cr, Rgb(0x1A1A22), w * 0.5, h, w * 0.42, h * 0.86, w * 0.56, h * 0.86);
}

void Magnifier(cairo_t* cr, double w, double h)
{
    // The lens is sized by the height alone and the handle takes the rest of the width, so the box
    // must be clearly wider than it is high. With h = 50, r is 21 and cx is 23: the lens ends at x
    // = 44 and the handle runs from 39.8 to w - 2.
    const double r = h * 0.42, cx = r + 2, cy = h / 2;
    cairo_move_to(cr, cx + r * 0.8, cy + r * 0.2);
    cairo_line_to(cr, w - 2, cy + h * 0.1);
    cairo_line_to(cr, w - 4, cy + h * 0.32);
    cairo_line_to(cr, cx + r * 0.7, cy + r * 0.55);
    cairo_close_path(cr);
    // The handle is painted before the lens so that the brass disc hides its inner end.
    Paint(cr, Wood, WoodDark, cy, cy + h * 0.3);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    Paint(cr, BrassLight, BrassDark, cy - r, cy + r, 1.0);
    cairo_arc(cr, cx, cy, r * 0.75, 0, 2 * M_PI);
    // The glass is translucent, but the brass disc under it is filled whole, so brass shows
    // through it and not the background.
    Solid(cr, Rgb(0xBFE3F0, 0.8), 0.8);
    Shine(cr, cx - r * 0.25, cy - r * 0.25, r * 0.3, r * 0.18);
}

void Watch(cairo_t* cr, double w, double h)
{
    // The case sits at the bottom of the box and the factor 0.8 keeps height free above it for the
    // ring. For 40 by 60, r = min(40, 48) * 0.46 = 18.4 and cy = 40.6, which puts the ring's
    // centre at y = 20.2.
    const double r = std::min(w, h * 0.8) * 0.46, cx = w / 2, cy = h - r - 1;
    // The ring comes first, so the case painted afterwards covers the part of it that reaches
    // below the case's top edge.
    cairo_arc(cr, cx, cy - r - 2, r * 0.22, 0, 2 * M_PI);
    cairo_set_line_width(cr, 2);
    SetColor(cr, BrassDark);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    Paint(cr, BrassLight, BrassDark, cy - r, cy + r);
    cairo_arc(cr, cx, cy, r * 0.78, 0, 2 * M_PI);
    Solid(cr, Rgb(0xFFFBEF), 0.8);
    // This colour serves the hands and also the hour dots in the loop below, which set none of
    // their own.
    SetColor(cr, Ink);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx, cy - r * 0.6);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * 0.4, cy + r * 0.1);
    cairo_stroke(cr);
    for (int i = 0; i < 12; i++)
    {
        // Twelve steps of 30 degrees. The dots lie at 0.66 of the radius, inside the face that
        // ends at 0.78, and each is filled at once so that no line joins it to the next.
        double a = i * M_PI / 6;
        cairo_arc(cr, cx + cos(a) * r * 0.66, cy + sin(a) * r * 0.66, 0.7, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void Teacup(cairo_t* cr, double w, double h)
{
    // The parts go from back to front: saucer, handle, cup, tea, then the dots on the cup.
    Ellipse(cr, w / 2, h * 0.86, w * 0.48, h * 0.12);
    Solid(cr, Rgb(0xE8F0F4), 1.0);
    // With y pointing down, the arc from -90 to 90 degrees is the right half of a circle, which
    // bulges away from the cup.
    cairo_arc(cr, w * 0.82, h * 0.45, h * 0.18, -M_PI / 2, M_PI / 2);
    cairo_set_line_width(cr, h * 0.1);
    SetColor(cr, Rgb(0x3A78D6));
    cairo_stroke(cr);
    cairo_move_to(cr, w * 0.12, h * 0.2);
    cairo_line_to(cr, w * 0.78, h * 0.2);
    cairo_curve_to(cr, w * 0.76, h * 0.7, w * 0.62, h * 0.82, w * 0.45, h * 0.82);
    cairo_curve_to(cr, w * 0.28, h * 0.82, w * 0.14, h * 0.7, w * 0.12, h * 0.2);
    Paint(cr, Rgb(0xF7FBFF), Rgb(0xB9C8D8), 0, h);
    // The tea's surface spans the cup's mouth exactly: 0.45 - 0.33 = 0.12 and 0.45 + 0.33 = 0.78,
    // the two upper corners of the cup. Move one and the other has to follow.
    Ellipse(cr, w * 0.45, h * 0.2, w * 0.33, h * 0.07);
    Solid(cr, Rgb(0x8A4A1E), 0.8);
    for (int i = 0; i < 3; i++)
    {
        FillCircle(cr, w * (0.28 + i * 0.17), h * 0.5, h * 0.06, Rgb(0x3A78D6));
    }
}

void Spyglass(cairo_t* cr, double w, double h)
{
    // Start and end of each tube as fractions of the width. Neighbours overlap by 0.02 so that no
    // gap opens between them, and the half heights in hs shrink from one tube to the next.
    const double segs[3][2] = {{0.0, 0.42}, {0.4, 0.72}, {0.7, 1.0}};
    const double hs[3] = {0.48, 0.38, 0.3};
    for (int i = 0; i < 3; i++)
    {
        double x0 = w * segs[i][0], x1 = w * segs[i][1], hh = h * hs[i];
        cairo_rectangle(cr, x0, h / 2 - hh, x1 - x0, 2 * hh);
        if (i == 0)
            Paint(cr, Rgb(0x6B3E1E), Rgb(0x3A1E0C), h / 2 - hh, h / 2 + hh);
        else
            Paint(cr, BrassLight, BrassDark, h / 2 - hh, h / 2 + hh);
        // A slightly taller brass collar closes the right end of each tube. The next tube starts
        // inside it and is drawn over its middle, which makes the tubes look pushed into one
        // another.
        cairo_rectangle(cr, x1 - w * 0.03, h / 2 - hh * 1.05, w * 0.03, 2 * hh * 1.05);
        Solid(cr, Brass, 0.6);
    }
    Ellipse(cr, w * 0.02, h / 2, w * 0.02, h * 0.46);
    Solid(cr, Rgb(0x9FD0E8), 0.8);
}

void Shell(cairo_t* cr, double w, double h)
{
    // The control points at -0.02 and 1.02 of the width lie outside the box, but a Bezier curve
    // only bends towards its control points, so the outline itself stays inside.
    cairo_move_to(cr, w * 0.5, h * 0.95);
    cairo_curve_to(cr, w * 0.05, h * 0.9, w * -0.02, h * 0.2, w * 0.5, h * 0.05);
    cairo_curve_to(cr, w * 1.02, h * 0.2, w * 0.95, h * 0.9, w * 0.5, h * 0.95);
    Paint(cr, Rgb(0xFCE2D2), Rgb(0xE09A7A), 0, h);
    SetColor(cr, Rgb(0xB06A50, 0.8));
    cairo_set_line_width(cr, 0.9);
    for (int i = -3; i <= 3; i++)
    {
        cairo_move_to(cr, w * 0.5, h * 0.92);
        // The ribs fan out from one point, and the outer ones end lower to follow the rounded
        // edge: the middle one reaches (0.5w, 0.14h), the outermost ones 0.5 - 0.39 = 0.11 and
        // 0.89 of the width at 0.35h.
        cairo_line_to(cr, w * (0.5 + i * 0.13), h * 0.14 + std::abs(i) * h * 0.07);
    }
    // One stroke for all ribs keeps the translucent colour even where they meet. Separate strokes
    // would darken there.
    cairo_stroke(cr);
    // The hinge is drawn last because it hides the meeting point of the ribs at 0.92h.
    cairo_rectangle(cr, w * 0.38, h * 0.88, w * 0.24, h * 0.1);
    Solid(cr, Rgb(0xE8B090), 0.7);
}

void Feather(cairo_t* cr, double w, double h)
{
    // The outline and the shaft below share the end points (0, 0.55h) and (w, 0.35h), so the shaft
    // runs from tip to tip of the vane.
    cairo_move_to(cr, 0, h * 0.55);
    cairo_curve_to(cr, w * 0.3, h * -0.05, w * 0.8, h * 0.0, w, h * 0.35);
    cairo_curve_to(cr, w * 0.75, h * 0.95, w * 0.3, h * 0.95, 0, h * 0.55);
    Paint(cr, Rgb(0x7FC8C8), Rgb(0x2E6E8E), 0, h);
    cairo_move_to(cr, 0, h * 0.55);
    cairo_curve_to(cr, w * 0.4, h * 0.45, w * 0.7, h * 0.4, w, h * 0.35);
    SetColor(cr, Rgb(0xF0F0E0));
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    Ellipse(cr, w * 0.8, h * 0.38, w * 0.07, h * 0.16);
    SetColor(cr, Rgb(0x1A3A5A));
    cairo_fill(cr);
}

void Dice(cairo_t* cr, double w, double h)
{
    // The inset of 1 on each side keeps the outline inside the box.
    RoundedRect(cr, 1, 1, w - 2, h - 2, w * 0.2);
    Paint(cr, Rgb(0xFFFFFF), Rgb(0xD8D0C0), 0, h);
    SetColor(cr, Red);
    const double pts[5][2] = {{0.28, 0.28}, {0.72, 0.28}, {0.5, 0.5}, {0.28, 0.72}, {0.72, 0.72}};
    for (auto& p : pts)
    {
        cairo_arc(cr, w * p[0], h * p[1], w * 0.09, 0, 2 * M_PI);
        // Filling each pip clears the path. Without that, the next arc would be joined to it by a
        // line.
        cairo_fill(cr);
    }
}

// A torn piece of grandfather's chart: its own quarter of the map, on parchment with a ragged edge.
template <int Q> void MapPiece(cairo_t* cr, double w, double h)
{
    // All four pieces share this edge and differ only in the chart drawn inside. Q is a template
    // parameter because the routine table holds plain function pointers, which leave no place for
    // an extra argument.
    cairo_move_to(cr, w * 0.05, h * 0.1);
    cairo_line_to(cr, w * 0.6, h * 0.02);
    cairo_line_to(cr, w * 0.7, h * 0.2);
    cairo_line_to(cr, w * 0.95, h * 0.12);
    cairo_line_to(cr, w * 0.9, h * 0.6);
    cairo_line_to(cr, w * 0.98, h * 0.9);
    cairo_line_to(cr, w * 0.4, h * 0.96);
    cairo_line_to(cr, w * 0.3, h * 0.8);
    cairo_line_to(cr, w * 0.02, h * 0.9);
    cairo_close_path(cr);
    // The chart's own drawing uses up the current path (which save and restore do not keep): the edge is copied
    // for its ink line.
    cairo_path_t* pEdge = cairo_copy_path(cr);
    // A clip can only shrink within a saved state, so this save is what allows the ink line to be
    // drawn unclipped afterwards. Clipped, it would lose its outer half.
    cairo_save(cr);
    cairo_clip(cr);
    DrawChartQuarter(cr, w, h, Q);
    cairo_restore(cr);
    cairo_new_path(cr);
    // The copy is held in user coordinates, so it goes back only after the restore has brought
    // back the transform under which it was taken. Appending copies the points, and the copy can
    // then be freed.
    cairo_append_path(cr, pEdge);
    cairo_path_destroy(pEdge);
    SetColor(cr, Rgb(0x2A1A12, 0.85));
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void Key(cairo_t* cr, double w, double h)
{
    const double r = h * 0.42;
    // The hole comes from direction: the outer circle runs one way and the inner one the other, so
    // under the default winding rule the crossings in the middle add up to zero and stay empty.
    cairo_arc(cr, r + 1, h / 2, r, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, r + 1, h / 2, r * 0.45, 2 * M_PI, 0);
    Paint(cr, BrassLight, BrassDark, 0, h);
    // The shaft starts at 1.9r, a little inside the bow's right edge at 2r + 1, so the two join.
    // With h = 20, r is 8.4: the shaft begins at 15.96 and the bow ends at 17.8.
    cairo_rectangle(cr, r * 1.9, h * 0.4, w - r * 1.9 - 1, h * 0.2);
    Paint(cr, BrassLight, BrassDark, h * 0.4, h * 0.6);
    // Both teeth hang from the lower edge of the shaft, 0.4h + 0.2h = 0.6h, and differ in length.
    cairo_rectangle(cr, w * 0.72, h * 0.6, w * 0.07, h * 0.3);
    cairo_rectangle(cr, w * 0.86, h * 0.6, w * 0.07, h * 0.22);
    Paint(cr, Brass, BrassDark, h * 0.6, h);
}

void Hourglass(cairo_t* cr, double w, double h)
{
    // Both end plates are in one path and share a gradient over the full height, so the top plate
    // comes out lighter than the bottom one.
    cairo_rectangle(cr, 0, 0, w, h * 0.1);
    cairo_rectangle(cr, 0, h * 0.9, w, h * 0.1);
    Paint(cr, Wood, WoodDark, 0, h);
    cairo_move_to(cr, w * 0.15, h * 0.1);
    cairo_line_to(cr, w * 0.85, h * 0.1);
    cairo_curve_to(cr, w * 0.85, h * 0.4, w * 0.55, h * 0.45, w * 0.55, h * 0.5);
    cairo_curve_to(cr, w * 0.55, h * 0.55, w * 0.85, h * 0.6, w * 0.85, h * 0.9);
    cairo_line_to(cr, w * 0.15, h * 0.9);
    cairo_curve_to(cr, w * 0.15, h * 0.6, w * 0.45, h * 0.55, w * 0.45, h * 0.5);
    cairo_curve_to(cr, w * 0.45, h * 0.45, w * 0.15, h * 0.4, w * 0.15, h * 0.1);
    Solid(cr, Rgb(0xD8F0F8, 0.7), 0.9);
    // The heap of sand is only added to the path here. FillPolygon appends its triangle as another
    // sub-path, and its fill then colours both the heap and the sand still above.
    cairo_move_to(cr, w * 0.22, h * 0.9);
    cairo_curve_to(cr, w * 0.3, h * 0.7, w * 0.7, h * 0.7, w * 0.78, h * 0.9);
    cairo_close_path(cr);
    FillPolygon(cr, Rgb(0xE8B860), w * 0.3, h * 0.25, w * 0.7, h * 0.25, w * 0.5, h * 0.45);
}

void Bell(cairo_t* cr, double w, double h)
{
    cairo_arc(cr, w / 2, h * 0.12, h * 0.1, 0, 2 * M_PI);
    Solid(cr, Brass, 0.8);
    cairo_move_to(cr, w * 0.05, h * 0.82);
    cairo_curve_to(cr, w * 0.2, h * 0.75, w * 0.15, h * 0.2, w * 0.5, h * 0.18);
    cairo_curve_to(cr, w * 0.85, h * 0.2, w * 0.8, h * 0.75, w * 0.95, h * 0.82);
    cairo_close_path(cr);
    Paint(cr, BrassLight, BrassDark, 0, h);
    // The clapper reaches from 0.78h to 0.98h and overlaps the bell's hem at 0.82h. It is drawn
    // after the body, so it lies in front.
    cairo_arc(cr, w / 2, h * 0.88, h * 0.1, 0, 2 * M_PI);
    Solid(cr, BrassDark, 0.8);
    Shine(cr, w * 0.35, h * 0.45, w * 0.08, h * 0.16);
}

void Ring(cairo_t* cr, double w, double h)
{
    // The band is kept small and low to leave room for the stone. In a box of 50 by 50, r is 18
    // around y = 29, so the band's top is at 11, and the stone centred at y = 10 is drawn over it.
    const double r = std::min(w, h) * 0.36;
    cairo_arc(cr, w / 2, h * 0.58, r, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, w / 2, h * 0.58, r * 0.7, 2 * M_PI, 0);
    Paint(cr, BrassLight, BrassDark, 0, h, 0.8);
    StarPath(cr, w / 2, h * 0.2, 6, h * 0.18, h * 0.1);
    Solid(cr, Rgb(0xE0405A), 0.6);
}

void Scissors(cairo_t* cr, double w, double h)
{
    // Two mirrored halves. For s = -1 the grip is above the middle at 0.25h and its blade slopes
    // down to 0.58h at the tip; for s = 1 both are mirrored, so the blades cross.
    for (int s = -1; s <= 1; s += 2)
    {
        cairo_arc(cr, w * 0.15, h / 2 + s * h * 0.25, h * 0.2, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, w * 0.15, h / 2 + s * h * 0.25, h * 0.11, 2 * M_PI, 0);
        Paint(cr, Rgb(0xE05050), Rgb(0x8A2020), 0, h, 0.8);
        cairo_move_to(cr, w * 0.3, h / 2 + s * h * 0.2);
        cairo_line_to(cr, w, h / 2 - s * h * 0.08);
        cairo_line_to(cr, w * 0.4, h / 2 - s * h * 0.02);
        cairo_close_path(cr);
        Paint(cr, Rgb(0xF0F2F6), SilverDark, 0, h, 0.8);
    }
    // The rivet has to follow the loop, since the second half would otherwise paint over it.
    cairo_arc(cr, w * 0.42, h / 2, h * 0.06, 0, 2 * M_PI);
    Solid(cr, SilverDark, 0.5);
}

void Anchor(cairo_t* cr, double w, double h)
{
    // The anchor has no filled outline: its edge comes from stroking the same lines twice, wide
    // and dark, then narrower in grey. With w = 40 the widths are 8 and 4.4, which leaves 1.8 of
    // dark on each side. The coordinates of both passes must stay equal.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetColor(cr, Rgb(0x2A1A12));
    cairo_set_line_width(cr, w * 0.2);
    cairo_move_to(cr, w / 2, h * 0.2);
    cairo_line_to(cr, w / 2, h * 0.88);
    cairo_move_to(cr, w * 0.2, h * 0.35);
    cairo_line_to(cr, w * 0.8, h * 0.35);
    cairo_stroke_preserve(cr);
    // The path must be empty before the arc, or a line would run from the end of the crossbar to
    // the arc's start.
    cairo_new_path(cr);
    // As y points down, going from 0.15 to 0.85 of pi passes through the lowest point and gives
    // the curved arms.
    cairo_arc(cr, w / 2, h * 0.55, w * 0.38, M_PI * 0.15, M_PI * 0.85);
    cairo_stroke(cr);
    SetColor(cr, Rgb(0x6E7380));
    cairo_set_line_width(cr, w * 0.11);
    cairo_move_to(cr, w / 2, h * 0.2);
    cairo_line_to(cr, w / 2, h * 0.88);
    cairo_move_to(cr, w * 0.2, h * 0.35);
    cairo_line_to(cr, w * 0.8, h * 0.35);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h * 0.55, w * 0.38, M_PI * 0.15, M_PI * 0.85);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h * 0.11, w * 0.12, 0, 2 * M_PI);
    cairo_set_line_width(cr, w * 0.08);
    cairo_stroke(cr);
}

void Arrow(cairo_t* cr, double w, double h)
{
    // The glow goes under the arrow. Its outer colour is the same yellow with alpha 0, so that
    // only the opacity falls off and not the hue.
    SoftDisc(cr, w / 2, h / 2, w * 0.5, Rgb(0xFFE680, 0.6), Rgb(0xFFE680, 0));
    cairo_move_to(cr, w * 0.12, h * 0.38);
    cairo_line_to(cr, w * 0.55, h * 0.38);
    cairo_line_to(cr, w * 0.55, h * 0.18);
    cairo_line_to(cr, w * 0.9, h * 0.5);
    cairo_line_to(cr, w * 0.55, h * 0.82);
    cairo_line_to(cr, w * 0.55, h * 0.62);
    cairo_line_to(cr, w * 0.12, h * 0.62);
    cairo_close_path(cr);
    Paint(cr, GoldLight, Gold, 0, h, 2.0);
}

void Fish(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w * 0.05, h / 2);
    cairo_curve_to(cr, w * 0.25, h * 0.02, w * 0.65, h * 0.02, w * 0.8, h / 2);
    cairo_curve_to(cr, w * 0.65, h * 0.98, w * 0.25, h * 0.98, w * 0.05, h / 2);
    cairo_close_path(cr);
    Paint(cr, Rgb(0xA8C8D8), Rgb(0x4A6A88), 0, h);
    // The tail starts at 0.78w, just inside the body's end at 0.8w, so no gap shows between them.
    cairo_move_to(cr, w * 0.78, h / 2);
    cairo_line_to(cr, w, h * 0.12);
    cairo_line_to(cr, w * 0.95, h / 2);
    cairo_line_to(cr, w, h * 0.88);
    cairo_close_path(cr);
    Paint(cr, Rgb(0x7AA0B8), Rgb(0x3A5A78), 0, h);
    cairo_arc(cr, w * 0.2, h * 0.42, h * 0.09, 0, 2 * M_PI);
    Solid(cr, White, 0.6);
    FillCircle(cr, w * 0.2, h * 0.42, h * 0.04, Ink);
}

void Starfish(cairo_t* cr, double w, double h)
{
    StarPath(cr, w / 2, h * 0.53, 5, std::min(w, h) * 0.48, std::min(w, h) * 0.2, -M_PI / 2);
    Paint(cr, Rgb(0xFFA060), Rgb(0xD85A28), 0, h);
    for (int i = 0; i < 5; i++)
    {
        // One spot for each arm, 72 degrees apart. The start at -pi/2 is the angle given to
        // StarPath above and has to match it.
        double a = -M_PI / 2 + i * 2 * M_PI / 5;
        FillCircle(cr, w / 2 + cos(a) * w * 0.2, h * 0.53 + sin(a) * h * 0.2, 1.3, Rgb(0xFFE0C0));
    }
}

void Lemon(cairo_t* cr, double w, double h)
{
    Ellipse(cr, w / 2, h / 2, w * 0.44, h * 0.42);
    Paint(cr, Rgb(0xFFF27A), Rgb(0xE0B420), 0, h);
    Ellipse(cr, w * 0.95, h / 2, w * 0.06, h * 0.1);
    Solid(cr, Rgb(0xE0B420), 0.6);
    Shine(cr, w * 0.38, h * 0.32, w * 0.12, h * 0.08);
}

void Coin(cairo_t* cr, double w, double h)
{
    const double r = std::min(w, h) * 0.46;
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * M_PI);
    Paint(cr, BrassLight, BrassDark, 0, h, 0.8);
    cairo_arc(cr, w / 2, h / 2, r * 0.7, 0, 2 * M_PI);
    SetColor(cr, Rgb(0x7A5414, 0.6));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    StarPath(cr, w / 2, h / 2, 5, r * 0.45, r * 0.2, -M_PI / 2);
    SetColor(cr, BrassDark);
    cairo_fill(cr);
}

void Boot(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w * 0.2, 0);
    cairo_line_to(cr, w * 0.6, 0);
    cairo_line_to(cr, w * 0.6, h * 0.6);
    cairo_curve_to(cr, w * 0.8, h * 0.62, w, h * 0.7, w, h * 0.86);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, w * 0.12, h);
    cairo_line_to(cr, w * 0.12, h * 0.7);
    cairo_close_path(cr);
    Paint(cr, Rgb(0x5A4A3A), Rgb(0x2A1E14), 0, h);
    // The sole and the cuff are laid over the finished boot. The cuff runs from 0.18w to 0.64w and
    // so stands out on both sides of the leg, which runs from 0.2w to 0.6w.
    cairo_rectangle(cr, w * 0.12, h * 0.9, w * 0.88, h * 0.1);
    Solid(cr, Rgb(0x1A120A), 0.6);
    cairo_rectangle(cr, w * 0.18, h * 0.04, w * 0.46, h * 0.1);
    Solid(cr, Rgb(0x7A6A52), 0.6);
}

void Lantern(cairo_t* cr, double w, double h)
{
    cairo_arc(cr, w / 2, h * 0.08, w * 0.16, M_PI, 2 * M_PI);
    SetColor(cr, Ink);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // The glow is drawn before the roof and the panes, which cover its middle and leave the light
    // around them.
    SoftDisc(cr, w / 2, h * 0.55, w * 0.6, Rgb(0xFFD86B, 0.6), Rgb(0xFFD86B, 0));
    cairo_move_to(cr, w * 0.2, h * 0.18);
    cairo_line_to(cr, w * 0.8, h * 0.18);
    cairo_line_to(cr, w / 2, h * 0.06);
    cairo_close_path(cr);
    Solid(cr, Rgb(0x2E3A4A), 0.8);
    cairo_rectangle(cr, w * 0.2, h * 0.2, w * 0.6, h * 0.66);
    Paint(cr, Rgb(0xFFF0A0), Rgb(0xF0A030), 0, h, 1.0);
    cairo_rectangle(cr, w * 0.15, h * 0.86, w * 0.7, h * 0.12);
    Solid(cr, Rgb(0x2E3A4A), 0.8);
    cairo_move_to(cr, w / 2, h * 0.2);
    cairo_line_to(cr, w / 2, h * 0.86);
    SetColor(cr, Rgb(0x2E3A4A));
    // No width is set for the bar between the panes: it takes the 0.8 left by the Solid call for
    // the base.
    cairo_stroke(cr);
}

void Apple(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w / 2, h * 0.25);
    // The control points at -0.05 and 1.05 of the width only pull the curves outwards. The left
    // side itself comes no nearer to the edge than about 0.11w.
    cairo_curve_to(cr, w * 0.1, h * 0.05, w * -0.05, h * 0.7, w * 0.35, h * 0.95);
    cairo_curve_to(cr, w * 0.45, h, w * 0.55, h, w * 0.65, h * 0.95);
    cairo_curve_to(cr, w * 1.05, h * 0.7, w * 0.9, h * 0.05, w / 2, h * 0.25);
    Paint(cr, Rgb(0xF05050), Rgb(0x9A1A20), 0, h);
    cairo_move_to(cr, w / 2, h * 0.25);
    cairo_line_to(cr, w * 0.55, h * 0.02);
    SetColor(cr, WoodDark);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    Ellipse(cr, w * 0.7, h * 0.12, w * 0.14, h * 0.07);
    Solid(cr, Green, 0.6);
    Shine(cr, w * 0.32, h * 0.42, w * 0.08, h * 0.12);
}

void Crab(cairo_t* cr, double w, double h)
{
    SetColor(cr, Rgb(0xA02818));
    cairo_set_line_width(cr, 1.6);
    // The legs are collected in one path and stroked before the body, which then hides their inner
    // ends.
    for (int s = -1; s <= 1; s += 2)
        for (int i = 0; i < 3; i++)
        {
            cairo_move_to(cr, w / 2 + s * w * 0.2, h * (0.55 + i * 0.1));
            cairo_line_to(cr, w / 2 + s * w * 0.45, h * (0.7 + i * 0.1));
        }
    cairo_stroke(cr);
    Ellipse(cr, w / 2, h * 0.58, w * 0.3, h * 0.26);
    Paint(cr, Rgb(0xF06A40), Rgb(0xA02818), 0, h);
    for (int s = -1; s <= 1; s += 2)
    {
        Ellipse(cr, w / 2 + s * w * 0.38, h * 0.22, w * 0.11, h * 0.18);
        Paint(cr, Rgb(0xF06A40), Rgb(0xA02818), 0, h * 0.4);
        // The eyes sit on the upper edge of the body: 0.58h - 0.26h = 0.32h.
        cairo_arc(cr, w / 2 + s * w * 0.08, h * 0.32, h * 0.06, 0, 2 * M_PI);
        Solid(cr, White, 0.5);
    }
}

void Carrot(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w * 0.25, h * 0.15);
    cairo_line_to(cr, w, h / 2);
    cairo_line_to(cr, w * 0.25, h * 0.85);
    cairo_close_path(cr);
    Paint(cr, Rgb(0xFFA040), Rgb(0xD85A10), 0, h);
    for (int i = -1; i <= 1; i++)
    {
        cairo_move_to(cr, w * 0.25, h / 2);
        // Each leaf is a triangle from the carrot's top. The tips for i = -1, 0, 1 lie at 0.1h,
        // 0.5h and 0.9h, the returning corners at 0.28h, 0.58h and 0.88h.
        cairo_line_to(cr, 0, h / 2 + i * h * 0.4);
        cairo_line_to(cr, w * 0.1, h / 2 + i * h * 0.3 + h * 0.08);
        cairo_close_path(cr);
        Solid(cr, Green, 0.6);
    }
}

void Bottle(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w * 0.35, 0);
    cairo_line_to(cr, w * 0.65, 0);
    cairo_line_to(cr, w * 0.65, h * 0.3);
    cairo_curve_to(cr, w, h * 0.38, w, h * 0.45, w, h * 0.55);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_line_to(cr, 0, h * 0.55);
    cairo_curve_to(cr, 0, h * 0.45, 0, h * 0.38, w * 0.35, h * 0.3);
    cairo_close_path(cr);
    // The glass is slightly translucent, so a little of the background shows through. The cork and
    // the label are opaque layers on top of it.
    Paint(cr, Rgb(0x5AB070, 0.9), Rgb(0x1E5A30, 0.95), 0, h);
    cairo_rectangle(cr, w * 0.32, 0, w * 0.36, h * 0.1);
    Solid(cr, Rgb(0xB07A4A), 0.6);
    cairo_rectangle(cr, w * 0.15, h * 0.6, w * 0.7, h * 0.22);
    Solid(cr, Parchment, 0.6);
    Shine(cr, w * 0.25, h * 0.5, w * 0.08, h * 0.15);
}

void Pear(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w / 2, h * 0.12);
    cairo_curve_to(cr, w * 0.2, h * 0.15, w * 0.3, h * 0.5, w * 0.1, h * 0.72);
    // The curve's control points lie on the lower edge of the box, but the belly reaches only 0.25
    // * 0.72 + 0.75 * 1.0 = 0.93 of the height.
    cairo_curve_to(cr, w * -0.05, h * 1.0, w * 1.05, h * 1.0, w * 0.9, h * 0.72);
    cairo_curve_to(cr, w * 0.7, h * 0.5, w * 0.8, h * 0.15, w / 2, h * 0.12);
    Paint(cr, Rgb(0xD8E860), Rgb(0x8AA020), 0, h);
    cairo_move_to(cr, w / 2, h * 0.13);
    cairo_line_to(cr, w * 0.58, 0);
    SetColor(cr, WoodDark);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void Fork(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.38, h * 0.4, w * 0.24, h * 0.6);
    Paint(cr, Silver, SilverDark, 0, h, 0.7);
    cairo_move_to(cr, w * 0.05, 0);
    cairo_line_to(cr, w * 0.05, h * 0.3);
    cairo_curve_to(cr, w * 0.05, h * 0.42, w * 0.95, h * 0.42, w * 0.95, h * 0.3);
    cairo_line_to(cr, w * 0.95, 0);
    cairo_line_to(cr, w * 0.8, 0);
    // The inner part of the outline cuts the slot between the two tines, which are each 0.15w
    // wide, down to 0.25h.
    cairo_line_to(cr, w * 0.8, h * 0.25);
    cairo_line_to(cr, w * 0.2, h * 0.25);
    cairo_line_to(cr, w * 0.2, 0);
    cairo_close_path(cr);
    Paint(cr, Rgb(0xF0F2F6), SilverDark, 0, h * 0.4, 0.7);
}

void Teapot(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w * 0.8, h * 0.5);
    cairo_curve_to(cr, w * 0.95, h * 0.45, w * 0.95, h * 0.3, w, h * 0.22);
    cairo_line_to(cr, w * 0.85, h * 0.65);
    cairo_close_path(cr);
    Paint(cr, Rgb(0x6AB8B0), Rgb(0x2E6E6A), 0, h);
    // From 90 to 270 degrees the arc takes the left half of the circle, so the handle bends away
    // from the pot.
    cairo_arc(cr, w * 0.16, h * 0.58, h * 0.18, M_PI / 2, 3 * M_PI / 2);
    cairo_set_line_width(cr, h * 0.08);
    SetColor(cr, Rgb(0x2E6E6A));
    cairo_stroke(cr);
    Ellipse(cr, w / 2, h * 0.62, w * 0.34, h * 0.34);
    Paint(cr, Rgb(0x8AD8D0), Rgb(0x2E6E6A), h * 0.3, h);
    Ellipse(cr, w / 2, h * 0.28, w * 0.16, h * 0.06);
    Solid(cr, Rgb(0x4E9E98), 0.7);
    cairo_arc(cr, w / 2, h * 0.18, h * 0.06, 0, 2 * M_PI);
    Solid(cr, Gold, 0.6);
    Shine(cr, w * 0.38, h * 0.5, w * 0.08, h * 0.1);
}

void Rope(cairo_t* cr, double w, double h)
{
    // The coils go from the largest to the smallest, each drawn over the one before. For i = 4 the
    // radii are 0.46w and 0.38h around y = 0.66h, for i = 0 they are 0.12w and 0.1h around 0.5h.
    for (int i = 4; i >= 0; i--)
    {
        Ellipse(cr, w / 2, h * 0.5 + i * h * 0.04, w * (0.12 + i * 0.085), h * (0.1 + i * 0.07));
        SetColor(cr, Rgb(0x5A3E1E));
        cairo_set_line_width(cr, h * 0.12);
        // The ellipse is kept for a second, narrower stroke in the lighter colour, so the dark one
        // remains as an edge on both sides of the strand.
        cairo_stroke_preserve(cr);
        SetColor(cr, Rgb(0xC8A062));
        cairo_set_line_width(cr, h * 0.07);
        cairo_stroke(cr);
    }
}

void Gear(cairo_t* cr, double w, double h)
{
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.48;
    // The first cairo_line_to acts as a move only when there is no current point, so the path is
    // cleared here.
    cairo_new_path(cr);
    for (int i = 0; i < 24; i++)
    {
        // The points go in pairs, 15 degrees apart: i = 0 and 1 on the outer radius, 2 and 3 on
        // the inner, 4 and 5 outer again. The 24 points make six teeth with flat tops.
        double a = i * M_PI / 12, rr = (i / 2) % 2 ? r * 0.78 : r;
        cairo_line_to(cr, cx + cos(a) * rr, cy + sin(a) * rr);
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    // The opposite direction to the teeth's outline leaves the axle hole unfilled under the
    // winding rule.
    cairo_arc_negative(cr, cx, cy, r * 0.28, 2 * M_PI, 0);
    Paint(cr, Silver, SilverDark, 0, h, 0.9);
}

void Wrench(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.2, h * 0.35, w * 0.65, h * 0.3);
    Paint(cr, Silver, SilverDark, h * 0.35, h * 0.65, 0.8);
    cairo_arc(cr, w * 0.15, h / 2, h * 0.48, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_rectangle(cr, 0, h * 0.32, w * 0.14, h * 0.36);
    // Circle and rectangle run in the same direction, so the winding rule would fill their
    // overlap. Counting even and odd leaves it empty and cuts the jaw into the disc. The default
    // rule is put back after this shape.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    Paint(cr, Silver, SilverDark, 0, h, 0.8);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_arc(cr, w * 0.88, h / 2, h * 0.3, 0, 2 * M_PI);
    Paint(cr, Silver, SilverDark, 0, h, 0.8);
}

void Candle(cairo_t* cr, double w, double h)
{
    // The halo is centred near the flame and drawn first, so flame and candle stand in front of
    // it.
    SoftDisc(cr, w / 2, h * 0.12, w * 0.6, Rgb(0xFFD86B, 0.7), Rgb(0xFFD86B, 0));
    Ellipse(cr, w / 2, h * 0.13, w * 0.16, h * 0.1);
    Solid(cr, Rgb(0xFFC030), 0.5);
    cairo_rectangle(cr, w * 0.25, h * 0.25, w * 0.5, h * 0.65);
    Paint(cr, Rgb(0xFFF8E0), Rgb(0xD8C8A0), 0, h, 0.8);
    Ellipse(cr, w / 2, h * 0.93, w * 0.48, h * 0.06);
    Solid(cr, Brass, 0.6);
}

void Mouse(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w * 0.05, h * 0.8);
    cairo_curve_to(cr, w * -0.05, h * 0.4, w * 0.15, h * 0.9, 0, h * 0.5);
    SetColor(cr, Rgb(0xC08080));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_move_to(cr, w * 0.1, h * 0.9);
    cairo_curve_to(cr, w * 0.1, h * 0.1, w * 0.7, h * 0.1, w, h * 0.8);
    cairo_line_to(cr, w, h * 0.9);
    cairo_close_path(cr);
    Paint(cr, Rgb(0xB8A890), Rgb(0x6E5E48), 0, h);
    cairo_arc(cr, w * 0.68, h * 0.3, h * 0.16, 0, 2 * M_PI);
    Solid(cr, Rgb(0xE8B0B0), 0.7);
    FillCircle(cr, w * 0.86, h * 0.55, h * 0.05, Ink);
}

void Horseshoe(cairo_t* cr, double w, double h)
{
    // The outer arc goes over the top from 0.8 to 2.2 of pi and leaves the bottom open. The inner
    // arc returns the same way backwards, and cairo adds the straight ends, so the result is one
    // closed band.
    cairo_arc(cr, w / 2, h * 0.45, w * 0.42, M_PI * 0.8, M_PI * 2.2);
    cairo_arc_negative(cr, w / 2, h * 0.45, w * 0.24, M_PI * 2.2, M_PI * 0.8);
    cairo_close_path(cr);
    Paint(cr, Silver, SilverDark, 0, h);
    for (int i = 0; i < 6; i++)
    {
        // The nail holes run from 0.9 to 2.1 of pi, within the band's ends, at the radius 0.33w
        // halfway between 0.24w and 0.42w.
        double a = M_PI * (0.9 + i * 0.24);
        FillCircle(cr, w / 2 + cos(a) * w * 0.33, h * 0.45 + sin(a) * w * 0.33, 1.2, Ink);
    }
}

void Hammer(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.25, h * 0.38, w * 0.75, h * 0.24);
    Paint(cr, Wood, WoodDark, h * 0.38, h * 0.62, 0.8);
    // The head is drawn over the handle, which starts at 0.25w, just under the head's right edge
    // at 0.27w.
    cairo_rectangle(cr, w * 0.05, 0, w * 0.22, h);
    Paint(cr, Silver, SilverDark, 0, h, 0.8);
}

void Lens(cairo_t* cr, double w, double h)
{
    const double r = std::min(w, h) * 0.47;
    SoftDisc(cr, w / 2, h / 2, r * 1.1, Rgb(0xE0F8FF, 0.6), Rgb(0xE0F8FF, 0));
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * M_PI);
    Paint(cr, BrassLight, BrassDark, 0, h, 0.9);
    // The rings shrink from 0.84r to 0.56r to 0.28r, largest first so that the smaller ones stay
    // visible. Their translucent layers add up, so the brass below fades further with each step
    // towards the centre.
    for (int i = 3; i >= 1; i--)
    {
        cairo_arc(cr, w / 2, h / 2, r * 0.28 * i, 0, 2 * M_PI);
        Solid(cr, Rgb(0xC8ECF8, 0.55 + 0.1 * i), 0.6);
    }
    Shine(cr, w * 0.38, h * 0.36, r * 0.3, r * 0.14);
}

void Bone(cairo_t* cr, double w, double h)
{
    // The bar and the four knobs are filled as one path. They run in the same direction, so the
    // overlaps stay filled, and without an outline no seams show.
    cairo_rectangle(cr, w * 0.15, h * 0.3, w * 0.7, h * 0.4);
    for (double x : {w * 0.12, w * 0.88})
        for (double y : {h * 0.28, h * 0.72})
        {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, h * 0.26, 0, 2 * M_PI);
        }
    SetColor(cr, Rgb(0xF2EAD2));
    cairo_fill(cr);
    cairo_rectangle(cr, w * 0.15, h * 0.3, w * 0.7, h * 0.4);
    SetColor(cr, Rgb(0xD8CCA8));
    cairo_fill(cr);
}

void Mushroom(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.36, h * 0.45, w * 0.28, h * 0.52);
    Paint(cr, Rgb(0xFFF8E8), Rgb(0xD8C8A8), 0, h, 0.8);
    cairo_move_to(cr, 0, h * 0.52);
    // The control points are on the upper edge of the box, but the cap's top reaches only 0.25 *
    // 0.52 = 0.13 of the height.
    cairo_curve_to(cr, 0, 0, w, 0, w, h * 0.52);
    cairo_close_path(cr);
    Paint(cr, Rgb(0xE85040), Rgb(0x9A2018), 0, h * 0.5);
    const double spots[3][2] = {{0.3, 0.3}, {0.6, 0.2}, {0.75, 0.4}};
    for (auto& s : spots)
    {
        FillCircle(cr, w * s[0], h * s[1], w * 0.07, White);
    }
}

void Padlock(cairo_t* cr, double w, double h)
{
    // The upper half circle ends at 0.4h, exactly where the body begins, so both values have to
    // move together.
    cairo_arc(cr, w / 2, h * 0.4, w * 0.3, M_PI, 2 * M_PI);
    cairo_set_line_width(cr, w * 0.12);
    SetColor(cr, SilverDark);
    cairo_stroke(cr);
    RoundedRect(cr, w * 0.06, h * 0.4, w * 0.88, h * 0.58, w * 0.1);
    Paint(cr, BrassLight, BrassDark, h * 0.4, h);
    cairo_arc(cr, w / 2, h * 0.62, w * 0.08, 0, 2 * M_PI);
    cairo_rectangle(cr, w * 0.46, h * 0.62, w * 0.08, h * 0.2);
    SetColor(cr, Ink);
    cairo_fill(cr);
}

void Glasses(cairo_t* cr, double w, double h)
{
    SetColor(cr, Rgb(0x3A2A1A));
    cairo_set_line_width(cr, 1.8);
    for (double x : {w * 0.25, w * 0.75})
    {
        cairo_new_sub_path(cr);
        // The lenses are sized by the height and placed by the width, so the box must be wider
        // than 1.6h for a gap to remain. With 60 by 25 the radius is 10 and the bridge runs from x
        // = 25 to 35.
        cairo_arc(cr, x, h / 2, h * 0.4, 0, 2 * M_PI);
    }
    cairo_stroke_preserve(cr);
    SetColor(cr, Rgb(0xC8ECF8, 0.45));
    cairo_fill(cr);
    // The glass tint has replaced the frame's colour, so it is set again for the bridge. The width
    // of 1.8 is still in force.
    SetColor(cr, Rgb(0x3A2A1A));
    cairo_move_to(cr, w * 0.25 + h * 0.4, h / 2);
    cairo_curve_to(cr, w * 0.45, h * 0.3, w * 0.55, h * 0.3, w * 0.75 - h * 0.4, h / 2);
    cairo_stroke(cr);
}

// Props of the scenes that are not found but take part in the drawing.
void Fern(cairo_t* cr, double w, double h)
{
    // The fixed seed is set anew at each call, so every fern in a box of the same size is
    // identical. Each frond takes its angle, length and shade from the sequence in this order, and
    // another draw in between would change all that follow.
    CArtRandom rnd(77);
    cairo_rectangle(cr, w * 0.2, h * 0.72, w * 0.55, h * 0.28);
    Paint(cr, Rgb(0xB8663A), Rgb(0x6E3418), h * 0.72, h);
    for (int i = 0; i < 9; i++)
    {
        // The fronds fan out around the vertical: i = 4 points straight up, i = 0 and i = 8 lean
        // 1.28 radians, about 73 degrees, to the sides, give or take the small random shift.
        double a = -M_PI / 2 + (i - 4) * 0.32 + rnd.Range(-0.05, 0.05);
        double len = h * rnd.Range(0.55, 0.75);
        double bx = w * 0.48, by = h * 0.74;
        double ex = bx + cos(a) * len, ey = by + sin(a) * len;
        for (int k = 0; k < 9; k++)
        {
            double t = (k + 1) / 10.0;
            double px = bx + (ex - bx) * t, py = by + (ey - by) * t;
            // The leaflets get shorter towards the tip: 18.4 at t = 0.1 and 5.6 at t = 0.9. These
            // are fixed units, not fractions of the box, so they do not grow with it.
            double s = (1 - t) * 16 + 4;
            for (int side = -1; side <= 1; side += 2)
            {
                double la = a + side * 1.1;
                cairo_move_to(cr, px, py);
                cairo_curve_to(cr, px + cos(la) * s * 0.5, py + sin(la) * s * 0.5 - 3, px + cos(la) * s,
                               py + sin(la) * s, px + cos(la) * s * 1.2, py + sin(la) * s * 1.2);
                cairo_curve_to(cr, px + cos(la) * s * 0.6, py + sin(la) * s * 0.6 + 3, px, py, px, py);
            }
        }
        // All leaflets of a frond are filled together in one random shade, and the stem is drawn
        // afterwards so that it stays visible over them.
        SetColor(cr, Mix(Rgb(0x2E6E3A), Rgb(0x4E9E4A), rnd.Next()));
        cairo_fill(cr);
        cairo_move_to(cr, bx, by);
        cairo_line_to(cr, ex, ey);
        SetColor(cr, Rgb(0x1E4A24));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

void Crates(cairo_t* cr, double w, double h)
{
    // Left, top, width and height as fractions of the box. The second crate ends at 0.05 + 0.42 =
    // 0.47, just below the top of the first at 0.45, so it seems to stand on it. The third is
    // drawn last and lies in front.
    const double boxes[3][4] = {{0.05, 0.45, 0.95, 0.55}, {0.15, 0.05, 0.8, 0.42}, {0.0, 0.72, 0.3, 0.28}};
    for (auto& b : boxes)
    {
        double x = w * b[0], y = h * b[1], bw = w * b[2], bh = h * b[3];
        cairo_rectangle(cr, x, y, bw, bh);
        Paint(cr, Rgb(0xB8885A), Rgb(0x6E4A28), y, y + bh, 2);
        SetColor(cr, Rgb(0x4E3018, 0.8));
        cairo_set_line_width(cr, 2);
        for (int i = 1; i < 4; i++)
        {
            cairo_move_to(cr, x, y + bh * i / 4);
            cairo_line_to(cr, x + bw, y + bh * i / 4);
        }
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + bw, y + bh);
        cairo_stroke(cr);
    }
}

void Cobweb(cairo_t* cr, double w, double h)
{
    SetColor(cr, Rgb(0xE8ECF0, 0.55));
    cairo_set_line_width(cr, 1.2);
    for (int i = 0; i < 7; i++)
    {
        // The web hangs in the upper left corner: seven threads, 15 degrees apart, cover the
        // quarter circle from the top edge to the left edge.
        double a = i * M_PI / 12;
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, cos(a) * w, sin(a) * h);
    }
    for (int k = 1; k < 7; k++)
    {
        double r = k / 7.0;
        cairo_move_to(cr, r * w, 0);
        for (int i = 1; i < 7; i++)
        {
            double a0 = (i - 1) * M_PI / 12, a1 = i * M_PI / 12;
            // Both control points of a span are the same point, halfway between two threads and
            // pulled in to 0.85 of the radius, which makes the span sag towards the corner.
            double mx = cos((a0 + a1) / 2) * r * w * 0.85, my = sin((a0 + a1) / 2) * r * h * 0.85;
            cairo_curve_to(cr, mx, my, mx, my, cos(a1) * r * w, sin(a1) * r * h);
        }
    }
    // Threads and spans are stroked together, so the translucent colour does not build up where
    // they cross.
    cairo_stroke(cr);
}

// Targets of the moth orchard.
void Moth(cairo_t* cr, double w, double h, const SColor& wing, const SColor& edge)
{
    // Each wing begins at 0.45h and ends at 0.55h on the middle line. Its outline stays open
    // there, and the body drawn after the loop covers the place.
    for (int s = -1; s <= 1; s += 2)
    {
        cairo_move_to(cr, w / 2, h * 0.45);
        cairo_curve_to(cr, w / 2 + s * w * 0.2, h * -0.1, w / 2 + s * w * 0.55, h * 0.05, w / 2 + s * w * 0.48,
                       h * 0.5);
        cairo_curve_to(cr, w / 2 + s * w * 0.4, h * 0.95, w / 2 + s * w * 0.1, h * 0.9, w / 2, h * 0.55);
        Paint(cr, wing, edge, 0, h);
        FillCircle(cr, w / 2 + s * w * 0.26, h * 0.36, h * 0.08, Rgb(0xFFFFFF, 0.6));
    }
    Ellipse(cr, w / 2, h * 0.5, w * 0.05, h * 0.3);
    Solid(cr, Rgb(0x2A1A12), 0.6);
    cairo_move_to(cr, w / 2, h * 0.22);
    cairo_line_to(cr, w * 0.4, h * 0.02);
    cairo_move_to(cr, w / 2, h * 0.22);
    cairo_line_to(cr, w * 0.6, h * 0.02);
    SetColor(cr, Rgb(0x2A1A12));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Moth takes two colours more than the table's function type allows, so this wrapper and the next
// one supply them.
void InkMoth(cairo_t* cr, double w, double h)
{
    Moth(cr, w, h, Rgb(0x8E7ACF), Rgb(0x3A2A6E));
}

void GoldMoth(cairo_t* cr, double w, double h)
{
    SoftDisc(cr, w / 2, h / 2, w * 0.55, Rgb(0xFFE680, 0.7), Rgb(0xFFE680, 0));
    Moth(cr, w, h, Rgb(0xFFE680), Rgb(0xD88A0A));
}

void Owl(cairo_t* cr, double w, double h)
{
    Ellipse(cr, w / 2, h * 0.6, w * 0.4, h * 0.38);
    Paint(cr, Rgb(0xB8906A), Rgb(0x6E4A2A), 0, h);
    Ellipse(cr, w / 2, h * 0.7, w * 0.24, h * 0.24);
    Solid(cr, Rgb(0xF0DCC0), 0.6);
    for (int s = -1; s <= 1; s += 2)
    {
        cairo_move_to(cr, w / 2 + s * w * 0.12, h * 0.3);
        cairo_line_to(cr, w / 2 + s * w * 0.36, h * 0.08);
        cairo_line_to(cr, w / 2 + s * w * 0.36, h * 0.34);
        cairo_close_path(cr);
        Solid(cr, Rgb(0x8E6A4A), 0.8);
        // The eyes are sized and spaced by the width: their centres are 0.34w apart with a radius
        // of 0.14w, which leaves 0.06w between them.
        cairo_arc(cr, w / 2 + s * w * 0.17, h * 0.42, w * 0.14, 0, 2 * M_PI);
        Solid(cr, Rgb(0xFFF4C0), 0.8);
        FillCircle(cr, w / 2 + s * w * 0.17, h * 0.42, w * 0.06, Ink);
    }
    cairo_move_to(cr, w * 0.46, h * 0.5);
    cairo_line_to(cr, w * 0.54, h * 0.5);
    cairo_line_to(cr, w / 2, h * 0.6);
    cairo_close_path(cr);
    Solid(cr, Orange, 0.6);
}

// The one list of drawable names, used by both the check and the drawing. It is built at the first
// call and then kept. A name entered twice would silently keep its first routine.
const std::map<std::string, FDraw>& Routines()
{
    static const std::map<std::string, FDraw> s_routines = {
        {"compass", Compass},
        {"quill", Quill},
        {"magnifier", Magnifier},
        {"watch", Watch},
        {"teacup", Teacup},
        {"spyglass", Spyglass},
        {"shell", Shell},
        {"feather", Feather},
        {"dice", Dice},
        {"mappiece1", MapPiece<0>},
        {"mappiece2", MapPiece<1>},
        {"mappiece3", MapPiece<2>},
        {"mappiece4", MapPiece<3>},
        {"key", Key},
        {"hourglass", Hourglass},
        {"bell", Bell},
        {"ring", Ring},
        {"scissors", Scissors},
        {"anchor", Anchor},
        {"arrow", Arrow},
        {"fish", Fish},
        {"starfish", Starfish},
        {"lemon", Lemon},
        {"coin", Coin},
        {"boot", Boot},
        {"lantern", Lantern},
        {"apple", Apple},
        {"crab", Crab},
        {"carrot", Carrot},
        {"bottle", Bottle},
        {"pear", Pear},
        {"fork", Fork},
        {"teapot", Teapot},
        {"rope", Rope},
        {"gear", Gear},
        {"wrench", Wrench},
        {"candle", Candle},
        {"mouse", Mouse},
        {"horseshoe", Horseshoe},
        {"hammer", Hammer},
        {"lens", Lens},
        {"bone", Bone},
        {"mushroom", Mushroom},
        {"padlock", Padlock},
        {"glasses", Glasses},
        {"fern", Fern},
        {"crates", Crates},
        {"cobweb", Cobweb},
        {"moth", InkMoth},
        {"goldmoth", GoldMoth},
        {"owl", Owl},
    };
    return s_routines;
}
} // namespace

// Lets a caller test a name without a cairo context. The match is exact, including case.
bool HasObjectRoutine(const std::string& strRoutine)
{
    return Routines().count(strRoutine) != 0;
}

// Draws at the current origin, so the caller moves the context to the object's place beforehand.
// An unknown name draws nothing and returns false. True means that the routine ran, not that cairo
// reported no error.
bool DrawObject(cairo_t* cr, const std::string& strRoutine, double w, double h)
{
    auto it = Routines().find(strRoutine);
    if (it == Routines().end())
        return false;
    // The routines leave colours, widths, caps and joins behind, and the restore undoes them for
    // the caller. The path is not part of the saved state: it should be empty on entry, since a
    // routine such as Compass begins with an arc that would be joined to a leftover point.
    cairo_save(cr);
    it->second(cr, w, h);
    cairo_restore(cr);
    return true;
}
