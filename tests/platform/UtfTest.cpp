// UTF-16 <-> UTF-8 conversion at the layer's edge.
#include "platform/win32/Utf.h"

#include <gtest/gtest.h>

// Checks both directions: text survives a round trip, null becomes an empty string, a lone
// surrogate one U+FFFD, and each byte of the malformed UTF-8 its own.
TEST(Utf, RoundTripsAndReplacesBadInput)
{
    const std::u16string text = u"Caf\u00e9 \u20ac \U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(static_cast<const WCHAR*>(nullptr)), "");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf8ToUtf16("\xC0\x80x"), u"\uFFFD\uFFFDx");
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
}
