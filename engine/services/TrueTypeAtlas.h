// CTrueTypeAtlas: lays out and renders 256 consecutive character codes of a TrueType face into an 8-bit atlas.
#pragma once

#include <vector>

#include "engine/core/Result.h"
#include "platform/win32/Types.h"

// One glyph's texture rectangle (0 to 1); all four 0 is an absent glyph.
struct SGlyphRect
{
    FLOAT fLeft, fTop, fRight, fBottom;
};

constexpr DWORD TTF_ATLAS_WIDTH = 1024;
constexpr DWORD TTF_ATLAS_MARGIN = 10;
constexpr DWORD TTF_ATLAS_GLYPHS = 256;

class CTrueTypeAtlas
{
public:
    CTrueTypeAtlas() = default;
    ~CTrueTypeAtlas();
    CTrueTypeAtlas(const CTrueTypeAtlas&) = delete;
    CTrueTypeAtlas& operator=(const CTrueTypeAtlas&) = delete;

    // Starts FreeType and opens face 0 of the font data (kept by the atlas); only a scalable face with
    // horizontal metrics is accepted.
    HRESULT Open(const void* pData, DWORD dwSize);
    // Reads a whole font file through the engine's file stream, then opens it.
    HRESULT OpenFile(const WCHAR* pszPath);
    // Finds the pixel size at which the face's bounding box is byCharSize pixels high.
    HRESULT SetCharSize(BYTE byCharSize);
    // First pass over the codes dwFirstCode to dwFirstCode + 255: cell widths, rows, ascent T, descent D and the
    // height H. With bSkipAbsent, control codes and codes the face lacks get no cell (and an absent glyph).
    // Fails when a cell or a row would not fit its 8 bits.
    HRESULT Layout(DWORD dwFirstCode, bool bSkipAbsent);
    // Second pass: renders each glyph into the atlas and gives its rectangle (right edge widened by bySpace
    // texels). pRects holds 256 entries.
    HRESULT Render(BYTE bySpace, SGlyphRect* pRects);
    // Ends the face and FreeType.
    void Close();

    DWORD m_dwHeight = 0;       // H, a power of two of at least 16
    DWORD m_dwAscent = 0;       // T
    DWORD m_dwDescent = 0;      // D
    DWORD m_dwRows = 0;         // rows of cells
    std::vector<BYTE> m_vAtlas; // 1,024 x H coverage bytes, the picture's bottom row first
    std::vector<BYTE> m_vCells; // per glyph: its cell width (advance + 10), 0 for no cell

private:
    void* m_pLibrary = nullptr; // FT_Library
    void* m_pFace = nullptr;    // FT_Face
    std::vector<BYTE> m_vFontData;
    DWORD m_dwFirstCode = 0;
};
