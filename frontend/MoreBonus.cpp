// CMoreBonus: the mini-game levels offered for a replay, in the level order or the order the settings give.
#include "frontend/MoreBonus.h"

#include <cstdlib>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "frontend/Background.h"
#include "frontend/MenuDialog.h"
#include "frontend/Menus.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/HudCommon.h"
#include "game/scene/Level.h"

namespace
{
// Offers mini-game levels for replay as a paged grid of pictures. Create gathers the levels whose
// type is a mini game, lets the list in the settings overwrite that order from the front, and
// turns the result into items for the base panel to lay out. Each frame, Update hands the picked
// command to UpdateGrid, which tries a page turn first and a click on an item second. A clicked
// item starts the level stored in it, so its place in the grid and its level index are separate
// numbers.
constexpr WCHAR kSection[] = u"MORE_BONUS";
constexpr DWORD LIST_UNITS = 1024;
constexpr DWORD TOKEN_UNITS = 64;

// Relies on the mini-game types lying side by side in the enumeration: every value between the two
// ends counts as one.
bool IsMiniGame(DWORD dwType)
{
    return dwType >= ELEMENT_TYPE_JIGSAW && dwType <= ELEMENT_TYPE_MATCH3;
}

bool IsBlank(WCHAR c)
{
    return c == u' ' || c == u'\t';
}
} // namespace

CMoreBonus::CMoreBonus(SSharedInfos* pSharedInfos) : CMoreItemsPanel(pSharedInfos) {}

CMoreBonus::~CMoreBonus() = default;

HRESULT CMoreBonus::Unload()
{
    // The item array outlives this call; the next Create replaces it, or the base destructor frees
    // it.
    return CMoreItemsPanel::Unload();
}

SMoreItem* CMoreBonus::GetItem(DWORD dwIndex)
{
    // The cast comes before the addition so that the step is the size of the derived item, not of
    // SMoreItem.
    return m_pItems && dwIndex < m_nCount ? static_cast<SMoreBonusItem*>(m_pItems) + dwIndex : nullptr;
}

// Numbers in the list count from 1, the results from 0: "8 3 6" gives 7, 2, 5. Only as many places
// are written as the list names, so the others keep what the caller put there; an empty list
// changes nothing and returns 0.
INT CMoreBonus::ReadParam_ItemIndex(const WCHAR* pszList, DWORD* pdwLevels, DWORD dwMax)
{
    const CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    if (!pWorld || !pszList)
        return -1;
    DWORD dwPlace = 0;
    const WCHAR* p = pszList;
    while (*p)
    {
        while (IsBlank(*p))
            ++p;
        // Trailing blanks end here; otherwise they would give an empty token, which is rejected as
        // number 0.
        if (!*p)
            break;
        WCHAR szToken[TOKEN_UNITS] = {};
        DWORD n = 0;
        bool bDigits = true;
        DWORD dwNumber = 0;
        for (; *p && !IsBlank(*p); ++p)
        {
            // The copy serves the log message only and is cut at 63 units, which keeps its final
            // zero; the number is read from the list itself.
            if (n + 1 < TOKEN_UNITS)
                szToken[n++] = *p;
            // The number stops growing once it exceeds the level count, so a long row of digits
            // cannot wrap round to a valid one. With 40 levels, "4100" stays at 41 and is refused.
            if (*p < u'0' || *p > u'9')
                bDigits = false;
            else if (dwNumber <= pWorld->m_dwLevelCount)
                dwNumber = dwNumber * 10 + static_cast<DWORD>(*p - u'0');
        }
        // Every item has one place: numbers beyond the last place are not used.
        if (dwPlace >= dwMax)
            break;
        if (!bDigits || dwNumber < 1 || dwNumber > pWorld->m_dwLevelCount)
        {
            WriteLog(
                m_pSharedInfos->m_szLogPath, 0,
                u"# CMoreBonus::ReadParam_ItemIndex error: invalid index (\"%s\") in \"MORE_BONUS_INDEX_LIST\"!!!\n",
                szToken);
            return -1;
        }
        const CLevel* pLevel = pWorld->m_ppLevels ? pWorld->m_ppLevels[dwNumber - 1] : nullptr;
        if (!pLevel || !IsMiniGame(pLevel->m_dwType))
        {
            WriteLog(m_pSharedInfos->m_szLogPath, 0,
                     u"# CMoreBonus::ReadParam_ItemIndex error: invalid index (\"%s\") in \"MORE_BONUS_INDEX_LIST\" "
                     u"this referenced index level is not a mini game!!!\n",
                     szToken);
            return -1;
        }
        pdwLevels[dwPlace++] = dwNumber - 1;
    }
    return static_cast<INT>(dwPlace);
}

// The order matters: TakeTitle needs the open strings, the base Create sizes its quads by
// m_nCount, and BuildGrid needs the picture's size.
HRESULT CMoreBonus::Create(INT iLanguage)
{
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    CParam* g = m_pSharedInfos->m_pGameParam;
    if (!pWorld || !g || OpenStrings(iLanguage, u".morebonus", u"CMoreBonus") < 0)
        return RESULT_FAILED;
    // The ROW_COUNT key holds the items in one row, hence the columns; LINE_COUNT holds the rows.
    const INT iColumns = g->ReadInt(kSection, u"MORE_BONUS_ROW_COUNT", 0);
    const INT iRows = g->ReadInt(kSection, u"MORE_BONUS_LINE_COUNT", 0);
    if (iColumns <= 0 || iRows <= 0)
        return RESULT_FAILED;

    std::vector<DWORD> levels;
    for (DWORD i = 0; pWorld->m_ppLevels && i < pWorld->m_dwLevelCount; ++i)
        if (pWorld->m_ppLevels[i] && IsMiniGame(pWorld->m_ppLevels[i]->m_dwType))
            levels.push_back(i);
    WCHAR szList[LIST_UNITS] = {};
    g->ReadString(kSection, u"MORE_BONUS_INDEX_LIST", u"", szList, LIST_UNITS);
    if (ReadParam_ItemIndex(szList, levels.data(), static_cast<DWORD>(levels.size())) < 0)
        return RESULT_FAILED;

    std::free(m_pItems);
    // At least one element is requested, so that a null result means failure and not an empty
    // list.
    m_pItems = std::calloc(levels.empty() ? 1 : levels.size(), sizeof(SMoreBonusItem));
    if (!m_pItems)
        return RESULT_FAILED;
    m_nCount = static_cast<DWORD>(levels.size());
    FLOAT fTextWidth = 0.0f, fTextHeight = 0.0f;
    const DWORD dwColumns = static_cast<DWORD>(iColumns);
    for (DWORD i = 0; i < m_nCount; ++i)
    {
        SMoreBonusItem* pItem = static_cast<SMoreBonusItem*>(GetItem(i));
        // The picture cell follows the place in the list, not the level: with 3 columns, place 7
        // takes column 1, row 2.
        pItem->iColumn = static_cast<INT>(i % dwColumns);
        pItem->iRow = static_cast<INT>(i / dwColumns);
        pItem->bEnabled = 1;
        pItem->dwLevel = levels[i];
        TakeTitle(i, pItem->szTitle, &fTextWidth, &fTextHeight);
        // The line break is added after measuring, so it does not count in the text height, and
        // only if it fits together with the final zero.
        const size_t n = std::char_traits<WCHAR>::length(pItem->szTitle);
        if (n > 0 && n + 1 < PANEL_TITLE_UNITS)
        {
            pItem->szTitle[n] = u'\n';
            pItem->szTitle[n + 1] = 0;
        }
    }
    if (CMoreItemsPanel::Create(iLanguage) < 0 ||
        LoadPicture(kSection, u"MORE_BONUS_TEXTURE_FILE_NAME_", u"MORE_BONUS.png") < 0)
        return RESULT_FAILED;
    return BuildGrid(m_nCount, dwColumns, static_cast<DWORD>(iRows), fTextWidth, fTextHeight);
}

void CMoreBonus::Update()
{
    CMenus* pMenus = Menus();
    CMoreItemsPanel::Update();
    if (pMenus)
        UpdateGrid(pMenus->PickNavButton(), SCREEN_BUTTON_NONE);
}

// A page turn uses up the command, and no item is picked in that call. A command nobody used goes
// back to the caller.
INT CMoreBonus::UpdateGrid(INT iCommand, INT)
{
    if (UpdatePageNavigation(iCommand))
        return NAV_NONE;
    const INT iItem = PickItem();
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    if (iItem >= 0 && pWorld)
    {
        PlayClickSound();
        pWorld->PlayBonusLevel(
            static_cast<INT>(static_cast<SMoreBonusItem*>(GetItem(static_cast<DWORD>(iItem)))->dwLevel));
        return NAV_NONE;
    }
    return iCommand;
}

void CMoreBonus::Render()
{
    CHiddenObjectsWorld* pWorld = GameWorld(m_pSharedInfos);
    if (pWorld && pWorld->m_pBackground)
        pWorld->m_pBackground->RenderFade(255);
    CMoreItemsPanel::Render();
    if (CMenus* pMenus = Menus())
        pMenus->RenderNavButtons();
}
