// The event script's "snap FILE": the picture presented by the OpenGL path (SwapBuffers) and by the
// Direct3D 8 layer (Present) is written to its file, top row first, once per snap; a fullscreen window's frame is
// shown scaled and snapped as drawn.
#include "platform/gdi/Gdi.h"
#include "platform/win32/Win32.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

#include "D3D8Fixture.h"
#include "WindowPixels.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTextureRaw.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"
#include "platform/win32/WindowRecord.h"
#include "support/MustRun.h"

namespace
{
std::string TempPath(const std::string& strName)
{
    return testing::TempDir() + "snap-" + std::to_string(getpid()) + "-" + strName;
}

// Loads a script of the lines and lets its frame-0 events in, as the first empty look at the queue does.
void RunScript(const std::string& strLines)
{
    const std::string strPath = TempPath("script.txt");
    FILE* f = std::fopen(strPath.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(strLines.c_str(), f);
    std::fclose(f);
    std::string strError;
    ASSERT_TRUE(LayerLoadEventScript(strPath, &strError)) << strError;
    std::remove(strPath.c_str());
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

// The colour of a pixel of the PNG, counted from its top row; the picture's size through the out arguments.
struct SShot
{
    int iWidth = 0, iHeight = 0;
    std::vector<BYTE> rgbTopDown;
    std::vector<int> At(int x, int y) const
    {
        const BYTE* p = &rgbTopDown[(static_cast<size_t>(y) * iWidth + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

SShot ReadShot(const std::string& strPath)
{
    SSharedInfos infos{};
    C3DTextureRaw picture(&infos);
    SShot shot;
    if (picture.DecodeFromFile(Utf8ToUtf16(strPath).c_str()) < 0 || picture.m_byDepth != 24)
        return shot;
    shot.iWidth = picture.m_wWidth;
    shot.iHeight = picture.m_wHeight;
    shot.rgbTopDown.resize(static_cast<size_t>(shot.iWidth) * shot.iHeight * 3);
    for (int y = 0; y < shot.iHeight; ++y)
        std::memcpy(&shot.rgbTopDown[static_cast<size_t>(y) * shot.iWidth * 3],
                    picture.m_pPixels + static_cast<size_t>(shot.iHeight - 1 - y) * shot.iWidth * 3,
                    static_cast<size_t>(shot.iWidth) * 3);
    picture.Release();
    return shot;
}

HWND MakeShownWindow(int iWidth, int iHeight)
{
    static bool bRegistered = false;
    if (!bRegistered)
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"SnapTest";
        bRegistered = RegisterClassExW(&wc) != 0;
    }
    HWND hWnd = CreateWindowExW(0, u"SnapTest", u"snap", WS_POPUP, 0, 0, iWidth, iHeight, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (hWnd)
        ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

const std::vector<int> kRed = {255, 0, 0}, kGreen = {0, 255, 0};
} // namespace

TEST(Snap, OpenGLSwapWritesThePresentedPictureOnce)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    HWND hWnd = MakeShownWindow(64, 48);
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    HDC hDC = GetDC(hWnd);
    HGLRC hRC = wglCreateContext(hDC);
    ASSERT_TRUE(wglMakeCurrent(hDC, hRC));
    const std::string strFirst = TempPath("gl-a.png"), strSecond = TempPath("gl-b.png");
    ASSERT_NO_FATAL_FAILURE(RunScript("0 snap " + strFirst + "\n0 snap " + strSecond + "\n"));
    EXPECT_EQ(LayerPendingSnaps(), 2u);

    // Green, with the top left quarter red (GL counts rows from the bottom).
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 24, 32, 24);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    EXPECT_TRUE(SwapBuffers(hDC));
    EXPECT_EQ(LayerPendingSnaps(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); // the read leaves the context as it was
    for (const std::string& strPath : {strFirst, strSecond})
    {
        const SShot shot = ReadShot(strPath);
        ASSERT_EQ(shot.iWidth, 64) << strPath;
        ASSERT_EQ(shot.iHeight, 48);
        EXPECT_EQ(shot.At(5, 5), kRed);
        EXPECT_EQ(shot.At(40, 5), kGreen);
        EXPECT_EQ(shot.At(5, 40), kGreen);
        std::remove(strPath.c_str());
    }
    // The next swap writes nothing: each snap takes one frame.
    EXPECT_TRUE(SwapBuffers(hDC));
    EXPECT_NE(access(strFirst.c_str(), F_OK), 0);

    LayerResetEventScript();
    wglDeleteContext(hRC);
    ReleaseDC(hWnd, hDC);
    DestroyWindow(hWnd);
}

TEST_F(D3D8DeviceTest, SnapWritesThePresentedPicture)
{
    const std::string strPath = TempPath("d3d8.png");
    ASSERT_NO_FATAL_FAILURE(RunScript("0 snap " + strPath + "\n"));
    const D3DRECT topLeft = {0, 0, 32, 24};
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_pDevice->Clear(1, &topLeft, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    LayerResetEventScript();
    const SShot shot = ReadShot(strPath);
    ASSERT_EQ(shot.iWidth, static_cast<int>(kWidth));
    ASSERT_EQ(shot.iHeight, static_cast<int>(kHeight));
    EXPECT_EQ(shot.At(5, 5), kRed);
    EXPECT_EQ(shot.At(40, 5), kGreen);
    EXPECT_EQ(shot.At(5, 40), kGreen);
    std::remove(strPath.c_str());
}

namespace
{
// A 64 x 48 frame, green with its top left quarter red, shown by a fullscreen window of the 64 x 48 mode on either
// path: OpenGL (a WGL context's swap) or the Direct3D 8 layer (a fullscreen device's Present). The path calls
// fnShown once the frame is presented, before it lets go of the mode; false when a step fails.
struct SScaledCase
{
    const char* pszPath;
    bool (*pfPresent)(HWND hWnd, const std::function<void()>& fnShown);
};

bool PresentThroughWgl(HWND hWnd, const std::function<void()>& fnShown)
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 64;
    mode.dmPelsHeight = 48;
    if (ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
        return false;
    HDC hDC = GetDC(hWnd);
    HGLRC hRC = wglCreateContext(hDC);
    bool bShown = false;
    if (hRC && wglMakeCurrent(hDC, hRC))
    {
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 24, 32, 24);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        bShown = SwapBuffers(hDC);
        if (bShown)
            fnShown();
    }
    if (hRC)
        wglDeleteContext(hRC);
    ReleaseDC(hWnd, hDC);
    ChangeDisplaySettingsW(nullptr, 0);
    return bShown;
}

bool PresentThroughD3D8(HWND hWnd, const std::function<void()>& fnShown)
{
    IDirect3D8* pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!pD3D)
        return false;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hWnd;
    pp.Windowed = FALSE;
    IDirect3DDevice8* pDevice = nullptr;
    bool bShown = false;
    if (pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                           &pDevice) == D3D_OK)
    {
        // As Direct3D 8 does, the fullscreen device switched the display to its size.
        int iWidth = 0, iHeight = 0;
        LayerGetDisplayMode(&iWidth, &iHeight);
        const D3DRECT topLeft = {0, 0, 32, 24};
        bShown = iWidth == 64 && iHeight == 48 &&
                 pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0) == D3D_OK &&
                 pDevice->Clear(1, &topLeft, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0) == D3D_OK &&
                 pDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
        if (bShown)
            fnShown();
        pDevice->Release();
        // Gone, it gave the display's own mode back.
        LayerGetDisplayMode(&iWidth, &iHeight);
        bShown = bShown && iWidth == 0 && iHeight == 0;
    }
    pD3D->Release();
    return bShown;
}

void PrintTo(const SScaledCase& c, std::ostream* pOut)
{
    *pOut << c.pszPath;
}

class ScaledFullscreenSnapTest : public ::testing::TestWithParam<SScaledCase>
{
};
} // namespace

TEST_P(ScaledFullscreenSnapTest, TheWindowShowsTheFrameScaledBetweenDarkBarsAndTheSnapIsTheFrame)
{
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    HWND hWnd = MakeShownWindow(64, 48);
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    const std::string strPath = TempPath(std::string(GetParam().pszPath) + "-scaled.png");
    ASSERT_NO_FATAL_FAILURE(RunScript("0 snap " + strPath + "\n"));
    SDL_Rect display = {};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    // The frame's place on the display: the largest size that keeps 4:3, centred.
    const double fScale = std::min(display.w / 64.0, display.h / 48.0);
    const int iShownWidth = int(64 * fScale + 0.5), iShownHeight = int(48 * fScale + 0.5);
    const int iLeft = (display.w - iShownWidth) / 2, iTop = (display.h - iShownHeight) / 2;
    ASSERT_TRUE(iLeft > 0 || iTop > 0) << "the display has the frame's aspect: no bars to see";
    // Rows counted from the bottom, as the read-back does.
    auto Shown = [&](int x, int yFromTop)
    {
        int rgb[3] = {-1, -1, -1};
        ReadShownPixel(hWnd, x, display.h - 1 - yFromTop, rgb);
        return std::vector<int>{rgb[0], rgb[1], rgb[2]};
    };
    const std::vector<int> kBlack = {0, 0, 0};
    bool bRead = false;
    ASSERT_TRUE(GetParam().pfPresent(
        hWnd,
        [&]()
        {
            bRead = true;
            int iWidth = 0, iHeight = 0;
            SDL_GetWindowSize(LayerGetSDLWindow(hWnd), &iWidth, &iHeight);
            EXPECT_EQ(iWidth, display.w);
            EXPECT_EQ(iHeight, display.h);
            // Both bars, then the quarters inside the scaled frame.
            EXPECT_EQ(Shown(iLeft > 0 ? iLeft / 2 : display.w / 2, iTop > 0 ? iTop / 2 : display.h / 2), kBlack);
            EXPECT_EQ(Shown(iLeft > 0 ? display.w - 1 - iLeft / 2 : display.w / 2,
                            iTop > 0 ? display.h - 1 - iTop / 2 : display.h / 2),
                      kBlack);
            EXPECT_EQ(Shown(iLeft + 2, iTop + 2), kRed);
            EXPECT_EQ(Shown(iLeft + iShownWidth * 3 / 8, iTop + iShownHeight * 3 / 8), kRed);
            EXPECT_EQ(Shown(iLeft + iShownWidth * 5 / 8, iTop + iShownHeight * 3 / 8), kGreen);
            EXPECT_EQ(Shown(iLeft + iShownWidth - 3, iTop + iShownHeight - 3), kGreen);
        }));
    EXPECT_TRUE(bRead);
    LayerResetEventScript();
    // The snap is the frame as drawn, at its own size.
    const SShot shot = ReadShot(strPath);
    ASSERT_EQ(shot.iWidth, 64);
    ASSERT_EQ(shot.iHeight, 48);
    EXPECT_EQ(shot.At(5, 5), kRed);
    EXPECT_EQ(shot.At(40, 5), kGreen);
    EXPECT_EQ(shot.At(5, 40), kGreen);
    std::remove(strPath.c_str());
    // Out of fullscreen, the window is its own size again.
    int iWidth = 0, iHeight = 0;
    SDL_GetWindowSize(LayerGetSDLWindow(hWnd), &iWidth, &iHeight);
    EXPECT_EQ(iWidth, 64);
    EXPECT_EQ(iHeight, 48);
    DestroyWindow(hWnd);
}

INSTANTIATE_TEST_SUITE_P(Paths, ScaledFullscreenSnapTest,
                         ::testing::Values(SScaledCase{"gl", PresentThroughWgl},
                                           SScaledCase{"d3d8", PresentThroughD3D8}),
                         [](const ::testing::TestParamInfo<SScaledCase>& info)
                         { return std::string(info.param.pszPath); });
