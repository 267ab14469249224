// datatool wav info and play, run as a process; play writes through OpenAL Soft's wave-file output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/WavFixture.h"
#include "tools/DatatoolHarness.h"

using namespace datatooltest;
using namespace wavfixture;

namespace
{
// What OpenAL wrote: 16-bit stereo frames.
struct SRecording
{
    std::vector<int16_t> left, right;
};

// Looks for the first "data" text in the bytes and takes the samples from 8 bytes after it, past
// the tag and its size field. The size field is not read, so the samples run to the end of the
// file. A missing file reads as "" and gives an empty recording.
SRecording ReadRecording(const std::string& path)
{
    SRecording r;
    std::string d = ReadAll(path);
    size_t at = d.find("data");
    if (at == std::string::npos || at + 8 > d.size())
        return r;
    // Four bytes make a frame, left sample first; a cut frame at the end is dropped.
    for (size_t i = at + 8; i + 4 <= d.size(); i += 4)
    {
        // The casts to uint8_t stop a byte of 0x80 or more from being sign-extended over its
        // neighbour: 0x80 0xFF must give -128.
        auto s16 = [&](size_t k)
        { return static_cast<int16_t>(static_cast<uint8_t>(d[k]) | (static_cast<uint8_t>(d[k + 1]) << 8)); };
        r.left.push_back(s16(i));
        r.right.push_back(s16(i + 2));
    }
    return r;
}

int Peak(const std::vector<int16_t>& v)
{
    int m = 0;
    // Widened to int before abs, so that -32768 gives 32768, which does not fit in 16 bits.
    for (int16_t s : v)
        m = std::max(m, std::abs(static_cast<int>(s)));
    return m;
}

// Rising zero crossings per second over the span that is not silent.
double Frequency(const std::vector<int16_t>& v, double dRate)
{
    // Silence at either end would lengthen the span and lower the result. With nothing but zeros
    // first reaches last, and 0.0 is returned.
    size_t first = 0, last = v.size();
    while (first < v.size() && v[first] == 0)
        ++first;
    while (last > first && v[last - 1] == 0)
        --last;
    int n = 0;
    // Half a second at 441 Hz spans about 22050 frames with some 220 crossings, so one crossing
    // more or less moves the result by 2 Hz.
    for (size_t i = first + 1; i < last; ++i)
        if (v[i - 1] < 0 && v[i] >= 0)
            ++n;
    return last > first ? n * dRate / static_cast<double>(last - first) : 0.0;
}

class DatatoolAudio : public CDatatoolTest
{
protected:
    void SetUp() override
    {
        CDatatoolTest::SetUp();
        m_folder = m_dir.string() + "/";
        ASSERT_TRUE(WriteBytes(m_folder + "tone.wav", ToneWav(44100, 441, 2.0, 0.5)));
        // ReadRecording relies on this format. Dither stays off because the pan test expects a
        // silent channel of exact zeros.
        std::ofstream(m_folder + "alsoft.conf") << "[general]\nfrequency = 44100\nchannels = stereo\n"
                                                   "sample-type = int16\ndither = false\n[wave]\nfile = "
                                                << m_folder << "mix.wav\n";
    }

    // Plays half a second of the tone into the wave file and reads what was written.
    SRecording Play(const std::vector<std::string>& options)
    {
        std::string env = "ALSOFT_DRIVERS=wave ALSOFT_CONF=" + Quote(m_folder + "alsoft.conf");
        std::vector<std::string> args = {"play", m_folder + "tone.wav", "--seconds", "0.5"};
        args.insert(args.end(), options.begin(), options.end());
        const SRun run = Run(args, env);
        // A failure here does not stop the test, since ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(run.iStatus, 0) << run.strErr;
        return ReadRecording(m_folder + "mix.wav");
    }

    // Ends in a slash, so file names are appended directly.
    std::string m_folder;
};
} // namespace

TEST_F(DatatoolAudio, WavInfo)
{
    SRun run = Run({"wav", "info", m_folder + "tone.wav"});
    EXPECT_EQ(run.iStatus, 0);
    // Channels, rate, bits and data bytes: 2 s * 44100 * 2 bytes = 176400.
    EXPECT_EQ(run.strOut, "1 44100 16 176400\n");
    ASSERT_TRUE(WriteBytes(m_folder + "stereo8.wav", PcmWav(2, 22050, 8, Bytes(10, 0x80))));
    run = Run({"wav", "info", m_folder + "stereo8.wav"});
    EXPECT_EQ(run.iStatus, 0);
    EXPECT_EQ(run.strOut, "2 22050 8 10\n");
    // A format chunk without a data chunk: info must print nothing to standard output, and play
    // must fail too.
    ASSERT_TRUE(WriteBytes(m_folder + "nodata.wav", RiffFile({FmtChunk(1, 1, 44100, 16)})));
    run = Run({"wav", "info", m_folder + "nodata.wav"});
    EXPECT_EQ(run.iStatus, 1);
    EXPECT_EQ(run.strOut, "");
    EXPECT_NE(run.strErr.find("datatool: "), std::string::npos);
    EXPECT_EQ(Run({"play", m_folder + "nodata.wav"}).iStatus, 1);
    EXPECT_EQ(Run({"play", m_folder + "tone.wav", "--volume", "loud"}).iStatus, 1);
}

TEST_F(DatatoolAudio, PanVolumeAndSpeedReachTheOutput)
{
    SRecording left = Play({"--pan", "-1"});
    EXPECT_GT(Peak(left.left), 10000);
    EXPECT_EQ(Peak(left.right), 0);

    SRecording right = Play({"--pan", "1"});
    EXPECT_EQ(Peak(right.left), 0);
    EXPECT_GT(Peak(right.right), 10000);

    SRecording full = Play({});
    SRecording half = Play({"--volume", "0.5"});
    // Fatal, because the ratio below divides by this peak.
    ASSERT_GT(Peak(full.left), 10000);
    // Volume 0.5 is -10 dB.
    double dRatio = static_cast<double>(Peak(half.left)) / Peak(full.left);
    // 10^(-10/20) = 0.316.
    EXPECT_NEAR(dRatio, 0.316, 0.01);
    EXPECT_NEAR(static_cast<double>(Peak(half.right)) / Peak(full.right), 0.316, 0.01);

    EXPECT_NEAR(Frequency(full.left, 44100), 441, 10);
    // Double speed also doubles the pitch: 2 * 441 = 882.
    SRecording fast = Play({"--speed", "2"});
    EXPECT_NEAR(Frequency(fast.left, 44100), 882, 20);
}
