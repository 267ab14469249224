// Independent writers of picture files for the decoder tests: PNG and JPEG through the libraries, TGA by hand.
#include "support/ImageFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace fixtures
{
namespace
{
// Encodes pictures in memory as PNG, JPEG or TGA and moves byte vectors to and from files.
// WritePng and WriteJpeg create the library objects, leave the encoding to PngWriteAll and
// JpegWriteAll, and free the objects whatever the result. A library error during encoding jumps
// back into that helper with longjmp and ends as an empty vector. WriteTga lays out its header and
// packets itself. PngAppend receives libpng's output in blocks and adds each to the vector
// registered as the io pointer.
void PngAppend(png_structp pPng, png_bytep pData, png_size_t nLength)
{
    auto* pOut = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(pPng));
    pOut->insert(pOut->end(), pData, pData + nLength);
}

// A vector has nothing to flush, but a null in its place would select libpng's default flush,
// which takes the io pointer for a FILE.
void PngFlush(png_structp) {}

bool PngWriteAll(png_structp pPng, png_infop pInfo, const SPngSpec& spec, std::vector<uint8_t>* pOut,
                 std::vector<png_bytep>* pRows)
{
    // libpng's errors return here a second time. The output and row vectors belong to the caller
    // because longjmp runs no destructors.
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    png_set_write_fn(pPng, pOut, PngAppend, PngFlush);
    png_set_IHDR(pPng, pInfo, spec.dwWidth, spec.dwHeight, spec.iBitDepth, spec.iColorType,
                 spec.bInterlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Three bytes make one entry and an incomplete last one is left out: 7 bytes give 2 entries.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back(png_color{spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(pPng, pInfo, palette.data(), static_cast<int>(palette.size()));
    if (!spec.trns.empty())
    {
        if (spec.iColorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(pPng, pInfo, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
        else
        {
            png_color_16 key = {};
            // Outside palette pictures the transparency is one key colour, stored as 16-bit values
            // with the high byte first: 0x01, 0x02 gives 258. Gray needs 2 bytes in trns, the
            // other types 6.
            auto word = [&](size_t i)
            { return static_cast<png_uint_16>((spec.trns[2 * i] << 8) | spec.trns[2 * i + 1]); };
            if (spec.iColorType == PNG_COLOR_TYPE_GRAY)
                key.gray = word(0);
            else
            {
                key.red = word(0);
                key.green = word(1);
                key.blue = word(2);
            }
            png_set_tRNS(pPng, pInfo, nullptr, 0, &key);
        }
    }
    // Writes the header chunks, so the palette and transparency must be set by now.
    png_write_info(pPng, pInfo);
    // The row length comes from the data: 24 bytes at height 2 give 12 per row. The height must
    // not be 0, and rows must be packed as the bit depth demands.
    const size_t nRow = spec.rows.size() / spec.dwHeight;
    for (uint32_t y = 0; y < spec.dwHeight; ++y)
        pRows->push_back(const_cast<png_bytep>(spec.rows.data() + y * nRow));
    // Takes the rows all at once because an interlaced picture passes over them several times.
    png_write_image(pPng, pRows->data());
    png_write_end(pPng, nullptr);
    return true;
}

// pub must stay the first member: libjpeg hands back a pointer to it, which JpegFail casts to the
// whole struct.
struct SJpegErrorJump
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which would exit the test program. It must not return to the
// library.
void JpegFail(j_common_ptr pInfo)
{
    std::longjmp(reinterpret_cast<SJpegErrorJump*>(pInfo->err)->jump, 1);
}

bool JpegWriteAll(jpeg_compress_struct* pInfo, SJpegErrorJump* pError, uint32_t dwWidth, uint32_t dwHeight,
                  int iComponents, const std::vector<uint8_t>& pixels, bool bProgressive, int iQuality,
                  unsigned char** ppOut, unsigned long* pnOut)
{
    if (setjmp(pError->jump))
        return false;
    jpeg_create_compress(pInfo);
    jpeg_mem_dest(pInfo, ppOut, pnOut);
    pInfo->image_width = dwWidth;
    pInfo->image_height = dwHeight;
    pInfo->input_components = iComponents;
    pInfo->in_color_space = iComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the colour space set above and would overwrite quality and
    // progression if called after them.
    jpeg_set_defaults(pInfo);
    jpeg_set_quality(pInfo, iQuality, TRUE);
    if (bProgressive)
        jpeg_simple_progression(pInfo);
    jpeg_start_compress(pInfo, TRUE);
    while (pInfo->next_scanline < dwHeight)
    {
        JSAMPROW pRow = const_cast<JSAMPROW>(pixels.data() + pInfo->next_scanline * dwWidth * iComponents);
        jpeg_write_scanlines(pInfo, &pRow, 1);
    }
    jpeg_finish_compress(pInfo);
    return true;
}

// TGA stores its numbers low byte first: 0x0102 becomes 02 01.
void Put16(std::vector<uint8_t>* pOut, uint16_t w)
{
    pOut->push_back(static_cast<uint8_t>(w));
    pOut->push_back(static_cast<uint8_t>(w >> 8));
}
} // namespace

std::vector<uint8_t> WritePng(const SPngSpec& spec)
{
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    const bool bOk = PngWriteAll(pPng, pInfo, spec, &out, &rows);
    png_destroy_write_struct(&pPng, &pInfo);
    if (!bOk)
        out.clear();
    return out;
}

std::vector<uint8_t> WriteJpeg(uint32_t dwWidth, uint32_t dwHeight, int iComponents, const std::vector<uint8_t>& pixels,
                               bool bProgressive, int iQuality)
{
    // Zeroed so that jpeg_destroy_compress also works when creating the object failed.
    jpeg_compress_struct info = {};
    SJpegErrorJump error;
    info.err = jpeg_std_error(&error.pub);
    // Set after jpeg_std_error, which fills in all the handlers.
    error.pub.error_exit = JpegFail;
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    const bool bOk =
        JpegWriteAll(&info, &error, dwWidth, dwHeight, iComponents, pixels, bProgressive, iQuality, &pOut, &nOut);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> result;
    if (bOk && pOut)
        result.assign(pOut, pOut + nOut);
    // jpeg_mem_dest allocated this with malloc, as it was given a null pointer, and leaves freeing
    // to the caller.
    std::free(pOut);
    return result;
}

std::vector<uint8_t> WriteTga(const STgaSpec& spec)
{
    // No id text and no colour map; type 10 is run-length true colour, 2 the uncompressed kind.
    // With the fields below the header has 18 bytes.
    std::vector<uint8_t> out = {0, 0, static_cast<uint8_t>(spec.bRle ? 10 : 2), 0, 0, 0, 0, 0};
    Put16(&out, spec.wOriginX);
    Put16(&out, spec.wOriginY);
    Put16(&out, spec.wWidth);
    Put16(&out, spec.wHeight);
    out.push_back(spec.byDepth);
    out.push_back(spec.byDepth == 32 ? 8 : 0); // alpha bits; rows bottom-up
    // 24 bits give 3 bytes per pixel. The depth must be at least 8, as the next line divides by
    // this.
    const size_t nPixelBytes = spec.byDepth / 8;
    const size_t nPixels = spec.pixels.size() / nPixelBytes;
    if (!spec.bRle)
    {
        out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
        return out;
    }
    // Runs of equal pixels become run packets, everything else raw packets; packets never pass 128 pixels.
    auto pixel = [&](size_t i) { return spec.pixels.data() + i * nPixelBytes; };
    auto same = [&](size_t a, size_t b) { return std::memcmp(pixel(a), pixel(b), nPixelBytes) == 0; };
    size_t i = 0;
    while (i < nPixels)
    {
        size_t nRun = 1;
        while (i + nRun < nPixels && nRun < 128 && same(i, i + nRun))
            ++nRun;
        if (nRun >= 2)
        {
            // The high bit marks a run and the low seven bits hold its length less one: 5 equal
            // pixels give 0x84, and 128 give 0xFF.
            out.push_back(static_cast<uint8_t>(0x80 + nRun - 1));
            out.insert(out.end(), pixel(i), pixel(i) + nPixelBytes);
            i += nRun;
            continue;
        }
        size_t nRaw = 1;
        // Stops before a pixel that equals its successor, leaving it to a run packet. A B C C C
        // becomes 0x01 A B, then 0x82 C.
        while (i + nRaw < nPixels && nRaw < 128 && !(i + nRaw + 1 < nPixels && same(i + nRaw, i + nRaw + 1)))
            ++nRaw;
        out.push_back(static_cast<uint8_t>(nRaw - 1));
        out.insert(out.end(), pixel(i), pixel(i) + nRaw * nPixelBytes);
        i += nRaw;
    }
    return out;
}

bool WriteFileBytes(const char* pszPath, const std::vector<uint8_t>& data)
{
    FILE* pFile = std::fopen(pszPath, "wb");
    if (!pFile)
        return false;
    const bool bOk = std::fwrite(data.data(), 1, data.size(), pFile) == data.size();
    return std::fclose(pFile) == 0 && bOk;
}

std::vector<uint8_t> ReadFileBytes(const char* pszPath)
{
    std::vector<uint8_t> data;
    FILE* pFile = std::fopen(pszPath, "rb");
    if (!pFile)
        return data;
    uint8_t buffer[4096];
    size_t n;
    // A file that cannot be opened and an empty one both give an empty vector.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(pFile);
    return data;
}
} // namespace fixtures
