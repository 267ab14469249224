// The in-game interface's test world.
#include "HudFixture.h"

#include <png.h>

#include <cstring>
#include <fstream>

#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Text.h"
#include "engine/services/StringsManager.h"
#include "platform/win32/Utf.h"
#include "support/ImageFixtures.h"

namespace fs = std::filesystem;

namespace hud
{
// Builds the small world in which the interface components run: texts, one-colour pictures packed
// into a real pack file, a font that measures by rule and a level that counts calls. StartWorld
// writes and opens the pack, then joins the renderer's shared infos and the world's own block to
// the same game data, and sets both parameter texts last. StopWorld takes back what the world only
// borrowed before destroying it, then closes the pack and removes its folder. The parameter
// readers point into strings held by the fixture, so text and reader are replaced together.
const char16_t* const kGameStrings[GAME_STRING_COUNT] = {u"Key", u"Lantern", u"A very long name of an object", u"Cup",
                                                         u"Map piece^Map pieces"};

// The game text: the built-in values of the sections the components read.
const char* const kGameText =
    "[TOOLBAR]\r\n"
    "TOOLBAR_TEXT_FADE_COLOR_R = 255\r\nTOOLBAR_TEXT_FADE_COLOR_G = 0\r\nTOOLBAR_TEXT_FADE_COLOR_B = 0\r\n"
    "TOOLBAR_FADE_IN_SPEED = 0.075\r\nTOOLBAR_RENDER_SPEED = 0.075\r\n"
    "TOOLBAR_HIGHLIGHT_SPEED = 0.025\r\nTOOLBAR_FADE_OUT_SPEED = 0.075\r\n"
    "TOOLBAR_HEIGHT_SIMPLE_TEXTS_SIZE = 45\r\n"
    "TOOLBAR_HEIGHT_SIMPLE_TEXTS_COLOR_R = 0\r\nTOOLBAR_HEIGHT_SIMPLE_TEXTS_COLOR_G = 0\r\n"
    "TOOLBAR_HEIGHT_SIMPLE_TEXTS_COLOR_B = 0\r\n"
    "TOOLBAR_HEIGHT_SIMPLE_TEXTS_TEXT_COLOR_R = 255\r\n"
    "TOOLBAR_HEIGHT_SIMPLE_TEXTS_TEXT_COLOR_G = 255\r\n"
    "TOOLBAR_HEIGHT_SIMPLE_TEXTS_TEXT_COLOR_B = 255\r\n"
    "TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_SIZE = 90\r\n"
    "TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_COLOR_R = 192\r\n"
    "TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_COLOR_G = 192\r\n"
    "TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_COLOR_B = 192\r\n"
    "TOOLBAR_BORDER_HEIGHT_REF = 22\r\n"
    "TOOLBAR_TEXT_SIZE_START_X = 20\r\nTOOLBAR_TEXT_SIZE_SEPARATOR_X = 40\r\n"
    "DLG_UPPER_LEFT_TEXTURE_FILE_NAME = textures.Desktop/toolbar_up_left.png\r\n"
    "DLG_UPPER_TEXTURE_FILE_NAME = textures.Desktop/toolbar_up.png\r\n"
    "DLG_UPPER_RIGHT_TEXTURE_FILE_NAME = textures.Desktop/toolbar_up_right.png\r\n"
    "DLG_LEFT_TEXTURE_FILE_NAME = textures.Desktop/toolbar_left.png\r\n"
    "DLG_BODY_TEXTURE_FILE_NAME = textures.Desktop/toolbar_body.png\r\n"
    "DLG_RIGHT_TEXTURE_FILE_NAME = textures.Desktop/toolbar_right.png\r\n"
    "DLG_LOWER_LEFT_TEXTURE_FILE_NAME = textures.Desktop/toolbar_bottom_left.png\r\n"
    "DLG_LOWER_TEXTURE_FILE_NAME = textures.Desktop/toolbar_bottom.png\r\n"
    "DLG_LOWER_RIGHT_TEXTURE_FILE_NAME = textures.Desktop/toolbar_bottom_right.png\r\n"
    "[MENUBAR]\r\n"
    "MENUBAR_TEXTURE_FILE_NAME = textures.Desktop/menubar.60x768.png\r\n"
    "BUTTONS_MENU_TEXTURE_1_FILE_NAME = textures/buttons.ingame.png\r\n"
    "BUTTONS_MENU_TEXTURE_2_FILE_NAME = textures/buttons.modes.png\r\n"
    "BUTTON_WIDTH = 64\r\n"
    "OBJCTIF_BUTTON_POS_X = 30\r\nOBJCTIF_BUTTON_POS_Y = 467\r\n"
    "ZOOM_BUTTON_POS_X = 30\r\nZOOM_BUTTON_POS_Y = 554\r\n"
    "PAUSE_BUTTON_POS_X = 30\r\nPAUSE_BUTTON_POS_Y = 645\r\n"
    "[HINT]\r\n"
    "TIMER_TEXTURE_FILE_NAME = textures/timer.png\r\nTIMER_WIDTH = 64\r\n"
    "TIMER_POS_X = 30.0\r\nTIMER_POS_Y = 738.0\r\n"
    "HINT_TEXTURE_FILE_NAME = textures/hint.png\r\n"
    "HINT_FADE_IN_SPEED = 0.075\r\nHINT_RENDERING_SPEED = 0.01\r\nHINT_FADE_OUT_SPEED = 0.075\r\n"
    "HINT_WIDTH = 256\r\n"
    "[STARS]\r\nSTARS_TEXTURE_FILE_NAME = textures/buttons.modes.png\r\n"
    "[BORDER]\r\nBORDER_COLOR_R = 0\r\nBORDER_COLOR_G = 0\r\nBORDER_COLOR_B = 0\r\n"
    "[PARTICULES]\r\n"
    "STAR_TEXTURE_FILE_NAME = textures/particule.4x4.png\r\n"
    "PULSE_TEXTURE_FILE_NAME = textures/pulse.4x4.png\r\n"
    "FIREMORK_TEXTURE_FILE_NAME = textures/firework.png\r\n"
    "EXPLOSION_UP_MIN_COUNT = 30\r\nEXPLOSION_UP_MAX_COUNT = 60\r\n"
    "EXPLOSION_UP_MIN_GRAVITY = 0.5\r\nEXPLOSION_UP_MAX_GRAVITY = 0.8\r\n"
    "EXPLOSION_UP_MIN_VELOCITY = 5.0\r\nEXPLOSION_UP_MAX_VELOCITY = 10.0\r\n"
    "EXPLOSION_AROUND_MIN_COUNT = 15\r\nEXPLOSION_AROUND_MAX_COUNT = 30\r\n"
    "EXPLOSION_AROUND_MIN_VELOCITY = 3.0\r\nEXPLOSION_AROUND_MAX_VELOCITY = 8.0\r\n"
    "[FLASHLIGHT]\r\n"
    "FLASHLIGHT_TEXTURE_FILE_NAME = textures/flashlight.png\r\n"
    "FLASHLIGHT_SIZE_WIDTH = 512\r\nFLASHLIGHT_SIZE_HEIGHT = 512\r\nFLASHLIGHT_SECONDS_SHOWED = 5\r\n"
    "[DRAGGING_INERTIA]\r\nDRAGGING_SPEED_DEC_RATIO = 0.95\r\nDRAGGING_TEST_REF = 25.0\r\n"
    "[TOUCH_SCREEN]\r\nTOUCH_WIDTH = 32\r\nTOUCH_TEXTURE_FILE_NAME = textures/touch.png\r\n";

// The tests count on these numbers: 10 seconds of charge are 300 frame units, and a star width of
// 32 gives a half width of 16. The star width is read from the [HINT] section too.
const char* const kSettingsText =
    "[HINT]\r\nHINT_MAX_COUNT = 9\r\nHINT_START_COUNT = 9\r\nTIMER_CHARGE_SECONDS = 10\r\n"
    "STARS_WIDTH = 32\r\n";

namespace
{
// Every picture of the pack, each of one colour (R, G, B, A).
const struct
{
    // The path under which the picture is packed. The file names in kGameText refer to these
    // entries, so a picture added there needs a line here.
    const char* pszName;
    BYTE rgba[4];
} kPictures[] = {
    {"textures.Desktop/menubar.60x768.png", {40, 60, 160, 255}},
    {"textures.Desktop/menubar.png", {40, 60, 160, 255}}, // a name without the size
    {"textures.Desktop/toolbar_up_left.png", {200, 160, 60, 255}},
    {"textures.Desktop/toolbar_up.png", {200, 160, 60, 255}},
    {"textures.Desktop/toolbar_up_right.png", {200, 160, 60, 255}},
    {"textures.Desktop/toolbar_left.png", {200, 160, 60, 255}},
    {"textures.Desktop/toolbar_body.png", {0, 0, 0, 0}},
    {"textures.Desktop/toolbar_right.png", {200, 160, 60, 255}},
    {"textures.Desktop/toolbar_bottom_left.png", {200, 160, 60, 255}},
    {"textures.Desktop/toolbar_bottom.png", {200, 160, 60, 255}},
    {"textures.Desktop/toolbar_bottom_right.png", {200, 160, 60, 255}},
    {"textures/buttons.ingame.png", {60, 200, 80, 255}},
    {"textures/buttons.modes.png", {220, 80, 200, 255}},
    {"textures/timer.png", {240, 240, 60, 255}},
    {"textures/hint.png", {255, 255, 255, 255}},
    {"textures/particule.4x4.png", {255, 255, 255, 255}},
    {"textures/pulse.4x4.png", {255, 255, 255, 255}},
    {"textures/firework.png", {255, 255, 255, 255}},
    {"textures/flashlight.png", {255, 255, 255, 255}},
    {"textures/touch.png", {255, 255, 255, 255}},
};

// Makes a PNG of 8 x 8 pixels in one colour. The size in a name such as menubar.60x768.png is not
// that of the picture; sizes on the screen come from elsewhere.
std::vector<BYTE> Picture(const BYTE* rgba)
{
    std::vector<uint8_t> rows(8 * 8 * 4);
    // Four bytes to a pixel, so the remainder picks the channel: byte 5 is the green of the second
    // pixel.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = rgba[i % 4];
    return fixtures::WritePng({8, 8, PNG_COLOR_TYPE_RGBA, 8, false, rows, {}, {}});
}

// The caller owns the reader and must keep strText alive and unchanged as long as the reader is
// used. A temporary string would leave it pointing at freed memory.
CParam* MakeParam(const std::string& strText)
{
    // The reader reads the text in place: the fixture keeps it.
    return new CParamStatic(reinterpret_cast<const BYTE*>(strText.data()), static_cast<DWORD>(strText.size()));
}
} // namespace

// Gives kGameText with one value exchanged, ready for SetGameText: HINT_WIDTH and 128 turn
// "HINT_WIDTH = 256" into "HINT_WIDTH = 128". An unknown key gives the text unchanged, without an
// error. The first match counts and may begin inside a longer key, so the whole key must be given:
// WIDTH alone would change BUTTON_WIDTH.
std::string GameTextWith(const std::string& strKey, const std::string& strValue)
{
    std::string text = kGameText;
    const size_t nKey = text.find(strKey + " = ");
    if (nKey == std::string::npos)
        return text;
    // The 3 skips the " = " between key and value.
    const size_t nValue = nKey + strKey.size() + 3;
    // The old value reaches to the end of its line, so a new one may be longer or shorter without
    // touching the next key.
    return text.replace(nValue, text.find("\r\n", nValue) - nValue, strValue);
}

// Each character is 10 units wide at a font width of 30, and the width scales with the font:
// "Lantern" measures 70 at 30 and 35 at 15. Tests can thus work out a layout by hand, without a
// real font.
vec3* CMeasuringFont::MeasureText(vec3* pOut, const WCHAR* pszText, float fWidth, float fHeight)
{
    *pOut = {10.0f * static_cast<float>(GetWideStringLength(pszText)) * fWidth / 30.0f, fHeight, 0.0f};
    return pOut;
}

// Puts nothing on the screen but records the call in m_vDrawn, where a test can look up text,
// place, colour and size. The position returned is the one passed in, not moved on by the width of
// the text.
vec3* CMeasuringFont::DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD dwFlags, DWORD dwColor,
                               float fWidth, float fHeight, const float*, const void*, DWORD)
{
    m_vDrawn.push_back({pszText, *pPosition, dwFlags, dwColor, fWidth, fHeight});
    *pOut = *pPosition;
    return pOut;
}

// Needs the math object of pSharedInfos to be set already. A failed ASSERT returns from here only,
// so the caller has to check for a fatal failure before going on; StopWorld copes with a start
// that broke off before the world was made.
void CHudWorld::StartWorld(SSharedInfos* pSharedInfos, C3DEngine* pEngine)
{
    p = pSharedInfos;
    p->m_wVirtualWidth = 1024;
    p->m_wVirtualHeight = 768;
    p->m_dTimeFactor = 1.0;
    // A folder named after the running test, emptied first so that files left by a run that broke
    // off cannot get in.
    m_dir = fs::path(testing::TempDir()) /
            (std::string("hud_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);

    std::vector<SPackWriterEntry> entries;
    for (const auto& picture : kPictures)
        entries.push_back({picture.pszName, Picture(picture.rgba)});
    std::vector<BYTE> pack;
    std::string error;
    ASSERT_TRUE(BuildPack(entries, &pack, &error)) << error;
    // The stream is a temporary and closes at the end of the statement, so the file is fully
    // written before it is opened below.
    std::ofstream((m_dir / "hud.pak").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    ASSERT_EQ(OpenPackerFile(&p->m_packer, Utf8ToUtf16((m_dir / "hud.pak").string()).c_str(), 0), RESULT_OK);
    p->pfGetResPacker = FindPackerEntry;

    // Made only after the pack is open: StopWorld takes a null m_pWorld as the sign that there is
    // no pack to close.
    m_pWorld = std::make_unique<CHiddenObjectsWorld>();
    m_pWorld->m_p3DEngine = pEngine;
    m_pWorld->m_dwInfoFlags = GAME_INFO_FLAGS;
    m_pWorld->m_fGameFontWidth = m_pWorld->m_fGameFontHeight = 30.0f;
    m_pWorld->m_dwGameFontColor = 0xFFFFFFFF;
    p->m_pWorld = m_pWorld.get();

    // The world reads its own shared-infos block: it sees the same game data, math and screen.
    SSharedInfos* pOwn = m_pWorld->m_pSharedInfos;
    // A block that is already there is used and left alone. m_pOwnedData is set only when the
    // fixture made the block, and StopWorld goes by that.
    if (!pOwn->m_pGameData)
    {
        m_pOwnedData = std::make_unique<SGameData>();
        pOwn->m_pGameData = m_pOwnedData.get();
    }
    m_pData = pOwn->m_pGameData;
    pOwn->m_pMath = p->m_pMath;
    pOwn->m_wVirtualWidth = p->m_wVirtualWidth;
    pOwn->m_wVirtualHeight = p->m_wVirtualHeight;
    m_pData->m_fToolbarFontWidth = m_pData->m_fToolbarFontHeight = 30.0f;
    m_pData->m_fBackgroundTextureWidth = 1024.0f;
    m_pData->m_fBackgroundTextureHeight = 768.0f;
    // With the identity, scene and screen coordinates agree until a test moves the camera by
    // changing the matrix.
    p->m_pMath->MatrixIdentity(m_pData->m_matScene);
    // From here both shared-infos blocks point at one game data block, so a change through m_pData
    // is seen by the components and by the world.
    p->m_pGameData = m_pData;

    m_pFont = new CMeasuringFont(p);
    m_pWorld->m_pFont = m_pFont;
    m_pData->m_pMainFont = m_pFont;

    CStringsManager* pStrings = new CStringsManager(p);
    // The strings lie end to end in one buffer, each with its terminator, and an offset table says
    // where each begins. The first pass adds up the room needed: 4 for "Key", 8 for "Lantern" and
    // so on.
    size_t nUnits = 0;
    for (const char16_t* psz : kGameStrings)
        nUnits += GetWideStringLength(psz) + 1;
    pStrings->m_pszText = new WCHAR[nUnits];
    pStrings->m_pwOffsets = new WORD[GAME_STRING_COUNT];
    size_t nAt = 0;
    for (int i = 0; i < GAME_STRING_COUNT; ++i)
    {
        // Offsets count characters, not bytes: 0, 4, 12, 42 and 46 for the five strings. They are
        // 16 bits wide, so the whole text has to stay below 65536 characters.
        pStrings->m_pwOffsets[i] = static_cast<WORD>(nAt);
        CopyString(pStrings->m_pszText + nAt, nUnits - nAt, kGameStrings[i]);
        nAt += GetWideStringLength(kGameStrings[i]) + 1;
    }
    pStrings->m_nEntries = GAME_STRING_COUNT;
    m_pWorld->m_pStringsManager = pStrings;

    // The level table is an array of the fixture with this one entry, lent to the world.
    m_pLevel = new CCountingLevel(p, 0);
    m_apLevels[0] = m_pLevel;
    m_pWorld->m_ppLevels = m_apLevels;
    m_pWorld->m_dwLevelCount = 1;
    m_pWorld->m_iLevel = 0;

    // These come last because SetSettingsText writes into m_pWorld.
    SetGameText(kGameText);
    SetSettingsText(kSettingsText);
}

// Undoes StartWorld. The order matters: borrowed pointers are cleared while the world still
// exists, and p loses its pointers to the world, the data and the text, since the shared infos
// belong to the caller.
void CHudWorld::StopWorld()
{
    // A start that stopped before the world was made opened nothing but the folder.
    if (!m_pWorld)
    {
        // The path is empty when StartWorld never got as far as naming the folder.
        if (!m_dir.empty())
            fs::remove_all(m_dir);
        return;
    }
    // The table is the fixture's own array and the level is deleted here, so the world must see
    // neither of them when it is destroyed.
    m_pWorld->m_ppLevels = nullptr;
    m_pWorld->m_dwLevelCount = 0;
    delete m_pLevel;
    m_pLevel = nullptr;
    m_pWorld->m_p3DEngine = nullptr;
    // Only a block made by the fixture is taken from the world; one that was there before stays in
    // place.
    if (m_pOwnedData)
        m_pWorld->m_pSharedInfos->m_pGameData = nullptr;
    m_pWorld.reset();
    m_pOwnedData.reset();
    p->m_pWorld = nullptr;
    p->m_pGameData = nullptr;
    p->m_pGameParam = nullptr;
    // The pack is closed before its file is removed, as some systems refuse to delete an open
    // file.
    ClosePackerFile(&p->m_packer);
    fs::remove_all(m_dir);
}

// Replaces the whole game text; the string is stored first because the new reader points into the
// stored copy, not into the argument. Components that read their values in Load have to be loaded
// again to see the change.
void CHudWorld::SetGameText(const std::string& strText)
{
    m_strGameText = strText;
    m_pGameText.reset(MakeParam(m_strGameText));
    p->m_pGameParam = m_pGameText.get();
}

void CHudWorld::SetSettingsText(const std::string& strText)
{
    // The old reader goes before the string it points into is overwritten. On the first call the
    // pointer may be null, which delete accepts.
    delete m_pWorld->m_pExternalParam;
    m_strSettingsText = strText;
    m_pWorld->m_pExternalParam = MakeParam(m_strSettingsText);
}

// Searches the renderer's log from its end for the newest line beginning with "Submit " and
// returns the number that follows, or -1 when nothing was submitted. Older lines count too, so a
// test clears the log before the drawing it wants to check.
int HudTest::LastSubmittedFirstIndex() const
{
    for (auto it = E()->m_vLog.rbegin(); it != E()->m_vLog.rend(); ++it)
        if (it->rfind("Submit ", 0) == 0)
            return std::stoi(it->substr(7));
    return -1;
}
} // namespace hud
