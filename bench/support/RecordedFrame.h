// A frame of the program's drawing taken from its own GL draw calls, and that frame drawn again by a bare OpenGL
// program. The recorder stands in front of the process's GL draws (the program runs in the benchmark's process):
// glDrawElements, glDrawArrays, glCallList and the glBegin-glEnd batches (those compiled into display lists are
// kept as the lists are compiled). While it records, each draw's geometry, matrices, states and texture are read
// back from GL; otherwise the calls go straight on.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/FloorWindow.h"

// A texture the frame sampled: every level as RGBA bytes, with the internal format and sampling it had.
struct SRecordedTexture
{
    struct SLevel
    {
        GLsizei iWidth, iHeight;
        std::vector<uint8_t> rgba;
    };
    GLint iInternalFormat = GL_RGBA8;
    GLint iMinFilter = GL_LINEAR, iMagFilter = GL_LINEAR, iWrapS = GL_REPEAT, iWrapT = GL_REPEAT;
    std::vector<SLevel> levels;
};

// One draw: its vertices (position x, y, z, w; colour R, G, B, A; texture coordinates of unit 0), indices into
// them, and what a plain OpenGL program sets for it.
struct SRecordedDraw
{
    GLenum eMode = GL_TRIANGLES;
    std::vector<uint32_t> indices;
    std::vector<float> positions;
    std::vector<uint8_t> colors; // empty: the constant colour
    std::vector<float> texCoords;
    uint8_t abColor[4] = {255, 255, 255, 255};
    int iTexture = -1; // index in the frame's textures, -1 untextured
    GLint iTexEnvMode = GL_MODULATE;
    float afProjection[16] = {}, afModelview[16] = {};
    GLint aiViewport[4] = {}, aiScissor[4] = {};
    bool bScissor = false, bBlend = false, bAlphaTest = false, bDepthTest = false, bDepthMask = true, bCull = false;
    GLint iBlendSrc = GL_ONE, iBlendDst = GL_ZERO, iAlphaFunc = GL_ALWAYS, iDepthFunc = GL_LESS, iCullFace = GL_BACK;
    GLint iFrontFace = GL_CCW;
    float fAlphaRef = 0.0f;
};

struct SRecordedFrame
{
    std::vector<SRecordedTexture> textures;
    std::vector<SRecordedDraw> draws;
    std::string strError; // the first draw that could not be taken; the frame is then of no use
};

// Records the draws made from now on into *pFrame (emptied first), until StopRecordingDraws.
void StartRecordingDraws(SRecordedFrame* pFrame);
void StopRecordingDraws();

// The recorded frame drawn by plain OpenGL in a floor window: the same vertices, matrices and textures, each draw
// with the states it had, into the window's off-screen framebuffer, copied to the window at each frame.
class CRecordedFrameFloor
{
public:
    explicit CRecordedFrameFloor(const SFloorWindow& window) : m_window(window) {}
    ~CRecordedFrameFloor();
    // Uploads the frame's textures (the window's context current); null when ready, else what failed.
    const char* Load(const SRecordedFrame& frame);
    // One frame, the window's context current.
    void Frame();

private:
    const SFloorWindow& m_window;
    const SRecordedFrame* m_pFrame = nullptr;
    std::vector<GLuint> m_textures;
};
