// The game's texts by string index, and the turn of a text into characters for the loaded font.
#pragma once

#include "platform/win32/Types.h"

struct SSharedInfos;

// The text shown for a game string that is not in the table.
extern const WCHAR* const MISSING_GAME_STRING;

// The strings manager's entry of the index, or MISSING_GAME_STRING for an index outside its table (or without one).
const WCHAR* GetGameString(SSharedInfos* pSharedInfos, INT iIndex);
// With the indexed (charset) font every unit is a symbol index: turns the text, in place, into its characters.
// Other fonts take the text as it is.
void DecodeForFont(SSharedInfos* pSharedInfos, WCHAR* pszText);
