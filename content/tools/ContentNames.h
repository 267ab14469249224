// The names the level sources give to texts and sounds, and their indices in the shipped tables.
#pragma once

#include <map>
#include <string>

// Indices of the texts and sounds the sources name.
struct SContentNames
{
    std::map<std::string, int> strings; // key without "STR_" -> index in the merged table
    std::map<std::string, int> sounds;  // name without "SOUND_" -> index in the sound-name table
    int iStringCount = 0;               // an index past the table: "no text" of the menu items
};
// The shipped tables: the generated key index and content/SoundNames.h.
SContentNames ShippedContentNames();
