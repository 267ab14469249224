// CMenus: the menu settings, the button mesh and its icons, the screen buttons, the credits page, the entry
// validators and the time text of the mode buttons.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"
#include "engine/core/Format.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DTexture.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/NinePartFrame.h"
#include "platform/win32/Kernel.h"

namespace
{
// Most settings here come from this section; the platform logo is read from MORE_GAMES and the
// credits logos from LOGOS_CREDITS.
constexpr WCHAR kSection[] = u"MENU_DIALOG";
constexpr DWORD TEXTURE_FLAGS = 1;
constexpr DWORD FILTER_FLAGS = 0x52;

// Frame texture keys and defaults, in part order.
constexpr const WCHAR* kFrameKeys[9] = {
    u"DLG_UPPER_LEFT_TEXTURE_FILE_NAME", u"DLG_UPPER_TEXTURE_FILE_NAME", u"DLG_UPPER_RIGHT_TEXTURE_FILE_NAME",
    u"DLG_LEFT_TEXTURE_FILE_NAME",       u"DLG_BODY_TEXTURE_FILE_NAME",  u"DLG_RIGHT_TEXTURE_FILE_NAME",
    u"DLG_LOWER_LEFT_TEXTURE_FILE_NAME", u"DLG_LOWER_TEXTURE_FILE_NAME", u"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME"};
constexpr const WCHAR* kFrameDefaults[9] = {u"dlg_up_left.png",     u"dlg_up.png",     u"dlg_up_right.png",
                                            u"dlg_left.png",        u"dlg_body.png",   u"dlg_right.png",
                                            u"dlg_bottom_left.png", u"dlg_bottom.png", u"dlg_bottom_right.png"};

// Navigation-button position keys in record order (close, next-and-validate, next, previous).
constexpr const WCHAR* kNavKeys[NAV_BUTTON_COUNT][2] = {{u"NAV_CLOSE_BUTTON_POS_X", u"NAV_CLOSE_BUTTON_POS_Y"},
                                                        {u"NAV_NEXT_EX_BUTTON_POS_X", u"NAV_NEXT_EX_BUTTON_POS_Y"},
                                                        {u"NAV_NEXT_BUTTON_POS_X", u"NAV_NEXT_BUTTON_POS_Y"},
                                                        {u"NAV_PREV_BUTTON_POS_X", u"NAV_PREV_BUTTON_POS_Y"}};

// The pixel size in a texture file name "name.WidthxHeight.ext"; 0 x 0 when it holds none.
void SizeFromName(const WCHAR* pszName, int* piWidth, int* piHeight)
{
    *piWidth = *piHeight = 0;
    // The scan runs backwards: iExt ends just past the last dot and iStart just past the dot
    // before it, so only the text between the two dots is parsed. For "logo.64x32.png" iExt is 11
    // and iStart is 5, which leaves "64x32".
    const size_t n = GetWideStringLength(pszName);
    size_t iExt = n;
    while (iExt > 0 && pszName[iExt - 1] != u'.')
        --iExt;
    // Either there is no dot (iExt is 0) or the only one found is the first character, so nothing
    // can stand before the extension.
    if (iExt < 2)
        return;
    size_t iStart = iExt - 1;
    while (iStart > 0 && pszName[iStart - 1] != u'.')
        --iStart;
    // A name with a single dot, such as "logo_platform.png", has no size part and keeps the 0 x 0
    // set at the start.
    if (iStart == 0)
        return;
    int w = 0, h = 0, *p = &w;
    bool bDigits = false, bSeparator = false;
    for (size_t i = iStart; i + 1 < iExt; ++i)
    {
        const WCHAR c = pszName[i];
        if (c >= u'0' && c <= u'9')
        {
            // Tested before the multiplication, so the number can reach at most 1000009 and an
            // overlong run of digits cannot overflow the int.
            if (*p > 100000)
                return;
            *p = *p * 10 + (c - u'0');
            bDigits = true;
        }
        else if (c == u'x' && !bSeparator && bDigits)
        {
            bSeparator = true;
            // Cleared at the separator so that the height needs digits of its own: "64x" ends with
            // bDigits false and gives no size. A second x, or an x with no digits before it, falls
            // to the return below.
            bDigits = false;
            p = &h;
        }
        else
            return;
    }
    // Both results are written together or not at all, so a caller never sees a width without a
    // height.
    if (bSeparator && bDigits)
    {
        *piWidth = w;
        *piHeight = h;
    }
}

// Leading and trailing blanks removed in place.
void TrimBlanks(WCHAR* psz)
{
    // Only the space character counts as a blank. In a string of nothing but spaces i reaches n,
    // the second loop does not run and the result is empty.
    size_t n = GetWideStringLength(psz), i = 0;
    while (i < n && psz[i] == u' ')
        ++i;
    while (n > i && psz[n - 1] == u' ')
        --n;
    // The copy goes front to back, which is right for overlapping text because the source index is
    // never below the target index.
    for (size_t j = 0; j < n - i; ++j)
        psz[j] = psz[i + j];
    psz[n - i] = 0;
}

bool Equal(const WCHAR* a, const WCHAR* b)
{
    // The loop stops at the first difference or at the end of a, so the last comparison is true
    // only when both strings end together. "Ann" against "Anna" compares 0 with 'a' and fails;
    // case matters.
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}
} // namespace

// Fills the nine slots that both dialog frames are built from. Slots already filled are kept, so a
// repeated call loads only what is still absent, and textures loaded before a failure stay in
// their slots until Unload.
HRESULT CMenus::LoadFrameTextures()
{
    CParam* pParam = m_pSharedInfos->m_pGameParam;
    for (DWORD i = 0; i < 9; ++i)
    {
        if (m_pFrameTextures[i])
            continue;
        m_pFrameTextures[i] = AutoLoadTextureFromParamEx(TextureSourceKind(), TEXTURE_FLAGS, FILTER_FLAGS, kSection,
                                                         kFrameKeys[i], kFrameDefaults[i], pParam, m_pSharedInfos);
        if (!m_pFrameTextures[i])
            return RESULT_FAILED;
    }
    return RESULT_OK;
}

// Reads every size first, because BuildButtons and BuildScreenButtons turn those values into
// vertices, positions and click rectangles. Textures must also be in their slots before
// BuildScreenButtons, since AddButtonNode copies the slot's pointer into each node. Any failed
// step returns at once and leaves what was already loaded for Unload to release.
HRESULT CMenus::Load()
{
    CParam* g = m_pSharedInfos ? m_pSharedInfos->m_pGameParam : nullptr;
    C3DEngine* pEngine = Engine();
    CManagedWorld* pWorld = World();
    SGameData* d = Data();
    if (!g || !pEngine || !pWorld || !d)
        return RESULT_FAILED;

    m_fWidthRatio = g->ReadFloat(kSection, u"DLG_WIDTH_EXTRA_BORDER_RATIO", 3.0f);
    m_fHeightRatio = g->ReadFloat(kSection, u"DLG_HEIGHT_EXTRA_FONT_RATIO", 1.8f);
    // The settings hold full sizes while SetQuad and SetRect work with half sizes around a centre,
    // hence the division: the default of 64 gives a quad from -32 to 32.
    m_fButtonHalfWidth = g->ReadFloat(kSection, u"NORMAL_BUTTON_WIDTH", 64.0f) / 2;
    m_fSmallButtonHalfWidth = g->ReadFloat(kSection, u"SMALL_BUTTON_WIDTH", 32.0f) / 2;
    m_fLargeButtonHalfWidth = g->ReadFloat(kSection, u"BIG_BUTTON_WIDTH", 128.0f) / 2;
    m_fSmallBorderRatioX = g->ReadFloat(kSection, u"SMALL_BUTTON_BORDER_RATIO_X", 0.25f);
    m_fSmallBorderRatioY = g->ReadFloat(kSection, u"SMALL_BUTTON_BORDER_RATIO_Y", 0.15f);
    m_fSpacing = g->ReadFloat(kSection, u"SPACING_BUTTONS", 0.04f);
    for (DWORD i = 0; i < NAV_BUTTON_COUNT; ++i)
        m_navButtons[i].vPosition =
            vec3{g->ReadFloat(kSection, kNavKeys[i][0], 1.0f), g->ReadFloat(kSection, kNavKeys[i][1], 1.0f), 0.0f};
    m_fSliderHalfWidth = g->ReadFloat(kSection, u"BUTTONS_SLIDER_WIDTH", 1.0f) / 2;
    m_fSliderHalfHeight = g->ReadFloat(kSection, u"BUTTONS_SLIDER_HEIGHT", 1.0f) / 2;
    m_fCollectionHalfWidth = g->ReadFloat(kSection, u"COLLECTION_BUTTON_SIZE_WIDTH", 1.0f) / 2;
    m_fCollectionHalfHeight = g->ReadFloat(kSection, u"COLLECTION_BUTTON_SIZE_HEIGHT", 1.0f) / 2;
    m_fExtendedHalfWidth = g->ReadFloat(kSection, u"EXTENDED_EDITION_BUTTON_SIZE_WIDTH", 1.0f) / 2;
    m_fExtendedHalfHeight = g->ReadFloat(kSection, u"EXTENDED_EDITION_BUTTON_SIZE_HEIGHT", 1.0f) / 2;
    m_fCreditsHalfSize = g->ReadFloat(u"LOGOS_CREDITS", u"CREDITS_BUTTON_SIZE", 1.0f) / 2;

    WCHAR szPlatformLogo[MAX_PATH];
    g->ReadString(u"MORE_GAMES", u"PLATFORM_TEXTURE_FILE_NAME_WIN32", u"logo_platform.png", szPlatformLogo, MAX_PATH);
    // The logo's size is taken from its file name, not from the loaded texture. The halves are
    // whole numbers, so a width of 65 gives 32; a name without a size gives zero halves, and then
    // AddButtonNode sets no click rectangle.
    int iLogoW = 0, iLogoH = 0;
    SizeFromName(szPlatformLogo, &iLogoW, &iLogoH);
    m_fPlatformHalfWidth = static_cast<float>(iLogoW / 2);
    m_fPlatformHalfHeight = static_cast<float>(iLogoH / 2);

    // Emptied first so that loading again does not add the same names twice. Keys that are absent
    // or empty add nothing, so OnProfileNameEntered never compares an entry with an empty name.
    m_developerNames.clear();
    if (CParam* s = pWorld->m_pExternalParam)
        for (const WCHAR* pszKey : MENU_DEVELOPER_KEYS)
        {
            WCHAR szName[33] = {};
            if (s->ReadString(MENU_DEVELOPER_SECTION, pszKey, u"", szName, 33) >= 0 && szName[0])
                m_developerNames.emplace_back(szName);
        }

    if (LoadFrameTextures() < 0)
        return RESULT_FAILED;
    // Both frames are built from the same nine textures, so those textures must outlive them;
    // Unload destroys the textures only after the base class has unloaded.
    for (CNinePartFrame** pp : {&m_pButtonFrame, &m_pTextFrame})
        if (!*pp)
        {
            *pp = new CNinePartFrame(m_pSharedInfos);
            if ((*pp)->Create(m_pFrameTextures) < 0)
                return RESULT_FAILED;
        }
    if (CMenuDialog::Load() < 0)
        return RESULT_FAILED;
    SetTextCallback(DrawTextCallback);

    struct
    {
        DWORD dwSlot;
        const WCHAR* pszSection;
        const WCHAR* pszKey;
        const WCHAR* pszDefault;
    } const textures[] = {
        {MENU_TEXTURE_NAV, kSection, u"BUTTONS_NAV_TEXTURE_FILE_NAME", u"buttons.nav.png"},
        {MENU_TEXTURE_COLLECTION, kSection, u"COLLECTION_BUTTON_TEXTURE_FILE_NAME", u"buttons.kiv.png"},
        {MENU_TEXTURE_EXTENDED_EDITION, kSection, u"EXTENDED_EDITION_BUTTON_TEXTURE_FILE_NAME",
         u"extended.edition.png"},
        {MENU_TEXTURE_PROFILES, kSection, u"BUTTONS_PROFILES_TEXTURE_FILE_NAME", u"buttons.profiles.png"},
        {MENU_TEXTURE_MODES, kSection, u"BUTTONS_MODES_TEXTURE_FILE_NAME", u"buttons.modes.png"},
        {MENU_TEXTURE_LANGS, kSection, u"BUTTONS_LANGS_TEXTURE_FILE_NAME", u"buttons.langs.png"},
        {MENU_TEXTURE_PLATFORM, u"MORE_GAMES", u"PLATFORM_TEXTURE_FILE_NAME_WIN32", u"logo_platform.png"},
        {MENU_TEXTURE_SOCIAL, kSection, u"BUTTONS_SOCIAL_TEXTURE_FILE_NAME", u"buttons.social.png"},
    };
    for (const auto& t : textures)
    {
        if (m_pTextures[t.dwSlot])
            continue;
        // With neither network enabled the slot stays null. Nodes 27 and 28 are still created, but
        // ShowScreenButtons shows each of them only when its own network is enabled.
        if (t.dwSlot == MENU_TEXTURE_SOCIAL && !d->m_bFacebook && !d->m_bTwitter)
            continue;
        m_pTextures[t.dwSlot] = AutoLoadTextureFromParamEx(TextureSourceKind(), TEXTURE_FLAGS, FILTER_FLAGS,
                                                           t.pszSection, t.pszKey, t.pszDefault, g, m_pSharedInfos);
        if (!m_pTextures[t.dwSlot])
            return RESULT_FAILED;
    }
    if (!m_pTextures[MENU_TEXTURE_GAMES])
    {
        // This texture object starts without a picture. Nodes 0 to 20 take its pointer now, and
        // LoadGamesButtonsTexture fills the same object later, so the nodes need no change when
        // the picture arrives.
        m_pTextures[MENU_TEXTURE_GAMES] = pEngine->CreateTexture(TEXTURE_FLAGS, FILTER_FLAGS);
        if (!m_pTextures[MENU_TEXTURE_GAMES])
            return RESULT_FAILED;
    }
    if (CreateButtonMesh(MENU_BUTTON_QUADS) < 0 || m_pButtonMesh->Lock() < 0)
        return RESULT_FAILED;
    // The quads are written between Lock and Unlock and keep the half sizes as they are at this
    // moment; a half size changed later has no effect on the mesh until it is built again.
    BuildButtons();
    if (m_pButtonMesh->Unlock(0) < 0)
        return RESULT_FAILED;
    return BuildScreenButtons();
}

// Takes things down in the reverse order of use: the containers whose nodes refer to the button
// mesh and the textures, then the base class, then the textures themselves. Every pointer is
// cleared even without an engine, so a later Load starts from empty slots.
HRESULT CMenus::Unload()
{
    C3DEngine* pEngine = Engine();
    if (pEngine)
    {
        if (m_pScreenButtons)
            pEngine->DestroyContainer(m_pScreenButtons);
        if (m_pCredits)
            pEngine->DestroyContainer(m_pCredits);
    }
    m_pScreenButtons = nullptr;
    m_pCredits = nullptr;
    // The nodes belong to the container destroyed above, so these pointers would be left dangling.
    for (C3DObjectContainer*& p : m_pScreenButtonNodes)
        p = nullptr;
    const HRESULT hr = CMenuDialog::Unload();
    // The meshes that showed the textures are gone: the references go back to the renderer.
    for (C3DTexture** ppSlots : {m_pTextures, m_pFrameTextures})
    {
        // The loop variable is a bare pointer that carries no array length, so the count is chosen
        // by comparing it with the first array.
        const DWORD n = ppSlots == m_pTextures ? MENU_TEXTURE_SLOTS : 9;
        for (DWORD i = 0; i < n; ++i)
        {
            if (ppSlots[i] && pEngine)
                pEngine->DestroyTexture(ppSlots[i]);
            ppSlots[i] = nullptr;
        }
    }
    return hr;
}

// Writes one quad centred on the origin, so that a node's translation is the centre of its picture
// and the same half sizes can serve as its click rectangle. Each quad owns four consecutive
// vertices: quad 3 uses 12 to 15. The corner at (-a, -b) takes (u0, v0), and the corner at (a, b)
// takes (u1, v1).
void CMenus::SetQuad(DWORD dwQuad, float a, float b, float u0, float v0, float u1, float v1)
{
    const DWORD v = 4 * dwQuad;
    m_pButtonMesh->SetVertex(v, -a, -b, 0, MENU_WHITE_COLOR, u0, v0, 0, 0, 0, 0);
    m_pButtonMesh->SetVertex(v + 1, a, -b, 0, MENU_WHITE_COLOR, u1, v0, 0, 0, 0, 0);
    m_pButtonMesh->SetVertex(v + 2, -a, b, 0, MENU_WHITE_COLOR, u0, v1, 0, 0, 0, 0);
    m_pButtonMesh->SetVertex(v + 3, a, b, 0, MENU_WHITE_COLOR, u1, v1, 0, 0, 0, 0);
}

// Cuts the shared mesh into parts that each show one cell of a texture, so one mesh serves all
// buttons and a node only picks a part and a texture. The button tables and SetItemIcon also name
// parts by plain number, so renumbering the MENU_QUAD constants means changing those numbers too.
void CMenus::BuildButtons()
{
    const float a = m_fButtonHalfWidth;
    SetQuad(MENU_QUAD_WHOLE, a, a, 0, 0, 1, 1);
    for (DWORD k = 0; k < 4; ++k)
    {
        // Cells are counted along the rows: k = 3 gives u = 0.5 and v = 0.5, the last quarter of
        // the texture.
        const float u = 0.5f * static_cast<float>(k % 2), v = 0.5f * static_cast<float>(k / 2);
        SetQuad(MENU_QUAD_GRID2 + k, a, a, u, v, u + 0.5f, v + 0.5f);
    }
    for (DWORD k = 0; k < 16; ++k)
    {
        // The same row-by-row count with four columns: k = 6 is column 2 of row 1, so u = 0.5 and
        // v = 0.25. The normal and the large set show the same cells and differ only in size.
        const float u = 0.25f * static_cast<float>(k % 4), v = 0.25f * static_cast<float>(k / 4);
        SetQuad(MENU_QUAD_GRID4 + k, a, a, u, v, u + 0.25f, v + 0.25f);
        SetQuad(MENU_QUAD_LARGE_GRID4 + k, m_fLargeButtonHalfWidth, m_fLargeButtonHalfWidth, u, v, u + 0.25f,
                v + 0.25f);
    }
    const float s = m_fSmallButtonHalfWidth;
    // The two small parts are cells 10 and 15 of the four-by-four grid, drawn at the small size.
    SetQuad(MENU_QUAD_SMALL_A, s, s, 0.5f, 0.5f, 0.75f, 0.75f);
    SetQuad(MENU_QUAD_SMALL_B, s, s, 0.75f, 0.75f, 1, 1);
    SetQuad(MENU_QUAD_COLLECTION, m_fCollectionHalfWidth, m_fCollectionHalfHeight, 0, 0, 1, 1);
    SetQuad(MENU_QUAD_EXTENDED_EDITION, m_fExtendedHalfWidth, m_fExtendedHalfHeight, 0, 0, 1, 1);
    SetQuad(MENU_QUAD_CREDITS, m_fCreditsHalfSize, m_fCreditsHalfSize, 0, 0, 1, 1);
    SetQuad(MENU_QUAD_PLATFORM, m_fPlatformHalfWidth, m_fPlatformHalfHeight, 0, 0, 1, 1);
}

// Creates one button as a child of pParent, showing part dwQuad of the shared mesh with the
// texture now in slot dwTexture. The last two arguments are the half sizes of the click rectangle;
// when both are zero no rectangle is set, which is how picture-only buttons are made. Returns null
// when the node cannot be created, and then pParent is unchanged.
C3DObjectContainer* CMenus::AddButtonNode(C3DContainer* pParent, DWORD dwId, DWORD dwTexture, DWORD dwQuad, float x,
                                          float y, float fHitX, float fHitY)
{
    C3DObjectContainer* pNode = Engine()->CreateObjectContainer(dwId, true);
    if (!pNode)
        return nullptr;
    pNode->SetObject(m_pButtonMesh);
    pNode->SetTexture(m_pTextures[dwTexture]);
    pNode->SetPart(static_cast<int32_t>(dwQuad));
    const vec3 v{x, y, 0};
    pNode->SetTranslation(&v);
    if (fHitX > 0 || fHitY > 0)
        pNode->SetRect(fHitX, fHitY, fHitX, fHitY);
    pParent->AddChild(pNode, true);
    return pNode;
}

// Builds all screen buttons once, as children of one container. A button's id is at the same time
// its index in m_pScreenButtonNodes and the value PickScreenButton returns, so the three must stay
// in step. No button has id 26.
HRESULT CMenus::BuildScreenButtons()
{
    if (m_pScreenButtons)
        return RESULT_OK;
    const SGameData* d = Data();
    const float sw = m_pSharedInfos->m_wVirtualWidth, sh = m_pSharedInfos->m_wVirtualHeight;
    m_pScreenButtons = Engine()->CreateContainer(static_cast<DWORD>(-1), true);
    if (!m_pScreenButtons)
        return RESULT_FAILED;
    const float big = m_fLargeButtonHalfWidth;
    // The mini-games' buttons: pairs of pictures at one place on the right.
    static const struct
    {
        DWORD dwQuad;
        float y;
    } kGames[14] = {{29, 0.65f}, {33, 0.65f}, {32, 0.77f}, {36, 0.77f}, {30, 0.89f}, {34, 0.89f}, {22, 0.10f},
                    {26, 0.10f}, {21, 0.22f}, {25, 0.22f}, {23, 0.34f}, {27, 0.34f}, {24, 0.46f}, {28, 0.46f}};
    // Each entry is the first picture of a pair above: banner 14 + i shows the same part as button
    // 2 * i, so banner 16 and button 4 both use part 30. Banners stand in the middle of the
    // screen's width and get no click rectangle.
    static const DWORD kBanner[7] = {29, 32, 30, 22, 21, 23, 24};
    struct SButton
    {
        DWORD dwId, dwTexture, dwQuad;
        float x, y, fHitX, fHitY;
    };
    std::vector<SButton> buttons;
    for (DWORD i = 0; i < 14; ++i)
        buttons.push_back({i, MENU_TEXTURE_GAMES, kGames[i].dwQuad, 0.95f * sw, kGames[i].y * sh, big, big});
    for (DWORD i = 0; i < 7; ++i)
        buttons.push_back({14 + i, MENU_TEXTURE_GAMES, kBanner[i], 0.5f * sw, 0.15f * sh, 0, 0});
    // Without web links the factor is 0, which removes the click rectangle of button 21 but leaves
    // its picture. Button 22 shows the same picture in the centre and is clickable either way.
    const float fCollectionHit = d->m_bWebLinks ? 1.0f : 0.0f;
    buttons.push_back({21, MENU_TEXTURE_COLLECTION, MENU_QUAD_COLLECTION, 0.07f * sw, 0.93f * sh,
                       fCollectionHit * m_fCollectionHalfWidth, fCollectionHit * m_fCollectionHalfHeight});
    buttons.push_back({22, MENU_TEXTURE_COLLECTION, MENU_QUAD_COLLECTION, 0.5f * sw, 0.93f * sh, m_fCollectionHalfWidth,
                       m_fCollectionHalfHeight});
    // Placed by its half sizes so that its edges lie exactly on x = sw and y = 0.
    buttons.push_back({23, MENU_TEXTURE_EXTENDED_EDITION, MENU_QUAD_EXTENDED_EDITION, sw - m_fExtendedHalfWidth,
                       m_fExtendedHalfHeight, 0, 0});
    // The picture is the small one, but the click rectangle uses the normal button's half width,
    // by default 32 against 16, which makes it easier to hit.
    buttons.push_back({24, MENU_TEXTURE_NAV, MENU_QUAD_SMALL_B, sw - 3 * m_fSmallBorderRatioX * m_fBorderSize,
                       3 * m_fSmallBorderRatioY * m_fBorderSize, m_fButtonHalfWidth, m_fButtonHalfWidth});
    buttons.push_back({25, MENU_TEXTURE_PLATFORM, MENU_QUAD_PLATFORM, sw / 2, sh - m_fPlatformHalfHeight,
                       m_fPlatformHalfWidth, m_fPlatformHalfHeight});
    // The column is stacked from the collection button in steps of three half sizes. Between 28
    // and 27, with the default half width of 32, the centres are 96 apart and the click rectangles
    // 64 high, which leaves a gap of 32.
    const float y28 = 0.93f * sh - 3 * m_fCollectionHalfHeight;
    buttons.push_back({28, MENU_TEXTURE_SOCIAL, 2, 0.07f * sw, y28, m_fButtonHalfWidth, m_fButtonHalfWidth});
    buttons.push_back(
        {27, MENU_TEXTURE_SOCIAL, 1, 0.07f * sw, y28 - 3 * m_fButtonHalfWidth, m_fButtonHalfWidth, m_fButtonHalfWidth});
    for (const SButton& b : buttons)
    {
        m_pScreenButtonNodes[b.dwId] =
            AddButtonNode(m_pScreenButtons, b.dwId, b.dwTexture, b.dwQuad, b.x, b.y, b.fHitX, b.fHitY);
        if (!m_pScreenButtonNodes[b.dwId])
            return RESULT_FAILED;
    }
    // The container starts hidden, and while it is hidden it is neither drawn nor picked;
    // ShowScreenButton turns it on with the first button shown.
    m_pScreenButtons->SetVisible(false);
    return RESULT_OK;
}

// Chooses an item's icon from the icon bit, the current page and the item id. The tests are
// ordered: the small icons are settled first and look the same on every page, and the page 34 test
// comes before those that depend on the left or right bit. m_nCurrentPage must therefore already
// be the page being built.
void CMenus::SetItemIcon(DWORD dwIconBit, const SMenuItem* pItem, C3DObjectContainer* pNode)
{
    const SGameData* d = Data();
    // A profile number outside 0 to 2 is treated as profile 0, so the part number p + 1 stays
    // within 1 to 3.
    const BYTE p = d && d->m_byProfile < 3 ? d->m_byProfile : 0;
    const DWORD id = pItem->id;
    const INT nPage = m_nCurrentPage;
    DWORD dwTexture = MENU_TEXTURE_NAV, dwQuad = MENU_QUAD_WHOLE;
    bool bKnown = true;
    if (dwIconBit == MENU_ICON_SMALL_LEFT)
        dwQuad = MENU_QUAD_SMALL_A;
    else if (dwIconBit == MENU_ICON_SMALL_RIGHT)
        dwQuad = MENU_QUAD_SMALL_B;
    else if (nPage == 34 && id >= 62 && id <= 73)
    {
        dwTexture = MENU_TEXTURE_LANGS;
        // Ids 62 to 73 map to parts 5 to 16 in the same order.
        dwQuad = id - 57;
    }
    else if (dwIconBit == MENU_ICON_RIGHT && (nPage == 2 || nPage == 6))
    {
        dwTexture = MENU_TEXTURE_PROFILES;
        dwQuad = 4;
    }
    else if (dwIconBit == MENU_ICON_LEFT && ((nPage == 0 && id == 0) || (nPage == 2 && id >= 43 && id <= 45)))
    {
        dwTexture = MENU_TEXTURE_PROFILES;
        // These items show the current profile's picture, part 3 for profile 2; on page 6 further
        // down, items 43 to 45 show parts 1 to 3 by their own id, whichever profile is current.
        dwQuad = p + 1u;
    }
    else if (dwIconBit == MENU_ICON_LEFT && nPage == 0 && id == 2)
    {
        dwTexture = MENU_TEXTURE_SOCIAL;
        dwQuad = 4;
    }
    else if (dwIconBit == MENU_ICON_LEFT && nPage == 2 && id >= 8 && id <= 11)
    {
        dwTexture = MENU_TEXTURE_MODES;
        dwQuad = id <= 9 ? 2 : 1;
    }
    else if (dwIconBit == MENU_ICON_LEFT && nPage == 6 && id >= 43 && id <= 45)
    {
        dwTexture = MENU_TEXTURE_PROFILES;
        dwQuad = id - 42;
    }
    else
        bKnown = false;
    pNode->SetObject(m_pButtonMesh);
    // An icon no page defines shows nothing.
    pNode->SetTexture(bKnown ? m_pTextures[dwTexture] : nullptr);
    pNode->SetPart(bKnown ? static_cast<int32_t>(dwQuad) : -1);
    if (!bKnown)
        pNode->SetObject(nullptr);
}

void CMenus::SetNavButtonIcon(DWORD dwId, C3DObjectContainer* pNode)
{
    pNode->SetObject(m_pButtonMesh);
    pNode->SetTexture(m_pTextures[MENU_TEXTURE_NAV]);
    // NAV_NEXT and NAV_NEXT_VALIDATE share part 2, so the two look the same and differ only in the
    // command they give.
    const DWORD dwQuad = dwId == NAV_CLOSE ? 1 : dwId == NAV_PREVIOUS ? 3 : 2;
    pNode->SetPart(static_cast<int32_t>(dwQuad));
}

// Five items are wrapped to the room between the navigation buttons instead of the base class's
// width; GetItemMinLines lists the same ids.
WORD CMenus::GetItemWidth(const SMenuItem* pItem)
{
    const DWORD id = pItem->id;
    if (!((id >= 27 && id <= 29) || id == 34 || id == 47))
        return CMenuDialog::GetItemWidth(pItem);
    // In 32 bits and held to the screen, so that navigation buttons placed inside the centre give no wrapped width.
    const int32_t iHalf = m_pSharedInfos->m_wVirtualWidth / 2;
    const int32_t iLeft = iHalf - static_cast<int32_t>(m_navButtons[3].vPosition.x);
    const int32_t iRight = static_cast<int32_t>(m_navButtons[0].vPosition.x) - iHalf;
    // The text is centred, so the nearer button decides and its distance is doubled. With a screen
    // 1024 wide, the previous button at 100 and the close button at 944, the distances are 412 and
    // 432; 2 * 412 less 6 * 32 gives 632.
    const int32_t iWidth = 2 * std::min(iLeft, iRight) - static_cast<int32_t>(6 * m_fButtonHalfWidth);
    return static_cast<WORD>(std::clamp<int32_t>(iWidth, 0, m_pSharedInfos->m_wVirtualWidth));
}

WORD CMenus::GetItemMinLines(const SMenuItem* pItem)
{
    const DWORD id = pItem->id;
    return ((id >= 27 && id <= 29) || id == 34 || id == 47) ? 2 : 1;
}

FLOAT CMenus::EntryLimit() const
{
    // The distance between the centres of the next and previous buttons, less three half widths:
    // one for the inner half of each button and one as spacing. Centres at 944 and 80 with a half
    // width of 32 give 864 - 96 = 768. The clamp turns crossed or overlapping buttons into a limit
    // of 0.
    const float fLimit = m_navButtons[2].vPosition.x - m_navButtons[3].vPosition.x - 3 * m_fButtonHalfWidth;
    return std::clamp(fLimit, 0.0f, static_cast<float>(m_pSharedInfos->m_wVirtualWidth));
}

FLOAT CMenus::GetPageCentreY()
{
    return m_nCurrentPage == 0 ? 0.6f : 0.5f;
}

// Placements 1 to 3 share the y offset of 8 and differ in x; any other value gives a zero offset,
// so pOut is filled in every case.
vec3* CMenus::GetShadowOffset(vec3* pOut, DWORD dwPlacement)
{
    switch (dwPlacement)
    {
    case 1:
        *pOut = vec3{0, 8, 0};
        break;
    case 2:
        *pOut = vec3{-8, 8, 0};
        break;
    case 3:
        *pOut = vec3{8, 8, 0};
        break;
    default:
        *pOut = vec3{0, 0, 0};
        break;
    }
    return pOut;
}

void CMenus::HideScreenButtons()
{
    if (m_pScreenButtons)
        m_pScreenButtons->SetVisible(false);
}

void CMenus::ShowScreenButton(DWORD dwId)
{
    // Asking for an id out of range, or for one that has no node, does nothing, so callers can
    // pass ids without checking them.
    if (!m_pScreenButtons || dwId >= SCREEN_BUTTON_COUNT || !m_pScreenButtonNodes[dwId])
        return;
    // Drawing and picking both test the container's visibility first, so it has to be on as well
    // as the node itself.
    m_pScreenButtons->m_bVisible = 1;
    m_pScreenButtonNodes[dwId]->SetVisible(true);
}

// Adds buttons to those already visible and never hides one; changing to a different set needs
// HideScreenButtons first.
void CMenus::ShowScreenButtons(DWORD dwBits)
{
    const SGameData* d = Data();
    if (!d)
        return;
    // While the page has an entry line, only the buttons of bits 0x8 and 0x10 can appear.
    if (!m_pEntryLine)
    {
        // Bit 0x1 wins over 0x2, so the collection picture is not shown in both places: 0x0B gives
        // buttons 21 and 24, but not 22.
        if (dwBits & 0x1)
            ShowScreenButton(21);
        else if (dwBits & 0x2)
            ShowScreenButton(22);
        if (dwBits & 0x4)
            ShowScreenButton(23);
        if (m_nCurrentPage == 0)
        {
            if ((dwBits & 0x40) && d->m_bWebLinks && d->m_bFacebook)
                ShowScreenButton(27);
            if ((dwBits & 0x80) && d->m_bWebLinks && d->m_bTwitter)
                ShowScreenButton(28);
        }
    }
    if (dwBits & 0x8)
        ShowScreenButton(24);
    if (dwBits & 0x10)
        ShowScreenButton(25);
}

void CMenus::ShowScreenButtonsById(const DWORD* pIds, DWORD nCount)
{
    // A null list shows nothing, whatever the count.
    for (DWORD i = 0; pIds && i < nCount; ++i)
        ShowScreenButton(pIds[i]);
}

void CMenus::UpdateScreenButtons()
{
    if (m_pScreenButtons)
        m_pScreenButtons->UpdateWorldMatrix();
}

void CMenus::RenderScreenButtons()
{
    if (m_pScreenButtons && m_pScreenButtons->IsVisible())
        m_pScreenButtons->Draw(0);
}

INT CMenus::PickScreenButton()
{
    // Hidden buttons keep their positions, so without this test a click there would still be
    // looked up among them.
    if (!m_pScreenButtons || !m_pScreenButtons->IsVisible())
        return SCREEN_BUTTON_NONE;
    C3DContainer* pNode = PickReleased(m_pSharedInfos, m_pScreenButtons);
    return pNode ? static_cast<INT>(pNode->GetId()) : SCREEN_BUTTON_NONE;
}

// Loads the credits page on demand and does nothing when it is already there. It needs the button
// mesh, so Load must have succeeded that far before.
HRESULT CMenus::LoadCredits()
{
    if (m_pCredits)
        return RESULT_OK;
    C3DEngine* pEngine = Engine();
    CManagedWorld* pWorld = World();
    const SGameData* d = Data();
    CParam* g = m_pSharedInfos ? m_pSharedInfos->m_pGameParam : nullptr;
    if (!pEngine || !pWorld || !d || !g || !m_pButtonMesh)
        return RESULT_FAILED;
    static const struct
    {
        DWORD dwSlot;
        const WCHAR* pszKey;
        const WCHAR* pszDefault;
    } kLogos[3] = {{MENU_TEXTURE_CREDITS_EDITOR, u"LOGO_EDITOR_TEXTURE_FILE_NAME", u"logo_editor.png"},
                   {MENU_TEXTURE_CREDITS_GRAPHICS, u"LOGO_GRAPH_TEXTURE_FILE_NAME", u"logo_graph.png"},
                   {MENU_TEXTURE_CREDITS_DEVELOPER, u"LOGO_DEV_TEXTURE_FILE_NAME", u"logo_dev.png"}};
    for (const auto& logo : kLogos)
    {
        if (!m_pTextures[logo.dwSlot])
            m_pTextures[logo.dwSlot] =
                AutoLoadTextureFromParamEx(TextureSourceKind(), TEXTURE_FLAGS, FILTER_FLAGS, u"LOGOS_CREDITS",
                                           logo.pszKey, logo.pszDefault, g, m_pSharedInfos);
        if (!m_pTextures[logo.dwSlot])
        {
            // Also frees the logos loaded by earlier turns of the loop, so a failed call leaves no
            // part of the page behind.
            UnloadCredits();
            return RESULT_FAILED;
        }
    }
    m_pCredits = pEngine->CreateContainer(static_cast<DWORD>(-1), true);
    if (!m_pCredits)
    {
        UnloadCredits();
        return RESULT_FAILED;
    }
    const float sw = m_pSharedInfos->m_wVirtualWidth, sh = m_pSharedInfos->m_wVirtualHeight;
    // Without web links the half size is 0 and the logos are pictures only.
    const float fHit = d->m_bWebLinks ? m_fCreditsHalfSize : 0.0f;
    // The ids 6 to 8 are the values UpdateCredits accepts and returns.
    AddButtonNode(m_pCredits, 6, MENU_TEXTURE_CREDITS_EDITOR, MENU_QUAD_CREDITS, 0.15f * sw, 0.175f * sh, fHit, fHit);
    AddButtonNode(m_pCredits, 7, MENU_TEXTURE_CREDITS_GRAPHICS, MENU_QUAD_CREDITS, 0.15f * sw, 0.825f * sh, fHit, fHit);
    AddButtonNode(m_pCredits, 8, MENU_TEXTURE_CREDITS_DEVELOPER, MENU_QUAD_CREDITS, 0.15f * sw, 0.5f * sh, fHit, fHit);

    // The version line is optional: when its node cannot be created, the page still loads without
    // it.
    if (C3DCallbackContainer* pVersion = pEngine->CreateCallbackContainer(static_cast<DWORD>(-1), false))
    {
        const SModuleDesc* pRenderer = m_pSharedInfos->m_modRenderer.pDesc;
        WCHAR szVersion[MENU_ENTRY_UNITS];
        // The %03d pads the second number with zeros, so the text starts "v 2,049"; then follow
        // the data build, the system's language id in hexadecimal and the renderer's code, which
        // is left empty when there is none.
        FormatString(szVersion, MENU_ENTRY_UNITS, u"v %d,%03d [%d] (0x%x) %s%s", 2, 49, d->m_dwDataBuild,
                     static_cast<unsigned>(GetSystemDefaultLangID()),
                     pRenderer && pRenderer->pszCode ? pRenderer->pszCode : u"", u"");
        if (IsIndexedMode() && Strings())
            Strings()->DecodeIndexed(szVersion);
        pVersion->SetCallback(m_pfTextCallback);
        pVersion->SetUserData(m_pSharedInfos->m_pWorld);
        pVersion->SetScale(0.6f * pWorld->m_fMenuFontWidth, 0.6f * pWorld->m_fMenuFontHeight);
        pVersion->SetValue(0);
        pVersion->SetText(szVersion);
        const vec3 v{pWorld->m_fGameFontWidth / 2, sh - 0.75f * pWorld->m_fGameFontHeight, 0};
        pVersion->SetTranslation(&v);
        m_pCredits->AddChild(pVersion, true);
    }
    m_pCredits->UpdateWorldMatrix();
    return RESULT_OK;
}

// Destroys the container before the textures its nodes show, and copes with a page that was only
// partly loaded. Without an engine it returns with the pointers unchanged.
void CMenus::UnloadCredits()
{
    C3DEngine* pEngine = Engine();
    if (!pEngine)
        return;
    if (m_pCredits)
        pEngine->DestroyContainer(m_pCredits);
    m_pCredits = nullptr;
    for (DWORD dwSlot : {MENU_TEXTURE_CREDITS_EDITOR, MENU_TEXTURE_CREDITS_GRAPHICS, MENU_TEXTURE_CREDITS_DEVELOPER})
    {
        if (m_pTextures[dwSlot])
            pEngine->DestroyTexture(m_pTextures[dwSlot]);
        m_pTextures[dwSlot] = nullptr;
    }
}

INT CMenus::UpdateCredits()
{
    if (!m_pCredits)
        return CREDITS_NO_LOGO;
    // Positions are brought up to date before the pointer is tested against them.
    m_pCredits->UpdateWorldMatrix();
    C3DContainer* pNode = PickReleased(m_pSharedInfos, m_pCredits);
    const DWORD dwId = pNode ? pNode->GetId() : 0;
    // The version text has id -1, which as a DWORD lies far above 8, and no hit gives 0; both fall
    // outside the range and count as no logo.
    return dwId >= 6 && dwId <= 8 ? static_cast<INT>(dwId) : CREDITS_NO_LOGO;
}

void CMenus::RenderCredits()
{
    if (m_pCredits)
        m_pCredits->Draw(0);
}

HRESULT CMenus::LoadGamesButtonsTexture()
{
    C3DTexture* pTexture = m_pTextures[MENU_TEXTURE_GAMES];
    if (!pTexture || !World())
        return RESULT_FAILED;
    if (pTexture->IsLoaded())
        return RESULT_OK;
    return AutoLoadTextureFromParam(TextureSourceKind(), pTexture, kSection, u"BUTTONS_GAMES_TEXTURE_FILE_NAME",
                                    u"buttons.games.png", m_pSharedInfos->m_pGameParam, m_pSharedInfos);
}

void CMenus::UnloadGamesButtonsTexture()
{
    // The slot keeps its pointer, unlike in UnloadCredits, because nodes 0 to 20 still refer to
    // this object and LoadGamesButtonsTexture will fill it again.
    if (C3DTexture* pTexture = m_pTextures[MENU_TEXTURE_GAMES])
        pTexture->Release();
}

// Takes the name typed for the current profile. An entry that is blank after trimming changes
// nothing, yet page 2 is shown in that case too.
HRESULT CMenus::OnProfileNameEntered(const WCHAR* pszEntry)
{
    SGameData* d = Data();
    if (!d)
        return RESULT_FAILED;
    const BYTE p = d->m_byProfile < 3 ? d->m_byProfile : 0;
    WCHAR szName[MENU_ENTRY_UNITS];
    CopyEntry(szName, MENU_ENTRY_UNITS, pszEntry);
    TrimBlanks(szName);
    if (szName[0])
    {
        // The slot's own text as the page shows it, in the form an entry is kept in.
        WCHAR szShown[MENU_ENTRY_UNITS], szDefault[MENU_ENTRY_UNITS];
        CopyShown(szShown, MENU_ENTRY_UNITS, ItemString(43 + p));
        CopyEntry(szDefault, MENU_ENTRY_UNITS, szShown);
        WCHAR szOld[PROFILE_NAME_UNITS + 1];
        CopyString(szOld, PROFILE_NAME_UNITS + 1, d->m_szProfileNames[p]); // a full field has no terminator
        // The slot's default text is not stored as a name, and an unchanged name causes no write
        // of the options.
        if (!Equal(szName, szDefault) && !Equal(szName, szOld))
        {
            CopyString(d->m_szProfileNames[p], PROFILE_NAME_UNITS, szName);
            // A name is written to the options as soon as it changes.
            if (Game())
                Game()->SaveOptions();
        }
        for (const std::u16string& name : m_developerNames)
        {
            const std::u16string starred = name + u"*";
            // This runs for every non-blank entry, even when the name was not changed. The plain
            // name sets all three flags; the name followed by a star leaves m_bSkipScorePrompt
            // alone and fills in a record instead.
            if (Equal(szName, name.c_str()))
            {
                d->m_bDeveloperMode = 1;
                d->m_bSkipScorePrompt = 1;
                d->m_bShowDebugText = 1;
            }
            else if (Equal(szName, starred.c_str()))
            {
                d->m_bDeveloperMode = 1;
                d->m_bShowDebugText = 1;
                // A finished game of the current mode, for trying the end of the game and the score upload.
                SProgressRecord& r = d->m_records[d->m_iMode >= 0 && d->m_iMode <= 2 ? d->m_iMode : 0][p];
                r.m_bUsed = 1;
                r.m_bCompleted = 1;
                r.m_bSent = 0;
                r.m_bDateSet = 1;
                r.m_byPlayHours = 11;
                r.m_byPlayMinutes = 21;
                // At the 30 frames per second used by FormatProgressTime this is 56 seconds, shown
                // as 57 because that method adds one: (11:21:57).
                r.m_fPlayFrames = 1680.0f;
            }
        }
    }
    ShowPage(2);
    return RESULT_OK;
}

// Shared by the login and password entries. An empty entry fails before anything is written, so
// the old value and the current page both stay.
HRESULT CMenus::StoreAccountEntry(WCHAR* pszField, DWORD dwUnits, const WCHAR* pszEntry, INT nNextPage)
{
    if (!pszEntry || !pszEntry[0])
        return RESULT_FAILED;
    CopyEntry(pszField, dwUnits, pszEntry);
    ShowPage(nNextPage);
    return RESULT_OK;
}

HRESULT CMenus::OnLoginEntered(const WCHAR* pszEntry)
{
    SGameData* d = Data();
    return d ? StoreAccountEntry(d->m_szLogin, LOGIN_UNITS, pszEntry, 15) : RESULT_FAILED;
}

HRESULT CMenus::OnPasswordEntered(const WCHAR* pszEntry)
{
    SGameData* d = Data();
    return d ? StoreAccountEntry(d->m_szPassword, PASSWORD_UNITS, pszEntry, 16) : RESULT_FAILED;
}

HRESULT CMenus::OnEmailEntered(const WCHAR* pszEntry)
{
    SGameData* d = Data();
    if (!d)
        return RESULT_FAILED;
    WCHAR szEmail[MENU_ENTRY_UNITS];
    CopyEntry(szEmail, MENU_ENTRY_UNITS, pszEntry);
    if (CountChar(szEmail, u'@') != 1 || CountChar(szEmail, u'.') < 1 || GetWideStringLength(szEmail) < 5)
        return RESULT_FAILED;
    CopyString(d->m_szEmail, EMAIL_UNITS, szEmail);
    ShowPage(22);
    // Set after ShowPage, so this value stands whatever showing the page does to the state.
    m_nWebState = MENU_WEB_ACCOUNT_SHOWN;
    return RESULT_OK;
}

// Writes the record's time as (hh:mm:ss) into its own m_szTimeText. A record in use shows its play
// time, any other its best time, and with no usable time the text is (00:00:00).
void CMenus::FormatProgressTime(SProgressRecord* r)
{
    // Seconds of the running minute from a frame count of the record (a damaged one counts as none).
    auto seconds = [](float fFrames)
    { return std::isfinite(fFrames) && fFrames > 0.0f ? static_cast<int>(std::min(fFrames, 1.0e6f) / 30.0f) : 0; };
    // A time never set (a game whose first save came before any play, say) shows as no time at all.
    int h = 0, m = 0, s = 0;
    if (r->m_bUsed)
    {
        if (!IsUnsetTime(r->m_fPlayFrames, r->m_byPlayMinutes, r->m_byPlayHours))
        {
            h = r->m_byPlayHours;
            m = r->m_byPlayMinutes;
            // The second in progress is counted as a full one, so a game just begun shows 1; the
            // best time below gets no such addition.
            s = seconds(r->m_fPlayFrames) + 1;
        }
    }
    else if (!IsUnsetTime(r->m_fBestFrames, r->m_byBestMinutes, r->m_byBestHours) && r->m_byBestHours != 255 &&
             r->m_byBestMinutes != 255)
    {
        h = r->m_byBestHours;
        m = r->m_byBestMinutes;
        s = seconds(r->m_fBestFrames);
    }
    // The added second can bring s to 60, and the carry may run on into the hours: 10 hours, 59
    // minutes and 1790 frames give 59 + 1 seconds, so the text becomes (11:00:00).
    if (s >= 60)
    {
        s -= 60;
        ++m;
    }
    if (m >= 60)
    {
        m -= 60;
        ++h;
    }
    FormatString(r->m_szTimeText, 32, u"(%02d:%02d:%02d)", h, m, s);
    // The conversion to symbol indices works in place on the finished text, so it has to come
    // after the formatting.
    if (IsIndexedMode() && Strings())
        Strings()->DecodeIndexed(r->m_szTimeText);
}
