// Drawing helpers shared by the picture routines.
#include "content/tools/Art.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

// Provides the Cairo building blocks of the pictures: colour arithmetic, paths, gradients, glossy
// shapes, icons and lettering. RoundedRect and StarPath only add to the context's current path,
// which a later fill or stroke consumes, while the painting helpers set their own source and use
// the path up. Lettering depends on LoadFonts having filled the static face arrays, which
// FreeFonts empties again. FancyText and PlainText also log their strings under the picture name
// last given to NoteLetteringOf, and NotedLettering hands that log back.
SColor Rgb(uint32_t dwRgb, double a)
{
    // Each byte becomes a fraction of 1: 0xE9B443 has red 0xE9 = 233, so 233 / 255 = 0.914.
    return {((dwRgb >> 16) & 0xFF) / 255.0, ((dwRgb >> 8) & 0xFF) / 255.0, (dwRgb & 0xFF) / 255.0, a};
}

// Alpha is blended like the colours, and t is not clamped: 0 gives c1, 1 gives c2, and 0.2 towards
// 0.6 at t = 0.25 gives 0.3.
SColor Mix(const SColor& c1, const SColor& c2, double t)
{
    return {c1.r + (c2.r - c1.r) * t, c1.g + (c2.g - c1.g) * t, c1.b + (c2.b - c1.b) * t, c1.a + (c2.a - c1.a) * t};
}

SColor Lighten(const SColor& c, double t)
{
    // The white target carries c's own alpha, so the opacity stays as it was; Darken does the same
    // with black.
    return Mix(c, {1, 1, 1, c.a}, t);
}

SColor Darken(const SColor& c, double t)
{
    return Mix(c, {0, 0, 0, c.a}, t);
}

SColor Grey(const SColor& c)
{
    // The weights add up to 1, so white stays 1 and greys keep their value, while pure red drops
    // to 0.3.
    double l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
    return {l, l, l, c.a};
}

void SetColor(cairo_t* cr, const SColor& c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void AddStop(cairo_pattern_t* p, double offset, const SColor& c)
{
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

namespace Palette
{
// These constants are set by calls at program start, so a global of another source file that reads
// them in its own initialiser may find them still zero.
const SColor Plum = Rgb(0x4A2C5E);
const SColor PlumDark = Rgb(0x24142F);
const SColor PlumLight = Rgb(0x7A4E94);
const SColor Gold = Rgb(0xE9B443);
const SColor GoldDark = Rgb(0x9C6414);
const SColor GoldLight = Rgb(0xFFF0B3);
const SColor Cream = Rgb(0xFFF8E7);
const SColor Parchment = Rgb(0xF1DDAE);
const SColor Ink = Rgb(0x2A1A12);
const SColor Teal = Rgb(0x27A3A8);
const SColor Green = Rgb(0x55B04F);
const SColor Red = Rgb(0xD8483F);
const SColor Blue = Rgb(0x3A78D6);
const SColor Orange = Rgb(0xF08A2E);
const SColor Violet = Rgb(0x8E52C8);
const SColor White = Rgb(0xFFFFFF);
const SColor Black = Rgb(0x000000);
const SColor Slate = Rgb(0x8A8594);
} // namespace Palette

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // A radius over half the shorter side would make the corners overlap: for 20 by 10 with r = 8
    // it becomes 5, and the short ends are half circles.
    r = std::min(r, std::min(w, h) / 2);
    // Without a new sub-path, cairo_arc would draw a line from the point where the earlier path
    // ended.
    cairo_new_sub_path(cr);
    // The arcs run clockwise on screen from the top right, and Cairo adds the straight sides
    // between them. BuildIcon relies on this direction where shapes overlap under the winding
    // rule.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, int nPoints, double rOuter, double rInner, double angle)
{
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * nPoints; i++)
    {
        // With y growing downwards, taking off a quarter turn puts the first outer point straight
        // up at angle 0. Outer and inner points then alternate, 36 degrees apart for a
        // five-pointed star.
        double a = angle - M_PI / 2 + i * M_PI / nPoints;
        double r = (i % 2) ? rInner : rOuter;
        if (i == 0)
            cairo_move_to(cr, cx + r * cos(a), cy + r * sin(a));
        else
            cairo_line_to(cr, cx + r * cos(a), cy + r * sin(a));
    }
    cairo_close_path(cr);
}

// Fills whatever path the caller has built; the two points only place the colours. With bKeepPath
// the path survives, so that the caller can stroke the same shape next.
void Gradient(cairo_t* cr, double x0, double y0, double x1, double y1, const SColor& a, const SColor& b, bool bKeepPath)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    AddStop(p, 0, a);
    AddStop(p, 1, b);
    cairo_set_source(cr, p);
    if (bKeepPath)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    // The context holds its own reference to the pattern, so this gives up only the one from its
    // creation.
    cairo_pattern_destroy(p);
}

// Start with no path pending: an open one would be joined to the circle by a line and filled with
// it.
void FillCircle(cairo_t* cr, double cx, double cy, double r, const SColor& c)
{
    SetColor(cr, c);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Shades the path already in the context; cx, cy and r only place the light and the glint, so they
// should match the shape drawn. The path is used up on return.
void ShadeGem(cairo_t* cr, double cx, double cy, double r, const SColor& c, double fLight, double fEdgeWidth)
{
    // The small light circle sits up and to the left. Its centre is 0.5 r from the middle and its
    // radius 0.1 r, so it reaches 0.6 r and stays inside the outer circle, which lets the gradient
    // cover the whole gem.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.4, r * 0.1, cx, cy, r);
    AddStop(p, 0, Lighten(c, fLight));
    AddStop(p, 0.5, c);
    AddStop(p, 1, Darken(c, 0.45));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColor(cr, Darken(c, 0.6));
    cairo_set_line_width(cr, fEdgeWidth);
    cairo_stroke(cr);
    // The stroke has cleared the gem's outline, so the fill below touches only this four-pointed
    // glint.
    StarPath(cr, cx - r * 0.3, cy - r * 0.35, 4, r * 0.3, r * 0.06);
    SetColor(cr, Rgb(0xFFFFFF, 0.85));
    cairo_fill(cr);
}

void SoftDisc(cairo_t* cr, double cx, double cy, double r, const SColor& inner, const SColor& outer)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    AddStop(p, 0, inner);
    AddStop(p, 1, outer);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Paints from back to front, each layer covering part of the one before. For r = 50 the shadow
// reaches 52, the rim 47 and the face 40; that face radius is returned for sizing what goes on
// top.
double GlossyDisc(cairo_t* cr, double cx, double cy, double r, const SColor& faceIn, bool bDimmed)
{
    // The dimmed face loses its hue first and then moves 40% towards slate; the golds only turn
    // grey.
    SColor face = bDimmed ? Mix(Grey(faceIn), Palette::Slate, 0.4) : faceIn;
    SColor gold = bDimmed ? Grey(Palette::Gold) : Palette::Gold;
    SColor goldDark = bDimmed ? Grey(Palette::GoldDark) : Palette::GoldDark;
    SColor goldLight = bDimmed ? Grey(Palette::GoldLight) : Palette::GoldLight;
    // Soft shadow below.
    SoftDisc(cr, cx, cy + r * 0.08, r * 1.04, {0, 0, 0, 0.45}, {0, 0, 0, 0});
    // Rim.
    cairo_pattern_t* p = cairo_pattern_create_linear(cx, cy - r, cx, cy + r);
    AddStop(p, 0, goldLight);
    AddStop(p, 0.45, gold);
    AddStop(p, 1, goldDark);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r * 0.94, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Face.
    double rf = r * 0.80;
    // The gradient ends 5% beyond the face, so the edge stops just short of the darkest colour.
    p = cairo_pattern_create_radial(cx, cy - rf * 0.45, rf * 0.1, cx, cy, rf * 1.05);
    AddStop(p, 0, Lighten(face, 0.35));
    AddStop(p, 0.6, face);
    AddStop(p, 1, Darken(face, 0.35));
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, rf, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Inner edge line.
    SetColor(cr, Darken(goldDark, 0.3));
    cairo_set_line_width(cr, r * 0.03);
    cairo_arc(cr, cx, cy, rf, 0, 2 * M_PI);
    cairo_stroke(cr);
    // Highlight.
    cairo_save(cr);
    // From here a unit circle is an ellipse, and the gradient's -1 to 1 spans its height. With rf
    // = 40 its half axes are 28.8 and 15.2 and its centre lies 19.2 above the middle, so its top,
    // at 34.4, stays on the face.
    cairo_translate(cr, cx, cy - rf * 0.48);
    cairo_scale(cr, rf * 0.72, rf * 0.38);
    p = cairo_pattern_create_linear(0, -1, 0, 1);
    AddStop(p, 0, {1, 1, 1, bDimmed ? 0.25 : 0.55});
    AddStop(p, 1, {1, 1, 1, 0.0});
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Undoes the move and the scaling, which would otherwise distort everything the caller draws
    // next.
    cairo_restore(cr);
    return rf;
}

void GlossyBadge(cairo_t* cr, double x, double y, double w, double h, double radius, bool bRim)
{
    // The caller fills the badge's content after this; it paints the shadow and the rim.
    cairo_save(cr);
    // The shadow keeps the badge's size and is shifted in proportion to it: 100 by 50 moves 2
    // right and 3 down. Without bRim it is all that gets painted.
    RoundedRect(cr, x + w * 0.02, y + h * 0.06, w, h, radius);
    SetColor(cr, {0, 0, 0, 0.35});
    cairo_fill(cr);
    if (bRim)
    {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
        AddStop(p, 0, Palette::GoldLight);
        AddStop(p, 0.5, Palette::Gold);
        AddStop(p, 1, Palette::GoldDark);
        cairo_set_source(cr, p);
        RoundedRect(cr, x, y, w, h, radius);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    cairo_restore(cr);
}

// Icon paths, in a box of -1..1. Returns true when the path is a stroke (line icon) rather than a fill.
static bool BuildIcon(cairo_t* cr, EIcon eIcon, double* pLine)
{
    *pLine = 0.22;
    // Cases only add to the path and choose a fill rule; painting is left to PaintIcon. Filled
    // shapes that overlap should turn the same way, or the winding rule cancels them, which is
    // also how holes are made.
    switch (eIcon)
    {
    case ICON_STAR:
        StarPath(cr, 0, 0.05, 5, 1.0, 0.45);
        return false;
    case ICON_PAUSE:
        RoundedRect(cr, -0.65, -0.75, 0.45, 1.5, 0.12);
        RoundedRect(cr, 0.2, -0.75, 0.45, 1.5, 0.12);
        return false;
    case ICON_MAGNIFIER:
    case ICON_ZOOM_IN:
    case ICON_ZOOM_LOCKED:
        cairo_new_sub_path(cr);
        cairo_arc(cr, -0.2, -0.2, 0.62, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        // Traced against the outer circle, this one cancels its winding and leaves the lens open.
        cairo_arc_negative(cr, -0.2, -0.2, 0.40, 2 * M_PI, 0);
        cairo_save(cr);
        // Points are transformed as they are added and the path is not part of the saved state, so
        // the handle stays turned after the restore.
        cairo_translate(cr, 0.52, 0.52);
        cairo_rotate(cr, M_PI / 4);
        RoundedRect(cr, -0.42, -0.16, 0.84, 0.32, 0.14);
        cairo_restore(cr);
        if (eIcon == ICON_ZOOM_IN)
        {
            // Both bars are centred on the lens: -0.42 + 0.44 / 2 = -0.2. Where they cross the
            // winding is 2, which still fills.
            cairo_rectangle(cr, -0.42, -0.26, 0.44, 0.12);
            cairo_rectangle(cr, -0.26, -0.42, 0.12, 0.44);
        }
        else if (eIcon == ICON_ZOOM_LOCKED)
        {
            cairo_rectangle(cr, -0.42, -0.26, 0.44, 0.12);
        }
        // The handle's end runs slightly into the ring; under the even-odd rule that overlap would
        // become a gap.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return false;
    case ICON_HOURGLASS:
        cairo_move_to(cr, -0.65, -0.95);
        cairo_line_to(cr, 0.65, -0.95);
        cairo_line_to(cr, 0.65, -0.78);
        cairo_curve_to(cr, 0.6, -0.3, 0.12, -0.15, 0.12, 0);
        cairo_curve_to(cr, 0.12, 0.15, 0.6, 0.3, 0.65, 0.78);
        cairo_line_to(cr, 0.65, 0.95);
        cairo_line_to(cr, -0.65, 0.95);
        cairo_line_to(cr, -0.65, 0.78);
        cairo_curve_to(cr, -0.6, 0.3, -0.12, 0.15, -0.12, 0);
        cairo_curve_to(cr, -0.12, -0.15, -0.6, -0.3, -0.65, -0.78);
        cairo_close_path(cr);
        return false;
    case ICON_CHECK:
        *pLine = 0.32;
        // An open line: the true returned below makes PaintIcon stroke it with *pLine, where a
        // fill would close it into a triangle.
        cairo_move_to(cr, -0.7, 0.0);
        cairo_line_to(cr, -0.2, 0.5);
        cairo_line_to(cr, 0.72, -0.55);
        return true;
    case ICON_CROSS:
        *pLine = 0.32;
        cairo_move_to(cr, -0.6, -0.6);
        cairo_line_to(cr, 0.6, 0.6);
        cairo_move_to(cr, 0.6, -0.6);
        cairo_line_to(cr, -0.6, 0.6);
        return true;
    case ICON_ARROW_RIGHT:
    case ICON_ARROW_LEFT:
    {
        // Multiplying each x by -1 mirrors the right arrow into the left one.
        double s = eIcon == ICON_ARROW_RIGHT ? 1 : -1;
        cairo_move_to(cr, s * -0.75, -0.28);
        cairo_line_to(cr, s * 0.05, -0.28);
        cairo_line_to(cr, s * 0.05, -0.7);
        cairo_line_to(cr, s * 0.8, 0);
        cairo_line_to(cr, s * 0.05, 0.7);
        cairo_line_to(cr, s * 0.05, 0.28);
        cairo_line_to(cr, s * -0.75, 0.28);
        cairo_close_path(cr);
        return false;
    }
    case ICON_PENCIL:
        cairo_save(cr);
        // Drawn lying flat with its tip at x = 0.95, then turned by -45 degrees, which sends the
        // tip to the upper right, near (0.67, -0.67).
        cairo_rotate(cr, -M_PI / 4);
        cairo_move_to(cr, -0.95, -0.22);
        cairo_line_to(cr, 0.55, -0.22);
        cairo_line_to(cr, 0.95, 0);
        cairo_line_to(cr, 0.55, 0.22);
        cairo_line_to(cr, -0.95, 0.22);
        cairo_close_path(cr);
        cairo_restore(cr);
        return false;
    case ICON_PERSON:
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, -0.42, 0.38, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_move_to(cr, -0.78, 0.92);
        cairo_curve_to(cr, -0.78, 0.2, -0.4, 0.02, 0, 0.02);
        cairo_curve_to(cr, 0.4, 0.02, 0.78, 0.2, 0.78, 0.92);
        cairo_close_path(cr);
        return false;
    case ICON_HEART:
        cairo_move_to(cr, 0, 0.85);
        cairo_curve_to(cr, -0.4, 0.5, -1.0, 0.1, -0.9, -0.35);
        cairo_curve_to(cr, -0.8, -0.85, -0.15, -0.9, 0, -0.4);
        cairo_curve_to(cr, 0.15, -0.9, 0.8, -0.85, 0.9, -0.35);
        cairo_curve_to(cr, 1.0, 0.1, 0.4, 0.5, 0, 0.85);
        cairo_close_path(cr);
        return false;
    case ICON_CHAT:
        RoundedRect(cr, -0.9, -0.75, 1.8, 1.2, 0.4);
        cairo_move_to(cr, -0.45, 0.35);
        cairo_line_to(cr, -0.6, 0.9);
        cairo_line_to(cr, 0.05, 0.4);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return false;
    case ICON_GIFT:
        // The lid ends at -0.3 + 0.4 = 0.1 and the box starts at 0.15; the fill leaves that slit,
        // so the outline colour shows through it.
        cairo_rectangle(cr, -0.8, -0.3, 1.6, 0.4);
        cairo_rectangle(cr, -0.68, 0.15, 1.36, 0.8);
        cairo_new_sub_path(cr);
        cairo_arc(cr, -0.3, -0.52, 0.26, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.3, -0.52, 0.26, 0, 2 * M_PI);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return false;
    case ICON_EYE:
        cairo_move_to(cr, -0.95, 0);
        cairo_curve_to(cr, -0.5, -0.7, 0.5, -0.7, 0.95, 0);
        cairo_curve_to(cr, 0.5, 0.7, -0.5, 0.7, -0.95, 0);
        cairo_close_path(cr);
        cairo_new_sub_path(cr);
        // Against the clockwise eye shape this cuts a hole of radius 0.34, and the clockwise
        // circle after it fills the pupil again: windings 1, 0, 1 from outside in.
        cairo_arc_negative(cr, 0, 0, 0.34, 2 * M_PI, 0);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 0.17, 0, 2 * M_PI);
        return false;
    case ICON_BULB:
        cairo_new_sub_path(cr);
        // Sweeps 252 degrees over the top, leaving the lowest 108 open for the lines that narrow
        // to the neck.
        cairo_arc(cr, 0, -0.3, 0.6, M_PI * 0.8, M_PI * 2.2);
        cairo_line_to(cr, 0.28, 0.45);
        cairo_line_to(cr, -0.28, 0.45);
        cairo_close_path(cr);
        RoundedRect(cr, -0.3, 0.55, 0.6, 0.16, 0.06);
        RoundedRect(cr, -0.24, 0.78, 0.48, 0.16, 0.06);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return false;
    case ICON_SKIP:
        cairo_move_to(cr, -0.9, -0.65);
        cairo_line_to(cr, 0.0, 0);
        cairo_line_to(cr, -0.9, 0.65);
        cairo_close_path(cr);
        cairo_move_to(cr, -0.1, -0.65);
        cairo_line_to(cr, 0.8, 0);
        cairo_line_to(cr, -0.1, 0.65);
        cairo_close_path(cr);
        // The bar covers the second triangle's tip, just as that triangle's base covers the first
        // tip. All three turn clockwise, so the overlaps stay filled.
        cairo_rectangle(cr, 0.72, -0.65, 0.2, 1.3);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return false;
    case ICON_SHUFFLE:
        *pLine = 0.2;
        cairo_move_to(cr, -0.85, -0.5);
        cairo_curve_to(cr, 0.0, -0.5, 0.0, 0.5, 0.6, 0.5);
        cairo_move_to(cr, -0.85, 0.5);
        cairo_curve_to(cr, 0.0, 0.5, 0.0, -0.5, 0.6, -0.5);
        cairo_move_to(cr, 0.42, -0.78);
        cairo_line_to(cr, 0.8, -0.5);
        cairo_line_to(cr, 0.42, -0.22);
        cairo_move_to(cr, 0.42, 0.22);
        cairo_line_to(cr, 0.8, 0.5);
        cairo_line_to(cr, 0.42, 0.78);
        return true;
    case ICON_ROTATE:
        *pLine = 0.22;
        cairo_arc(cr, 0, 0.05, 0.65, -M_PI * 0.35, M_PI * 1.25);
        cairo_move_to(cr, 0.15, -0.85);
        cairo_line_to(cr, 0.55, -0.5);
        cairo_line_to(cr, 0.05, -0.3);
        return true;
    case ICON_FLIP:
        cairo_move_to(cr, -0.12, -0.85);
        cairo_line_to(cr, -0.12, 0.85);
        cairo_line_to(cr, -0.95, 0.85);
        cairo_close_path(cr);
        cairo_move_to(cr, 0.12, -0.85);
        cairo_line_to(cr, 0.95, 0.85);
        cairo_line_to(cr, 0.12, 0.85);
        cairo_close_path(cr);
        return false;
    case ICON_SWAP:
        // Two arrows, one over the other, pointing opposite ways.
        for (int k = 0; k < 2; k++)
        {
            // The second arrow is the first with its x values negated and placed below, so it
            // points left.
            double d = k == 0 ? 1 : -1, y = k == 0 ? -0.38 : 0.38;
            cairo_new_sub_path(cr);
            cairo_move_to(cr, -0.85 * d, y - 0.14);
            cairo_line_to(cr, 0.2 * d, y - 0.14);
            cairo_line_to(cr, 0.2 * d, y - 0.42);
            cairo_line_to(cr, 0.9 * d, y);
            cairo_line_to(cr, 0.2 * d, y + 0.42);
            cairo_line_to(cr, 0.2 * d, y + 0.14);
            cairo_line_to(cr, -0.85 * d, y + 0.14);
            cairo_close_path(cr);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return false;
    case ICON_SLIDE:
        RoundedRect(cr, -0.85, -0.85, 0.75, 0.75, 0.12);
        RoundedRect(cr, 0.1, -0.85, 0.75, 0.75, 0.12);
        RoundedRect(cr, -0.85, 0.1, 0.75, 0.75, 0.12);
        // The arrow takes the place of the fourth tile and points left.
        cairo_move_to(cr, 0.05, 0.48);
        cairo_line_to(cr, 0.45, 0.08);
        cairo_line_to(cr, 0.45, 0.3);
        cairo_line_to(cr, 0.9, 0.3);
        cairo_line_to(cr, 0.9, 0.66);
        cairo_line_to(cr, 0.45, 0.66);
        cairo_line_to(cr, 0.45, 0.88);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return false;
    case ICON_SCROLL:
        RoundedRect(cr, -0.62, -0.8, 1.24, 1.6, 0.15);
        // Lines of writing cut out of the sheet.
        for (int i = 0; i < 4; i++)
        {
            // The rows start at -0.5, -0.18, 0.14 and 0.46; the last is shorter, like the end of a
            // paragraph, and its lower edge at 0.59 is still within the sheet.
            double y = -0.5 + i * 0.32;
            double w = (i == 3) ? 0.5 : 0.84;
            cairo_new_sub_path(cr);
            cairo_move_to(cr, -0.42, y);
            cairo_line_to(cr, -0.42, y + 0.13);
            cairo_line_to(cr, -0.42 + w, y + 0.13);
            cairo_line_to(cr, -0.42 + w, y);
            cairo_close_path(cr);
        }
        // A row inside the sheet is crossed twice and so left empty. PaintIcon's restore puts the
        // earlier fill rule back.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        return false;
    case ICON_QUESTION:
        *pLine = 0.26;
        cairo_arc(cr, 0, -0.35, 0.45, M_PI * 1.05, M_PI * 2.35);
        cairo_curve_to(cr, 0.0, 0.05, 0.0, 0.1, 0.0, 0.3);
        // A line of only 0.02, which the round caps set by PaintIcon swell into a dot as wide as
        // the stroke.
        cairo_move_to(cr, 0.0, 0.72);
        cairo_line_to(cr, 0.0, 0.74);
        return true;
    case ICON_MONITOR:
        RoundedRect(cr, -0.92, -0.8, 1.84, 1.2, 0.12);
        cairo_new_sub_path(cr);
        cairo_move_to(cr, -0.75, -0.63);
        cairo_line_to(cr, -0.75, 0.23);
        cairo_line_to(cr, 0.75, 0.23);
        cairo_line_to(cr, 0.75, -0.63);
        cairo_close_path(cr);
        // The stand starts at 0.4, where the casing ends, and stops at 0.7, where the foot begins.
        // Under the even-odd rule these parts may touch but not overlap, or holes would appear.
        cairo_rectangle(cr, -0.14, 0.4, 0.28, 0.3);
        RoundedRect(cr, -0.5, 0.7, 1.0, 0.16, 0.06);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        return false;
    case ICON_KEY:
        cairo_new_sub_path(cr);
        cairo_arc(cr, -0.45, 0, 0.42, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, -0.45, 0, 0.18, 2 * M_PI, 0);
        // The shaft starts inside the ring's band, between the hole's edge at -0.27 and the outer
        // edge at -0.03, so it joins the ring without entering the hole.
        cairo_rectangle(cr, -0.1, -0.1, 1.0, 0.2);
        cairo_rectangle(cr, 0.55, 0.05, 0.14, 0.3);
        cairo_rectangle(cr, 0.78, 0.05, 0.14, 0.22);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return false;
    }
    return false;
}

// Draws the icon three times, back to front: a shadow 6% of size lower, the outline, then the
// shaded fill. Icons span about -1 to 1, so size is half the width: 20 gives an icon about 40
// wide.
void PaintIcon(cairo_t* cr, EIcon eIcon, double cx, double cy, double size, const SColor& fill, const SColor& outline)
{
    for (int pass = 0; pass < 3; pass++)
    {
        cairo_save(cr);
        double dy = pass == 0 ? size * 0.06 : 0;
        cairo_translate(cr, cx, cy + dy);
        // Line widths below are in icon units too, because Cairo scales the pen with this matrix:
        // 0.14 at size 50 is 7.
        cairo_scale(cr, size, size);
        // Some icons begin with a bare cairo_arc, which would be joined to any path left over by
        // the caller.
        cairo_new_path(cr);
        double line = 0;
        // Built anew in each pass, since painting uses the path up and the shadow needs it lower.
        bool bStroke = BuildIcon(cr, eIcon, &line);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (pass == 0)
        {
            SetColor(cr, {0, 0, 0, 0.35});
            if (bStroke)
            {
                cairo_set_line_width(cr, line + 0.16);
                cairo_stroke(cr);
            }
            else
            {
                cairo_set_line_width(cr, 0.16);
                cairo_fill_preserve(cr);
                cairo_stroke(cr);
            }
        }
        else if (pass == 1)
        {
            SetColor(cr, outline);
            // The stroke straddles the edge and the last pass covers its inner part, so 0.07 of
            // outline shows on each side: for a line icon of 0.22, (0.36 - 0.22) / 2.
            cairo_set_line_width(cr, bStroke ? line + 0.14 : 0.14);
            cairo_stroke(cr);
        }
        else
        {
            cairo_pattern_t* p = cairo_pattern_create_linear(0, -1, 0, 1);
            AddStop(p, 0, Lighten(fill, 0.3));
            AddStop(p, 1, Darken(fill, 0.12));
            cairo_set_source(cr, p);
            if (bStroke)
            {
                cairo_set_line_width(cr, line);
                cairo_stroke(cr);
            }
            else
            {
                cairo_fill(cr);
            }
            cairo_pattern_destroy(p);
        }
        cairo_restore(cr);
    }
}

// The two arrays run in parallel, each Cairo face wrapping the FreeType face at the same index. A
// null entry tells FreeFonts that there is nothing to release.
static FT_Library s_ftLibrary = nullptr;
static cairo_font_face_t* s_apFaces[3] = {};
static FT_Face s_aFtFaces[3] = {};

// On failure, whatever was opened before stays in the statics for FreeFonts to release. A second
// call without FreeFonts in between would overwrite the handles held.
bool LoadFonts()
{
    // fonts-dejavu-core (Sans Bold, Serif Bold) and fonts-dejavu-extra (Serif Italic).
    static const char* s_apszFiles[3] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
    };
    if (FT_Init_FreeType(&s_ftLibrary) != 0)
        return false;
    for (int i = 0; i < 3; i++)
    {
        const char* pszFile = s_apszFiles[i];
        if (FT_New_Face(s_ftLibrary, pszFile, 0, &s_aFtFaces[i]) != 0)
        {
            fprintf(stderr, "cannot load font \"%s\"\n", pszFile);
            return false;
        }
        // Cairo does not take over the FreeType face, which has to stay open as long as the Cairo
        // face is used.
        s_apFaces[i] = cairo_ft_font_face_create_for_ft_face(s_aFtFaces[i], 0);
    }
    return true;
}

// Works after a full, partial or failed load, and again when already empty, because entries are
// tested and then set to null.
void FreeFonts()
{
    for (int i = 0; i < 3; i++)
    {
        if (s_apFaces[i])
            cairo_font_face_destroy(s_apFaces[i]);
        // The wrapper goes before the face it wraps, and the library last, since closing it would
        // destroy the faces still open.
        if (s_aFtFaces[i])
            FT_Done_Face(s_aFtFaces[i]);
        s_apFaces[i] = nullptr;
        s_aFtFaces[i] = nullptr;
    }
    if (s_ftLibrary)
        FT_Done_FreeType(s_ftLibrary);
    s_ftLibrary = nullptr;
}

// eFont indexes the three faces directly, with no range check, and LoadFonts must have succeeded
// for the chosen face to be there.
void SetFont(cairo_t* cr, EFont eFont, double size)
{
    cairo_set_font_face(cr, s_apFaces[eFont]);
    cairo_set_font_size(cr, size);
}

// Measures with the font now set in the context, so SetFont comes first. The advance counts spaces
// at the ends, which the inked width would leave out.
double TextWidth(cairo_t* cr, const char* pszText)
{
    cairo_text_extents_t ext;
    cairo_text_extents(cr, pszText, &ext);
    return ext.x_advance;
}

static void CentredTextPath(cairo_t* cr, const char* pszText, double cx, double cy)
{
    cairo_text_extents_t ext;
    cairo_text_extents(cr, pszText, &ext);
    cairo_font_extents_t fext;
    cairo_font_extents(cr, &fext);
    // Uses the font's height rather than the string's, so words with and without descenders share
    // a baseline. With ascent 30 and descent 10 the baseline is 10 below cy, and the line spans 20
    // either side.
    double y = cy + (fext.ascent - fext.descent) / 2;
    cairo_move_to(cr, cx - ext.x_advance / 2, y);
    cairo_text_path(cr, pszText);
}

namespace
{
// The picture now being drawn, and the pairs of picture and string noted so far.
std::string s_strLetteringOf;
std::vector<std::pair<std::string, std::string>> s_lettering;

void NoteLettering(const char* pszText)
{
    // Nothing is noted while no picture is named. Repeated strings are kept, in drawing order.
    if (!s_strLetteringOf.empty())
        s_lettering.emplace_back(s_strLetteringOf, pszText);
}
} // namespace

void NoteLetteringOf(const std::string& strPicture)
{
    // Applies to all text drawn until the next call; an empty name stops the noting.
    s_strLetteringOf = strPicture;
}

// Refers to the live list: text drawn later can add to it and invalidate iterators or element
// references taken from it.
const std::vector<std::pair<std::string, std::string>>& NotedLettering()
{
    return s_lettering;
}

void FancyText(cairo_t* cr, const char* pszText, double cx, double cy, EFont eFont, double size, const SColor& fill,
               const SColor& outline, double outlineWidth)
{
    NoteLettering(pszText);
    cairo_save(cr);
    SetFont(cr, eFont, size);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_new_path(cr);
    // The shadow goes down first, lower by 6% of the size: 3 units for size 50.
    CentredTextPath(cr, pszText, cx, cy + size * 0.06);
    SetColor(cr, {0, 0, 0, 0.4});
    // Half of a stroke falls inside the letters, where the fill hides it, so twice the width
    // leaves outlineWidth visible around them.
    cairo_set_line_width(cr, outlineWidth * 2);
    cairo_stroke(cr);
    cairo_new_path(cr);
    CentredTextPath(cr, pszText, cx, cy);
    SetColor(cr, outline);
    cairo_set_line_width(cr, outlineWidth * 2);
    // Keeps the letters' path, which Gradient then fills over the inner half of the outline.
    cairo_stroke_preserve(cr);
    Gradient(cr, 0, cy - size * 0.5, 0, cy + size * 0.5, Lighten(fill, 0.35), Darken(fill, 0.1));
    cairo_restore(cr);
}

void PlainText(cairo_t* cr, const char* pszText, double cx, double cy, EFont eFont, double size, const SColor& fill)
{
    NoteLettering(pszText);
    cairo_save(cr);
    SetFont(cr, eFont, size);
    // Drops any path the caller left, which would otherwise be filled along with the letters.
    cairo_new_path(cr);
    CentredTextPath(cr, pszText, cx, cy);
    SetColor(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The state must not be 0, because shifts and exclusive ors would keep it 0 for good. The same
// starting state gives the same sequence, so pictures come out alike on each run.
double CArtRandom::Next()
{
    // xorshift32: small and the same everywhere.
    m_dwState ^= m_dwState << 13;
    m_dwState ^= m_dwState >> 17;
    m_dwState ^= m_dwState << 5;
    // The upper 24 bits over 2^24 give a value from 0 up to but not including 1. From state 1 the
    // steps give 8193, 8193 and 270369; shifted right by 8 that is 1056, or about 0.00006.
    return (m_dwState >> 8) / 16777216.0;
}
