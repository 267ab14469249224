// The sounds and music managers over the DirectSound engine (null device) with fixture tables and wave files.
#include "engine/services/MusicManager.h"
#include "engine/services/SoundsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngineDX81.h"
#include "engine/audio/AudioSoundDX81.h"
#include "support/TestWorld.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "platform/win32/Utf.h"
#include "support/WavFixture.h"

using namespace wavfixture;

namespace
{
// A string-table file: unit size, N, offset size, M, the text, the offsets.
Bytes StringTable(const std::vector<std::u16string>& names, int iUnitSize = 2, int iOffsetSize = 2)
{
    std::u16string text;
    std::vector<uint16_t> offsets;
    for (const std::u16string& n : names)
    {
        offsets.push_back(static_cast<uint16_t>(text.size()));
        text += n;
        text += u'\0';
    }
    Bytes b;
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    b.push_back(static_cast<uint8_t>(iUnitSize));
    put32(static_cast<uint32_t>(text.size()));
    b.push_back(static_cast<uint8_t>(iOffsetSize));
    put32(static_cast<uint32_t>(names.size()));
    for (char16_t c : text)
    {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    for (uint16_t o : offsets)
    {
        b.push_back(static_cast<uint8_t>(o));
        b.push_back(static_cast<uint8_t>(o >> 8));
    }
    return b;
}

// The table comes from memory: the managed world's resource opening is not part of these tests.
class CTestSoundsManager : public CSoundsManager
{
public:
    explicit CTestSoundsManager(SSharedInfos* p) : CSoundsManager(p) {}
    Bytes m_table;
    bool m_bHasTable = true;
    std::u16string m_openedName;

protected:
    CStream* OpenResource(const WCHAR* pszName, DWORD) override
    {
        m_openedName = pszName;
        if (!m_bHasTable)
            return nullptr;
        CMemoryStream* p = new CMemoryStream(0x01, m_table.data(), static_cast<DWORD>(m_table.size()));
        if (p->Open() < 0)
        {
            delete p;
            return nullptr;
        }
        return p;
    }
};

class Managers : public testing::Test
{
protected:
    // The managers reach the audio engine through the world.
    void SetUp() override
    {
        m_pInfos = m_world.m_pSharedInfos;
        m_folder = TempFolder();
        std::u16string data = Utf8ToUtf16(m_folder);
        std::copy(data.begin(), data.end(), m_pInfos->m_szDataPath);
        m_pEngine = std::make_unique<CAudioEngineDX81>(m_pInfos);
        ASSERT_EQ(m_pEngine->Load(nullptr), 0);
        m_world.m_pAudioEngine = m_pEngine.get();
        ASSERT_TRUE(WriteBytes(m_folder + "a.wav", ToneWav(44100, 440, 2.0, 0.3)));
        ASSERT_TRUE(WriteBytes(m_folder + "b.wav", ToneWav(44100, 660, 2.0, 0.3)));
    }
    void TearDown() override
    {
        m_pEngine->Unload();
        m_world.m_pAudioEngine = nullptr;
    }

    std::unique_ptr<CTestSoundsManager> Sounds(const std::vector<std::u16string>& names)
    {
        auto p = std::make_unique<CTestSoundsManager>(m_pInfos);
        p->m_table = StringTable(names);
        return p;
    }

    static LONG Volume(CAudioSound* p)
    {
        LONG l = 1;
        static_cast<CAudioSoundDX81*>(p)->m_apBuffer[0]->GetVolume(&l);
        return l;
    }
    static bool Loaded(CAudioSound* p) { return static_cast<CAudioSoundDX81*>(p)->m_apBuffer[0] != nullptr; }

    CWorld m_world;
    SSharedInfos* m_pInfos = nullptr;
    std::unique_ptr<CAudioEngineDX81> m_pEngine;
    std::string m_folder;
};
} // namespace

TEST_F(Managers, TableNamesAndReading)
{
    WCHAR sz[MAX_PATH];
    CSoundsManager::FormatTableName(sz, MAX_PATH, 2, u"Data\\", u"strings/");
    EXPECT_EQ(std::u16string(sz), u"strings/_sounds.ascii.ucs2.raw");
    CSoundsManager::FormatTableName(sz, MAX_PATH, 4, u"Data\\", u"strings/");
    EXPECT_EQ(std::u16string(sz), u"Data\\strings/_sounds.ascii.ucs2.raw");

    auto p = Sounds({u"a.wav", u"sub/b.wav", u"c.wav"});
    ASSERT_EQ(p->OnRawSounds(u"strings/"), 0);
    EXPECT_EQ(p->m_openedName, u"strings/_sounds.ascii.ucs2.raw");
    ASSERT_EQ(p->m_wSoundCount, 3);
    EXPECT_EQ(std::u16string(p->GetSoundName(1)), u"sub/b.wav");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(p->m_pSoundEntries[i].dwState, SOUND_STATE_NOT_LOADED);
        ASSERT_NE(p->m_pSoundEntries[i].pSound, nullptr);
        EXPECT_EQ(p->m_pSoundEntries[i].pSound->GetCreateFlags(), 0u);
    }

    // Bad tables fail the load.
    Bytes good = StringTable({u"a.wav"});
    Bytes badOffset = good;
    badOffset[badOffset.size() - 2] = 40; // past the text
    Bytes hugeCount = good;
    hugeCount[1] = 0xFF, hugeCount[2] = 0xFF, hugeCount[3] = 0xFF; // N far beyond 16-bit offsets
    Bytes cut = good;
    cut.resize(cut.size() - 3);
    struct SCase
    {
        const char* pszName;
        Bytes table;
    } bad[] = {{"unit size 1", StringTable({u"a.wav"}, 1)},
               {"offset size 4", StringTable({u"a.wav"}, 2, 4)},
               {"offset past the text", badOffset},
               {"huge unit count", hugeCount},
               {"short", cut},
               {"header only", Bytes(good.begin(), good.begin() + 6)}};
    for (const SCase& c : bad)
    {
        p->m_table = c.table;
        EXPECT_LT(p->OnRawSounds(u"strings/"), 0) << c.pszName;
        EXPECT_EQ(p->m_wSoundCount, 0) << c.pszName;
    }
    p->m_bHasTable = false;
    EXPECT_LT(p->OnRawSounds(u"strings/"), 0);
    // An empty table is a table.
    p->m_bHasTable = true;
    p->m_table = StringTable({});
    EXPECT_EQ(p->OnRawSounds(u"strings/"), 0);
    EXPECT_EQ(p->m_wSoundCount, 0);
    // Without an audio engine nothing is made.
    CWorld silentWorld;
    CTestSoundsManager noEngine(silentWorld.m_pSharedInfos);
    noEngine.m_table = good;
    EXPECT_LT(noEngine.OnRawSounds(u"strings/"), 0);
    EXPECT_LT(noEngine.AddSound(0, 0), 0);
}

TEST_F(Managers, SoundStatesAndFlush)
{
    auto p = Sounds({u"a.wav", u"b.wav", u"missing.wav"});
    ASSERT_EQ(p->OnRawSounds(u"strings/"), 0);
    SSoundEntry* e = p->m_pSoundEntries;

    EXPECT_LT(p->AddSound(3, 0), 0); // beyond the table
    EXPECT_LT(p->AddSound(2, 0), 0); // the file is missing: logged, stays unloaded
    EXPECT_EQ(e[2].dwState, SOUND_STATE_NOT_LOADED);
    EXPECT_FALSE(Loaded(e[2].pSound));

    ASSERT_EQ(p->AddSound(0, 0), 0);
    EXPECT_EQ(e[0].dwState, SOUND_STATE_IN_USE);
    EXPECT_TRUE(Loaded(e[0].pSound));
    EXPECT_FALSE(e[0].pSound->IsPlaying()); // the caller plays it
    // Asked again while in use: only the volume is set, the file is not read again.
    std::remove((m_folder + "a.wav").c_str());
    p->m_fSoundsVolume = 0.5f;
    EXPECT_EQ(p->AddSound(0, 0), 0);
    EXPECT_EQ(Volume(e[0].pSound), -1000);

    // One purge marks, the second releases.
    p->FlushSounds();
    EXPECT_EQ(e[0].dwState, SOUND_STATE_MARKED);
    EXPECT_TRUE(Loaded(e[0].pSound));
    p->FlushSounds();
    EXPECT_EQ(e[0].dwState, SOUND_STATE_NOT_LOADED);
    EXPECT_FALSE(Loaded(e[0].pSound));
    // Its file is read again at the next use: now it is gone.
    EXPECT_LT(p->AddSound(0, 0), 0);

    // A sound used between two purges is kept across one level change.
    ASSERT_EQ(p->AddSound(1, 0), 0);
    e[1].pSound->Play();
    p->FlushSounds();
    EXPECT_EQ(e[1].dwState, SOUND_STATE_MARKED);
    // A marked sound loaded without loop gets its loop flag before it is played.
    EXPECT_FALSE(e[1].pSound->IsLooping());
    ASSERT_EQ(p->AddSound(1, 1), 0);
    EXPECT_TRUE(e[1].pSound->IsLooping());
    EXPECT_EQ(e[1].dwState, SOUND_STATE_IN_USE);
    p->FlushSounds();
    p->FlushSounds();
    EXPECT_EQ(e[1].dwState, SOUND_STATE_NOT_LOADED);
    EXPECT_FALSE(e[1].pSound->IsPlaying());

    // A sound a level played (state 3) is kept across one purge and released at the next, like one in use.
    ASSERT_EQ(p->AddSound(1, 0), 0);
    e[1].dwState = SOUND_STATE_PLAYED;
    p->FlushSounds();
    EXPECT_EQ(e[1].dwState, SOUND_STATE_MARKED);
    EXPECT_TRUE(Loaded(e[1].pSound));
    p->FlushSounds();
    EXPECT_EQ(e[1].dwState, SOUND_STATE_NOT_LOADED);

    // Unload frees the table; the sounds stay in the engine's list.
    CAudioSound* pSound = e[1].pSound;
    EXPECT_EQ(p->Unload(), 0);
    EXPECT_EQ(p->m_pSoundEntries, nullptr);
    EXPECT_EQ(m_pEngine->m_listSounds.Remove(pSound), 0);
    delete pSound;
}

TEST_F(Managers, EffectVolumeReachesMarkedSounds)
{
    auto p = Sounds({u"a.wav", u"b.wav"});
    ASSERT_EQ(p->OnRawSounds(u"strings/"), 0);
    SSoundEntry* e = p->m_pSoundEntries;
    ASSERT_EQ(p->AddSound(0, 0), 0);
    ASSERT_EQ(p->AddSound(1, 0), 0);
    p->FlushSounds();
    ASSERT_EQ(p->AddSound(1, 0), 0); // 0 marked, 1 in use
    p->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(p->m_fSoundsVolume, 0.5f);
    EXPECT_EQ(Volume(e[0].pSound), -1000);
    EXPECT_EQ(Volume(e[1].pSound), 0); // in use: gets it at its next AddSound
    ASSERT_EQ(p->AddSound(1, 0), 0);
    EXPECT_EQ(Volume(e[1].pSound), -1000);
    // Applying does not store; -1 re-applies the stored volume.
    p->ApplyVolume(0.0f);
    EXPECT_EQ(Volume(e[0].pSound), -2000);
    EXPECT_FLOAT_EQ(p->m_fSoundsVolume, 0.5f);
    p->SetVolume(-1.0f);
    EXPECT_EQ(Volume(e[0].pSound), -1000);
    EXPECT_FLOAT_EQ(p->m_fSoundsVolume, 0.5f);
}

TEST_F(Managers, MusicVolumeStartsAndStopsTheTrack)
{
    ASSERT_TRUE(WriteBytes(m_folder + "music.wav", ToneWav(44100, 220, 3.0, 0.3)));
    CMusicManager music(m_pInfos);
    ASSERT_EQ(music.Load(), 0);
    ASSERT_NE(music.m_pMusic, nullptr);
    EXPECT_TRUE(music.m_pMusic->IsLooping());
    EXPECT_EQ(music.m_pMusic->GetCreateFlags(), DWORD(AUDIO_SOUND_MUSIC));
    EXPECT_FALSE(music.m_pMusic->IsPlaying()); // the load does not start it

    struct SStep
    {
        float fVolume;
        BYTE bStop;
        bool bPlaying;
        LONG lBuffer;
    } steps[] = {
        {0.5f, 0, true, -1000},   // starts
        {0.0f, 0, true, -2000},   // goes on at the lowest volume
        {0.5f, 0, true, -1000},   // still the same run
        {0.0f, 1, false, -2000},  // stops
        {-1.0f, 0, false, -2000}, // keeps the stored 0
        {0.5f, 1, true, -1000},   // starts again
    };
    for (const SStep& s : steps)
    {
        music.SetVolume(s.fVolume, s.bStop);
        EXPECT_EQ(music.m_pMusic->IsPlaying() != 0, s.bPlaying) << s.fVolume << " " << int(s.bStop);
        EXPECT_EQ(Volume(music.m_pMusic), s.lBuffer) << s.fVolume << " " << int(s.bStop);
    }
    EXPECT_EQ(music.Unload(), 0);
    EXPECT_EQ(music.m_pMusic, nullptr);
    EXPECT_EQ(m_pEngine->m_listSounds.GetFirst(), nullptr);

    // A missing track fails the load; no engine fails at once.
    std::remove((m_folder + "music.wav").c_str());
    EXPECT_LT(music.Load(), 0);
    CWorld silentWorld;
    CMusicManager noEngine(silentWorld.m_pSharedInfos);
    EXPECT_LT(noEngine.Load(), 0);
    noEngine.SetVolume(0.3f, 0);
    EXPECT_FLOAT_EQ(noEngine.m_fMusicVolume, 0.3f);
}

TEST_F(Managers, TableFromTheManagedWorldsLooseFiles)
{
    // Source kind 4: the table is a loose file under the data folder.
    CTestManagedWorld world;
    world.m_dwInfoFlags = 0x4000;
    std::u16string data = Utf8ToUtf16(m_folder);
    std::copy(data.begin(), data.end(), world.m_pSharedInfos->m_szDataPath);
    CAudioEngineDX81 engine(world.m_pSharedInfos);
    ASSERT_EQ(engine.Load(nullptr), 0);
    world.m_pAudioEngine = &engine;
    std::filesystem::create_directories(m_folder + "strings");
    ASSERT_TRUE(WriteBytes(m_folder + "strings/_sounds.ascii.ucs2.raw", StringTable({u"b.wav", u"a.wav"})));

    CSoundsManager sounds(world.m_pSharedInfos);
    ASSERT_EQ(sounds.OnRawSounds(u"strings/"), 0);
    ASSERT_EQ(sounds.m_wSoundCount, 2);
    EXPECT_EQ(std::u16string(sounds.GetSoundName(1)), u"a.wav");
    ASSERT_EQ(sounds.AddSound(1, 0), 0);
    EXPECT_TRUE(Loaded(sounds.m_pSoundEntries[1].pSound));
    sounds.Unload();
    engine.Unload();
    world.m_pAudioEngine = nullptr;
}
