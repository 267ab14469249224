// The end-to-end tests' tools: scripts, runs of the program, its log and its snaps.
#include "GameRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "platform/win32/Utf.h"
#include "support/GameProcess.h"
#include "support/UnusedUser.h"

namespace e2e
{
namespace
{
// A whole play-through under the virtual clock takes a quarter of an hour on a loaded machine; CTest ends an e2e
// test after 30 minutes.
constexpr int RUN_TIMEOUT_MS = 28 * 60 * 1000;

// Lines every clean run writes: the audio engine destroys at its unload the sounds the sounds manager leaves in
// its list, and says so.
const char* const kCleanRunLines[] = {
    "# CAudioEngine::m_listSounds detected memory leaks !",
};

// Gives the end of a log for a failure message. The searches run backwards from one newline to the
// one before it, and the result starts just after the last one found.
std::string LastLines(const std::string& strText, size_t nLines)
{
    if (strText.empty())
        return strText;
    size_t nAt = strText.size();
    // The closing newline of the text takes up the first search, hence one search more than lines
    // asked for: in "a\nb\n" with nLines 1 they find positions 3 and 1, and "b\n" is returned.
    for (size_t n = 0; n <= nLines && nAt > 0; ++n)
        nAt = strText.rfind('\n', nAt - 1);
    return nAt == std::string::npos ? strText : strText.substr(nAt + 1);
}

// Collects what a command writes to its standard output. A command that cannot be started or ends
// with a nonzero status gives an empty string, so output read before the failure is dropped.
std::string Shell(const std::string& strCommand)
{
    std::string strOut;
    if (FILE* p = popen(strCommand.c_str(), "r"))
    {
        char sz[4096];
        size_t n;
        while ((n = std::fread(sz, 1, sizeof(sz), p)) > 0)
            strOut.append(sz, n);
        if (pclose(p) != 0)
            return "";
    }
    return strOut;
}
} // namespace

CScript::CScript()
{
    // With the loop's own sleep of 15 ms, each frame is a 30th of a second of the virtual clock.
    Line(0, "step 18");
}

// Wraps a finished script so that more can be added after it. The text replaces the "step" line
// the constructor wrote, so a script that needs one must carry its own.
CScript CScript::FromText(const std::string& strText)
{
    CScript script;
    script.m_strText = strText;
    std::istringstream in(strText);
    std::string strLine;
    // The next free frame is one past the highest in the text, whatever the order of its lines:
    // "120 close" gives 121. Comment lines carry no frame and are passed over.
    while (std::getline(in, strLine))
        if (!strLine.empty() && strLine[0] != '#')
            script.m_iFrame = std::max(script.m_iFrame, std::atoi(strLine.c_str()) + 1);
    return script;
}

// Writes at the frame it is given and leaves m_iFrame alone; the methods that build on it move
// m_iFrame themselves once their lines are written.
CScript& CScript::Line(int iFrame, const std::string& strEvent)
{
    m_strText += std::to_string(iFrame) + " " + strEvent + "\n";
    return *this;
}

CScript& CScript::Wait(int iFrames)
{
    m_iFrame += iFrames;
    return *this;
}

// The pointer moves a frame before the press, and the button stays down for two frames. From frame
// 10 the lines fall at 10, 11 and 13, and the next event goes to 14.
CScript& CScript::Click(int x, int y)
{
    const std::string strAt = " " + std::to_string(x) + " " + std::to_string(y);
    Line(m_iFrame, "mousemove" + strAt);
    Line(m_iFrame + 1, "lbuttondown" + strAt);
    Line(m_iFrame + 3, "lbuttonup" + strAt);
    m_iFrame += 4;
    return *this;
}

CScript& CScript::Key(int iVirtualKey)
{
    Line(m_iFrame, "keydown " + std::to_string(iVirtualKey));
    Line(m_iFrame + 1, "keyup " + std::to_string(iVirtualKey));
    m_iFrame += 2;
    return *this;
}

// Sends one "char" event per byte, two frames apart, so a character of several UTF-8 bytes would
// go out as several events.
CScript& CScript::Type(const std::string& strText)
{
    for (char c : strText)
    {
        Line(m_iFrame, std::string("char ") + c);
        m_iFrame += 2;
    }
    return *this;
}

// Takes the name without its extension; SnapNames strips the ".png" added here, so both sides use
// the same bare name.
CScript& CScript::Snap(const std::string& strName)
{
    Line(m_iFrame, "snap " + strName + ".png");
    ++m_iFrame;
    return *this;
}

CScript& CScript::Close()
{
    Line(m_iFrame, "close");
    ++m_iFrame;
    return *this;
}

// Shifts a script that counts from its own frame 0 to start at m_iFrame. With m_iFrame at 50,
// lines at 0 and 10 land at 50 and 60, and the next free frame is 61.
CScript& CScript::Append(const std::string& strScript)
{
    std::istringstream in(strScript);
    std::string strLine;
    int iLast = 0;
    while (std::getline(in, strLine))
    {
        if (strLine.empty() || strLine[0] == '#')
            continue;
        const size_t nSpace = strLine.find(' ');
        const int iFrame = std::atoi(strLine.substr(0, nSpace).c_str());
        iLast = std::max(iLast, iFrame);
        // m_iFrame must stay fixed during the loop, as it is the base of every shifted line; it
        // moves only after the last one. A line without a space keeps its frame and gets an empty
        // event.
        Line(m_iFrame + iFrame, nSpace == std::string::npos ? "" : strLine.substr(nSpace + 1));
    }
    m_iFrame += iLast + 1;
    return *this;
}

// Each of the four rounds takes 10 + 4 + 20 = 34 frames, so with the last wait the script is 336
// frames long when it is returned.
CScript StartToMainMenu()
{
    CScript script;
    // Each intro picture ends at a click; the title screen then zooms in and moves before the menu takes clicks.
    for (int i = 0; i < 4; ++i)
        script.Wait(10).Click(500, 500).Wait(20);
    script.Wait(200);
    return script;
}

// Finds where the play-through releases the mouse button for the second time, so a test can click
// the same item without its own coordinates. With fewer than two releases it gives {0, 0}.
SPoint ModesPageItem(const std::string& strPlayThrough)
{
    std::istringstream in(strPlayThrough);
    std::string strLine;
    int nClicks = 0;
    while (std::getline(in, strLine))
    {
        int iFrame = 0;
        SPoint at = {0, 0};
        // The count goes up only when all three numbers were read, since the && stops before it
        // for any other line.
        if (std::sscanf(strLine.c_str(), "%d lbuttonup %d %d", &iFrame, &at.x, &at.y) == 3 && ++nClicks == 2)
            return at;
    }
    return {0, 0};
}

std::string PlayThroughScript(const std::string& strName)
{
    return ReadTextFile(std::string(BRANNOC_BINARY_DIR) + "/content/scripts/" + strName);
}

// Looks up a "key = value" line; the first one with the key wins. Blanks before the key are not
// trimmed, so an indented key does not match. A missing key and an empty value both give "".
std::string GameParam(const std::string& strKey, const std::string& strFile)
{
    std::istringstream in(ReadTextFile(std::string(BRANNOC_SOURCE_DIR) + "/" + strFile));
    std::string strLine;
    while (std::getline(in, strLine))
    {
        const size_t nEq = strLine.find('=');
        if (nEq == std::string::npos)
            continue;
        std::string strName = strLine.substr(0, nEq);
        // If nothing but blanks stands before the "=", find_last_not_of returns npos, and npos + 1
        // wraps to 0, so the whole name is erased. The value's trimming below relies on the same
        // wrap.
        strName.erase(strName.find_last_not_of(" \t") + 1);
        if (strName != strKey)
            continue;
        const size_t nValue = strLine.find_first_not_of(" \t", nEq + 1);
        std::string strValue = nValue == std::string::npos ? "" : strLine.substr(nValue);
        // The carriage return is trimmed too, so a file with Windows line ends gives "12" and not
        // "12\r".
        strValue.erase(strValue.find_last_not_of(" \t\r") + 1);
        return strValue;
    }
    return "";
}

// A missing key or a value that does not start with a number gives 0, which a caller cannot tell
// from a real 0.
int GameParamInt(const std::string& strKey, const std::string& strFile)
{
    return std::atoi(GameParam(strKey, strFile).c_str());
}

// Lists a script's snaps in the order of its lines, repeats included. "57 snap lock-back.png"
// gives "lock-back".
std::vector<std::string> SnapNames(const std::string& strScript)
{
    std::vector<std::string> vNames;
    std::istringstream in(strScript);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        const size_t nAt = strLine.find(" snap ");
        if (strLine.empty() || strLine[0] == '#' || nAt == std::string::npos)
            continue;
        std::string strName = strLine.substr(nAt + 6);
        if (strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".png") == 0)
            strName.resize(strName.size() - 4);
        vNames.push_back(strName);
    }
    return vNames;
}

// The folder is named after the run, so runs that are alive together need different names or they
// would share scripts, logs and snaps.
CGameRun::CGameRun(const std::string& strName)
{
    m_strFolder = std::string(BRANNOC_BINARY_DIR) + "/e2e/" + strName;
    m_strDataFolder = BuildDataFolder();
    PrepareGameFolder(m_strFolder, m_strDataFolder);
}

// Moves the run into another user's folder. The program and the data are handed over first, so if
// either fails the old folder and the members are still as they were. Only then is the old folder
// deleted and a new one of the same name made under pFolder.
testing::AssertionResult CGameRun::MoveTo(CUnusedUsersFolder* pFolder)
{
    // Taken now, because m_strFolder is overwritten below and the new folder keeps its last part.
    const std::string strName = m_strFolder.substr(m_strFolder.rfind('/') + 1);
    const std::string strProgram = pFolder->GiveProgram(BuildProgramPath());
    const std::string strData = strProgram.empty() ? "" : pFolder->Give(m_strDataFolder, "Data_full_Win32");
    if (strData.empty())
        return testing::AssertionFailure() << pFolder->Error();
    std::system(("rm -rf '" + m_strFolder + "'").c_str());
    m_vProgram = {strProgram, "x"};
    m_strDataFolder = strData;
    m_strFolder = pFolder->Path() + "/" + strName;
    if (!PrepareGameFolder(m_strFolder, m_strDataFolder) || !pFolder->GiveAll())
        return testing::AssertionFailure() << "cannot make " << m_strFolder << " " << pFolder->Error();
    return testing::AssertionSuccess();
}

// Gives the run its own copy of the data. Call it before WriteDataFile: where Data_full_Win32 is a
// link, writing through it would change the folder it points to. "rm -f" without "-r" refuses a
// directory, so a second call returns false and leaves the first copy in place.
bool CGameRun::CopyDataFolder()
{
    const std::string strCopy = Path("Data_full_Win32");
    const std::string strCommand = "rm -f '" + strCopy + "' && cp -r '" + m_strDataFolder + "' '" + strCopy + "'";
    return std::system(strCommand.c_str()) == 0;
}

bool CGameRun::WriteDataFile(const std::string& strName, const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(Path("Data_full_Win32/" + strName).c_str(), "wb");
    if (!f)
        return false;
    const bool bWritten = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands first so that the file is closed even after a short write. Its own result
    // counts as well, because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && bWritten;
}

// For a test that needs another screen size. It must come before the first Play, which otherwise
// starts a 1280 x 1024 screen and keeps it for later runs.
bool CGameRun::StartScreen(int iWidth, int iHeight)
{
    return m_display.Start(iWidth, iHeight);
}

// Runs the program once with a script and judges how it ended. Script and log are named after
// strName in the run's folder, so playing the same name again writes over the earlier script.
testing::AssertionResult CGameRun::Play(const std::string& strName, const CScript& script,
                                        const std::string& strRenderer, const std::vector<std::string>& vEnv,
                                        const std::function<void(pid_t)>& fnWhileRunning, int* piEnd)
{
    if (m_display.Name().empty() && !m_display.Start(1280, 1024))
        return testing::AssertionFailure() << "cannot start an X server (Xvfb)";
    SGameProcess game;
    game.strWorkDir = m_strFolder;
    game.strRenderer = strRenderer;
    game.strScript = Path(strName + ".script");
    game.strLogFile = Path(strName + ".log");
    game.vEnv = vEnv;
    game.vEnv.push_back("DISPLAY=" + m_display.Name());
    game.vCommand = m_vCommand;
    game.vProgram = m_vProgram;
    game.strStartIn = m_strStartIn;
    if (!WriteTextFile(game.strScript, script.Text()))
        return testing::AssertionFailure() << "cannot write " << game.strScript;
    if (!StartGame(&game))
        return testing::AssertionFailure()
               << "cannot start " << (m_vProgram.empty() ? BuildProgramPath() : m_vProgram[0]);
    // Runs on this thread, and the wait for the program starts only when it has returned, so the
    // time it takes is not part of RUN_TIMEOUT_MS.
    if (fnWhileRunning)
        fnWhileRunning(game.pid);
    int iStatus = 0;
    const bool bEnded = WaitGame(&game, RUN_TIMEOUT_MS, &iStatus, nullptr);
    const std::string strLog = Log(strName);
    if (!bEnded)
        return testing::AssertionFailure() << strName << ": the program did not end in time\n" << LastLines(strLog, 20);
    // A caller that passes piEnd judges the end itself: the exit code comes back as it is, a
    // signal as its negative (exit 3 gives 3, signal 11 gives -11). Success then means only that
    // the program ended, and neither the status nor the log is checked.
    if (piEnd)
    {
        *piEnd = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -WTERMSIG(iStatus);
        return testing::AssertionSuccess();
    }
    if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        return testing::AssertionFailure() << strName << ": the program ended with status " << iStatus << "\n"
                                           << LastLines(strLog, 20);
    const std::vector<std::string> vFaults = FaultLines(strLog, m_vAllowedLines);
    if (!vFaults.empty())
    {
        testing::AssertionResult result = testing::AssertionFailure();
        result << strName << ": the log tells of faults:\n";
        for (const std::string& str : vFaults)
            result << "  " << str << "\n";
        return result;
    }
    return testing::AssertionSuccess();
}

// Plays one script in two runs at once, the gl one on a second thread. The two need separate
// folders, since both use the same file names.
testing::AssertionResult PlayOnBothRenderers(CGameRun* pD3D8, CGameRun* pGL, const std::string& strName,
                                             const CScript& script)
{
    auto glRun = std::async(std::launch::async, [&]() { return pGL->Play(strName, script, "gl"); });
    const testing::AssertionResult d3d8Result = pD3D8->Play(strName, script, "d3d8");
    // Waits for the gl run before any return, so neither run is still going when the caller reads
    // the snaps. If both failed, only the d3d8 failure is reported.
    const testing::AssertionResult glResult = glRun.get();
    if (!d3d8Result)
        return d3d8Result;
    return glResult;
}

std::string CGameRun::Log(const std::string& strName) const
{
    return ReadTextFile(Path(strName + ".log"));
}

std::string CGameRun::ShellLog() const
{
    return ReadTextFile(Path("shell.log"));
}

// Joins the tool's error output to its normal output, but Shell returns "" when the tool ends with
// a nonzero status. The paths stand in single quotes, so they must not contain one.
std::string CGameRun::Dump(const std::string& strVerb, const std::string& strFile, bool bWithPack) const
{
    std::string strCommand =
        std::string("'") + BRANNOC_BINARY_DIR + "/tools/datatool' " + strVerb + " '" + strFile + "'";
    if (bWithPack)
        strCommand += " '" + Path("Data_full_Win32/Brannoc_full_Win32.pak") + "'";
    return Shell(strCommand + " 2>&1");
}

// Gives the value of a "name = value" line, or "(none)" when there is no such line, which keeps a
// missing field apart from an empty one. The newline put before the dump lets its first line match
// too.
std::string DumpField(const std::string& strDump, const std::string& strName)
{
    // A whole line's name: "level_time_1" is not found in "best_level_time_1".
    const std::string strLines = "\n" + strDump, strKey = "\n" + strName + " = ";
    const size_t nAt = strLines.find(strKey);
    if (nAt == std::string::npos)
        return "(none)";
    const size_t nStart = nAt + strKey.size();
    // On a last line without a newline find returns npos, and the huge length that results makes
    // substr run to the end.
    return strLines.substr(nStart, strLines.find('\n', nStart) - nStart);
}

// Waits until a file of this name is closed after writing or moved into the run's folder; one that
// is already there counts at once. The name must be a plain one, as the watch does not reach into
// subfolders and its events carry no path.
bool CGameRun::WaitForFile(const std::string& strName, int iTimeoutMs) const
{
    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0)
        return false;
    // Watched before the look, so that a file closed in between is still seen.
    const bool bWatched = inotify_add_watch(fd, m_strFolder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) >= 0;
    struct stat info = {};
    bool bFound = bWatched && stat(Path(strName).c_str(), &info) == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    while (bWatched && !bFound)
    {
        // Worked out afresh each round, so events about other files do not extend the wait beyond
        // the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p = {fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        // One read may return several events of different lengths. Each is a header followed by
        // e->len bytes of name, so the step to the next one must add both.
        for (ssize_t i = 0; i < n;)
        {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + i);
            bFound = bFound || (e->len && strName == e->name);
            i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    close(fd);
    return bFound;
}

// Picks the log lines that tell of a fault by three words, matched in lower case only. A line from
// kCleanRunLines is excused only when it is equal as a whole, while an entry of vAllowed excuses
// each line that contains it, so keep those entries specific.
std::vector<std::string> FaultLines(const std::string& strLog, const std::vector<std::string>& vAllowed)
{
    std::vector<std::string> vFaults;
    std::istringstream in(strLog);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        const bool bFault = strLine.find("is missing") != std::string::npos ||
                            strLine.find("failed") != std::string::npos || strLine.find("leak") != std::string::npos;
        bool bClean = false;
        for (const char* psz : kCleanRunLines)
            bClean = bClean || strLine == psz;
        for (const std::string& str : vAllowed)
            bClean = bClean || strLine.find(str) != std::string::npos;
        if (bFault && !bClean)
            vFaults.push_back(strLine);
    }
    return vFaults;
}

// Decodes a picture into rows from the top down, with three bytes per pixel and a separate alpha
// plane. A picture that cannot be decoded or has fewer than 24 bits per pixel gives false and
// leaves *pSnap untouched.
bool ReadSnap(const std::string& strPath, SSnap* pSnap)
{
    SSharedInfos infos{};
    C3DTextureRaw picture(&infos);
    const std::u16string strWide = Utf8ToUtf16(strPath);
    if (picture.DecodeFromFile(strWide.c_str()) < 0 || picture.m_byDepth < 24)
    {
        picture.Release();
        return false;
    }
    const int iStep = picture.m_byDepth / 8;
    pSnap->iWidth = picture.m_wWidth;
    pSnap->iHeight = picture.m_wHeight;
    pSnap->rgb.resize(size_t(pSnap->iWidth) * pSnap->iHeight * 3);
    // A 24-bit picture has no alpha bytes, so its plane stays at 255, fully opaque.
    pSnap->alpha.assign(size_t(pSnap->iWidth) * pSnap->iHeight, 255);
    // The decoded rows run from the bottom up; a snap's from the top down.
    for (int y = 0; y < pSnap->iHeight; ++y)
        for (int x = 0; x < pSnap->iWidth; ++x)
        {
            // In a picture 600 rows high, y = 0 reads decoded row 599 and y = 599 reads row 0.
            const uint8_t* pIn = &picture.m_pPixels[(size_t(pSnap->iHeight - 1 - y) * pSnap->iWidth + x) * iStep];
            uint8_t* pOut = &pSnap->rgb[(size_t(y) * pSnap->iWidth + x) * 3];
            pOut[0] = pIn[0];
            pOut[1] = pIn[1];
            pOut[2] = pIn[2];
            if (iStep == 4)
                pSnap->alpha[size_t(y) * pSnap->iWidth + x] = pIn[3];
        }
    picture.Release();
    return true;
}

double MeanDifference(const SSnap& a, const SSnap& b)
{
    return MeanDifference(a, b, 0, a.iHeight);
}

double MeanDifference(const SSnap& a, const SSnap& b, int y0, int y1)
{
    return MeanDifference(a, b, 0, y0, a.iWidth, y1);
}

// Averages the absolute difference per colour channel over the rectangle, with x1 and y1 outside
// it; alpha is not compared. Bounds beyond the picture are cut to it. Pictures of different sizes
// or an empty rectangle give -1, which is below any tolerance, so a caller that checks only an
// upper limit does not notice it.
double MeanDifference(const SSnap& a, const SSnap& b, int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, a.iWidth);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, a.iHeight);
    if (a.iWidth != b.iWidth || a.iHeight != b.iHeight || a.rgb.empty() || y0 >= y1 || x0 >= x1)
        return -1.0;
    uint64_t qwSum = 0;
    for (int y = y0; y < y1; ++y)
        for (size_t i = (size_t(y) * a.iWidth + x0) * 3, nEnd = (size_t(y) * a.iWidth + x1) * 3; i < nEnd; ++i)
            qwSum += uint64_t(std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    // Two pixels in one row that differ by 6 in a single channel give 6 / (1 * 2 * 3) = 1.0.
    return double(qwSum) / (double(y1 - y0) * double(x1 - x0) * 3.0);
}

testing::AssertionResult SnapsAgree(const std::string& strA, const std::string& strB)
{
    SSnap a, b;
    if (!ReadSnap(strA, &a))
        return testing::AssertionFailure() << "no snap " << strA;
    if (!ReadSnap(strB, &b))
        return testing::AssertionFailure() << "no snap " << strB;
    const double fMean = MeanDifference(a, b);
    // The negative value is tested apart, since it would pass the upper limit. The mean covers the
    // whole picture, so a small spot weighs little: one pixel in a hundred off by 100 in each
    // channel gives 1.0 and still agrees.
    if (fMean < 0.0 || fMean > 2.0)
        return testing::AssertionFailure() << strA << " and " << strB << " differ by " << fMean << " per channel";
    return testing::AssertionSuccess();
}
} // namespace e2e
