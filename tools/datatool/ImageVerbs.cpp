// datatool verbs on pictures: info (depth, size and CRC of the decoded pixels) and topng.
#include "tools/datatool/Verbs.h"

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/core/PackerFile.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "platform/win32/Utf.h"
#include "tools/datatool/Source.h"

namespace
{
// Decodes a source with the power-of-two rule off and no device size limit.
bool DecodeSource(const std::string& strArg, SSharedInfos* pInfos, C3DTextureRaw* pImage, std::string* pReason)
{
    const SDatatoolSource source = ParseDatatoolSource(strArg);
    HRESULT hr;
    if (source.bPack)
    {
        SPackerFile packer;
        if (!OpenDatatoolPackEntry(source, &packer, pReason))
            return false;
        // The result is kept in hr and tested further down, so the packer is closed after a failed
        // decode too.
        hr = pImage->DecodeFromPacker(&packer);
        ClosePackerFile(&packer);
    }
    else
    {
        // Cleared first, so that the code tested below can only come from this decode. It
        // separates a file that cannot be opened from one that cannot be decoded.
        pInfos->m_dwLastError = 0;
        hr = pImage->DecodeFromFile(Utf8ToUtf16(source.strPath).c_str());
        if (hr < 0 && pInfos->m_dwLastError == 0x10000009)
        {
            *pReason = "cannot open " + source.strPath;
            return false;
        }
    }
    if (hr < 0)
    {
        *pReason = "cannot decode " + strArg;
        return false;
    }
    return true;
}

// Goes on after a bad source: each argument gets one line, in order, and the exit status is 1 if
// at least one failed. Errors go to stdout for that reason, to stay in step with the results.
int ImageInfo(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 1 << 20, "image info", "SOURCE..."))
        return 2;
    int iStatus = 0;
    for (int i = 0; i < argc; ++i)
    {
        // Fresh for each source, so neither an error code nor pixels carry over from the one
        // before.
        SSharedInfos infos{};
        C3DTextureRaw image(&infos);
        std::string reason;
        char line[128];
        if (DecodeSource(argv[i], &infos, &image, &reason))
        {
            // Depth is in bits: a 64 x 32 picture of depth 32 has 64 * 32 * 4 = 8192 bytes under
            // the CRC.
            const size_t nBytes = static_cast<size_t>(image.m_wWidth) * image.m_wHeight * (image.m_byDepth / 8);
            const uLong uCrc = crc32(crc32(0L, Z_NULL, 0), image.m_pPixels, static_cast<uInt>(nBytes));
            std::snprintf(line, sizeof(line), "%d %d %d %08lx\n", image.m_byDepth, image.m_wWidth, image.m_wHeight,
                          static_cast<unsigned long>(uCrc));
            std::fputs(line, stdout);
        }
        else
        {
            std::fputs(("error: " + reason + "\n").c_str(), stdout);
            iStatus = 1;
        }
        image.Release();
    }
    return iStatus;
}

// Decodes, turns the rows over in a second buffer and saves that at the depth the decoder gave.
int ImageToPng(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 2, 2, "image topng", "SOURCE OUT.png"))
        return 2;
    SSharedInfos infos{};
    C3DTextureRaw image(&infos);
    std::string reason;
    if (!DecodeSource(argv[0], &infos, &image, &reason))
        return DatatoolFail(reason);
    // The decoded rows are bottom-up; the writer puts the buffer's first row at the top.
    const size_t nRow = static_cast<size_t>(image.m_wWidth) * (image.m_byDepth / 8);
    // With a height of 4, row 0 here is copied from decoded row 3 and row 3 from decoded row 0.
    std::vector<BYTE> upright(nRow * image.m_wHeight);
    for (size_t y = 0; y < image.m_wHeight; ++y)
        std::copy(image.m_pPixels + (image.m_wHeight - 1 - y) * nRow, image.m_pPixels + (image.m_wHeight - y) * nRow,
                  upright.begin() + y * nRow);
    C3DTextureRaw out(&infos);
    out.InitFromPointer(image.m_wWidth, image.m_wHeight, image.m_byDepth, upright.data());
    // The decoded pixels can go now, because upright holds a full copy.
    image.Release();
    if (out.SaveToPng(Utf8ToUtf16(argv[1]).c_str()) < 0)
        return DatatoolFail(std::string("cannot write ") + argv[1]);
    return 0;
}
} // namespace

// The argument text stands here and in the verb's DatatoolArgs call; change both together.
DATATOOL_VERB("image", "info", "SOURCE...", ImageInfo);
DATATOOL_VERB("image", "topng", "SOURCE OUT.png", ImageToPng);
