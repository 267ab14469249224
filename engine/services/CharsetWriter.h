// The ".charset" writer: version 6, page and picture counts, page records, glyph records, info records.
#pragma once

#include <vector>

#include "engine/services/TrueTypeAtlas.h"
#include "platform/win32/Types.h"

constexpr WORD CHARSET_VERSION = 6;

// One page of 256 codes as it is written.
struct SCharsetPageSource
{
    DWORD dwScriptMask = 0;
    DWORD dwReserved = 0;
    std::vector<WORD> vRemap;
    SGlyphRect aGlyphs[256] = {};
    BYTE byReferenceSize = 0;
    FLOAT fTextureWidth = 0;
    FLOAT fTextureHeight = 0;
};

// The file bytes of a charset of these pages and nPictures page pictures.
void BuildCharsetFile(const std::vector<SCharsetPageSource>& pages, DWORD nPictures, std::vector<BYTE>* pOut);
