// The event script's "snap FILE": the picture presented by the OpenGL path (SwapBuffers) and by the
// Direct3D 8 layer (Present) is written to its file, top row first, once per snap.
#include "platform/gdi/Gdi.h"
#include "platform/win32/Win32.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "D3D8Fixture.h"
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
