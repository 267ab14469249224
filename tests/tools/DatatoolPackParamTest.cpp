// datatool's pack and param verbs, run as a process on files written by the test itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/PackFormat.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Result.h"
#include "tools/DatatoolHarness.h"

namespace fs = std::filesystem;
using namespace datatooltest;

namespace
{
// Adds the failure check to the shared harness. Each test writes its input under m_dir, runs the
// tool with Run, and judges it by exit status, standard output and standard error.
class DatatoolTest : public CDatatoolTest
{
protected:
    // A failure: non-zero status and exactly one line on standard error.
    void ExpectFailure(const SRun& run)
    {
        EXPECT_NE(run.iStatus, 0);
        // This has to come before the newline check: on an empty string find gives npos and size()
        // - 1 wraps round to the same value, so a silent failure would pass.
        ASSERT_FALSE(run.strErr.empty());
        // The first newline must also be the last character, which rules out both a second line
        // and a missing line end.
        EXPECT_EQ(run.strErr.find('\n'), run.strErr.size() - 1) << run.strErr;
    }
};

// Appends the lowest byte first whatever the host's byte order: 0x105 becomes 05 01 00 00.
void PutLE32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An independent pack writer: records in the given order, names scrambled with the key.
std::string MakePack(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out;
    // A record is the data size, the name length, the scrambled name and the data. Nothing marks
    // the end of the pack or counts its records, so a reader has to walk from size to size.
    for (const auto& [name, data] : entries)
    {
        PutLE32(out, static_cast<uint32_t>(data.size()));
        PutLE32(out, static_cast<uint32_t>(name.size()));
        // The key index starts again at 0 for every name and wraps after four bytes, so the fifth
        // byte of a name uses the first key byte again.
        for (size_t i = 0; i < name.size(); ++i)
            out += static_cast<char>(name[i] ^ PACK_NAME_KEY[i % 4]);
        out += data;
    }
    return out;
}
} // namespace

TEST_F(DatatoolTest, ListsAndExtractsForeignPacks)
{
    // The explicit length keeps the leading zero byte, at which a plain C string would end. The CR
    // LF pair would show up a text-mode write on the way out.
    const std::string binary("\0\x01\xFF\r\n", 5);
    // The order is deliberately unsorted, with a/bc ahead of a/b, so that the listing shows file
    // order and the lookup of a/b meets the longer name first.
    WriteAll(m_dir / "in.pak", MakePack({{"Zeta/Last.txt", "z"}, {"a/bc", "long"}, {"a/b", binary}, {"empty", ""}}));
    const std::string pak = (m_dir / "in.pak").string();

    SRun run = Run({"pack", "list", pak});
    EXPECT_EQ(run.iStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, "1\tZeta/Last.txt\n4\ta/bc\n5\ta/b\n0\tempty\n"); // file order

    run = Run({"pack", "extract", pak, "zeta/last.TXT"});
    EXPECT_EQ(run.iStatus, 0);
    EXPECT_EQ(run.strOut, "z");
    run = Run({"pack", "extract", pak, "a/b"}); // the finder's prefix rule: the first match
    EXPECT_EQ(run.strOut, "long");
    // With the two records swapped the same request meets the exact name first, so the result
    // depends on record order alone.
    WriteAll(m_dir / "swap.pak", MakePack({{"a/b", binary}, {"a/bc", "long"}}));
    run = Run({"pack", "extract", (m_dir / "swap.pak").string(), "a/b"});
    EXPECT_EQ(run.strOut, binary);
    run = Run({"pack", "extract", pak, "empty"});
    EXPECT_EQ(run.iStatus, 0);
    EXPECT_EQ(run.strOut, "");

    ExpectFailure(Run({"pack", "extract", pak, "missing"}));
    ExpectFailure(Run({"pack", "extract", (m_dir / "none.pak").string(), "a"}));
    ExpectFailure(Run({"pack", "list", (m_dir / "none.pak").string()}));
    const std::string whole = MakePack({{"one", "abc"}, {"two", "defgh"}});
    // The second record takes 16 bytes: 8 of sizes, 3 of name, 5 of data. Cutting 1 byte ends the
    // pack in the data, 6 in the name, and 12 after the data size, before the name length.
    for (size_t cut : {1, 6, 12})
    {
        WriteAll(m_dir / "cut.pak", whole.substr(0, whole.size() - cut));
        ExpectFailure(Run({"pack", "list", (m_dir / "cut.pak").string()}));
    }
}

TEST_F(DatatoolTest, CreatesSortedPacks)
{
    const fs::path src = m_dir / "src";
    WriteAll(src / "b.txt", "B");
    WriteAll(src / "a" / "bc", "long");
    WriteAll(src / "a" / "b", "short");
    WriteAll(src / "A_upper" / "X.png", std::string("\x89PNG", 4));
    WriteAll(src / "strings" / "_strings.en", "EN");
    const fs::path pak = m_dir / "out.pak";
    SRun run = Run({"pack", "create", pak.string(), src.string()});
    ASSERT_EQ(run.iStatus, 0) << run.strErr;

    // Byte for byte the layout of the independent writer, in case-folded order.
    EXPECT_EQ(ReadAll(pak), MakePack({{"a/b", "short"},
                                      {"a/bc", "long"},
                                      {"A_upper/X.png", std::string("\x89PNG", 4)},
                                      {"b.txt", "B"},
                                      {"strings/_strings.en", "EN"}}));

    // The engine's finder reads it; the exact name comes before the name it prefixes.
    SPackerFile packer{};
    // Widening byte by byte gives the right UTF-16 path as long as the path is ASCII.
    const std::string narrow = pak.string();
    const std::u16string wpak(narrow.begin(), narrow.end());
    ASSERT_EQ(OpenPackerFile(&packer, wpak.c_str(), 0), RESULT_OK);
    EXPECT_EQ(FindPackerEntry(u"a/b", &packer), RESULT_OK);
    // Size 5 is "short"; had the lookup stopped at a/bc, it would be 4 for "long".
    EXPECT_EQ(packer.dwEntrySize, 5u);
    EXPECT_EQ(FindPackerEntry(u"STRINGS/_strings.EN", &packer), RESULT_OK);
    EXPECT_EQ(packer.dwEntrySize, 2u);
    ClosePackerFile(&packer);
    // No temporary file may stay beside the finished pack.
    EXPECT_FALSE(fs::exists(m_dir / "out.pak.tmp"));
}

TEST_F(DatatoolTest, RefusesBadEntryNames)
{
    // The two paths differ only in case, and lookups ignore case, so one entry would hide the
    // other. Both files exist only on a case-sensitive file system.
    const fs::path same = m_dir / "same";
    WriteAll(same / "Tex" / "a.png", "1");
    WriteAll(same / "tex" / "A.PNG", "2");
    ExpectFailure(Run({"pack", "create", (m_dir / "same.pak").string(), same.string()}));
    EXPECT_FALSE(fs::exists(m_dir / "same.pak"));

    const fs::path deep = m_dir / "deep";
    // The long name is spread over directories because common file systems limit a single
    // component to 255 bytes.
    const std::string part(100, 'd');
    WriteAll(deep / part / part / std::string(61, 'f'), "x"); // 100 + 1 + 100 + 1 + 61 = 263 bytes
    ExpectFailure(Run({"pack", "create", (m_dir / "deep.pak").string(), deep.string()}));
    const fs::path fits = m_dir / "fits";
    WriteAll(fits / part / part / std::string(58, 'f'), "x"); // 260 bytes
    EXPECT_EQ(Run({"pack", "create", (m_dir / "fits.pak").string(), fits.string()}).iStatus, 0);

    ExpectFailure(Run({"pack", "create", (m_dir / "x.pak").string(), (m_dir / "no_such_dir").string()}));
    ExpectFailure(Run({"pack", "create", (m_dir / "x.pak").string()}));
    ExpectFailure(Run({"pack", "frobnicate"}));
}

TEST_F(DatatoolTest, ParamGet)
{
    // The text starts with a UTF-8 byte order mark and mixes CR LF ends, a tab before the equals
    // sign, an empty value and a non-ASCII one.
    WriteAll(m_dir / "p.ini", "\xEF\xBB\xBF// settings\r\n[WEB]\r\nURL = http://127.0.0.1/s.php // test\r\n"
                              "PORT\t= 8080\r\nRATIO = 0.25\r\nON = 1\r\nEMPTY =\r\nNAME = caf\xC3\xA9\r\n[NEXT]\r\n");
    const std::string ini = (m_dir / "p.ini").string();
    // A trailing // stays part of the value, text read as int gives 0 with success, and an empty
    // value prints a blank line, unlike a missing key, which fails.
    struct
    {
        std::vector<std::string> args;
        std::string strOut;
    } cases[] = {
        {{ini, "WEB", "URL"}, "http://127.0.0.1/s.php // test\n"},
        {{ini, "WEB", "URL", "string"}, "http://127.0.0.1/s.php // test\n"},
        {{ini, "WEB", "PORT", "int"}, "8080\n"},
        {{ini, "WEB", "RATIO", "float"}, "0.25\n"},
        {{ini, "WEB", "ON", "bool"}, "1\n"},
        {{ini, "WEB", "URL", "int"}, "0\n"},
        {{ini, "WEB", "EMPTY"}, "\n"},
        {{ini, "WEB", "NAME"}, "caf\xC3\xA9\n"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"param", "get"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const SRun run = Run(args);
        EXPECT_EQ(run.iStatus, 0) << run.strErr;
        EXPECT_EQ(run.strOut, c.strOut);
    }
    ExpectFailure(Run({"param", "get", ini, "WEB", "MISSING"}));
    // URL exists only under WEB, so the search must not reach outside the section asked for.
    ExpectFailure(Run({"param", "get", ini, "NEXT", "URL"}));
    ExpectFailure(Run({"param", "get", ini, "WEB", "URL", "double"}));
    ExpectFailure(Run({"param", "get", (m_dir / "none.ini").string(), "WEB", "URL"}));
    ExpectFailure(Run({"param", "get", ini, "WEB"}));
}
