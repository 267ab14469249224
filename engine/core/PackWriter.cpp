// Writer of the pack layout, used by the tools and the test fixtures.
#include "engine/core/PackWriter.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Fields.h"
#include "engine/core/PackFormat.h"

namespace
{
// Packs are built here in one pass over the caller's list: validation, sorting by folded name, a
// duplicate check, then the records one after another. The order is part of the format's use,
// since a finder that takes the first name beginning with the asked text must meet the exact name
// first. Fold changes only the ASCII letters a to z and serves comparison alone; names are written
// in their own case.
std::string Fold(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

bool BuildPack(std::vector<SPackWriterEntry>& entries, std::vector<BYTE>* pOut, std::string* pError)
{
    for (const SPackWriterEntry& e : entries)
    {
        if (e.strName.empty())
        {
            *pError = "an entry has an empty name";
            return false;
        }
        if (e.strName.size() > PACK_MAX_NAME)
        {
            *pError = "entry name over " + std::to_string(PACK_MAX_NAME) + " bytes: " + e.strName;
            return false;
        }
        if (e.data.size() > 0xFFFFFFFFull)
        {
            *pError = "entry over 4 GiB: " + e.strName;
            return false;
        }
    }
    // Byte order of the folded names: a name sorts before every longer name it prefixes.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SPackWriterEntry& a, const SPackWriterEntry& b)
                     { return Fold(a.strName) < Fold(b.strName); });
    // After the sort, names equal when folded stand side by side, so comparing neighbours finds
    // each clash.
    for (size_t i = 1; i < entries.size(); ++i)
        if (Fold(entries[i - 1].strName) == Fold(entries[i].strName))
        {
            *pError = "entry names differ only in case: " + entries[i - 1].strName + " and " + entries[i].strName;
            return false;
        }
    // Every failure returns before this point, so a rejected list leaves *pOut as it was, though
    // the entries may already be reordered.
    pOut->clear();
    for (const SPackWriterEntry& e : entries)
    {
        // The checks above make both casts lossless. A 2-byte name with 3 bytes of data takes 8 +
        // 2 + 3 = 13 bytes.
        AppendU32(pOut, static_cast<uint32_t>(e.data.size()));
        AppendU32(pOut, static_cast<uint32_t>(e.strName.size()));
        for (size_t i = 0; i < e.strName.size(); ++i)
            pOut->push_back(static_cast<BYTE>(static_cast<BYTE>(e.strName[i]) ^ PACK_NAME_KEY[i % 4]));
        pOut->insert(pOut->end(), e.data.begin(), e.data.end());
    }
    return true;
}
