// The parameter-text search rules and the typed reads of the parameter readers.
#include "engine/core/ParamFile.h"
#include "engine/core/ParamStatic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/Result.h"

namespace
{
// Every rule of the text format in one text. Line ends vary on purpose (CR LF, LF, CR, NUL).
const char kText[] = "\xEF\xBB\xBF// comment line of the text\r\n"
                     "EARLY = 1\r\n"
                     "[ W O R L D ]\r\n"
                     "-------\r\n"
                     "FOG_ENABLE\t= 0\r\n"
                     "LIGHT_1_TYPE        = 1 // 0=DIRECTIONAL, 1=POINT\r\n"
                     "SLEEP_TIMER = 0\r\n"
                     "SLEEP_TIMER = 15\r\n"
                     "EMPTY =\r\n"
                     "BLANKS =   \t  \r\n"
                     "FLAG = true\r\n"
                     "BYTE = 300\r\n"
                     "HEX = 0x10\r\n"
                     "NEG = \t -12abc\r\n"
                     "REAL = 1.5e2xyz\r\n"
                     "HALF = .5\r\n"
                     "WORD = 70000\r\n"
                     "BIG = 99999999999\r\n"
                     "// COMMENTED = 5\r\n"
                     "; SEMI = 5\r\n"
                     "SLASH/ED = 5\r\n"
                     "S P A C E D = yes\r\n"
                     "Lower = 1\r\n"
                     "lower = 2\r\n"
                     "TRAIL = a b  \r\n"
                     "EQ = a=b\r\n"
                     "UTF = caf\xC3\xA9\r\n"
                     " [INDENTED]\r\n"
                     "AFTER_INDENTED = 7\n"
                     "LF_ONLY = 8\r"
                     "CR_ONLY = 9\0"
                     "NUL_END = 10\r\n"
                     "[WORLDS]\r\n"
                     "ONLY_IN_WORLDS = 1\r\n"
                     "x[OTHER]\r\n"
                     "[OTHER\r\n"
                     "[OTHER]\r\n"
                     "IN_OTHER = 3\r\n"
                     "[WORLD]\r\n"
                     "LATER = 4\r\n"
                     "[LAST]\r\n"
                     "TERMINATED = 5\r\n"
                     "UNTERMINATED = 6";

// Selects which typed reader a row goes through. BYTE_ carries an underscore because the casts
// further down use BYTE as a type, and an enumerator of the same name would make that name
// ambiguous there.
enum EKind
{
    STRING,
    INT,
    FLOAT,
    BOOL,
    BYTE_,
    WORD_,
};

// One lookup and its expected outcome. The kind decides which fields count: STRING rows compare
// pszExpected and hrExpected and leave dExpected at 0, while the numeric rows compare dExpected
// alone, so their null text and zero result are filler.
struct SCase
{
    const char16_t* pszSection;
    const char16_t* pszKey;
    EKind kind;
    // Must not be null in a STRING row, because it is compared with a std::u16string. In a row
    // that fails it holds the default text, since the reader still fills the buffer then.
    const char16_t* pszExpected; // string reads
    // A -1 here means that the key was not found or had no value. The text therefore stores no
    // plain -1, which could not be told from the default; the negative sample is -12.
    double dExpected;            // numeric reads (the default is -1)
    HRESULT hrExpected;          // string reads
};

// The expectations depend on the order of lines in the text. The first [WORLD] block runs up to
// [WORLDS], so LATER in the second [WORLD] block is not found. The indented header is the odd
// case: it opens a section of its own without closing WORLD, so AFTER_INDENTED gives 7 through
// both names. Moving a line across a header changes the results of these rows.
const SCase kCases[] = {
    {u"WORLD", u"FOG_ENABLE", INT, nullptr, 0, 0},   // tab before "=" ignored
    {u"WORLD", u"LIGHT_1_TYPE", INT, nullptr, 1, 0}, // number read stops at the comment
    {u"WORLD", u"LIGHT_1_TYPE", STRING, u"1 // 0=DIRECTIONAL, 1=POINT", 0, RESULT_OK},
    {u"WORLD", u"SLEEP_TIMER", INT, nullptr, 0, 0}, // first of two wins
    {u"WORLD", u"EMPTY", INT, nullptr, -1, 0},      // empty value: default
    {u"WORLD", u"EMPTY", FLOAT, nullptr, -1, 0},
    {u"WORLD", u"EMPTY", STRING, u"", 0, RESULT_OK},  // empty string, success
    {u"WORLD", u"BLANKS", STRING, u"", 0, RESULT_OK}, // leading blanks and tabs skipped
    {u"WORLD", u"FLAG", BOOL, nullptr, 0, 0},         // "true" is not a number
    {u"WORLD", u"BYTE", BYTE_, nullptr, 44, 0},       // low 8 bits of 300
    {u"WORLD", u"WORD", WORD_, nullptr, 70000 & 0xFFFF, 0},
    {u"WORLD", u"HEX", INT, nullptr, 0, 0},
    {u"WORLD", u"NEG", INT, nullptr, -12, 0},
    {u"WORLD", u"BIG", INT, nullptr, 2147483647.0, 0}, // saturates
    {u"WORLD", u"REAL", FLOAT, nullptr, 150, 0},
    {u"WORLD", u"HALF", FLOAT, nullptr, 0.5, 0},
    {u"WORLD", u"FLAG", FLOAT, nullptr, 0, 0}, // no number: 0.0
    {u"WORLD", u"COMMENTED", INT, nullptr, -1, 0},
    {u"WORLD", u"SEMI", INT, nullptr, -1, 0},
    {u"WORLD", u"SLASH", INT, nullptr, -1, 0},           // "/" before "=": not a key line
    {u"WORLD", u"SPACED", STRING, u"yes", 0, RESULT_OK}, // blanks ignored inside the key
    {u"WORLD", u"LOWER", INT, nullptr, -1, 0},           // keys are case-sensitive
    {u"WORLD", u"lower", INT, nullptr, 2, 0},
    {u"WORLD", u"LOWE", INT, nullptr, -1, 0},                     // keys compare in full
    {u"WORLD", u"TRAIL", STRING, u"a b  ", 0, RESULT_OK},         // trailing blanks stay
    {u"WORLD", u"EQ", STRING, u"a=b", 0, RESULT_OK},              // value after the first "="
    {u"WORLD", u"UTF", STRING, u"caf\u00C3\u00A9", 0, RESULT_OK}, // one unit per byte
    {u"WORLD", u"AFTER_INDENTED", INT, nullptr, 7, 0},            // " [" does not end the section
    {u"WORLD", u"LF_ONLY", INT, nullptr, 8, 0},
    {u"WORLD", u"CR_ONLY", INT, nullptr, 9, 0},
    {u"WORLD", u"NUL_END", INT, nullptr, 10, 0},
    {u"WORLD", u"EARLY", INT, nullptr, -1, 0},          // key before the section
    {u"WORLD", u"ONLY_IN_WORLDS", INT, nullptr, -1, 0}, // the section ends at "["
    {u"WORLD", u"LATER", INT, nullptr, -1, 0},          // a later block of the same name
    {u"WORLDS", u"ONLY_IN_WORLDS", INT, nullptr, 1, 0},
    {u"WORLDS", u"FOG_ENABLE", INT, nullptr, -1, 0},
    {u"WORL", u"FOG_ENABLE", INT, nullptr, -1, 0}, // section names compare in full
    {u"world", u"FOG_ENABLE", INT, nullptr, -1, 0},
    {u"OTHER", u"IN_OTHER", INT, nullptr, 3, 0},          // "x[OTHER]" and "[OTHER" are no headers
    {u"INDENTED", u"AFTER_INDENTED", INT, nullptr, 7, 0}, // a blank before "[" is allowed
    {u"LAST", u"TERMINATED", INT, nullptr, 5, 0},
    {u"LAST", u"UNTERMINATED", INT, nullptr, -1, 0}, // the unterminated last line
    {u"LAST", u"UNTERMINATED", STRING, u"dflt", 0, RESULT_FAILED},
    {u"NOWHERE", u"KEY", STRING, u"dflt", 0, RESULT_FAILED},
    {u"", u"FOG_ENABLE", INT, nullptr, -1, 0},
    {u"WORLD", u"", INT, nullptr, -1, 0},
};

// Brings the numeric readers to one double so that a single comparison serves them all; 32-bit
// integers and floats convert to double without loss. The signed readers take -1 as the default
// directly. The narrower ones use their highest value as a marker, which is turned into -1 here.
double ReadNumber(CParam& param, const SCase& c)
{
    switch (c.kind)
    {
    case INT:
        return param.ReadInt(c.pszSection, c.pszKey, -1);
    case FLOAT:
        return param.ReadFloat(c.pszSection, c.pszKey, -1.0f);
    case BOOL:
        // The first read only asks whether a value exists, the second fetches it. For FLAG = true
        // the first read gives 0, not the 0xFF default, so the result is 0: a text without digits
        // counts as a present value of zero, not as a missing one.
        return param.ReadBool(c.pszSection, c.pszKey, 0xFF) == 0xFF ? -1 : param.ReadBool(c.pszSection, c.pszKey, 0);
    case BYTE_:
        // For 300 both reads give 300 - 256 = 44, which differs from the marker, so 44 is
        // returned. A stored value whose low byte is 255 would be reported as missing, so it can't
        // be used as a sample in the table.
        return param.ReadByte(c.pszSection, c.pszKey, 0xFF) == 0xFF ? -1 : param.ReadByte(c.pszSection, c.pszKey, 0);
    case WORD_:
        // The same two-step read with a 16-bit marker: 70000 - 65536 = 4464 passes the first test
        // and is returned by the second read.
        return param.ReadWord(c.pszSection, c.pszKey, 0xFFFF) == 0xFFFF ? -1
                                                                        : param.ReadWord(c.pszSection, c.pszKey, 0);
    // STRING rows don't get here, because the loop in TextRules handles them before it calls this
    // function.
    default:
        return 0;
    }
}
} // namespace

TEST(ParamStatic, TextRules)
{
    // The size comes from sizeof because the text holds a NUL in its middle, where strlen would
    // stop. The literal's own final NUL is left out: a NUL ends a line, so counting it would
    // terminate the last line and make UNTERMINATED readable.
    CParamStatic param(reinterpret_cast<const BYTE*>(kText), sizeof(kText) - 1);
    for (const SCase& c : kCases)
    {
        // Names the key in a failure message, since a failing loop would otherwise not tell its
        // row. The key is narrowed unit by unit, which is lossless as long as the keys stay ASCII.
        // Rows that share a key look alike in the trace.
        SCOPED_TRACE(std::string(c.pszKey, c.pszKey + std::char_traits<char16_t>::length(c.pszKey)));
        if (c.kind == STRING)
        {
            // The preset text exposes a reader that returns the right code but writes nothing,
            // above all in the rows that expect an empty string.
            WCHAR sz[64] = u"untouched";
            EXPECT_EQ(param.ReadString(c.pszSection, c.pszKey, u"dflt", sz, 64), c.hrExpected);
            EXPECT_EQ(std::u16string(sz), c.pszExpected);
        }
        else
            EXPECT_DOUBLE_EQ(ReadNumber(param, c), c.dExpected);
    }
    // ReadDouble has no kind in the table, so it is checked once here.
    EXPECT_DOUBLE_EQ(param.ReadDouble(u"WORLD", u"HALF", -1.0), 0.5);
}

TEST(ParamStatic, PathsBuffersAndEmptyReaders)
{
    CParamStatic param(reinterpret_cast<const BYTE*>(kText), sizeof(kText) - 1);
    WCHAR sz[16] = u"untouched";
    // The buffer is shared by the whole test, and some later checks rely on what an earlier call
    // left in it.
    EXPECT_EQ(param.ReadPath(u"WORLD", u"SPACED", u"d", sz, 16, u"pre/"), RESULT_OK);
    EXPECT_EQ(std::u16string(sz), u"pre/yes");
    EXPECT_EQ(param.ReadPath(u"WORLD", u"SPACED", u"d", sz, 16, nullptr), RESULT_OK);
    EXPECT_EQ(std::u16string(sz), u"yes");
    // Unlike ReadString, which accepts an empty value as a success, a path read treats it as
    // missing. The prefix is still put before the default, which gives "pre/" + "d".
    EXPECT_EQ(param.ReadPath(u"WORLD", u"EMPTY", u"d", sz, 16, u"pre/"), RESULT_FAILED); // empty: the default
    EXPECT_EQ(std::u16string(sz), u"pre/d");
    // With an empty default the prefix alone is not written either, so the buffer still shows
    // "pre/d" from the call before.
    EXPECT_EQ(param.ReadPath(u"WORLD", u"MISSING", u"", sz, 16, u"pre/"), RESULT_FAILED); // out untouched
    EXPECT_EQ(std::u16string(sz), u"pre/d");
    // A null default behaves like an empty one.
    EXPECT_EQ(param.ReadPath(u"WORLD", u"MISSING", nullptr, sz, 16, nullptr), RESULT_FAILED);
    EXPECT_EQ(std::u16string(sz), u"pre/d");

    // A value longer than the buffer is cut.
    WCHAR small[4];
    // Four units hold three characters and the terminator, so "1 // 0=..." becomes "1 /". The cut
    // is not reported: the result is still RESULT_OK.
    EXPECT_EQ(param.ReadString(u"WORLD", u"LIGHT_1_TYPE", u"", small, 4), RESULT_OK);
    EXPECT_EQ(std::u16string(small), u"1 /");
    // The prefix is written first and already fills the three usable units, so nothing of "yes"
    // fits, again without an error.
    EXPECT_EQ(param.ReadPath(u"WORLD", u"SPACED", u"", small, 4, u"abcdef"), RESULT_OK);
    EXPECT_EQ(std::u16string(small), u"abc");

    // The texts are read-only.
    EXPECT_EQ(param.WriteInt(u"WORLD", u"FOG_ENABLE", 1), RESULT_FAILED);
    EXPECT_EQ(param.WriteString(u"WORLD", u"FOG_ENABLE", u"1"), RESULT_FAILED);

    // A null block with a nonzero size must count as empty; taking the 10 at face value would make
    // every read walk from a null pointer.
    CParamStatic empty(nullptr, 10);
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.ReadInt(u"WORLD", u"FOG_ENABLE", 42), 42);
    EXPECT_EQ(empty.ReadString(u"WORLD", u"FOG_ENABLE", u"d", sz, 16), RESULT_FAILED);
    EXPECT_EQ(std::u16string(sz), u"d");
}

TEST(ParamStatic, LongLinesAreCut)
{
    // A line beyond the buffers is cut; the following lines are still read.
    std::string text = "[S]\r\nLONG = " + std::string(5000, 'x') + "\r\nNEXT = 3\r\n";
    CParamStatic param(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
    WCHAR sz[PARAM_LINE_UNITS];
    EXPECT_EQ(param.ReadString(u"S", u"LONG", u"", sz, PARAM_LINE_UNITS), RESULT_OK);
    // The exact cut length is left open. Staying below the buffer size means that a terminator
    // fits.
    EXPECT_LT(std::u16string(sz).size(), static_cast<size_t>(PARAM_LINE_UNITS));
    // Getting 3 shows that the rest of the long line is skipped up to its line end and does not
    // disturb the next key.
    EXPECT_EQ(param.ReadInt(u"S", u"NEXT", 0), 3);
}

TEST(ParamFile, ReadsWholeFileOrStaysEmpty)
{
    const std::string path = testing::TempDir() + "param_file_test.ini";
    // Binary mode keeps the CR LF pairs as written, which the size check needs: 3 + 2 + 6 + 2 = 13
    // bytes.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[A]\r\nB = 12\r\n", f);
    std::fclose(f);
    const std::u16string wpath(path.begin(), path.end());
    CParamFile param(wpath.c_str());
    EXPECT_EQ(param.GetSize(), 13u);
    EXPECT_EQ(param.ReadInt(u"A", u"B", 0), 12);
    std::remove(path.c_str());

    // The constructor returns no error, so a size of 0 is the sign that the file was not read.
    // Reads then give the caller's default.
    CParamFile missing(u"no/such/file.ini");
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(missing.ReadInt(u"A", u"B", 5), 5);
}
