// The DirectSound audio engine and its sounds on OpenAL's null device: loads, mappings, positions, list, loss.
#include "engine/audio/AudioEngineDX81.h"
#include "engine/audio/AudioSoundDX81.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/SharedInfos.h"
#include "platform/win32/Utf.h"
#include "support/WavFixture.h"

using namespace wavfixture;

namespace
{
// Runs the audio engine and its sounds against DirectSound and checks the state they leave in the
// buffers. SetUp loads a new engine for each test; a test then writes a WAV file to a temporary
// folder, asks the engine for a sound, loads the file into it and compares the sound's getters
// with what the DirectSound buffer itself reports. The tests reach into members such as m_apBuffer
// and m_listSounds, so changes to those fields show up here. Sounds that a test does not destroy
// are left to the Unload in TearDown.
class AudioEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pInfos = std::make_unique<SSharedInfos>();
        // With -1 a load keeps either the bare file name or the whole path, depending on its
        // second argument; NameOfTheSound sets other offsets.
        m_pInfos->m_iResNameOffset = -1;
        m_pEngine = std::make_unique<CAudioEngineDX81>(m_pInfos.get());
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_EQ(m_pEngine->Load(nullptr), 0);
        m_folder = TempFolder();
    }
    void TearDown() override
    {
        if (m_pEngine)
            m_pEngine->Unload();
    }

    // Uses EXPECT because the fatal ASSERT macros need a function that returns void. The path
    // comes back in UTF-16, the form LoadFromFile takes.
    std::u16string Write(const std::string& name, const Bytes& file)
    {
        EXPECT_TRUE(WriteBytes(m_folder + name, file));
        return Utf8ToUtf16(m_folder + name);
    }

    // The downcast is unchecked and relies on this engine creating CAudioSoundDX81 objects. The
    // engine keeps the sound in its list, so the caller must not delete it.
    CAudioSoundDX81* Sound(DWORD dwCreateFlags = 0, DWORD dwPlayFlags = 0)
    {
        return static_cast<CAudioSoundDX81*>(m_pEngine->CreateSound(dwCreateFlags, dwPlayFlags));
    }

    // Needs a loaded sound, since the buffer pointer is used without a check. The start value 1
    // lies outside DirectSound's range of -10000 to 0, so a GetVolume that writes nothing cannot
    // pass for full volume.
    LONG BufferVolume(CAudioSoundDX81* p)
    {
        LONG l = 1;
        p->m_apBuffer[0]->GetVolume(&l);
        return l;
    }

    // Declared before the engine, so it is destroyed after the engine that was given its address.
    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<CAudioEngineDX81> m_pEngine;
    std::string m_folder;
};
} // namespace

TEST_F(AudioEngine, LoadPublishesTheListenerWithoutRolloffOrDoppler)
{
    SAudioDataDX81* pData = static_cast<SAudioDataDX81*>(m_pInfos->m_pAudioData);
    // The shared pointer refers to the engine's own member, not to a copy, so it is good only as
    // long as the engine lives.
    ASSERT_EQ(pData, &m_pEngine->m_data);
    ASSERT_NE(pData->pListener, nullptr);
    DS3DLISTENER l = {};
    // DirectSound uses dwSize to recognise the structure, so it must be set before the call.
    l.dwSize = sizeof(l);
    pData->pListener->GetAllParameters(&l);
    // A rolloff of 0 stops distance from lowering the volume, and a Doppler factor of 0 stops
    // movement from shifting the pitch.
    EXPECT_EQ(l.flRolloffFactor, 0.0f);
    EXPECT_EQ(l.flDopplerFactor, 0.0f);
}

TEST_F(AudioEngine, LoadFromFileByKind)
{
    Bytes extra = {1, 2};
    // DirectSound takes only mono data in a 3D buffer, so the same stereo file loads as a flat
    // sound and fails as a 3D one. The cases that load all carry 400 data bytes, which the size
    // check below relies on.
    struct SCase
    {
        const char* pszName;
        Bytes file;
        DWORD dwCreateFlags;
        bool bLoads;
    } cases[] = {
        {"mono", PcmWav(1, 44100, 16, Bytes(400, 0)), 0, true},
        {"stereo", PcmWav(2, 44100, 16, Bytes(400, 0)), 0, true},
        {"stereo as 3D", PcmWav(2, 44100, 16, Bytes(400, 0)), AUDIO_SOUND_3D, false},
        {"mono as 3D", PcmWav(1, 22050, 8, Bytes(400, 0x80)), AUDIO_SOUND_3D, true},
        {"non-PCM", RiffFile({FmtChunk(2, 1, 22050, 4, &extra), DataChunk(Bytes(64, 0))}), 0, false},
        {"no data", RiffFile({FmtChunk(1, 1, 44100, 16)}), 0, false},
    };
    for (const SCase& c : cases)
    {
        CAudioSoundDX81* p = Sound(c.dwCreateFlags);
        ASSERT_NE(p, nullptr);
        std::u16string path = Write("case.wav", c.file);
        EXPECT_EQ(p->LoadFromFile(path.c_str(), 0) >= 0, c.bLoads) << c.pszName;
        // A refused file must leave no buffer behind.
        EXPECT_EQ(p->m_apBuffer[0] != nullptr, c.bLoads) << c.pszName;
        if (c.bLoads)
        {
            // A second argument of 0 stores the name without its folder.
            EXPECT_EQ(std::u16string(p->m_pszName), u"case.wav");
            EXPECT_EQ(p->m_dwDataSize, 400u);
            EXPECT_EQ(p->m_p3DBuffer != nullptr, (c.dwCreateFlags & AUDIO_SOUND_3D) != 0);
            EXPECT_EQ(BufferVolume(p), 0); // volume 1 after the load
        }
        EXPECT_EQ(m_pEngine->DestroySound(p), 0);
    }
    CAudioSoundDX81* p = Sound();
    EXPECT_LT(p->LoadFromFile(Utf8ToUtf16(m_folder + "absent.wav").c_str(), 0), 0);
    // A 3D sound is placed relative to the listener.
    CAudioSoundDX81* p3D = Sound(AUDIO_SOUND_3D);
    ASSERT_EQ(p3D->LoadFromFile(Write("m.wav", PcmWav(1, 44100, 16, Bytes(100, 0))).c_str(), 0), 0);
    // In head-relative mode the position is an offset from the listener, so a sound keeps its
    // place when the listener moves.
    EXPECT_EQ(p3D->m_3DParams.dwMode, DWORD(DS3DMODE_HEADRELATIVE));
    p3D->SetPosition3D(1, 2, 3);
    DS3DBUFFER b = {};
    b.dwSize = sizeof(b);
    p3D->m_p3DBuffer->GetAllParameters(&b);
    EXPECT_EQ(b.vPosition.z, 3.0f);
    EXPECT_EQ(p3D->GetPan(), 0.0f);
}

TEST_F(AudioEngine, EightBitSamplesReachTheBuffer)
{
    // 8-bit WAV samples are unsigned with silence at 0x80. The value 0x20 is well away from that,
    // so a cleared buffer or a sign conversion would show.
    Bytes samples(300, 0x20);
    CAudioSoundDX81* p = Sound();
    ASSERT_EQ(p->LoadFromFile(Write("e.wav", PcmWav(1, 11025, 8, samples)).c_str(), 0), 0);
    void* pLocked = nullptr;
    DWORD n = 0;
    // A lock that starts at 0 and is no longer than the buffer cannot wrap round, so the second
    // pointer and length may be null.
    ASSERT_EQ(p->m_apBuffer[0]->Lock(0, 300, &pLocked, &n, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(Bytes(static_cast<BYTE*>(pLocked), static_cast<BYTE*>(pLocked) + n), samples);
    p->m_apBuffer[0]->Unlock(pLocked, n, nullptr, 0);
}

TEST_F(AudioEngine, VolumePanAndSpeedMappings)
{
    CAudioSoundDX81* p = Sound();
    // The file's 22,050 Hz differs from the 44,100 Hz that speed is measured against, so the two
    // rates can be told apart below.
    ASSERT_EQ(p->LoadFromFile(Write("t.wav", ToneWav(22050, 440, 0.1, 0.5)).c_str(), 0), 0);
    // The input is limited to 0..1 and mapped to (v - 1) * 2000 hundredths of a decibel: 0.25
    // gives -1500, or -15 dB. Volume 0 is therefore -20 dB, not DirectSound's silence at -10000.
    // The getter returns the limited value.
    struct SVolume
    {
        float fSet;
        LONG lBuffer;
        float fGet;
    } volumes[] = {{0.5f, -1000, 0.5f}, {1.0f, 0, 1.0f},      {2.0f, 0, 1.0f},
                   {0.0f, -2000, 0.0f}, {-1.0f, -2000, 0.0f}, {0.25f, -1500, 0.25f}};
    for (const SVolume& v : volumes)
    {
        p->SetVolume(v.fSet);
        EXPECT_EQ(BufferVolume(p), v.lBuffer) << v.fSet;
        EXPECT_FLOAT_EQ(p->GetVolume(), v.fGet) << v.fSet;
    }
    // Pan is limited to -1..1 and multiplied by 10,000, so 0.25 gives 2500 and 7 gives 10000,
    // which reads back as 1.
    struct SPan
    {
        float fSet;
        LONG lBuffer;
    } pans[] = {{-3.0f, -10000}, {-1.0f, -10000}, {0.25f, 2500}, {1.0f, 10000}, {7.0f, 10000}, {0.0f, 0}};
    for (const SPan& s : pans)
    {
        p->SetPan(s.fSet);
        LONG l = 1;
        p->m_apBuffer[0]->GetPan(&l);
        EXPECT_EQ(l, s.lBuffer) << s.fSet;
        EXPECT_FLOAT_EQ(p->GetPan(), s.lBuffer * 0.0001f);
    }
    // Speed is against 44,100 Hz whatever the file's own rate.
    struct SSpeed
    {
        float fSet;
        DWORD dwFrequency;
    } speeds[] = {{1.0f, 44100}, {2.0f, 88200}, {0.5f, 22050}};
    for (const SSpeed& s : speeds)
    {
        p->SetSpeed(s.fSet);
        DWORD dw = 0;
        p->m_apBuffer[0]->GetFrequency(&dw);
        EXPECT_EQ(dw, s.dwFrequency) << s.fSet;
        EXPECT_FLOAT_EQ(p->GetSpeed(), s.fSet);
    }
    // 0 restores the file's own rate; out of range leaves the rate as it is.
    DWORD dw = 0;
    p->SetSpeed(0.0f);
    p->m_apBuffer[0]->GetFrequency(&dw);
    EXPECT_EQ(dw, 22050u);
    // 10 would ask for 441,000 Hz. Both calls must leave the 22,050 Hz just restored.
    p->SetSpeed(-1.0f);
    p->SetSpeed(10.0f);
    p->m_apBuffer[0]->GetFrequency(&dw);
    EXPECT_EQ(dw, 22050u);
    // Play re-applies the volume in force.
    p->SetVolume(0.5f);
    p->Play();
    EXPECT_EQ(BufferVolume(p), -1000);
}

TEST_F(AudioEngine, PausePlayAndStopPositions)
{
    CAudioSoundDX81* p = Sound();
    // Four seconds, so that nothing reaches the end meanwhile.
    ASSERT_EQ(p->LoadFromFile(Write("long.wav", ToneWav(44100, 440, 4.0, 0.3)).c_str(), 0), 0);
    DWORD dwPlay = 0;
    // Positions are byte offsets into the buffer, the unit GetCurrentPosition reports.
    p->SetPosition(100000);
    p->Pause();
    EXPECT_EQ(p->m_iPausePosition, 100000);
    // A second pause keeps the first position.
    p->SetPosition(200000);
    p->Pause();
    EXPECT_EQ(p->m_iPausePosition, 100000);
    p->Play();
    // -1 marks a sound that holds no pause position.
    EXPECT_EQ(p->m_iPausePosition, -1);
    EXPECT_TRUE(p->IsPlaying());
    p->m_apBuffer[0]->GetCurrentPosition(&dwPlay, nullptr);
    // The cursor moves while the test runs, so a range is checked: the lower bound shows that play
    // resumed from the pause, the upper one that the later SetPosition(200000) was not used.
    EXPECT_GE(dwPlay, 100000u);
    EXPECT_LT(dwPlay, 200000u);
    // After a stop, play starts from the beginning.
    p->Pause();
    p->Stop();
    EXPECT_EQ(p->m_iPausePosition, -1);
    EXPECT_FALSE(p->IsPlaying());
    p->Play();
    p->m_apBuffer[0]->GetCurrentPosition(&dwPlay, nullptr);
    EXPECT_LT(dwPlay, 100000u);
    // The loop flag takes effect at once on a playing sound.
    EXPECT_FALSE(p->IsLooping());
    p->SetLoop(1);
    DWORD dwStatus = 0;
    p->m_apBuffer[0]->GetStatus(&dwStatus);
    // Compared as a whole, so the sound must still be playing as well as looping.
    EXPECT_EQ(dwStatus, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    EXPECT_TRUE(p->IsLooping());
    p->Rewind();
    p->Stop();
    p->m_apBuffer[0]->GetCurrentPosition(&dwPlay, nullptr);
    EXPECT_LT(dwPlay, 100000u);

    // Without a buffer everything is a quiet no-op.
    CAudioSoundDX81* pEmpty = Sound();
    EXPECT_EQ(pEmpty->Play(), 0);
    EXPECT_EQ(pEmpty->Pause(), 0);
    EXPECT_EQ(pEmpty->SetVolume(0.3f), 0);
    EXPECT_FALSE(pEmpty->IsPlaying());
}

TEST_F(AudioEngine, SoundListAndDestroy)
{
    CAudioSound* pA = m_pEngine->CreateSound(AUDIO_SOUND_SHAREABLE, AUDIO_PLAY_LOOP);
    CAudioSound* pB = m_pEngine->CreateSound(0, 0);
    ASSERT_TRUE(pA && pB);
    EXPECT_TRUE(pA->IsLooping());
    // The list keeps a current entry, set by GetFirst and GetNext, and the calls ending in Current
    // act on it. They need one of those two calls first.
    m_pEngine->m_listSounds.GetFirst();
    EXPECT_EQ(m_pEngine->m_listSounds.IsShareableCurrent(), 1);
    EXPECT_EQ(m_pEngine->m_listSounds.GetRefCountCurrent(), 1u);
    EXPECT_EQ(m_pEngine->m_listSounds.GetNext(), pB);
    EXPECT_EQ(m_pEngine->m_listSounds.IsShareableCurrent(), 0);
    EXPECT_LT(m_pEngine->DestroySound(nullptr), 0);
    // A second user keeps a shared sound alive.
    m_pEngine->m_listSounds.GetFirst();
    // The count goes from 1 to 2. The first DestroySound brings it back to 1 and keeps the sound;
    // the second removes it, after which pA must not be used.
    m_pEngine->m_listSounds.AddRefCurrent();
    EXPECT_EQ(m_pEngine->DestroySound(pA), 0);
    EXPECT_EQ(m_pEngine->m_listSounds.GetFirst(), pA);
    EXPECT_EQ(m_pEngine->DestroySound(pA), 0);
    EXPECT_EQ(m_pEngine->m_listSounds.GetFirst(), pB);
    // Unload destroys what is left.
    pB->LoadFromFile(Write("b.wav", PcmWav(1, 44100, 16, Bytes(100, 0))).c_str(), 0);
    // TearDown calls Unload again after this, so Unload has to accept an engine that is already
    // unloaded.
    m_pEngine->Unload();
    EXPECT_EQ(m_pEngine->m_listSounds.GetFirst(), nullptr);
    EXPECT_EQ(m_pEngine->m_data.pDirectSound, nullptr);
}

TEST_F(AudioEngine, LostBufferIsRestoredAFewTimesThenTheLoadFails)
{
    std::u16string path = Write("l.wav", PcmWav(1, 44100, 16, Bytes(100, 7)));
    CAudioSoundDX81* p = Sound();
    DSoundSimulateBufferLoss(nullptr, 3);
    EXPECT_EQ(p->LoadFromFile(path.c_str(), 0), 0);
    // Three losses were survived by retrying, but the retries are bounded, so a loss that persists
    // ends in an error instead of an endless loop.
    DSoundSimulateBufferLoss(nullptr, 100000);
    EXPECT_LT(p->LoadFromFile(path.c_str(), 0), 0);
    // The buffer from the first, successful load is gone too: a failed reload leaves the sound
    // empty.
    EXPECT_EQ(p->m_apBuffer[0], nullptr);
}

TEST_F(AudioEngine, NameOfTheSound)
{
    std::u16string path = Write("n.wav", PcmWav(1, 44100, 16, Bytes(100, 0)));
    CAudioSoundDX81* p = Sound();
    p->LoadFromFile(path.c_str(), 1);
    EXPECT_EQ(std::u16string(p->m_pszName), path); // the whole path: the offset is -1
    // The offset is read at each load, so a change takes effect without reloading the engine.
    m_pInfos->m_iResNameOffset = 5;
    p->LoadFromFile(path.c_str(), 0);
    EXPECT_EQ(std::u16string(p->m_pszName), path.substr(5));
    // An offset past the end of the path gives an empty name instead of reading beyond the string.
    m_pInfos->m_iResNameOffset = 100000;
    p->LoadFromFile(path.c_str(), 0);
    EXPECT_EQ(std::u16string(p->m_pszName), u"");
}
