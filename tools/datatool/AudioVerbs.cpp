// datatool verbs on sounds: wav info, play (through the audio engine and its sound objects).
#include "tools/datatool/Verbs.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/AudioEngineDX81.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/AudioSoundDX81.h"
#include "engine/audio/WavReader.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/Utf.h"

namespace
{
int WavInfo(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 1, "wav info", "FILE"))
        return 2;
    CWavReader reader(nullptr);
    if (reader.OpenFile(Utf8ToUtf16(argv[0]).c_str()) < 0)
        return DatatoolFail(std::string("not a readable RIFF WAVE file with \"fmt \" and \"data\": ") + argv[0]);
    const WAVEFORMATEX* f = reader.GetFormat();
    std::printf("%u %u %u %u\n", unsigned(f->nChannels), unsigned(f->nSamplesPerSec), unsigned(f->wBitsPerSample),
                unsigned(reader.GetSize()));
    return 0;
}

// A number in the C locale; false unless the whole text is one.
bool ParseNumber(const char* psz, double* pd)
{
    std::setlocale(LC_NUMERIC, "C");
    char* pEnd = nullptr;
    *pd = std::strtod(psz, &pEnd);
    return pEnd != psz && *pEnd == 0 && std::isfinite(*pd);
}

constexpr const char* PLAY_USAGE = "FILE [--volume V] [--pan P] [--speed S] [--seconds T]";

int Play(int argc, char** argv)
{
    if (argc < 1)
    {
        DatatoolArgs(argc, 1, 1, "play", PLAY_USAGE);
        return 2;
    }
    double dVolume = 1.0, dPan = 0.0, dSpeed = 1.0, dSeconds = -1.0;
    for (int i = 1; i < argc; i += 2)
    {
        double* pd = nullptr;
        if (std::strcmp(argv[i], "--volume") == 0)
            pd = &dVolume;
        else if (std::strcmp(argv[i], "--pan") == 0)
            pd = &dPan;
        else if (std::strcmp(argv[i], "--speed") == 0)
            pd = &dSpeed;
        else if (std::strcmp(argv[i], "--seconds") == 0)
            pd = &dSeconds;
        if (!pd || i + 1 >= argc)
        {
            DatatoolArgs(0, 1, 1, "play", PLAY_USAGE);
            return 2;
        }
        if (!ParseNumber(argv[i + 1], pd))
            return DatatoolFail(std::string("not a number: ") + argv[i + 1]);
    }
    if (dSeconds > 3600.0)
        return DatatoolFail("at most 3600 seconds");

    auto pInfos = std::make_unique<SSharedInfos>();
    pInfos->m_iResNameOffset = -1;
    CAudioEngineDX81 engine(pInfos.get());
    if (engine.Load(nullptr) < 0)
        return DatatoolFail("the audio device cannot be opened");
    CAudioSound* pSound = engine.CreateSound(0, 0);
    if (!pSound || pSound->LoadFromFile(Utf8ToUtf16(argv[0]).c_str(), 0) < 0)
    {
        engine.Unload();
        return DatatoolFail(std::string("cannot load ") + argv[0]);
    }
    pSound->SetVolume(static_cast<float>(dVolume));
    pSound->SetPan(static_cast<float>(dPan));
    pSound->SetSpeed(static_cast<float>(dSpeed));
    pSound->Play();
    // Until the sound ends, or with --seconds until its play cursor has gone that far: the device mixes on a thread
    // of its own, which can fall behind the clock, so the clock alone could stop a sound before it was mixed. The
    // clock ends the wait only for a device that stopped mixing, which fails the verb, and for a buffer whose format
    // is not known, after T seconds.
    auto* pDXSound = dynamic_cast<CAudioSoundDX81*>(pSound);
    IDirectSoundBuffer8* pBuffer = pDXSound ? pDXSound->m_apBuffer[0] : nullptr;
    WAVEFORMATEX format = {};
    const bool bByCursor = dSeconds >= 0 && pBuffer && pBuffer->GetFormat(&format, sizeof(format), nullptr) == DS_OK &&
                           format.nBlockAlign != 0;
    DWORD dwTarget = 0;
    if (bByCursor)
    {
        // The buffer plays at its frequency (0: the file's own rate) in frames per second.
        DWORD dwFrequency = 0;
        if (pBuffer->GetFrequency(&dwFrequency) != DS_OK || dwFrequency == 0)
            dwFrequency = format.nSamplesPerSec;
        const double dFrames = std::min(dSeconds * dwFrequency, double(pDXSound->m_dwDataSize / format.nBlockAlign));
        dwTarget = static_cast<DWORD>(dFrames) * format.nBlockAlign;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::duration<double> limit(bByCursor ? 2.0 * dSeconds + 60.0 : dSeconds);
    bool bStalled = false;
    while (pSound->IsPlaying() != 0)
    {
        DWORD dwPlay = 0;
        if (bByCursor && pBuffer->GetCurrentPosition(&dwPlay, nullptr) == DS_OK && dwPlay >= dwTarget)
            break;
        if (dSeconds >= 0 && std::chrono::steady_clock::now() - start >= limit)
        {
            bStalled = bByCursor;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pSound->Stop();
    engine.DestroySound(pSound);
    engine.Unload();
    return bStalled ? DatatoolFail("the audio device stopped playing before the time asked for") : 0;
}

DATATOOL_VERB("wav", "info", "FILE", WavInfo);
DATATOOL_VERB("play", nullptr, PLAY_USAGE, Play);
} // namespace
