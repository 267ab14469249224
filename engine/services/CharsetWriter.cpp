// The ".charset" writer, field by field, little-endian.
#include "engine/services/CharsetWriter.h"

#include "engine/core/Fields.h"

// Flattens the pages into one byte vector, dropping what it held. A ten-byte header is followed by
// three passes over the pages in the same order, so page k is entry k of each block.
void BuildCharsetFile(const std::vector<SCharsetPageSource>& pages, DWORD nPictures, std::vector<BYTE>* pOut)
{
    pOut->clear();
    pOut->push_back(static_cast<BYTE>(CHARSET_VERSION));
    pOut->push_back(static_cast<BYTE>(CHARSET_VERSION >> 8));
    AppendU32(pOut, static_cast<DWORD>(pages.size()));
    AppendU32(pOut, nPictures);
    for (const SCharsetPageSource& page : pages)
    {
        AppendU32(pOut, page.dwScriptMask);
        AppendU32(pOut, page.dwReserved);
        AppendU32(pOut, static_cast<DWORD>(page.vRemap.size()));
        for (WORD w : page.vRemap)
        {
            // Low byte first: the code 0x3042 is stored as 42 30.
            pOut->push_back(static_cast<BYTE>(w));
            pOut->push_back(static_cast<BYTE>(w >> 8));
        }
    }
    for (const SCharsetPageSource& page : pages)
        for (const SGlyphRect& g : page.aGlyphs)
        {
            AppendF32(pOut, g.fLeft);
            AppendF32(pOut, g.fTop);
            AppendF32(pOut, g.fRight);
            AppendF32(pOut, g.fBottom);
        }
    for (const SCharsetPageSource& page : pages)
    {
        // Three zero bytes pad the size byte to four, so an info record takes 12 bytes with its
        // two floats.
        pOut->push_back(page.byReferenceSize);
        pOut->push_back(0);
        pOut->push_back(0);
        pOut->push_back(0);
        AppendF32(pOut, page.fTextureWidth);
        AppendF32(pOut, page.fTextureHeight);
    }
}
