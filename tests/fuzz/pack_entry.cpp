// Fuzz target: FindPackerEntry and a full pack-stream read over a file holding the input as a pack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/PackerFile.h"
#include "engine/core/PackerStream.h"
#include "engine/core/ParamPacker.h"
#include "platform/win32/Utf.h"

// Puts the input on disk as a pack, looks up a few fixed names, reads each entry found in full,
// then has the parameter reader search the same open pack.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const std::string s_path = "/tmp/brannoc_fuzz_pack_" + std::to_string(getpid()) + ".pak";
    static const std::u16string s_wide = Utf8ToUtf16(s_path);
    FILE* f = fopen(s_path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(pData, 1, nSize, f);
    fclose(f);
    SPackerFile packer{};
    if (OpenPackerFile(&packer, s_wide.c_str(), 0) < 0)
        return 0;
    for (const WCHAR* name : {u"a", u"a/b", u"strings/_strings.en", u"zz"})
        if (FindPackerEntry(name, &packer) >= 0)
        {
            // The lookup leaves the found entry's size in the packer, and the stream works from
            // that same packer, so each name must be read before the next lookup.
            CPackerStream stream(STREAM_READ, &packer);
            std::vector<BYTE> data(packer.dwEntrySize);
            // An empty entry is opened but not read, as there is no buffer to read into.
            if (stream.Open() >= 0 && !data.empty())
                stream.Read(data.data(), 1, packer.dwEntrySize);
        }
    CParamPacker param(u"a", FindPackerEntry, &packer);
    param.ReadInt(u"A", u"B", 0);
    ClosePackerFile(&packer);
    return 0;
}
