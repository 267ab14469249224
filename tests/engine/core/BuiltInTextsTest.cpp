// The two built-in parameter texts, read through CParamStatic as the entry reads them.
#include "engine/core/ParamStatic.h"

#include <gtest/gtest.h>

#include <string>

#include "app/Embedded.h"
#include "engine/core/Result.h"

namespace
{
// Checks the two embedded parameter texts, engine.params.txt and game.params.txt, from their raw
// bytes up to typed values. Load fetches a text as a pointer and a size, ExpectLayout checks its
// bytes, and ExpectValues looks up each row of an expected table through CParamStatic. Both tests
// run these in that order and then make typed reads through a CParamStatic of their own. The
// tables have to be kept in step with the texts: a value changed in a text fails here until its
// row is changed too.
struct SText
{
    // The tests only read through this pointer and never free it.
    const unsigned char* pData = nullptr;
    // Counted in bytes with the signature included, since ExpectLayout expects the signature at
    // offset 0 of these bytes.
    size_t nSize = 0;
};

// Keeps the pointer and its size together, the size coming back through the out parameter. The
// pointer is passed on unchecked; ExpectLayout tests it for null, which is why both tests call
// that helper before they read any value.
SText Load(const char* pszName)
{
    SText text;
    text.pData = BrannocEmbedded(pszName, &text.nSize);
    return text;
}

// One expected lookup: the section and key to ask for, and the exact string ReadString must give
// back. The members point at string literals, which live for the whole run, so nothing here owns
// memory.
struct SValue
{
    const char16_t* pszSection;
    const char16_t* pszKey;
    // The value as ReadString returns it, with inner blanks and a trailing remark left in.
    // LIGHT_1_TYPE must come back as "1 // 0=DIRECTIONAL, 1=POINT", while ReadInt on the same key
    // gives 1.
    const char16_t* pszValue;
};

// Each row is looked up on its own, so the order of rows has no effect on the result. The blanks
// inside the GAMMA_CORRECTION values are part of the comparison and must match the text one for
// one. STENCIL_SHADOW is both a section and a key inside it; its row makes sure that asking for
// the key yields "1" and is not confused by the section's name.
const SValue kEngine[] = {
    {u"WORLD", u"ASK_ME_ON_START", u"0"},
    {u"WORLD", u"FULLSCREEN", u"1"},
    {u"WORLD", u"COLOR_DEPTH", u"32"},
    {u"WORLD", u"V_SYNC_ENABLE", u"1"},
    {u"WORLD", u"WIDTH", u"1024"},
    {u"WORLD", u"HEIGHT", u"768"},
    {u"WORLD", u"RESIZABLE", u"0"},
    {u"WORLD", u"SSE_ENABLE", u"0"},
    {u"WORLD", u"FRAME_TIMER", u"0"},
    {u"WORLD", u"SLEEP_TIMER", u"0"},
    {u"CAMERA", u"VIEW_NEAR_DISTANCE", u"1.0"},
    {u"CAMERA", u"VIEW_FAR_DISTANCE", u"20000.0"},
    {u"CAMERA", u"VIEW_NEAR_DISTANCE_SCREEN", u"-1000.0"},
    {u"CAMERA", u"VIEW_FAR_DISTANCE_SCREEN", u"1000.0"},
    {u"CAMERA", u"VIEW_DEG_FIELD", u"45.0"},
    {u"LIGHT", u"LIGHT_1_ENABLE", u"1"},
    {u"LIGHT", u"LIGHT_1_TYPE", u"1 // 0=DIRECTIONAL, 1=POINT"},
    {u"LIGHT", u"LIGHT_1_POS_X", u"0.0"},
    {u"LIGHT", u"LIGHT_1_POS_Y", u"0.0"},
    {u"LIGHT", u"LIGHT_1_POS_Z", u"-5000.0"},
    {u"LIGHT", u"LIGHT_1_DIFFUSE", u"2.0"},
    {u"LIGHT", u"LIGHT_1_SPECULAR", u"0.7"},
    {u"LIGHT", u"LIGHT_1_AMBIENT", u"0.03"},
    {u"LIGHT", u"MATERIAL_1_DIFFUSE", u"1.0"},
    {u"LIGHT", u"MATERIAL_1_SPECULAR", u"1.0"},
    {u"LIGHT", u"MATERIAL_1_AMBIENT", u"1.0"},
    {u"LIGHT", u"LIGHT_2_ENABLE", u"0"},
    {u"LIGHT", u"LIGHT_2_TYPE", u"1 // 0=DIRECTIONAL, 1=POINT"},
    {u"LIGHT", u"LIGHT_2_POS_X", u"0.0"},
    {u"LIGHT", u"LIGHT_2_POS_Y", u"0.0"},
    {u"LIGHT", u"LIGHT_2_POS_Z", u"0.0"},
    {u"LIGHT", u"LIGHT_2_DIFFUSE", u"0.04"},
    {u"LIGHT", u"LIGHT_2_SPECULAR", u"0.0"},
    {u"LIGHT", u"LIGHT_2_AMBIENT", u"0.0"},
    {u"LIGHT", u"MATERIAL_2_DIFFUSE", u"1.0"},
    {u"LIGHT", u"MATERIAL_2_SPECULAR", u"1.0"},
    {u"LIGHT", u"MATERIAL_2_AMBIENT", u"1.0"},
    {u"LIGHT", u"ALPHA_ENABLE", u"1"},
    {u"LIGHT", u"LIGHTING_ENABLE", u"1"},
    {u"LIGHT", u"SPECULAR_ENABLE", u"1"},
    {u"LIGHT", u"COLOR_CLEAR_A", u"0"},
    {u"LIGHT", u"COLOR_CLEAR_R", u"0"},
    {u"LIGHT", u"COLOR_CLEAR_G", u"0"},
    {u"LIGHT", u"COLOR_CLEAR_B", u"0"},
    {u"LIGHT", u"AMBIENT_COLOR_A", u"0"},
    {u"LIGHT", u"AMBIENT_COLOR_R", u"0"},
    {u"LIGHT", u"AMBIENT_COLOR_G", u"0"},
    {u"LIGHT", u"AMBIENT_COLOR_B", u"0"},
    {u"POINT_SPRITE", u"MIN_SIZE", u"0.0"},
    {u"POINT_SPRITE", u"MAX_SIZE", u"10.0"},
    {u"POINT_SPRITE", u"ATTENUATION_0", u"1.0"},
    {u"POINT_SPRITE", u"ATTENUATION_1", u"0.0"},
    {u"POINT_SPRITE", u"ATTENUATION_2", u"0.0"},
    {u"TEXT", u"TEXT_ENABLE", u"1"},
    {u"TEXT", u"COLOR_TEXT_A", u"0"},
    {u"TEXT", u"COLOR_TEXT_R", u"0"},
    {u"TEXT", u"COLOR_TEXT_G", u"255"},
    {u"TEXT", u"COLOR_TEXT_B", u"255"},
    {u"FOG", u"FOG_ENABLE", u"0"},
    {u"FOG", u"FOG_START", u"1000.0"},
    {u"FOG", u"FOG_END", u"2000.0"},
    {u"FOG", u"FOG_DENSITY", u"1.0"},
    {u"FOG", u"FOG_COLOR_A", u"255"},
    {u"FOG", u"FOG_COLOR_R", u"212"},
    {u"FOG", u"FOG_COLOR_G", u"221"},
    {u"FOG", u"FOG_COLOR_B", u"238"},
    {u"WIREFRAME", u"RENDER_WIREFRAME_ENABLE", u"0"},
    {u"WIREFRAME", u"WIREFRAME_COLOR_A", u"0"},
    {u"WIREFRAME", u"WIREFRAME_COLOR_R", u"0"},
    {u"WIREFRAME", u"WIREFRAME_COLOR_G", u"150"},
    {u"WIREFRAME", u"WIREFRAME_COLOR_B", u"0"},
    {u"GAMMA_CORRECTION", u"GAMMA_CORRECTION_ENABLE", u"0"},
    {u"GAMMA_CORRECTION", u"GAMMA_INITIAL", u"128           //  [0..255]"},
    {u"GAMMA_CORRECTION", u"GAMMA_CORRECT_RED", u"0             //  [0..255]"},
    {u"GAMMA_CORRECTION", u"GAMMA_CORRECT_GREEN", u"0             //  [0..255]"},
    {u"GAMMA_CORRECTION", u"GAMMA_CORRECT_BLUE", u"0             //  [0..255]"},
    {u"STENCIL_SHADOW", u"SHOW_CONSTRUCT", u"0"},
    {u"STENCIL_SHADOW", u"STENCIL_SHADOW", u"1"},
    {u"STENCIL_SHADOW", u"SHADOW_COLOR_FACTOR", u"30 // 0=dark 255=ligth"},
};

// A selection, not the full text: the loop in GameText also reads entries of MORE_GAMES that have
// no row here. Sections and keys are asked for exactly as spelt, so names such as COLLSION_RATIO
// or BUUBLE_BORDER must stay the same as in the text. Rows with an empty string stand for keys
// that are present without a value, which is a different result from a missing key. The "%d" in
// the charset texture path must come back as it is, because reading a value does not format it.
const SValue kGame[] = {
    {u"PATH", u"DATA_PATH_RELEASE", u"./Data.Brannoc.v2/"},
    {u"PATH", u"APP_NAME", u"Brannoc"},
    {u"CAMERA", u"SPEED_FACTOR", u"1.0"},
    {u"CAMERA", u"DEFAULT_WIDTH", u"1024"},
    {u"CAMERA", u"DEFAULT_HEIGHT", u"768"},
    {u"CAMERA", u"DEFAULT_WIN32_WIDTH", u"1024"},
    {u"CAMERA", u"DEFAULT_WIN32_HEIGHT", u"768"},
    {u"CAMERA", u"DEFAULT_WIN32_FULLSCREEN", u"1"},
    {u"CAMERA", u"DEFAULT_FLASHAS3_FULLSCREEN", u"1"},
    {u"CAMERA", u"MAX_ZOOM_REF_RATIO", u"1.3"},
    {u"CAMERA", u"AUTO_CENTER_SPEED", u"0.005"},
    {u"CAMERA", u"BACKGROUND_OBJECT_WIDTH", u"1024"},
    {u"CAMERA", u"BACKGROUND_TEXTURE_HEIGHT", u"768"},
    {u"COLLSION_RATIO", u"ARROW_COLLISION_RATIO", u"1.5"},
    {u"COLLSION_RATIO", u"SILHOUETTE_COLLISION_RATIO", u"1.0"},
    {u"TEXTURES", u"MIN_FILTER", u"SMOOTH"},
    {u"TEXTURES", u"BLANK_TEXTURE_FILE_NAME", u"textures/blank.png"},
    {u"TEXTURES", u"SCREENSHOT_512x1024_TEXTURE", u"textures/screenshot.512x1024.png"},
    {u"TEXTURES", u"SCREENSHOT_FADE_RATIO_SPEED", u"0.075"},
    {u"MAIN_FONT", u"LOAD_FONT_TYPE", u"1"},
    {u"MAIN_FONT", u"MAIN_FONT_TTF_FILE_PATH", u"fonts/EFFLB.TTF"},
    {u"MAIN_FONT", u"MAIN_FONT_TTF_CHAR_SIZE_REF", u"30"},
    {u"MAIN_FONT", u"MAIN_FONT_TTF_SPACE_SIZE_REF", u"3"},
    {u"MAIN_FONT", u"MAIN_FONT_GLYPH_FILE_PATH", u"fonts/EFFLB.TTF.1024x256.30.3.glyph"},
    {u"MAIN_FONT", u"MAIN_FONT_GLYPH_TEXTURE_PATH", u"fonts/EFFLB.TTF.1024x256.30.3.png"},
    {u"MAIN_FONT", u"MAIN_FONT_CHARSET_FILE_PATH", u"fonts/EFFLB.desktop.charset"},
    {u"MAIN_FONT", u"MAIN_FONT_CHARSET_TEXTURE_PATH", u"fonts/EFFLB.desktop.%d.png"},
    {u"MAIN_FONT", u"MENU_FONT_SIZE_WIDTH", u"30"},
    {u"MAIN_FONT", u"LEGALS_FONT_SIZE_HEIGHT", u"30"},
    {u"MAIN_FONT", u"POPUP_TEXT_SIZE_BORDER", u"200"},
    {u"LEGALS", u"ENABLE_LEGALS", u"0"},
    {u"LOGOS_INTRO", u"LOGO_TEXTURE_001_WIN32", u""},
    {u"LOGOS_INTRO", u"LOGO_TEXTURE_002_WIN32", u"PELLORY"},
    {u"LOGOS_INTRO", u"LOGO_TEXTURE_003_WIN32", u"DRISKET_FARROWEL"},
    {u"LOGOS_INTRO", u"LOGO_TEXTURE_004_WIN32", u"KIVLANDER"},
    {u"LOGOS_INTRO", u"LOGO_TEXTURE_004_FLASHAS3", u"KIVLANDER"},
    {u"LOGOS_INTRO", u"LOGO_TEXTURE_PELLORY", u"textures.Desktop/logo_editeur.pellory.1024x768.jpg"},
    {u"LOGOS_INTRO", u"LOGO_TEXTURE_DRISKET_FARROWEL",
     u"textures.Desktop/logo_developpeurs.drisket_farrowel.1024x768.jpg"},
    {u"LOGOS_INTRO", u"LOGO_TEXTURE_KIVLANDER", u"textures.Desktop/logo_collection.kivlander.1024x768.jpg"},
    {u"LOGOS_INTRO", u"LOGOS_SECONDS_SHOWED", u"3.0"},
    {u"LOGOS_CREDITS", u"LOGO_DEV_TEXTURE_FILE_NAME", u"textures/logo_dev.png"},
    {u"LOGOS_CREDITS", u"CREDITS_BUTTON_SIZE", u"200"},
    {u"LOGOS_CREDITS", u"EXTRA_CREDITS_NAME_WIN32", u""},
    {u"LOADING", u"BACKGROUND_TEXTURE_FILE_NAME", u"textures/background.png"},
    {u"LOADING", u"LOADING_SMALL_POS_X", u"908"},
    {u"LOADING", u"LOADING_SMALL_POS_Y", u"652"},
    {u"LOADING", u"LOADING_BIG_TEXTURE_FILE_NAME", u"textures/loading_big.png"},
    {u"LOADING", u"LOADING_BIG_SIZE", u"256"},
    {u"DRAGGING_INERTIA", u"DRAGGING_SPEED_DEC_RATIO", u"0.95"},
    {u"DRAGGING_INERTIA", u"DRAGGING_TEST_REF", u"25.0"},
    {u"TOUCH_SCREEN", u"TOUCH_WIDTH", u"32"},
    {u"TOUCH_SCREEN", u"TOUCH_COLOR_B", u"255"},
    {u"ABUSE", u"IS_ABUSING_UNDER_SECONDS", u"1.0"},
    {u"ABUSE", u"ABUSE_SECONDS_SHOWED", u"2.5"},
    {u"ABUSE", u"ABUSE_OVER_CLICK", u"3"},
    {u"ABUSE", u"ABUSE_COLOR_R", u"16"},
    {u"BORDER", u"BORDER_COLOR_G", u"0"},
    {u"TOOLBAR", u"DLG_UPPER_LEFT_TEXTURE_FILE_NAME", u"textures.Desktop/toolbar_up_left.png"},
    {u"TOOLBAR", u"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", u"textures.Desktop/toolbar_bottom_right.png"},
    {u"TOOLBAR", u"TOOLBAR_BORDER_HEIGHT_REF", u"22"},
    {u"TOOLBAR", u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_SIZE", u"45"},
    {u"TOOLBAR", u"TOOLBAR_HEIGHT_SIMPLE_TEXTS_TEXT_COLOR_G", u"255"},
    {u"TOOLBAR", u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_SIZE", u"90"},
    {u"TOOLBAR", u"TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_COLOR_B", u"192"},
    {u"TOOLBAR", u"TOOLBAR_TEXT_SIZE_SEPARATOR_X", u"40"},
    {u"TOOLBAR", u"TOOLBAR_HIGHLIGHT_SPEED", u"0.025"},
    {u"TOOLBAR", u"OBJECTS_FADE_OUT_SPEED", u"0.05"},
    {u"TOOLBAR", u"TOOLBAR_TEXT_FADE_COLOR_R", u"255"},
    {u"MENUBAR", u"MENUBAR_TEXTURE_FILE_NAME", u"textures.Desktop/menubar.60x768.png"},
    {u"MENUBAR", u"BUTTONS_MENU_TEXTURE_2_FILE_NAME", u"textures/buttons.modes.png"},
    {u"MENUBAR", u"OBJCTIF_BUTTON_POS_Y", u"467"},
    {u"MENUBAR", u"ZOOM_BUTTON_POS_Y", u"554"},
    {u"MENUBAR", u"PAUSE_BUTTON_POS_Y", u"645"},
    {u"HINT", u"TIMER_POS_Y", u"738.0"},
    {u"HINT", u"HINT_RENDERING_SPEED", u"0.01"},
    {u"HINT", u"HINT_WIDTH", u"256"},
    {u"MINI_GAMES", u"SKIP_CHARGE_MINUTES", u"3"},
    {u"MINI_GAMES", u"ON_BUTTON_PARTICULE_INDEX", u"3"},
    {u"STARS", u"STARS_FADE_IN_SPEED", u"0.0003"},
    {u"STARS", u"ADD_SECONDS_PER_STAR_IN_TIMED_MODE", u"15"},
    {u"PARTICULES", u"STAR_TEXTURE_FILE_NAME", u"textures/particule.4x4.png"},
    {u"PARTICULES", u"EXPLOSION_UP_MAX_GRAVITY", u"0.8"},
    {u"PARTICULES", u"EXPLOSION_AROUND_MAX_VELOCITY", u"8.0"},
    {u"FLASHLIGHT", u"FLASHLIGHT_SIZE_WIDTH", u"512"},
    {u"FLASHLIGHT", u"FLASHLIGHT_SECONDS_SHOWED", u"5"},
    {u"BUBBLE_TEXT", u"DLG_UPPER_TEXTURE_FILE_NAME", u"textures/bubble_body.png"},
    {u"BUBBLE_TEXT", u"DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", u"textures/bubble_up_right.png"},
    {u"BUBBLE_TEXT", u"DLG_LOWER_LEFT_TEXTURE_FILE_NAME", u"textures/bubble_bottom_left.png"},
    {u"BUBBLE_TEXT", u"DLG_LOWER_TEXTURE_FILE_NAME", u"textures/bubble_body.png"},
    {u"BUBBLE_TEXT", u"BUUBLE_BORDER", u"32"},
    {u"BUBBLE_TEXT", u"BUBBLE_MIN_HEIGHT", u"64"},
    {u"BUBBLE_TEXT", u"BUBBLE_ARROW_WIDTH", u"0"},
    {u"QUIZZ", u"QUIZZ_QUESTION_TEXT_BORDER", u"50"},
    {u"QUIZZ", u"QUIZZ_ANSWERS_TEXT_BORDER", u"25"},
    {u"MENU_DIALOG", u"DLG_WIDTH_EXTRA_BORDER_RATIO", u"3.0"},
    {u"MENU_DIALOG", u"DLG_HEIGHT_EXTRA_FONT_RATIO", u"1.8"},
    {u"MENU_DIALOG", u"DLG_BODY_TEXTURE_FILE_NAME", u"textures.Desktop/dlg_body.png"},
    {u"MENU_DIALOG", u"BUTTONS_SLIDER_HEIGHT", u"26"},
    {u"MENU_DIALOG", u"COLLECTION_BUTTON_TEXTURE_FILE_NAME", u"textures/buttons.kiv.png"},
    {u"MENU_DIALOG", u"EXTENDED_EDITION_BUTTON_SIZE_WIDTH", u"256"},
    {u"MENU_DIALOG", u"BUTTONS_GAMES_TEXTURE_FILE_NAME", u"textures.Desktop/buttons.games.png"},
    {u"MENU_DIALOG", u"SMALL_BUTTON_BORDER_RATIO_Y", u"0.15"},
    {u"MENU_DIALOG", u"SPACING_BUTTONS", u"0.04"},
    {u"MENU_DIALOG", u"NAV_NEXT_EX_BUTTON_POS_X", u"838"},
    {u"MENU_DIALOG", u"NAV_PREV_BUTTON_POS_X", u"90"},
    {u"MUSIC", u"MUSIC_FILE_NAME", u"sounds/music.wav"},
    {u"MORE_BONUS", u"MORE_BONUS_TEXTURE_FILE_NAME_WIN32", u"textures.Desktop/more_bonus.png"},
    {u"MORE_BONUS", u"MORE_BONUS_ROW_COUNT", u"4"},
    {u"MORE_BONUS", u"MORE_BONUS_INDEX_LIST", u""},
    {u"MORE_GAMES", u"MORE_GAMES_TEXTURE_FILE_NAME_IPHONE", u"textures.Embedded/more_games.png"},
    {u"MORE_GAMES", u"PLATFORM_TEXTURE_FILE_NAME_WIN32", u"textures.Desktop/logo.windows.128x128.png"},
    {u"MORE_GAMES", u"MORE_GAMES_LINE_COUNT", u"8"},
    {u"MORE_GAMES", u"MORE_GAMES_COUNT", u"18"},
    {u"MORE_GAMES", u"MORE_GAMES_12_ROW", u"3"},
    {u"MORE_GAMES", u"MORE_GAMES_12_LINE", u"2"},
    {u"MORE_GAMES", u"MORE_GAMES_12_APP_NAME", u"Brannoc"},
    {u"MORE_GAMES", u"MORE_GAMES_18_ROW", u"1"},
    {u"MORE_GAMES", u"MORE_GAMES_18_LINE", u"4"},
};

// Looks up every row and compares both the result code and the string. The checks are EXPECTs, so
// one wrong row does not hide the rows after it.
void ExpectValues(const SText& text, const SValue* pValues, size_t nValues)
{
    // The size is passed along with the pointer, narrowed to the DWORD that CParamStatic takes;
    // both texts are checked by ExpectLayout to be far below that type's limit.
    CParamStatic param(text.pData, static_cast<DWORD>(text.nSize));
    for (size_t i = 0; i < nValues; ++i)
    {
        const SValue& v = pValues[i];
        // The starting content and the default differ from each other and from every expected
        // value, so a failure shows its kind: "untouched" means the buffer was not written,
        // "missing" means the default was used. The longest expected value, the path in
        // LOGO_TEXTURE_DRISKET_FARROWEL, has 64 units, so 128 leaves ample room for it and its
        // terminator.
        WCHAR sz[128] = u"untouched";
        // The key is added to the failure message by narrowing it unit by unit, which keeps it
        // readable because the keys are plain ASCII.
        EXPECT_EQ(param.ReadString(v.pszSection, v.pszKey, u"missing", sz, 128), RESULT_OK)
            << std::string(v.pszKey, v.pszKey + std::char_traits<char16_t>::length(v.pszKey));
        // Wrapping the buffer in a string makes this compare contents; two bare pointers would be
        // compared by address.
        EXPECT_EQ(std::u16string(sz), v.pszValue);
    }
}

// The layout the search rules rely on: signature, CR LF everywhere, a terminated last line.
void ExpectLayout(const SText& text, size_t nNear)
{
    // Has to come first, since the string below is built from this pointer.
    ASSERT_NE(text.pData, nullptr);
    // Built with an explicit size, so a zero byte inside the text would not end the copy early and
    // the checks cover all the bytes.
    const std::string s(reinterpret_cast<const char*>(text.pData), text.nSize);
    // The three bytes are the UTF-8 signature, and the text must go on with a "//" line directly
    // after it, at offset 3.
    EXPECT_EQ(s.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(s.substr(3, 2), "//");
    // The two checks together allow line ends only as CR LF pairs: a lone LF fails the first and a
    // lone CR the second. Failures print the byte offset.
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '\n')
        {
            // The test of i comes first, so an LF at offset 0 fails without reading before the
            // string.
            EXPECT_TRUE(i > 0 && s[i - 1] == '\r') << i;
        }
        if (s[i] == '\r')
        {
            // A CR as the very last byte fails on the size test, before the next byte is looked
            // at.
            EXPECT_TRUE(i + 1 < s.size() && s[i + 1] == '\n') << i;
        }
    }
    // The last 74 bytes are 72 slashes and the CR LF that ends the line. The subtraction needs a
    // text of at least 74 bytes.
    EXPECT_EQ(s.substr(s.size() - 74), std::string(72, '/') + "\r\n");
    // A loose size window of about a tenth either way, which lets small edits pass but catches a
    // cut or swapped text. For 3240 the size must lie between 2917 and 3563, for 16333 between
    // 14700 and 17965. Multiplying before dividing matters, as 9 / 10 alone is 0 in integers.
    EXPECT_GT(text.nSize, nNear * 9 / 10);
    EXPECT_LT(text.nSize, nNear * 11 / 10);
}
} // namespace

// After the string table, reads a few of the same keys as numbers. Each default differs from the
// expected value, so a read that falls back to its default cannot pass by accident.
TEST(BuiltInTexts, EngineText)
{
    const SText text = Load("engine.params.txt");
    ExpectLayout(text, 3240);
    ExpectValues(text, kEngine, sizeof(kEngine) / sizeof(kEngine[0]));
    CParamStatic param(text.pData, static_cast<DWORD>(text.nSize));
    EXPECT_EQ(param.ReadInt(u"WORLD", u"SLEEP_TIMER", -1), 0); // the first of the two lines
    // The number ends before the remark, so the 0 and the second 1 in "1 // 0=DIRECTIONAL,
    // 1=POINT" play no part.
    EXPECT_EQ(param.ReadInt(u"LIGHT", u"LIGHT_1_TYPE", -1), 1);
    EXPECT_EQ(param.ReadInt(u"GAMMA_CORRECTION", u"GAMMA_INITIAL", -1), 128);
    EXPECT_EQ(param.ReadInt(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_BLUE", -1), 0);
    EXPECT_EQ(param.ReadBool(u"FOG", u"FOG_ENABLE", 1), 0); // a tab before "="
    EXPECT_FLOAT_EQ(param.ReadFloat(u"FOG", u"FOG_END", 0.0f), 2000.0f);
    // 0.04 has no exact binary form, so the comparison allows the few last-place steps of
    // EXPECT_FLOAT_EQ.
    EXPECT_FLOAT_EQ(param.ReadFloat(u"LIGHT", u"LIGHT_2_DIFFUSE", 0.0f), 0.04f);
    EXPECT_FLOAT_EQ(param.ReadFloat(u"CAMERA", u"VIEW_NEAR_DISTANCE_SCREEN", 0.0f), -1000.0f);
}

// Runs the same steps on the game text, then checks an empty value and the numbered entries of
// MORE_GAMES.
TEST(BuiltInTexts, GameText)
{
    const SText text = Load("game.params.txt");
    ExpectLayout(text, 16333);
    ExpectValues(text, kGame, sizeof(kGame) / sizeof(kGame[0]));
    CParamStatic param(text.pData, static_cast<DWORD>(text.nSize));
    WCHAR sz[32];
    EXPECT_EQ(param.ReadString(u"PATH", u"APP_NAME", u"", sz, 32), RESULT_OK);
    EXPECT_EQ(std::u16string(sz), u"Brannoc");
    // The key is there but has no value, so the result is an empty string and not the default "x".
    EXPECT_EQ(param.ReadString(u"LOGOS_INTRO", u"LOGO_TEXTURE_001_WIN32", u"x", sz, 32), RESULT_OK);
    EXPECT_EQ(sz[0], 0);
    EXPECT_EQ(param.ReadWord(u"CAMERA", u"DEFAULT_WIN32_WIDTH", 0), 1024);
    EXPECT_FLOAT_EQ(param.ReadFloat(u"CAMERA", u"AUTO_CENTER_SPEED", 0.0f), 0.005f);
    EXPECT_EQ(param.ReadInt(u"MORE_GAMES", u"MORE_GAMES_COUNT", 0), 18);
    // Every more-games entry has its three keys; row and line follow the panel's order.
    for (int n = 1; n <= 18; ++n)
    {
        // Holds the application name, not a key; the keys are built in num.
        WCHAR szKey[48];
        // Builds the number without padding: 7 gives "MORE_GAMES_7" and 12 gives "MORE_GAMES_12".
        // The tens digit is fixed at 1, so this works up to 19. The cast is needed because the sum
        // is an int, which cannot be appended to a UTF-16 string.
        const std::u16string num =
            std::u16string(u"MORE_GAMES_") + (n >= 10 ? u"1" : u"") + static_cast<char16_t>(u'0' + n % 10);
        EXPECT_EQ(param.ReadInt(u"MORE_GAMES", (num + u"_ROW").c_str(), -1), (n - 1) % 4) << n;
        EXPECT_EQ(param.ReadInt(u"MORE_GAMES", (num + u"_LINE").c_str(), -1), (n - 1) / 4) << n;
        EXPECT_EQ(param.ReadString(u"MORE_GAMES", (num + u"_APP_NAME").c_str(), u"", szKey, 48), RESULT_OK) << n;
        // The default is empty, so a missing name fails here as well as a blank one.
        EXPECT_NE(szKey[0], 0) << n;
    }
}
