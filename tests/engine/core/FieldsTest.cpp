// Tests of the little-endian field readers and writers and of the bounded byte cursor.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <vector>

#include "engine/core/Fields.h"
#include "support/BufferStream.h"

using fixtures::CBufferStream;

// Pins the byte layout and the failure rules of the field functions. Values go through the stream
// writers into a CBufferStream, are compared with literal bytes and are read back in the same
// order, since fields carry no tag or length of their own. Further tests cut the input short, fill
// text fields to the brim, refuse writes, and repeat the checks on CByteCursor and on the helpers
// that work on plain buffers. Numbers are little-endian throughout, and text fields have a fixed
// width whatever the text's length.
TEST(Fields, WritersLayOutLittleEndianAndReadersGiveTheValuesBack)
{
    CBufferStream stream;
    const WORD words[2] = {0x0102, 0xFFFE};
    const DWORD dwords[2] = {7, 0x80000001u};
    ASSERT_TRUE(WriteU8(&stream, 0xAB));
    ASSERT_TRUE(WriteU16(&stream, 0x1234));
    ASSERT_TRUE(WriteI16(&stream, -2));
    ASSERT_TRUE(WriteU32(&stream, 0x89ABCDEFu));
    ASSERT_TRUE(WriteI32(&stream, -1));
    ASSERT_TRUE(WriteF32(&stream, FLT_MAX));
    ASSERT_TRUE(WriteU16s(&stream, words, 2));
    ASSERT_TRUE(WriteU32s(&stream, dwords, 2));
    ASSERT_TRUE(WriteUtf16Field(&stream, u"ab", 4));
    ASSERT_TRUE(WriteCharField(&stream, "xyz", 5));

    // 42 bytes in the order of the writes. -2 as 16 bits is 0xFFFE and so lies as FE FF; FLT_MAX
    // is 0x7F7FFFFF and lies as FF FF 7F 7F. Both text fields are filled up with zeros: "ab" takes
    // 4 units, 8 bytes, and "xyz" takes 5 bytes.
    const std::vector<BYTE> expected = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x02, 0x01, 0xFE, 0xFF, 7,
                                        0,    0,    0,    1,    0,    0,    0x80, 'a',  0,    'b',  0,
                                        0,    0,    0,    0,    'x',  'y',  'z',  0,    0};
    EXPECT_EQ(expected, stream.Bytes());

    BYTE b = 0;
    WORD w = 0;
    SHORT n = 0;
    DWORD dw = 0;
    INT i = 0;
    FLOAT f = 0;
    WORD wordsBack[2] = {};
    DWORD dwordsBack[2] = {};
    WCHAR szUnits[4];
    char szChars[5];
    ASSERT_TRUE(ReadU8(&stream, &b));
    ASSERT_TRUE(ReadU16(&stream, &w));
    ASSERT_TRUE(ReadI16(&stream, &n));
    ASSERT_TRUE(ReadU32(&stream, &dw));
    ASSERT_TRUE(ReadI32(&stream, &i));
    ASSERT_TRUE(ReadF32(&stream, &f));
    ASSERT_TRUE(ReadU16s(&stream, wordsBack, 2));
    ASSERT_TRUE(ReadU32s(&stream, dwordsBack, 2));
    ASSERT_TRUE(ReadUtf16Field(&stream, szUnits, 4));
    ASSERT_TRUE(ReadCharField(&stream, szChars, 5));
    EXPECT_EQ(0xAB, b);
    EXPECT_EQ(0x1234, w);
    EXPECT_EQ(-2, n);
    EXPECT_EQ(0x89ABCDEFu, dw);
    EXPECT_EQ(-1, i);
    EXPECT_EQ(FLT_MAX, f);
    EXPECT_EQ(0xFFFE, wordsBack[1]);
    EXPECT_EQ(0x80000001u, dwordsBack[1]);
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(szUnits));
    EXPECT_STREQ("xyz", szChars);
    // Nothing may be left over, which proves that each reader took exactly the width its writer
    // produced.
    EXPECT_EQ(0u, stream.BytesLeft());
}

TEST(Fields, CutShortFieldsFailAndLeaveNumbersUnchanged)
{
    struct SCase
    {
        const char* pszName;
        size_t nWidth;
        // The result is inverted for the check: a read that wrongly succeeds, or fails but breaks
        // its promise about the output, gives true.
        std::function<bool(CStream*)> read; // false only when the read failed and left its output as promised
    };
    const std::vector<SCase> cases = {
        {"u8", 1,
         [](CStream* p)
         {
             BYTE v = 9;
             return ReadU8(p, &v) || v != 9;
         }},
        {"u16", 2,
         [](CStream* p)
         {
             WORD v = 9;
             return ReadU16(p, &v) || v != 9;
         }},
        {"i16", 2,
         [](CStream* p)
         {
             SHORT v = 9;
             return ReadI16(p, &v) || v != 9;
         }},
        {"u32", 4,
         [](CStream* p)
         {
             DWORD v = 9;
             return ReadU32(p, &v) || v != 9;
         }},
        {"i32", 4,
         [](CStream* p)
         {
             INT v = 9;
             return ReadI32(p, &v) || v != 9;
         }},
        {"f32", 4,
         [](CStream* p)
         {
             FLOAT v = 9;
             return ReadF32(p, &v) || v != 9;
         }},
        {"3 x u16", 6,
         [](CStream* p)
         {
             WORD v[3];
             // Arrays are judged by the result alone; their content after a failed read is not
             // checked.
             return ReadU16s(p, v, 3);
         }},
        {"2 x u32", 8,
         [](CStream* p)
         {
             DWORD v[2];
             return ReadU32s(p, v, 2);
         }},
        {"utf-16 field", 600,
         [](CStream* p)
         {
             WCHAR sz[300];
             sz[0] = u'x';
             // Text differs from numbers here: a failed read must leave an empty string, not the
             // old content. The width is 300 units of two bytes, 600 in all.
             return ReadUtf16Field(p, sz, 300) || sz[0] != 0;
         }},
        {"char field", 8,
         [](CStream* p)
         {
             char sz[8];
             sz[0] = 'x';
             return ReadCharField(p, sz, 8) || sz[0] != 0;
         }},
    };
    for (const SCase& c : cases)
    {
        // Tries no bytes at all and one byte too few, the nearest miss; for u8 both are 0.
        for (size_t nHave : {size_t(0), c.nWidth - 1})
        {
            CBufferStream stream(std::vector<BYTE>(nHave, 0x41));
            EXPECT_FALSE(c.read(&stream)) << c.pszName << " with " << nHave << " bytes";
        }
        CBufferStream whole(std::vector<BYTE>(c.nWidth, 0x41));
        EXPECT_TRUE(c.read(&whole)) << c.pszName << " whole";
    }
    // A null stream must be refused before the output pointer, also null here, is used.
    EXPECT_FALSE(ReadU32(nullptr, nullptr));
}

TEST(Fields, FixedTextFieldsEndInsideTheirField)
{
    // Four units without a zero: the last one becomes the terminator.
    CBufferStream full({'a', 0, 'b', 0, 'c', 0, 'd', 0});
    WCHAR sz[4];
    ASSERT_TRUE(ReadUtf16Field(&full, sz, 4));
    EXPECT_EQ(std::u16string(u"abc"), std::u16string(sz));

    // With room after the field every unit is kept.
    CBufferStream again({'a', 0, 'b', 0, 'c', 0, 'd', 0});
    WCHAR szRoom[5];
    // The last argument is the buffer's capacity. With 5 units for a field of 4, the terminator
    // goes behind the field and "d" survives.
    ASSERT_TRUE(ReadUtf16Field(&again, szRoom, 4, 5));
    EXPECT_EQ(std::u16string(u"abcd"), std::u16string(szRoom));
    CBufferStream tooSmall({'a', 0});
    EXPECT_FALSE(ReadUtf16Field(&tooSmall, szRoom, 2, 1));

    // Units after the terminator are read past but carry no meaning.
    CBufferStream early({'a', 0, 0, 0, 'z', 0});
    WCHAR szEarly[3];
    ASSERT_TRUE(ReadUtf16Field(&early, szEarly, 3));
    EXPECT_EQ(std::u16string(u"a"), std::u16string(szEarly));

    CBufferStream narrow({'n', 'a', 'm', 'e'});
    char szNarrow[4];
    ASSERT_TRUE(ReadCharField(&narrow, szNarrow, 4));
    EXPECT_STREQ("nam", szNarrow);

    // The writer cuts a long text at the field and writes a null one as an empty field.
    CBufferStream out;
    ASSERT_TRUE(WriteUtf16Field(&out, u"abcdef", 3));
    ASSERT_TRUE(WriteUtf16Field(&out, nullptr, 1));
    // The cut text fills its field, so it has no terminator in the stream; the null text adds the
    // one zero unit at the end.
    EXPECT_EQ((std::vector<BYTE>{'a', 0, 'b', 0, 'c', 0, 0, 0}), out.Bytes());
}

TEST(Fields, WritersReportARefusedWrite)
{
    // With a limit of 3 the two-byte write fits, and the four-byte ones after it do not.
    CBufferStream stream({}, 3);
    EXPECT_TRUE(WriteU16(&stream, 1));
    EXPECT_FALSE(WriteU32(&stream, 1));
    EXPECT_FALSE(WriteUtf16Field(&stream, u"ab", 2));
    EXPECT_FALSE(WriteU8(nullptr, 1));
}

TEST(ByteCursor, ReadsLittleEndianAndRefusesToPassTheEnd)
{
    const BYTE data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 'h', 0, 'i', 0};
    CByteCursor cursor(data, sizeof(data));
    DWORD dw = 0;
    ASSERT_TRUE(cursor.ReadU32(&dw));
    EXPECT_EQ(0x04030201u, dw);
    EXPECT_EQ(4u, cursor.GetPosition());

    // Five bytes left: a u32 fits, two do not; a failed read keeps the position and the output.
    WCHAR sz[3] = {u'q', 0, 0};
    // Three units need 6 bytes and only 5 are left. Unlike the stream reader, the cursor leaves
    // the old text in place on failure.
    EXPECT_FALSE(cursor.ReadUtf16Field(sz, 3));
    EXPECT_EQ(u'q', sz[0]);
    EXPECT_FALSE(cursor.Skip(6));
    EXPECT_EQ(4u, cursor.GetPosition());
    BYTE b = 0;
    ASSERT_TRUE(cursor.ReadU8(&b));
    EXPECT_EQ(0x05, b);
    // Both units, h and i, are consumed, but the second place goes to the terminator, so only "h"
    // remains.
    ASSERT_TRUE(cursor.ReadUtf16Field(sz, 2));
    EXPECT_EQ(std::u16string(u"h"), std::u16string(sz));
    EXPECT_EQ(0u, cursor.GetBytesLeft());
    EXPECT_FALSE(cursor.ReadU8(&b));
    EXPECT_EQ(0x05, b);

    // A null buffer counts as empty, whatever size is given with it.
    CByteCursor none(nullptr, 100);
    EXPECT_EQ(0u, none.GetBytesLeft());
    EXPECT_FALSE(none.ReadU8(&b));
}

TEST(Fields, BufferFieldsAndRawUnits)
{
    std::vector<BYTE> out;
    AppendU16(&out, 0x1234);
    AppendU32(&out, 0x89ABCDEFu);
    AppendF32(&out, 1.0f);
    // The last four bytes are 1.0f, 0x3F800000, lowest byte first.
    const std::vector<BYTE> expected = {0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0, 0, 0x80, 0x3F};
    EXPECT_EQ(expected, out);
    EXPECT_EQ(0x1234, LoadU16(out.data()));
    EXPECT_EQ(0x89ABCDEFu, LoadU32(out.data() + 2));

    // Raw units keep their zeros and get no terminator of their own.
    CBufferStream stream({'a', 0, 0, 0, 'b', 0, 'c'});
    WCHAR units[4] = {9, 9, 9, 9};
    ASSERT_TRUE(ReadUtf16Units(&stream, units, 3));
    // The length is given explicitly because the zero in the middle would otherwise end the
    // string.
    EXPECT_EQ(std::u16string(u"a\0b", 3), std::u16string(units, 3));
    EXPECT_EQ(9, units[3]);
    EXPECT_FALSE(ReadUtf16Units(&stream, units, 1)); // one byte left
}
