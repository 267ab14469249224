// A Direct3D 8 device on a small test window, with pixel read-back through the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Seam.h"
#include "support/MustRun.h"

// Gives each test a fresh 64 by 48 window with a device on it, and ways to draw coloured
// rectangles and read the result back. SetUp builds the window, the Direct3D object and the device
// in that order, each needing the one before, and TearDown lets them go in reverse. A test usually
// calls PlainColorStates, draws with DrawRect, then checks Pixel with NearColor, which absorbs
// rounding in blends.
class D3D8DeviceTest : public ::testing::Test
{
protected:
    static constexpr UINT kWidth = 64;
    static constexpr UINT kHeight = 48;

    void SetUp() override
    {
        m_hWnd = D3D8CreateTestWindow((int)kWidth, (int)kHeight);
        if (!m_hWnd)
            CANNOT_RUN_TEST(NoDisplayReason());
        m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp = Params();
        ASSERT_EQ(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                       &pp, &m_pDevice),
                  D3D_OK);
        ASSERT_NE(m_pDevice, nullptr);
    }

    void TearDown() override
    {
        // TearDown also runs when an assertion stopped SetUp halfway, so each member is checked
        // for null first.
        if (m_pDevice)
        {
            // Release returns the references left. A count above zero means the test kept a device
            // reference, perhaps through a texture it did not release.
            EXPECT_EQ(m_pDevice->Release(), 0u);
        }
        if (m_pD3D)
            m_pD3D->Release();
        if (m_hWnd)
            D3D8DestroyTestWindow(m_hWnd);
        // A hook may capture a test's locals by reference, so it must not outlive the test.
        D3D8SetScriptHook(nullptr);
    }

    D3DPRESENT_PARAMETERS Params() const
    {
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = m_hWnd;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Without this flag the back buffer cannot be locked, and Frame depends on that.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        return pp;
    }

    // The whole back buffer as ARGB, top row first.
    std::vector<D3DCOLOR> Frame()
    {
        std::vector<D3DCOLOR> out(kWidth * kHeight, 0);
        IDirect3DSurface8* pSurface = nullptr;
        EXPECT_EQ(m_pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurface), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(pSurface->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Rows are copied one by one because Pitch may be larger than the 256 bytes of 64 pixels.
        for (UINT y = 0; y < kHeight; ++y)
            memcpy(&out[y * kWidth], (const BYTE*)lr.pBits + y * lr.Pitch, kWidth * 4);
        pSurface->UnlockRect();
        pSurface->Release();
        return out;
    }

    // Copies the whole frame on each call; x must be below 64 and y below 48. Pixel(20, 4) reads
    // element 4 * 64 + 20 = 276.
    D3DCOLOR Pixel(UINT x, UINT y) { return Frame()[y * kWidth + x]; }

    // A pre-transformed coloured vertex and a rectangle of two triangles made of them.
    struct STLVertex
    {
        float x, y, z, rhw;
        D3DCOLOR color;
        float u, v;
    };
    // The flags must match the field order of STLVertex: position with rhw, colour, then one
    // texture coordinate pair.
    static constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    HRESULT DrawRect(float x1, float y1, float x2, float y2, D3DCOLOR color, float z = 0.5f)
    {
        // Clockwise on screen: the default culling keeps it.
        STLVertex v[4] = {{x1, y1, z, 1, color, 0, 0},
                          {x2, y1, z, 1, color, 1, 0},
                          {x1, y2, z, 1, color, 0, 1},
                          {x2, y2, z, 1, color, 1, 1}};
        m_pDevice->SetVertexShader(kTLFvf);
        return m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(STLVertex));
    }

    // Untextured drawing: the stage takes the vertex colour, lighting off.
    void PlainColorStates()
    {
        m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }

    HWND m_hWnd = nullptr;
    IDirect3D8* m_pD3D = nullptr;
    IDirect3DDevice8* m_pDevice = nullptr;
};

// Colour channels within a tolerance.
inline bool NearColor(D3DCOLOR a, D3DCOLOR b, int tolerance = 2)
{
    for (int s = 0; s < 32; s += 8)
    {
        // The signed difference lets either colour be the larger: 0x7F against 0x80 gives -1,
        // which passes at the default tolerance.
        int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}
