// DecodePng: libpng over a memory block, with the program's transforms or to RGBA.
#include "support/Pictures.h"

#include <png.h>

#include <cstring>

namespace
{
// Decodes a PNG held in memory into 8-bit pixels by giving libpng a read callback over the byte
// vector. The source struct carries the data and the read position from one callback to the next.
// DecodePng picks the transforms for the layout asked for, sizes the picture from the transformed
// format and lets libpng write straight into it. A libpng error jumps back to the setjmp, and from
// there the cleanup is shared with the successful path.
struct SPngSource
{
    const std::vector<uint8_t>* pData;
    size_t nAt;
};

void ReadFromMemory(png_structp pPng, png_bytep pOut, png_size_t nBytes)
{
    SPngSource* pSource = static_cast<SPngSource*>(png_get_io_ptr(pPng));
    // png_error does not return, so the copy below is never reached without enough data. With 100
    // bytes and nAt at 96, a request for 4 fits exactly and one for 8 ends the decoding.
    if (pSource->nAt + nBytes > pSource->pData->size())
        png_error(pPng, "cut short");
    std::memcpy(pOut, pSource->pData->data() + pSource->nAt, nBytes);
    pSource->nAt += nBytes;
}
} // namespace

bool DecodePng(const std::vector<uint8_t>& data, SDecodedPicture* pPicture, EPictureLayout eLayout)
{
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    if (!pInfo)
    {
        png_destroy_read_struct(pPng ? &pPng : nullptr, nullptr, nullptr);
        return false;
    }
    SPngSource source = {&data, 0};
    // Declared before setjmp, so that an error jump does not skip the vector's destructor.
    std::vector<png_bytep> rows;
    bool bOk = false;
    if (setjmp(png_jmpbuf(pPng)) == 0)
    {
        png_set_read_fn(pPng, &source, ReadFromMemory);
        png_read_info(pPng, pInfo);
        if (eLayout == PICTURE_RGBA_TOP_FIRST)
        {
            // Together these three calls give four channels for every PNG type: expand turns
            // palettes, low grey depths and tRNS into full samples, grey becomes RGB, and opaque
            // alpha is added where there is none.
            png_set_expand(pPng);
            png_set_gray_to_rgb(pPng);
            png_set_add_alpha(pPng, 0xFF, PNG_FILLER_AFTER);
        }
        else
        {
            // The program's transforms: palettes and low grey depths expanded, transparency as alpha.
            const int iType = png_get_color_type(pPng, pInfo);
            if (iType == PNG_COLOR_TYPE_PALETTE)
                png_set_palette_to_rgb(pPng);
            if (iType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(pPng, pInfo) < 8)
                png_set_expand_gray_1_2_4_to_8(pPng);
            if (png_get_valid(pPng, pInfo, PNG_INFO_tRNS))
                png_set_tRNS_to_alpha(pPng);
            png_set_packing(pPng);
        }
        png_set_strip_16(pPng);
        // Must follow the last transform: the channel count read below is then that of the output,
        // not of the file.
        png_read_update_info(pPng, pInfo);
        pPicture->dwWidth = png_get_image_width(pPng, pInfo);
        pPicture->dwHeight = png_get_image_height(pPng, pInfo);
        pPicture->dwChannels = png_get_channels(pPng, pInfo);
        const size_t nRow = size_t(pPicture->dwWidth) * pPicture->dwChannels;
        pPicture->pixels.resize(nRow * pPicture->dwHeight);
        rows.resize(pPicture->dwHeight);
        for (uint32_t y = 0; y < pPicture->dwHeight; ++y)
        {
            // For 5 x 3 RGB pixels nRow is 15; stored bottom first, file row 0 goes to row 2, at
            // byte 30.
            const uint32_t dwRow = eLayout == PICTURE_RGBA_TOP_FIRST ? y : pPicture->dwHeight - 1 - y;
            rows[y] = &pPicture->pixels[nRow * dwRow];
        }
        png_read_image(pPng, rows.data());
        png_read_end(pPng, nullptr);
        bOk = true;
    }
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    return bOk;
}
