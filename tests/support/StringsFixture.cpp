// A strings table made in memory from its entries, for tests that need texts without a strings file.
#include "support/StringsFixture.h"

#include <cstring>

#include "engine/services/StringsManager.h"

CStringsManager* MakeStringsTable(SSharedInfos* p, const std::vector<std::u16string>& entries)
{
    std::u16string text;
    std::vector<WORD> offsets;
    for (const std::u16string& e : entries)
    {
        offsets.push_back(WORD(text.size()));
        text += e;
        text.push_back(0);
    }
    auto* pStrings = new CStringsManager(p);
    pStrings->m_pszText = new WCHAR[text.size()];
    std::memcpy(pStrings->m_pszText, text.data(), text.size() * sizeof(WCHAR));
    pStrings->m_pwOffsets = new WORD[offsets.size()];
    std::memcpy(pStrings->m_pwOffsets, offsets.data(), offsets.size() * sizeof(WORD));
    pStrings->m_nEntries = INT(offsets.size());
    return pStrings;
}
