// CManagedWorld::LoadFont with the forced charset font: the charset and its page pictures from the packs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <png.h>

#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ParamStatic.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/CharsetWriter.h"
#include "engine/services/MainFontLoader.h"
#include "engine/services/StringsManager.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"
#include "support/MemoryEngine.h"
#include "support/TestWorld.h"

namespace
{
// Builds the pack image in memory, writes it to strPath and returns the same path as UTF-16, the
// form in which SetParameters, LoadExternalPacker and OpenPackerFile are given it.
std::u16string WritePack(const std::string& strPath, std::vector<SPackWriterEntry> entries)
{
    std::vector<BYTE> out;
    std::string strError;
    EXPECT_TRUE(BuildPack(entries, &out, &strError)) << strError;
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), pFile);
    std::fclose(pFile);
    return Utf8ToUtf16(strPath);
}

// A white, opaque square of 8-bit RGBA, so a side of 4 takes 4 * 4 * 4 = 64 bytes of 0xFF. The
// side doubles as a label: the tests tell which picture a page got by the width of its texture.
std::vector<BYTE> Png(uint32_t dwSide)
{
    fixtures::SPngSpec spec{
        dwSide, dwSide, PNG_COLOR_TYPE_RGBA, 8, false, std::vector<uint8_t>(size_t(dwSide) * dwSide * 4, 0xFF), {}, {}};
    return fixtures::WritePng(spec);
}

// The file holds two identical pages and counts two pictures, so a load needs both
// "fonts/main.0.png" and "fonts/main.1.png".
std::vector<BYTE> Charset()
{
    SCharsetPageSource page;
    page.byReferenceSize = 8;
    page.fTextureWidth = 1024;
    // Rectangles are fractions of the texture: 8 / 1024 is 8 texels, which at reference size 8
    // makes the glyph one character width wide.
    page.aGlyphs[0x41] = SGlyphRect{0, 0, 8.0f / 1024, 0.5f};
    std::vector<BYTE> b;
    BuildCharsetFile({page, page}, 2, &b);
    return b;
}

// The page number replaces %d, so page 1 is read from "fonts/main.1.png". The type 0 given here
// does not decide the outcome: LoadFont(1) is expected to end with font type 2.
const char kGame[] = "[MAIN_FONT]\r\n"
                     "LOAD_FONT_TYPE = 0\r\n"
                     "MAIN_FONT_CHARSET_FILE_PATH = fonts/main.charset\r\n"
                     "MAIN_FONT_CHARSET_TEXTURE_PATH = fonts/main.%d.png\r\n";
const char kBadFormat[] = "[MAIN_FONT]\r\n"
                          "MAIN_FONT_CHARSET_FILE_PATH = fonts/main.charset\r\n"
                          "MAIN_FONT_CHARSET_TEXTURE_PATH = fonts/main.%s.png\r\n";

// Tests that need several worlds call TearDown and SetUp by hand between them, so both must work
// more than once in one test. The renderer r lives through all of these rounds, which lets texture
// counts be compared across them.
class MainFontLoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char szTemplate[] = "/tmp/brannoc-mainfont-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
    }
    void TearDown() override
    {
        if (m_pWorld)
        {
            // The font goes first, while the world still points to its renderer, and its pointer
            // is cleared so that the world is not deleted with a dangling font.
            if (m_pWorld->m_pFont)
            {
                m_pWorld->m_pFont->Release();
                delete m_pWorld->m_pFont;
                m_pWorld->m_pFont = nullptr;
            }
            // The renderer belongs to r, not to the world, so it is detached before the world is
            // deleted.
            m_pWorld->m_p3DEngine = nullptr;
            delete m_pWorld;
            // A null pointer lets a later TearDown skip this block when a test stops before it has
            // built its next world.
            m_pWorld = nullptr;
        }
        std::system(("rm -rf '" + m_strDir + "'").c_str());
    }
    // Writes the packs and opens a world on them. The fixture owns the result and TearDown deletes
    // it; call this once per SetUp, since a second call would overwrite m_pWorld and leak the
    // first world.
    CTestManagedWorld* World(const char* pszGame, std::vector<SPackWriterEntry> main,
                             std::vector<SPackWriterEntry> external = {})
    {
        // The world is given a raw pointer to these parameters, so the fixture keeps them alive
        // after this function returns.
        m_game = std::make_unique<CParamStatic>(reinterpret_cast<const BYTE*>(pszGame), std::strlen(pszGame));
        m_pWorld = new CTestManagedWorld;
        m_pWorld->m_p3DEngine = r.m_pEngine;
        const std::u16string strMain = WritePack(m_strDir + "/main.pak", main);
        EXPECT_EQ(
            m_pWorld->SetParameters(&m_engine, m_game.get(), nullptr, strMain.c_str(), 0, FindPackerEntry, nullptr),
            RESULT_OK);
        m_pWorld->m_dwInfoFlags = 0x2422;
        // Without external entries no external pack is opened, and the main pack is the only
        // source.
        if (!external.empty())
        {
            const std::u16string strExternal = WritePack(m_strDir + "/external.pak", external);
            EXPECT_EQ(m_pWorld->LoadExternalPacker(strExternal.c_str()), RESULT_OK);
        }
        return m_pWorld;
    }

    SMemoryRenderer r;
    std::string m_strDir;
    CParamStatic m_engine{nullptr, 0};
    std::unique_ptr<CParamStatic> m_game;
    CTestManagedWorld* m_pWorld = nullptr;
};

TEST_F(MainFontLoaderTest, ForcedCharsetFontWithItsPictures)
{
    CTestManagedWorld* pWorld =
        World(kGame, {{"fonts/main.charset", Charset()}, {"fonts/main.0.png", Png(4)}, {"fonts/main.1.png", Png(8)}});
    ASSERT_EQ(pWorld->LoadFont(1), RESULT_OK);
    EXPECT_EQ(pWorld->m_iFontType, 2);
    auto* pFont = dynamic_cast<CCharsetFont*>(pWorld->m_pFont);
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(pFont->m_nPages, 2u);
    ASSERT_NE(pFont->GetPageTexture(1), nullptr);
    // Widths 4 and 8 prove that each picture went to the page of its own number.
    EXPECT_EQ(pFont->GetPageTexture(0)->m_wWidth, 4);
    EXPECT_EQ(pFont->GetPageTexture(1)->m_wWidth, 8);
    EXPECT_EQ(pFont->GetPageTexture(1)->m_dwFilterFlags, 0x52u);
    // The strings manager comes once.
    EXPECT_EQ(pWorld->LoadStringsManager(), RESULT_OK);
    CStringsManager* pStrings = pWorld->m_pStringsManager;
    EXPECT_EQ(pWorld->LoadStringsManager(), RESULT_OK);
    EXPECT_EQ(pWorld->m_pStringsManager, pStrings);
}

TEST_F(MainFontLoaderTest, FailuresOfTheCharsetLoad)
{
    // A missing second picture; the first one goes back to the renderer.
    const int iLive = r.m_pEngine->m_iLiveTextures;
    // The charset counts two pictures but the pack holds only number 0, so the load fails after
    // one picture can already have become a texture; the live count must be back at its start.
    EXPECT_EQ(World(kGame, {{"fonts/main.charset", Charset()}, {"fonts/main.0.png", Png(4)}})->LoadFont(1),
              RESULT_FAILED);
    EXPECT_EQ(r.m_pEngine->m_iLiveTextures, iLive);
    TearDown();
    SetUp();
    // Picture 0 in the external pack decides: picture 1 only in the main pack fails.
    EXPECT_EQ(World(kGame,
                    {{"fonts/main.charset", Charset()}, {"fonts/main.0.png", Png(4)}, {"fonts/main.1.png", Png(4)}},
                    {{"fonts/main.0.png", Png(4)}})
                  ->LoadFont(1),
              RESULT_FAILED);
    TearDown();
    SetUp();
    // Both pictures in the external pack load from there; the charset from the main pack.
    EXPECT_EQ(
        World(kGame, {{"fonts/main.charset", Charset()}}, {{"fonts/main.0.png", Png(4)}, {"fonts/main.1.png", Png(16)}})
            ->LoadFont(1),
        RESULT_OK);
    EXPECT_EQ(m_pWorld->m_pFont->GetPageTexture(1)->m_wWidth, 16);
    TearDown();
    SetUp();
    // A picture name format that is not one integer placeholder, and a missing charset.
    EXPECT_EQ(World(kBadFormat, {{"fonts/main.charset", Charset()}, {"fonts/main.0.png", Png(4)}})->LoadFont(1),
              RESULT_FAILED);
    TearDown();
    SetUp();
    EXPECT_EQ(World(kGame, {{"fonts/other.charset", Charset()}})->LoadFont(1), RESULT_FAILED);
}

// A language change keeps the pictures of the pages whose scripts hold all of the language's bits, and
// only those: the others go back to the renderer, the missing ones are loaded again.
TEST_F(MainFontLoaderTest, ReloadCharsetPagesFollowsTheScriptMasks)
{
    SCharsetPageSource latin, cyrillic, both;
    // A page stays when (mask & language) == language: for language 0x2, mask 0x1 gives 0 and
    // goes, while 0x2 and 0x3 both give 0x2 and stay.
    latin.dwScriptMask = 0x1;
    cyrillic.dwScriptMask = 0x2;
    both.dwScriptMask = 0x3;
    std::vector<BYTE> charset;
    BuildCharsetFile({latin, cyrillic, both}, 3, &charset);
    CTestManagedWorld* pWorld = World(kGame, {{"fonts/main.charset", charset},
                                              {"fonts/main.0.png", Png(4)},
                                              {"fonts/main.1.png", Png(8)},
                                              {"fonts/main.2.png", Png(16)}});
    const int iBefore = r.m_pEngine->m_iLiveTextures;
    ASSERT_EQ(pWorld->LoadFont(1), RESULT_OK);
    auto* pFont = dynamic_cast<CCharsetFont*>(pWorld->m_pFont);
    ASSERT_NE(pFont, nullptr);
    const int iLive = r.m_pEngine->m_iLiveTextures;
    C3DTexture* pBoth = pFont->GetPageTexture(2);

    // Page 0 loses its picture and the other two keep theirs, hence one live texture fewer.
    ASSERT_EQ(ReloadCharsetPages(pWorld->m_dwInfoFlags, pFont, 0x2), RESULT_OK);
    EXPECT_EQ(pFont->GetPageTexture(0), nullptr);
    ASSERT_NE(pFont->GetPageTexture(1), nullptr);
    EXPECT_EQ(pFont->GetPageTexture(2), pBoth);
    EXPECT_EQ(r.m_pEngine->m_iLiveTextures, iLive - 1);

    // Page 0 is loaded again and page 1 is given back, so the count stays at iLive - 1. Page 2
    // holds both bits and keeps the very same texture through both changes.
    ASSERT_EQ(ReloadCharsetPages(pWorld->m_dwInfoFlags, pFont, 0x1), RESULT_OK);
    ASSERT_NE(pFont->GetPageTexture(0), nullptr);
    EXPECT_EQ(pFont->GetPageTexture(0)->m_wWidth, 4);
    EXPECT_EQ(pFont->GetPageTexture(1), nullptr);
    EXPECT_EQ(pFont->GetPageTexture(2), pBoth);
    EXPECT_EQ(r.m_pEngine->m_iLiveTextures, iLive - 1);
    // At the font's unload every picture it shows goes back.
    ReleaseCharsetPages(pFont);
    EXPECT_EQ(r.m_pEngine->m_iLiveTextures, iBefore);
    EXPECT_EQ(pFont->GetPageTexture(0), nullptr);
    TearDown();
    SetUp();

    // A page picture that cannot be loaded fails the change.
    pWorld = World(kGame, {{"fonts/main.charset", charset},
                           {"fonts/main.0.png", Png(4)},
                           {"fonts/main.1.png", Png(8)},
                           {"fonts/main.2.png", Png(16)}});
    ASSERT_EQ(pWorld->LoadFont(1), RESULT_OK);
    pFont = dynamic_cast<CCharsetFont*>(pWorld->m_pFont);
    // This drops picture 0, so that the change back to 0x1 below has to read it from the pack
    // again.
    ASSERT_EQ(ReloadCharsetPages(pWorld->m_dwInfoFlags, pFont, 0x2), RESULT_OK);
    const std::u16string strEmpty = WritePack(m_strDir + "/empty.pak", {{"other", {1}}});
    // The pack is swapped under the loaded font: the new one has only the entry "other", so
    // "fonts/main.0.png" can no longer be found.
    ClosePackerFile(&pWorld->m_pSharedInfos->m_packer);
    ASSERT_EQ(OpenPackerFile(&pWorld->m_pSharedInfos->m_packer, strEmpty.c_str(), 0), RESULT_OK);
    EXPECT_EQ(ReloadCharsetPages(pWorld->m_dwInfoFlags, pFont, 0x1), RESULT_FAILED);
    EXPECT_EQ(pFont->GetPageTexture(0), nullptr);
}
} // namespace
