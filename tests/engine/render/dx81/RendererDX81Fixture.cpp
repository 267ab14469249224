// The Direct3D 8 renderer's test fixture.
#include "RendererDX81Fixture.h"

#include <cmath>

#include "support/RendererInfos.h"
#include <cstdlib>
#include <cstring>

#include "engine/render/3DView.h"
#include "support/MustRun.h"

::testing::AssertionResult NearPixel(const SPixel& got, int r, int g, int b, int iTolerance)
{
    // Red, green and blue must each be within the tolerance; alpha is not compared.
    if (std::abs(got.r - r) <= iTolerance && std::abs(got.g - g) <= iTolerance && std::abs(got.b - b) <= iTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << r
                                         << ", " << g << ", " << b << ")";
}

void RendererDX81Test::PrepareInfos(int iWindowWidth, int iWindowHeight)
{
    m_pInfos = std::make_unique<SSharedInfos>();
    m_pMath = std::make_unique<C3DMath>();
    SSharedInfos* p = m_pInfos.get();
    FillRendererTestInfos(p, m_pMath.get(), iWindowWidth, iWindowHeight);
    p->m_bLighting[0] = p->m_bLighting[1] = 1;
    p->m_iGammaInitial = 128;
    m_iWindowWidth = iWindowWidth;
    m_iWindowHeight = iWindowHeight;
}

// An ASSERT here leaves this function but not the test that called it, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE. The device comes first with Load; fog, point sprites, lights and the
// view are set up afterwards.
void RendererDX81Test::StartRenderer(int iWindowWidth, int iWindowHeight)
{
    PrepareInfos(iWindowWidth, iWindowHeight);
    SSharedInfos* p = m_pInfos.get();
    m_hWnd = CreateTestWindow(iWindowWidth, iWindowHeight);
    ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();
    // The engine is given a bare pointer to the infos, which tests go on changing afterwards;
    // TearDown deletes the engine before the fixture releases them.
    m_pEngine = new C3DEngineDX81(p);
    ASSERT_EQ(m_pEngine->Load(m_hWnd), RESULT_OK);
    ASSERT_EQ(m_pEngine->FogingInit(), RESULT_OK);
    ASSERT_EQ(m_pEngine->PointSpriteInit(), RESULT_OK);
    ASSERT_EQ(m_pEngine->LightingInit(-1), RESULT_OK);
    m_pEngine->m_pView->ResetView();
    m_pEngine->m_pView->SetOrientationAngle(1);
    m_pEngine->m_pView->SetViewport(0, 0, (WORD)std::floor(1024 * p->m_fScaleX), (WORD)std::floor(768 * p->m_fScaleY));
}

void RendererDX81Test::TearDown()
{
    // This has to come first: a hook still installed refers to locals of the finished test body
    // and would also script the calls made by Unload.
    D3D8SetScriptHook(nullptr);
    // A test can stop before an engine or a window exists, so both are optional. The window goes
    // after the engine that draws into it.
    if (m_pEngine)
    {
        EXPECT_EQ(m_pEngine->Unload(), RESULT_OK);
        delete m_pEngine;
        m_pEngine = nullptr;
    }
    if (m_hWnd)
        DestroyTestWindow(m_hWnd);
    m_hWnd = nullptr;
}

void RendererDX81Test::BeginFrame()
{
    ASSERT_EQ(m_pEngine->BeginFrame(), RESULT_OK);
}

std::vector<D3DCOLOR> RendererDX81Test::Frame()
{
    // The size comes from the present parameters, not from the window, since a device reset can
    // change it, for example from 512 x 384 to 1024 x 768.
    const UINT uWidth = m_pEngine->m_data.m_presentParameters.BackBufferWidth;
    const UINT uHeight = m_pEngine->m_data.m_presentParameters.BackBufferHeight;
    std::vector<D3DCOLOR> out((size_t)uWidth * uHeight, 0);
    IDirect3DSurface8* pSurface = nullptr;
    EXPECT_EQ(Device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurface), D3D_OK);
    if (!pSurface)
        return out;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(pSurface->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Copied row by row because Pitch may be larger than the width times 4 bytes. If the lock gave
    // no bits, the loop is skipped and the frame stays zero.
    for (UINT y = 0; lr.pBits && y < uHeight; ++y)
        std::memcpy(&out[(size_t)y * uWidth], (const BYTE*)lr.pBits + (size_t)y * lr.Pitch, (size_t)uWidth * 4);
    pSurface->UnlockRect();
    pSurface->Release();
    return out;
}

SPixel RendererDX81Test::PixelAt(const std::vector<D3DCOLOR>& frame, float fVirtualX, float fVirtualY) const
{
    const UINT uWidth = m_pEngine->m_data.m_presentParameters.BackBufferWidth;
    // In a 512-wide frame at scale 0.5, (512, 384) becomes (256, 192), index 192 * 512 + 256 =
    // 98560. The position has to lie inside the virtual screen, as the index is used as it comes.
    const int iX = (int)std::floor(fVirtualX * m_pInfos->m_fScaleX);
    const int iY = (int)std::floor(fVirtualY * m_pInfos->m_fScaleY);
    const D3DCOLOR c = frame[(size_t)iY * uWidth + iX];
    return SPixel{(int)((c >> 16) & 0xFF), (int)((c >> 8) & 0xFF), (int)(c & 0xFF), (int)(c >> 24)};
}

C3DObject* RendererDX81Test::MakeScreenQuad(DWORD dwCreateFlags, DWORD dwRenderFlags, float fLeft, float fTop,
                                            float fRight, float fBottom, DWORD dwColor)
{
    C3DObject* pObject = m_pEngine->CreateObject(dwCreateFlags, dwRenderFlags);
    EXPECT_NE(pObject, nullptr);
    if (!pObject)
        return nullptr;
    EXPECT_EQ(pObject->Create(1, 4, 4), RESULT_OK);
    pObject->SetColor(dwColor);
    pObject->Lock();
    // The order is top left, top right, bottom left, bottom right, as a triangle strip needs; v
    // runs from 0 at the top edge to 1 at the bottom.
    pObject->SetVertex(0, fLeft, fTop, 0.0f, dwColor, 0.0f, 0.0f, 0, 0, 0, 0);
    pObject->SetVertex(1, fRight, fTop, 0.0f, dwColor, 1.0f, 0.0f, 0, 0, 0, 0);
    pObject->SetVertex(2, fLeft, fBottom, 0.0f, dwColor, 0.0f, 1.0f, 0, 0, 0, 0);
    pObject->SetVertex(3, fRight, fBottom, 0.0f, dwColor, 1.0f, 1.0f, 0, 0, 0, 0);
    pObject->FillIndices();
    // One part of 4 vertices and 4 indices, 2 triangles; type 0 is the triangle strip in
    // PrimitiveType and 1 the counter-clockwise entry in CullMode.
    pObject->SetPart(0, 0, 4, 0, 4, 2, 0, 1, -1);
    EXPECT_EQ(pObject->Unlock(1), RESULT_OK);
    return pObject;
}

C3DTexture* RendererDX81Test::MakeTexture(DWORD dwFilterFlags, WORD wWidth, WORD wHeight, const BYTE* pPixels,
                                          BYTE byDepth, DWORD dwFlags)
{
    C3DTexture* pTexture = m_pEngine->CreateTexture(dwFlags, dwFilterFlags);
    EXPECT_NE(pTexture, nullptr);
    if (pTexture)
    {
        EXPECT_EQ(pTexture->CreateFromPixels(wWidth, wHeight, byDepth, pPixels, u"test.png"), RESULT_OK);
    }
    return pTexture;
}
