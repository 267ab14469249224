// The demo game's sound-name table: the index of each effect, as game data refers to it, and its file.
#pragma once

#include <cstdint>

// Indices of the sound-name table ("strings/_sounds.ascii.ucs2.raw"). Data files store them as u16;
// 0xFFFF means no sound (the engine's SOUND_NONE, engine/services/SoundsManager.h). Entry 0 is also the one played for
// an index beyond the table.
enum ESoundName : uint16_t
{
    SOUND_CLICK = 0,
    SOUND_HINT,
    SOUND_STAR,
    SOUND_FOUND,
    SOUND_MISS,
    SOUND_PENALTY,
    SOUND_LEVEL_DONE,
    SOUND_PAGE,
    SOUND_POPUP,
    SOUND_PUZZLE_MOVE,
    SOUND_PUZZLE_SOLVED,
    SOUND_SHOOT_HIT,
    SOUND_SHOOT_MISS,
    SOUND_SLIDE,
    SOUND_MATCH,
    SOUND_SWAP,
    SOUND_CLOCK_TICK,
    SOUND_TIME_OUT,
    SOUND_BONUS,
    SOUND_COUNT
};

// File of each entry, relative to the data folder, in index order.
inline constexpr const char* g_apszSoundFiles[SOUND_COUNT] = {
    "sounds/click.wav",      "sounds/hint.wav",        "sounds/star.wav",          "sounds/found.wav",
    "sounds/miss.wav",       "sounds/penalty.wav",     "sounds/level_done.wav",    "sounds/page.wav",
    "sounds/popup.wav",      "sounds/puzzle_move.wav", "sounds/puzzle_solved.wav", "sounds/shoot_hit.wav",
    "sounds/shoot_miss.wav", "sounds/slide.wav",       "sounds/match.wav",         "sounds/swap.wav",
    "sounds/clock_tick.wav", "sounds/time_out.wav",    "sounds/bonus.wav",
};

// The music track, looped as one buffer (the built-in game text's MUSIC_FILE_NAME).
inline constexpr const char* g_pszMusicFile = "sounds/music.wav";
