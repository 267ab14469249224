// The OpenGL renderer's test fixture.
#include "RendererGLFixture.h"

#include <cmath>

#include "support/RendererInfos.h"

#include "platform/win32/Win32.h"
#include "support/MustRun.h"

// Windows of the layer for the tests: one class, shown, at the top left corner.
HWND CreateTestWindow(int iWidth, int iHeight)
{
    static const WCHAR* const kClass = u"RendererGLTest";
    // A class name can be registered only once per process, so the flag keeps later tests from
    // registering it again. It stays false when registration fails, and the next window then tries
    // once more.
    static bool bRegistered = false;
    if (!bRegistered)
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        bRegistered = RegisterClassExW(&wc) != 0;
    }
    // WS_POPUP gives a window with no border or caption, so its client area is the full iWidth by
    // iHeight that PixelAt counts rows in.
    HWND hWnd = CreateWindowExW(0, kClass, u"test", WS_POPUP, 0, 0, iWidth, iHeight, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (hWnd)
        ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

void DestroyTestWindow(HWND hWnd)
{
    DestroyWindow(hWnd);
}

// The ASSERT macros return from this method only, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop as well. Members are set as each step succeeds, which lets TearDown undo a start that
// stopped halfway.
void RendererGLTest::StartRenderer(int iWindowWidth, int iWindowHeight)
{
    m_pInfos = std::make_unique<SSharedInfos>();
    m_pMath = std::make_unique<C3DMath>();
    SSharedInfos* p = m_pInfos.get();
    FillRendererTestInfos(p, m_pMath.get(), iWindowWidth, iWindowHeight);

    m_iWindowWidth = iWindowWidth;
    m_iWindowHeight = iWindowHeight;
    m_hWnd = CreateTestWindow(iWindowWidth, iWindowHeight);
    ASSERT_NE(m_hWnd, nullptr) << NoDisplayReason();
    m_pEngine = new C3DEngineGL(p);
    // LoadStep runs only when this check fails, since the message is not evaluated otherwise.
    ASSERT_EQ(m_pEngine->Load(m_hWnd), RESULT_OK) << "stopped at " << LoadStep();
    // What the world's load does next.
    ASSERT_EQ(m_pEngine->FogingInit(), RESULT_OK);
    ASSERT_EQ(m_pEngine->PointSpriteInit(), RESULT_OK);
    ASSERT_EQ(m_pEngine->LightingInit(-1), RESULT_OK);
    m_pEngine->m_pView->ResetView();
    m_pEngine->m_pView->SetOrientationAngle(1);
    // The viewport is in window pixels: at a scale of 0.5 it is 512 x 384.
    m_pEngine->m_pView->SetViewport(0, 0, (WORD)std::floor(1024 * p->m_fScaleX), (WORD)std::floor(768 * p->m_fScaleY));
}

// Works out the failed step from what the engine already holds, testing in the order of the load:
// the first thing missing names the step. Needs m_pEngine set.
std::string RendererGLTest::LoadStep() const
{
    const SRendererDataGL& data = m_pEngine->m_data;
    if (!data.m_hDC)
        return "the device context of SetVideoMode";
    if (!data.m_hGLRC)
        return "wglCreateContext";
    // A context can exist without being current, so the handle alone does not prove this step.
    if (wglGetCurrentContext() != data.m_hGLRC)
        return "wglMakeCurrent";
    if (data.m_glewContext.m_eInitResult != GLEW_OK)
        return std::string("glewInit: ") +
               reinterpret_cast<const char*>(glewGetErrorString(data.m_glewContext.m_eInitResult));
    return "the view's load";
}

// The engine goes before the window its context was made on. Either may be null, after a start
// that failed early or a test that deleted the engine itself.
void RendererGLTest::TearDown()
{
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

void RendererGLTest::BeginFrame()
{
    ASSERT_EQ(m_pEngine->BeginFrame(), RESULT_OK);
}

// Reads the current context's framebuffer, so tests call it after drawing and before EndFrame.
SPixel RendererGLTest::PixelAt(float fVirtualX, float fVirtualY)
{
    const int iX = (int)std::floor(fVirtualX * m_pInfos->m_fScaleX);
    // OpenGL counts rows from the bottom: at scale 1 in a window 768 high, y 100.5 becomes 767 -
    // 100 = 667.
    const int iY = m_iWindowHeight - 1 - (int)std::floor(fVirtualY * m_pInfos->m_fScaleY);
    GLubyte px[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(iX, iY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return SPixel{px[0], px[1], px[2], px[3]};
}

// The engine keeps the object listed: release it with DestroyObject or leave it to Unload.
C3DObject* RendererGLTest::MakeScreenQuad(DWORD dwCreateFlags, DWORD dwRenderFlags, float fLeft, float fTop,
                                          float fRight, float fBottom, DWORD dwColor)
{
    C3DObject* pObject = m_pEngine->CreateObject(dwCreateFlags, dwRenderFlags);
    EXPECT_NE(pObject, nullptr);
    if (!pObject)
        return nullptr;
    EXPECT_EQ(pObject->Create(1, 4, 4), RESULT_OK);
    pObject->SetColor(dwColor); // what single-colour objects draw with
    pObject->Lock();
    // Strip order: top left, top right, bottom left, bottom right (clockwise on screen).
    pObject->SetVertex(0, fLeft, fTop, 0.0f, dwColor, 0.0f, 0.0f, 0, 0, 0, 0);
    // u runs from left to right and v from top to bottom.
    pObject->SetVertex(1, fRight, fTop, 0.0f, dwColor, 1.0f, 0.0f, 0, 0, 0, 0);
    pObject->SetVertex(2, fLeft, fBottom, 0.0f, dwColor, 0.0f, 1.0f, 0, 0, 0, 0);
    pObject->SetVertex(3, fRight, fBottom, 0.0f, dwColor, 1.0f, 1.0f, 0, 0, 0, 0);
    pObject->FillIndices();
    // Two triangles in a strip take 2 + 2 = 4 indices, one for each corner.
    pObject->SetPart(0, 0, 4, 0, 4, 2, 0, 1, -1);
    EXPECT_EQ(pObject->Unlock(1), RESULT_OK);
    return pObject;
}

// pRgba must hold wWidth * wHeight * 4 bytes. A failed upload marks the test as failed but still
// returns the texture.
C3DTexture* RendererGLTest::MakeTexture(DWORD dwFilterFlags, WORD wWidth, WORD wHeight, const BYTE* pRgba)
{
    C3DTexture* pTexture = m_pEngine->CreateTexture(TEXTURE_SHAREABLE, dwFilterFlags);
    EXPECT_NE(pTexture, nullptr);
    if (pTexture)
    {
        EXPECT_EQ(pTexture->CreateFromPixels(wWidth, wHeight, 32, pRgba, u"test.png"), RESULT_OK);
    }
    return pTexture;
}
