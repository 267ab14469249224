// CStringsManager and CStringsFile over tables served from memory: merging, language choice, checks, symbols.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/StringsFile.h"
#include "engine/services/StringsManager.h"

namespace
{
// A table straight from the file layout.
std::vector<BYTE> RawTable(const std::u16string& text, const std::vector<uint16_t>& offsets, BYTE byUnit = 2,
                           BYTE byOffset = 2)
{
    // The layout is unit size (1 byte), text length (4), offset size (1), entry count (4), then
    // the text and the offsets. One entry "a" gives 10 + 4 + 2 = 16 bytes. The two sizes go into
    // the header as given, while the data is written in 16 bits whatever they say, which lets a
    // test build a header that the reader must refuse.
    std::vector<BYTE> s;
    auto u32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    s.push_back(byUnit);
    // The length counts 16-bit units, terminators included, and not bytes.
    u32(static_cast<uint32_t>(text.size()));
    s.push_back(byOffset);
    u32(static_cast<uint32_t>(offsets.size()));
    for (char16_t c : text)
    {
        s.push_back(static_cast<BYTE>(c));
        s.push_back(static_cast<BYTE>(c >> 8));
    }
    for (uint16_t o : offsets)
    {
        s.push_back(static_cast<BYTE>(o));
        s.push_back(static_cast<BYTE>(o >> 8));
    }
    return s;
}

std::vector<BYTE> Table(const std::vector<std::u16string>& entries)
{
    std::vector<BYTE> b;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector cannot do.
    EXPECT_TRUE(BuildStringTable(entries, &b));
    return b;
}

// Serves resources from a map, as the managed world would from the pack.
class CTestStringsManager : public CStringsManager
{
public:
    using CStringsManager::CStringsManager;
    // Keyed by the full resource name, folder and suffix included, so a wrongly built name shows
    // up as a missing file.
    std::map<std::u16string, std::vector<BYTE>> m_files;
    std::vector<DWORD> m_vModes;

protected:
    CStream* OpenResource(const WCHAR* pszName, DWORD dwMode) override
    {
        // Noted before the lookup, so requests for missing files are recorded too.
        m_vModes.push_back(dwMode);
        auto it = m_files.find(pszName);
        if (it == m_files.end())
            return nullptr;
        // The stream is handed over already open, and no pointer to it is kept here, so releasing
        // it falls to the caller.
        CMemoryStream* p = new CMemoryStream(STREAM_READ, it->second.data(), static_cast<DWORD>(it->second.size()));
        p->Open();
        return p;
    }
};

// The system language is read from LC_ALL, which belongs to the whole process, so the fixture
// saves it and puts it back around each test.
class StringsManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* psz = std::getenv("LC_ALL");
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        m_strSaved = psz ? psz : "";
        // Tells an unset variable from an empty one; both leave m_strSaved empty, but TearDown
        // must unset the first and set the second.
        m_bHadLcAll = psz != nullptr;
        setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    void TearDown() override
    {
        if (m_bHadLcAll)
            setenv("LC_ALL", m_strSaved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    // Registers the pair of files that a language needs. For "en" in plain mode these are
    // strings/_strings.en.utf8.ucs2.raw and its twin strings/_strings.en.commons.utf8.ucs2.raw.
    void AddLanguage(CTestStringsManager* p, const char16_t* pszCode, const std::vector<std::u16string>& file,
                     const std::vector<std::u16string>& twin, bool bIndexed = false)
    {
        const std::u16string suffix = bIndexed ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw";
        p->m_files[u"strings/_strings." + std::u16string(pszCode) + suffix] = Table(file);
        p->m_files[u"strings/_strings." + std::u16string(pszCode) + u".commons" + suffix] = Table(twin);
    }

    SSharedInfos m_infos{};
    std::string m_strSaved;
    bool m_bHadLcAll = false;
};

TEST_F(StringsManagerTest, LanguageFileAndTwinMerge)
{
    CTestStringsManager m(&m_infos);
    AddLanguage(&m, u"en", {u"one", u"two", u"three"}, {u"common A", u"common B"});
    ASSERT_EQ(m.OnRawLanguage(0, u"strings/", 0), RESULT_OK);
    // 3 entries of the file plus 2 of the twin, the twin's placed after the file's.
    EXPECT_EQ(m.m_nEntries, 5);
    EXPECT_EQ(m.m_nCommonEntries, 2);
    const char16_t* expect[] = {u"one", u"two", u"three", u"common A", u"common B"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::u16string(m.GetString(i)), expect[i]) << i;
    // Both getters take the same merged index and refuse 5 and -1 alike; only the placeholder text
    // differs.
    EXPECT_EQ(std::u16string(m.GetString(5)), u"MISSING STRING !!!");
    EXPECT_EQ(std::u16string(m.GetString(-1)), u"MISSING STRING !!!");
    EXPECT_EQ(std::u16string(m.GetGameString(4)), u"common B");
    EXPECT_EQ(std::u16string(m.GetGameString(5)), u"MISSING GAME STRING !!!");
    EXPECT_EQ(std::u16string(m.GetGameString(-1)), u"MISSING GAME STRING !!!");
    // Twin offsets move by the length of the file's text, also when the file's last entry is not stored last.
    m.m_files[u"strings/_strings.fr.utf8.ucs2.raw"] = RawTable(std::u16string(u"bb\0a\0", 5), {3, 0});
    // The lengths are passed explicitly because the literals hold zeros, at which a plain string
    // constructor would stop.
    m.m_files[u"strings/_strings.fr.commons.utf8.ucs2.raw"] = RawTable(std::u16string(u"x\0yz\0", 5), {0, 2});
    ASSERT_EQ(m.OnRawLanguage(0, u"strings/", 1), RESULT_OK);
    EXPECT_EQ(m.m_iLanguage, 1);
    EXPECT_EQ(std::u16string(m.GetString(0)), u"a");
    EXPECT_EQ(std::u16string(m.GetString(1)), u"bb");
    // 0 + 5 = 5 and 2 + 5 = 7. Moving by the end of the last entry instead ("bb" at 0, ending at
    // 3) would give 3 and 5, and string 2 would read "a".
    EXPECT_EQ(m.m_pwOffsets[2], 5);
    EXPECT_EQ(m.m_pwOffsets[3], 7);
    EXPECT_EQ(std::u16string(m.GetString(2)), u"x");
    EXPECT_EQ(std::u16string(m.GetString(3)), u"yz");
    // A language file with no entries takes the twin's offsets unchanged.
    AddLanguage(&m, u"de", {}, {u"nur", u"gemeinsam"});
    ASSERT_EQ(m.OnRawLanguage(0, u"strings/", 3), RESULT_OK);
    EXPECT_EQ(m.m_nEntries, 2);
    EXPECT_EQ(std::u16string(m.GetString(1)), u"gemeinsam");
    // Every language table so far was opened with mode 2, unlike the symbols file further down,
    // which is opened with 0.
    for (DWORD mode : m.m_vModes)
        EXPECT_EQ(mode, 2u);
}

TEST_F(StringsManagerTest, BadTablesFailAndTheOldTableStays)
{
    CTestStringsManager m(&m_infos);
    AddLanguage(&m, u"en", {u"kept"}, {u"too"});
    ASSERT_EQ(m.OnRawLanguage(0, u"strings/", 0), RESULT_OK);
    // Each case breaks one rule. The one cut short announces 4 units and an offset but holds a
    // single unit; the outside offset 2 is just past a text of 2 units; 257 does not fit the 256
    // symbols an index can name.
    const struct
    {
        const char* pszWhat;
        std::vector<BYTE> data;
        int iMode;
    } cases[] = {
        {"unit size 1", RawTable(std::u16string(u"a\0", 2), {0}, 1), 0},
        {"offset size 4", RawTable(std::u16string(u"a\0", 2), {0}, 2, 4), 0},
        {"cut short", std::vector<BYTE>{2, 4, 0, 0, 0, 2, 1, 0, 0, 0, 'a', 0}, 0},
        {"an offset outside the text", RawTable(std::u16string(u"a\0", 2), {0, 2}), 0},
        {"a last string without its end", RawTable(u"ab", {0}), 0},
        {"a unit of 257 in indexed mode", RawTable(std::u16string(u"\u0101\0", 2), {0}), 2},
    };
    for (const auto& c : cases)
    {
        const std::u16string suffix = c.iMode == 2 ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw";
        m.m_files[u"strings/_strings.it" + suffix] = c.data;
        // The twin is good in each case, so the failure comes from the language file alone.
        m.m_files[u"strings/_strings.it.commons" + suffix] = Table({u"x"});
        EXPECT_EQ(m.OnRawLanguage(c.iMode, u"strings/", 4), RESULT_FAILED) << c.pszWhat;
        // Both halves of the earlier table must survive: a load may replace the current strings
        // only after the new tables have passed their checks.
        EXPECT_EQ(std::u16string(m.GetString(0)), u"kept") << c.pszWhat;
        EXPECT_EQ(std::u16string(m.GetString(1)), u"too") << c.pszWhat;
    }
    // The same unit is fine in plain mode, and a missing twin fails too.
    m.m_files[u"strings/_strings.it.utf8.ucs2.raw"] = RawTable(std::u16string(u"\u0101\0", 2), {0});
    EXPECT_EQ(m.OnRawLanguage(0, u"strings/", 4), RESULT_OK);
    m.m_files.erase(u"strings/_strings.it.commons.utf8.ucs2.raw");
    EXPECT_EQ(m.OnRawLanguage(0, u"strings/", 4), RESULT_FAILED);
    // Still the string of the plain load that succeeded just before, not "kept".
    EXPECT_EQ(std::u16string(m.GetString(0)), u"\u0101");

    // CStringsFile: header checks, and Get past the count is an empty text.
    CStringsFile file(&m_infos);
    std::vector<BYTE> good = Table({u"alpha", u"beta"});
    CMemoryStream stream(STREAM_READ, good.data(), static_cast<DWORD>(good.size()));
    stream.Open();
    ASSERT_EQ(file.Read(&stream), RESULT_OK);
    EXPECT_EQ(std::u16string(file.Get(1)), u"beta");
    EXPECT_EQ(std::u16string(file.Get(2)), u"");
    std::vector<BYTE> bad = RawTable(std::u16string(u"a\0", 2), {5});
    CMemoryStream badStream(STREAM_READ, bad.data(), static_cast<DWORD>(bad.size()));
    badStream.Open();
    EXPECT_EQ(file.Read(&badStream), RESULT_FAILED);
    // A failed Read keeps the contents of the last good one, as the manager does.
    EXPECT_EQ(std::u16string(file.Get(0)), u"alpha");
    EXPECT_EQ(file.Read(nullptr), RESULT_FAILED);
}

TEST_F(StringsManagerTest, FindLanguagesChoices)
{
    const struct
    {
        const char* pszWhat;
        // 4 is Italian, which has a file but no twin below, so it cannot stay the current
        // language.
        int iCurrent;
        const char* pszLocale;
        std::vector<const char16_t*> present;
        // In the third case Russian (8) is absent, and the lowest index present wins: nl is 9 and
        // sv is 11, although sv is listed first.
        int iExpect;
        int iCount;
    } cases[] = {
        {"the current one stays", 3, "fr_FR", {u"de", u"fr"}, 3, 2},
        {"else the system language", 4, "fr_FR", {u"en", u"fr"}, 1, 2},
        {"else the first present", 4, "ru_RU", {u"sv", u"nl"}, 9, 2},
        {"none: the system language", 4, "pt_BR", {}, 10, 0},
    };
    for (const auto& c : cases)
    {
        setenv("LC_ALL", c.pszLocale, 1);
        CTestStringsManager m(&m_infos);
        m.m_iLanguage = c.iCurrent;
        for (const char16_t* pszCode : c.present)
            AddLanguage(&m, pszCode, {u"a"}, {u"b"});
        // A language whose twin is missing is not present.
        m.m_files[u"strings/_strings.it.utf8.ucs2.raw"] = Table({u"a"});
        // Finding no language at all is still RESULT_OK; the count of 0 tells it.
        EXPECT_EQ(m.FindLanguages(0, u"strings/"), RESULT_OK);
        EXPECT_EQ(m.m_iLanguage, c.iExpect) << c.pszWhat;
        EXPECT_EQ(m.m_byLanguageCount, c.iCount) << c.pszWhat;
        EXPECT_EQ(m.m_abLanguagePresent[4], 0) << c.pszWhat;
        // 12 is past sv (11), and no file is served for it. The load can then succeed only by
        // falling back to a language that was found, and fails when there was none.
        if (c.present.empty())
            EXPECT_EQ(m.OnRawLanguage(0, u"strings/", 12), RESULT_FAILED);
        else
            EXPECT_EQ(m.OnRawLanguage(0, u"strings/", 12), RESULT_OK);
    }
}

TEST_F(StringsManagerTest, SystemLanguageFromTheLocale)
{
    // The language part decides and the country does not: es_ES, es_MX and es_AR all give 2. A
    // locale without a table of its own, such as C, pl_PL or xx, gives 0, English.
    const struct
    {
        const char* pszLocale;
        int iLanguage;
    } cases[] = {
        {"C", 0},     {"en_GB.UTF-8", 0}, {"fr_FR.UTF-8", 1}, {"fr_CA", 1},  {"es_ES", 2}, {"es_MX", 2}, {"es_AR", 2},
        {"de_AT", 3}, {"it_IT", 4},       {"ja_JP", 5},       {"zh_TW", 6},  {"zh_CN", 6}, {"ko_KR", 7}, {"ru_RU", 8},
        {"nl_NL", 9}, {"pt_BR", 10},      {"pt_PT", 10},      {"sv_SE", 11}, {"pl_PL", 0}, {"xx", 0},
    };
    for (const auto& c : cases)
    {
        setenv("LC_ALL", c.pszLocale, 1);
        EXPECT_EQ(CStringsManager::GetSystemLanguage(), c.iLanguage) << c.pszLocale;
    }
}

TEST_F(StringsManagerTest, SymbolsDecodingAndDefaultCharset)
{
    CTestStringsManager m(&m_infos);
    // Plain mode: the built-in table; 65 stays, 0x7F becomes a space.
    ASSERT_EQ(m.OnRawSymbols(0, u"strings/"), RESULT_OK);
    // Decoding works in place, up to the terminating 0. Here 0x80 turns into a space like 0x7F,
    // while 0xE9 stays.
    WCHAR plain[] = {65, 0x7F, 0xE9, 0x80, 0};
    m.DecodeIndexed(plain);
    EXPECT_EQ(std::u16string(plain), std::u16string(u"A \u00E9 "));
    // Indexed mode: the symbols file; a count of 256 fails, a missing file fails.
    EXPECT_EQ(m.OnRawSymbols(2, u"strings/"), RESULT_FAILED);
    // 256 symbols and a terminator. Most entries map to their own index, so the few changed below
    // stand out.
    std::u16string symbols(257, u'?');
    for (int i = 0; i < 256; ++i)
        symbols[i] = static_cast<char16_t>(i);
    symbols[1] = 0x0153;  // oe ligature at index 1
    symbols[2] = 0x0434;  // a Cyrillic letter at index 2
    symbols[0xAB] = 0xAB; // the guillemets stay where the wrap lists expect them
    symbols[256] = 0;
    // Without the last unit the table has its 256 symbols but no end, one short of the 257 that is
    // accepted.
    m.m_files[u"strings/_symbols.utf8.indexed.ucs2.raw"] = RawTable(std::u16string(symbols.data(), 256), {0});
    EXPECT_EQ(m.OnRawSymbols(2, u"strings/"), RESULT_FAILED);
    m.m_files[u"strings/_symbols.utf8.indexed.ucs2.raw"] = RawTable(symbols, {0});
    ASSERT_EQ(m.OnRawSymbols(2, u"strings/"), RESULT_OK);
    EXPECT_EQ(m.m_vModes.back(), 0u);
    // 72 maps to itself, and 1 and 2 to the changed symbols. 300 is beyond the table and passes
    // through unchanged as 0x012C.
    WCHAR indexed[] = {72, 1, 2, 300, 0};
    m.DecodeIndexed(indexed);
    EXPECT_EQ(std::u16string(indexed), std::u16string(u"H\u0153\u0434\u012C"));
    // Back to the built-in set by position: the ligature (index 1) becomes built-in entry 1, a space.
    WCHAR text[] = {u'H', 0x0153, 0x0434, 0x2014, 0};
    // The Cyrillic letter at index 2 also becomes a space. 0x2014 is not among the loaded symbols,
    // so it has no position to translate and stays.
    m.ToDefaultCharset(text);
    EXPECT_EQ(std::u16string(text), std::u16string(u"H  \u2014"));
    // The wrap lists are symbol indices in indexed mode.
    m.InitWrapSymbols(2);
    // Index and character agree here only because the table above keeps 0xAB at position 0xAB; the
    // same holds for each mark in the list below.
    EXPECT_EQ(m.m_awNoBreakBefore[0], 0xAB);
    EXPECT_EQ(std::u16string(m.m_awNoBreakAfter), std::u16string(u"!?:;,.\"')]}\u00BB"));
}
} // namespace
