// The program's start-up: the error box without a data folder, and the single-instance check.
#include "app/Entry.h"

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/Internal.h"
#include "platform/win32/Seams.h"
#include "platform/win32/WindowRecord.h"
#include "support/ChildProcess.h"
#include "support/GameProcess.h"
#include "support/TestWorld.h"
#include "support/MustRun.h"
#include "support/XWindowProbe.h"

static const int s_iOwnerRole = RunChildRole("window-owner", RunWindowOwnerRole);
static const int s_iHolderRole = RunChildRole("start-holder", RunStartHolderRole);

namespace
{
const char* const kErrorBox = "Error (v2,049)\nThe installation is incorrect.\n\nThe application will now exit.\n";
// The one line of a start that ends because it found another game, or another start.
const char* const kFoundLine =
    "# Another game of this user runs on this display: it comes to the front. This start ends.\n";
const char* const kBusyLine = "# Another game of this user runs on this display, busy (it did not answer in time): it "
                              "comes to the front once it can. This start ends.\n";
const char* const kStartingLine = "# Another start of this game has not made its window in time (a box or a stopped "
                                  "process holds it up). This start ends.\n";

// Runs with a fresh empty working folder.
class EntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("BRANNOC_NONINTERACTIVE", "1", 1);
        char szTemplate[] = "/tmp/brannoc-entry-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
        ASSERT_NE(getcwd(m_szOld, sizeof(m_szOld)), nullptr);
        ASSERT_EQ(chdir(m_strDir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(m_szOld), 0);
        std::system(("rm -rf '" + m_strDir + "'").c_str());
    }
    // Runs the entry in this process with the command line, returning its result and its standard error.
    static int RunEntry(const char16_t* pszCmdLine, std::string* pstrError)
    {
        std::u16string strLine = pszCmdLine;
        testing::internal::CaptureStderr();
        const int iResult = wWinMain(GetModuleHandleW(nullptr), nullptr, strLine.data(), 10);
        *pstrError = testing::internal::GetCapturedStderr();
        // The failed start-up posted its quit message; take it so later tests start with an empty queue.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        return iResult;
    }
    // The build's demo data folder linked in and a script that closes the window after 60 frames; "" when the
    // program can run on it, else why not.
    static std::string PrepareDemoRun()
    {
        const std::string strData = std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32";
        if (access((strData + "/Brannoc_full_Win32.pak").c_str(), F_OK) != 0)
            return "no demo data folder";
        if (!LayerInitVideo())
            return NoDisplayReason();
        if (symlink(strData.c_str(), "Data_full_Win32") != 0)
            return "cannot link the data folder";
        if (std::system("echo '0 step 33' > script.txt && echo '60 close' >> script.txt") != 0)
            return "cannot write the script";
        return "";
    }
    // The program run there under the virtual clock with the script, the settings put before it (environment
    // settings, or an env(1) command line), its standard error to stderr.txt; its wait status.
    static int RunDemo(const std::string& strSettings)
    {
        const std::string strCommand =
            strSettings +
            " BRANNOC_VIRTUAL_CLOCK=1 BRANNOC_EVENT_SCRIPT=script.txt BRANNOC_NONINTERACTIVE=1 "
            "ALSOFT_DRIVERS=null '" +
            BRANNOC_BINARY_DIR + "/brannoc' 2>stderr.txt";
        return std::system(strCommand.c_str());
    }
    std::string m_strDir;
    char m_szOld[4096];
};
} // namespace

TEST_F(EntryTest, NoDataFolderShowsTheErrorBoxAndTheProgramExits255)
{
    std::string strError;
    EXPECT_EQ(RunEntry(u"-window", &strError), -1);
    EXPECT_EQ(strError, kErrorBox);
    // The log lines go out with their enable flag clear: no log file appears.
    EXPECT_NE(access("Brannoc.log", F_OK), 0);

    // The program itself, alone in the empty folder and started there: neither the working folder nor the
    // program's own folder nor its prefix holds a data folder.
    if (link(BRANNOC_BINARY_DIR "/brannoc", "brannoc") != 0)
    {
        ASSERT_EQ(std::system("cp '" BRANNOC_BINARY_DIR "/brannoc' brannoc"), 0);
    }
    const std::string strCommand = "BRANNOC_NONINTERACTIVE=1 ./brannoc 2>stderr.txt";
    const int iStatus = std::system(strCommand.c_str());
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 255);
    FILE* f = std::fopen("stderr.txt", "rb");
    ASSERT_NE(f, nullptr);
    char sz[256] = {};
    std::fread(sz, 1, sizeof(sz) - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(sz), kErrorBox);
}

TEST_F(EntryTest, WithADataFolderTheStartUpRunsFramesUntilTheWindowCloses)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    ASSERT_EQ(system("mkdir Data_full_Win32 && : > Data_full_Win32/Brannoc_full_Win32.pak"), 0);
    ASSERT_EQ(system("echo '3 close' > close.script"), 0);
    // The entry's steps with a world that loads only the engine modules.
    SetWorldMaker(MakeEntryTestWorld);
    // Twice: the window class was given back, so another start in this process registers it again.
    for (int i = 0; i < 2; ++i)
    {
        std::string strError;
        ASSERT_TRUE(LayerLoadEventScript("close.script", &strError)) << strError;
        EXPECT_EQ(RunEntry(u"x", &strError), 0);
        EXPECT_EQ(strError, "");
        LayerResetEventScript();
    }
    SetWorldMaker(nullptr);
}

// The program makes the game world: on the demo data folder, whose SHOOT, SLIDING and MATCH3 level files come
// later, its load runs the numbered steps up to the level preparation, names the level file it could not find, and
// the program ends with the error box.
// The demo data loads whole through both renderers: every load step in order, the first frames of the logos, a
// clean end; the log, with every line written, names no missing file and no invalid index, and its only leak line
// is the audio engine's: the sounds manager leaves its sounds to the engine, which destroys them at its unload.
TEST_F(EntryTest, TheGameWorldLoadsTheDemoFolderThroughBothRenderers)
{
    const std::string strWhyNot = PrepareDemoRun();
    if (!strWhyNot.empty())
        CANNOT_RUN_TEST(strWhyNot);
    const char* const kAllowedLeaks[] = {"# CAudioEngine::m_listSounds detected memory leaks !"};
    for (const char* pszRenderer : {"gl", "d3d8"})
    {
        SCOPED_TRACE(pszRenderer);
        std::system("rm -rf user stderr.txt && mkdir user");
        const int iStatus =
            RunDemo("APPDATA='" + m_strDir + "/user' BRANNOC_LOG_ALL=1 BRANNOC_RENDERER=" + pszRenderer);
        ASSERT_TRUE(WIFEXITED(iStatus));
        EXPECT_EQ(WEXITSTATUS(iStatus), 0);
        std::string strLog;
        if (FILE* f = std::fopen("stderr.txt", "rb"))
        {
            char sz[4096];
            size_t n;
            while ((n = std::fread(sz, 1, sizeof(sz), f)) > 0)
                strLog.append(sz, n);
            std::fclose(f);
        }
        const char* const kInOrder[] = {
            "# CHiddenObjectsWorld::Load - CManagedWorld::LoadExternalPacker 001\n",
            "# CHiddenObjectsWorld::Load - CManagedWorld::LoadSoundsManager 004\n",
            "# CHiddenObjectsWorld::Load - CManagedWorld::CMenus 010\n",
            "# CHiddenObjectsWorld::Load - CManagedWorld::OnPrepareGame 029\n",
            "# CHiddenObjectsWorld::Load - CManagedWorld::OnLoadProfile 034\n",
            "# CHiddenObjectsWorld::Load - CManagedWorld::eOK 035\n",
            "# ENDED.\n",
        };
        size_t iAt = 0;
        for (const char* psz : kInOrder)
        {
            const size_t iFound = strLog.find(psz, iAt);
            ASSERT_NE(iFound, std::string::npos) << psz << "\n" << strLog;
            iAt = iFound;
        }
        EXPECT_EQ(strLog.find("is missing"), std::string::npos) << strLog;
        EXPECT_EQ(strLog.find("invalid index"), std::string::npos) << strLog;
        EXPECT_EQ(strLog.find("failed"), std::string::npos) << strLog;
        for (size_t iLine = 0; iLine < strLog.size();)
        {
            const size_t iEnd = std::min(strLog.find('\n', iLine), strLog.size());
            const std::string strLine = strLog.substr(iLine, iEnd - iLine);
            iLine = iEnd + 1;
            if (strLine.find("leak") == std::string::npos)
                continue;
            bool bAllowed = false;
            for (const char* psz : kAllowedLeaks)
                bAllowed |= strLine == psz;
            EXPECT_TRUE(bAllowed) << strLine;
        }
        EXPECT_EQ(access("user/Kivlander/Brannoc", F_OK), 0); // the options were looked for there
    }
}

// A fresh account: no APPDATA, no XDG_DATA_HOME and a home folder without ~/.local/share. The program makes the
// data home for its owner alone and writes its options file there, readable by its owner alone.
TEST_F(EntryTest, WithoutAUserDataFolderTheOptionsGoUnderTheHomeFolder)
{
    const std::string strWhyNot = PrepareDemoRun();
    if (!strWhyNot.empty())
        CANNOT_RUN_TEST(strWhyNot);
    ASSERT_EQ(mkdir("home", 0700), 0);
    const int iStatus = RunDemo("env -u APPDATA -u XDG_DATA_HOME HOME='" + m_strDir + "/home' BRANNOC_RENDERER=gl");
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);
    struct stat st;
    for (const char* pszFolder : {"home/.local", "home/.local/share"})
    {
        ASSERT_EQ(stat(pszFolder, &st), 0) << pszFolder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << pszFolder;
    }
    ASSERT_EQ(stat("home/.local/share/Kivlander/Brannoc/Brannoc.v2.options.sav", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GT(st.st_size, 0);
}

TEST_F(EntryTest, SingleInstanceBringsTheOtherWindowForwardWithoutArguments)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    SChildProcess child;
    ASSERT_TRUE(StartChildProcess("window-owner", &child));
    ASSERT_TRUE(WaitForChildLine(&child, "ready"));

    std::string strError;
    EXPECT_EQ(RunEntry(u"", &strError), -1);
    // No box: the other instance was brought forward, and the start says so, also in the log beside the data folder.
    EXPECT_EQ(strError, kFoundLine);
    EXPECT_EQ(ReadTextFile("Brannoc.log"), kFoundLine);
    EXPECT_TRUE(WaitForChildLine(&child, "foreground"));
    EXPECT_TRUE(WaitForChildLine(&child, "shown"));

    // Any argument skips the check: the start-up goes on (here to the missing data folder).
    EXPECT_EQ(RunEntry(u"-again", &strError), -1);
    EXPECT_EQ(strError, kErrorBox);
    StopChildProcess(&child);
}

// A second start without arguments while the first game is busy, as when a box is up or its process stalls, ends
// as when the window answers, saying that it is busy: no box of its own, no second game; the first window comes
// forward once its message loop runs again.
TEST_F(EntryTest, ASecondStartWhileTheFirstIsBusyEnds)
{
    const char* pszDisplay = std::getenv("DISPLAY");
    if (!pszDisplay || !*pszDisplay || !LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    const struct
    {
        const char* pszWhat;
        bool bBox; // else the process is stopped
    } kCases[] = {
        {"a box is up", true},
        {"its process is stopped", false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const std::string strBox = "Busy " + std::to_string(getpid());
        if (c.bBox)
            setenv("OWNER_BOX_TITLE", strBox.c_str(), 1);
        SChildProcess child;
        const bool bStarted = StartChildProcess("window-owner", &child);
        unsetenv("OWNER_BOX_TITLE");
        ASSERT_TRUE(bStarted);
        ASSERT_TRUE(WaitForChildLine(&child, "ready"));
        if (c.bBox)
        {
            SXWindowState state;
            ASSERT_TRUE(WaitForXWindow(
                pszDisplay, strBox.c_str(), [](const SXWindowState&) { return true; }, 60000, &state))
                << "the box was never shown";
        }
        else
        {
            ASSERT_EQ(kill(child.pid, SIGSTOP), 0);
            int iStatus = 0;
            ASSERT_EQ(waitpid(child.pid, &iStatus, WUNTRACED), child.pid);
            ASSERT_TRUE(WIFSTOPPED(iStatus));
        }
        std::string strError;
        setenv("BRANNOC_INSTANCE_WAIT_MS", "300", 1); // the first never answers meanwhile: no need to wait the 3 s
        EXPECT_EQ(RunEntry(u"", &strError), -1);
        unsetenv("BRANNOC_INSTANCE_WAIT_MS");
        EXPECT_EQ(strError, kBusyLine); // no box: the first instance was found
        if (c.bBox)
            EXPECT_TRUE(AnswerXWindow(pszDisplay, strBox.c_str(), "Return"));
        else
            kill(child.pid, SIGCONT);
        EXPECT_TRUE(WaitForChildLine(&child, "foreground"));
        EXPECT_TRUE(WaitForChildLine(&child, "shown"));
        StopChildProcess(&child);
    }
}

// A start without arguments while another start has looked for a window but not made its own yet waits for that
// window; where it does not come in time (a box is up before it, the process is stopped), the start ends, saying so.
TEST_F(EntryTest, AStartWhileAnotherHasNotMadeItsWindowEnds)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    SChildProcess holder;
    ASSERT_TRUE(StartChildProcess("start-holder", &holder));
    ASSERT_TRUE(WaitForChildLine(&holder, "held"));
    std::string strError;
    setenv("BRANNOC_INSTANCE_WAIT_MS", "300", 1); // it never makes its window meanwhile: no need to wait the 10 s
    EXPECT_EQ(RunEntry(u"", &strError), -1);
    unsetenv("BRANNOC_INSTANCE_WAIT_MS");
    EXPECT_EQ(strError, kStartingLine);
    StopChildProcess(&holder);
}

// Only a peer that holds the connection silent is another game: the program started beside one that takes each
// connection and closes it without a word (as a game does while it ends) opens its window and plays; beside one
// that takes each connection and never answers, it ends, saying why.
TEST_F(EntryTest, APeerOnTheChannelIsAnotherGameOnlyWhileItHoldsTheConnection)
{
    const std::string strWhyNot = PrepareDemoRun();
    if (!strWhyNot.empty())
        CANNOT_RUN_TEST(strWhyNot);
    const std::string strPath = LayerClassSocketPath(u"Kivlander");
    const struct
    {
        const char* pszWhat;
        bool bHolds;
        int iExit;
        std::string strLine; // the line of a start that ended, empty for none
    } kCases[] = {
        {"it closes each connection", false, 0, ""},
        {"it holds each connection silent", true, 255, kBusyLine},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::system("rm -rf user stderr.txt && mkdir user");
        unlink(strPath.c_str());
        const int fdListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        strPath.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
        ASSERT_EQ(bind(fdListen, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
        ASSERT_EQ(listen(fdListen, 8), 0);
        std::vector<int> held;
        std::thread peer(
            [&]
            {
                for (int fd; (fd = accept(fdListen, nullptr, nullptr)) >= 0;)
                {
                    if (c.bHolds)
                        held.push_back(fd);
                    else
                        close(fd);
                }
            });
        const int iStatus = RunDemo("APPDATA='" + m_strDir + "/user' BRANNOC_INSTANCE_WAIT_MS=300");
        shutdown(fdListen, SHUT_RDWR); // no more connections: the peer leaves accept
        peer.join();
        for (const int fd : held)
            close(fd);
        close(fdListen);
        unlink(strPath.c_str());
        ASSERT_TRUE(WIFEXITED(iStatus));
        EXPECT_EQ(WEXITSTATUS(iStatus), c.iExit);
        const std::string strLog = ReadTextFile("stderr.txt");
        if (c.strLine.empty())
        {
            EXPECT_EQ(strLog.find("# Another "), std::string::npos) << strLog;
        }
        else
        {
            EXPECT_NE(strLog.find(c.strLine), std::string::npos) << strLog;
        }
    }
}
