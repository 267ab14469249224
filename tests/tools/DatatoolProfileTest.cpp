// datatool profile dump and options dump, run as a process on files built here byte by byte from the layouts
// (not with the game's writers); a wrong version or a cut file ends with the field the read stopped at. With a
// pack, the counts are the pack's game's and the game state is read by the elements' own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/DataHeader.h"
#include "engine/core/PackWriter.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/ConstructFile.h"
#include "game/scene/SceneLabels.h"
#include "game/scene/SceneObjectsElement.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "support/BufferStream.h"
#include "support/MustRun.h"
#include "support/Sanitizers.h"
#include "tools/DatatoolHarness.h"

namespace fs = std::filesystem;
using namespace datatooltest;

namespace
{
// A profile of two levels written as another program would: fields 1 to 24.
SBytes Profile(uint32_t dwVersion = 79, uint32_t dwLevels = 2, uint32_t dwObjects = 5)
{
    SBytes b;
    b.U16(dwVersion).U32(dwLevels).U32(1).U32(dwObjects).U32(2);
    b.U8(1).U8(0).U8(0).Time(900.5f, 3, 0).Time(FLT_MAX, 255, 255);
    b.U8(14).U8(30).U8(5).U16(2024).U8(3).U8(9).U8(1);
    b.U8(1).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(1);
    for (uint32_t i = 0; i < dwLevels; ++i)
        b.Time(i == 0 ? 12.0f : FLT_MAX, i == 0 ? 2 : 255, i == 0 ? 0 : 255);
    b.U32(1).U32(uint32_t(-1)).U32(uint32_t(-1)).F32(30.0f).U8(1).F32(-1.0f).F32(12.0f).F32(-8.0f);
    b.U32(7).U32(uint32_t(-1)).U32(42);
    return b.U8(1).F32(0.25f).U16(3);
}

SBytes Options(uint32_t dwVersion = 12)
{
    SBytes b;
    b.U16(dwVersion).U8(2).U8(1).U32(1).U8(2).F32(0.25f).F32(0.75f).U8(140);
    b.U8(2).Units(u"Ada", 32).U8(2).Units(u"", 32).U8(2).Units(u"Bo", 32);
    return b.U8(1).Units(u"player", 12, true).Units(u"secret", 12, true).Units(u"player@example.org", 32, true);
}

class DatatoolProfileTest : public CDatatoolTest
{
protected:
    // The verb is its two words, given as one.
    SRun Run(const std::string& strVerb, std::vector<std::string> args)
    {
        args.insert(args.begin(), {strVerb.substr(0, strVerb.find(' ')), strVerb.substr(strVerb.find(' ') + 1)});
        return CDatatoolTest::Run(args);
    }
};
} // namespace

TEST_F(DatatoolProfileTest, ProfileFieldsOneALineThenTheBytesLeft)
{
    const SRun run = Run("profile dump", {Write("p.sav", Profile().s + "rest")});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, "version = 79\n"
                          "level_count = 2\n"
                          "tooltip_count = 1\n"
                          "object_total = 5\n"
                          "stage_total = 2\n"
                          "used_completed_sent = 1 0 0\n"
                          "play_time = 900.5 3 0\n"
                          "best_time = 3.40282347e+38 255 255 (unset)\n"
                          "completion_time = 14 30 5\n"
                          "completion_year = 2024\n"
                          "completion_date = 3 9 1\n"
                          "tutorial_seen = 1 0 0 0 0 0 0 1\n"
                          "level_time_1 = 12 2 0\n"
                          "level_time_2 = 3.40282347e+38 255 255 (unset)\n"
                          "current_level = 1\n"
                          "requested_level = -1\n"
                          "requested_stage = -1\n"
                          "miss_timer = 30\n"
                          "miss_count = 1\n"
                          "zoom = -1\n"
                          "camera = 12 -8\n"
                          "objective_text = 7\n"
                          "level_intro_text = -1\n"
                          "in_game_text = 42\n"
                          "hint_state = 1 0.25 3\n"
                          "bytes_left = 4\n");
}

TEST_F(DatatoolProfileTest, AWrongVersionOrACutProfileNamesItsField)
{
    const std::string good = Profile().s;
    // A level count far beyond the times the file holds.
    const auto Huge = [&]()
    {
        std::string s = good;
        s.replace(2, 4, std::string("\xA0\x86\x01\x00", 4));
        return s;
    };
    const struct
    {
        std::string strData;
        const char* pszError;
    } rows[] = {
        {Profile(80).s, "field 1 (version) is 80, not 79"},
        {good.substr(0, 1), "field 1 (version) is cut short"},
        {good.substr(0, 9), "field 3 (tooltip_count) is cut short"},
        {good.substr(0, 20), "field 6 (used_completed_sent) is cut short"},
        {good.substr(0, 30), "field 8 (best_time) is cut short"},
        {good.substr(0, 58), "field 13 (level_times) is cut short"},
        {good.substr(0, 70), "field 16 (requested_stage) is cut short"},
        {good.substr(0, good.size() - 1), "field 24 (hint_state) is cut short"},
        {Huge(), "field 13 (level_times) is cut short: field 2 (level_count) says 100000, the file holds 10"},
    };
    for (const auto& row : rows)
    {
        const SRun run = Run("profile dump", {Write("p.sav", row.strData)});
        EXPECT_NE(run.iStatus, 0) << row.pszError;
        EXPECT_NE(run.strErr.find(row.pszError), std::string::npos) << run.strErr;
    }
    EXPECT_NE(Run("profile dump", {(m_dir / "none.sav").string()}).iStatus, 0);
}

TEST_F(DatatoolProfileTest, OptionsFieldsOneALineAndThePasswordIsNotShown)
{
    const SRun run = Run("options dump", {Write("o.sav", Options().s)});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, "version = 12\n"
                          "format = 2\n"
                          "fullscreen = 1\n"
                          "language = 1\n"
                          "profile = 2\n"
                          "music_volume = 0.25\n"
                          "sound_volume = 0.75\n"
                          "brightness = 140\n"
                          "profile_name_1 = Ada\n"
                          "profile_name_2 = \n"
                          "profile_name_3 = Bo\n"
                          "account = 1\n"
                          "login = player\n"
                          "password = (6 units, not shown)\n"
                          "email = player@example.org\n"
                          "bytes_left = 0\n");
    EXPECT_EQ(run.strOut.find("secret"), std::string::npos);

    const std::string good = Options().s;
    const struct
    {
        std::string strData;
        const char* pszError;
    } rows[] = {
        {Options(11).s, "field 1 (version) is 11, not 12"},
        {good.substr(0, 1), "field 1 (version) is cut short"},
        {good.substr(0, 2) + '\x03' + good.substr(3), "field 2 (format) is 3, not 2"},
        {good.substr(0, 7), "field 4 (language) is cut short"},
        {good.substr(0, 100), "field 9 (profile_names) is cut short or damaged"},
        {good.substr(0, 18) + '\x01' + good.substr(19), "field 9 (profile_names)"},
        {good.substr(0, good.size() - 2), "field 13 (email) is cut short or damaged"},
    };
    for (const auto& row : rows)
    {
        const SRun bad = Run("options dump", {Write("o.sav", row.strData)});
        EXPECT_NE(bad.iStatus, 0) << row.pszError;
        EXPECT_NE(bad.strErr.find(row.pszError), std::string::npos) << bad.strErr;
    }
}

// With a pack: its game's counts check the file's, and the elements' readers take the game state.
TEST_F(DatatoolProfileTest, WithAPackTheCountsAreChecked)
{
    const auto Raw = [](const std::function<bool(CStream*)>& write)
    {
        fixtures::CBufferStream stream;
        EXPECT_TRUE(WriteDataHeader(&stream, DATA_HEADER_VERSION, "Brannoc"));
        EXPECT_TRUE(write(&stream));
        return stream.Bytes();
    };
    const auto Definition = [](size_t nObjects)
    {
        SElementDefinition d;
        d.fBackgroundWidth = 1024;
        d.fBackgroundHeight = 768;
        d.objects.resize(nObjects);
        return d;
    };
    SConstructFile construct;
    construct.tooltipTypes = {ELEMENT_TYPE_TOOLTIP_ZONE};
    std::vector<SPackWriterEntry> entries = {
        {"_raw.full.Win32/_menu_0.raw", Raw(
                                            [&](CStream* s) {
                                                return WriteElementDefinition(s, Definition(2)) &&
                                                       CScreenLayeredMenu::WriteLayers(s, nullptr, 0, 0, 0, 0) >= 0;
                                            })},
        {"_raw.full.Win32/_menu_1.raw", Raw(
                                            [&](CStream* s) {
                                                return WriteElementDefinition(s, Definition(1)) &&
                                                       CScreenLayeredMenu::WriteLayers(s, nullptr, 0, 0, 0, 0) >= 0;
                                            })},
        {"_raw.full.Win32/_construct.raw", Raw([&](CStream* s) { return WriteConstructFile(s, construct); })},
        {"_raw.full.Win32/_tooltip_0.raw",
         Raw([&](CStream* s)
             { return WriteElementDefinition(s, Definition(1)) && WriteTooltipZone(s, STooltipZoneFile{}); })},
        {"_raw.full.Win32/_labels_0.raw",
         Raw([&](CStream* s) { return WriteElementDefinition(s, Definition(0)) && WriteLabelsFile(s, {}); })},
        {"_raw.full.Win32/_timer_0.raw",
         Raw([&](CStream* s) { return WriteElementDefinition(s, Definition(1)) && WriteTimerFile(s, STimerFile{}); })},
    };
    std::vector<BYTE> pack;
    std::string strError;
    ASSERT_TRUE(BuildPack(entries, &pack, &strError)) << strError;
    const std::string strPack = Write("game.pak", std::string(pack.begin(), pack.end()));

    // The game state after field 24: the toolbar's (no entries, layout 0), the clock's (its one object's flags
    // and alpha, then transition, state and frames left) and the zone tooltip's (its object, completed and hidden
    // flags, transition, closed, no queued text, its completion text); no level.
    SBytes state;
    state.U32(0).U8(0).U32(0).U8(0).F32(0).U32(0);
    state.U32(1).U32(3).F32(1.0f).F32(0).U32(0).F32(0);
    state.U32(1).U32(0).F32(1.0f).U8(0).U8(0).F32(0).U32(1).U32(0).U32(uint32_t(-1));
    SBytes file = Profile(79, 0, 5);
    file.s[14] = 0; // no stage
    // No current level (field 14 lies at offset 49 without level times), so no progress.
    std::string bytes = file.s;
    bytes.replace(49, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    bytes += state.s;

    SRun run = Run("profile dump", {Write("p.sav", bytes), strPack});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;
    EXPECT_NE(run.strOut.find("object_total = 5\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("toolbar_state = 18 bytes\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("clock_state = 24 bytes\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("tooltip_state_1 = 30 bytes\n"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("bytes_left = 0\n"), std::string::npos) << run.strOut;

    // One object more than the pack's game: refused as the game refuses it.
    bytes[10] = 6;
    run = Run("profile dump", {Write("p.sav", bytes), strPack});
    EXPECT_NE(run.iStatus, 0);
    EXPECT_NE(run.strErr.find("field 4 (object_total) is 6, the pack's game has 5"), std::string::npos) << run.strErr;
    // A pack without the game's files.
    entries.erase(std::find_if(entries.begin(), entries.end(),
                               [](const SPackWriterEntry& e) { return e.strName == "_raw.full.Win32/_menu_0.raw"; }));
    ASSERT_TRUE(BuildPack(entries, &pack, &strError)) << strError;
    Write("game.pak", std::string(pack.begin(), pack.end()));
    run = Run("profile dump", {Write("p.sav", bytes), strPack});
    EXPECT_NE(run.iStatus, 0);
    EXPECT_NE(run.strErr.find("_raw.full.Win32/_menu_0.raw is missing or damaged"), std::string::npos) << run.strErr;
}

namespace
{
// Cuts tried: every one in the plain build; the sanitizer build, whose readers of the pack run many times slower,
// takes every seventh.
#ifdef BRANNOC_ADDRESS_SANITIZER
constexpr size_t kCutStride = 7;
#else
constexpr size_t kCutStride = 1;
#endif

// The demo game's pack, and the saves of its levels as they are after a few frames of play: the profile fuzz
// target's seeds, which the sanitizer build checks against what the world writes.
class DatatoolDemoProfileTest : public DatatoolProfileTest
{
protected:
    void SetUp() override
    {
        DatatoolProfileTest::SetUp();
        m_strPack = std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32/Brannoc_full_Win32.pak";
        if (!fs::exists(m_strPack))
            CANNOT_RUN_TEST("the demo data was not built");
    }

    static std::string PlayedSave(int iLevel)
    {
        return ReadAll(std::string(BRANNOC_SOURCE_DIR) + "/tests/fuzz/seeds/profile_world/level_" +
                       std::to_string(iLevel) + "_played");
    }

    // Each save in a new file (a file written over would be flushed to the disk first).
    SRun Dump(const std::string& strSave)
    {
        const std::string strPath = Write("p" + std::to_string(m_nDumps++) + ".sav", strSave);
        const SRun run = RunHere({"profile", "dump", strPath, m_strPack});
        fs::remove(strPath);
        return run;
    }

    std::string m_strPack;
    int m_nDumps = 0;
};

// Where each field and part of a save ends, from the layout of the fixed fields and the sizes that the dump of the
// whole save gives its parts.
struct SSpan
{
    size_t nEnd;
    int iField;
    std::string strPart; // a part of the game state, or empty
};

std::vector<SSpan> Spans(const std::string& strDump, size_t nLevels)
{
    const size_t widths[24] = {2, 4, 4, 4, 4, 3, 6, 6, 3, 2, 3, 8, 6 * nLevels, 4, 4, 4, 4, 1, 4, 8, 4, 4, 4, 7};
    std::vector<SSpan> spans;
    size_t nAt = 0;
    for (int i = 0; i < 24; ++i)
        spans.push_back({nAt += widths[i], i + 1, ""});
    const struct
    {
        const char* pszPrefix;
        int iField;
    } parts[] = {{"toolbar_state", 25}, {"clock_state", 26},     {"tooltip_state_", 27},
                 {"level_state_", 28},  {"progress_level_", 29}, {"progress_tooltip_", 29}};
    std::istringstream lines(strDump);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t nEq = line.find(" = ");
        if (nEq == std::string::npos || line.size() < 6 || line.compare(line.size() - 6, 6, " bytes") != 0)
            continue;
        const std::string strName = line.substr(0, nEq);
        for (const auto& p : parts)
            if (strName.rfind(p.pszPrefix, 0) == 0)
                spans.push_back({nAt += std::stoul(line.substr(nEq + 3)), p.iField, strName});
    }
    return spans;
}
} // namespace

// A save cut anywhere is damaged at the field or part that the cut falls in, as the game's reader stops there;
// only a tooltip's progress may be cut (the game keeps what it read), and the dump then says so.
TEST_F(DatatoolDemoProfileTest, EveryCutOfAPlayedSaveNamesItsPartOrATolerablyCutOne)
{
    const std::string save = PlayedSave(0);
    const SRun whole = Dump(save);
    ASSERT_EQ(whole.iStatus, 0) << whole.strErr;
    ASSERT_NE(whole.strOut.find("bytes_left = 0\n"), std::string::npos) << whole.strOut;
    ASSERT_EQ(whole.strOut.find(": cut"), std::string::npos) << whole.strOut;
    const std::vector<SSpan> spans = Spans(whole.strOut, 7);
    ASSERT_EQ(spans.back().nEnd, save.size()) << whole.strOut;
    ASSERT_NE(spans.back().strPart.rfind("progress_tooltip_", 0), std::string::npos);

    size_t nTolerated = 0;
    for (size_t nCut = 0; nCut < save.size(); nCut += kCutStride)
    {
        const SSpan& span = *std::find_if(spans.begin(), spans.end(), [&](const SSpan& s) { return s.nEnd > nCut; });
        const SRun run = Dump(save.substr(0, nCut));
        if (span.strPart.rfind("progress_tooltip_", 0) == 0)
        {
            ++nTolerated;
            EXPECT_EQ(run.iStatus, 0) << nCut << ": " << run.strErr;
            EXPECT_NE(run.strOut.find(span.strPart + " = cut, the game keeps what it read"), std::string::npos)
                << nCut << ": " << run.strOut;
            continue;
        }
        const std::string strField = "field " + std::to_string(span.iField) + " (";
        EXPECT_EQ(run.iStatus, 1) << nCut;
        EXPECT_NE(run.strErr.find(strField), std::string::npos) << nCut << ": " << run.strErr;
        if (!span.strPart.empty())
        {
            EXPECT_NE(run.strErr.find("(" + span.strPart + ")"), std::string::npos) << nCut << ": " << run.strErr;
        }
        if (HasFailure())
            break;
    }
    // The four tooltips' progress records, the last part of the save.
    EXPECT_GT(nTolerated, 0u);
}

TEST_F(DatatoolDemoProfileTest, ACurrentLevelOrStageThatThePackLacksIsDamage)
{
    const std::string save = PlayedSave(0);
    // Field 14 follows the 18 bytes of fields 1 to 5, the record's 31 and the seven level times.
    const size_t nLevelField = 18 + 31 + 7 * 6;
    const struct
    {
        size_t nAt;
        int32_t iValue;
        const char* pszError;
    } rows[] = {
        {nLevelField, 7, "field 14 (current_level) is 7, not a level of the pack's game (7 levels)"},
        {nLevelField, -2, "field 14 (current_level) is -2"},
        {nLevelField + 4, 12, "field 15 (requested_level) is 12"},
        {nLevelField + 8, 5, "field 16 (requested_stage) is 5, not a stage of its level"},
    };
    for (const auto& row : rows)
    {
        std::string bytes = save;
        std::memcpy(bytes.data() + row.nAt, &row.iValue, 4);
        const SRun run = Dump(bytes);
        EXPECT_EQ(run.iStatus, 1) << row.pszError;
        EXPECT_NE(run.strErr.find(row.pszError), std::string::npos) << run.strErr;
        EXPECT_EQ(run.strOut.find("toolbar_state"), std::string::npos) << run.strOut;
    }
}

// Each level kind's state and progress, field by field, as its own readers took them from the save of a game in
// progress on it.
TEST_F(DatatoolDemoProfileTest, APlayedLevelsStateAndProgressShowFieldByField)
{
    const struct
    {
        int iLevel;
        std::vector<std::string> lines;
    } rows[] = {
        {0,
         {"level_state_1.object_count = 23", "level_state_1.object_0 = flags 0x",
          "level_state_1.mode = ", "level_state_1.stage_0_objective = ", "level_state_1.stage_1_sparkle_done = ",
          "level_state_1.pending_trigger = ", "tooltip_state_1.completion_text = ", "tooltip_state_2.uses_left = ",
          "progress_level_1.snapshot = 23 flags", "progress_level_1.ambient_1 = elapsed ",
          "progress_level_1.star_count = ", "progress_tooltip_1.snapshot = ", "toolbar_state.entry_0 = key "}},
        {1, {"progress_level_2.cell_0 = piece ", "progress_level_2.selected_cell = ", "progress_level_2.buttons = "}},
        {3, {"progress_level_4.slot_0 = target ", "progress_level_4.score = ", "progress_level_4.lose_text = "}},
        {5, {"progress_level_6.cell_0 = column ", "progress_level_6.solve_used = "}},
        {6,
         {"progress_level_7.cell_0 = fall ",
          "progress_level_7.animation = ", "progress_level_7.solve_skip_charges = "}},
    };
    for (const auto& row : rows)
    {
        const SRun run = Dump(PlayedSave(row.iLevel));
        ASSERT_EQ(run.iStatus, 0) << row.iLevel << ": " << run.strErr;
        EXPECT_NE(run.strOut.find("current_level = " + std::to_string(row.iLevel) + "\n"), std::string::npos);
        EXPECT_NE(run.strOut.find("bytes_left = 0\n"), std::string::npos) << run.strOut;
        for (const std::string& strLine : row.lines)
            EXPECT_NE(run.strOut.find("\n" + strLine), std::string::npos) << strLine << " in\n" << run.strOut;
    }
}
