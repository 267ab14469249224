// A shared-infos block, a window and a loaded OpenGL renderer for the renderer's tests, with pixel read-back.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"
#include "engine/render/gl/3DEngineGL.h"

struct SPixel
{
    int r, g, b, a;
};

class RendererGLTest : public ::testing::Test
{
protected:
    // A renderer over a window of the given size; the virtual screen is 1024 x 768 scaled to it.
    void StartRenderer(int iWindowWidth = 1024, int iWindowHeight = 768);
    void TearDown() override;
    // The step of the renderer's load that failed (the layer logs the SDL error of a failed SDL call beside it).
    std::string LoadStep() const;

    // Clears, sets the screen projection and the model-view like the world's frame.
    void BeginFrame();
    // Window pixel under a virtual-screen position (origin top left).
    SPixel PixelAt(float fVirtualX, float fVirtualY);

    // A screen quad of one part (two-triangle strip, cull mode 1) over the virtual box, in the colour
    // (vertex colours and object colour).
    C3DObject* MakeScreenQuad(DWORD dwCreateFlags, DWORD dwRenderFlags, float fLeft, float fTop, float fRight,
                              float fBottom, DWORD dwColor = 0xFFFFFFFF);
    // A texture of filter flags from RGBA rows (bottom row first).
    C3DTexture* MakeTexture(DWORD dwFilterFlags, WORD wWidth, WORD wHeight, const BYTE* pRgba);

    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<C3DMath> m_pMath;
    C3DEngineGL* m_pEngine = nullptr;
    HWND m_hWnd = nullptr;
    int m_iWindowWidth = 0;
    int m_iWindowHeight = 0;
};

// Windows for the tests.
HWND CreateTestWindow(int iWidth, int iHeight);
void DestroyTestWindow(HWND hWnd);
