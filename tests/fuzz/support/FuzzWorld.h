// Set-up shared by the fuzz targets whose readers run inside the game: the demo game's world loaded headless once
// per process, inputs cut into parts, and pack entries served from memory ahead of the demo pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"

class CHiddenObjectsWorld;
struct SProgressRecord;

// Parts of one input are separated by this marker (seeds are written with it).
constexpr char FUZZ_PART_MARKER[] = "\n#PART#\n";

// The world of the build's demo data (Data_full_Win32 of the build folder) loaded as the program loads it, on the
// memory renderer of the tests, with the network engine and without a sound device, under the virtual clock, with
// a scratch user folder of its own, and every level's files loaded. Loaded on the first call; the process ends with a
// message when it cannot load.
CHiddenObjectsWorld* FuzzWorld();

// The save a profile load reads into: the normal game of profile 0, which is the world's game mode.
SProgressRecord* FuzzRecord(CHiddenObjectsWorld* pWorld);
// The world's game state as it was right after its load (and its levels' files), saved by the world with the given
// level as its current one (-1: none).
const std::vector<uint8_t>& FuzzBaseline(int iLevel);
// Puts that state back after an input: the baseline of each level whose progress the input read (iLoadedLevel, -1
// none), of each level that its play made current, then the one without a level; the title screens' and the levels'
// files are loaded again where the play unloaded them, the screen state goes back to the one after the load and no
// particles are left. The process ends when the world refuses its own save.
void RestoreFuzzGame(CHiddenObjectsWorld* pWorld, int iLoadedLevel);
// Puts back only the state and progress records of one level as the load left them (for an input that read those
// records and nothing else).
void RestoreFuzzLevel(CHiddenObjectsWorld* pWorld, int iLevel);
// Ends the particles that a level's progress read made, and what the levels kept of them and of their play (the
// sparkles' handles, the mini-games' score pop-ups, MATCH3's idle time).
void ClearFuzzParticles(CHiddenObjectsWorld* pWorld);

// Shows the screen state (set at once when it is not the current one) for nFrames frames of the world's frame loop
// (update and render, 33 ms apart on the virtual clock), with the window focused.
void RunFuzzFrames(CHiddenObjectsWorld* pWorld, int iScreenState, int nFrames);
// Goes on with the game that a profile load has just put into the world, as the menu's continue does: the
// current level is asked for and entered (its files read on its first entry), then nFrames frames of the running
// game are played, followed by the player's clicks: four bytes each (x and y, little-endian, taken modulo the virtual
// screen's size), a press and a release a frame apart, at most FUZZ_CLICKS of them. Nothing is played without a
// current level.
constexpr size_t FUZZ_CLICKS = 8;
void PlayFuzzGame(CHiddenObjectsWorld* pWorld, int nFrames, const uint8_t* pClicks = nullptr, size_t nClickBytes = 0);

// Ends one input on the world: stops the process when a draw reached past a vertex array or an index store,
// empties the memory renderer's call log, so that a long run keeps its memory, and sets the virtual clock, the frame
// timer, the game's and the system's generators, the drags and what the frames leave for the next one (transforms,
// the camera's movement) back to where every input starts, with no particles.
void EndFuzzInput();

// The input cut at the markers into nParts parts; missing parts are empty and the last part keeps the rest.
std::vector<std::vector<uint8_t>> SplitFuzzInput(const uint8_t* pData, size_t nSize, size_t nParts);
// The parts joined with the markers, as SplitFuzzInput cuts them.
std::vector<uint8_t> JoinFuzzParts(const std::vector<std::vector<uint8_t>>& parts);

// While it lives, the world finds the given entries first: they form an external pack held in memory, searched
// before the main pack as an external pack on disk is. Entries with no data are left out.
class CFuzzPackEntries
{
public:
    CFuzzPackEntries(CHiddenObjectsWorld* pWorld, std::vector<SPackWriterEntry> entries);
    ~CFuzzPackEntries();
    CFuzzPackEntries(const CFuzzPackEntries&) = delete;
    CFuzzPackEntries& operator=(const CFuzzPackEntries&) = delete;

    // The handle the world searches (its own external pack handle).
    SPackerFile* Packer() const;

private:
    CHiddenObjectsWorld* m_pWorld;
    std::vector<BYTE> m_vPack;
    SPackerFile m_previous;
};

// The pack entry of a string table of the world's current language: "strings/_strings.CODE", the part (".credits_main",
// ".commons", or empty for the language file itself) and the suffix of the world's text mode.
std::string FuzzTableName(CHiddenObjectsWorld* pWorld, const char16_t* pszPart);

// The bytes of a pack entry of the world's main pack (empty when it has none).
std::vector<uint8_t> ReadMainPackEntry(CHiddenObjectsWorld* pWorld, const char16_t* pszName);
