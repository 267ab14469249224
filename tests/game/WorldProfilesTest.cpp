// Profile saves: the file's bytes, the checks of its header and of the saved game state, reads with and
// without the state, cut files, erasing, the virgin profile, play and best times, saves that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

#include "engine/core/Format.h"
#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Text.h"
#include "engine/services/StringsManager.h"
#include "platform/win32/Seams.h"
#include "game/ProfileFile.h"
#include "game/WorldFixture.h"
#include "support/BufferStream.h"

using namespace world_test;
using fixtures::CBufferStream;
namespace fs = std::filesystem;

namespace
{
// A temporary file of a writer's is left in the folder.
bool HoldsATemporaryFile(const std::string& strFolder)
{
    for (const fs::directory_entry& e : fs::directory_iterator(strFolder))
    {
        if (e.path().extension() == ".tmp")
            return true;
    }
    return false;
}

// A world of two one-stage levels, one tooltip and five objects, with its components' stand-ins, not loaded;
// the user folder and the log are the test's.
class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pWorld = MakeWorld(); }
    void TearDown() override { m_pWorld.reset(); }

    std::unique_ptr<CTestGameWorld> MakeWorld(DWORD dwLevels = 2)
    {
        auto pWorld = std::make_unique<CTestGameWorld>(&m_stage);
        CTestGameWorld* w = pWorld.get();
        CopyString(w->m_pSharedInfos->m_szLogPath, MAX_PATH, Utf16(m_strDir + "/world.log").c_str());
        CopyString(w->m_szAppName, 32, u"Brannoc");
        w->m_vStages.assign(dwLevels, 1);
        w->m_dwTooltips = 1;
        w->m_dwObjects = 5;
        w->MakeElements();
        w->m_pHint = new CHintDouble(w->m_pSharedInfos, &m_stage);
        w->m_pToolbar = new CToolbarDouble(w->m_pSharedInfos, &m_stage);
        w->m_pInGameText = new CPopupTextDouble(w->m_pSharedInfos, &m_stage, 2);
        w->m_pLevelIntroText = new CPopupTextDouble(w->m_pSharedInfos, &m_stage, 1);
        w->m_pStringsManager = new CStringsManager(w->m_pSharedInfos);
        // Level 0 keeps no state of its own; the tooltip and level 1 do.
        w->m_ppLevels[0]->m_dwSaved = 0;
        for (DWORD m = 0; m < GAME_MODE_COUNT; ++m)
        {
            for (DWORD s = 0; s < PROFILE_SLOT_COUNT; ++s)
            {
                SProgressRecord& r = w->GameData()->m_records[m][s];
                r.m_pLevelTimes = static_cast<SLevelTime*>(std::calloc(dwLevels, sizeof(SLevelTime)));
                ResetProgressRecord(&r, dwLevels);
                SetUnsetTime(&r.m_fBestFrames, &r.m_byBestMinutes, &r.m_byBestHours);
            }
        }
        return pWorld;
    }
    static std::u16string Utf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    // The game in progress that the tests save: level 1 current, a camera, texts and a hint charge.
    void PlayALittle(CTestGameWorld* w)
    {
        SProgressRecord& r = w->GameData()->m_records[0][1];
        r.m_bUsed = 1;
        r.m_fPlayFrames = 900.5f;
        r.m_byPlayMinutes = 3;
        r.m_byPlayHours = 0;
        r.m_bTutorialSeen[0] = 1;
        r.m_pLevelTimes[0] = SLevelTime{0.0f, 1, 0};
        w->GameData()->m_iMode = GAME_MODE_NORMAL;
        w->m_iLevel = 1;
        w->m_fMissTimer = 30.0f;
        w->m_byMissCount = 1;
        w->m_fZoom = -1.0f;
        w->m_vCamera = {12.0f, -8.0f, 0.0f};
        w->m_iWaitingStringId = 7;
        w->m_pInGameText->m_nStringIndex = 42;
        w->m_pHint->m_bTimerEnabled = 1;
        w->m_pHint->m_fCharge = 0.25f;
        w->m_pHint->m_wHintsLeft = 3;
    }
    std::vector<BYTE> Save(CTestGameWorld* w, SProgressRecord* pRecord)
    {
        CBufferStream stream;
        EXPECT_EQ(w->SaveProfile(&stream, pRecord), RESULT_OK);
        return stream.Bytes();
    }
    std::string Log() const
    {
        std::ifstream in(m_strDir + "/world.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string ProfilePath(int iSlot, const char* pszMode = "normal") const
    {
        return m_folder.UserFile(std::string("profile_") + pszMode + "_full_" + std::to_string(iSlot) + ".sav");
    }
    static std::vector<BYTE> ReadFile(const std::string& strPath)
    {
        std::ifstream in(strPath, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool SameRecord(const SProgressRecord& a, const SProgressRecord& b, DWORD dwLevels)
    {
        SProgressRecord x = a, y = b;
        x.m_pLevelTimes = y.m_pLevelTimes = nullptr;
        return std::memcmp(&x, &y, sizeof(x)) == 0 &&
               std::memcmp(a.m_pLevelTimes, b.m_pLevelTimes, sizeof(SLevelTime) * dwLevels) == 0;
    }

    CScratchFolder m_folder{false};
    const std::string& m_strDir = m_folder.m_strDir;
    SStage m_stage;
    std::unique_ptr<CTestGameWorld> m_pWorld;
};
} // namespace

TEST_F(ProfileTest, SaveWritesEveryFieldInTheFilesOrder)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    // clang-format off
    const std::vector<BYTE> expected = {
        0x4F, 0x00,                               // version 79
        0x02, 0, 0, 0,  0x01, 0, 0, 0,            // levels, tooltips
        0x05, 0, 0, 0,  0x02, 0, 0, 0,            // objects, stages
        0x01, 0x00, 0x00,                         // used, completed, sent
        0x00, 0x20, 0x61, 0x44, 0x03, 0x00,       // play time 900.5 frames, 3 minutes
        0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF,       // best time unset
        0, 0, 0,  0, 0,  0, 0, 0,                 // completion time, year, date
        0x01, 0, 0, 0, 0, 0, 0, 0,                // tutorial kinds seen
        0, 0, 0, 0, 0x01, 0x00,                   // level 1's time
        0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF,       // level 2's, unset
        0x01, 0, 0, 0,                            // current level
        0xFF, 0xFF, 0xFF, 0xFF,                   // requested level
        0xFF, 0xFF, 0xFF, 0xFF,                   // requested stage
        0x00, 0x00, 0xF0, 0x41, 0x01,             // miss timer 30, miss count 1
        0x00, 0x00, 0x80, 0xBF,                   // zoom -1
        0x00, 0x00, 0x40, 0x41,  0x00, 0x00, 0x00, 0xC1, // camera 12, -8
        0x07, 0, 0, 0,                            // objective text
        0xFF, 0xFF, 0xFF, 0xFF,                   // level-intro text
        0x2A, 0, 0, 0,                            // in-game text
        0x01, 0x00, 0x00, 0x80, 0x3E, 0x03, 0x00, // hint: enabled, charge 0.25, 3 left
        'T', 'B',  'C', 'K',  'T', '0',  'L', '1', // toolbar, clock, the tooltip, level 2 (level 1 keeps none)
        'P', 'L', '1',  'P', 'T', '0',            // progress of the current level, then of the tooltip
    };
    // clang-format on
    EXPECT_EQ(Save(w, &w->GameData()->m_records[0][1]), expected);

    // Without a current level there is no progress.
    w->m_iLevel = -1;
    const std::vector<BYTE> bytes = Save(w, &w->GameData()->m_records[0][1]);
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - 8, bytes.end()),
              (std::vector<BYTE>{'T', 'B', 'C', 'K', 'T', '0', 'L', '1'}));
}

// Any header field that does not match the world rejects the file with its line; the record stays.
TEST_F(ProfileTest, AHeaderThatDoesNotMatchTheWorldRejectsTheFile)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    const std::vector<BYTE> good = Save(w, &w->GameData()->m_records[0][1]);
    const struct
    {
        size_t iOffset;
        BYTE byValue;
        const char* pszLine;
    } rows[] = {
        {0, 80, "SAVE profile files version has changed !!!"}, {2, 3, "SAVE profile levels count has changed !!!"},
        {6, 0, "SAVE profile tooltips count has changed !!!"}, {10, 6, "SAVE profile element count has changed !!!"},
        {14, 1, "SAVE profile param count has changed !!!"},
    };
    SProgressRecord& target = w->GameData()->m_records[1][0];
    target.m_byPlayHours = 2;
    const SProgressRecord before = target;
    std::vector<SLevelTime> beforeTimes(target.m_pLevelTimes, target.m_pLevelTimes + 2);
    for (const auto& row : rows)
    {
        std::vector<BYTE> bytes = good;
        bytes[row.iOffset] = row.byValue;
        CBufferStream stream(bytes);
        EXPECT_EQ(w->LoadProfile(&stream, &target, 1, 0), RESULT_FAILED) << row.pszLine;
        EXPECT_NE(Log().find(std::string("# CHiddenObjectsWorld::LoadProfile failed! ") + row.pszLine),
                  std::string::npos)
            << row.pszLine;
        EXPECT_EQ(target.m_byPlayHours, 2);
        EXPECT_EQ(std::memcmp(target.m_pLevelTimes, beforeTimes.data(), sizeof(SLevelTime) * 2), 0);
    }
    EXPECT_TRUE(SameRecord(target, before, 2));

    // A file of a data build with one more level.
    auto pBigger = MakeWorld(3);
    const std::vector<BYTE> bigger = Save(pBigger.get(), &pBigger->GameData()->m_records[0][0]);
    CBufferStream stream(bigger);
    EXPECT_EQ(w->LoadProfile(&stream, &target, 0, 0), RESULT_FAILED);
}

// A file cut anywhere in the record's fields fails and leaves the record as it was.
TEST_F(ProfileTest, ACutFileLeavesTheRecordAsItWas)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    const std::vector<BYTE> good = Save(w, &w->GameData()->m_records[0][1]);
    SProgressRecord& target = w->GameData()->m_records[1][2];
    target.m_bCompleted = 1;
    target.m_pLevelTimes[1] = SLevelTime{5.0f, 6, 7};
    const SProgressRecord before = target;
    std::vector<SLevelTime> times(target.m_pLevelTimes, target.m_pLevelTimes + 2);
    SProgressRecord saved = before;
    saved.m_pLevelTimes = times.data();
    // Fields 1 to 13 are 18 + 31 + 12 bytes.
    for (size_t n = 0; n < 61; ++n)
    {
        CBufferStream stream(std::vector<BYTE>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)));
        EXPECT_EQ(w->LoadProfile(&stream, &target, 0, 0), RESULT_FAILED) << n;
        EXPECT_TRUE(SameRecord(target, saved, 2)) << n;
    }
    CBufferStream whole(std::vector<BYTE>(good.begin(), good.begin() + 61));
    EXPECT_EQ(w->LoadProfile(&whole, &target, 0, 0), RESULT_OK);
    EXPECT_EQ(target.m_byPlayMinutes, 3);
    EXPECT_EQ(target.m_pLevelTimes[0].byMinutes, 1);
    EXPECT_EQ(target.m_pLevelTimes[1].fFrames, FLT_MAX);
}

// The game state comes back only when asked for, and only for a used record unless forced.
TEST_F(ProfileTest, TheGameStateIsReadOnlyWhenAskedFor)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    const std::vector<BYTE> good = Save(w, &w->GameData()->m_records[0][1]);
    auto pOther = MakeWorld();
    CTestGameWorld* o = pOther.get();
    o->m_iLevel = 0;
    o->m_vCamera = {1.0f, 2.0f, 0.0f};

    CBufferStream recordOnly(good);
    ASSERT_EQ(o->LoadProfile(&recordOnly, &o->GameData()->m_records[0][1], 0, 0), RESULT_OK);
    EXPECT_EQ(o->GameData()->m_records[0][1].m_fPlayFrames, 900.5f);
    EXPECT_EQ(o->m_iLevel, 0);
    EXPECT_EQ(o->m_vCamera.x, 1.0f);
    EXPECT_FALSE(m_stage.Saw("popup2.Clear"));

    m_stage.journal.clear();
    CBufferStream withState(good);
    ASSERT_EQ(o->LoadProfile(&withState, &o->GameData()->m_records[0][1], 1, 0), RESULT_OK);
    EXPECT_EQ(o->m_iLevel, 1);
    EXPECT_EQ(o->m_vCamera.x, 12.0f);
    EXPECT_EQ(o->m_vCamera.y, -8.0f);
    EXPECT_EQ(o->m_fZoom, -1.0f);
    EXPECT_EQ(o->m_iWaitingStringId, 7);
    EXPECT_EQ(o->m_pHint->m_wHintsLeft, 3);
    // The in-game text (the level-intro one is none) with the table's text for the id.
    EXPECT_TRUE(m_stage.Saw("popup2.SetText 42"));
    EXPECT_EQ(static_cast<CPopupTextDouble*>(o->m_pInGameText)->m_strText, u"MISSING STRING !!!");
    EXPECT_TRUE(m_stage.Saw("T0.ReadProgress"));
    EXPECT_TRUE(m_stage.Saw("L1.RearmAmbientSounds"));
    EXPECT_EQ(withState.GetBytesLeft(), 0u);

    // An unused record reads no state unless forced.
    std::vector<BYTE> unused = good;
    unused[18] = 0;
    o->m_iLevel = 0;
    CBufferStream notForced(unused);
    ASSERT_EQ(o->LoadProfile(&notForced, &o->GameData()->m_records[0][0], 1, 0), RESULT_OK);
    EXPECT_EQ(o->m_iLevel, 0);
    CBufferStream forced(unused);
    ASSERT_EQ(o->LoadProfile(&forced, &o->GameData()->m_records[0][0], 1, 1), RESULT_OK);
    EXPECT_EQ(o->m_iLevel, 1);
}

// A saved level, requested level or stage that the world does not have rejects the state before it is used.
TEST_F(ProfileTest, ASavedLevelOrStageOutsideTheWorldIsRefused)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    const struct
    {
        INT iLevel, iRequestedLevel, iRequestedStage;
        bool bValid;
    } rows[] = {
        {1, -1, -1, true}, {-1, -1, -1, true}, {0, 1, 0, true},    {2, -1, -1, false}, {-2, -1, -1, false},
        {0, 2, -1, false}, {1, -1, 1, false},  {-1, -1, 0, false}, {0, -1, 0, true},   {0, 1, -2, false},
    };
    for (const auto& row : rows)
    {
        w->m_iLevel = row.iLevel;
        w->m_iRequestedLevel = row.iRequestedLevel;
        w->m_iRequestedStage = row.iRequestedStage;
        const std::vector<BYTE> bytes = Save(w, &w->GameData()->m_records[0][1]);
        auto pReader = MakeWorld();
        pReader->m_iLevel = 0;
        pReader->m_vCamera.x = 99.0f;
        CBufferStream stream(bytes);
        EXPECT_EQ(pReader->LoadProfile(&stream, &pReader->GameData()->m_records[0][1], 1, 0) >= 0, row.bValid)
            << row.iLevel << " " << row.iRequestedLevel << " " << row.iRequestedStage;
        if (!row.bValid)
        {
            EXPECT_EQ(pReader->m_iLevel, 0);
            EXPECT_EQ(pReader->m_vCamera.x, 99.0f);
        }
    }
    EXPECT_NE(Log().find("SAVE profile level or stage is invalid"), std::string::npos);
}

TEST_F(ProfileTest, PlayTimeCarriesIntoMinutesAndHours)
{
    CTestGameWorld* w = m_pWorld.get();
    SProgressRecord& r = w->GameData()->m_records[1][2];
    const struct
    {
        FLOAT fFrames;
        BYTE byMinutes, byHours;
        double dAdd;
        FLOAT fFramesAfter;
        BYTE byMinutesAfter, byHoursAfter;
    } rows[] = {
        {1799.0f, 0, 0, 1.0, 1800.0f, 0, 0}, // 1,800 frames do not carry
        {1799.0f, 0, 0, 1.5, 0.5f, 1, 0},    // 1,800.5 carry one minute
        {1800.0f, 59, 0, 0.5, 0.5f, 60, 0},  // 60 minutes stay 60
        {1800.0f, 60, 0, 0.5, 0.5f, 1, 1},   // the 61st minute: 1 hour 1 minute
        {0.0f, 0, 0, 3600.0, 1800.0f, 1, 0}, // a long frame carries while above a minute
        {0.0f, 0, 0, 3600.5, 0.5f, 2, 0},    {FLT_MAX, 255, 255, 2.0, 2.0f, 0, 0}, // an unset time starts from zero
        {10.0f, 0, 0, -4.0, 10.0f, 0, 0},                                          // nothing is taken away
    };
    for (const auto& row : rows)
    {
        r.m_fPlayFrames = row.fFrames;
        r.m_byPlayMinutes = row.byMinutes;
        r.m_byPlayHours = row.byHours;
        w->m_pSharedInfos->m_dTimeFactor = row.dAdd;
        w->m_iLevel = -1;
        w->AddPlayTime(1, 2);
        EXPECT_EQ(r.m_fPlayFrames, row.fFramesAfter) << row.fFrames << " + " << row.dAdd;
        EXPECT_EQ(r.m_byPlayMinutes, row.byMinutesAfter) << row.fFrames << " + " << row.dAdd;
        EXPECT_EQ(r.m_byPlayHours, row.byHoursAfter) << row.fFrames << " + " << row.dAdd;
    }
    // Without a current level the level times stay unset; with one, its time grows too.
    EXPECT_EQ(r.m_pLevelTimes[0].fFrames, FLT_MAX);
    EXPECT_EQ(r.m_pLevelTimes[1].fFrames, FLT_MAX);
    w->m_iLevel = 1;
    w->m_pSharedInfos->m_dTimeFactor = 1.0;
    w->AddPlayTime(1, 2);
    EXPECT_EQ(r.m_pLevelTimes[1].fFrames, 1.0f);
    EXPECT_EQ(r.m_pLevelTimes[0].fFrames, FLT_MAX);
    w->AddPlayTime(3, 0); // no such mode: nothing
    w->AddPlayTime(0, 3);
}

TEST(ProgressRecord, KeepBestTimeKeepsOnlyAShorterBestTime)
{
    const struct
    {
        FLOAT fBest;
        BYTE byBestMinutes, byBestHours;
        FLOAT fPlay;
        BYTE byPlayMinutes, byPlayHours;
        bool bReplaced;
    } rows[] = {
        {10.0f, 5, 1, 10.0f, 5, 1, true},      // equal times: the best becomes the play time
        {FLT_MAX, 255, 255, 1.0f, 2, 3, true}, // an unset best gives way
        {FLT_MAX, 255, 255, FLT_MAX, 255, 255, true},
        {1799.0f, 59, 0, 0.0f, 0, 1, false}, // 59 minutes beat an hour, whatever the frames
        {0.0f, 10, 2, 1.0f, 9, 2, true},
        {5.0f, 3, 0, 6.0f, 3, 0, false},
    };
    for (const auto& row : rows)
    {
        SProgressRecord r = {};
        r.m_fBestFrames = row.fBest;
        r.m_byBestMinutes = row.byBestMinutes;
        r.m_byBestHours = row.byBestHours;
        r.m_fPlayFrames = row.fPlay;
        r.m_byPlayMinutes = row.byPlayMinutes;
        r.m_byPlayHours = row.byPlayHours;
        EXPECT_EQ(KeepBestTime(&r) >= 0, row.bReplaced) << row.fBest;
        EXPECT_EQ(r.m_fBestFrames, row.bReplaced ? row.fPlay : row.fBest);
        EXPECT_EQ(r.m_byBestHours, row.bReplaced ? row.byPlayHours : row.byBestHours);
    }
}

TEST_F(ProfileTest, EraseEmptiesTheFileAndResetsTheRecord)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    SGameData* d = w->GameData();
    ASSERT_EQ(w->SaveProfileFile(0, 1), RESULT_OK);
    ASSERT_GT(fs::file_size(ProfilePath(1)), 0u);
    CopyString(d->m_szProfileNames[1], PROFILE_NAME_UNITS, u"Ada");
    CopyString(d->m_szProfileNames[2], PROFILE_NAME_UNITS, u"Bo");
    SProgressRecord& r = d->m_records[0][1];
    r.m_bCompleted = r.m_bSent = 1;
    r.m_fBestFrames = 4.0f;
    r.m_byBestMinutes = r.m_byBestHours = 1;
    r.m_wYear = 2024;

    ASSERT_EQ(w->EraseProfile(0, 1, 1), RESULT_OK);
    EXPECT_EQ(fs::file_size(ProfilePath(1)), 0u);
    EXPECT_EQ(d->m_szProfileNames[1][0], 0);
    EXPECT_EQ(r.m_bUsed + r.m_bCompleted + r.m_bSent, 0);
    EXPECT_EQ(r.m_fPlayFrames, FLT_MAX);
    EXPECT_EQ(r.m_pLevelTimes[0].fFrames, FLT_MAX);
    EXPECT_EQ(r.m_bTutorialSeen[0], 0);
    EXPECT_EQ(r.m_fBestFrames, 4.0f); // the best time and the date stay
    EXPECT_EQ(r.m_wYear, 2024);
    // Reading the emptied file fails at its version and leaves the reset record.
    const SProgressRecord reset = r;
    std::vector<SLevelTime> times(r.m_pLevelTimes, r.m_pLevelTimes + 2);
    EXPECT_EQ(w->LoadProfileFile(0, 1, 0), RESULT_FAILED);
    SProgressRecord expected = reset;
    expected.m_pLevelTimes = times.data();
    EXPECT_TRUE(SameRecord(r, expected, 2));
    // Without clearing, the name stays.
    ASSERT_EQ(w->EraseProfile(0, 2, 0), RESULT_OK);
    EXPECT_EQ(std::u16string(d->m_szProfileNames[2]), u"Bo");
    EXPECT_EQ(w->EraseProfile(0, 3, 0), RESULT_FAILED);
}

TEST_F(ProfileTest, SavesGoBesideTheTargetAndReplaceItWholeOrNotAtAll)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    ASSERT_EQ(w->SaveGame(1, 0), RESULT_OK);
    const std::vector<BYTE> good = ReadFile(ProfilePath(1));
    ASSERT_FALSE(good.empty());
    // The bonus replay and no mode save nothing.
    EXPECT_EQ(w->SaveGame(1, GAME_MODE_BONUS), RESULT_OK);
    EXPECT_EQ(w->SaveGame(1, GAME_MODE_NONE), RESULT_FAILED);

    // A component whose state cannot be written: the old save stays whole, no temporary file is left.
    w->m_pHint->m_wHintsLeft = 9;
    struct CFailingToolbar : CToolbarDouble
    {
        using CToolbarDouble::CToolbarDouble;
        HRESULT WriteState(CStream*) override { return RESULT_FAILED; }
    };
    CToolbar* pToolbar = w->m_pToolbar;
    w->m_pToolbar = new CFailingToolbar(w->m_pSharedInfos, &m_stage);
    EXPECT_EQ(w->SaveGame(1, 0), RESULT_FAILED);
    delete w->m_pToolbar;
    w->m_pToolbar = pToolbar;
    EXPECT_EQ(ReadFile(ProfilePath(1)), good);
    EXPECT_FALSE(HoldsATemporaryFile(fs::path(ProfilePath(1)).parent_path()));

    // A stream whose writes stop reaching the disk half-way (a file size limit): the close reports it and
    // the old save stays loadable.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto pfOld = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const HRESULT hr = w->SaveGame(1, 0);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, pfOld);
    EXPECT_EQ(hr, RESULT_FAILED);
    EXPECT_EQ(ReadFile(ProfilePath(1)), good);
    EXPECT_FALSE(HoldsATemporaryFile(fs::path(ProfilePath(1)).parent_path()));
    w->GameData()->m_records[0][1].m_byPlayMinutes = 0;
    ASSERT_EQ(w->LoadProfileFile(0, 1, 1), RESULT_OK);
    EXPECT_EQ(w->GameData()->m_records[0][1].m_byPlayMinutes, 3);
    EXPECT_EQ(w->m_pHint->m_wHintsLeft, 3);
}

// The save reaches the disk before it takes the old one's place, and its new name reaches the disk before the save
// is done: after a crash or a power cut the old save or the whole new one is there.
TEST_F(ProfileTest, ASaveIsOnTheDiskBeforeItReplacesTheOldOne)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    ASSERT_EQ(w->SaveGame(1, 0), RESULT_OK);
    std::vector<std::string> calls;
    LayerRecordFileCalls(&calls);
    EXPECT_EQ(w->SaveGame(1, 0), RESULT_OK);
    LayerRecordFileCalls(nullptr);
    // Every call goes through the game's folder as its check held it open.
    const std::string strFolder = fs::path(ProfilePath(1)).parent_path().string();
    const std::string strSave = fs::path(ProfilePath(1)).filename().string();
    const std::string strOpen = "openat " + strFolder + " " + strSave + ".";
    const auto open = std::find_if(calls.begin(), calls.end(),
                                   [&](const std::string& strCall) { return strCall.rfind(strOpen, 0) == 0; });
    ASSERT_NE(open, calls.end());
    const std::string strTemporary = open->substr(open->rfind(' ') + 1);
    EXPECT_EQ(strTemporary.substr(strTemporary.size() - 4), ".tmp");
    const std::vector<std::string> expected = {
        "openat " + strFolder + " " + strTemporary, "fsyncat " + strFolder + " " + strTemporary,
        "renameat " + strFolder + " " + strTemporary + " " + strSave, "fsyncat " + strFolder + " ."};
    EXPECT_EQ(std::vector<std::string>(open, calls.end()), expected);
}

// The older name of a save (without ".v2") moves to the new one, and never over an existing one.
TEST_F(ProfileTest, AnOlderFileNameMovesToTheNewOne)
{
    CTestGameWorld* w = m_pWorld.get();
    PlayALittle(w);
    ASSERT_EQ(w->SaveGame(1, 0), RESULT_OK);
    const std::string strFolder = m_strDir + "/user/Kivlander/Brannoc/";
    fs::rename(ProfilePath(1), strFolder + "Brannoc.profile_normal_full_1.sav");
    w->GameData()->m_records[0][1].m_byPlayMinutes = 0;
    ASSERT_EQ(w->LoadProfileFile(0, 1, 0), RESULT_OK);
    EXPECT_EQ(w->GameData()->m_records[0][1].m_byPlayMinutes, 3);
    EXPECT_TRUE(fs::exists(ProfilePath(1)));
    EXPECT_FALSE(fs::exists(strFolder + "Brannoc.profile_normal_full_1.sav"));

    // An older file beside a newer one stays where it is, and the newer one is read.
    std::ofstream(strFolder + "Brannoc.profile_normal_full_1.sav") << "old";
    ASSERT_EQ(w->LoadProfileFile(0, 1, 0), RESULT_OK);
    EXPECT_TRUE(fs::exists(strFolder + "Brannoc.profile_normal_full_1.sav"));
    // Writing never moves anything.
    ASSERT_EQ(w->SaveGame(1, 0), RESULT_OK);
    EXPECT_TRUE(fs::exists(strFolder + "Brannoc.profile_normal_full_1.sav"));
}

// The virgin profile of the pack: the times reach the record, its other fields stay, the state reaches the
// world; a missing or damaged one changes no record.
TEST_F(ProfileTest, TheVirginProfileGivesTimesAndTheFirstGameState)
{
    auto pWriter = MakeWorld();
    PlayALittle(pWriter.get());
    SProgressRecord& virgin = pWriter->GameData()->m_records[0][1];
    virgin.m_bDateSet = 1;
    const std::vector<BYTE> bytes = Save(pWriter.get(), &virgin);

    const auto Pack = [&](const std::vector<BYTE>& body)
    {
        std::vector<SPackWriterEntry> entries = {{"_raw.full.Win32/_profile.full.raw", RawFile(body)}};
        std::vector<BYTE> out;
        std::string strError;
        EXPECT_TRUE(BuildPack(entries, &out, &strError));
        std::ofstream(m_strDir + "/game.pak", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    };
    CParamStatic empty(nullptr, 0);
    CTestGameWorld* w = m_pWorld.get();
    for (const bool bWhole : {false, true})
    {
        Pack(bWhole ? bytes : std::vector<BYTE>(bytes.begin(), bytes.begin() + 40));
        ClosePackerFile(&w->m_pSharedInfos->m_packer);
        ASSERT_EQ(w->SetParameters(&empty, &empty, nullptr, Utf16(m_strDir + "/game.pak").c_str(), 0, FindPackerEntry,
                                   Utf16(m_strDir + "/world.log").c_str()),
                  RESULT_OK);
        w->SetInfo(0x2422, u"Kivlander", u"Brannoc", u"", 0);
        FormatString(w->GameData()->m_szRawPrefix, GAME_PATH_UNITS, u"_raw.full.Win32/");
        SProgressRecord& target = w->GameData()->m_records[1][0];
        target.m_bCompleted = 1;
        target.m_bDateSet = 0;
        target.m_byBestHours = 4;
        target.m_bTutorialSeen[3] = 1;
        w->m_iLevel = -1;
        EXPECT_EQ(w->OnLoadVirginProfile(1, 0) >= 0, bWhole);
        EXPECT_EQ(target.m_byPlayMinutes, bWhole ? 3 : 255);
        EXPECT_EQ(target.m_pLevelTimes[0].byMinutes, bWhole ? 1 : 255);
        EXPECT_EQ(target.m_bCompleted, 1);
        EXPECT_EQ(target.m_bDateSet, 0); // the target's own byte stays
        EXPECT_EQ(target.m_byBestHours, 4);
        EXPECT_EQ(target.m_bTutorialSeen[3], 1);
        EXPECT_EQ(w->m_iLevel, bWhole ? 1 : -1);
    }
    ClosePackerFile(&w->m_pSharedInfos->m_packer);
    std::vector<SPackWriterEntry> none = {{"other", {1}}};
    std::vector<BYTE> out;
    std::string strError;
    ASSERT_TRUE(BuildPack(none, &out, &strError));
    std::ofstream(m_strDir + "/game.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    ASSERT_EQ(w->SetParameters(&empty, &empty, nullptr, Utf16(m_strDir + "/game.pak").c_str(), 0, FindPackerEntry,
                               Utf16(m_strDir + "/world.log").c_str()),
              RESULT_OK);
    EXPECT_EQ(w->OnLoadVirginProfile(1, 0), RESULT_FAILED);
    EXPECT_NE(Log().find("# CHiddenObjectsWorld::OnLoadVirginProfile failed! \"_raw.full.Win32/_profile.full.raw\" is "
                         "missing !!!"),
              std::string::npos);
}
