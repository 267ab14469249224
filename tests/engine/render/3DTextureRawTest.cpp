// Tests of the picture decoders (TGA, PNG, JPEG, ".raw"), device fitting and the PNG writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/PackerFile.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"

using fixtures::SPngSpec;
using fixtures::STgaSpec;
using Bytes = std::vector<uint8_t>;

namespace
{
// One decoded pixel's channels, as the decoder should give them (x from the left, y from the top).
using PixelFn = std::function<std::vector<int>(uint32_t x, uint32_t y)>;

// Gives a test its own shared settings block and its own scratch folder. The three From helpers
// hand the same encoded bytes to a decoder as a memory block, as a file and as a pack entry, so a
// test can loop over the routes and expect the same picture. ExpectPicture then compares the
// buffer with a function of the pixel position, which spares the tests from knowing the row order
// of the buffer.
class TextureRawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pInfos = std::make_unique<SSharedInfos>();
        // The process id and the test name together keep test processes that run at the same time
        // out of each other's folders, since the helpers reuse fixed file names such as pack.bin.
        m_dir =
            std::filesystem::temp_directory_path() / ("brannoc_texraw_" + std::to_string(getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Path(const std::string& name) { return (m_dir / name).string(); }
    // The decoders take UTF-16 paths, while stdio and the fixture writers take the narrow form
    // from Path.
    std::u16string WPath(const std::string& name) { return Utf8ToUtf16(Path(name)); }

    // Decodes from a memory block; the image is released by the caller through Check or Release.
    HRESULT FromAddress(C3DTextureRaw* pImage, const Bytes& data, const char16_t* pszName)
    {
        // data() of an empty vector may or may not be null, so the empty case passes an explicit
        // null with size 0 and is the same on each run.
        return pImage->DecodeFromAddress(data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()),
                                         pszName);
    }

    // The bytes go to disk under the given name first, and the extension in that name decides
    // which reader runs. Tests call this repeatedly with one name, so the write has to replace the
    // former contents.
    HRESULT FromFile(C3DTextureRaw* pImage, const Bytes& data, const std::string& name)
    {
        EXPECT_TRUE(fixtures::WriteFileBytes(Path(name).c_str(), data));
        return pImage->DecodeFromFile(WPath(name).c_str());
    }

    // A pack-like file: other bytes, the entry, more bytes; the handle positioned at the entry's data.
    HRESULT FromPacker(C3DTextureRaw* pImage, const Bytes& data, const char16_t* pszEntryName,
                       const Bytes& after = Bytes(300, 0x5A))
    {
        // The 37 filler bytes put the entry away from offset 0. A reader that seeks to the start
        // of the file, or treats an entry offset as a file offset, meets 0xA5 instead of the
        // picture's header. The bytes after the entry do the same for a reader that runs past its
        // end.
        Bytes file(37, 0xA5);
        file.insert(file.end(), data.begin(), data.end());
        file.insert(file.end(), after.begin(), after.end());
        EXPECT_TRUE(fixtures::WriteFileBytes(Path("pack.bin").c_str(), file));
        SPackerFile packer = {};
        packer.pFile = std::fopen(Path("pack.bin").c_str(), "rb");
        // The handle is moved to the entry as well as described by iEntryOffset below, because the
        // decode is called with the handle already standing at the first data byte.
        std::fseek(packer.pFile, 37, SEEK_SET);
        packer.iEntryOffset = 37;
        packer.dwEntrySize = static_cast<DWORD>(data.size());
        std::u16string name = pszEntryName;
        // copy() writes no terminator. The zeroed structure supplies it, and the limit of MAX_PATH
        // - 1 keeps the last element zero even for a name that is too long.
        name.copy(packer.szEntryName, MAX_PATH - 1);
        const HRESULT hr = pImage->DecodeFromPacker(&packer);
        // The handle belongs to this helper and is closed here whether the decode worked or not,
        // so a decoder that closed it too would close it twice.
        std::fclose(packer.pFile);
        return hr;
    }

    // Keeps the largest channel difference of the whole picture and checks it once at the end, so
    // a bad picture gives one failure rather than one per pixel. The size and depth asserts come
    // first because the loop indexes the buffer with the expected size. A failed assert leaves
    // just this helper, and the caller still reaches its Release.
    static void ExpectPicture(C3DTextureRaw* pImage, int iDepth, uint32_t dwWidth, uint32_t dwHeight,
                              const PixelFn& expected, int iTolerance, const std::string& what)
    {
        ASSERT_NE(nullptr, pImage->m_pPixels) << what;
        ASSERT_EQ(iDepth, pImage->m_byDepth) << what;
        ASSERT_EQ(dwWidth, pImage->m_wWidth) << what;
        ASSERT_EQ(dwHeight, pImage->m_wHeight) << what;
        // Whole bytes per pixel: 32 bits give 4 channels, 24 give 3, 16 give 2 (grey and alpha)
        // and 8 give 1.
        const uint32_t dwChannels = iDepth / 8;
        int iWorst = 0;
        for (uint32_t y = 0; y < dwHeight; ++y)
            for (uint32_t x = 0; x < dwWidth; ++x)
            {
                // Rows are bottom-up: picture row y is buffer row height - 1 - y.
                const BYTE* p = pImage->m_pPixels + ((dwHeight - 1 - y) * dwWidth + x) * dwChannels;
                const std::vector<int> want = expected(x, y);
                // An empty expectation skips the pixel.
                for (uint32_t c = 0; c < dwChannels && !want.empty(); ++c)
                    iWorst = std::max(iWorst, std::abs(want[c] - p[c]));
            }
        // The PNG and TGA tests pass a tolerance of 0 because those formats are lossless; the JPEG
        // tests pass 8.
        EXPECT_LE(iWorst, iTolerance) << what;
    }

    // Images keep working with this block through the raw pointer they are built with, so it must
    // outlive them. Tests write device limits into it and read the last error code from it.
    std::unique_ptr<SSharedInfos> m_pInfos;
    std::filesystem::path m_dir;
};

// ---- PNG cases ----

struct SPngCase
{
    // Goes into the failure messages and, in the truncation test, also becomes the file name.
    const char* pszWhat;
    SPngSpec spec;
    // Bits per pixel after decoding, which may differ from the file's own: a 4-bit palette picture
    // decodes to 24, a 1-bit grey one to 8.
    int iDepth;
    PixelFn expected;
};

// Builds unfiltered row data for the PNG writer, top row first. The function may return more bytes
// than a pixel needs and the surplus is dropped, which lets one RGBA generator serve the RGB cases
// too; returning fewer than nBytesPerPixel would read past the vector. Pixels smaller than a byte
// cannot be built this way, so those cases list their packed bytes.
Bytes Rows(uint32_t w, uint32_t h, size_t nBytesPerPixel,
           const std::function<std::vector<uint8_t>(uint32_t, uint32_t)>& fn)
{
    Bytes rows;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const auto v = fn(x, y);
            rows.insert(rows.end(), v.begin(), v.begin() + nBytesPerPixel);
        }
    return rows;
}

// Three tests share this list: full decoding, prediction from the header and truncation. A case
// added here is run by all of them, so its expectation must hold for the memory, file and pack
// routes alike.
std::vector<SPngCase> PngCases()
{
    std::vector<SPngCase> cases;
    // Red depends on x, green on y and blue on both, so mirrored, flipped or swapped output shows
    // up. The largest use is 9 x 9, where green reaches 20 * 8 + 2 = 162 and still fits a byte.
    auto rgba = [](uint32_t x, uint32_t y) {
        return std::vector<uint8_t>{uint8_t(10 * x + 1), uint8_t(20 * y + 2), uint8_t(30 + x + y), uint8_t(200 - x)};
    };
    cases.push_back({"RGBA 8",
                     {3, 2, PNG_COLOR_TYPE_RGBA, 8, false, Rows(3, 2, 4, rgba), {}, {}},
                     32,
                     [=](uint32_t x, uint32_t y)
                     {
                         auto v = rgba(x, y);
                         return std::vector<int>(v.begin(), v.end());
                     }});
    cases.push_back({"RGB 8",
                     {3, 2, PNG_COLOR_TYPE_RGB, 8, false, Rows(3, 2, 3, rgba), {}, {}},
                     24,
                     [=](uint32_t x, uint32_t y)
                     {
                         auto v = rgba(x, y);
                         return std::vector<int>(v.begin(), v.end());
                     }});
    // 16-bit channels keep their high byte.
    auto rgb16 = [](uint32_t x, uint32_t y)
    { return std::vector<uint8_t>{uint8_t(x * 50), 0x7F, uint8_t(y * 90), 0xFF, 0x12, 0x34}; };
    cases.push_back({"RGB 16",
                     {3, 2, PNG_COLOR_TYPE_RGB, 16, false, Rows(3, 2, 6, rgb16), {}, {}},
                     24,
                     [=](uint32_t x, uint32_t y) {
                         // At (1, 1) the file holds 50 7F, 90 FF and 12 34, the first of each pair
                         // being the high byte. The result must be 50, 90 and 0x12: the low 0xFF
                         // does not round 90 up to 91.
                         return std::vector<int>{int(x * 50), int(y * 90), 0x12};
                     }});
    cases.push_back({"grey-alpha 16",
                     {2,
                      2,
                      PNG_COLOR_TYPE_GRAY_ALPHA,
                      16,
                      false,
                      Rows(2, 2, 4,
                           [](uint32_t x, uint32_t y) {
                               return std::vector<uint8_t>{uint8_t(100 + x), 1, uint8_t(y * 200), 2};
                           }),
                      {},
                      {}},
                     16,
                     [](uint32_t x, uint32_t y) {
                         // Two 16-bit samples shrink to two bytes, grey first and alpha second,
                         // which gives the depth of 16.
                         return std::vector<int>{int(100 + x), int(y * 200)};
                     }});
    cases.push_back({"grey-alpha 8",
                     {2,
                      3,
                      PNG_COLOR_TYPE_GRAY_ALPHA,
                      8,
                      false,
                      Rows(2, 3, 2,
                           [](uint32_t x, uint32_t y) {
                               return std::vector<uint8_t>{uint8_t(x + 3 * y), uint8_t(255 - y)};
                           }),
                      {},
                      {}},
                     16,
                     [](uint32_t x, uint32_t y) {
                         return std::vector<int>{int(x + 3 * y), int(255 - y)};
                     }});
    cases.push_back({"grey 8",
                     {4,
                      2,
                      PNG_COLOR_TYPE_GRAY,
                      8,
                      false,
                      Rows(4, 2, 1, [](uint32_t x, uint32_t y) { return std::vector<uint8_t>{uint8_t(60 * x + y)}; }),
                      {},
                      {}},
                     8,
                     [](uint32_t x, uint32_t y) { return std::vector<int>{int(60 * x + y)}; }});
    // 1-bit grey: 10 pixels a row, packed in two bytes; 1 becomes 255.
    cases.push_back({"grey 1-bit",
                     {10, 2, PNG_COLOR_TYPE_GRAY, 1, false, {0xA5, 0x40, 0x0F, 0xC0}, {}, {}},
                     8,
                     [](uint32_t x, uint32_t y)
                     {
                         const uint8_t row[2][2] = {{0xA5, 0x40}, {0x0F, 0xC0}};
                         // The leftmost pixel sits in the highest bit. Row 0 starts with 0xA5,
                         // binary 10100101, so x = 0 gives 255 and x = 1 gives 0. Pixel 9 comes
                         // from bit 6 of 0x40 and gives 255; the six bits after it are padding.
                         return std::vector<int>{(row[y][x / 8] >> (7 - x % 8)) & 1 ? 255 : 0};
                     }});
    // 2-bit grey: 0..3 scale to 0, 85, 170, 255.
    cases.push_back({"grey 2-bit", {4, 1, PNG_COLOR_TYPE_GRAY, 2, false, {0x1B}, {}, {}}, 8, [](uint32_t x, uint32_t) {
                         // 0x1B is binary 00 01 10 11, so pixel x holds the value x and the scaled
                         // grey is simply x * 85.
                         return std::vector<int>{int(x * 85)};
                     }});
    // A grey key becomes alpha 0 on that grey, 255 elsewhere.
    cases.push_back({"grey 8 with transparency",
                     {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {5, 6, 5}, {}, {0, 5}},
                     16,
                     [](uint32_t x, uint32_t) {
                         // For a grey picture the last field of the spec is one two-byte sample,
                         // high byte first, so {0, 5} names grey 5. Pixels 0 and 2 match it and
                         // get alpha 0; pixel 1 holds 6 and stays opaque.
                         return std::vector<int>{x == 1 ? 6 : 5, x == 1 ? 255 : 0};
                     }});
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Palette with transparency: index alphas 0 and 128, the third entry opaque.
    cases.push_back({"palette 8 with transparency",
                     {3, 2, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2, 2, 1, 0}, palette, {0, 128}},
                     32,
                     [=](uint32_t x, uint32_t y)
                     {
                         // The second row lists the indices of the first in reverse, so (0, 1)
                         // uses index 2, which is blue and opaque.
                         const uint32_t i = y == 0 ? x : 2 - x;
                         // In a palette picture the transparency bytes are alphas by index, and
                         // the list may be shorter than the palette. Index 2 has no byte here and
                         // takes 255.
                         const int alpha[3] = {0, 128, 255};
                         return std::vector<int>{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], alpha[i]};
                     }});
    // 4-bit palette without transparency becomes RGB.
    cases.push_back({"palette 4-bit",
                     {3, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {0x21, 0x00}, palette, {}},
                     24,
                     [=](uint32_t x, uint32_t)
                     {
                         // The high half of a byte is the left pixel: 0x21 gives indices 2 and 1,
                         // and the high half of 0x00 gives 0. The last four bits pad the row.
                         const uint32_t i = x == 0 ? 2 : x == 1 ? 1 : 0;
                         return std::vector<int>{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
                     }});
    // PNG interlacing works on 8 x 8 tiles. A side of 9 goes one pixel beyond a tile, so the
    // passes also have to cope with partly filled tiles, and the result must equal the plain RGB
    // picture.
    cases.push_back({"RGB 8 interlaced",
                     {9, 9, PNG_COLOR_TYPE_RGB, 8, true, Rows(9, 9, 3, rgba), {}, {}},
                     24,
                     [=](uint32_t x, uint32_t y)
                     {
                         auto v = rgba(x, y);
                         return std::vector<int>(v.begin(), v.end());
                     }});
    return cases;
}

// A picture of flat 16 x 16 blocks (JPEG keeps flat blocks of whole colour MCUs nearly exact).
Bytes JpegBlocks(uint32_t w, uint32_t h, int iComponents)
{
    Bytes pixels;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // Numbers the blocks 0 to 3 for a 32 x 32 picture, left to right and then down. Grey
            // blocks become 40, 90, 140 and 190, far enough apart that the tolerance of 8 cannot
            // confuse two of them.
            const int block = (x / 16) + 2 * (y / 16);
            const uint8_t colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 220}};
            for (int c = 0; c < iComponents; ++c)
                pixels.push_back(iComponents == 1 ? uint8_t(40 + 50 * block) : colours[block % 4][c]);
        }
    return pixels;
}

// The source pixels away from the block edges (chroma upsampling blends across them).
PixelFn FromPixels(const Bytes& pixels, uint32_t w, int iComponents)
{
    // The pixels are captured by copy, so the returned function stays usable after the caller's
    // vector is gone.
    return [=](uint32_t x, uint32_t y)
    {
        std::vector<int> v;
        // Skips three pixels on both sides of a block edge. For x this drops 13, 14, 15, 0, 1 and
        // 2 within a block and compares 3 to 12. The empty result is what tells ExpectPicture to
        // pass over the pixel.
        if ((x + 3) % 16 < 6 || (y + 3) % 16 < 6)
            return v;
        for (int c = 0; c < iComponents; ++c)
            v.push_back(pixels[(y * w + x) * iComponents + c]);
        return v;
    };
}

// TGA pixels in file order, B, G, R (, A), and the decoded R, G, B (, A) of picture position (x, y).
Bytes TgaPixels(uint16_t w, uint16_t h, int iBytes)
{
    // The equal pixels give the run-length writer something to pack and the distinct ones force
    // literal data. Alpha changes by row and not by x, so the runs survive at 32 bits as well.
    Bytes pixels;
    for (uint32_t row = 0; row < h; ++row)
        for (uint32_t x = 0; x < w; ++x)
        {
            // A run of equal pixels in the first half of each row, distinct ones after.
            const uint8_t v = x < w / 2 ? 7 : uint8_t(x * 3 + row);
            pixels.push_back(uint8_t(v + 1)); // B
            pixels.push_back(uint8_t(v + 2)); // G
            pixels.push_back(uint8_t(v + 3)); // R
            if (iBytes == 4)
                pixels.push_back(uint8_t(200 + row));
        }
    return pixels;
}

PixelFn TgaExpected(uint16_t w, uint16_t h, int iBytes)
{
    // The decoder keeps the file's row order: file row 0 is the buffer's first (bottom) row.
    return [=](uint32_t x, uint32_t y)
    {
        // Undoes the flip in ExpectPicture, which counts y from the top. In a picture 3 rows high,
        // y = 2 is file row 0.
        const uint32_t row = h - 1 - y;
        const int v = x < uint32_t(w / 2) ? 7 : int(x * 3 + row);
        // The file stores blue first and the buffer red first. At x = 3 in file row 0 of a 6-wide
        // picture v is 9, so the file bytes 10, 11, 12 must come out as 12, 11, 10.
        std::vector<int> out = {v + 3, v + 2, v + 1};
        if (iBytes == 4)
            out.push_back(200 + int(row));
        return out;
    };
}
} // namespace

TEST_F(TextureRawTest, PngOfEveryColourTypeFromAddressFileAndPack)
{
    for (const SPngCase& c : PngCases())
    {
        const Bytes png = fixtures::WritePng(c.spec);
        ASSERT_FALSE(png.empty()) << c.pszWhat;
        for (int iSource = 0; iSource < 3; ++iSource)
        {
            C3DTextureRaw image(m_pInfos.get());
            const HRESULT hr = iSource == 0   ? FromAddress(&image, png, u"a.png")
                               : iSource == 1 ? FromFile(&image, png, "a.png")
                                              : FromPacker(&image, png, u"tex/a.PNG");
            EXPECT_EQ(0, hr) << c.pszWhat << " source " << iSource;
            ExpectPicture(&image, c.iDepth, c.spec.dwWidth, c.spec.dwHeight, c.expected, 0,
                          std::string(c.pszWhat) + " source " + std::to_string(iSource));
            image.Release();
        }
    }
}

// Checks the prediction against a real decode of the same bytes rather than against constants, so
// the two cannot drift apart unnoticed. The second half lists inputs for which PredictPng must
// return false.
TEST_F(TextureRawTest, PngHeaderTellsTheDecodedSizeAndDepth)
{
    for (const SPngCase& c : PngCases())
    {
        const Bytes png = fixtures::WritePng(c.spec);
        WORD wWidth = 0, wHeight = 0;
        BYTE byDepth = 0;
        ASSERT_TRUE(C3DTextureRaw::PredictPng(m_pInfos.get(), png.data(), png.size(), &wWidth, &wHeight, &byDepth))
            << c.pszWhat;
        C3DTextureRaw image(m_pInfos.get());
        ASSERT_EQ(FromAddress(&image, png, u"a.png"), 0) << c.pszWhat;
        EXPECT_EQ(wWidth, image.m_wWidth) << c.pszWhat;
        EXPECT_EQ(wHeight, image.m_wHeight) << c.pszWhat;
        EXPECT_EQ(byDepth, image.m_byDepth) << c.pszWhat;
        image.Release();
    }
    // What the header cannot tell, or what the decoder would refuse or reduce, is not predicted.
    const Bytes square = fixtures::WritePng({4, 4, PNG_COLOR_TYPE_RGB, 8, false, Bytes(4 * 4 * 3, 9), {}, {}});
    const Bytes wide = fixtures::WritePng({6, 4, PNG_COLOR_TYPE_RGB, 8, false, Bytes(6 * 4 * 3, 9), {}, {}});
    Bytes badSignature = square;
    // Byte 1 of the PNG signature is the letter P. The rest of the picture stays valid, so the
    // signature is the reason for the refusal.
    badSignature[1] = 'Q';
    struct SCase
    {
        const char* pszWhat;
        Bytes data;
        BYTE bPowerOfTwo;
        DWORD dwMaxSide;
    } cases[] = {
        {"a cut header", Bytes(square.begin(), square.begin() + 30), 0, 0},
        {"a wrong signature", badSignature, 0, 0},
        {"sides the power-of-two rule refuses", wide, 1, 0},
        {"a picture larger than the device's textures", square, 1, 2},
    };
    // The cut at 30 bytes falls inside the checksum of the header chunk: 8 signature bytes, 8 of
    // chunk header and 13 of data make 29. The last case has sides of 4, which pass the
    // power-of-two rule, but the limit of 2 would make the decoder shrink it, so its header no
    // longer tells the final size.
    for (const SCase& c : cases)
    {
        // Both settings are written before each call because the block is shared by the whole loop
        // and would otherwise carry over from the previous case.
        m_pInfos->m_bTexturePowerOfTwo = c.bPowerOfTwo;
        m_pInfos->m_dwMaxTextureWidth = m_pInfos->m_dwMaxTextureHeight = c.dwMaxSide;
        WORD wWidth = 0, wHeight = 0;
        BYTE byDepth = 0;
        EXPECT_FALSE(
            C3DTextureRaw::PredictPng(m_pInfos.get(), c.data.data(), c.data.size(), &wWidth, &wHeight, &byDepth))
            << c.pszWhat;
    }
}

TEST_F(TextureRawTest, JpegBaselineAndProgressiveColourAndGrey)
{
    for (int iComponents : {3, 1})
        for (bool bProgressive : {false, true})
        {
            // 32 x 32 holds four whole blocks, so no colour is cut off at the border.
            const Bytes pixels = JpegBlocks(32, 32, iComponents);
            const Bytes jpeg = fixtures::WriteJpeg(32, 32, iComponents, pixels, bProgressive);
            ASSERT_FALSE(jpeg.empty());
            for (int iSource = 0; iSource < 3; ++iSource)
            {
                C3DTextureRaw image(m_pInfos.get());
                const HRESULT hr = iSource == 0   ? FromAddress(&image, jpeg, u"p.jpg")
                                   : iSource == 1 ? FromFile(&image, jpeg, "p.JPG")
                                                  : FromPacker(&image, jpeg, u"p.jpg");
                const std::string what = std::to_string(iComponents) + (bProgressive ? " progressive" : " baseline") +
                                         " source " + std::to_string(iSource);
                EXPECT_EQ(0, hr) << what;
                ExpectPicture(&image, 8 * iComponents, 32, 32, FromPixels(pixels, 32, iComponents), 8, what);
                image.Release();
            }
        }
}

TEST_F(TextureRawTest, JpegPackEntryEndsAtTheEntry)
{
    // The entry is the picture without its end-of-image marker, followed by another picture's bytes:
    // the decoder must not read on into the next entry.
    const Bytes pixels = JpegBlocks(32, 32, 3);
    Bytes jpeg = fixtures::WriteJpeg(32, 32, 3, pixels, false);
    // The end-of-image marker is the two bytes FF D9. This assert proves that the writer put
    // nothing after it, so removing two bytes takes away exactly the marker.
    ASSERT_EQ(0xD9, jpeg.back());
    jpeg.resize(jpeg.size() - 2);
    // The following picture differs in size and in number of components, so data leaking in from
    // it would disturb the result.
    const Bytes other = fixtures::WriteJpeg(16, 16, 1, JpegBlocks(16, 16, 1), false);
    C3DTextureRaw image(m_pInfos.get());
    EXPECT_EQ(0, FromPacker(&image, jpeg, u"p.jpg", other));
    ExpectPicture(&image, 24, 32, 32, FromPixels(pixels, 32, 3), 8, "entry without end marker");
    image.Release();
}

TEST_F(TextureRawTest, CorruptJpegFailsItsLoad)
{
    Bytes jpeg = fixtures::WriteJpeg(16, 16, 3, JpegBlocks(16, 16, 3), false);
    // Break the start-of-frame marker's precision byte and then the start-of-image marker.
    Bytes badFrame = jpeg;
    // Looks for FF C0, the baseline start-of-frame marker. Two marker bytes and two length bytes
    // come before the precision, which puts it at i + 4; the loop bound keeps that index inside
    // the data. A baseline file carries 8 there.
    for (size_t i = 0; i + 4 < badFrame.size(); ++i)
        if (badFrame[i] == 0xFF && badFrame[i + 1] == 0xC0)
        {
            badFrame[i + 4] = 3;
            break;
        }
    Bytes badStart = jpeg;
    badStart[1] = 0x00;
    for (const Bytes* p : {&badFrame, &badStart})
    {
        C3DTextureRaw image(m_pInfos.get());
        EXPECT_LT(FromAddress(&image, *p, u"x.jpg"), 0);
        // A failed load must leave no pixel buffer behind. The same object is then used for the
        // file route without a Release in between, so a failure must also leave it reusable.
        EXPECT_EQ(nullptr, image.m_pPixels);
        EXPECT_LT(FromFile(&image, *p, "x.jpg"), 0);
        image.Release();
    }
    C3DTextureRaw image(m_pInfos.get());
    EXPECT_LT(FromFile(&image, Bytes(), "empty.jpg"), 0);
}

TEST_F(TextureRawTest, TgaRawAndRunLengthAt24And32Bits)
{
    for (uint8_t byDepth : {24, 32})
        for (bool bRle : {false, true})
        {
            const int iBytes = byDepth / 8;
            const STgaSpec spec = {6, 3, byDepth, bRle, 0, 0, TgaPixels(6, 3, iBytes)};
            const Bytes tga = fixtures::WriteTga(spec);
            for (int iSource = 0; iSource < 3; ++iSource)
            {
                C3DTextureRaw image(m_pInfos.get());
                const HRESULT hr = iSource == 0   ? FromAddress(&image, tga, u"t.tga")
                                   : iSource == 1 ? FromFile(&image, tga, "t.TGA")
                                                  : FromPacker(&image, tga, u"t.tga");
                const std::string what =
                    std::to_string(byDepth) + (bRle ? " rle" : " raw") + " source " + std::to_string(iSource);
                EXPECT_EQ(0, hr) << what;
                ExpectPicture(&image, byDepth, 6, 3, TgaExpected(6, 3, iBytes), 0, what);
                image.Release();
            }
        }
}

TEST_F(TextureRawTest, TgaHeaderAndPacketRules)
{
    const Bytes pixels = TgaPixels(4, 2, 3);
    struct Case
    {
        const char* pszWhat;
        Bytes data;
        bool bOk;
    };
    Bytes rleTrailing = fixtures::WriteTga({4, 2, 24, true, 0, 0, pixels});
    // The extra bytes look like one more packet, a run of 128 pixels. The decoder has to stop once
    // the picture is full instead of unpacking it.
    rleTrailing.insert(rleTrailing.end(), {0xFF, 1, 2, 3, 4});
    // One run packet of 9 pixels over a picture of 8.
    Bytes rleOverrun = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0, 0x88, 1, 2, 3};
    // In a packet byte the top bit marks a run and the low seven bits hold its length minus one.
    // 0x87 is therefore 8 pixels, exactly 4 x 2, while 0x88 in the array above is 9. The two nines
    // at the end lie beyond the picture.
    Bytes rleExact = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0, 0x87, 1, 2, 3, 9, 9};
    Bytes badDepth = fixtures::WriteTga({4, 2, 24, false, 0, 0, pixels});
    // Offset 16 of a TGA header is the pixel depth.
    badDepth[16] = 16;
    Bytes zeroWidth = fixtures::WriteTga({4, 2, 24, false, 0, 0, pixels});
    // The width is stored low byte first at offset 12. It is 4, so clearing this one byte makes it
    // zero.
    zeroWidth[12] = 0;
    Bytes withId = fixtures::WriteTga({4, 2, 24, false, 0, 0, pixels});
    withId[0] = 1;
    // An uncompressed 65,535 x 65,535 picture of 32 bits with four bytes of pixel data. The
    // claimed size is 17,179,344,900 bytes, which does not fit 32 bits, so a length check has to
    // be done in a wider type.
    Bytes hugeClaim = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32, 0, 1, 2, 3, 4};
    // 65,535 x 1,100 pixels of 32 bits (more than the decoders' 256 MB) in about 3 MB of full run packets:
    // the data holds every pixel, so only the size limit can refuse it.
    Bytes rlePastTheLimit = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x4C, 0x04, 32, 0};
    for (size_t nPixels = 0; nPixels < size_t(65535) * 1100; nPixels += 128)
        rlePastTheLimit.insert(rlePastTheLimit.end(), {0xFF, 10, 20, 30, 255});
    const Case cases[] = {
        {"x origin", fixtures::WriteTga({4, 2, 24, false, 1, 0, pixels}), false},
        {"y origin", fixtures::WriteTga({4, 2, 24, true, 0, 3, pixels}), false},
        {"image id", withId, false},
        {"run-length with trailing bytes", rleTrailing, true},
        {"run packet exactly to the end", rleExact, true},
        {"run packet past the end", rleOverrun, false},
        {"depth 16", badDepth, false},
        {"zero width", zeroWidth, false},
        {"size claimed past the data", hugeClaim, false},
        {"run-length picture past the size limit", rlePastTheLimit, false},
    };
    for (const Case& c : cases)
        for (int iSource = 0; iSource < 3; ++iSource)
        {
            C3DTextureRaw image(m_pInfos.get());
            const HRESULT hr = iSource == 0   ? FromAddress(&image, c.data, u"t.tga")
                               : iSource == 1 ? FromFile(&image, c.data, "t.tga")
                                              : FromPacker(&image, c.data, u"t.tga");
            // Comparing two truth values makes a wrong acceptance fail just as a wrong refusal
            // does.
            EXPECT_EQ(c.bOk, hr == 0) << c.pszWhat << " source " << iSource;
            image.Release();
        }
}

TEST_F(TextureRawTest, RawPictureMustHoldExactly256By256Rgb)
{
    // 256 * 256 * 3 bytes. The format has no header, so the size is all there is to check.
    Bytes raw(196608);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>(i * 7);
    for (int iSource = 0; iSource < 3; ++iSource)
    {
        C3DTextureRaw image(m_pInfos.get());
        const HRESULT hr = iSource == 0   ? FromAddress(&image, raw, u"bg.raw")
                           : iSource == 1 ? FromFile(&image, raw, "bg.RAW")
                                          : FromPacker(&image, raw, u"bg.raw");
        ASSERT_EQ(0, hr) << iSource;
        EXPECT_EQ(24, image.m_byDepth);
        EXPECT_EQ(256, image.m_wWidth);
        EXPECT_EQ(256, image.m_wHeight);
        // The buffer must equal the file byte for byte, so red and blue are not swapped here as
        // they are for TGA.
        EXPECT_EQ(0, std::memcmp(raw.data(), image.m_pPixels, raw.size()));
        image.Release();
    }
    raw.push_back(0);
    C3DTextureRaw image(m_pInfos.get());
    EXPECT_LT(FromAddress(&image, raw, u"bg.raw"), 0);
    EXPECT_LT(FromFile(&image, raw, "bg.raw"), 0);
}

// The bytes are the same valid PNG throughout, so the outcome depends on the name alone. Upper and
// lower case pass but mixed case does not. The match is not tied to the end of the name either:
// "a.pngg" and "picture.png.jpg" reach the PNG reader, while "a.tga.png" does not.
TEST_F(TextureRawTest, ExtensionChoosesTheReader)
{
    const Bytes png = fixtures::WritePng({2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {1, 2, 3, 4}, {}, {}});
    struct Case
    {
        const char16_t* pszName;
        bool bOk;
    } cases[] = {{u"a.png", true},  {u"a.PNG", true},  {u"a.Png", false}, {u"picture.png.jpg", true},
                 {u"a.pngg", true}, {u"a.jpg", false}, {u"a.bmp", false}, {u"a.tga.png", false}};
    for (const Case& c : cases)
    {
        C3DTextureRaw image(m_pInfos.get());
        EXPECT_EQ(c.bOk, FromAddress(&image, png, c.pszName) == 0) << Utf16ToUtf8(c.pszName);
        image.Release();
    }
    C3DTextureRaw image(m_pInfos.get());
    EXPECT_EQ(0, FromFile(&image, png, "b.PNGG"));
    image.Release();
    // Cleared first, so the code checked below must come from this call and not from an earlier
    // failure.
    m_pInfos->m_dwLastError = 0;
    EXPECT_LT(image.DecodeFromFile(WPath("missing.png").c_str()), 0);
    EXPECT_EQ(0x10000009u, m_pInfos->m_dwLastError);
}

TEST_F(TextureRawTest, PowerOfTwoRuleAndFittingToTheDevice)
{
    auto grey = [](uint32_t w, uint32_t h)
    {
        Bytes rows;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                rows.push_back(uint8_t((x * 5 + y * 3) & 0xFF));
        return fixtures::WritePng({w, h, PNG_COLOR_TYPE_GRAY, 8, false, rows, {}, {}});
    };
    m_pInfos->m_dwMaxTextureWidth = 256;
    m_pInfos->m_dwMaxTextureHeight = 256;
    {
        // 512 x 512 becomes 256 x 256, each pixel the rounded-down mean of a 2 x 2 block.
        C3DTextureRaw image(m_pInfos.get());
        ASSERT_EQ(0, FromAddress(&image, grey(512, 512), u"big.png"));
        ExpectPicture(
            &image, 8, 256, 256,
            [](uint32_t x, uint32_t y)
            {
                int sum = 0;
                // The wrap to a byte happens before averaging, as in the source. For x = 25, y = 0
                // the four greys are 250, 255, 253 and 258 & 0xFF = 2, with a sum of 760 and a
                // mean of 190; averaging before the wrap would give 254.
                for (uint32_t j = 0; j < 2; ++j)
                    for (uint32_t i = 0; i < 2; ++i)
                        sum += ((2 * x + i) * 5 + (2 * y + j) * 3) & 0xFF;
                return std::vector<int>{sum / 4};
            },
            0, "512 x 512");
        image.Release();
    }
    {
        C3DTextureRaw image(m_pInfos.get());
        ASSERT_EQ(0, FromAddress(&image, grey(512, 128), u"wide.png"));
        // The sides are fitted independently: 512 is halved to the limit, while 128 is within it
        // and stays, so the proportions change.
        EXPECT_EQ(256, image.m_wWidth);
        EXPECT_EQ(128, image.m_wHeight);
        image.Release();
    }
    {
        C3DTextureRaw image(m_pInfos.get());
        ASSERT_EQ(0, FromAddress(&image, grey(300, 200), u"odd.png"));
        // 300 is over the limit of 256, yet with the power-of-two rule off this picture keeps its
        // own size.
        EXPECT_EQ(300, image.m_wWidth);
        EXPECT_EQ(200, image.m_wHeight);
        image.Release();
        m_pInfos->m_bTexturePowerOfTwo = 1;
        m_pInfos->m_dwLastError = 0;
        EXPECT_LT(FromAddress(&image, grey(300, 200), u"odd.png"), 0);
        EXPECT_EQ(0x1000000Cu, m_pInfos->m_dwLastError);
        image.Release();
        // The rule concerns each side by itself, so a picture that is not square passes with 64 x
        // 32.
        EXPECT_EQ(0, FromAddress(&image, grey(64, 32), u"ok.png"));
        image.Release();
    }
}

TEST_F(TextureRawTest, SaveToPngWritesTheBufferTopRowFirst)
{
    // Sixteen different bytes, so a moved row, pixel or channel changes the comparison. The lower
    // depths below use just the first part of the array.
    const BYTE pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    C3DTextureRaw image(m_pInfos.get());
    ASSERT_EQ(0, image.InitCopy(2, 2, 32, pixels));
    ASSERT_EQ(0, image.SaveToPng(WPath("out.png").c_str()));
    // The writer looks at the extension too and refuses a name that is not PNG.
    EXPECT_LT(image.SaveToPng(WPath("out.bmp").c_str()), 0);
    m_pInfos->m_dwLastError = 0;
    EXPECT_LT(image.SaveToPng(WPath("no/such/folder/out.png").c_str()), 0);
    EXPECT_EQ(0x10000009u, m_pInfos->m_dwLastError);
    image.Release();

    // Read back with libpng itself: an RGBA file whose first row is the buffer's first row.
    png_image read = {};
    // libpng's simplified interface requires the version to be set in a zeroed structure before
    // the first call.
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, Path("out.png").c_str()));
    EXPECT_EQ(2u, read.width);
    EXPECT_EQ(2u, read.height);
    EXPECT_EQ(static_cast<png_uint_32>(PNG_FORMAT_RGBA), read.format);
    BYTE back[16];
    // A row stride of 0 asks libpng for tightly packed rows, so 2 x 2 RGBA pixels fill the 16
    // bytes exactly.
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, back, 0, nullptr));
    EXPECT_EQ(0, std::memcmp(pixels, back, sizeof(back)));

    // Every depth round-trips through the decoder (which turns the rows bottom-up again).
    for (BYTE byDepth : {8, 16, 24, 32})
    {
        C3DTextureRaw source(m_pInfos.get());
        ASSERT_EQ(0, source.InitCopy(2, 2, byDepth, pixels));
        ASSERT_EQ(0, source.SaveToPng(WPath("d.png").c_str()));
        C3DTextureRaw again(m_pInfos.get());
        ASSERT_EQ(0, again.DecodeFromFile(WPath("d.png").c_str()));
        EXPECT_EQ(byDepth, again.m_byDepth);
        // Bytes in one row of two pixels: 2 at 8 bits, 4 at 16, 6 at 24 and 8 at 32.
        const size_t nRow = 2 * byDepth / 8;
        // Saving keeps the buffer order and decoding reverses it, so the source's first row is now
        // the second one. One save and load therefore turns a picture upside down in memory.
        EXPECT_EQ(0, std::memcmp(pixels, again.m_pPixels + nRow, nRow)) << int(byDepth);
        EXPECT_EQ(0, std::memcmp(pixels + nRow, again.m_pPixels, nRow)) << int(byDepth);
        source.Release();
        again.Release();
    }
    C3DTextureRaw odd(m_pInfos.get());
    // InitCopy accepts 12 bits per pixel, so the refusal has to come from SaveToPng.
    ASSERT_EQ(0, odd.InitCopy(2, 2, 12, pixels));
    EXPECT_LT(odd.SaveToPng(WPath("odd.png").c_str()), 0);
    odd.Release();
}

// Every valid fixture cut short at every offset fails or decodes a whole picture; nothing reads past the cut.
TEST_F(TextureRawTest, TruncatedFixturesFailOrDecodeWhole)
{
    struct Fixture
    {
        // Carries the extension, since the name picks the reader in all three routes.
        std::string name;
        Bytes data;
        uint32_t dwWidth, dwHeight;
        bool bJpeg;
    };
    std::vector<Fixture> all;
    for (const SPngCase& c : PngCases())
        all.push_back(
            {std::string(c.pszWhat) + ".png", fixtures::WritePng(c.spec), c.spec.dwWidth, c.spec.dwHeight, false});
    for (uint8_t byDepth : {24, 32})
        for (bool bRle : {false, true})
            all.push_back({std::to_string(byDepth) + (bRle ? "rle" : "raw") + ".tga",
                           fixtures::WriteTga({6, 3, byDepth, bRle, 0, 0, TgaPixels(6, 3, byDepth / 8)}), 6, 3, false});
    for (int iComponents : {3, 1})
        for (bool bProgressive : {false, true})
            all.push_back({std::to_string(iComponents) + (bProgressive ? "prog" : "base") + ".jpg",
                           fixtures::WriteJpeg(24, 16, iComponents, JpegBlocks(24, 16, iComponents), bProgressive), 24,
                           16, true});
    for (const Fixture& f : all)
    {
        const std::u16string name = Utf8ToUtf16(f.name);
        size_t nDecodedCuts = 0;
        // Stops one byte short of the full length, so the complete picture is not among the cuts.
        // Offset 0 is passed as a null pointer with size 0.
        for (size_t n = 0; n < f.data.size(); ++n)
        {
            // An exact-size heap copy, so that a read past the cut is caught by the address checker.
            std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
            std::memcpy(cut.get(), f.data.data(), n);
            C3DTextureRaw image(m_pInfos.get());
            const HRESULT hr = image.DecodeFromAddress(n ? cut.get() : nullptr, static_cast<DWORD>(n), name.c_str());
            if (hr == 0)
            {
                ++nDecodedCuts;
                // A cut picture that is accepted must still have its full size; a shorter one
                // would count as a failure.
                EXPECT_EQ(f.dwWidth, image.m_wWidth) << f.name << " cut at " << n;
                EXPECT_EQ(f.dwHeight, image.m_wHeight) << f.name << " cut at " << n;
                EXPECT_NE(nullptr, image.m_pPixels);
            }
            image.Release();
        }
        // Only a JPEG decodes when cut (inside its scan data, after the library's warning).
        if (f.bJpeg)
            EXPECT_GT(nDecodedCuts, 0u) << f.name;
        else
            EXPECT_EQ(0u, nDecodedCuts) << f.name;
        // The same through a file and a pack entry, at a few offsets.
        for (size_t n : {size_t(0), size_t(1), f.data.size() / 2, f.data.size() - 1})
        {
            const Bytes cut(f.data.begin(), f.data.begin() + n);
            C3DTextureRaw image(m_pInfos.get());
            const HRESULT hrFile = FromFile(&image, cut, f.name);
            image.Release();
            // The cut entry is followed by 300 filler bytes, so a reader that ignores the entry
            // size finds more data here instead of the end of the file.
            const HRESULT hrPack = FromPacker(&image, cut, name.c_str());
            image.Release();
            // A cut JPEG may load or fail depending on where it ends, so its two results are left
            // unchecked.
            if (!f.bJpeg)
            {
                EXPECT_LT(hrFile, 0) << f.name << " file cut at " << n;
                EXPECT_LT(hrPack, 0) << f.name << " pack cut at " << n;
            }
        }
    }
}
