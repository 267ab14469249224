// The level sources: the parser's errors, the checks of the whole game, and the pictures they name in the pack.
#include "content/SoundNames.h"
#include "content/StringKeys.h"
#include "content/tools/LevelSource.h"
#include "engine/core/PackerFile.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "platform/win32/Utf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// The level sources are read from the source tree, while the pack and the splash pictures come
// from the build folder, so the tests that use kData need the pack to be built first.
const std::string kLevels = std::string(BRANNOC_SOURCE_DIR) + "/content/levels";
const std::string kData = std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32/";

TEST(LevelSourceParser, ReadsWordsFieldsQuotesAndBlocks)
{
    SSourceNode root;
    std::string error;
    ASSERT_TRUE(
        ParseSource("# comment\nobject a kind=HO rect=1,2,3,4 # trailing\nstage one {\n  objective \"two words\" "
                    "x=\"a b\"\n  inner {\n    leaf\n  }\n}\n",
                    "t.txt", &root, &error))
        << error;
    // The leading comment makes no node, and a trailing one is cut off its line, which leaves the
    // object and the stage. Plain words after the directive become args; name=value pairs become
    // fields.
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].args, std::vector<std::string>{"a"});
    EXPECT_EQ(*root.children[0].Field("rect"), "1,2,3,4");
    // Child is given the directive and its first argument, so a block can be picked out by name
    // among others of the same word.
    const SSourceNode* pStage = root.Child("stage", "one");
    ASSERT_NE(pStage, nullptr);
    ASSERT_EQ(pStage->children.size(), 2u);
    EXPECT_EQ(pStage->children[0].args, std::vector<std::string>{"two words"});
    EXPECT_EQ(pStage->children[0].FieldOr("x", ""), "a b");
    EXPECT_EQ(pStage->children[1].children[0].strWord, "leaf");
    EXPECT_EQ(pStage->children[1].children[0].iLine, 6);
}

TEST(LevelSourceParser, RejectsMalformedSourcesWithTheLine)
{
    struct SCase
    {
        const char* pszText;
        const char* pszError;
    };
    // The messages are compared in full, so a change of wording in the parser must be repeated
    // here. An unclosed block is reported at the line that opened it, 1, and not at the end of the
    // text where it is noticed.
    const SCase cases[] = {
        {"a {\nb\n", "t.txt line 1: the block \"a\" is not closed"},
        {"a\n}\n", "t.txt line 2: \"}\" closes no block"},
        {"a x=1 x=2\n", "t.txt line 1: the field x is given twice"},
        {"a \"open\n", "t.txt line 1: unterminated quote"},
        {"a =1\n", "t.txt line 1: \"=1\" has no field name"},
        {"{\n}\n", "t.txt line 1: a block needs a directive"},
    };
    for (const SCase& c : cases)
    {
        SSourceNode root;
        std::string error;
        EXPECT_FALSE(ParseSource(c.pszText, "t.txt", &root, &error)) << c.pszText;
        EXPECT_EQ(error, c.pszError);
    }
}

// A level file written to the test folder and read back.
bool ReadLevelText(const std::string& strName, const std::string& strText, SLevelSource* pLevel, std::string* pError)
{
    // The level's name is also the file's name, and the first directive has to repeat it: "level
    // other" in bad.txt is refused. Callers must therefore pass the name that stands in their
    // text.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "levels";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (strName + ".txt")).string();
    // The temporary stream is closed at the end of this statement, so the reader below finds the
    // whole text. An earlier file of the same name is overwritten, which lets a table of cases
    // reuse one name.
    std::ofstream(path) << strText;
    return ReadLevelSource(path, pLevel, pError);
}

TEST(LevelSourceReader, RejectsBadLevelLinesAndObjects)
{
    struct SCase
    {
        const char* pszText;
        const char* pszError;
    };
    // Each text breaks one rule and is valid up to that point. Several sit just past a limit: a
    // width of 0, three numbers instead of four, a shade of 2 where 1 is the most, and icon 32
    // where 31 is the last cell.
    const SCase cases[] = {
        {"level other hidden\n", "the first directive must be"},
        {"level bad puzzle\n", "unknown level type \"puzzle\""},
        {"level bad hidden\nobject a kind=ZZ rect=0,0,1,1\n", "unknown object kind \"ZZ\""},
        {"level bad hidden\nobject a kind=HO rect=0,0,1\n", "rect=X,Y,W,H is missing or malformed"},
        {"level bad hidden\nobject a kind=HO rect=0,0,0,5\n", "rect=X,Y,W,H is missing or malformed"},
        {"level bad hidden\nobject a kind=HO rect=0,0,1,1 layer=middle\n", "unknown layer \"middle\""},
        {"level bad hidden\nobject a kind=HO rect=0,0,1,1 shade=2\n", "shade must be a number from -1 to 1"},
        {"level bad hidden\nobject a kind=HO rect=0,0,1,1 icon=32\n", "icon must be a cell from 0 to 31"},
        {"level bad hidden\nobject a kind=HO rect=0,0,1,1\nobject a kind=HO rect=2,2,1,1\n",
         "the object a is given twice"},
        {"level bad hidden\nbackground 0 768\n", "background needs a width and a height"},
    };
    for (const SCase& c : cases)
    {
        SLevelSource level;
        std::string error;
        EXPECT_FALSE(ReadLevelText("bad", c.pszText, &level, &error)) << c.pszText;
        // Only part of the message is looked for, unlike in the parser's test, so the text around
        // it may vary.
        EXPECT_NE(error.find(c.pszError), std::string::npos) << error;
    }
}

TEST(LevelSourceReader, ObjectsKeepTheirOrderKindsAndBoxes)
{
    SLevelSource level;
    std::string error;
    ASSERT_TRUE(
        ReadLevelText("small",
                      "level small hidden\nbackground 800 600\nobject room kind=BG layer=back rect=0,0,800,600\n"
                      "object cup kind=HO key=OBJ_TEACUP rect=10,20,30,40 angle=-15 shade=-0.5 icon=3\n",
                      &level, &error))
        << error;
    EXPECT_EQ(level.iBackgroundW, 800);
    ASSERT_EQ(level.objects.size(), 2u);
    const SObjectSource& cup = level.objects[1];
    EXPECT_EQ(cup.iKind, 1);
    // The cup names no layer, so this checks the default.
    EXPECT_EQ(cup.eLayer, LAYER_OBJECTS);
    // 10 + 20 + 30 + 40 = 100, so one check covers all four numbers of the box, though not their
    // order.
    EXPECT_EQ(cup.rect.x + cup.rect.y + cup.rect.w + cup.rect.h, 100);
    EXPECT_DOUBLE_EQ(cup.fAngle, -15);
    EXPECT_EQ(cup.iIcon, 3);
    EXPECT_EQ(level.ObjectIndex("cup"), 1);
    // The room is of kind BG and does not count; only the HO cup is there to be found.
    EXPECT_EQ(CountFindableObjects(level), 1);
}

// Builds the sets of known names from the same tables the game is built with, so a key or sound
// that is removed there makes the sources that use it fail.
SSourceNames ShippedNames()
{
    SSourceNames names;
    for (const char* pszKey : g_apszStringKeys)
        names.strings.insert(pszKey);
    for (const char* pszFile : g_apszSoundFiles)
    {
        // The sound's name is its file name in upper case: "sounds/puzzle_move.wav" is PUZZLE_MOVE.
        std::string s = std::filesystem::path(pszFile).stem().string();
        // std::toupper is undefined for negative values, which a plain char can hold, hence the
        // cast to unsigned char first.
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.sounds.insert(s);
    }
    return names;
}

TEST(LevelSourceGame, ShippedSourcesReadAndPassEveryCheck)
{
    SGameSource game;
    std::string error;
    ASSERT_TRUE(ReadGameSource(kLevels, &game, &error)) << error;
    std::vector<std::string> problems;
    CheckGameSource(game, ShippedNames(), &problems);
    // Each problem becomes a failure of its own, so one run lists everything that is wrong in the
    // sources and not just the first fault.
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
    // Three scenes, one level of each mini-game, both kinds of tooltip.
    std::multiset<std::string> types;
    for (const SLevelSource& level : game.levels)
        types.insert(level.strType);
    EXPECT_EQ(types.count("hidden"), 3u);
    for (const char* pszType : {"jigsaw", "shoot", "sliding", "match3"})
        EXPECT_EQ(types.count(pszType), 1u) << pszType;
    // A set is enough here, because only the presence of both kinds matters; the levels above need
    // a multiset since their numbers are checked.
    std::set<std::string> tooltipTypes;
    for (const SLevelSource& tooltip : game.tooltips)
        tooltipTypes.insert(tooltip.strType);
    EXPECT_EQ(tooltipTypes, (std::set<std::string>{"zone", "usezone"}));
}

TEST(LevelSourceGame, ChecksFindWhatASourceGetsWrong)
{
    struct SCase
    {
        const char* pszLevel;
        const char* pszProblem;
    };
    // The boxes of the cases are chosen against these two. Object a covers 10 to 50 both ways, so
    // a box at 30,30 overlaps it and a front picture over 0 to 60 hides its centre at 30,30. A box
    // at 1000 with width 40 ends at 1040, past the 1024 of the background.
    const char* const pszObjects = "object room kind=BG layer=back rect=0,0,1024,768\n"
                                   "object a kind=HO key=OBJ_TEACUP rect=10,10,40,40\n";
    // Each text is appended to the objects above. An empty one stands for a problem the common
    // setup already has: a single object to find, or the tooltip "other", which starts shown.
    const SCase cases[] = {
        {"object b kind=HO key=OBJ_NOTHING rect=100,100,10,10\n", "no text has the key OBJ_NOTHING"},
        {"object b kind=HO key=OBJ_BELL rect=30,30,40,40\n", "b overlaps a in the objects picture"},
        {"object b kind=HO key=OBJ_BELL rect=1000,700,40,40\n", "the box of b leaves the background"},
        {"object b kind=HO rect=100,100,10,10\n", "b is to be found but names no text"},
        {"object fg kind=BG layer=front rect=0,0,60,60\n", "the centre of a lies under fg"},
        {"stage s {\n  show ghost\n}\n", "no object is named ghost"},
        {"stage s {\n  sound NOISE\n}\n", "no sound is named NOISE"},
        {"arrow a level=nowhere\n", "no level is named nowhere"},
        {"stage s {\n  show-tooltip none\n}\n", "no tooltip is named none"},
        {"", "a hidden-object scene needs at least twelve objects to find"},
        {"stage s {\n  mode HO next-stage=1 end-text=OBJ_BELL\n}\n",
         "a mode that goes on to another stage never shows its end text"},
        // The level's own close-up, shown and never hidden again; another level's, shown as a mode ends; one that
        // starts shown.
        {"stage s {\n  show-tooltip own\n  mode HO\n}\n", "the level ends with the tooltip own shown"},
        {"stage s {\n  mode HO show-tooltips=other hide-tooltips=other\n  mode CO\n}\n",
         "the tooltip other belongs to another level"},
        {"", "a tooltip starts hidden"},
    };
    // Close-ups of the probe level and of another one (which starts shown).
    const char* const pszTooltips[][2] = {
        {"own", "tooltip own zone\nscene probe\nstart closed hidden=1\n"},
        {"other", "tooltip other zone\nscene elsewhere\nstart closed\n"},
    };
    for (const SCase& c : cases)
    {
        SGameSource game;
        std::string error;
        // The level is added empty and filled in place through back(). It has to be in the list
        // before the check, which looks up levels and tooltips by name.
        game.levels.emplace_back();
        ASSERT_TRUE(ReadLevelText("probe", std::string("level probe hidden\n") + pszObjects + c.pszLevel,
                                  &game.levels.back(), &error))
            << error;
        for (const auto& tooltip : pszTooltips)
        {
            game.tooltips.emplace_back();
            ASSERT_TRUE(ReadLevelText(tooltip[0], tooltip[1], &game.tooltips.back(), &error)) << error;
        }
        std::vector<std::string> problems;
        CheckGameSource(game, ShippedNames(), &problems);
        // The setup itself causes problems in every case, so the expected one is searched for
        // among all of them and extra ones are ignored.
        bool bFound = false;
        for (const std::string& p : problems)
            bFound |= p.find(c.pszProblem) != std::string::npos;
        EXPECT_TRUE(bFound) << c.pszProblem;
    }
}

// Every picture the sources name, looked up in the pack as the game looks it up and decoded with the
// power-of-two rule; the French variants of the signs and of the outro title too.
TEST(LevelSourceGame, EveryPictureTheSourcesNameIsInThePackWithPowerOfTwoSides)
{
    SGameSource game;
    std::string error;
    ASSERT_TRUE(ReadGameSource(kLevels, &game, &error)) << error;
    std::set<std::string> names;
    // Keeps only values that start with "textures"; rfind with position 0 tests the start of the
    // string and nothing else. The walk can so pass it every value without knowing which fields
    // hold pictures.
    auto add = [&](const std::string& s)
    {
        if (s.rfind("textures", 0) == 0)
            names.insert(s);
    };
    // A std::function, because the lambda calls itself by name to go down into nested blocks. It
    // reads the fields and args of a node's children, not of the node it is given, which suits a
    // root.
    std::function<void(const SSourceNode&)> walk = [&](const SSourceNode& node)
    {
        for (const SSourceNode& c : node.children)
        {
            for (const auto& [field, value] : c.fields)
                add(value);
            for (const std::string& arg : c.args)
                add(arg);
            walk(c);
        }
    };
    walk(game.game);
    for (const std::vector<SLevelSource>* pList : {&game.levels, &game.tooltips})
        for (const SLevelSource& level : *pList)
        {
            walk(level.root);
            // The names below are built from the level's name and not written in the source, so
            // the walk cannot find them. Tooltips have no such pictures of their own.
            if (level.bTooltip)
                continue;
            names.insert("textures/scene_" + level.strName + ".png");
            names.insert("textures/scene_" + level.strName + "_objects.png");
            // Only hidden-object scenes are expected to have a sheet of icons; asking for one for
            // a mini-game would fail the lookup below.
            if (level.strType == "hidden")
                names.insert("textures/scene_" + level.strName + "_icons.png");
        }
    // The sources name only the plain pictures, so the French ones have to be listed by hand, and
    // a new one must be added here to be covered.
    for (const char* pszFrench : {"textures/sign_study.fr.png", "textures/sign_market.fr.png",
                                  "textures/sign_cellar.fr.png", "textures/menu_outro_title.fr.png"})
        names.insert(pszFrench);
    SPackerFile packer = {};
    ASSERT_GE(OpenPackerFile(&packer, Utf8ToUtf16(kData + "Brannoc_full_Win32.pak").c_str(), 0), 0);
    auto pInfos = std::make_unique<SSharedInfos>();
    // With this set, a picture whose sides are not powers of two fails to decode, which is the
    // only check of the sides in this test.
    pInfos->m_bTexturePowerOfTwo = 1;
    pInfos->m_dwMaxTextureWidth = 4096;
    pInfos->m_dwMaxTextureHeight = 4096;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // The decoder is given the pack and no name, so the entry must be found immediately before
        // each decode.
        ASSERT_GE(FindPackerEntry(Utf8ToUtf16(name).c_str(), &packer), 0);
        C3DTextureRaw image(pInfos.get());
        EXPECT_GE(image.DecodeFromPacker(&packer), 0);
        image.Release();
    }
    ClosePackerFile(&packer);
}

TEST(LevelSourceGame, SplashPicturesAreLooseSquareJpegs)
{
    for (int i = 1; i <= 2; i++)
    {
        const std::string path = kData + "splashscreen_" + std::to_string(i) + "_1024x768.jpg";
        auto pInfos = std::make_unique<SSharedInfos>();
        C3DTextureRaw image(pInfos.get());
        // Read straight from a file beside the pack, with no pack lookup. The power-of-two rule is
        // not switched on here, so the sides are compared explicitly below.
        ASSERT_GE(image.DecodeFromFile(Utf8ToUtf16(path).c_str()), 0) << path;
        EXPECT_EQ(image.m_wWidth, 1024);
        // The height is 1024 although the file name says 768: the picture itself is square.
        EXPECT_EQ(image.m_wHeight, 1024);
        image.Release();
    }
}

} // namespace
