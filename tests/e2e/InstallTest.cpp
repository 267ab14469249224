// The game installed as a desktop program, and the data folder found from any working folder: the build installed
// under prefixes of the test's, checked as desktops and software centres read it, and started from / through its
// desktop entry; the build's program started elsewhere than in its folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "GameRun.h"
#include "support/GameProcess.h"
#include "support/MustRun.h"
#include "support/XWindowProbe.h"

namespace fs = std::filesystem;

namespace e2e
{
namespace
{
const char* const kAppId = "org.brannoc.Brannoc";
const char* const kWindowTitle = "Kivlander - Brannoc";
const int kIconSizes[] = {48, 64, 128, 256};

// Runs a shell command: its exit code, and what it printed (both streams) in *pstrOut.
int RunCommand(const std::string& strCommand, std::string* pstrOut)
{
    pstrOut->clear();
    FILE* p = popen((strCommand + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char sz[4096];
    size_t n;
    while ((n = std::fread(sz, 1, sizeof(sz), p)) > 0)
        pstrOut->append(sz, n);
    const int iStatus = pclose(p);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

// The lines of a validator's report that tell of an error or a warning ("E: ..." and "W: ...").
std::vector<std::string> ProblemLines(const std::string& strReport)
{
    std::vector<std::string> lines;
    std::istringstream in(strReport);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        const size_t nStart = strLine.find_first_not_of(' ');
        if (nStart != std::string::npos &&
            (strLine.compare(nStart, 2, "E:") == 0 || strLine.compare(nStart, 2, "W:") == 0))
            lines.push_back(strLine);
    }
    return lines;
}

bool HasCommand(const std::string& strName)
{
    std::string strOut;
    return RunCommand("command -v " + strName, &strOut) == 0;
}

// Every file and folder under the root, by its path relative to it, with its kind, size and times: anything made,
// written or removed under it changes the map.
std::map<std::string, std::string> TreeState(const std::string& strRoot)
{
    std::map<std::string, std::string> state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(strRoot))
    {
        struct stat st = {};
        lstat(entry.path().c_str(), &st);
        std::ostringstream out;
        out << std::oct << st.st_mode << std::dec << " " << st.st_size << " " << st.st_mtim.tv_sec << "."
            << st.st_mtim.tv_nsec << " " << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec;
        state[fs::relative(entry.path(), strRoot).string()] = out.str();
    }
    return state;
}

std::vector<std::string> TreeFiles(const std::string& strRoot)
{
    std::vector<std::string> files;
    for (const auto& [strPath, strState] : TreeState(strRoot))
        files.push_back(strPath);
    return files;
}

// The value of a key of the desktop entry's main group ("" when it has none).
std::string DesktopKey(const std::string& strEntry, const std::string& strKey)
{
    std::istringstream in(strEntry);
    std::string strLine;
    bool bMain = false;
    while (std::getline(in, strLine))
    {
        if (!strLine.empty() && strLine[0] == '[')
            bMain = strLine == "[Desktop Entry]";
        else if (bMain && strLine.compare(0, strKey.size() + 1, strKey + "=") == 0)
            return strLine.substr(strKey.size() + 1);
    }
    return "";
}
} // namespace

TEST(InstalledGame, ValidatesAndStartsFromTheRootThroughItsDesktopEntryWritingNothingUnderItsPrefix)
{
    if (!HasCommand("desktop-file-validate") || !HasCommand("appstreamcli"))
        CANNOT_RUN_TEST("desktop-file-validate or appstreamcli is missing (scripts/install-deps.sh installs them)");
    CGameRun run("InstalledGame");
    const std::string strDestDir = run.Path("destdir"), strPrefix = run.Path("prefix"), strUsr = strDestDir + "/usr";
    const std::string strInstall = std::string("'") + BRANNOC_CMAKE + "' --install '" + BRANNOC_BINARY_DIR + "'";
    std::string strOut;
    // The packager's way (DESTDIR and the prefix /usr) and the user's (a prefix of their own) lay the same tree.
    ASSERT_EQ(RunCommand("DESTDIR='" + strDestDir + "' " + strInstall + " --prefix /usr", &strOut), 0) << strOut;
    ASSERT_EQ(RunCommand(strInstall + " --prefix '" + strPrefix + "'", &strOut), 0) << strOut;
    EXPECT_EQ(TreeFiles(strUsr), TreeFiles(strPrefix));
    EXPECT_EQ(RunCommand("grep -rl '" + std::string(BRANNOC_BINARY_DIR) + "' '" + strUsr + "'", &strOut), 1)
        << "files that name the build folder:\n"
        << strOut;

    // The desktop entry and the metadata as desktops and software centres read them: no error, no warning.
    const std::string strEntryPath = strUsr + "/share/applications/" + kAppId + ".desktop";
    const std::string strEntry = ReadTextFile(strEntryPath);
    ASSERT_FALSE(strEntry.empty()) << strEntryPath;
    EXPECT_EQ(RunCommand("desktop-file-validate '" + strEntryPath + "'", &strOut), 0) << strOut;
    EXPECT_EQ(strOut, "");
    const std::string strMetadata = strUsr + "/share/metainfo/" + kAppId + ".metainfo.xml";
    for (const std::string& strCheck :
         {"validate --no-net '" + strMetadata + "'", "validate-tree --no-net '" + strDestDir + "'"})
    {
        EXPECT_EQ(RunCommand("appstreamcli " + strCheck, &strOut), 0) << strCheck << "\n" << strOut;
        EXPECT_EQ(ProblemLines(strOut), std::vector<std::string>()) << strCheck;
    }

    // The entry's icon at each size of the theme, on a transparent ground, and the scalable one.
    const std::string strIcon = DesktopKey(strEntry, "Icon");
    EXPECT_EQ(strIcon, kAppId);
    for (int iSize : kIconSizes)
    {
        const std::string strSize = std::to_string(iSize) + "x" + std::to_string(iSize);
        SCOPED_TRACE(strSize);
        SSnap icon;
        ASSERT_TRUE(ReadSnap(strUsr + "/share/icons/hicolor/" + strSize + "/apps/" + strIcon + ".png", &icon));
        EXPECT_EQ(icon.iWidth, iSize);
        EXPECT_EQ(icon.iHeight, iSize);
        const auto Alpha = [&](int x, int y) { return icon.alpha[size_t(y) * iSize + x]; };
        EXPECT_EQ(Alpha(0, 0) + Alpha(iSize - 1, 0) + Alpha(0, iSize - 1) + Alpha(iSize - 1, iSize - 1), 0);
        EXPECT_EQ(Alpha(iSize / 2, iSize / 2), 255);
    }
    EXPECT_NE(ReadTextFile(strUsr + "/share/icons/hicolor/scalable/apps/" + strIcon + ".svg").find("<svg"),
              std::string::npos);

    // The game as the desktop starts it: the entry's command, found on the PATH, from the root folder, on the
    // installed data. It runs until the test closes its window, once it has seen its first frame and its icon.
    const std::string strExec = DesktopKey(strEntry, "Exec");
    ASSERT_FALSE(strExec.empty());
    const std::map<std::string, std::string> before = TreeState(strUsr);
    run.StartWith({"/bin/sh", "-c", "exec " + strExec}, "/");
    CScript script;
    script.Snap(run.Path("first"));
    bool bSnapped = false, bShown = false;
    SXWindowState shown;
    const char* pszPath = std::getenv("PATH");
    EXPECT_TRUE(run.Play("installed", script, "d3d8", {"PATH=" + strUsr + "/bin:" + (pszPath ? pszPath : "")},
                         [&](pid_t pid)
                         {
                             bSnapped = run.WaitForFile("first.png", 120000);
                             bShown = WaitForXWindow(
                                 run.DisplayName().c_str(), kWindowTitle,
                                 [](const SXWindowState& state) { return !state.icon.empty(); }, 60000, &shown);
                             if (!AnswerXWindow(run.DisplayName().c_str(), kWindowTitle, nullptr))
                                 kill(pid, SIGKILL);
                         }));
    EXPECT_TRUE(bSnapped);
    EXPECT_TRUE(bShown);
    ASSERT_GE(shown.icon.size(), 2u);
    EXPECT_EQ(shown.icon[0], 128u);
    EXPECT_EQ(shown.icon[1], 128u);
    EXPECT_EQ(shown.strClass, DesktopKey(strEntry, "StartupWMClass")) << "a dock would not group the window";
    EXPECT_TRUE(TreeState(strUsr) == before) << "the game wrote under its prefix";
    // Its log went to the player's state folder.
    EXPECT_NE(ReadTextFile(run.Path("state/brannoc/Brannoc.log")).find("# STARTED..."), std::string::npos);

    // The same first frame as the build's own program shows on the build's data.
    run.StartWith({}, "");
    ASSERT_TRUE(run.Play("build", CScript().Snap(run.Path("build-first")).Close()));
    EXPECT_TRUE(SnapsAgree(run.SnapPath("first"), run.SnapPath("build-first")));
}

TEST(DataFolder, IsFoundBesideTheProgramFromAnyWorkingFolderWithTheLogInThePlayersStateFolder)
{
    CGameRun run("DataFolderBesideProgram");
    const std::string strElsewhere = run.Path("elsewhere"), strLink = run.Path("bin/brannoc");
    ASSERT_TRUE(fs::create_directories(strElsewhere));
    ASSERT_TRUE(fs::create_directories(run.Path("bin")));
    // A link to the program, as in a folder of the user's PATH, leads to the program's own folder.
    fs::create_symlink(BuildProgramPath(), strLink);
    const struct
    {
        const char* pszCase;
        std::string strProgram;
    } cases[] = {
        {"the program", BuildProgramPath()},
        {"a link to it", strLink},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        fs::remove_all(run.Path("state"));
        run.StartWith({c.strProgram, "x"}, strElsewhere);
        fs::remove(run.SnapPath("elsewhere"));
        EXPECT_TRUE(run.Play("elsewhere", CScript().Snap(run.Path("elsewhere")).Close()));
        SSnap first;
        EXPECT_TRUE(ReadSnap(run.SnapPath("elsewhere"), &first)) << "no frame was shown";
        EXPECT_NE(ReadTextFile(run.Path("state/brannoc/Brannoc.log")).find("# STARTED..."), std::string::npos);
        EXPECT_TRUE(fs::is_empty(strElsewhere)) << "the game wrote into the working folder";
    }
}

} // namespace e2e
