// CStringsManager: the texts of the current language (a language file and its ".commons" twin), the language
// choice, the 257-entry symbol table of indexed texts and the punctuation lists of word wrapping.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CStream;

constexpr int STRINGS_LANGUAGE_COUNT = 12;
// OnRawLanguage's "keep the current language".
constexpr int STRINGS_CURRENT_LANGUAGE = 12;
// Font type 2 (charset font): the tables hold symbol indices.
constexpr int STRINGS_MODE_INDEXED = 2;

struct SStringsLanguage
{
    const WCHAR* pszCode;
    DWORD dwScriptBits;
    BYTE bAsian;
};

extern const SStringsLanguage g_aStringsLanguages[STRINGS_LANGUAGE_COUNT];

class CStringsManager : public CBaseObject
{
public:
    explicit CStringsManager(SSharedInfos* pSharedInfos);
    ~CStringsManager() override;
    CStringsManager(const CStringsManager&) = delete;
    CStringsManager& operator=(const CStringsManager&) = delete;

    virtual HRESULT Init() { return RESULT_OK; }
    // Frees the text and the offsets.
    virtual HRESULT Unload();

    HRESULT OnRawSymbols(int iMode, const WCHAR* pszFolder);
    HRESULT InitWrapSymbols(int iMode);
    HRESULT FindLanguages(int iMode, const WCHAR* pszFolder);
    // Loads the language (or the current one for STRINGS_CURRENT_LANGUAGE); a failure keeps the old table.
    HRESULT OnRawLanguage(int iMode, const WCHAR* pszFolder, int iLanguage);
    // The entry's text, or "MISSING STRING !!!" for an index at or beyond the entry count.
    const WCHAR* GetString(int iIndex) const;
    // The same look-up for the game's own texts (toolbar, quiz): "MISSING GAME STRING !!!" when out of range.
    const WCHAR* GetGameString(int iIndex) const;
    // In place: every unit becomes its symbol; a unit of 257 or more (no symbol index) is left as it is.
    void DecodeIndexed(WCHAR* pszText) const;
    // In place: a unit equal to a symbol becomes the built-in symbol of the same index.
    void ToDefaultCharset(WCHAR* pszText) const;
    // The symbol of a character of the built-in set (its index), as decoded texts hold it; a unit beyond the
    // table stays as it is.
    WCHAR Symbol(WCHAR c) const { return c < 257 ? static_cast<WCHAR>(m_awSymbols[c]) : c; }
    static int GetSystemLanguage();
    // The built-in symbol of an index (0 to 256).
    static WCHAR DefaultSymbol(DWORD dwIndex);
    // Resource name of a table for the source kind: "%s%s" (kinds 1, 2) or "%s%s%s" with the data folder (4).
    void FormatResourceName(WCHAR* pszOut, size_t nCapacity, const WCHAR* pszFolder, const WCHAR* pszName);
    // The language file's name (bCommons: its twin's) for a language and mode.
    static void FormatLanguageName(WCHAR* pszOut, size_t nCapacity, int iLanguage, int iMode, bool bCommons);

    SSharedInfos* m_pSharedInfos;
    WCHAR* m_pszText = nullptr;
    DWORD m_dwReserved = 0;
    WORD* m_pwOffsets = nullptr;
    INT m_nEntries = 0;
    INT m_nCommonEntries = 0;
    INT m_iLanguage;
    BYTE m_abLanguagePresent[STRINGS_LANGUAGE_COUNT] = {};
    BYTE m_byLanguageCount = 0;
    WORD m_awSymbols[257];
    WCHAR m_awNoBreakBefore[2];
    WCHAR m_awNoBreakAfter[13];

protected:
    // The source kind of the world's own loads (bits 12 to 15 of the managed world's info flags).
    virtual DWORD GetSourceKind();
    // Opens a resource through the managed world (CManagedWorld::OpenResource); null when missing.
    virtual CStream* OpenResource(const WCHAR* pszName, DWORD dwMode);

private:
    void FreeTable();
};
