// Checks the demo data the build makes: pictures named by the game text and the words drawn into them, sounds,
// settings file, strings, font.
#include "content/PictureList.h"
#include "content/SoundNames.h"
#include "content/StringKeys.h"
#include "content/Symbols.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Format.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/World.h"
#include "engine/core/PackerFile.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/StringsFile.h"
#include "engine/services/StringsManager.h"
#include "platform/win32/Utf.h"
#include "support/MemoryEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The trailing slashes matter, since entry and file names are appended to these paths as they
// stand. kStage holds the staged files that the tests compare by name, kData the loose files
// beside the pack, and kSources the texts that the packed strings are checked against.
const std::string kStage = std::string(BRANNOC_BINARY_DIR) + "/content/pack/";
const std::string kData = std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32/";
const std::string kPack = kData + "Brannoc_full_Win32.pak";
const std::string kSources = std::string(BRANNOC_SOURCE_DIR) + "/content/";

// A picture with the size the list declares for it; the pack test compares these sides with the
// decoded ones.
struct SPictureInfo
{
    const char* pszName;
    int w, h;
};

// The macro keeps the name and size of each row of the picture list and drops the drawing routine
// and its argument, so a picture added to the list enters these tests without an edit here.
const SPictureInfo kPictures[] = {
#define BRANNOC_TEST_PICTURE(name, w, h, routine, arg) {name, w, h},
    BRANNOC_PICTURES(BRANNOC_TEST_PICTURE)
#undef BRANNOC_TEST_PICTURE
};

// Every picture key of the built-in game text that the game reads on the desktop, with its value there.
struct SPictureKey
{
    const char* pszSection;
    const char* pszKey;
    const char* pszValue;
};

// One picture may stand under several keys, as textures/bubble_body.png does, so the number of
// rows says nothing about the number of pictures. A row added here must agree with both the
// picture list and the game text, or one of the tests below fails.
const SPictureKey kPictureKeys[] = {
    {"TOOLBAR", "DLG_UPPER_LEFT_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_up_left.png"},
    {"TOOLBAR", "DLG_UPPER_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_up.png"},
    {"TOOLBAR", "DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_up_right.png"},
    {"TOOLBAR", "DLG_LEFT_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_left.png"},
    {"TOOLBAR", "DLG_BODY_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_body.png"},
    {"TOOLBAR", "DLG_RIGHT_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_right.png"},
    {"TOOLBAR", "DLG_LOWER_LEFT_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_bottom_left.png"},
    {"TOOLBAR", "DLG_LOWER_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_bottom.png"},
    {"TOOLBAR", "DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", "textures.Desktop/toolbar_bottom_right.png"},
    {"MENUBAR", "MENUBAR_TEXTURE_FILE_NAME", "textures.Desktop/menubar.60x768.png"},
    {"MENUBAR", "BUTTONS_MENU_TEXTURE_1_FILE_NAME", "textures/buttons.ingame.png"},
    {"MENUBAR", "BUTTONS_MENU_TEXTURE_2_FILE_NAME", "textures/buttons.modes.png"},
    {"HINT", "TIMER_TEXTURE_FILE_NAME", "textures/timer.png"},
    {"HINT", "HINT_TEXTURE_FILE_NAME", "textures/hint.png"},
    {"STARS", "STARS_TEXTURE_FILE_NAME", "textures/buttons.modes.png"},
    {"PARTICULES", "STAR_TEXTURE_FILE_NAME", "textures/particule.4x4.png"},
    {"PARTICULES", "PULSE_TEXTURE_FILE_NAME", "textures/pulse.4x4.png"},
    {"FLASHLIGHT", "FLASHLIGHT_TEXTURE_FILE_NAME", "textures/flashlight.png"},
    {"BUBBLE_TEXT", "DLG_UPPER_LEFT_TEXTURE_FILE_NAME", "textures/bubble_up_left.png"},
    {"BUBBLE_TEXT", "DLG_UPPER_TEXTURE_FILE_NAME", "textures/bubble_body.png"},
    {"BUBBLE_TEXT", "DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", "textures/bubble_up_right.png"},
    {"BUBBLE_TEXT", "DLG_LEFT_TEXTURE_FILE_NAME", "textures/bubble_body.png"},
    {"BUBBLE_TEXT", "DLG_BODY_TEXTURE_FILE_NAME", "textures/bubble_body.png"},
    {"BUBBLE_TEXT", "DLG_RIGHT_TEXTURE_FILE_NAME", "textures/bubble_body.png"},
    {"BUBBLE_TEXT", "DLG_LOWER_LEFT_TEXTURE_FILE_NAME", "textures/bubble_bottom_left.png"},
    {"BUBBLE_TEXT", "DLG_LOWER_TEXTURE_FILE_NAME", "textures/bubble_body.png"},
    {"BUBBLE_TEXT", "DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", "textures/bubble_bottom_right.png"},
    {"BUBBLE_TEXT", "BUBBLE_ARROW_TEXTURE_FILE_NAME", "textures/bubble_arrow.png"},
    {"MENU_DIALOG", "DLG_UPPER_LEFT_TEXTURE_FILE_NAME", "textures.Desktop/dlg_up_left.png"},
    {"MENU_DIALOG", "DLG_UPPER_TEXTURE_FILE_NAME", "textures.Desktop/dlg_up.png"},
    {"MENU_DIALOG", "DLG_UPPER_RIGHT_TEXTURE_FILE_NAME", "textures.Desktop/dlg_up_right.png"},
    {"MENU_DIALOG", "DLG_LEFT_TEXTURE_FILE_NAME", "textures.Desktop/dlg_left.png"},
    {"MENU_DIALOG", "DLG_BODY_TEXTURE_FILE_NAME", "textures.Desktop/dlg_body.png"},
    {"MENU_DIALOG", "DLG_RIGHT_TEXTURE_FILE_NAME", "textures.Desktop/dlg_right.png"},
    {"MENU_DIALOG", "DLG_LOWER_LEFT_TEXTURE_FILE_NAME", "textures.Desktop/dlg_bottom_left.png"},
    {"MENU_DIALOG", "DLG_LOWER_TEXTURE_FILE_NAME", "textures.Desktop/dlg_bottom.png"},
    {"MENU_DIALOG", "DLG_LOWER_RIGHT_TEXTURE_FILE_NAME", "textures.Desktop/dlg_bottom_right.png"},
    {"MENU_DIALOG", "BUTTONS_SLIDER_TEXTURE_FILE_NAME", "textures/buttons.slider.png"},
    {"MENU_DIALOG", "COLLECTION_BUTTON_TEXTURE_FILE_NAME", "textures/buttons.kiv.png"},
    {"MENU_DIALOG", "EXTENDED_EDITION_BUTTON_TEXTURE_FILE_NAME", "textures/extended.edition.png"},
    {"MENU_DIALOG", "BUTTONS_PROFILES_TEXTURE_FILE_NAME", "textures/buttons.profiles.png"},
    {"MENU_DIALOG", "BUTTONS_NAV_TEXTURE_FILE_NAME", "textures/buttons.nav.png"},
    {"MENU_DIALOG", "BUTTONS_MODES_TEXTURE_FILE_NAME", "textures/buttons.modes.png"},
    {"MENU_DIALOG", "BUTTONS_LANGS_TEXTURE_FILE_NAME", "textures/buttons.langs.png"},
    {"MENU_DIALOG", "BUTTONS_SOCIAL_TEXTURE_FILE_NAME", "textures/buttons.social.png"},
    {"MENU_DIALOG", "BUTTONS_GAMES_TEXTURE_FILE_NAME", "textures.Desktop/buttons.games.png"},
    {"MORE_BONUS", "MORE_BONUS_TEXTURE_FILE_NAME_WIN32", "textures.Desktop/more_bonus.png"},
    {"MORE_GAMES", "MORE_GAMES_TEXTURE_FILE_NAME_WIN32", "textures.Desktop/more_games.png"},
    {"MORE_GAMES", "PLATFORM_TEXTURE_FILE_NAME_WIN32", "textures.Desktop/logo.windows.128x128.png"},
    {"LOGOS_INTRO", "LOGO_TEXTURE_PELLORY", "textures.Desktop/logo_editeur.pellory.1024x768.jpg"},
    {"LOGOS_INTRO", "LOGO_TEXTURE_DRISKET_FARROWEL",
     "textures.Desktop/logo_developpeurs.drisket_farrowel.1024x768.jpg"},
    {"LOGOS_INTRO", "LOGO_TEXTURE_KIVLANDER", "textures.Desktop/logo_collection.kivlander.1024x768.jpg"},
    {"LOGOS_CREDITS", "LOGO_DEV_TEXTURE_FILE_NAME", "textures/logo_dev.png"},
    {"LOGOS_CREDITS", "LOGO_GRAPH_TEXTURE_FILE_NAME", "textures/logo_graph.png"},
    {"LOGOS_CREDITS", "LOGO_EDITOR_TEXTURE_FILE_NAME", "textures/logo_editor.png"},
    {"LOADING", "BACKGROUND_TEXTURE_FILE_NAME", "textures/background.png"},
    {"LOADING", "LOADING_SMALL_TEXTURE_FILE_NAME", "textures/loading_small.png"},
    {"LOADING", "LOADING_BIG_TEXTURE_FILE_NAME", "textures/loading_big.png"},
    {"TOUCH_SCREEN", "TOUCH_TEXTURE_FILE_NAME", "textures/touch.png"},
};

// Reads the whole file as raw bytes; the binary mode leaves CR LF pairs as they are for the line
// end checks. A file that cannot be opened gives an empty string, which callers have to treat as a
// failure.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The game's own reading of the main pack: the entry found by name, and its picture decoded with the
// power-of-two rule on, as the game's load asks for it.
class CPack
{
public:
    // The result of opening is not kept here: a test that wants a clear message for a missing pack
    // asks IsOpen, which looks at the file handle.
    CPack() { OpenPackerFile(&m_packer, Utf8ToUtf16(kPack).c_str(), 0); }
    // Lends out the one packer record that all look-ups share. A find changes its current entry,
    // so each find has to be followed by its own read before the next find.
    SPackerFile* Packer() { return &m_packer; }
    ~CPack() { ClosePackerFile(&m_packer); }
    bool IsOpen() const { return m_packer.pFile != nullptr; }

    // Finds the entry, then reads as many bytes as the find recorded, straight from the pack's
    // file position. Returns false for an unknown name or a short read.
    bool Read(const std::string& name, std::string* pData)
    {
        if (FindPackerEntry(Utf8ToUtf16(name).c_str(), &m_packer) < 0)
            return false;
        pData->resize(m_packer.dwEntrySize);
        // An entry of no bytes counts as read, so callers that need content also test the string
        // for being empty.
        return pData->empty() || std::fread(pData->data(), 1, pData->size(), m_packer.pFile) == pData->size();
    }

    // The find selects the entry and the decoder then reads from the same packer record, so
    // nothing may use the pack between the two steps. When the name is not found, the sizes are
    // left untouched.
    bool DecodePicture(const std::string& name, unsigned* pw, unsigned* ph)
    {
        if (FindPackerEntry(Utf8ToUtf16(name).c_str(), &m_packer) < 0)
            return false;
        return Decode([&](C3DTextureRaw* pImage) { return pImage->DecodeFromPacker(&m_packer); }, pw, ph);
    }

    // Runs the given decode step on a fresh image with its own shared settings, so no picture
    // depends on an earlier one. The sizes are written whether or not decoding worked, so the
    // returned flag has to be checked before they mean anything.
    template <class F> static bool Decode(F decode, unsigned* pw, unsigned* ph, bool bPowerOfTwo = true)
    {
        auto pInfos = std::make_unique<SSharedInfos>();
        pInfos->m_bTexturePowerOfTwo = bPowerOfTwo ? 1 : 0;
        // The texture limits are set by hand because no renderer exists here to fill them in.
        pInfos->m_dwMaxTextureWidth = 4096;
        pInfos->m_dwMaxTextureHeight = 4096;
        C3DTextureRaw image(pInfos.get());
        // A result code that reports success is not enough: the image must also hold pixels.
        bool bOk = decode(&image) >= 0 && image.m_pPixels != nullptr;
        *pw = image.m_wWidth;
        *ph = image.m_wHeight;
        // The flag and both sizes have been copied out by now, so nothing is read from the image
        // after its release.
        image.Release();
        return bOk;
    }

private:
    SPackerFile m_packer = {};
};

// A picture file that is no texture (any size).
bool DecodeFile(const std::string& path, unsigned* pw, unsigned* ph)
{
    // The wide path is a named variable because the lambda uses its buffer later, inside Decode;
    // it has to live until that call returns.
    std::u16string wide = Utf8ToUtf16(path);
    return CPack::Decode([&](C3DTextureRaw* pImage) { return pImage->DecodeFromFile(wide.c_str()); }, pw, ph, false);
}

// The built-in game text, when it is in the sources: the data/ file that holds the game's sections.
std::string FindGameText()
{
    // With the error code passed in, a missing data directory makes an empty range instead of an
    // exception, and the function returns an empty text that the callers assert on.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(BRANNOC_SOURCE_DIR) + "/data", ec))
    {
        std::string text = ReadFile(entry.path().string());
        // Both section headers must occur in the same file, so a parameter text that holds just
        // one of them is passed over.
        if (text.find("[MORE_GAMES]") != std::string::npos && text.find("[TOOLBAR]") != std::string::npos)
            return text;
    }
    return {};
}

// The value of a key in a section of a parameter text (the first key line of the first such section).
bool FindValue(const std::string& text, const std::string& section, const std::string& key, std::string* pValue)
{
    // Scans line by line in two phases: first for the section header, then for the key until the
    // next header. The output value is written on success and left alone otherwise.
    std::istringstream in(text);
    std::string line;
    bool bOpen = false;
    // Removes spaces, tabs and carriage returns anywhere in the text, so headers and keys compare
    // equal however they are spaced and whichever line ends the file has.
    auto strip = [](std::string s)
    {
        std::string out;
        for (char c : s)
            if (c != ' ' && c != '\t' && c != '\r')
                out += c;
        return out;
    };
    while (std::getline(in, line))
    {
        std::string compact = strip(line);
        if (compact.empty())
            continue;
        if (!bOpen)
        {
            bOpen = compact == "[" + section + "]";
            continue;
        }
        // The next header ends the search, so a key that stands only in a later section of the
        // same name is not found.
        if (line[0] == '[')
            return false;
        size_t eq = line.find('=');
        // A slash or semicolon before the equals sign marks the line as a comment, while one after
        // it belongs to the value. In "A = textures/x.png" the sign is at 2 and the slash at 12,
        // so the line counts; in "//A = 1" the slash is at 0 and the line is skipped.
        size_t comment = line.find_first_of("/;");
        if (eq == std::string::npos || (comment != std::string::npos && comment < eq))
            continue;
        if (strip(line.substr(0, eq)) != key)
            continue;
        std::string value = line.substr(eq + 1);
        // Spaces inside the value are kept and only its ends are trimmed. A value of nothing but
        // blanks becomes empty and still counts as found.
        value.erase(0, value.find_first_not_of(" \t"));
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        *pValue = value;
        return true;
    }
    return false;
}

// Matches the exact name, case included, and returns null when the list has no such picture.
const SPictureInfo* FindPicture(const std::string& name)
{
    for (const SPictureInfo& pic : kPictures)
        if (name == pic.pszName)
            return &pic;
    return nullptr;
}

} // namespace

// Follows each key the way a load does, from the name in the game text to a decoded picture, and
// holds the result against the picture list.
TEST(ContentPictures, EveryPictureKeyNamesAPackEntryThatDecodesWithPowerOfTwoSides)
{
    CPack pack;
    ASSERT_TRUE(pack.IsOpen()) << kPack;
    for (const SPictureKey& key : kPictureKeys)
    {
        SCOPED_TRACE(std::string(key.pszSection) + "/" + key.pszKey);
        const SPictureInfo* pPic = FindPicture(key.pszValue);
        // Stops the test before the list entry is used below for the expected size.
        ASSERT_NE(pPic, nullptr) << key.pszValue << " is not in the picture list";
        unsigned w = 0, h = 0;
        ASSERT_TRUE(pack.DecodePicture(key.pszValue, &w, &h)) << key.pszValue;
        EXPECT_TRUE(IsPowerOfTwo(w) && IsPowerOfTwo(h)) << w << " x " << h;
        // Comparing with the listed size as well as testing for powers of two catches a picture
        // that was stored or decoded at another valid texture size.
        EXPECT_EQ(w, static_cast<unsigned>(pPic->w));
        EXPECT_EQ(h, static_cast<unsigned>(pPic->h));
    }
}

TEST(ContentPack, NoEntryNameBeginsWithAnotherOne)
{
    // The finder takes the first entry whose name begins with the asked one, ignoring case: no staged name
    // may be the beginning of another, or a look-up could find the wrong entry.
    std::vector<std::string> names;
    // Directories are skipped, since only regular files become names to compare.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kStage))
        if (entry.is_regular_file())
        {
            // The path relative to the stage, with forward slashes, has the same form as the names
            // the look-ups use, such as textures/hint.png.
            std::string name = entry.path().lexically_relative(kStage).generic_string();
            // Lower case on both sides imitates a look-up that ignores case. The unsigned char
            // parameter keeps bytes above 127 from reaching tolower as negative values.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            names.push_back(name);
        }
    // Without this check an empty stage would pass, as the loops below would compare nothing.
    ASSERT_FALSE(names.empty());
    // Compares each ordered pair, leaving out only an element with itself. That test is by address
    // and not by text, so two files whose names differ just in case become equal strings here and
    // are still reported.
    for (const std::string& a : names)
        for (const std::string& b : names)
            EXPECT_FALSE(&a != &b && b.compare(0, a.size(), a) == 0) << a << " begins " << b;
}

TEST(ContentPictures, EveryListedPictureIsReadThroughSomeKey)
{
    // The reverse of the key test: the set merges keys that share a picture, and any listed
    // picture left outside it is drawn for nothing.
    std::set<std::string> named;
    for (const SPictureKey& key : kPictureKeys)
        named.insert(key.pszValue);
    for (const SPictureInfo& pic : kPictures)
        EXPECT_TRUE(named.count(pic.pszName)) << pic.pszName << " is drawn but no key reads it";
}

TEST(ContentPictures, KeysMatchTheBuiltInGameText)
{
    // Ties the key table above to the real text, so the other picture tests cannot go on passing
    // with names the game no longer uses.
    std::string text = FindGameText();
    ASSERT_FALSE(text.empty()) << "no built-in game text with [MORE_GAMES] and [TOOLBAR] in data/";
    for (const SPictureKey& key : kPictureKeys)
    {
        // A fresh string for each key, so a key that is not found is compared as empty and not
        // with the value before it.
        std::string value;
        EXPECT_TRUE(FindValue(text, key.pszSection, key.pszKey, &value)) << key.pszSection << "/" << key.pszKey;
        EXPECT_EQ(value, key.pszValue) << key.pszSection << "/" << key.pszKey;
    }
}

TEST(ContentPictures, ContactSheetIsWritten)
{
    // The sizes are required by the decoder helper but not checked; the sheet only has to exist
    // and decode.
    unsigned w = 0, h = 0;
    EXPECT_TRUE(DecodeFile(std::string(BRANNOC_BINARY_DIR) + "/content/contact_sheet.png", &w, &h));
}

// The words the pictures may carry whatever the language: the game's, its people's and its makers' names.
const std::set<std::string> kNames = {"BRANNOC", "KIVLANDER",          "K",    "PELLORY",
                                      "INKWELL", "DRISKET & FARROWEL", "Mira", "Oswin"};

// A picture shown in every language (one without a French twin beside it, "NAME.fr.EXT") carries no words but names:
// the drawing tool lists the words it draws into each picture.
TEST(ContentPictures, PicturesOfEveryLanguageCarryNoWordsButNames)
{
    std::ifstream in(std::string(BRANNOC_BINARY_DIR) + "/content/lettering.txt");
    ASSERT_TRUE(in.good()) << "the drawing tool wrote no list of the pictures' words";
    // Builds the French name by putting ".fr" before the last dot: textures/hint.png gives
    // textures/hint.fr.png, and menubar.60x768.png gives menubar.60x768.fr.png. A name without a
    // dot gets it at the end.
    const auto twin = [](const std::string& strName)
    {
        const size_t nDot = strName.rfind('.');
        std::string strTwin = strName;
        strTwin.insert(nDot == std::string::npos ? strTwin.size() : nDot, ".fr");
        return strTwin;
    };
    std::string strLine;
    size_t nLines = 0;
    while (std::getline(in, strLine))
    {
        ++nLines;
        // Each line is a picture name, a tab and one drawn text. A line without a tab stops the
        // test, because neither part could be trusted.
        const size_t nTab = strLine.find('\t');
        ASSERT_NE(nTab, std::string::npos) << strLine;
        const std::string strPicture = strLine.substr(0, nTab), strText = strLine.substr(nTab + 1);
        const std::string strTwin = twin(strPicture);
        // Pictures that exist per language may carry words: the French twin itself is skipped by
        // its name, and its partner because the twin is found in the stage or among the loose
        // files.
        if (strPicture.find(".fr.") != std::string::npos || std::filesystem::exists(kStage + strTwin) ||
            std::filesystem::exists(kData + strTwin))
            continue;
        // Texts without letters, such as digits or signs, mean the same in each language and pass.
        // The cast avoids undefined behaviour in isalpha for bytes above 127.
        const bool bLetters = std::any_of(strText.begin(), strText.end(),
                                          [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
        // The whole text must equal one of the names, case included; a name inside a longer
        // sentence does not excuse the other words.
        EXPECT_TRUE(!bLetters || kNames.count(strText))
            << strPicture << " shows \"" << strText << "\" in every language";
    }
    // A list that exists but is empty would otherwise pass unnoticed.
    EXPECT_GT(nLines, 0u);
}

namespace
{

// The fields of a parsed wave file. Samples of several channels stay interleaved, as they are in
// the file.
struct SWave
{
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

// Reads four bytes with the lowest first. The casts to unsigned bytes stop sign extension, and the
// last byte is widened before its shift so that it cannot run into the sign bit of an int. There
// is no range check: the caller guarantees at + 4 bytes.
uint32_t U32(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The two-byte form of the reader above, with the same duty on the caller to stay inside the
// string.
uint16_t U16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Reads a RIFF WAVE file chunk by chunk; false when its structure is broken or a chunk is missing.
bool ParseWave(const std::string& b, SWave* pWave)
{
    // The short-file test comes first, so the size field and the two tags can be read without
    // leaving the string. It also turns a missing file, read as an empty string, into a plain
    // failure.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return false;
    // The size in the header counts what follows the first eight bytes: a file of 100 bytes must
    // say 92. Extra bytes at the end and a cut file both fail here.
    if (U32(b, 4) != b.size() - 8)
        return false;
    bool bFmt = false, bData = false;
    size_t at = 12;
    while (at + 8 <= b.size())
    {
        std::string id = b.substr(at, 4);
        uint32_t size = U32(b, at + 4);
        // The loop condition guarantees that at + 8 lies inside the file, so the subtraction
        // cannot wrap; a chunk that claims more than the bytes left is refused before any of it is
        // read.
        if (size > b.size() - at - 8)
            return false;
        // Sixteen bytes cover the fields read below, which end at offset 23 from the start of the
        // chunk. A shorter format chunk is passed over, and the file then fails for want of a
        // format.
        if (id == "fmt " && size >= 16)
        {
            pWave->format = U16(b, at + 8);
            pWave->channels = U16(b, at + 10);
            pWave->rate = U32(b, at + 12);
            pWave->bits = U16(b, at + 22);
            // The stored byte rate and frame size must follow from the other fields: mono at 44100
            // Hz and 16 bits needs 88200 and 2.
            if (U32(b, at + 16) != pWave->rate * pWave->channels * pWave->bits / 8 ||
                U16(b, at + 20) != pWave->channels * pWave->bits / 8)
                return false;
            bFmt = true;
        }
        else if (id == "data" && bFmt && size > 0)
        {
            // The bytes are taken as 16-bit samples whatever the format chunk says, so a caller
            // must check the bit depth before relying on them. An odd last byte is dropped.
            pWave->samples.resize(size / 2);
            for (size_t i = 0; i < pWave->samples.size(); i++)
                pWave->samples[i] = static_cast<int16_t>(U16(b, at + 8 + 2 * i));
            bData = true;
        }
        // Chunks start at even offsets, so an odd size is followed by one padding byte: a chunk of
        // 5 bytes moves the position by 14.
        at += 8 + size + (size & 1);
    }
    return bFmt && bData;
}

} // namespace

TEST(ContentSounds, EveryLooseSoundIsPcm44100Hz16Bit)
{
    // The music is not in the sound table, so it is added to the copy to get the same checks.
    std::vector<std::string> files(g_apszSoundFiles, g_apszSoundFiles + SOUND_COUNT);
    files.push_back(g_pszMusicFile);
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        SWave wave;
        // Stops at the first broken or missing file, as the checks below would have no samples to
        // look at.
        ASSERT_TRUE(ParseWave(ReadFile(kData + file), &wave));
        EXPECT_EQ(wave.format, 1);
        EXPECT_EQ(wave.rate, 44100u);
        EXPECT_EQ(wave.bits, 16);
        EXPECT_GE(wave.channels, 1);
        // The largest distance from zero over all channels. The value is widened to int, so a
        // sample of -32768 counts as 32768 and fails the clipping limit below.
        int peak = 0;
        for (int16_t s : wave.samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 3000) << "the sound is silent";
        EXPECT_LT(peak, 32767) << "the sound clips";
        // And as the game's own reader sees it.
        auto pInfos = std::make_unique<SSharedInfos>();
        // The second reading guards against a file that satisfies the parser above but not the
        // engine's own reader.
        CWavReader reader(pInfos.get());
        ASSERT_GE(reader.OpenFile(Utf8ToUtf16(kData + file).c_str()), 0);
        ASSERT_NE(reader.GetFormat(), nullptr);
        EXPECT_EQ(reader.GetFormat()->wFormatTag, 1);
        EXPECT_EQ(reader.GetFormat()->nSamplesPerSec, 44100u);
        EXPECT_EQ(reader.GetFormat()->wBitsPerSample, 16);
        // The reader reports bytes while the parser counts 16-bit samples, hence the factor of
        // two.
        EXPECT_EQ(reader.GetSize(), wave.samples.size() * 2);
        reader.Close();
    }
}

TEST(ContentSounds, MusicLoopHasNoSeam)
{
    SWave wave;
    ASSERT_TRUE(ParseWave(ReadFile(kData + g_pszMusicFile), &wave));
    // With one channel, neighbours in the array are neighbours in time; interleaved channels would
    // make the step sizes below meaningless.
    ASSERT_EQ(wave.channels, 1);
    ASSERT_GT(wave.samples.size(), 44100u);
    // The step from the last sample to the first is no larger than the steps inside the loop.
    int maxStep = 0;
    // Finds the steepest jump between neighbouring samples, which serves as the limit for the jump
    // at the loop point.
    for (size_t i = 1; i < wave.samples.size(); i++)
        maxStep = std::max(maxStep, std::abs(wave.samples[i] - wave.samples[i - 1]));
    // When the loop repeats, the last sample is followed by the first. If they are -120 and 80 the
    // step is 200, which passes as long as the music itself has a step at least that large.
    int wrapStep = std::abs(wave.samples.front() - wave.samples.back());
    EXPECT_LE(wrapStep, maxStep);
    EXPECT_NE(wave.samples.front(), 0) << "the loop should start inside ringing tones, not on silence";
}

TEST(ContentSounds, SoundListWrittenInTableOrder)
{
    // The list must name the sounds line by line in the order of the table, because the line
    // number stands for the sound's index.
    std::istringstream in(ReadFile(std::string(BRANNOC_BINARY_DIR) + "/content/sounds.txt"));
    std::string line;
    int i = 0;
    while (std::getline(in, line))
    {
        // Checked before the table is indexed, so a list with too many lines fails here and does
        // not read past the end of the table.
        ASSERT_LT(i, SOUND_COUNT);
        EXPECT_EQ(line, g_apszSoundFiles[i]);
        i++;
    }
    // Catches a list that is too short, including a missing file, which reads as no lines at all.
    EXPECT_EQ(i, SOUND_COUNT);
}

// The settings files of the pack and the keys the game reads from each.
struct SSettingsKey
{
    const char* pszFile;
    const char* pszSection;
    const char* pszKey;
};
// The settings test picks out the rows of one file at a time from its own list of two names, so a
// row for another file would be skipped silently unless that list grows too.
const SSettingsKey kSettingsKeys[] = {
    {"HiddenObjects.External.Desktop.ini", "HINT", "HINT_MAX_COUNT"},
    {"HiddenObjects.External.Desktop.ini", "HINT", "HINT_MIN_STAR"},
    {"HiddenObjects.External.Desktop.ini", "HINT", "HINT_START_COUNT"},
    {"HiddenObjects.External.Desktop.ini", "HINT", "TIMER_CHARGE_SECONDS"},
    {"HiddenObjects.External.Desktop.ini", "HINT", "STARS_WIDTH"},
    {"HiddenObjects.External.Desktop.ini", "BRIGHTNESS", "DEFAULT_BRIGHTNESS"},
    {"HiddenObjects.External.Desktop.ini", "WEB_SCORING", "NORMAL_MODE_VERSION"},
    {"HiddenObjects.External.Desktop.ini", "WEB_SCORING", "TIMED_MODE_VERSION"},
    {"HiddenObjects.External.Desktop.ini", "WEB_SCORING", "MAIN_WEB_SITE_URL"},
    {"HiddenObjects.External.Desktop.ini", "WEB_SCORING", "WEB_SCORING_SERVER_URL"},
    {"HiddenObjects.External.Desktop.ini", "WEB_SCORING", "SCORE_CHECK_PREFIX"},
    {"HiddenObjects.External.Desktop.ini", "FACEBOOK", "ENABLE_FACEBOOK"},
    {"HiddenObjects.External.Desktop.ini", "FACEBOOK", "FACEBOOK_URL"},
    {"HiddenObjects.External.Desktop.ini", "TWITTER", "ENABLE_TWITTER"},
    {"HiddenObjects.External.Desktop.ini", "TWITTER", "TWITTER_URL"},
    {"HiddenObjects.External.Desktop.ini", "TIME_ATTACK", "ENABLE_TIME_ATTACK"},
    {"HiddenObjects.External.Desktop.ini", "DEVELOPER", "RESERVED_PROFILE_NAME_1"},
    {"HiddenObjects.External.Desktop.ini", "DEVELOPER", "RESERVED_PROFILE_NAME_2"},
    {"HiddenObjects.External.Desktop.ini", "LOGOS_CREDITS", "PUBLISHER_URL"},
    {"HiddenObjects.External.Desktop.ini", "LOGOS_CREDITS", "DEVELOPER_URL"},
    {"HiddenObjects.External.Desktop.ini", "LOGOS_CREDITS", "SECOND_DEVELOPER_URL"},
    {"HiddenObjects.MoreGames.Win32.ini", "MORE_GAMES", "ENABLE_MORE_GAMES"},
    {"HiddenObjects.MoreGames.Win32.ini", "MORE_GAMES", "MORE_GAMES_1_URL"},
    {"HiddenObjects.MoreGames.Win32.ini", "MORE_GAMES", "MORE_GAMES_18_ENABLE"},
    {"HiddenObjects.MoreGames.Win32.ini", "MORE_GAMES", "MORE_GAMES_18_URL"},
};

TEST(ContentSettings, SettingsFilesFollowTheParameterTextRules)
{
    for (const char* pszFile : {"HiddenObjects.External.Desktop.ini", "HiddenObjects.MoreGames.Win32.ini"})
    {
        SCOPED_TRACE(pszFile);
        // The pack is opened anew for each file, so one read leaves no state behind for the next.
        CPack pack;
        std::string text;
        ASSERT_TRUE(pack.Read(pszFile, &text));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.compare(0, 2, "//"), 0) << "the first line is a comment";
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.compare(text.size() - 2, 2, "\r\n"), 0) << "the last line is terminated";
        // Checks both directions, LF after CR and CR before LF, so a lone character of either kind
        // is reported with its byte position.
        for (size_t i = 0; i < text.size(); i++)
        {
            if (text[i] == '\n')
            {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at byte " << i;
            }
            if (text[i] == '\r')
            {
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a bare CR at byte " << i;
            }
        }
        for (const SSettingsKey& key : kSettingsKeys)
        {
            if (std::string(key.pszFile) != pszFile)
                continue;
            std::string value;
            EXPECT_TRUE(FindValue(text, key.pszSection, key.pszKey, &value)) << key.pszSection << "/" << key.pszKey;
            // Every address of the demo is an https one of the reserved example domain: a start on the demo
            // data reaches nothing, and no one listening on this machine is sent anything.
            if (std::string(key.pszKey).find("URL") != std::string::npos)
            {
                const std::string strScheme = "https://";
                // The search starts behind the scheme so that its own two slashes are not taken
                // for the end of the host.
                const size_t nHostEnd = value.find('/', strScheme.size());
                // With no slash after the host the count is npos, and the rest of the value is the
                // host.
                const std::string strHost = value.substr(
                    strScheme.size(), nHostEnd == std::string::npos ? nHostEnd : nHostEnd - strScheme.size());
                EXPECT_EQ(value.rfind(strScheme, 0), 0u) << key.pszKey << " = " << value;
                // The suffix is eight characters long and the host must be longer, so the bare
                // suffix without a name before it is refused.
                EXPECT_TRUE(strHost.size() > 8 && strHost.compare(strHost.size() - 8, 8, ".example") == 0)
                    << key.pszKey << " = " << value;
            }
        }
    }
}

namespace
{

// Entries of a string source: (key, text) in file order.
std::vector<std::pair<std::string, std::string>> ReadStringSource(const std::string& path)
{
    // The returned order is the order of the file, which the tests rely on: the position of an
    // entry is its index in the packed table.
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first equals sign with a space on each side, so the text itself may
        // contain further ones.
        size_t eq = line.find(" = ");
        // A line without the separator fails the test but does not stop the reading, so one run
        // reports all such lines of the file.
        EXPECT_NE(eq, std::string::npos) << path << ": " << line;
        if (eq == std::string::npos)
            continue;
        entries.emplace_back(line.substr(0, eq), line.substr(eq + 3));
    }
    return entries;
}

// True when every character of the UTF-8 text is a symbol of the demo's symbol table (line ends aside).
bool IsSymbolText(const std::string& s)
{
    // The last table element is the closing zero and is left out of the search. Sources write a
    // line feed as a backslash and an n, two ordinary characters, so a control character here is
    // an error.
    for (char16_t c : Utf8ToUtf16(s))
        if (c < 32 || std::find(g_aDemoSymbols.begin(), g_aDemoSymbols.end() - 1, c) == g_aDemoSymbols.end() - 1)
            return false;
    return true;
}

} // namespace

TEST(ContentStrings, LanguageSourcesShareTheirKeys)
{
    // The empty suffix stands for a language's own texts, the other for its common ones. The key
    // set is made anew for each of the two tables, so duplicates are looked for within a table and
    // not across them.
    for (const char* table : {"", ".commons"})
    {
        auto en = ReadStringSource(kSources + "strings/strings.en" + table + ".txt");
        auto fr = ReadStringSource(kSources + "strings/strings.fr" + table + ".txt");
        ASSERT_FALSE(en.empty());
        // Equal lengths are asserted first because the loop uses one index for both languages.
        ASSERT_EQ(en.size(), fr.size()) << table;
        std::set<std::string> keys;
        for (size_t i = 0; i < en.size(); i++)
        {
            // The keys must agree in order and not just as a set, as the game asks for a text by
            // one index in either language.
            EXPECT_EQ(en[i].first, fr[i].first) << "entry " << i << table;
            EXPECT_TRUE(keys.insert(en[i].first).second) << "duplicate key " << en[i].first;
            EXPECT_FALSE(en[i].second.empty() || fr[i].second.empty()) << en[i].first;
            EXPECT_TRUE(IsSymbolText(en[i].second) && IsSymbolText(fr[i].second)) << en[i].first;
        }
    }
}

namespace
{

// The languages the demo ships, with their script bits.
struct SLanguage
{
    const char* pszCode;
    uint32_t dwScript;
};
// The codes form part of the file names, and the script bits must be set in the mask of each font
// page. A language added here is expected in the pack, in the sources and in the font.
const SLanguage kLanguages[] = {{"en", 0x1}, {"fr", 0x1}};

// The text of a source entry as the table holds it: "\n" is a line feed.
std::u16string SourceText(const std::string& text)
{
    // Only the pair of backslash and n is replaced: the four characters a, \, n, b become a, line
    // feed, b. Any other backslash is kept as it is.
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
        {
            out += '\n';
            i++;
        }
        else
            out += text[i];
    }
    return Utf8ToUtf16(out);
}

// A pack entry read as a string table through the engine's readers: the table checked against itself (and, with
// nSymbolLimit, every unit a symbol index), then the same bytes through CStringsFile.
bool ReadPackedTable(CPack* pPack, const std::string& name, DWORD nSymbolLimit, SStringTableData* pTable,
                     std::vector<std::u16string>* pEntries)
{
    // On success pTable holds the table and the caller frees it. pEntries may be null, which skips
    // the second reading; otherwise the entries are appended to it as copies.
    std::string data;
    if (!pPack->Read(name, &data) || data.empty())
        return false;
    // The stream reads from the local string, which therefore has to stay unchanged until the
    // stream is closed.
    CMemoryStream stream(STREAM_READ, data.data(), static_cast<DWORD>(data.size()));
    // The steps depend on each other from left to right. Bytes left over after the table count as
    // an error, so a file with a wrong length does not pass. Callers give a limit of 0 for tables
    // that hold plain characters and the symbol count for those that hold indices.
    bool bOk = stream.Open() >= 0 && ReadStringTable(&stream, pTable, false) && stream.GetBytesLeft() == 0 &&
               CheckStringTable(*pTable, nSymbolLimit);
    stream.Close();
    if (!bOk || !pEntries)
        return bOk;
    // A new stream over the same bytes, because the first one has been read to its end.
    CMemoryStream again(STREAM_READ, data.data(), static_cast<DWORD>(data.size()));
    auto pInfos = std::make_unique<SSharedInfos>();
    CStringsFile file(pInfos.get());
    // The two readers must agree on the number of entries before any of them is copied.
    bOk = again.Open() >= 0 && file.Read(&again) >= 0 && file.m_nEntries == pTable->nEntries;
    again.Close();
    for (DWORD i = 0; bOk && i < file.m_nEntries; i++)
        pEntries->push_back(file.Get(i));
    return bOk;
}

// Returns the units of the symbol table as one flat array, where the position is the index that
// the language tables store. The result is empty when the table is missing, broken or of another
// length, so tests assert on its size first.
std::vector<char16_t> ReadSymbols(CPack* pPack)
{
    SStringTableData table;
    std::vector<char16_t> symbols;
    if (ReadPackedTable(pPack, "strings/_symbols.utf8.indexed.ucs2.raw", 0, &table, nullptr) &&
        table.nUnits == STRING_SYMBOL_COUNT)
        symbols.assign(table.pszText, table.pszText + table.nUnits);
    // Freed on both paths; the symbols were copied before.
    table.Free();
    return symbols;
}

// The engine's built-in symbol table: character i where it keeps i, a space elsewhere, 0 last.
char16_t BuiltInSymbol(int i)
{
    // The kept ranges are the places where index and character code coincide: 65 gives 65, while
    // 128 and 164 give the space and 256 gives the closing zero.
    const bool bKept = i == 10 || i == 13 || (i >= 32 && i <= 126) || (i >= 161 && i <= 163) || i == 165 || i == 167 ||
                       i == 169 || i == 171 || i == 174 || (i >= 176 && i <= 179) || i == 181 || (i >= 185 && i <= 255);
    return i == 256 ? 0 : static_cast<char16_t>(bKept ? i : 32);
}

// A ".charset" read field by field: pages (script mask, remap count), glyph rectangles, info records.
struct SCharset
{
    // The two counts are kept apart because the file stores both, and the font test demands that
    // they agree.
    uint32_t nPages = 0, nPictures = 0;
    std::vector<uint32_t> vMasks;
    std::vector<float> vGlyphs; // 4 per code
    // What a page says of its picture; the width and height are compared with the decoded
    // picture's sides.
    struct SInfo
    {
        unsigned nReference;
        float fWidth, fHeight;
    };
    std::vector<SInfo> vInfo;
};

// Copies the bit pattern instead of casting pointers, which avoids alignment and aliasing trouble.
float F32(const std::string& b, size_t at)
{
    uint32_t u = U32(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Reads a ten-byte header, then a record of varying length for each page, then the glyphs of all
// pages, then the info of all pages. The vectors are appended to, so the target has to be a fresh
// one.
bool ParseCharset(const std::string& b, SCharset* p)
{
    if (b.size() < 10 || U16(b, 0) != 6)
        return false;
    p->nPages = U32(b, 2);
    p->nPictures = U32(b, 6);
    // At most 256 pages of 256 codes cover the 65536 values of a 16-bit character. The limit also
    // keeps the size arithmetic below small.
    if (p->nPages == 0 || p->nPages > 256)
        return false;
    size_t at = 10;
    for (uint32_t k = 0; k < p->nPages; k++)
    {
        if (at + 12 > b.size())
            return false;
        p->vMasks.push_back(U32(b, at));
        // A page record is twelve bytes and then two for each remapped code, with the count in its
        // last four bytes: a count of 3 moves the position by 18.
        at += 12 + 2 * static_cast<size_t>(U32(b, at + 8));
    }
    // The rest must fit exactly: per page 256 codes of four 4-byte floats, which is 4096 bytes,
    // and 12 bytes of info. One page leaves 4108 bytes and two leave 8216. The loops below need no
    // range checks because of this.
    if (at + (4096u + 12u) * p->nPages != b.size())
        return false;
    for (size_t i = 0; i < 1024u * p->nPages; i++, at += 4)
        p->vGlyphs.push_back(F32(b, at));
    // The first byte is the reference number; the next three are skipped, and the two floats
    // follow at offsets 4 and 8.
    for (uint32_t k = 0; k < p->nPages; k++, at += 12)
        p->vInfo.push_back({static_cast<uint8_t>(b[at]), F32(b, at + 4), F32(b, at + 8)});
    return true;
}

} // namespace

TEST(ContentStrings, SymbolTableKeepsTheBuiltInPositions)
{
    CPack pack;
    std::vector<char16_t> symbols = ReadSymbols(&pack);
    ASSERT_EQ(symbols.size(), 257u) << "the symbol table is missing or is not of 257 units";
    // Covers all 257 positions including the closing zero, which has to stay last.
    for (int i = 0; i < 257; i++)
    {
        // Where the built-in table keeps a character, the symbol is that character (the space at 32, the line
        // ends, the punctuation the word wrap looks up by index); elsewhere only a character above Latin-1 may
        // stand in for the built-in space.
        if (BuiltInSymbol(i) != 32 || i == 32 || i == 256)
            EXPECT_EQ(symbols[i], BuiltInSymbol(i)) << "symbol " << i;
        else
            EXPECT_TRUE(symbols[i] == 32 || symbols[i] > 0xFF) << "symbol " << i;
        // The generated header and the packed table must be the same, as the source check uses the
        // one and the game text the other.
        EXPECT_EQ(symbols[i], g_aDemoSymbols[i]) << "symbol " << i;
    }
}

TEST(ContentStrings, EveryLanguageTableParsesAndHoldsItsSourceTexts)
{
    CPack pack;
    std::vector<char16_t> symbols = ReadSymbols(&pack);
    ASSERT_EQ(symbols.size(), 257u);
    for (const SLanguage& language : kLanguages)
    {
        // Both counters run on over a language's own table and its common one, since the two are
        // used as one merged table.
        DWORD nMergedUnits = 0;
        size_t nMerged = 0;
        // The own texts come before the common ones; the generated indices assume this order.
        for (const char* twin : {"", ".commons"})
        {
            const std::string code = language.pszCode;
            const std::string name = "strings/_strings." + code + twin + ".utf8.indexed.ucs2.raw";
            SCOPED_TRACE(name);
            SStringTableData table;
            std::vector<std::u16string> entries;
            ASSERT_TRUE(ReadPackedTable(&pack, name, STRING_SYMBOL_COUNT, &table, &entries));
            nMergedUnits += table.nUnits;
            table.Free();
            auto sources = ReadStringSource(kSources + "strings/strings." + code + twin + ".txt");
            ASSERT_EQ(entries.size(), sources.size());
            // The position within this table and the position in the merged table advance
            // together, but only the first starts again for the second table.
            for (size_t i = 0; i < entries.size(); i++, nMerged++)
            {
                std::u16string decoded;
                for (char16_t unit : entries[i])
                {
                    // Each unit is an index into the symbols. The limit passed to the reader above
                    // keeps it below 257, so this access stays in range.
                    decoded += symbols[unit];
                    // A character that is its own symbol is stored as its own index (a space as 32).
                    const char16_t c = symbols[unit];
                    // Guards against a character stored through a second position that holds the
                    // same symbol. Unused positions hold a space too, so a space could decode
                    // correctly from such a place and still not be 32, the index that code looking
                    // for spaces compares with.
                    if (c < 257 && symbols[c] == c)
                    {
                        EXPECT_EQ(unit, c) << sources[i].first;
                    }
                }
                EXPECT_EQ(decoded, SourceText(sources[i].second)) << sources[i].first;
                // The generated header names the entry by its index in the merged table.
                ASSERT_LT(nMerged, static_cast<size_t>(STRING_COUNT));
                EXPECT_EQ(sources[i].first, g_apszStringKeys[nMerged]);
            }
        }
        EXPECT_EQ(nMerged, static_cast<size_t>(STRING_COUNT));
        EXPECT_LE(nMergedUnits, STRING_TABLE_MAX_UNITS) << "a language and its twin share 16-bit offsets";
    }
    // Together these two lines fix the border between the tables: the game title is the first
    // common entry, so an entry lost or added on the wrong side is noticed.
    EXPECT_STREQ(g_apszStringKeys[STR_COMMON_GAME_TITLE], "COMMON_GAME_TITLE");
    EXPECT_EQ(STR_COMMON_GAME_TITLE, STRING_FIRST_COMMON);
}

TEST(ContentSounds, SoundNameTableListsTheLooseSoundsInIndexOrder)
{
    CPack pack;
    SStringTableData table;
    std::vector<std::u16string> entries;
    // The limit is 0 because this table stores file names as plain characters and not as symbol
    // indices.
    ASSERT_TRUE(ReadPackedTable(&pack, "strings/_sounds.ascii.ucs2.raw", 0, &table, &entries));
    table.Free();
    ASSERT_EQ(entries.size(), static_cast<size_t>(SOUND_COUNT));
    for (int i = 0; i < SOUND_COUNT; i++)
    {
        EXPECT_EQ(entries[i], Utf8ToUtf16(g_apszSoundFiles[i])) << i;
        EXPECT_TRUE(std::filesystem::exists(kData + g_apszSoundFiles[i])) << g_apszSoundFiles[i];
    }
}

TEST(ContentFonts, CharsetFontHasAPicturePerPageAndEverySymbolOnAPage)
{
    std::string text = FindGameText(), charsetName, pictureFormat;
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(FindValue(text, "MAIN_FONT", "MAIN_FONT_CHARSET_FILE_PATH", &charsetName));
    ASSERT_TRUE(FindValue(text, "MAIN_FONT", "MAIN_FONT_CHARSET_TEXTURE_PATH", &pictureFormat));
    // The picture name is a pattern; the place of the number is found once and filled in for each
    // page below.
    const size_t iNumber = pictureFormat.find("%d");
    ASSERT_NE(iNumber, std::string::npos);

    CPack pack;
    std::string data;
    ASSERT_TRUE(pack.Read(charsetName, &data)) << charsetName;
    SCharset charset;
    ASSERT_TRUE(ParseCharset(data, &charset)) << "a broken charset file";
    EXPECT_EQ(charset.nPictures, charset.nPages);
    for (uint32_t k = 0; k < charset.nPages; k++)
    {
        // Each page must carry the script bits of all shipped languages, or a language could not
        // use the characters on it.
        for (const SLanguage& language : kLanguages)
            EXPECT_EQ(charset.vMasks[k] & language.dwScript, language.dwScript) << "page " << k;
        // The comparison of the two counts above does not stop the test, so pages without a
        // picture are passed over here.
        if (k >= charset.nPictures)
            continue;
        std::string picture = pictureFormat;
        // Replaces the two characters of the placeholder in a fresh copy, so the pattern itself
        // stays usable for the next page.
        picture.replace(iNumber, 2, std::to_string(k));
        unsigned w = 0, h = 0;
        ASSERT_TRUE(pack.DecodePicture(picture, &w, &h)) << picture;
        EXPECT_EQ(w, static_cast<unsigned>(charset.vInfo[k].fWidth)) << picture;
        EXPECT_EQ(h, static_cast<unsigned>(charset.vInfo[k].fHeight)) << picture;
        EXPECT_GT(charset.vInfo[k].nReference, 0u);
    }
    // Every symbol's character lies on a page, and every one but the line ends and the space has a glyph.
    std::vector<char16_t> symbols = ReadSymbols(&pack);
    ASSERT_EQ(symbols.size(), 257u);
    // Stops before index 256, which holds the closing zero and needs no glyph.
    for (int i = 0; i < 256; i++)
    {
        const char16_t c = symbols[i];
        // The high byte of a character selects its page: U+0152 is 338 and lies on page 1. The
        // assertion also protects the glyph access below from running past the array.
        ASSERT_LT(c / 256u, charset.nPages) << "symbol " << i;
        if (c == 10 || c == 13 || c == 32)
            continue;
        // Four floats per code, so U+0152 starts at element 1352.
        const float* g = &charset.vGlyphs[4 * static_cast<size_t>(c)];
        // The rectangle must have a positive width, while its height only has to differ from zero,
        // so either vertical direction is accepted.
        EXPECT_TRUE(g[2] > g[0] && g[3] != g[1]) << "no glyph for U+" << std::hex << static_cast<unsigned>(c);
    }
}

namespace
{

// The strings manager served from the main pack, as the managed world serves it with source kind 2.
class CPackStringsManager : public CStringsManager
{
public:
    // Borrows the pack, which therefore has to outlive the manager; the tests declare it first.
    CPackStringsManager(SSharedInfos* pInfos, CPack* pPack) : CStringsManager(pInfos), m_pPack(pPack) {}

protected:
    DWORD GetSourceKind() override { return 2; }
    // Copies the entry into memory kept by this object and returns an opened stream over it. A
    // missing or empty entry gives null, the answer for a language that is not shipped.
    CStream* OpenResource(const WCHAR* pszName, DWORD) override
    {
        // A list is used because its elements do not move when more are added, so streams handed
        // out earlier keep pointing at valid bytes. The texts stay until the manager itself is
        // destroyed.
        m_vFiles.emplace_back();
        if (!m_pPack->Read(Utf16ToUtf8(pszName), &m_vFiles.back()) || m_vFiles.back().empty())
            return nullptr;
        CMemoryStream* p = new CMemoryStream(STREAM_READ, m_vFiles.back().data(), m_vFiles.back().size());
        p->Open();
        return p;
    }

private:
    CPack* m_pPack;
    std::list<std::string> m_vFiles;
};

std::u16string Decoded(const CStringsManager& manager, int iIndex)
{
    // Decoding rewrites the text in place, so it is done on a copy and the manager's own table
    // keeps its indices.
    std::u16string text = manager.GetString(iIndex);
    manager.DecodeIndexed(text.data());
    return text;
}

} // namespace

TEST(ContentStrings, StringsManagerLoadsEveryShippedLanguageInIndexedMode)
{
    CPack pack;
    auto pInfos = std::make_unique<SSharedInfos>();
    CPackStringsManager manager(pInfos.get(), &pack);
    // The order of calls matters: the symbols are loaded first, the wrap punctuation is then taken
    // from them, and the languages follow, whose texts are indices into the same symbols.
    ASSERT_EQ(manager.OnRawSymbols(STRINGS_MODE_INDEXED, u"strings/"), RESULT_OK);
    ASSERT_EQ(manager.InitWrapSymbols(STRINGS_MODE_INDEXED), RESULT_OK);
    // The word-wrap punctuation is looked up by index: the symbols must be the built-in characters there.
    EXPECT_EQ(std::u16string(manager.m_awNoBreakBefore), u"\u00AB");
    EXPECT_EQ(std::u16string(manager.m_awNoBreakAfter), u"!?:;,.\"')]}\u00BB");
    EXPECT_EQ(manager.m_awSymbols[32], u' ');
    ASSERT_EQ(manager.FindLanguages(STRINGS_MODE_INDEXED, u"strings/"), RESULT_OK);
    EXPECT_EQ(manager.m_byLanguageCount, std::size(kLanguages));
    // Goes through all languages the engine knows, not just the shipped ones, so a language
    // reported by mistake is caught as well.
    for (int iLanguage = 0; iLanguage < STRINGS_LANGUAGE_COUNT; iLanguage++)
    {
        const std::string code = Utf16ToUtf8(g_aStringsLanguages[iLanguage].pszCode);
        const bool bShipped = std::any_of(std::begin(kLanguages), std::end(kLanguages),
                                          [&](const SLanguage& l) { return code == l.pszCode; });
        EXPECT_EQ(manager.m_abLanguagePresent[iLanguage], bShipped ? 1 : 0) << code;
        if (!bShipped)
            continue;
        SCOPED_TRACE(code);
        // Loads each language over the one before it, so the counts and texts checked below also
        // show that nothing of the earlier language remains.
        ASSERT_EQ(manager.OnRawLanguage(STRINGS_MODE_INDEXED, u"strings/", iLanguage), RESULT_OK);
        EXPECT_EQ(manager.m_nEntries, STRING_COUNT);
        EXPECT_EQ(manager.m_nCommonEntries, STRING_COUNT - STRING_FIRST_COMMON);
        auto own = ReadStringSource(kSources + "strings/strings." + code + ".txt");
        auto commons = ReadStringSource(kSources + "strings/strings." + code + ".commons.txt");
        // Rebuilds the merged order of the manager, own texts first and common ones after, so that
        // one index fits both sides.
        own.insert(own.end(), commons.begin(), commons.end());
        ASSERT_EQ(own.size(), static_cast<size_t>(STRING_COUNT));
        for (int i = 0; i < STRING_COUNT; i++)
            EXPECT_EQ(Decoded(manager, i), SourceText(own[i].second)) << own[i].first;
        EXPECT_EQ(Decoded(manager, STR_COMMON_GAME_TITLE), u"Brannoc");
    }
    manager.Unload();
}

TEST(ContentFonts, CharsetFontLoadsFromThePackAndMeasuresTheTexts)
{
    std::string text = FindGameText(), charsetName, pictureFormat;
    ASSERT_TRUE(FindValue(text, "MAIN_FONT", "MAIN_FONT_CHARSET_FILE_PATH", &charsetName));
    ASSERT_TRUE(FindValue(text, "MAIN_FONT", "MAIN_FONT_CHARSET_TEXTURE_PATH", &pictureFormat));
    SMemoryRenderer r;
    // Set before any texture is loaded, so the pictures are decoded under the same rule as in the
    // pack test.
    r.m_pSharedInfos->m_bTexturePowerOfTwo = 1;
    CWorld* pWorld = new CWorld;
    // The world and the shared settings are linked by hand, as no managed world does it here. The
    // engine stays with r and is only lent to the world.
    pWorld->m_p3DEngine = r.m_pEngine;
    r.m_pSharedInfos->m_pWorld = pWorld;
    CPack pack;
    // As the managed world loads the main font: the charset from the pack, a texture per page picture.
    CCharsetFont* pFont = new CCharsetFont(r.m_pSharedInfos);
    ASSERT_EQ(pFont->Create(FONT_CREATE_SCREEN, 1024), RESULT_OK);
    // Selects the charset entry in the shared packer record, from which the next call loads; the
    // two belong together, as do the find and load of each picture below.
    ASSERT_GE(FindPackerEntry(Utf8ToUtf16(charsetName).c_str(), pack.Packer()), 0);
    ASSERT_EQ(pFont->LoadFontCharsetFromPacker(pack.Packer()), RESULT_OK);
    ASSERT_GT(pFont->m_nPagePictures, 0u);
    std::vector<C3DTexture*> textures;
    for (DWORD i = 0; i < pFont->m_nPagePictures; i++)
    {
        WCHAR szName[260];
        FormatString(szName, 260, Utf8ToUtf16(pictureFormat).c_str(), static_cast<int>(i));
        // Kept in the list even if its loading fails, so the clean-up at the end reaches it.
        textures.push_back(r.m_pEngine->CreateTexture(1, 0x52));
        ASSERT_GE(FindPackerEntry(szName, pack.Packer()), 0) << Utf16ToUtf8(szName);
        EXPECT_EQ(textures.back()->LoadTextureFromPacker(pack.Packer()), RESULT_OK) << Utf16ToUtf8(szName);
    }
    // The textures are given in page order, so the position in the array is the page number.
    EXPECT_EQ(pFont->SetPageTextures(textures.data(), static_cast<DWORD>(textures.size())), RESULT_OK);
    // Texts of both pages measure with a width, and a wider text measures wider.
    vec3 one{}, two{}, ligature{};
    pFont->MeasureText(&one, u"Brannoc", 30.0f, 30.0f);
    pFont->MeasureText(&two, u"Brannoc Brannoc", 30.0f, 30.0f);
    pFont->MeasureText(&ligature, u"\u0152uvre", 30.0f, 30.0f);
    EXPECT_GT(one.x, 30.0f);
    // Two words and the space between them must be wider than twice one word, which shows that the
    // space has a width of its own.
    EXPECT_GT(two.x, 2.0f * one.x);
    EXPECT_GT(ligature.x, 30.0f);
    // The font goes first because it refers to the textures, which are then returned to the engine
    // that made them.
    pFont->Release();
    delete pFont;
    for (C3DTexture* p : textures)
        r.m_pEngine->DestroyTexture(p);
    // The engine is still owned by r, so the pointer is cleared before the world is deleted and
    // its destructor finds no engine to act on.
    pWorld->m_p3DEngine = nullptr;
    delete pWorld;
}
