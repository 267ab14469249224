// Fuzz target: CWavReader (RIFF chunks through mmio) on a file holding the input, then a read of every sample.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/WavReader.h"
#include "platform/win32/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const std::string s_path = "/tmp/brannoc_fuzz_wav_" + std::to_string(getpid()) + ".wav";
    static const std::u16string s_wide = Utf8ToUtf16(s_path);
    FILE* f = fopen(s_path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(pData, 1, nSize, f);
    fclose(f);
    CWavReader reader(nullptr);
    if (reader.OpenFile(s_wide.c_str()) >= 0)
    {
        std::vector<BYTE> samples(reader.GetSize());
        DWORD dwRead = 0;
        reader.Read(samples.data(), reader.GetSize(), &dwRead);
        reader.ResetFile();
    }
    return 0;
}
