// datatool level info, run as a process on level and tooltip files built here byte by byte from the layouts (not
// with the game's writers), loose and in a pack; damaged files end with the field the read stopped at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/PackFormat.h"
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

// A level of one stage, no arrows, and five bytes of the kind's part.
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
    return b.Zeros(5).s;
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
        "kind part bytes = 5",
    };
    SRun run = Run({Write("Brannoc_level_0.raw", LevelFile())});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    ExpectLines(run.strOut, lines);

    // A pack with one entry, written from the pack layout: size, name length, the scrambled name, the data.
    const std::string name = "_raw.full.Win32/Brannoc_level_0.raw", data = LevelFile();
    SBytes pack;
    pack.U32(uint32_t(data.size())).U32(uint32_t(name.size()));
    for (size_t i = 0; i < name.size(); ++i)
        pack.s += char(name[i] ^ PACK_NAME_KEY[i % 4]);
    pack.s += data;
    run = Run({Write("main.pak", pack.s), name});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    ExpectLines(run.strOut, lines);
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
    cut.resize(cut.size() - 5 - 300);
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
        const SRun run = Run({Write(c.pszFile, c.data)});
        EXPECT_EQ(run.iStatus, 1) << c.pszFile;
        EXPECT_NE(run.strErr.find(c.pszField), std::string::npos) << c.pszFile << ": " << run.strErr;
        EXPECT_EQ(run.strOut, "") << c.pszFile;
    }
    EXPECT_EQ(Run({(m_dir / "none.raw").string()}).iStatus, 1);
    EXPECT_EQ(Run({}).iStatus, 2);
}
