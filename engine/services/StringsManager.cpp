// CStringsManager: language choice, merged string tables, symbol table, wrap lists.
#include "engine/services/StringsManager.h"

#include <cstring>
#include <new>

#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/services/StringsFile.h"
#include "platform/win32/Kernel.h"

// Holds the texts of the chosen language in one merged table and translates between symbol indices
// and characters. FindLanguages settles m_iLanguage by probing for file pairs, and OnRawLanguage
// then reads that language's file and its twin into one text block with one offset array.
// GetString and GetGameString return pointers into that block, which die with the next successful
// load or Unload. In indexed mode OnRawSymbols has to run before InitWrapSymbols, because the wrap
// lists are decoded through m_awSymbols. Row numbers of this table are the literals
// GetSystemLanguage returns, so the rows cannot be reordered alone.
const SStringsLanguage g_aStringsLanguages[STRINGS_LANGUAGE_COUNT] = {
    {u"en", 0x1, 0}, {u"fr", 0x1, 0},  {u"es", 0x1, 0}, {u"de", 0x1, 0}, {u"it", 0x1, 0}, {u"jp", 0x4, 1},
    {u"ch", 0x8, 1}, {u"ko", 0x10, 1}, {u"ru", 0x2, 0}, {u"nl", 0x1, 0}, {u"pt", 0x1, 0}, {u"sv", 0x1, 0},
};

namespace
{
// The look-ups return these texts instead of null, so a bad index shows up on screen and the
// result can be read without a test.
const WCHAR* const kMissing = u"MISSING STRING !!!";
const WCHAR* const kMissingGame = u"MISSING GAME STRING !!!";
const WCHAR* const kSymbolsName = u"_symbols.utf8.indexed.ucs2.raw";

// Takes over a stream obtained from OpenResource: it is closed and deleted here, and the caller
// must not read from it again. Null is accepted, so callers can pass the result of a failed open.
void CloseStream(CStream* pStream)
{
    if (pStream)
    {
        pStream->Close();
        delete pStream;
    }
}
} // namespace

CStringsManager::CStringsManager(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_iLanguage(GetSystemLanguage())
{
    // The built-in symbols make DecodeIndexed and Symbol usable before OnRawSymbols has run.
    for (DWORD i = 0; i < 257; ++i)
        m_awSymbols[i] = DefaultSymbol(i);
    // A leading 0 makes both lists empty until InitWrapSymbols fills them.
    m_awNoBreakBefore[0] = 0;
    m_awNoBreakAfter[0] = 0;
}

CStringsManager::~CStringsManager()
{
    FreeTable();
}

// Leaves the entry counts as they are: Unload zeroes them and OnRawLanguage overwrites them. Any
// other caller has to do the same, although the look-ups also test m_pszText.
void CStringsManager::FreeTable()
{
    delete[] m_pszText;
    delete[] m_pwOffsets;
    m_pszText = nullptr;
    m_pwOffsets = nullptr;
}

// The language choice, the symbols and the wrap lists survive, so OnRawLanguage can reload with
// STRINGS_CURRENT_LANGUAGE afterwards.
HRESULT CStringsManager::Unload()
{
    FreeTable();
    m_nEntries = 0;
    m_nCommonEntries = 0;
    return RESULT_OK;
}

// A code either stands for itself or becomes a space: 65 gives 65, 128 and 160 give a space, 200
// gives 200. Index 256 gives 0, the last entry of the 257.
WCHAR CStringsManager::DefaultSymbol(DWORD i)
{
    if (i >= 256)
        return 0;
    const bool bSelf = i == 10 || i == 13 || (i >= 32 && i <= 126) || (i >= 161 && i <= 163) || i == 165 || i == 167 ||
                       i == 169 || i == 171 || i == 174 || (i >= 176 && i <= 179) || i == 181 || i >= 185;
    return bSelf ? static_cast<WCHAR>(i) : u' ';
}

// Matches whole LANGIDs, whose low 10 bits are the primary language and whose upper bits are the
// regional variant: 0x0C0C is variant 3 of language 0x0C and gives row 1, "fr".
int CStringsManager::GetSystemLanguage()
{
    const LANGID id = GetSystemDefaultLangID();
    switch (id)
    {
    case 0x000C:
    case 0x040C:
    case 0x080C:
    case 0x0C0C:
    case 0x100C:
    case 0x140C:
        return 1;
    case 0x0007:
    case 0x0407:
    case 0x0807:
    case 0x0C07:
    case 0x1007:
    case 0x1407:
        return 3;
    case 0x0010:
    case 0x0410:
    case 0x0810:
        return 4;
    case 0x0011:
    case 0x0411:
        return 5;
    case 0x0004:
    case 0x0404:
    case 0x0804:
    case 0x0C04:
    case 0x1004:
        return 6;
    case 0x0012:
    case 0x0412:
        return 7;
    case 0x0019:
    case 0x0419:
        return 8;
    case 0x0413:
        return 9;
    case 0x0416:
    case 0x0816:
        return 10;
    case 0x041D:
    case 0x081D:
        return 11;
    default:
        break;
    }
    // Spanish: 0x000A and 0x040A to 0x500A in steps of 0x400.
    if (id == 0x000A || (id >= 0x040A && id <= 0x500A && (id & 0x3FF) == 0x00A))
        return 2;
    // Every id not matched above falls back to row 0, "en", so the result is a valid row number
    // and FindLanguages can index with it unchecked.
    return 0;
}

// The dynamic_cast gives null for a missing world as well as for one of another type; both count
// as the pack kind.
DWORD CStringsManager::GetSourceKind()
{
    CManagedWorld* pWorld = m_pSharedInfos ? dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
    return pWorld ? pWorld->GetSourceKind() : RESOURCE_SOURCE_PACK;
}

CStream* CStringsManager::OpenResource(const WCHAR* pszName, DWORD dwMode)
{
    CManagedWorld* pWorld = m_pSharedInfos ? dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
    return pWorld ? pWorld->OpenResource(pszName, dwMode) : nullptr;
}

// Only the low byte of the kind is compared. The file kind gets the data path in front; other
// kinds use the folder and name alone. A null folder counts as empty.
void CStringsManager::FormatResourceName(WCHAR* pszOut, size_t nCapacity, const WCHAR* pszFolder, const WCHAR* pszName)
{
    if ((GetSourceKind() & 0xFF) == RESOURCE_SOURCE_FILE)
        FormatString(pszOut, nCapacity, u"%s%s%s", m_pSharedInfos ? m_pSharedInfos->m_szDataPath : u"",
                     pszFolder ? pszFolder : u"", pszName);
    else
        FormatString(pszOut, nCapacity, u"%s%s", pszFolder ? pszFolder : u"", pszName);
}

// Language 1 in indexed mode with bCommons gives "_strings.fr.commons.utf8.indexed.ucs2.raw".
// iLanguage is not checked here, so callers must pass 0 to 11.
void CStringsManager::FormatLanguageName(WCHAR* pszOut, size_t nCapacity, int iLanguage, int iMode, bool bCommons)
{
    FormatString(pszOut, nCapacity, u"_strings.%s%s%s", g_aStringsLanguages[iLanguage].pszCode,
                 bCommons ? u".commons" : u"",
                 iMode == STRINGS_MODE_INDEXED ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw");
}

HRESULT CStringsManager::OnRawSymbols(int iMode, const WCHAR* pszFolder)
{
    if (iMode != STRINGS_MODE_INDEXED)
    {
        for (DWORD i = 0; i < 257; ++i)
            m_awSymbols[i] = DefaultSymbol(i);
        return RESULT_OK;
    }
    WCHAR szName[MAX_PATH];
    FormatResourceName(szName, MAX_PATH, pszFolder, kSymbolsName);
    CStream* pStream = OpenResource(szName, 0);
    if (!pStream)
    {
        WriteLog(m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr, 0,
                 u"# CStringsManager::OnRawSymbols failed! \"%s\" is missing !!!\n", szName);
        return RESULT_FAILED;
    }
    // Ten header bytes: unit size at 0, unit count at 1 to 4, offset size at 5, offset count at 6
    // to 9. The table must have exactly 257 units; the offset count is not examined and no offsets
    // are read.
    BYTE head[10];
    bool bOk = pStream->Read(head, 1, 10) && head[0] == 2 && head[5] == 2 && LoadU32(head + 1) == 257;
    WORD awSymbols[257];
    bOk = bOk && ReadU16s(pStream, awSymbols, 257);
    CloseStream(pStream);
    if (!bOk)
        return RESULT_FAILED;
    // Copied only after a complete read, so a failed load leaves the previous symbols in place.
    std::memcpy(m_awSymbols, awSymbols, sizeof(awSymbols));
    return RESULT_OK;
}

HRESULT CStringsManager::InitWrapSymbols(int iMode)
{
    static const WCHAR kAfter[13] = {u'!', u'?', u':', u';', u',', u'.', u'"', u'\'', u')', u']', u'}', 0xBB, 0};
    m_awNoBreakBefore[0] = 0xAB;
    m_awNoBreakBefore[1] = 0;
    std::memcpy(m_awNoBreakAfter, kAfter, sizeof(kAfter));
    if (iMode == STRINGS_MODE_INDEXED)
    {
        // The lists are written as character codes, which serve as symbol indices here. Decoding
        // turns them into the units that decoded texts hold, so comparisons with such texts match.
        DecodeIndexed(m_awNoBreakBefore);
        DecodeIndexed(m_awNoBreakAfter);
    }
    return RESULT_OK;
}

// A language counts as present only when its file and its twin both open. The choice then goes to
// the current language, the system language, the first present row, and finally the system
// language again with nothing present. That last case also returns RESULT_OK; m_byLanguageCount is
// 0 then.
HRESULT CStringsManager::FindLanguages(int iMode, const WCHAR* pszFolder)
{
    m_byLanguageCount = 0;
    for (int i = 0; i < STRINGS_LANGUAGE_COUNT; ++i)
    {
        WCHAR szFile[MAX_PATH], szName[MAX_PATH];
        FormatLanguageName(szFile, MAX_PATH, i, iMode, false);
        FormatResourceName(szName, MAX_PATH, pszFolder, szFile);
        // Opened just to learn whether it exists; nothing is read.
        CStream* pFile = OpenResource(szName, OPEN_RESOURCE_EXTERNAL_ONLY);
        CloseStream(pFile);
        FormatLanguageName(szFile, MAX_PATH, i, iMode, true);
        FormatResourceName(szName, MAX_PATH, pszFolder, szFile);
        CStream* pTwin = pFile ? OpenResource(szName, OPEN_RESOURCE_EXTERNAL_ONLY) : nullptr;
        CloseStream(pTwin);
        m_abLanguagePresent[i] = pFile && pTwin ? 1 : 0;
        if (m_abLanguagePresent[i])
            ++m_byLanguageCount;
    }
    if (m_iLanguage >= 0 && m_iLanguage < STRINGS_LANGUAGE_COUNT && m_abLanguagePresent[m_iLanguage])
        return RESULT_OK;
    const int iSystem = GetSystemLanguage();
    if (m_abLanguagePresent[iSystem])
    {
        m_iLanguage = iSystem;
        return RESULT_OK;
    }
    for (int i = 0; i < STRINGS_LANGUAGE_COUNT; ++i)
        if (m_abLanguagePresent[i])
        {
            m_iLanguage = i;
            return RESULT_OK;
        }
    m_iLanguage = iSystem;
    return RESULT_OK;
}

HRESULT CStringsManager::OnRawLanguage(int iMode, const WCHAR* pszFolder, int iLanguage)
{
    const WCHAR* pszLog = m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr;
    if (iLanguage != STRINGS_CURRENT_LANGUAGE)
    {
        if (iLanguage < 0 || iLanguage >= STRINGS_LANGUAGE_COUNT)
            return RESULT_FAILED;
        m_iLanguage = iLanguage;
    }
    if (m_iLanguage < 0 || m_iLanguage >= STRINGS_LANGUAGE_COUNT)
        return RESULT_FAILED;
    // Indexed tables are checked to hold only symbol indices.
    const DWORD nLimit = iMode == STRINGS_MODE_INDEXED ? STRING_SYMBOL_COUNT : 0;
    SStringTableData tables[2];
    for (int t = 0; t < 2; ++t)
    {
        WCHAR szFile[MAX_PATH], szName[MAX_PATH];
        FormatLanguageName(szFile, MAX_PATH, m_iLanguage, iMode, t == 1);
        FormatResourceName(szName, MAX_PATH, pszFolder, szFile);
        CStream* pStream = OpenResource(szName, OPEN_RESOURCE_EXTERNAL_ONLY);
        if (!pStream)
        {
            WriteLog(pszLog, 0,
                     t == 0 ? u"# CStringsManager::OnRawLanguage failed! \"%s\" is missing !!!\n"
                            : u"# CHiddenObjectsWorld::OnRawLanguage failed! \"%s\" is missing !!!\n",
                     szName);
            // On the second pass the first table has already been read and its arrays belong to
            // this method.
            tables[0].Free();
            return RESULT_FAILED;
        }
        const bool bOk = ReadStringTable(pStream, &tables[t], true) && CheckStringTable(tables[t], nLimit);
        CloseStream(pStream);
        if (!bOk)
        {
            tables[0].Free();
            tables[1].Free();
            return RESULT_FAILED;
        }
    }
    const SStringTableData& file = tables[0];
    const SStringTableData& twin = tables[1];
    // Twin entry j becomes merged entry M + j. Its offsets move by the length of the file's text, which is the end
    // of the file's last string in every well-formed table; a file whose last entry is not stored last would
    // otherwise point the twin's entries into its own text.
    const DWORD dwShift = file.nEntries ? file.nUnits : 0;
    const DWORD nUnits = file.nUnits + twin.nUnits;
    const DWORD nEntries = file.nEntries + twin.nEntries;
    // A WORD offset reaches 0xFFFF, so the merged text may have at most 0x10000 units. Each
    // shifted offset is tested before the cast below could cut it. With 100 file units and 5
    // entries, twin entry 1 at offset 8 becomes entry 6 at offset 108.
    bool bOk = nUnits <= 0x10000;
    for (DWORD j = 0; bOk && j < twin.nEntries; ++j)
        bOk = twin.pwOffsets[j] + dwShift < nUnits && twin.pwOffsets[j] + dwShift <= 0xFFFF;
    if (!bOk)
    {
        tables[0].Free();
        tables[1].Free();
        return RESULT_FAILED;
    }
    WCHAR* pszText = nullptr;
    WORD* pwOffsets = nullptr;
    // When there is no text or no entry both pointers stay null, and m_nEntries is set to 0 below
    // to match.
    if (nUnits && nEntries)
    {
        pszText = new WCHAR[nUnits];
        pwOffsets = new WORD[nEntries];
        std::copy(file.pszText, file.pszText + file.nUnits, pszText);
        std::copy(twin.pszText, twin.pszText + twin.nUnits, pszText + file.nUnits);
        std::copy(file.pwOffsets, file.pwOffsets + file.nEntries, pwOffsets);
        for (DWORD j = 0; j < twin.nEntries; ++j)
            pwOffsets[file.nEntries + j] = static_cast<WORD>(twin.pwOffsets[j] + dwShift);
    }
    const DWORD nCommon = twin.nEntries;
    tables[0].Free();
    tables[1].Free();
    // The old table is dropped only now, after the last step that can return a failure.
    FreeTable();
    m_pszText = pszText;
    m_pwOffsets = pwOffsets;
    m_nCommonEntries = static_cast<INT>(nCommon);
    m_nEntries = pszText ? static_cast<INT>(nEntries) : 0;
    return RESULT_OK;
}

const WCHAR* CStringsManager::GetString(int iIndex) const
{
    if (iIndex < 0 || iIndex >= m_nEntries || !m_pszText)
        return kMissing;
    return m_pszText + m_pwOffsets[iIndex];
}

const WCHAR* CStringsManager::GetGameString(int iIndex) const
{
    if (iIndex < 0 || iIndex >= m_nEntries || !m_pszText)
        return kMissingGame;
    return m_pszText + m_pwOffsets[iIndex];
}

// Not repeatable: a second call would take the decoded symbols for indices again.
void CStringsManager::DecodeIndexed(WCHAR* pszText) const
{
    for (WCHAR* p = pszText; p && *p; ++p)
        if (*p < 257)
            *p = static_cast<WCHAR>(m_awSymbols[*p]);
}

// Searches m_awSymbols backwards, from symbol to index, and the lowest matching index wins. If
// entry 65 holds 0x0410, a unit 0x0410 becomes 'A'. Units without a match stay.
void CStringsManager::ToDefaultCharset(WCHAR* pszText) const
{
    for (WCHAR* p = pszText; p && *p; ++p)
        for (DWORD i = 0; i < 257; ++i)
            if (m_awSymbols[i] == *p)
            {
                // The built-in table ends with a 0, which would cut the text: that unit stays.
                if (DefaultSymbol(i))
                    *p = DefaultSymbol(i);
                // Without this the new value would be compared with the later symbols and could be
                // replaced a second time.
                break;
            }
}
