// datatool view: a ".3dx" model drawn by either renderer lands in the PNG where its coordinates say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/render/Material.h"
#include "platform/win32/Utf.h"
#include "tools/DatatoolHarness.h"

namespace fs = std::filesystem;
using namespace datatooltest;

namespace
{

// Draws small models and text with datatool's view verb and checks the pixels of the screenshot it
// saves. The fixture writes its own input first: two one-colour textures and a model of two quads
// that names them. A test then runs datatool on that folder, a pack or a charset, and reads the
// shot back through the texture decoder. One path compares chosen points with the colours the
// model asks for; the other takes a shot from both renderers and compares them byte by byte.
struct SQuad
{
    // Edges in pixels of the 1024 x 768 shot, y growing downwards; WriteModel stores them
    // unchanged as vertex positions.
    float fLeft, fTop, fRight, fBottom;
    // Path relative to the model's folder, with forward slashes for a subfolder.
    const char* pszTexture;
};

// A picture of one colour for the comparison of the renderers: depth and its channels (grey, alpha for 16).
struct SPictureSpec
{
    const char* pszName;
    BYTE byDepth;
    // Repeated over the picture byte by byte, so a 16-bit picture takes the first two values and a
    // 24-bit one ignores the fourth.
    BYTE by[4];
};

// Two textured quads, one part each (four-index strips), textures shareable and clamped, filter 0x52.
const SQuad kQuads[2] = {{100, 100, 400, 300, "red.png"}, {500, 400, 900, 700, "tiles/blue.png"}};

// gtest builds a new fixture for each test and SetUp writes the model folder again, so a test may
// add files to it or delete it.
class ViewVerbTest : public CDatatoolTest
{
protected:
    void SetUp() override
    {
        CDatatoolTest::SetUp();
        fs::create_directories(m_dir / "model" / "tiles");
        // Must exist before the calls below, as every picture and loader is constructed with this
        // pointer.
        m_infos = std::make_unique<SSharedInfos>();
        WritePicture(m_dir / "model" / "red.png", 255, 0, 0);
        WritePicture(m_dir / "model" / "tiles" / "blue.png", 0, 0, 255);
        WriteModel(m_dir / "model" / "quads.3dx");
    }
    void WritePicture(const fs::path& path, BYTE r, BYTE g, BYTE b)
    {
        // 4 x 4 pixels of 4 bytes. With one colour throughout, neither filtering nor row order can
        // change what a sample returns.
        std::vector<BYTE> pixels(4 * 4 * 4);
        for (size_t i = 0; i < 16; ++i)
        {
            pixels[4 * i] = r;
            pixels[4 * i + 1] = g;
            pixels[4 * i + 2] = b;
            pixels[4 * i + 3] = 255;
        }
        C3DTextureRaw picture(m_infos.get());
        // A failed ASSERT returns from this helper alone; the failure is recorded and the caller
        // carries on.
        ASSERT_GE(picture.InitFromPointer(4, 4, 32, pixels.data()), 0);
        ASSERT_GE(picture.SaveToPng(Utf8ToUtf16(path.string()).c_str()), 0);
    }

    void WritePictureOf(const fs::path& path, const SPictureSpec& spec)
    {
        // Bytes per pixel, which is also the period of the pattern: at 16 bits it is 2, so the 32
        // bytes alternate grey, alpha, grey, alpha.
        const size_t nBytes = spec.byDepth / 8;
        std::vector<BYTE> pixels(16 * nBytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = spec.by[i % nBytes];
        C3DTextureRaw picture(m_infos.get());
        ASSERT_GE(picture.InitFromPointer(4, 4, spec.byDepth, pixels.data()), 0);
        ASSERT_GE(picture.SaveToPng(Utf8ToUtf16(path.string()).c_str()), 0);
    }

    // Gives each quad four vertices, four indices and one part, all at offset 4 * q, so quad 1
    // owns vertices 4 to 7. The defaults write the two-quad model that ExpectQuads checks; other
    // quads need their textures written separately.
    void WriteModel(const fs::path& path, const SQuad* pQuads = kQuads, DWORD dwQuads = 2)
    {
        C3DMeshLoader loader(m_infos.get());
        ASSERT_GE(loader.Create(dwQuads, 4 * dwQuads, 4 * dwQuads), 0);
        SMeshData* p = loader.m_pData;
        p->m_dwIndexType = 1;
        for (DWORD q = 0; q < dwQuads; ++q)
        {
            const SQuad& quad = pQuads[q];
            // Each row is x, y, u, v. The corners zigzag, top left, top right, bottom left, bottom
            // right, because a strip builds its second triangle from the last three; going round
            // the edge would leave part of the quad uncovered.
            const float corners[4][4] = {{quad.fLeft, quad.fTop, 0, 0},
                                         {quad.fRight, quad.fTop, 1, 0},
                                         {quad.fLeft, quad.fBottom, 0, 1},
                                         {quad.fRight, quad.fBottom, 1, 1}};
            for (DWORD k = 0; k < 4; ++k)
            {
                const DWORD v = 4 * q + k;
                p->m_pPositions[3 * v] = corners[k][0];
                p->m_pPositions[3 * v + 1] = corners[k][1];
                p->m_pPositions[3 * v + 2] = 0.0f;
                // Opaque white, so multiplying by it leaves the texture's colour as it is and the
                // tests can expect exact values.
                p->m_pDiffuse[v] = 0xFFFFFFFF;
                p->m_pTexCoords[2 * v] = corners[k][2];
                p->m_pTexCoords[2 * v + 1] = corners[k][3];
                // Indices restart at 0 for each quad, so the part record below has to supply the
                // quad's first vertex, 4 * q.
                p->m_pIndices[v] = k;
            }
            p->m_pParts[q] = SDrawPart{(int32_t)q, (int32_t)(4 * q), 4, (int32_t)(4 * q), 4, 2, 0, 1};
            // Names lie in fixed slots of MESH_NAME_SIZE bytes. strncpy pads a shorter name with
            // zeros, which ends it inside its slot.
            std::strncpy(p->m_pTextureNames + q * MESH_NAME_SIZE, quad.pszTexture, MESH_NAME_SIZE - 1);
            p->m_pTextureFlags[q] = 1;
            p->m_pFilterFlags[q] = 0x52;
        }
        ASSERT_GE(loader.SaveToFile(Utf8ToUtf16(path.string()).c_str(), MESH_POSITION | MESH_DIFFUSE | MESH_TEXCOORD |
                                                                            MESH_MATERIAL | MESH_TEXTURE_NAME |
                                                                            MESH_TEXTURE_FLAGS | MESH_FILTER_FLAGS),
                  0);
        loader.Free();
    }

    // Hides the base class's Run and keeps just the exit status; the error text is then fetched
    // with Stderr.
    int Run(const std::vector<std::string>& args) { return CDatatoolTest::Run(args).iStatus; }

    // Streamed after an ASSERT, this is evaluated only when the assertion fails.
    std::string Stderr() { return ReadAll(m_dir / "stderr"); }

    // The shot's pixels as RGB rows, top row first.
    std::vector<BYTE> ReadShot(const fs::path& shot)
    {
        C3DTextureRaw picture(m_infos.get());
        std::vector<BYTE> out;
        EXPECT_GE(picture.DecodeFromFile(Utf8ToUtf16(shot.string()).c_str()), 0);
        EXPECT_EQ(picture.m_byDepth, 24);
        // ASSERT macros cannot be used in a function that returns a value, so a wrong size or
        // depth gives an empty vector, which callers must test before indexing.
        if (picture.m_wWidth != 1024 || picture.m_wHeight != 768 || picture.m_byDepth != 24)
            return out;
        out.resize((size_t)1024 * 768 * 3);
        // Decoded rows are bottom-up: output row 0 is copied from decoded row 767.
        for (size_t y = 0; y < 768; ++y)
            std::memcpy(&out[y * 1024 * 3], picture.m_pPixels + (767 - y) * 1024 * 3, 1024 * 3);
        picture.Release();
        return out;
    }

    // Checks the shot: each quad in its texture's colour, black around and between them.
    void ExpectQuads(const fs::path& shot)
    {
        C3DTextureRaw picture(m_infos.get());
        ASSERT_GE(picture.DecodeFromFile(Utf8ToUtf16(shot.string()).c_str()), 0);
        ASSERT_EQ(picture.m_wWidth, 1024);
        ASSERT_EQ(picture.m_wHeight, 768);
        // Unlike ReadShot, this accepts 3 or 4 bytes per pixel, since the lookup scales by the
        // real depth.
        const int iBytes = picture.m_byDepth / 8;
        ASSERT_GE(iBytes, 3);
        // Decoded rows are bottom-up.
        auto at = [&](int x, int y)
        {
            // For example, y = 200 reads decoded row 567.
            const BYTE* px = picture.m_pPixels + ((size_t)(767 - y) * 1024 + x) * iBytes;
            return std::vector<int>{px[0], px[1], px[2]};
        };
        // One point well inside the first quad, then two close to opposite corners: 102 and 397
        // lie just within the edges 100 and 400. A shift or scaling of a few pixels would miss
        // them.
        EXPECT_EQ(at(250, 200), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(102, 102), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(397, 297), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(700, 550), (std::vector<int>{0, 0, 255}));
        EXPECT_EQ(at(502, 402), (std::vector<int>{0, 0, 255}));
        EXPECT_EQ(at(897, 697), (std::vector<int>{0, 0, 255}));
        // Points two pixels outside the edges of both quads, one in the gap between them and one
        // near the bottom left of the screen.
        for (auto [x, y] : {std::pair{98, 200},
                            {402, 200},
                            {250, 98},
                            {250, 302},
                            {450, 350},
                            {700, 398},
                            {902, 550},
                            {700, 702},
                            {10, 760}})
            EXPECT_EQ(at(x, y), (std::vector<int>{0, 0, 0})) << x << "," << y;
        picture.Release();
    }

    // Outlives the pictures and loaders that hold its pointer, as those are locals of the helpers.
    std::unique_ptr<SSharedInfos> m_infos;
};

} // namespace

TEST_F(ViewVerbTest, DrawsAModelFileWithTexturesFromItsFolder)
{
    const fs::path shot = m_dir / "shot.png";
    ASSERT_EQ(Run({"view", "--renderer", "gl", "--frames", "2", "--shot", shot.string(),
                   (m_dir / "model" / "quads.3dx").string()}),
              0)
        << Stderr();
    ExpectQuads(shot);
}

TEST_F(ViewVerbTest, DrawsAModelFromAPack)
{
    const fs::path pack = m_dir / "quads.pak";
    // The model folder becomes the root of the pack, so the model is asked for below as plain
    // "quads.3dx".
    ASSERT_EQ(Run({"pack", "create", pack.string(), (m_dir / "model").string()}), 0) << Stderr();
    fs::remove_all(m_dir / "model"); // everything comes from the pack
    const fs::path shot = m_dir / "shot.png";
    ASSERT_EQ(Run({"view", "--pack", pack.string(), "--shot", shot.string(), "quads.3dx"}), 0) << Stderr();
    ExpectQuads(shot);
}

TEST_F(ViewVerbTest, Direct3D8RendererDrawsTheModelToo)
{
    const fs::path shot = m_dir / "shot.png";
    ASSERT_EQ(Run({"view", "--renderer", "d3d8", "--frames", "2", "--shot", shot.string(),
                   (m_dir / "model" / "quads.3dx").string()}),
              0)
        << Stderr();
    ExpectQuads(shot);
}

// The game's drawing path (single-colour screen meshes, 0x52 textures of 16, 24 and 32 bits, source-alpha
// blending over another quad) gives the same picture with both renderers.
TEST_F(ViewVerbTest, BothRenderersGiveTheSamePicture)
{
    const SPictureSpec pictures[4] = {{"opaque32.png", 32, {255, 128, 0, 255}},
                                      {"green24.png", 24, {0, 200, 60, 0}},
                                      {"grey16.png", 16, {200, 128, 0, 0}},
                                      {"half32.png", 32, {0, 0, 255, 128}}};
    for (const SPictureSpec& picture : pictures)
        WritePictureOf(m_dir / "model" / picture.pszName, picture);
    // The half-transparent quad comes last and overlaps the other three, so it has finished
    // colours beneath it to blend with. It also reaches over bare background, which gives a case
    // against black.
    const SQuad quads[4] = {{50, 50, 450, 350, "opaque32.png"},
                            {600, 80, 950, 300, "green24.png"},
                            {80, 450, 500, 720, "grey16.png"},
                            {300, 200, 700, 600, "half32.png"}};
    WriteModel(m_dir / "model" / "mixed.3dx", quads, 4);
    std::vector<BYTE> shots[2];
    const char* const renderers[2] = {"gl", "d3d8"};
    for (int i = 0; i < 2; ++i)
    {
        const fs::path shot = m_dir / (std::string(renderers[i]) + ".png");
        ASSERT_EQ(Run({"view", "--renderer", renderers[i], "--shot", shot.string(),
                       (m_dir / "model" / "mixed.3dx").string()}),
                  0)
            << Stderr();
        shots[i] = ReadShot(shot);
        // Stops here on an unreadable shot; the loops below index both vectors by the size of the
        // first.
        ASSERT_FALSE(shots[i].empty());
    }
    size_t nDiffering = 0;
    int iWorst = 0;
    for (size_t i = 0; i < shots[0].size(); ++i)
    {
        const int iDiff = std::abs((int)shots[0][i] - (int)shots[1][i]);
        iWorst = std::max(iWorst, iDiff);
        // Counts channels, not pixels. A difference of up to 3 out of 255 passes as rounding
        // between the renderers.
        if (iDiff > 3)
            ++nDiffering;
    }
    EXPECT_EQ(nDiffering, 0u) << "worst channel difference " << iWorst;
    // And the picture is what the model says: the half-transparent blue over the orange and over black.
    auto at = [&](int x, int y)
    {
        // Reads the d3d8 shot alone; the comparison above already holds the gl shot to within 3 of
        // it.
        const BYTE* p = &shots[1][((size_t)y * 1024 + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(100, 100), (std::vector<int>{255, 128, 0}));
    EXPECT_EQ(at(800, 200), (std::vector<int>{0, 200, 60}));
    for (int c : at(200, 600))
        EXPECT_NEAR(c, 200 * 128 / 255, 2); // grey 200 at alpha 128 over black
    // Blue at alpha 128 over orange (255, 128, 0): red 255 * 127 / 255 = 127, green 128 * 127 /
    // 255 = about 64, blue 255 * 128 / 255 = 128.
    const std::vector<int> over = at(400, 300);
    EXPECT_NEAR(over[0], 127, 2);
    EXPECT_NEAR(over[1], 64, 2);
    EXPECT_NEAR(over[2], 128, 2);
    // Inside the blue quad but outside the other three, so the same blend over black leaves blue
    // at 128.
    const std::vector<int> alone = at(650, 550);
    EXPECT_NEAR(alone[0], 0, 2);
    EXPECT_NEAR(alone[2], 128, 2);
}

// Charset text, drawn by the charset font over both renderers, gives the same picture.
TEST_F(ViewVerbTest, BothRenderersDrawTheSameText)
{
    const std::string charset = (m_dir / "v.charset").string();
    // The pictures get the prefix "v" beside v.charset, because the view runs below are given the
    // charset path alone.
    ASSERT_EQ(Run({"font", "charset", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "32", charset,
                   (m_dir / "v").string()}),
              0)
        << Stderr();
    std::vector<BYTE> shots[2];
    const char* const renderers[2] = {"gl", "d3d8"};
    for (int i = 0; i < 2; ++i)
    {
        const fs::path shot = m_dir / (std::string(renderers[i]) + ".png");
        ASSERT_EQ(Run({"view", "--renderer", renderers[i], "--text", "Hello, World", "--font", charset, "--shot",
                       shot.string()}),
                  0)
            << Stderr();
        shots[i] = ReadShot(shot);
        ASSERT_FALSE(shots[i].empty());
    }
    size_t nDiffering = 0, nLit = 0;
    int iWorst = 0;
    for (size_t i = 0; i < shots[0].size(); ++i)
    {
        const int iDiff = std::abs((int)shots[0][i] - (int)shots[1][i]);
        iWorst = std::max(iWorst, iDiff);
        nDiffering += iDiff > 3 ? 1 : 0;
        // Also counts channels, so a white pixel adds 3. Without this count two equally black
        // shots would pass the comparison.
        nLit += shots[1][i] > 128 ? 1 : 0;
    }
    EXPECT_EQ(nDiffering, 0u) << "worst channel difference " << iWorst;
    EXPECT_GT(nLit, 300u); // the text is there
}

TEST_F(ViewVerbTest, ReportsBadArgumentsAndMissingModels)
{
    EXPECT_NE(Run({"view"}), 0);
    EXPECT_NE(Run({"view", "--frames", "0", "x.3dx"}), 0);
    EXPECT_NE(Run({"view", "--renderer", "vulkan", "x.3dx"}), 0);
    EXPECT_NE(Run({"view", "--shot", (m_dir / "s.png").string(), (m_dir / "missing.3dx").string()}), 0);
    // Reads the error text of the run just above, so no other run may come between them.
    EXPECT_NE(Stderr().find("missing.3dx"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_dir / "s.png"));
}
