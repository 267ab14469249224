// RIFF WAVE fixtures for the audio tests.
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace wavfixture
{
namespace
{
// Builds WAVE files in memory, writes byte vectors to disk and makes folders to hold them. The Put
// helpers append little-endian numbers and four-byte ids; FmtChunk and DataChunk make chunks, and
// RiffFile frames them without checking that they agree. ToneWav goes through PcmWav, which goes
// through RiffFile. TempFolder records each folder in s_tempFolders, whose destructor removes
// them.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutId(Bytes& b, const std::string& id)
{
    // Short ids are padded with spaces and long ones cut, so four bytes are written whatever the
    // length.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(i < static_cast<int>(id.size()) ? id[i] : ' '));
}
} // namespace

SChunk FmtChunk(uint16_t wTag, uint16_t nChannels, uint32_t nRate, uint16_t wBits, const Bytes* pExtra)
{
    SChunk c{"fmt ", {}};
    uint16_t wAlign = static_cast<uint16_t>(nChannels * wBits / 8);
    Put16(c.data, wTag);
    Put16(c.data, nChannels);
    Put32(c.data, nRate);
    // Bytes per second: 44,100 Hz stereo at 16 bits has wAlign 2 * 16 / 8 = 4, so 176,400.
    Put32(c.data, nRate * wAlign);
    Put16(c.data, wAlign);
    Put16(c.data, wBits);
    // A null pExtra leaves out cbSize; an empty vector writes it as 0, making 18 bytes instead of
    // 16.
    if (pExtra)
    {
        Put16(c.data, static_cast<uint32_t>(pExtra->size()));
        c.data.insert(c.data.end(), pExtra->begin(), pExtra->end());
    }
    return c;
}

SChunk DataChunk(const Bytes& samples)
{
    return SChunk{"data", samples};
}

Bytes RiffFile(const std::vector<SChunk>& chunks, const std::string& form)
{
    Bytes body;
    PutId(body, form);
    for (const SChunk& c : chunks)
    {
        PutId(body, c.id);
        Put32(body, static_cast<uint32_t>(c.data.size()));
        body.insert(body.end(), c.data.begin(), c.data.end());
        if (c.data.size() & 1)
            body.push_back(0);
    }
    Bytes file;
    PutId(file, "RIFF");
    // Counts the form type and pad bytes, but not these first 8 bytes: one 16-bit mono sample
    // gives 4 + 24 + 10 = 38.
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes PcmWav(uint16_t nChannels, uint32_t nRate, uint16_t wBits, const Bytes& samples)
{
    return RiffFile({FmtChunk(1, nChannels, nRate, wBits), DataChunk(samples)});
}

Bytes ToneWav(uint32_t nRate, double dFrequency, double dSeconds, double dAmplitude)
{
    Bytes samples;
    uint32_t n = static_cast<uint32_t>(nRate * dSeconds);
    for (uint32_t i = 0; i < n; ++i)
    {
        double v = dAmplitude * 32767.0 * std::sin(2.0 * M_PI * dFrequency * i / nRate);
        // Through int16_t first, so that -1 becomes 0xFFFF.
        Put16(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
    }
    return PcmWav(1, nRate, 16, samples);
}

bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed flush at closing also counts as
    // failure.
    return fclose(f) == 0 && ok;
}

namespace
{
// The folders made by this process, removed when it ends.
struct STempFolders
{
    std::vector<std::filesystem::path> paths;
    ~STempFolders()
    {
        std::error_code ec;
        for (const auto& p : paths)
            std::filesystem::remove_all(p, ec);
    }
};
STempFolders s_tempFolders;
} // namespace

std::string TempFolder()
{
    const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = pInfo ? std::string(pInfo->test_suite_name()) + "." + pInfo->name() : "wav";
    for (char& c : name)
        if (c == '/')
            c = '_';
    // The process id keeps runs of the same test from other builds apart.
    std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("brannoc_" + name + "_" + std::to_string(getpid()));
    // A second call in the same test gets the same path, emptied again.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    s_tempFolders.paths.push_back(p);
    return p.string() + "/";
}
} // namespace wavfixture
