// CManagedWorld: resources by source kind, the external pack and reader, mouse mapping, dropped input, the
// wheel, the speed factor and the service loaders.
#include "engine/core/ManagedWorld.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "engine/core/DataHeader.h"
#include "engine/core/PackWriter.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Param.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Result.h"
#include "engine/core/Stream.h"
#include "engine/core/TimerFactor.h"
#include "engine/render/3DView.h"
#include "engine/services/MouseCursor.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"
#include "platform/win32/Win32.h"
#include "support/MemoryEngine.h"
#include "support/TestWorld.h"
#include "support/VirtualClock.h"

namespace
{
// The terminating null is not part of the copy, so an entry's size in the pack is the length of
// its text: "main a" gives 6 bytes.
std::vector<BYTE> Bytes(const std::string& s)
{
    return std::vector<BYTE>(s.begin(), s.end());
}

// Writes a pack of the entries to a file in the test's folder and returns its path.
std::u16string WritePack(const std::string& strPath, std::vector<SPackWriterEntry> entries)
{
    std::vector<BYTE> out;
    std::string strError;
    // The ASSERT macros leave a function with a plain return, which a helper that returns a value
    // can't compile, so the checks here are EXPECT.
    EXPECT_TRUE(BuildPack(entries, &out, &strError)) << strError;
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    EXPECT_NE(pFile, nullptr);
    std::fwrite(out.data(), 1, out.size(), pFile);
    std::fclose(pFile);
    return Utf8ToUtf16(strPath);
}

// Reads what is left of a stream's entry, up to 64 bytes.
std::string ReadAll(CStream* pStream, DWORD nSize)
{
    // The caller names the count and the read must deliver all of it. The string is sized first
    // because Read fills its buffer in place.
    std::string s(nSize, '\0');
    EXPECT_TRUE(pStream->Read(s.data(), 1, nSize));
    return s;
}

// Game parameters as UTF-8 with a byte order mark. The slash after \xBF also ends the hex escape,
// which would otherwise take in any hex digit that followed. The factor 2.0 is the one the loaded
// worlds below are expected to have.
const char kGameText[] = "\xEF\xBB\xBF//\r\n[CAMERA]\r\nSPEED_FACTOR=2.0\r\n";

// Gives each test a fresh folder and a world that has no parameters and is not loaded. A test that
// needs packs or files writes them into the folder and sets the world up itself.
class ManagedWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal. The path is copied to m_strDir only after that.
        char szTemplate[] = "/tmp/brannoc-managed-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
    }
    void TearDown() override { std::system(("rm -rf '" + m_strDir + "'").c_str()); }

    // The main pack holds "a.txt" ("main a") and "b.txt" ("main b"); the external one only "a.txt".
    void OpenPacks(CManagedWorld& world, bool bExternal)
    {
        // "b.txt" exists in this pack alone, which lets a test see whether a look-up went on from
        // the external pack to the main one.
        const std::u16string strMain =
            WritePack(m_strDir + "/main.pak", {{"a.txt", Bytes("main a")}, {"b.txt", Bytes("main b")}});
        // FindPackerEntry is the finder the world uses for pack entries; the static resource
        // finder is null because these tests read nothing from memory blocks.
        ASSERT_EQ(world.SetParameters(&m_engine, &m_game, nullptr, strMain.c_str(), 0, FindPackerEntry, nullptr),
                  RESULT_OK);
        // "missing.pak" is a name that no test writes. "external.pak" can still lie in the folder
        // from an earlier table row, so the rows without an external pack need a different name.
        const std::string strExternal = m_strDir + (bExternal ? "/external.pak" : "/missing.pak");
        if (bExternal)
            WritePack(strExternal, {{"a.txt", Bytes("ext a")}});
        // A pack file that does not exist still gives RESULT_OK. Whether a pack was opened shows
        // in pFile alone, which is why the next check is needed.
        EXPECT_EQ(world.LoadExternalPacker(Utf8ToUtf16(strExternal).c_str()), RESULT_OK);
        EXPECT_EQ(world.m_packerExternal.pFile != nullptr, bExternal);
    }

    std::string m_strDir;
    CParamStatic m_engine{nullptr, 0};
    // The size leaves out the literal's terminating null, so the reader gets just the text.
    CParamStatic m_game{reinterpret_cast<const BYTE*>(kGameText), sizeof(kGameText) - 1};
    // Declared after the two parameter readers whose addresses it is given, so it is destroyed
    // before them.
    CTestManagedWorld m_world;
};
} // namespace

TEST_F(ManagedWorldTest, ConstructorDefaults)
{
    EXPECT_EQ(m_world.m_dwInfoFlags, 0x400u);
    EXPECT_EQ(m_world.m_iPlatform, 13);
    EXPECT_EQ(m_world.m_iFontType, 3);
    EXPECT_EQ(m_world.m_bForceCharsetFont, 0);
    EXPECT_EQ(m_world.m_dwMenuFontColor, 0xFFFFFFFFu);
    EXPECT_EQ(m_world.m_dwGameFontColor, 0xFFFFFFFFu);
    // Before anything is installed the event callback can already be called; it answers with a
    // failure, so callers need no null check on a new world.
    EXPECT_EQ(m_world.m_pfOnEvent(14, 0), RESULT_FAILED);
    EXPECT_EQ(m_world.GetSourceKind(), 0u); // 0x400: no source kind in bits 12 to 15
    EXPECT_EQ(m_world.OpenResource(u"a.txt", 0), nullptr);
}

TEST_F(ManagedWorldTest, SetInfoStoresNamesFlagsAndDataPath)
{
    // Bits 12 to 15 of the flags carry the source kind: in 0x2422 they hold 2, the pack. The lower
    // bits are stored along with it, as the whole value is read back.
    m_world.SetInfo(0x2422, u"Kivlander", u"Brannoc", u"Data_full_Win32\\", 7);
    EXPECT_EQ(m_world.m_dwInfoFlags, 0x2422u);
    EXPECT_EQ(m_world.GetSourceKind(), RESOURCE_SOURCE_PACK);
    EXPECT_EQ(std::u16string(m_world.m_szTitle), u"Kivlander");
    EXPECT_EQ(std::u16string(m_world.m_szAppName), u"Brannoc");
    EXPECT_STREQ(m_world.m_szAppNameA, "Brannoc");
    EXPECT_EQ(std::u16string(m_world.m_pSharedInfos->m_szDataPath), u"Data_full_Win32\\");
    EXPECT_EQ(m_world.m_pSharedInfos->m_iResNameOffset, 7);
    // Names longer than the fields are cut, never written past them.
    m_world.SetInfo(0x2422, u"0123456789012345678901234567890123456789", u"x", u"", 0);
    // 40 characters go in and 31 come out. Reading the field back as a string also shows that the
    // cut name still ends in a null.
    EXPECT_EQ(std::u16string(m_world.m_szTitle).size(), 31u);
}

TEST_F(ManagedWorldTest, OpenResourceFromThePacks)
{
    // Each row is one look-up: whether an external pack is open, the name, the mode and the text
    // that must come back.
    const struct
    {
        bool bExternal;
        const char16_t* pszName;
        DWORD dwMode;
        const char* pszExpected; // null: no stream
    } cases[] = {
        {false, u"a.txt", 0, "main a"},                                // no external pack: the main pack
        {false, u"a.txt", 2, "main a"},                                // mode 2 only matters with an open external pack
        {true, u"a.txt", 0, "ext a"},                                  // the external pack first
        {true, u"a.txt", 2, "ext a"},   {true, u"b.txt", 0, "main b"}, // missing there: the main pack
        {true, u"b.txt", 2, nullptr},                                  // mode 2: the external pack only
        {true, u"c.txt", 0, nullptr},                                  // in neither
        {false, u"c.txt", 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.bExternal ? "external " : "") + Utf16ToUtf8(c.pszName) + " mode " +
                     std::to_string(c.dwMode));
        // A new world for each row, so that no pack opened for one row can answer for the next.
        CTestManagedWorld world;
        OpenPacks(world, c.bExternal);
        // Must come before OpenResource: a new world has no source kind, and a look-up would
        // return null whatever the packs hold.
        world.SetInfo(0x2422, u"Kivlander", u"Brannoc", u"", -1);
        CStream* pStream = world.OpenResource(c.pszName, c.dwMode);
        if (!c.pszExpected)
        {
            EXPECT_EQ(pStream, nullptr);
        }
        else if (pStream)
        {
            // The expected text sets the number of bytes to read, so an entry shorter than
            // expected fails in the read and a different one in the comparison.
            EXPECT_EQ(ReadAll(pStream, static_cast<DWORD>(std::string(c.pszExpected).size())), c.pszExpected);
            pStream->Close();
        }
        else
            ADD_FAILURE() << "no stream";
        // The caller owns the stream. It goes before Unload, which closes the pack it reads from;
        // deleting null in the rows without a stream does nothing.
        delete pStream;
        world.Unload();
    }
}

namespace
{
// Three bytes with no terminating null: the size given by the finder, not a terminator, must mark
// the end.
const BYTE kStaticBlock[] = {'m', 'e', 'm'};
// The finder for memory resources. It hands out the address of static data, so the block outlives
// any stream opened on it; a name it does not know is reported as a failure, which OpenResource
// turns into null.
HRESULT FindStatic(const WCHAR* pszName, SStaticResource* pResource)
{
    if (std::u16string(pszName) != u"block")
        return RESULT_FAILED;
    pResource->pData = kStaticBlock;
    pResource->dwSize = sizeof(kStaticBlock);
    return RESULT_OK;
}
} // namespace

TEST_F(ManagedWorldTest, OpenResourceFromMemoryAndFilesAndOtherKinds)
{
    // Here the finder for memory blocks is set and both the pack path and the pack finder are
    // null, the reverse of OpenPacks.
    ASSERT_EQ(m_world.SetParameters(&m_engine, &m_game, FindStatic, nullptr, 0, nullptr, nullptr), RESULT_OK);
    // 0x1000 puts 1 in bits 12 to 15, the kind that reads memory blocks through FindStatic.
    m_world.SetInfo(0x1000, u"K", u"B", u"", -1);
    CStream* pStream = m_world.OpenResource(u"block", 0);
    ASSERT_NE(pStream, nullptr);
    EXPECT_EQ(ReadAll(pStream, 3), "mem");
    delete pStream;
    EXPECT_EQ(m_world.OpenResource(u"other", 0), nullptr);

    const std::string strFile = m_strDir + "/loose.txt";
    FILE* pFile = std::fopen(strFile.c_str(), "wb");
    std::fputs("file", pFile);
    std::fclose(pFile);
    // Kind 4 reads loose files, and the name passed to OpenResource is then the path itself. The
    // kind can be changed on a living world and counts from the next call.
    m_world.SetInfo(0x4000, u"K", u"B", u"", -1);
    pStream = m_world.OpenResource(Utf8ToUtf16(strFile).c_str(), 0);
    ASSERT_NE(pStream, nullptr);
    EXPECT_EQ(ReadAll(pStream, 4), "file");
    pStream->Close();
    delete pStream;
    EXPECT_EQ(m_world.OpenResource(Utf8ToUtf16(m_strDir + "/none.txt").c_str(), 0), nullptr);

    m_world.SetInfo(0x3000, u"K", u"B", u"", -1); // kind 3 is no source
    // The same path opened a moment ago under kind 4, so the null result comes from the kind and
    // not from the file.
    EXPECT_EQ(m_world.OpenResource(Utf8ToUtf16(strFile).c_str(), 0), nullptr);
}

TEST_F(ManagedWorldTest, OpenRawResourceChecksTheHeader)
{
    // Two version bytes, the name's length 7 as four bytes with the lowest first, the seven
    // letters of the name, then the data. 2 + 4 + 7 makes 13 bytes of header, so 'Z' at index 13
    // is the whole content.
    std::vector<BYTE> good = {0x01, 0x01, 7, 0, 0, 0, 'B', 'r', 'a', 'n', 'n', 'o', 'c', 'Z'};
    std::vector<BYTE> oldVersion = good;
    oldVersion[0] = 0x00;
    std::vector<BYTE> foreign = good;
    // Index 6 is the first letter of the name. Changing its case alone is enough to have the entry
    // refused, so the name is compared exactly.
    foreign[6] = 'b';
    const std::u16string strMain =
        WritePack(m_strDir + "/main.pak", {{"good.raw", good}, {"old.raw", oldVersion}, {"foreign.raw", foreign}});
    ASSERT_EQ(m_world.SetParameters(&m_engine, &m_game, nullptr, strMain.c_str(), 0, FindPackerEntry, nullptr),
              RESULT_OK);
    m_world.SetInfo(0x2422, u"Kivlander", u"Brannoc", u"", -1);
    CStream* pStream = m_world.OpenRawResource(u"good.raw", DATA_HEADER_VERSION, "Brannoc", 0);
    ASSERT_NE(pStream, nullptr);
    // The stream comes back placed behind the header, so the first byte read is data.
    EXPECT_EQ(ReadAll(pStream, 1), "Z");
    delete pStream;
    EXPECT_EQ(m_world.OpenRawResource(u"old.raw", DATA_HEADER_VERSION, "Brannoc", 0), nullptr);
    EXPECT_EQ(m_world.OpenRawResource(u"foreign.raw", DATA_HEADER_VERSION, "Brannoc", 0), nullptr);
    // A missing entry gives the same null as a wrong header; a caller can't tell the two apart
    // from the result.
    EXPECT_EQ(m_world.OpenRawResource(u"none.raw", DATA_HEADER_VERSION, "Brannoc", 0), nullptr);
    m_world.Unload();
}

TEST_F(ManagedWorldTest, ExternalParamComesOnlyFromTheOpenExternalPack)
{
    const std::string strSettings = "\xEF\xBB\xBF//\r\n[GAME]\r\nKEY=5\r\n";
    const std::u16string strMain = WritePack(m_strDir + "/main.pak", {{"game.params", Bytes(strSettings)}});
    ASSERT_EQ(m_world.SetParameters(&m_engine, &m_game, nullptr, strMain.c_str(), 0, FindPackerEntry, nullptr),
              RESULT_OK);
    // Only the pack source kind reads from a pack.
    EXPECT_EQ(m_world.LoadExternalParam_FromPacker(u"game.params"), RESULT_FAILED);
    // The load before this line failed although the main pack holds the entry, because the world
    // still had source kind 0.
    m_world.SetInfo(0x2422, u"K", u"B", u"", -1);

    // No external pack file: the main pack has it.
    EXPECT_EQ(m_world.LoadExternalPacker(Utf8ToUtf16(m_strDir + "/missing.pak").c_str()), RESULT_OK);
    ASSERT_EQ(m_world.LoadExternalParam_FromPacker(u"game.params"), RESULT_OK);
    ASSERT_NE(m_world.m_pExternalParam, nullptr);
    // Reading the key back proves that the reader is over the entry's contents and not just
    // present.
    EXPECT_EQ(m_world.m_pExternalParam->ReadInt(u"GAME", u"KEY", 0), 5);

    // An external pack without it: not completed from the main pack.
    WritePack(m_strDir + "/external.pak", {{"other", Bytes("x")}});
    EXPECT_EQ(m_world.LoadExternalPacker(Utf8ToUtf16(m_strDir + "/external.pak").c_str()), RESULT_OK);
    // This differs from OpenResource in mode 0, which would go on to the main pack. Once an
    // external pack is open, parameters behave like mode 2: that pack or nothing.
    EXPECT_EQ(m_world.LoadExternalParam_FromPacker(u"game.params"), RESULT_FAILED);

    // A file reader exists even when the file does not.
    EXPECT_EQ(m_world.LoadExternalParam_FromFile(Utf8ToUtf16(m_strDir + "/none.params").c_str()), RESULT_OK);
    ASSERT_NE(m_world.m_pExternalParam, nullptr);
    // 9 is the default passed in. The OK result above therefore says nothing about the file; a
    // missing one shows only in every key giving its default.
    EXPECT_EQ(m_world.m_pExternalParam->ReadInt(u"GAME", u"KEY", 9), 9);
    // The static source needs kind 1 and a block.
    EXPECT_EQ(m_world.LoadExternalParam_FromStatic(u"game.params"), RESULT_FAILED);
    // Unload has to let go of both the parameter reader and the external pack, which the next two
    // checks confirm.
    m_world.Unload();
    EXPECT_EQ(m_world.m_pExternalParam, nullptr);
    EXPECT_EQ(m_world.m_packerExternal.pFile, nullptr);
}

TEST_F(ManagedWorldTest, ServicesWithoutTheirEngine)
{
    // Without an audio engine the sound and music managers are not made, and that is no failure.
    EXPECT_EQ(m_world.LoadSoundsManager(), RESULT_OK);
    EXPECT_EQ(m_world.LoadMusicManager(), RESULT_OK);
    // The loaders returned RESULT_OK, yet there is no manager. Code that uses one has to test the
    // pointer, not the result of the load.
    EXPECT_EQ(m_world.m_pSoundsManager, nullptr);
    EXPECT_EQ(m_world.m_pMusicManager, nullptr);
    // No input module: no devices.
    EXPECT_EQ(m_world.LoadFirstInputDevice(), RESULT_FAILED);
    EXPECT_EQ(m_world.LoadSecondInputDevice(), RESULT_FAILED);
    EXPECT_EQ(m_world.ReservedFailingHook(0), RESULT_FAILED);
    EXPECT_EQ(m_world.ReservedPairHook(1, 2), RESULT_OK);
}

// A loaded test world on the memory renderer, 1024 x 768, no window.
class LoadedManagedWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: Load takes the speed factor from the parameters and starts the chosen
        // renderer, so both must be set before it.
        ASSERT_EQ(m_world.SetParameters(&m_engine, &m_game, nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
        ASSERT_EQ(ChooseMemoryRenderer(&m_world), RESULT_OK);
        // The last two arguments are the virtual size. With 0xFFFF for both, the tests below count
        // on a virtual size of 1024 x 768, equal to the real one, and a scale of 1.
        ASSERT_EQ(m_world.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"", 0xFFFF, 0xFFFF), RESULT_OK);
    }
    void TearDown() override { m_world.Unload(); }
    // Hands the message straight to OnMessage with a null window, past any queue, so its effects
    // can be checked on the next line.
    HRESULT Send(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        const SWorldMessage msg = {nullptr, uMsg, wParam, lParam};
        return m_world.OnMessage(&msg);
    }
    SSharedInfos* Infos() { return m_world.m_pSharedInfos; }

    CParamStatic m_engine{nullptr, 0};
    CParamStatic m_game{reinterpret_cast<const BYTE*>(kGameText), sizeof(kGameText) - 1};
    CTestManagedWorld m_world;
};

TEST_F(LoadedManagedWorldTest, SpeedFactorScalesEveryFrameTime)
{
    EXPECT_FLOAT_EQ(m_world.m_fSpeedFactor, 2.0f);
    // Update multiplies the stored frame time in place: 1.25 times the factor 2.0 from kGameText
    // gives 2.5.
    Infos()->m_dTimeFactor = 1.25;
    ASSERT_EQ(m_world.Update(), RESULT_OK);
    EXPECT_DOUBLE_EQ(Infos()->m_dTimeFactor, 2.5);
    // Through a whole frame on the virtual clock: a frame of a thirtieth of a second counts twice.
    {
        CVirtualClockScope clock;
        // The timer is started inside the clock's scope so that it measures from virtual time; a
        // start taken from the real clock would make the elapsed time meaningless.
        m_world.m_pTimerFactor->Init();
        // A tenth of a second is three frames of a thirtieth, so the timer gives 3.0 and the speed
        // factor makes it the 6.0 checked below.
        LayerAdvanceVirtualClock(100000);
        ASSERT_EQ(m_world.RunFrame(), RESULT_OK);
    }
    EXPECT_NEAR(Infos()->m_dTimeFactor, 6.0, 1e-6);
}

TEST_F(LoadedManagedWorldTest, DefaultSpeedFactorIsOne)
{
    // The fixture's world was loaded with SPEED_FACTOR=2.0, so the default needs a second world
    // whose parameters are both empty.
    CTestManagedWorld world;
    CParamStatic empty(nullptr, 0);
    ASSERT_EQ(world.SetParameters(&empty, &empty, nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
    ASSERT_EQ(ChooseMemoryRenderer(&world), RESULT_OK);
    ASSERT_EQ(world.Load(nullptr, 640, 480, 32, 0, 0, 1, 1, u"", 0xFFFF, 0xFFFF), RESULT_OK);
    EXPECT_FLOAT_EQ(world.m_fSpeedFactor, 1.0f);
    world.Unload();
}

TEST_F(LoadedManagedWorldTest, DeletedWithoutItsUnloadFreesItsServices)
{
    // Only the engine modules are unloaded (CWorld::Unload); the managed services are left to the destructor,
    // which must free them (the sanitizer build's leak check sees what it leaves).
    CTestManagedWorld* pWorld = new CTestManagedWorld;
    ASSERT_EQ(pWorld->SetParameters(&m_engine, &m_game, nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
    ASSERT_EQ(ChooseMemoryRenderer(pWorld), RESULT_OK);
    ASSERT_EQ(pWorld->Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"", 0xFFFF, 0xFFFF), RESULT_OK);
    EXPECT_EQ(pWorld->LoadScreenshot(), RESULT_OK);
    EXPECT_EQ(pWorld->LoadBrightnessManager(), RESULT_OK);
    pWorld->LoadMouseCursor(MOUSE_CURSOR_POINTER); // no picture to load: it fails, the cursor stays made
    EXPECT_EQ(pWorld->LoadStringsManager(), RESULT_OK);
    // If a service had not been made, the destructor would have nothing to free and the test would
    // pass without proving anything.
    ASSERT_NE(pWorld->m_pScreenshot, nullptr);
    ASSERT_NE(pWorld->m_pBrightnessManager, nullptr);
    ASSERT_NE(pWorld->m_pMouseCursor, nullptr);
    // The qualified name calls the base class's Unload even though the object is a managed world,
    // so the managed part of the unload is skipped.
    pWorld->CWorld::Unload();
    delete pWorld;
}

TEST_F(LoadedManagedWorldTest, VirtualSizeScalesTheLoad)
{
    CTestManagedWorld world;
    ASSERT_EQ(world.SetParameters(&m_engine, &m_game, nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
    ASSERT_EQ(ChooseMemoryRenderer(&world), RESULT_OK);
    // Real size 2048 x 1536 with a virtual size of 1024 x 768: the scale is real over virtual,
    // 2048 / 1024 = 2.0.
    ASSERT_EQ(world.Load(nullptr, 2048, 1536, 32, 0, 0, 1, 1, u"", 1024, 768), RESULT_OK);
    EXPECT_FLOAT_EQ(world.m_pSharedInfos->m_fScaleX, 2.0f);
    EXPECT_EQ(world.m_pSharedInfos->m_wVirtualWidth, 1024);
    EXPECT_EQ(world.m_pSharedInfos->m_wRealWidth, 2048);
    world.Unload();
}

TEST_F(LoadedManagedWorldTest, MouseMappingByScaleAndOrientation)
{
    // The position is divided by the scale, cut to whole numbers and then turned within 1024 x
    // 768. Orientation 2 takes (10, 20) to (1024 - 10, 768 - 20) = (1014, 748), 3 to (20, 1024 -
    // 10) and 4 to (768 - 20, 10). In the row with 21 and scale 2, 10.5 is cut to 10 before the
    // turn; cutting afterwards would give 1013 instead of 1014.
    const struct
    {
        FLOAT fScale;
        INT iOrientation;
        int x0, y0;
        INT iX, iY;
    } cases[] = {
        {1.0f, 1, 10, 20, 10, 20},    {2.0f, 1, 1000, 500, 500, 250}, {0.5f, 1, 100, 50, 200, 100},
        {1.0f, 2, 10, 20, 1014, 748}, {1.0f, 3, 10, 20, 20, 1014},    {1.0f, 4, 10, 20, 748, 10},
        {2.0f, 2, 21, 41, 1014, 748}, {1.0f, 7, 10, 20, 10, 20}, // unknown orientations leave the position
    };
    C3DView* pView = m_world.m_p3DEngine->m_pView;
    for (const auto& c : cases)
    {
        SCOPED_TRACE("scale " + std::to_string(c.fScale) + " orientation " + std::to_string(c.iOrientation));
        // Set directly instead of through a resize, which leaves the virtual size the turn depends
        // on at 1024 x 768.
        Infos()->m_fScaleX = Infos()->m_fScaleY = c.fScale;
        pView->m_iOrientation = c.iOrientation;
        // No row expects -1, so a coordinate that is left unwritten fails the check.
        INT iX = -1, iY = -1;
        m_world.MapMousePosition(MAKELPARAM(c.x0, c.y0), &iX, &iY);
        EXPECT_EQ(iX, c.iX);
        EXPECT_EQ(iY, c.iY);
    }
}

TEST_F(LoadedManagedWorldTest, PointerMessagesReachTheWorldInVirtualCoordinates)
{
    // With a scale of 2 the window's 2048 x 1536 positions cover the virtual 1024 x 768, and every
    // position sent below is halved.
    Infos()->m_fScaleX = Infos()->m_fScaleY = 2.0f;
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1000, 500));
    EXPECT_FLOAT_EQ(Infos()->m_fMouseX, 500.0f); // the tables hold virtual coordinates
    EXPECT_FLOAT_EQ(Infos()->m_fMousePressY, 250.0f);
    EXPECT_EQ(Infos()->m_bMouseDown[0], 1);
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1100, 600));
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(0, 600));    // x = 0 is not strictly inside: dropped
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(2048, 600)); // x = 1024: dropped
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(100, 1536)); // y = 768: dropped
    // Still 550 from the move to 1100: a dropped move leaves the position tables alone as well as
    // the pointer calls.
    EXPECT_FLOAT_EQ(Infos()->m_fMouseX, 550.0f);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(0, 0)); // a release at the very left still arrives
    // The press, the one move inside and the release. The three dropped moves leave no call.
    ASSERT_EQ(m_world.m_vPointer.size(), 3u);
    const SPointerCall want[] = {{'d', 500, 250, 0}, {'m', 550, 300, 0}, {'u', 0, 0, 0}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_world.m_vPointer[i].cKind, want[i].cKind) << i;
        EXPECT_FLOAT_EQ(m_world.m_vPointer[i].fX, want[i].fX) << i;
        EXPECT_FLOAT_EQ(m_world.m_vPointer[i].fY, want[i].fY) << i;
        EXPECT_EQ(m_world.m_vPointer[i].iPointer, 0) << i;
    }
    EXPECT_EQ(Infos()->m_bMouseReleased[0], 1);
}

TEST_F(LoadedManagedWorldTest, DropInputDropsPointerKeyDownAndRightPressUntilTheNextUpdate)
{
    // Set by hand here; it stays on through any number of messages until Update clears it.
    m_world.m_bDropInput = 1;
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    Send(WM_RBUTTONDOWN, 0, MAKELPARAM(20, 20));
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    Send(WM_KEYDOWN, 'A', 1);
    EXPECT_TRUE(m_world.m_vPointer.empty());
    EXPECT_TRUE(m_world.m_vZoom.empty());
    // Index 2 is the right button, as index 0 is the left.
    EXPECT_EQ(Infos()->m_bMouseDown[2], 0);
    EXPECT_EQ(Infos()->m_byKeyDownCount, 0);
    // Key releases and characters still arrive.
    Send(WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001u));
    Send(WM_CHAR, 'a', 1);
    // Releases pass through so that a key that was down before the input was dropped does not stay
    // down.
    EXPECT_EQ(Infos()->m_byKeyUpCount, 1);
    EXPECT_EQ(Infos()->m_wLastChar, 'a');

    ASSERT_EQ(m_world.Update(), RESULT_OK);
    EXPECT_EQ(m_world.m_bDropInput, 0);
    // The same kinds of message as in the first half now count, which shows that the flag and
    // nothing else held them back.
    Send(WM_KEYDOWN, 'A', 1);
    Send(WM_RBUTTONDOWN, 0, MAKELPARAM(20, 20));
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(Infos()->m_byKeyDownCount, 1);
    EXPECT_EQ(Infos()->m_bMouseDown[2], 1);
    EXPECT_EQ(m_world.m_vPointer.size(), 1u);
    // The presses above have no matching release, so any mouse capture they took is given back
    // here and can't carry over into a later test.
    ReleaseCapture();
}

TEST_F(LoadedManagedWorldTest, WheelZoomsInOnlyForAPositiveDelta)
{
    // The step is 0.05 whether the delta is 1 or a full WHEEL_DELTA: the sign decides and the size
    // does not. The negative delta goes through WORD to keep its bits in the high half of wParam.
    const SHORT deltas[] = {WHEEL_DELTA, 1, 0, -WHEEL_DELTA};
    for (SHORT d : deltas)
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(d)), 0);
    ASSERT_EQ(m_world.m_vZoom.size(), 4u);
    EXPECT_FLOAT_EQ(m_world.m_vZoom[0], 0.05f);
    EXPECT_FLOAT_EQ(m_world.m_vZoom[1], 0.05f);
    EXPECT_FLOAT_EQ(m_world.m_vZoom[2], -0.05f); // 0 zooms out
    EXPECT_FLOAT_EQ(m_world.m_vZoom[3], -0.05f);
}

TEST_F(LoadedManagedWorldTest, DestroyPostsQuitUnlessSwitching)
{
    MSG msg;
    // Empties the queue first, so that a message left by an earlier test is not taken for the quit
    // checked here.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    // While the display mode is being switched the window is destroyed only to be replaced, so its
    // end must not end the program.
    Infos()->m_bSwitchingMode = 1;
    Send(WM_DESTROY, 0, 0);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    Infos()->m_bSwitchingMode = 0;
    Send(WM_DESTROY, 0, 0);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // The check before took the quit message off the queue, so finding none now means that exactly
    // one was posted.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(LoadedManagedWorldTest, SizeResizesTheWorld)
{
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(512, 384));
    // The virtual width stays 1024 while the real one becomes 512, so the scale is 512 / 1024 =
    // 0.5.
    EXPECT_FLOAT_EQ(Infos()->m_fScaleX, 0.5f);
    EXPECT_EQ(Infos()->m_wRealHeight, 384);
}

TEST(WindowRectForSize, FrameOfEachStyle)
{
    // Fullscreen has no frame; the others grow the client area by their frame, left and top negative.
    const RECT full = CManagedWorld::GetWindowRectForSize(1024, 768, 1, 0);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, 1024);
    EXPECT_EQ(full.bottom, 768);
    for (BYTE bResizable : {0, 1})
    {
        const RECT r = CManagedWorld::GetWindowRectForSize(1024, 768, 0, bResizable);
        EXPECT_LT(r.left, 0);
        EXPECT_LT(r.top, r.left); // the caption adds to the top
        // The right and bottom borders are as wide as the left one: a left of -3 would go with a
        // right of 1027 and a bottom of 771.
        EXPECT_EQ(r.right, 1024 - r.left);
        EXPECT_EQ(r.bottom, 768 - r.left);
    }
    // The sizing border is wider than the fixed one.
    EXPECT_LT(CManagedWorld::GetWindowRectForSize(1024, 768, 0, 1).left,
              CManagedWorld::GetWindowRectForSize(1024, 768, 0, 0).left);
}
