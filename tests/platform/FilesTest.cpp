// The layer's path rules and file operations.
#include "platform/win32/Internal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Seams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/Utf.h"
#include "support/AsRoot.h"
#include "support/ChildProcess.h"
#include "support/MustRun.h"
#include "support/UnusedUser.h"

namespace
{
// A scratch folder that is the working folder while the test runs.
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/brannoc-files-XXXXXX";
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
    static void Write(const char* pszPath, const char* pszText)
    {
        FILE* f = std::fopen(pszPath, "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(pszText, f);
        std::fclose(f);
    }
    static std::string Read(FILE* f)
    {
        char sz[64] = {};
        const size_t n = std::fread(sz, 1, sizeof(sz) - 1, f);
        std::fclose(f);
        return std::string(sz, n);
    }
    std::string m_strDir;
    char m_szOld[4096];
};
} // namespace

TEST(PathRules, NormalizeInText)
{
    const struct
    {
        const char16_t* pszIn;
        const char* pszOut;
    } cases[] = {
        {u"Data_full_Win32\\Brannoc_full_Win32.pak", "Data_full_Win32/Brannoc_full_Win32.pak"},
        {u"Data_full_Win32\\..\\Brannoc.log", "Brannoc.log"},
        {u"a\\b\\..\\..\\c", "c"},
        {u"..\\up\\x", "../up/x"},
        {u"a\\..\\..\\x", "../x"},
        {u".\\a\\.\\b", "a/b"},
        {u"a\\\\b//c", "a/b/c"},
        {u"/abs/../x", "/x"},
        {u"/../x", "/x"},
        {u"folder\\", "folder/"},
        {u"a\\..", "."},
        {u"", "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayerNormalizePath(c.pszIn), c.pszOut) << Utf16ToUtf8(c.pszIn);
}

TEST_F(FilesTest, OpensExactNameFirstThenCaseInsensitiveInItsFolder)
{
    ASSERT_EQ(mkdir("Data", 0777), 0);
    Write("Data/Sound.WAV", "upper");
    FILE* f = _wfopen(u"Data\\sound.wav", u"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "upper");

    Write("Data/sound.wav", "exact");
    f = _wfopen(u"Data\\sound.wav", u"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "exact");

    // Only the name is matched loosely; the folder must be spelt as it is.
    EXPECT_EQ(_wfopen(u"DATA\\sound.wav", u"rb"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A file written, moved or deleted is named exactly: another case of its name is left as it is.
    std::remove("Data/sound.wav");
    struct stat st;
    for (const char16_t* pszMode : {u"wb", u"ab", u"r+b"})
    {
        f = _wfopen(u"Data\\SOUND.wav", pszMode);
        if (pszMode[0] == u'r')
            EXPECT_EQ(f, nullptr) << "r+b finds no file of that exact name";
        else
        {
            ASSERT_NE(f, nullptr);
            std::fclose(f);
            EXPECT_EQ(lstat("Data/SOUND.wav", &st), 0);
            std::remove("Data/SOUND.wav");
        }
    }
    EXPECT_FALSE(DeleteFileW(u"Data\\SOUND.wav"));
    Write("Data/new.tmp", "new");
    EXPECT_TRUE(MoveFileExW(u"Data\\new.tmp", u"Data\\SOUND.wav", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileW(u"Data\\sound.WAV", u"Data\\moved.wav"));
    f = _wfopen(u"Data\\Sound.WAV", u"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "upper");

    // A log path beside the data folder needs no existing folder in its text.
    f = _wfopen(u"Missing_Folder\\..\\Brannoc.log", u"wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(stat("Brannoc.log", &st), 0);
}

TEST_F(FilesTest, CreateDirectoryAndMoveNeverOverwrite)
{
    // A folder is its owner's alone, whatever the mask of the process.
    const mode_t oldMask = umask(0);
    EXPECT_TRUE(CreateDirectoryW(u"Users", nullptr));
    umask(oldMask);
    struct stat st;
    ASSERT_EQ(stat("Users", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(CreateDirectoryW(u"Users", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryW(u"No\\Such\\Folder", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    Write("Users/old.sav", "old");
    Write("Users/new.sav", "new");
    EXPECT_FALSE(MoveFileW(u"Users\\old.sav", u"Users\\new.sav"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    FILE* f = _wfopen(u"Users\\new.sav", u"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "new");

    EXPECT_TRUE(MoveFileW(u"Users\\old.sav", u"Users\\moved.sav"));
    f = _wfopen(u"Users\\moved.sav", u"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "old");
    EXPECT_EQ(_wfopen(u"Users\\old.sav", u"rb"), nullptr);
    EXPECT_FALSE(MoveFileW(u"Users\\gone.sav", u"Users\\x.sav"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesTest, MoveWithReplaceTakesThePlaceOfTheTarget)
{
    Write("save.tmp", "fresh");
    Write("save.sav", "stale");
    // Without the flag the move never overwrites; with it the target is replaced in one step.
    EXPECT_FALSE(MoveFileExW(u"save.tmp", u"save.sav", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExW(u"save.tmp", u"save.sav", MOVEFILE_REPLACE_EXISTING));
    FILE* f = _wfopen(u"save.sav", u"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "fresh");
    EXPECT_EQ(_wfopen(u"save.tmp", u"rb"), nullptr);

    Write("other.tmp", "x");
    EXPECT_TRUE(MoveFileExW(u"other.tmp", u"new.sav", MOVEFILE_REPLACE_EXISTING)); // no target yet
    EXPECT_FALSE(MoveFileExW(u"gone.tmp", u"save.sav", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(CreateDirectoryW(u"folder", nullptr));
    EXPECT_FALSE(MoveFileExW(u"new.sav", u"folder", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExW(u"new.sav", u"x.sav", 0x2)); // a flag the layer does not take
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Write-through, with or without replacing: the file reaches the disk before its new name, the folder's
    // entries after it.
    std::vector<std::string> calls;
    LayerRecordFileCalls(&calls);
    EXPECT_TRUE(MoveFileExW(u"new.sav", u"save.sav", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    Write("third.tmp", "3");
    EXPECT_TRUE(MoveFileExW(u"third.tmp", u"third.sav", MOVEFILE_WRITE_THROUGH));
    LayerRecordFileCalls(nullptr);
    const std::vector<std::string> expected = {
        "fsync new.sav",   "rename new.sav save.sav",  "fsync .",
        "fsync third.tmp", "link third.tmp third.sav", "unlink third.tmp",
        "fsync .",
    };
    EXPECT_EQ(calls, expected);
}

// A write-through move is done once the file is in its place: a folder whose entries cannot be flushed then (it
// cannot be opened: its owner may not read it) is told of on standard error with the system's reason, and the move
// succeeds. Root may open every folder, so the move runs in a child process that, under root, gives it up for
// another user.
TEST_F(FilesTest, AMoveIsDoneOnceTheFileIsInItsPlace)
{
    ASSERT_EQ(mkdir("locked", 0700), 0);
    Write("locked/game.tmp", "new");
    Write("locked/game.sav", "old");
    constexpr uid_t kOtherUser = 65534;
    const bool bRoot = geteuid() == 0;
    if (bRoot)
    {
        // The other user passes through the scratch folder to the locked one, which is its own.
        ASSERT_EQ(chmod(m_strDir.c_str(), 0711), 0);
        ASSERT_EQ(chown("locked", kOtherUser, kOtherUser), 0);
    }
    ASSERT_EQ(chmod("locked", 0300), 0);
    FILE* pErr = std::fopen("stderr.txt", "w+");
    ASSERT_NE(pErr, nullptr);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        dup2(fileno(pErr), 2);
        if (bRoot && (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0))
            std::_Exit(2);
        const BOOL bMoved =
            MoveFileExW(u"locked/game.tmp", u"locked/game.sav", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        std::fflush(stderr);
        std::_Exit(bMoved ? 0 : 1);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
    ASSERT_EQ(chmod("locked", 0700), 0);
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << iStatus;
    FILE* f = _wfopen(u"locked/game.sav", u"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "new");
    std::rewind(pErr);
    char szErr[512] = {};
    szErr[std::fread(szErr, 1, sizeof(szErr) - 1, pErr)] = 0;
    std::fclose(pErr);
    EXPECT_EQ(std::string(szErr), std::string("MoveFileExW: \"locked/game.sav\" is in place, but its folder \"locked\" "
                                              "was not flushed: ") +
                                      std::strerror(EACCES) + " (errno 13)\n");
}

TEST_F(FilesTest, LowLevelOpenCreatesOwnerOnlyFiles)
{
    const mode_t old = umask(0);
    const int fd = _wsopen(u"Users.private", _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    umask(old);
    ASSERT_GE(fd, 0);
    FILE* f = _wfdopen(fd, u"wb");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(std::fputs("secret", f), 0);
    EXPECT_EQ(std::fclose(f), 0);
    struct stat st;
    ASSERT_EQ(stat("Users.private", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(_wsopen(u"Users.private", _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(_wsopen(u"x", _O_WRONLY | _O_CREAT, 0777), -1); // only the owner's read and write bits exist
}

// The low-level open is the layer's open for the user's own files: a link at the name is never gone through, nor
// a link at another case of it; what is no regular file is refused at once, even a FIFO that a reader or a writer
// would wait on. The file outside stays as it was.
TEST_F(FilesTest, TheLowLevelOpenTakesOnlyARegularFileOfItsExactName)
{
    constexpr int READ = _O_RDONLY | _O_BINARY, WRITE = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                  CREATE_NEW = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
    enum EPlanted
    {
        LINK,
        LINK_TO_NOTHING,
        FIFO,
        FOLDER
    };
    const struct
    {
        const char* pszWhat;
        EPlanted ePlanted;
        const char* pszName; // where it is planted; the game opens "game.sav"
        int iFlags;
        DWORD dwError; // ERROR_SUCCESS: opened, a new regular file "game.sav"
    } kCases[] = {
        {"a link, read", LINK, "game.sav", READ, ERROR_CANT_ACCESS_FILE},
        {"a link, written", LINK, "game.sav", WRITE, ERROR_CANT_ACCESS_FILE},
        {"a link, made new", LINK, "game.sav", CREATE_NEW, ERROR_ALREADY_EXISTS},
        {"a link that leads nowhere, written", LINK_TO_NOTHING, "game.sav", WRITE, ERROR_CANT_ACCESS_FILE},
        {"a link at another case, read", LINK, "GAME.SAV", READ, ERROR_FILE_NOT_FOUND},
        {"a link at another case, written", LINK, "Game.Sav", WRITE, ERROR_SUCCESS},
        {"a FIFO, read", FIFO, "game.sav", READ, ERROR_CANT_ACCESS_FILE},
        {"a FIFO, written", FIFO, "game.sav", WRITE, ERROR_CANT_ACCESS_FILE},
        {"a folder, read", FOLDER, "game.sav", READ, ERROR_CANT_ACCESS_FILE},
        {"a folder, written", FOLDER, "game.sav", WRITE, ERROR_CANT_ACCESS_FILE},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::system("rm -rf game.sav GAME.SAV Game.Sav nowhere");
        Write("outside", "the player's own");
        ASSERT_EQ(chmod("outside", 0600), 0);
        int fdHeld = -1;
        switch (c.ePlanted)
        {
        case LINK:
            ASSERT_EQ(symlink((m_strDir + "/outside").c_str(), c.pszName), 0);
            break;
        case LINK_TO_NOTHING:
            ASSERT_EQ(symlink((m_strDir + "/nowhere").c_str(), c.pszName), 0);
            break;
        case FIFO:
            // Held open at both ends here, so that an open that took the FIFO would not wait and the case ends.
            ASSERT_EQ(mkfifo(c.pszName, 0600), 0);
            fdHeld = open(c.pszName, O_RDWR | O_NONBLOCK);
            ASSERT_GE(fdHeld, 0);
            break;
        case FOLDER:
            ASSERT_EQ(mkdir(c.pszName, 0700), 0);
            break;
        }
        SetLastError(ERROR_SUCCESS);
        const int fd = _wsopen(u"game.sav", c.iFlags, _S_IREAD | _S_IWRITE);
        if (fd >= 0)
            _close(fd);
        if (fdHeld >= 0)
            close(fdHeld);
        EXPECT_EQ(fd >= 0, c.dwError == ERROR_SUCCESS);
        EXPECT_EQ(GetLastError(), c.dwError);
        FILE* f = std::fopen("outside", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Read(f), "the player's own");
        struct stat st;
        EXPECT_NE(lstat("nowhere", &st), 0) << "a file was made where a link led";
        if (c.dwError == ERROR_SUCCESS)
        {
            EXPECT_TRUE(lstat("game.sav", &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0600)
                << "no new file of the owner's of that name";
        }
    }
}

// A folder of the user's own is one check, with flags for each place that uses it: the user data folder (made
// when missing; a link of the user's to a folder of the user's taken), the channel's own folder (made, never
// through a link) and the runtime folder (never through a link, never made nor changed). What each may hold: made
// when missing, the user's own folder, a wider mode tightened or refused, another user's, links, files; by path
// and by name in the folder above held open alike. What is not taken is left as it was. Another user's folders and
// links are made by root for a user id of no account.
TEST_F(FilesTest, AFolderOfTheUsersOwnIsTakenOrRefusedByWhatStandsThere)
{
    const uid_t uidOther = UnusedUid();
    const gid_t gidOther = uidOther;
    const bool bOthers = geteuid() == 0;
    // Each step of a plant must work.
    auto Ok = [](int iResult) { EXPECT_EQ(iResult, 0) << std::strerror(errno); };
    auto Folder = [Ok](const char* pszName, mode_t mode)
    {
        Ok(mkdir(pszName, 0700));
        Ok(chmod(pszName, mode));
    };
    const struct
    {
        const char* pszPlace;
        DWORD dwFlags;
    } kPlaces[] = {
        {"the user data folder", OWN_FOLDER_MAKE},
        {"the channel's own folder", OWN_FOLDER_MAKE | OWN_FOLDER_NO_LINK},
        {"the runtime folder", OWN_FOLDER_NO_LINK | OWN_FOLDER_AS_IT_IS},
    };
    using E = EOwnFolder;
    const struct
    {
        const char* pszWhat;
        std::function<void()> plant; // what stands at "game" (and around it) before the call
        const char* pszPath;
        EOwnFolder eResult[3]; // in each place, in the order of kPlaces
        bool bNeedsOthers;
    } kCases[] = {
        {"missing", [] {}, "game", {E::Taken, E::Taken, E::Missing}, false},
        {"the user's own, closed", [=] { Folder("game", 0700); }, "game\\", {E::Taken, E::Taken, E::Taken}, false},
        {"the user's own, open to all", [=] { Folder("game", 0777); }, "game", {E::Taken, E::Taken, E::Open}, false},
        {"the user's own, readable by its group",
         [=] { Folder("game", 02750); },
         "game",
         {E::Taken, E::Taken, E::Open},
         false},
        {"a link of the user's to an open folder of the user's",
         [=]
         {
             Folder("folder", 0755);
             Ok(symlink("folder", "game"));
         },
         "game",
         {E::Taken, E::Link, E::Link},
         false},
        {"the folder above missing", [] {}, "above\\game", {E::Missing, E::Missing, E::Missing}, false},
        {"a file in its place",
         [] { std::fclose(std::fopen("game", "w")); },
         "game",
         {E::NotFolder, E::NotFolder, E::NotFolder},
         false},
        {"a file in the place of the folder above",
         [] { std::fclose(std::fopen("above", "w")); },
         "above\\game",
         {E::NotFolder, E::NotFolder, E::NotFolder},
         false},
        {"a link that leads nowhere",
         [=] { Ok(symlink("nowhere", "game")); },
         "game",
         {E::NotFolder, E::Link, E::Link},
         false},
        {"another user's folder",
         [=]
         {
             Folder("game", 0777);
             Ok(chown("game", uidOther, gidOther));
         },
         "game",
         {E::Foreign, E::Foreign, E::Foreign},
         true},
        {"another user's link to a folder of the user's",
         [=]
         {
             Folder("folder", 0755);
             Ok(symlink("folder", "game"));
             Ok(lchown("game", uidOther, gidOther));
         },
         "game",
         {E::Foreign, E::Link, E::Link},
         true},
        {"a link of the user's to another user's folder",
         [=]
         {
             Folder("folder", 0777);
             Ok(chown("folder", uidOther, gidOther));
             Ok(symlink("folder", "game"));
         },
         "game",
         {E::Foreign, E::Link, E::Link},
         true},
    };
    // The reason GetLastError gives for each result.
    auto ErrorOf = [](EOwnFolder e)
    {
        return e == E::Taken     ? ERROR_SUCCESS
               : e == E::Missing ? ERROR_PATH_NOT_FOUND
               : e == E::Foreign ? ERROR_LAYER_FOREIGN_FOLDER
               : e == E::Open    ? ERROR_ACCESS_DENIED
                                 : ERROR_DIRECTORY;
    };
    // What stands at "game" (the entry itself, and what it leads to), for what a refusal leaves as it was.
    auto Look = []
    {
        struct stat at = {}, to = {};
        const bool bAt = lstat("game", &at) == 0, bTo = stat("game", &to) == 0;
        return std::to_string(bAt) + " " + std::to_string(at.st_ino) + " " + std::to_string(at.st_mode) + " " +
               std::to_string(at.st_uid) + " / " + std::to_string(bTo) + " " + std::to_string(to.st_ino) + " " +
               std::to_string(to.st_mode) + " " + std::to_string(to.st_uid);
    };
    const int fdHere = LayerOpenFolder(u".");
    ASSERT_GE(fdHere, 0);
    std::vector<std::string> skipped;
    for (const auto& c : kCases)
    {
        if (c.bNeedsOthers && !bOthers)
        {
            skipped.push_back(c.pszWhat);
            continue;
        }
        // By path, and by name in the folder above held open.
        for (size_t k = 0; k < 2 * std::size(kPlaces); ++k)
        {
            const size_t i = k % std::size(kPlaces);
            const bool bAt = k >= std::size(kPlaces);
            if (bAt && std::strchr(c.pszPath, '\\'))
                continue;
            SCOPED_TRACE(std::string(c.pszWhat) + ", as " + kPlaces[i].pszPlace +
                         (bAt ? ", in a folder held open" : ""));
            std::system("rm -rf game folder above");
            c.plant();
            struct stat before, target;
            const bool bThere = lstat("game", &before) == 0, bTarget = stat("game", &target) == 0;
            const std::string strBefore = Look();
            SetLastError(ERROR_SUCCESS);
            SOwnFolder own;
            const std::u16string strPath = Utf8ToUtf16(c.pszPath);
            const DWORD dwFlags = kPlaces[i].dwFlags | OWN_FOLDER_KEEP_OPEN;
            const BOOL bTaken = bAt ? LayerTakeOwnFolderAt(fdHere, strPath.c_str(), dwFlags, &own)
                                    : LayerTakeOwnFolder(strPath.c_str(), dwFlags, &own);
            EXPECT_EQ(own.eResult, c.eResult[i]);
            EXPECT_EQ(bTaken, c.eResult[i] == E::Taken);
            EXPECT_EQ(GetLastError(), ErrorOf(c.eResult[i]));
            if (bThere)
            {
                EXPECT_EQ(own.modeFound, before.st_mode);
            }
            struct stat st;
            if (bTaken)
            {
                EXPECT_EQ(own.bMade, !bThere);
                ASSERT_EQ(stat("game", &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0700u);
                EXPECT_EQ(own.bTightened, bTarget && (target.st_mode & 077) != 0);
                // The folder handed back is the one taken.
                struct stat held;
                ASSERT_GE(own.fd, 0);
                ASSERT_EQ(fstat(own.fd, &held), 0);
                EXPECT_EQ(held.st_ino, st.st_ino);
                close(own.fd);
            }
            else
            {
                EXPECT_EQ(own.fd, -1);
                EXPECT_FALSE(own.bMade || own.bTightened);
                EXPECT_EQ(Look(), strBefore) << "what stood there was changed";
            }
        }
    }
    close(fdHere);
    if (!skipped.empty())
        RUN_AS_ROOT("another user's folders can only be made as root, for a user id of no account");
}

// The calls on a folder held open act on the folder opened: another user who may write in the folder above renames
// it away and puts another folder at its name, and the files made, moved and deleted through it still go into the
// folder opened, the folder taken through it included, with nothing in the one that took its name. Names that lead
// out of the folder are refused.
TEST_F(FilesTest, CallsInAFolderHeldOpenActOnTheFolderOpened)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LayerOpenFolder(u"missing"), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    Write("file", "a file");
    EXPECT_EQ(LayerOpenFolder(u"file"), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

    ASSERT_EQ(mkdir("saves", 0700), 0);
    const int fdFolder = LayerOpenFolder(u"saves");
    ASSERT_GE(fdFolder, 0);
    ASSERT_EQ(rename("saves", "moved"), 0);
    ASSERT_EQ(mkdir("saves", 0777), 0);
    Write("moved/game.sav", "old");
    Write("moved/stale", "x");
    const std::string strMoved = m_strDir + "/moved";

    std::vector<std::string> calls;
    LayerRecordFileCalls(&calls);
    const int fd =
        LayerOpenInFolder(fdFolder, u"game.sav.new", _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    _close(fd);
    EXPECT_TRUE(
        LayerMoveInFolder(fdFolder, u"game.sav.new", u"game.sav", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_TRUE(LayerMoveInFolder(fdFolder, u"game.sav", u"kept.sav", 0));
    EXPECT_FALSE(LayerMoveInFolder(fdFolder, u"stale", u"kept.sav", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(LayerDeleteInFolder(fdFolder, u"stale"));
    SOwnFolder own;
    EXPECT_TRUE(LayerTakeOwnFolderAt(fdFolder, u"inner", OWN_FOLDER_MAKE | OWN_FOLDER_KEEP_OPEN, &own));
    LayerRecordFileCalls(nullptr);
    const std::vector<std::string> expected = {
        "openat " + strMoved + " game.sav.new",
        "fsyncat " + strMoved + " game.sav.new",
        "renameat " + strMoved + " game.sav.new game.sav",
        "fsyncat " + strMoved + " .",
        "linkat " + strMoved + " game.sav kept.sav",
        "unlinkat " + strMoved + " game.sav",
        "unlinkat " + strMoved + " stale",
        "mkdirat " + strMoved + " inner",
    };
    EXPECT_EQ(calls, expected);
    FILE* f = std::fopen("moved/kept.sav", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "new");
    struct stat inner, held;
    ASSERT_EQ(stat("moved/inner", &inner), 0);
    ASSERT_EQ(fstat(own.fd, &held), 0);
    EXPECT_EQ(held.st_ino, inner.st_ino);
    close(own.fd);
    EXPECT_EQ(std::system("test -z \"$(ls -A saves)\""), 0) << "the folder at the name got a file";

    // Only an entry of the folder itself is named: nothing leads out of it.
    for (const char16_t* pszName : {u"../file", u"inner/x", u"inner\\x", u"..", u".", u""})
    {
        SCOPED_TRACE(Utf16ToUtf8(pszName));
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LayerOpenInFolder(fdFolder, pszName, _O_RDONLY, 0), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_FALSE(LayerDeleteInFolder(fdFolder, pszName));
        EXPECT_FALSE(LayerMoveInFolder(fdFolder, u"kept.sav", pszName, MOVEFILE_REPLACE_EXISTING));
        EXPECT_FALSE(LayerTakeOwnFolderAt(fdFolder, pszName, OWN_FOLDER_MAKE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(LayerOpenInFolder(-1, u"kept.sav", _O_RDONLY, 0), -1);
    close(fdFolder);
    f = std::fopen("file", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "a file");
    f = std::fopen("moved/kept.sav", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f), "new");
}

// A file that another user made first where others may make files (a log in a folder open to all, say) is opened
// for reading only: opened for writing, appending or emptying it is refused with its own reason and left as it
// was, by path or in a folder held open. Another user's file is made by root for a user id of no account.
TEST_F(FilesTest, AnotherUsersFileIsNotOpenedForWriting)
{
    RUN_AS_ROOT("another user's file can only be made as root, for a user id of no account");
    Write("theirs.log", "their lines\n");
    ASSERT_EQ(chmod("theirs.log", 0666), 0);
    ASSERT_EQ(chown("theirs.log", UnusedUid(), UnusedUid()), 0);
    const int fdFolder = LayerOpenFolder(u".");
    ASSERT_GE(fdFolder, 0);
    const struct
    {
        const char* pszWhat;
        int iFlags;
        DWORD dwError;
    } kCases[] = {
        {"read", _O_RDONLY | _O_BINARY, ERROR_SUCCESS},
        {"appended to", _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY, ERROR_LAYER_FOREIGN_FILE},
        {"written over", _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, ERROR_LAYER_FOREIGN_FILE},
        {"read and written", _O_RDWR | _O_BINARY, ERROR_LAYER_FOREIGN_FILE},
    };
    for (const auto& c : kCases)
    {
        for (const bool bInFolder : {false, true})
        {
            SCOPED_TRACE(std::string(c.pszWhat) + (bInFolder ? ", in a folder held open" : ", by path"));
            SetLastError(ERROR_SUCCESS);
            const int fd = bInFolder ? LayerOpenInFolder(fdFolder, u"theirs.log", c.iFlags, _S_IREAD | _S_IWRITE)
                                     : _wsopen(u"theirs.log", c.iFlags, _S_IREAD | _S_IWRITE);
            EXPECT_EQ(fd >= 0, c.dwError == ERROR_SUCCESS);
            EXPECT_EQ(GetLastError(), c.dwError);
            if (fd >= 0)
                _close(fd);
            FILE* f = std::fopen("theirs.log", "rb");
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(Read(f), "their lines\n");
        }
    }
    close(fdFolder);
}

// A writer's temporary file has a name of its own: two names for the same file differ, and name the process. What a
// writer left behind (it ended before its move) goes at the next naming, once no open file holds it and it was last
// written a minute ago; a live writer's file (held open, or just made), other files' and other names stay.
TEST_F(FilesTest, TemporaryNamesAreTheWritersOwnAndLeftoversGo)
{
    const int fdFolder = LayerOpenFolder(u".");
    ASSERT_GE(fdFolder, 0);
    WCHAR szFirst[MAX_PATH], szSecond[MAX_PATH];
    ASSERT_TRUE(LayerNameTemporaryFile(fdFolder, u"game.sav", szFirst, MAX_PATH));
    ASSERT_TRUE(LayerNameTemporaryFile(fdFolder, u"game.sav", szSecond, MAX_PATH));
    const std::string strFirst = Utf16ToUtf8(szFirst), strSecond = Utf16ToUtf8(szSecond);
    const std::string strPrefix = "game.sav." + std::to_string(getpid()) + "-";
    EXPECT_EQ(strFirst.rfind(strPrefix, 0), 0u) << strFirst;
    EXPECT_EQ(strSecond.rfind(strPrefix, 0), 0u) << strSecond;
    EXPECT_NE(strFirst, strSecond);
    EXPECT_EQ(strFirst.substr(strFirst.size() - 4), ".tmp");
    EXPECT_FALSE(LayerNameTemporaryFile(fdFolder, u"game.sav", szFirst, 10));
    EXPECT_FALSE(LayerNameTemporaryFile(fdFolder, u"../game.sav", szFirst, MAX_PATH));

    const struct
    {
        const char* pszName;
        bool bOld;  // last written an hour ago
        bool bHeld; // made and held open by a writer
        bool bGoes;
    } kFiles[] = {
        {"game.sav.1-1.tmp", true, false, true},          {"game.sav.2-7.tmp", true, true, false},
        {"game.sav.3-1.tmp", false, false, false},        {"other.sav.4-1.tmp", true, false, false},
        {"game.sav.damaged.5-1.tmp", true, false, false}, {"game.sav.tmp", true, false, false},
        {"game.sav.6.tmp", true, false, false},           {"game.sav", true, false, false},
    };
    std::vector<int> held;
    for (const auto& file : kFiles)
    {
        const int fd = LayerOpenInFolder(fdFolder, Utf8ToUtf16(file.pszName).c_str(),
                                         _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        ASSERT_GE(fd, 0) << file.pszName;
        if (file.bOld)
        {
            const struct timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(futimens(fd, times), 0);
        }
        if (file.bHeld)
            held.push_back(fd);
        else
            _close(fd);
    }
    ASSERT_TRUE(LayerNameTemporaryFile(fdFolder, u"game.sav", szFirst, MAX_PATH));
    for (const auto& file : kFiles)
    {
        struct stat st;
        EXPECT_EQ(lstat(file.pszName, &st) != 0, file.bGoes) << file.pszName;
    }
    for (const int fd : held)
        _close(fd);
    close(fdFolder);
}

// Another user can change the user data folder, or a folder above it up to the user's home (or, where it is not
// in the home, up to the root): it is theirs, or others, or a group besides the user's own, may write in it without
// the sticky bit. The nearest is found, with its path and why. Another user's folders and groups are made by root
// for a user id of no account.
TEST_F(FilesTest, FoldersOthersCanChangeAreFoundUpToTheHome)
{
    const uid_t uidOther = UnusedUid();
    const bool bRoot = geteuid() == 0;
    const std::string strHome = m_strDir + "/home", strData = strHome + "/data";
    const struct
    {
        const char* pszWhat;
        const char* pszFolder; // below the scratch folder; changed as the case says
        mode_t mode;
        int iOwner;           // 0: the user's, 1: another user's
        int iGroup;           // 0: as made, 1: root's own (named after root, no members), 2: of no account
        const char* pszHome;  // HOME, below the scratch folder
        const char* pszFound; // below the scratch folder; null: none found
        bool bOtherOwner;
    } kCases[] = {
        {"all the user's, closed to others", "/home/data", 0755, 0, 0, "/home", nullptr, false},
        {"the data folder open to all", "/home/data", 0777, 0, 0, "/home", "/home/data", false},
        {"the data folder open to all with the sticky bit", "/home/data", 01777, 0, 0, "/home", nullptr, false},
        {"the data folder another user's", "/home/data", 0755, 1, 0, "/home", "/home/data", true},
        {"the data folder written by root's own group", "/home/data", 0775, 0, 1, "/home", nullptr, false},
        {"the data folder written by another group", "/home/data", 0775, 0, 2, "/home", "/home/data", false},
        {"the home open to all", "/home", 0777, 0, 0, "/home", "/home", false},
        {"the home another user's", "/home", 0755, 1, 0, "/home", "/home", true},
        {"a folder above the home open to all", "", 0777, 0, 0, "/home", nullptr, false},
        {"a folder above the data folder open to all, outside the home", "", 0777, 0, 0, "/elsewhere", "", false},
    };
    // HOME is put back however the test ends.
    struct SHomeBack
    {
        bool bHad = std::getenv("HOME") != nullptr;
        std::string str = bHad ? std::getenv("HOME") : "";
        ~SHomeBack() { bHad ? setenv("HOME", str.c_str(), 1) : unsetenv("HOME"); }
    } homeBack;
    std::vector<std::string> skipped;
    for (const auto& c : kCases)
    {
        if ((c.iOwner || c.iGroup) && !bRoot)
        {
            skipped.push_back(c.pszWhat);
            continue;
        }
        SCOPED_TRACE(c.pszWhat);
        std::system(("rm -rf '" + strHome + "'").c_str());
        ASSERT_EQ(mkdir(strHome.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(strData.c_str(), 0755), 0);
        ASSERT_EQ(chmod(m_strDir.c_str(), 0700), 0);
        const std::string strChanged = m_strDir + c.pszFolder;
        if (c.iOwner || c.iGroup)
        {
            ASSERT_EQ(chown(strChanged.c_str(), c.iOwner ? uidOther : static_cast<uid_t>(-1),
                            c.iGroup == 1   ? 0
                            : c.iGroup == 2 ? uidOther
                                            : static_cast<gid_t>(-1)),
                      0);
        }
        ASSERT_EQ(chmod(strChanged.c_str(), c.mode), 0);
        setenv("HOME", (m_strDir + c.pszHome).c_str(), 1);
        const int fd = LayerOpenFolder(Utf8ToUtf16(strData).c_str());
        ASSERT_GE(fd, 0);
        SFolderOthersCanChange found;
        const BOOL bFound = LayerFindFolderOthersCanChange(fd, &found);
        close(fd);
        EXPECT_EQ(bFound, c.pszFound != nullptr);
        if (c.pszFound)
        {
            EXPECT_EQ(Utf16ToUtf8(found.szPath), m_strDir + c.pszFound);
            EXPECT_EQ(found.bOtherOwner, c.bOtherOwner);
            EXPECT_EQ(found.mode & 07777, c.mode);
        }
    }
    ASSERT_EQ(chmod(m_strDir.c_str(), 0700), 0);
    if (!skipped.empty())
        RUN_AS_ROOT("another user's folders and groups can only be given as root");
}

// APPDATA, else the XDG data home, else ~/.local/share; the fallback folder is made for its owner when missing.
TEST_F(FilesTest, UserFoldersFallBackToXdgThenHomeAndAreMade)
{
    const char* const pszNames[5] = {"APPDATA", "LOCALAPPDATA", "XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"};
    std::string strOld[5];
    bool bHad[5];
    for (int i = 0; i < 5; ++i)
    {
        const char* psz = std::getenv(pszNames[i]);
        bHad[i] = psz != nullptr;
        strOld[i] = psz ? psz : "";
    }
    // The roaming data (saves) and the local data (the log): each a folder of XDG's.
    const struct
    {
        const char16_t* pszName;
        const char* pszXdgName;
        const char* pszBelowHome;
    } folders[] = {
        {u"APPDATA", "XDG_DATA_HOME", "/.local/share"},
        {u"LOCALAPPDATA", "XDG_STATE_HOME", "/.local/state"},
    };
    for (const auto& folder : folders)
    {
        const std::string strName = Utf16ToUtf8(folder.pszName);
        SCOPED_TRACE(strName);
        const std::string strHome = m_strDir + "/home-" + strName, strBelow = strHome + folder.pszBelowHome;
        WCHAR sz[MAX_PATH];
        const std::string strNamed = m_strDir + "/named-" + strName;
        setenv(strName.c_str(), strNamed.c_str(), 1);
        EXPECT_EQ(GetEnvironmentVariableW(folder.pszName, sz, MAX_PATH), strNamed.size());
        EXPECT_EQ(std::u16string(sz), Utf8ToUtf16(strNamed));
        // A short buffer gets nothing and learns the size it needs.
        EXPECT_EQ(GetEnvironmentVariableW(folder.pszName, sz, 5), strNamed.size() + 1);
        struct stat st;
        EXPECT_NE(stat(strNamed.c_str(), &st), 0) << "a folder the user named is the user's to make";

        unsetenv(strName.c_str());
        const std::string strXdg = m_strDir + "/xdg-" + strName;
        const struct
        {
            const char* pszXdg;
            std::string strValue;
            std::vector<std::string> made;
        } rows[] = {
            {"/folder", strXdg + "/folder", {strXdg, strXdg + "/folder"}},
            {nullptr, strBelow, {strHome + "/.local", strBelow}},
            {"", strBelow, {}},             // an empty XDG_..._HOME counts as unset; the folder is there
            {"xdg/relative", strBelow, {}}, // a relative one is not valid: nothing is made for it
        };
        ASSERT_EQ(mkdir(strHome.c_str(), 0700), 0);
        ASSERT_EQ(chmod(strHome.c_str(), 0755), 0);
        setenv("HOME", strHome.c_str(), 1);
        for (const auto& row : rows)
        {
            if (row.pszXdg)
                setenv(folder.pszXdgName, *row.pszXdg == '/' ? (strXdg + row.pszXdg).c_str() : row.pszXdg, 1);
            else
                unsetenv(folder.pszXdgName);
            std::vector<std::string> calls;
            LayerRecordFileCalls(&calls);
            GetEnvironmentVariableW(folder.pszName, sz, MAX_PATH);
            LayerRecordFileCalls(nullptr);
            EXPECT_EQ(std::u16string(sz), Utf8ToUtf16(row.strValue));
            std::vector<std::string> expected;
            for (const std::string& strMade : row.made)
            {
                expected.push_back("mkdir " + strMade);
                ASSERT_EQ(stat(strMade.c_str(), &st), 0) << strMade;
                EXPECT_EQ(st.st_mode & 0777, 0700u) << strMade;
            }
            EXPECT_EQ(calls, expected) << row.strValue;
        }
        // The folder above that was there keeps its mode.
        ASSERT_EQ(stat(strHome.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }

    WCHAR sz[MAX_PATH];
    EXPECT_EQ(GetEnvironmentVariableW(u"BRANNOC_NO_SUCH_VARIABLE", sz, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    for (int i = 0; i < 5; ++i)
    {
        if (bHad[i])
            setenv(pszNames[i], strOld[i].c_str(), 1);
        else
            unsetenv(pszNames[i]);
    }
}

namespace
{
// Role "data-folder": finds the data folder from its working folder and prints where it is and what its
// "marker.txt" holds, read through the program's relative path ("-" when it cannot be opened).
int RunDataFolderRole()
{
    const DWORD dwWhere = LayerFindDataFolder(u"Data_full_Win32\\");
    char szMarker[32] = "-";
    if (FILE* f = _wfopen(u"Data_full_Win32\\marker.txt", u"rb"))
    {
        szMarker[std::fread(szMarker, 1, sizeof(szMarker) - 1, f)] = 0;
        std::fclose(f);
    }
    std::printf("%u %s\n", static_cast<unsigned>(dwWhere), szMarker);
    std::fflush(stdout);
    return 0;
}
const int s_iDataFolderRole = RunChildRole("data-folder", RunDataFolderRole);
} // namespace

TEST_F(FilesTest, TheDataFolderIsTheWorkingFoldersThenTheProgramsThenItsPrefixs)
{
    // This test's program, linked into a prefix of the test's own as the installed program lies in its prefix.
    const std::string strBin = m_strDir + "/prefix/bin", strWork = m_strDir + "/work";
    const std::string strProgram = strBin + "/tests_platform";
    ASSERT_EQ(std::system(("mkdir -p '" + strBin + "' '" + strWork + "'").c_str()), 0);
    char szSelf[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1), 0);
    if (link(szSelf, strProgram.c_str()) != 0)
    {
        ASSERT_EQ(std::system(("cp '" + std::string(szSelf) + "' '" + strProgram + "'").c_str()), 0);
    }
    const struct
    {
        const char* pszName;
        std::string strFolder;
    } places[] = {
        {"work", strWork},
        {"program", strBin},
        {"prefix", strBin + "/" BRANNOC_DATA_FROM_PROGRAM},
    };
    const struct
    {
        const char* pszCase;
        std::vector<std::string> holders; // the places that hold a data folder (with a marker of their name)
        bool bFileInWork;                 // a file of the folder's name in the working folder
        const char* pszSeen;
    } cases[] = {
        {"everywhere", {"work", "program", "prefix"}, false, "1 work"},
        {"beside the program and in its prefix", {"program", "prefix"}, false, "2 program"},
        {"in the prefix alone", {"prefix"}, false, "3 prefix"},
        {"a file of its name in the working folder", {"prefix"}, true, "3 prefix"},
        {"nowhere", {}, false, "0 -"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        for (const auto& place : places)
        {
            const std::string strData = place.strFolder + "/Data_full_Win32";
            ASSERT_EQ(std::system(("rm -rf '" + strData + "'").c_str()), 0);
            if (std::find(c.holders.begin(), c.holders.end(), place.pszName) == c.holders.end())
                continue;
            ASSERT_EQ(std::system(("mkdir -p '" + strData + "'").c_str()), 0);
            Write((strData + "/marker.txt").c_str(), place.pszName);
        }
        if (c.bFileInWork)
            Write((strWork + "/Data_full_Win32").c_str(), "not a folder");
        ASSERT_EQ(chdir(strWork.c_str()), 0);
        SChildProcess child;
        const bool bStarted = StartChildProcess("data-folder", &child, strProgram);
        ASSERT_EQ(chdir(m_strDir.c_str()), 0);
        ASSERT_TRUE(bStarted);
        std::string strLine;
        EXPECT_TRUE(ReadChildLine(&child, &strLine));
        EXPECT_EQ(strLine, c.pszSeen);
        StopChildProcess(&child);
    }
}
