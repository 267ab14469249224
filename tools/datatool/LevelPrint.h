// The lines of datatool level info: one "name = value" a field, the scene files' records in their order.
#pragma once

#include <string>

#include "platform/win32/Types.h"

struct STextRecord;
class CStageAction;
class CLevel;

// Prints the formatted line and a line break.
void Line(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// A text record: "INDEX repeat R second S done D".
std::string Text(const STextRecord& r);
// A stage action's references: their count, then each (tooltip numbers in decimal, object references and level
// pairs in four hex digits, tooltip links in eight); "none" for no action.
std::string Refs(const CStageAction* pAction);

// The level kind's own part of a level file, read by the kind's reader: its records after the base stages.
void PrintKindPart(CLevel& level);
// The kind's name in the lines ("hidden objects", "JIGSAW", ...), or null for a code that is no level kind.
const char* LevelKindName(DWORD dwTypeCode);
// The type code of a name of --kind ("hidden", "jigsaw", "shoot", "sliding", "match3"), or 0.
DWORD LevelKindOfOption(const std::string& strName);
