// Mouse cursor in a managed world over the memory renderer, its textures from a pack.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ParamStatic.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/services/MouseCursor.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"
#include "support/MemoryEngine.h"
#include "support/TestWorld.h"

namespace
{
// The text opens with the UTF-8 byte order mark and a comment line, so the parser has to get past
// both before the section. Only the width is set; the corner height of 16 that the first test sees
// does not come from here.
const char kGameText[] = "\xEF\xBB\xBF//\r\n[EXTRA_PLATFORM]\r\nWINDOW_CORNER_SIZE_WIDTH=20.0\r\n";

// Each test calls StartWorld itself instead of using SetUp, because the tests need different
// packs.
class MouseCursorTest : public ::testing::Test
{
protected:
    // A pack with the two sprites (or only the cursor's), and a loaded world over it.
    void StartWorld(bool bWithCorner)
    {
        // 2 x 2 pixels of 4 bytes make the 16 bytes of 0xFF, an opaque white picture.
        fixtures::SPngSpec png{2, 2, PNG_COLOR_TYPE_RGBA, 8, false, std::vector<uint8_t>(16, 0xFF), {}, {}};
        const std::vector<uint8_t> bytes = fixtures::WritePng(png);
        std::vector<SPackWriterEntry> entries = {{"mouse.png", std::vector<BYTE>(bytes.begin(), bytes.end())}};
        if (bWithCorner)
            entries.push_back({"corner.png", std::vector<BYTE>(bytes.begin(), bytes.end())});
        std::vector<BYTE> pack;
        std::string strError;
        // A failed ASSERT leaves only this helper, so the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(BuildPack(entries, &pack, &strError)) << strError;
        // The running test's name is part of the path, so two tests do not write over each other's
        // pack.
        const std::string strPath =
            ::testing::TempDir() + "cursor_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pak";
        FILE* pFile = std::fopen(strPath.c_str(), "wb");
        std::fwrite(pack.data(), 1, pack.size(), pFile);
        std::fclose(pFile);
        const std::u16string path = Utf8ToUtf16(strPath);
        ASSERT_EQ(m_world.SetParameters(&m_engine, &m_game, nullptr, path.c_str(), 0, FindPackerEntry, nullptr),
                  RESULT_OK);
        ASSERT_EQ(ChooseMemoryRenderer(&m_world), RESULT_OK);
        ASSERT_EQ(m_world.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"", 0xFFFF, 0xFFFF), RESULT_OK);
        // Reached only when every step above passed; otherwise TearDown skips Unload for a world
        // that was never loaded.
        m_bStarted = true;
    }
    void TearDown() override
    {
        if (m_bStarted)
            m_world.Unload();
    }
    // The cast is unchecked and holds only after StartWorld has chosen the memory renderer.
    C3DEngineMemory* E() { return static_cast<C3DEngineMemory*>(m_world.m_p3DEngine); }
    vec3 Position(DWORD v)
    {
        vec3 p;
        m_world.m_pMouseCursor->m_pSprites->GetVertexPosition(&p, v);
        return p;
    }

    // Declared before m_world, which gets pointers to both parameter texts: members are destroyed
    // in reverse order, so the texts outlive the world.
    CParamStatic m_engine{nullptr, 0};
    CParamStatic m_game{reinterpret_cast<const BYTE*>(kGameText), sizeof(kGameText) - 1};
    CTestManagedWorld m_world;
    bool m_bStarted = false;
};

TEST_F(MouseCursorTest, SpritesTheirTexturesAndDrawing)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(true));
    ASSERT_EQ(m_world.LoadMouseCursor(MOUSE_CURSOR_POINTER | MOUSE_CURSOR_CORNER), RESULT_OK);
    C3DObject* pSprites = m_world.m_pMouseCursor->m_pSprites;
    ASSERT_NE(pSprites, nullptr);
    EXPECT_EQ(pSprites->m_dwPartCount, 2u);
    EXPECT_FLOAT_EQ(Position(3).x, 16.0f);
    EXPECT_FLOAT_EQ(Position(3).y, 32.0f);
    // 1024 - 20 = 1004 and 768 - 16 = 752: the corner sits against the bottom right of the screen.
    // Vertices 4 to 7 are its own, after the cursor's 0 to 3.
    EXPECT_FLOAT_EQ(Position(4).x, 1004.0f); // corner width 20 from the game text
    EXPECT_FLOAT_EQ(Position(4).y, 752.0f);
    EXPECT_FLOAT_EQ(Position(7).x, 1024.0f);
    ASSERT_NE(pSprites->GetPartTexture(0, 0), nullptr);
    ASSERT_NE(pSprites->GetPartTexture(1, 0), nullptr);
    EXPECT_EQ(std::u16string(pSprites->GetPartTexture(0, 0)->m_pszName), u"mouse.png");
    EXPECT_EQ(std::u16string(pSprites->GetPartTexture(1, 0)->m_pszName), u"corner.png");

    // Windowed: corner then cursor, the cursor at the pointer.
    m_world.m_pSharedInfos->m_fMouseX = 300.0f;
    m_world.m_pSharedInfos->m_fMouseY = 200.0f;
    // Drops what loading logged, so the counts below belong to this one Render.
    E()->m_vLog.clear();
    ASSERT_EQ(m_world.Render(), RESULT_OK);
    // The space after the number keeps 4 from also matching 40 or 48.
    EXPECT_EQ(E()->CountLog("Submit 4 "), 1u);
    EXPECT_EQ(E()->CountLog("Submit 0 "), 1u);
    EXPECT_FLOAT_EQ(pSprites->GetMatrix()[12], 300.0f);
    EXPECT_FLOAT_EQ(pSprites->GetMatrix()[13], 200.0f);
    // Fullscreen: no corner.
    m_world.m_pSharedInfos->m_bFullscreen = 1;
    E()->m_vLog.clear();
    m_world.Render();
    EXPECT_EQ(E()->CountLog("Submit 4 "), 0u);
    EXPECT_EQ(E()->CountLog("Submit 0 "), 1u);
    m_world.m_pSharedInfos->m_bFullscreen = 0;
    ASSERT_EQ(m_world.Update(), RESULT_OK);
}

TEST_F(MouseCursorTest, MissingTextureFailsTheLoad)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(false));
    // The cursor alone loads from this pack, so the failure below can only come from the absent
    // corner.png.
    EXPECT_EQ(m_world.LoadMouseCursor(MOUSE_CURSOR_POINTER), RESULT_OK);
    EXPECT_EQ(m_world.LoadMouseCursor(MOUSE_CURSOR_POINTER | MOUSE_CURSOR_CORNER), RESULT_FAILED);
}
} // namespace
