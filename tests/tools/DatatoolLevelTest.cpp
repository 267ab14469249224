// datatool level info, run as a process on level and tooltip files built here byte by byte from the layouts (not
// with the game's writers), loose and in a pack, and on levels of every kind made by the game's writers; damaged
// files end with the field the read stopped at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/DataHeader.h"
#include "engine/core/PackFormat.h"
#include "game/ConstructFile.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "game/scene/Level.h"
#include "game/scene/SceneObjectsElement.h"
#include "support/BufferStream.h"
#include "tools/DatatoolHarness.h"

namespace fs = std::filesystem;
using namespace datatooltest;

namespace
{
// The common header and an element definition with one object (kind 1, key 500, flags 3).
SBytes Head(uint32_t dwKind = 1)
{
    SBytes b;
    b.U16(0x0101).U32(7).Name("Brannoc", 7);
    b.F32(1024).F32(768).U32(0).U32(1);
    b.U8(0).U32(dwKind).U32(3).U32(500).Zeros(3 * 4 + 3 * 4 + 4).U16(0).F32(0).F32(0).U8(0).U8(0);
    return b.U16(0);
}

// The MATCH3 part of a level of one stage: the frame and area parts, the counter, the stage record.
std::string Match3Part()
{
    SBytes b;
    b.U32(0).U32(1).F32(900).F32(120);
    b.U8(4).U8(2).U8(8).U8(8).U8(6).U8(0).U8(0).U32(0xFFFFD060).Name("textures/gems.png", 260);
    b.U8(1).U8(3).F32(90).U32(0).U32(uint32_t(-1)).U32(1).U32(0).U32(10).U32(300).U32(0).F32(1.5f);
    return b.U16(11).U16(10).U16(12).U16(2).s;
}

// A MATCH3 level of one stage and no arrows.
std::string LevelFile(uint32_t dwKind = 1)
{
    SBytes b = Head(dwKind);
    b.U32(1).U32(0).U32(0);
    b.U8(0).U32(1).U8(0).U8(0).U8(0).U8(0).F32(0).F32(1).U8(0).U16(0xFFFF).Text(20).Name("rooms/attic.png", 260);
    b.Text(21);
    b.U8(1).U16(0x0001).U8(0).U8(0).U8(0).U8(0).U8(2).U8(0).U8(1); // entry actions; the last lists tooltips 0 and 1
    b.Text(-1).U16(0xFFFF).Text(-1);
    b.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0); // reset actions
    b.F32(30).F32(60).U16(4).U8(0).F32(0).F32(0).U16(0xFFFF).U8(0);
    b.U8(0);
    return b.s + Match3Part();
}

// A construct file of one level of the kind and no tooltip.
std::string ConstructFile(uint32_t dwKind)
{
    SBytes b;
    b.U16(0x0101).U32(7).Name("Brannoc", 7);
    return b.U32(1).U32(1).U32(dwKind).U32(0).U8(1).U8(1).s;
}

// A pack written from the pack layout: per entry its size, name length, the scrambled name, the data.
std::string Pack(const std::vector<std::pair<std::string, std::string>>& entries)
{
    SBytes pack;
    for (const auto& [name, data] : entries)
    {
        pack.U32(uint32_t(data.size())).U32(uint32_t(name.size()));
        for (size_t i = 0; i < name.size(); ++i)
            pack.s += char(name[i] ^ PACK_NAME_KEY[i % 4]);
        pack.s += data;
    }
    return pack.s;
}

std::string UseZoneFile()
{
    SBytes b = Head(2);
    b.U8(0).U32(1).F32(50).U32(1).U16(3);
    b.U16(0).U16(1).U16(3);                                                // the link head
    b.U16(1).U32(0x00010003).U16(2).U32(80).U16(5).U32(81).U16(6).U32(82); // keys and uses
    b.U32(1).U16(1).U16(0).U32(83).U8(0).U8(0).U8(0).U8(0).U8(0).U16(7);   // one group
    return b.s;
}

std::string ZoneFile()
{
    SBytes b = Head(2);
    b.U8(1).U32(1).F32(50).U32(1).U16(3);
    b.U16(0).U16(1).U16(3).U32(90);
    b.U32(91).U8(0).U8(1).U16(0x8000).U8(0).U8(0).U8(0).U16(4);
    return b.s;
}

// What a writer of the game puts in a stream.
std::string Written(const std::function<bool(CStream*)>& write)
{
    fixtures::CBufferStream stream;
    EXPECT_TRUE(write(&stream));
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// A level of one kind made by the game's writers: two objects, one stage, and the kind's part; the offsets of
// the base part and of the kind's part in the file.
struct SWrittenLevel
{
    std::string data;
    size_t nBase = 0;
    size_t nKindPart = 0;
};

SWrittenLevel WriteLevel(const std::function<bool(CStream*)>& writePart)
{
    SElementDefinition definition;
    definition.fBackgroundWidth = 1024.0f;
    definition.fBackgroundHeight = 768.0f;
    definition.objects.resize(2);
    for (SSceneObject& o : definition.objects)
        o.dwKind = 1;
    SLevelBaseFile base;
    base.stages.resize(1);
    base.stages[0].strName = "stage";
    SWrittenLevel level;
    level.data = Written(
        [&](CStream* s)
        { return WriteDataHeader(s, DATA_HEADER_VERSION, "Brannoc") && WriteElementDefinition(s, definition); });
    level.nBase = level.data.size();
    level.data += Written([&](CStream* s) { return WriteLevelBase(s, base); });
    level.nKindPart = level.data.size();
    level.data += Written(writePart);
    return level;
}

class DatatoolLevelTest : public CDatatoolTest
{
protected:
    SRun Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"level", "info"});
        return CDatatoolTest::Run(args);
    }
    static void ExpectLines(const std::string& out, const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    }
};
} // namespace

TEST_F(DatatoolLevelTest, LevelFileFieldsLooseAndInAPack)
{
    const std::vector<std::string> lines = {
        "kind = level",
        "application = Brannoc",
        "object count = 1",
        "object 0 = kind 1 HO, key 500, flags 0x03, centre 0 0 0, tooltip link 0, parallax 0 0, mask 0",
        "object order = 0",
        "stage count = 1",
        "stage 0 camera lock = 1",
        "stage 0 objective = 20 repeat 0 second 0 done 0",
        "stage 0 name = rooms/attic.png",
        "stage 0 entry show = 1 0x0001",
        "stage 0 entry show tooltips = 2 0 1",
        "stage 0 ambient 0 = delay 30 to 60, sound 4, loop 0",
        "level kind = MATCH3 (0x4005)",
        "frame texture part = 0, area part 1",
        "counter = 900 120",
        "stage 0 gem sheet = 4 x 2, kinds 6 from 0",
        "stage 0 board = 8 x 8, flags 0x00, select colour 0xFFFFD060",
        "stage 0 texture = textures/gems.png",
        "stage 0 show area = 1, sparkle particle 3 every 90 frames, reserved 0",
        "stage 0 next = stage -1, level 1, reserved 0",
        "stage 0 score = 10 a gem, goal 300, page value 0, pop-ups 1.5 seconds",
        "stage 0 sounds = button 11, solved 10, match 12; hint reward 2",
        "bytes left = 0",
    };
    SRun run = Run({Write("Brannoc_level_0.raw", LevelFile()), "--kind", "match3"});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    ExpectLines(run.strOut, lines);

    // In a pack the construct file beside the level names its kind.
    const std::string name = "_raw.full.Win32/Brannoc_level_0.raw";
    const std::string pack = Write(
        "main.pak", Pack({{"_raw.full.Win32/Brannoc_construct.raw", ConstructFile(0x4005)}, {name, LevelFile()}}));
    run = Run({pack, name});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    ExpectLines(run.strOut, lines);

    // Read as another kind, the same bytes fail inside that kind's part.
    run = Run({Write("main.pak",
                     Pack({{"_raw.full.Win32/Brannoc_construct.raw", ConstructFile(0x4002)}, {name, LevelFile()}})),
               name});
    EXPECT_EQ(run.iStatus, 1);
    EXPECT_NE(run.strErr.find("damaged, bad jigsaw stage 0"), std::string::npos) << run.strErr;
}

TEST_F(DatatoolLevelTest, TooltipFilesOfBothKinds)
{
    SRun run = Run({Write("Brannoc_tooltip_0.raw", UseZoneFile())});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    ExpectLines(run.strOut, {"kind = use-zone tooltip", "open offset = 50", "link count = 1", "open sound = 3",
                             "link 0 = tooltip object 0, level 1, level object 3", "link 0 keys = 1 0x00010003",
                             "link 0 uses = 2, use text 80 sound 5, refuse text 81 sound 6, last-use text 82",
                             "group 0 zones = 1 0", "group 0 text = 83", "group 0 sound = 7"});
    run = Run({Write("Brannoc_tooltip_1.raw", ZoneFile())});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    ExpectLines(run.strOut,
                {"kind = zone tooltip", "hidden = 1", "link 0 = tooltip object 0, level 1, level object 3, text 90",
                 "completion text = 91", "completion show = 1 0x8000", "completion sound = 4"});
}

TEST_F(DatatoolLevelTest, DamagedFilesNameTheField)
{
    struct SCase
    {
        const char* pszFile;
        std::string data;
        const char* pszField;
    };
    std::string cut = LevelFile();
    cut.resize(cut.size() - Match3Part().size() - 300);
    std::string version = LevelFile();
    version[0] = 2;
    const SCase cases[] = {
        {"Brannoc_level_1.raw", LevelFile(14), "bad object 0 kind 14"},
        {"Brannoc_level_2.raw", cut, "bad stage count 1"},
        {"Brannoc_level_3.raw", version, "bad header version"},
        {"Brannoc_tooltip_2.raw", UseZoneFile().substr(0, UseZoneFile().size() - 1), "bad group 0 sound"},
    };
    for (const SCase& c : cases)
    {
        const SRun run = Run({Write(c.pszFile, c.data), "--kind", "match3"});
        EXPECT_EQ(run.iStatus, 1) << c.pszFile;
        EXPECT_NE(run.strErr.find(c.pszField), std::string::npos) << c.pszFile << ": " << run.strErr;
        EXPECT_EQ(run.strOut, "") << c.pszFile;
    }
    EXPECT_EQ(Run({(m_dir / "none.raw").string()}).iStatus, 1);
    EXPECT_EQ(Run({}).iStatus, 2);
    // A loose level without its kind, a kind that is none, a kind given with a pack, a pack without the construct
    // file, and a level beyond the construct file's levels.
    const std::string level = Write("Brannoc_level_4.raw", LevelFile());
    SRun run = Run({level});
    EXPECT_EQ(run.iStatus, 1);
    EXPECT_NE(run.strErr.find("construct file"), std::string::npos) << run.strErr;
    EXPECT_EQ(Run({level, "--kind", "puzzle"}).iStatus, 2);
    const std::string name = "_raw.full.Win32/_level_0.raw";
    const std::string pack = Write("main.pak", Pack({{"_raw.full.Win32/_construct.raw", ConstructFile(0x4005)},
                                                     {name, LevelFile()},
                                                     {"_raw.full.Win32/_level_1.raw", LevelFile()}}));
    EXPECT_EQ(Run({pack, name, "--kind", "match3"}).iStatus, 1);
    run = Run({pack, "_raw.full.Win32/_level_1.raw"});
    EXPECT_EQ(run.iStatus, 1);
    EXPECT_NE(run.strErr.find("the construct file lists 1 levels"), std::string::npos) << run.strErr;
    run = Run({Write("bare.pak", Pack({{name, LevelFile()}})), name});
    EXPECT_EQ(run.iStatus, 1);
    EXPECT_NE(run.strErr.find("construct file is missing or damaged"), std::string::npos) << run.strErr;
}

// A level of each kind, made by the game's writers, in a pack with its construct file: read whole with the kind's
// reader; cut at two thirds (inside the kind's part), without its last byte, or with a count beyond its bytes, it
// is refused with the field named.
TEST_F(DatatoolLevelTest, EveryKindIsReadWholeAndRefusedCutOrOverCounted)
{
    SHiddenObjectsFile hidden;
    hidden.stages.resize(1);
    hidden.stages[0].modes[1].objects = {0, 1};
    SJigsawLevelFile jigsaw;
    jigsaw.stages.resize(1);
    jigsaw.stages[0].byColumns = 3;
    jigsaw.stages[0].byRows = 2;
    jigsaw.stages[0].strFrontTexture = "front.png";
    SShootLevelFile shoot;
    shoot.targets.resize(2);
    shoot.targets[1].dwObject = 1;
    shoot.stages.resize(1);
    shoot.stages[0].classes.resize(1);
    SSlidingLevelFile sliding;
    sliding.stages.resize(1);
    sliding.stages[0].wPictureColumns = 2;
    sliding.stages[0].wPictureRows = 2;
    sliding.stages[0].shapes.resize(1);
    sliding.stages[0].shapes[0].offsets = {{0, 0}};
    sliding.stages[0].wBoardColumns = 2;
    sliding.stages[0].wBoardRows = 2;
    SMatch3LevelFile match3;
    match3.stages.resize(1);

    // The count that is made too large: its offset in the kind's part (npos: the base part's stage count), its
    // new bytes and the field the reader names (JIGSAW's 255 mask bytes are there: the texture names are not).
    const size_t kStageCount = std::string::npos;
    const struct
    {
        DWORD dwType;
        const char* pszKind;
        std::function<bool(CStream*)> writePart;
        std::string strRecord;
        size_t nCount;
        std::string strCount;
        std::string strCountField;
    } kinds[] = {
        {ELEMENT_TYPE_HIDDEN_OBJECTS, "hidden objects (0x4001)",
         [&](CStream* p) { return WriteHiddenObjectsPart(p, hidden, 2); }, "stage 0 mode 1 objects = 2 0 1", 0, "",
         "mask count 200"},
        {ELEMENT_TYPE_JIGSAW, "JIGSAW (0x4002)", [&](CStream* p) { return WriteJigsawPart(p, jigsaw); },
         "stage 0 grid = 3 x 2", 8, "\xFF", "jigsaw stage 0 texture names"},
        {ELEMENT_TYPE_SHOOT, "SHOOT (0x4003)", [&](CStream* p) { return WriteShootPart(p, shoot); },
         "target 1 = object 1, spawns 1, centre 0 0 0", 0, std::string("\xC8\0\0\0", 4),
         "target count beyond the slots or the file (stage 0)"},
        {ELEMENT_TYPE_SLIDING, "SLIDING (0x4004)", [&](CStream* p) { return WriteSlidingPart(p, sliding); },
         "stage 0 shape 0 = moves 0x01, cells 1 0,0", 8, "\xFF\xFF", "piece mask beyond the file (stage 0)"},
        {ELEMENT_TYPE_MATCH3, "MATCH3 (0x4005)", [&](CStream* p) { return WriteMatch3Part(p, match3); },
         "stage 0 gem sheet = 1 x 1, kinds 1 from 0", kStageCount, std::string("\xE8\x03\0\0", 4), "stage count 1000"},
    };
    SConstructFile construct;
    std::vector<SWrittenLevel> levels;
    for (const auto& k : kinds)
    {
        construct.levelTypes.push_back(k.dwType);
        levels.push_back(WriteLevel(k.writePart));
    }
    const std::string strConstruct =
        Written([&](CStream* p)
                { return WriteDataHeader(p, DATA_HEADER_VERSION, "Brannoc") && WriteConstructFile(p, construct); });
    // The pack with level i's file replaced by the bytes given.
    const auto PackWith = [&](size_t nLevel, const std::string& data)
    {
        std::vector<std::pair<std::string, std::string>> entries = {{"_raw.full.Win32/_construct.raw", strConstruct}};
        for (size_t i = 0; i < levels.size(); ++i)
            entries.push_back(
                {"_raw.full.Win32/_level_" + std::to_string(i) + ".raw", i == nLevel ? data : levels[i].data});
        return Write("game.pak", Pack(entries));
    };

    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto& k = kinds[i];
        const SWrittenLevel& level = levels[i];
        const std::string name = "_raw.full.Win32/_level_" + std::to_string(i) + ".raw";
        SCOPED_TRACE(name);
        SRun run = Run({PackWith(i, level.data), name});
        ASSERT_EQ(run.iStatus, 0) << run.strErr;
        ExpectLines(run.strOut, {std::string("level kind = ") + k.pszKind, k.strRecord, "bytes left = 0"});

        // Two thirds of the file end inside the kind's part.
        ASSERT_GT(level.data.size() * 2 / 3, level.nKindPart);
        std::string over = level.data;
        if (k.nCount == kStageCount)
            over.replace(level.nBase, k.strCount.size(), k.strCount);
        else if (k.strCount.empty())
            over.back() = char(200); // the mask count, the last byte of a level without masks
        else
            over.replace(level.nKindPart + k.nCount, k.strCount.size(), k.strCount);
        const struct
        {
            std::string data;
            std::string strField;
        } damaged[] = {
            {level.data.substr(0, level.data.size() * 2 / 3), ""},
            {level.data.substr(0, level.data.size() - 1), ""},
            {over, k.strCountField},
        };
        for (const auto& d : damaged)
        {
            run = Run({PackWith(i, d.data), name});
            EXPECT_EQ(run.iStatus, 1) << d.data.size();
            EXPECT_EQ(run.strOut, "");
            const std::string strStop = "datatool: " + name + ": damaged, bad " + d.strField;
            EXPECT_EQ(run.strErr.rfind(strStop, 0), 0u) << run.strErr;
            if (d.strField.empty())
            {
                EXPECT_GT(run.strErr.size(), strStop.size() + 1) << "no field named: " << run.strErr;
            }
        }
    }
}
