// Fuzz target: the popup text's markup, pagination and formats over any text, in both text modes.
// Input: one byte of settings (bit 0 indexed mode, bits 1-2 the label count), then UTF-16 units, little-endian,
// up to a zero unit; the units after it are navigation commands.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/render/3DEngine.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/scene/SceneLabels.h"

namespace
{
// A renderer that makes containers only.
class CContainersOnly : public C3DEngine
{
public:
    using C3DEngine::C3DEngine;
    HRESULT SetLight(DWORD) override { return RESULT_FAILED; }
    HRESULT PointSpriteInit() override { return RESULT_FAILED; }
    HRESULT FogingInit() override { return RESULT_FAILED; }
    C3DObject* CreateObject(DWORD, DWORD) override { return nullptr; }
    HRESULT DestroyObject(C3DObject*) override { return RESULT_FAILED; }
    C3DObjectIndex* CreateObjectIndex(DWORD, int32_t) override { return nullptr; }
    HRESULT DestroyObjectIndex(C3DObjectIndex*) override { return RESULT_FAILED; }
    C3DTexture* CreateTexture(DWORD, DWORD) override { return nullptr; }
    HRESULT DestroyTexture(C3DTexture*) override { return RESULT_FAILED; }
    C3DShader* CreateShader(DWORD) override { return nullptr; }
    HRESULT DestroyShader(C3DShader*) override { return RESULT_FAILED; }
    C3DStencilShadow* CreateStencilShadow(DWORD, DWORD) override { return nullptr; }
    HRESULT DestroyStencilShadow(C3DStencilShadow*) override { return RESULT_FAILED; }
    HRESULT CheckCaps() override { return RESULT_OK; }
};

// Labels of a fixed table of every side.
class CFixedLabels : public CSceneLabels
{
public:
    // Points the base class at arrays held in this object. The table has four labels, while the
    // caller passes a count of 0 to 3, so the count stays within it.
    CFixedLabels(SSharedInfos* p, DWORD nLabels) : CSceneLabels(p, 0)
    {
        for (DWORD i = 0; i < 4; ++i)
            m_aLabels[i] = SSceneLabel{i, static_cast<WORD>(300 * i), {0, 0, 0}, i};
        m_pLabels = m_aLabels;
        m_dwLabelCount = nLabels;
        m_pObjects = m_aObjects;
        m_dwObjectCount = 4;
    }
    // The arrays are members, not heap blocks. The base destructor runs after this one and must
    // find no pointer to them.
    ~CFixedLabels() override
    {
        m_pLabels = nullptr;
        m_dwLabelCount = 0;
        m_pObjects = nullptr;
        m_dwObjectCount = 0;
    }
    void ShowLabel(DWORD, FLOAT) override {}
    SSceneLabel m_aLabels[4];
    SSceneObject m_aObjects[4] = {};
};

class CQuietMenus : public CMenus
{
public:
    using CMenus::CMenus;
    void PlayClickSound() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const BYTE bySettings = pData[0];
    std::vector<WCHAR> text, commands;
    size_t i = 1;
    // Takes two bytes a unit, low byte first; an odd last byte is dropped. After the settings
    // byte, 41 00 00 00 gives the text "A", and commands start at offset 5.
    for (; i + 1 < nSize; i += 2)
    {
        const WCHAR w = static_cast<WCHAR>(pData[i] | (pData[i + 1] << 8));
        if (!w)
        {
            // The break skips the loop's own step, so the zero unit is passed here; otherwise it
            // would be read again as the first command.
            i += 2;
            break;
        }
        text.push_back(w);
    }
    text.push_back(0);
    // Without a zero unit the text has used up the input and no command is left. The cap of 64
    // bounds the work for one input.
    for (; i + 1 < nSize && commands.size() < 64; i += 2)
        commands.push_back(static_cast<WCHAR>(pData[i] | (pData[i + 1] << 8)));

    // A new world for each input, so no popup state carries over. It is declared before the
    // engine, labels and menus it points to, and is therefore destroyed after them.
    CHiddenObjectsWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    p->m_pGameData->m_wTextAlign = 12;
    p->m_wVirtualWidth = 1024;
    p->m_wVirtualHeight = 768;
    p->m_dTimeFactor = 1.0;
    C3DMath math;
    p->m_pMath = &math;
    CContainersOnly engine(p);
    world.m_p3DEngine = &engine;
    world.m_wPopupTextBorder = 200;
    world.m_iFontType = (bySettings & 1) ? STRINGS_MODE_INDEXED : 0;

    // A font of glyph tables only: every printable code one character width wide.
    CQuarnelFont* pFont = new CQuarnelFont(p);
    // The tables start zeroed, so codes below 32 keep an empty rectangle.
    pFont->m_pGlyphs = new SGlyphRect[256]();
    pFont->m_pInfo = new SFontInfo[1]();
    for (int c = 32; c < 256; ++c)
        pFont->m_pGlyphs[c] = SGlyphRect{0.0f, 0.0f, 0.25f, 0.25f};
    world.m_pFont = pFont;
    CStringsManager* pStrings = new CStringsManager(p);
    pStrings->OnRawSymbols(0, u"strings/");
    pStrings->InitWrapSymbols(0);
    world.m_pStringsManager = pStrings;
    // Bits 1-2 give 0 to 3 labels. A settings byte of 0x2D means indexed mode, 2 labels, and 5 as
    // the last argument of SetTextFormatArgs below.
    CFixedLabels labels(p, (bySettings >> 1) & 3);
    world.m_pLabels = &labels;
    CQuietMenus menus(p);
    menus.m_navButtons[2].vPosition.x = 944.0f;
    menus.m_navButtons[3].vPosition.x = 90.0f;
    menus.m_fButtonHalfWidth = 50.0f;
    world.m_pMenus = &menus;

    CPopupText popup(p);
    if (popup.Create(10.0f, 20.0f) >= 0)
    {
        popup.SetText(0, text.data());
        popup.LayoutPage(1);
        for (WCHAR w : commands)
        {
            // The unit modulo 5 picks the command, and bit 8 separately asks for a page back. For
            // example, 0x0103 is 259, which picks NAV_CLOSE and also calls PreviousPage.
            const INT aCommands[] = {NAV_NONE, NAV_PREVIOUS, NAV_NEXT, NAV_NEXT_VALIDATE, NAV_CLOSE};
            // A closed popup gets its text again, so that the remaining commands still have pages
            // to work on.
            if (popup.UpdateText(aCommands[w % 5], 0.0f) == NAV_CLOSE)
                popup.SetText(0, text.data());
            if (w & 0x100)
                popup.PreviousPage();
        }
        // A negative, an ordinary, a zero and the largest 32-bit value, to cover sign and length
        // in the formatted numbers.
        const INT aArgs[POPUP_FORMAT_MAX_ARGS] = {-12, 345, 0, 2147483647};
        popup.SetTextFormatArgs(1, text.data(), aArgs, (bySettings >> 3) & 7);
        popup.LayoutPage(1);
        // Pages forward until no next page is left; the limit of 10000 steps ends the loop even if
        // m_pszNext never becomes null.
        for (int k = 0; k < 10000 && popup.m_pszNext; ++k)
            popup.UpdateText(NAV_NEXT, 0.0f);
    }
    // Unloaded while the world still has its engine, labels and menus.
    popup.Unload();

    // These objects are locals that are destroyed before the world, so its destructor must not
    // find pointers to them.
    world.m_pLabels = nullptr;
    world.m_pMenus = nullptr;
    world.m_p3DEngine = nullptr;
    p->m_pMath = nullptr;
    return 0;
}
