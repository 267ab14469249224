// datatool view: a ".3dx" model drawn by the OpenGL renderer lands in the PNG where its coordinates say.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/render/Material.h"
#include "platform/win32/Utf.h"

namespace fs = std::filesystem;

namespace
{

struct SQuad
{
    float fLeft, fTop, fRight, fBottom;
    const char* pszTexture;
};

// Two textured quads, one part each (four-index strips), textures shareable and clamped, filter 0x52.
const SQuad kQuads[2] = {{100, 100, 400, 300, "red.png"}, {500, 400, 900, 700, "tiles/blue.png"}};

std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class ViewVerbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) /
                (std::string("view_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "model" / "tiles");
        m_infos = std::make_unique<SSharedInfos>();
        WritePicture(m_dir / "model" / "red.png", 255, 0, 0);
        WritePicture(m_dir / "model" / "tiles" / "blue.png", 0, 0, 255);
        WriteModel(m_dir / "model" / "quads.3dx");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void WritePicture(const fs::path& path, BYTE r, BYTE g, BYTE b)
    {
        std::vector<BYTE> pixels(4 * 4 * 4);
        for (size_t i = 0; i < 16; ++i)
        {
            pixels[4 * i] = r;
            pixels[4 * i + 1] = g;
            pixels[4 * i + 2] = b;
            pixels[4 * i + 3] = 255;
        }
        C3DTextureRaw picture(m_infos.get());
        ASSERT_GE(picture.InitFromPointer(4, 4, 32, pixels.data()), 0);
        ASSERT_GE(picture.SaveToPng(Utf8ToUtf16(path.string()).c_str()), 0);
    }

    void WriteModel(const fs::path& path)
    {
        C3DMeshLoader loader(m_infos.get());
        ASSERT_GE(loader.Create(2, 8, 8), 0);
        SMeshData* p = loader.m_pData;
        p->m_dwIndexType = 1;
        for (DWORD q = 0; q < 2; ++q)
        {
            const SQuad& quad = kQuads[q];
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
                p->m_pDiffuse[v] = 0xFFFFFFFF;
                p->m_pTexCoords[2 * v] = corners[k][2];
                p->m_pTexCoords[2 * v + 1] = corners[k][3];
                p->m_pIndices[v] = k;
            }
            p->m_pParts[q] = SDrawPart{(int32_t)q, (int32_t)(4 * q), 4, (int32_t)(4 * q), 4, 2, 0, 1};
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

    int Run(const std::vector<std::string>& args)
    {
        std::string cmd = Quote(std::string(BRANNOC_BINARY_DIR) + "/tools/datatool");
        for (const std::string& a : args)
            cmd += " " + Quote(a);
        cmd += " 2>" + Quote((m_dir / "stderr").string());
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::string Stderr()
    {
        std::ifstream in(m_dir / "stderr", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Checks the shot: each quad in its texture's colour, black around and between them.
    void ExpectQuads(const fs::path& shot)
    {
        C3DTextureRaw picture(m_infos.get());
        ASSERT_GE(picture.DecodeFromFile(Utf8ToUtf16(shot.string()).c_str()), 0);
        ASSERT_EQ(picture.m_wWidth, 1024);
        ASSERT_EQ(picture.m_wHeight, 768);
        const int iBytes = picture.m_byDepth / 8;
        ASSERT_GE(iBytes, 3);
        // Decoded rows are bottom-up.
        auto at = [&](int x, int y)
        {
            const BYTE* px = picture.m_pPixels + ((size_t)(767 - y) * 1024 + x) * iBytes;
            return std::vector<int>{px[0], px[1], px[2]};
        };
        EXPECT_EQ(at(250, 200), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(102, 102), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(397, 297), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(700, 550), (std::vector<int>{0, 0, 255}));
        EXPECT_EQ(at(502, 402), (std::vector<int>{0, 0, 255}));
        EXPECT_EQ(at(897, 697), (std::vector<int>{0, 0, 255}));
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

    fs::path m_dir;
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
    ASSERT_EQ(Run({"pack", "create", pack.string(), (m_dir / "model").string()}), 0) << Stderr();
    fs::remove_all(m_dir / "model"); // everything comes from the pack
    const fs::path shot = m_dir / "shot.png";
    ASSERT_EQ(Run({"view", "--pack", pack.string(), "--shot", shot.string(), "quads.3dx"}), 0) << Stderr();
    ExpectQuads(shot);
}

TEST_F(ViewVerbTest, ReportsBadArgumentsAndMissingModels)
{
    EXPECT_NE(Run({"view"}), 0);
    EXPECT_NE(Run({"view", "--frames", "0", "x.3dx"}), 0);
    EXPECT_NE(Run({"view", "--renderer", "vulkan", "x.3dx"}), 0);
    EXPECT_NE(Run({"view", "--shot", (m_dir / "s.png").string(), (m_dir / "missing.3dx").string()}), 0);
    EXPECT_NE(Stderr().find("missing.3dx"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_dir / "s.png"));
}
