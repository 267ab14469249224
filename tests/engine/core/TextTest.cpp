// Text helpers on UTF-16 and narrow strings.
#include "engine/core/Text.h"

#include <gtest/gtest.h>

#include <string>

TEST(Text, PathsAndTruncation)
{
    EXPECT_EQ(std::u16string(GetFileNamePart(u"textures/blank.png")), u"blank.png");
    // Once a backslash occurs, the slash after it is not treated as a separator.
    EXPECT_EQ(std::u16string(GetFileNamePart(u"a/b\\c/d.png")), u"c/d.png"); // a backslash wins
    EXPECT_EQ(std::u16string(GetFileNamePart(u"plain")), u"plain");
    EXPECT_EQ(GetFileNamePart(static_cast<const WCHAR*>(nullptr)), nullptr);

    WCHAR sz[] = u"a.b.c";
    // Only the last dot is overwritten, and the result points to it, at index 3.
    EXPECT_EQ(TruncateAtLastChar(sz, u'.'), sz + 3);
    EXPECT_EQ(std::u16string(sz), u"a.b");
    // Without a match the result is null and the text stays as it was.
    EXPECT_EQ(TruncateAtLastChar(sz, u'/'), nullptr);
    EXPECT_EQ(std::u16string(sz), u"a.b");
}

TEST(Text, InPlaceEditsAndCounts)
{
    WCHAR sz[] = u"Profile 1";
    // Returns the position of the terminator, which is not inverted. A second call restores the
    // text.
    EXPECT_EQ(InvertString(sz), sz + 9);
    EXPECT_EQ(sz[0], static_cast<WCHAR>(~u'P'));
    InvertString(sz);
    EXPECT_EQ(std::u16string(sz), u"Profile 1");

    WCHAR sz2[] = u"a/b/c";
    EXPECT_EQ(CountChar(sz2, u'/'), 2);
    EXPECT_EQ(ReplaceChar(sz2, u'/', u'\\'), 2);
    EXPECT_EQ(std::u16string(sz2), u"a\\b\\c");
    EXPECT_EQ(GetNarrowStringLength("Brannoc"), 7u);
}

TEST(Text, NarrowingAndWidening)
{
    char narrow[8];
    // No size is passed, so the buffer must hold the text and its terminator. U+0142 loses its
    // high byte and becomes 0x42, the letter B.
    WideToNarrow(u"A\u00e9\u0142", narrow); // low bytes only
    EXPECT_EQ(std::string(narrow), "A\xE9\x42");
    WCHAR wide[4];
    // 0xE9 is -23 as a signed byte, hence 0xFFE9. Narrowing and widening therefore don't restore
    // such characters.
    NarrowToWide("\xE9z", wide); // bytes above 0x7F are widened as signed values
    EXPECT_EQ(wide[0], 0xFFE9);
    EXPECT_EQ(wide[1], u'z');
    EXPECT_EQ(wide[2], 0);

    WCHAR buf[4];
    // False reports the cut, yet the buffer is still terminated after three characters.
    EXPECT_FALSE(CopyString(buf, 4, u"abcdef"));
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_TRUE(CopyString(buf, 4, u"ab"));
}

TEST(Text, TextureSizeFromTheName)
{
    const struct
    {
        const WCHAR* pszName;
        INT iWidth, iHeight;
    } cases[] = {
        {u"textures.Desktop/menubar.60x768.png", 60, 768},
        {u"logo.256x128.jpg", 256, 128},
        {u"a.b.-4x+7.png", -4, 7},       // as "%d" reads them
        {u"a.64x32junk.png", 64, 32},    // what follows the second number is not read
        {u"menubar.png", -1, -1},        // one dot only
        {u"menubar", -1, -1},            // none
        {u"a.64.png", -1, -1},           // no height
        {u"a.64y32.png", -1, -1},        // no "x"
        {u"a.x32.png", -1, -1},          // no width
        {u"a.9999999999x1.png", -1, -1}, // beyond 32 bits
        {u"", -1, -1},
        {nullptr, -1, -1},
    };
    for (const auto& c : cases)
    {
        // Starting from 0 shows that a failed parse writes -1 to both outputs, even when one
        // number was readable, as in "a.64.png".
        INT iWidth = 0, iHeight = 0;
        ParseTextureSizeFromName(c.pszName, &iWidth, &iHeight);
        // Prints the name's length to help find the row; the test for null protects the last one.
        EXPECT_EQ(iWidth, c.iWidth) << (c.pszName ? std::u16string(c.pszName).size() : 0);
        EXPECT_EQ(iHeight, c.iHeight);
    }
}
