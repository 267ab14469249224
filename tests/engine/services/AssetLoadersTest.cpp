// The asset loaders over source kinds 1 (host memory), 2 (pack) and 4 (data folder), with their log lines.
#include <gtest/gtest.h>

#include "engine/core/Text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <png.h>

#include "engine/core/PackerFile.h"
#include "engine/core/PackWriter.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/World.h"
#include "engine/render/3DObject.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/CharsetWriter.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"
#include "support/MemoryEngine.h"

namespace fs = std::filesystem;

namespace
{
// Runs each loader against the same picture and charset held in three places: this map, a pack and
// a data folder. The fixture fills all three before each test and points the shared infos at them,
// so one parameter key must give the same result for every source kind. Failures are checked
// through the return value and the exact log text. Reading the log also empties it, so each
// comparison covers only the calls made since the one before.
std::map<std::u16string, std::vector<BYTE>> g_static;

// Answers the lookups of kind 1. The result points into the map's own vectors, so it stays valid
// only until SetUp assigns the map again for the next test.
HRESULT GetStatic(const WCHAR* pszName, SStaticResource* pResource)
{
    auto it = g_static.find(pszName);
    if (it == g_static.end())
        return RESULT_FAILED;
    pResource->pData = it->second.data();
    pResource->dwSize = static_cast<DWORD>(it->second.size());
    return RESULT_OK;
}

// A white 2 x 2 RGBA picture: 2 * 2 * 4 = 16 bytes of 0xFF. The tests recognise a loaded texture
// by its width of 2.
std::vector<BYTE> Png()
{
    fixtures::SPngSpec spec{2, 2, PNG_COLOR_TYPE_RGBA, 8, false, std::vector<uint8_t>(16, 0xFF), {}, {}};
    return fixtures::WritePng(spec);
}

// A charset of two equal pages with a single glyph, 8 pixels wide on a 1024 texture. The page
// count of 2 is what FontsByKind looks for after a load.
std::vector<BYTE> Charset()
{
    SCharsetPageSource page;
    page.byReferenceSize = 8;
    page.fTextureWidth = 1024;
    page.aGlyphs[0x41] = SGlyphRect{0, 0, 8.0f / 1024, 0.5f};
    std::vector<BYTE> b;
    BuildCharsetFile({page, page}, 2, &b);
    return b;
}

// Counts the process's open descriptors. The directory walk holds one itself and counts it each
// time, so only the difference between two calls means anything.
int OpenFiles()
{
    int n = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd"))
        (void)e, ++n;
    return n;
}

// GONE and GLYPH_TABLE name files that SetUp puts in none of the sources, so they fail for every
// kind. The other keys name entries present in all three.
const char kParam[] = "[ASSETS]\r\n"
                      "TEX = tex/a.png\r\n"
                      "GONE = tex/none.png\r\n"
                      "CHARSET = fonts/main.charset\r\n"
                      "GLYPH_TEX = tex/a.png\r\n"
                      "GLYPH_TABLE = fonts/none.glyph\r\n";

class AssetLoadersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a folder under its own name, and anything left there by an interrupted
        // run is removed first.
        m_dir = fs::path(testing::TempDir()) /
                (std::string("assets_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "data/tex");
        fs::create_directories(m_dir / "data/fonts");
        const std::vector<BYTE> png = Png(), charset = Charset();
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before a loader can open the file.
        std::ofstream(m_dir / "data/tex/a.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), png.size());
        std::ofstream(m_dir / "data/fonts/main.charset", std::ios::binary)
            .write(reinterpret_cast<const char*>(charset.data()), charset.size());
        // The pack uses the same names, with forward slashes, as the map and the data folder, so
        // one parameter value finds all three.
        std::vector<SPackWriterEntry> entries = {{"tex/a.png", png}, {"fonts/main.charset", charset}};
        std::vector<BYTE> pack;
        std::string error;
        ASSERT_TRUE(BuildPack(entries, &pack, &error)) << error;
        std::ofstream(m_dir / "main.pak", std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), pack.size());
        g_static = {{u"tex/a.png", png}, {u"fonts/main.charset", charset}};

        m_pWorld = new CWorld;
        m_pWorld->m_p3DEngine = r.m_pEngine;
        p = r.m_pSharedInfos;
        // The shared infos come from the memory renderer, not from this world, so the link back to
        // the world is set by hand.
        p->m_pWorld = m_pWorld;
        p->pfGetResStatic = GetStatic;
        p->pfGetResPacker = FindPackerEntry;
        ASSERT_EQ(OpenPackerFile(&p->m_packer, Utf8ToUtf16((m_dir / "main.pak").string()).c_str(), 0), RESULT_OK);
        // The trailing slash is needed: names such as tex/a.png are joined straight onto this
        // path, as the expected log lines of kind 4 show.
        CopyString(p->m_szDataPath, MAX_PATH, Utf8ToUtf16((m_dir / "data").string() + "/").c_str());
        m_strLog = (m_dir / "test.log").string();
        CopyString(p->m_szLogPath, MAX_PATH, Utf8ToUtf16(m_strLog).c_str());
        // The size leaves out the terminating zero, so the parser sees only the text.
        m_pParam = new CParamStatic(reinterpret_cast<const BYTE*>(kParam), sizeof(kParam) - 1);
    }
    void TearDown() override
    {
        delete m_pParam;
        // Closed before the folder holding the pack is removed.
        ClosePackerFile(&p->m_packer);
        // The engine belongs to the memory renderer, so the world lets go of it before it is
        // deleted.
        m_pWorld->m_p3DEngine = nullptr;
        delete m_pWorld;
        fs::remove_all(m_dir);
    }
    // The log lines written since the last call.
    std::string TakeLog()
    {
        std::ifstream in(m_strLog, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Removing the file makes the next call start empty. When nothing was logged there is no
        // file, the stream fails to open and the result is an empty string.
        fs::remove(m_strLog);
        return s;
    }
    std::string Data(const char* pszName) const { return (m_dir / "data").string() + "/" + pszName; }

    // Declared first and so destroyed last; p points at its shared infos.
    SMemoryRenderer r;
    CWorld* m_pWorld = nullptr;
    SSharedInfos* p = nullptr;
    CParam* m_pParam = nullptr;
    fs::path m_dir;
    std::string m_strLog;
};

TEST_F(AssetLoadersTest, TexturesByKind)
{
    // 0x102 is kind 2 with a higher bit set, and it must load just as the plain kinds do.
    for (DWORD dwKind : {1u, 2u, 4u, 0x102u})
    {
        C3DTexture* pTexture = r.m_pEngine->CreateTexture(1, 0x52);
        EXPECT_EQ(AutoLoadTextureFromParam(dwKind, pTexture, u"ASSETS", u"TEX", u"", m_pParam, p), RESULT_OK);
        EXPECT_EQ(pTexture->m_wWidth, 2) << dwKind;
        C3DTexture* pOther = r.m_pEngine->CreateTexture(1, 0x52);
        EXPECT_EQ(AutoLoadTexture(dwKind, pOther, u"tex/a.png", p), RESULT_OK);
        EXPECT_EQ(pOther->m_wWidth, 2) << dwKind;
    }
    EXPECT_EQ(TakeLog(), "");
    const struct
    {
        DWORD dwKind;
        std::string strParamLine, strNameLine;
    } failures[] = {
        {1, "# AutoLoadTextureFromParam::MakeTextureFromAddress failed! (\"tex/none.png\")\n",
         "# AutoLoadTexture::MakeTextureFromAddress failed! (\"tex/none.png\")\n"},
        {2, "# AutoLoadTextureFromParam::LoadTextureFromPacker failed! (\"tex/none.png\")\n",
         "# AutoLoadTexture::LoadTextureFromPacker failed! (\"tex/none.png\")\n"},
        {4, "# AutoLoadTextureFromParam::LoadTextureFromFile failed! (\"" + Data("tex/none.png") + "\")\n",
         "# AutoLoadTexture::LoadTextureFromFile failed! (\"" + Data("tex/none.png") + "\")\n"},
    };
    // Kinds 1 and 2 log the name as given, while kind 4 logs the full path it tried to open. The
    // parameter loader and the name loader differ only in the function named.
    for (const auto& f : failures)
    {
        C3DTexture* pTexture = r.m_pEngine->CreateTexture(1, 0x52);
        EXPECT_EQ(AutoLoadTextureFromParam(f.dwKind, pTexture, u"ASSETS", u"GONE", u"", m_pParam, p), RESULT_FAILED);
        // A failed load leaves the texture without a size, so the same one can serve for the
        // second call.
        EXPECT_EQ(pTexture->m_wWidth, 0);
        EXPECT_EQ(TakeLog(), f.strParamLine);
        EXPECT_EQ(AutoLoadTexture(f.dwKind, pTexture, u"tex/none.png", p), RESULT_FAILED);
        EXPECT_EQ(TakeLog(), f.strNameLine);
    }
    // A missing key looks its default up like any name.
    C3DTexture* pTexture = r.m_pEngine->CreateTexture(1, 0x52);
    EXPECT_EQ(AutoLoadTextureFromParam(2, pTexture, u"ASSETS", u"NO_KEY", u"tex/a.png", m_pParam, p), RESULT_OK);
    EXPECT_EQ(pTexture->m_wWidth, 2);
    // Other kinds load nothing and succeed.
    for (DWORD dwKind : {0u, 3u})
    {
        C3DTexture* pUntouched = r.m_pEngine->CreateTexture(1, 0x52);
        EXPECT_EQ(AutoLoadTextureFromParam(dwKind, pUntouched, u"ASSETS", u"TEX", u"", m_pParam, p), RESULT_OK);
        EXPECT_EQ(AutoLoadTexture(dwKind, pUntouched, u"tex/a.png", p), RESULT_OK);
        EXPECT_EQ(pUntouched->m_wWidth, 0);
        // With no source there is no texture to return, so this form gives null where the others
        // report success. The empty log below shows that null here is not a logged failure.
        EXPECT_EQ(AutoLoadTextureFromParamEx(dwKind, 1, 0x52, u"ASSETS", u"TEX", u"", m_pParam, p), nullptr);
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(AssetLoadersTest, SharedTexturesAndObjects)
{
    C3DTexture* pShared = AutoLoadTextureFromParamEx(2, 1, 0x52, u"ASSETS", u"TEX", u"", m_pParam, p);
    ASSERT_NE(pShared, nullptr);
    // The name is the same but the source is host memory, and the texture already loaded from the
    // pack comes back: sharing does not depend on the kind.
    EXPECT_EQ(AutoLoadTextureFromParamEx(1, 1, 0x52, u"ASSETS", u"TEX", u"", m_pParam, p), pShared);
    EXPECT_EQ(AutoLoadTextureFromParamEx(4, 1, 0x52, u"ASSETS", u"GONE", u"", m_pParam, p), nullptr);
    EXPECT_EQ(TakeLog(),
              "# AutoLoadTextureFromParamEx::eLoadTextureFromFile failed! (\"" + Data("tex/none.png") + "\")\n");

    C3DObject* pObject = r.m_pEngine->CreateObject(0x28010, 0x20C29);
    ASSERT_EQ(pObject->Create(2, 6, 6), RESULT_OK);
    for (DWORD dwKind : {1u, 2u, 4u})
    {
        EXPECT_EQ(AutoLoad3DObjectTextureFromParam(dwKind, pObject, 1, 0x52, 0, u"ASSETS", u"TEX", u"", m_pParam, p),
                  RESULT_OK);
        // The call named no part, yet part 1 has its texture, so the loader is not limited to the
        // first part.
        EXPECT_NE(pObject->GetPartTexture(1, 0), nullptr);
        EXPECT_EQ(
            AutoLoad3DObjectOneTextureFromParam(dwKind, pObject, 1, 0x52, 1, 1, u"ASSETS", u"TEX", u"", m_pParam, p),
            RESULT_OK);
        EXPECT_NE(pObject->GetPartTexture(1, 1), nullptr);
    }
    EXPECT_EQ(AutoLoad3DObjectOneTextureFromParam(2, pObject, 1, 0x52, 1, 1, u"ASSETS", u"GONE", u"", m_pParam, p),
              RESULT_FAILED);
    // The log was last read before the loop, so a single line here also shows that the six good
    // loads wrote nothing.
    EXPECT_EQ(TakeLog(),
              "# AutoLoad3DObjectOneTextureFromParam::LoadOneTextureFromPacker failed! (\"tex/none.png\")\n");
    r.m_pEngine->DestroyObject(pObject);
}

TEST_F(AssetLoadersTest, FontsByKind)
{
    for (DWORD dwKind : {1u, 2u, 4u})
    {
        CCharsetFont font(p);
        ASSERT_EQ(font.Create(1, 16), RESULT_OK);
        EXPECT_EQ(AutoLoadFontCharsetFromParam(dwKind, &font, m_pParam, u"ASSETS", u"CHARSET", u"", p), RESULT_OK);
        EXPECT_EQ(font.m_nPages, 2u) << dwKind;
        // TEX exists in every source but holds a PNG, so the lookup succeeds and the failure comes
        // from reading it as a charset.
        EXPECT_EQ(AutoLoadFontCharsetFromParam(dwKind, &font, m_pParam, u"ASSETS", u"TEX", u"", p), RESULT_FAILED);
        font.Release();
    }
    // One line for each pass of the loop, in the order 1, 2, 4; only kind 4 shows the full path.
    EXPECT_EQ(TakeLog(), "# AutoLoadFontCharsetFromParam::MakeFontCharsetFromAddress failed! (\"tex/a.png\")\n"
                         "# AutoLoadFontCharsetFromParam::LoadFontCharsetFromPacker failed! (\"tex/a.png\")\n"
                         "# AutoLoadFontCharsetFromParam::LoadFontCharsetFromFile failed! (\"" +
                             Data("tex/a.png") + "\")\n");

    // Glyph font, kind 2: the texture loads, the missing table is named, the result fails.
    CQuarnelFont font(p);
    ASSERT_EQ(font.Create(1, 16), RESULT_OK);
    EXPECT_EQ(
        AutoLoadFontGlyphFromParam(2, &font, m_pParam, u"ASSETS", u"GLYPH_TEX", u"", u"ASSETS", u"GLYPH_TABLE", u"", p),
        RESULT_FAILED);
    // The texture is loaded before the table and is not taken back when the table fails, so a
    // failed result can leave the font partly filled.
    EXPECT_NE(font.GetPageTexture(0), nullptr);
    EXPECT_EQ(TakeLog(), "# AutoLoadFontGlyphFromParam::LoadFontGlyphFromPacker failed! (\"fonts/none.glyph\")\n");
    EXPECT_EQ(
        AutoLoadFontGlyphFromParam(4, &font, m_pParam, u"ASSETS", u"GLYPH_TEX", u"", u"ASSETS", u"GLYPH_TABLE", u"", p),
        RESULT_FAILED);
    EXPECT_EQ(TakeLog(),
              "# AutoLoadFontGlyphFromParam::LoadFontGlyphFromFile failed! (\"" + Data("fonts/none.glyph") + "\")\n");
    EXPECT_EQ(AutoLoadFontTTFFromParam(2, &font, 30, 3, m_pParam, u"ASSETS", u"GONE", u"", p), RESULT_FAILED);
    EXPECT_EQ(TakeLog(), "# AutoLoadFontTTFFromParam::LoadFontTTFFromPacker failed! (\"tex/none.png\")\n");
    font.Release();
}

TEST_F(AssetLoadersTest, ExistingChecksOnly)
{
    // The count is taken before any check, then compared after the successes and again after the
    // failures, so a descriptor left open on either path shows up.
    const int nOpen = OpenFiles();
    for (DWORD dwKind : {1u, 2u, 4u})
        EXPECT_EQ(AutoExistingFromParam(dwKind, u"ASSETS", u"TEX", u"", m_pParam, p), RESULT_OK);
    EXPECT_EQ(OpenFiles(), nOpen);
    EXPECT_EQ(TakeLog(), "");
    for (DWORD dwKind : {1u, 2u, 4u})
        EXPECT_EQ(AutoExistingFromParam(dwKind, u"ASSETS", u"GONE", u"", m_pParam, p), RESULT_FAILED);
    EXPECT_EQ(OpenFiles(), nOpen);
    // These messages give the section and the key, not the file name the key stands for.
    EXPECT_EQ(TakeLog(), "# AutoExistingFromParam::m_pSharedInfos->pfGetResStatic failed! Section:\"ASSETS\" "
                         "Key:\"GONE\"\n"
                         "# AutoExistingFromParam::m_pSharedInfos->pfGetResPacker failed! Section:\"ASSETS\" "
                         "Key:\"GONE\"\n"
                         "# AutoExistingFromParam::FileOpen failed! Section:\"ASSETS\" Key:\"GONE\"\n");
    // Kind 3 has no source to ask, so even a missing file counts as present.
    EXPECT_EQ(AutoExistingFromParam(3, u"ASSETS", u"GONE", u"", m_pParam, p), RESULT_OK);
}
} // namespace
