// The peak-memory benchmark's floor: a bare SDL2 + OpenGL + OpenAL program that holds what the program held at its
// peak, of the same kinds, once each: the same textures in the same GL formats with the same levels, the same sound
// buffers in OpenAL, and the GL driver's code as drawing maps it. It opens a 1,024 x 768 window with the game's
// window attributes and an off-screen framebuffer blitted to it, as the renderers draw; uploads each texture of the
// program's resource log (a "peak-texture WIDTH HEIGHT FORMAT LEVELS" line each); gives OpenAL each sound buffer
// ("peak-sound-buffer BYTES CHANNELS BITS RATE"); then draws a frame with each texture on a blended, alpha-tested
// quad. It writes its resident size after each step to the report, one "NAME BYTES" line each: "window", "textures",
// "sound", "drawn", and "gl-driver" (the resident bytes of the GL driver's libraries).
// Usage: bench_peak_memory_floor RESOURCE_LOG REPORT
#include <AL/al.h>
#include <AL/alc.h>
#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/FloorWindow.h"
#include "support/ResidentMemory.h"

namespace
{
struct STexture
{
    int iWidth, iHeight, iFormat, iLevels;
};

struct SSound
{
    long long iBytes;
    int iChannels, iBits, iRate;
};

// A texture with every level given, in its own format, from RGBA bytes; it stays bound.
GLuint Upload(const STexture& texture, const std::vector<uint8_t>& rgba)
{
    const GLuint uTexture = NewFloorTexture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, texture.iLevels - 1);
    // Level 1 first, as the OpenGL renderer does, so that the driver lays out the whole chain once.
    if (texture.iLevels > 1)
        glTexImage2D(GL_TEXTURE_2D, 1, texture.iFormat, std::max(texture.iWidth / 2, 1),
                     std::max(texture.iHeight / 2, 1), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    int w = texture.iWidth, h = texture.iHeight;
    for (int i = 0; i < texture.iLevels; ++i)
    {
        glTexImage2D(GL_TEXTURE_2D, i, texture.iFormat, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return uTexture;
}

// The device and its context, closed at the end.
struct SSoundDevice
{
    ALCdevice* pDevice = nullptr;
    ALCcontext* pContext = nullptr;
    ~SSoundDevice()
    {
        alcMakeContextCurrent(nullptr);
        if (pContext)
            alcDestroyContext(pContext);
        if (pDevice)
            alcCloseDevice(pDevice);
    }
};

bool HoldSounds(const std::vector<SSound>& sounds, SSoundDevice* pSound)
{
    pSound->pDevice = alcOpenDevice(nullptr);
    pSound->pContext = pSound->pDevice ? alcCreateContext(pSound->pDevice, nullptr) : nullptr;
    if (!pSound->pContext || !alcMakeContextCurrent(pSound->pContext))
        return false;
    for (const SSound& sound : sounds)
    {
        const ALenum eFormat = sound.iChannels == 2 ? (sound.iBits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16)
                                                    : (sound.iBits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
        std::vector<uint8_t> samples(size_t(sound.iBytes), sound.iBits == 8 ? 0x80 : 0);
        ALuint uBuffer = 0;
        alGenBuffers(1, &uBuffer);
        alBufferData(uBuffer, eFormat, samples.data(), ALsizei(samples.size()), sound.iRate);
    }
    // The buffers stay until the device closes.
    return alGetError() == AL_NO_ERROR;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 1;
    std::vector<STexture> textures;
    std::vector<SSound> sounds;
    std::ifstream log(argv[1]);
    std::string strLine;
    while (std::getline(log, strLine))
    {
        std::istringstream line(strLine);
        std::string strKind;
        line >> strKind;
        STexture texture{};
        SSound sound{};
        if (strKind == "peak-texture" &&
            line >> texture.iWidth >> texture.iHeight >> texture.iFormat >> texture.iLevels && texture.iWidth > 0 &&
            texture.iHeight > 0 && texture.iLevels > 0)
            textures.push_back(texture);
        else if (strKind == "peak-sound-buffer" &&
                 line >> sound.iBytes >> sound.iChannels >> sound.iBits >> sound.iRate)
            sounds.push_back(sound);
    }
    FILE* pReport = std::fopen(argv[2], "w");
    if (!pReport)
        return 1;
    auto Report = [pReport](const char* pszStep, int64_t iBytes)
    { std::fprintf(pReport, "%s %lld\n", pszStep, static_cast<long long>(iBytes)); };

    SFloorWindow window;
    if (const char* pszError = window.Open("peak memory floor", 1024, 768, true))
    {
        std::fprintf(stderr, "%s\n", pszError);
        return 1;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    window.Present();
    glFinish();
    Report("window", ResidentBytes());

    std::vector<uint8_t> rgba;
    std::vector<GLuint> names;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const STexture& texture : textures)
    {
        rgba.assign(size_t(texture.iWidth) * size_t(texture.iHeight) * 4, 0x80);
        names.push_back(Upload(texture, rgba));
    }
    rgba = std::vector<uint8_t>();
    glFinish();
    Report("textures", ResidentBytes());

    SSoundDevice sound;
    if (!HoldSounds(sounds, &sound))
    {
        std::fprintf(stderr, "OpenAL cannot hold the sounds\n");
        return 1;
    }
    Report("sound", ResidentBytes());

    // One quad a texture: every format sampled, blended and alpha-tested, as the game draws its pictures.
    const std::vector<SFloorVertex> quad = {{-1, -1, 0, 0xFFFFFFFF, 0, 0},
                                            {1, -1, 0, 0xFFFFFFFF, 1, 0},
                                            {1, 1, 0, 0xFFFFFFFF, 1, 1},
                                            {-1, 1, 0, 0xFFFFFFFF, 0, 1}};
    window.SetScene(-1, 1, -1, 1, quad);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (GLuint uTexture : names)
        {
            glBindTexture(GL_TEXTURE_2D, uTexture);
            glDrawArrays(GL_QUADS, 0, 4);
        }
        window.Present();
    }
    glFinish();
    Report("drawn", ResidentBytes());
    Report("gl-driver", GLDriverResidentBytes("/proc/self/smaps"));
    std::fclose(pReport);
    return 0;
}
