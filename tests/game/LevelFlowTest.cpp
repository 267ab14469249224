// Level flow: preparing the game from its files, entering levels, starting and continuing games, requests, the
// game's end, stage-action tooltips, and the credits and legals texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/DataHeader.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Text.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/StringsFile.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "game/ConstructFile.h"
#include "game/FlowWorld.h"
#include "game/ScreenState.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/Utf.h"
#include "support/BufferStream.h"

namespace
{
namespace fs = std::filesystem;

// The resources of a test, looked up by name (source kind 1, memory blocks).
std::map<std::u16string, std::vector<BYTE>> g_resources;

// Answers the world's resource requests from the map. The data is not copied: it points into the
// map's vector, so an entry must not be changed or erased while a world still reads it. A name
// that is not in the map fails, and the tests make a file absent simply by erasing its entry.
HRESULT FindResource(const WCHAR* pszName, SStaticResource* pResource)
{
    const auto it = g_resources.find(pszName);
    if (it == g_resources.end())
        return RESULT_FAILED;
    pResource->dwSize = DWORD(it->second.size());
    pResource->pData = it->second.data();
    return RESULT_OK;
}

// Written into the header of each good file and set as the world's application name; a file whose
// header carries another name is refused.
constexpr const char* kApp = "Brannoc";
constexpr const char16_t* kPrefix = u"_raw.full.Win32/";

// The pack name of a game file: "_level_%d.raw" with 1 gives "_raw.full.Win32/_level_1.raw".
std::u16string Name(const char16_t* pszSuffix, int i = 0)
{
    // The prefix becomes part of the format string, so it must hold no percent sign. A suffix
    // without %d leaves the number unused.
    WCHAR szName[MAX_PATH];
    const std::u16string strFormat = std::u16string(kPrefix) + pszSuffix;
    FormatString(szName, MAX_PATH, strFormat.c_str(), i);
    return szName;
}

// A ".raw" file: the common header and the body a writer gives.
template <typename TWrite> std::vector<BYTE> RawFile(TWrite write)
{
    // The writer gets the stream after the header, so it gives only the body.
    fixtures::CBufferStream stream;
    EXPECT_TRUE(WriteDataHeader(&stream, DATA_HEADER_VERSION, kApp));
    write(&stream);
    return stream.Bytes();
}

// A definition file for the prepared elements below. Each file gets its own number, which later
// shows which file an element was read from.
std::vector<BYTE> Marker(DWORD dwValue)
{
    return RawFile([&](CStream* s) { WriteU32(s, dwValue); });
}

// The element kinds of the game as stand-ins: their definition is one u32, kept.
template <typename TBase> class CPrepared : public TBase
{
public:
    // The type is set here because the tests and the world tell the kinds apart by it. The member
    // belongs to a base that depends on the template argument, hence the "this->".
    CPrepared(SSharedInfos* p, WORD wIndex, DWORD dwType) : TBase(p, wIndex) { this->m_dwType = dwType; }
    HRESULT Init() override { return 0; }
    HRESULT Release() override { return 0; }
    HRESULT LoadFiles() override
    {
        // Counted so that a test can tell whether the preparation itself loads the meshes.
        ++m_nLoads;
        return m_hrLoad;
    }
    HRESULT ReadDefinition(CStream* pStream) override
    {
        // Fails on a body too short for one u32 and on the value 0xBAD, which the tests write to
        // get a file that is found but has a bad definition.
        return ReadU32(pStream, &m_dwMarker) && m_dwMarker != 0xBAD ? 0 : RESULT_FAILED;
    }
    DWORD m_dwMarker = 0;
    int m_nLoads = 0;
    HRESULT m_hrLoad = 0;
};

// A world that prepares its game from the map of resources and makes recording elements in place
// of the real ones, so OnPrepareGame runs without any mesh or picture.
class CPrepareWorld : public CFlowWorld
{
public:
    CPrepareWorld()
    {
        m_dwInfoFlags = 0x1000; // the world's own loads from memory blocks
        Infos()->pfGetResStatic = FindResource;
        CopyString(Data()->m_szRawPrefix, GAME_PATH_UNITS, kPrefix);
        std::strcpy(m_szAppNameA, kApp);
    }
    // Deletes the elements that the factories below made. A preparation that failed may have
    // stopped before it made a table, so both tables are tested for null first; the labels and the
    // clock need no test, as deleting null does nothing. The tooltip table is released with free,
    // and the pointers and the count are cleared so that nothing reaches the deleted elements
    // afterwards.
    ~CPrepareWorld() override
    {
        for (DWORD i = 0; m_ppLevels && i < m_dwLevelCount; ++i)
            delete m_ppLevels[i];
        for (DWORD i = 0; m_ppTooltips && i < m_dwTooltipCount; ++i)
            delete m_ppTooltips[i];
        std::free(m_ppTooltips);
        m_ppTooltips = nullptr;
        m_dwTooltipCount = 0;
        delete m_pLabels;
        delete m_pClock;
        m_pLabels = nullptr;
        m_pClock = nullptr;
    }
    // The world deletes its elements through plain pointers, so a copy would delete them a second
    // time.
    CPrepareWorld(const CPrepareWorld&) = delete;
    CPrepareWorld& operator=(const CPrepareWorld&) = delete;

protected:
    CLevel* CreateLevel(DWORD dwType, WORD wIndex) override
    {
        // The world's own seam decides which type codes are levels.
        std::unique_ptr<CLevel> pKind(CHiddenObjectsWorld::CreateLevel(dwType, wIndex));
        // The real level is made only to learn whether the type is known, and is dropped at once.
        // Null for an unknown type is passed on, so the preparation meets the same refusal as in
        // the game.
        return pKind ? new CPrepared<CLevel>(Infos(), wIndex, dwType) : nullptr;
    }
    CTooltip* CreateTooltip(DWORD dwType, WORD wIndex) override
    {
        // Makes a tooltip for whatever type it is given. When a test expects a tooltip type to be
        // refused, the refusal therefore comes from the preparation and not from here.
        return new CPrepared<CTooltipZone>(Infos(), wIndex, dwType);
    }
    CSceneLabels* CreateSceneLabels(WORD wIndex) override
    {
        return new CPrepared<CSceneLabels>(Infos(), wIndex, ELEMENT_TYPE_LABELS);
    }
    CSceneTimer* CreateSceneTimer(WORD wIndex) override
    {
        return new CPrepared<CSceneTimer>(Infos(), wIndex, ELEMENT_TYPE_TIMER);
    }
};

// The files of a good game: two levels, one tooltip, labels, clock and tutorial ids.
void WriteGoodGame()
{
    // Files left by an earlier test or damaged by an earlier case must not be found again.
    g_resources.clear();
    SConstructFile construct;
    construct.dwDataBuild = 77;
    construct.levelTypes = {ELEMENT_TYPE_HIDDEN_OBJECTS, ELEMENT_TYPE_JIGSAW};
    construct.tooltipTypes = {ELEMENT_TYPE_TOOLTIP_USE_ZONE};
    construct.bTutorialPage6 = 0;
    construct.bTutorialPage7 = 1;
    g_resources[Name(u"_construct.raw")] = RawFile([&](CStream* s) { WriteConstructFile(s, construct); });
    g_resources[Name(u"_level_%d.raw", 0)] = Marker(10);
    g_resources[Name(u"_level_%d.raw", 1)] = Marker(11);
    g_resources[Name(u"_tooltip_%d.raw", 0)] = Marker(20);
    g_resources[Name(u"_labels_%d.raw", 0)] = Marker(30);
    g_resources[Name(u"_timer_%d.raw", 0)] = Marker(40);
    DWORD ids[TUTORIAL_FILE_IDS];
    // The id at place i is 100 + i, so the first is 100 and the fiftieth 149; a shifted or swapped
    // read shows at once.
    for (DWORD i = 0; i < TUTORIAL_FILE_IDS; ++i)
        ids[i] = 100 + i;
    g_resources[Name(u"_menu_tuto.raw")] = RawFile([&](CStream* s) { WriteTutorialFile(s, ids); });
}

// The log lines the world writes with the enable flag clear.
class CLogCapture
{
public:
    // Sends the world's log to a file named after the running test and turns on all its lines
    // through the environment. The file is removed first: the cases of one test share the name,
    // and a message of an earlier case would otherwise satisfy a later one. Make it after the
    // world, whose infos it changes, and before the calls whose lines are wanted.
    explicit CLogCapture(SSharedInfos* p)
    {
        m_path = fs::path(testing::TempDir()) /
                 (std::string("flow_") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        fs::remove(m_path);
        CopyString(p->m_szLogPath, MAX_PATH, Utf8ToUtf16(m_path.string()).c_str());
        setenv("BRANNOC_LOG_ALL", "1", 1);
    }
    ~CLogCapture() { unsetenv("BRANNOC_LOG_ALL"); }
    // Reads the whole file at each call. When nothing was logged there is no file and the text is
    // empty.
    std::string Text() const
    {
        std::ifstream file(m_path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    fs::path m_path;
};
} // namespace

TEST(LevelFlowPrepare, AGoodGameMakesEveryElementOfItsKindAndKeepsTheTutorialIds)
{
    WriteGoodGame();
    CPrepareWorld world;
    ASSERT_EQ(RESULT_OK, world.OnPrepareGame());
    ASSERT_EQ(2u, world.m_dwLevelCount);
    EXPECT_EQ(ELEMENT_TYPE_HIDDEN_OBJECTS, world.m_ppLevels[0]->m_dwType);
    EXPECT_EQ(ELEMENT_TYPE_JIGSAW, world.m_ppLevels[1]->m_dwType);
    // Level 1 must hold the value of "_level_1.raw", so the number in the file name follows the
    // element's place. The casts hold because this world's factories make nothing but CPrepared
    // elements.
    EXPECT_EQ(11u, static_cast<CPrepared<CLevel>*>(world.m_ppLevels[1])->m_dwMarker);
    ASSERT_EQ(1u, world.m_dwTooltipCount);
    EXPECT_EQ(20u, static_cast<CPrepared<CTooltipZone>*>(world.m_ppTooltips[0])->m_dwMarker);
    // The labels and the clock keep their meshes for the whole game.
    EXPECT_EQ(1, static_cast<CPrepared<CSceneLabels>*>(world.m_pLabels)->m_nLoads);
    EXPECT_EQ(1, static_cast<CPrepared<CSceneTimer>*>(world.m_pClock)->m_nLoads);
    EXPECT_EQ(77u, world.Data()->m_dwDataBuild);
    EXPECT_EQ(0, world.Data()->m_bTutorialPage6);
    EXPECT_EQ(1, world.Data()->m_bTutorialPage7);
    EXPECT_EQ(100u, world.Data()->m_dwTutorialTextIds[0]);
    EXPECT_EQ(149u, world.Data()->m_dwTutorialTextIds[49]);
}

TEST(LevelFlowPrepare, EveryMissingOrDamagedFileFailsThePreparationAndSaysWhy)
{
    struct SCase
    {
        const char* pszName;
        // A plain function pointer, so the damages must be lambdas that capture nothing.
        void (*pfDamage)();
        const char* pszLog;
    };
    auto Construct = [](SConstructFile c)
    { g_resources[Name(u"_construct.raw")] = RawFile([&](CStream* s) { WriteConstructFile(s, c); }); };
    // A lambda without a capture can use a static variable but not a local one, so the helper is
    // kept in a static for the cases below.
    static auto s_construct = Construct;
    const SCase cases[] = {
        {"no construct file", [] { g_resources.erase(Name(u"_construct.raw")); },
         "\"_raw.full.Win32/_construct.raw\" is missing !!!"},
        {"a level type of no level kind",
         [] {
             // The second type, 0x4006, is the bad one. The first is good, so the check has to go
             // past the start of the list.
             s_construct({0, {ELEMENT_TYPE_HIDDEN_OBJECTS, 0x4006}, {ELEMENT_TYPE_TOOLTIP_ZONE}, 1, 1});
         },
         "construct file: level types"},
        {"a tooltip type of another family",
         [] {
             s_construct({0, {ELEMENT_TYPE_HIDDEN_OBJECTS}, {ELEMENT_TYPE_HIDDEN_OBJECTS}, 1, 1});
         },
         "construct file: tooltip types"},
        {"more levels than the file holds",
         []
         {
             g_resources[Name(u"_construct.raw")] = RawFile(
                 [](CStream* s)
                 {
                     // Written by hand since the writer would give a count that fits: a build
                     // number of 0, a count of a million levels, then a single type and the end of
                     // the file.
                     WriteU32(s, 0);
                     WriteU32(s, 1000000);
                     WriteU32(s, ELEMENT_TYPE_JIGSAW);
                 });
         },
         "construct file: level types"},
        {"a construct file cut before its page switches",
         []
         {
             auto& bytes = g_resources[Name(u"_construct.raw")];
             // The two page switches are the last two bytes, so without one byte all the fields
             // before them are still whole.
             bytes.resize(bytes.size() - 1);
         },
         "construct file: tutorial page switches"},
        {"a missing level file", [] { g_resources.erase(Name(u"_level_%d.raw", 1)); },
         "\"_raw.full.Win32/_level_1.raw\" is missing !!!"},
        {"a damaged level file", [] { g_resources[Name(u"_level_%d.raw", 0)] = Marker(0xBAD); },
         "definition 0 of \"%s_level_%d.raw\""},
        {"a missing tooltip file", [] { g_resources.erase(Name(u"_tooltip_%d.raw", 0)); },
         "\"_raw.full.Win32/_tooltip_0.raw\" is missing !!!"},
        {"a missing labels file", [] { g_resources.erase(Name(u"_labels_%d.raw", 0)); },
         "\"_raw.full.Win32/_labels_0.raw\" is missing !!!"},
        {"a missing clock file", [] { g_resources.erase(Name(u"_timer_%d.raw", 0)); },
         "\"_raw.full.Win32/_timer_0.raw\" is missing !!!"},
        {"a missing tutorial file", [] { g_resources.erase(Name(u"_menu_tuto.raw")); },
         "\"_raw.full.Win32/_menu_tuto.raw\" is missing !!!"},
        {"a short tutorial file",
         []
         {
             auto& bytes = g_resources[Name(u"_menu_tuto.raw")];
             // Takes away the last id, four bytes; the header and the other ids remain good.
             bytes.resize(bytes.size() - 4);
         },
         "tutorial ids"},
        {"a header of another game",
         []
         {
             // Only the name in the header differs; the version and the body are those of a good
             // file. The log is expected to report such a file in the same words as an absent one.
             g_resources[Name(u"_level_%d.raw", 0)] = []
             {
                 fixtures::CBufferStream stream;
                 WriteDataHeader(&stream, DATA_HEADER_VERSION, "Other");
                 WriteU32(&stream, 10);
                 return stream.Bytes();
             }();
         },
         "\"_raw.full.Win32/_level_0.raw\" is missing !!!"},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        // Each case starts from a whole set of files and a new world, so the one damage is the
        // only cause of the failure.
        WriteGoodGame();
        test.pfDamage();
        CPrepareWorld world;
        // Declared after the world, whose infos hold the log path, and before the preparation that
        // writes to it.
        CLogCapture log(world.Infos());
        EXPECT_LT(world.OnPrepareGame(), 0);
        const std::string strLog = log.Text();
        EXPECT_NE(std::string::npos, strLog.find(test.pszLog)) << strLog;
        // The steps' end runs in every case.
        EXPECT_NE(std::string::npos, strLog.find("# CHiddenObjectsWorld::OnPrepareGame 011")) << strLog;
    }
}

TEST(LevelFlowFiles, ConstructAndTutorialFilesRoundTripByteForByte)
{
    SConstructFile construct{3, {0x4001, 0x4005, 0x4002}, {0x2002, 0x2001}, 1, 0};
    fixtures::CBufferStream stream;
    ASSERT_TRUE(WriteConstructFile(&stream, construct));
    // Numbers are little-endian u32: the build 3, the count 3 and the types 0x4001, 0x4005,
    // 0x4002, then the count 2 and the types 0x2002, 0x2001. The two page switches follow as one
    // byte each, which makes 4 + 4 + 12 + 4 + 8 + 2 = 34 bytes.
    const std::vector<BYTE> expected = {3,    0, 0, 0, 3, 0, 0, 0, 1,    0x40, 0, 0, 5,    0x40, 0, 0, 2,
                                        0x40, 0, 0, 2, 0, 0, 0, 2, 0x20, 0,    0, 1, 0x20, 0,    0, 1, 0};
    EXPECT_EQ(expected, stream.Bytes());
    SConstructFile read;
    const char* pszField = "";
    ASSERT_TRUE(ReadConstructFile(&stream, &read, &pszField));
    EXPECT_EQ(construct.levelTypes, read.levelTypes);
    EXPECT_EQ(construct.tooltipTypes, read.tooltipTypes);
    EXPECT_EQ(0, read.bTutorialPage7);
}

namespace
{
// A level whose entry and leaving steps are recorded.
class CEntryLevel : public CLevel
{
public:
    // The stages are made here with no sound, and the stage count is set to the size of the
    // vector, so the world and GetStage agree on the range.
    CEntryLevel(SSharedInfos* p, WORD wIndex, DWORD dwStages) : CLevel(p, wIndex), m_stages(dwStages)
    {
        m_dwType = ELEMENT_TYPE_JIGSAW;
        m_dwStageCount = dwStages;
        for (SStageBase& s : m_stages)
        {
            s.leaveText = s.leaveWaitingText = {-1, 0, 0, 0};
            s.wStageSound = SOUND_NONE;
        }
    }
    SStageBase* GetStage(DWORD i) override { return i < m_stages.size() ? &m_stages[i] : nullptr; }
    HRESULT LoadFiles() override
    {
        m_vCalls.push_back("load");
        // Marked as loaded even when the load is told to fail. After such a failure the next entry
        // is expected to begin with an unload.
        m_bLoaded = 1;
        return m_hrLoad;
    }
    HRESULT UnloadFiles() override
    {
        m_vCalls.push_back("unload");
        m_bLoaded = 0;
        return 0;
    }
    HRESULT EnterStage(DWORD dwReason) override
    {
        // Records the stage and then the reason: "enter 2 14" is stage 2 entered for reason 14.
        // The stage is read at the time of the call, so the world must have chosen it before.
        m_vCalls.push_back("enter " + std::to_string(m_dwCurrentStage) + " " + std::to_string(dwReason));
        return m_hrEnter;
    }
    void SnapshotObjectFlags() override { m_vCalls.push_back("snapshot"); }
    void RearmAmbientSounds() override { m_vCalls.push_back("rearm"); }
    INT OnLeave() override
    {
        m_vCalls.push_back("leave");
        // A value of its own, so a test can see that a request hands back what the level's leaving
        // returned.
        return 5;
    }
    bool ResetsTutorialOnEntry() override { return m_bResetsTutorial; }
    // The place in the record's table of seen tutorials that belongs to this level.
    DWORD GetTutorialKind() override { return 4; }

    std::vector<SStageBase> m_stages;
    std::vector<std::string> m_vCalls;
    HRESULT m_hrLoad = 0;
    HRESULT m_hrEnter = 0;
    bool m_bResetsTutorial = false;
};

class LevelFlowTest : public ::testing::Test
{
protected:
    // Level 0 has one stage and level 1 has three, and no level is current at the start. The world
    // is declared before the levels because they are built on its infos; it is therefore also
    // destroyed after them.
    LevelFlowTest() : m_a(m_world.Infos(), 0, 1), m_b(m_world.Infos(), 1, 3)
    {
        m_world.UseLevels({&m_a, &m_b}, -1);
        // Outside developer mode a level entry saves the profile.
        m_world.Data()->m_bDeveloperMode = 1;
        m_world.Data()->m_byProfile = 1;
    }
    // Records are kept by mode and then by profile; the 1 is the profile chosen in the
    // constructor.
    SProgressRecord& Record(INT iMode) { return m_world.Data()->m_records[iMode][1]; }

    CFlowWorld m_world;
    CEntryLevel m_a, m_b;
};
} // namespace

TEST_F(LevelFlowTest, EnteringALevelSwitchesMeshesAndEntersItsRequestedStage)
{
    m_world.Data()->m_vLook = {0.5f, 0.5f, 0.0f};
    m_world.EnterLevel(0);
    // The request makes level 0 record its leaving and keeps stage 2 for the entry that follows.
    // That entry belongs to another level, which opens at stage 2 instead of 0.
    m_world.RequestStage(2);
    EXPECT_EQ("leave", m_a.m_vCalls.back());
    // Set by hand, so that the entry can be seen to clear both requests.
    m_world.m_iRequestedLevel = 1;
    ASSERT_EQ(RESULT_OK, m_world.EnterLevel(1));
    // With a stage requested the old level keeps its meshes.
    EXPECT_EQ((std::vector<std::string>{"load", "enter 0 14", "snapshot", "leave"}), m_a.m_vCalls);
    EXPECT_EQ((std::vector<std::string>{"load", "enter 2 14", "snapshot"}), m_b.m_vCalls);
    EXPECT_EQ(1, m_world.m_iLevel);
    EXPECT_EQ(-1, m_world.m_iRequestedLevel);
    EXPECT_EQ(-1, m_world.m_iRequestedStage);
    EXPECT_EQ(0.0f, m_world.Data()->m_vLook.x);
    EXPECT_EQ(1, Record(GAME_MODE_NORMAL).m_bUsed);

    // This time no stage is requested, so the level being left does give up its meshes.
    m_world.EnterLevel(0);
    EXPECT_EQ("unload", m_b.m_vCalls.back());
}

TEST_F(LevelFlowTest, ResumingTheCurrentLevelOfAUsedRecordDoesNotEnterItsStageAgain)
{
    // Makes level 1 current without entering it, as if it were being resumed. With a used record
    // the entry loads the files if needed and rearms the ambient sounds, but neither enters the
    // stage nor takes a snapshot.
    m_world.m_iLevel = 1;
    Record(GAME_MODE_NORMAL).m_bUsed = 1;
    ASSERT_EQ(RESULT_OK, m_world.EnterLevel(1));
    EXPECT_EQ((std::vector<std::string>{"load", "rearm"}), m_b.m_vCalls);
    // The files are loaded already, so only the sounds are rearmed.
    m_world.EnterLevel(1);
    EXPECT_EQ((std::vector<std::string>{"load", "rearm", "rearm"}), m_b.m_vCalls);

    // In the timed mode with an unused record the same level is entered anew.
    m_world.Data()->m_iMode = GAME_MODE_TIMED;
    // The level now asks for its tutorial to be shown again. The flag set below at place 4, the
    // level's tutorial kind, must be cleared by the entry.
    m_b.m_bResetsTutorial = true;
    Record(GAME_MODE_TIMED).m_bTutorialSeen[4] = 1;
    m_world.EnterLevel(1);
    EXPECT_EQ((std::vector<std::string>{"load", "rearm", "rearm", "unload", "load", "enter 0 14", "snapshot"}),
              m_b.m_vCalls);
    EXPECT_EQ(1, Record(GAME_MODE_TIMED).m_bUsed);
    EXPECT_EQ(0, Record(GAME_MODE_TIMED).m_bTutorialSeen[4]);
}

TEST_F(LevelFlowTest, ALevelWhoseFilesCannotLoadOrWhoseStageCannotBeEnteredIsNotEntered)
{
    m_b.m_hrLoad = RESULT_FAILED;
    EXPECT_LT(m_world.EnterLevel(1), 0);
    // The entry stops at the failed load: no stage is entered and the record stays unused.
    EXPECT_EQ(std::vector<std::string>{"load"}, m_b.m_vCalls);
    EXPECT_EQ(0, Record(GAME_MODE_NORMAL).m_bUsed);
    // There are two levels, so 2 is the first number past the end; -1 is the value that stands for
    // no level.
    EXPECT_LT(m_world.EnterLevel(2), 0);
    EXPECT_LT(m_world.EnterLevel(-1), 0);

    // A mini-game stage whose board cannot be built.
    m_b.m_hrLoad = 0;
    m_b.m_hrEnter = RESULT_FAILED;
    m_b.m_vCalls.clear();
    EXPECT_LT(m_world.EnterLevel(1), 0);
    // The stage fails after the load, so the snapshot and the marking of the record, which come
    // later, must not happen.
    EXPECT_EQ((std::vector<std::string>{"unload", "load", "enter 0 14"}), m_b.m_vCalls);
    EXPECT_EQ(0, Record(GAME_MODE_NORMAL).m_bUsed);
}

TEST_F(LevelFlowTest, RequestsLeaveTheCurrentLevelOnlyForAnotherLevelOrAStage)
{
    // With no level to leave, the request gives 1 and no level records a call.
    EXPECT_EQ(1, m_world.RequestLevel(1)) << "no level is current";
    m_world.m_iLevel = 0;
    m_world.m_iRequestedLevel = -1;
    // Asking for the level already current gives 0 and does not leave it.
    EXPECT_EQ(0, m_world.RequestLevel(0));
    EXPECT_TRUE(m_a.m_vCalls.empty());
    EXPECT_EQ(5, m_world.RequestLevel(1));
    // A stage request leaves the level even though the stage lies in the same one. It also
    // replaces the level asked for just before: the requested level goes from 1 back to 0, the
    // current one.
    EXPECT_EQ(5, m_world.RequestStage(0));
    EXPECT_EQ(0, m_world.m_iRequestedLevel);
    EXPECT_EQ(0, m_world.m_iRequestedStage);
    EXPECT_EQ((std::vector<std::string>{"leave", "leave"}), m_a.m_vCalls);
}

TEST_F(LevelFlowTest, ContinuingADamagedSaveKeepsTheMenusTheModeAndTheFile)
{
    CopyString(m_world.m_szAppName, 32, u"Brannoc");
    WCHAR szPath[MAX_PATH];
    ASSERT_EQ(RESULT_OK, m_world.GetUserFilePath(u"profile_timed_full_1.sav", 1, szPath));
    const std::string strPath = Utf16ToUtf8(szPath);
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the game tries to read them.
    std::ofstream(strPath, std::ios::binary) << "not a profile";

    // Starts from the main menu with no mode chosen, so any change made before the profile proved
    // readable would show in the checks below.
    m_world.Data()->m_iMode = GAME_MODE_NONE;
    m_world.m_iScreenState = eScreenMainMenu;
    EXPECT_LT(m_world.ContinueGame(GAME_MODE_TIMED), 0);
    EXPECT_EQ(GAME_MODE_NONE, m_world.Data()->m_iMode);
    EXPECT_EQ(-1, m_world.m_iRequestedLevel);
    EXPECT_EQ(eScreenMainMenu, m_world.m_iScreenState);
    EXPECT_EQ(eScreenNone, m_world.m_iPendingScreenState);
    // With the mode left as it was, nothing saves over the damaged file.
    std::ifstream file(strPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ("not a profile", text.str());

    // A new game and a bonus level must fail in the same way, with the mode and the requested
    // level untouched.
    EXPECT_LT(m_world.StartNewGame(GAME_MODE_NORMAL), 0) << "no virgin profile";
    EXPECT_EQ(GAME_MODE_NONE, m_world.Data()->m_iMode);
    EXPECT_LT(m_world.PlayBonusLevel(1), 0);
    EXPECT_EQ(GAME_MODE_NONE, m_world.Data()->m_iMode);
    EXPECT_EQ(-1, m_world.m_iRequestedLevel);
}

TEST_F(LevelFlowTest, TheGameEndsWithTheRecordCompletedAndTheEndFade)
{
    m_world.Data()->m_iMode = GAME_MODE_TIMED;
    Record(GAME_MODE_TIMED).m_fPlayFrames = 10.0f;
    // The best result starts near the largest float, so the ten frames played are below it.
    Record(GAME_MODE_TIMED).m_fBestFrames = 3.4e38f;
    Record(GAME_MODE_TIMED).m_byBestMinutes = Record(GAME_MODE_TIMED).m_byBestHours = 255;
    m_world.OnGameCompleted(0);
    EXPECT_EQ(1, Record(GAME_MODE_TIMED).m_bCompleted);
    EXPECT_EQ(eScreenEndFade, m_world.m_iPendingScreenState);

    m_world.Data()->m_iMode = GAME_MODE_NORMAL;
    m_world.OnGameCompleted(1);
    EXPECT_EQ(0, Record(GAME_MODE_NORMAL).m_bCompleted);
}

TEST_F(LevelFlowTest, StageActionsOpenAndCloseTooltipsThroughTheirStates)
{
    CTooltipZone tooltip(m_world.Infos(), 0);
    // The table and the tooltip live on this function's stack while the world belongs to the
    // fixture and outlives them. The world's pointer and count are therefore cleared at the end.
    CTooltip* apTooltips[1] = {&tooltip};
    m_world.m_ppTooltips = apTooltips;
    m_world.m_dwTooltipCount = 1;
    tooltip.m_bHidden = 1;
    // Opening shows the tooltip at once, while the state only says that it is on its way; the busy
    // value becomes 3.
    m_world.OpenTooltip(0);
    EXPECT_EQ(TOOLTIP_OPENING, tooltip.m_dwTransitionState);
    EXPECT_EQ(0, tooltip.m_bHidden);
    EXPECT_EQ(3, m_world.m_iTooltipBusy);
    // Puts the tooltip in the state of a finished transition by hand, with the world no longer
    // busy. A second request to open must then leave it open and not start again.
    tooltip.m_dwTransitionState = TOOLTIP_OPEN;
    m_world.m_iTooltipBusy = 0;
    m_world.OpenTooltip(0);
    EXPECT_EQ(TOOLTIP_OPEN, tooltip.m_dwTransitionState);

    m_world.CloseTooltip(0);
    EXPECT_EQ(TOOLTIP_CLOSING, tooltip.m_dwTransitionState);
    EXPECT_EQ(1, tooltip.m_bHidden);
    tooltip.m_dwTransitionState = TOOLTIP_CLOSED;
    m_world.m_iTooltipBusy = 0;
    // Closing a closed tooltip must change neither its state nor the busy value.
    m_world.CloseTooltip(0);
    EXPECT_EQ(TOOLTIP_CLOSED, tooltip.m_dwTransitionState);
    EXPECT_EQ(0, m_world.m_iTooltipBusy);
    // A number from data past the table changes nothing.
    m_world.OpenTooltip(1);
    m_world.m_ppTooltips = nullptr;
    m_world.m_dwTooltipCount = 0;
}

namespace
{
// Wraps nothing (a copy) and measures one width unit a character and one height a line.
class CPlainFont : public CQuarnelFont
{
public:
    using CQuarnelFont::CQuarnelFont;
    DWORD WrapText(float, float, const WCHAR* pszText, WCHAR* pszOut, DWORD nCapacity, WORD wWidth, WCHAR wBreak,
                   const WCHAR*, const WCHAR*) override
    {
        // The width and the break character are kept so that the tests can check what the layout
        // asked for; the returned length is that of the copied text.
        m_vWidths.push_back(wWidth);
        m_wBreak = wBreak;
        CopyString(pszOut, nCapacity, pszText);
        return DWORD(std::char_traits<WCHAR>::length(pszOut));
    }
    vec3* MeasureText(vec3* pOut, const WCHAR* pszText, float fWidth, float fHeight) override
    {
        // The width comes from the longest line and the height from the number of lines.
        // "Brannoc\nArt\nand code" at 10 by 10 has three lines, the longest of 8 characters, and
        // measures 80 by 30. An empty text still counts as one line of no width.
        DWORD nLines = 1, nLine = 0, nWidest = 0;
        for (const WCHAR* p = pszText; *p; ++p)
            if (*p == u'\n')
                ++nLines, nLine = 0;
            else
                nWidest = std::max(nWidest, ++nLine);
        *pOut = {fWidth * FLOAT(nWidest), fHeight * FLOAT(nLines), 0.0f};
        return pOut;
    }
    std::vector<WORD> m_vWidths;
    WCHAR m_wBreak = 0;
};

class TextsFlowTest : public ::testing::Test
{
protected:
    TextsFlowTest()
    {
        // The resources are shared by the whole program, so the tables of an earlier test are
        // dropped first.
        g_resources.clear();
        m_world.m_pStringsManager = new CStringsManager(m_world.Infos());
        m_world.m_pStringsManager->m_iLanguage = 0;
        m_world.m_pFont = m_pFont = new CPlainFont(m_world.Infos());
        m_world.m_iFontType = 0;
        // Taken from the width of the legals text: a tenth of 1024 is cut to 102, and 1024 - 102 -
        // 24 leaves 898.
        m_world.m_wPopupTextBorder = 24;
        m_world.m_fGameFontWidth = m_world.m_fGameFontHeight = 10.0f;
        m_world.Data()->m_fLegalsFontWidth = 2.0f;
        m_world.Data()->m_fLegalsFontHeight = 5.0f;
    }
    // Builds a string table from the entries and puts it under the given name, replacing one
    // already there. A bar in an entry comes out as a line break when the world reads it.
    void Table(const char16_t* pszName, const std::vector<std::u16string>& entries)
    {
        std::vector<BYTE> bytes;
        ASSERT_TRUE(BuildStringTable(entries, &bytes));
        g_resources[pszName] = bytes;
    }

    CPrepareWorld m_world;
    CPlainFont* m_pFont;
};

constexpr const char16_t* kCredits = u"strings/_strings.en.credits_main.utf8.ucs2.raw";
constexpr const char16_t* kLegals = u"strings/_strings.en.copyrights.utf8.ucs2.raw";
} // namespace

TEST_F(TextsFlowTest, CreditsJoinTheirEntriesAndStartBelowTheScreen)
{
    Table(kCredits, {u"Brannoc", u"Art|and code"});
    ASSERT_EQ(RESULT_OK, m_world.LoadCredits(0));
    EXPECT_EQ(std::u16string(u"Brannoc\nArt\nand code"), std::u16string(m_world.m_pszCredits));
    // Without menus (no logos) the text starts one character (2) right of 0.15 of the width and wraps as far from
    // the right edge.
    EXPECT_FLOAT_EQ(0.15f * 1024 + 2, m_world.m_fCreditsLeft);
    // The left edge is 153.6 + 2 = 155.6, so 1024 - 155.6 - 2 = 866.4 units remain, cut to 866.
    EXPECT_EQ(std::vector<WORD>{WORD(1024 - (0.15f * 1024 + 2) - 2)}, m_pFont->m_vWidths);
    EXPECT_EQ(u' ', m_pFont->m_wBreak);
    EXPECT_EQ(3u, m_world.m_dwCreditsLines);
    EXPECT_EQ(30.0f, m_world.m_fCreditsHeight);
    // The scroll starts at the full screen height of 768, which puts the first line just under the
    // lower edge.
    EXPECT_EQ(768.0f, m_world.m_fCreditsScroll);
    EXPECT_EQ(1, m_world.m_bCreditsRestart);
    EXPECT_LT(m_world.LoadCredits(1), 0) << "no French credits";
}

TEST_F(TextsFlowTest, ACreditsTextOfTheFullLengthIsReadAndALongerOneRefused)
{
    // A single entry needs no joining break, so its length is exactly the length of the text: 4095
    // characters are the most that is accepted.
    Table(kCredits, {std::u16string(4095, u'x')});
    ASSERT_EQ(RESULT_OK, m_world.LoadCredits(0));
    EXPECT_EQ(4095u, std::char_traits<WCHAR>::length(m_world.m_pszCredits));

    Table(kCredits, {std::u16string(4096, u'x')});
    // Made after the good load, so the log holds only the lines of the refused one.
    CLogCapture log(m_world.Infos());
    EXPECT_LT(m_world.LoadCredits(0), 0);
    EXPECT_NE(std::string::npos, log.Text().find("is too big !!!"));
}

TEST_F(TextsFlowTest, LegalsLinesAreLaidOutOneByOneAndAnAtSignMarksALink)
{
    Table(kLegals, {u"(c) Brannoc|2026", u"@https://example.org/", u"@"});
    ASSERT_EQ(RESULT_OK, m_world.Load_Legals(0));
    std::vector<const SLegalsLine*> lines;
    // The list keeps the place of the walk itself, so nothing else may walk it inside this loop.
    for (void* p = m_world.m_listLegals.GetFirst(); p; p = m_world.m_listLegals.GetNext())
        lines.push_back(static_cast<const SLegalsLine*>(p));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(0, lines[0]->bLink);
    EXPECT_EQ(std::u16string(u"(c) Brannoc\n2026"), std::u16string(lines[0]->szText));
    EXPECT_EQ(2u, lines[0]->dwLines);
    EXPECT_EQ(1, lines[1]->bLink);
    EXPECT_EQ(std::u16string(u"https://example.org/"), std::u16string(lines[1]->szLink));
    EXPECT_EQ(1, lines[2]->bLink);
    // An at sign with nothing after it still makes a line marked as a link, with an empty text and
    // an empty target.
    EXPECT_EQ(u'\0', lines[2]->szText[0]);
    EXPECT_EQ(u'\0', lines[2]->szLink[0]);
    // Four lines of height 5: two for the first entry, one for the link and one for the empty
    // entry.
    EXPECT_EQ(20.0f, m_world.m_fCreditsHeight);
    // The width leaves a tenth of the screen and the border.
    EXPECT_EQ(WORD(1024 - 102 - 24), m_pFont->m_vWidths[0]);
    m_world.FreeLegals();
    EXPECT_EQ(nullptr, m_world.m_listLegals.GetFirst());
}

TEST_F(TextsFlowTest, LegalsOffsetsPastTheTextNameNoLine)
{
    std::vector<BYTE> bytes;
    // Each word takes three characters and an end mark, which gives the eight units.
    ASSERT_TRUE(BuildStringTable({u"one", u"two"}, &bytes));
    // The second offset (the last two bytes) points far past the eight text units.
    bytes[bytes.size() - 2] = 0xFF;
    // With the low byte first the offset reads 0x7FFF, or 32767.
    bytes[bytes.size() - 1] = 0x7F;
    g_resources[kLegals] = bytes;
    // A bad offset costs only its own entry: the load succeeds and "one" is the single line in the
    // list.
    ASSERT_EQ(RESULT_OK, m_world.Load_Legals(0));
    ASSERT_NE(nullptr, m_world.m_listLegals.GetFirst());
    EXPECT_EQ(nullptr, m_world.m_listLegals.GetNext());
    m_world.FreeLegals();
    // Without any table the load itself fails, unlike with a table that has one bad offset.
    g_resources.erase(kLegals);
    EXPECT_LT(m_world.Load_Legals(0), 0);
}
