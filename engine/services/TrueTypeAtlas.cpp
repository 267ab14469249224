// CTrueTypeAtlas: FreeType rendering of a glyph atlas, 10-texel margins, rows of cells on shared baselines.
#include "engine/services/TrueTypeAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/core/FileStream.h"

namespace
{
// Largest font file read into memory.
constexpr DWORD MAX_FONT_BYTES = 64u << 20;
// Largest atlas height.
constexpr DWORD MAX_ATLAS_HEIGHT = 8192;

// The class keeps its FreeType handles as void*, so its header needs no FreeType include. Null
// passes through as a null face.
FT_Face Face(void* p)
{
    return static_cast<FT_Face>(p);
}

// Covers codes 0 to 31, 127 and 128 to 159.
bool IsControl(DWORD c)
{
    return c < 32 || (c >= 0x7F && c <= 0x9F);
}

// Loads and renders a glyph into the face's slot. An outline that no cell can hold (wider than the atlas, or taller
// than the 255 texels of a row's T + D) is refused before FreeType renders it, since its bitmap would take as much
// memory as the face's data asks for.
bool RenderGlyph(FT_Face face, FT_UInt uGlyph)
{
    if (FT_Load_Glyph(face, uGlyph, FT_LOAD_DEFAULT))
        return false;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    // Glyph metrics are in 1/64 pixel, hence the shift by 6: a width of 1,280 is 20 pixels.
    if (m.width < 0 || m.height < 0 || (m.width >> 6) > static_cast<FT_Pos>(TTF_ATLAS_WIDTH) || (m.height >> 6) > 255)
        return false;
    return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}
} // namespace

CTrueTypeAtlas::~CTrueTypeAtlas()
{
    Close();
}

// The face goes before the library that owns it. m_vFontData is deliberately left alone, since
// OpenFile fills it and then calls Open, which closes again. Nulling the handles makes repeated
// calls harmless.
void CTrueTypeAtlas::Close()
{
    if (m_pFace)
        FT_Done_Face(Face(m_pFace));
    if (m_pLibrary)
        FT_Done_FreeType(static_cast<FT_Library>(m_pLibrary));
    m_pFace = nullptr;
    m_pLibrary = nullptr;
}

HRESULT CTrueTypeAtlas::Open(const void* pData, DWORD dwSize)
{
    // The old face still reads from m_vFontData, so it must end before that buffer is replaced.
    Close();
    if (!pData || dwSize == 0)
        return RESULT_FAILED;
    const BYTE* p = static_cast<const BYTE*>(pData);
    // OpenFile passes the buffer's own data, which must not be assigned onto itself.
    if (p != m_vFontData.data())
        m_vFontData.assign(p, p + dwSize);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library))
        return RESULT_FAILED;
    m_pLibrary = library;
    FT_Face face = nullptr;
    // FreeType does not copy the memory, so m_vFontData has to stay unchanged for as long as the
    // face is open.
    if (FT_New_Memory_Face(library, m_vFontData.data(), static_cast<FT_Long>(m_vFontData.size()), 0, &face))
    {
        Close();
        return RESULT_FAILED;
    }
    m_pFace = face;
    // SetCharSize divides by the height of the bounding box, so it must be above 0.
    if (!FT_IS_SCALABLE(face) || !FT_HAS_HORIZONTAL(face) || face->units_per_EM == 0 ||
        face->bbox.yMax <= face->bbox.yMin)
    {
        Close();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT CTrueTypeAtlas::OpenFile(const WCHAR* pszPath)
{
    Close();
    CFileStream stream(STREAM_READ, pszPath);
    if (!pszPath || stream.Open() < 0)
        return RESULT_FAILED;
    std::vector<BYTE> data;
    bool bOk = stream.Seek(0, STREAM_SEEK_END);
    const LONG iSize = bOk ? stream.Tell() : -1;
    // Accepts 1 byte up to MAX_FONT_BYTES; a failed Seek or Tell arrives here as a negative size.
    bOk = iSize > 0 && static_cast<DWORD>(iSize) <= MAX_FONT_BYTES && stream.Seek(0, STREAM_SEEK_SET);
    if (bOk)
    {
        data.resize(static_cast<size_t>(iSize));
        bOk = stream.Read(data.data(), 1, static_cast<DWORD>(iSize));
    }
    stream.Close();
    if (!bOk)
        return RESULT_FAILED;
    m_vFontData = std::move(data);
    return Open(m_vFontData.data(), static_cast<DWORD>(m_vFontData.size()));
}

// Estimates the size from the font units, then steps up to the target and back down until the box
// no longer exceeds it. With 2,048 units per EM, a box of 2,400 and byCharSize 32 the target is
// 2,048: the estimate 27 gives 2,025, 28 gives 2,100, and 27 is kept.
HRESULT CTrueTypeAtlas::SetCharSize(BYTE byCharSize)
{
    FT_Face face = Face(m_pFace);
    if (!face || byCharSize == 0)
        return RESULT_FAILED;
    const FT_Long h = face->bbox.yMax - face->bbox.yMin;
    const FT_Long target = 64 * static_cast<FT_Long>(byCharSize);
    FT_Long size = static_cast<FT_Long>(byCharSize) * face->units_per_EM / h;
    if (size < 1)
        size = 1;
    // Each call also sets the face to that size, so the last call decides the size Layout and
    // Render work with. A failure gives -1, which ends both loops.
    auto height = [&](FT_Long s) -> FT_Long
    {
        if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(s), static_cast<FT_UInt>(s)))
            return -1;
        return FT_MulFix(h, face->size->metrics.y_scale);
    };
    FT_Long v = height(size);
    while (v >= 0 && v < target && size < 4096)
        v = height(++size);
    while (v > target && size > 1)
        v = height(--size);
    return v < 0 ? RESULT_FAILED : RESULT_OK;
}

// Needs a size from SetCharSize first. The size must then stay the same until Render, which relies
// on the cells and row metrics found here.
HRESULT CTrueTypeAtlas::Layout(DWORD dwFirstCode, bool bSkipAbsent)
{
    FT_Face face = Face(m_pFace);
    if (!face)
        return RESULT_FAILED;
    m_dwFirstCode = dwFirstCode;
    m_vCells.assign(TTF_ATLAS_GLYPHS, 0);
    long iAscent = 0, iDescent = 0;
    DWORD x = TTF_ATLAS_MARGIN, nRows = 1;
    for (DWORD k = 0; k < TTF_ATLAS_GLYPHS; ++k)
    {
        const DWORD c = dwFirstCode + k;
        const FT_UInt uGlyph = FT_Get_Char_Index(face, c);
        if (bSkipAbsent && (IsControl(c) || uGlyph == 0))
            continue;
        // The bitmap is needed already in this pass, because bitmap_top and rows give the extent
        // above and below the baseline.
        if (!RenderGlyph(face, uGlyph))
            return RESULT_FAILED;
        const FT_GlyphSlot g = face->glyph;
        const long iAdvance = g->advance.x >> 6;
        // Cell widths are kept in 8 bits.
        if (iAdvance < 0 || iAdvance + TTF_ATLAS_MARGIN > 255)
            return RESULT_FAILED;
        m_vCells[k] = static_cast<BYTE>(iAdvance + TTF_ATLAS_MARGIN);
        if (g->bitmap_top > iAscent)
            iAscent = g->bitmap_top;
        // A bitmap of 20 rows with its top 15 above the baseline reaches 5 below it.
        const long iBelow = static_cast<long>(g->bitmap.rows) - g->bitmap_top;
        if (iBelow > iDescent)
            iDescent = iBelow;
        // Render repeats this wrap test, and the two must agree. With cells of 30 texels, 33 fit
        // from x = 10 up to 1,000; the next would end at 1,030 and starts a new row.
        if (x + m_vCells[k] > TTF_ATLAS_WIDTH)
        {
            ++nRows;
            x = TTF_ATLAS_MARGIN;
        }
        x += m_vCells[k];
    }
    if (iAscent + iDescent > 255)
        return RESULT_FAILED;
    m_dwAscent = static_cast<DWORD>(iAscent);
    m_dwDescent = static_cast<DWORD>(iDescent);
    m_dwRows = nRows;
    // T = 24, D = 8 and 5 rows need 42 * 5 + 10 = 220 texels, which the doubling below rounds up
    // to 256.
    const DWORD dwNeeded = (m_dwAscent + m_dwDescent + TTF_ATLAS_MARGIN) * nRows + TTF_ATLAS_MARGIN;
    DWORD dwHeight = 16;
    while (dwHeight < dwNeeded)
        dwHeight <<= 1;
    if (dwHeight > MAX_ATLAS_HEIGHT)
        return RESULT_FAILED;
    m_dwHeight = dwHeight;
    m_vAtlas.assign(static_cast<size_t>(TTF_ATLAS_WIDTH) * dwHeight, 0);
    return RESULT_OK;
}

HRESULT CTrueTypeAtlas::Render(BYTE bySpace, SGlyphRect* pRects)
{
    FT_Face face = Face(m_pFace);
    if (!face || m_vCells.size() != TTF_ATLAS_GLYPHS || m_dwHeight == 0)
        return RESULT_FAILED;
    const long T = static_cast<long>(m_dwAscent), D = static_cast<long>(m_dwDescent);
    const long L = T + D + TTF_ATLAS_MARGIN;
    const float fW = static_cast<float>(TTF_ATLAS_WIDTH), fH = static_cast<float>(m_dwHeight);
    // b is the baseline of the current row, counted from the picture's top.
    long x = TTF_ATLAS_MARGIN, b = T + TTF_ATLAS_MARGIN;
    for (DWORD k = 0; k < TTF_ATLAS_GLYPHS; ++k)
    {
        pRects[k] = SGlyphRect{0, 0, 0, 0};
        const DWORD dwCell = m_vCells[k];
        if (dwCell == 0)
            continue;
        if (x + static_cast<long>(dwCell) > static_cast<long>(TTF_ATLAS_WIDTH))
        {
            x = TTF_ATLAS_MARGIN;
            b += L;
        }
        const FT_UInt uGlyph = FT_Get_Char_Index(face, m_dwFirstCode + k);
        if (!RenderGlyph(face, uGlyph))
            return RESULT_FAILED;
        const FT_GlyphSlot g = face->glyph;
        const long iAdvance = static_cast<long>(dwCell) - TTF_ATLAS_MARGIN;
        pRects[k].fLeft = static_cast<float>(x) / fW;
        pRects[k].fTop = static_cast<float>(b - T) / fH;
        // The margin is taken out of the cell again and bySpace added: at x = 10 an advance of 20
        // and a bySpace of 2 end at 32 / 1,024.
        pRects[k].fRight = static_cast<float>(x + iAdvance + bySpace) / fW;
        pRects[k].fBottom = pRects[k].fTop + static_cast<float>(T + D) / fH;
        const FT_Bitmap& bm = g->bitmap;
        // A glyph without a bitmap, such as a space, keeps its rectangle but writes no texels.
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer && bm.pitch >= static_cast<int>(bm.width))
        {
            for (long i = 0; i < static_cast<long>(bm.rows); ++i)
            {
                const long y = b - g->bitmap_top + i;
                if (y < 0 || y >= static_cast<long>(m_dwHeight))
                    continue;
                const BYTE* pSource = bm.buffer + i * bm.pitch;
                // Rows are stored bottom first, while y counts from the top: with H = 256, y = 10
                // goes to row 245.
                BYTE* pRow = m_vAtlas.data() + static_cast<size_t>(m_dwHeight - 1 - y) * TTF_ATLAS_WIDTH;
                for (long j = 0; j < static_cast<long>(bm.width); ++j)
                {
                    const long col = x + g->bitmap_left + j;
                    // bitmap_left can be negative, so columns are clipped to the atlas.
                    if (col >= 0 && col < static_cast<long>(TTF_ATLAS_WIDTH))
                        pRow[col] = pSource[j];
                }
            }
        }
        x += static_cast<long>(dwCell);
    }
    return RESULT_OK;
}
