// Fuzz target: the two font sources read from data: a TrueType face rendered into a font's glyph atlas
// (CQuarnelFont::MakeFontTTFFromAddress, at the character and space sizes of the input's first two bytes) and a
// bitmap font's grid description (MakeTextureFromAddress over one of the demo pack's font pictures). Each font then
// measures, wraps and draws a text on the memory renderer. The input's parts after the two bytes: the TrueType data,
// the grid description.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/ParamStatic.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/QuarnelFont.h"
#include "fuzz/support/FuzzWorld.h"
#include "game/HiddenObjectsWorld.h"

namespace
{
// Text, breaks and codes outside the 256 of a font.
const WCHAR kText[] = u"Hidden Objects: A-Z a-z 0-9 \u00e9\u00e8 \u0152 | !?\nSecond line\u0100\uFFFF";

void UseFont(CQuarnelFont* pFont)
{
    vec3 vSize;
    pFont->MeasureText(&vSize, kText, 30.0f, 30.0f);
    WCHAR szWrapped[128];
    pFont->WrapText(30.0f, 30.0f, kText, szWrapped, 128, 200, u' ', u"\u00ab", u"!?");
    const vec3 vAt = {100.0f, 100.0f, 0.0f};
    const float afPointer[2] = {120.0f, 110.0f};
    vec3 vOut;
    pFont->DrawText(&vOut, szWrapped, &vAt, FONT_SHADOW | FONT_CENTER_X, 0xFFFFFFFF, 30.0f, 30.0f, afPointer, nullptr,
                    0);
}
// A grid font held for the whole run, so that the grid fonts of the inputs find its picture by name instead of
// decoding it anew.
bool HoldGridPicture(CHiddenObjectsWorld* pWorld, const std::vector<uint8_t>& picture)
{
    static CQuarnelFont s_font(pWorld->m_pSharedInfos);
    return !picture.empty() && s_font.Create(FONT_CREATE_SCREEN, 1) >= 0 &&
           s_font.MakeTextureFromAddress(nullptr, picture.data(), DWORD(picture.size()), u"grid.png") >= 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CHiddenObjectsWorld* pWorld = FuzzWorld();
    static const std::vector<uint8_t> s_picture = ReadMainPackEntry(pWorld, u"fonts/EFFLB.desktop.0.png");
    static const bool s_bHeld = HoldGridPicture(pWorld, s_picture);
    if (nSize < 2 || !s_bHeld)
        return 0;
    const BYTE byCharSize = pData[0], bySpaceSize = pData[1];
    std::vector<std::vector<uint8_t>> parts = SplitFuzzInput(pData + 2, nSize - 2, 2);
    {
        CQuarnelFont font(pWorld->m_pSharedInfos);
        if (font.Create(FONT_CREATE_SCREEN, 256) >= 0 &&
            font.MakeFontTTFFromAddress(u"face.ttf", parts[0].data(), DWORD(parts[0].size()), byCharSize,
                                        bySpaceSize) >= 0)
            UseFont(&font);
        font.Release();
    }
    {
        CQuarnelFont font(pWorld->m_pSharedInfos);
        CParamStatic description(parts[1].data(), DWORD(parts[1].size()));
        if (font.Create(FONT_CREATE_SCREEN, 256) >= 0 &&
            font.MakeTextureFromAddress(&description, s_picture.data(), DWORD(s_picture.size()), u"grid.png") >= 0)
            UseFont(&font);
        font.Release();
    }
    EndFuzzInput();
    return 0;
}
