// The game's files of the pack: every scene file reads whole with "datatool level info" and names only sounds of
// the table, every model loads and every picture it names is in the pack and decodes with power-of-two sides; the
// generator itself on small sources.
#include "content/tools/GameFiles.h"
#include "engine/core/FileStream.h"
#include "engine/core/MemoryStream.h"
#include "game/ConstructFile.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "engine/core/Fields.h"
#include "engine/core/DataHeader.h"
#include "engine/core/PackerFile.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/3DMath.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/render/MeshData.h"
#include "platform/win32/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Both paths are used as plain string prefixes. The staging path ends in a slash because pack
// names are appended to it directly, and fs::relative takes the same string as its base.
const std::string kStage = std::string(BRANNOC_BINARY_DIR) + "/content/pack/";
const std::string kPack = std::string(BRANNOC_BINARY_DIR) + "/Data_full_Win32/Brannoc_full_Win32.pak";

std::string ReadAll(const fs::path& path)
{
    // A file that cannot be opened gives an empty string rather than an error, so a caller has to
    // notice a missing file from its content. Binary mode keeps the bytes exactly as stored.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pack names of the game's files, from the staging folder the pack is made of.
std::vector<std::string> GameEntries(const std::string& strSuffix)
{
    std::vector<std::string> names;
    // The walk starts in the folder of the game's files, but names are made relative to the
    // staging folder. They therefore keep the prefix and use forward slashes, the form CPack::Find
    // is given. A missing folder throws and fails the calling test.
    for (const auto& e : fs::recursive_directory_iterator(kStage + g_pszContentRawPrefix))
    {
        const std::string name = fs::relative(e.path(), kStage).generic_string();
        // The length is tested before the compare, because name.size() - strSuffix.size() is
        // unsigned and would wrap for a name shorter than the suffix.
        if (e.is_regular_file() && name.size() > strSuffix.size() &&
            name.compare(name.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
            names.push_back(name);
    }
    // Directory iteration has no specified order; sorting makes every run visit the files, and
    // report failures, in the same order.
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the pack open for the length of a test. Find selects an entry and Packer() then hands the
// pack to a loader, which is told no name. Each load or decode must therefore directly follow the
// Find of its own entry, since another Find in between would change what is read.
class CPack
{
public:
    // The member initializers run before this body, so the packer is zeroed before it is opened.
    // If opening fails, m_bOpen stays false, Find then answers false for every name, and the
    // destructor closes nothing.
    CPack() { m_bOpen = OpenPackerFile(&m_packer, Utf8ToUtf16(kPack).c_str(), 0) >= 0; }
    ~CPack()
    {
        if (m_bOpen)
            ClosePackerFile(&m_packer);
    }
    bool Find(const std::string& name) { return m_bOpen && FindPackerEntry(Utf8ToUtf16(name).c_str(), &m_packer) >= 0; }
    SPackerFile* Packer() { return &m_packer; }
    bool IsOpen() const { return m_bOpen; }

private:
    SPackerFile m_packer = {};
    bool m_bOpen = false;
};

// Runs the built datatool as a separate process, once for each numbered scene file, and judges the
// file by the exit code and the printed text. A change to the wording of that output must be
// matched by the searches here.
TEST(GameFiles, EverySceneFileReadsWithDatatoolAndNamesTableSounds)
{
    std::vector<std::string> names;
    // GameEntries gives every .raw file; the pattern keeps those of the four numbered kinds. A
    // name ending in "_level_3.raw" is taken, while "_menu_hint.raw" is left out, having no
    // number.
    for (const std::string& name : GameEntries(".raw"))
        if (std::regex_search(name, std::regex("_(level|tooltip|timer|labels)_[0-9]+\\.raw$")))
            names.push_back(name);
    // Without this the loop below would pass with nothing checked if the staging folder held no
    // matching file.
    ASSERT_FALSE(names.empty());
    const fs::path out = fs::path(testing::TempDir()) / "game_files_info.txt";
    // The second group takes a whole run of numbers: from "sounds = 3 7 65535" it holds "3 7
    // 65535", and from "sound 4" it holds "4". The "= " is optional so that both forms match.
    const std::regex sound("sound[s]? (= )?([0-9][0-9 ]*)");
    const unsigned nSounds = unsigned(ShippedContentNames().sounds.size());
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // The single quotes keep paths with spaces as one argument for the shell. Standard error
        // is joined to standard output after the redirection, so a message from the tool lands in
        // the same file and is shown when the check fails.
        const std::string cmd = "'" + std::string(BRANNOC_BINARY_DIR) + "/tools/datatool' level info '" + kPack +
                                "' '" + name + "' >'" + out.string() + "' 2>&1";
        // On POSIX, std::system returns a wait status and not the exit code itself, hence
        // WIFEXITED and WEXITSTATUS in the check.
        const int raw = std::system(cmd.c_str());
        const std::string text = ReadAll(out);
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << text;
        // Read whole: the reader of the element's kind took every byte its writer wrote.
        EXPECT_NE(text.find("\nbytes left = 0\n"), std::string::npos) << text;
        // The iterator refers into text and does not copy it, so text has to be a named string
        // that outlives the loop.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), sound); it != std::sregex_iterator(); ++it)
        {
            std::istringstream values((*it)[2].str());
            // Extraction stops at the end of the digits, so each number of a list is checked on
            // its own. 0xFFFF passes although it lies outside the table; any other value must be a
            // valid index.
            for (unsigned v; values >> v;)
                EXPECT_TRUE(v < nSounds || v == 0xFFFF) << it->str();
        }
    }
    fs::remove(out);
}

TEST(GameFiles, HintStarsAndMenuSoundsAreInTheTable)
{
    CPack pack;
    ASSERT_TRUE(pack.IsOpen());
    for (const char* pszName : {"_menu_hint.raw", "_menu_stars.raw", "_menu_dialog.raw"})
    {
        SCOPED_TRACE(pszName);
        std::ifstream in(kStage + GameFileName(pszName), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Offset of the first byte after the data header. The application name is counted by
        // strlen, so without a terminating null; if the header's layout changes, this sum must
        // change with it.
        const size_t header = 2 + 4 + std::strlen(g_pszContentAppName);
        ASSERT_GE(data.size(), header + 4);
        ASSERT_TRUE(pack.Find(GameFileName(pszName)));
        // The hint and the stars hold a u32 index; the menu dialog its border (f32), then the click sound (u16).
        const size_t at = std::string(pszName) == "_menu_dialog.raw" ? header + 4 : header;
        // Joins two bytes, low byte first: 05 01 gives 0x0105, or 261. The casts matter because a
        // plain char of 0x80 or more may be negative and would set all the higher bits.
        const unsigned v = static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
        EXPECT_LT(v, unsigned(ShippedContentNames().sounds.size()));
    }
}

// Every model of the game's files loads with the engine's loader; every part's picture (and its French variant,
// where the pack has one) is in the pack and decodes under the power-of-two rule.
TEST(GameFiles, ModelsLoadAndTheirPicturesDecode)
{
    CPack pack;
    ASSERT_TRUE(pack.IsOpen());
    // Declared before the infos and the loaders that are given its address, so it is destroyed
    // after them.
    C3DMath math;
    auto pInfos = std::make_unique<SSharedInfos>();
    pInfos->m_pMath = &math;
    // Turns on the size rule this test relies on: the decoder itself has to refuse a picture with
    // other sides, as nothing below compares widths or heights.
    pInfos->m_bTexturePowerOfTwo = 1;
    pInfos->m_dwMaxTextureWidth = 4096;
    pInfos->m_dwMaxTextureHeight = 4096;
    // Models can share pictures. The set holds each name once, so a picture is decoded a single
    // time however many parts use it.
    std::set<std::string> pictures;
    const std::vector<std::string> models = GameEntries(".3dx");
    ASSERT_FALSE(models.empty());
    for (const std::string& name : models)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(pack.Find(name));
        C3DMeshLoader loader(pInfos.get());
        ASSERT_GE(loader.LoadFromPacker(pack.Packer()), 0);
        // The mesh data is read only until loader.Free() below. The picture names are copied into
        // strings because the set is used after the loaders are gone.
        const SMeshData* d = loader.m_pData;
        for (DWORD p = 0; p < d->m_dwPartCount; ++p)
        {
            // Names lie in slots of MESH_NAME_SIZE bytes, one slot for each part, so the name of
            // part p starts at p * MESH_NAME_SIZE and ends at its null.
            const std::string texture(d->m_pTextureNames + p * MESH_NAME_SIZE);
            // A part may have no picture; its slot then holds an empty name and there is nothing
            // to look up.
            if (texture.empty())
                continue;
            pictures.insert(texture);
            std::string french = texture;
            // The language goes before the first dot: "textures/sign_study.png" becomes
            // "textures/sign_study.fr.png". The name must contain a dot, since inserting at npos
            // throws.
            french.insert(french.find('.'), ".fr");
            // A French variant is optional, so its absence is no failure here. Once it is in the
            // set, it has to decode like any other picture.
            if (pack.Find(french))
                pictures.insert(french);
        }
        loader.Free();
    }
    ASSERT_FALSE(pictures.empty());
    for (const std::string& name : pictures)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(pack.Find(name));
        C3DTextureRaw image(pInfos.get());
        EXPECT_GE(image.DecodeFromPacker(pack.Packer()), 0);
        image.Release();
    }
}

// Takes the short name, such as "_level_0.raw", and lets GameFileName complete it. The bytes come
// from the staging folder, not from the pack.
std::string ReadStaged(const std::string& strName)
{
    return ReadAll(kStage + GameFileName(strName));
}

// The level files and the construct file, read by the game's own readers: the whole entry
// is taken, the stages, modes and the quiz are where the sources put them.
TEST(GameFiles, LevelFilesAndTheConstructFileReadAsTheGameReadsThem)
{
    std::string data = ReadStaged("_construct.raw");
    // The stream is given the string's pointer and length, so data must not change while the
    // stream is being read. The header is read first because the definition begins right after it.
    CMemoryStream construct(STREAM_READ, data.data(), static_cast<DWORD>(data.size()));
    ASSERT_GE(construct.Open(), 0);
    ASSERT_TRUE(ReadDataHeader(&construct, DATA_HEADER_VERSION, g_pszContentAppName));
    SConstructFile file;
    const char* pszField = "";
    ASSERT_TRUE(ReadConstructFile(&construct, &file, &pszField)) << pszField;
    // The position in this list is the level's number. The loop below picks the reader of
    // "_level_N.raw" by entry N, and the tests that open levels 0, 2, 4 as hidden objects, 3 as
    // SHOOT, 5 as SLIDING and 6 as MATCH3 depend on the same order.
    const std::vector<DWORD> kLevelTypes = {0x4001, 0x4002, 0x4001, 0x4003, 0x4001, 0x4004, 0x4005};
    EXPECT_EQ(file.levelTypes, kLevelTypes);
    EXPECT_EQ(file.tooltipTypes, (std::vector<DWORD>{0x2001, 0x2002, 0x2001, 0x2002}));

    // Every level file the pack holds reads whole with its kind's reader.
    for (size_t i = 0; i < file.levelTypes.size(); ++i)
    {
        const std::string name = "_level_" + std::to_string(i) + ".raw";
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(kStage + GameFileName(name)));
        // This replaces the bytes the construct stream was opened on. That stream has been read to
        // the end of its use by now, and each level gets a new stream on the new bytes.
        data = ReadStaged(name);
        CMemoryStream stream(STREAM_READ, data.data(), static_cast<DWORD>(data.size()));
        ASSERT_GE(stream.Open(), 0);
        ASSERT_TRUE(ReadDataHeader(&stream, DATA_HEADER_VERSION, g_pszContentAppName));
        // Declared before pLevel, so that it is destroyed after the level that holds on to its
        // address.
        auto pInfos = std::make_unique<SSharedInfos>();
        std::unique_ptr<CLevel> pLevel;
        if (file.levelTypes[i] == 0x4001)
            pLevel = std::make_unique<CHiddenObjectsLevel>(pInfos.get(), WORD(i));
        else if (file.levelTypes[i] == 0x4002)
            pLevel = std::make_unique<CJigsawLevel>(pInfos.get(), WORD(i));
        else if (file.levelTypes[i] == 0x4003)
            pLevel = std::make_unique<CShootLevel>(pInfos.get(), WORD(i));
        else if (file.levelTypes[i] == 0x4004)
            pLevel = std::make_unique<CSlidingLevel>(pInfos.get(), WORD(i));
        else if (file.levelTypes[i] == 0x4005)
            pLevel = std::make_unique<CMatch3Level>(pInfos.get(), WORD(i));
        // A type that matches none of the branches leaves the pointer null, so a new level kind
        // must get its branch above before its files can pass.
        ASSERT_TRUE(pLevel) << "a level file of a kind with no reader";
        EXPECT_GE(pLevel->ReadDefinition(&stream), 0);
        // A successful return alone would not show a reader that stops early; zero bytes left
        // shows that reader and writer agree on the entry's length.
        EXPECT_EQ(stream.GetBytesLeft(), 0u);
        pLevel->Release();
    }

    // What the sources promise for a hidden-object level. A row may name only a level of type
    // 0x4001, because the loop builds a CHiddenObjectsLevel and casts its stages to
    // SHiddenObjectsStage.
    struct SCase
    {
        int iLevel;
        DWORD dwStages;
        DWORD dwMasks;            // the empty one, and the foreground's alpha
        DWORD adwInitialModes[2]; // of stages 0 and 1
        bool bQuizInStage1;
        bool bFlashlightInStage1;
    };
    const SCase kCases[] = {
        {0, 2, 2, {OBJECT_KIND_HIDDEN, OBJECT_KIND_EXTRA}, false, false},
        {2, 2, 2, {OBJECT_KIND_HIDDEN, OBJECT_KIND_EXTRA}, true, false},
        {4, 2, 2, {OBJECT_KIND_HIDDEN, OBJECT_KIND_HIDDEN}, false, true},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.iLevel);
        data = ReadStaged("_level_" + std::to_string(c.iLevel) + ".raw");
        CMemoryStream stream(STREAM_READ, data.data(), static_cast<DWORD>(data.size()));
        ASSERT_GE(stream.Open(), 0);
        ASSERT_TRUE(ReadDataHeader(&stream, DATA_HEADER_VERSION, g_pszContentAppName));
        auto pInfos = std::make_unique<SSharedInfos>();
        CHiddenObjectsLevel level(pInfos.get(), WORD(c.iLevel));
        ASSERT_GE(level.ReadDefinition(&stream), 0);
        EXPECT_EQ(stream.GetBytesLeft(), 0u);
        // An ASSERT and not an EXPECT, because the code below goes on to dereference stages 0 and
        // 1.
        ASSERT_EQ(level.m_dwStageCount, c.dwStages);
        EXPECT_EQ(level.m_byMaskCount, c.dwMasks);
        for (DWORD k = 0; k < 2; ++k)
            EXPECT_EQ(static_cast<SHiddenObjectsStage*>(level.GetStage(k))->dwInitialMode, c.adwInitialModes[k]);
        const auto* pStage1 = static_cast<SHiddenObjectsStage*>(level.GetStage(1));
        // A question index below zero means the stage has no quiz; 0 is already a valid question.
        EXPECT_EQ(pStage1->quiz.iQuestion >= 0, c.bQuizInStage1);
        bool bFlashlight = false;
        // The flashlight is set per mode, so the stage counts as having one when at least one of
        // its modes does.
        for (const SModeBlock& m : pStage1->modes)
            bFlashlight |= m.bFlashlight != 0;
        EXPECT_EQ(bFlashlight, c.bFlashlightInStage1);
        level.Release();
    }
}

// The mini-games' parts carry what their sources say: SHOOT's targets at their objects with their classes,
// SLIDING's boards with the key block over the targets once solved, MATCH3's board and the end of the game.
TEST(GameFiles, MiniGameLevelFilesCarryTheirSources)
{
    // The bytes live only inside this lambda, so ReadDefinition has to take everything it needs
    // before it returns. The const_cast is there because the stream takes a writable pointer; it
    // is opened with STREAM_READ.
    auto read = [](CLevel* pLevel, int iLevel)
    {
        const std::string data = ReadStaged("_level_" + std::to_string(iLevel) + ".raw");
        CMemoryStream stream(STREAM_READ, const_cast<char*>(data.data()), static_cast<DWORD>(data.size()));
        return stream.Open() >= 0 && ReadDataHeader(&stream, DATA_HEADER_VERSION, g_pszContentAppName) &&
               pLevel->ReadDefinition(&stream) >= 0;
    };
    auto pInfos = std::make_unique<SSharedInfos>();

    CShootLevel shoot(pInfos.get(), 3);
    ASSERT_TRUE(read(&shoot, 3));
    // Stops the test here if the count is wrong, since entries up to index 11 are read below.
    ASSERT_EQ(shoot.dwTargetCount, 12u);
    // moth1 (rect 120,120,72,56): its centre, and its click radius in its hint value.
    EXPECT_EQ(shoot.pTargets[0].dwObject, 1u);
    // The centre is the corner plus half the size: 120 + 72 / 2 = 156 across and 120 + 56 / 2 =
    // 148 down.
    EXPECT_FLOAT_EQ(shoot.pTargetCentres[0].x, 156.0f);
    EXPECT_FLOAT_EQ(shoot.pTargetCentres[0].y, 148.0f);
    EXPECT_FLOAT_EQ(shoot.m_pObjects[1].fHintValue, 34.0f);
    const auto* pNight = static_cast<SShootStage*>(shoot.GetStage(0));
    ASSERT_EQ(pNight->byClassCount, 3);
    // One target of each of the three classes is sampled: 0, 8 and 11. Target 8 is also the
    // example of class 1, so the two tables have to agree.
    EXPECT_EQ(pNight->pbyTargetClass[0], 0);
    EXPECT_EQ(pNight->pbyTargetClass[8], 1);
    EXPECT_EQ(pNight->pbyTargetClass[11], 2);
    EXPECT_EQ(pNight->pClasses[1].byExampleTarget, 8); // gold1
    EXPECT_EQ(pNight->iGoal, 200);
    EXPECT_EQ(pNight->iLoseScore, -50);
    EXPECT_EQ(pNight->iNextLevel, 4);
    shoot.Release();

    CSlidingLevel sliding(pInfos.get(), 5);
    ASSERT_TRUE(read(&sliding, 5));
    const auto* pLock = static_cast<SSlidingStage*>(sliding.GetStage(0));
    // Both sides are asserted first because the cell indices below have the width 4 written into
    // them.
    ASSERT_EQ(pLock->wBoardColumns, 4);
    ASSERT_EQ(pLock->wBoardRows, 4);
    EXPECT_TRUE(IsSlidingLayoutValid(pLock, pLock->pStartLayout));
    EXPECT_TRUE(IsSlidingLayoutValid(pLock, pLock->pSolveLayout));
    EXPECT_EQ(pLock->dwExitDirection, SLIDING_EXIT_RIGHT);
    // Row 1 starts as "K K A B": the key block (pieces 0 and 1) left of the targets 2,1 and 3,1, which block A and
    // B cover; the SOLVE layout clears the key's way out, the targets then empty.
    const SSlidingCell& k0 = pLock->pStartLayout[0 + 1 * 4];
    // Cells are stored row by row, at column + row * 4, so column 0 of row 1 is cell 4 and column
    // 3 of row 1 is cell 7.
    EXPECT_EQ(k0.nPiece, 0);
    EXPECT_EQ(k0.wFlags, SLIDING_KEY);
    EXPECT_EQ(pLock->pStartLayout[1 + 1 * 4].nBlock, k0.nBlock);
    // The target flag belongs to the cell and stays set while another block covers it. An
    // uncovered target keeps the flag and has piece -1, as the SOLVE layout shows.
    EXPECT_EQ(pLock->pStartLayout[2 + 1 * 4].wFlags, SLIDING_TARGET);
    EXPECT_EQ(pLock->pSolveLayout[3 + 1 * 4].wFlags, SLIDING_TARGET);
    EXPECT_EQ(pLock->pSolveLayout[3 + 1 * 4].nPiece, -1);
    EXPECT_EQ(pLock->iNextLevel, 6);
    sliding.Release();

    CMatch3Level match3(pInfos.get(), 6);
    ASSERT_TRUE(read(&match3, 6));
    const auto* pGems = static_cast<SMatch3Stage*>(match3.GetStage(0));
    EXPECT_EQ(pGems->byColumns, 8);
    EXPECT_EQ(pGems->byRows, 7);
    EXPECT_EQ(pGems->byKindCount, 6);
    EXPECT_EQ(pGems->byFlags, MATCH3_SWAP);
    EXPECT_EQ(pGems->iNextLevel, 7); // past the last level: the game is complete
    match3.Release();
}

// Small sources through the generator: a tooltip with its scene, and the faults it must name.
class GameFilesSource : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder carries the test's name, so the tests of this fixture do not touch each
        // other's files. It is cleared first because a run that was cut short never reaches
        // TearDown.
        m_dir = fs::path(testing::TempDir()) /
                (std::string("game_files_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "levels");
        // A small name table in place of the shipped one. The numbers are what the generated
        // definitions contain, so OBJ_KEY must come out as 0, and iStringCount has to match the
        // number of strings.
        m_names.strings = {{"OBJ_KEY", 0}, {"LVL_USED", 1}};
        m_names.sounds = {{"CLICK", 0}, {"FOUND", 1}};
        m_names.iStringCount = 2;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void Source(const std::string& name, const std::string& text)
    {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before Read opens it.
        std::ofstream(m_dir / "levels" / (name + ".txt")) << text;
    }
    bool Read(SGameSource* pGame)
    {
        std::string error;
        const bool bOk = ReadGameSource((m_dir / "levels").string(), pGame, &error);
        EXPECT_TRUE(bOk) << error;
        return bOk;
    }

    fs::path m_dir;
    SContentNames m_names;
};

// Three objects that differ where the generator must differ: a background, an object with key,
// icon and tooltip link, and one without a key that starts hidden and inactive. The tests address
// them by this order, 0 to 2.
constexpr const char* kScene = "level room hidden\n"
                               "object wall kind=BG layer=back rect=0,0,1024,768 draw=study\n"
                               "object key  kind=XO key=OBJ_KEY rect=100,200,40,20 draw=key icon=3 tooltip=box\n"
                               "object lid  kind=IT rect=300,300,50,50 draw=key state=hidden,inactive\n";

TEST_F(GameFilesSource, DefinitionTakesFlagsCentresAndLinksFromTheSource)
{
    Source("game", "level room\ntooltip box\n");
    Source("room", kScene);
    Source("box", "tooltip box usezone\nscene room\npicture textures/box.png origin=-348,112\n"
                  "start closed hidden=1 offset=360\n"
                  "object slot kind=CO rect=-200,200,60,60 draw=key\n"
                  "use slot accepts=key text=LVL_USED sound=FOUND\n");
    SGameSource game;
    ASSERT_TRUE(Read(&game));
    SFileProblems problems;
    CContentFiles files(game, m_names, &problems);
    const SElementDefinition def = files.Definition(game.levels[0]);
    ASSERT_EQ(def.objects.size(), 3u);
    EXPECT_EQ(def.objects[1].dwKey, 0u);
    // An object with no state= has both low bits set. The lid, with state=hidden,inactive, has
    // both cleared and gives 0.
    EXPECT_EQ(def.objects[1].dwFlags, 0x03u);
    EXPECT_EQ(def.objects[1].wTooltipLink, 1); // the first tooltip, counted from 1
    // The box 100,200,40,20 has its centre at 100 + 40 / 2 = 120 and 200 + 20 / 2 = 210.
    EXPECT_FLOAT_EQ(def.objects[1].vCentre.x, 120.0f);
    EXPECT_FLOAT_EQ(def.objects[1].vCentre.y, 210.0f);
    EXPECT_EQ(def.objects[2].dwFlags, 0u);
    // A missing key= is written as all bits set, because 0 is a real text index here.
    EXPECT_EQ(def.objects[2].dwKey, 0xFFFFFFFFu);
    EXPECT_EQ(def.objects[0].byMaskIndex, 0);

    // The toolbar pictures: only the object with an icon has a quad, on its silhouette cell (3 + 32).
    const std::vector<SModelPart> icons = files.ToolbarPictures(game.levels[0]);
    // There is one part per object, in object order, so a part's index is also its object's index.
    // Objects without an icon still take an empty part to keep that match.
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_FALSE(icons[0].bQuad);
    ASSERT_TRUE(icons[1].bQuad);
    // The sheet is 1024 wide with cells of 128, so eight to a row. Cell 3 + 32 = 35 is row 4,
    // column 3, which gives u0 = 0.375 and v0 = 0.5.
    EXPECT_FLOAT_EQ(icons[1].quad.u0, 3 * 128 / 1024.0f);
    EXPECT_FLOAT_EQ(icons[1].quad.v0, 4 * 128 / 1024.0f);
    // The tooltip's objects take the picture's right half at (box - origin).
    const std::vector<SModelPart> tooltip = files.TooltipScene(game.tooltips[0]);
    ASSERT_EQ(tooltip.size(), 1u);
    // The box starts 148 right of and 88 below the picture's origin. Adding 512 moves it to the
    // right half, so u0 is 660 / 1024 and v0 is 88 / 512.
    EXPECT_FLOAT_EQ(tooltip[0].quad.u0, (-200 + 348 + 512) / 1024.0f);
    EXPECT_FLOAT_EQ(tooltip[0].quad.v0, (200 - 112) / 512.0f);
    EXPECT_TRUE(problems.list.empty());
}

TEST_F(GameFilesSource, UnknownNamesAreProblemsWithTheirLine)
{
    Source("game", "level room\ntooltip box\n");
    Source("room", kScene);
    Source("box", "tooltip box usezone\nscene room\npicture textures/box.png origin=0,0\nstart closed\n"
                  "object slot kind=CO rect=10,10,60,60 draw=key\n"
                  "use slot accepts=door text=LVL_GONE sound=BANG\n"
                  "group zones=other show=@nothing\n");
    SGameSource game;
    // The sources are well formed, so reading succeeds; the names are resolved later, and WriteAll
    // is what has to fail.
    ASSERT_TRUE(Read(&game));
    SFileProblems problems;
    CContentFiles files(game, m_names, &problems);
    EXPECT_FALSE(files.WriteAll((m_dir / "stage").string()));
    // All five problems must come out of one WriteAll, so the generator has to go on after the
    // first. The line given is the one in box.txt: its use line is the sixth and its group line
    // the seventh.
    for (const char* pszProblem :
         {"box.txt line 6: no object door in room", "box.txt line 6: no text LVL_GONE", "box.txt line 6: no sound BANG",
          "box.txt line 7: no use line for the zone other", "box.txt line 7: no object @nothing"})
    {
        bool bFound = false;
        for (const std::string& s : problems.list)
            bFound |= s.find(pszProblem) != std::string::npos;
        EXPECT_TRUE(bFound) << pszProblem;
    }
}

// A model of a quad and an empty part reads back with the engine's loader: positions, coordinates, picture.
TEST(GameFilesModel, QuadsAndEmptyPartsReadBack)
{
    const fs::path path = fs::path(testing::TempDir()) / "game_files_model.3dx";
    SModelPart quad;
    quad.bQuad = true;
    // The values are the two corners (10, 20) and (50, 60), then the texture coordinates of those
    // corners, then the picture's name.
    quad.quad = {10, 20, 50, 60, 0.25f, 0.5f, 0.75f, 1.0f, "textures/x.png"};
    std::string error;
    // The empty part goes first, so the quad is found only if the loader keeps a part that has no
    // geometry and counts its name slot.
    ASSERT_TRUE(WriteModel(path.string(), {SModelPart(), quad}, &error)) << error;
    C3DMath math;
    auto pInfos = std::make_unique<SSharedInfos>();
    pInfos->m_pMath = &math;
    C3DMeshLoader loader(pInfos.get());
    ASSERT_GE(loader.LoadFromFile(Utf8ToUtf16(path.string()).c_str()), 0);
    const SMeshData* d = loader.m_pData;
    ASSERT_EQ(d->m_dwPartCount, 2u);
    EXPECT_EQ(d->m_pParts[0].m_iIndexCount, 0);
    // A quad is drawn as two triangles of three indices each.
    EXPECT_EQ(d->m_pParts[1].m_iIndexCount, 6);
    EXPECT_EQ(std::string(d->m_pTextureNames), "");
    EXPECT_EQ(std::string(d->m_pTextureNames + MESH_NAME_SIZE), "textures/x.png");
    // Positions take three floats per vertex and texture coordinates two. The empty part adds no
    // vertices, so corner 2 of the quad starts at float 6 of the positions and float 4 of the
    // coordinates.
    EXPECT_FLOAT_EQ(d->m_pPositions[3 * 2], 50.0f); // third corner: (x1, y1)
    EXPECT_FLOAT_EQ(d->m_pPositions[3 * 2 + 1], 60.0f);
    EXPECT_FLOAT_EQ(d->m_pTexCoords[2 * 2], 0.75f);
    EXPECT_FLOAT_EQ(d->m_pTexCoords[2 * 2 + 1], 1.0f);
    loader.Free();
    fs::remove(path);
}
} // namespace
