// The pack-entry finder, pack streams and the parameter reader over a pack entry.
#include "engine/core/PackerFile.h"
#include "engine/core/PackerStream.h"
#include "engine/core/ParamPacker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/PackFormat.h"
#include "engine/core/Result.h"

namespace
{
struct SEntry
{
    std::string name;
    std::string data;
};

// Writes the lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
void PutLE32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An independent writer of the pack layout: size, name length, scrambled name, data.
std::string MakePack(const std::vector<SEntry>& entries)
{
    std::string out;
    for (const SEntry& e : entries)
    {
        // Records follow each other with no index or separator, so a reader reaches an entry by
        // stepping over the 8 + name + data bytes of those before it.
        PutLE32(out, static_cast<uint32_t>(e.data.size()));
        PutLE32(out, static_cast<uint32_t>(e.name.size()));
        // Each name byte is XORed with the key byte at its position modulo 4. The same step undoes
        // it, and the key starts over with each name.
        for (size_t i = 0; i < e.name.size(); ++i)
            out += static_cast<char>(e.name[i] ^ PACK_NAME_KEY[i % 4]);
        out += e.data;
    }
    return out;
}

class PackerTest : public testing::Test
{
protected:
    void Open(const std::string& bytes, DWORD dwBase = 0)
    {
        // The running test's name is part of the file name, so tests that run side by side do not
        // overwrite each other's pack.
        m_path = testing::TempDir() + "packer_test_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
                 ".pak";
        FILE* f = std::fopen(m_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // Widens byte by byte, which is enough for a path in plain ASCII.
        const std::u16string wpath(m_path.begin(), m_path.end());
        ASSERT_EQ(OpenPackerFile(&m_packer, wpath.c_str(), dwBase), RESULT_OK);
    }
    void TearDown() override
    {
        // Closed before the file is removed; closing also has to reset the pointer, which the next
        // line checks.
        ClosePackerFile(&m_packer);
        EXPECT_EQ(m_packer.pFile, nullptr);
        std::remove(m_path.c_str());
    }
    // Reads the entry that the last FindPackerEntry on m_packer found, so a successful search must
    // come first. The size comes from that search, and the pack stays open for the next one.
    std::string ReadEntry()
    {
        CPackerStream stream(STREAM_READ, &m_packer);
        EXPECT_EQ(stream.Open(), RESULT_OK);
        std::string data(m_packer.dwEntrySize, '\0');
        if (!data.empty())
        {
            EXPECT_TRUE(stream.Read(data.data(), 1, static_cast<DWORD>(data.size())));
        }
        return data;
    }

    SPackerFile m_packer{};
    std::string m_path;
};
} // namespace

TEST_F(PackerTest, FindsByPrefixIgnoringCase)
{
    // The order is part of the test: "a/bc" stands before "a/b", so a search for "a/b" stops at
    // the longer name and its own entry is not reached.
    Open(MakePack({{"strings/_strings.en", "EN"}, {"a/bc", "long"}, {"a/b", "short"}, {"Tex/X.png", ""}}));
    struct
    {
        const char16_t* pszName;
        HRESULT hr;
        const char* pszData;
    } cases[] = {
        {u"a/b", RESULT_OK, "long"}, // the first entry that begins with the name wins
        {u"A/BC", RESULT_OK, "long"},         {u"strings/_STRINGS.EN", RESULT_OK, "EN"},
        {u"strings/", RESULT_OK, "EN"},       {u"tex/x.PNG", RESULT_OK, ""},
        {u"a/bcd", RESULT_FAILED, nullptr}, // longer than every entry name
        {u"missing", RESULT_FAILED, nullptr}, {u"", RESULT_FAILED, nullptr},
    };
    for (const auto& c : cases)
    {
        // Every search starts from the front of the pack, since rows ask for earlier entries after
        // later ones. The empty name fails although every name begins with it.
        EXPECT_EQ(FindPackerEntry(c.pszName, &m_packer), c.hr);
        if (c.hr == RESULT_OK)
        {
            // The stored name is the one asked for, not the one in the pack: after "strings/" it
            // reads "strings/" and not the full entry name.
            EXPECT_EQ(std::u16string(m_packer.szEntryName), c.pszName);
            EXPECT_EQ(ReadEntry(), c.pszData);
        }
    }
    EXPECT_EQ(FindPackerEntry(u"a/b", nullptr), RESULT_FAILED);
}

TEST_F(PackerTest, NameScramblingAndBaseOffset)
{
    const std::string pack = MakePack({{"abcdefgh", "12345"}});
    // The stored name bytes are not the plain name.
    EXPECT_EQ(pack.find("abcdefgh"), std::string::npos);
    // Four foreign bytes in front and a base of 4: the first record is looked for at the base and
    // not at the start of the file.
    Open("JUNK" + pack, 4);
    ASSERT_EQ(FindPackerEntry(u"abcdefgh", &m_packer), RESULT_OK);
    EXPECT_EQ(m_packer.dwEntrySize, 5u);
    EXPECT_EQ(ReadEntry(), "12345");
}

TEST_F(PackerTest, DamagedRecordsEndTheSearch)
{
    std::string pack = MakePack({{"first", "1"}});
    std::string longName;
    PutLE32(longName, 1);
    // One over the limit, in a record that is otherwise complete. A reader that merely skipped it
    // would find "after", so the failure shows that the search stops there.
    PutLE32(longName, PACK_MAX_NAME + 1);
    longName += std::string(PACK_MAX_NAME + 1, 'x');
    longName += "z";
    Open(pack + longName + MakePack({{"after", "2"}}));
    EXPECT_EQ(FindPackerEntry(u"first", &m_packer), RESULT_OK);
    EXPECT_EQ(FindPackerEntry(u"after", &m_packer), RESULT_FAILED); // behind a name over the limit
}

TEST_F(PackerTest, TruncatedRecords)
{
    const std::string pack = MakePack({{"one", "abc"}, {"two", "defgh"}});
    // The records take 14 and 16 bytes. Of the second, a cut of 1 leaves 4 of its 5 data bytes, 5
    // leaves none, 9 cuts into the name length and 12 leaves just the size. The last row keeps 2
    // bytes of the whole pack. A complete name is not enough: the data must be there too.
    struct
    {
        size_t nCut; // bytes cut from the end
        const char16_t* pszName;
    } cases[] = {{1, u"two"}, {5, u"two"}, {9, u"two"}, {12, u"two"}, {pack.size() - 2, u"one"}};
    for (const auto& c : cases)
    {
        Open(pack.substr(0, pack.size() - c.nCut));
        EXPECT_EQ(FindPackerEntry(c.pszName, &m_packer), RESULT_FAILED) << c.nCut;
        ClosePackerFile(&m_packer);
    }
    // Leaves a whole pack open for TearDown to close.
    Open(pack);
}

TEST_F(PackerTest, EachOpenPackFindsItsOwnEntries)
{
    Open(MakePack({{"shared", "first pack"}, {"only/first", "1"}}));
    const std::string path = m_path + ".second";
    // "shared" is in both packs but at a different place and with a different size, so a position
    // taken from the wrong pack would show.
    const std::string bytes = MakePack({{"only/second", "2"}, {"shared", "second pack"}});
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::u16string wpath(path.begin(), path.end());
    SPackerFile second{};
    ASSERT_EQ(OpenPackerFile(&second, wpath.c_str(), 0), RESULT_OK);
    for (int iRound = 0; iRound < 2; ++iRound) // the second round finds through what the first one read
    {
        ASSERT_EQ(FindPackerEntry(u"shared", &second), RESULT_OK);
        EXPECT_EQ(second.dwEntrySize, 11u);
        ASSERT_EQ(FindPackerEntry(u"shared", &m_packer), RESULT_OK);
        EXPECT_EQ(ReadEntry(), "first pack");
        EXPECT_EQ(FindPackerEntry(u"only/second", &m_packer), RESULT_FAILED);
        EXPECT_EQ(FindPackerEntry(u"only/first", &second), RESULT_FAILED);
    }
    // Reopened over other contents, a pack's path finds what the file now holds.
    ClosePackerFile(&second);
    f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The path is the same but "shared" now has 5 bytes instead of 11; an answer remembered from
    // the old contents would give the wrong size.
    const std::string other = MakePack({{"shared", "other"}});
    std::fwrite(other.data(), 1, other.size(), f);
    std::fclose(f);
    ASSERT_EQ(OpenPackerFile(&second, wpath.c_str(), 0), RESULT_OK);
    ASSERT_EQ(FindPackerEntry(u"shared", &second), RESULT_OK);
    EXPECT_EQ(second.dwEntrySize, 5u);
    ClosePackerFile(&second);
    std::remove(path.c_str());
}

TEST_F(PackerTest, APackInMemoryFindsWhatItHoldsNow)
{
    // A stream over memory has no file to tell it apart: each look-up reads what it holds at that moment.
    for (const char* pszData : {"first", "second"})
    {
        std::string bytes = MakePack({{"entry", pszData}});
        SPackerFile packer{};
        // The stream reads straight from the string's buffer, so the string must live until the
        // pack is closed at the end of the round.
        packer.pFile = fmemopen(bytes.data(), bytes.size(), "rb");
        ASSERT_NE(packer.pFile, nullptr);
        ASSERT_EQ(FindPackerEntry(u"entry", &packer), RESULT_OK);
        EXPECT_EQ(packer.dwEntrySize, std::strlen(pszData));
        EXPECT_EQ(FindPackerEntry(u"other", &packer), RESULT_FAILED);
        ClosePackerFile(&packer);
    }
}

TEST_F(PackerTest, StreamStopsAtEntryEnd)
{
    Open(MakePack({{"first", "ABCDEF"}, {"second", "xyz"}}));
    ASSERT_EQ(FindPackerEntry(u"first", &m_packer), RESULT_OK);
    CPackerStream stream(STREAM_READ, &m_packer);
    ASSERT_EQ(stream.Open(), RESULT_OK);
    char buf[8] = {};
    // Two items of 2 bytes take 4 of the entry's 6, which leaves the 2 checked next.
    EXPECT_TRUE(stream.Read(buf, 2, 2));
    EXPECT_EQ(stream.GetBytesLeft(), 2u); // what is left of this entry, not of the file
    EXPECT_FALSE(stream.Read(buf, 1, 3)); // 2 bytes left: nothing of the next record is read
    // The refused read took nothing: the last two bytes, "EF", are still there.
    EXPECT_TRUE(stream.Read(buf, 1, 2));
    EXPECT_EQ(std::string(buf, 2), "EF");
    EXPECT_FALSE(stream.Read(buf, 1, 1));
    // Pack streams go forward and read only, so even a seek to the start is refused.
    EXPECT_FALSE(stream.Seek(0, STREAM_SEEK_SET));
    EXPECT_FALSE(stream.Write(buf, 1, 1));
    stream.Close();

    // An entry can't be opened for writing, and a stream without a pack fails in Open, not in its
    // constructor.
    CPackerStream writer(STREAM_WRITE, &m_packer);
    EXPECT_EQ(writer.Open(), RESULT_FAILED);
    CPackerStream none(STREAM_READ, nullptr);
    EXPECT_EQ(none.Open(), RESULT_FAILED);
}

TEST_F(PackerTest, ParamPackerReadsTheEntry)
{
    Open(MakePack({{"HiddenObjects.External.Desktop.ini", "[WEB]\r\nENABLE = 1\r\n"}, {"empty.ini", ""}}));
    CParamPacker param(u"HiddenObjects.External.Desktop.ini", FindPackerEntry, &m_packer);
    // 7 bytes for "[WEB]" with its line end and 12 for the key's line make 19. The spaces around
    // the equals sign do not disturb the read below.
    EXPECT_EQ(param.GetSize(), 19u);
    EXPECT_EQ(param.ReadInt(u"WEB", u"ENABLE", 0), 1);
    CParamPacker missing(u"HiddenObjects.MoreGames.en.ini", FindPackerEntry, &m_packer);
    EXPECT_EQ(missing.GetSize(), 0u);
    // An empty entry has size 0 just like the missing one above, so the size can't tell the two
    // apart.
    CParamPacker empty(u"empty.ini", FindPackerEntry, &m_packer);
    EXPECT_EQ(empty.GetSize(), 0u);
}
