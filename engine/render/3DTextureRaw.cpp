// C3DTextureRaw: TGA, PNG, JPEG and ".raw" readers into one bottom-up picture, the PNG writer, device fitting.
#include "engine/render/3DTextureRaw.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "engine/core/Log.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Win32.h"

namespace
{
const DWORD ERROR_FILE_NOT_FOUND_CODE = 0x10000009;
const DWORD ERROR_NOT_POWER_OF_TWO = 0x1000000C;
// Largest pixel buffer a decoder makes (8192 x 8192 RGBA); larger claims of a header fail the load.
const size_t MAX_PICTURE_BYTES = size_t(256) << 20;
// The one size a ".raw" picture may have, 196608 bytes; ReadRaw relies on it because such data has
// no header.
const DWORD RAW_PICTURE_BYTES = 256 * 256 * 3;
const size_t JPEG_FILE_CHUNK = 4096;

enum EImageKind
{
    IMAGE_NONE,
    IMAGE_TGA,
    IMAGE_PNG,
    IMAGE_JPEG,
    IMAGE_RAW,
};

// Case-sensitive search at any place in the name. The inner loop cannot pass the end of the name,
// since the terminator never equals a letter of the extension.
bool Contains(const WCHAR* pszName, const char* pszExt)
{
    if (!pszName)
        return false;
    const size_t nExt = std::strlen(pszExt);
    for (const WCHAR* p = pszName; *p; ++p)
    {
        size_t i = 0;
        while (i < nExt && p[i] == static_cast<WCHAR>(pszExt[i]))
            ++i;
        if (i == nExt)
            return true;
    }
    return false;
}

// The first extension found anywhere in the name, all-lower or all-upper case, in reader order.
EImageKind KindFromName(const WCHAR* pszName)
{
    // The order of the tests decides when a name holds two extensions: "a.png.tga" and "a.tga.png"
    // both go to the TGA reader. Mixed case such as ".Tga" matches none.
    if (Contains(pszName, ".tga") || Contains(pszName, ".TGA"))
        return IMAGE_TGA;
    if (Contains(pszName, ".png") || Contains(pszName, ".PNG"))
        return IMAGE_PNG;
    if (Contains(pszName, ".jpg") || Contains(pszName, ".JPG"))
        return IMAGE_JPEG;
    if (Contains(pszName, ".raw") || Contains(pszName, ".RAW"))
        return IMAGE_RAW;
    return IMAGE_NONE;
}

// Bytes of a picture, or 0 when it would pass the decoders' limit.
size_t PictureBytes(DWORD dwWidth, DWORD dwHeight, DWORD dwBytesPerPixel)
{
    // Multiplied in 64 bits so that large sides do not wrap. 8192 x 8192 x 4 is exactly the limit
    // and passes, while one more column gives 0. A zero side also gives 0, which callers treat as
    // failure.
    const unsigned long long n = static_cast<unsigned long long>(dwWidth) * dwHeight * dwBytesPerPixel;
    return n > MAX_PICTURE_BYTES ? 0 : static_cast<size_t>(n);
}

// A bounded run of bytes: a memory block, or a file read from its current position.
struct SByteSource
{
    FILE* pFile;
    const BYTE* pData;
    // Bytes the source may still give; for a file this can be less than what follows in it.
    size_t nLeft;

    // Gives all n bytes or fails. A request beyond the limit takes nothing, while a short file
    // read empties the source so that later reads fail too.
    bool Read(void* pOut, size_t n)
    {
        if (n > nLeft)
            return false;
        if (pFile)
        {
            if (std::fread(pOut, 1, n, pFile) != n)
            {
                nLeft = 0;
                return false;
            }
        }
        else
        {
            std::memcpy(pOut, pData, n);
            pData += n;
        }
        nLeft -= n;
        return true;
    }
};

SByteSource MemorySource(const void* pData, size_t nSize)
{
    // A null block becomes an empty source, so the first read fails instead of copying from null.
    return SByteSource{nullptr, static_cast<const BYTE*>(pData), pData ? nSize : 0};
}

SByteSource FileSource(FILE* pFile, size_t nSize)
{
    return SByteSource{pFile, nullptr, nSize};
}

// ---- TGA ----

const BYTE TGA_HEADER_RAW[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const BYTE TGA_HEADER_RLE[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Touches only the first and third byte, so it serves 3-byte and 4-byte pixels alike.
void SwapRedBlue(BYTE* pPixel)
{
    const BYTE b = pPixel[0];
    pPixel[0] = pPixel[2];
    pPixel[2] = b;
}

// ---- PNG ----

struct SPngRead
{
    png_structp pPng;
    png_infop pInfo;
    SByteSource* pSource;
    // The buffers live in this record and not in locals of PngDecode, so that ReadPng can still
    // free them after a jump out of libpng.
    BYTE* pPixels;
    png_bytep* pRows;
    DWORD dwWidth, dwHeight, dwChannels;
};

void PngReadData(png_structp pPng, png_bytep pOut, png_size_t nLength)
{
    SByteSource* pSource = static_cast<SByteSource*>(png_get_io_ptr(pPng));
    // png_error does not return; it jumps to the setjmp in PngDecode.
    if (!pSource->Read(pOut, nLength))
        png_error(pPng, "read past the end of the data");
}

// The libpng calls; an error of the library jumps back here and fails the read.
bool PngDecode(SPngRead* p)
{
    // The jump skips destructors, so no object that needs one may live in this function.
    if (setjmp(png_jmpbuf(p->pPng)))
        return false;
    png_set_read_fn(p->pPng, p->pSource, PngReadData);
    // ReadPng has already taken the first signature byte, so libpng must expect only the other
    // seven.
    png_set_sig_bytes(p->pPng, 1);
    png_read_info(p->pPng, p->pInfo);
    const int iBitDepth = png_get_bit_depth(p->pPng, p->pInfo);
    const int iColorType = png_get_color_type(p->pPng, p->pInfo);
    // These settings bring every accepted colour type to 8 bits per channel: palettes become RGB,
    // small greys are widened, transparency becomes an alpha channel and 16-bit samples lose their
    // low byte. PredictPng counts channels by the same rules and must change with them.
    if (iColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(p->pPng);
    if (iColorType == PNG_COLOR_TYPE_GRAY && iBitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(p->pPng);
    if (png_get_valid(p->pPng, p->pInfo, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(p->pPng);
    if (iBitDepth == 16)
        png_set_strip_16(p->pPng);
    if (iBitDepth < 8)
        png_set_packing(p->pPng);
    // The number of passes is not needed, as png_read_image runs them all itself.
    png_set_interlace_handling(p->pPng);
    // Brings the info record in line with the settings above, so the type read next is the
    // output's: a palette picture with transparency reports RGBA.
    png_read_update_info(p->pPng, p->pInfo);

    png_uint_32 uWidth = 0, uHeight = 0;
    int iDepth = 0, iType = 0;
    png_get_IHDR(p->pPng, p->pInfo, &uWidth, &uHeight, &iDepth, &iType, nullptr, nullptr, nullptr);
    switch (iType)
    {
    case PNG_COLOR_TYPE_GRAY:
        p->dwChannels = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        p->dwChannels = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
        p->dwChannels = 3;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        p->dwChannels = 4;
        break;
    default:
        return false;
    }
    // The picture must fit the record's 16-bit sides and the decoders' limit; rows must have no padding.
    const size_t nBytes = PictureBytes(uWidth, uHeight, p->dwChannels);
    if (uWidth == 0 || uHeight == 0 || uWidth > 0xFFFF || uHeight > 0xFFFF || nBytes == 0 || iDepth != 8 ||
        png_get_rowbytes(p->pPng, p->pInfo) != uWidth * p->dwChannels)
        return false;
    p->dwWidth = uWidth;
    p->dwHeight = uHeight;
    // When either allocation fails, ReadPng frees the other from the record.
    p->pPixels = new (std::nothrow) BYTE[nBytes];
    p->pRows = new (std::nothrow) png_bytep[uHeight];
    if (!p->pPixels || !p->pRows)
        return false;
    // The picture's first row goes to the buffer's last: the buffer is bottom-up.
    const size_t nRow = static_cast<size_t>(uWidth) * p->dwChannels;
    // With four rows, row 0 of the file goes to buffer row 3 and row 3 to buffer row 0.
    for (png_uint_32 y = 0; y < uHeight; ++y)
        p->pRows[y] = p->pPixels + (uHeight - 1 - y) * nRow;
    png_read_image(p->pPng, p->pRows);
    png_read_end(p->pPng, nullptr);
    return true;
}

// ---- JPEG ----

struct SJpegError
{
    // Must stay the first member: JpegErrorExit casts the library's pointer to this part back to
    // the whole record.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// A fatal error of the library returns to the reader instead of ending the program.
void JpegErrorExit(j_common_ptr pInfo)
{
    (*pInfo->err->output_message)(pInfo);
    std::longjmp(reinterpret_cast<SJpegError*>(pInfo->err)->jump, 1);
}

// JpegSkip knows the end of the data by this array's address, not by its bytes.
const JOCTET END_OF_IMAGE[2] = {0xFF, JPEG_EOI};

// The program's data source: an open file up to an end offset, or a memory block.
struct SJpegSource
{
    // Must stay first, as the callbacks cast the library's source pointer back to SJpegSource.
    jpeg_source_mgr pub;
    FILE* pFile;
    long lEndOffset; // -1 for none
    size_t nHanded;  // bytes handed to the library so far
    JOCTET* pBuffer; // file: own buffer of JPEG_FILE_CHUNK + 2 bytes; memory: the caller's block
    size_t nCount;   // file: bytes in the buffer; memory: the block's size
    BYTE bStartOfFile;
};

void JpegInitSource(j_decompress_ptr pInfo)
{
    reinterpret_cast<SJpegSource*>(pInfo->src)->bStartOfFile = 1;
}

// Past the end of the data the library gets an end-of-image marker (with its warning).
void JpegSupplyEnd(j_decompress_ptr pInfo, SJpegSource* pSource)
{
    // No data at all is a fatal error and jumps out of the decode. Data that stops midway only
    // raises a warning, so a cut-off picture can still be loaded.
    if (pSource->bStartOfFile)
        ERREXIT(pInfo, JERR_INPUT_EMPTY);
    WARNMS(pInfo, JWRN_JPEG_EOF);
    pSource->pub.next_input_byte = END_OF_IMAGE;
    pSource->pub.bytes_in_buffer = 2;
}

boolean JpegFillFile(j_decompress_ptr pInfo)
{
    SJpegSource* pSource = reinterpret_cast<SJpegSource*>(pInfo->src);
    size_t nWant = JPEG_FILE_CHUNK;
    if (pSource->lEndOffset >= 0)
    {
        const size_t nEnd = static_cast<size_t>(pSource->lEndOffset);
        // The end is compared with the bytes handed out, so it counts from where reading began,
        // not from the start of the file. With an end of 10000 the reads are 4096, 4096 and 1808
        // bytes, then none, which brings the end marker.
        nWant = pSource->nHanded >= nEnd ? 0 : std::min(nWant, nEnd - pSource->nHanded);
    }
    const size_t nGot = nWant ? std::fread(pSource->pBuffer, 1, nWant, pSource->pFile) : 0;
    if (nGot == 0)
        JpegSupplyEnd(pInfo, pSource);
    else
    {
        pSource->nCount = nGot;
        pSource->nHanded += nGot;
        pSource->pub.next_input_byte = pSource->pBuffer;
        pSource->pub.bytes_in_buffer = nGot;
    }
    pSource->bStartOfFile = 0;
    return TRUE;
}

boolean JpegFillMemory(j_decompress_ptr pInfo)
{
    SJpegSource* pSource = reinterpret_cast<SJpegSource*>(pInfo->src);
    // The whole block is handed over at once, so a second call means the library has run past its
    // end. A null block has size 0 and gets there on the first call.
    if (pSource->nHanded >= pSource->nCount)
        JpegSupplyEnd(pInfo, pSource);
    else
    {
        pSource->pub.next_input_byte = pSource->pBuffer;
        pSource->pub.bytes_in_buffer = pSource->nCount;
        pSource->nHanded = pSource->nCount;
    }
    pSource->bStartOfFile = 0;
    return TRUE;
}

void JpegSkip(j_decompress_ptr pInfo, long lBytes)
{
    SJpegSource* pSource = reinterpret_cast<SJpegSource*>(pInfo->src);
    if (lBytes <= 0)
        return;
    size_t nSkip = static_cast<size_t>(lBytes);
    // To skip 5000 bytes with 1000 in the buffer, 1000 are dropped, a refill brings up to 4096,
    // and the pointer moves 4000 into it.
    while (nSkip > pSource->pub.bytes_in_buffer)
    {
        nSkip -= pSource->pub.bytes_in_buffer;
        (*pSource->pub.fill_input_buffer)(pInfo);
        // Once the data is used up, only the end marker remains: the skip stops there.
        if (pSource->pub.next_input_byte == END_OF_IMAGE)
            return;
    }
    pSource->pub.next_input_byte += nSkip;
    pSource->pub.bytes_in_buffer -= nSkip;
}

void JpegTermSource(j_decompress_ptr) {}

SJpegSource* JpegInstallSource(j_decompress_ptr pInfo)
{
    // The record comes from the library's permanent pool, so jpeg_destroy_decompress frees it and
    // nothing here deletes it.
    if (!pInfo->src)
        pInfo->src = static_cast<jpeg_source_mgr*>(
            (*pInfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(pInfo), JPOOL_PERMANENT, sizeof(SJpegSource)));
    SJpegSource* pSource = reinterpret_cast<SJpegSource*>(pInfo->src);
    pSource->pub.init_source = JpegInitSource;
    pSource->pub.skip_input_data = JpegSkip;
    pSource->pub.resync_to_restart = jpeg_resync_to_restart;
    pSource->pub.term_source = JpegTermSource;
    // An empty buffer makes the library call fill_input_buffer for its first byte.
    pSource->pub.bytes_in_buffer = 0;
    pSource->pub.next_input_byte = nullptr;
    pSource->nHanded = 0;
    pSource->bStartOfFile = 1;
    return pSource;
}

void JpegFileSource(j_decompress_ptr pInfo, FILE* pFile, long lEndOffset)
{
    SJpegSource* pSource = JpegInstallSource(pInfo);
    pSource->pBuffer = static_cast<JOCTET*>(
        (*pInfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(pInfo), JPOOL_PERMANENT, JPEG_FILE_CHUNK + 2));
    pSource->pub.fill_input_buffer = JpegFillFile;
    pSource->pFile = pFile;
    pSource->lEndOffset = lEndOffset;
    pSource->nCount = 0;
}

void JpegMemorySource(j_decompress_ptr pInfo, const void* pData, size_t nSize)
{
    SJpegSource* pSource = JpegInstallSource(pInfo);
    pSource->pub.fill_input_buffer = JpegFillMemory;
    pSource->pFile = nullptr;
    pSource->lEndOffset = -1;
    // The const is cast away only to share the field with the file source; the block is handed on
    // as input and never written.
    pSource->pBuffer = static_cast<JOCTET*>(const_cast<void*>(pData));
    pSource->nCount = pData ? nSize : 0;
}

// Pictures of more scans than this are refused: real progressive files have about ten, and each scan
// of a crafted file can cost a pass over the whole picture.
const int JPEG_MAX_SCANS = 1000;

void JpegProgress(j_common_ptr pInfo)
{
    // The library calls this while it works. ERREXIT ends in JpegErrorExit, so too many scans make
    // JpegDecode return false.
    const j_decompress_ptr pDecompress = reinterpret_cast<j_decompress_ptr>(pInfo);
    if (pDecompress->input_scan_number > JPEG_MAX_SCANS)
        ERREXIT(pInfo, JERR_NOTIMPL);
}

struct SJpegRead
{
    jpeg_decompress_struct info;
    SJpegError error;
    jpeg_progress_mgr progress;
    FILE* pFile;
    long lEndOffset;
    const void* pData;
    size_t nSize;
    // Kept in the record so that ReadJpeg can free it when a jump leaves JpegDecode halfway.
    BYTE* pPixels;
    DWORD dwWidth, dwHeight, dwComponents;
};

// The libjpeg calls; a fatal error of the library jumps back here and fails the read.
bool JpegDecode(SJpegRead* p)
{
    // Set before the first library call, since creating the decompressor can already raise a fatal
    // error.
    if (setjmp(p->error.jump))
        return false;
    // This call clears the info record except for its error handler, so the progress monitor,
    // memory limit and source have to be set after it.
    jpeg_create_decompress(&p->info);
    p->progress.progress_monitor = JpegProgress;
    p->info.progress = &p->progress;
    // The whole-image buffers of progressive pictures stay within the decoders' limit.
    p->info.mem->max_memory_to_use = static_cast<long>(MAX_PICTURE_BYTES);
    if (p->pFile)
        JpegFileSource(&p->info, p->pFile, p->lEndOffset);
    else
        JpegMemorySource(&p->info, p->pData, p->nSize);
    if (jpeg_read_header(&p->info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Checked before jpeg_start_decompress, which may allocate whole-image buffers. Four bytes per
    // pixel are assumed whatever the real component count.
    if (PictureBytes(p->info.image_width, p->info.image_height, 4) == 0)
        return false;
    jpeg_start_decompress(&p->info);
    const DWORD dwWidth = p->info.output_width, dwHeight = p->info.output_height;
    const DWORD dwComponents = p->info.output_components;
    const size_t nBytes = PictureBytes(dwWidth, dwHeight, 4);
    if (dwWidth == 0 || dwHeight == 0 || dwWidth > 0xFFFF || dwHeight > 0xFFFF || nBytes == 0 || dwComponents < 1 ||
        dwComponents > 4)
        return false;
    const size_t nRow = static_cast<size_t>(dwWidth) * dwComponents;
    // A one-row work buffer from the library's image pool, which the library frees.
    JSAMPARRAY pRow = (*p->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&p->info), JPOOL_IMAGE,
                                                   static_cast<JDIMENSION>(nRow), 1);
    // Every row is written before the picture is returned, so the rows need no clearing first.
    p->pPixels = new (std::nothrow) BYTE[nRow * dwHeight];
    if (!p->pPixels)
        return false;
    while (p->info.output_scanline < dwHeight)
    {
        // Read before the call, because jpeg_read_scanlines moves output_scanline on. Row 0 lands
        // in the last buffer row, as in PngDecode.
        const DWORD k = p->info.output_scanline;
        if (jpeg_read_scanlines(&p->info, pRow, 1) != 1)
            return false;
        std::memcpy(p->pPixels + (dwHeight - 1 - k) * nRow, pRow[0], nRow);
    }
    jpeg_finish_decompress(&p->info);
    // The sizes are stored only once every row has been read.
    p->dwWidth = dwWidth;
    p->dwHeight = dwHeight;
    p->dwComponents = dwComponents;
    return true;
}

// ---- PNG writer ----

struct SPngWrite
{
    png_structp pPng;
    png_infop pInfo;
    png_infop pEndInfo;
    FILE* pFile;
    png_bytep* pRows;
};

// Writes 8-bit channels in buffer order: buffer row 0 becomes the first row of the file, without
// the flip the readers make. The row array stays in the record, so SaveToPng frees it even after a
// jump.
bool PngEncode(SPngWrite* p, DWORD dwWidth, DWORD dwHeight, int iColorType, BYTE* pPixels, size_t nRow)
{
    if (setjmp(png_jmpbuf(p->pPng)))
        return false;
    png_init_io(p->pPng, p->pFile);
    png_set_IHDR(p->pPng, p->pInfo, dwWidth, dwHeight, 8, iColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p->pPng, p->pInfo);
    p->pRows = new (std::nothrow) png_bytep[dwHeight];
    if (!p->pRows)
        return false;
    for (DWORD y = 0; y < dwHeight; ++y)
        p->pRows[y] = pPixels + y * nRow;
    png_write_image(p->pPng, p->pRows);
    png_write_end(p->pPng, p->pEndInfo);
    return true;
}
} // namespace

C3DTextureRaw::C3DTextureRaw(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_byDepth(0), m_wWidth(0), m_wHeight(0), m_pPixels(nullptr), m_bOwnsPixels(false)
{
}

// Does not free the pixels, so an owner must call Release before deleting the object.
C3DTextureRaw::~C3DTextureRaw() = default;

HRESULT C3DTextureRaw::Init()
{
    return 0;
}

// Frees the buffer only when it is owned; a borrowed one is just forgotten. Size and depth keep
// their values.
HRESULT C3DTextureRaw::Release()
{
    if (m_pPixels && m_bOwnsPixels)
        delete[] m_pPixels;
    m_pPixels = nullptr;
    m_bOwnsPixels = false;
    return 0;
}

HRESULT C3DTextureRaw::InitCopy(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels)
{
    m_wWidth = wWidth;
    m_wHeight = wHeight;
    m_byDepth = byDepth;
    const size_t nBytes = static_cast<size_t>(wWidth) * wHeight * (byDepth / 8);
    // At least one byte is allocated, so an empty picture still has a pointer that is not null.
    BYTE* pCopy = new (std::nothrow) BYTE[nBytes ? nBytes : 1];
    if (!pCopy)
        return RESULT_FAILED;
    if (nBytes && pPixels)
        std::memcpy(pCopy, pPixels, nBytes);
    // Released only after the copy is made, so pPixels may be this object's own buffer.
    Release();
    m_pPixels = pCopy;
    m_bOwnsPixels = true;
    return 0;
}

// Borrows the caller's buffer, which must outlive its use here; Release will not free it.
HRESULT C3DTextureRaw::InitFromPointer(WORD wWidth, WORD wHeight, BYTE byDepth, BYTE* pPixels)
{
    Release();
    m_wWidth = wWidth;
    m_wHeight = wHeight;
    m_byDepth = byDepth;
    m_pPixels = pPixels;
    m_bOwnsPixels = false;
    return 0;
}

// The readers, over a bounded source; each fills the picture or fails.
namespace
{
struct SPicture
{
    // Made with new[] by a reader and passed on to FinishDecode, which gives it to the image.
    BYTE* pPixels;
    DWORD dwWidth, dwHeight, dwDepth;
};

HRESULT ReadTga(SByteSource* pSource, SPicture* pOut)
{
    BYTE header[12], info[6];
    if (!pSource->Read(header, sizeof(header)))
        return RESULT_FAILED;
    // All twelve bytes must match one of the two accepted headers, so any other variant is
    // refused.
    const bool bRaw = std::memcmp(header, TGA_HEADER_RAW, 12) == 0;
    const bool bRle = std::memcmp(header, TGA_HEADER_RLE, 12) == 0;
    if ((!bRaw && !bRle) || !pSource->Read(info, sizeof(info)))
        return RESULT_FAILED;
    // The sides are stored low byte first: the bytes 0 and 1 mean 256.
    const DWORD dwWidth = info[0] | (info[1] << 8), dwHeight = info[2] | (info[3] << 8), dwDepth = info[4];
    if (dwWidth == 0 || dwHeight == 0 || (dwDepth != 24 && dwDepth != 32))
        return RESULT_FAILED;
    const DWORD dwPixelBytes = dwDepth / 8;
    const size_t nPixels = static_cast<size_t>(dwWidth) * dwHeight;
    // Run-length data can claim far more pixels than it holds bytes: the same limit as the other decoders.
    const size_t nBytes = PictureBytes(dwWidth, dwHeight, dwPixelBytes);
    if (nBytes == 0)
        return RESULT_FAILED;
    // What the data left can hold: all of it raw, or 128 pixels per run packet.
    const size_t nMost = bRaw ? pSource->nLeft : pSource->nLeft / (1 + dwPixelBytes) * 128;
    // Raw data is compared in bytes, run-length data in pixels, to match the unit of nMost.
    if ((bRaw ? nBytes : nPixels) > nMost)
        return RESULT_FAILED;
    BYTE* pPixels = new (std::nothrow) BYTE[nBytes];
    if (!pPixels)
        return RESULT_FAILED;
    bool bOk = true;
    if (bRaw)
    {
        bOk = pSource->Read(pPixels, nBytes);
        for (size_t i = 0; bOk && i < nPixels; ++i)
            SwapRedBlue(pPixels + i * dwPixelBytes);
    }
    else
    {
        size_t nDone = 0;
        while (bOk && nDone < nPixels)
        {
            BYTE byPacket;
            if (!pSource->Read(&byPacket, 1))
            {
                bOk = false;
                break;
            }
            const bool bRun = byPacket >= 0x80;
            // Both packet kinds hold 1 to 128 pixels: 0x80 is a run of 1 and 0xFF a run of 128,
            // while 0x00 is one literal pixel and 0x7F is 128 of them.
            const size_t nCount = bRun ? byPacket - 127 : byPacket + 1;
            // A packet that would run past the picture fails the load instead of being cut, which
            // keeps the writes below inside the buffer.
            if (nDone + nCount > nPixels)
            {
                bOk = false;
                break;
            }
            BYTE* pAt = pPixels + nDone * dwPixelBytes;
            if (bRun)
            {
                bOk = pSource->Read(pAt, dwPixelBytes);
                // Swapped before it is repeated, so the copies need no swap of their own.
                SwapRedBlue(pAt);
                for (size_t i = 1; bOk && i < nCount; ++i)
                    std::memcpy(pAt + i * dwPixelBytes, pAt, dwPixelBytes);
            }
            else
                for (size_t i = 0; bOk && i < nCount; ++i)
                {
                    bOk = pSource->Read(pAt + i * dwPixelBytes, dwPixelBytes);
                    SwapRedBlue(pAt + i * dwPixelBytes);
                }
            nDone += nCount;
        }
    }
    if (!bOk)
    {
        delete[] pPixels;
        return RESULT_FAILED;
    }
    *pOut = SPicture{pPixels, dwWidth, dwHeight, dwDepth};
    return 0;
}

HRESULT ReadPng(SByteSource* pSource, SPicture* pOut)
{
    BYTE bySignature;
    if (!pSource->Read(&bySignature, 1) || png_sig_cmp(&bySignature, 0, 1) != 0)
        return RESULT_FAILED;
    // Zeroed, so the deletes below are harmless when decoding stops before a buffer is made.
    SPngRead read = {};
    read.pSource = pSource;
    read.pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!read.pPng)
        return RESULT_FAILED;
    read.pInfo = png_create_info_struct(read.pPng);
    const bool bOk = read.pInfo && PngDecode(&read);
    // The row pointers are freed in either case, but the pixels only on failure, since on success
    // they pass to pOut.
    png_destroy_read_struct(&read.pPng, read.pInfo ? &read.pInfo : nullptr, nullptr);
    delete[] read.pRows;
    if (!bOk)
    {
        delete[] read.pPixels;
        return RESULT_FAILED;
    }
    *pOut = SPicture{read.pPixels, read.dwWidth, read.dwHeight, 8 * read.dwChannels};
    return 0;
}

HRESULT ReadJpeg(FILE* pFile, long lEndOffset, const void* pData, size_t nSize, SPicture* pOut)
{
    // The value-initialised record has null pointers, so the clean-up below works even if the
    // library fails before it has set up its memory manager.
    SJpegRead* p = new (std::nothrow) SJpegRead();
    if (!p)
        return RESULT_FAILED;
    p->info.err = jpeg_std_error(&p->error.pub);
    // Set after jpeg_std_error, which installs a default handler that would end the program.
    p->error.pub.error_exit = JpegErrorExit;
    p->pFile = pFile;
    p->lEndOffset = lEndOffset;
    p->pData = pData;
    p->nSize = nSize;
    const bool bOk = JpegDecode(p);
    jpeg_destroy_decompress(&p->info);
    HRESULT hr = RESULT_FAILED;
    if (bOk)
    {
        *pOut = SPicture{p->pPixels, p->dwWidth, p->dwHeight, 8 * p->dwComponents};
        hr = 0;
    }
    else
        delete[] p->pPixels;
    delete p;
    return hr;
}

HRESULT ReadRaw(SByteSource* pSource, SPicture* pOut)
{
    // Exactly 256 x 256 x 3 bytes must be left. The rows and channels are taken as stored, with no
    // flip or swap.
    if (pSource->nLeft != RAW_PICTURE_BYTES)
        return RESULT_FAILED;
    BYTE* pPixels = new (std::nothrow) BYTE[RAW_PICTURE_BYTES];
    if (!pPixels)
        return RESULT_FAILED;
    if (!pSource->Read(pPixels, RAW_PICTURE_BYTES))
    {
        delete[] pPixels;
        return RESULT_FAILED;
    }
    *pOut = SPicture{pPixels, 256, 256, 24};
    return 0;
}

// Runs the reader of the kind: the file (with its size) when given, else the memory block.
HRESULT ReadPicture(EImageKind eKind, FILE* pFile, const void* pData, size_t nSize, SPicture* pOut)
{
    SByteSource source = pFile ? FileSource(pFile, nSize) : MemorySource(pData, nSize);
    switch (eKind)
    {
    case IMAGE_TGA:
        return ReadTga(&source, pOut);
    case IMAGE_PNG:
        return ReadPng(&source, pOut);
    case IMAGE_JPEG:
        // The JPEG reader has its own data source, so it gets the file or block directly. The size
        // acts as the end for a file; -1 means the block's own size limits it.
        return ReadJpeg(pFile, pFile ? static_cast<long>(nSize) : -1, pData, nSize, pOut);
    case IMAGE_RAW:
        return ReadRaw(&source, pOut);
    default:
        return RESULT_FAILED;
    }
}
} // namespace

// Shared tail of the three decode operations: keep the picture, check the power-of-two rule, fit.
static HRESULT FinishDecode(C3DTextureRaw* pImage, HRESULT hr, const SPicture& picture, const WCHAR* pszName)
{
    // On failure the reader has freed its own buffer, so nothing is lost here.
    if (hr < 0)
        return hr;
    pImage->Release();
    pImage->m_pPixels = picture.pPixels;
    pImage->m_bOwnsPixels = true;
    // The casts lose nothing: the readers refuse sides above 0xFFFF, and the depth is at most 32.
    pImage->m_wWidth = static_cast<WORD>(picture.dwWidth);
    pImage->m_wHeight = static_cast<WORD>(picture.dwHeight);
    pImage->m_byDepth = static_cast<BYTE>(picture.dwDepth);
    SSharedInfos* pInfos = pImage->m_pSharedInfos;
    // A refused picture stays in the image and is freed by its Release.
    if (pInfos && pInfos->m_bTexturePowerOfTwo && (!IsPowerOfTwo(pImage->m_wWidth) || !IsPowerOfTwo(pImage->m_wHeight)))
    {
        pInfos->m_dwLastError = ERROR_NOT_POWER_OF_TWO;
        return RESULT_FAILED;
    }
    pImage->FitToDevice(pszName);
    return hr;
}

HRESULT C3DTextureRaw::DecodeFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName)
{
    const HRESULT hr = DecodeBytes(pData, dwSize, pszName);
    // Noted after the attempt, whether it succeeded or not.
    LayerNoteDecodedPicture("memory", pszName);
    return hr;
}

HRESULT C3DTextureRaw::DecodeBytes(const void* pData, DWORD dwSize, const WCHAR* pszName)
{
    const EImageKind eKind = KindFromName(pszName);
    if (eKind == IMAGE_NONE)
        return RESULT_FAILED;
    SPicture picture = {};
    const HRESULT hr = ReadPicture(eKind, nullptr, pData, dwSize, &picture);
    return FinishDecode(this, hr, picture, pszName);
}

namespace
{
DWORD ReadBigEndian32(const BYTE* p)
{
    // The bytes 0, 0, 1, 0 give 256. The casts keep a high first byte from being shifted into the
    // sign of an int.
    return (DWORD)p[0] << 24 | (DWORD)p[1] << 16 | (DWORD)p[2] << 8 | p[3];
}
} // namespace

bool C3DTextureRaw::IsPngName(const WCHAR* pszName)
{
    return KindFromName(pszName) == IMAGE_PNG;
}

// Tells from the header and leading chunks the size and depth that a full decode would give. False
// means the answer is left to the decoder, not that the picture is bad, and the outputs are then
// untouched.
bool C3DTextureRaw::PredictPng(const SSharedInfos* pSharedInfos, const BYTE* pData, size_t nSize, WORD* pwWidth,
                               WORD* pwHeight, BYTE* pbyDepth)
{
    // The 33 bytes needed are 8 of signature, 4 of length, 4 of chunk type, 13 of data and 4 of
    // checksum.
    static const BYTE s_abSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The signature, then IHDR: length 13, width, height, bit depth, colour type, compression, filter, interlace.
    if (!pData || nSize < 33 || std::memcmp(pData, s_abSignature, 8) != 0 || ReadBigEndian32(pData + 8) != 13 ||
        std::memcmp(pData + 12, "IHDR", 4) != 0)
        return false;
    const DWORD dwWidth = ReadBigEndian32(pData + 16), dwHeight = ReadBigEndian32(pData + 20);
    const BYTE byBits = pData[24], byType = pData[25];
    // The same side limits as in PngDecode; compression and filter method must be 0, and interlace
    // 0 or 1.
    if (dwWidth == 0 || dwHeight == 0 || dwWidth > 0xFFFF || dwHeight > 0xFFFF || pData[26] != 0 || pData[27] != 0 ||
        pData[28] > 1)
        return false;
    // Zero stands for a bit depth that the colour type does not allow.
    DWORD dwChannels = 0;
    switch (byType)
    {
    case PNG_COLOR_TYPE_GRAY:
        dwChannels = (byBits == 1 || byBits == 2 || byBits == 4 || byBits == 8 || byBits == 16) ? 1 : 0;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        // Three, because PngDecode turns palette colours into RGB.
        dwChannels = (byBits == 1 || byBits == 2 || byBits == 4 || byBits == 8) ? 3 : 0;
        break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        // Sixteen bits count like eight, since PngDecode drops the low bytes.
        dwChannels = (byBits == 8 || byBits == 16) ? (byType == PNG_COLOR_TYPE_RGB          ? 3
                                                      : byType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                                            : 4)
                                                   : 0;
        break;
    default:
        break;
    }
    if (dwChannels == 0)
        return false;
    // A transparency chunk before the image data adds an alpha channel; one in a picture that has alpha already is
    // left to the decoder to judge.
    for (size_t nAt = 33; nAt + 8 <= nSize;)
    {
        // The walk starts at 33, the first chunk after IHDR, and each step needs the 8 bytes of
        // length and type.
        const DWORD dwLength = ReadBigEndian32(pData + nAt);
        const BYTE* pType = pData + nAt + 4;
        if (std::memcmp(pType, "IDAT", 4) == 0)
            break;
        if (std::memcmp(pType, "tRNS", 4) == 0)
        {
            if (dwChannels == 2 || dwChannels == 4)
                return false;
            // Grey goes from 1 channel to 2, and RGB or palette from 3 to 4.
            ++dwChannels;
            break;
        }
        // Compared by subtraction, so a huge length cannot wrap the sum; the data and its 4-byte
        // checksum must both fit.
        if (dwLength > nSize - nAt - 8 || nSize - nAt - 8 - dwLength < 4)
            return false;
        // Twelve covers length, type and checksum: a chunk with 9 data bytes at 33 is followed by
        // one at 54.
        nAt += 12 + (size_t)dwLength;
    }
    // Pictures the power-of-two rule refuses, or that the fit to the device would reduce, are left to the
    // decoder, which reports or reduces them.
    if (pSharedInfos)
    {
        if (pSharedInfos->m_bTexturePowerOfTwo && (!IsPowerOfTwo(dwWidth) || !IsPowerOfTwo(dwHeight)))
            return false;
        const DWORD dwMaxWidth = pSharedInfos->m_dwMaxTextureWidth, dwMaxHeight = pSharedInfos->m_dwMaxTextureHeight;
        // Mirrors the conditions of FitToDevice, which leaves a picture alone unless its sides and
        // both limits are powers of two. Any size shift is passed on, even where a tiny side could
        // not shrink.
        if (IsPowerOfTwo(dwMaxWidth) && IsPowerOfTwo(dwMaxHeight) && IsPowerOfTwo(dwWidth) && IsPowerOfTwo(dwHeight) &&
            (pSharedInfos->m_byTextureSizeShift != 0 || dwWidth > dwMaxWidth || dwHeight > dwMaxHeight))
            return false;
    }
    *pwWidth = (WORD)dwWidth;
    *pwHeight = (WORD)dwHeight;
    *pbyDepth = (BYTE)(8 * dwChannels);
    return true;
}

HRESULT C3DTextureRaw::DecodeFromPacker(SPackerFile* pPacker)
{
    if (!pPacker || !pPacker->pFile)
        return RESULT_FAILED;
    const EImageKind eKind = KindFromName(pPacker->szEntryName);
    if (eKind == IMAGE_NONE)
        return RESULT_FAILED;
    SPicture picture = {};
    // The reader gets the open file at its current position, and the bytes left bound what it may
    // read.
    const HRESULT hr = ReadPicture(eKind, pPacker->pFile, nullptr, GetPackerBytesLeft(pPacker), &picture);
    LayerNoteDecodedPicture("pack", pPacker->szEntryName);
    return FinishDecode(this, hr, picture, pPacker->szEntryName);
}

HRESULT C3DTextureRaw::DecodeFromFile(const WCHAR* pszPath)
{
    const EImageKind eKind = KindFromName(pszPath);
    if (eKind == IMAGE_NONE)
        return RESULT_FAILED;
    // Opened only after the extension is known, so an unsupported name fails without setting the
    // error code.
    FILE* pFile = _wfopen(pszPath, u"rb");
    if (!pFile)
    {
        if (m_pSharedInfos)
            m_pSharedInfos->m_dwLastError = ERROR_FILE_NOT_FOUND_CODE;
        return RESULT_FAILED;
    }
    // Stays -1 when the length cannot be found, and then nothing is read.
    long lLength = -1;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        lLength = std::ftell(pFile);
    std::fseek(pFile, 0, SEEK_SET);
    SPicture picture = {};
    HRESULT hr = RESULT_FAILED;
    if (lLength >= 0)
        hr = ReadPicture(eKind, pFile, nullptr, static_cast<size_t>(lLength), &picture);
    std::fclose(pFile);
    LayerNoteDecodedPicture("file", pszPath);
    return FinishDecode(this, hr, picture, pszPath);
}

// Shrinks the picture by averaging whole blocks of pixels, first by the size shift and then down
// to the device's limits. It never enlarges, and a picture that already fits returns early.
void C3DTextureRaw::FitToDevice(const WCHAR* pszName)
{
    if (!m_pSharedInfos || !m_pPixels)
        return;
    const DWORD dwMaxWidth = m_pSharedInfos->m_dwMaxTextureWidth, dwMaxHeight = m_pSharedInfos->m_dwMaxTextureHeight;
    // Powers of two make each block factor exact, so the blocks cover the source without passing
    // its edge.
    if (!IsPowerOfTwo(dwMaxWidth) || !IsPowerOfTwo(dwMaxHeight) || !IsPowerOfTwo(m_wWidth) || !IsPowerOfTwo(m_wHeight))
        return;
    const BYTE byShift = m_pSharedInfos->m_byTextureSizeShift;
    // A 16-bit side shifted by 16 or more is 0 anyway, and a shift of 32 or more would be
    // undefined.
    DWORD dwTargetWidth = byShift >= 16 ? 0 : m_wWidth >> byShift;
    DWORD dwTargetHeight = byShift >= 16 ? 0 : m_wHeight >> byShift;
    // A side of 1024 with shift 1 becomes 512, and a limit of 256 makes it 256, with a factor of
    // 4. A side shifted down to 0 is raised to 1.
    dwTargetWidth = std::max<DWORD>(1, std::min(dwTargetWidth, dwMaxWidth));
    dwTargetHeight = std::max<DWORD>(1, std::min(dwTargetHeight, dwMaxHeight));
    const DWORD fx = (m_wWidth + dwTargetWidth - 1) / dwTargetWidth;
    const DWORD fy = (m_wHeight + dwTargetHeight - 1) / dwTargetHeight;
    if (fx == 1 && fy == 1)
        return;
    WriteLog(m_pSharedInfos->m_szLogPath, 0, u"# C3DTextureRaw resized texture from %dx%d to %dx%d : \"%s\"\n",
             m_wWidth, m_wHeight, dwTargetWidth, dwTargetHeight, pszName ? pszName : u"N/A texture name");
    const DWORD dwChannels = m_byDepth / 8;
    if (dwChannels == 0)
        return;
    BYTE* pTarget = new (std::nothrow) BYTE[static_cast<size_t>(dwTargetWidth) * dwTargetHeight * dwChannels];
    // Without memory for the smaller picture the original one is kept.
    if (!pTarget)
        return;
    const size_t nSourceRow = static_cast<size_t>(m_wWidth) * dwChannels;
    for (DWORD y = 0; y < dwTargetHeight; ++y)
        for (DWORD x = 0; x < dwTargetWidth; ++x)
            for (DWORD c = 0; c < dwChannels; ++c)
            {
                DWORD dwSum = 0;
                for (DWORD j = 0; j < fy; ++j)
                    for (DWORD i = 0; i < fx; ++i)
                        dwSum += m_pPixels[(y * fy + j) * nSourceRow + (x * fx + i) * dwChannels + c];
                // Each channel is averaged alone and rounded down: 10, 20, 30 and 41 sum to 101
                // and give 25.
                pTarget[(static_cast<size_t>(y) * dwTargetWidth + x) * dwChannels + c] =
                    static_cast<BYTE>(dwSum / (fx * fy));
            }
    // The source is released only now, because the loops above read from it.
    Release();
    m_pPixels = pTarget;
    m_bOwnsPixels = true;
    m_wWidth = static_cast<WORD>(dwTargetWidth);
    m_wHeight = static_cast<WORD>(dwTargetHeight);
}

// The checks on name, depth and pixels come before the file is opened, because opening for writing
// empties a file already there.
HRESULT C3DTextureRaw::SaveToPng(const WCHAR* pszPath)
{
    if (!Contains(pszPath, ".png") && !Contains(pszPath, ".PNG"))
        return RESULT_FAILED;
    int iColorType;
    switch (m_byDepth)
    {
    case 8:
        iColorType = PNG_COLOR_TYPE_GRAY;
        break;
    case 16:
        iColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        break;
    case 24:
        iColorType = PNG_COLOR_TYPE_RGB;
        break;
    case 32:
        iColorType = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    default:
        return RESULT_FAILED; // no PNG colour type for this depth
    }
    if (!m_pPixels || m_wWidth == 0 || m_wHeight == 0)
        return RESULT_FAILED;
    // Zeroed, so the clean-up can tell which parts were made.
    SPngWrite write = {};
    write.pFile = _wfopen(pszPath, u"wb");
    if (!write.pFile)
    {
        if (m_pSharedInfos)
            m_pSharedInfos->m_dwLastError = ERROR_FILE_NOT_FOUND_CODE;
        return RESULT_FAILED;
    }
    bool bOk = false;
    write.pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (write.pPng)
    {
        write.pInfo = png_create_info_struct(write.pPng);
        write.pEndInfo = png_create_info_struct(write.pPng);
        if (write.pInfo && write.pEndInfo)
            bOk = PngEncode(&write, m_wWidth, m_wHeight, iColorType, m_pPixels,
                            static_cast<size_t>(m_wWidth) * (m_byDepth / 8));
        if (write.pEndInfo)
            png_destroy_info_struct(write.pPng, &write.pEndInfo);
        png_destroy_write_struct(&write.pPng, write.pInfo ? &write.pInfo : nullptr);
    }
    // Freed here because PngEncode may have left by a jump.
    delete[] write.pRows;
    // Closing writes out buffered data and can fail by itself, so success needs both results.
    // After a failure the partial file stays on disk.
    const bool bClosed = std::fclose(write.pFile) == 0;
    return bOk && bClosed ? 0 : RESULT_FAILED;
}
