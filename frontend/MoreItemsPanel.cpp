// CMoreItemsPanel: the thumbnails cut from one picture, laid out on pages with their titles.
#include "frontend/MoreItemsPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/core/Text.h"
#include "engine/render/3DCallbackContainer.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DTexture.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsFile.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/HudCommon.h"

namespace
{
// Lays out a panel's items as thumbnails with shadows and titles, spread over as many pages as the
// screen needs. A derived Create opens the strings, fills the items and m_nCount, calls the base
// Create and LoadPicture, and ends with BuildGrid. BuildGrid writes one quad per enabled item and
// builds a container tree of pages, item nodes and their parts, in which each item node's id is
// its index. PickItem reads that id back from a click, and UpdatePageNavigation turns pages by
// changing which one is visible.
constexpr DWORD TEXTURE_FLAGS = 1;
constexpr DWORD FILTER_FLAGS = 0x52;
// Titles are drawn and measured at this share of the menu font size.
constexpr FLOAT TITLE_SCALE = 0.75f;

// Gives null for a missing world and for one of another type, so callers need a single test.
CManagedWorld* ManagedWorld(SSharedInfos* p)
{
    return p ? dynamic_cast<CManagedWorld*>(p->m_pWorld) : nullptr;
}
} // namespace

CMoreItemsPanel::CMoreItemsPanel(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

// Frees the items, popup and strings. The pages, quads and picture belong to the engine and are
// given back in Unload.
CMoreItemsPanel::~CMoreItemsPanel()
{
    std::free(m_pItems);
    m_pItems = nullptr;
    delete m_pPopup;
    if (m_pStrings)
        m_pStrings->Free();
    delete m_pStrings;
}

HRESULT CMoreItemsPanel::Load()
{
    return RESULT_OK;
}

HRESULT CMoreItemsPanel::Unload()
{
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    if (pEngine)
    {
        // The pages go first, because their nodes refer to the quads and the picture destroyed
        // after them.
        if (m_pPages)
            pEngine->DestroyContainer(m_pPages);
        if (m_pGrid)
            pEngine->DestroyObject(m_pGrid);
        if (m_pPicture)
            pEngine->DestroyTexture(m_pPicture);
    }
    // Cleared pointers make the next Create and LoadPicture build these objects again, since both
    // keep whatever is not null.
    m_pPages = nullptr;
    m_pGrid = nullptr;
    m_pPicture = nullptr;
    if (m_pPopup)
        m_pPopup->Unload();
    m_nPage = m_nPages = 0;
    return RESULT_OK;
}

void CMoreItemsPanel::Update()
{
    if (m_pPages)
        m_pPages->UpdateWorldMatrix();
}

void CMoreItemsPanel::Render()
{
    if (m_pPages)
        m_pPages->Draw(0);
}

// Makes only what does not exist yet. The derived class must have set m_nCount before, as the quad
// object is sized by it.
HRESULT CMoreItemsPanel::Create(INT)
{
    CManagedWorld* pWorld = ManagedWorld(m_pSharedInfos);
    const SGameData* d = m_pSharedInfos->m_pGameData;
    C3DEngine* pEngine = pWorld ? pWorld->m_p3DEngine : nullptr;
    if (!pEngine || !d)
        return RESULT_FAILED;
    if (!m_pPopup)
    {
        m_pPopup = new (std::nothrow) CPopupText(m_pSharedInfos);
        if (!m_pPopup || m_pPopup->Create(d->m_fMoreGamesFontWidth, d->m_fMoreGamesFontHeight) < 0)
            return RESULT_FAILED;
    }
    // A panel without items has no quads to hold.
    if (!m_pGrid && m_nCount > 0)
    {
        m_pGrid = pEngine->CreateObject(PANEL_CREATE_FLAGS, PANEL_RENDER_FLAGS);
        // Four vertices for each item, whether enabled or not: 6 items take 24.
        if (!m_pGrid || m_pGrid->Create(m_nCount, 4 * m_nCount, 4 * m_nCount) < 0)
            return RESULT_FAILED;
    }
    if (!m_pPages)
    {
        // The id -1 becomes the largest DWORD, which PickItem cannot mistake for an item.
        m_pPages = pEngine->CreateContainer(static_cast<DWORD>(-1), true);
        if (!m_pPages)
            return RESULT_FAILED;
    }
    return RESULT_OK;
}

// dwColumns and dwRows divide the picture, not the page; how many items a page holds follows from
// the screen and the largest title. May be called again to lay out anew, as the old pages are
// destroyed first.
HRESULT CMoreItemsPanel::BuildGrid(DWORD dwEnabledCount, DWORD dwColumns, DWORD dwRows, FLOAT fTextWidth,
                                   FLOAT fTextHeight)
{
    // Reset before anything can fail, so that a failed build leaves no page to turn to.
    m_nPage = m_nPages = 0;
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    const CManagedWorld* pWorld = ManagedWorld(m_pSharedInfos);
    if (!pEngine || !pWorld || !m_pPages)
        return RESULT_FAILED;
    pEngine->DestroyContainerChildren(m_pPages);
    // Nothing to show counts as success with zero pages.
    if (m_nCount == 0 || dwEnabledCount == 0 || !m_pGrid)
        return RESULT_OK;
    if (dwColumns == 0 || dwRows == 0 || !m_pPicture)
        return RESULT_FAILED;

    const FLOAT W = m_pPicture->m_wWidth, H = m_pPicture->m_wHeight;
    // A picture of 512 by 384 with 4 columns and 3 rows has cells of 128 by 128.
    const FLOAT fCellW = W / static_cast<FLOAT>(dwColumns), fCellH = H / static_cast<FLOAT>(dwRows);
    if (m_pGrid->Lock() < 0)
        return RESULT_FAILED;
    for (DWORD i = 0; i < m_nCount; ++i)
    {
        const SMoreItem* pItem = GetItem(i);
        // The quad of a disabled item stays unwritten; no node is made for it below, so it is not
        // drawn.
        if (!pItem || !pItem->bEnabled)
            continue;
        // Texture coordinates run from 0 to 1: column 2 of 4 covers 0.5 to 0.75.
        const FLOAT u0 = static_cast<FLOAT>(pItem->iColumn) / static_cast<FLOAT>(dwColumns);
        const FLOAT v0 = static_cast<FLOAT>(pItem->iRow) / static_cast<FLOAT>(dwRows);
        SetHudQuad(m_pGrid, 4 * i, fCellW / 2, fCellH / 2, u0, v0, u0 + 1.0f / static_cast<FLOAT>(dwColumns),
                   v0 + 1.0f / static_cast<FLOAT>(dwRows));
        SetHudQuadPart(m_pGrid, i);
    }
    if (m_pGrid->Unlock(1) < 0)
        return RESULT_FAILED;

    const FLOAT VW = m_pSharedInfos->m_wVirtualWidth, VH = m_pSharedInfos->m_wVirtualHeight;
    // The wider of cell and title sets the column distance, plus a quarter: cell 128 and title 160
    // give 200.
    const FLOAT fPitchX = 1.25f * std::max(fCellW, fTextWidth);
    // Cell, title and a share of the menu font are stacked, plus a tenth: cell 128, title 40 and
    // font 32 give 1.1 * (12 + 128 + 40) = 198.
    const FLOAT fPitchY = 1.1f * (0.375f * pWorld->m_fMenuFontHeight + fCellH + fTextHeight);
    const CMenus* pMenus = Menus();
    // The height from the first navigation button down to the screen's lower edge: 768 - 700 = 68.
    // Without menus it is the whole screen height, and Fit then falls back to one row.
    m_fBand = VH - (pMenus ? pMenus->m_navButtons[0].vPosition.y : 0.0f);
    // A page holds at least one item, so that a cell wider or taller than the screen cannot stop the paging.
    auto Fit = [](FLOAT fSpace, FLOAT fPitch)
    {
        const FLOAT f = fPitch > 0.0f ? std::floor(fSpace / fPitch) : 1.0f;
        // The negated test also turns a NaN into 1. The cap of 1000 keeps columns times rows
        // within a DWORD.
        return !(f >= 1.0f) ? 1u : f > 1000.0f ? 1000u : static_cast<DWORD>(f);
    };
    // On a screen of 1024 by 768 with pitches 200 and 198 and a band of 68, this gives 5 columns
    // and 632 / 198 = 3 rows, so 15 items a page.
    const DWORD dwCols = Fit(VW, fPitchX), dwRowsPerPage = Fit(VH - 2 * m_fBand, fPitchY);
    const DWORD dwPerPage = dwCols * dwRowsPerPage;
    // Rounds up: 16 items at 15 a page make (16 + 14) / 15 = 2 pages.
    const DWORD dwPages = (dwEnabledCount + dwPerPage - 1) / dwPerPage;

    // Less than half the pitch, which leaves a gap between neighbours: 200 / 2 - 40 / 2 = 80. The
    // limit at zero matters when a title is taller than the column pitch.
    const FLOAT fHitX = std::max(0.0f, fPitchX / 2 - fTextHeight / 2);
    const FLOAT fHitY = std::max(0.0f, fPitchY / 2 - fTextHeight / 2);
    const vec3 vShadow{0.15f * fCellW / 2, 0.15f * fCellH / 2, 0.0f};
    const vec3 vTitle{-VW / 2, fCellH / 2, 0.0f};
    // Runs on across the pages and is not reset, so each page starts where the last one stopped.
    DWORD dwNext = 0;
    for (DWORD p = 0; p < dwPages; ++p)
    {
        // Page ids start above every item index: with 6 items they are 6, 12, 18.
        C3DContainer* pPage = pEngine->CreateContainer((p + 1) * m_nCount, false);
        if (!pPage)
            return RESULT_FAILED;
        // Attached at once, so that after a later failure the page is destroyed with the rest of
        // m_pPages.
        m_pPages->AddChild(pPage, true);
        // k counts the places filled on this page and grows only for enabled items, while dwNext
        // also passes the disabled ones. Disabled items therefore leave no holes.
        for (DWORD k = 0; k < dwPerPage && dwNext < m_nCount; ++dwNext)
        {
            SMoreItem* pItem = GetItem(dwNext);
            if (!pItem || !pItem->bEnabled)
                continue;
            // With 5 columns, place 7 stands in column 2 of row 1.
            const DWORD j = k % dwCols, row = k / dwCols;
            ++k;
            // The item's index is the node's id, which PickItem returns as the chosen item.
            C3DContainer* pNode = pEngine->CreateContainer(dwNext, false);
            C3DObjectContainer* pShadow = pEngine->CreateObjectContainer(static_cast<DWORD>(-1), false);
            C3DObjectContainer* pThumb = pEngine->CreateObjectContainer(static_cast<DWORD>(-1), false);
            C3DCallbackContainer* pText = pEngine->CreateCallbackContainer(static_cast<DWORD>(-1), false);
            if (!pNode || !pShadow || !pThumb || !pText)
            {
                // These containers have no parent yet, so nothing else would destroy the ones that
                // were made.
                for (C3DContainer* c : {static_cast<C3DContainer*>(pNode), static_cast<C3DContainer*>(pShadow),
                                        static_cast<C3DContainer*>(pThumb), static_cast<C3DContainer*>(pText)})
                    if (c)
                        pEngine->DestroyContainer(c);
                return RESULT_FAILED;
            }
            // Raised by half the title height, because the title stands below the thumbnail and
            // the two together should sit in the middle of the place.
            const vec3 vAt{static_cast<FLOAT>(j) * fPitchX, static_cast<FLOAT>(row) * fPitchY - fTextHeight / 2, 0};
            pNode->SetTranslation(&vAt);
            pNode->SetRect(fHitX, fHitY, fHitX, fHitY);
            pPage->AddChild(pNode, true);
            // Shadow and thumbnail share one quad and picture; only the shadow's offset and colour
            // set them apart.
            for (C3DObjectContainer* pQuad : {pShadow, pThumb})
            {
                pQuad->SetObject(m_pGrid);
                pQuad->SetTexture(m_pPicture);
                pQuad->SetPart(static_cast<int32_t>(dwNext));
            }
            pShadow->SetTranslation(&vShadow);
            pShadow->SetColor(PANEL_SHADOW_COLOR, false, 0);
            pNode->AddChild(pShadow, true);
            pNode->AddChild(pThumb, true);
            pText->SetCallback(DrawTextCallback);
            pText->SetUserData(m_pSharedInfos->m_pWorld);
            // Must be the scale TakeTitle measured with, or the pitches would not match the drawn
            // titles.
            pText->SetScale(TITLE_SCALE * pWorld->m_fMenuFontWidth, TITLE_SCALE * pWorld->m_fMenuFontHeight);
            pText->SetValue(PANEL_TITLE_FLAGS);
            pText->SetData(pItem->szTitle);
            pText->SetTranslation(&vTitle);
            pNode->AddChild(pText, true);
        }
        // Centres the first and last columns on the screen: (1024 - 4 * 200) / 2 = 112, so they
        // stand at 112 and 912. Vertically the rows are centred in the space that remains above
        // twice the band: 118, 316 and 514 have their middle at 632 / 2.
        const vec3 vPage{(VW - static_cast<FLOAT>(dwCols - 1) * fPitchX) / 2,
                         (VH - static_cast<FLOAT>(dwRowsPerPage - 1) * fPitchY) / 2 - m_fBand, 0.0f};
        pPage->SetTranslation(&vPage);
    }
    // Set only when all pages exist; page turning depends on this count.
    m_nPages = dwPages;
    ShowPanelPage(0);
    return RESULT_OK;
}

// Pages are matched by their order in the child list. A number past the last page would hide them
// all, so callers check it first.
void CMoreItemsPanel::ShowPanelPage(DWORD dwPage)
{
    if (!m_pPages)
        return;
    DWORD p = 0;
    for (void* c = m_pPages->m_listChildren.GetFirst(); c; c = m_pPages->m_listChildren.GetNext(), ++p)
        static_cast<C3DContainer*>(static_cast<C3DTransform*>(c))->SetVisible(p == dwPage);
    m_nPage = dwPage;
}

// Null when there is no world; callers test the result before use.
CMenus* CMoreItemsPanel::Menus() const
{
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    return pWorld ? pWorld->m_pMenus : nullptr;
}

// Loads the strings for one part of the game. The world's font type selects between the indexed
// and the plain file, so both must exist under the same language code and part name.
HRESULT CMoreItemsPanel::OpenStrings(INT iLanguage, const WCHAR* pszPart, const WCHAR* pszClass)
{
    CManagedWorld* pWorld = ManagedWorld(m_pSharedInfos);
    if (!pWorld)
        return RESULT_FAILED;
    if ((iLanguage < 0 || iLanguage >= STRINGS_LANGUAGE_COUNT) && pWorld->m_pStringsManager)
        iLanguage = pWorld->m_pStringsManager->m_iLanguage;
    // Checked again, because the manager may be missing or its own language may be out of range.
    if (iLanguage < 0 || iLanguage >= STRINGS_LANGUAGE_COUNT)
        return RESULT_FAILED;
    WCHAR szName[MAX_PATH];
    FormatString(szName, MAX_PATH, u"strings/_strings.%s%s%s", g_aStringsLanguages[iLanguage].pszCode, pszPart,
                 pWorld->m_iFontType == STRINGS_MODE_INDEXED ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw");
    CStream* pStream = pWorld->OpenResource(szName, 0);
    if (!pStream)
    {
        WriteLog(m_pSharedInfos->m_szLogPath, 0, u"# %s::Load failed! \"%s\" is missing !!!\n", pszClass, szName);
        return RESULT_FAILED;
    }
    if (!m_pStrings)
        m_pStrings = new (std::nothrow) CStringsFile(m_pSharedInfos);
    const HRESULT hr = m_pStrings ? m_pStrings->Read(pStream) : RESULT_FAILED;
    // The stream is closed and deleted here whether or not the reading succeeded.
    pStream->Close();
    delete pStream;
    return hr;
}

HRESULT CMoreItemsPanel::LoadPicture(const WCHAR* pszSection, const WCHAR* pszKeyPrefix, const WCHAR* pszDefault)
{
    CManagedWorld* pWorld = ManagedWorld(m_pSharedInfos);
    if (!pWorld || !m_pSharedInfos->m_pGameParam)
        return RESULT_FAILED;
    // A loaded picture is kept until Unload clears it, so repeated calls cost nothing.
    if (m_pPicture)
        return RESULT_OK;
    WCHAR szKey[64];
    FormatString(szKey, 64, u"%sWIN32", pszKeyPrefix);
    m_pPicture = AutoLoadTextureFromParamEx(pWorld->GetTextureSourceKind(), TEXTURE_FLAGS, FILTER_FLAGS, pszSection,
                                            szKey, pszDefault, m_pSharedInfos->m_pGameParam, m_pSharedInfos);
    return m_pPicture ? RESULT_OK : RESULT_FAILED;
}

// pszOut must hold PANEL_TITLE_UNITS. The two sizes are only ever raised, so a caller that starts
// at zero and calls this for each item ends with the largest width and height.
void CMoreItemsPanel::TakeTitle(DWORD dwEntry, WCHAR* pszOut, FLOAT* pfWidth, FLOAT* pfHeight)
{
    pszOut[0] = 0;
    if (m_pStrings)
        CopyString(pszOut, PANEL_TITLE_UNITS, m_pStrings->Get(dwEntry));
    // Decoding comes before the search for breaks, and measuring after it, so the size takes the
    // separate lines into account.
    DecodeForFont(m_pSharedInfos, pszOut);
    const CManagedWorld* pWorld = ManagedWorld(m_pSharedInfos);
    // The title's line breaks are the '|' symbol of the strings' table, as in every other text.
    const WCHAR wBreak = pWorld && pWorld->m_pStringsManager ? pWorld->m_pStringsManager->Symbol(u'|') : u'|';
    for (WCHAR* p = pszOut; *p; ++p)
        if (*p == wBreak)
            *p = u'\n';
    // An empty title, or a world without a font, leaves the sizes as they were.
    if (!pWorld || !pWorld->m_pFont || !pszOut[0])
        return;
    vec3 vSize{0.0f, 0.0f, 0.0f};
    pWorld->m_pFont->MeasureText(&vSize, pszOut, TITLE_SCALE * pWorld->m_fMenuFontWidth,
                                 TITLE_SCALE * pWorld->m_fMenuFontHeight);
    *pfWidth = std::max(*pfWidth, vSize.x);
    *pfHeight = std::max(*pfHeight, vSize.y);
}

// Returns true only when a page was turned. At the first or last page the command stays unused,
// and the caller may act on it.
bool CMoreItemsPanel::UpdatePageNavigation(INT iCommand)
{
    CMenus* pMenus = Menus();
    if (pMenus)
    {
        pMenus->HideNavButtons();
        // Written as a sum because m_nPages - 1 would wrap round with zero pages. The buttons
        // reflect the page before this command; a turn shows in them at the next call.
        pMenus->ShowNavButtons(m_nPage > 0, m_nPage + 1 < m_nPages, 1);
        pMenus->UpdateNavButtons();
    }
    if (iCommand == NAV_PREVIOUS && m_nPage > 0)
    {
        PlayClickSound();
        ShowPanelPage(m_nPage - 1);
        return true;
    }
    // The next button and the keys (Space, Return) turn the page alike.
    if ((iCommand == NAV_NEXT_VALIDATE || iCommand == NAV_NEXT) && m_nPage + 1 < m_nPages)
    {
        PlayClickSound();
        ShowPanelPage(m_nPage + 1);
        return true;
    }
    return false;
}

// An item counts as clicked only if the button was pressed and released over the same node, so
// dragging off it cancels the click. Returns -1 when nothing was picked.
INT CMoreItemsPanel::PickItem() const
{
    const SSharedInfos* p = m_pSharedInfos;
    if (!m_pPages || !p->m_bMouseReleased[0])
        return -1;
    const vec2 vPress{p->m_fMousePressX, p->m_fMousePressY}, vNow{p->m_fMouseX, p->m_fMouseY};
    C3DContainer* pPressed = m_pPages->HitTestChildren(&vPress);
    if (!pPressed || pPressed != m_pPages->HitTestChildren(&vNow))
        return -1;
    // Page nodes carry ids from m_nCount on, items their index.
    const DWORD dwId = pPressed->GetId();
    return dwId < m_nCount ? static_cast<INT>(dwId) : -1;
}

void CMoreItemsPanel::PlayClickSound()
{
    if (CMenus* pMenus = Menus())
        pMenus->PlayClickSound();
}
