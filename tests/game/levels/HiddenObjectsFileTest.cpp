// The hidden-object part of a level file through its writer and reader: a round trip, the fields a bad file is
// refused at, every cut, and the level's saved state.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/levels/HiddenObjectsFixture.h"
#include "game/scene/StageAction.h"
#include "engine/core/DataHeader.h"
#include "support/BufferStream.h"

using namespace hidden_test;

namespace
{
// Number of objects in Scene(). Valid object indices are 0 to 3, so kObjects itself is the first
// index a reader must refuse, and per-object lists in a stage need exactly this many entries.
constexpr DWORD kObjects = 4;

// List position is the object index that the stage lists in Full() refer to: 0 and 1 are hidden
// objects, 2 is a collection object and 3 is a mask. Keep the size equal to kObjects.
std::vector<SPlaced> Scene()
{
    return {Placed(OBJECT_KIND_HIDDEN, 1, {0, 0, 40, 40}), Placed(OBJECT_KIND_HIDDEN, 2, {50, 0, 90, 40}),
            Placed(OBJECT_KIND_COLLECTION, 3, {100, 0, 140, 40}), Placed(OBJECT_KIND_MASK, 0, {150, 0, 190, 40})};
}

// Two stages, to match the two stage parts of Full(). The whole-file writer refuses a file in
// which these counts differ.
SLevelBaseFile Base()
{
    SLevelBaseFile base;
    base.stages.resize(2);
    return base;
}

// Two stages that use every field: lists, links, dependants, a quiz with both reaction forms, masks.
SHiddenObjectsFile Full()
{
    SHiddenObjectsStageFile first = HiddenStage(OBJECT_KIND_HIDDEN);
    first.dwListLength = 3;
    first.dwSubsetSize = 2;
    first.triggers = {MakeLevelPair(0, 1)};
    first.iTriggerNextStage = 1;
    // The third number comes back as triggerText.iSecond in the round trip.
    first.triggerText = {9, 1, 77, 0};
    first.modes[1].objects = {1, 0};
    // Read() builds three levels, so 0 to 2 name a level and 3 is still accepted as the end of the
    // game.
    first.modes[1].iNextLevel = 2;
    first.modes[1].dwNextMode = HIDDEN_MODE_QUIZ;
    first.modes[2].hideTooltips = {1, 2};
    first.modes[3].dwNextMode = TRIGGER_RESTART_MODE;
    first.modes[3].byBurstKind = 5;
    first.modes[3].bySparkleKind = 6;
    first.noBurst = {0, 1, 0, 0};
    first.sparkle = {1, 0, 1, 0};
    // The leading 1 is read back as bNotCounted. Only the low half of a linked value is held to
    // the object range: 0x00050001 passes with object 1 although the whole number is far above
    // kObjects, while 0x10004 is refused for its low half, 4.
    first.linked = {{1, {2, 0x00050001}}, {}, {}, {}};
    // Each entry is a tag and the objects that depend on this one. Object 2 is listed by objects 0
    // and 1, and object 3 by object 1 alone, which gives the loaded counters 2 and 1.
    first.dependants = {{3, {2}}, {0, {2, 3}}, {}, {}};
    first.quiz.iQuestion = 4;
    first.quiz.dwLayout = 2;
    // The 1 after the text index marks an answer with its own reaction, so the first reaction is
    // written. Its last three numbers are the next stage 1, the next level -1 (none) and the sound
    // 3.
    first.quiz.answers[0] = {5, 1, {6, {MakeTooltipLink(0, 2)}, {}, {}, {}, {}, {MakeLevelPair(0, 1)}, 1, -1, 3}, {}};
    first.quiz.answers[1].iText = 7;
    // This answer leaves that flag unset and fills only the second reaction, which covers the
    // other form. Answers from index 2 on keep their defaults, such as the text index -1.
    first.quiz.answers[1].second = {8, {}, {MakeObjectRef(false, 0, 1)}, {}, {}, {}, {}, -1, 2, 4};
    SHiddenObjectsFile file;
    file.stages = {first, HiddenStage(OBJECT_KIND_EXTRA)};
    file.toolbarRecords = {{64, 32}, {48, 24}, {0, 0}, {0, 0}};
    file.bWobbleEnabled = 1;
    // The empty mask in the middle proves that a mask without words keeps its place and does not
    // shift the one after it.
    file.masks = {{0x3333}, {}, {1, 2, 3}};
    return file;
}

// Element definition, level base and hidden-object part in that order, without the common file
// header. This is the form that ReadDefinition takes.
std::vector<BYTE> Bytes(const SHiddenObjectsFile& file)
{
    return CHiddenWorld::LevelBytes(Scene(), Base(), file);
}

// The level of a fresh world (of 3 levels) read from the bytes; the read's result and the failed field.
struct SRead
{
    HRESULT hr;
    std::string error;
};
// Runs Init before ReadDefinition, as CHiddenWorld::MakeLevel does, but returns the result instead
// of expecting success, so that tests can pass spoiled bytes. No meshes are built, so the level is
// fit for checking loaded data, not for clicks. The caller supplies the world because it goes on
// using the level through m_pLevel.
SRead Read(const std::vector<BYTE>& bytes, CHiddenWorld* pWorld)
{
    auto* pLevel = new CHiddenObjectsLevel(pWorld->w.m_p, 0);
    // The number of levels sets the range for next-level fields. With another count the accepted 3
    // and the refused 4 in the tests below would no longer be the edge values.
    pWorld->w.SetLevels(
        {pLevel, new scenetest::CTestLevel(pWorld->w.m_p, 1), new scenetest::CTestLevel(pWorld->w.m_p, 2)});
    pWorld->m_pLevel = pLevel;
    pLevel->Init();
    fixtures::CBufferStream stream(bytes);
    const HRESULT hr = pLevel->ReadDefinition(&stream);
    return {hr, pLevel->GetReadError()};
}
} // namespace

TEST(HiddenObjectsFile, RoundTripKeepsEveryField)
{
    CHiddenWorld world;
    ASSERT_EQ(RESULT_OK, Read(Bytes(Full()), &world).hr);
    CHiddenObjectsLevel* pLevel = world.m_pLevel;
    ASSERT_EQ(2u, pLevel->m_dwStageCount);
    const auto* s = static_cast<SHiddenObjectsStage*>(pLevel->GetStage(0));
    EXPECT_EQ(3u, s->dwListLength);
    EXPECT_EQ(2u, s->dwSubsetSize);
    EXPECT_EQ(1u, s->pTriggerAction->m_byCount);
    EXPECT_EQ(1, s->iTriggerNextStage);
    // Full() does not set this field, so the check covers the default of the file structure.
    EXPECT_EQ(TRIGGER_RESTART_MODE, s->dwTriggerNextMode);
    EXPECT_EQ(77, s->triggerText.iSecond);
    ASSERT_EQ(2, s->modes[1].wObjectCount);
    EXPECT_EQ(1u, s->modes[1].pdwObjects[0]);
    EXPECT_EQ(2, s->modes[1].iNextLevel);
    EXPECT_EQ(DWORD(HIDDEN_MODE_QUIZ), s->modes[1].dwNextMode);
    EXPECT_EQ(2u, s->modes[2].pHideTooltips->m_byCount);
    EXPECT_EQ(5, s->modes[3].byBurstKind);
    EXPECT_EQ(6, s->modes[3].bySparkleKind);
    EXPECT_EQ(1, s->pbNoBurst[1]);
    EXPECT_EQ(1, s->pbSparkle[2]);
    EXPECT_EQ(1, s->pLinked[0].bNotCounted);
    ASSERT_EQ(2, s->pLinked[0].wCount);
    // The high half must survive loading too, not just the object index in the low half.
    EXPECT_EQ(0x00050001u, s->pLinked[0].pdwObjects[1]);
    EXPECT_EQ(3, s->pDependants[0].wTag);
    // Object 2 waits for two objects, object 3 for one.
    EXPECT_EQ(2, s->pwDependantCounters[2]);
    EXPECT_EQ(1, s->pwDependantCounters[3]);
    EXPECT_EQ(4, s->quiz.iQuestion);
    EXPECT_EQ(2u, s->quiz.dwLayout);
    const SQuizAnswer& own = s->quiz.answers[0];
    ASSERT_NE(nullptr, own.first.actions.pToggle);
    EXPECT_EQ(1u, own.first.actions.pSetStage->m_byCount);
    EXPECT_EQ(1, own.first.iNextStage);
    EXPECT_EQ(3, own.first.wSound);
    EXPECT_EQ(nullptr, s->quiz.answers[1].first.actions.pToggle); // not in the file without its own reaction
    EXPECT_EQ(1u, s->quiz.answers[1].second.actions.pShow->m_byCount);
    EXPECT_EQ(2, s->quiz.answers[1].second.iNextLevel);
    EXPECT_EQ(-1, s->quiz.answers[2].iText);
    // HiddenStage() numbers the sounds by mode: 10 + 1 for the found sound here and 20 + 3 for the
    // group sound below. A shift between modes or between the two lists would show.
    EXPECT_EQ(11, s->wFoundSounds[1]);
    EXPECT_EQ(23, s->wGroupSounds[3]);
    // Stage 1 was written with OBJECT_KIND_EXTRA as its initial mode and has to load as mode 0.
    EXPECT_EQ(0u, static_cast<SHiddenObjectsStage*>(pLevel->GetStage(1))->dwInitialMode);
    EXPECT_FLOAT_EQ(48.0f, pLevel->m_pToolbarRecords[1].fImageWidth);
    EXPECT_EQ(1, pLevel->m_bWobbleEnabled);
    ASSERT_EQ(3, pLevel->m_byMaskCount);
    EXPECT_EQ(0u, pLevel->m_pMasks[1].dwWordCount);
    EXPECT_EQ(3u, pLevel->m_pMasks[2].pdwBits[2]);
}

// Each case spoils one field of an otherwise valid file, so a failure can come only from that
// field. Most values lie just outside the range: stage 2 of two stages, level 4 where 3 is the
// last accepted, or -2 where -1 means none.
TEST(HiddenObjectsFile, BadFieldsFailTheReadAndNameTheField)
{
    struct SCase
    {
        const char* pszField;
        std::function<void(SHiddenObjectsFile&)> spoil;
    } cases[] = {
        {"stage 0 initial mode", [](SHiddenObjectsFile& f) { f.stages[0].dwInitialMode = 4; }},
        {"stage 1 initial mode", [](SHiddenObjectsFile& f) { f.stages[1].dwInitialMode = 15; }},
        {"stage 0 trigger next stage", [](SHiddenObjectsFile& f) { f.stages[0].iTriggerNextStage = 2; }},
        {"stage 0 trigger next level", [](SHiddenObjectsFile& f) { f.stages[0].iTriggerNextLevel = 4; }},
        {"stage 0 trigger next mode", [](SHiddenObjectsFile& f) { f.stages[0].dwTriggerNextMode = 5; }},
        {"stage 0 mode 2 next stage", [](SHiddenObjectsFile& f) { f.stages[0].modes[2].iNextStage = -2; }},
        {"stage 0 mode 3 next level", [](SHiddenObjectsFile& f) { f.stages[0].modes[3].iNextLevel = 4; }},
        {"stage 1 mode 0 next mode", [](SHiddenObjectsFile& f) { f.stages[1].modes[0].dwNextMode = 8; }},
        {"stage 0 mode 1 object",
         [](SHiddenObjectsFile& f) {
             // The first entry is valid, so the reader has to check the whole list to find the bad
             // one.
             f.stages[0].modes[1].objects = {0, kObjects};
         }},
        {"stage 0 object 0 linked", [](SHiddenObjectsFile& f) { f.stages[0].linked[0].objects = {0x10004}; }},
        {"stage 0 object 1 dependants", [](SHiddenObjectsFile& f) { f.stages[0].dependants[1].objects = {9}; }},
        {"quiz answer 1 second next stage",
         [](SHiddenObjectsFile& f) { f.stages[0].quiz.answers[1].second.iNextStage = 5; }},
        {"quiz answer 0 first next stage",
         [](SHiddenObjectsFile& f) { f.stages[0].quiz.answers[0].first.iNextLevel = 9; }},
    };
    for (const SCase& c : cases)
    {
        SHiddenObjectsFile file = Full();
        c.spoil(file);
        CHiddenWorld world;
        // A new world for each case keeps a half-read level from affecting the next one.
        const SRead read = Read(Bytes(file), &world);
        EXPECT_LT(read.hr, 0) << c.pszField;
        // The name only has to occur somewhere in the error text, so the reader may add details
        // around it.
        EXPECT_NE(std::string::npos, read.error.find(c.pszField)) << c.pszField << ": " << read.error;
    }
    // The level count itself is the end of the game; every accepted mode reads.
    SHiddenObjectsFile file = Full();
    file.stages[0].iTriggerNextLevel = 3;
    const DWORD adwModes[] = {0, 1, 2, 3, 6, 7, 14};
    // The offset of 3 puts the modes 3, 6, 7 and 14 into the four blocks of stage 1.
    for (DWORD m = 0; m < MODE_BLOCK_COUNT; ++m)
        file.stages[1].modes[m].dwNextMode = adwModes[m + 3];
    CHiddenWorld world;
    EXPECT_EQ(RESULT_OK, Read(Bytes(file), &world).hr);
}

// A file that ends early must give an error at whatever byte it stops, never a level that is
// partly filled and reported as good.
TEST(HiddenObjectsFile, EveryCutOfTheHiddenObjectPartFails)
{
    const std::vector<BYTE> bytes = Bytes(Full());
    SElementDefinition definition;
    for (const SPlaced& placed : Scene())
        definition.objects.push_back(placed.object);
    // Length of the same level without its hidden-object part. The first cut therefore holds
    // nothing of that part and the last one lacks a single byte; the full length is left out
    // because it reads successfully.
    const size_t nBase = scenetest::LevelBytes(definition, Base()).size();
    ASSERT_LT(nBase, bytes.size());
    for (size_t n = nBase; n < bytes.size(); ++n)
    {
        CHiddenWorld world;
        const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_LT(Read(cut, &world).hr, 0) << "cut at " << n << " of " << bytes.size();
    }
}

// The wrong lengths are 2 and 5 where there are four objects, 1 toolbar record instead of four,
// and 256 masks, one more than a byte-sized count can hold. Refusing them in the writer keeps a
// file from being produced whose lists the reader would split at the wrong places.
TEST(HiddenObjectsFile, WriterRefusesListsOfAnotherLengthThanTheObjects)
{
    for (auto spoil :
         std::vector<std::function<void(SHiddenObjectsFile&)>>{
             [](SHiddenObjectsFile& f) {
                 f.stages[0].noBurst = {0, 0};
             },
             [](SHiddenObjectsFile& f) { f.stages[0].linked.resize(5); },
             [](SHiddenObjectsFile& f) { f.toolbarRecords.resize(1); },
             [](SHiddenObjectsFile& f) { f.masks.resize(256); },
         })
    {
        SHiddenObjectsFile file = Full();
        spoil(file);
        fixtures::CBufferStream stream;
        EXPECT_FALSE(WriteHiddenObjectsPart(&stream, file, kObjects));
    }
}

TEST(HiddenObjectsFile, SavedStateRoundTripsAndRefusesBadModesAndTriggers)
{
    CHiddenWorld world;
    ASSERT_EQ(RESULT_OK, Read(Bytes(Full()), &world).hr);
    CHiddenObjectsLevel* pLevel = world.m_pLevel;
    pLevel->m_iMode = 2;
    pLevel->m_iPendingTrigger = 1;
    // Stage 1 is changed, not stage 0, to show that the state of a later stage is saved as well.
    auto* s = static_cast<SHiddenObjectsStage*>(pLevel->GetStage(1));
    s->modes[3].waitingText = {12, 0, 0, 1};
    s->pbSparkleDone[3] = 1;
    // Nothing in stage 1 has dependants, so a 7 after loading can come only from the saved state.
    s->pwDependantCounters[2] = 7;
    fixtures::CBufferStream saved;
    ASSERT_EQ(RESULT_OK, pLevel->WriteState(&saved));

    CHiddenWorld later;
    // Saved state is read on top of a level that has already loaded the same definition; it does
    // not replace the definition.
    ASSERT_EQ(RESULT_OK, Read(Bytes(Full()), &later).hr);
    // Set beforehand so that the check for QUIZ_NO_ANSWER proves that ReadState resets a chosen
    // answer.
    later.m_pLevel->m_byQuizAnswer = 2;
    fixtures::CBufferStream reading(saved.Bytes());
    ASSERT_EQ(RESULT_OK, later.m_pLevel->ReadState(&reading, 79)) << later.m_pLevel->GetReadError();
    EXPECT_EQ(QUIZ_NO_ANSWER, later.m_pLevel->m_byQuizAnswer);
    EXPECT_EQ(1, later.m_pLevel->m_iPendingTrigger);
    const auto* t = static_cast<SHiddenObjectsStage*>(later.m_pLevel->GetStage(1));
    EXPECT_EQ(12, t->modes[3].waitingText.iStringIndex);
    EXPECT_EQ(1, t->pbSparkleDone[3]);
    EXPECT_EQ(7, t->pwDependantCounters[2]);

    // WriteState stores these values without complaint, so the range check has to happen in
    // ReadState. The trigger is an object index, which makes kObjects the first bad value.
    for (auto spoil :
         std::vector<std::function<void(CHiddenObjectsLevel*)>>{
             [](CHiddenObjectsLevel* p) { p->m_iMode = 5; },
             [](CHiddenObjectsLevel* p) { p->m_iPendingTrigger = INT(kObjects); },
         })
    {
        CHiddenWorld bad;
        ASSERT_EQ(RESULT_OK, Read(Bytes(Full()), &bad).hr);
        spoil(bad.m_pLevel);
        fixtures::CBufferStream spoiled;
        ASSERT_EQ(RESULT_OK, bad.m_pLevel->WriteState(&spoiled));
        CHiddenWorld reader;
        ASSERT_EQ(RESULT_OK, Read(Bytes(Full()), &reader).hr);
        fixtures::CBufferStream input(spoiled.Bytes());
        EXPECT_LT(reader.m_pLevel->ReadState(&input, 79), 0);
    }
}

TEST(HiddenObjectsFile, WholeFileBeginsWithTheCommonHeaderAndNeedsAPartPerStage)
{
    SElementDefinition definition;
    // The same background size as in CHiddenWorld::LevelBytes. The byte comparison below fails if
    // the two differ.
    definition.fBackgroundWidth = 1024.0f;
    definition.fBackgroundHeight = 768.0f;
    for (const SPlaced& placed : Scene())
        definition.objects.push_back(placed.object);
    fixtures::CBufferStream stream;
    ASSERT_TRUE(WriteHiddenObjectsLevelFile(&stream, "Brannoc", definition, Base(), Full()));
    fixtures::CBufferStream reading(stream.Bytes());
    ASSERT_TRUE(ReadDataHeader(&reading, DATA_HEADER_VERSION, "Brannoc"));
    // Comparing from the end makes the check independent of the header's length: whatever precedes
    // the level data, the rest must equal Bytes(Full()).
    EXPECT_EQ(Bytes(Full()),
              std::vector<BYTE>(stream.Bytes().end() - long(Bytes(Full()).size()), stream.Bytes().end()));

    // One stage part against the two stages of Base() must make the writer fail.
    SHiddenObjectsFile oneStage = Full();
    oneStage.stages.pop_back();
    fixtures::CBufferStream refused;
    EXPECT_FALSE(WriteHiddenObjectsLevelFile(&refused, "Brannoc", definition, Base(), oneStage));
}
