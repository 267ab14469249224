// CMenus: the page table, item texts and slider values, clicks and navigation, the score-upload flow and the
// menu data file.
#include "frontend/Menus.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/audio/AudioEngine.h"
#include "engine/core/DataHeader.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/core/Text.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/services/BrightnessManager.h"
#include "engine/services/MusicManager.h"
#include "engine/services/Screenshot.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "frontend/WebScoring.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/User.h"

// Runs the menu as a set of numbered pages. GetPageItems builds the current page's items by
// copying shared templates and adjusting the copies to the profile, save and platform state, while
// GetItemText and GetSliderValue supply what those items show. Render handles one kind of input
// per call, and a released click goes to OnNodeClicked, which switches page, calls the world or
// leaves a number in m_nCommand. Typed text goes through ValidateEntry, and its limits come from
// GetEntryRules, which also serves the check of stored account fields. Score and account uploads
// advance through m_nWebState, at most one step per Render call.
const WCHAR g_szMenuNameSet[] = u" +-*/=<>[](){}#.,;:!$&\"'|_@\u00A1\u00BF0123456789"
                                u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                u"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC"
                                u"\u00CD\u00CE\u00CF\u00D0\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6\u00D7\u00D8\u00D9"
                                u"\u00DA\u00DB\u00DC\u00DD\u00DE\u00DF\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6"
                                u"\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F0\u00F1\u00F2\u00F3"
                                u"\u00F4\u00F5\u00F6\u00F8\u00F9\u00FA\u00FB\u00FC\u00FD\u00FE\u00FF";
const WCHAR g_szMenuLoginSet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Same characters as the login set plus a space, so a space is accepted in a password but not in a
// login.
const WCHAR g_szMenuPasswordSet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
const WCHAR g_szMenuEmailSet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@+-._";

namespace
{
constexpr WCHAR kMissingString[] = u"MISSING STRING !!!";

// Checks one stored field against the rules of the page where it is typed. An empty field passes.
// With a limit of 12, a 12-character login ends at its terminator and passes, while a 13th
// character fails at n == 12, so nothing past index nMax is read.
bool IsAccountFieldValid(const WCHAR* pszField, INT nEntryPage)
{
    DWORD nMax = 0;
    const WCHAR* pszSet = nullptr;
    // A page without entry rules has no character set to test against, so the field counts as
    // invalid.
    if (!CMenus::GetEntryRules(nEntryPage, &nMax, &pszSet))
        return false;
    const std::u16string_view set(pszSet);
    for (DWORD n = 0; pszField[n]; ++n)
        if (n >= nMax || set.find(pszField[n]) == std::u16string_view::npos)
            return false;
    return true;
}

// Bits of the account fields that break their entry page's rules (pages 14 to 16): 1 login, 2 password, 4 e-mail.
DWORD InvalidAccountFields(const SGameData* d)
{
    // The order must follow pages 14, 15 and 16, because the index selects both the page and the
    // result bit. A bad login and a bad e-mail together give 1 | 4 = 5.
    const WCHAR* const apszFields[3] = {d->m_szLogin, d->m_szPassword, d->m_szEmail};
    DWORD dwInvalid = 0;
    for (INT i = 0; i < 3; ++i)
        if (!IsAccountFieldValid(apszFields[i], 14 + i))
            dwInvalid |= 1u << i;
    return dwInvalid;
}

// The item templates: record r describes item id r.
std::array<SMenuItem, MENU_ITEM_COUNT> MakeTemplates()
{
    std::array<SMenuItem, MENU_ITEM_COUNT> a{};
    for (DWORD id = 0; id < MENU_ITEM_COUNT; ++id)
    {
        // Each record starts as a normal button without flags; the branches below change only the
        // fields that differ for their ids.
        SMenuItem it{id, -1, MENU_ITEM_BUTTON, MENU_ITEM_NORMAL, 0, 0, 0, 0.0f};
        if (id >= 8 && id <= 11)
        {
            it.kind = MENU_ITEM_MODE_BUTTON;
            it.flags = 0x110000;
        }
        else if (id == 16 || (id >= 19 && id <= 26) || id == 30 || id == 32 || id == 33 || (id >= 48 && id <= 57))
            it.kind = MENU_ITEM_TEXT;
        else if ((id >= 27 && id <= 29) || id == 34 || id == 47 || (id >= 75 && id <= 77))
            it.kind = MENU_ITEM_TEXT_BLOCK;
        else if (id >= 35 && id <= 37)
            it.kind = MENU_ITEM_SLIDER;
        else if (id >= 43 && id <= 45)
            it.state = MENU_ITEM_DIMMED;
        else if (id >= 62 && id <= 73)
            it.columns = 2;
        // The index must equal the id, because AddPageItem looks a template up by id alone.
        a[id] = it;
    }
    return a;
}

// Pages receive copies of these records, so a page can change the flags, state or command of an
// item without affecting another page.
const std::array<SMenuItem, MENU_ITEM_COUNT> kTemplates = MakeTemplates();

// Navigation buttons of each page: previous (996), next (997 alone, 998 with close), close (999).
struct SPageNav
{
    bool bPrevious, bNext, bClose;
};

// Unlisted pages, including numbers outside the page table, fall to the default and get a close
// button, so a new page can be left without an entry here. Pages listed with no buttons must offer
// their own way out through their items.
SPageNav PageNav(INT nPage)
{
    switch (nPage)
    {
    case 0:
    case 1:
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 17:
    case 19:
        return {false, false, false};
    case 6:
    case 12:
    case 24:
        return {false, true, false};
    case 13:
    case 14:
        return {false, true, true};
    case 15:
    case 16:
        return {true, true, true};
    default:
        return {false, false, true};
    }
}
} // namespace

// A null pointer gives false, but empty fields give true: this tests the form of the fields, not
// whether an account has been set up.
bool AreAccountFieldsValid(const SGameData* pData)
{
    return pData && InvalidAccountFields(pData) == 0;
}

// Empties only the fields that fail and leaves the others as they were. For example, a bad e-mail
// alone gives the mask 4, so only index 2 is cleared.
void ClearInvalidAccountFields(SGameData* pData)
{
    if (!pData)
        return;
    const DWORD dwInvalid = InvalidAccountFields(pData);
    WCHAR* const apszFields[3] = {pData->m_szLogin, pData->m_szPassword, pData->m_szEmail};
    for (INT i = 0; i < 3; ++i)
        if (dwInvalid & (1u << i))
            apszFields[i][0] = 0;
    // A single bad field is enough to drop the account, since login, password and e-mail belong
    // together.
    if (dwInvalid)
        pData->m_bAccount = 0;
}

// Writes in a fixed order and stops at the first failure, so a failed call can leave a partly
// written stream. The string table has to stay last, because CMenus::Read takes it after the part
// that the base class reads.
HRESULT WriteMenuDialogFile(CStream* pStream, const char* pszAppName, const SMenuDialogSource& source)
{
    if (!pStream || !WriteDataHeader(pStream, DATA_HEADER_VERSION, pszAppName) ||
        !WriteF32(pStream, source.fBorderSize) || !WriteU16(pStream, source.wClickSound) ||
        !WriteU32s(pStream, source.adwItemStrings, MENU_ITEM_COUNT))
        return RESULT_FAILED;
    return RESULT_OK;
}

CMenus::CMenus(SSharedInfos* pSharedInfos) : CMenuDialog(pSharedInfos) {}

CMenus::~CMenus() = default;

// The cast is not checked at run time: m_pWorld must be null or point to a CHiddenObjectsWorld.
CHiddenObjectsWorld* CMenus::Game() const
{
    return m_pSharedInfos ? static_cast<CHiddenObjectsWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
}

SGameData* CMenus::Data() const
{
    return m_pSharedInfos ? m_pSharedInfos->m_pGameData : nullptr;
}

CWebScoring* CMenus::Scoring() const
{
    return Game() ? Game()->m_pWebScoring : nullptr;
}

// Goes through two tables: the item id selects an index, and the index selects the text in the
// string manager. With no string manager, no loaded item table or an id out of range, the marker
// text is returned instead, so the gap is visible on screen.
const WCHAR* CMenus::ItemString(DWORD dwId) const
{
    const CStringsManager* pStrings = Strings();
    if (!pStrings || !m_pItemStrings || dwId >= MENU_ITEM_COUNT)
        return kMissingString;
    // Indices past INT's range are beyond every table.
    const DWORD dwIndex = m_pItemStrings[dwId];
    return dwIndex > 0x7FFFFFFF ? kMissingString : pStrings->GetString(static_cast<int>(dwIndex));
}

// Decodes in place on the copy, so the source text stays in its stored form. Text that has been
// through here must not go through again.
void CMenus::CopyShown(WCHAR* pszOut, DWORD nMax, const WCHAR* pszText) const
{
    CopyString(pszOut, nMax, pszText);
    if (IsIndexedMode() && Strings())
        Strings()->DecodeIndexed(pszOut);
}

// Works in the opposite direction to CopyShown, turning entry text back to the default character
// set in indexed mode. A null entry becomes an empty string.
void CMenus::CopyEntry(WCHAR* pszOut, DWORD nMax, const WCHAR* pszEntry) const
{
    CopyString(pszOut, nMax, pszEntry ? pszEntry : u"");
    if (IsIndexedMode() && Strings())
        Strings()->ToDefaultCharset(pszOut);
}

// The base class must read first, because its data precedes the string table in the stream.
HRESULT CMenus::Read(CStream* pStream)
{
    if (CMenuDialog::Read(pStream) < 0)
        return RESULT_FAILED;
    DWORD* pStrings = new DWORD[MENU_ITEM_COUNT];
    if (!ReadU32s(pStream, pStrings, MENU_ITEM_COUNT))
    {
        delete[] pStrings;
        return RESULT_FAILED;
    }
    // The old table is released only after the new one has been read in full, so a short stream
    // leaves the previous strings in use. Deleting a null pointer on the first load is harmless.
    delete[] m_pItemStrings;
    m_pItemStrings = pStrings;
    return RESULT_OK;
}

bool CMenus::HasUnsentRecord() const
{
    return HasUnsentScores(Data());
}

// An unknown id, or an item beyond MENU_PAGE_ITEMS, is dropped without notice, so a page that
// grows past that limit loses its last items.
void CMenus::AddPageItem(DWORD dwId)
{
    if (m_dwPageItems < MENU_PAGE_ITEMS && dwId < MENU_ITEM_COUNT)
        m_pageItems[m_dwPageItems++] = kTemplates[dwId];
}

// Rebuilds the list on each call into the member array and returns that array. The caller does not
// own it, and the next call overwrites it. Without game data or a world the count is 0.
const SMenuItem* CMenus::GetPageItems(DWORD* pnCount)
{
    m_dwPageItems = 0;
    const SGameData* d = Data();
    CManagedWorld* pWorld = World();
    if (!d || !pWorld)
    {
        *pnCount = 0;
        return m_pageItems;
    }
    // A profile number above 2 is treated as slot 0, which keeps the record lookups within the
    // three slots.
    const BYTE p = d->m_byProfile < 3 ? d->m_byProfile : 0;
    const SProgressRecord& normal = d->m_records[0][p];
    const SProgressRecord& timed = d->m_records[1][p];
    SMenuItem* pLast = nullptr;
    // Adds an item and leaves pLast on it, so the page cases can adjust the item they have just
    // added. Changes through pLast must therefore directly follow the add they belong to.
    auto add = [&](DWORD dwId)
    {
        AddPageItem(dwId);
        pLast = &m_pageItems[m_dwPageItems - 1];
    };
    // A mode button: new game, continue, or new game over a finished one (replay question, erase icon). A save
    // that cannot be continued is named above a new game.
    const CHiddenObjectsWorld* pGame = Game();
    auto addMode = [&](const SProgressRecord& r, INT iMode, DWORD dwNew, DWORD dwContinue, INT nReplayCommand)
    {
        const bool bDamaged = pGame && pGame->IsSaveDamaged(iMode, p);
        if (bDamaged)
            add(iMode == GAME_MODE_NORMAL ? MENU_ITEM_DAMAGED_STORY : MENU_ITEM_DAMAGED_TIMED);
        if (!r.m_bUsed)
            add(dwNew);
        else if (!r.m_bCompleted)
        {
            // A started game normally offers to continue. If its save is damaged, the new-game
            // item takes that place: in normal mode the page then shows the damaged notice
            // followed by item 8 instead of item 9.
            add(bDamaged ? dwNew : dwContinue);
            pLast->flags |= 0x880000;
        }
        else
        {
            add(dwNew);
            // A finished game keeps the look of the new-game item but carries command 52 or 53,
            // which OnNodeClicked answers with the replay question on page 10 or 11 instead of
            // starting at once.
            pLast->command = nReplayCommand;
            pLast->flags |= 0x40000 | 0x880000;
        }
    };
    switch (m_nCurrentPage)
    {
    case 0:
        add(0);
        pLast->flags = 0x10000;
        if (d->m_bWebScoring)
        {
            add(1);
            if (d->m_bAccount)
                pLast->flags = 0x440000;
        }
        add(4);
        add(5);
        if (d->m_bMoreGames)
            add(6);
        // Item 7 leads to page 3, where yes quits the game, so other platforms get no quit entry
        // here.
        if (pWorld->m_iPlatform == 0 || pWorld->m_iPlatform == 1)
            add(7);
        break;
    case 1:
        add(14);
        add(15);
        add(5);
        if (d->m_iMode == 2)
            add(12);
        add(13);
        break;
    case 2:
        // Only the selected profile is shown here, so slot 1 gives item 44. Command 4 opens the
        // profile page instead of selecting the slot again, and the state is reset because the
        // templates of 43 to 45 are dimmed.
        add(43 + p);
        pLast->command = 4;
        pLast->flags = 0x230000;
        pLast->state = MENU_ITEM_NORMAL;
        addMode(normal, GAME_MODE_NORMAL, 8, 9, 52);
        if (d->m_bTimeAttack)
            addMode(timed, GAME_MODE_TIMED, 10, 11, 53);
        add(12);
        // pLast is item 12 here. It stays disabled until the normal or the timed record of this
        // profile has a date, except in developer mode.
        if (!normal.m_bDateSet && !timed.m_bDateSet && !d->m_bDeveloperMode)
            pLast->state = MENU_ITEM_DISABLED;
        break;
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 19:
    {
        // Pages 7 to 11 map to texts 49 to 53 by adding 42, so page 8 shows text 50. Pages 3 and
        // 19 lie outside that run and are named one by one.
        const DWORD dwQuestion = m_nCurrentPage == 3 ? 48 : m_nCurrentPage == 19 ? 56 : 42 + m_nCurrentPage;
        add(dwQuestion);
        add(58);
        add(59);
        break;
    }
    case 4:
    case 5:
        add(35);
        add(36);
        add(37);
        // The item depends on the current display mode, so the page has to be shown again after a
        // switch, as OnNodeClicked does.
        add(m_pSharedInfos->m_bFullscreen ? 41 : 42);
        if (m_nCurrentPage == 4)
        {
            // With a single language there is nothing to choose, so the language item is left out.
            // Page 5, the options opened from page 1, has neither this item nor the two after it.
            if (Strings() && Strings()->m_byLanguageCount > 1)
                add(38);
            add(39);
            if (d->m_bLegals)
                add(40);
        }
        break;
    case 6:
        // All three slots are listed. The selected one also gets 0x220000 and the normal state,
        // and a slot with a used or dated record in either mode gets 0x880000. A selected slot
        // with a save therefore ends at 0x110000 | 0x220000 | 0x880000 = 0xBB0000.
        for (DWORD i = 0; i < 3; ++i)
        {
            add(43 + i);
            pLast->flags |= 0x110000;
            if (i == p)
            {
                pLast->flags |= 0x220000;
                pLast->state = MENU_ITEM_NORMAL;
            }
            const SProgressRecord& n = d->m_records[0][i];
            const SProgressRecord& t = d->m_records[1][i];
            if (n.m_bUsed || t.m_bUsed || n.m_bDateSet || t.m_bDateSet)
                pLast->flags |= 0x880000;
        }
        break;
    case 12:
        add(46);
        break;
    case 13:
    case 14:
    case 15:
    case 16:
        // Each entry page has a prompt followed by the shared entry field, item 34. Page 13 uses
        // prompt 47; pages 14 to 16 give 27 to 29, for example 14 + 15 - 1 = 28 for the password.
        add(m_nCurrentPage == 13 ? 47 : 14 + m_nCurrentPage - 1);
        add(34);
        break;
    case 17:
    case 18:
        add(m_nCurrentPage == 17 ? 54 : 55);
        add(60);
        add(61);
        break;
    case 20:
        add(16);
        if (d->m_bAccount)
            pLast->flags = 0x880000;
        if (d->m_bWebLinks)
            add(17);
        add(18);
        // Applies to item 18, the last one added. Sending needs a network engine, a scoring object
        // and at least one unsent score.
        if (!pWorld->m_pNetworkEngine || !Scoring() || !HasUnsentRecord())
            pLast->state = MENU_ITEM_DISABLED;
        break;
    case 21:
    case 22:
        add(19);
        break;
    case 23:
        add(20);
        break;
    case 24:
        add(25);
        break;
    case 25:
    case 26:
    case 27:
    case 28:
        // Pages 25 to 28 show texts 21 to 24, one text per page.
        add(m_nCurrentPage - 4);
        break;
    case 29:
        add(26);
        break;
    case 34:
    {
        const CStringsManager* pStrings = Strings();
        // The side alternates with each language shown, not with its index, so gaps leave no
        // holes: with languages 0, 3 and 4 present the order is left, right, left.
        bool bLeft = true;
        for (INT i = 0; pStrings && i < STRINGS_LANGUAGE_COUNT; ++i)
        {
            if (!pStrings->m_abLanguagePresent[i])
                continue;
            // The offset of 62 is undone in OnNodeClicked, so both places must change together.
            add(62 + static_cast<DWORD>(i));
            pLast->flags |= bLeft ? 0x110000 : 0x220000;
            bLeft = !bLeft;
            if (i != pStrings->m_iLanguage)
                pLast->state = MENU_ITEM_DIMMED;
        }
        break;
    }
    default:
        break;
    }
    *pnCount = m_dwPageItems;
    return m_pageItems;
}

void CMenus::AttachNavButtons(C3DContainer* pPageContainer)
{
    const SPageNav nav = PageNav(m_nCurrentPage);
    // Visibility has to be set first, because the loop attaches only the buttons that are visible
    // for this page.
    ShowNavButtons(nav.bPrevious, nav.bNext, nav.bClose);
    for (const SNavButton& b : m_navButtons)
        if (b.pNode && b.pNode->IsVisible() && pPageContainer)
            pPageContainer->AddChild(b.pNode, true);
}

// The single source of length limits and character sets, used for typing, for measuring and for
// checking stored fields. On pages without an entry field it returns false and leaves both outputs
// untouched, so callers must test the result before using them.
bool CMenus::GetEntryRules(INT nPage, DWORD* pnMax, const WCHAR** ppszSet)
{
    switch (nPage)
    {
    case 13:
        *pnMax = 12;
        *ppszSet = g_szMenuNameSet;
        return true;
    case 14:
        *pnMax = 12;
        *ppszSet = g_szMenuLoginSet;
        return true;
    case 15:
        *pnMax = 12;
        *ppszSet = g_szMenuPasswordSet;
        return true;
    case 16:
        *pnMax = 32;
        *ppszSet = g_szMenuEmailSet;
        return true;
    default:
        return false;
    }
}

// RESULT_OK is returned only for the entry field. Other items return RESULT_FAILED even though
// their text has been written, so the result does not tell whether pszOut holds text. The buffer
// needs room for at least one unit.
HRESULT CMenus::GetItemText(const SMenuItem* pItem, WCHAR* pszOut, DWORD nMax, BYTE bMeasuring)
{
    pszOut[0] = 0;
    SGameData* d = Data();
    const DWORD id = pItem->id;
    if (!d)
    {
        CopyShown(pszOut, nMax, ItemString(id));
        return RESULT_FAILED;
    }
    const BYTE p = d->m_byProfile < 3 ? d->m_byProfile : 0;
    DWORD nEntryMax = 0;
    const WCHAR* pszSet = nullptr;
    if (id == 34 && GetEntryRules(m_nCurrentPage, &nEntryMax, &pszSet))
    {
        if (bMeasuring)
        {
            // One unit more than the entry limit: 13 for a limit of 12, 33 for the e-mail's 32.
            // These numbers must follow GetEntryRules. If the buffer cannot take more than nCount
            // units, the text stays empty.
            const DWORD nCount = m_nCurrentPage == 16 ? 33 : 13;
            if (nCount < nMax)
                FillWithWidestGlyph(pszOut, nCount, pszSet, EntryLimit());
        }
        else if (m_nCurrentPage == 14)
            CopyShown(pszOut, nMax, d->m_szLogin);
        else if (m_nCurrentPage == 16)
            CopyShown(pszOut, nMax, d->m_szEmail);
        // On pages 13 and 15 the text is still empty here, so neither the stored profile name nor
        // the stored password is supplied for the field.
        return RESULT_OK;
    }
    // The item's own text, decoded once before the decoded login, e-mail or time joins it.
    WCHAR szItem[MENU_ENTRY_UNITS];
    CopyShown(szItem, MENU_ENTRY_UNITS, ItemString(id));
    const WCHAR szBlank[2] = {Symbol(u' '), 0};
    if (id >= 8 && id <= 11)
    {
        const INT iMode = id <= 9 ? GAME_MODE_NORMAL : GAME_MODE_TIMED;
        SProgressRecord& r = d->m_records[iMode][p];
        const CHiddenObjectsWorld* pGame = Game();
        if (pGame && pGame->IsSaveDamaged(iMode, p))
        {
            // The button offers a new game in place of the damaged one: it shows a new game's time, as for a
            // record never played, and not the time of the game that cannot be continued.
            SProgressRecord fresh = r;
            // Only the copy loses m_bUsed. The stored record keeps its progress, and just its
            // formatted time text is replaced.
            fresh.m_bUsed = 0;
            FormatProgressTime(&fresh);
            CopyString(r.m_szTimeText, PROGRESS_TIME_TEXT_UNITS, fresh.m_szTimeText);
        }
        else
            FormatProgressTime(&r);
        FormatString(pszOut, nMax, u"%s%s%s", szItem, szBlank, r.m_szTimeText);
    }
    else if (id == 16)
    {
        WCHAR szLogin[MENU_ENTRY_UNITS], szEmail[MENU_ENTRY_UNITS];
        CopyShown(szLogin, MENU_ENTRY_UNITS, d->m_szLogin);
        CopyShown(szEmail, MENU_ENTRY_UNITS, d->m_szEmail);
        const WCHAR szBreak[2] = {Symbol(u'|'), 0};
        FormatString(pszOut, nMax, u"%s%s%s%s%s", szItem, szBlank, szLogin, szBreak, szEmail);
    }
    else if (id >= 43 && id <= 45 && d->m_szProfileNames[id - 43][0])
    {
        // Only a slot with a name comes here; an unnamed slot falls through to the item's own text
        // below.
        WCHAR szName[MENU_ENTRY_UNITS] = {};
        CopyString(szName, PROFILE_NAME_UNITS + 1, d->m_szProfileNames[id - 43]); // a full field has no terminator
        CopyShown(pszOut, nMax, szName);
    }
    else
        CopyString(pszOut, nMax, szItem);
    return RESULT_FAILED;
}

// Only the password page masks its text; 0 means the characters are shown as typed.
WCHAR CMenus::GetEntryMask()
{
    return m_nCurrentPage == 15 ? Symbol(u'*') : 0;
}

// Returns -1 when the service behind the slider is missing, which cannot be confused with a real
// setting of 0. Brightness is scaled from 0 to 255 down to 0 to 1, so 127 gives about 0.498.
FLOAT CMenus::GetSliderValue(const SMenuItem* pItem)
{
    CManagedWorld* pWorld = World();
    if (!pWorld)
        return -1.0f;
    switch (pItem->id)
    {
    case 35:
        return pWorld->m_pAudioEngine && pWorld->m_pMusicManager ? pWorld->m_pMusicManager->m_fMusicVolume : -1.0f;
    case 36:
        return pWorld->m_pAudioEngine && pWorld->m_pSoundsManager ? pWorld->m_pSoundsManager->m_fSoundsVolume : -1.0f;
    case 37:
        return pWorld->m_pBrightnessManager ? static_cast<float>(pWorld->m_pBrightnessManager->m_wBrightness) / 255.0f
                                            : -1.0f;
    default:
        return -1.0f;
    }
}

void CMenus::ResetScoring()
{
    if (World() && World()->m_pNetworkEngine && Scoring())
        Scoring()->Reset();
}

// Looks up where each page goes when closed: 5 returns to 1, 7 to 6 and 34 to 4. The table is
// indexed by page number, so a new page needs its entry at the matching position; entries left out
// become 0.
INT CMenus::OnClose()
{
    static const INT kCloseTo[MENU_PAGE_COUNT] = {0, 0, 0, 0,  0, 1, 0, 6, 0, 0,  0,  0, 2, 6, 0, 0, 0, 0,
                                                  0, 0, 0, 20, 0, 0, 0, 0, 0, 14, 16, 0, 0, 0, 0, 0, 4};
    const INT nPage = m_nCurrentPage;
    // The range check must come before the table lookup; an unknown page simply goes to page 0.
    if (nPage < 0 || nPage >= static_cast<INT>(MENU_PAGE_COUNT))
    {
        ShowPage(0);
        return 0;
    }
    INT nTo = kCloseTo[nPage];
    // Overrides the table entry of 0: if scores are still unsent, closing these pages leads to the
    // question whether to send them.
    if (nPage == 25 || nPage == 26)
        nTo = HasUnsentRecord() ? 18 : 0;
    if (nPage >= 21 && nPage <= 29)
        ResetScoring();
    // Without this, StepWebState would keep stepping an upload whose page has been left.
    if (nPage == 22)
        m_nWebState = MENU_WEB_IDLE;
    ShowPage(nTo);
    return nTo;
}

// Hands the typed text to the handler for the current page. On pages without an entry field it
// does nothing, so callers need not check the page first.
void CMenus::ValidateEntry()
{
    switch (m_nCurrentPage)
    {
    case 13:
        OnProfileNameEntered(m_szEntry);
        break;
    case 14:
        OnLoginEntered(m_szEntry);
        break;
    case 15:
        OnPasswordEntered(m_szEntry);
        break;
    case 16:
        OnEmailEntered(m_szEntry);
        break;
    default:
        break;
    }
}

// The page is read after the handler has run, so a page change made by the handler is reflected in
// the result.
INT CMenus::OnNextEx()
{
    ValidateEntry();
    return m_nCurrentPage;
}

// Covers the pages to which PageNav gives a next button without a close button. The entry pages
// are absent because they move on through ValidateEntry.
INT CMenus::OnNext()
{
    if (m_nCurrentPage == 6)
        ShowPage(2);
    else if (m_nCurrentPage == 12)
        ShowPage(0);
    else if (m_nCurrentPage == 24)
    {
        ResetScoring();
        ShowPage(0);
    }
    return m_nCurrentPage;
}

INT CMenus::OnPrevious()
{
    if (m_nCurrentPage == 15)
        ShowPage(14);
    else if (m_nCurrentPage == 16)
        ShowPage(15);
    return m_nCurrentPage;
}

void CMenus::Update()
{
    CMenuDialog::Update();
}

// The low 16 bits of the id name the item and bits 16 to 23 name the icon on it, so 0x8002B is
// item 43 with icon 0x80000. Most cases compare the whole id, which lets an icon act differently
// from its button. Without game data or a world, clicks are ignored.
void CMenus::OnNodeClicked(DWORD dwId)
{
    CHiddenObjectsWorld* pGame = Game();
    SGameData* d = Data();
    CManagedWorld* pWorld = World();
    if (!pGame || !d)
        return;
    const INT nPage = m_nCurrentPage;
    const BYTE p = d->m_byProfile < 3 ? d->m_byProfile : 0;
    const DWORD dwItem = dwId & 0xFFFF;
    const DWORD dwIcon = dwId & 0xFF0000;
    bool bHandled = true;
    // The game in the world is the old profile's (saved when it returned to the menu): another profile holds none.
    auto selectProfile = [&](DWORD dwSlot)
    {
        // The comparison must come before the assignment, because it decides whether the loaded
        // game is dropped and whether the caller refreshes the page.
        const bool bChanged = d->m_byProfile != dwSlot;
        d->m_byProfile = static_cast<BYTE>(dwSlot);
        if (bChanged)
            pGame->DropGame();
        return bChanged;
    };

    // Languages are handled ahead of the switch because one formula covers all twelve items, with
    // either side icon or none.
    if ((dwIcon == 0 || dwIcon == MENU_ICON_LEFT || dwIcon == MENU_ICON_RIGHT) && dwItem >= 62 && dwItem <= 73)
    {
        const INT iLanguage = static_cast<INT>(dwItem) - 62;
        if (Strings() && iLanguage != Strings()->m_iLanguage)
            pGame->ChangeLanguage(iLanguage);
        // Choosing the language already in use also closes the page, just without a reload.
        OnClose();
    }
    else
        switch (dwId)
        {
        case 0:
        case 0x10000:
            ShowPage(2);
            break;
        case 1:
            ShowPage(d->m_bAccount ? 20 : 17);
            break;
        case 2:
        case 0x10002:
            if (pWorld->m_pfOnEvent)
                pWorld->m_pfOnEvent(10, 0);
            break;
        case 4:
            ShowPage(6);
            break;
        case 5:
            // The two options pages differ in where closing leads: page 5 returns to page 1, page
            // 4 to page 0.
            ShowPage(nPage == 1 ? 5 : 4);
            break;
        case 6:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 0x10008:
        case 0x10009:
        case 0x1000A:
        case 0x1000B:
            // The icon bits are stripped, so 0x10008 and 8 leave the same command. Nothing starts
            // here; the number waits in m_nCommand.
            m_nCommand = static_cast<INT>(dwItem);
            break;
        case 7:
            ShowPage(3);
            break;
        case 13:
            pGame->ReturnToMenu();
            break;
        case 14:
            pGame->ResumeGame();
            break;
        case 15:
            pGame->ShowTutorial(8);
            break;
        case 17:
            pGame->OpenUrlOnExit(d->m_szWebSiteUrl);
            break;
        case 18:
            ShowPage(18);
            break;
        case 27:
            // Clicking the prompt text submits the entry, just as the page's next button does.
            OnLoginEntered(m_szEntry);
            break;
        case 28:
            OnPasswordEntered(m_szEntry);
            break;
        case 29:
            OnEmailEntered(m_szEntry);
            break;
        case 34:
            // The entry field has no action of its own, but listing it counts the click as
            // handled, so the click sound plays.
            break;
        case 38:
            ShowPage(34);
            break;
        case 39:
        case 40:
            m_nCommand = static_cast<INT>(dwId);
            break;
        case 41:
        case 42:
            // Asks for the opposite of the current display mode. A negative result posts a quit
            // message, which ends the message loop.
            if (pWorld->SetFullscreen(pWorld->m_szTitle, pWorld->m_szAppName, m_pSharedInfos->m_bFullscreen ? 0 : 1) <
                0)
                PostQuitMessage(0);
            ShowPage(m_nCurrentPage);
            break;
        case 43:
        case 44:
        case 45:
        case 0x1002B:
        case 0x1002C:
        case 0x1002D:
            // A click on the slot that is already selected needs no refresh.
            if (selectProfile(dwItem - 43))
                ShowPage(m_nCurrentPage);
            break;
        case 47:
            ShowPage(13);
            break;
        case 50:
        case 0x80008:
        case 0x80009:
        case 0x80034:
            // These are the erase icons of the normal mode's buttons, 0x34 being 52, the replay
            // command. Page 8 asks before anything is erased; the timed mode does the same through
            // page 9.
            ShowPage(8);
            break;
        case 51:
        case 0x8000A:
        case 0x8000B:
        case 0x80035:
            ShowPage(9);
            break;
        // A finished mode's button and its mode icon both ask whether to play it again.
        case 52:
        case 0x10034:
            ShowPage(10);
            break;
        case 53:
        case 0x10035:
            ShowPage(11);
            break;
        case 58:
            // The yes item is shared by the question pages, so the current page decides what is
            // confirmed.
            switch (nPage)
            {
            case 3:
                pGame->QuitGame();
                break;
            case 7:
                pGame->EraseProfile(0, p, 1);
                pGame->EraseProfile(1, p, 1);
                ShowPage(6);
                break;
            case 8:
            case 9:
                // The page number gives the mode: page 8 erases mode 0 and page 9 erases mode 1,
                // each for the current profile only.
                pGame->EraseProfile(nPage - 8, p, 0);
                ShowPage(2);
                break;
            case 10:
            case 11:
            {
                SProgressRecord& r = d->m_records[nPage - 10][p];
                // Turns the finished record back into a started one before the new-game command is
                // left, 8 for normal and 10 for timed, so the menu no longer treats it as
                // completed.
                r.m_bUsed = 1;
                r.m_bCompleted = 0;
                m_nCommand = nPage == 10 ? 8 : 10;
                break;
            }
            case 19:
                // Clears the account flag together with all three fields and saves the options at
                // once, so the removal does not depend on a later save.
                d->m_bAccount = 0;
                d->m_szLogin[0] = 0;
                d->m_szPassword[0] = 0;
                d->m_szEmail[0] = 0;
                pGame->SaveOptions();
                ShowPage(0);
                break;
            default:
                break;
            }
            break;
        case 59:
            if (nPage == 3)
                pGame->OpenUrlOnExit(u"");
            OnClose();
            break;
        case 60:
            if (nPage == 17)
            {
                // Entering the account starts from the known login, which is placed in the entry
                // buffer, while the password has to be typed again.
                d->m_szPassword[0] = 0;
                CopyString(m_szEntry, MENU_ENTRY_UNITS, d->m_szLogin);
                ShowPage(14);
            }
            else if (nPage == 18)
                SendScores();
            break;
        case 61:
            OnClose();
            break;
        case NAV_PREVIOUS:
            OnPrevious();
            break;
        case NAV_NEXT:
            OnNext();
            break;
        case NAV_NEXT_VALIDATE:
            OnNextEx();
            break;
        case NAV_CLOSE:
            OnClose();
            break;
        case 1014:
            ShowPage(14);
            break;
        case 1015:
            ShowPage(15);
            break;
        case 0x20004:
            ShowPage(13);
            break;
        case 0x2002B:
        case 0x2002C:
        case 0x2002D:
            // The slot becomes current before the name page opens, so the name entered there
            // belongs to the slot whose icon was clicked.
            selectProfile(dwItem - 43);
            ShowPage(13);
            break;
        case 0x80010:
            ShowPage(19);
            break;
        case 0x80023:
            if (pWorld->m_pAudioEngine && pWorld->m_pMusicManager && pWorld->m_pMusicManager->m_fMusicVolume != 0.0f)
            {
                SetSliderValue(m_pPageContainer ? m_pPageContainer->FindById(35) : nullptr, 0.0f);
                pGame->SetMusicVolume(0.0f, 1);
            }
            break;
        case 0x80024:
            if (pWorld->m_pAudioEngine && pWorld->m_pSoundsManager && pWorld->m_pSoundsManager->m_fSoundsVolume != 0.0f)
            {
                SetSliderValue(m_pPageContainer ? m_pPageContainer->FindById(36) : nullptr, 0.0f);
                pWorld->m_pSoundsManager->SetVolume(0.0f);
            }
            break;
        case 0x80025:
            // Puts brightness back to 127 and does nothing if it is already there. The click still
            // counts as handled and plays its sound.
            if (pWorld->m_pBrightnessManager && pWorld->m_pBrightnessManager->m_wBrightness != 127)
            {
                pWorld->m_pBrightnessManager->SetBrightness(127);
                SetSliderValue(m_pPageContainer ? m_pPageContainer->FindById(37) : nullptr, 128.0f / 255.0f);
            }
            break;
        case 0x8002B:
        case 0x8002C:
        case 0x8002D:
        {
            // The erase icon of the current slot is drawn white; the others only select their slot.
            C3DContainer* pIcon = m_pPageContainer ? m_pPageContainer->FindById(dwId) : nullptr;
            // The colour is read before the page is shown again for the new slot. A first click on
            // another slot's erase icon therefore only selects it, and a second click opens the
            // erase question.
            const bool bWhite = pIcon && pIcon->GetColor() == MENU_WHITE_COLOR;
            selectProfile(dwItem - 43);
            ShowPage(bWhite ? 7 : m_nCurrentPage);
            break;
        }
        default:
            bHandled = false;
            break;
        }
    if (bHandled)
        PlayClickSound();
}

// Draws first, then takes a finished text entry, a held mouse button or a release, in that order,
// so one call never acts on two of them. Text input is polled on each call while an entry line is
// shown; a negative result lets the mouse be checked.
void CMenus::Render()
{
    CMenuDialog::Render();
    SSharedInfos* p = m_pSharedInfos;
    CManagedWorld* pWorld = World();
    if (!p || !pWorld || !m_pPageContainer)
        return;

    DWORD nMax = 0;
    const WCHAR* pszSet = nullptr;
    if (m_pEntryLine && GetEntryRules(m_nCurrentPage, &nMax, &pszSet) && HandleTextInput(nMax, pszSet) >= 0)
    {
        ValidateEntry();
        PlayClickSound();
    }
    else if (p->m_bMouseDown[0])
    {
        const vec2 vPress{p->m_fMousePressX, p->m_fMousePressY}, vNow{p->m_fMouseX, p->m_fMouseY};
        // Both the press point and the current point must hit the same node. A drag that began
        // elsewhere cannot grab a slider, and one that leaves its slider stops moving it.
        C3DContainer* pNode = m_pPageContainer->HitTestChildren(&vPress);
        if (pNode && pNode != m_pPageContainer && pNode == m_pPageContainer->HitTestChildren(&vNow))
        {
            const DWORD dwId = pNode->GetId();
            // The two volume sliders need an audio engine; brightness can be changed without one.
            if (dwId >= 35 && dwId <= 37 && (dwId == 37 || pWorld->m_pAudioEngine))
            {
                const float fValue = SetSliderFromPointer(pNode);
                if (dwId == 35)
                    Game()->SetMusicVolume(fValue, 1);
                else if (dwId == 36)
                    Game()->SetSoundsVolume(fValue);
                else if (pWorld->m_pBrightnessManager)
                    pWorld->m_pBrightnessManager->SetBrightness(static_cast<WORD>(fValue * 255.0f));
                float& fLast = m_fLastSliderClick[dwId - 35];
                // While dragging, the sound plays only after the value has moved more than 0.075
                // from where it last played: from 0.50, moving to 0.57 is silent and 0.58 plays.
                // fLast stays put on smaller moves, so a slow drag still adds up to a sound.
                if (std::fabs(fValue - fLast) > 0.075f)
                {
                    PlayClickSound();
                    fLast = fValue;
                }
            }
        }
    }
    else if (C3DContainer* pNode = PickReleased(p, m_pPageContainer))
        OnNodeClicked(pNode->GetId());

    // Comes after the input, so a click on send moves the state from SHOWN to SEND in the same
    // call. The next call draws the page before the request goes out.
    StepWebState();
}

// Moves the upload from SHOWN to SEND to WAIT, at most one step per call. The WAIT states reach
// the default case and are not moved on here.
void CMenus::StepWebState()
{
    if (m_nWebState == MENU_WEB_IDLE)
        return;
    CManagedWorld* pWorld = World();
    // Holds the upload back while the screenshot still has some opacity.
    if (pWorld->m_pScreenshot && pWorld->m_pScreenshot->m_fAlpha > 0.0f)
        return;
    CWebScoring* pScoring = Scoring();
    // A missing network engine or scoring object ends the flow on page 29, the same page that a
    // failed send leads to.
    if (!pWorld->m_pNetworkEngine || !pScoring)
    {
        m_nWebState = MENU_WEB_IDLE;
        ShowPage(29);
        return;
    }
    // A nonzero state means the scoring object is still busy, so no step is taken until it returns
    // to 0.
    if (pScoring->m_nState != 0)
        return;
    switch (m_nWebState)
    {
    case MENU_WEB_ACCOUNT_SHOWN:
        m_nWebState = MENU_WEB_ACCOUNT_SEND;
        break;
    case MENU_WEB_ACCOUNT_SEND:
        m_nWebState = MENU_WEB_ACCOUNT_WAIT;
        if (pScoring->SendSetUser() < 0)
        {
            m_nWebState = MENU_WEB_IDLE;
            ShowPage(29);
        }
        break;
    case MENU_WEB_SCORES_SHOWN:
        m_nWebState = MENU_WEB_SCORES_SEND;
        break;
    case MENU_WEB_SCORES_SEND:
        m_nWebState = MENU_WEB_SCORES_WAIT;
        if (pScoring->m_listRequests.GetFirst())
        {
            // Only the next queued score is sent here. If that fails, the flow goes idle and page
            // 29 opens.
            if (pScoring->SendNextScore() < 0)
            {
                m_nWebState = MENU_WEB_IDLE;
                ShowPage(29);
            }
        }
        else
        {
            // Nothing is sent, so nothing is awaited.
            m_nWebState = MENU_WEB_IDLE;
            pScoring->Reset();
            ShowPage(20);
        }
        break;
    default:
        break;
    }
}

// Without a network the queue is left alone, but the state is still set, so StepWebState then
// reports the failure on page 29 and this method needs no error path of its own.
void CMenus::SendScores()
{
    if (World() && World()->m_pNetworkEngine && Scoring())
    {
        // The reset must come before queueing, so that the new requests start from a fresh scoring
        // state.
        Scoring()->Reset();
        Scoring()->QueueScores(255, 255);
    }
    m_nWebState = MENU_WEB_SCORES_SHOWN;
    ShowPage(21);
}

// Returns its own copy, decoded for display, so several item texts can be joined in one
// expression. The length is bounded by the local buffer.
std::u16string CMenus::ShownItem(DWORD dwId) const
{
    WCHAR sz[MENU_ENTRY_UNITS];
    CopyShown(sz, MENU_ENTRY_UNITS, ItemString(dwId));
    return std::u16string(sz);
}

// The message box is modal, so the call returns only once the player has closed it. Without a
// window the box is shown with no owner.
void CMenus::ShowWarning(const std::u16string& strText, DWORD dwTitle) const
{
    const CManagedWorld* pWorld = World();
    const HWND hWnd = pWorld && pWorld->m_pWindowInfo ? pWorld->m_pWindowInfo->hWnd : nullptr;
    MessageBoxW(hWnd, strText.c_str(), ShownItem(dwTitle).c_str(), MB_OK | MB_ICONWARNING);
}

void CMenus::TellSaveFailure(const WCHAR* pszFolder, DWORD dwError, BYTE bAtQuit)
{
    // Picks the explanation by error code, with two codes sharing the missing-folder text. A code
    // not listed gets the general text, and its number is added below.
    const DWORD dwReason = dwError == ERROR_ACCESS_DENIED                                  ? MENU_ITEM_SAVE_DENIED
                           : dwError == ERROR_PATH_NOT_FOUND                               ? MENU_ITEM_SAVE_NO_PARENT
                           : dwError == ERROR_DIRECTORY || dwError == ERROR_FILE_NOT_FOUND ? MENU_ITEM_SAVE_NO_FOLDER
                           : dwError == ERROR_LAYER_FOREIGN_FOLDER                         ? MENU_ITEM_SAVE_FOREIGN
                           : dwError == ERROR_DISK_FULL                                    ? MENU_ITEM_SAVE_DISK_FULL
                           : dwError == ERROR_FILE_TOO_LARGE                               ? MENU_ITEM_SAVE_TOO_LARGE
                                                                                           : MENU_ITEM_SAVE_OTHER;
    std::u16string strText =
        ShownItem(MENU_ITEM_SAVE_FAILED) + u"\n\n" + (pszFolder ? pszFolder : u"") + u"\n\n" + ShownItem(dwReason);
    if (dwReason == MENU_ITEM_SAVE_OTHER)
    {
        // Sixteen units are enough: a space, at most ten digits of a 32-bit number and the
        // terminator. Error 32, for example, adds " 32" after the general text.
        WCHAR szCode[16];
        FormatString(szCode, 16, u" %u", static_cast<unsigned>(dwError));
        strText += szCode;
    }
    strText += u"\n\n" + ShownItem(bAtQuit ? MENU_ITEM_SAVE_FAILED_QUIT : MENU_ITEM_SAVE_FAILED_PLAY);
    ShowWarning(strText, MENU_ITEM_SAVE_FAILED_TITLE);
}

void CMenus::TellFolderOthersCanChange(const WCHAR* pszFolder, BYTE bOtherOwner)
{
    // Builds paragraphs separated by blank lines: the warning, the folder, the cause and the
    // advice. bOtherOwner chooses the cause, and a null folder leaves its paragraph empty.
    const std::u16string strText = ShownItem(MENU_ITEM_SAVE_OPEN) + u"\n\n" + (pszFolder ? pszFolder : u"") + u"\n\n" +
                                   ShownItem(bOtherOwner ? MENU_ITEM_SAVE_OPEN_OWNER : MENU_ITEM_SAVE_OPEN_WRITABLE) +
                                   u"\n\n" + ShownItem(MENU_ITEM_SAVE_OPEN_PLAY);
    ShowWarning(strText, MENU_ITEM_SAVE_OPEN_TITLE);
}

// Collects all damaged saves into one message, so the player closes a single box however many
// there are. An empty list shows nothing.
void CMenus::TellDamagedSaves(const std::vector<SDamagedSave>& vSaves)
{
    if (vSaves.empty())
        return;
    std::u16string strText;
    for (const SDamagedSave& save : vSaves)
    {
        strText += ShownItem(MENU_ITEM_DAMAGED_HEAD) + u"\n\n" + save.strPath + u"\n\n";
        // An empty strCopy means that no copy of the damaged file was kept; otherwise the path of
        // the copy follows its text.
        strText += save.strCopy.empty() ? ShownItem(MENU_ITEM_DAMAGED_NOT_KEPT)
                                        : ShownItem(MENU_ITEM_DAMAGED_KEPT) + u"\n\n" + save.strCopy;
        strText += u"\n\n";
    }
    strText += ShownItem(MENU_ITEM_DAMAGED_END);
    ShowWarning(strText, MENU_ITEM_DAMAGED_TITLE);
}
