// The front-end texts' test world.
#include "TextsFixture.h"

#include <png.h>

#include <fstream>

#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Text.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"
#include "engine/services/CharsetWriter.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"

namespace fs = std::filesystem;

namespace texts_test
{
const char* const kFixtureGameText =
    "[BUBBLE_TEXT]\r\n"
    "DLG_UPPER_LEFT_TEXTURE_FILE_NAME = textures/bubble_corner.png\r\n"
    "DLG_UPPER_TEXTURE_FILE_NAME = textures/bubble_edge.png\r\n"
    "DLG_UPPER_RIGHT_TEXTURE_FILE_NAME = textures/bubble_corner.png\r\n"
    "DLG_LEFT_TEXTURE_FILE_NAME = textures/bubble_edge.png\r\n"
    "DLG_BODY_TEXTURE_FILE_NAME = textures/bubble_body.png\r\n"
    "DLG_RIGHT_TEXTURE_FILE_NAME = textures/bubble_edge.png\r\n"
    "DLG_LOWER_LEFT_TEXTURE_FILE_NAME = textures/bubble_corner.png\r\n"
    "DLG_LOWER_TEXTURE_FILE_NAME = textures/bubble_edge.png\r\n"
    "DLG_LOWER_RIGHT_TEXTURE_FILE_NAME = textures/bubble_corner.png\r\n"
    "BUUBLE_BORDER = 32\r\n"
    "BUBBLE_MIN_WIDTH = 256\r\n"
    "BUBBLE_MIN_HEIGHT = 64\r\n"
    "BUBBLE_ARROW_TEXTURE_FILE_NAME = textures/bubble_arrow.png\r\n"
    "BUBBLE_ARROW_WIDTH = 40\r\n"
    "BUBBLE_ARROW_HEIGHT = 30\r\n"
    "[LOADING]\r\n"
    "BACKGROUND_TEXTURE_FILE_NAME = textures/background.png\r\n"
    "LOADING_SMALL_TEXTURE_FILE_NAME = textures/loading_small.png\r\n"
    "LOADING_SMALL_ENABLE_RANDOM = 1\r\n"
    "LOADING_SMALL_SIZE = 128\r\n"
    "LOADING_SMALL_POS_X = 908\r\n"
    "LOADING_SMALL_POS_Y = 652\r\n"
    "LOADING_BIG_TEXTURE_FILE_NAME = textures/loading_big.png\r\n"
    "LOADING_BIG_ENABLE_RANDOM = 0\r\n"
    "LOADING_BIG_SIZE = 256\r\n"
    "LOADING_BIG_POS_X = 512\r\n"
    "LOADING_BIG_POS_Y = 384\r\n"
    "[LOGOS_INTRO]\r\n"
    "LOGO_TEXTURE_FIRST = textures/logo_first.png\r\n"
    "LOGO_TEXTURE_SECOND = textures/logo_second.png\r\n"
    "LOGO_TEXTURE_THIRD = textures/logo_third.png\r\n"
    "LOGOS_SECONDS_SHOWED = 3.0\r\n"
    "[ABUSE]\r\n"
    "ABUSE_COLOR_A = 255\r\nABUSE_COLOR_R = 16\r\nABUSE_COLOR_G = 0\r\nABUSE_COLOR_B = 0\r\n";

// The list is built once, by a lambda run on the first call, and then kept for the whole run, so
// the returned reference stays valid and can serve as Start's default argument.
const std::vector<SPicture>& DefaultPictures()
{
    static const std::vector<SPicture> pictures = []
    {
        std::vector<SPicture> v;
        // Gives all four quarters one opaque colour, for pictures whose orientation does not
        // matter.
        auto Solid = [&v](const char* pszName, uint32_t dwSize, BYTE r, BYTE g, BYTE b)
        {
            SPicture picture{pszName, dwSize, {}};
            for (auto& q : picture.quarters)
            {
                q[0] = r;
                q[1] = g;
                q[2] = b;
                q[3] = 255;
            }
            v.push_back(picture);
        };
        Solid("textures/bubble_corner.png", 32, 128, 128, 128);
        Solid("textures/bubble_edge.png", 32, 128, 128, 128);
        Solid("textures/bubble_body.png", 32, 255, 255, 255);
        Solid("textures/bubble_arrow.png", 32, 0, 255, 0);
        Solid("textures/background.png", 8, 0, 0, 96);
        Solid("textures/loading_small.png", 8, 255, 255, 0);
        Solid("textures/loading_big.png", 8, 255, 0, 255);
        Solid("textures/scene_back.png", 8, 90, 60, 30);
        Solid("textures/scene_other.png", 8, 30, 60, 90);
        // Logos: a colour per quarter, so that a picture drawn turned or mirrored shows.
        v.push_back({"textures/logo_first.png",
                     64,
                     {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}}});
        Solid("textures/logo_second.png", 8, 0, 255, 255);
        Solid("textures/logo_third.png", 8, 255, 128, 0);
        return v;
    }();
    return pictures;
}

namespace
{
std::vector<BYTE> Png(const SPicture& picture)
{
    const uint32_t n = picture.dwSize;
    std::vector<uint8_t> rows(static_cast<size_t>(n) * n * 4);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
        {
            // Quarters are numbered row first: the lower half adds 2 and the right half adds 1.
            // With n = 8, pixel (5, 2) takes quarter 1 (top right) and pixel (5, 6) takes quarter
            // 3 (bottom right).
            const BYTE* q = picture.quarters[(y >= n / 2 ? 2 : 0) + (x >= n / 2 ? 1 : 0)];
            for (int k = 0; k < 4; ++k)
                rows[(static_cast<size_t>(y) * n + x) * 4 + k] = q[k];
        }
    return fixtures::WritePng({n, n, PNG_COLOR_TYPE_RGBA, 8, false, rows, {}, {}});
}
} // namespace

// Stores the arguments before forwarding them unchanged, so a test can check the request as well
// as the pixels. The text and position are copied into the record, which therefore outlives the
// caller's buffers; neither pointer may be null.
vec3* CFixedFont::DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD dwFlags, DWORD dwColor,
                           float fWidth, float fHeight, const float* pPointer, const void* pExtra, DWORD dwStride)
{
    m_vDrawn.push_back({pszText, *pPosition, dwFlags, dwColor, fWidth, fHeight});
    return CCharsetFont::DrawText(pOut, pszText, pPosition, dwFlags, dwColor, fWidth, fHeight, pPointer, pExtra,
                                  dwStride);
}

// The wrapping itself is the real font's; only the width limit of the latest call is kept, each
// call overwriting the one before.
DWORD CFixedFont::WrapText(float fWidth, float fIgnored, const WCHAR* pszText, WCHAR* pszOut, DWORD nOutCapacity,
                           WORD wMaxWidth, WCHAR wBreak, const WCHAR* pszNoBreakBefore, const WCHAR* pszNoBreakAfter)
{
    m_wLastWrapWidth = wMaxWidth;
    return CCharsetFont::WrapText(fWidth, fIgnored, pszText, pszOut, nOutCapacity, wMaxWidth, wBreak, pszNoBreakBefore,
                                  pszNoBreakAfter);
}

CLabelsDouble::CLabelsDouble(SSharedInfos* p) : CSceneLabels(p, 0)
{
    m_dwType = ELEMENT_TYPE_LABELS;
}

// This body runs before the base destructor, which therefore finds null tables and zero counts.
// The storage belongs to the vectors, which free it themselves.
CLabelsDouble::~CLabelsDouble()
{
    // The tables are the double's own.
    m_pLabels = nullptr;
    m_dwLabelCount = 0;
    m_pObjects = nullptr;
    m_dwObjectCount = 0;
}

// Adds one label and one object together, so both tables keep equal lengths and label i goes with
// object i. The index is the size before the push: the first label gets 0, the second 1.
void CLabelsDouble::AddLabel(WORD wWidth, DWORD dwSide, vec3 vCentre)
{
    const DWORD dwIndex = static_cast<DWORD>(m_vLabels.size());
    m_vLabels.push_back(SSceneLabel{dwIndex, wWidth, {0, 0, 0}, dwSide});
    SSceneObject object{};
    object.vCentre = vCentre;
    m_vObjects.push_back(object);
    // A push may move a vector's storage, so the base's raw pointers are taken again after every
    // addition. Adding to the vectors directly would leave them stale.
    m_pLabels = m_vLabels.data();
    m_dwLabelCount = static_cast<DWORD>(m_vLabels.size());
    m_pObjects = m_vObjects.data();
    m_dwObjectCount = static_cast<DWORD>(m_vObjects.size());
}

// A failed ASSERT returns from this function only, leaving the world partly built. Stop has to
// cope with that, hence its null checks.
void CTextsWorld::Start(SSharedInfos* pInfos, C3DEngine* pEngine, const std::vector<SPicture>& pictures)
{
    p = pInfos;
    m_pEngine = pEngine;
    p->m_dTimeFactor = 1.0;
    // The folder is named after the running suite and test, so differently named tests do not
    // share files. This needs a test in progress, because GoogleTest reports no current test
    // outside one.
    m_dir = fs::path(testing::TempDir()) /
            (std::string("texts_") + testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run of the same test left, such as splash pictures.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    CopyString(p->m_szDataPath, MAX_PATH, Utf8ToUtf16(m_dir.string() + "/").c_str());

    std::vector<SPackWriterEntry> entries;
    for (const SPicture& picture : pictures)
        entries.push_back({picture.strName, Png(picture)});
    std::vector<BYTE> pack;
    std::string strError;
    ASSERT_TRUE(BuildPack(entries, &pack, &strError)) << strError;
    // The stream is a temporary, closed at the end of this statement, so the whole pack is on disk
    // before it is opened below.
    std::ofstream((m_dir / "texts.pak").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    ASSERT_EQ(OpenPackerFile(&p->m_packer, Utf8ToUtf16((m_dir / "texts.pak").string()).c_str(), 0), RESULT_OK);
    p->pfGetResPacker = FindPackerEntry;

    m_pWorld = std::make_unique<CHiddenObjectsWorld>();
    m_pWorld->m_p3DEngine = pEngine;
    m_pWorld->m_dwInfoFlags = GAME_INFO_FLAGS;
    m_pWorld->m_wPopupTextBorder = 200;
    m_pWorld->m_iFontType = 0;
    p->m_pWorld = m_pWorld.get();

    m_pData = std::make_unique<SGameData>();
    m_pData->m_wTextAlign = 12;
    p->m_pMath->MatrixIdentity(m_pData->m_matScene);
    CopyString(m_pData->m_szRawPrefix, GAME_PATH_UNITS, u"_raw.full.Win32/");
    p->m_pGameData = m_pData.get();
    // Starts from the pristine text, dropping any line replaced during an earlier use of this
    // object.
    m_strGameText = kFixtureGameText;
    SetGameText();

    // The font: every glyph is a quarter of the page's width at the reference size, one character width wide.
    SCharsetPageSource page;
    // A glyph's quarter of the 64-pixel page is 16 pixels, equal to the reference size, which is
    // what makes it one character width wide.
    page.byReferenceSize = 16;
    page.fTextureWidth = 64;
    page.fTextureHeight = 64;
    for (int c = 33; c <= 126; ++c)
        page.aGlyphs[c] = SGlyphRect{0.0f, 0.0f, 0.25f, 0.25f};
    // The space covers x 40 to 56 (0.625 and 0.875 of 64): also 16 pixels wide, but inside the
    // clear half that starts at 32, with 8 pixels to spare from the white.
    page.aGlyphs[0x20] = SGlyphRect{0.625f, 0.0f, 0.875f, 0.25f};
    std::vector<BYTE> charset;
    BuildCharsetFile({page}, 1, &charset);
    m_pFont = new CFixedFont(p);
    m_pWorld->m_pFont = m_pFont;
    m_pData->m_pMainFont = m_pFont;
    ASSERT_EQ(m_pFont->Create(FONT_CREATE_SCREEN, 1024), RESULT_OK);
    ASSERT_EQ(m_pFont->MakeFontCharsetFromAddress(charset.data(), static_cast<DWORD>(charset.size())), RESULT_OK);
    // Left half of the page opaque white (the glyphs), right half clear (the space).
    std::vector<BYTE> rgba(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            for (int k = 0; k < 4; ++k)
                rgba[(y * 64 + x) * 4 + k] = 255;
    m_pFontTexture = pEngine->CreateTexture(1, 0x52);
    ASSERT_NE(m_pFontTexture, nullptr);
    ASSERT_EQ(m_pFontTexture->CreateFromPixels(64, 64, 32, rgba.data(), nullptr), RESULT_OK);
    ASSERT_EQ(m_pFont->SetPageTextures(&m_pFontTexture, 1), RESULT_OK);

    m_pStrings = new CStringsManager(p);
    m_pWorld->m_pStringsManager = m_pStrings;
    ASSERT_EQ(m_pStrings->OnRawSymbols(0, u"strings/"), RESULT_OK);
    m_pStrings->InitWrapSymbols(0);
}

void CTextsWorld::Stop()
{
    // Without a world there is nothing to undo, so a second Stop, or one after a Start that failed
    // before making the world, returns here.
    if (!m_pWorld)
        return;
    // The components of the test are the test's; the doubles are the fixture's.
    CHiddenObjectsWorld* w = m_pWorld.get();
    delete w->m_pLabels;
    delete w->m_pMenus;
    if (w->m_pBubbleText)
        w->m_pBubbleText->Unload();
    delete w->m_pBubbleText;
    // Cleared before the world is destroyed, so that it holds no pointers to objects already
    // deleted.
    w->m_pLabels = nullptr;
    w->m_pMenus = nullptr;
    w->m_pBubbleText = nullptr;
    // Only detached, not deleted: whoever created the background or screenshot must free it.
    w->m_pBackground = nullptr;
    w->m_pScreenshot = nullptr;
    // The font is released before the texture that its page uses is destroyed.
    if (m_pFont)
        m_pFont->Release();
    if (m_pFontTexture)
        m_pEngine->DestroyTexture(m_pFontTexture);
    m_pFontTexture = nullptr;
    m_pWorld.reset();
    m_pFont = nullptr;
    m_pStrings = nullptr;
    ClosePackerFile(&p->m_packer);
    // The shared infos block belongs to the caller and may outlive this world, so its pointers to
    // it are cleared.
    p->m_pWorld = nullptr;
    p->m_pGameData = nullptr;
    p->m_pGameParam = nullptr;
}

void CTextsWorld::SetGameText()
{
    // The reset destroys the previous parser, so the raw pointer in the shared infos must be
    // renewed straight after.
    m_pGameParam.reset(new CParamStatic(reinterpret_cast<const BYTE*>(m_strGameText.data()),
                                        static_cast<DWORD>(m_strGameText.size())));
    p->m_pGameParam = m_pGameParam.get();
}

// Each call starts again from the fixture's text, so replacements do not add up: a second call
// undoes the first.
void CTextsWorld::ReplaceGameLine(const std::string& strLine, const std::string& strBy)
{
    m_strGameText = kFixtureGameText;
    // Including the CRLF makes the match reach the line's end: "LOADING_BIG_SIZE = 25" is not
    // found in "LOADING_BIG_SIZE = 256". The first match wins, and a missing line fails the test.
    const size_t nAt = m_strGameText.find(strLine + "\r\n");
    ASSERT_NE(nAt, std::string::npos) << strLine;
    // The 2 extra characters are the CRLF, so an empty replacement removes the line without
    // leaving a blank one.
    m_strGameText.replace(nAt, strLine.size() + 2, strBy.empty() ? std::string() : strBy + "\r\n");
    SetGameText();
}

void CTextsWorld::WriteSplash(int iSplash, const BYTE rgb[3])
{
    std::vector<uint8_t> pixels(64 * 64 * 3);
    // Three bytes per pixel with no row padding, so i % 3 picks the channel across the whole
    // buffer.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rgb[i % 3];
    const std::string strName = "splashscreen_" + std::to_string(iSplash) + "_1024x768.jpg";
    ASSERT_TRUE(
        fixtures::WriteFileBytes((m_dir / strName).string().c_str(), fixtures::WriteJpeg(64, 64, 3, pixels, false)));
}

// The cast holds only if the world's labels were made here; the same goes for the menus below.
CLabelsDouble* CTextsWorld::Labels()
{
    if (!m_pWorld->m_pLabels)
        m_pWorld->m_pLabels = new CLabelsDouble(p);
    return static_cast<CLabelsDouble*>(m_pWorld->m_pLabels);
}

CMenusDouble* CTextsWorld::Menus()
{
    if (!m_pWorld->m_pMenus)
        m_pWorld->m_pMenus = new CMenusDouble(p);
    return static_cast<CMenusDouble*>(m_pWorld->m_pMenus);
}

CBubbleDouble* CTextsWorld::Bubble()
{
    if (!m_pWorld->m_pBubbleText)
        m_pWorld->m_pBubbleText = new CBubbleDouble(p);
    return static_cast<CBubbleDouble*>(m_pWorld->m_pBubbleText);
}

void CTextsWorld::UseIndexedMode(bool bIndexed)
{
    m_pWorld->m_iFontType = bIndexed ? STRINGS_MODE_INDEXED : 0;
}
} // namespace texts_test
