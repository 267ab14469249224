// Builds RIFF WAVE files for tests chunk by chunk, so that malformed files can be made as easily as good ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavfixture
{
typedef std::vector<uint8_t> Bytes;

struct SChunk
{
    std::string id; // four characters
    Bytes data;
};

// A "fmt " chunk: the 16-byte PCM header, then (for tags other than PCM) cbSize and the extra bytes.
SChunk FmtChunk(uint16_t wTag, uint16_t nChannels, uint32_t nRate, uint16_t wBits, const Bytes* pExtra = nullptr);
SChunk DataChunk(const Bytes& samples);
// "RIFF", size, the form type, then the chunks, each padded to an even size.
Bytes RiffFile(const std::vector<SChunk>& chunks, const std::string& form = "WAVE");
// A plain PCM file.
Bytes PcmWav(uint16_t nChannels, uint32_t nRate, uint16_t wBits, const Bytes& samples);
// Mono 16-bit sine tone.
Bytes ToneWav(uint32_t nRate, double dFrequency, double dSeconds, double dAmplitude);
bool WriteBytes(const std::string& path, const Bytes& bytes);
// A fresh empty folder under the system's temporary folder, named after the running test and the process.
std::string TempFolder();
} // namespace wavfixture
