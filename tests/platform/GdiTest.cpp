// Tests of the GDI and WGL layer: the window's pixel format, rendering contexts, swaps and display modes.
#include "platform/gdi/Gdi.h"
#include "platform/win32/Win32.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "WindowPixels.h"
#include "support/ChildProcess.h"
#include "support/MustRun.h"

namespace
{

// Windows of the layer for the tests: one class, shown, at the top left corner.
HWND MakeWindow(int iWidth, int iHeight)
{
    static const WCHAR* const kClass = u"GdiTest";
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
    HWND hWnd = CreateWindowExW(0, kClass, u"test", WS_POPUP, 0, 0, iWidth, iHeight, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (hWnd)
        ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

void DestroyWindowForTest(HWND hWnd)
{
    DestroyWindow(hWnd);
}

PIXELFORMATDESCRIPTOR RendererRequest()
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = 0x80000025;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 32;
    pfd.cStencilBits = 8;
    return pfd;
}

struct SRgb
{
    int r, g, b;
    bool operator==(const SRgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SRgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A pixel of the frame being drawn, as the renderer reads it.
SRgb DrawnPixel(int iX, int iY)
{
    GLubyte px[4] = {};
    glReadPixels(iX, iY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
}

// A pixel of what the window shows, where a swap puts the frame.
SRgb ShownPixel(HWND hWnd, int iX, int iY)
{
    int rgb[3] = {-1, -1, -1};
    ReadShownPixel(hWnd, iX, iY, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

GLint DrawFramebuffer()
{
    GLint iDraw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &iDraw);
    return iDraw;
}

void ClearTo(float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

constexpr SRgb RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255};

// Where the driver has no framebuffer objects (here: Mesa told to hide them), a context draws into its
// window as it did before the back buffers, and a swap still shows the frame.
int RunNoFramebufferRole()
{
    HWND hWnd = MakeWindow(64, 48);
    HDC hDC = hWnd ? GetDC(hWnd) : nullptr;
    HGLRC hRC = hDC ? wglCreateContext(hDC) : nullptr;
    if (!hRC || !wglMakeCurrent(hDC, hRC))
        return 2;
    const char* pszVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const GLint iDraw = DrawFramebuffer();
    ClearTo(0.0f, 1.0f, 0.0f);
    const SRgb drawn = DrawnPixel(60, 40);
    SwapBuffers(hDC);
    const SRgb shown = ShownPixel(hWnd, 60, 40);
    if (iDraw == 0 && drawn == GREEN && shown == GREEN)
        std::printf("drew in the window\n");
    else
        std::fprintf(stderr, "OpenGL %s: draw framebuffer %d, drawn (%d, %d, %d), shown (%d, %d, %d)\n",
                     pszVersion ? pszVersion : "?", (int)iDraw, drawn.r, drawn.g, drawn.b, shown.r, shown.g, shown.b);
    std::fflush(stdout);
    wglDeleteContext(hRC);
    ReleaseDC(hWnd, hDC);
    DestroyWindow(hWnd);
    return 0;
}

const int s_iNoFramebufferRole = RunChildRole("no-framebuffer-objects", RunNoFramebufferRole);

} // namespace

TEST(Gdi, DescribesTheFormatEveryWindowIsMadeWith)
{
    HWND hWnd = MakeWindow(64, 64);
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    HDC hDC = GetDC(hWnd);
    ASSERT_NE(hDC, nullptr);
    PIXELFORMATDESCRIPTOR want = RendererRequest();
    int iFormat = ChoosePixelFormat(hDC, &want);
    EXPECT_EQ(iFormat, 1);
    EXPECT_TRUE(SetPixelFormat(hDC, iFormat, &want));
    EXPECT_TRUE(SetPixelFormat(hDC, iFormat, &want)); // again after a video-mode change
    EXPECT_FALSE(SetPixelFormat(hDC, 2, &want));

    PIXELFORMATDESCRIPTOR got{};
    EXPECT_EQ(DescribePixelFormat(hDC, iFormat, sizeof(got), &got), 1);
    EXPECT_EQ(got.nSize, 40);
    EXPECT_EQ(got.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(got.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER),
              (DWORD)(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER));
    EXPECT_EQ(got.dwFlags & PFD_NEED_PALETTE, 0u);
    EXPECT_EQ(got.cColorBits, 32);
    EXPECT_EQ(got.cRedBits, 8);
    EXPECT_EQ(got.cRedShift, 16);
    EXPECT_EQ(got.cGreenShift, 8);
    EXPECT_EQ(got.cBlueShift, 0);
    EXPECT_EQ(got.cAlphaBits, 8);
    EXPECT_EQ(got.cDepthBits, 24);
    EXPECT_EQ(got.cStencilBits, 8);
    EXPECT_EQ(DescribePixelFormat(hDC, 2, sizeof(got), &got), 0);
    EXPECT_EQ(DescribePixelFormat(hDC, 1, 20, &got), 0);
    EXPECT_EQ(DescribePixelFormat(hDC, 0, 0, nullptr), 1); // just the number of formats

    PIXELFORMATDESCRIPTOR bad = want;
    bad.nSize = 20;
    EXPECT_EQ(ChoosePixelFormat(hDC, &bad), 0);
    EXPECT_EQ(ChoosePixelFormat(hDC, nullptr), 0);
    EXPECT_EQ(ReleaseDC(hWnd, hDC), 1);
    DestroyWindowForTest(hWnd);
}

TEST(Gdi, NullAndForeignHandlesFail)
{
    EXPECT_EQ(ReleaseDC(nullptr, nullptr), 0);
    EXPECT_FALSE(SwapBuffers(nullptr));
    EXPECT_EQ(wglCreateContext(nullptr), nullptr);
    EXPECT_FALSE(wglDeleteContext(nullptr));
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr)); // releasing nothing is fine
    HDC hScreen = GetDC(nullptr);
    ASSERT_NE(hScreen, nullptr);
    EXPECT_EQ(wglCreateContext(hScreen), nullptr); // the screen has no window to draw on
    EXPECT_FALSE(SwapBuffers(hScreen));
    EXPECT_EQ(ReleaseDC(nullptr, hScreen), 1);
}

TEST(Gdi, ContextDrawsSwapsAndFollowsAFullscreenSwitch)
{
    HWND hWnd = MakeWindow(64, 48);
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    HDC hDC = GetDC(hWnd);
    ASSERT_NE(hDC, nullptr);
    HGLRC hRC = wglCreateContext(hDC);
    ASSERT_NE(hRC, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr); // creating does not make it current
    ASSERT_TRUE(wglMakeCurrent(hDC, hRC));
    EXPECT_EQ(wglGetCurrentContext(), hRC);

    GLint iBits[3] = {};
    glGetIntegerv(GL_DEPTH_BITS, &iBits[0]);
    glGetIntegerv(GL_STENCIL_BITS, &iBits[1]);
    glGetIntegerv(GL_ALPHA_BITS, &iBits[2]);
    EXPECT_EQ(iBits[0], 24);
    EXPECT_EQ(iBits[1], 8);
    EXPECT_EQ(iBits[2], 8);

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte px[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_TRUE(SwapBuffers(hDC));

    GLuint uTexture = 0;
    glGenTextures(1, &uTexture);
    glBindTexture(GL_TEXTURE_2D, uTexture);
    EXPECT_TRUE(glIsTexture(uTexture));

    // A screen-mode switch: released from the old window, made current on a new one.
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(ReleaseDC(hWnd, hDC), 1);
    HWND hNew = MakeWindow(80, 60);
    ASSERT_NE(hNew, nullptr);
    HDC hNewDC = GetDC(hNew);
    ASSERT_TRUE(wglMakeCurrent(hNewDC, hRC));
    EXPECT_TRUE(glIsTexture(uTexture)); // the same context, its objects intact
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(70, 50, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[2], 255);
    EXPECT_TRUE(SwapBuffers(hNewDC));

    EXPECT_TRUE(wglDeleteContext(hRC));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(ReleaseDC(hNew, hNewDC), 1);
    DestroyWindowForTest(hNew);
    DestroyWindowForTest(hWnd);
}

TEST(Gdi, ContextDrawsOffScreenAndEachSwapShowsTheWholeFrame)
{
    HWND hWnd = MakeWindow(64, 48);
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    HDC hDC = GetDC(hWnd);
    HGLRC hRC = wglCreateContext(hDC);
    ASSERT_NE(hRC, nullptr);
    ASSERT_TRUE(wglMakeCurrent(hDC, hRC));
    ASSERT_EQ(glewInit(), GLEW_OK);
    const GLint iBackBuffer = DrawFramebuffer();
    EXPECT_NE(iBackBuffer, 0);

    ClearTo(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(DrawnPixel(60, 40), RED);
    // The caller's scissor clips its own drawing, not the swap's copy, and is still on afterwards.
    glScissor(0, 0, 8, 8);
    glEnable(GL_SCISSOR_TEST);
    ClearTo(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(SwapBuffers(hDC));
    EXPECT_EQ(ShownPixel(hWnd, 60, 40), RED);
    EXPECT_EQ(ShownPixel(hWnd, 2, 2), BLUE);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(DrawFramebuffer(), iBackBuffer);
    glDisable(GL_SCISSOR_TEST);

    // A larger window: the back buffer follows it from the next frame on, corners included.
    ASSERT_TRUE(SetWindowPos(hWnd, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_TRUE(SwapBuffers(hDC));
    ClearTo(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(DrawnPixel(99, 79), GREEN);
    EXPECT_TRUE(SwapBuffers(hDC));
    EXPECT_EQ(ShownPixel(hWnd, 99, 79), GREEN);
    EXPECT_EQ(ShownPixel(hWnd, 0, 0), GREEN);

    EXPECT_TRUE(wglDeleteContext(hRC));
    EXPECT_EQ(ReleaseDC(hWnd, hDC), 1);
    DestroyWindowForTest(hWnd);
}

TEST(Gdi, WithoutFramebufferObjectsTheContextDrawsInTheWindow)
{
    // Mesa reads these when it makes its first context, so they go to a process of their own.
    setenv("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object", 1);
    SChildProcess child;
    const bool bStarted = StartChildProcess("no-framebuffer-objects", &child);
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    unsetenv("MESA_EXTENSION_OVERRIDE");
    ASSERT_TRUE(bStarted);
    EXPECT_TRUE(WaitForChildLine(&child, "drew in the window"));
    StopChildProcess(&child);
}

TEST(Gdi, DisplayModes)
{
    HWND hWnd = MakeWindow(16, 16); // brings the video subsystem up
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    // The display's own size is a mode, and so is a size it does not offer (shown scaled onto the desktop's own
    // mode); sizes no frame can have and depths other than 16, 24 and 32 bits are refused.
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = desktop.w;
    mode.dmPelsHeight = desktop.h;
    mode.dmBitsPerPel = 32;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    mode.dmPelsWidth = desktop.w - 1;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    mode.dmPelsWidth = 0;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    mode.dmPelsWidth = 20000;
    mode.dmPelsHeight = 20000;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    mode.dmPelsWidth = desktop.w;
    mode.dmPelsHeight = desktop.h;
    mode.dmBitsPerPel = 7;
    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    DestroyWindowForTest(hWnd);
}

TEST(Gdi, PalettesAreKeptAndDeleted)
{
    LOGPALETTE pal{};
    pal.palVersion = 0x300;
    pal.palNumEntries = 1;
    pal.palPalEntry[0] = {255, 0, 0, PC_NOCOLLAPSE};
    HPALETTE hPal = CreatePalette(&pal);
    ASSERT_NE(hPal, nullptr);
    HDC hScreen = GetDC(nullptr);
    EXPECT_NE(SelectPalette(hScreen, hPal, FALSE), nullptr);
    EXPECT_EQ(RealizePalette(hScreen), 0u);
    EXPECT_EQ(ReleaseDC(nullptr, hScreen), 1);
    EXPECT_TRUE(DeleteObject(hPal));
    pal.palVersion = 0x200;
    EXPECT_EQ(CreatePalette(&pal), nullptr);
}

// A context current on a window that goes first stays current on it, so that the objects a program frees at its
// exit are freed on it; the window's device context no longer draws; deleting the context ends it cleanly.
TEST(Gdi, ContextOutlivingItsWindowStaysCurrentUntilDeleted)
{
    HWND hWnd = MakeWindow(64, 48);
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();
    HDC hDC = GetDC(hWnd);
    HGLRC hRC = wglCreateContext(hDC);
    ASSERT_NE(hRC, nullptr);
    ASSERT_TRUE(wglMakeCurrent(hDC, hRC));
    GLuint uTexture = 0;
    glGenTextures(1, &uTexture);
    glBindTexture(GL_TEXTURE_2D, uTexture);
    ClearTo(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SwapBuffers(hDC));

    DestroyWindowForTest(hWnd);
    EXPECT_EQ(wglGetCurrentContext(), hRC);
    EXPECT_NE(glGetString(GL_VERSION), nullptr); // null without a current context
    EXPECT_TRUE(glIsTexture(uTexture));
    glDeleteTextures(1, &uTexture);
    EXPECT_FALSE(SwapBuffers(hDC));
    EXPECT_FALSE(wglMakeCurrent(hDC, hRC));
    EXPECT_EQ(wglCreateContext(hDC), nullptr);
    EXPECT_EQ(ReleaseDC(hWnd, hDC), 1);

    SDL_ClearError();
    EXPECT_TRUE(wglDeleteContext(hRC));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_STREQ(SDL_GetError(), "");
}
