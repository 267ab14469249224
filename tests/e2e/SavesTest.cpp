// The player's saves across starts: a game left in the middle of a level continues in the same stage with the same
// objects found; a saved game erased from the modes page starts anew; another profile chosen does not change the
// game left through the menu; a damaged save is named and a new game takes its place; a save that cannot be
// written (no folder, a file size limit) is told of and its game continued; SIGTERM ends the game as its close box
// does.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "GameRun.h"
#include "support/MustRun.h"

namespace e2e
{
namespace
{
using namespace place;

constexpr char SAVE_NAME[] = "Brannoc.v2.profile_normal_full_0.sav";
constexpr char TIMED_SAVE_NAME[] = "Brannoc.v2.profile_timed_full_0.sav";
constexpr char SECOND_SAVE_NAME[] = "Brannoc.v2.profile_normal_full_1.sav";
// The modes page: the story's item (new or continued) and the erase button beside a saved story.
constexpr SPoint STORY = {512, 340};
constexpr SPoint ERASE_STORY = {695, 316};
constexpr SPoint YES = {512, 384};
// The modes page with a damaged timed save: the new timed game below the line that names it.
constexpr SPoint NEW_TIMED_BELOW_DAMAGE = {512, 501};
// The options page's music slider, its fourth step (30%).
constexpr SPoint MUSIC_STEP_3 = {547, 157};
constexpr int OBJECTS_BEFORE_LEAVING = 3;
// The toolbar's rows at the bottom of the screen, which list the objects still to find.
constexpr int TOOLBAR_TOP = 724, TOOLBAR_BOTTOM = 768;

// The play-through's lines from its start to the first level's first milestone (its snap's name to *pstrSnap) and
// the clicks on the first few objects after it ("" when the script has no such place).
std::string IntoTheFirstLevel(const std::string& strScript, std::string* pstrSnap)
{
    std::istringstream in(strScript);
    std::ostringstream out;
    std::string strLine;
    bool bInLevel = false, bInPlay = false;
    int nClicks = 0;
    while (std::getline(in, strLine))
    {
        bInLevel = bInLevel || strLine.rfind("# level", 0) == 0;
        if (strLine.empty() || strLine[0] == '#')
            continue;
        out << strLine << "\n";
        const size_t nSnap = strLine.find(" snap ");
        if (!bInPlay && bInLevel && nSnap != std::string::npos)
        {
            bInPlay = true;
            *pstrSnap = strLine.substr(nSnap + 6, strLine.size() - nSnap - 6 - 4);
        }
        if (bInPlay && strLine.find(" lbuttonup ") != std::string::npos && ++nClicks == OBJECTS_BEFORE_LEAVING)
            return out.str();
    }
    return "";
}

// The play-through's lines up to the key that reads the first level's leave text, the second level's on its way
// (in *piKey that key's frame and in *pstrKey its line's event); "" when the script has no such place.
std::string UpToTheFirstLevelsLeaveText(const std::string& strScript, int* piKey, std::string* pstrKey)
{
    std::istringstream in(strScript);
    std::vector<std::string> vLines;
    std::string strLine;
    int nLevels = 0;
    while (std::getline(in, strLine) && !(strLine.rfind("# level ", 0) == 0 && ++nLevels == 2))
        if (!strLine.empty() && strLine[0] != '#')
            vLines.push_back(strLine);
    if (nLevels < 2)
        return "";
    std::string strPart;
    for (const std::string& str : vLines)
    {
        int iFrame = 0;
        char szKind[16] = {};
        if (std::sscanf(str.c_str(), "%d %15s", &iFrame, szKind) == 2 && std::string(szKind) == "keydown")
        {
            // The lines before the level's last key are the part.
            *piKey = iFrame;
            *pstrKey = str.substr(str.find(' ') + 1);
        }
    }
    for (const std::string& str : vLines)
        if (std::atoi(str.c_str()) < *piKey)
            strPart += str + "\n";
    return *piKey < 0 ? "" : strPart;
}

// The story played into its first level and left through the pause to the main menu, which saves it; then the page
// item, and on that page the choice (in the run that makes it; the other waits as long), a snap and the end.
CScript StoryLeftForAChoice(const std::string& strStory, SPoint page, int iPageFrames, const SPoint* pChoice,
                            const std::string& strSnap)
{
    CScript script = CScript::FromText(strStory);
    script.Wait(150).Click(MENUBAR_PAUSE.x, MENUBAR_PAUSE.y).Wait(40);
    script.Click(PAUSE_MAIN_MENU.x, PAUSE_MAIN_MENU.y).Wait(300).Click(page.x, page.y).Wait(iPageFrames);
    if (pChoice)
        script.Click(pChoice->x, pChoice->y);
    else
        script.Wait(4);
    script.Wait(300).Snap(strSnap).Close();
    return script;
}

std::vector<char> ReadBytes(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The story's save after a run, with its dump into *pstrDump: a story in play.
std::vector<char> StorySave(const CGameRun& run, std::string* pstrDump)
{
    const std::string strPath = run.GameUserFolder() + "/" + SAVE_NAME;
    *pstrDump = run.Dump("profile dump", strPath, false);
    EXPECT_EQ(DumpField(*pstrDump, "used_completed_sent"), "1 0 0") << *pstrDump;
    return ReadBytes(strPath);
}

bool WriteBytes(const std::string& strPath, const std::vector<char>& bytes)
{
    std::ofstream out(strPath, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// The toolbar's state in a save: right after the fixed fields and the hint, where the dump without the pack stops
// ("bytes_left"), it begins with a head of 18 bytes (entry count, flags, shown limit, centring, speed, layout).
constexpr size_t TOOLBAR_HEAD_BYTES = 18;

TEST(Saves, AGameLeftInALevelContinuesWithTheSameObjectsFound)
{
    std::string strLevelStart;
    const std::string strPart = IntoTheFirstLevel(PlayThroughScript(), &strLevelStart);
    if (strPart.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    CGameRun run("Saves.Continue");
    CScript first = CScript::FromText(strPart);
    // The toolbar's last entry grows in for a few seconds after an object is found: the snap waits for it.
    first.Wait(150).Snap("left").Close();
    ASSERT_TRUE(run.Play("first", first));
    const std::string strSave = run.GameUserFolder() + "/" + SAVE_NAME;
    const std::string strLeft = run.Dump("profile dump", strSave, false);

    // The modes page offers to continue the story; the scene comes back as it was left, the objects found gone
    // from it and from the toolbar.
    CScript second = StartToMainMenu();
    second.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Snap("modes").Click(STORY.x, STORY.y).Wait(300);
    second.Snap("continued").Close();
    ASSERT_TRUE(run.Play("second", second));
    EXPECT_TRUE(SnapsAgree(run.SnapPath("left"), run.SnapPath("continued")));
    SSnap levelStart, left, continued;
    ASSERT_TRUE(ReadSnap(run.SnapPath(strLevelStart), &levelStart));
    ASSERT_TRUE(ReadSnap(run.SnapPath("left"), &left));
    ASSERT_TRUE(ReadSnap(run.SnapPath("continued"), &continued));
    const double fLeft = MeanDifference(left, continued, TOOLBAR_TOP, TOOLBAR_BOTTOM);
    const double fStart = MeanDifference(levelStart, continued, TOOLBAR_TOP, TOOLBAR_BOTTOM);
    EXPECT_TRUE(fLeft >= 0.0 && fLeft <= 2.0) << "the toolbar differs from the one left by " << fLeft;
    EXPECT_GT(fStart, 2.0) << "the toolbar lists the objects found before leaving";
    const std::string strContinued = run.Dump("profile dump", strSave, false);
    EXPECT_EQ(DumpField(strContinued, "current_level"), DumpField(strLeft, "current_level"));
    EXPECT_EQ(DumpField(strContinued, "bytes_left"), DumpField(strLeft, "bytes_left"));
}

// Left through the pause's Main menu while the first level's leave text shows (the next level asked for), the
// story continued from the modes page shows that text again in its level, and once it is read the next level comes
// and is saved as the story's level.
TEST(Saves, ContinuedOverTheLevelsLeaveTextTheStoryGoesOnToTheNextLevel)
{
    int iKey = -1;
    std::string strKey;
    const std::string strPart = UpToTheFirstLevelsLeaveText(PlayThroughScript(), &iKey, &strKey);
    if (strPart.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    CGameRun run("Saves.LeaveText");
    // Events at the script's frame, which then goes on from the frame after.
    auto At = [](const CScript& script, const std::string& strEvents)
    { return CScript::FromText(script.Text() + strEvents); };
    CScript script = CScript::FromText(strPart);
    // The pause comes over the text when the focus goes and comes back.
    script.Wait(iKey - script.Frame()).Snap("text");
    script =
        At(script, std::to_string(script.Frame()) + " focus 0\n" + std::to_string(script.Frame() + 2) + " focus 1\n");
    script.Wait(40).Snap("paused").Click(PAUSE_MAIN_MENU.x, PAUSE_MAIN_MENU.y).Wait(300);
    script.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Click(STORY.x, STORY.y).Wait(300).Snap("text-again");
    script = At(script, std::to_string(script.Frame()) + " " + strKey + "\n");
    script.Wait(400).Snap("next").Close();
    ASSERT_TRUE(run.Play("continue", script));
    EXPECT_TRUE(SnapsAgree(run.SnapPath("text"), run.SnapPath("text-again")));
    const std::string strDump = run.Dump("profile dump", run.GameUserFolder() + "/" + SAVE_NAME, false);
    EXPECT_EQ(DumpField(strDump, "current_level"), "1") << strDump;
}

TEST(Saves, AStoryErasedFromTheModesPageStartsAnew)
{
    CGameRun run("Saves.Erase");
    CScript start = StartToMainMenu();
    start.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Snap("modes-new").Click(STORY.x, STORY.y).Wait(400).Close();
    ASSERT_TRUE(run.Play("start", start));
    const std::string strSave = run.GameUserFolder() + "/" + SAVE_NAME;
    ASSERT_EQ(DumpField(run.Dump("profile dump", strSave, false), "used_completed_sent"), "1 0 0");

    // The erase button beside the saved story asks first; yes erases the story's progress.
    CScript erase = StartToMainMenu();
    erase.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Click(ERASE_STORY.x, ERASE_STORY.y).Wait(40).Snap("confirm");
    erase.Click(YES.x, YES.y).Wait(60).Snap("modes-erased").Close();
    ASSERT_TRUE(run.Play("erase", erase));
    struct stat info = {};
    EXPECT_TRUE(stat(strSave.c_str(), &info) != 0 || info.st_size == 0)
        << "the save holds " << info.st_size << " bytes";

    // The next start offers a new story again, and a story started saves anew.
    CScript again = StartToMainMenu();
    again.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Snap("modes-again").Click(STORY.x, STORY.y).Wait(400).Close();
    ASSERT_TRUE(run.Play("again", again));
    EXPECT_TRUE(SnapsAgree(run.SnapPath("modes-new"), run.SnapPath("modes-again")));
    const std::string strDump = run.Dump("profile dump", strSave, false);
    EXPECT_EQ(DumpField(strDump, "used_completed_sent"), "1 0 0") << strDump;
    EXPECT_EQ(DumpField(strDump, "current_level"), "0") << strDump;
}

// Profile A plays a story and returns to the menu; profile B is chosen on the profiles page; the program ends. B's
// file holds no game of A's, and A's save is the one the same run without the switch leaves.
TEST(Saves, ChoosingAnotherProfileLeavesEachProfilesSaveItsOwn)
{
    std::string strLevelStart;
    const std::string strPart = IntoTheFirstLevel(PlayThroughScript(), &strLevelStart);
    if (strPart.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    std::vector<char> saved[2];
    std::string strDump[2];
    for (const bool bSwitch : {false, true})
    {
        CGameRun run(bSwitch ? "Saves.ProfileSwitch" : "Saves.ProfileKept");
        ASSERT_TRUE(run.Play(
            "play", StoryLeftForAChoice(strPart, PAGE_ITEM_3, 60, bSwitch ? &PROFILE_SLOT_2 : nullptr, "profiles")));
        saved[bSwitch] = StorySave(run, &strDump[bSwitch]);
        const std::string strOptions =
            run.Dump("options dump", run.GameUserFolder() + "/Brannoc.v2.options.sav", false);
        EXPECT_EQ(DumpField(strOptions, "profile"), bSwitch ? "1" : "0") << strOptions;
        struct stat info = {};
        EXPECT_NE(stat((run.GameUserFolder() + "/" + SECOND_SAVE_NAME).c_str(), &info), 0)
            << "profile B's file holds " << info.st_size << " bytes";
    }
    EXPECT_TRUE(saved[1] == saved[0]) << "A's save after the switch:\n" << strDump[1] << "without:\n" << strDump[0];
}

// A timed game left in its first level, whose save is then cut inside its toolbar's state. The next start tells the
// player that the save cannot be read back and where its copy is kept, and names it on the Play page, above a new
// timed game in its place; that new game starts, and the damaged save is kept beside its save as a ".damaged"
// copy.
TEST(Saves, ADamagedSaveIsNamedOnThePlayPageAndANewGameTakesItsPlace)
{
    std::string strSnap;
    const std::string strTimed = IntoTheFirstLevel(PlayThroughScript("playthrough_timed.txt"), &strSnap);
    if (strTimed.empty())
        CANNOT_RUN_TEST("this build has no play-through scripts");
    CGameRun run("Saves.Damaged");
    ASSERT_TRUE(run.Play("timed", CScript::FromText(strTimed).Wait(150).Close()));
    const std::string strTimedSave = run.GameUserFolder() + "/" + TIMED_SAVE_NAME;
    std::vector<char> cut = ReadBytes(strTimedSave);
    const long nLeft = std::atol(DumpField(run.Dump("profile dump", strTimedSave, false), "bytes_left").c_str());
    ASSERT_GT(nLeft, long(TOOLBAR_HEAD_BYTES));
    cut.resize(cut.size() - size_t(nLeft) + TOOLBAR_HEAD_BYTES / 2);
    ASSERT_TRUE(WriteBytes(strTimedSave, cut));

    CScript named = StartToMainMenu();
    named.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Snap("modes-damaged");
    named.Click(NEW_TIMED_BELOW_DAMAGE.x, NEW_TIMED_BELOW_DAMAGE.y).Wait(400).Snap("new-timed").Close();
    ASSERT_TRUE(run.Play("named", named, "d3d8", {"LC_ALL=C"}));
    EXPECT_TRUE(ReadBytes(strTimedSave + ".damaged") == cut) << "the damaged save was not kept";
    // The player is told at the start (the message box's text goes to standard error in the tests), with the copy.
    const std::string strLog = run.Log("named");
    EXPECT_NE(strLog.find("Brannoc cannot read back the game saved in:\n\n" + strTimedSave +
                          "\n\nThe file is left as it is, and a copy of it is kept beside it:\n\n" + strTimedSave +
                          ".damaged\n"),
              std::string::npos)
        << strLog;
    const std::string strDump = run.Dump("profile dump", strTimedSave, false);
    EXPECT_EQ(DumpField(strDump, "used_completed_sent"), "1 0 0") << strDump;
    EXPECT_EQ(DumpField(strDump, "current_level"), "0") << strDump;
    EXPECT_FALSE(ReadBytes(strTimedSave) == cut);
}

// The game's folder cannot be made: a file stands in its place, which stops root too. A story played into its
// first level and left through the menu: the player is told once, with the folder and the reason; Continue takes
// the player back into the level as it was left; the quit tells it again.
TEST(Saves, ASaveThatCannotBeWrittenIsToldAndContinueGoesBackIntoTheLevel)
{
    std::string strLevelStart;
    const std::string strPart = IntoTheFirstLevel(PlayThroughScript(), &strLevelStart);
    if (strPart.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    CGameRun run("Saves.Unwritable");
    ASSERT_TRUE(WriteBytes(run.Path("user/Kivlander"), std::vector<char>{'x'}));
    run.AllowLogLines("cannot be made or used (error 267): options and saves are not written");
    run.AllowLogLines("# CHiddenObjectsWorld: a save into");
    CScript script = CScript::FromText(strPart);
    script.Wait(150).Snap("left").Click(MENUBAR_PAUSE.x, MENUBAR_PAUSE.y).Wait(40);
    script.Click(PAUSE_MAIN_MENU.x, PAUSE_MAIN_MENU.y).Wait(300).Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80);
    script.Snap("modes").Click(STORY.x, STORY.y).Wait(300).Snap("continued").Close();
    ASSERT_TRUE(run.Play("play", script, "d3d8", {"LC_ALL=C"}));
    EXPECT_TRUE(SnapsAgree(run.SnapPath("left"), run.SnapPath("continued")));

    // The message box's text goes to standard error in the tests' non-interactive mode.
    const std::string strLog = run.Log("play");
    auto Count = [&strLog](const std::string& strPart)
    {
        size_t n = 0;
        for (size_t i = strLog.find(strPart); i != std::string::npos; i = strLog.find(strPart, i + 1))
            ++n;
        return n;
    };
    const std::string strHead = "Brannoc cannot save your game in this folder:\n\n" + run.Path("user") +
                                "/Kivlander/Brannoc/\n\nReason: the folder cannot be made";
    EXPECT_EQ(Count(strHead), 2u) << strLog;
    EXPECT_EQ(Count("You can play on."), 1u);
    EXPECT_EQ(Count("Your game could not be saved as you quit"), 1u);
    EXPECT_LT(strLog.find("You can play on."), strLog.find("Your game could not be saved as you quit"));
}

// A file size limit set for the program (prlimit --fsize) below the save's size does not end the game (SIGXFSZ): a
// story played into its first level and left through the menu is saved; the next start, under a limit of 2,000
// bytes, continues it and leaves it again. The save fails and is told with its reason, at the leave and at the quit,
// the old save stays byte for byte, and no temporary file is left.
TEST(Saves, ASaveBeyondAFileSizeLimitIsToldAndTheOldOneStays)
{
    std::string strLevelStart;
    const std::string strPart = IntoTheFirstLevel(PlayThroughScript(), &strLevelStart);
    if (strPart.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    CGameRun run("Saves.FileSizeLimit");
    CScript first = CScript::FromText(strPart);
    first.Wait(150).Click(MENUBAR_PAUSE.x, MENUBAR_PAUSE.y).Wait(40);
    first.Click(PAUSE_MAIN_MENU.x, PAUSE_MAIN_MENU.y).Wait(300).Close();
    ASSERT_TRUE(run.Play("first", first));
    const std::string strSave = run.GameUserFolder() + "/" + SAVE_NAME;
    const std::vector<char> saved = ReadBytes(strSave);
    constexpr size_t FILE_SIZE_LIMIT = 2000;
    ASSERT_GT(saved.size(), FILE_SIZE_LIMIT);

    // The limit holds every file the program writes, standard error too: the lines logged for tests are left out
    // there, so that the messages fit, and no snap is asked for.
    run.RunUnder({"prlimit", "--fsize=" + std::to_string(FILE_SIZE_LIMIT), "--"});
    run.AllowLogLines("# CHiddenObjectsWorld: a save into");
    CScript limited = StartToMainMenu();
    limited.Click(PAGE_ITEM_1.x, PAGE_ITEM_1.y).Wait(80).Click(STORY.x, STORY.y).Wait(300);
    limited.Click(MENUBAR_PAUSE.x, MENUBAR_PAUSE.y).Wait(40).Click(PAUSE_MAIN_MENU.x, PAUSE_MAIN_MENU.y).Wait(300);
    ASSERT_TRUE(run.Play("limited", limited.Close(), "d3d8", {"LC_ALL=C", "BRANNOC_LOG_ALL=0"}));

    const std::string strLog = run.Log("limited");
    const std::string strReason = "Reason: the size of the files this program may write is limited";
    size_t nTold = 0;
    for (size_t i = strLog.find(strReason); i != std::string::npos; i = strLog.find(strReason, i + 1))
        ++nTold;
    EXPECT_EQ(nTold, 2u) << strLog;
    EXPECT_NE(strLog.find("You can play on."), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("Your game could not be saved as you quit"), std::string::npos) << strLog;
    EXPECT_TRUE(ReadBytes(strSave) == saved) << "the old save changed";
    for (const auto& entry : std::filesystem::directory_iterator(run.GameUserFolder()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " was left";
}

// The desktop ends a running program with SIGTERM at logout: the game ends as its close box ends it, with exit code
// 0, and the options and the save it leaves are those the close leaves. The same play in both runs: a story into
// its first level, left through the menu, and the music turned down on the options page (which only the end
// writes); then the program is closed, or sent SIGTERM from outside once it shows the main menu again.
TEST(Saves, SigtermEndsTheGameAsItsCloseBoxDoes)
{
    std::string strLevelStart;
    const std::string strPart = IntoTheFirstLevel(PlayThroughScript(), &strLevelStart);
    if (strPart.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    CScript script = CScript::FromText(strPart);
    script.Wait(150).Click(MENUBAR_PAUSE.x, MENUBAR_PAUSE.y).Wait(40);
    script.Click(PAUSE_MAIN_MENU.x, PAUSE_MAIN_MENU.y).Wait(300).Click(PAGE_ITEM_4.x, PAGE_ITEM_4.y).Wait(40);
    script.Click(MUSIC_STEP_3.x, MUSIC_STEP_3.y).Wait(10).Click(NAV_RIGHT.x, NAV_RIGHT.y).Wait(60).Snap("options-left");
    std::vector<char> saved[2], options[2];
    for (const bool bSignal : {false, true})
    {
        CGameRun run(bSignal ? "Saves.Sigterm" : "Saves.Closed");
        CScript played = script;
        if (!bSignal)
            played.Close();
        auto EndFromOutside = [&run, bSignal](pid_t pid)
        {
            if (!bSignal)
                return;
            const bool bShown = run.WaitForFile("options-left.png", 20 * 60 * 1000);
            EXPECT_TRUE(bShown) << "the main menu was not shown";
            kill(pid, bShown ? SIGTERM : SIGKILL);
        };
        ASSERT_TRUE(run.Play("play", played, "d3d8", {}, EndFromOutside));
        saved[bSignal] = ReadBytes(run.GameUserFolder() + "/" + SAVE_NAME);
        options[bSignal] = ReadBytes(run.GameUserFolder() + "/Brannoc.v2.options.sav");
        const std::string strOptions =
            run.Dump("options dump", run.GameUserFolder() + "/Brannoc.v2.options.sav", false);
        EXPECT_EQ(DumpField(strOptions, "music_volume"), "0.300000012") << strOptions;
    }
    EXPECT_FALSE(saved[0].empty());
    EXPECT_TRUE(saved[1] == saved[0]) << "the story's save differs from the close's";
    EXPECT_TRUE(options[1] == options[0]) << "the options differ from the close's";
}

// A timed game in its first level, minimized for ten seconds (the focus going with the window, as under a window
// manager), comes back paused and quits from the pause: its save is the one a close at the moment of the minimize
// leaves, clock, play time and level state alike.
TEST(Saves, ATimedGameMinimizedForTenSecondsIsSavedAsItWasLeft)
{
    std::string strSnap;
    const std::string strTimed = IntoTheFirstLevel(PlayThroughScript("playthrough_timed.txt"), &strSnap);
    if (strTimed.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    std::vector<char> saved[2];
    std::string strDump[2];
    for (const bool bAway : {false, true})
    {
        CGameRun run(bAway ? "Saves.MinimizedTimed" : "Saves.ClosedTimed");
        CScript script = CScript::FromText(strTimed);
        script.Wait(60).Snap("left");
        if (bAway)
            script.Append("0 minimize\n0 focus 0").Wait(300).Append("0 restore\n0 focus 1").Wait(40).Snap("back");
        ASSERT_TRUE(run.Play("timed", script.Close()));
        const std::string strPath = run.GameUserFolder() + "/" + TIMED_SAVE_NAME;
        strDump[bAway] = run.Dump("profile dump", strPath, false);
        saved[bAway] = ReadBytes(strPath);
        if (bAway)
        {
            // The pause's darkened copy over the scene's upper part.
            SSnap left, back;
            ASSERT_TRUE(ReadSnap(run.SnapPath("left"), &left));
            ASSERT_TRUE(ReadSnap(run.SnapPath("back"), &back));
            EXPECT_GT(MeanDifference(left, back, 0, 150), 20.0) << "the game came back running";
        }
    }
    EXPECT_FALSE(saved[0].empty());
    EXPECT_TRUE(saved[1] == saved[0]) << "the save after the minimize:\n"
                                      << strDump[1] << "after a close instead:\n"
                                      << strDump[0];
}
} // namespace
} // namespace e2e
