// Reading the scene files: the element definition, the level's base part, the tooltip, clock and labels files,
// written with the project's writers; the failure rows name the field; the elements' state and progress records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/Fields.h"
#include "engine/core/MemoryStream.h"
#include "game/GameData.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/StageAction.h"
#include "tests/game/scene/SceneFixture.h"

using namespace scenetest;

namespace
{
// A stream that cannot tell how many bytes are left, so every field meets its own short read.
class CUnsizedStream : public fixtures::CBufferStream
{
public:
    using CBufferStream::CBufferStream;
    // Checks that weigh a count against the bytes left cannot refuse anything here, so a cut file
    // fails only when a field's own read comes up short. The failure table uses this to reach
    // errors that sit behind the count checks.
    DWORD GetBytesLeft() override { return STREAM_BYTES_UNKNOWN; }
};

// Nearly every field of object 0 gets its own non-zero value, so two fields swapped between writer
// and reader show up as a wrong number. Offsets in the failure tables rely on there being exactly
// two objects here.
SElementDefinition TwoObjects()
{
    SElementDefinition d;
    d.fBackgroundWidth = 2048.0f;
    d.fBackgroundHeight = 1536.0f;
    d.dwReserved = 77;
    SSceneObject a = Object(1, 500, OBJECT_VISIBLE | OBJECT_CLICKABLE);
    a.byTag = 9;
    a.vCentre = {10.0f, 20.0f, 30.0f};
    a.vSparkle = {1.5f, 2.5f, 3.5f};
    a.fHintValue = 0.25f;
    a.wTooltipLink = 3;
    a.fParallaxX = -0.5f;
    a.fParallaxY = 0.75f;
    a.byTag2 = 8;
    a.byMaskIndex = 2;
    // The second object keeps mostly default fields and serves to prove the record size, since a
    // wrong size would shift whatever follows it. The order is reversed so that a reader which
    // ignored the table and numbered the objects 0, 1 would be caught.
    d.objects = {a, Object(6, 501, 0)};
    d.order = {1, 0};
    return d;
}

// One arrow and one stage, with the values again kept apart. The failure table computes byte
// offsets from this shape: adding an arrow moves the stage by 8 bytes, and adding settings or
// actions may move the offsets 10, 40 and 300 inside it.
SLevelBaseFile OneStage()
{
    SLevelBaseFile l;
    l.dwStartStage = 0;
    l.arrows = {{1, 4}};
    SStageBaseFile s;
    s.bMissesIgnored = 1;
    s.dwCameraLock = 2;
    s.bHudHidden = 1;
    s.fStageFactor = 1.5f;
    s.wStageSound = 12;
    s.objective = {40, 1, 7, 0};
    s.strName = "rooms/attic.png";
    s.entryText = {41, 0, 0, 0};
    s.entryShow = {MakeObjectRef(false, 0, 1)};
    // Two references in this list, against one in entryShow, let the round trip check both a count
    // above one and the second entry of a list of single bytes.
    s.entryShowTooltip = {2, 3};
    s.resetSetStage = {MakeLevelPair(0, 0)};
    s.ambient[0] = {30.0f, 90.0f, 5, 1, 0};
    s.arrowSounds = {14};
    s.bGhostArrows = 1;
    l.stages = {s};
    return l;
}

// Reads a level file's bytes into a fresh level; returns the read's result and leaves its error in *pError.
HRESULT ReadLevel(CSceneWorld& w, const std::vector<BYTE>& bytes, bool bSized, std::string* pError)
{
    // A new level for each call keeps one failed read from leaving arrays or an error text for the
    // next. The error is copied to the caller's string because the level is gone when the function
    // returns.
    CTestLevel level(w.m_p, 0);
    HRESULT hr;
    if (bSized)
    {
        fixtures::CBufferStream stream(bytes);
        hr = level.ReadDefinition(&stream);
    }
    else
    {
        CUnsizedStream stream(bytes);
        hr = level.ReadDefinition(&stream);
    }
    *pError = level.GetReadError();
    return hr;
}

// Overwrites four bytes in the file's little-endian order: 0x1234 becomes 34 12 00 00. The vector
// is not grown and the index is not checked, so at + 4 must not pass its size.
void PutU32(std::vector<BYTE>* p, size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        (*p)[at + i] = BYTE(v >> (8 * i));
}
} // namespace

TEST(ElementRead, DefinitionRoundTrip)
{
    CSceneWorld w;
    const std::vector<BYTE> bytes = Bytes([](CStream* s) { return WriteElementDefinition(s, TwoObjects()); });
    // The header is 16 bytes: width, height, reserved value and count. Each object costs 55: a
    // 53-byte record plus its 2-byte entry in the order table. The entries are stored together
    // after all the records, so the table starts at 16 + 2 * 53 = 122.
    ASSERT_EQ(bytes.size(), 16u + 2 * 55u);
    // Starting from 5 and not 0 proves that reading adds the element's objects to the world's
    // total, 5 + 2 = 7, and does not overwrite it.
    w.m_pData->m_dwTotalObjects = 5;
    CSceneObjectsElement e(w.m_p, 3);
    fixtures::CBufferStream stream(bytes);
    ASSERT_EQ(e.ReadDefinition(&stream), RESULT_OK);
    EXPECT_EQ(stream.BytesLeft(), 0u);
    EXPECT_EQ(w.m_pData->m_dwTotalObjects, 7u);
    EXPECT_EQ(e.m_fBackgroundWidth, 2048.0f);
    EXPECT_EQ(e.m_fBackgroundHeight, 1536.0f);
    EXPECT_EQ(e.m_dwReserved, 77u);
    ASSERT_EQ(e.m_dwObjectCount, 2u);
    const SSceneObject& a = e.m_pObjects[0];
    EXPECT_EQ(a.byTag, 9);
    EXPECT_EQ(a.dwKind, 1u);
    EXPECT_EQ(a.dwKey, 500u);
    EXPECT_EQ(a.dwFlags, OBJECT_VISIBLE | OBJECT_CLICKABLE);
    // The alpha has no place in the 53-byte record, so a freshly read object starts at 0 even when
    // it is visible.
    EXPECT_EQ(a.fAlpha, 0.0f);
    EXPECT_EQ(a.vCentre.z, 30.0f);
    EXPECT_EQ(a.vSparkle.y, 2.5f);
    EXPECT_EQ(a.fHintValue, 0.25f);
    EXPECT_EQ(a.wTooltipLink, 3);
    EXPECT_EQ(a.fParallaxX, -0.5f);
    EXPECT_EQ(a.fParallaxY, 0.75f);
    EXPECT_EQ(a.byTag2, 8);
    EXPECT_EQ(a.byMaskIndex, 2);
    EXPECT_EQ(e.m_pwObjectOrder[0], 1);
    EXPECT_EQ(e.m_pwObjectOrder[1], 0);
}

// The round trip cannot catch a mistake made the same way in writer and reader. Bytes placed by
// hand pin the layout itself: the record starts at 16 with a one-byte tag, which puts the kind at
// the odd offset 17, the flags at 21 and the key at 25.
TEST(ElementRead, FlagsComeBeforeKeyInTheRecord)
{
    // A record written by hand from the file layout: tag, kind, flags, key.
    std::vector<BYTE> bytes(16 + 55, 0);
    PutU32(&bytes, 12, 1);
    PutU32(&bytes, 17, 3);      // kind
    PutU32(&bytes, 21, 0x22);   // flags
    PutU32(&bytes, 25, 0x1234); // key
    CSceneWorld w;
    // The width and height stay 0 in these bytes and the read still succeeds. A level refuses a
    // zero width, as the failure rows show, so that rule does not hold for a plain objects
    // element.
    CSceneObjectsElement e(w.m_p, 0);
    fixtures::CBufferStream stream(bytes);
    ASSERT_EQ(e.ReadDefinition(&stream), RESULT_OK);
    EXPECT_EQ(e.m_pObjects[0].dwKind, 3u);
    EXPECT_EQ(e.m_pObjects[0].dwFlags, 0x22u);
    EXPECT_EQ(e.m_pObjects[0].dwKey, 0x1234u);
}

TEST(ElementRead, LevelBaseRoundTrip)
{
    CSceneWorld w;
    CTestLevel level(w.m_p, 0);
    fixtures::CBufferStream stream(LevelBytes(TwoObjects(), OneStage()));
    ASSERT_EQ(level.ReadDefinition(&stream), RESULT_OK);
    // Nothing left over means the reader used exactly what the writer produced. A missing or extra
    // field at the end would otherwise go unnoticed, because the earlier values would still match.
    EXPECT_EQ(stream.BytesLeft(), 0u);
    EXPECT_EQ(w.m_pData->m_dwTotalStages, 1u);
    ASSERT_EQ(level.m_dwStageCount, 1u);
    ASSERT_EQ(level.m_dwArrowCount, 1u);
    EXPECT_EQ(level.m_pArrows[0].dwObject, 1u);
    EXPECT_EQ(level.m_pArrows[0].dwTargetLevel, 4u);
    const SStageBase* s = level.GetStage(0);
    EXPECT_EQ(s->bMissesIgnored, 1);
    EXPECT_EQ(s->dwCameraLock, 2u);
    EXPECT_EQ(s->fStageFactor, 1.5f);
    EXPECT_EQ(s->wStageSound, 12);
    EXPECT_EQ(s->objective.iStringIndex, 40);
    EXPECT_EQ(s->objective.bRepeat, 1);
    EXPECT_EQ(s->objective.iSecond, 7);
    EXPECT_STREQ(s->szName, "rooms/attic.png");
    EXPECT_EQ(s->entryText.iStringIndex, 41);
    EXPECT_EQ(s->waitingText.iStringIndex, -1); // not in the file: no text
    ASSERT_EQ(s->pEntryShow->m_byCount, 1);
    // The references sit behind an untyped pointer whose entry width depends on the action: WORD
    // for showing objects, BYTE for showing tooltips. A cast to the wrong width would read across
    // entries.
    EXPECT_EQ(static_cast<WORD*>(s->pEntryShow->m_pReferences)[0], MakeObjectRef(false, 0, 1));
    ASSERT_EQ(s->pEntryShowTooltip->m_byCount, 2);
    EXPECT_EQ(static_cast<BYTE*>(s->pEntryShowTooltip->m_pReferences)[1], 3);
    EXPECT_EQ(s->pEntryHide->m_byCount, 0);
    EXPECT_EQ(s->pResetSetStage->m_byCount, 1);
    EXPECT_EQ(s->ambient[0].fMaxDelay, 90.0f);
    EXPECT_EQ(s->ambient[0].wSound, 5);
    EXPECT_EQ(s->ambient[0].bLoop, 1);
    EXPECT_EQ(s->pwArrowSounds[0], 14);
    EXPECT_EQ(s->bGhostArrows, 1);
    // The queries the world consults read the current stage.
    EXPECT_TRUE(level.IgnoresMisses());
    EXPECT_EQ(level.IsCameraLocked(), 2u);
    EXPECT_TRUE(level.IsHintDisabled());
    EXPECT_EQ(level.GetStageFactor(), 1.5f);
}

// A level without stages is valid. Its stage table stays null, GetStage(0) answers null, and a
// query such as IsHudHidden must cope with that and fall back to false.
TEST(ElementRead, ZeroStagesReadArrowsAndNoStageTable)
{
    CSceneWorld w;
    SLevelBaseFile l;
    l.arrows = {{0, 1}, {1, 2}};
    CTestLevel level(w.m_p, 0);
    fixtures::CBufferStream stream(LevelBytes(TwoObjects(), l));
    ASSERT_EQ(level.ReadDefinition(&stream), RESULT_OK);
    EXPECT_EQ(level.m_dwArrowCount, 2u);
    EXPECT_EQ(level.m_pStages, nullptr);
    EXPECT_EQ(level.GetStage(0), nullptr);
    EXPECT_FALSE(level.IsHudHidden());
}

// Every failure row names the field the read stopped at.
TEST(ElementRead, LevelFailuresNameTheField)
{
    const std::vector<BYTE> good = LevelBytes(TwoObjects(), OneStage());
    // The definition takes 126 bytes. The base part opens with three DWORDs: the stage count at
    // base, the start stage at base + 4 and the arrow count at base + 8.
    const size_t base = 16 + 2 * 55; // the level's base part after the definition
    // Skips those 12 bytes and the single 8-byte arrow. The row that cuts at base + 16 therefore
    // leaves only half of the arrow.
    const size_t stage = base + 12 + 8;
    struct SCase
    {
        const char* pszName;
        // Applied to a fresh copy of the good bytes, so each row carries exactly one fault and the
        // rows do not depend on their order.
        std::function<void(std::vector<BYTE>*)> change;
        // Decides which check meets the fault. Cut to 16 + 60 bytes, the file has 7 bytes of
        // object 1: a sized stream already refuses the count of 2, as 110 bytes are needed, while
        // an unsized one gets as far as object 1's record.
        bool bSized;
        // Only the start of the message is compared, so a reader may append details, but the field
        // name and any number given here must come first.
        const char* pszField;
    };
    // Some values are picked for their edge. An arrow count of 0x20000000 times 8 bytes is 2^32,
    // which would wrap to 0 in a 32-bit product and slip past a careless size check. A count of
    // 0x10001 is refused even when the stream's size is unknown; its low 16 bits alone would read
    // as 1. 0xBF800000 is -1.0f. Order index 2 is the first one past two objects.
    const SCase cases[] = {
        {"cut at the width", [](auto* p) { p->resize(0); }, true, "background width"},
        {"cut at the height", [](auto* p) { p->resize(4); }, true, "background height"},
        {"cut at the reserved value", [](auto* p) { p->resize(8); }, true, "reserved value"},
        {"cut at the count", [](auto* p) { p->resize(12); }, true, "object count"},
        {"cut in object 1, sized", [](auto* p) { p->resize(16 + 60); }, true, "object count 2"},
        {"cut in object 1", [](auto* p) { p->resize(16 + 60); }, false, "object 1 record"},
        {"cut in the order", [](auto* p) { p->resize(16 + 106 + 3); }, false, "object order 1"},
        {"kind 14", [](auto* p) { (*p)[17] = 14; }, true, "object 0 kind 14"},
        {"order index n", [](auto* p) { (*p)[16 + 106 + 2] = 2; }, true, "object order 1 index 2"},
        {"count past the bytes", [](auto* p) { PutU32(p, 12, 100); }, true, "object count 100"},
        {"count past 16 bits", [](auto* p) { PutU32(p, 12, 0x10001); }, false, "object count 65537"},
        {"background width 0", [](auto* p) { PutU32(p, 0, 0); }, true, "background width"},
        {"negative height", [](auto* p) { PutU32(p, 4, 0xBF800000); }, true, "background height"},
        {"cut at the stage count", [&](auto* p) { p->resize(base); }, true, "stage count"},
        {"stage count past the bytes", [&](auto* p) { PutU32(p, base, 2); }, true, "stage count 2"},
        {"start stage past the stages", [&](auto* p) { PutU32(p, base + 4, 1); }, true, "start stage 1"},
        {"arrow count past the bytes", [&](auto* p) { PutU32(p, base + 8, 0x20000000); }, true, "arrow count"},
        {"cut in the arrows", [&](auto* p) { p->resize(base + 16); }, false, "arrow 0"},
        {"cut in the settings", [&](auto* p) { p->resize(stage + 10); }, false, "stage 0 settings"},
        {"cut in the name", [&](auto* p) { p->resize(stage + 40); }, false, "stage 0 name"},
        {"action count past the bytes", [&](auto* p) { (*p)[stage + 300] = 200; }, true, "stage 0 entry actions"},
        {"cut before the last byte", [](auto* p) { p->pop_back(); }, false, "stage 0 kind-8 arrows"},
    };
    CSceneWorld w;
    std::string error;
    // The unchanged file must pass first, with an empty error. Without this the rows below could
    // all fail for a reason that has nothing to do with their change.
    ASSERT_EQ(ReadLevel(w, good, true, &error), RESULT_OK);
    EXPECT_EQ(error, "");
    for (const SCase& c : cases)
    {
        std::vector<BYTE> bytes = good;
        c.change(&bytes);
        EXPECT_EQ(ReadLevel(w, bytes, c.bSized, &error), RESULT_FAILED) << c.pszName;
        EXPECT_EQ(error.compare(0, std::strlen(c.pszField), c.pszField), 0) << c.pszName << ": " << error;
    }
}

// Tries each length from 0 up to one byte short of the whole file. The format has no optional
// tail, so no shorter prefix may be accepted, whether the shortage is seen from the stream's size
// or only by a short read.
TEST(ElementRead, EveryCutLevelFileFails)
{
    const std::vector<BYTE> good = LevelBytes(TwoObjects(), OneStage());
    CSceneWorld w;
    std::string error;
    for (size_t n = 0; n < good.size(); ++n)
    {
        const std::vector<BYTE> cut(good.begin(), good.begin() + n);
        EXPECT_EQ(ReadLevel(w, cut, true, &error), RESULT_FAILED) << n;
        EXPECT_EQ(ReadLevel(w, cut, false, &error), RESULT_FAILED) << n;
    }
}

TEST(ElementRead, StageActionForms)
{
    CSceneWorld w;
    // Count 0 is one byte; 16-bit references are little-endian; 32-bit links likewise.
    EXPECT_EQ(Bytes([](CStream* s) { return WriteActionRefs16(s, {}); }), (std::vector<BYTE>{0}));
    EXPECT_EQ(Bytes([](CStream* s) { return WriteActionRefs16(s, {0x8102}); }), (std::vector<BYTE>{1, 0x02, 0x81}));
    // The first argument lands in the high word and the second in the low one: (2, 5) is
    // 0x00020005, stored as 5 0 2 0 behind the count byte.
    EXPECT_EQ(Bytes([](CStream* s) { return WriteActionRefs32(s, {MakeTooltipLink(2, 5)}); }),
              (std::vector<BYTE>{1, 5, 0, 2, 0}));
    // The count is a single byte, so 255 references are the limit and 256 would be stored as 0.
    // The null stream also requires the refusal to come before anything is written.
    EXPECT_FALSE(WriteActionRefs8(nullptr, std::vector<BYTE>(256)));

    CStageActionToggle toggle(w.m_p);
    fixtures::CBufferStream in(Bytes([](CStream* s) { return WriteActionRefs32(s, {0x00020005, 0x00010007}); }));
    ASSERT_EQ(toggle.Read(&in), RESULT_OK);
    fixtures::CBufferStream out;
    ASSERT_EQ(toggle.Write(&out), RESULT_OK);
    EXPECT_EQ(out.Bytes(), (std::vector<BYTE>{2, 5, 0, 2, 0, 7, 0, 1, 0}));
    toggle.Clear();
    EXPECT_EQ(toggle.m_byCount, 0);
    EXPECT_EQ(toggle.m_pReferences, nullptr);

    CStageActionShowTooltip show(w.m_p);
    // Announces three one-byte references but holds two. The action must end up empty and not keep
    // the two it could read, or a stage would run part of its list.
    fixtures::CBufferStream cut(std::vector<BYTE>{3, 1, 2});
    EXPECT_EQ(show.Read(&cut), RESULT_FAILED);
    EXPECT_EQ(show.m_byCount, 0);
}

TEST(ElementRead, TooltipFilesRoundTrip)
{
    CSceneWorld w;
    STooltipZoneFile zone;
    zone.bHidden = 1;
    zone.dwStartState = TOOLTIP_OPEN;
    zone.fOpenOffset = 12.5f;
    zone.wOpenSound = 3;
    // The second link carries the pair 2, 8 but no tooltip object, so FindObject below must answer
    // -1 for it even though the link was read.
    zone.links = {{{0, 2, 7}, 90}, {{TOOLTIP_NO_OBJECT, 2, 8}, -1}};
    zone.iCompletionText = 91;
    zone.completion.show = {MakeObjectRef(true, 0, 1)};
    zone.wCompletionSound = 4;
    CTooltipZone z(w.m_p, 0);
    // The tooltip part follows directly on the element definition in one stream. The && keeps that
    // order and stops at the first writer that fails.
    fixtures::CBufferStream zs(
        Bytes([&](CStream* s) { return WriteElementDefinition(s, TwoObjects()) && WriteTooltipZone(s, zone); }));
    ASSERT_EQ(z.ReadTooltipFile(&zs), RESULT_OK) << z.GetReadError();
    EXPECT_EQ(zs.BytesLeft(), 0u);
    EXPECT_EQ(z.m_bHidden, 1);
    EXPECT_EQ(z.m_dwTransitionState, TOOLTIP_OPEN);
    EXPECT_EQ(z.m_fOpenOffset, 12.5f);
    ASSERT_EQ(z.m_dwLinkCount, 2u);
    EXPECT_EQ(z.FindObject(2, 7), 0);
    EXPECT_EQ(z.FindObject(2, 8), -1);
    EXPECT_EQ(static_cast<STooltipZoneLink*>(z.GetLink(0))->iText, 90);
    const auto* pZoneExtra = static_cast<STooltipZoneExtra*>(z.GetExtra());
    EXPECT_EQ(pZoneExtra->wOpenSound, 3);
    EXPECT_EQ(pZoneExtra->iCompletionText, 91);
    EXPECT_EQ(pZoneExtra->completion.pShow->m_byCount, 1);
    EXPECT_EQ(pZoneExtra->wCompletionSound, 4);

    STooltipUseZoneFile use;
    // Link 0 has two keys, with 2 uses and 82 as its last-use text; link 1 has none. The lookups
    // below ask for 0x10004, the second key, so the whole key list has to be searched, and object
    // 1 accepts nothing.
    use.links = {{{0, 1, 3}, {0x10003, 0x10004}, 2, 80, 5, 81, 6, 82}, {{1, 1, 4}, {}, 1, -1, 0xFFFF, -1, 0xFFFF, -1}};
    use.groups = {{{0, 1}, 83, {}, 7}};
    use.groups[0].actions.hide = {MakeObjectRef(false, 1, 9)};
    CTooltipUseZone u(w.m_p, 1);
    fixtures::CBufferStream us(
        Bytes([&](CStream* s) { return WriteElementDefinition(s, TwoObjects()) && WriteTooltipUseZone(s, use); }));
    ASSERT_EQ(u.ReadTooltipFile(&us), RESULT_OK) << u.GetReadError();
    EXPECT_EQ(us.BytesLeft(), 0u);
    const auto* pLink = static_cast<STooltipUseLink*>(u.GetLink(0));
    ASSERT_EQ(pLink->wKeyCount, 2);
    EXPECT_EQ(pLink->pdwKeys[1], 0x10004u);
    EXPECT_EQ(pLink->wUsesLeft, 2);
    EXPECT_EQ(pLink->iLastUseText, 82);
    EXPECT_EQ(u.FindAcceptingLink(0, 0x10004), 0);
    EXPECT_EQ(u.FindAcceptingLink(1, 0x10004), -1);
    ASSERT_EQ(u.m_dwGroupCount, 1u);
    EXPECT_EQ(u.m_pGroups[0].wZoneCount, 2);
    EXPECT_EQ(u.m_pGroups[0].wArmed, 1); // not in the file: every group starts armed
    EXPECT_EQ(u.m_pGroups[0].iText, 83);
    EXPECT_EQ(u.m_pGroups[0].actions.pHide->m_byCount, 1);
    EXPECT_EQ(u.m_pGroups[0].wSound, 7);
}

TEST(ElementRead, TooltipFailuresNameTheField)
{
    STooltipUseZoneFile use;
    use.links = {{{0, 1, 3}, {0x10003}, 1, -1, 0xFFFF, -1, 0xFFFF, -1}};
    use.groups = {{{0}, -1, {}, 0xFFFF}};
    const std::vector<BYTE> good =
        Bytes([&](CStream* s) { return WriteElementDefinition(s, TwoObjects()) && WriteTooltipUseZone(s, use); });
    const size_t head = 16 + 2 * 55;
    // Adds up the fixed part of the tooltip, 15 bytes, and one link: 6 bytes of object and target,
    // 2 of key count, 4 for its single key and 18 for uses, texts and sounds. A second key or link
    // in the file above would move every group offset.
    const size_t groups = head + 15 + 6 + 2 + 4 + 18;
    struct SCase
    {
        const char* pszName;
        std::function<void(std::vector<BYTE>*)> change;
        const char* pszField;
    };
    // Indices are tested one past the end: object 2 of two, link 1 of one. The group's zone entry
    // is at groups + 6, behind the 4-byte group count and the 2-byte zone count. Setting the low
    // byte of the key count to 0xFF asks for 255 keys, or 1020 bytes, far more than the file has.
    const SCase cases[] = {
        {"start state 4", [&](auto* p) { PutU32(p, head + 1, 4); }, "start transition state 4"},
        {"link count past the bytes", [&](auto* p) { PutU32(p, head + 9, 1000); }, "link count 1000"},
        {"link names object 2 of 2", [&](auto* p) { (*p)[head + 15] = 2; }, "link 0 tooltip object 2"},
        {"key count past the bytes", [&](auto* p) { (*p)[head + 21] = 0xFF; }, "link 0 keys"},
        {"group count past the bytes", [&](auto* p) { PutU32(p, groups, 99); }, "group count 99"},
        {"group zone names link 1 of 1", [&](auto* p) { (*p)[groups + 6] = 1; }, "group 0 zone 0 link 1"},
        {"cut in the group", [](auto* p) { p->pop_back(); }, "group 0 sound"},
    };
    CSceneWorld w;
    for (const SCase& c : cases)
    {
        std::vector<BYTE> bytes = good;
        c.change(&bytes);
        CTooltipUseZone u(w.m_p, 0);
        fixtures::CBufferStream stream(bytes);
        EXPECT_EQ(u.ReadTooltipFile(&stream), RESULT_FAILED) << c.pszName;
        const std::string error = u.GetReadError();
        EXPECT_EQ(error.compare(0, std::strlen(c.pszField), c.pszField), 0) << c.pszName << ": " << error;
    }
    // The same bytes without a change are accepted, which ties each failure above to its row's own
    // edit.
    CTooltipUseZone u(w.m_p, 0);
    fixtures::CBufferStream stream(good);
    EXPECT_EQ(u.ReadTooltipFile(&stream), RESULT_OK);
}

TEST(ElementRead, ClockAndLabelsFiles)
{
    CSceneWorld w;
    SElementDefinition none;
    CSceneTimer timer(w.m_p, 0);
    fixtures::CBufferStream ts(Bytes(
        [&](CStream* s) {
            return WriteElementDefinition(s, none) && WriteTimerFile(s, {100.0f, 50.0f, 9, 40.0f});
        }));
    ASSERT_EQ(timer.ReadDefinition(&ts), RESULT_OK);
    EXPECT_EQ(timer.m_vTextPos.x, 100.0f);
    EXPECT_EQ(timer.m_vTextPos.y, 50.0f);
    // The file gives only x and y for the text position; z is not stored and has to come out as 0.
    EXPECT_EQ(timer.m_vTextPos.z, 0.0f);
    EXPECT_EQ(timer.m_dwTextReserved, 9u);
    EXPECT_EQ(timer.m_fTextSize, 40.0f);

    const std::vector<SSceneLabel> labels = {{0, 200, {1, 2, 3}, LABEL_FROM_LEFT}, {1, 150, {}, LABEL_FROM_RIGHT}};
    const std::vector<BYTE> bytes =
        Bytes([&](CStream* s) { return WriteElementDefinition(s, none) && WriteLabelsFile(s, labels); });
    EXPECT_EQ(bytes.size(), 16u + 4 + 2 * LABEL_RECORD_BYTES);
    CSceneLabels l(w.m_p, 0);
    fixtures::CBufferStream ls(bytes);
    ASSERT_EQ(l.ReadDefinition(&ls), RESULT_OK);
    ASSERT_EQ(l.m_dwLabelCount, 2u);
    EXPECT_EQ(l.m_pLabels[0].wWidth, 200);
    EXPECT_EQ(l.m_pLabels[0].dwReserved[2], 3u);
    EXPECT_EQ(l.m_pLabels[1].dwSide, LABEL_FROM_RIGHT);

    std::vector<BYTE> big = bytes;
    // With no objects the definition is just its 16-byte header, so the label count sits at 16.
    // Asking for three labels with room for two must be refused at the count, before a record is
    // read.
    PutU32(&big, 16, 3);
    CSceneLabels l2(w.m_p, 0);
    fixtures::CBufferStream bs(big);
    EXPECT_EQ(l2.ReadDefinition(&bs), RESULT_FAILED);
    EXPECT_STREQ(l2.GetReadError(), "label count 3");
}

TEST(ElementRead, ObjectStateAndSnapshotRecords)
{
    CSceneWorld w;
    CSceneObjectsElement e(w.m_p, 0);
    fixtures::CBufferStream def(Bytes([](CStream* s) { return WriteElementDefinition(s, TwoObjects()); }));
    ASSERT_EQ(e.ReadDefinition(&def), RESULT_OK);
    e.m_pObjects[0].dwFlags = 0x15;
    e.m_pObjects[0].fAlpha = 0.5f;
    // The snapshot is separate from the live flags. It is taken after the flags are set to 0x15,
    // so state and progress must both bring that value back.
    e.SnapshotObjectFlags();
    fixtures::CBufferStream saved;
    ASSERT_EQ(e.WriteState(&saved), RESULT_OK);
    ASSERT_EQ(e.WriteProgress(&saved), RESULT_OK);
    // The state is a count and 8 bytes of flags and alpha per object, 20 bytes in all; the
    // progress is a count and 4 bytes of flags per object, 12 bytes. They share one stream, so
    // they must be read in the order they were written.
    EXPECT_EQ(saved.Bytes().size(), 4u + 2 * 8 + 4 + 2 * 4);
    e.m_pObjects[0].dwFlags = 0;
    e.m_pObjects[0].fAlpha = 0.0f;
    ASSERT_EQ(e.ReadState(&saved, 79), RESULT_OK);
    ASSERT_EQ(e.ReadProgress(&saved, 79), RESULT_OK);
    EXPECT_EQ(e.m_pObjects[0].dwFlags, 0x15u);
    EXPECT_EQ(e.m_pObjects[0].fAlpha, 0.5f);
    ASSERT_NE(e.m_pdwFlagSnapshot, nullptr);
    EXPECT_EQ(e.m_pdwFlagSnapshot[0], 0x15u);

    // A snapshot is all the objects or none; a state is for exactly this element's objects.
    struct SCase
    {
        std::vector<BYTE> bytes;
        bool bState;
        HRESULT hr;
    };
    // The element has two objects. A snapshot may hold 0 entries, meaning none was taken, but not
    // 1 or 3. A state has no such empty form: counts 0 and 1 are both refused.
    const SCase cases[] = {
        {{0, 0, 0, 0}, false, RESULT_OK},     {{1, 0, 0, 0, 5, 0, 0, 0}, false, RESULT_FAILED},
        {{3, 0, 0, 0}, false, RESULT_FAILED}, {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, RESULT_FAILED},
        {{0, 0, 0, 0}, true, RESULT_FAILED},
    };
    for (const SCase& c : cases)
    {
        fixtures::CBufferStream in(c.bytes);
        EXPECT_EQ(c.bState ? e.ReadState(&in, 79) : e.ReadProgress(&in, 79), c.hr);
    }
    EXPECT_EQ(e.m_pdwFlagSnapshot, nullptr); // a refused snapshot leaves none

    // A record cut short (a tooltip's goes on with it) keeps the entries it holds; the objects after the cut count
    // as they stand, so a restart puts none of them back. The cut is logged.
    e.m_pObjects[1].dwFlags = 0x24;
    // The count says 2, then comes one whole entry, 0x15, and two bytes of the next. That fragment
    // is dropped: entry 1 becomes 0x24, the object's present flags, and not a value built from the
    // stray 7.
    fixtures::CBufferStream cut(std::vector<BYTE>{2, 0, 0, 0, 0x15, 0, 0, 0, 7, 0});
    testing::internal::CaptureStderr();
    EXPECT_EQ(e.ReadProgress(&cut, 79), RESULT_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "# CSceneElement::ReadProgress: element 0 (type 0x8000): the saved record is cut after 1 of its 2 "
              "snapshot entries\n");
    ASSERT_NE(e.m_pdwFlagSnapshot, nullptr);
    EXPECT_EQ(e.m_pdwFlagSnapshot[0], 0x15u);
    EXPECT_EQ(e.m_pdwFlagSnapshot[1], 0x24u);

    // This element never reads a definition, so it has no object array; its state is still written
    // as a count of 0.
    CSceneObjectsElement empty(w.m_p, 1);
    fixtures::CBufferStream out;
    ASSERT_EQ(empty.WriteState(&out), RESULT_OK);
    EXPECT_EQ(out.Bytes(), (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST(ElementRead, LevelStateAndProgressRecords)
{
    CSceneWorld w;
    w.m_p->m_pGameParam = nullptr;
    CTestLevel level(w.m_p, 0);
    fixtures::CBufferStream in(LevelBytes(TwoObjects(), OneStage()));
    ASSERT_EQ(level.ReadDefinition(&in), RESULT_OK);
    level.m_iMode = 3;
    level.PushPopupText(17);
    level.PushPopupText(18);
    level.m_bStageCompleted = 1;
    level.GetStage(0)->leaveText.bDone = 1;
    level.GetStage(0)->ambient[0].bPlayed = 1;
    level.m_ambientTimers[1] = {3.0f, 4.0f};
    // The parentheses value-initialise both records. Star 0 is never filled in by the test but is
    // saved along with star 1, so its contents must be defined.
    level.m_pStars = new SStarRecord[2]();
    level.m_wStarCount = 2;
    level.m_pStars[1] = {{5.0f, 6.0f, 0.0f}, OBJECT_CLICKABLE, 0.5f};
    level.m_wCurrentStar = 1;

    fixtures::CBufferStream saved;
    ASSERT_EQ(level.WriteState(&saved), RESULT_OK);
    ASSERT_EQ(level.WriteProgress(&saved), RESULT_OK);
    // Copied before the stream is read back, so that the damaged records below can each start from
    // the complete one.
    const std::vector<BYTE> bytes = saved.Bytes();

    CTestLevel copy(w.m_p, 0);
    fixtures::CBufferStream in2(LevelBytes(TwoObjects(), OneStage()));
    ASSERT_EQ(copy.ReadDefinition(&in2), RESULT_OK);
    ASSERT_EQ(copy.ReadState(&saved, 79), RESULT_OK);
    ASSERT_EQ(copy.ReadProgress(&saved, 79), RESULT_OK);
    EXPECT_EQ(saved.BytesLeft(), 0u);
    EXPECT_EQ(copy.m_iMode, 3);
    ASSERT_EQ(copy.m_dwPopupCount, 2u);
    // The texts come back as a queue: 17 was pushed first and is still the one at the front.
    EXPECT_EQ(copy.GetPopupText(), 17);
    EXPECT_EQ(copy.m_bStageCompleted, 1);
    EXPECT_EQ(copy.GetStage(0)->leaveText.bDone, 1);
    EXPECT_EQ(copy.GetStage(0)->ambient[0].bPlayed, 1);
    EXPECT_EQ(copy.m_ambientTimers[1].fNext, 4.0f);
    ASSERT_EQ(copy.m_wStarCount, 2); // a different count made a new table
    EXPECT_EQ(copy.m_wCurrentStar, 1);
    EXPECT_EQ(copy.m_pStars[1].vPosition.y, 6.0f);

    // The saved current stage, queue length, stage count and current star are checked.
    const size_t state = 4 + 2 * 8; // after the object records
    struct SCase
    {
        const char* pszName;
        size_t at;
        DWORD value;
        bool bWord;
    };
    const size_t progress = state + 16 + 2 * 4 + 2 + 4 + 5 * 10 + 4 + 2 * 9;
    // One stage and two stars make index 0 the only valid stage and 1 the last valid star, so the
    // rows use the first value past each.
    const SCase cases[] = {
        {"current stage 1 of 1", state + 4, 1, false},
        {"queue longer than the bytes", state + 12, 1000000, false},
        {"two stages saved for one", state + 12 + 4 + 8 + 2, 2, false},
        {"current star 2 of 2", progress + 2, 2, true},
    };
    for (const SCase& c : cases)
    {
        std::vector<BYTE> bad = bytes;
        bad[c.at] = BYTE(c.value);
        bad[c.at + 1] = BYTE(c.value >> 8);
        // The star index is a WORD. Writing all four bytes would also damage the field after it,
        // and the row could then fail for the wrong reason.
        if (!c.bWord)
        {
            bad[c.at + 2] = BYTE(c.value >> 16);
            bad[c.at + 3] = BYTE(c.value >> 24);
        }
        fixtures::CBufferStream s(bad);
        // Progress is read only if the state was accepted, since a refused state leaves the stream
        // at no useful position. The star row damages only the progress part and so has to get
        // past the state first.
        const bool bRead = copy.ReadState(&s, 79) >= 0 && copy.ReadProgress(&s, 79) >= 0;
        EXPECT_FALSE(bRead) << c.pszName;
    }
}

TEST(ElementRead, TooltipAndClockStateRecords)
{
    CSceneWorld w;
    STooltipUseZoneFile use;
    use.links = {{{0, 1, 3}, {0x10003}, 2, -1, 0xFFFF, -1, 0xFFFF, -1}};
    use.groups = {{{0}, -1, {}, 0xFFFF}};
    const std::vector<BYTE> file =
        Bytes([&](CStream* s) { return WriteElementDefinition(s, TwoObjects()) && WriteTooltipUseZone(s, use); });
    CTooltipUseZone a(w.m_p, 0), b(w.m_p, 0);
    fixtures::CBufferStream fa(file), fb(file);
    ASSERT_EQ(a.ReadTooltipFile(&fa), RESULT_OK);
    ASSERT_EQ(b.ReadTooltipFile(&fb), RESULT_OK);
    // The uses left and the armed flag are set to values that differ from what the file gives, 1
    // against 2 and 0 against 1, so b can match only by reading them from the saved record.
    a.m_bCompleted = 1;
    a.m_dwTransitionState = TOOLTIP_OPENING;
    a.m_fTransition = 0.25f;
    a.m_iCurrentKey = 0x10003;
    a.PushPopupText(44);
    static_cast<STooltipUseLink*>(a.GetLink(0))->wUsesLeft = 1;
    a.m_pGroups[0].wArmed = 0;
    fixtures::CBufferStream saved;
    ASSERT_EQ(a.WriteState(&saved), RESULT_OK);
    ASSERT_EQ(b.ReadState(&saved, 79), RESULT_OK);
    EXPECT_EQ(saved.BytesLeft(), 0u);
    EXPECT_EQ(b.m_bCompleted, 1);
    EXPECT_EQ(b.m_dwTransitionState, TOOLTIP_OPENING);
    EXPECT_EQ(b.m_fTransition, 0.25f);
    EXPECT_EQ(b.m_iCurrentKey, 0x10003);
    EXPECT_EQ(b.GetPopupText(), 44);
    EXPECT_EQ(static_cast<STooltipUseLink*>(b.GetLink(0))->wUsesLeft, 1);
    EXPECT_EQ(b.m_pGroups[0].wArmed, 0);

    CSceneTimer clock(w.m_p, 0), clock2(w.m_p, 0);
    clock.Start(90);
    fixtures::CBufferStream cs;
    ASSERT_EQ(clock.WriteState(&cs), RESULT_OK);
    ASSERT_EQ(clock2.ReadState(&cs, 79), RESULT_OK);
    EXPECT_EQ(clock2.m_dwState, CLOCK_FADING_IN);
    // The time is kept in frames at 30 per second: 90 seconds are 2700.
    EXPECT_EQ(clock2.m_fRemaining, 2700.0f);
    std::vector<BYTE> bad = Bytes([&](CStream* s) { return clock.WriteState(s); });
    // The clock has no objects, so its element state is only the 4-byte count. After one more
    // 4-byte field the clock state starts at offset 8, and 7 must be refused there.
    bad[4 + 4] = 7; // the clock state
    fixtures::CBufferStream bs(bad);
    EXPECT_EQ(clock2.ReadState(&bs, 79), RESULT_FAILED);
}
