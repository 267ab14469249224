// A strings table made in memory from its entries, for tests that need texts without a strings file.
#pragma once

#include <string>
#include <vector>

class CStringsManager;
struct SSharedInfos;

// A strings table of the given entries (entry i is string i), with the symbols a table starts with; the caller owns
// it.
CStringsManager* MakeStringsTable(SSharedInfos* p, const std::vector<std::u16string>& entries);
