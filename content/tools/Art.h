// Drawing helpers shared by the picture routines: palette, shapes, glossy buttons, icons and text.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SColor
{
    double r, g, b, a;
};

// Builds a colour from 0xRRGGBB and an alpha of 0 to 1.
SColor Rgb(uint32_t dwRgb, double a = 1.0);
SColor Mix(const SColor& c1, const SColor& c2, double t);
SColor Lighten(const SColor& c, double t);
SColor Darken(const SColor& c, double t);
SColor Grey(const SColor& c);
void SetColor(cairo_t* cr, const SColor& c);
void AddStop(cairo_pattern_t* p, double offset, const SColor& c);

// The house palette.
namespace Palette
{
extern const SColor Plum, PlumDark, PlumLight, Gold, GoldDark, GoldLight, Cream, Parchment, Ink, Teal, Green, Red, Blue,
    Orange, Violet, White, Black, Slate;
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void StarPath(cairo_t* cr, double cx, double cy, int nPoints, double rOuter, double rInner, double angle = 0.0);
void SoftDisc(cairo_t* cr, double cx, double cy, double r, const SColor& inner, const SColor& outer);
// Fills the current path with a linear gradient from a at (x0, y0) to b at (x1, y1); with bKeepPath the path stays
// (for an outline).
void Gradient(cairo_t* cr, double x0, double y0, double x1, double y1, const SColor& a, const SColor& b,
              bool bKeepPath = false);
// A disc of the colour: the colour, a whole circle, filled.
void FillCircle(cairo_t* cr, double cx, double cy, double r, const SColor& c);
// A polygon through the points x0, y0, x1, y1, ... (three at least), closed and filled with the colour.
template <typename... TCoords> void FillPolygon(cairo_t* cr, const SColor& c, TCoords... coords)
{
    static_assert(sizeof...(coords) >= 6 && sizeof...(coords) % 2 == 0, "x, y pairs of three points or more");
    const double a[] = {static_cast<double>(coords)...};
    cairo_move_to(cr, a[0], a[1]);
    for (size_t i = 2; i < sizeof...(coords); i += 2)
        cairo_line_to(cr, a[i], a[i + 1]);
    cairo_close_path(cr);
    SetColor(cr, c);
    cairo_fill(cr);
}
// Shades the current path as a cut gem of the colour: a radial gradient lightened by fLight at its top left, an
// edge of the width, then the facet's sparkle.
void ShadeGem(cairo_t* cr, double cx, double cy, double r, const SColor& c, double fLight, double fEdgeWidth);

// A round glossy button: shadow, gold rim, gradient face, highlight. Returns the face radius.
double GlossyDisc(cairo_t* cr, double cx, double cy, double r, const SColor& face, bool bDimmed = false);
// The same in a rounded square.
void GlossyBadge(cairo_t* cr, double x, double y, double w, double h, double radius, bool bRim = true);

// Icons are built in a box of -1..1 around the origin; PaintIcon scales and outlines them.
enum EIcon
{
    ICON_STAR,
    ICON_PAUSE,
    ICON_MAGNIFIER,
    ICON_ZOOM_IN,
    ICON_ZOOM_LOCKED,
    ICON_HOURGLASS,
    ICON_CHECK,
    ICON_CROSS,
    ICON_ARROW_RIGHT,
    ICON_ARROW_LEFT,
    ICON_PENCIL,
    ICON_PERSON,
    ICON_HEART,
    ICON_CHAT,
    ICON_GIFT,
    ICON_EYE,
    ICON_BULB,
    ICON_SKIP,
    ICON_SHUFFLE,
    ICON_ROTATE,
    ICON_FLIP,
    ICON_SWAP,
    ICON_SLIDE,
    ICON_SCROLL,
    ICON_QUESTION,
    ICON_MONITOR,
    ICON_KEY,
};
void PaintIcon(cairo_t* cr, EIcon eIcon, double cx, double cy, double size, const SColor& fill,
               const SColor& outline = Palette::Ink);

// Text with the house fonts (DejaVu, loaded from the Debian font files).
enum EFont
{
    FONT_SANS_BOLD,
    FONT_SERIF_BOLD,
    FONT_SERIF_ITALIC,
};
bool LoadFonts();
void FreeFonts();
void SetFont(cairo_t* cr, EFont eFont, double size);
// Draws text centred on (cx, cy) with an outline and a soft shadow.
void FancyText(cairo_t* cr, const char* pszText, double cx, double cy, EFont eFont, double size, const SColor& fill,
               const SColor& outline, double outlineWidth);
void PlainText(cairo_t* cr, const char* pszText, double cx, double cy, EFont eFont, double size, const SColor& fill);
// Width of a text in the current font.
double TextWidth(cairo_t* cr, const char* pszText);
// The lettering of the pictures: while a picture is named ("" stops it), every text that FancyText and PlainText
// draw is noted as {picture, text}, so that the build can list which words each picture carries.
void NoteLetteringOf(const std::string& strPicture);
const std::vector<std::pair<std::string, std::string>>& NotedLettering();

// A deterministic random source for the drawings (the same pictures at every build).
class CArtRandom
{
public:
    explicit CArtRandom(uint32_t dwSeed) : m_dwState(dwSeed ? dwSeed : 1) {}
    double Next();
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }

private:
    uint32_t m_dwState;
};
