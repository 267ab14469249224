// The options file and "prefetch.params": what the world keeps of each field, damaged and older files, the
// user data folder and the links another user could plant in it, and the writer's round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/FileStream.h"
#include "engine/core/Text.h"
#include "engine/services/BrightnessManager.h"
#include "engine/services/StringsManager.h"
#include "game/OptionsFile.h"
#include "game/WorldFixture.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"
#include "support/BufferStream.h"
#include "support/AsRoot.h"
#include "support/MustRun.h"
#include "support/UnusedUser.h"

using namespace world_test;
using fixtures::CBufferStream;
namespace fs = std::filesystem;

namespace
{
// A world that is only constructed, in a working folder of its own with a user folder.
class OptionsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pWorld = std::make_unique<CTestGameWorld>(&m_stage); }
    void TearDown() override { m_pWorld.reset(); }
    // The managed world deletes the brightness manager only in its unload, which these worlds do not run.
    static void DropBrightness(CTestGameWorld* w)
    {
        delete w->m_pBrightnessManager;
        w->m_pBrightnessManager = nullptr;
    }
    std::string OptionsPath() const { return m_folder.UserFile("options.sav"); }
    static SOptionsFields Fields()
    {
        SOptionsFields f = {};
        f.bFullscreen = 1;
        f.iLanguage = 1;
        f.byProfile = 2;
        f.fMusicVolume = 0.25f;
        f.fSoundVolume = 0.75f;
        f.byBrightness = 140;
        CopyString(f.szProfileNames[0], PROFILE_NAME_UNITS, u"Ada");
        f.bAccount = 1;
        CopyString(f.szLogin, LOGIN_UNITS, u"player");
        CopyString(f.szPassword, PASSWORD_UNITS, u"secret");
        CopyString(f.szEmail, EMAIL_UNITS, u"player@example.org");
        return f;
    }
    static std::vector<BYTE> FileOf(const SOptionsFields& f)
    {
        CBufferStream stream;
        EXPECT_TRUE(WriteOptionsFields(&stream, f));
        return stream.Bytes();
    }
    void Write(const std::string& strPath, const std::vector<BYTE>& bytes)
    {
        fs::create_directories(fs::path(strPath).parent_path());
        std::ofstream(strPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A fresh world that reads the options file.
    HRESULT Load()
    {
        m_pWorld = std::make_unique<CTestGameWorld>(&m_stage);
        return m_pWorld->LoadOptions(u"Brannoc");
    }
    SGameData* D() { return m_pWorld->GameData(); }
    static std::vector<BYTE> ReadBytes(const std::string& strPath)
    {
        std::ifstream in(strPath, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The permission bits of what stands at the path (a link's own are not looked at: 0 for a link).
    static unsigned FileMode(const std::string& strPath)
    {
        struct stat st;
        return lstat(strPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) ? st.st_mode & 07777 : 0;
    }

    CScratchFolder m_folder{true};
    const std::string& m_strDir = m_folder.m_strDir;
    SStage m_stage;
    std::unique_ptr<CTestGameWorld> m_pWorld;
};
} // namespace

TEST_F(OptionsTest, ReadValuesAreClampedAndTheProfileNamesASlot)
{
    const struct
    {
        INT iLanguage;
        FLOAT fMusic, fSound;
        BYTE byProfile;
        INT iLanguageKept;
        FLOAT fMusicKept, fSoundKept;
        BYTE byProfileKept;
    } rows[] = {
        {14, 1.5f, -0.2f, 2, 11, 1.0f, 0.0f, 2},
        {-3, 0.5f, 1.0f, 3, 0, 0.5f, 1.0f, 0}, // 3 names no slot: the first
        {5, NAN, 0.0f, 200, 5, 0.0f, 0.0f, 0},
    };
    for (const auto& row : rows)
    {
        SOptionsFields f = Fields();
        f.iLanguage = row.iLanguage;
        f.fMusicVolume = row.fMusic;
        f.fSoundVolume = row.fSound;
        f.byProfile = row.byProfile;
        Write(OptionsPath(), FileOf(f));
        ASSERT_EQ(Load(), RESULT_OK);
        EXPECT_EQ(m_pWorld->m_iOptionsLanguage, row.iLanguageKept);
        EXPECT_EQ(m_pWorld->m_fMusicVolume, row.fMusicKept);
        EXPECT_EQ(m_pWorld->m_fSoundVolume, row.fSoundKept);
        EXPECT_EQ(D()->m_byProfile, row.byProfileKept);
        EXPECT_EQ(m_pWorld->m_pSharedInfos->m_bFullscreen, 1);
        EXPECT_EQ(m_pWorld->m_wBrightness, 140);
    }
}

// What SaveOptions writes reads back whole, the account strings scrambled in the file; the file is its
// owner's alone.
TEST_F(OptionsTest, SavedOptionsReadBackAndTheAccountIsScrambled)
{
    CTestGameWorld* w = m_pWorld.get();
    ASSERT_EQ(w->LoadOptions(u"Brannoc"), RESULT_FAILED); // no file yet: the defaults
    EXPECT_EQ(w->m_iOptionsLanguage, WORLD_NO_LANGUAGE);
    EXPECT_EQ(w->m_wBrightness, -1);
    w->m_pStringsManager = new CStringsManager(w->m_pSharedInfos);
    w->m_pStringsManager->m_iLanguage = 1;
    w->m_pBrightnessManager = new CBrightnessManager(w->m_pSharedInfos);
    w->m_pBrightnessManager->m_wBrightness = 0x1A5; // the low 8 bits are stored
    w->m_pSharedInfos->m_bFullscreen = 1;
    SGameData* d = w->GameData();
    d->m_byProfile = 1;
    // A login of exactly 12 units has no terminator in its field; a name of 32 units loses its last one.
    CopyString(d->m_szLogin, LOGIN_UNITS, u"abcdefghijkl");
    CopyString(d->m_szPassword, PASSWORD_UNITS, u"pass");
    CopyString(d->m_szEmail, EMAIL_UNITS, u"a@example.org");
    d->m_bAccount = 1;
    for (DWORD i = 0; i < PROFILE_NAME_UNITS; ++i)
        d->m_szProfileNames[2][i] = u'A' + static_cast<WCHAR>(i % 26);
    const HRESULT hrSaved = w->SaveOptions();
    DropBrightness(w);
    ASSERT_EQ(hrSaved, RESULT_OK);

    struct stat st;
    ASSERT_EQ(stat(OptionsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(OptionsPath(), std::ios::binary);
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 2u + 1 + 1 + 4 + 1 + 4 + 4 + 1 + 3 * 65 + 1 + 24 + 24 + 64);
    EXPECT_EQ(bytes[3], 1);     // fullscreen
    EXPECT_EQ(bytes[8], 1);     // profile
    EXPECT_EQ(bytes[17], 0xA5); // brightness
    const size_t iLogin = 18 + 3 * 65 + 1;
    EXPECT_EQ(bytes[iLogin], static_cast<BYTE>(~u'a' & 0xFF));
    EXPECT_EQ(bytes[iLogin + 1], static_cast<BYTE>((~u'a' >> 8) & 0xFF));
    for (BYTE b : std::vector<BYTE>(bytes.begin() + 9, bytes.begin() + 17))
        EXPECT_TRUE(b == 0 || b == 0x80 || b == 0x3F); // the volumes 1.0 without an audio engine

    ASSERT_EQ(Load(), RESULT_OK);
    EXPECT_EQ(std::u16string(D()->m_szLogin), u"abcdefghijkl");
    EXPECT_EQ(std::u16string(D()->m_szPassword), u"pass");
    EXPECT_EQ(std::u16string(D()->m_szEmail), u"a@example.org");
    EXPECT_EQ(std::u16string(D()->m_szProfileNames[2]).size(), PROFILE_NAME_UNITS - 1);
    EXPECT_EQ(D()->m_bAccount, 1);
    EXPECT_EQ(D()->m_byProfile, 1);
    EXPECT_EQ(m_pWorld->m_iOptionsLanguage, 1);
    EXPECT_EQ(m_pWorld->m_fMusicVolume, 1.0f);
    EXPECT_EQ(m_pWorld->m_wBrightness, 0xA5);
}

// A damaged file keeps what was read before the damage; a wrong version or format keeps nothing.
// Account fields read back are held to the entry pages' sets and lengths: one that breaks them (a query key, a
// character no page takes) is cleared with the account flag; the other fields and options stay.
TEST_F(OptionsTest, AnAccountFieldOutsideItsEntryRulesReadsAsNoAccount)
{
    const struct
    {
        const WCHAR* pszLogin;
        const WCHAR* pszPassword;
        const WCHAR* pszEmail;
        const WCHAR* pszLoginKept;
        const WCHAR* pszPasswordKept;
        const WCHAR* pszEmailKept;
        BYTE bAccountKept;
    } rows[] = {
        {u"&x=1", u"secret", u"p@example.org", u"", u"secret", u"p@example.org", 0},
        {u"player", u"se=cret", u"p@example.org", u"player", u"", u"p@example.org", 0},
        {u"player", u"secret", u"p@ex.org#top", u"player", u"secret", u"", 0},
        {u"pl?yer", u"s&cret", u"p@example.org", u"", u"", u"p@example.org", 0},
        {u"pl\u00E9yer", u"secret", u"p@example.org", u"", u"secret", u"p@example.org", 0},
        // What the pages take: a blank in the password, "+" in the e-mail, fields of their whole length.
        {u"abcdefghijkl", u"pa ss 1", u"a+b@example.org", u"abcdefghijkl", u"pa ss 1", u"a+b@example.org", 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Utf16ToUtf8(row.pszLogin) + " " + Utf16ToUtf8(row.pszPassword) + " " + Utf16ToUtf8(row.pszEmail));
        SOptionsFields f = Fields();
        CopyString(f.szLogin, LOGIN_UNITS, row.pszLogin);
        CopyString(f.szPassword, PASSWORD_UNITS, row.pszPassword);
        CopyString(f.szEmail, EMAIL_UNITS, row.pszEmail);
        Write(OptionsPath(), FileOf(f));
        ASSERT_EQ(Load(), RESULT_OK);
        EXPECT_EQ(std::u16string(D()->m_szLogin), row.pszLoginKept);
        EXPECT_EQ(std::u16string(D()->m_szPassword), row.pszPasswordKept);
        EXPECT_EQ(std::u16string(D()->m_szEmail), row.pszEmailKept);
        EXPECT_EQ(D()->m_bAccount, row.bAccountKept);
        EXPECT_EQ(std::u16string(D()->m_szProfileNames[0]), u"Ada");
        EXPECT_EQ(m_pWorld->m_wBrightness, 140);
    }
}

// The file as it was is kept beside it as "NAME.damaged" for the player, and the log names the field it broke off at.
TEST_F(OptionsTest, ADamagedFileKeepsWhatWasReadBeforeTheDamageAndACopy)
{
    const std::vector<BYTE> good = FileOf(Fields());
    const struct
    {
        size_t nKeep; // bytes of the file kept
        BYTE byPatchAt;
        BYTE byPatch;
        bool bLanguage, bNames, bLogin;
        const char* pszField; // where the read broke off
    } rows[] = {
        {good.size(), 0, 13, false, false, false, "1 (version)"},      // version 13
        {good.size(), 2, 3, false, false, false, "2 (format)"},        // format byte 3
        {8, 0, 12, true, false, false, "5 (profile)"},                 // cut after the language
        {good.size(), 18, 1, true, false, false, "9 (profile_names)"}, // a name's format byte other than 2
        {220, 0, 12, true, true, false, "11 (login)"},                 // cut inside the login
        {good.size() - 1, 0, 12, true, true, true, "13 (email)"},      // cut inside the e-mail
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.nKeep);
        std::vector<BYTE> bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(row.nKeep));
        bytes[row.byPatchAt] = row.byPatch;
        Write(OptionsPath(), bytes);
        fs::remove(OptionsPath() + ".damaged");
        testing::internal::CaptureStderr();
        EXPECT_EQ(Load(), RESULT_FAILED);
        const std::string strLog = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m_pWorld->m_iOptionsLanguage, row.bLanguage ? 1 : WORLD_NO_LANGUAGE);
        EXPECT_EQ(std::u16string(D()->m_szProfileNames[0]), row.bNames ? u"Ada" : u"");
        EXPECT_EQ(std::u16string(D()->m_szLogin), row.bLogin ? u"player" : u"");
        EXPECT_EQ(D()->m_szEmail[0], 0);
        EXPECT_TRUE(ReadBytes(OptionsPath() + ".damaged") == bytes);
        EXPECT_EQ(FileMode(OptionsPath() + ".damaged"), 0600u);
        EXPECT_NE(strLog.find("# CHiddenObjectsWorld::LoadOptions: the options file \"" + OptionsPath() +
                              "\" cannot be read from its field " + row.pszField + " on: a copy is kept as \"" +
                              OptionsPath() + ".damaged\""),
                  std::string::npos)
            << strLog;
    }
}

// Another user who could enter the game's folders (the player's own, left open to all) planted links where the
// game's files go and at other cases of their names, leading to a file of the player's outside the game: nothing is
// written or read through them, what the game writes there is a regular file of its own, and the folders are closed
// to others again before anything goes into them.
TEST_F(OptionsTest, LinksPlantedInAnOpenGameFolderLeadNowhere)
{
    const std::string strFolder = m_strDir + "/user/Kivlander/Brannoc/";
    const std::string strOutside = m_strDir + "/outside";
    const std::string strSave = m_folder.UserFile("profile_normal_full_0.sav");
    // The player's file is an options file of another language, so that a read through a link would show.
    SOptionsFields outside = Fields();
    outside.iLanguage = 4;
    const std::vector<BYTE> outsideBytes = FileOf(outside);
    auto SaveOptions = [this]()
    {
        CTestGameWorld* w = m_pWorld.get();
        w->m_pStringsManager = new CStringsManager(w->m_pSharedInfos);
        w->m_pBrightnessManager = new CBrightnessManager(w->m_pSharedInfos);
        EXPECT_EQ(w->SaveOptions(), RESULT_OK);
        DropBrightness(w);
    };
    auto ReadSave = [this]() { EXPECT_EQ(m_pWorld->LoadProfileFile(GAME_MODE_NORMAL, 0, 0), RESULT_FAILED); };
    const struct
    {
        const char* pszWhat;
        std::vector<std::string> links; // in the game folder, leading to the player's file ("#": the writer's next)
        std::vector<BYTE> save;         // a damaged save there first (not empty)
        std::function<void()> play;
        std::string strWritten; // a file the game writes there; empty for none
        std::string strLogged;  // what the log says of it
    } kCases[] = {
        {"the options' temporary file, in other cases",
         {"Brannoc.v2.options.sav.#.tmp", "BRANNOC.V2.OPTIONS.SAV.#.TMP", "brannoc.v2.options.sav.tmp"},
         {},
         SaveOptions,
         OptionsPath(),
         ""},
        {"the options file",
         {"Brannoc.v2.options.sav"},
         {},
         SaveOptions,
         OptionsPath(),
         "# CHiddenObjectsWorld: \"" + OptionsPath() + "\" is not read: it is not a regular file (a link, say)\n"},
        {"a save",
         {"Brannoc.v2.profile_normal_full_0.sav"},
         {},
         ReadSave,
         "",
         "# CHiddenObjectsWorld: \"" + strSave + "\" is not read: it is not a regular file (a link, say)\n"},
        {"the damaged copy's temporary file, in other cases",
         {"Brannoc.v2.profile_normal_full_0.sav.damaged.#.tmp", "BRANNOC.V2.PROFILE_NORMAL_FULL_0.SAV.DAMAGED.#.TMP"},
         {'d', 'a', 'm', 'a', 'g', 'e', 'd'},
         ReadSave,
         strSave + ".damaged",
         "a copy is kept as \"" + strSave + ".damaged\""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        fs::remove_all(m_strDir + "/user/Kivlander");
        fs::create_directories(strFolder);
        for (const std::string& strOpen : {m_strDir + "/user/Kivlander", strFolder})
            fs::permissions(strOpen, fs::perms::all);
        Write(strOutside, outsideBytes);
        fs::permissions(strOutside, fs::perms::owner_read | fs::perms::owner_write);
        // The name a writer takes next is this process's, with the count after the last one named.
        const int fdHere = LayerOpenFolder(u".");
        WCHAR szProbe[MAX_PATH] = {};
        ASSERT_TRUE(LayerNameTemporaryFile(fdHere, u"probe", szProbe, MAX_PATH));
        _close(fdHere);
        const std::string strProbe = Utf16ToUtf8(szProbe);
        const std::string strWriter = strProbe.substr(6, strProbe.rfind('-') - 5) +
                                      std::to_string(std::stoul(strProbe.substr(strProbe.rfind('-') + 1)) + 1);
        for (std::string strLink : c.links)
        {
            if (strLink.find('#') != std::string::npos)
                strLink.replace(strLink.find('#'), 1, strWriter);
            fs::create_symlink(strOutside, strFolder + strLink);
        }
        if (!c.save.empty())
            Write(strSave, c.save);
        // As every start does, the options are read first.
        testing::internal::CaptureStderr();
        Load();
        c.play();
        const std::string strLog = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(ReadBytes(strOutside) == outsideBytes) << "the player's file was written";
        EXPECT_NE(m_pWorld->m_iOptionsLanguage, outside.iLanguage) << "the options were read through a link";
        EXPECT_FALSE(fs::exists(strSave + ".damaged") && ReadBytes(strSave + ".damaged") == outsideBytes)
            << "the player's file was copied";
        if (!c.strWritten.empty())
        {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.strWritten)));
            EXPECT_EQ(FileMode(c.strWritten), 0600u);
        }
        for (const std::string& strClosed : {m_strDir + "/user/Kivlander", strFolder})
            EXPECT_EQ(FileMode(strClosed), 0700u) << strClosed;
        EXPECT_NE(strLog.find(c.strLogged), std::string::npos) << strLog;
    }
}

namespace
{
// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string& strFolder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(strFolder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

// The user data folder is open to all, so another user renames the game's folders away after the check, before the
// file is made or while it is written, and may put folders of their own at those names: the save still succeeds,
// into the folder that the check took, and nothing goes into the other user's folders. The log says once that others
// can change the user data folder. Where the machine allows it the other user is a process of a user id of no
// account, started by root.
TEST_F(OptionsTest, ASaveGoesIntoTheFolderItsCheckTookWhateverTakesItsName)
{
    const bool bOtherUser = geteuid() == 0;
    const std::string strShared = m_strDir + "/shared";
    const std::string strGame = strShared + "/Kivlander", strAway = strShared + "/Kivlander.away";
    const std::string strTheirs = strGame + "/Brannoc";
    ASSERT_TRUE(fs::create_directory(strShared));
    fs::permissions(strShared, fs::perms::all);
    // The other user passes through the test's folder to the shared one.
    ASSERT_EQ(chmod(m_strDir.c_str(), 0711), 0);
    setenv("APPDATA", strShared.c_str(), 1);
    const struct
    {
        const char* pszWhat;
        bool bWhileWritten; // else before the file is made
        bool bTheirs;       // the other user puts folders of their own, open to all, at the names
    } kCases[] = {
        {"renamed away before the file is made", false, false},
        {"renamed away while the file is written", true, false},
        {"swapped for another user's before the file is made", false, true},
        {"swapped for another user's while the file is written", true, true},
    };
    // What the other user does, in a process of theirs: system calls alone on names made beforehand.
    const char *pszGame = strGame.c_str(), *pszAway = strAway.c_str(), *pszTheirs = strTheirs.c_str();
    std::vector<std::string> skipped;
    for (const auto& c : kCases)
    {
        if (c.bTheirs && !bOtherUser)
        {
            skipped.push_back(c.pszWhat);
            continue;
        }
        SCOPED_TRACE(c.pszWhat);
        fs::remove_all(strGame);
        fs::remove_all(strAway);
        testing::internal::CaptureStderr();
        Load();
        WCHAR szPath[MAX_PATH];
        ASSERT_EQ(m_pWorld->GetUserFilePath(u"options.sav", 1, szPath), RESULT_OK);
        const bool bTheirs = c.bTheirs;
        auto Swap = [=]()
        {
            return rename(pszGame, pszAway) == 0 &&
                   (!bTheirs || (mkdir(pszGame, 0777) == 0 && chmod(pszGame, 0777) == 0 &&
                                 mkdir(pszTheirs, 0777) == 0 && chmod(pszTheirs, 0777) == 0));
        };
        auto SwapAsTheOtherUser = [&]() { return bOtherUser ? RunAsUnusedUser(Swap) : Swap(); };
        if (!c.bWhileWritten)
        {
            ASSERT_TRUE(SwapAsTheOtherUser());
        }
        bool bSwapped = !c.bWhileWritten;
        const HRESULT hr = m_pWorld->WriteUserFile(szPath,
                                                   [&](CStream* pStream)
                                                   {
                                                       if (!pStream->Write("opt", 1, 3))
                                                           return false;
                                                       bSwapped = bSwapped || SwapAsTheOtherUser();
                                                       return pStream->Write("ions", 1, 4);
                                                   });
        const std::string strLog = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(bSwapped);
        EXPECT_EQ(hr, RESULT_OK);
        EXPECT_TRUE(ReadBytes(strAway + "/Brannoc/Brannoc.v2.options.sav") == Bytes("options"));
        EXPECT_EQ(Entries(strAway + "/Brannoc"), std::vector<std::string>{"Brannoc.v2.options.sav"});
        if (c.bTheirs)
        {
            EXPECT_TRUE(Entries(strTheirs).empty()) << "a file went into the other user's folder";
            EXPECT_EQ(Entries(strGame), std::vector<std::string>{"Brannoc"});
        }
        else
        {
            EXPECT_FALSE(fs::exists(strGame));
        }
        const std::string strLine = "# CHiddenObjectsWorld: other users can change the folder \"" + strShared +
                                    "\", which holds the saves: others may write in it (mode 0777)\n";
        EXPECT_NE(strLog.find(strLine), std::string::npos) << strLog;
        EXPECT_EQ(strLog.find(strLine), strLog.rfind(strLine)) << strLog;
    }
    setenv("APPDATA", (m_strDir + "/user").c_str(), 1);
    if (!skipped.empty())
        RUN_AS_ROOT("a process of another user can only be started as root");
}

// Two writers of one file at once (two games of the player's quitting together; here a second world's whole save
// runs while the first one's file is written): each writes a temporary file of its own, both succeed, the last move
// gives the file, and no temporary file is left.
TEST_F(OptionsTest, TwoWritersOfOneFileBothSucceedWithTemporaryFilesOfTheirOwn)
{
    Load();
    CTestGameWorld* pFirst = m_pWorld.get();
    CTestGameWorld second(&m_stage);
    second.LoadOptions(u"Brannoc");
    WCHAR szFirst[MAX_PATH], szSecond[MAX_PATH];
    ASSERT_EQ(pFirst->GetUserFilePath(u"options.sav", 1, szFirst), RESULT_OK);
    ASSERT_EQ(second.GetUserFilePath(u"options.sav", 1, szSecond), RESULT_OK);
    std::vector<std::string> calls;
    LayerRecordFileCalls(&calls);
    HRESULT hrSecond = RESULT_FAILED;
    const HRESULT hrFirst = pFirst->WriteUserFile(
        szFirst,
        [&](CStream* pStream)
        {
            hrSecond = second.WriteUserFile(szSecond, [](CStream* p) { return p->Write("second", 1, 6); });
            return pStream->Write("first", 1, 5);
        });
    LayerRecordFileCalls(nullptr);
    EXPECT_EQ(hrFirst, RESULT_OK);
    EXPECT_EQ(hrSecond, RESULT_OK);
    EXPECT_TRUE(ReadBytes(OptionsPath()) == Bytes("first"));
    EXPECT_EQ(Entries(m_strDir + "/user/Kivlander/Brannoc"), std::vector<std::string>{"Brannoc.v2.options.sav"});
    std::vector<std::string> made;
    for (const std::string& strCall : calls)
    {
        if (strCall.rfind("openat ", 0) == 0)
            made.push_back(strCall);
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0], made[1]);
}

TEST_F(OptionsTest, AnOlderFileNameMovesToTheNewOneButNeverOverIt)
{
    const std::string strOlder = m_strDir + "/user/Kivlander/Brannoc/Brannoc.options.sav";
    Write(strOlder, FileOf(Fields()));
    ASSERT_EQ(Load(), RESULT_OK);
    EXPECT_EQ(m_pWorld->m_iOptionsLanguage, 1);
    EXPECT_TRUE(fs::exists(OptionsPath()));
    EXPECT_FALSE(fs::exists(strOlder));

    SOptionsFields older = Fields();
    older.iLanguage = 4;
    Write(strOlder, FileOf(older));
    ASSERT_EQ(Load(), RESULT_OK);
    EXPECT_EQ(m_pWorld->m_iOptionsLanguage, 1); // the newer file is read
    EXPECT_TRUE(fs::exists(strOlder));
}

// Without a user folder there is no path: nothing is read or written, and the log says so once.
TEST_F(OptionsTest, WithoutAUserFolderNothingIsReadOrWritten)
{
    setenv("APPDATA", (m_strDir + "/no/such/folder").c_str(), 1);
    CTestGameWorld* w = m_pWorld.get();
    CopyString(w->m_pSharedInfos->m_szLogPath, MAX_PATH, u"world.log");
    WCHAR szPath[MAX_PATH] = u"untouched";
    EXPECT_EQ(w->GetUserFilePath(u"options.sav", 1, szPath), RESULT_FAILED);
    EXPECT_EQ(std::u16string(szPath), u"untouched");
    EXPECT_EQ(w->LoadOptions(u"Brannoc"), RESULT_FAILED);
    w->m_pStringsManager = new CStringsManager(w->m_pSharedInfos);
    w->m_pBrightnessManager = new CBrightnessManager(w->m_pSharedInfos);
    EXPECT_EQ(w->SaveOptions(), RESULT_FAILED);
    EXPECT_EQ(w->SaveGame(0, GAME_MODE_NORMAL), RESULT_FAILED);
    EXPECT_FALSE(fs::exists(m_strDir + "/no"));
    std::ifstream log("world.log");
    const std::string strLog((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const std::string strLine = "# CHiddenObjectsWorld::GetUserFilePath failed! the user data folder \"" + m_strDir +
                                "/no/such/folder/Kivlander/";
    EXPECT_EQ(strLog.rfind(strLine), 0u) << strLog;
    // Then the options' save that failed, with the folder and the reason (this world's game cannot be saved).
    EXPECT_EQ(strLog.substr(strLog.find('\n') + 1), "# CHiddenObjectsWorld: a save into \"" + m_strDir +
                                                        "/no/such/folder/Kivlander/Brannoc/\" failed (error 3)\n");

    // With the folder but without the managers the options are not written either.
    setenv("APPDATA", (m_strDir + "/user").c_str(), 1);
    delete w->m_pStringsManager;
    w->m_pStringsManager = nullptr;
    EXPECT_EQ(w->SaveOptions(), RESULT_FAILED);
    EXPECT_FALSE(fs::exists(OptionsPath()));
    DropBrightness(w);
}

TEST_F(OptionsTest, PrefetchParamsSetTheDeveloperAndWebSwitches)
{
    const struct
    {
        std::vector<BYTE> bytes; // empty: no file
        HRESULT hr;
        BYTE bDeveloper, bWebScoring, bWebLinks, bForceCharset;
    } rows[] = {
        {{}, RESULT_FAILED, 0, 1, 1, 0},
        {{2, 1, 0, 0, 9, 1}, RESULT_OK, 1, 0, 0, 1},
        {{2, 0, 1, 0, 0, 0}, RESULT_OK, 0, 1, 0, 0},
        {{3, 1, 0, 0, 0, 1}, RESULT_OK, 0, 1, 1, 0}, // another format: opened, nothing taken
        {{2, 1, 0, 0}, RESULT_OK, 0, 1, 1, 0},       // cut: nothing taken
    };
    for (const auto& row : rows)
    {
        fs::remove("Data_full_Win32/prefetch.params");
        if (!row.bytes.empty())
            Write("Data_full_Win32/prefetch.params", row.bytes);
        m_pWorld = std::make_unique<CTestGameWorld>(&m_stage);
        m_pWorld->LoadOptions(u"Brannoc");
        EXPECT_EQ(m_pWorld->LoadPrefetchParams(), row.hr);
        EXPECT_EQ(D()->m_bDeveloperMode, row.bDeveloper);
        EXPECT_EQ(D()->m_bShowDebugText, row.bDeveloper);
        EXPECT_EQ(D()->m_bWebScoring, row.bWebScoring);
        EXPECT_EQ(D()->m_bWebLinks, row.bWebLinks);
        EXPECT_EQ(m_pWorld->m_bForceCharsetFont, row.bForceCharset);
    }
    // The writer's file is what the reader takes.
    CBufferStream stream;
    ASSERT_TRUE(WritePrefetchParams(&stream, SPrefetchParams{1, 0, 1, 0, 1}));
    EXPECT_EQ(stream.Bytes(), (std::vector<BYTE>{2, 1, 0, 1, 0, 1}));
    SPrefetchParams back = {};
    ASSERT_TRUE(ReadPrefetchParams(&stream, &back));
    EXPECT_EQ(back.bWebLinks, 1);
}
