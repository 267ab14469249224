// Generates the demo game's sound effects and its music loop as 44,100 Hz 16-bit PCM RIFF WAVE files.
#include "content/SoundNames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

static constexpr int kRate = 44100;

enum EWave
{
    WAVE_SINE,
    WAVE_TRIANGLE,
    WAVE_SOFT_SQUARE, // a few odd harmonics: a mellow reed
    WAVE_BELL,        // sine with inharmonic partials that fade faster
    WAVE_NOISE,       // low-passed noise
};

// One tone: starts at a time, glides from one pitch to another, with an attack and an exponential decay.
struct STone
{
    double start, length; // seconds
    double freq, freqEnd; // Hz
    double amp;           // 0..1
    EWave wave;
    double attack; // seconds
    double decay;  // time constant of the decay in seconds (0: flat until the release)
};

struct SSoundDesc
{
    ESoundName eName;
    double length; // seconds
    std::vector<STone> tones;
};

// Notes by semitone from A4.
static double Note(int semitones)
{
    return 440.0 * pow(2.0, semitones / 12.0);
}

static const double C5 = Note(3), D5 = Note(5), E5 = Note(7), G5 = Note(10), A5 = Note(12), C6 = Note(15),
                    E6 = Note(19), G6 = Note(22), C4 = Note(-9), E4 = Note(-5), G4 = Note(-2), A4 = Note(0);

static std::vector<SSoundDesc> EffectDescriptions()
{
    return {
        {SOUND_CLICK, 0.08, {{0, 0.06, 1800, 1200, 0.5, WAVE_SINE, 0.001, 0.015}}},
        {SOUND_HINT,
         0.9,
         {{0.00, 0.5, C5, C5, 0.30, WAVE_BELL, 0.005, 0.25},
          {0.08, 0.5, E5, E5, 0.28, WAVE_BELL, 0.005, 0.25},
          {0.16, 0.5, G5, G5, 0.26, WAVE_BELL, 0.005, 0.25},
          {0.24, 0.6, C6, C6, 0.26, WAVE_BELL, 0.005, 0.3},
          {0.00, 0.8, 3000, 6000, 0.04, WAVE_NOISE, 0.2, 0.3}}},
        {SOUND_STAR,
         0.7,
         {{0.00, 0.6, E6, E6, 0.3, WAVE_BELL, 0.002, 0.2}, {0.06, 0.6, G6, G6, 0.25, WAVE_BELL, 0.002, 0.2}}},
        {SOUND_FOUND,
         0.6,
         {{0.00, 0.35, G5, G5, 0.35, WAVE_BELL, 0.003, 0.15}, {0.09, 0.45, C6, C6, 0.35, WAVE_BELL, 0.003, 0.2}}},
        {SOUND_MISS, 0.3, {{0, 0.25, 180, 120, 0.4, WAVE_SOFT_SQUARE, 0.005, 0.1}}},
        {SOUND_PENALTY,
         0.7,
         {{0.0, 0.3, 330, 300, 0.35, WAVE_SOFT_SQUARE, 0.005, 0.15},
          {0.25, 0.4, 247, 200, 0.35, WAVE_SOFT_SQUARE, 0.005, 0.2}}},
        {SOUND_LEVEL_DONE,
         1.6,
         {{0.00, 0.3, C5, C5, 0.3, WAVE_TRIANGLE, 0.005, 0.2},
          {0.15, 0.3, E5, E5, 0.3, WAVE_TRIANGLE, 0.005, 0.2},
          {0.30, 0.3, G5, G5, 0.3, WAVE_TRIANGLE, 0.005, 0.2},
          {0.45, 1.1, C6, C6, 0.3, WAVE_TRIANGLE, 0.005, 0.5},
          {0.45, 1.1, E5, E5, 0.18, WAVE_SINE, 0.01, 0.5},
          {0.45, 1.1, G5, G5, 0.18, WAVE_SINE, 0.01, 0.5}}},
        {SOUND_PAGE, 0.35, {{0, 0.3, 800, 2500, 0.25, WAVE_NOISE, 0.08, 0.1}}},
        {SOUND_POPUP, 0.15, {{0, 0.12, 400, 900, 0.4, WAVE_SINE, 0.002, 0.04}}},
        {SOUND_PUZZLE_MOVE,
         0.15,
         {{0, 0.1, 520, 480, 0.45, WAVE_TRIANGLE, 0.001, 0.03}, {0, 0.05, 1500, 1500, 0.1, WAVE_NOISE, 0.001, 0.01}}},
        {SOUND_PUZZLE_SOLVED,
         1.4,
         {{0.00, 1.2, C5, C5, 0.22, WAVE_BELL, 0.01, 0.5},
          {0.05, 1.2, E5, E5, 0.22, WAVE_BELL, 0.01, 0.5},
          {0.10, 1.2, G5, G5, 0.22, WAVE_BELL, 0.01, 0.5},
          {0.15, 1.2, C6, C6, 0.22, WAVE_BELL, 0.01, 0.5}}},
        {SOUND_SHOOT_HIT,
         0.3,
         {{0, 0.25, 900, 300, 0.4, WAVE_TRIANGLE, 0.001, 0.08}, {0, 0.1, 4000, 2000, 0.15, WAVE_NOISE, 0.001, 0.03}}},
        {SOUND_SHOOT_MISS, 0.2, {{0, 0.18, 300, 260, 0.3, WAVE_SINE, 0.002, 0.06}}},
        {SOUND_SLIDE, 0.25, {{0, 0.22, 600, 1400, 0.2, WAVE_NOISE, 0.02, 0.08}}},
        {SOUND_MATCH,
         0.5,
         {{0.00, 0.3, A5, A5, 0.3, WAVE_BELL, 0.002, 0.12}, {0.07, 0.4, E6, E6, 0.3, WAVE_BELL, 0.002, 0.15}}},
        {SOUND_SWAP, 0.2, {{0, 0.16, 700, 1000, 0.35, WAVE_SINE, 0.003, 0.05}}},
        {SOUND_CLOCK_TICK, 0.06, {{0, 0.04, 2500, 2500, 0.35, WAVE_TRIANGLE, 0.0005, 0.008}}},
        {SOUND_TIME_OUT,
         1.0,
         {{0.0, 0.3, G4, G4, 0.35, WAVE_SOFT_SQUARE, 0.005, 0.2},
          {0.25, 0.3, E4, E4, 0.35, WAVE_SOFT_SQUARE, 0.005, 0.2},
          {0.5, 0.5, C4, C4, 0.35, WAVE_SOFT_SQUARE, 0.005, 0.3}}},
        {SOUND_BONUS,
         0.9,
         {{0.00, 0.25, C5, C5, 0.28, WAVE_BELL, 0.003, 0.12},
          {0.07, 0.25, D5, D5, 0.28, WAVE_BELL, 0.003, 0.12},
          {0.14, 0.25, E5, E5, 0.28, WAVE_BELL, 0.003, 0.12},
          {0.21, 0.25, G5, G5, 0.28, WAVE_BELL, 0.003, 0.12},
          {0.28, 0.6, C6, C6, 0.3, WAVE_BELL, 0.003, 0.25}}},
    };
}

// Adds one tone into a buffer; with bWrap the buffer is a loop and the tone's tail goes on at its start.
static void AddTone(std::vector<double>& buffer, const STone& tone, bool bWrap, uint32_t& noiseState)
{
    size_t n = buffer.size();
    size_t start = static_cast<size_t>(llround(tone.start * kRate));
    size_t length = static_cast<size_t>(llround(tone.length * kRate));
    double phase = 0, noiseLow = 0;
    const double release = 0.01; // seconds of fade at the tone's end, so it never ends on a step
    for (size_t i = 0; i < length; i++)
    {
        size_t at = start + i;
        if (at >= n)
        {
            if (!bWrap)
                break;
            at %= n;
        }
        double t = static_cast<double>(i) / kRate;
        double u = t / tone.length;
        double freq = tone.freq + (tone.freqEnd - tone.freq) * u;
        phase += 2 * M_PI * freq / kRate;
        double env = t < tone.attack ? t / tone.attack : 1.0;
        if (tone.decay > 0)
            env *= exp(-(t - std::min(t, tone.attack)) / tone.decay);
        double left = tone.length - t;
        if (left < release)
            env *= left / release;
        double s = 0;
        switch (tone.wave)
        {
        case WAVE_SINE:
            s = sin(phase);
            break;
        case WAVE_TRIANGLE:
            s = 2.0 / M_PI * asin(sin(phase));
            break;
        case WAVE_SOFT_SQUARE:
            s = sin(phase) + sin(3 * phase) / 3 * 0.6 + sin(5 * phase) / 5 * 0.3;
            break;
        case WAVE_BELL:
            s = sin(phase) + 0.35 * sin(2.76 * phase) * exp(-t * 6) + 0.2 * sin(5.4 * phase) * exp(-t * 12);
            break;
        case WAVE_NOISE:
        {
            noiseState = noiseState * 1664525u + 1013904223u;
            double white = (noiseState >> 8) / 8388608.0 - 1.0;
            double k = std::min(1.0, 2 * M_PI * freq / kRate);
            noiseLow += k * (white - noiseLow);
            s = noiseLow * 2.5;
            break;
        }
        }
        buffer[at] += s * env * tone.amp;
    }
}

static bool WriteWave(const std::string& path, const std::vector<double>& samples)
{
    FILE* pFile = fopen(path.c_str(), "wb");
    if (!pFile)
        return false;
    auto u32 = [&](uint32_t v)
    {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        fwrite(b, 1, 4, pFile);
    };
    auto u16 = [&](uint16_t v)
    {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        fwrite(b, 1, 2, pFile);
    };
    uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    fwrite("RIFF", 1, 4, pFile);
    u32(36 + dataSize);
    fwrite("WAVE", 1, 4, pFile);
    fwrite("fmt ", 1, 4, pFile);
    u32(16);
    u16(1);         // PCM
    u16(1);         // mono
    u32(kRate);     // samples per second
    u32(kRate * 2); // bytes per second
    u16(2);         // block align
    u16(16);        // bits per sample
    fwrite("data", 1, 4, pFile);
    u32(dataSize);
    for (double s : samples)
    {
        long v = lround(std::max(-1.0, std::min(1.0, s)) * 32767.0);
        u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return fclose(pFile) == 0;
}

// Keeps the loudest sample at the given peak.
static void Normalise(std::vector<double>& samples, double peak)
{
    double m = 0;
    for (double s : samples)
        m = std::max(m, fabs(s));
    if (m > 0)
        for (double& s : samples)
            s *= peak / m;
}

// The music: 16 beats of a gentle arpeggio over a soft pad, rendered into a loop of an exact number of samples,
// so that the tones that ring past the end continue at the start and the loop has no seam.
static std::vector<double> MakeMusic()
{
    const size_t beat = 27562; // about 96 beats per minute
    const int beats = 16;
    std::vector<double> loop(beat * beats, 0.0);
    uint32_t noise = 12345;
    // Chords (A minor, F, C, G), four beats each, as semitones from A4.
    const int chords[4][3] = {{-12, -9, -5}, {-16, -12, -9}, {-21, -17, -14}, {-14, -10, -7}};
    const int melody[16] = {7, 3, 0, 3, 5, 0, -4, 0, 3, 7, 10, 7, 5, 2, -2, 2};
    double beatSec = static_cast<double>(beat) / kRate;
    for (int c = 0; c < 4; c++)
    {
        double t0 = c * 4 * beatSec;
        for (int k = 0; k < 3; k++)
        {
            double f = Note(chords[c][k]);
            // Pad: slow attack, held for the bar, its tail rings into the next one.
            AddTone(loop, {t0, 4.6 * beatSec, f, f, 0.10, WAVE_SINE, 0.4, 3.0}, true, noise);
            AddTone(loop, {t0, 4.6 * beatSec, f * 2, f * 2, 0.03, WAVE_TRIANGLE, 0.5, 2.0}, true, noise);
        }
        // Arpeggio in eighths.
        for (int e = 0; e < 8; e++)
        {
            double f = Note(chords[c][e % 3] + 12 + (e >= 3 && e < 6 ? 12 : 0));
            AddTone(loop, {t0 + e * beatSec / 2, beatSec * 1.2, f, f, 0.08, WAVE_BELL, 0.005, 0.3}, true, noise);
        }
        // Bass on the first and third beat.
        AddTone(loop,
                {t0, beatSec * 1.8, Note(chords[c][0] - 12), Note(chords[c][0] - 12), 0.16, WAVE_TRIANGLE, 0.01, 0.8},
                true, noise);
        AddTone(loop,
                {t0 + 2 * beatSec, beatSec * 1.8, Note(chords[c][0] - 12), Note(chords[c][0] - 12), 0.12, WAVE_TRIANGLE,
                 0.01, 0.8},
                true, noise);
    }
    for (int i = 0; i < 16; i++)
    {
        double f = Note(melody[i]);
        AddTone(loop, {i * beatSec, beatSec * 1.5, f, f, 0.12, WAVE_TRIANGLE, 0.02, 0.6}, true, noise);
    }
    Normalise(loop, 0.7);
    return loop;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: MakeSounds DATA_FOLDER SOUND_LIST.txt\n");
        return 2;
    }
    std::string data = argv[1];
    std::filesystem::create_directories(data + "/sounds");
    int result = 0;
    std::vector<SSoundDesc> descs = EffectDescriptions();
    for (int i = 0; i < SOUND_COUNT; i++)
    {
        const SSoundDesc* pDesc = nullptr;
        for (const SSoundDesc& d : descs)
            if (d.eName == i)
                pDesc = &d;
        if (!pDesc)
        {
            fprintf(stderr, "no tone description for sound %d\n", i);
            return 1;
        }
        std::vector<double> samples(static_cast<size_t>(llround(pDesc->length * kRate)), 0.0);
        uint32_t noise = 0x2545F491u + i;
        for (const STone& tone : pDesc->tones)
            AddTone(samples, tone, false, noise);
        Normalise(samples, 0.8);
        if (!WriteWave(data + "/" + g_apszSoundFiles[i], samples))
        {
            fprintf(stderr, "cannot write \"%s\"\n", g_apszSoundFiles[i]);
            result = 1;
        }
    }
    if (!WriteWave(data + "/" + g_pszMusicFile, MakeMusic()))
    {
        fprintf(stderr, "cannot write \"%s\"\n", g_pszMusicFile);
        result = 1;
    }
    // The sound-name list, one file name a line, in index order: the source of the sound-name table.
    FILE* pList = fopen(argv[2], "wb");
    if (!pList)
        return 1;
    for (int i = 0; i < SOUND_COUNT; i++)
        fprintf(pList, "%s\n", g_apszSoundFiles[i]);
    if (fclose(pList) != 0)
        result = 1;
    return result;
}
