// The bounded UTF-16 formatter.
#include "engine/core/Format.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Formats into a 256-unit buffer and returns a string, so that the conversions can be compared in
// one line each. The other tests call FormatString directly to see its return value and its limit,
// and IsIntegerFormat to see which formats it accepts.
template <typename... T> std::u16string Fmt(const WCHAR* pszFormat, T... args)
{
    WCHAR sz[256];
    FormatString(sz, 256, pszFormat, args...);
    return sz;
}
} // namespace

TEST(Format, Conversions)
{
    EXPECT_EQ(Fmt(u"%s-%S", u"wide", "narrow"), u"wide-narrow");
    EXPECT_EQ(Fmt(u"%hs|%ls|%ws", "a", u"b", u"c"), u"a|b|c");
    EXPECT_EQ(Fmt(u"%c%C", (int)u'\u00e9', (int)'x'), u"\u00e9x");
    EXPECT_EQ(Fmt(u"%d %i %u", -42, 7, 4000000000u), u"-42 7 4000000000");
    EXPECT_EQ(Fmt(u"%x %X %#x %o", 255, 255, 255, 8), u"ff FF 0xff 10");
    EXPECT_EQ(Fmt(u"%03d|%5d|%-5d|%+d|% d", 7, 42, 42, 5, 5), u"007|   42|42   |+5| 5");
    EXPECT_EQ(Fmt(u"v%d,%03d", 2, 49), u"v2,049");
    EXPECT_EQ(Fmt(u"%.02f %.3f %f", 1.005f * 1.0, 2.0 / 3.0, 0.5), u"1.00 0.667 0.500000");
    EXPECT_EQ(Fmt(u"%g %g %g %e", 100000.0, 1e-5, 0.5, 12345.678), u"100000 1e-05 0.5 1.234568e+04");
    EXPECT_EQ(Fmt(u"%08.3f|%-8.1f|", -3.14159, 2.25), u"-003.142|2.2     |");
    EXPECT_EQ(Fmt(u"%5s|%-5s|%.2s", u"ab", u"ab", u"abcdef"), u"   ab|ab   |ab");
    // Each star takes an int ahead of its value: width 4 for 9, precision 1 for 0.25. The tie at
    // 0.25 rounds to the even digit, 0.2.
    EXPECT_EQ(Fmt(u"%*d|%.*f", 4, 9, 1, 0.25), u"   9|0.2");
    EXPECT_EQ(Fmt(u"%I64d %lld %zu", (long long)-5000000000LL, 6000000000LL, (size_t)12), u"-5000000000 6000000000 12");
    EXPECT_EQ(Fmt(u"100%% %s", (const WCHAR*)nullptr), u"100% (null)");
    EXPECT_EQ(Fmt(u"%d", (int)0x80000000), u"-2147483648");
}

TEST(Format, NeverWritesPastCapacity)
{
    WCHAR sz[8];
    for (WCHAR& c : sz)
        c = u'#';
    // The capacity counts the terminator, so 5 keeps four units; a cut is reported as -1, not as a
    // length.
    EXPECT_EQ(FormatString(sz, 5, u"%s", u"abcdefgh"), -1);
    EXPECT_EQ(std::u16string(sz), u"abcd");
    EXPECT_EQ(sz[5], u'#');
    EXPECT_EQ(FormatString(sz, 5, u"abcd"), 4);
    EXPECT_EQ(FormatString(sz, 1, u"x"), -1);
    EXPECT_EQ(sz[0], 0);
    EXPECT_EQ(FormatString(sz, 6, u"%5d", 123456), -1);
    EXPECT_EQ(std::u16string(sz), u"12345");
}

TEST(Format, IntegerFormatsFromData)
{
    EXPECT_TRUE(IsIntegerFormat(u"MORE_GAMES_%d_ROW", 1));
    EXPECT_TRUE(IsIntegerFormat(u"%03d%%", 1));
    EXPECT_FALSE(IsIntegerFormat(u"%s", 1));
    EXPECT_FALSE(IsIntegerFormat(u"%d %d", 1));
    // A star would consume a second argument, so it is refused although the conversion is an
    // integer one.
    EXPECT_FALSE(IsIntegerFormat(u"%*d", 1));
    EXPECT_FALSE(IsIntegerFormat(u"%ld", 1));
    EXPECT_FALSE(IsIntegerFormat(u"%", 1));
}
