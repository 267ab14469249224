// CWorld: the key and mouse tables, the capture rule, the per-frame clearing, Resize, SetParameters, Load.
#include "engine/core/World.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/Embedded.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Result.h"
#include "support/MemoryEngine.h"
#include "platform/win32/Win32.h"
#include "platform/win32/WindowRecord.h"
#include "support/MustRun.h"

namespace
{
// A world whose Update can be made to fail, counting its Update and Render calls.
class CTestWorld : public CWorld
{
public:
    // Counts before it looks at the flag, so a failing call still adds one; the frame test needs
    // this to tell an Update that ran and failed from one that was skipped.
    HRESULT Update() override
    {
        ++m_nUpdates;
        return m_bFailUpdate ? RESULT_FAILED : RESULT_OK;
    }
    HRESULT Render() override
    {
        ++m_nRenders;
        return RESULT_OK;
    }
    int m_nUpdates = 0;
    int m_nRenders = 0;
    bool m_bFailUpdate = false;
};

// Hands one message straight to CWorld::OnMessage, with no queue or window procedure between. The
// message lives on the stack for the duration of the call, and the result is whatever OnMessage
// returned. Tests that do not care about the mouse capture leave hWnd null.
HRESULT Send(CWorld& world, UINT uMsg, WPARAM wParam, LPARAM lParam = 0, HWND hWnd = nullptr)
{
    const SWorldMessage m = {hWnd, uMsg, wParam, lParam};
    return world.OnMessage(&m);
}
} // namespace

// The name offset must start at -1 and the scales at 1, so a block that was merely zeroed would
// not pass. The back pointer has to name this very world.
TEST(World, ConstructorSetsTheBlock)
{
    CWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    EXPECT_EQ(p->m_pWorld, &world);
    EXPECT_EQ(p->m_iResNameOffset, -1);
    EXPECT_EQ(p->m_fScaleX, 1.0f);
    EXPECT_EQ(p->m_fScaleZ, 1.0f);
    EXPECT_EQ(p->m_iRenderState, 0);
    EXPECT_EQ(world.m_p3DEngine, nullptr);
}

TEST(World, KeyMessagesFollowTheVirtualKeyTable)
{
    // Pairs of a virtual key code and the table index it must reach. Runs of keys are checked at
    // their ends: 0x41 gives 75 and 0x5A gives 100, 25 steps apart on both sides. The last three
    // codes expect index 0, the shared slot for codes without one of their own, including 0x1234,
    // which does not fit in a byte.
    const struct
    {
        WPARAM vk;
        int iIndex;
    } cases[] = {
        {0x1B, 1},  {0x70, 2},  {0x7B, 13}, {0x09, 14},  {0x14, 15}, {0x10, 16}, {0x11, 17},  {0x5B, 18},
        {0x20, 20}, {0x5C, 22}, {0x5D, 23}, {0x0D, 26},  {0x08, 27}, {0x2D, 28}, {0x2E, 29},  {0x24, 30},
        {0x23, 31}, {0x21, 32}, {0x22, 33}, {0x26, 34},  {0x27, 35}, {0x28, 36}, {0x25, 37},  {0x90, 38},
        {0x6F, 39}, {0x6A, 40}, {0x6D, 41}, {0x6B, 42},  {0x6E, 44}, {0x30, 45}, {0x39, 54},  {0x60, 55},
        {0x69, 64}, {0xE2, 66}, {0xDD, 67}, {0xBA, 68},  {0xC0, 69}, {0xDC, 70}, {0xBC, 71},  {0xBE, 72},
        {0xBF, 73}, {0xDF, 74}, {0x41, 75}, {0x5A, 100}, {0x12, 0},  {0xBB, 0},  {0x1234, 0},
    };
    for (const auto& c : cases)
    {
        // A new world for each row keeps both counts at exactly 1 and stops flags left by an
        // earlier key from satisfying the checks, which matters for the rows that share index 0.
        CWorld world;
        SSharedInfos* p = world.m_pSharedInfos;
        // The failed result does not mean the key was lost: the flags and the count are checked as
        // set right after it. Callers must not read it as an error.
        EXPECT_EQ(Send(world, WM_KEYDOWN, c.vk), RESULT_FAILED);
        EXPECT_EQ(p->m_bKeyDown[c.iIndex], 1) << c.vk;
        EXPECT_EQ(p->m_bKeyPressed[c.iIndex], 1) << c.vk;
        EXPECT_EQ(p->m_byKeyDownCount, 1);
        Send(world, WM_KEYUP, c.vk);
        // A release clears the held flag and sets the released one. The pressed flag belongs to
        // the frame and is cleared elsewhere, by RunFrame.
        EXPECT_EQ(p->m_bKeyDown[c.iIndex], 0) << c.vk;
        EXPECT_EQ(p->m_bKeyReleased[c.iIndex], 1) << c.vk;
        EXPECT_EQ(p->m_byKeyUpCount, 1);
    }
}

TEST(World, RepeatsCountAndUnseenReleasesDoNotRelease)
{
    CWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    // Three key-down messages without a release imitate auto-repeat: the count rises with every
    // message, while the pressed flag simply stays 1.
    for (int i = 0; i < 3; ++i)
        Send(world, WM_KEYDOWN, 'A');
    EXPECT_EQ(p->m_byKeyDownCount, 3);
    EXPECT_EQ(p->m_bKeyPressed[75], 1);
    // A key released that was never seen down (the focus came while it was held).
    Send(world, WM_KEYUP, 'B');
    // 'B' sits at index 76, one past 'A' at 75. The released flag depends on the key having been
    // seen down, but the message is counted either way.
    EXPECT_EQ(p->m_bKeyReleased[76], 0);
    EXPECT_EQ(p->m_byKeyUpCount, 1);
    // The count wraps at 256.
    for (int i = 0; i < 255; ++i)
        Send(world, WM_KEYUP, 'B');
    EXPECT_EQ(p->m_byKeyUpCount, 0);

    // One character is held, not a queue: u'z' replaces whatever the first message stored, whose
    // code does not fit in 16 bits.
    Send(world, WM_CHAR, 0x10041);
    Send(world, WM_CHAR, u'z');
    EXPECT_EQ(p->m_wLastChar, u'z');
    // 40000 is above 32767, so this catches a coordinate read as signed 16-bit, which would give
    // 40000 - 65536 = -25536.
    Send(world, WM_MOUSEMOVE, 0, MAKELPARAM(40000, 300));
    EXPECT_EQ(p->m_fMouseX, 40000.0f);
    EXPECT_EQ(p->m_fMouseY, 300.0f);
}

TEST(World, ButtonsAndTheCaptureRule)
{
    // Mouse capture belongs to a real window, so this test cannot do without a display, unlike the
    // others here that send messages with a null window.
    if (!LayerInitVideo())
        CANNOT_RUN_TEST(NoDisplayReason());
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"WorldTestClass";
    RegisterClassExW(&wc);
    HWND hWnd = CreateWindowExW(0, u"WorldTestClass", u"", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr) << NoDisplayReason();

    CWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    // The left press does three things at once: it takes the capture for the window, stores the
    // position as both the current and the press position, and marks slot 0 as pressed and held.
    Send(world, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), hWnd);
    EXPECT_EQ(GetCapture(), hWnd);
    EXPECT_EQ(p->m_fMousePressX, 10.0f);
    EXPECT_EQ(p->m_fMousePressY, 20.0f);
    EXPECT_EQ(p->m_bMousePressed[0], 1);
    Send(world, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 40), hWnd);
    EXPECT_EQ(p->m_fMouseX, 10.0f); // the right button stores no position
    // Button slots run left 0, middle 1, right 2, as the checks in this test show.
    EXPECT_EQ(p->m_bMouseDown[2], 1);
    // The left goes up while the right is held: the capture stays.
    Send(world, WM_LBUTTONUP, 0, MAKELPARAM(11, 21), hWnd);
    EXPECT_EQ(GetCapture(), hWnd);
    EXPECT_EQ(p->m_bMouseReleased[0], 1);
    EXPECT_EQ(p->m_bMouseDown[0], 0);
    // With the left already up, this is the last held button, so its release gives the capture
    // back.
    Send(world, WM_RBUTTONUP, 0, 0, hWnd);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(p->m_bMouseReleased[2], 1);
    // A release of a button that was not held releases nothing.
    Send(world, WM_MBUTTONUP, 0, 0, hWnd);
    EXPECT_EQ(p->m_bMouseReleased[1], 0);

    // The window must go before its class, since Windows refuses to unregister a class that still
    // has windows.
    DestroyWindow(hWnd);
    UnregisterClassW(u"WorldTestClass", nullptr);
}

TEST(World, RunFrameClearsTheEdgesExceptWhileMinimizedOrAfterAFailedUpdate)
{
    CTestWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    // Leaves one of every mark that lasts a single frame: a pressed key, one key-down and one
    // key-up count, a last character and a pressed button. Return was not held, so its release
    // adds to the count without a released flag. It is called once, and the same marks must
    // outlive the first two frames.
    auto Press = [&]
    {
        Send(world, WM_KEYDOWN, VK_SPACE);
        Send(world, WM_KEYUP, VK_RETURN);
        Send(world, WM_CHAR, u'x');
        Send(world, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 6));
    };
    // Index 20 is the space key's slot in the key table. The counts are compared with exactly 1,
    // so a mark that was doubled fails as well as one that was lost.
    auto EdgesSet = [&]
    {
        return p->m_bKeyPressed[20] && p->m_byKeyDownCount == 1 && p->m_byKeyUpCount == 1 && p->m_wLastChar == u'x' &&
               p->m_bMousePressed[0];
    };
    Press();
    // Minimized: only the timer ticks; the edges stay for the first drawn frame.
    p->m_bMinimized = 1;
    EXPECT_EQ(world.RunFrame(), RESULT_OK);
    EXPECT_EQ(world.m_nUpdates, 0);
    EXPECT_TRUE(EdgesSet());
    // A failed Update ends the frame at once.
    p->m_bMinimized = 0;
    world.m_bFailUpdate = true;
    EXPECT_EQ(world.RunFrame(), RESULT_FAILED);
    // One call in total: the failed one just made. The minimized frame before it did not reach
    // Update.
    EXPECT_EQ(world.m_nUpdates, 1);
    EXPECT_TRUE(EdgesSet());
    // A good frame clears the edges and keeps what is held.
    world.m_bFailUpdate = false;
    EXPECT_EQ(world.RunFrame(), RESULT_OK);
    // The negated chain of ORs fails if even one mark is left over, so it demands that all five
    // are clear.
    EXPECT_FALSE(p->m_bKeyPressed[20] || p->m_byKeyDownCount || p->m_byKeyUpCount || p->m_wLastChar ||
                 p->m_bMousePressed[0]);
    EXPECT_EQ(p->m_bKeyDown[20], 1);
    EXPECT_EQ(p->m_bMouseDown[0], 1);
    EXPECT_EQ(p->m_fMouseX, 5.0f);
    // Nothing is drawn before the load (render state 0) nor without a renderer.
    EXPECT_EQ(world.m_nRenders, 0);
    // The left press has no matching release in this test, so the capture is let go by hand rather
    // than carried into later tests.
    ReleaseCapture();
}

TEST(World, ResizeSetsScalesAndRenderState)
{
    CWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    // No load has run, so the virtual size is filled in by hand; Resize divides by it. 512 / 1024
    // and 384 / 768 both give 0.5, and later 2048 / 1024 gives 2.
    p->m_wVirtualWidth = 1024;
    p->m_wVirtualHeight = 768;
    EXPECT_EQ(world.Resize(512, 384), RESULT_OK);
    EXPECT_EQ(p->m_fScaleX, 0.5f);
    EXPECT_EQ(p->m_fScaleY, 0.5f);
    EXPECT_EQ(p->m_wRealWidth, 512);
    EXPECT_EQ(p->m_iRenderState, 2);
    // The first Resize moved the state from its initial 0 to 2. A state of 1 must survive the
    // second Resize, although the scales are still recomputed.
    p->m_iRenderState = 1;
    world.Resize(2048, 1536);
    EXPECT_EQ(p->m_fScaleX, 2.0f);
    EXPECT_EQ(p->m_iRenderState, 1);
}

TEST(World, SetParametersOpensThePackAndLoadNeedsARenderer)
{
    // The process id in the name keeps test processes running at the same time from sharing, and
    // removing, each other's pack.
    const std::string strPack = "/tmp/brannoc-world-" + std::to_string(getpid()) + ".pak";
    // Widening char by char is correct for this path because it is plain ASCII; a UTF-8 name would
    // need a real conversion.
    std::u16string strWide(strPack.begin(), strPack.end());
    // Declared before both worlds and so destroyed after them. The world keeps the address it is
    // given, as the check of m_pEngineParam shows, so the parameters have to outlive it.
    CParamStatic engine(nullptr, 0), game(nullptr, 0);
    {
        CWorld world;
        // The pack file does not exist yet, so opening fails and an error code is left in the
        // shared block. The log path is stored even so, which lets a caller report the failure
        // there.
        EXPECT_EQ(world.SetParameters(&engine, &game, nullptr, strWide.c_str(), 0, FindPackerEntry, u"x.log"),
                  RESULT_FAILED);
        EXPECT_EQ(world.m_pSharedInfos->m_dwLastError, 0x40000009u);
        EXPECT_EQ(std::u16string(world.m_pSharedInfos->m_szLogPath), u"x.log");
        // Without a pack callback no pack is opened.
        EXPECT_EQ(world.SetParameters(&engine, &game, nullptr, strWide.c_str(), 0, nullptr, nullptr), RESULT_OK);
    }
    // A file of zero bytes is enough here: SetParameters needs the pack to open and does not ask
    // for an entry in it.
    FILE* f = std::fopen(strPack.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    CWorld world;
    ASSERT_EQ(world.SetParameters(&engine, &game, nullptr, strWide.c_str(), 0, FindPackerEntry, nullptr), RESULT_OK);
    EXPECT_NE(world.m_pSharedInfos->m_packer.pFile, nullptr);
    EXPECT_EQ(world.m_pSharedInfos->m_pEngineParam, &engine);
    // No renderer was chosen: the load fails, and Unload still closes the pack.
    EXPECT_EQ(world.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"Data\\", 1024, 768), RESULT_FAILED);
    // The state is 1 although the load failed, so this value alone does not tell that a renderer
    // exists.
    EXPECT_EQ(world.m_pSharedInfos->m_iRenderState, 1);
    EXPECT_EQ(world.Unload(), RESULT_OK);
    EXPECT_EQ(world.m_pSharedInfos->m_packer.pFile, nullptr);
    std::remove(strPack.c_str());
}

namespace
{
// Factory registered under the GL renderer's module id, so that Load builds the in-memory engine
// in its place. The new object is handed over to the world, and Unload gets rid of it.
CBaseObject* MakeMemoryRenderer(SSharedInfos* p)
{
    return new C3DEngineMemory(p);
}
// Stands for a module that is registered and chosen but cannot be created, which makes Load fail
// partway.
CBaseObject* MakeNothing(SSharedInfos*)
{
    return nullptr;
}

// The caller owns the result. The tests keep it in a unique_ptr declared before the world, so it
// is destroyed after the world that points to it.
CParamStatic* BuiltInEngineText()
{
    size_t nSize = 0;
    const unsigned char* pText = BrannocEmbedded("engine.params.txt", &nSize);
    return new CParamStatic(pText, static_cast<DWORD>(nSize));
}
} // namespace

TEST(World, LoadMakesTheChosenModulesReadsTheRenderSettingsAndFramesDraw)
{
    std::unique_ptr<CParamStatic> engine(BuiltInEngineText());
    CTestWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    ASSERT_EQ(world.SetParameters(engine.get(), engine.get(), nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
    // The order matters: the factory is registered first, then ValidPlatform selects it by id, and
    // Load creates what was selected. The zeros leave the other module kinds unchosen.
    ASSERT_EQ(RegisterModuleWithDesc(p, MODULE_RENDERER, MODULE_ID_RENDERER_GL, MakeMemoryRenderer), RESULT_OK);
    ASSERT_EQ(ValidPlatform(MODULE_ID_RENDERER_GL, 0, 0, 0, p), RESULT_OK);
    // Set by hand before Load, which derives the real size from them: 1024 * 0.5 = 512 and 768 *
    // 0.5 = 384.
    p->m_fScaleX = 0.5f;
    p->m_fScaleY = 0.5f;
    ASSERT_EQ(world.Load(nullptr, 1024, 768, 32, 1, 0, 1, 1, u"Data_full_Win32\\", 1024, 768), RESULT_OK);
    // The cast holds only because MakeMemoryRenderer is the factory behind the chosen id.
    auto* pEngine = static_cast<C3DEngineMemory*>(world.m_p3DEngine);
    ASSERT_NE(pEngine, nullptr);
    EXPECT_EQ(p->m_wRealWidth, 512);
    EXPECT_EQ(p->m_wRealHeight, 384);
    EXPECT_EQ(p->m_iRenderState, 1);
    EXPECT_EQ(p->m_bFullscreen, 1);
    EXPECT_NE(p->m_pMath, nullptr);
    EXPECT_NE(p->m_pTimerFactor, nullptr);
    // The built-in text's values, not the code defaults.
    EXPECT_EQ(p->m_fog.bEnabled, 0);
    EXPECT_EQ(p->m_fog.dwColor, 0xFFD4DDEEu);
    EXPECT_EQ(p->m_dwClearColor, 0u);
    EXPECT_EQ(p->m_light[1].fPosX, 0.0f);
    EXPECT_EQ(p->m_light[0].fMaterialSpecular, 1.0f);
    EXPECT_EQ(p->m_fViewFar, 20000.0f);
    EXPECT_EQ(p->m_bStencilShadow[0], 1);
    EXPECT_EQ(p->m_bDepthWrite[1], 1);
    EXPECT_EQ(p->m_fog.bTableFog, 1);
    EXPECT_EQ(p->m_lightCopy[1].fPosX, p->m_light[1].fPosX);

    // A minimized world does not draw, so the flag is cleared first. With a renderer present and
    // the render state at 1, one frame then gives one BeginFrame, one Render and one EndFrame.
    p->m_bMinimized = 0;
    EXPECT_EQ(world.RunFrame(), RESULT_OK);
    EXPECT_EQ(world.m_nRenders, 1);
    EXPECT_EQ(pEngine->CountLog("BeginFrame"), 1u);
    EXPECT_EQ(pEngine->CountLog("EndFrame"), 1u);

    EXPECT_EQ(world.Unload(), RESULT_OK);
    // The modules are gone and their pointers reset, yet the shared block can still be read
    // through p because it stays with the world, not with the load.
    EXPECT_EQ(world.m_p3DEngine, nullptr);
    EXPECT_EQ(p->m_pMath, nullptr);
    EXPECT_EQ(p->m_pTimerFactor, nullptr);
}

TEST(World, LoadFailsWhenAChosenModuleCannotBeMade)
{
    std::unique_ptr<CParamStatic> engine(BuiltInEngineText());
    CWorld world;
    SSharedInfos* p = world.m_pSharedInfos;
    world.SetParameters(engine.get(), engine.get(), nullptr, nullptr, 0, nullptr, nullptr);
    RegisterModuleWithDesc(p, MODULE_RENDERER, MODULE_ID_RENDERER_GL, MakeMemoryRenderer);
    // The audio factory returns null while the renderer's works, so the failure comes after
    // something has already been created.
    RegisterModuleWithDesc(p, MODULE_AUDIO, MODULE_ID_AUDIO_DX81, MakeNothing);
    ASSERT_EQ(ValidPlatform(MODULE_ID_RENDERER_GL, MODULE_ID_AUDIO_DX81, 0, 0, p), RESULT_OK);
    EXPECT_EQ(world.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"", 1024, 768), RESULT_FAILED);
    // The renderer made before the failure is released by Unload.
    EXPECT_NE(world.m_p3DEngine, nullptr);
    EXPECT_EQ(world.Unload(), RESULT_OK);
    EXPECT_EQ(world.m_p3DEngine, nullptr);
}
