// The end-to-end tests' tools: an event script written step by step, the program run on the demo data in a folder
// of the build kept for review (build/e2e/NAME: the scripts, snaps, logs and the user data folder), the log's
// fault lines and the comparison of two snaps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

#include "support/PrivateDisplay.h"
#include "support/UnusedUser.h"

namespace e2e
{
// An event script built in frames counted from its start; the virtual clock advances one 30th of a second a frame.
class CScript
{
public:
    CScript();
    // A script written elsewhere (the content step's play-through), kept as it stands.
    static CScript FromText(const std::string& strText);
    CScript& Wait(int iFrames);
    // Pointer to the place, press, release: the click of a player (4 frames).
    CScript& Click(int x, int y);
    CScript& Key(int iVirtualKey);
    // One character a frame, as a player types (the game takes one typed character a frame).
    CScript& Type(const std::string& strText);
    // The picture shown after this frame, to NAME.png in the run's folder.
    CScript& Snap(const std::string& strName);
    CScript& Close();
    // Lines of another script (frames counted from its own start), shifted to start now; its last frame ends here.
    CScript& Append(const std::string& strScript);
    int Frame() const { return m_iFrame; }
    const std::string& Text() const { return m_strText; }

private:
    CScript& Line(int iFrame, const std::string& strEvent);
    int m_iFrame = 0;
    std::string m_strText;
};

// The program's menus as the demo content lays them out, in virtual pixels (the window is 1,024 x 768).
struct SPoint
{
    int x, y;
};
namespace place
{
constexpr SPoint PAGE_ITEM_1 = {512, 249}; // main page: play
constexpr SPoint PAGE_ITEM_2 = {512, 333}; // web account
constexpr SPoint PAGE_ITEM_3 = {512, 418}; // profiles
constexpr SPoint PAGE_ITEM_4 = {512, 503}; // options
constexpr SPoint WEB_SITE_LOGO = {70, 705};
constexpr SPoint NAV_RIGHT = {943, 688}; // the rightmost navigation button (close, or next when alone)
constexpr SPoint NAV_SECOND = {838, 688};
constexpr SPoint NAV_LEFT = {90, 688};
constexpr SPoint MENUBAR_PAUSE = {30, 640};      // the menubar's pause button
constexpr SPoint PAUSE_RESUME = {512, 257};      // the pause page's "Resume"
constexpr SPoint PAUSE_HOW_TO_PLAY = {512, 342}; // the pause page's "How to play"
constexpr SPoint PAUSE_OPTIONS = {512, 426};     // the pause page's "Options"
constexpr SPoint PAUSE_MAIN_MENU = {512, 511};   // the pause page's "Main menu"
constexpr SPoint PROFILE_SLOT_2 = {512, 384};    // the profiles page's second slot, at the page's middle
} // namespace place

// The place of a play-through's click on the modes page (its second click: Play, then the new game), where a saved
// game of that mode shows its continue item.
SPoint ModesPageItem(const std::string& strPlayThrough);

// The script's first part: the logos skipped with a click each, then the wait for the main menu.
CScript StartToMainMenu();

// A play-through the content step writes from the level sources ("" when the build has none): the new story's
// "playthrough.txt", the new timed game's "playthrough_timed.txt".
std::string PlayThroughScript(const std::string& strName = "playthrough.txt");
// The value of a key of the built-in game text (data/game.params.txt), or of another settings file of the sources
// (such as the demo's content/pack/HiddenObjects.External.Desktop.ini), "" when it has none; as a number (0).
std::string GameParam(const std::string& strKey, const std::string& strFile = "data/game.params.txt");
int GameParamInt(const std::string& strKey, const std::string& strFile = "data/game.params.txt");
// The names of the snaps a script takes, in its order (without ".png").
std::vector<std::string> SnapNames(const std::string& strScript);

class CGameRun
{
public:
    // The folder build/e2e/NAME, emptied, with the build's data folder linked in and an empty user data folder.
    explicit CGameRun(const std::string& strName);
    // Replaces the link with a copy of the data folder of its own (for a test that adds files to it).
    bool CopyDataFolder();
    // Writes a file of the data folder's copy.
    bool WriteDataFile(const std::string& strName, const std::vector<uint8_t>& data);

    // Starts the run's X server with one screen of that size; the first Play starts one of 1,280 x 1,024 when
    // none runs yet.
    bool StartScreen(int iWidth, int iHeight);
    // ":N", once the X server runs.
    const std::string& DisplayName() const { return m_display.Name(); }

    // Runs the program with the script (written as NAME.script) on the renderer ("d3d8" or "gl") to its end.
    // Fails when the program cannot start, runs out of time or ends with a code other than 0, or when its log
    // (NAME.log) holds a fault line; the message then holds the log's last lines. fnWhileRunning, when given,
    // runs once the program has started, before its end is awaited, with the program's process id. With piEnd,
    // any end is taken and given there (the exit code, or minus the signal that ended the program), and the log
    // is not looked at.
    testing::AssertionResult Play(const std::string& strName, const CScript& script,
                                  const std::string& strRenderer = "d3d8", const std::vector<std::string>& vEnv = {},
                                  const std::function<void(pid_t)>& fnWhileRunning = {}, int* piEnd = nullptr);
    // The run's plays start the program under this command (setpriv, prlimit).
    void RunUnder(const std::vector<std::string>& vCommand) { m_vCommand = vCommand; }
    // Moves the run (its folder, emptied) into the unused user's folder, with copies of the program, its module
    // and the data folder there, for plays that run as that user.
    testing::AssertionResult MoveTo(CUnusedUsersFolder* pFolder);
    // The run's plays start this program with these arguments (in place of the build's with "x"), in that working
    // folder (in place of the run's folder).
    void StartWith(const std::vector<std::string>& vProgram, const std::string& strStartIn)
    {
        m_vProgram = vProgram;
        m_strStartIn = strStartIn;
    }
    // Log lines holding the text are no faults in this run's plays (a test that makes a fault on purpose).
    void AllowLogLines(const std::string& strPart) { m_vAllowedLines.push_back(strPart); }
    // Waits until the file NAME of the run's folder has been written and closed (a snap, say); false when the
    // time runs out first.
    bool WaitForFile(const std::string& strName, int iTimeoutMs) const;

    const std::string& Folder() const { return m_strFolder; }
    std::string Path(const std::string& strName) const { return m_strFolder + "/" + strName; }
    std::string SnapPath(const std::string& strName) const { return Path(strName + ".png"); }
    // The game's own folder in the user data folder (profiles, options).
    std::string GameUserFolder() const { return Path("user/Kivlander/Brannoc"); }
    std::string Log(const std::string& strName) const;
    std::string ShellLog() const;
    // "datatool VERB FILE [PACK]"'s output (the profile and options dumps), "" when it fails.
    std::string Dump(const std::string& strVerb, const std::string& strFile, bool bWithPack) const;

private:
    std::string m_strFolder;
    std::string m_strDataFolder;
    std::vector<std::string> m_vAllowedLines;
    std::vector<std::string> m_vCommand;
    std::vector<std::string> m_vProgram;
    std::string m_strStartIn;
    // Every run has an X server of its own: the game pauses when its window loses the input focus, which programs
    // of other tests on a shared display would take.
    CPrivateDisplay m_display;
};

// Plays the script as NAME on both renderers side by side, each program on an X server of its own.
testing::AssertionResult PlayOnBothRenderers(CGameRun* pD3D8, CGameRun* pGL, const std::string& strName,
                                             const CScript& script);

// The value of one "NAME = VALUE" line of a datatool dump, "(none)" when it has none.
std::string DumpField(const std::string& strDump, const std::string& strName);

// Lines of a log that tell of a fault ("is missing", "failed", a leak), less the lines every clean run writes and
// those holding one of the allowed texts.
std::vector<std::string> FaultLines(const std::string& strLog, const std::vector<std::string>& vAllowed = {});

// A snap: the client area, RGB rows top first (and, for a picture read with ReadSnap, its alpha: 255 where it has
// none).
struct SSnap
{
    int iWidth = 0, iHeight = 0;
    std::vector<uint8_t> rgb, alpha;
};
bool ReadSnap(const std::string& strPath, SSnap* pSnap);
// Mean difference per channel of two snaps of one size (levels of 255); a negative value when they differ in size.
double MeanDifference(const SSnap& a, const SSnap& b);
// The same over the rows y0 to y1 - 1 only.
double MeanDifference(const SSnap& a, const SSnap& b, int y0, int y1);
// The same over the box of columns x0 to x1 - 1 and rows y0 to y1 - 1.
double MeanDifference(const SSnap& a, const SSnap& b, int x0, int y0, int x1, int y1);
// Both snaps exist and agree within the tolerance of the two renderers (2 levels per channel).
testing::AssertionResult SnapsAgree(const std::string& strA, const std::string& strB);
} // namespace e2e
