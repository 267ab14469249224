// The tables of names the shipped content refers to: the generated string-key index and the sound-name table.
// Apart from the game's headers, whose sound constants the sound-name table would shadow.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "content/SoundNames.h"
#include "content/StringKeys.h"
#include "content/tools/ContentNames.h"

namespace fs = std::filesystem;

SContentNames ShippedContentNames()
{
    SContentNames names;
    for (int i = 0; i < STRING_COUNT; ++i)
        names.strings[g_apszStringKeys[i]] = i;
    names.iStringCount = STRING_COUNT;
    for (int i = 0; i < SOUND_COUNT; ++i)
    {
        // The sound's name is its file name in upper case: "sounds/puzzle_move.wav" is PUZZLE_MOVE.
        std::string s = fs::path(g_apszSoundFiles[i]).stem().string();
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        names.sounds[s] = i;
    }
    return names;
}
