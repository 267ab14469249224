// Writer of the pack layout, used by the tools and the test fixtures.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Types.h"

struct SPackWriterEntry
{
    std::string strName; // narrow bytes, "/" separators
    std::vector<BYTE> data;
};

// Sorts the entries by their case-folded names (so an exact name comes before the longer names it
// prefixes) and lays them out as pack records. Fails, with a one-line reason in *pError, on an empty
// name, a name over PACK_MAX_NAME bytes, two names that differ only in case, or data over 4 GiB.
bool BuildPack(std::vector<SPackWriterEntry>& entries, std::vector<BYTE>* pOut, std::string* pError);
