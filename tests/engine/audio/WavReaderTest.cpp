// CWavReader over fixture files: what it accepts, what it refuses, and the samples it reads.
#include "engine/audio/WavReader.h"

#include <gtest/gtest.h>

#include "platform/win32/Utf.h"
#include "support/WavFixture.h"

using namespace wavfixture;

namespace
{
// Builds small RIFF files in memory, writes them to a temporary folder and checks what CWavReader
// makes of them. One test runs a table of well-formed and damaged files through OpenFile and
// compares the format and data size of those that open; the other follows Read and ResetFile
// through a file longer than one buffer. The sample bytes count up from a chosen first value and
// wrap after 255, so bytes that are skipped, repeated or read from the wrong place show up in a
// comparison.
Bytes Samples(size_t n, uint8_t first = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}
} // namespace

TEST(WavReader, AcceptsAndRefuses)
{
    Bytes extra = {9, 8, 7, 6};
    // Two bytes short of the 16 that a PCM format needs.
    SChunk fmtShort{"fmt ", Bytes(14, 0)};
    SChunk fmtExtraTooLong = FmtChunk(2, 1, 22050, 4, &extra);
    fmtExtraTooLong.data.resize(fmtExtraTooLong.data.size() - 2); // cbSize says 4, the chunk holds 2
    Bytes truncated = PcmWav(1, 44100, 16, Samples(100));
    truncated.resize(truncated.size() - 10); // the "data" chunk runs past the end of the file
    // The format fields are compared only for files that open, so refused cases hold zeros. RIFF
    // pads odd chunks to an even length: the 5-byte "LIST" chunk takes 6 bytes, and a reader that
    // skipped only 5 would miss the "data" chunk after it. The size reported for 7 data bytes is
    // still 7, without the pad.
    struct SCase
    {
        const char* pszName;
        Bytes file;
        bool bOpens;
        WORD wTag, nChannels, wBits, cbSize;
        DWORD dwSize;
    } cases[] = {
        {"mono 16-bit", PcmWav(1, 44100, 16, Samples(200)), true, 1, 1, 16, 0, 200},
        {"stereo 8-bit", PcmWav(2, 22050, 8, Samples(64)), true, 1, 2, 8, 0, 64},
        {"odd chunk before data", RiffFile({FmtChunk(1, 1, 8000, 8), {"LIST", Bytes(5, 'x')}, DataChunk(Samples(7))}),
         true, 1, 1, 8, 0, 7},
        {"data before fmt", RiffFile({DataChunk(Samples(6)), FmtChunk(1, 1, 8000, 8)}), true, 1, 1, 8, 0, 6},
        {"non-PCM with extra bytes", RiffFile({FmtChunk(2, 1, 22050, 4, &extra), DataChunk(Samples(32))}), true, 2, 1,
         4, 4, 32},
        {"missing data", RiffFile({FmtChunk(1, 1, 44100, 16)}), false, 0, 0, 0, 0, 0},
        {"empty data", PcmWav(1, 44100, 16, Bytes()), false, 0, 0, 0, 0, 0},
        {"missing fmt", RiffFile({DataChunk(Samples(10))}), false, 0, 0, 0, 0, 0},
        {"fmt shorter than 16", RiffFile({fmtShort, DataChunk(Samples(10))}), false, 0, 0, 0, 0, 0},
        {"extra bytes beyond fmt", RiffFile({fmtExtraTooLong, DataChunk(Samples(10))}), false, 0, 0, 0, 0, 0},
        {"not WAVE", RiffFile({FmtChunk(1, 1, 44100, 16), DataChunk(Samples(10))}, "AVI "), false, 0, 0, 0, 0, 0},
        {"not RIFF", Bytes(64, 'R'), false, 0, 0, 0, 0, 0},
        {"truncated data", truncated, false, 0, 0, 0, 0, 0},
        {"empty file", Bytes(), false, 0, 0, 0, 0, 0},
    };
    std::string folder = TempFolder();
    for (const SCase& c : cases)
    {
        std::string path = folder + "case.wav";
        ASSERT_TRUE(WriteBytes(path, c.file));
        // A new reader for each case, so nothing carries over from the file before.
        CWavReader reader(nullptr);
        HRESULT hr = reader.OpenFile(Utf8ToUtf16(path).c_str());
        EXPECT_EQ(hr >= 0, c.bOpens) << c.pszName;
        if (hr < 0 || !c.bOpens)
            continue;
        const WAVEFORMATEX* f = reader.GetFormat();
        EXPECT_EQ(f->wFormatTag, c.wTag) << c.pszName;
        EXPECT_EQ(f->nChannels, c.nChannels) << c.pszName;
        EXPECT_EQ(f->wBitsPerSample, c.wBits) << c.pszName;
        EXPECT_EQ(f->cbSize, c.cbSize) << c.pszName;
        EXPECT_EQ(reader.GetSize(), c.dwSize) << c.pszName;
        if (c.cbSize)
        {
            // The extra format bytes follow the WAVEFORMATEX directly, so f + 1 points at the
            // first of them, the 9 in extra.
            EXPECT_EQ(reinterpret_cast<const BYTE*>(f + 1)[0], 9) << c.pszName;
        }
    }
    CWavReader reader(nullptr);
    EXPECT_LT(reader.OpenFile(Utf8ToUtf16(folder + "absent.wav").c_str()), 0);
}

TEST(WavReader, ReadsTheSamplesAcrossBufferRefills)
{
    // More samples than one I/O buffer holds.
    Bytes samples = Samples(20000, 3);
    std::string path = TempFolder() + "long.wav";
    ASSERT_TRUE(WriteBytes(path, PcmWav(1, 44100, 8, samples)));
    CWavReader reader(nullptr);
    ASSERT_EQ(reader.OpenFile(Utf8ToUtf16(path).c_str()), 0);
    // Larger than the 20,000 samples, so that the second read asks for more than is left.
    Bytes got(30000, 0);
    DWORD n = 0;
    ASSERT_EQ(reader.Read(got.data(), 15000, &n), 0);
    EXPECT_EQ(n, 15000u);
    // Reaching the end is not an error: the call succeeds and only the count tells that 5000 of
    // the 15,000 bytes were read.
    ASSERT_EQ(reader.Read(got.data() + 15000, 15000, &n), 0);
    EXPECT_EQ(n, 5000u); // no further than the chunk
    got.resize(20000);
    EXPECT_EQ(got, samples);
    // Back to the start of the samples.
    ASSERT_EQ(reader.ResetFile(), 0);
    // The samples start at 3, so four bytes read from the start are 3, 4, 5 and 6.
    ASSERT_EQ(reader.Read(got.data(), 4, &n), 0);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(got[3], 6);
}
