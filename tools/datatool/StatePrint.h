// The lines of datatool profile dump for the game state's parts: what each element's own reader took from a save,
// one "PART.FIELD = value" line a field, in the order of the records.
#pragma once

#include <string>

class CSceneElement;
class CToolbar;

void PrintToolbarState(const std::string& strPart, CToolbar& toolbar);
// A clock's, tooltip's or level's state (by its kind).
void PrintElementState(const std::string& strPart, CSceneElement& element);
// A level's or tooltip's progress (a level's with its kind's part).
void PrintElementProgress(const std::string& strPart, CSceneElement& element);
