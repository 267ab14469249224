// datatool's image and mesh verbs, run as a process on files written by independent writers in the test.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "engine/core/PackWriter.h"
#include "support/ImageFixtures.h"
#include "support/MeshFixtures.h"
#include "tools/DatatoolHarness.h"

namespace fs = std::filesystem;
using namespace datatooltest;
using Bytes = std::vector<uint8_t>;

namespace
{
// "DEPTH WIDTH HEIGHT CRC" of a decoded picture given top row first; the tool hashes the rows bottom-up.
std::string InfoLine(int iDepth, uint32_t w, uint32_t h, const Bytes& topFirst)
{
    // Rows are packed without padding, so the depth must be a multiple of 8.
    const size_t nRow = w * (iDepth / 8);
    Bytes bottomUp;
    // The test lowers y before the body runs, so y goes from h - 1 to 0 and the unsigned counter
    // never indexes below zero. With h = 2 the rows are copied in the order 1, 0.
    for (uint32_t y = h; y-- > 0;)
        bottomUp.insert(bottomUp.end(), topFirst.begin() + y * nRow, topFirst.begin() + (y + 1) * nRow);
    char sz[64];
    // The inner crc32 call gives zlib's starting value. The sum is padded to eight digits, so a
    // small one keeps its leading zeros.
    std::snprintf(sz, sizeof(sz), "%d %u %u %08lx", iDepth, w, h,
                  crc32(crc32(0L, Z_NULL, 0), bottomUp.data(), static_cast<uInt>(bottomUp.size())));
    return sz;
}

// Calls fn for each pixel, left to right from the top row down, and joins the bytes it returns.
// The length of those results sets the pixel size, so fn must return the same number of bytes each
// time.
Bytes Picture(uint32_t w, uint32_t h, const std::function<Bytes(uint32_t, uint32_t)>& fn)
{
    Bytes out;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const Bytes px = fn(x, y);
            out.insert(out.end(), px.begin(), px.end());
        }
    return out;
}

// The error manager handed to libjpeg, with the place to jump back to on an error. pub must stay
// the first member: libjpeg only knows its address, and JpegJump casts that back to the whole
// struct.
struct SJpegJump
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Stands in for libjpeg's error_exit, which by default ends the process and must not return. The
// jump lands in the setjmp of DecodeJpegDirectly, which has to be still running.
void JpegJump(j_common_ptr p)
{
    std::longjmp(reinterpret_cast<SJpegJump*>(p->err)->jump, 1);
}

// The library's own decoding of a JPEG, top row first, for the expected CRC.
bool DecodeJpegDirectly(const Bytes& jpeg, jpeg_decompress_struct* pInfo, SJpegJump* pError, Bytes* pOut, int* pDepth,
                        uint32_t* pW, uint32_t* pH)
{
    // Set before the first libjpeg call, so that any error in the calls below has somewhere to
    // land. setjmp first returns 0; after an error it returns 1 and the function gives false. The
    // decoder, the error manager and the pixels belong to the caller, so the jump skips no
    // destructor here.
    if (setjmp(pError->jump))
        return false;
    jpeg_create_decompress(pInfo);
    jpeg_mem_src(pInfo, jpeg.data(), jpeg.size());
    jpeg_read_header(pInfo, TRUE);
    jpeg_start_decompress(pInfo);
    // The output size is settled by jpeg_start_decompress, so it is read only after that call.
    const size_t nRow = pInfo->output_width * pInfo->output_components;
    // Sized once in full, so the row pointers taken in the loop stay valid.
    pOut->assign(nRow * pInfo->output_height, 0);
    while (pInfo->output_scanline < pInfo->output_height)
    {
        // output_scanline counts the rows already delivered and so is the index of the next one;
        // jpeg_read_scanlines advances it, which also ends the loop.
        JSAMPROW row = pOut->data() + pInfo->output_scanline * nRow;
        jpeg_read_scanlines(pInfo, &row, 1);
    }
    *pDepth = 8 * pInfo->output_components;
    *pW = pInfo->output_width;
    *pH = pInfo->output_height;
    jpeg_finish_decompress(pInfo);
    return true;
}

std::string JpegInfoLine(const Bytes& jpeg)
{
    // Zeroed so that jpeg_destroy_decompress below finds no stray pointers, even after an early
    // error.
    jpeg_decompress_struct info = {};
    SJpegJump error;
    info.err = jpeg_std_error(&error.pub);
    // Has to follow jpeg_std_error, which fills in every handler with its default.
    error.pub.error_exit = JpegJump;
    Bytes pixels;
    int iDepth = 0;
    uint32_t w = 0, h = 0;
    const bool bOk = DecodeJpegDirectly(jpeg, &info, &error, &pixels, &iDepth, &w, &h);
    // The one place where the decoder is released, reached after success and after a jump alike.
    jpeg_destroy_decompress(&info);
    // The failure text can match no info line, so a picture libjpeg cannot decode fails the
    // comparison in the test.
    return bOk ? InfoLine(iDepth, w, h, pixels) : "libjpeg failed";
}

// Adds nothing to CDatatoolTest but a suite name, which also becomes part of the folder's name.
class DatatoolImageMeshTest : public CDatatoolTest
{
};

// An input file and the line that "image info" must print for it.
struct SPicture
{
    // Used as the file name and, after "pics/", as the name of the pack entry; its extension picks
    // the reader.
    std::string name;
    Bytes file;
    std::string expected; // the info line
};

// Builds each file with a fixture writer and works out its info line without the tool. The order
// matters: the tests take entries 0, 1 and 8 by index, which are the palette PNG, the 1-bit grey
// PNG and the raw 24-bit TGA. A new picture therefore belongs at the end.
std::vector<SPicture> Pictures()
{
    std::vector<SPicture> all;
    // PNG, palette with transparency: RGBA out.
    const Bytes palette = {250, 10, 10, 10, 250, 10, 10, 10, 250};
    // Two rows of three pixels. Only two alpha values are passed to the writer for the three
    // colours, so index 2 must come out opaque.
    const Bytes indices = {0, 1, 2, 2, 1, 0};
    all.push_back({"palette.png",
                   fixtures::WritePng({3, 2, PNG_COLOR_TYPE_PALETTE, 8, false, indices, palette, {0, 99}}),
                   InfoLine(32, 3, 2,
                            Picture(3, 2,
                                    [&](uint32_t x, uint32_t y)
                                    {
                                        // For example, x = 2, y = 1 reads indices[5] = 0, giving
                                        // 250, 10, 10 with alpha 0.
                                        const uint8_t i = indices[y * 3 + x];
                                        const uint8_t a[3] = {0, 99, 255};
                                        return Bytes{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], a[i]};
                                    }))});
    // PNG, 1-bit grey: 0 and 255.
    all.push_back(
        {"grey1.png", fixtures::WritePng({8, 2, PNG_COLOR_TYPE_GRAY, 1, false, {0xF0, 0x0F}, {}, {}}),
         InfoLine(
             8, 8, 2,
             Picture(8, 2, [](uint32_t x, uint32_t y) { return Bytes{uint8_t(((x < 4) == (y == 0)) ? 255 : 0)}; }))});
    // PNG, 16-bit RGBA: the high bytes.
    Bytes rgba16;
    // PNG stores the high byte of a sample first, so 0xEE is the low byte. It is large on purpose
    // of the check: the sample 0x00EE must give 0, where rounding to the nearest 8-bit value would
    // give 1.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
        {
            rgba16.push_back(uint8_t(40 * i + c));
            rgba16.push_back(0xEE);
        }
    all.push_back(
        {"rgba16.png", fixtures::WritePng({2, 2, PNG_COLOR_TYPE_RGBA, 16, false, rgba16, {}, {}}),
         InfoLine(
             32, 2, 2,
             Picture(2, 2,
                     [](uint32_t x, uint32_t y)
                     {
                         const int i = y * 2 + x;
                         return Bytes{uint8_t(40 * i), uint8_t(40 * i + 1), uint8_t(40 * i + 2), uint8_t(40 * i + 3)};
                     }))});
    // PNG, grey-alpha 8.
    all.push_back({"ga.png", fixtures::WritePng({2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {1, 2, 3, 4}, {}, {}}),
                   InfoLine(16, 2, 1, {1, 2, 3, 4})});
    // JPEG: baseline and progressive, colour and grey; expected from libjpeg's own decoding.
    for (int c : {3, 1})
        for (bool bProgressive : {false, true})
        {
            Bytes pixels;
            for (int i = 0; i < 24 * 16 * c; ++i)
                pixels.push_back(uint8_t(i * 7 % 251));
            // JPEG loses detail, so the source pixels cannot serve as the expected ones;
            // JpegInfoLine decodes the finished file instead.
            const Bytes jpeg = fixtures::WriteJpeg(24, 16, c, pixels, bProgressive, 80);
            all.push_back({std::string(c == 3 ? "colour" : "grey") + (bProgressive ? "_prog" : "_base") + ".jpg", jpeg,
                           JpegInfoLine(jpeg)});
        }
    // TGA raw and run-length at 24 and 32 bits: file rows are bottom-up, so the picture's top is the last row.
    for (uint8_t depth : {24, 32})
        for (bool bRle : {false, true})
        {
            const int nb = depth / 8;
            Bytes file;
            for (int row = 0; row < 2; ++row)
                for (int x = 0; x < 5; ++x)
                {
                    // The first three pixels of a row are equal and give the run-length form a
                    // run. The last two differ from each other and between the rows: 33 and 44 in
                    // file row 0, 34 and 45 in file row 1.
                    const uint8_t v = x < 3 ? 50 : uint8_t(x * 11 + row);
                    // The file holds blue, green, red; the expected pixels below list the same
                    // values the other way round.
                    file.insert(file.end(), {uint8_t(v + 1), uint8_t(v + 2), uint8_t(v + 3)});
                    // Alpha differs by row, 128 and 129, so swapped rows change the sum in this
                    // channel as well.
                    if (nb == 4)
                        file.push_back(uint8_t(128 + row));
                }
            const Bytes top = Picture(5, 2,
                                      [&](uint32_t x, uint32_t y)
                                      {
                                          // Turns the picture's row into the file's row: y = 0,
                                          // the top, is file row 1.
                                          const int row = 1 - int(y);
                                          const uint8_t v = x < 3 ? 50 : uint8_t(x * 11 + row);
                                          Bytes px = {uint8_t(v + 3), uint8_t(v + 2), uint8_t(v + 1)};
                                          if (nb == 4)
                                              px.push_back(uint8_t(128 + row));
                                          return px;
                                      });
            all.push_back({std::to_string(depth) + (bRle ? "_rle" : "_raw") + ".tga",
                           fixtures::WriteTga({5, 2, depth, bRle, 0, 0, file}), InfoLine(depth, 5, 2, top)});
        }
    // The 196,608-byte ".raw": taken as it is, bottom row first.
    Bytes raw(196608);
    // A row is 768 bytes, three times 256, so i alone would make all rows equal and a wrong row
    // order would go unseen. The shifted term makes them differ.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i ^ (i >> 9));
    char sz[64];
    // Hashed directly, since InfoLine would turn the rows over: 256 * 256 * 3 = 196608 bytes.
    std::snprintf(sz, sizeof(sz), "24 256 256 %08lx", crc32(crc32(0L, Z_NULL, 0), raw.data(), uInt(raw.size())));
    all.push_back({"back.raw", raw, sz});
    return all;
}
} // namespace

TEST_F(DatatoolImageMeshTest, ImageInfoOnFilesAndPackEntries)
{
    const std::vector<SPicture> pictures = Pictures();
    // All files go into one run, and the lines must come out in the order of the arguments.
    std::vector<std::string> args = {"image", "info"};
    std::string expected;
    std::vector<SPackWriterEntry> entries;
    for (const SPicture& p : pictures)
    {
        args.push_back(Write(p.name, p.file));
        expected += p.expected + "\n";
        entries.push_back({"pics/" + p.name, p.file});
    }
    SRun run = Run(args);
    EXPECT_EQ(0, run.iStatus) << run.strErr;
    EXPECT_EQ(expected, run.strOut);

    // The same pictures as entries of a pack, followed by failures that do not stop the others.
    std::vector<BYTE> pack;
    std::string error;
    ASSERT_TRUE(BuildPack(entries, &pack, &error)) << error;
    const std::string pak = Write("data.pak", Bytes(pack.begin(), pack.end()));
    // An entry is named by the pack's path, a colon and the entry's name.
    args = {"image", "info"};
    for (const SPicture& p : pictures)
        args.push_back(pak + ":pics/" + p.name);
    // The first half of a good PNG: a file that starts well and ends too early.
    Bytes corrupt = pictures[0].file;
    corrupt.resize(corrupt.size() / 2);
    args.push_back((m_dir / "missing.png").string());
    args.push_back(Write("cut.png", corrupt));
    args.push_back(pak + ":pics/none.png");
    args.push_back(Write("bad.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 3, 1}));
    // A good entry after four bad arguments shows that the run goes on to the end.
    args.push_back(pak + ":pics/" + pictures[1].name);
    run = Run(args);
    // One bad argument is enough for a failing status, though the other pictures are still
    // printed.
    EXPECT_NE(0, run.iStatus);
    const std::string strAfterPack = run.strOut.substr(0, expected.size());
    EXPECT_EQ(expected, strAfterPack);
    // substr throws when its start lies past the end, so the start is capped; output that is too
    // short then fails the checks instead.
    const std::string rest = run.strOut.substr(std::min(expected.size(), run.strOut.size()));
    std::vector<std::string> lines;
    // Collects the lines that end in a newline; text after the last newline is left out.
    for (size_t at = 0, n; (n = rest.find('\n', at)) != std::string::npos; at = n + 1)
        lines.push_back(rest.substr(at, n - at));
    // Four errors and one picture. Fatal, because the lines are indexed below.
    ASSERT_EQ(5u, lines.size()) << rest;
    // These messages are expected on standard output, in the place of the picture's line, with
    // "error: " at the very start.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0u, lines[i].find("error: ")) << lines[i];
    EXPECT_EQ(pictures[1].expected, lines[4]);
}

TEST_F(DatatoolImageMeshTest, ImageToPngWritesThePictureUpright)
{
    for (const SPicture& p : Pictures())
    {
        // Leaves eight of the thirteen pictures: the four PNG and the four TGA files.
        if (p.name.find(".jpg") != std::string::npos || p.name == "back.raw")
            continue;
        // The output's name holds no other picture extension (the first one found picks the reader).
        const std::string out = (m_dir / ("out_" + p.name.substr(0, p.name.find('.')) + ".png")).string();
        const SRun run = Run({"image", "topng", Write(p.name, p.file), out});
        ASSERT_EQ(0, run.iStatus) << p.name << run.strErr;
        // The written file decodes back to the same info line.
        const SRun info = Run({"image", "info", out});
        // The line holds depth, size and checksum, so a change of channels, a flipped row order or
        // an altered pixel would show.
        EXPECT_EQ(p.expected + "\n", info.strOut) << p.name;
    }
    // Its top row is the picture's top row: read it with libpng itself.
    const std::string out = (m_dir / "t.png").string();
    // Entry 8 is the raw 24-bit TGA, after four PNG and four JPEG pictures.
    ASSERT_EQ(0, Run({"image", "topng", Write("t.tga", Pictures()[8].file), out}).iStatus);
    png_image read = {};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, out.c_str()));
    // Set after the header is read and before the buffer is made, as PNG_IMAGE_SIZE depends on
    // both the size and the format. The row stride of 0 below asks for packed rows, top row first.
    read.format = PNG_FORMAT_RGB;
    Bytes pixels(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
    // Top row, last pixel: file row 1, x = 4: v = 45, R = v + 3.
    EXPECT_EQ(48, pixels[3 * 4]);
    EXPECT_EQ(47, pixels[3 * 4 + 1]);
    EXPECT_EQ(46, pixels[3 * 4 + 2]);

    const SRun bad = Run({"image", "topng", (m_dir / "missing.tga").string(), out});
    EXPECT_NE(0, bad.iStatus);
    EXPECT_FALSE(bad.strErr.empty());
}

TEST_F(DatatoolImageMeshTest, MeshInfoOfEveryVersion)
{
    // With these flags the part lines end in a texture name; the case with 0x10000 prints none.
    const uint32_t all = 0x3DF0000;
    struct Case
    {
        // Handed to SampleMesh as they are; width is 0 in the cases before version 16.
        uint32_t version, flags, width;
        const char* pszHead;
        const char* pszParts;
    } cases[] = {
        {16, all, 1, "version 16 parts 2 vertices 6 indices 9 flags 0x3df0000",
         "0 0 4 0 6 2 1 1 room.png\n1 3 3 6 3 1 0 2 tex/door.jpg\n"},
        {16, 0x10000, 2, "version 16 parts 2 vertices 6 indices 9 flags 0x10000", "0 0 4 0 6 2 1 1\n1 3 3 6 3 1 0 2\n"},
        {8, all, 0, "version 8 parts 2 vertices 6 indices 9 flags 0x3df0000",
         "0 0 4 0 6 2 1 1 room.png\n1 3 3 6 3 1 0 2 tex/door.jpg\n"},
        {4, 0x810000, 0, "version 4 parts 2 vertices 6 indices 9 flags 0x810000",
         "0 0 4 0 6 2 1 1 room.png\n1 3 3 6 3 1 0 2 tex/door.jpg\n"},
        {2, 0x1f0000, 0, "version 2 parts 2 vertices 6 indices 9 flags 0x1f0000",
         "0 0 4 0 6 2 1 1 room.png\n1 4 2 6 3 1 1 2 tex/door.jpg\n"},
    };
    std::vector<SPackWriterEntry> entries;
    for (const Case& c : cases)
    {
        const Bytes file = fixtures::Write3dx(fixtures::SampleMesh(c.version, c.flags, c.width));
        // The width is part of the name because two cases are version 16: v16_1.3dx and v16_2.3dx
        // must not overwrite each other or share a pack entry.
        const std::string name = "v" + std::to_string(c.version) + "_" + std::to_string(c.width) + ".3dx";
        const SRun run = Run({"mesh", "info", Write(name, file)});
        EXPECT_EQ(0, run.iStatus) << name << run.strErr;
        EXPECT_EQ(std::string(c.pszHead) + "\n" + c.pszParts, run.strOut) << name;
        entries.push_back({"meshes/" + name, file});
    }
    std::vector<BYTE> pack;
    std::string error;
    ASSERT_TRUE(BuildPack(entries, &pack, &error));
    const std::string pak = Write("m.pak", Bytes(pack.begin(), pack.end()));
    const SRun run = Run({"mesh", "info", pak + ":meshes/v4_0.3dx"});
    // cases[3] is the version 4 mesh, the one named v4_0.3dx; the index and the name must change
    // together.
    EXPECT_EQ(std::string(cases[3].pszHead) + "\n" + cases[3].pszParts, run.strOut);

    // One changed byte in an otherwise good version 16 file must make the tool refuse it with a
    // message.
    Bytes bad = fixtures::Write3dx(fixtures::SampleMesh(16, all));
    bad[12] = 3;
    const SRun fail = Run({"mesh", "info", Write("bad.3dx", bad)});
    EXPECT_NE(0, fail.iStatus);
    EXPECT_FALSE(fail.strErr.empty());
}

TEST_F(DatatoolImageMeshTest, MeshSaveWritesVersion16)
{
    const uint32_t all = 0x3DF0000;
    struct Case
    {
        uint32_t version, flags, width;
    } cases[] = {{16, all, 1}, {16, 0x110000, 2}, {8, all, 0}, {4, 0x430000, 0}};
    // Each round overwrites in.3dx and out.3dx. The status check is fatal, so a failed save cannot
    // leave the last round's output to be compared.
    for (const Case& c : cases)
    {
        const std::string in = Write("in.3dx", fixtures::Write3dx(fixtures::SampleMesh(c.version, c.flags, c.width)));
        const std::string out = (m_dir / "out.3dx").string();
        const SRun run = Run({"mesh", "save", in, out});
        ASSERT_EQ(0, run.iStatus) << run.strErr;
        // The same model written as version 16 by the independent writer, with the source's flags.
        const Bytes want = fixtures::Write3dx(fixtures::SampleMesh(16, c.flags, c.version == 16 ? c.width : 0));
        // Compared byte for byte, so the tool must also match the writer's layout and keep the
        // flags.
        EXPECT_EQ(want, fixtures::ReadFileBytes(out.c_str())) << c.version << " " << c.flags;
    }
    // A version 2 source also keeps names, texture words and materials.
    const std::string in = Write("v2.3dx", fixtures::Write3dx(fixtures::SampleMesh(2, 0x1F0000)));
    const std::string out = (m_dir / "v2out.3dx").string();
    ASSERT_EQ(0, Run({"mesh", "save", in, out}).iStatus);
    const SRun info = Run({"mesh", "info", out});
    // Here the flags do change, from 0x1f0000 to 0x3df0000, so the saved file is checked through
    // its info lines. The part lines equal those the version 2 source gives in
    // MeshInfoOfEveryVersion.
    EXPECT_EQ("version 16 parts 2 vertices 6 indices 9 flags 0x3df0000\n"
              "0 0 4 0 6 2 1 1 room.png\n1 4 2 6 3 1 1 2 tex/door.jpg\n",
              info.strOut);
    // The same source saved under a .3ds name must fail.
    EXPECT_NE(0, Run({"mesh", "save", in, (m_dir / "x.3ds").string()}).iStatus);
}
