// A shared-infos block, a window and a loaded Direct3D 8 renderer for the renderer's tests, with pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../gl/RendererGLFixture.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/dx81/3DEngineDX81.h"
#include "platform/d3d8/D3D8Seam.h"

class RendererDX81Test : public ::testing::Test
{
protected:
    // Shared infos for a window of the given size; the virtual screen is 1024 x 768 scaled to it.
    void PrepareInfos(int iWindowWidth = 1024, int iWindowHeight = 768);
    // PrepareInfos, the window and the renderer's load with what the world's load does next.
    void StartRenderer(int iWindowWidth = 1024, int iWindowHeight = 768);
    void TearDown() override;

    void BeginFrame();
    IDirect3DDevice8* Device() const { return m_pEngine->m_data.m_pDevice; }
    // The back buffer, ARGB, top row first (read once per call).
    std::vector<D3DCOLOR> Frame();
    // Back-buffer pixel under a virtual-screen position (origin top left) of the last Frame().
    SPixel PixelAt(const std::vector<D3DCOLOR>& frame, float fVirtualX, float fVirtualY) const;

    C3DObject* MakeScreenQuad(DWORD dwCreateFlags, DWORD dwRenderFlags, float fLeft, float fTop, float fRight,
                              float fBottom, DWORD dwColor = 0xFFFFFFFF);
    // A texture of filter flags from pixel rows of the depth (bottom row first).
    C3DTexture* MakeTexture(DWORD dwFilterFlags, WORD wWidth, WORD wHeight, const BYTE* pPixels, BYTE byDepth = 32,
                            DWORD dwFlags = TEXTURE_SHAREABLE);

    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<C3DMath> m_pMath;
    C3DEngineDX81* m_pEngine = nullptr;
    HWND m_hWnd = nullptr;
    int m_iWindowWidth = 0;
    int m_iWindowHeight = 0;
};

// Channels within a tolerance.
::testing::AssertionResult NearPixel(const SPixel& got, int r, int g, int b, int iTolerance = 2);

// Game screen meshes: screen kind, 16-bit, single colour; drawn with alpha, texture stage 0, material, lights.
constexpr DWORD GAME_CREATE_FLAGS = 0x28010;
constexpr DWORD GAME_RENDER_FLAGS = 0x20C29;
