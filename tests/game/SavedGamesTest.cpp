// The saves of the demo game, loaded headless with its real components: a damaged save tried and refused leaves
// the game in the world and the other mode's save as they were; the bonus panel opened and closed keeps the game
// left through the menus; choosing another profile keeps each profile's game in its own file. And what the
// renderer holds in a level is the same whichever title screen the game was started from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Embedded.h"
#include "engine/core/LinkedList.h"
#include "engine/core/ParamStatic.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "game/WorldFixture.h"
#include "game/hud/Hint.h"
#include "game/hud/Toolbar.h"
#include "game/scene/Level.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/Seams.h"
#include "support/BufferStream.h"
#include "support/GameProcess.h"
#include "support/TestWorld.h"
#include "support/AsRoot.h"
#include "support/MustRun.h"
#include "support/UnusedUser.h"

using fixtures::CBufferStream;
using world_test::CScratchFolder;
namespace fs = std::filesystem;

namespace
{
constexpr INT SLOT = 0;

std::vector<BYTE> ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& strPath, const std::vector<BYTE>& bytes)
{
    std::ofstream(strPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CParamStatic* BuiltInText(const char* pszName)
{
    size_t nSize = 0;
    const unsigned char* p = BrannocEmbedded(pszName, &nSize);
    return new CParamStatic(p, static_cast<DWORD>(nSize));
}

// The demo game in a scratch folder (the build's data files linked in, a user folder of its own), loaded as the
// program loads it but on the memory renderer and without a sound device. A test may quit it and start it again
// on the same user folder.
class SavedGamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strData = BuildDataFolder();
        if (!fs::exists(strData + "/Brannoc_full_Win32.pak"))
            CANNOT_RUN_TEST("the demo data was not built");
        for (const fs::directory_entry& e : fs::directory_iterator(strData))
            fs::create_symlink(e.path(), m_folder.m_strDir + "/Data_full_Win32/" + e.path().filename().string());
        m_pEngineText.reset(BuiltInText("engine.params.txt"));
        m_pGameText.reset(BuiltInText("game.params.txt"));
        Start();
    }
    void TearDown() override
    {
        if (w)
            Quit();
    }

    void Start()
    {
        m_pWorld = std::make_unique<CHiddenObjectsWorld>();
        w = m_pWorld.get();
        w->m_bForceCharsetFont = 1;
        w->m_iPlatform = 0;
        ASSERT_GE(w->SetParameters(m_pEngineText.get(), m_pGameText.get(), nullptr,
                                   u"Data_full_Win32\\Brannoc_full_Win32.pak", 0, FindPackerEntry, u"world.log"),
                  0);
        ASSERT_GE(ChooseMemoryRenderer(w), 0);
        w->LoadOptions(u"Brannoc");
        ASSERT_GE(w->Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF), 0);
    }
    // As the program ends: the options and the game in the world are saved.
    void Quit()
    {
        EXPECT_GE(w->Unload(), 0);
        m_pWorld.reset();
        w = nullptr;
    }

    SGameData* D() const { return w->GameData(); }
    SProgressRecord& Record(INT iMode) const { return D()->m_records[iMode][D()->m_byProfile]; }
    std::string SavePath(INT iMode, INT iSlot = SLOT) const
    {
        return m_folder.UserFile(std::string("profile_") + (iMode == GAME_MODE_TIMED ? "timed" : "normal") + "_full_" +
                                 std::to_string(iSlot) + ".sav");
    }
    // A new game of the mode entered at the level, as the level switch does it (the entry saves it).
    void PlayNewGame(INT iMode, INT iLevel)
    {
        ASSERT_GE(w->StartNewGame(iMode), 0);
        ASSERT_GE(w->EnterLevel(0), 0);
        if (iLevel != 0)
        {
            w->RequestLevel(iLevel);
            ASSERT_GE(w->EnterLevel(iLevel), 0);
        }
    }
    // What the world would save of its game: the current profile's record of the mode and the game state.
    std::vector<BYTE> GameInWorld(INT iMode)
    {
        CBufferStream stream;
        EXPECT_GE(w->SaveProfile(&stream, &Record(iMode)), 0);
        return stream.Bytes();
    }

    CScratchFolder m_folder{true};
    std::unique_ptr<CParamStatic> m_pEngineText, m_pGameText;
    std::unique_ptr<CHiddenObjectsWorld> m_pWorld;
    CHiddenObjectsWorld* w = nullptr;
};

// One step of the components' part of a save, where it starts in the file and how long it is.
struct SPart
{
    std::string strName;
    size_t nStart, nSize;
};

// The components' parts of the world's save, as the file holds them after the world's fixed fields.
std::vector<SPart> StateParts(CHiddenObjectsWorld* w, size_t nFileSize)
{
    std::vector<SPart> parts;
    auto add = [&](const std::string& strName, const std::function<HRESULT(CStream*)>& write)
    {
        CBufferStream stream;
        EXPECT_GE(write(&stream), 0) << strName;
        parts.push_back({strName, 0, stream.Bytes().size()});
    };
    add("hint", [&](CStream* s) { return w->m_pHint->WriteState(s); });
    add("toolbar", [&](CStream* s) { return w->m_pToolbar->WriteState(s); });
    add("clock", [&](CStream* s) { return w->m_pClock->WriteState(s); });
    for (DWORD i = 0; i < w->m_dwTooltipCount; ++i)
        if (w->m_ppTooltips[i]->m_dwSaved)
            add("tooltip " + std::to_string(i), [&](CStream* s) { return w->m_ppTooltips[i]->WriteState(s); });
    for (DWORD i = 0; i < w->m_dwLevelCount; ++i)
        if (w->m_ppLevels[i]->m_dwSaved)
            add("level " + std::to_string(i), [&](CStream* s) { return w->m_ppLevels[i]->WriteState(s); });
    add("current level's progress", [&](CStream* s) { return w->CurrentLevel()->WriteProgress(s); });
    for (DWORD i = 0; i < w->m_dwTooltipCount; ++i)
        add("tooltip progress " + std::to_string(i), [&](CStream* s) { return w->m_ppTooltips[i]->WriteProgress(s); });
    size_t nAt = nFileSize;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        it->nStart = nAt -= it->nSize;
    return parts;
}
} // namespace

// Back in the menu from a story, the player tries to continue a timed game whose save is damaged: the try fails,
// the story stays in the world as it was, and quitting saves the story as it was left.
TEST_F(SavedGamesTest, ADamagedSaveTriedFromTheMenuChangesNothing)
{
    // The timed game: its first level entered, a hint used.
    PlayNewGame(GAME_MODE_TIMED, 0);
    w->m_pHint->m_wHintsLeft = 1;
    w->m_vCamera = {-30.0f, 12.0f, 0.0f};
    ASSERT_GE(w->SaveGame(SLOT, GAME_MODE_TIMED), 0);
    const std::vector<BYTE> timed = ReadFile(SavePath(GAME_MODE_TIMED));
    const std::vector<SPart> parts = StateParts(w, timed.size());
    CLevel* pTimedLevel = w->CurrentLevel();
    // Where the level's saved current stage lies: after its objects' flags and alphas, and its mode.
    const SPart* pLevelPart = nullptr;
    for (const SPart& part : parts)
        if (part.strName == "level 0")
            pLevelPart = &part;
    ASSERT_NE(pLevelPart, nullptr);
    const size_t nStageAt = pLevelPart->nStart + 4 + 8 * size_t(pTimedLevel->m_dwObjectCount) + 4;

    // The story, played to another level and left through the menu, which saves it.
    PlayNewGame(GAME_MODE_NORMAL, 2);
    w->m_vCamera = {55.0f, -7.0f, 0.0f};
    w->m_fZoom = 1.25f;
    ASSERT_GE(w->ReturnToMenu(), 0);
    const std::vector<BYTE> story = ReadFile(SavePath(GAME_MODE_NORMAL));
    ASSERT_FALSE(story.empty());
    const std::vector<BYTE> inWorld = GameInWorld(GAME_MODE_NORMAL);
    const SProgressRecord timedRecord = Record(GAME_MODE_TIMED);
    const std::vector<SLevelTime> timedTimes(timedRecord.m_pLevelTimes, timedRecord.m_pLevelTimes + w->m_dwLevelCount);

    struct SRow
    {
        std::string strWhat;
        std::vector<BYTE> bytes;
    };
    // Every part cut in its middle, up to the level's progress: what the tooltips' progress holds does not stop a
    // game from going on.
    std::vector<SRow> rows;
    const size_t nProgress = parts.size() - w->m_dwTooltipCount - 1;
    for (size_t i = 0; i <= nProgress; ++i)
        if (parts[i].nSize > 1)
            rows.push_back({"cut inside the " + parts[i].strName,
                            std::vector<BYTE>(timed.begin(),
                                              timed.begin() + std::ptrdiff_t(parts[i].nStart + parts[i].nSize / 2))});
    std::vector<BYTE> refused = timed;
    const DWORD dwStages = pTimedLevel->m_dwStageCount;
    std::memcpy(&refused[nStageAt], &dwStages, 4);
    rows.push_back({"a current stage the level does not have", refused});
    // A whole save whose game names no current level, so it has no progress (a game that can never be continued):
    // the current level is field 14, after the header (18 bytes), the record (31) and the level times (6 each).
    std::vector<BYTE> noLevel(timed.begin(), timed.begin() + std::ptrdiff_t(parts[nProgress].nStart));
    const INT iNone = -1;
    std::memcpy(&noLevel[18 + 31 + 6 * size_t(w->m_dwLevelCount)], &iNone, 4);
    rows.push_back({"no current level", noLevel});
    ASSERT_GE(rows.size(), 8u);

    for (const SRow& row : rows)
    {
        WriteFile(SavePath(GAME_MODE_TIMED), row.bytes);
        testing::internal::CaptureStderr();
        EXPECT_LT(w->ContinueGame(GAME_MODE_TIMED), 0) << row.strWhat;
        // The player is told at once, with the copy's place.
        const std::string strTold = testing::internal::GetCapturedStderr();
        EXPECT_NE(strTold.find(SavePath(GAME_MODE_TIMED) + "\n\n"), std::string::npos) << row.strWhat << strTold;
        EXPECT_NE(strTold.find(SavePath(GAME_MODE_TIMED) + ".damaged\n\n"), std::string::npos)
            << row.strWhat << strTold;
        EXPECT_EQ(D()->m_iMode, GAME_MODE_NORMAL) << row.strWhat;
        EXPECT_EQ(w->m_iRequestedLevel, -1) << row.strWhat;
        EXPECT_TRUE(GameInWorld(GAME_MODE_NORMAL) == inWorld) << row.strWhat << ": the story in the world changed";
        EXPECT_EQ(std::memcmp(Record(GAME_MODE_TIMED).m_pLevelTimes, timedTimes.data(),
                              sizeof(SLevelTime) * timedTimes.size()),
                  0)
            << row.strWhat;
        EXPECT_EQ(Record(GAME_MODE_TIMED).m_fPlayFrames, timedRecord.m_fPlayFrames) << row.strWhat;
        // As the program ends: the story's save is the one left, the damaged one is not written over.
        ASSERT_GE(w->SaveGame(SLOT, D()->m_iMode), 0);
        EXPECT_TRUE(ReadFile(SavePath(GAME_MODE_NORMAL)) == story) << row.strWhat << ": the story's save changed";
        EXPECT_TRUE(ReadFile(SavePath(GAME_MODE_TIMED)) == row.bytes)
            << row.strWhat << ": the damaged save was written over";
        // The Play page names it from now on, and a copy of it is kept beside it.
        EXPECT_TRUE(w->IsSaveDamaged(GAME_MODE_TIMED, SLOT)) << row.strWhat;
        EXPECT_TRUE(ReadFile(SavePath(GAME_MODE_TIMED) + ".damaged") == row.bytes) << row.strWhat;
    }

    // The whole save continues the timed game where it was.
    WriteFile(SavePath(GAME_MODE_TIMED), timed);
    ASSERT_GE(w->ContinueGame(GAME_MODE_TIMED), 0);
    EXPECT_EQ(D()->m_iMode, GAME_MODE_TIMED);
    EXPECT_EQ(w->m_iLevel, 0);
    EXPECT_EQ(w->m_iRequestedLevel, 0);
    EXPECT_EQ(w->m_vCamera.x, -30.0f);
    EXPECT_EQ(w->m_pHint->m_wHintsLeft, 1);
    EXPECT_FALSE(w->IsSaveDamaged(GAME_MODE_TIMED, SLOT));
}

// The item ids of the Play page, as the menus list them for the current profile.
std::vector<DWORD> PlayPageItems(CHiddenObjectsWorld* w)
{
    w->m_pMenus->ShowPage(2);
    DWORD n = 0;
    const SMenuItem* pItems = w->m_pMenus->GetPageItems(&n);
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < n; ++i)
        ids.push_back(pItems[i].id);
    return ids;
}

mode_t Mode(const std::string& strPath)
{
    struct stat info = {};
    return stat(strPath.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A save damaged between two starts (cut short, or with a count of its head changed) is found at the start: the
// player is told, in one message, which save cannot be read back and where its copy is kept; the Play page names
// it and offers a new game in its place, and the quit writes nothing over it; a new game then takes its place and
// the copy stays. The game's folders and files are for the player alone.
TEST_F(SavedGamesTest, ADamagedSaveFoundAtTheStartIsNamedAndKept)
{
    setenv("LC_ALL", "C", 1); // the system's language, English, is the game's
    PlayNewGame(GAME_MODE_TIMED, 0);
    Quit();
    const std::vector<BYTE> whole = ReadFile(SavePath(GAME_MODE_TIMED));
    ASSERT_GT(whole.size(), 100u);
    std::vector<BYTE> counted = whole;
    counted[2] ^= 0x01; // the level count
    const struct
    {
        const char* pszWhat;
        std::vector<BYTE> bytes;
    } rows[] = {
        {"cut in its game state", std::vector<BYTE>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2))},
        {"another level count", counted},
    };
    const std::string strCopy = SavePath(GAME_MODE_TIMED) + ".damaged";
    for (const auto& row : rows)
    {
        WriteFile(SavePath(GAME_MODE_TIMED), row.bytes);
        fs::remove(strCopy);
        testing::internal::CaptureStderr();
        Start();
        const std::string strTold = testing::internal::GetCapturedStderr();
        const std::string strBox = "A saved game cannot be continued\nBrannoc cannot read back the game saved in:\n\n" +
                                   SavePath(GAME_MODE_TIMED) +
                                   "\n\nThe file is left as it is, and a copy of it is kept beside it:\n\n" + strCopy +
                                   "\n\nOn the Play page, a new game can take the place of a save that cannot be "
                                   "continued.\n";
        EXPECT_NE(strTold.find(strBox), std::string::npos) << row.pszWhat << "\n" << strTold;
        EXPECT_EQ(strTold.find("A saved game cannot be continued"), strTold.rfind("A saved game cannot be continued"))
            << row.pszWhat << ": told more than once\n"
            << strTold;
        EXPECT_TRUE(w->IsSaveDamaged(GAME_MODE_TIMED, SLOT)) << row.pszWhat;
        EXPECT_FALSE(w->IsSaveDamaged(GAME_MODE_NORMAL, SLOT)) << row.pszWhat;
        EXPECT_TRUE(ReadFile(strCopy) == row.bytes) << row.pszWhat;
        EXPECT_EQ(Mode(strCopy), 0600) << row.pszWhat;
        EXPECT_EQ(PlayPageItems(w), (std::vector<DWORD>{43, 8, MENU_ITEM_DAMAGED_TIMED, 10, 12})) << row.pszWhat;
        Quit();
        EXPECT_TRUE(ReadFile(SavePath(GAME_MODE_TIMED)) == row.bytes) << row.pszWhat;
    }

    Start();
    PlayNewGame(GAME_MODE_TIMED, 0);
    EXPECT_FALSE(w->IsSaveDamaged(GAME_MODE_TIMED, SLOT));
    EXPECT_EQ(PlayPageItems(w), (std::vector<DWORD>{43, 8, 11, 12}));
    Quit();
    EXPECT_TRUE(ReadFile(strCopy) == rows[1].bytes);
    // The save is whole again: the next start tells nothing.
    testing::internal::CaptureStderr();
    Start();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("A saved game cannot be continued"), std::string::npos);
    unsetenv("LC_ALL");
    const std::string strUser = m_folder.m_strDir + "/user";
    for (const std::string& strFolder : {strUser + "/Kivlander", strUser + "/Kivlander/Brannoc"})
        EXPECT_EQ(Mode(strFolder), 0700) << strFolder;
    for (const std::string& strFile : {SavePath(GAME_MODE_TIMED), m_folder.UserFile("options.sav")})
        EXPECT_EQ(Mode(strFile), 0600) << strFile;
}

// The game's folder cannot be made (a file stands in its place, which stops root too). The player is told at the
// first save that fails, with the folder and the reason, and again at the quit; the play goes on, and Continue
// takes up the game that could not be saved.
TEST_F(SavedGamesTest, ASaveThatCannotBeWrittenIsToldAndItsGameContinues)
{
    Quit();
    const std::string strFolder = m_folder.m_strDir + "/user/Kivlander";
    fs::remove_all(strFolder);
    std::ofstream(strFolder) << "not a folder";
    setenv("LC_ALL", "C", 1); // the system's language, English, is the game's
    Start();
    testing::internal::CaptureStderr();
    PlayNewGame(GAME_MODE_NORMAL, 2);
    w->m_vCamera = {55.0f, -7.0f, 0.0f};
    w->m_pHint->m_wHintsLeft = 1;
    ASSERT_GE(w->ReturnToMenu(), 0);
    const std::vector<BYTE> left = GameInWorld(GAME_MODE_NORMAL);
    const std::string strPlaying = testing::internal::GetCapturedStderr();

    // The world's game moved on since (another profile's play would do it): Continue brings back the one left.
    w->m_vCamera = {0.0f, 0.0f, 0.0f};
    w->m_pHint->m_wHintsLeft = 3;
    ASSERT_GE(w->ContinueGame(GAME_MODE_NORMAL), 0);
    EXPECT_EQ(w->m_iRequestedLevel, 2);
    w->m_iRequestedLevel = -1; // as it was left, before the level switch that Continue asks for
    EXPECT_TRUE(GameInWorld(GAME_MODE_NORMAL) == left);
    testing::internal::CaptureStderr();
    Quit();
    const std::string strQuit = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_regular_file(strFolder));

    auto Count = [](const std::string& strText, const std::string& strPart)
    {
        size_t n = 0;
        for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1))
            ++n;
        return n;
    };
    const std::string strHead = "Brannoc cannot save your game in this folder:\n\n" + strFolder + "/Brannoc/\n\n" +
                                "Reason: the folder cannot be made";
    const std::string strGoesOn = "You can play on.";
    const std::string strLost = "Your game could not be saved as you quit";
    EXPECT_EQ(Count(strPlaying, strHead), 1u) << strPlaying;
    EXPECT_EQ(Count(strPlaying, strGoesOn), 1u) << strPlaying;
    EXPECT_EQ(Count(strPlaying, strLost), 0u) << strPlaying;
    EXPECT_EQ(Count(strQuit, strHead), 1u) << strQuit;
    EXPECT_EQ(Count(strQuit, strLost), 1u) << strQuit;
    EXPECT_EQ(Count(strQuit, strGoesOn), 0u) << strQuit;
    unsetenv("LC_ALL");
}

// The game's folder cannot be used: the player is told at the first save, with the folder and the reason the
// system gave, and nothing goes into a folder of another user's (which root could write in). Another user's folders
// are made by root for a user id of no account.
TEST_F(SavedGamesTest, AGameFolderThatCannotBeUsedIsToldWithItsReason)
{
    Quit();
    const uid_t uidOther = UnusedUid();
    const gid_t gidOther = uidOther;
    const bool bOthers = geteuid() == 0;
    const std::string strUser = m_folder.m_strDir + "/user";
    const struct
    {
        const char* pszWhat;
        const char* pszAppData;    // below the scratch folder
        const char* pszOtherUsers; // the folder made another user's, below APPDATA; null for none
        const char* pszReason;
    } kCases[] = {
        {"a missing user data folder", "/gone", nullptr, "Reason: a folder above it is missing."},
        {"the collection folder made by another user", "/user", "/Kivlander",
         "Reason: this folder, or the one above it, belongs to another user."},
        {"the game folder made by another user", "/user", "/Kivlander/Brannoc",
         "Reason: this folder, or the one above it, belongs to another user."},
    };
    setenv("LC_ALL", "C", 1); // the system's language, English, is the game's
    size_t nSkipped = 0;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        if (c.pszOtherUsers && !bOthers)
        {
            ++nSkipped;
            continue;
        }
        const std::string strAppData = m_folder.m_strDir + c.pszAppData;
        fs::remove_all(strUser + "/Kivlander");
        if (c.pszOtherUsers)
        {
            // Made before the player's first start, open to all, as another user would leave it.
            const std::string strOther = strAppData + c.pszOtherUsers;
            fs::create_directories(strOther);
            fs::permissions(strOther, fs::perms::all);
            ASSERT_EQ(chown(strOther.c_str(), uidOther, gidOther), 0);
        }
        setenv("APPDATA", strAppData.c_str(), 1);
        Start();
        testing::internal::CaptureStderr();
        PlayNewGame(GAME_MODE_NORMAL, 0);
        const std::string strPlaying = testing::internal::GetCapturedStderr();
        Quit();
        EXPECT_NE(strPlaying.find("Brannoc cannot save your game in this folder:\n\n" + strAppData +
                                  "/Kivlander/Brannoc/\n\n" + c.pszReason + "\n\nYou can play on."),
                  std::string::npos)
            << strPlaying;
        if (c.pszOtherUsers)
        {
            const std::string strOther = strAppData + c.pszOtherUsers;
            EXPECT_EQ(Mode(strOther), 0777);
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(strAppData + "/Kivlander"))
                EXPECT_TRUE(e.is_directory()) << e.path() << " was written";
        }
    }
    setenv("APPDATA", strUser.c_str(), 1);
    unsetenv("LC_ALL");
    if (nSkipped)
        RUN_AS_ROOT("another user's folders can only be made as root, for a user id of no account");
}

// Other users can change the user data folder, or a folder above it: the player is told once, as the game starts,
// with that folder and why, in the game's language; the game goes on and saves as usual. A folder open to all with
// the sticky bit (as /tmp) lets no one else change what it holds, and nothing is told. Another user's folder is made
// by root for a user id of no account.
TEST_F(SavedGamesTest, AUserDataFolderOthersCanChangeIsToldOnceAndTheGameSaves)
{
    Quit();
    const std::string strShared = m_folder.m_strDir + "/shared", strData = strShared + "/data";
    const struct
    {
        const char* pszWhat;
        const char* pszLocale;
        mode_t sharedMode;
        bool bSharedTheirs;  // the folder above the user data folder is another user's
        std::string strTold; // empty: nothing told
    } kCases[] = {
        {"the folder above open to all", "C", 0777, false,
         "Your saved games are not safe\nOther users of this computer can change this folder, which holds your saved "
         "games:\n\n" +
             strShared +
             "\n\nReason: other users may write in it.\n\nYou can play on, and your games are saved; but until this "
             "folder is closed to other users, they could move your games away or put other files in their place.\n"},
        {"the folder above another user's, in French", "fr_FR.UTF-8", 0755, true,
         "Vos parties enregistr\xC3\xA9"
         "es ne sont pas en s\xC3\xA9"
         "curit\xC3\xA9\nD'autres utilisateurs de cet ordinateur peuvent modifier ce dossier, qui contient vos "
         "parties enregistr\xC3\xA9"
         "es :\n\n" +
             strShared + "\n\nRaison : il appartient \xC3\xA0 un autre utilisateur.\n\nVous pouvez continuer"},
        {"the folder above open to all with the sticky bit", "C", 01777, false, ""},
    };
    std::vector<std::string> skipped;
    for (const auto& c : kCases)
    {
        if (c.bSharedTheirs && geteuid() != 0)
        {
            skipped.push_back(c.pszWhat);
            continue;
        }
        SCOPED_TRACE(c.pszWhat);
        fs::remove_all(strShared);
        fs::create_directories(strData);
        ASSERT_EQ(chmod(strShared.c_str(), c.sharedMode), 0);
        if (c.bSharedTheirs)
        {
            ASSERT_EQ(chown(strShared.c_str(), UnusedUid(), UnusedUid()), 0);
        }
        setenv("APPDATA", strData.c_str(), 1);
        setenv("LC_ALL", c.pszLocale, 1);
        testing::internal::CaptureStderr();
        Start();
        PlayNewGame(GAME_MODE_NORMAL, 0);
        Quit();
        const std::string strErr = testing::internal::GetCapturedStderr();
        const std::string strTitle = c.strTold.substr(0, c.strTold.find('\n') + 1);
        if (c.strTold.empty())
            EXPECT_EQ(strErr.find("Your saved games are not safe"), std::string::npos) << strErr;
        else
        {
            EXPECT_NE(strErr.find(c.strTold), std::string::npos) << strErr;
            EXPECT_EQ(strErr.find(strTitle), strErr.rfind(strTitle)) << "told more than once: " << strErr;
        }
        EXPECT_TRUE(fs::is_regular_file(strData + "/Kivlander/Brannoc/Brannoc.v2.profile_normal_full_0.sav"));
        EXPECT_TRUE(fs::is_regular_file(strData + "/Kivlander/Brannoc/Brannoc.v2.options.sav"));
    }
    setenv("APPDATA", (m_folder.m_strDir + "/user").c_str(), 1);
    unsetenv("LC_ALL");
    if (!skipped.empty())
        RUN_AS_ROOT("another user's folders can only be made as root, for a user id of no account");
}

// Erasing the player whose story is in the world, back in the menu: the world drops the game, so the quit writes
// nothing of it; the player's name, typed and then erased, reaches the options at once each time.
TEST_F(SavedGamesTest, AnErasedPlayersGameIsNotWrittenAgain)
{
    auto OptionsHoldName = [this]()
    {
        const std::vector<BYTE> options = ReadFile(m_folder.UserFile("options.sav"));
        const BYTE name[] = {'M', 0, 'i', 0, 'r', 0, 'a', 0};
        return std::search(options.begin(), options.end(), std::begin(name), std::end(name)) != options.end();
    };
    w->m_pMenus->OnProfileNameEntered(u"Mira");
    EXPECT_TRUE(OptionsHoldName());
    PlayNewGame(GAME_MODE_NORMAL, 2);
    ASSERT_GE(w->ReturnToMenu(), 0);
    ASSERT_GT(ReadFile(SavePath(GAME_MODE_NORMAL)).size(), 0u);
    ASSERT_GE(w->EraseProfile(GAME_MODE_NORMAL, SLOT, 1), 0);
    ASSERT_GE(w->EraseProfile(GAME_MODE_TIMED, SLOT, 1), 0);
    EXPECT_EQ(D()->m_iMode, GAME_MODE_NONE);
    EXPECT_EQ(w->m_iLevel, -1);
    EXPECT_FALSE(OptionsHoldName());
    Quit();
    EXPECT_TRUE(ReadFile(SavePath(GAME_MODE_NORMAL)).empty());
    Start();
    EXPECT_FALSE(Record(GAME_MODE_NORMAL).m_bUsed);
    EXPECT_EQ(PlayPageItems(w), (std::vector<DWORD>{43, 8, 10, 12}));
}

// Every new game starts with the settings' hints, whatever the game played before it held.
TEST_F(SavedGamesTest, ANewGameStartsWithTheSettingsHints)
{
    ASSERT_EQ(w->m_pHint->m_wStartHints, 3);
    for (const INT iMode : {GAME_MODE_NORMAL, GAME_MODE_TIMED})
    {
        w->m_pHint->m_wHintsLeft = 7;
        PlayNewGame(iMode, 0);
        EXPECT_EQ(w->m_pHint->m_wHintsLeft, 3) << iMode;
    }
}

namespace
{
// The names of the textures the renderer holds, sorted.
std::vector<std::string> HeldTextures(CHiddenObjectsWorld* w)
{
    std::vector<std::string> names;
    CLinkedList* pList = w->m_p3DEngine->m_plistTextures;
    for (void* v = pList->GetFirst(); v; v = pList->GetNext())
    {
        const WCHAR* pszName = static_cast<C3DTexture*>(v)->m_pszName;
        std::string strName;
        for (; pszName && *pszName; ++pszName)
            strName += char(*pszName);
        names.push_back(strName);
    }
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

// A new story started from the intro's title screen and one started from the outro's (a finished story played
// again) hold the same textures in their first level: neither title screen keeps its pictures.
TEST_F(SavedGamesTest, ALevelHoldsTheSameTexturesAfterEitherTitleScreen)
{
    const auto hold = [&](const std::string& strName)
    {
        const std::vector<std::string> names = HeldTextures(w);
        return std::find(names.begin(), names.end(), strName) != names.end();
    };
    ASSERT_NE(w->ShowIntroMenu(), nullptr);
    ASSERT_TRUE(hold("textures/menu_intro_title.png"));
    PlayNewGame(GAME_MODE_NORMAL, 0);
    const std::vector<std::string> afterIntro = HeldTextures(w);
    EXPECT_FALSE(hold("textures/menu_intro_title.png"));

    Record(GAME_MODE_NORMAL).m_bCompleted = 1;
    ASSERT_NE(w->ShowOutroMenu(), nullptr);
    ASSERT_TRUE(hold("textures/menu_outro_title.png"));
    PlayNewGame(GAME_MODE_NORMAL, 0);
    const std::vector<std::string> afterOutro = HeldTextures(w);
    std::vector<std::string> more, fewer;
    std::set_difference(afterOutro.begin(), afterOutro.end(), afterIntro.begin(), afterIntro.end(),
                        std::back_inserter(more));
    std::set_difference(afterIntro.begin(), afterIntro.end(), afterOutro.begin(), afterOutro.end(),
                        std::back_inserter(fewer));
    EXPECT_EQ(more, std::vector<std::string>()) << "held after the outro's title screen only";
    EXPECT_EQ(fewer, std::vector<std::string>()) << "held after the intro's title screen only";
}

// The bonus panel opened from the menu after a story and closed again: the story is saved at the quit as it was
// left, and the next start continues it.
TEST_F(SavedGamesTest, TheBonusPanelOpenedAndClosedKeepsTheStory)
{
    PlayNewGame(GAME_MODE_NORMAL, 2);
    ASSERT_GE(w->ReturnToMenu(), 0);
    CLevel* pLevel = w->CurrentLevel();
    ASSERT_GE(w->OpenMoreBonus(0), 0);
    w->CloseMoreBonus();
    EXPECT_FALSE(pLevel->m_bLoaded) << "the level's files are released";
    EXPECT_EQ(w->m_iLevel, 2);
    Quit();

    Start();
    ASSERT_TRUE(Record(GAME_MODE_NORMAL).m_bUsed);
    ASSERT_GE(w->ContinueGame(GAME_MODE_NORMAL), 0);
    EXPECT_EQ(w->m_iLevel, 2);
    EXPECT_EQ(w->m_iRequestedLevel, 2);
}

// Profile A plays and returns to the menu; the player chooses profile B and quits. A's save continues A's game;
// B's file holds no game of A's.
TEST_F(SavedGamesTest, ChoosingAnotherProfileKeepsEachProfilesGameInItsFile)
{
    ASSERT_EQ(D()->m_byProfile, 0);
    PlayNewGame(GAME_MODE_NORMAL, 2);
    ASSERT_GE(w->ReturnToMenu(), 0);
    const std::vector<BYTE> savedA = ReadFile(SavePath(GAME_MODE_NORMAL, 0));
    w->m_pMenus->ShowPage(6);
    w->m_pMenus->OnNodeClicked(44);
    EXPECT_EQ(D()->m_byProfile, 1);
    EXPECT_EQ(D()->m_iMode, GAME_MODE_NONE);
    EXPECT_EQ(w->m_iLevel, -1);
    Quit();
    EXPECT_TRUE(ReadFile(SavePath(GAME_MODE_NORMAL, 0)) == savedA) << "A's save changed";
    EXPECT_FALSE(fs::exists(SavePath(GAME_MODE_NORMAL, 1)));

    Start();
    EXPECT_EQ(D()->m_byProfile, 1);
    EXPECT_FALSE(Record(GAME_MODE_NORMAL).m_bUsed) << "B has no game to continue";
    EXPECT_LT(w->ContinueGame(GAME_MODE_NORMAL), 0);
    w->m_pMenus->ShowPage(6);
    w->m_pMenus->OnNodeClicked(43);
    ASSERT_TRUE(Record(GAME_MODE_NORMAL).m_bUsed);
    ASSERT_GE(w->ContinueGame(GAME_MODE_NORMAL), 0);
    EXPECT_EQ(w->m_iLevel, 2);
}

// A story left through the pause's Main menu while a leave text showed (the next stage or the next level asked for)
// comes back, continued after a new start, to that text in the level it was saved in: the level switch that
// Continue asks for enters that level at its stage, and what the text leads to is asked for again, to come once
// the text is read.
TEST_F(SavedGamesTest, AStoryLeftOverALeaveTextComesBackToTheTextBeforeWhatItLeadsTo)
{
    constexpr INT TEXT_ID = 1;
    const struct
    {
        const char* pszWhat;
        INT iLevel, iStage; // asked for while the text shows
    } rows[] = {
        {"a stage's leave text", 0, 1},
        {"a level's leave text", 1, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszWhat);
        PlayNewGame(GAME_MODE_NORMAL, 0);
        if (row.iStage != -1)
            w->RequestStage(row.iStage);
        else
            w->RequestLevel(row.iLevel);
        w->m_pInGameText->SetText(TEXT_ID, w->m_pStringsManager->GetString(TEXT_ID));
        ASSERT_GE(w->ReturnToMenu(), 0);
        Quit();

        Start();
        ASSERT_GE(w->ContinueGame(GAME_MODE_NORMAL), 0);
        ASSERT_GE(w->EnterLevel(w->m_iRequestedLevel), 0);
        EXPECT_EQ(0, w->m_iLevel);
        EXPECT_EQ(0u, w->CurrentLevel()->m_dwCurrentStage);
        EXPECT_EQ(TEXT_ID, w->m_pInGameText->m_nStringIndex);
        EXPECT_EQ(row.iLevel, w->m_iRequestedLevel);
        EXPECT_EQ(row.iStage, w->m_iRequestedStage);
    }
}

// Continue after the pause's Main menu gives back the level switch that was on its way, however far it had come:
// its leave text showing, its leave text still queued in the level (asked for in a frame that paused), or no text
// at all. Continued after a new start, the game goes back into its level, shows what text there is once there, and
// then switches to the level asked for. The frames run on the virtual clock, a 30th of a second each; each text is read
// as soon as it shows.
TEST_F(SavedGamesTest, ContinueGivesBackTheLevelSwitchAskedForBeforeTheMainMenu)
{
    constexpr INT TEXT_ID = 1, NEXT_LEVEL = 1;
    enum class EText
    {
        Shown,
        Queued,
        None,
    };
    const struct
    {
        const char* pszWhat;
        EText eText;
    } rows[] = {
        {"its leave text showing", EText::Shown},
        {"its leave text queued", EText::Queued},
        {"no text", EText::None},
    };
    LayerSetVirtualClock(true);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszWhat);
        PlayNewGame(GAME_MODE_NORMAL, 0);
        w->RequestLevel(NEXT_LEVEL);
        // Only the row's text: what the level's leave queued is dropped.
        CLevel* pLevel = w->CurrentLevel();
        while (pLevel->GetPopupText() != -1)
            pLevel->PopPopupText();
        if (row.eText == EText::Shown)
            w->m_pInGameText->SetText(TEXT_ID, w->m_pStringsManager->GetString(TEXT_ID));
        else if (row.eText == EText::Queued)
            pLevel->PushPopupText(TEXT_ID);
        ASSERT_GE(w->ReturnToMenu(), 0);
        Quit();

        Start();
        w->m_iScreenState = eScreenMainMenu;
        ASSERT_GE(w->ContinueGame(GAME_MODE_NORMAL), 0);
        int nTextShown = 0;
        for (int i = 0; i < 3000 && w->m_iLevel != NEXT_LEVEL; ++i)
        {
            LayerAdvanceVirtualClock(33333);
            w->m_pSharedInfos->m_bFocused = 1;
            w->RunFrame();
            const INT iState = w->m_iScreenState;
            if (iState == eScreenInGameText && w->m_pInGameText->m_nStringIndex == TEXT_ID && w->m_iLevel == 0)
                ++nTextShown;
            if (w->m_iPendingScreenState == eScreenNone &&
                (iState == eScreenInGameText || iState == eScreenIntroText || iState == eScreenObjectiveText ||
                 iState == eScreenTutorial))
                w->SkipOrSolve();
        }
        EXPECT_EQ(w->m_iLevel, NEXT_LEVEL) << "the switch never came";
        EXPECT_EQ(nTextShown, row.eText == EText::None ? 0 : 1);
        Quit();
        Start();
    }
    LayerSetVirtualClock(false);
}
