// Brightness manager: the ramp of a brightness, the three results of SetBrightness, the saved ramp and the
// focus path of the managed world (WM_SETFOCUS applies the brightness again, WM_KILLFOCUS restores the ramp).
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ParamStatic.h"
#include "engine/services/BrightnessManager.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/Win32.h"
#include "support/TestWorld.h"
#include "support/MustRun.h"

namespace
{
// A display whose ramp lives in memory and which accepts or refuses new ramps.
class CTestBrightnessManager : public CBrightnessManager
{
public:
    using CBrightnessManager::CBrightnessManager;
    // Copies the ramp of 3 * 256 entries even when it reports failure, so the manager has to go by
    // the return value and not by the buffer.
    BOOL ReadDisplayRamp(WORD* pRamp) override
    {
        for (int i = 0; i < 768; ++i)
            pRamp[i] = m_awDisplay[i];
        return m_bReadable;
    }
    // Records refused ramps too, and leaves m_awDisplay as it is, so a later read still gives the
    // original ramp.
    BOOL WriteDisplayRamp(const WORD* pRamp) override
    {
        m_vWritten.emplace_back(pRamp, pRamp + 768);
        return m_bAccepts;
    }
    WORD m_awDisplay[768] = {};
    BOOL m_bReadable = TRUE;
    BOOL m_bAccepts = TRUE;
    std::vector<std::vector<WORD>> m_vWritten;
};

class BrightnessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_world.SetParameters(&m_param, &m_param, nullptr, nullptr, 0, nullptr, nullptr), RESULT_OK);
        ASSERT_EQ(ChooseMemoryRenderer(&m_world), RESULT_OK);
        ASSERT_EQ(m_world.Load(nullptr, 1024, 768, 32, 0, 0, 1, 1, u"", 0xFFFF, 0xFFFF), RESULT_OK);
        m_world.m_iPlatform = 0;
        m_pManager = new CTestBrightnessManager(m_world.m_pSharedInfos);
        // Multiples of 7 reach at most 767 * 7 = 5369, which fits a WORD, and they differ from the
        // built ramps: entry 1 is 7 here, but at least 128 there.
        for (int i = 0; i < 768; ++i)
            m_pManager->m_awDisplay[i] = static_cast<WORD>(i * 7);
        m_world.m_pBrightnessManager = m_pManager;
    }
    void TearDown() override { m_world.Unload(); }
    HRESULT Send(UINT uMsg)
    {
        const SWorldMessage msg = {nullptr, uMsg, 0, 0};
        return m_world.OnMessage(&msg);
    }

    // Declared before the world so that it outlives it; the world is given its address.
    CParamStatic m_param{nullptr, 0};
    CTestManagedWorld m_world;
    CTestBrightnessManager* m_pManager = nullptr;
};

// Each of the three channels holds entry i = i * (brightness + 128), capped at 65535. For 200 the
// factor is 328: entry 100 is 32800, and entry 200 would be 65600 and is capped. For 255 the
// factor is 383: 171 * 383 = 65493 still fits, 172 * 383 = 65876 does not.
TEST(BrightnessRamp, EntriesOfTheBrightness)
{
    WORD aw[768];
    CBrightnessManager::BuildRamp(200, aw);
    EXPECT_EQ(aw[100], 32800);
    EXPECT_EQ(aw[200], 65535);
    EXPECT_EQ(aw[256 + 100], 32800);
    EXPECT_EQ(aw[512 + 255], 65535);
    CBrightnessManager::BuildRamp(127, aw);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(aw[i], i * 255);
    CBrightnessManager::BuildRamp(0, aw);
    EXPECT_EQ(aw[255], 255 * 128);
    CBrightnessManager::BuildRamp(255, aw);
    EXPECT_EQ(aw[171], 171 * 383);
    EXPECT_EQ(aw[172], 65535);
}

TEST_F(BrightnessTest, SetBrightnessResults)
{
    ASSERT_EQ(m_pManager->Load(), RESULT_OK);
    EXPECT_EQ(m_pManager->m_bRampSaved, 1);
    // Values above 255 are brought down to 255 before they are stored.
    EXPECT_EQ(m_pManager->SetBrightness(300), TRUE);
    EXPECT_EQ(m_pManager->m_wBrightness, 255);
    ASSERT_EQ(m_pManager->m_vWritten.size(), 1u);
    EXPECT_EQ(m_pManager->m_vWritten[0][172], 65535);

    m_pManager->m_bAccepts = FALSE;
    EXPECT_EQ(m_pManager->SetBrightness(200), 0); // refused by the display
    // The value is stored even though the display refused it, which is why 0xFFFF below can apply
    // 200 again.
    EXPECT_EQ(m_pManager->m_wBrightness, 200);
    m_pManager->m_bAccepts = TRUE;
    EXPECT_EQ(m_pManager->SetBrightness(0xFFFF), TRUE); // the stored value again
    EXPECT_EQ(m_pManager->m_vWritten.back()[100], 32800);

    m_world.m_iPlatform = 1;
    EXPECT_EQ(m_pManager->SetBrightness(10), RESULT_FAILED);
    EXPECT_EQ(m_pManager->m_wBrightness, 10);
    // Still the writes for 300, the refused 200 and its repeat: on platform 1 the value 10 is
    // stored but no ramp is sent.
    EXPECT_EQ(m_pManager->m_vWritten.size(), 3u);
    m_world.m_iPlatform = 0;
}

TEST_F(BrightnessTest, UnloadRestoresOnlyASavedRamp)
{
    // Without a readable ramp nothing is saved, so Unload must not write one.
    m_pManager->m_bReadable = FALSE;
    ASSERT_EQ(m_pManager->Load(), RESULT_OK);
    EXPECT_EQ(m_pManager->m_bRampSaved, 0);
    EXPECT_EQ(m_pManager->Unload(), RESULT_OK);
    EXPECT_TRUE(m_pManager->m_vWritten.empty());
    m_pManager->m_bReadable = TRUE;
    ASSERT_EQ(m_pManager->Load(), RESULT_OK);
    EXPECT_EQ(m_pManager->Unload(), RESULT_OK);
    ASSERT_EQ(m_pManager->m_vWritten.size(), 1u);
    // Entry 300 of the display's own ramp: 300 * 7 = 2100.
    EXPECT_EQ(m_pManager->m_vWritten[0][300], 2100);
}

TEST_F(BrightnessTest, FocusReappliesTheBrightnessAndLosingItRestoresTheSavedRamp)
{
    ASSERT_EQ(m_pManager->Load(), RESULT_OK);
    m_pManager->SetBrightness(200);
    // Drops the write made by SetBrightness, so the indexes below count only the focus messages.
    m_pManager->m_vWritten.clear();

    Send(WM_KILLFOCUS);
    ASSERT_EQ(m_pManager->m_vWritten.size(), 1u);
    EXPECT_EQ(m_pManager->m_vWritten[0][1], 7); // the display's own ramp
    Send(WM_SETFOCUS);
    ASSERT_EQ(m_pManager->m_vWritten.size(), 2u);
    // 100 * 328 again: restoring the display's ramp did not disturb the stored brightness of 200.
    EXPECT_EQ(m_pManager->m_vWritten[1][100], 32800);
    EXPECT_EQ(m_pManager->m_wBrightness, 200);
}

TEST(BrightnessLayer, WindowRampRoundTripsWhereTheDisplayHasOne)
{
    WORD aw[768] = {};
    EXPECT_FALSE(GetDeviceGammaRamp(nullptr, aw));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"BrightnessLayerTest";
    RegisterClassExW(&wc);
    HWND hWnd =
        CreateWindowExW(0, wc.lpszClassName, u"gamma", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, wc.hInstance, nullptr);
    if (!hWnd)
        CANNOT_RUN_TEST(NoDisplayReason());
    HDC hScreen = GetDC(nullptr);
    EXPECT_FALSE(SetDeviceGammaRamp(hScreen, nullptr));
    // Where the display takes a ramp, the one written reads back unchanged.
    if (GetDeviceGammaRamp(hScreen, aw))
    {
        WORD awMine[768];
        CBrightnessManager::BuildRamp(60, awMine);
        // A display may let its ramp be read and still refuse a new one; then there is nothing to
        // compare.
        if (SetDeviceGammaRamp(hScreen, awMine))
        {
            WORD awAgain[768] = {};
            EXPECT_TRUE(GetDeviceGammaRamp(hScreen, awAgain));
            EXPECT_EQ(std::vector<WORD>(awAgain, awAgain + 768), std::vector<WORD>(awMine, awMine + 768));
            // The ramp affects the whole screen, so the one read first is put back. The checks
            // above do not stop the test on failure, so this line is still reached.
            SetDeviceGammaRamp(hScreen, aw);
        }
    }
    ReleaseDC(nullptr, hScreen);
    DestroyWindow(hWnd);
}
} // namespace
