// The ".charset" writer, field by field, little-endian.
#include "engine/services/CharsetWriter.h"

#include <cstring>

namespace
{
void PutDword(std::vector<BYTE>* pOut, DWORD dw)
{
    for (int i = 0; i < 4; ++i)
        pOut->push_back(static_cast<BYTE>(dw >> (8 * i)));
}

void PutFloat(std::vector<BYTE>* pOut, FLOAT f)
{
    DWORD dw;
    std::memcpy(&dw, &f, 4);
    PutDword(pOut, dw);
}
} // namespace

void BuildCharsetFile(const std::vector<SCharsetPageSource>& pages, DWORD nPictures, std::vector<BYTE>* pOut)
{
    pOut->clear();
    pOut->push_back(static_cast<BYTE>(CHARSET_VERSION));
    pOut->push_back(static_cast<BYTE>(CHARSET_VERSION >> 8));
    PutDword(pOut, static_cast<DWORD>(pages.size()));
    PutDword(pOut, nPictures);
    for (const SCharsetPageSource& page : pages)
    {
        PutDword(pOut, page.dwScriptMask);
        PutDword(pOut, page.dwReserved);
        PutDword(pOut, static_cast<DWORD>(page.vRemap.size()));
        for (WORD w : page.vRemap)
        {
            pOut->push_back(static_cast<BYTE>(w));
            pOut->push_back(static_cast<BYTE>(w >> 8));
        }
    }
    for (const SCharsetPageSource& page : pages)
        for (const SGlyphRect& g : page.aGlyphs)
        {
            PutFloat(pOut, g.fLeft);
            PutFloat(pOut, g.fTop);
            PutFloat(pOut, g.fRight);
            PutFloat(pOut, g.fBottom);
        }
    for (const SCharsetPageSource& page : pages)
    {
        pOut->push_back(page.byReferenceSize);
        pOut->push_back(0);
        pOut->push_back(0);
        pOut->push_back(0);
        PutFloat(pOut, page.fTextureWidth);
        PutFloat(pOut, page.fTextureHeight);
    }
}
