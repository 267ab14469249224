// Streams over memory and files, their swap flags, and the common data header.
#include "engine/core/DataHeader.h"
#include "engine/core/FileStream.h"
#include "engine/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "engine/core/Result.h"

namespace
{
// Widens byte by byte, which is right only for ASCII paths. A temporary passed to a stream's
// constructor is destroyed at the end of that declaration, before Open runs.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Returns the raw bytes, NULs included. A file that can't be opened gives an empty string, just
// like an empty file.
std::string ReadFile(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        // An int, because a char could not tell the byte 0xFF from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            out += static_cast<char>(c);
        std::fclose(f);
    }
    return out;
}
} // namespace

TEST(MemoryStream, ReadsWithinTheBlock)
{
    const BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CMemoryStream stream(STREAM_READ, data, 10);
    ASSERT_EQ(stream.Open(), RESULT_OK);
    WORD w[4];
    EXPECT_TRUE(stream.Read(w, 2, 4));
    EXPECT_EQ(w[0], 0x0201); // little-endian data on this host
    // The first read took 8 of 10 bytes, and 8 more are asked for with 2 left. The read fails as a
    // whole and consumes nothing, so the count stays at 2.
    EXPECT_FALSE(stream.Read(w, 2, 4));
    EXPECT_EQ(stream.GetBytesLeft(), 2u);
    // 0x80000000 * 2 is 2^32, which wraps to 0 in 32 bits and would pass for a read that fits.
    EXPECT_FALSE(stream.Read(w, 0x80000000u, 2)); // a size that overflows 32 bits
    EXPECT_EQ(stream.GetBytesLeft(), 2u);
    EXPECT_FALSE(stream.Seek(0, STREAM_SEEK_SET));
    // Tell gives 0 although 8 bytes were read: a memory stream reports no position, just as it
    // refuses to seek.
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_FALSE(stream.Write(w, 2, 1));
    stream.Close();
    // Two bytes were still unread, so it is the closing that makes this fail.
    EXPECT_FALSE(stream.Read(w, 1, 1));

    // Open is where a bad setup shows: write mode, a null block and a zero size are each refused.
    CMemoryStream writer(STREAM_WRITE, data, 10);
    EXPECT_EQ(writer.Open(), RESULT_FAILED);
    CMemoryStream null(STREAM_READ, nullptr, 10);
    EXPECT_EQ(null.Open(), RESULT_FAILED);
    CMemoryStream empty(STREAM_READ, data, 0);
    EXPECT_EQ(empty.Open(), RESULT_FAILED);
}

TEST(Stream, SwapFlags)
{
    // Both numbers are stored high byte first, so on a little-endian host only the swapping stream
    // gives 0x0102 and 0x01020304. The sizes 2 + 4 + 3 use up the block.
    const BYTE data[] = {0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03};
    struct
    {
        DWORD dwFlags;
        WORD w;
        DWORD dw;
    } cases[] = {{STREAM_READ | STREAM_SWAP_READ, 0x0102, 0x01020304}, {STREAM_READ, 0x0201, 0x04030201}};
    for (const auto& c : cases)
    {
        CMemoryStream stream(c.dwFlags, data, sizeof(data));
        ASSERT_EQ(stream.Open(), RESULT_OK);
        WORD w = 0;
        DWORD dw = 0;
        BYTE b[3];
        EXPECT_TRUE(stream.Read(&w, 2, 1));
        EXPECT_TRUE(stream.Read(&dw, 4, 1));
        EXPECT_TRUE(stream.Read(b, 3, 1)); // other sizes are never swapped
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(dw, c.dw);
        EXPECT_EQ(b[0], 0x01);
        // The return value tells whether a swap took place; there is none for items of 3 bytes.
        EXPECT_EQ(stream.SwapBytes(b, 3, 1), false);
    }
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
}

TEST(FileStream, WritesReadsAndSwaps)
{
    const std::string path = testing::TempDir() + "file_stream_test.bin";
    const WORD w = 0x0102;
    const DWORD dw = 0x01020304;
    {
        // Swapped writing puts the high byte first on a little-endian host, so 0x0102 lands in the
        // file as 01 02.
        CFileStream stream(STREAM_WRITE | STREAM_SWAP_WRITE, Wide(path).c_str());
        ASSERT_EQ(stream.Open(), RESULT_OK);
        EXPECT_TRUE(stream.Write(&w, 2, 1));
        EXPECT_TRUE(stream.Write(&dw, 4, 1));
        EXPECT_TRUE(stream.Write("xyz", 3, 1));
        EXPECT_EQ(w, 0x0102); // the caller's buffer is left unchanged
        EXPECT_EQ(stream.Tell(), 9);
        stream.Close();
    }
    // The length is given so that the comparison covers exactly the 2 + 4 + 3 bytes written.
    EXPECT_EQ(ReadFile(path), std::string("\x01\x02\x01\x02\x03\x04xyz", 9));
    {
        CFileStream stream(STREAM_READ, Wide(path).c_str());
        ASSERT_EQ(stream.Open(), RESULT_OK);
        EXPECT_FALSE(stream.Write(&w, 2, 1));
        // Skips the 16-bit value. The read after it has no swap flag, so the bytes 01 02 03 04
        // come back as 0x04030201.
        EXPECT_TRUE(stream.Seek(2, STREAM_SEEK_SET));
        DWORD read = 0;
        EXPECT_TRUE(stream.Read(&read, 4, 1));
        EXPECT_EQ(read, 0x04030201u);
        EXPECT_EQ(stream.GetBytesLeft(), 3u);
        EXPECT_EQ(stream.Tell(), 6); // asking for what is left keeps the position
        // One byte is left from here, so the two-byte read below must fail.
        EXPECT_TRUE(stream.Seek(-1, STREAM_SEEK_END));
        char tail[2];
        EXPECT_FALSE(stream.Read(tail, 1, 2));
        stream.Close();
    }
    CFileStream missing(STREAM_READ, u"no/such/file.bin");
    EXPECT_EQ(missing.Open(), RESULT_FAILED);
    char c;
    EXPECT_FALSE(missing.Read(&c, 1, 1));
    std::remove(path.c_str());
}

TEST(FileStream, CloseReportsWritesThatNeverReachedTheFile)
{
    // The writes are buffered and accepted; the full device refuses them when the file is closed.
    CFileStream full(STREAM_WRITE, u"/dev/full");
    // This Linux device opens normally and reports a full disk when data is actually written to
    // it.
    ASSERT_EQ(full.Open(), RESULT_OK);
    EXPECT_TRUE(full.Write("abcd", 1, 4));
    // Close flushes the buffer, so its result is the only place where this loss shows. A caller
    // that ignores it would take the file for complete.
    EXPECT_EQ(full.Close(), RESULT_FAILED);
    EXPECT_EQ(full.Close(), RESULT_OK); // nothing left to close

    // A private stream creates its file for its owner alone.
    const std::string path = testing::TempDir() + "file_stream_owner.bin";
    // Access rights are set when a file is created. One left by an earlier run would keep its old
    // mode and spoil the check below.
    std::remove(path.c_str());
    {
        CFileStream stream(STREAM_WRITE | STREAM_PRIVATE, Wide(path).c_str());
        ASSERT_EQ(stream.Open(), RESULT_OK);
        EXPECT_TRUE(stream.Write("xy", 1, 2));
        EXPECT_EQ(stream.Close(), RESULT_OK);
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The octal mask picks the permission bits of group and others.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(ReadFile(path), "xy");
    std::remove(path.c_str());
}

TEST(DataHeader, ChecksVersionAndName)
{
    // Builds a header by hand: two version bytes and four length bytes, both low byte first, then
    // the name and a payload of "DATA". The length is passed separately from the name, so a row
    // can claim 300 bytes for "Bran". The last row is cut to 4 bytes and ends inside the length
    // field.
    auto header = [](WORD version, const std::string& name, uint32_t length)
    {
        std::string out;
        out += static_cast<char>(version & 0xFF);
        out += static_cast<char>(version >> 8);
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((length >> (8 * i)) & 0xFF);
        return out + name + "DATA";
    };
    struct
    {
        std::string bytes;
        bool bOk;
    } cases[] = {
        {header(0x0101, "Brannoc", 7), true},
        {header(0x0101, std::string("Brannoc\0", 8), 8), true}, // with a terminator
        {header(0x0100, "Brannoc", 7), false},
        {header(0x0101, "Brannoc2", 8), false},
        {header(0x0101, "brannoc", 7), false}, // case-sensitive
        {header(0x0101, "Branno", 6), false},
        {header(0x0101, "Bran", 300), false}, // over 256 bytes
        {header(0x0101, "", 0).substr(0, 4), false},
    };
    for (const auto& c : cases)
    {
        CMemoryStream stream(STREAM_READ, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        ASSERT_EQ(stream.Open(), RESULT_OK);
        EXPECT_EQ(ReadDataHeader(&stream, DATA_HEADER_VERSION, "Brannoc"), c.bOk) << c.bytes;
        // After a success the stream must stand right behind the name. In the row of length 8 that
        // includes the terminator; otherwise the payload would start with a NUL.
        if (c.bOk)
        {
            char data[4];
            EXPECT_TRUE(stream.Read(data, 1, 4));
            EXPECT_EQ(std::string(data, 4), "DATA");
        }
    }

    // The writer's header reads back.
    const std::string path = testing::TempDir() + "data_header_test.raw";
    {
        // This stream is not closed by hand. The block ends its life, which gets the bytes into
        // the file before it is read back.
        CFileStream out(STREAM_WRITE, Wide(path).c_str());
        ASSERT_EQ(out.Open(), RESULT_OK);
        EXPECT_TRUE(WriteDataHeader(&out, DATA_HEADER_VERSION, "Brannoc"));
    }
    // 2 + 4 + 7 = 13 bytes drop the payload and leave the header, so the writer stores the name
    // without a terminator.
    EXPECT_EQ(ReadFile(path), header(0x0101, "Brannoc", 7).substr(0, 13));
    std::remove(path.c_str());
}
