// datatool wav info and play, run as a process; play writes through OpenAL Soft's wave-file output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/WavFixture.h"

using namespace wavfixture;

namespace
{
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs datatool with the arguments (and environment assignments before it); the exit status and standard output.
int RunDatatool(const std::string& folder, const std::string& env, const std::string& args, std::string* pOut)
{
    std::string cmd = env + " " + Quote(std::string(BRANNOC_BINARY_DIR) + "/tools/datatool") + " " + args + " >" +
                      Quote(folder + "out.txt") + " 2>" + Quote(folder + "err.txt");
    int raw = std::system(cmd.c_str());
    if (pOut)
        *pOut = ReadAll(folder + "out.txt");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// What OpenAL wrote: 16-bit stereo frames.
struct SRecording
{
    std::vector<int16_t> left, right;
};

SRecording ReadRecording(const std::string& path)
{
    SRecording r;
    std::string d = ReadAll(path);
    size_t at = d.find("data");
    if (at == std::string::npos || at + 8 > d.size())
        return r;
    for (size_t i = at + 8; i + 4 <= d.size(); i += 4)
    {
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
    for (int16_t s : v)
        m = std::max(m, std::abs(static_cast<int>(s)));
    return m;
}

// Rising zero crossings per second over the span that is not silent.
double Frequency(const std::vector<int16_t>& v, double dRate)
{
    size_t first = 0, last = v.size();
    while (first < v.size() && v[first] == 0)
        ++first;
    while (last > first && v[last - 1] == 0)
        --last;
    int n = 0;
    for (size_t i = first + 1; i < last; ++i)
        if (v[i - 1] < 0 && v[i] >= 0)
            ++n;
    return last > first ? n * dRate / static_cast<double>(last - first) : 0.0;
}

class DatatoolAudio : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = TempFolder();
        ASSERT_TRUE(WriteBytes(m_folder + "tone.wav", ToneWav(44100, 441, 2.0, 0.5)));
        std::ofstream(m_folder + "alsoft.conf") << "[general]\nfrequency = 44100\nchannels = stereo\n"
                                                   "sample-type = int16\ndither = false\n[wave]\nfile = "
                                                << m_folder << "mix.wav\n";
    }

    // Plays the tone for half a second into the wave file and reads what was written. OpenAL's wave writer
    // mixes on a thread of its own in real time; on a heavily loaded machine it can miss the whole half second,
    // so a recording silent on both channels (which no case here expects) is taken again.
    SRecording Play(const std::string& options)
    {
        std::string env = "ALSOFT_DRIVERS=wave ALSOFT_CONF=" + Quote(m_folder + "alsoft.conf");
        SRecording rec;
        for (int iAttempt = 0; iAttempt < 3; ++iAttempt)
        {
            EXPECT_EQ(RunDatatool(m_folder, env, "play " + Quote(m_folder + "tone.wav") + " --seconds 0.5 " + options,
                                  nullptr),
                      0)
                << ReadAll(m_folder + "err.txt");
            rec = ReadRecording(m_folder + "mix.wav");
            if (Peak(rec.left) > 0 || Peak(rec.right) > 0)
                break;
        }
        return rec;
    }

    std::string m_folder;
};
} // namespace

TEST_F(DatatoolAudio, WavInfo)
{
    std::string out;
    EXPECT_EQ(RunDatatool(m_folder, "", "wav info " + Quote(m_folder + "tone.wav"), &out), 0);
    EXPECT_EQ(out, "1 44100 16 176400\n");
    ASSERT_TRUE(WriteBytes(m_folder + "stereo8.wav", PcmWav(2, 22050, 8, Bytes(10, 0x80))));
    EXPECT_EQ(RunDatatool(m_folder, "", "wav info " + Quote(m_folder + "stereo8.wav"), &out), 0);
    EXPECT_EQ(out, "2 22050 8 10\n");
    ASSERT_TRUE(WriteBytes(m_folder + "nodata.wav", RiffFile({FmtChunk(1, 1, 44100, 16)})));
    EXPECT_EQ(RunDatatool(m_folder, "", "wav info " + Quote(m_folder + "nodata.wav"), &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(ReadAll(m_folder + "err.txt").find("datatool: "), std::string::npos);
    EXPECT_EQ(RunDatatool(m_folder, "", "play " + Quote(m_folder + "nodata.wav"), nullptr), 1);
    EXPECT_EQ(RunDatatool(m_folder, "", "play " + Quote(m_folder + "tone.wav") + " --volume loud", nullptr), 1);
}

TEST_F(DatatoolAudio, PanVolumeAndSpeedReachTheOutput)
{
    SRecording left = Play("--pan -1");
    EXPECT_GT(Peak(left.left), 10000);
    EXPECT_EQ(Peak(left.right), 0);

    SRecording right = Play("--pan 1");
    EXPECT_EQ(Peak(right.left), 0);
    EXPECT_GT(Peak(right.right), 10000);

    SRecording full = Play("");
    SRecording half = Play("--volume 0.5");
    ASSERT_GT(Peak(full.left), 10000);
    // Volume 0.5 is -10 dB.
    double dRatio = static_cast<double>(Peak(half.left)) / Peak(full.left);
    EXPECT_NEAR(dRatio, 0.316, 0.01);
    EXPECT_NEAR(static_cast<double>(Peak(half.right)) / Peak(full.right), 0.316, 0.01);

    EXPECT_NEAR(Frequency(full.left, 44100), 441, 10);
    SRecording fast = Play("--speed 2");
    EXPECT_NEAR(Frequency(fast.left, 44100), 882, 20);
}
