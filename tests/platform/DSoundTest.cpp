// DirectSound on OpenAL Soft (null device): buffer creation rules, controls, play state and positions, locks, loss.
#include "platform/dsound/DSound.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/win32/Seams.h"
#include "support/ThreadLimit.h"

namespace
{
// Gives each test a DirectSound object of its own at priority level, which setting the primary
// format needs. TearDown also runs when SetUp fails, hence its check for null.
class DSound : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectSoundCreate8(nullptr, &m_pDS, nullptr), DS_OK);
        ASSERT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override
    {
        if (m_pDS)
            m_pDS->Release();
    }

    // Derives the dependent fields from the three arguments. Stereo 16-bit at 44100 gives a block
    // of 2 * 16 / 8 = 4 bytes and 176400 bytes a second.
    static WAVEFORMATEX Format(WORD nChannels, WORD wBits, DWORD nRate = 44100)
    {
        WAVEFORMATEX f = {};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = nChannels;
        f.wBitsPerSample = wBits;
        f.nSamplesPerSec = nRate;
        f.nBlockAlign = static_cast<WORD>(nChannels * wBits / 8);
        f.nAvgBytesPerSec = nRate * f.nBlockAlign;
        return f;
    }

    HRESULT Create(DWORD dwFlags, DWORD dwBytes, WAVEFORMATEX f, IDirectSoundBuffer** pp)
    {
        DSBUFFERDESC d = {};
        d.dwSize = sizeof(d);
        d.dwFlags = dwFlags;
        d.dwBufferBytes = dwBytes;
        // Points at the by-value parameter, which lives only until this function returns, so the
        // pointer is good for the creation call and no longer. The caller releases the buffer it
        // receives through pp.
        d.lpwfxFormat = &f;
        return m_pDS->CreateSoundBuffer(&d, pp, nullptr);
    }

    IDirectSound8* m_pDS = nullptr;
};

// Pan and 3D exclude each other in one buffer, so there is a set of flags for each kind.
constexpr DWORD CTRL_2D = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
constexpr DWORD CTRL_3D = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
} // namespace

TEST_F(DSound, CreationRules)
{
    IDirectSoundBuffer* p = nullptr;
    struct SCase
    {
        DWORD dwFlags;
        DWORD dwBytes;
        WAVEFORMATEX format;
        HRESULT expected;
    } cases[] = {
        {CTRL_2D, 4000, Format(2, 16), DS_OK},
        {CTRL_2D, 4000, Format(1, 8), DS_OK},
        {CTRL_3D, 4000, Format(1, 16), DS_OK},
        {CTRL_3D, 4000, Format(2, 16), DSERR_INVALIDPARAM}, // 3D buffers are mono
        {CTRL_3D | DSBCAPS_CTRLPAN, 4000, Format(1, 16), DSERR_INVALIDPARAM},
        {CTRL_2D, 4000, Format(2, 24), DSERR_BADFORMAT},
        {CTRL_2D, 4000, Format(3, 16), DSERR_BADFORMAT},
        {CTRL_2D, 2, Format(1, 8), DSERR_INVALIDPARAM},
    };
    for (const SCase& c : cases)
    {
        // Some cases expect a buffer and others a refusal, so p is released only when set and then
        // cleared, which keeps one case from releasing the buffer of another.
        EXPECT_EQ(Create(c.dwFlags, c.dwBytes, c.format, &p), c.expected) << c.dwFlags << " " << c.format.nChannels;
        if (p)
            p->Release();
        p = nullptr;
    }
    WAVEFORMATEX f = Format(1, 16);
    // Size, rate and block stay valid, so only the format tag can be the cause of the refusal.
    f.wFormatTag = 2;
    EXPECT_EQ(Create(CTRL_2D, 4000, f, &p), DSERR_BADFORMAT);
}

TEST_F(DSound, PrimaryFormatNeedsPriorityAndListenerNeeds3D)
{
    DSBUFFERDESC d = {};
    d.dwSize = sizeof(d);
    // A primary buffer is described without size or format; both stay zero here and the format is
    // set afterwards with SetFormat.
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* pPrimary = nullptr;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&d, &pPrimary, nullptr), DS_OK);
    WAVEFORMATEX f = Format(2, 16);
    EXPECT_EQ(pPrimary->SetFormat(&f), DS_OK);
    WAVEFORMATEX got = {};
    EXPECT_EQ(pPrimary->GetFormat(&got, sizeof(got), nullptr), DS_OK);
    EXPECT_EQ(got.nSamplesPerSec, 44100u);
    EXPECT_EQ(got.nBlockAlign, 4);
    void* pListener = nullptr;
    // The listener is available only from a primary buffer made with DSBCAPS_CTRL3D, as the second
    // half of the test shows.
    EXPECT_EQ(pPrimary->QueryInterface(IID_IDirectSound3DListener, &pListener), E_NOINTERFACE);
    // The level is checked at each SetFormat call, not once at creation: the same buffer accepted
    // the same format a moment ago.
    m_pDS->SetCooperativeLevel(nullptr, DSSCL_NORMAL);
    EXPECT_EQ(pPrimary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
    pPrimary->Release();

    d.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&d, &pPrimary, nullptr), DS_OK);
    IDirectSound3DListener* pL = nullptr;
    ASSERT_EQ(pPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&pL)), DS_OK);
    // The listener holds its own reference, so it goes on working after the primary buffer pointer
    // is released.
    pPrimary->Release();
    DS3DLISTENER l = {};
    l.dwSize = sizeof(l);
    ASSERT_EQ(pL->GetAllParameters(&l), DS_OK);
    EXPECT_EQ(l.flRolloffFactor, 1.0f);
    EXPECT_EQ(l.vOrientFront.z, 1.0f);
    l.flRolloffFactor = 0.0f;
    l.flDopplerFactor = 0.0f;
    EXPECT_EQ(pL->SetAllParameters(&l, DS3D_IMMEDIATE), DS_OK);
    // Rolloff runs from 0 to 10, so 0 was accepted above and 11 is not.
    EXPECT_EQ(pL->SetRolloffFactor(11.0f, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    // A deferred change waits for the commit.
    EXPECT_EQ(pL->SetPosition(1, 2, 3, DS3D_DEFERRED), DS_OK);
    // Until the commit the getter reports the settings in force, so x is still 0. Afterwards the
    // position is (1, 2, 3).
    pL->GetAllParameters(&l);
    EXPECT_EQ(l.vPosition.x, 0.0f);
    pL->CommitDeferredSettings();
    pL->GetAllParameters(&l);
    EXPECT_EQ(l.vPosition.y, 2.0f);
    pL->Release();
}

TEST_F(DSound, ControlsAndRanges)
{
    IDirectSoundBuffer* p = nullptr;
    // Created with volume control alone, so pan and frequency are refused even for values that
    // would otherwise be valid.
    ASSERT_EQ(Create(DSBCAPS_CTRLVOLUME, 4000, Format(1, 16, 22050), &p), DS_OK);
    LONG l = 1;
    EXPECT_EQ(p->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(p->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    // Volume is an attenuation in hundredths of a decibel, from -10000 up to 0. Both neighbours of
    // that range are tried.
    EXPECT_EQ(p->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(p->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(p->SetVolume(-1234), DS_OK);
    EXPECT_EQ(p->GetVolume(&l), DS_OK);
    EXPECT_EQ(l, -1234);
    p->Release();

    ASSERT_EQ(Create(CTRL_2D, 4000, Format(1, 16, 22050), &p), DS_OK);
    DWORD dw = 0;
    EXPECT_EQ(p->GetFrequency(&dw), DS_OK);
    EXPECT_EQ(dw, 22050u);
    // One below the lowest rate, which is 100.
    EXPECT_EQ(p->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(p->SetFrequency(44100), DS_OK);
    // This special value is no rate of its own: it brings back the rate the buffer was created
    // with, here 22050 after the change to 44100.
    EXPECT_EQ(p->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    p->GetFrequency(&dw);
    EXPECT_EQ(dw, 22050u);
    EXPECT_EQ(p->SetPan(-10000), DS_OK);
    EXPECT_EQ(p->GetPan(&l), DS_OK);
    EXPECT_EQ(l, -10000);
    EXPECT_EQ(p->SetPan(10001), DSERR_INVALIDPARAM);
    void* p3D = nullptr;
    EXPECT_EQ(p->QueryInterface(IID_IDirectSound3DBuffer, &p3D), E_NOINTERFACE);
    p->Release();

    ASSERT_EQ(Create(CTRL_3D, 4000, Format(1, 16), &p), DS_OK);
    IDirectSound3DBuffer* pB = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&pB)), DS_OK);
    DS3DBUFFER b = {};
    b.dwSize = sizeof(b);
    ASSERT_EQ(pB->GetAllParameters(&b), DS_OK);
    EXPECT_EQ(b.dwMode, DWORD(DS3DMODE_NORMAL));
    EXPECT_EQ(b.flMinDistance, DS3D_DEFAULTMINDISTANCE);
    // Only mode and position are changed. The other fields keep what was just read, so that the
    // whole structure remains valid when it is set.
    b.dwMode = DS3DMODE_HEADRELATIVE;
    b.vPosition = {1, 0, 2};
    EXPECT_EQ(pB->SetAllParameters(&b, DS3D_IMMEDIATE), DS_OK);
    DWORD dwMode = 0;
    pB->GetMode(&dwMode);
    EXPECT_EQ(dwMode, DWORD(DS3DMODE_HEADRELATIVE));
    // The three modes are 0 to 2, so 3 is the first bad value.
    EXPECT_EQ(pB->SetMode(3, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    pB->Release();
    p->Release();
}

TEST_F(DSound, LockWrapsAtTheEnd)
{
    IDirectSoundBuffer* p = nullptr;
    ASSERT_EQ(Create(CTRL_2D, 1000, Format(1, 8), &p), DS_OK);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // 300 bytes from offset 900 in a buffer of 1000 split into 100 up to the end and 200 from the
    // start. The second pointer is therefore the start of the buffer, 900 bytes before the first.
    ASSERT_EQ(p->Lock(900, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(p2), 900);
    EXPECT_EQ(p->Unlock(p1, n1, p2, n2), DS_OK);
    // An offset equal to the size is already outside; the last valid one is 999.
    EXPECT_EQ(p->Lock(1000, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    // With this flag the length of 0 is ignored and the whole buffer is locked. It cannot wrap
    // from offset 0, so the second pair may be null.
    ASSERT_EQ(p->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 1000u);
    // A new 8-bit buffer holds silence.
    EXPECT_EQ(static_cast<BYTE*>(p1)[500], 0x80);
    p->Unlock(p1, n1, nullptr, 0);
    p->Release();
}

TEST_F(DSound, PlayStopAndPositions)
{
    IDirectSoundBuffer* p = nullptr;
    // Two seconds of mono 16-bit.
    ASSERT_EQ(Create(CTRL_2D, 176400, Format(1, 16), &p), DS_OK);
    DWORD dwStatus = 0, dwPlay = 0;
    EXPECT_EQ(p->SetCurrentPosition(100001), DS_OK);
    p->GetCurrentPosition(&dwPlay, nullptr);
    EXPECT_EQ(dwPlay, 100000u); // block-aligned
    // As with locks, a position equal to the buffer size is out of range.
    EXPECT_EQ(p->SetCurrentPosition(176400), DSERR_INVALIDPARAM);

    ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
    p->GetStatus(&dwStatus);
    EXPECT_EQ(dwStatus, DWORD(DSBSTATUS_PLAYING));
    // Playback may have moved on by now, so only a lower bound holds. From 100000 there are 76400
    // bytes left, about 0.87 seconds, before the end could bring the position back to 0.
    p->GetCurrentPosition(&dwPlay, nullptr);
    EXPECT_GE(dwPlay, 100000u);
    // Play on a playing buffer changes only its looping.
    ASSERT_EQ(p->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    p->GetStatus(&dwStatus);
    EXPECT_EQ(dwStatus, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    DWORD dwAgain = 0;
    p->GetCurrentPosition(&dwAgain, nullptr);
    EXPECT_GE(dwAgain, 100000u);

    // Stop keeps the position.
    ASSERT_EQ(p->Stop(), DS_OK);
    p->GetStatus(&dwStatus);
    EXPECT_EQ(dwStatus, 0u);
    p->GetCurrentPosition(&dwPlay, nullptr);
    EXPECT_GE(dwPlay, 100000u);
    DWORD dwLater = 0;
    p->GetCurrentPosition(&dwLater, nullptr);
    // Exact equality is right here, since a stopped buffer does not advance between two reads.
    EXPECT_EQ(dwLater, dwPlay);
    p->Release();

    // A buffer that plays to its end stops and goes back to the start.
    ASSERT_EQ(Create(CTRL_2D, 882, Format(1, 16), &p), DS_OK); // 10 ms
    p->Play(0, 0, 0);
    // The mixer plays it in real time: wait for the stop itself (20 seconds at most, for a mixer that hangs).
    for (int i = 0; i < 2000 && (p->GetStatus(&dwStatus), dwStatus & DSBSTATUS_PLAYING); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Holds the status from the loop's last poll. If the wait ran out instead, the playing bit is
    // still set and this fails.
    EXPECT_EQ(dwStatus, 0u);
    p->GetCurrentPosition(&dwPlay, nullptr);
    EXPECT_EQ(dwPlay, 0u);
    p->Release();
}

TEST_F(DSound, LostBufferRefusesUntilRestored)
{
    IDirectSoundBuffer* p = nullptr;
    ASSERT_EQ(Create(CTRL_2D, 4000, Format(1, 16), &p), DS_OK);
    p->Play(0, 0, DSBPLAY_LOOPING);
    // The 2 is the number of Restore calls that still fail, so the third one below succeeds.
    DSoundSimulateBufferLoss(p, 2);
    DWORD dwStatus = 0;
    p->GetStatus(&dwStatus);
    // The lost bit stands alone: the playing and looping bits went with the loss.
    EXPECT_EQ(dwStatus, DWORD(DSBSTATUS_BUFFERLOST));
    void* p1 = nullptr;
    DWORD n1 = 0;
    EXPECT_EQ(p->Lock(0, 100, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(p->Play(0, 0, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(p->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(p->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(p->Restore(), DS_OK);
    p->GetStatus(&dwStatus);
    // Restoring brings the buffer back stopped, so Play has to be called again.
    EXPECT_EQ(dwStatus, 0u);
    EXPECT_EQ(p->Play(0, 0, 0), DS_OK);
    p->Release();
}

// Where OpenAL cannot start its mixing thread (a process limit) the device still opens: it is mixed on the
// program's thread as the clock runs, so a buffer plays, moves on and ends as on a device. In a child process held
// to no spare thread, on the virtual clock.
TEST(DSoundShortOfThreads, TheDeviceIsMixedAsTheClockRuns)
{
    std::string strOutput;
    // The child cannot report through the test framework of its parent, so it prints its findings
    // and gives each kind of failure an exit code: 2 for the limit, 3 for the device, 4 for the
    // buffer.
    const int iStatus = RunForked(
        []
        {
            // Comes before the device is opened, because the limit can only stop threads that have
            // yet to start. An empty string means it is in force.
            const std::string strWhyNot = LimitThreads(0);
            if (!strWhyNot.empty())
            {
                std::printf("%s\n", strWhyNot.c_str());
                return 2;
            }
            LayerSetVirtualClock(true);
            IDirectSound8* pDS = nullptr;
            if (DirectSoundCreate8(nullptr, &pDS, nullptr) != DS_OK ||
                pDS->SetCooperativeLevel(nullptr, DSSCL_PRIORITY) != DS_OK)
                return 3;
            // Mono 16-bit at 44100: blocks of 2 bytes, 88200 bytes a second, so 8820 bytes last
            // 100 ms.
            WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
            DSBUFFERDESC d = {};
            d.dwSize = sizeof(d);
            d.dwFlags = DSBCAPS_CTRLVOLUME;
            d.dwBufferBytes = 8820; // 100 ms
            d.lpwfxFormat = &f;
            IDirectSoundBuffer* p = nullptr;
            if (pDS->CreateSoundBuffer(&d, &p, nullptr) != DS_OK || p->Play(0, 0, 0) != DS_OK)
                return 4;
            DWORD dwStatus = 0, dwPlay = 0;
            // The clock is advanced in microseconds. This step reaches 50 ms, half the buffer, and
            // the next one 150 ms, past its end.
            LayerAdvanceVirtualClock(50000);
            p->GetStatus(&dwStatus);
            p->GetCurrentPosition(&dwPlay, nullptr);
            std::printf("after 50 ms: status %u, position %u\n", unsigned(dwStatus), unsigned(dwPlay));
            LayerAdvanceVirtualClock(100000);
            p->GetStatus(&dwStatus);
            std::printf("after 150 ms: status %u\n", unsigned(dwStatus));
            p->Release();
            pDS->Release();
            return 0;
        },
        &strOutput);
    // Checks first that the child exited by itself, since the exit code has no meaning after a
    // signal.
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "status " << iStatus << "\n" << strOutput;
    // Mixed in blocks of the device's: about half the buffer, a block either way.
    const size_t nAt = strOutput.find("after 50 ms: status 1, position ");
    ASSERT_NE(nAt, std::string::npos) << strOutput;
    // 32 is the length of the text searched for above, so parsing starts at the first digit.
    // Change both together.
    const unsigned uPlay = unsigned(std::strtoul(strOutput.c_str() + nAt + 32, nullptr, 10));
    // 50 ms is exactly 4410 bytes. The wide bounds allow for mixing in whole blocks, yet still
    // rule out a buffer that never moved or one already at its end.
    EXPECT_GT(uPlay, 2000u) << strOutput;
    EXPECT_LT(uPlay, 7000u) << strOutput;
    EXPECT_NE(strOutput.find("after 150 ms: status 0\n"), std::string::npos) << strOutput;
    // The child code above does not print this line itself. Finding it shows that the device
    // really ran without its thread and that the test did not pass on an ordinary one.
    EXPECT_NE(strOutput.find("threads: the sound device (OpenAL) could not start a thread"), std::string::npos)
        << strOutput;
}
