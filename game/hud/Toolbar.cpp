// CToolbar: the menubar and its buttons, the bar with its frame, the list of objects to find (fades, sliding,
// scrolling), its pointer handling and its saved state.
#include "game/hud/Toolbar.h"

#include <cmath>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"
#include "engine/render/3DCallbackContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DTexture.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsManager.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/HudCommon.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/NinePartFrame.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/SceneElement.h"

namespace
{
// Room for an entry's text: the count and the object's name.
constexpr DWORD ENTRY_TEXT_UNITS = 512;
// Centred on the position in both directions.
constexpr DWORD LIST_TEXT_ALIGN = FONT_CENTER_X | FONT_CENTER_Y;
// Added to the phase once per unit of the time factor; a wait ends when the phase passes 1, so
// after about 100 units.
constexpr FLOAT AUTO_SCROLL_WAIT_SPEED = 0.01f;
// Distance in virtual units that the text moves per unit of the time factor.
constexpr FLOAT AUTO_SCROLL_SPEED = 2.0f;

// The nine frame textures, in the frame's part order.
const struct
{
    const WCHAR* pszKey;
    const WCHAR* pszDefault;
} kFrameTextures[FRAME_PART_COUNT] = {
    {u"DLG_UPPER_LEFT_TEXTURE_FILE_NAME", u"toolbar_up_left.png"},
    {u"DLG_UPPER_TEXTURE_FILE_NAME", u"toolbar_up.png"},
    {u"DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", u"toolbar_up_right.png"},
    {u"DLG_LEFT_TEXTURE_FILE_NAME", u"toolbar_left.png"},
    {u"DLG_BODY_TEXTURE_FILE_NAME", u"toolbar_body.png"},
    {u"DLG_RIGHT_TEXTURE_FILE_NAME", u"toolbar_right.png"},
    {u"DLG_LOWER_LEFT_TEXTURE_FILE_NAME", u"toolbar_bottom_left.png"},
    {u"DLG_LOWER_TEXTURE_FILE_NAME", u"toolbar_bottom.png"},
    {u"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", u"toolbar_bottom_right.png"},
};

// The menubar buttons' cells (u0, v0) of a half-texture square, and which of the three positions they take.
const struct
{
    FLOAT fU, fV;
    // The first two rows share position 0 and the next two position 1, because UpdateButtons shows
    // one of each pair at a time. The last two rows have the same cell.
    DWORD dwPosition;
} kButtons[TOOLBAR_BUTTON_COUNT] = {
    {0.0f, 0.0f, 0}, {0.0f, 0.5f, 0}, {0.5f, 0.0f, 1}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 2}};

// Reads three channels from the TOOLBAR section and packs them as 0xAARRGGBB with full opacity.
// The mask wraps a value outside 0 to 255 instead of clamping it: 256 becomes 0 and -1 becomes
// 255.
DWORD PackColor(CParam* pParam, const WCHAR* pszKeyR, const WCHAR* pszKeyG, const WCHAR* pszKeyB, INT r, INT g, INT b)
{
    const DWORD R = static_cast<DWORD>(pParam->ReadInt(u"TOOLBAR", pszKeyR, r)) & 0xFF;
    const DWORD G = static_cast<DWORD>(pParam->ReadInt(u"TOOLBAR", pszKeyG, g)) & 0xFF;
    const DWORD B = static_cast<DWORD>(pParam->ReadInt(u"TOOLBAR", pszKeyB, b)) & 0xFF;
    return 0xFF000000 | (R << 16) | (G << 8) | B;
}

// One channel of a, moved toward b by (1 - progress).
DWORD MixColor(DWORD dwText, DWORD dwFade, FLOAT fProgress)
{
    // Starts with an opaque alpha, since the loop mixes just the three colour channels at shifts
    // 0, 8 and 16. Progress 1 gives the text colour and 0 the fade colour: from 0 toward 255 at
    // progress 0.25 the channel is 0.75 * 255 = 191.25, stored as 191.
    DWORD dwOut = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const FLOAT t = static_cast<FLOAT>((dwText >> shift) & 0xFF), f = static_cast<FLOAT>((dwFade >> shift) & 0xFF);
        const FLOAT c = (1.0f - fProgress) * (f - t) + t;
        // Written as !(c > 0) so that a NaN also becomes 0. The progress can come from a saved
        // state, where ReadState does not check its range, and a float outside the range of DWORD
        // must not reach the cast.
        dwOut |= static_cast<DWORD>(!(c > 0.0f) ? 0.0f : (c > 255.0f ? 255.0f : c)) << shift;
    }
    return dwOut;
}
} // namespace

CToolbar::CToolbar(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

// Frees the list entries alone. The node, the frame, the inertia, the textures and the meshes are
// given back by Unload, which has to be called before.
CToolbar::~CToolbar()
{
    FreeEntries();
}

C3DEngine* CToolbar::Engine() const
{
    return m_pSharedInfos->m_pWorld->m_p3DEngine;
}

// Prefers the main font of the game data and falls back on the world's own font. The result is
// null when neither is there, so the callers test it before measuring or drawing.
CQuarnelFont* CToolbar::Font() const
{
    if (m_pSharedInfos->m_pGameData && m_pSharedInfos->m_pGameData->m_pMainFont)
        return m_pSharedInfos->m_pGameData->m_pMainFont;
    const CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    return pWorld ? pWorld->m_pFont : nullptr;
}

// A height of 0 stands for no valid layout, so the index is checked here before it reaches
// m_layouts.
FLOAT CToolbar::GetBarHeight() const
{
    return m_iLayout >= 0 && static_cast<DWORD>(m_iLayout) < TOOLBAR_LAYOUT_COUNT ? m_layouts[m_iLayout].fHeight : 0.0f;
}

// Reads the parameters, then makes the parts in the order they depend on each other: the menubar
// first, because its width fixes the room left for the bar, and SetLayout last, because it sizes
// the body and the frame. A step that fails returns at once and leaves what was made in the
// members, where Unload finds it.
HRESULT CToolbar::Load()
{
    CParam* pParam = m_pSharedInfos->m_pGameParam;
    m_dwFadeColor = PackColor(pParam, u"TOOLBAR_TEXT_FADE_COLOR_R", u"TOOLBAR_TEXT_FADE_COLOR_G",
                              u"TOOLBAR_TEXT_FADE_COLOR_B", 255, 0, 0);
    // The four speeds are progress per unit of the time factor. At the default of 0.1, with a time
    // factor and a stage speed of 1, a stage that runs between 0 and 1 takes about ten updates.
    m_fFadeInSpeed = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_FADE_IN_SPEED", 0.1f);
    m_fRenderSpeed = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_RENDER_SPEED", 0.1f);
    m_fHighlightSpeed = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_HIGHLIGHT_SPEED", 0.1f);
    m_fFadeOutSpeed = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_FADE_OUT_SPEED", 0.1f);
    m_layouts[0].fHeight = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_SIZE", 45.0f);
    m_layouts[0].dwBarColor =
        PackColor(pParam, u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_COLOR_R", u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_COLOR_G",
                  u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_COLOR_B", 0, 0, 0);
    m_layouts[0].dwTextColor =
        PackColor(pParam, u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_TEXT_COLOR_R", u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_TEXT_COLOR_G",
                  u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_TEXT_COLOR_B", 0, 0, 0);
    m_layouts[1].fHeight = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_SIZE", 90.0f);
    m_layouts[1].dwBarColor =
        PackColor(pParam, u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_COLOR_R", u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_COLOR_G",
                  u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_COLOR_B", 255, 255, 255);
    m_layouts[1].dwTextColor = PackColor(pParam, u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_TEXT_COLOR_R",
                                         u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_TEXT_COLOR_G",
                                         u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_TEXT_COLOR_B", 255, 255, 255);
    m_fFrameBorder = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_BORDER_HEIGHT_REF", 22.0f);

    if (LoadMenubar() < 0)
        return RESULT_FAILED;

    m_pBody = Engine()->CreateObject(0x8010, 0xC21);
    if (!m_pBody || m_pBody->Create(1, 4, 4) < 0)
        return RESULT_FAILED;

    // The frame is created from these textures, so they have to be loaded before it. They stay
    // owned by the toolbar.
    for (DWORD i = 0; i < FRAME_PART_COUNT; ++i)
    {
        m_apFrameTextures[i] =
            AutoLoadTextureFromParamEx(RESOURCE_SOURCE_PACK, 1, 0x52, u"TOOLBAR", kFrameTextures[i].pszKey,
                                       kFrameTextures[i].pszDefault, pParam, m_pSharedInfos);
        if (!m_apFrameTextures[i])
            return RESULT_FAILED;
    }
    m_pBarFrame = new CNinePartFrame(m_pSharedInfos);
    if (m_pBarFrame->Create(m_apFrameTextures) < 0)
        return RESULT_FAILED;

    if (LoadButtons() < 0)
        return RESULT_FAILED;

    m_pListInertia = new CInertiaPosition(m_pSharedInfos);
    if (m_pListInertia->Load() < 0)
    {
        WriteLog(m_pSharedInfos->m_szLogPath, 0, u"# CHiddenObjectsWorld::Load failed! CToolbar toolbar error\n");
        return RESULT_FAILED;
    }

    if (MakeMenubarNode() < 0)
        return RESULT_FAILED;

    m_fStartX = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_TEXT_SIZE_START_X", 1.0f);
    m_fSeparatorX = pParam->ReadFloat(u"TOOLBAR", u"TOOLBAR_TEXT_SIZE_SEPARATOR_X", 1.0f);
    // The room right of the menubar with a start margin at both ends: a virtual width of 800, a
    // menubar of 200 and a margin of 1 leave 598. It needs the width that LoadMenubar has set.
    m_fTextAreaWidth = m_pSharedInfos->m_wVirtualWidth - m_fMenubarWidth - 2 * m_fStartX;
    return SetLayout(0);
}

// Makes the menubar's quad. Its size in virtual units is taken from the picture's file name, so a
// replaced picture has to carry its size in its name, or loading fails.
HRESULT CToolbar::LoadMenubar()
{
    CParam* pParam = m_pSharedInfos->m_pGameParam;
    m_pMenubar = Engine()->CreateObject(0x8010, 0xC29);
    if (!m_pMenubar || m_pMenubar->Create(1, 4, 4) < 0)
        return RESULT_FAILED;
    if (AutoLoad3DObjectTextureFromParam(RESOURCE_SOURCE_PACK, m_pMenubar, 1, 0x52, 0, u"MENUBAR",
                                         u"MENUBAR_TEXTURE_FILE_NAME", u"menubar.png", pParam, m_pSharedInfos) < 0)
        return RESULT_FAILED;
    // The menubar's size is written in its picture's name.
    WCHAR szName[MAX_PATH];
    pParam->ReadString(u"MENUBAR", u"MENUBAR_TEXTURE_FILE_NAME", u"menubar.png", szName, MAX_PATH);
    // Negative start values let the check below refuse a name from which no size was taken.
    INT iWidth = -1, iHeight = -1;
    ParseTextureSizeFromName(szName, &iWidth, &iHeight);
    if (iWidth < 0 || iHeight < 0)
    {
        WriteLog(m_pSharedInfos->m_szLogPath, 0,
                 u"# CToolbar::Load \"%s\" invalid file format, must be \"name.WidthxHeight.ext\"\n", szName);
        return RESULT_FAILED;
    }
    m_fMenubarWidth = static_cast<FLOAT>(iWidth);
    const FLOAT w = m_fMenubarWidth, h = static_cast<FLOAT>(iHeight);
    m_pMenubar->Lock();
    // The corners go upper left, upper right, lower left, lower right, with y growing downward.
    // The origin is the upper left corner, so the picture needs no translation to stand at the
    // screen's corner.
    m_pMenubar->SetVertex(0, 0.0f, 0.0f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pMenubar->SetVertex(1, w, 0.0f, 0.0f, 0xFFFFFFFF, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pMenubar->SetVertex(2, 0.0f, h, 0.0f, 0xFFFFFFFF, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    m_pMenubar->SetVertex(3, w, h, 0.0f, 0xFFFFFFFF, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    SetHudQuadPart(m_pMenubar, 0);
    m_pMenubar->Unlock(1);
    return RESULT_OK;
}

// Makes one mesh with a part for each button, so that the nodes and DrawButton can share it and
// choose the picture by part number.
HRESULT CToolbar::LoadButtons()
{
    CParam* pParam = m_pSharedInfos->m_pGameParam;
    m_fButtonHalfWidth = pParam->ReadFloat(u"MENUBAR", u"BUTTON_WIDTH", 32.0f) * 0.5f;
    m_vButtonPositions[0] = {pParam->ReadFloat(u"MENUBAR", u"OBJCTIF_BUTTON_POS_X", 0.0f),
                             pParam->ReadFloat(u"MENUBAR", u"OBJCTIF_BUTTON_POS_Y", 0.0f), 0.0f};
    m_vButtonPositions[1] = {pParam->ReadFloat(u"MENUBAR", u"ZOOM_BUTTON_POS_X", 0.0f),
                             pParam->ReadFloat(u"MENUBAR", u"ZOOM_BUTTON_POS_Y", 0.0f), 0.0f};
    m_vButtonPositions[2] = {pParam->ReadFloat(u"MENUBAR", u"PAUSE_BUTTON_POS_X", 0.0f),
                             pParam->ReadFloat(u"MENUBAR", u"PAUSE_BUTTON_POS_Y", 0.0f), 0.0f};
    m_pButtons = Engine()->CreateObject(0x8010, 0xC29);
    if (!m_pButtons || m_pButtons->Create(TOOLBAR_BUTTON_COUNT, 4 * TOOLBAR_BUTTON_COUNT, 4 * TOOLBAR_BUTTON_COUNT) < 0)
        return RESULT_FAILED;
    m_pButtons->Lock();
    for (DWORD i = 0; i < TOOLBAR_BUTTON_COUNT; ++i)
    {
        // Four vertices per button: button 2 starts at vertex 8 and shows u from 0.5 to 1 and v
        // from 0 to 0.5.
        SetHudQuad(m_pButtons, 4 * i, m_fButtonHalfWidth, m_fButtonHalfWidth, kButtons[i].fU, kButtons[i].fV,
                   kButtons[i].fU + 0.5f, kButtons[i].fV + 0.5f);
        SetHudQuadPart(m_pButtons, i);
    }
    m_pButtons->Unlock(1);
    // The sheet is loaded for the object, then the part TOOLBAR_BUTTON_PAUSE gets a picture of its
    // own. This is how two rows of kButtons with the same cell can look different.
    if (AutoLoad3DObjectTextureFromParam(RESOURCE_SOURCE_PACK, m_pButtons, 1, 0x52, 0, u"MENUBAR",
                                         u"BUTTONS_MENU_TEXTURE_1_FILE_NAME", u"buttons.ingame.png", pParam,
                                         m_pSharedInfos) < 0 ||
        AutoLoad3DObjectOneTextureFromParam(RESOURCE_SOURCE_PACK, m_pButtons, 1, 0x52, TOOLBAR_BUTTON_PAUSE, 0,
                                            u"MENUBAR", u"BUTTONS_MENU_TEXTURE_2_FILE_NAME", u"buttons.modes.png",
                                            pParam, m_pSharedInfos) < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

// Builds the tree that RenderMenubar draws and OnButton tests: a root, the menubar's picture, then
// the buttons. The root is stored in the member first, so after a failure halfway Unload still
// destroys it.
HRESULT CToolbar::MakeMenubarNode()
{
    C3DEngine* pEngine = Engine();
    m_pMenubarNode = pEngine->CreateCallbackContainer(0xFFFFFFFF, true);
    if (!m_pMenubarNode)
        return RESULT_FAILED;
    // The id 0xFFFFFFFF is no button number, so a hit on the picture ends in the default case of
    // OnButton.
    C3DObjectContainer* pPicture = pEngine->CreateObjectContainer(0xFFFFFFFF, false);
    if (!pPicture)
        return RESULT_FAILED;
    pPicture->SetObject(m_pMenubar);
    m_pMenubarNode->AddChild(pPicture, true);
    const FLOAT h = m_fButtonHalfWidth;
    for (DWORD i = 0; i < TOOLBAR_BUTTON_COUNT; ++i)
    {
        // The container's id is the button's index. UpdateButtons finds it by that id and OnButton
        // switches on it, so the ids, the mesh parts and the rows of kButtons must keep the same
        // order.
        C3DObjectContainer* pButton = pEngine->CreateObjectContainer(i, false);
        if (!pButton)
            return RESULT_FAILED;
        pButton->SetObject(m_pButtons);
        pButton->SetPart(static_cast<int32_t>(i));
        pButton->SetTranslation(&m_vButtonPositions[kButtons[i].dwPosition]);
        pButton->SetRect(h, 1.1f * h, h, 1.1f * h);
        m_pMenubarNode->AddChild(pButton, true);
    }
    m_pMenubarNode->UpdateWorldMatrix();
    return RESULT_OK;
}

// Takes things down in reverse of their use: the node before the meshes its containers hold, and
// the frame before the textures it was created from. The world is tested because it may already be
// gone; the node's pointer is then just dropped.
HRESULT CToolbar::Unload()
{
    FreeEntries();
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    if (m_pMenubarNode && pEngine)
        pEngine->DestroyContainer(m_pMenubarNode);
    m_pMenubarNode = nullptr;
    if (m_pListInertia)
    {
        m_pListInertia->Unload();
        delete m_pListInertia;
        m_pListInertia = nullptr;
    }
    if (m_pBarFrame)
    {
        m_pBarFrame->Release();
        delete m_pBarFrame;
        m_pBarFrame = nullptr;
    }
    // The frame's textures were loaded here, so they are given back here.
    DestroyHudTextures(m_pSharedInfos, m_apFrameTextures, FRAME_PART_COUNT);
    DestroyHudObject(m_pSharedInfos, &m_pBody);
    DestroyHudObject(m_pSharedInfos, &m_pMenubar);
    DestroyHudObject(m_pSharedInfos, &m_pButtons);
    // Without this a second Load after layout 0 would fail, because SetLayout refuses the layout
    // that is already set.
    m_iLayout = TOOLBAR_NO_LAYOUT;
    return RESULT_OK;
}

// Switches the bar between its layouts and resizes the body and the frame. It fails and changes
// nothing for an index out of range and also for the current layout, so a caller that wants the
// same layout applied again has to reset m_iLayout first, as ReadState does.
HRESULT CToolbar::SetLayout(INT iLayout)
{
    if (iLayout == m_iLayout || iLayout < 0 || static_cast<DWORD>(iLayout) >= TOOLBAR_LAYOUT_COUNT)
        return RESULT_FAILED;
    m_iLayout = iLayout;
    const SToolbarLayout& layout = m_layouts[iLayout];
    const FLOAT fVirtualWidth = m_pSharedInfos->m_wVirtualWidth, fVirtualHeight = m_pSharedInfos->m_wVirtualHeight;
    const FLOAT w = fVirtualWidth - m_fMenubarWidth, h = layout.fHeight;
    // The bar fills the width right of the menubar at the bottom of the screen. With a screen of
    // 800 by 600, a menubar of 200 and a height of 45, it is 600 wide and centred on (500, 577.5).
    const vec3 vCentre = {(fVirtualWidth + m_fMenubarWidth) / 2, fVirtualHeight - h / 2, 0.0f};
    if (m_pBody)
    {
        m_pBody->Lock();
        SetHudQuad(m_pBody, 0, w / 2, h / 2, 0.0f, 0.0f, 1.0f, 1.0f, layout.dwBarColor);
        SetHudQuadPart(m_pBody, 0);
        m_pBody->Unlock(1);
        m_pBody->SetColor(layout.dwBarColor);
        m_pBody->SetTranslation(&vCentre);
        m_pBody->NotifyChanged();
    }
    if (m_pBarFrame && m_pBarFrame->m_pMesh)
    {
        float rc[4];
        m_pBarFrame->SetSize(rc, w, h, m_fFrameBorder, 0xFFFFFFFF);
        m_pBarFrame->SetTranslation(&vCentre);
    }
    // The widths of the texts depend on the layout.
    MeasureAll();
    return RESULT_OK;
}

void CToolbar::FreeEntries()
{
    // RemoveCurrent unlinks the node the walk stands on and returns the next entry, so it takes
    // the place of GetNext here.
    for (void* p = m_listEntries.GetFirst(); p; p = m_listEntries.RemoveCurrent())
        delete static_cast<SToolbarEntry*>(p);
    m_dwEntryCount = 0;
    // What the last update counted of the list: none of it is left to change or to show.
    m_bChanging = 0;
    m_dwLiveEntries = 0;
}

// Searches by key from the front. The list itself holds the position of a walk, so calling this
// inside another walk over m_listEntries would move that walk.
SToolbarEntry* CToolbar::FindEntry(INT iKey)
{
    for (void* p = m_listEntries.GetFirst(); p; p = m_listEntries.GetNext())
        if (static_cast<SToolbarEntry*>(p)->iKey == iKey)
            return static_cast<SToolbarEntry*>(p);
    return nullptr;
}

// The width an entry takes in the row: its picture in layout 1, its text otherwise.
FLOAT CToolbar::EntryWidth(const SToolbarEntry* pEntry) const
{
    return m_iLayout == 1 ? pEntry->fImageWidth : pEntry->fTextWidth;
}

// Writes the text for the current layout into pszOut, which must have room for ENTRY_TEXT_UNITS
// characters. For three map pieces, layout 0 gives "3 x Map pieces" and layout 1 gives "3 x ",
// since the silhouette stands for the name there. A count of 1, or of 0 while the entry is on its
// way out, gives the plain name.
void CToolbar::FormatEntryText(const SToolbarEntry* pEntry, WCHAR* pszOut) const
{
    // A name may carry its plural after the marker symbol ('^'): "Map piece^Map pieces". One object shows the
    // name, several show their count and the plural (the name again when it has none).
    WCHAR szName[ENTRY_TEXT_UNITS];
    // Works on a copy, because the marker is overwritten with the end of the string below.
    CopyString(szName, ENTRY_TEXT_UNITS, HudGameString(m_pSharedInfos, pEntry->iKey));
    const CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    const WCHAR wMarker = pWorld && pWorld->m_pStringsManager ? pWorld->m_pStringsManager->Symbol(u'^') : u'^';
    const WCHAR* pszName = szName;
    for (WCHAR* p = szName; *p; ++p)
        if (*p == wMarker)
        {
            *p = 0;
            // The marker is now a terminator, so szName holds the singular and the plural starts
            // right behind it.
            if (pEntry->iCount > 1)
                pszName = p + 1;
            break;
        }
    if (pEntry->iCount <= 1)
        CopyString(pszOut, ENTRY_TEXT_UNITS, pszName);
    else if (m_iLayout == 0)
        FormatString(pszOut, ENTRY_TEXT_UNITS, u"%d x %s", pEntry->iCount, pszName);
    else
        FormatString(pszOut, ENTRY_TEXT_UNITS, u"%d x ", pEntry->iCount);
    // Decoded last, so that the marker is searched for in the text as the strings manager gave it.
    DecodeForFont(m_pSharedInfos, pszOut);
}

// Stores the size of the entry's text and, when bSlide is set, starts the slide that closes the
// gap left by a shorter text. It has to run again whenever the count or the layout changes, since
// both change the text. Without a font the size is 0 and no slide starts.
void CToolbar::MeasureEntry(SToolbarEntry* pEntry, bool bSlide)
{
    const FLOAT fOldWidth = pEntry->fTextWidth;
    WCHAR szText[ENTRY_TEXT_UNITS];
    FormatEntryText(pEntry, szText);
    vec3 vSize = {0.0f, 0.0f, 0.0f};
    if (CQuarnelFont* pFont = Font())
    {
        const SGameData* pData = m_pSharedInfos->m_pGameData;
        pFont->MeasureText(&vSize, szText, pData->m_fToolbarFontWidth, pData->m_fToolbarFontHeight);
    }
    pEntry->fTextWidth = vSize.x;
    pEntry->fTextHeight = vSize.y;
    // The count text went: the entry and those after it slide left by the width it took.
    if (pEntry->iCount <= 1 && bSlide && vSize.x > 0.0f)
    {
        // In layout 0 the text shrinks from, say, "2 x Map pieces" at 140 to "Map piece" at 90, so
        // the slide is 50. In layout 1 the count is no longer drawn at all, so the slide is its
        // whole old width. Progress 1 puts the entry at its old place and Update brings it down to
        // 0.
        pEntry->fSlide = m_iLayout == 0 ? fOldWidth - vSize.x : fOldWidth;
        pEntry->fProgress = 1.0f;
    }
}

void CToolbar::Clear()
{
    FreeEntries();
}

// Adds one object to find. A key that is already listed gains a count and keeps the level, picture
// and state of its first object, with the larger of the picture sizes. A new entry starts hidden
// with progress 0, and Update decides when it is shown.
void CToolbar::AddObject(INT iKey, WORD wLevel, WORD wImage, FLOAT fWidth, FLOAT fHeight, BYTE bAnimate)
{
    if (SToolbarEntry* pEntry = FindEntry(iKey))
    {
        if (fWidth > pEntry->fImageWidth)
            pEntry->fImageWidth = fWidth;
        if (fHeight > pEntry->fImageHeight)
            pEntry->fImageHeight = fHeight;
        ++pEntry->iCount;
        MeasureEntry(pEntry, false);
        return;
    }
    SToolbarEntry* pEntry = new SToolbarEntry{};
    pEntry->iCount = 1;
    pEntry->iKey = iKey;
    pEntry->wLevel = wLevel;
    pEntry->wImage = wImage;
    pEntry->dwState = bAnimate ? TOOLBAR_ENTRY_FADING_IN : TOOLBAR_ENTRY_SHOWN;
    MeasureEntry(pEntry, false);
    pEntry->fImageWidth = fWidth;
    pEntry->fImageHeight = fHeight;
    // On failure the entry is freed and not counted, so m_dwEntryCount stays equal to the length
    // of the list.
    if (m_listEntries.AddLast(pEntry) < 0)
    {
        delete pEntry;
        return;
    }
    ++m_dwEntryCount;
}

// Takes one object off the entry and returns true when that empties the list or when the last
// entry starts to leave. In the second case the entry still exists and Update deletes it once its
// animation is over, so true does not mean that the list is empty.
bool CToolbar::OnObjectFound(INT iKey, WORD, DWORD, BYTE bAnimate)
{
    // With m_bAnimateLast set, n is 2 whatever the list holds, so the test below lets a lone entry
    // animate too. Otherwise a lone entry gives n = 1 and is removed at once.
    const DWORD n = m_bAnimateLast ? 2 : m_dwEntryCount;
    SToolbarEntry* pEntry = FindEntry(iKey);
    if (!pEntry)
    {
        ResetScroll();
        return false;
    }
    // Enters the block when the count goes from 1 to 0. A higher count is just lowered, and an
    // entry already at 0, still playing its exit, is not removed a second time.
    if (pEntry->iCount > 0 && pEntry->iCount-- == 1)
    {
        if (!bAnimate || n < 2)
        {
            m_listEntries.Remove(pEntry);
            delete pEntry;
            --m_dwEntryCount;
            return m_dwEntryCount == 0;
        }
        // Layout 0 shows the highlight before the exit; layout 1 goes straight to the exit.
        pEntry->dwState = m_iLayout == 1 ? TOOLBAR_ENTRY_LEAVING : TOOLBAR_ENTRY_HIGHLIGHTED;
        pEntry->fProgress = 1.0f;
        if (m_dwEntryCount == 1)
            return true;
    }
    MeasureEntry(pEntry, true);
    // State 3 brings the scroll back to the start of the text, because the text and its width may
    // have changed.
    m_dwScrollState = 3;
    m_fPhase = 0.0f;
    return false;
}

// Tells whether the entry is visible, not whether it is listed: one that still waits for its turn
// gives 0.
BYTE CToolbar::FindObject(INT iKey)
{
    const SToolbarEntry* pEntry = FindEntry(iKey);
    return pEntry ? pEntry->bShown : 0;
}

// Starts a pulse on an entry at rest. Entries that fade in, leave or already pulse are left alone,
// so their progress is not restarted.
void CToolbar::HighlightObject(INT iKey)
{
    SToolbarEntry* pEntry = FindEntry(iKey);
    if (pEntry && pEntry->dwState == TOOLBAR_ENTRY_SHOWN)
    {
        pEntry->dwState = TOOLBAR_ENTRY_PULSING;
        pEntry->fProgress = 1.0f;
    }
}

INT CToolbar::GetTotalCount()
{
    // Summed in 64 bits and capped, because two counts read from a saved state can already exceed
    // an INT.
    LONGLONG iTotal = 0;
    for (void* p = m_listEntries.GetFirst(); p; p = m_listEntries.GetNext())
        iTotal += static_cast<SToolbarEntry*>(p)->iCount;
    return iTotal < 0x7FFFFFFF ? static_cast<INT>(iTotal) : 0x7FFFFFFF;
}

void CToolbar::MeasureAll()
{
    for (void* p = m_listEntries.GetFirst(); p; p = m_listEntries.GetNext())
        MeasureEntry(static_cast<SToolbarEntry*>(p), false);
}

void CToolbar::ResetScroll()
{
    m_fScroll = 0.0f;
    m_fPhase = 0.0f;
    m_dwScrollState = 0;
}

// Walks the list once: reveals hidden entries up to the limit, moves the progress of the visible
// ones by their state and gives them the offset that RenderList subtracts from their place. x is
// the left edge of the next entry at full widths, and O is how far the entries after this point
// are shifted left. m_bChanging and m_dwLiveEntries are counted afresh here, so they describe the
// list as of this update.
void CToolbar::Update()
{
    const FLOAT F = static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor), S = m_fStageSpeed;
    FLOAT x = m_fMenubarWidth + m_fStartX, O = 0.0f;
    DWORD dwShown = 0;
    m_bChanging = 0;
    m_dwLiveEntries = 0;
    std::vector<SToolbarEntry*> moved;
    bool bFirst = true;
    for (void* p = m_listEntries.GetFirst(); p;)
    {
        SToolbarEntry* pEntry = static_cast<SToolbarEntry*>(p);
        const FLOAT w = EntryWidth(pEntry);
        const bool bIsFirst = bFirst;
        bFirst = false;
        if (!pEntry->bShown && dwShown < m_dwShownLimit)
        {
            // The first entry is shown even when it is too wide, because UpdateScroll can then
            // scroll it. Without this exception a very long text would be put back again and
            // again.
            if (x + w < m_fTextAreaWidth || bIsFirst)
                pEntry->bShown = 1;
            else
            {
                // Revealed later, after the entries that fit.
                moved.push_back(pEntry);
                // The entry is kept in moved and added at the end after the walk. Adding it now
                // would make this same walk meet it again.
                p = m_listEntries.RemoveCurrent();
                continue;
            }
        }
        // Beyond the limit an entry keeps its place in the list and takes no room in the row.
        if (!pEntry->bShown)
        {
            p = m_listEntries.GetNext();
            continue;
        }
        pEntry->fOffset = O;
        switch (pEntry->dwState)
        {
        case TOOLBAR_ENTRY_FADING_IN:
            pEntry->fProgress += F * S * m_fFadeInSpeed;
            if (pEntry->fProgress > 1.0f)
            {
                pEntry->dwState = TOOLBAR_ENTRY_SHOWN;
                pEntry->fProgress = 1.0f;
            }
            ++m_dwLiveEntries;
            m_bChanging = 1;
            break;
        case TOOLBAR_ENTRY_SHOWN:
            pEntry->fProgress -= F * S * m_fRenderSpeed;
            if (pEntry->fProgress < 0.0f)
            {
                pEntry->fProgress = 0.0f;
                pEntry->fSlide = 0.0f;
            }
            // This entry has already taken O, so the slide is applied to it and, through O, to
            // those behind it. A slide of 50 at progress 0.5 gives an offset of -25, which draws
            // them 25 to the right of their final place.
            pEntry->fOffset -= pEntry->fSlide * pEntry->fProgress;
            O -= pEntry->fSlide * pEntry->fProgress;
            ++m_dwLiveEntries;
            break;
        case TOOLBAR_ENTRY_HIGHLIGHTED:
            pEntry->fProgress -= F * S * m_fHighlightSpeed;
            if (pEntry->fProgress < 0.0f)
            {
                // Progress goes back to 1 because the exit counts down from there as well.
                pEntry->dwState = TOOLBAR_ENTRY_LEAVING;
                pEntry->fProgress = 1.0f;
            }
            m_bChanging = 1;
            break;
        case TOOLBAR_ENTRY_LEAVING:
            pEntry->fProgress -= F * S * m_fFadeOutSpeed;
            if (pEntry->fProgress < 0.0f)
            {
                // The row loses the entry's width and separator at the same moment as O loses its
                // share, so the neighbours do not jump. The continue keeps the entry out of x and
                // dwShown.
                delete pEntry;
                --m_dwEntryCount;
                p = m_listEntries.RemoveCurrent();
                continue;
            }
            // The entries behind close up as this one shrinks: at width 100, separator 1 and
            // progress 0.25 they are shifted by 76, and near progress 0 by almost the full 101
            // that the row loses on removal.
            O += (1.0f - pEntry->fProgress) * w + m_fSeparatorX;
            m_bChanging = 1;
            break;
        default: // pulsing, at the highlight speed whatever the stage's speed
            pEntry->fProgress -= F * m_fHighlightSpeed;
            if (pEntry->fProgress < 0.0f)
            {
                // Back at rest. Progress 1 in this state means the start of a slide, which moves
                // nothing when fSlide is 0.
                pEntry->dwState = TOOLBAR_ENTRY_SHOWN;
                pEntry->fProgress = 1.0f;
                m_bChanging = 1;
            }
            ++m_dwLiveEntries;
            break;
        }
        ++dwShown;
        x += w + m_fSeparatorX;
        p = m_listEntries.GetNext();
    }
    for (SToolbarEntry* pEntry : moved)
        if (m_listEntries.AddLast(pEntry) < 0)
        {
            delete pEntry;
            --m_dwEntryCount;
        }

    if (m_bCentred)
    {
        // Half of the room left beside the row, whose trailing separator is taken off first. With
        // an area of 598, a margin of 1 and a row 397 wide the shift is 100; subtracting it from
        // the offsets moves the row to the right.
        const FLOAT fShift =
            ((m_fTextAreaWidth - m_fStartX) - ((x - (m_fMenubarWidth + m_fStartX)) - m_fSeparatorX)) * 0.5f;
        for (void* p = m_listEntries.GetFirst(); p; p = m_listEntries.GetNext())
            if (static_cast<SToolbarEntry*>(p)->bShown)
                static_cast<SToolbarEntry*>(p)->fOffset -= fShift;
    }
    // Comes after the walk, because it looks at the first entry, which the walk may have removed
    // or moved to the end.
    UpdateScroll(F);
}

// Moves m_fScroll, which matters when the first entry is wider than the text area. It combines the
// ease back after a release, the inertia and the automatic scroll. The automatic one cycles
// through four states: wait, scroll to the end, wait, return to the start.
void CToolbar::UpdateScroll(FLOAT F)
{
    const SToolbarEntry* pFirst = static_cast<SToolbarEntry*>(m_listEntries.GetFirst());
    const FLOAT w = pFirst ? EntryWidth(pFirst) : 0.0f;
    const bool bTooWide = pFirst && w > m_fTextAreaWidth;
    // The scroll at which the end of the text is in view: a width of 900 in an area of 598 gives
    // -302, so the normal range is -302 to 0.
    const FLOAT L = -(w - m_fTextAreaWidth);
    if (bTooWide && m_fRelease > 0.0f && !m_bDragging)
    {
        // After a release the list eases back into its range.
        m_fRelease -= 0.1f * F;
        if (m_fRelease < 0.0f)
            m_fRelease = 0.0f;
        if (L > m_fScroll)
        {
            // Closes a growing part of the distance as m_fRelease falls from 1 to 0. With the
            // limit at -302, a scroll of -332 and m_fRelease at 0.9, the step is 3 and the scroll
            // becomes -329.
            m_fScroll += (L - m_fScroll) * (1.0f - m_fRelease);
            // The inertia would otherwise push the list out of its range again.
            StopListInertia();
        }
        if (m_fScroll > 0.0f)
        {
            m_fScroll -= m_fScroll * (1.0f - m_fRelease);
            StopListInertia();
        }
    }
    if (pFirst && m_pListInertia)
    {
        vec3 vStep;
        m_fScroll += 0.75f * m_pListInertia->Step(&vStep)->x;
    }
    // The automatic scroll rests while the text fits and while the pointer holds the list.
    if (!bTooWide || m_bDragging)
        return;
    switch (m_dwScrollState)
    {
    case 0: // wait before scrolling
    case 2: // wait before returning
        m_fPhase += AUTO_SCROLL_WAIT_SPEED * F;
        if (m_fPhase > 1.0f)
        {
            m_dwScrollState = m_dwScrollState == 0 ? 1 : 3;
            m_fPhase = 0.0f;
        }
        break;
    case 1:
        m_fScroll -= AUTO_SCROLL_SPEED * F;
        if (m_fScroll < L)
        {
            m_fScroll = L;
            m_dwScrollState = 2;
            m_fPhase = 0.0f;
        }
        break;
    default:
        m_fPhase += AUTO_SCROLL_WAIT_SPEED * F;
        // The factor shrinks as the phase grows, so the return speeds up relative to the distance
        // left. The exact 0 is set below once the phase passes 1.
        m_fScroll = (1.0f - m_fPhase) * m_fScroll;
        if (m_fPhase > 1.0f)
        {
            m_fScroll = 0.0f;
            m_dwScrollState = 0;
            m_fPhase = 0.0f;
        }
        break;
    }
}

void CToolbar::StopListInertia()
{
    if (m_pListInertia)
        m_pListInertia->Stop();
}

void CToolbar::RenderBody()
{
    if (m_pBody)
        m_pBody->Draw();
}

void CToolbar::RenderFrame()
{
    if (m_pBarFrame && m_pBarFrame->m_pMesh)
        m_pBarFrame->Render();
}

void CToolbar::RenderMenubar()
{
    if (!m_pMenubarNode)
        return;
    // The buttons' places and visibility may have changed since the last frame, so the matrices
    // are refreshed before drawing.
    m_pMenubarNode->UpdateWorldMatrix();
    m_pMenubarNode->Draw(0);
}

// Draws one button at a free position, outside the menubar's tree. The mesh is shared with that
// tree, so its matrix and colour are set anew here instead of relying on what the last draw left.
void CToolbar::DrawButton(DWORD dwButton, FLOAT fX, FLOAT fY)
{
    if (!m_pButtons || dwButton >= TOOLBAR_BUTTON_COUNT)
        return;
    const vec3 vAt = {fX, fY, 0.0f};
    m_pButtons->ResetMatrixPointer();
    m_pButtons->SetColor(0xFFFFFFFF);
    m_pButtons->SetIdentity();
    m_pButtons->SetTranslation(&vAt);
    m_pButtons->DrawPart(dwButton);
}

// Draws a single string in the middle of the bar in place of the list. Nothing is drawn without a
// font or a strings manager.
void CToolbar::DrawBarText(INT iStringIndex)
{
    CQuarnelFont* pFont = Font();
    const CManagedWorld* pWorld = dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld);
    if (!pFont || !pWorld || !pWorld->m_pStringsManager)
        return;
    WCHAR szText[ENTRY_TEXT_UNITS];
    CopyString(szText, ENTRY_TEXT_UNITS, pWorld->m_pStringsManager->GetString(iStringIndex));
    DecodeForFont(m_pSharedInfos, szText);
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    // The text's top edge, half a character above the middle of the bar: a screen height of 600, a
    // bar of 45 and a font height of 20 give 567.5.
    const vec3 vAt = {0.0f, m_pSharedInfos->m_wVirtualHeight - GetBarHeight() / 2 - pData->m_fToolbarFontHeight / 2,
                      0.0f};
    vec3 vOut;
    pFont->DrawText(&vOut, szText, &vAt, FONT_SCREEN_CENTER_X, m_layouts[m_iLayout == 1 ? 1 : 0].dwTextColor,
                    pData->m_fToolbarFontWidth, pData->m_fToolbarFontHeight, nullptr, nullptr, 0);
}

// Draws the visible entries from left to right with the offsets that Update computed, so Update
// should run before it in a frame. Layout 0 draws texts; layout 1 draws silhouettes, preceded by a
// count when there are several.
void CToolbar::RenderList()
{
    CQuarnelFont* pFont = Font();
    if (m_iLayout < 0 || static_cast<DWORD>(m_iLayout) >= TOOLBAR_LAYOUT_COUNT)
        return;
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    const SToolbarLayout& layout = m_layouts[m_iLayout];
    const FLOAT fFontWidth = pData->m_fToolbarFontWidth, fFontHeight = pData->m_fToolbarFontHeight;
    FLOAT x = m_fMenubarWidth + m_fStartX;
    for (void* p = m_listEntries.GetFirst(); p; p = m_listEntries.GetNext())
    {
        SToolbarEntry* pEntry = static_cast<SToolbarEntry*>(p);
        if (!pEntry->bShown)
            continue;
        DWORD dwColor = layout.dwTextColor;
        if (pEntry->dwState == TOOLBAR_ENTRY_HIGHLIGHTED || pEntry->dwState == TOOLBAR_ENTRY_PULSING)
            dwColor = MixColor(layout.dwTextColor, m_dwFadeColor, pEntry->fProgress);
        else if (pEntry->dwState == TOOLBAR_ENTRY_LEAVING)
            dwColor = m_dwFadeColor;
        const bool bFull = pEntry->dwState == TOOLBAR_ENTRY_SHOWN || pEntry->dwState == TOOLBAR_ENTRY_HIGHLIGHTED ||
                           (pData->m_bDeveloperMode && pEntry->dwState == TOOLBAR_ENTRY_PULSING);
        // A size factor rather than an opacity. In layout 0 the text is drawn at A times the font
        // size, so it grows while fading in and shrinks while leaving.
        const FLOAT A = bFull ? 1.0f : pEntry->fProgress;
        // The middle of the bar when the text is as high as the font: 600 - 10 - 22.5 + 10 = 577.5
        // for a height of 600, a font of 20 and a bar of 45. A text of several lines is moved by
        // its extra height.
        const FLOAT y =
            m_pSharedInfos->m_wVirtualHeight - fFontHeight / 2 - layout.fHeight / 2 + pEntry->fTextHeight / 2;
        WCHAR szText[ENTRY_TEXT_UNITS];
        FormatEntryText(pEntry, szText);
        vec3 vOut;
        if (m_iLayout == 0)
        {
            FLOAT xc = x + pEntry->fTextWidth / 2 - pEntry->fOffset;
            if (pEntry->fTextWidth > m_fTextAreaWidth)
            {
                // While the list is dragged or eases back, it may be pulled past both ends by a
                // quarter of the area. This is where m_fScroll is limited, whatever the pointer or
                // the inertia has added to it.
                const FLOAT fExtra = (m_bDragging || m_fRelease > 0.0f) ? m_fTextAreaWidth / 4 : 0.0f;
                const FLOAT fLow = -(pEntry->fTextWidth - m_fTextAreaWidth) - fExtra;
                if (m_fScroll < fLow)
                    m_fScroll = fLow;
                if (m_fScroll > fExtra)
                    m_fScroll = fExtra;
                // For a lone centred entry this cancels the shift Update gave it. With a width of
                // 900, an area of 598 and a margin of 1 both are 151.5, so a scroll of 0 shows the
                // start of the text.
                xc += ((pEntry->fTextWidth - m_fTextAreaWidth) + m_fStartX) / 2 + m_fScroll;
            }
            const vec3 vAt = {xc, y, 0.0f};
            if (pFont)
                pFont->DrawText(&vOut, szText, &vAt, LIST_TEXT_ALIGN, dwColor, A * fFontWidth, A * fFontHeight, nullptr,
                                nullptr, 0);
            // The full width is added even for an entry that is leaving, because its shrinking gap
            // is already in the offsets of those behind it.
            x += pEntry->fTextWidth + m_fSeparatorX;
            continue;
        }
        if (pEntry->iCount > 1)
        {
            const vec3 vAt = {x + pEntry->fImageWidth / 2 - pEntry->fOffset, y, 0.0f};
            if (pFont)
                pFont->DrawText(&vOut, szText, &vAt, LIST_TEXT_ALIGN, dwColor, fFontWidth, fFontHeight, nullptr,
                                nullptr, 0);
            // Puts the silhouette right behind the count. With a picture 60 wide and a count 40
            // wide, the count covers x + 10 to x + 50, and the silhouette, centred on x + 80,
            // starts at x + 50.
            x += (pEntry->fImageWidth + pEntry->fTextWidth) / 2;
        }
        DrawSilhouette(pEntry, x + pEntry->fImageWidth / 2 - pEntry->fOffset, y, A);
        x += pEntry->fImageWidth + m_fSeparatorX;
    }
}

// Draws the entry's picture from the mesh of the level it belongs to. Nothing is drawn when the
// level is missing or is not a hidden object level; the type is tested before the cast, which does
// not check it.
void CToolbar::DrawSilhouette(const SToolbarEntry* pEntry, FLOAT fX, FLOAT fY, FLOAT fAlpha)
{
    const CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    if (!pWorld || !pWorld->m_ppLevels || pEntry->wLevel >= pWorld->m_dwLevelCount)
        return;
    CLevel* pLevel = pWorld->m_ppLevels[pEntry->wLevel];
    if (!pLevel || pLevel->m_dwType != ELEMENT_TYPE_HIDDEN_OBJECTS)
        return;
    C3DObject* pMesh = static_cast<CHiddenObjectsLevel*>(pLevel)->m_pSilhouetteMesh;
    // The picture's part comes from a saved game and its mesh from the level: it is checked here, where both meet.
    if (!pMesh || pEntry->wImage >= pMesh->m_dwPartCount)
        return;
    const vec3 vAt = {fX, fY, 0.0f};
    pMesh->ResetMatrixPointer();
    pMesh->SetIdentity();
    pMesh->SetTranslation(&vAt);
    // A leaving picture shrinks with its progress. A pulsing one swings by up to 0.1 either way,
    // and as the sine's argument runs from 25 to 0, it makes about four full swings.
    if (pEntry->dwState == TOOLBAR_ENTRY_LEAVING)
        pMesh->ScaleUniform(fAlpha);
    else if (pEntry->dwState == TOOLBAR_ENTRY_PULSING)
        pMesh->RotateLocalZ(std::sin(pEntry->fProgress * 25.0f) * 0.1f);
    pMesh->DrawPart(pEntry->wImage);
}

// The area where the list takes the pointer: right of the menubar, from the bar's top edge
// downward.
bool CToolbar::InBar(FLOAT fX, FLOAT fY) const
{
    return fX >= m_fMenubarWidth && fY >= m_pSharedInfos->m_wVirtualHeight - GetBarHeight();
}

// Starts a drag of the list. RESULT_FAILED means that the press was outside the bar and is left to
// others.
HRESULT CToolbar::OnPointerDown(FLOAT fX, FLOAT fY)
{
    if (!InBar(fX, fY))
        return RESULT_FAILED;
    m_bDragging = 1;
    if (m_pListInertia)
        m_pListInertia->Press(fX, fY);
    return RESULT_OK;
}

HRESULT CToolbar::OnPointerMove(FLOAT fX, FLOAT fY, FLOAT* pfDelta)
{
    // A drag goes on when the pointer leaves the bar. Over the bar, movement is followed without a
    // press too.
    if (!m_bDragging && !InBar(fX, fY))
        return RESULT_FAILED;
    if (m_pListInertia)
        m_pListInertia->Move(fX, fY);
    if (pfDelta)
        m_fScroll += pfDelta[0];
    return RESULT_OK;
}

HRESULT CToolbar::OnPointerUp(FLOAT fX, FLOAT fY)
{
    if (!m_bDragging && !InBar(fX, fY))
        return RESULT_FAILED;
    m_bDragging = 0;
    m_fPhase = 0.0f;
    m_dwScrollState = 0;
    if (m_pListInertia)
        m_pListInertia->Release(fX, fY);
    // Gives the list its ease back into range and keeps the extra quarter of room until this has
    // fallen to 0. The automatic scroll starts over with its first wait.
    m_fRelease = 1.0f;
    return RESULT_OK;
}

// Unlike InBar, this includes the menubar's whole column, and the bar's top edge itself does not
// count.
HRESULT CToolbar::IsOnHud(FLOAT fX, FLOAT fY)
{
    return (fX < m_fMenubarWidth || fY > m_pSharedInfos->m_wVirtualHeight - GetBarHeight()) ? RESULT_OK : RESULT_FAILED;
}

// Handles a click on the menubar. RESULT_OK means that the click was taken, even when the button
// has nothing to do at the moment.
HRESULT CToolbar::OnButton()
{
    if (!m_pMenubarNode)
        return RESULT_FAILED;
    m_pMenubarNode->UpdateWorldMatrix();
    const vec2 vPress = {m_pSharedInfos->m_fMousePressX, m_pSharedInfos->m_fMousePressY};
    const vec2 vNow = {m_pSharedInfos->m_fMouseX, m_pSharedInfos->m_fMouseY};
    // The press and the present position must hit the same node, so sliding off a button before
    // letting go cancels the click.
    C3DContainer* pNode = m_pMenubarNode->HitTestChildren(&vPress);
    if (!pNode || pNode != m_pMenubarNode->HitTestChildren(&vNow))
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    const bool bDeveloper = m_pSharedInfos->m_pGameData && m_pSharedInfos->m_pGameData->m_bDeveloperMode;
    switch (pNode->GetId())
    {
    case TOOLBAR_BUTTON_OBJECTIVE:
        if (pWorld)
            pWorld->ShowObjectiveText();
        return RESULT_OK;
    case TOOLBAR_BUTTON_OBJECTIVE_NONE:
        return RESULT_OK;
    case TOOLBAR_BUTTON_ZOOM:
        // In developer mode both zoom buttons skip or solve instead of changing the zoom.
        if (pWorld && bDeveloper)
            pWorld->SkipOrSolve();
        else if (pWorld)
            pWorld->RequestZoomToggle();
        return RESULT_OK;
    case TOOLBAR_BUTTON_ZOOM_FIXED:
        if (pWorld && bDeveloper)
            pWorld->SkipOrSolve();
        return RESULT_OK;
    case TOOLBAR_BUTTON_PAUSE:
        if (pWorld)
            pWorld->Pause();
        return RESULT_OK;
    default:
        return RESULT_FAILED;
    }
}

void CToolbar::UpdateButtons()
{
    if (!m_pMenubarNode)
        return;
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    const bool bObjective = pWorld && pWorld->m_iWaitingStringId != -1;
    const bool bZoomFixed = pWorld && pWorld->IsZoomFixed();
    // In the order of the button numbers. One button of each pair is visible, never both, as they
    // share a position. Without a world these are the second, the third and the last.
    const bool visible[TOOLBAR_BUTTON_COUNT] = {bObjective, !bObjective, !bZoomFixed, bZoomFixed, true};
    for (DWORD i = 0; i < TOOLBAR_BUTTON_COUNT; ++i)
        if (C3DContainer* pNode = m_pMenubarNode->FindById(i))
            pNode->SetVisible(visible[i]);
    m_pMenubarNode->UpdateWorldMatrix();
}

// Writes the header and then one record per entry; ReadState reads the same fields in the same
// order, so the two must change together. bShown is not written, so after loading the entries
// start hidden and Update reveals them again.
HRESULT CToolbar::WriteState(CStream* pStream)
{
    if (!WriteU32(pStream, m_dwEntryCount) || !WriteU8(pStream, m_bAnimateLast) || !WriteU32(pStream, m_dwShownLimit) ||
        !WriteU8(pStream, m_bCentred) || !WriteF32(pStream, m_fStageSpeed) ||
        !WriteU32(pStream, static_cast<DWORD>(m_iLayout)))
        return RESULT_FAILED;
    for (void* p = m_listEntries.GetFirst(); p; p = m_listEntries.GetNext())
    {
        const SToolbarEntry* e = static_cast<SToolbarEntry*>(p);
        if (!WriteU32(pStream, static_cast<DWORD>(e->iKey)) || !WriteU16(pStream, e->wLevel) ||
            !WriteU16(pStream, e->wImage) || !WriteU32(pStream, static_cast<DWORD>(e->iCount)) ||
            !WriteF32(pStream, e->fTextWidth) || !WriteF32(pStream, e->fTextHeight) ||
            !WriteF32(pStream, e->fImageWidth) || !WriteF32(pStream, e->fImageHeight) ||
            !WriteU32(pStream, e->dwState) || !WriteF32(pStream, e->fProgress) || !WriteF32(pStream, e->fOffset) ||
            !WriteF32(pStream, e->fSlide))
            return RESULT_FAILED;
    }
    return RESULT_OK;
}

// Replaces the list with a saved one. The old entries are freed first, so they are gone even when
// reading fails. The header's settings are stored only after the whole header was read and its
// layout accepted; a bad record later empties the list but leaves those settings in place.
HRESULT CToolbar::ReadState(CStream* pStream)
{
    FreeEntries();
    DWORD dwCount = 0, dwShownLimit = 0, dwLayout = 0;
    BYTE bAnimateLast = 0, bCentred = 0;
    FLOAT fStageSpeed = 0.0f;
    if (!ReadU32(pStream, &dwCount) || !ReadU8(pStream, &bAnimateLast) || !ReadU32(pStream, &dwShownLimit) ||
        !ReadU8(pStream, &bCentred) || !ReadF32(pStream, &fStageSpeed) || !ReadU32(pStream, &dwLayout) ||
        dwLayout >= TOOLBAR_LAYOUT_COUNT)
        return RESULT_FAILED;
    m_bAnimateLast = bAnimateLast;
    m_dwShownLimit = dwShownLimit;
    m_bCentred = bCentred;
    m_fStageSpeed = fStageSpeed;
    // Makes SetLayout accept the saved layout even when it is the one already in use.
    m_iLayout = TOOLBAR_NO_LAYOUT;
    // Has to come before the records, since MeasureEntry formats the text for the current layout.
    SetLayout(static_cast<INT>(dwLayout));
    const CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    // Without a world no level index is valid, so a state with records is refused.
    const DWORD dwLevels = pWorld ? pWorld->m_dwLevelCount : 0;
    // Records are read one at a time, so a count larger than the stream ends at its first short read.
    for (DWORD i = 0; i < dwCount; ++i)
    {
        SToolbarEntry e{};
        DWORD dwKey = 0, dwEntryCount = 0;
        if (!ReadU32(pStream, &dwKey) || !ReadU16(pStream, &e.wLevel) || !ReadU16(pStream, &e.wImage) ||
            !ReadU32(pStream, &dwEntryCount) || !ReadF32(pStream, &e.fTextWidth) || !ReadF32(pStream, &e.fTextHeight) ||
            !ReadF32(pStream, &e.fImageWidth) || !ReadF32(pStream, &e.fImageHeight) || !ReadU32(pStream, &e.dwState) ||
            !ReadF32(pStream, &e.fProgress) || !ReadF32(pStream, &e.fOffset) || !ReadF32(pStream, &e.fSlide) ||
            e.wLevel >= dwLevels || e.dwState > TOOLBAR_ENTRY_PULSING || dwEntryCount > 0x7FFFFFFF)
        {
            FreeEntries();
            return RESULT_FAILED;
        }
        e.iKey = static_cast<INT>(dwKey);
        // The check above keeps the count within a positive INT, so this cast cannot make it
        // negative.
        e.iCount = static_cast<INT>(dwEntryCount);
        SToolbarEntry* pEntry = new SToolbarEntry(e);
        // Replaces the saved text size with one measured with the present font and strings.
        MeasureEntry(pEntry, false);
        if (m_listEntries.AddLast(pEntry) < 0)
        {
            delete pEntry;
            FreeEntries();
            return RESULT_FAILED;
        }
        ++m_dwEntryCount;
    }
    // The scroll is not part of the saved state, so the list starts from its beginning.
    ResetScroll();
    return RESULT_OK;
}
