// datatool verbs on fonts: charset (a ".charset" and its page pictures rendered with FreeType) and glyph.
#include "tools/datatool/Verbs.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/services/CharsetWriter.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/TrueTypeAtlas.h"
#include "platform/win32/Utf.h"

namespace
{
// Pages of the Latin-script languages: Latin-1 and Latin Extended-A (French needs its ligatures).
constexpr DWORD CHARSET_PAGES = 2;
// Script bit of Latin: every language of the game that these pages serve has it.
constexpr DWORD SCRIPT_LATIN = 0x1;

// Accepts a decimal whole number only if the entire text is used up and the value lies in
// nMin..nMax: "12" passes, "12px" fails because strtol stops at the p. On failure *pValue keeps
// what the caller put there.
bool ParseSize(const char* psz, long nMin, long nMax, long* pValue)
{
    char* pEnd = nullptr;
    const long v = std::strtol(psz, &pEnd, 10);
    // Empty text needs its own test: strtol gives 0 with pEnd on the terminator, which would pass
    // as a SPACE of 0.
    if (!*psz || *pEnd || v < nMin || v > nMax)
        return false;
    *pValue = v;
    return true;
}

// Writes coverage as white RGBA with the coverage as alpha, the atlas's top row first.
bool WriteCoveragePng(const std::vector<BYTE>& atlas, DWORD dwHeight, const std::string& strPath)
{
    std::vector<BYTE> rgba(static_cast<size_t>(TTF_ATLAS_WIDTH) * dwHeight * 4);
    for (DWORD y = 0; y < dwHeight; ++y)
    {
        // The atlas keeps its bottom row first, so the rows are taken from the end: with a height
        // of 64, picture row 0 comes from atlas row 63.
        const BYTE* pSource = atlas.data() + static_cast<size_t>(dwHeight - 1 - y) * TTF_ATLAS_WIDTH;
        BYTE* pDest = rgba.data() + static_cast<size_t>(y) * TTF_ATLAS_WIDTH * 4;
        for (DWORD x = 0; x < TTF_ATLAS_WIDTH; ++x)
        {
            pDest[4 * x] = pDest[4 * x + 1] = pDest[4 * x + 2] = 255;
            pDest[4 * x + 3] = pSource[x];
        }
    }
    SSharedInfos infos{};
    C3DTextureRaw picture(&infos);
    const bool bOk = picture.InitFromPointer(static_cast<WORD>(TTF_ATLAS_WIDTH), static_cast<WORD>(dwHeight), 32,
                                             rgba.data()) >= 0 &&
                     picture.SaveToPng(Utf8ToUtf16(strPath).c_str()) >= 0;
    // The pixels belong to rgba, which frees them itself, so the picture must hold no pointer to
    // them when its destructor runs, whether or not the save worked.
    picture.m_pPixels = nullptr;
    return bOk;
}

// Each page is laid out, rendered and saved as a picture in turn, and the charset file is written
// last, from the glyph records of all the pages. A failure returns at once, so pictures of earlier
// pages can remain on disk without a charset file.
int FontCharset(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 4, 4, "font charset", "TTF PIXELS OUT.charset PAGES"))
        return 2;
    long iPixels = 0;
    // The upper limit is 255 because the size is handed on as a BYTE, here and in the page
    // records.
    if (!ParseSize(argv[1], 1, 255, &iPixels))
        return DatatoolFail("PIXELS must be a whole number from 1 to 255");
    CTrueTypeAtlas atlas;
    if (atlas.OpenFile(Utf8ToUtf16(argv[0]).c_str()) < 0)
        return DatatoolFail(std::string("cannot open ") + argv[0] + " as a scalable TrueType face");
    if (atlas.SetCharSize(static_cast<BYTE>(iPixels)) < 0)
        return DatatoolFail("cannot set the character size");
    std::vector<SCharsetPageSource> pages(CHARSET_PAGES);
    for (DWORD k = 0; k < CHARSET_PAGES; ++k)
    {
        // Page k starts at character 256 * k, so page 1 starts at 256. One atlas object serves all
        // the pages, so its height and pixels must be used before the next turn lays it out again.
        if (atlas.Layout(256 * k, true) < 0 || atlas.Render(0, pages[k].aGlyphs) < 0)
            return DatatoolFail("page " + std::to_string(k) + " does not fit its atlas at " + argv[1] + " pixels");
        pages[k].dwScriptMask = SCRIPT_LATIN;
        pages[k].byReferenceSize = static_cast<BYTE>(iPixels);
        pages[k].fTextureWidth = static_cast<FLOAT>(TTF_ATLAS_WIDTH);
        pages[k].fTextureHeight = static_cast<FLOAT>(atlas.m_dwHeight);
        // PAGES is a prefix, not a folder: "out/font" gives out/font.0.png and out/font.1.png.
        const std::string strPicture = std::string(argv[3]) + "." + std::to_string(k) + ".png";
        if (!WriteCoveragePng(atlas.m_vAtlas, atlas.m_dwHeight, strPicture))
            return DatatoolFail("cannot write " + strPicture);
    }
    std::vector<BYTE> bytes;
    BuildCharsetFile(pages, CHARSET_PAGES, &bytes);
    if (!DatatoolWriteFile(argv[2], bytes.data(), bytes.size()))
        return DatatoolFail(std::string("cannot write ") + argv[2]);
    return 0;
}
int FontGlyph(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 3, 3, "font glyph", "TTF PIXELS SPACE"))
        return 2;
    long iPixels = 0, iSpace = 0;
    // Both numbers are passed on as BYTEs, hence the limit of 255; SPACE may be 0, PIXELS may not.
    if (!ParseSize(argv[1], 1, 255, &iPixels) || !ParseSize(argv[2], 0, 255, &iSpace))
        return DatatoolFail("PIXELS must be a whole number from 1 to 255 and SPACE one from 0 to 255");
    SSharedInfos infos{};
    CQuarnelFont font(&infos);
    if (font.WriteFontGlyphFiles(Utf8ToUtf16(argv[0]).c_str(), static_cast<BYTE>(iPixels), static_cast<BYTE>(iSpace)) <
        0)
        return DatatoolFail(std::string("cannot write the glyph files of ") + argv[0]);
    return 0;
}
} // namespace

DATATOOL_VERB("font", "charset", "TTF PIXELS OUT.charset PAGES", FontCharset);
DATATOOL_VERB("font", "glyph", "TTF PIXELS SPACE", FontGlyph);
