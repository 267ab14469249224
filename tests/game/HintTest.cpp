// The hint, the stars and the borders over the memory renderer: the timer's charge on the virtual clock, the
// clicks that spend a hint, the hint animation, the count text and the saved state; the sound-index files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HudFixture.h"
#include "engine/core/DataHeader.h"
#include "engine/core/TimerFactor.h"
#include "engine/render/3DCallbackContainer.h"
#include "engine/render/3DObject.h"
#include "game/hud/Borders.h"
#include "game/hud/Hint.h"
#include "game/hud/Stars.h"
#include "platform/win32/Seams.h"
#include "support/BufferStream.h"
#include "support/VirtualClock.h"

namespace hud
{
namespace
{
// Drives one CHint frame by frame over HudTest's world and checks its fields, its matrices and
// what the test level is told. The hint takes its numbers from the settings text during Load, so a
// test that changes the text calls LoadHint again. Charge and the fields of p and m_pData set the
// state; Recharge, Update, OnTimerClick and StartHint then move it on. Frame time is counted in
// units of a thirtieth of a second, and each call advances by the frame time set at that moment.
// The last tests cover the sound-index files, the stars and the borders without this fixture.
class HintTest : public HudTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only returns from that function; the wrapper
        // also stops this one, so no hint is loaded into a half-made world.
        ASSERT_NO_FATAL_FAILURE(HudTest::SetUp());
        LoadHint();
    }
    void TearDown() override
    {
        // The pointer is still null when SetUp stopped early. The hint is unloaded and destroyed
        // before the base class takes its turn, because it was made from the shared infos p.
        if (m_pHint)
            m_pHint->Unload();
        m_pHint.reset();
        HudTest::TearDown();
    }
    void LoadHint()
    {
        // The former hint is unloaded before the new one takes its place, so a test may call this
        // as often as it likes. Hints, charge and the enabled flag start afresh each time.
        if (m_pHint)
            m_pHint->Unload();
        m_pHint = std::make_unique<CHint>(p);
        ASSERT_EQ(m_pHint->Load(), RESULT_OK);
    }
    // A full timer with hints to spend.
    void Charge(WORD wHints)
    {
        m_pHint->AddHints(wHints);
        m_pHint->FillCharge();
    }
    // Returns a copy, so the comparison is by content and a later change of the count does not
    // alter a string already taken.
    std::u16string CountText() const { return static_cast<const char16_t*>(m_pHint->m_pCountText->m_pData); }

    std::unique_ptr<CHint> m_pHint;
};

TEST_F(HintTest, HintCountsFromTheSettings)
{
    // The least count for a star is held to one below the maximum: 7 with a maximum of 5 gives 4,
    // while 2 stays 2. Left out, it also becomes the maximum less one, 8 or 4. The start count is
    // not cut to the maximum: it stays 9 beside a maximum of 5.
    const struct
    {
        const char* pszSettings;
        WORD wMax, wMinStar, wStart;
    } cases[] = {
        {"[HINT]\r\n", 9, 8, 9},
        {"[HINT]\r\nHINT_MAX_COUNT = 5\r\nHINT_MIN_STAR = 7\r\n", 5, 4, 9},
        {"[HINT]\r\nHINT_MAX_COUNT = 5\r\n", 5, 4, 9},
        {"[HINT]\r\nHINT_MAX_COUNT = 5\r\nHINT_MIN_STAR = 2\r\nHINT_START_COUNT = 3\r\n", 5, 2, 3},
    };
    for (const auto& c : cases)
    {
        SetSettingsText(c.pszSettings);
        LoadHint();
        EXPECT_EQ(m_pHint->m_wMaxHints, c.wMax) << c.pszSettings;
        EXPECT_EQ(m_pHint->m_wMinStarHints, c.wMinStar) << c.pszSettings;
        EXPECT_EQ(m_pHint->m_wStartHints, c.wStart) << c.pszSettings;
    }
    // The last case names no charge time, so this is the built-in one: 10 seconds of 30 units
    // each. The half width is half of TIMER_WIDTH, 64, in the game text.
    EXPECT_FLOAT_EQ(m_pHint->m_fChargeFrames, 300.0f);
    EXPECT_FLOAT_EQ(m_pHint->m_fTimerHalfWidth, 32.0f);
    // Cell 15 of the 4 x 4 sheet is the disabled look.
    vec2 uv;
    // With four vertices to a cell, vertex 60 is the first of cell 15, which lies in column 3 and
    // row 3, so both coordinates are 3/4.
    m_pHint->m_pTimerObject->GetVertexUV(&uv, 60);
    EXPECT_FLOAT_EQ(uv.x, 0.75f);
    EXPECT_FLOAT_EQ(uv.y, 0.75f);
    EXPECT_EQ(m_pHint->m_pCountText->m_wValue, 0x103);
}

TEST_F(HintTest, TimerChargesOnTheVirtualClock)
{
    // The scope comes before the timer, so that Init already takes its first reading from the
    // virtual clock.
    CVirtualClockScope clock;
    CTimerFactor timer(p);
    ASSERT_EQ(timer.Init(), RESULT_OK);
    m_pHint->AddHints(2);
    // Each frame is a tenth of a second: 3 frame units.
    auto frames = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The clock moves first, Tick turns the difference into the frame time, and Recharge
            // uses it. In another order a step would be charged with the length of the frame
            // before.
            LayerAdvanceVirtualClock(100000);
            timer.Tick();
            m_pHint->Recharge();
        }
    };
    // 50 frames of 3 units make 150 of the 300, and half a charge shows frame 7 of the 14 that
    // lead to the full look.
    frames(50);
    EXPECT_FLOAT_EQ(m_pHint->m_fCharge, 150.0f);
    EXPECT_EQ(m_pHint->m_byTimerFrame, 7);
    frames(50);
    EXPECT_EQ(m_pHint->m_byTimerFrame, 14);
    EXPECT_EQ(m_pLevel->m_iCharged, 0); // full, not past it
    frames(2);
    EXPECT_FLOAT_EQ(m_pHint->m_fCharge, 300.0f);
    EXPECT_EQ(m_pLevel->m_iCharged, 2); // told at every step while full
    // A frame of no length charges nothing and tells nothing.
    timer.Tick();
    m_pHint->Recharge();
    EXPECT_EQ(p->m_dTimeFactor, 0.0);
    EXPECT_EQ(m_pLevel->m_iCharged, 2);
}

TEST_F(HintTest, NoChargeTimeFillsAtOnce)
{
    // With a charge time of zero the share of the charge cannot be had by a plain division. The
    // timer must show full after the first step, even one of no length, and the level is told only
    // at a later step that has a length.
    SetSettingsText("[HINT]\r\nTIMER_CHARGE_SECONDS = 0\r\n");
    LoadHint();
    m_pHint->AddHints(1);
    SetFrameTime(0.0);
    m_pHint->Recharge();
    EXPECT_EQ(m_pHint->m_byTimerFrame, 14);
    EXPECT_EQ(m_pLevel->m_iCharged, 0);
    SetFrameTime(1.0);
    m_pHint->Recharge();
    EXPECT_EQ(m_pHint->m_byTimerFrame, 14);
    EXPECT_EQ(m_pLevel->m_iCharged, 1);
    EXPECT_TRUE(std::isfinite(m_pHint->m_fCharge));
}

TEST_F(HintTest, TimerClickSpendsAHint)
{
    // The centre of the timer and half its width, from TIMER_POS_X, TIMER_POS_Y and TIMER_WIDTH in
    // the game text. A point at x + 32 already counts as outside.
    const float x = 30.0f, y = 738.0f, h = 32.0f;
    const struct
    {
        float fPressX, fPressY, fX, fY;
        BYTE bDeveloper, bFull;
        WORD wHints;
        HRESULT hr;
        WORD wHintsAfter;
    } cases[] = {
        {x, y, x + 10, y - 10, 0, 1, 2, RESULT_OK, 1}, {x + 40, y, x, y, 0, 1, 2, RESULT_FAILED, 2}, // pressed outside
        {x, y, x, y + 40, 0, 1, 2, RESULT_FAILED, 2},                                                // released outside
        {x, y, x + h, y, 0, 1, 2, RESULT_FAILED, 2}, // on the square's edge
        {x, y, x, y, 0, 0, 2, RESULT_FAILED, 2},     // not charged
        {x, y, x, y, 1, 0, 2, RESULT_OK, 1},         // developer mode: at any charge
        {x, y, x, y, 1, 0, 0, RESULT_OK, 0},         // developer mode without hints: nothing counted
        {x, y, x, y, 0, 1, 0, RESULT_FAILED, 0},     // no hint left
    };
    for (const auto& c : cases)
    {
        // Each case starts from a new hint with no hints left, no charge and frame 0, so nothing
        // carries over from a click that succeeded before.
        LoadHint();
        m_pHint->AddHints(c.wHints);
        if (c.bFull)
        {
            m_pHint->m_fCharge = m_pHint->m_fChargeFrames;
            m_pHint->m_byTimerFrame = HINT_FRAME_FULL;
        }
        // Developer mode lives in the world's game data and outlasts LoadHint, so each case sets
        // it, also to 0.
        m_pData->m_bDeveloperMode = c.bDeveloper;
        p->m_fMousePressX = c.fPressX;
        p->m_fMousePressY = c.fPressY;
        p->m_fMouseX = c.fX;
        p->m_fMouseY = c.fY;
        EXPECT_EQ(m_pHint->OnTimerClick(), c.hr) << c.fPressX << " " << c.fX << " " << c.fY;
        EXPECT_EQ(m_pHint->m_wHintsLeft, c.wHintsAfter);
        // A click that succeeds empties the timer, even in developer mode with no hints to count
        // down.
        if (c.hr == RESULT_OK)
        {
            EXPECT_EQ(m_pHint->m_byTimerFrame, 0);
            EXPECT_EQ(m_pHint->m_fCharge, 0.0f);
        }
    }
}

TEST_F(HintTest, LastHintSpentStopsTheTimerUntilHintsAreAdded)
{
    Charge(1);
    p->m_fMousePressX = p->m_fMouseX = 30.0f;
    p->m_fMousePressY = p->m_fMouseY = 738.0f;
    ASSERT_EQ(m_pHint->OnTimerClick(), RESULT_OK);
    EXPECT_EQ(CountText(), u"0");
    // Frame time is 1 here, so ten steps would bring the charge to 10 if the timer still ran
    // without hints.
    for (int i = 0; i < 10; ++i)
        m_pHint->Recharge();
    EXPECT_EQ(m_pHint->m_byTimerFrame, 0);
    EXPECT_EQ(m_pHint->m_fCharge, 0.0f);
    // 8 and 3 make 11, which is cut to the maximum of 9. One step of length 1 then charges by
    // exactly 1.
    m_pHint->AddHints(8);
    m_pHint->AddHints(3);
    EXPECT_EQ(m_pHint->m_wHintsLeft, 9); // at most the maximum
    EXPECT_EQ(CountText(), u"9");
    m_pHint->Recharge();
    EXPECT_EQ(m_pHint->m_fCharge, 1.0f);
}

TEST_F(HintTest, TimerDrawsItsFrameAtTheCornerOrCentred)
{
    m_pHint->AddHints(1);
    // One long step of 150 units reaches half the charge, hence frame 7, without a loop.
    SetFrameTime(150.0);
    m_pHint->Recharge();
    const struct
    {
        // A height of 0 means the timer's own corner at (30, 738). Another height puts it in the
        // middle of the 1024-wide screen, at x 512. The disabled look is cell 15 whatever the
        // charge.
        BYTE bEnabled;
        float fY;
        int iFirstIndex;
        float fX, fAtY;
    } cases[] = {{1, 0.0f, 4 * 7, 30.0f, 738.0f}, {0, 0.0f, 4 * 15, 30.0f, 738.0f}, {1, 100.0f, 4 * 7, 512.0f, 100.0f}};
    for (const auto& c : cases)
    {
        m_pHint->SetEnabled(c.bEnabled);
        // Emptied before each drawing, so that the index found belongs to this call; with nothing
        // submitted the helper gives -1 and the case fails.
        E()->m_vLog.clear();
        m_pHint->RenderTimer(c.fY);
        EXPECT_EQ(LastSubmittedFirstIndex(), c.iFirstIndex);
        const float* m = m_pHint->m_pTimerObject->GetMatrix();
        EXPECT_FLOAT_EQ(m[12], c.fX);
        EXPECT_FLOAT_EQ(m[13], c.fAtY);
        EXPECT_FLOAT_EQ(m_pHint->m_pCountText->m_vWorldPosition.x, c.fX);
    }
    // The disabled timer does not charge.
    m_pHint->SetEnabled(0);
    const float fCharge = m_pHint->m_fCharge;
    m_pHint->Recharge();
    EXPECT_EQ(m_pHint->m_fCharge, fCharge);
}

TEST_F(HintTest, HintFadesInShowsAndFadesOutWhileTurning)
{
    Charge(1);
    const vec3 at = {100.0f, 200.0f, 0.0f};
    // The look scales the two offsets given to StartHint: 100 + 10 * 0.5 = 105 across and 200 + 20
    // * -1 = 180 down.
    m_pData->m_vLook = {0.5f, -1.0f, 0.0f};
    m_pHint->StartHint(&at, 10.0f, 20.0f, 0);
    EXPECT_EQ(m_pHint->m_fCharge, 0.0f);
    EXPECT_EQ(m_pHint->m_iHintState, HINT_FADING_IN);
    EXPECT_FLOAT_EQ(m_pHint->m_fHintProgress, 0.075f); // placed at once by one step
    // The progress is also the opacity: 0.075 * 255 = 19.1, cut to 19.
    EXPECT_EQ(m_pHint->m_pHintObject->m_dwColor >> 24, 19u);
    const float* m = m_pHint->m_pHintObject->GetMatrix();
    EXPECT_FLOAT_EQ(m[12], 105.0f);
    EXPECT_FLOAT_EQ(m[13], 180.0f);
    // Counting starts at 1 because StartHint has already taken a step. 13 steps reach 0.975 and
    // the 14th passes 1, where the opacity is held at 255. The bound of 1000 ends the loop if the
    // state never changes.
    int n = 1;
    for (; m_pHint->m_iHintState == HINT_FADING_IN && n < 1000; ++n)
        m_pHint->Update();
    EXPECT_EQ(n, 14);
    EXPECT_EQ(m_pHint->m_pHintObject->m_dwColor >> 24, 255u);
    for (n = 0; m_pHint->m_iHintState == HINT_SHOWN && n < 1000; ++n)
        m_pHint->Update();
    // 1 / 0.01 gives 100 steps; one either way is allowed for the rounding of the summed floats.
    EXPECT_NEAR(n, 100, 1);
    for (n = 0; m_pHint->m_iHintState == HINT_FADING_OUT && n < 1000; ++n)
        m_pHint->Update();
    EXPECT_NEAR(n, 14, 1);
    EXPECT_EQ(m_pHint->m_iHintState, HINT_IDLE);
    EXPECT_GE(m_pHint->m_fHintAngle, 0.0f);
    EXPECT_LT(m_pHint->m_fHintAngle, 6.2831855f);

    // Stopping depends on the state: an idle hint stays idle, one fading in turns to fading out,
    // and one already fading out keeps its progress instead of starting the fade again. ResetHint
    // goes to idle at once, without a fade.
    m_pHint->StopHint();
    EXPECT_EQ(m_pHint->m_iHintState, HINT_IDLE);
    m_pHint->StartHint(&at, 0.0f, 0.0f, 1);
    m_pHint->StopHint();
    EXPECT_EQ(m_pHint->m_iHintState, HINT_FADING_OUT);
    m_pHint->Update();
    const float fProgress = m_pHint->m_fHintProgress;
    m_pHint->StopHint();
    EXPECT_EQ(m_pHint->m_fHintProgress, fProgress);
    EXPECT_EQ(m_pHint->ResetHint(), RESULT_OK);
    EXPECT_EQ(m_pHint->m_iHintState, HINT_IDLE);

    // A frame of any length keeps the angle within a turn.
    m_pHint->StartHint(&at, 0.0f, 0.0f, 0);
    SetFrameTime(1.0e7);
    m_pHint->Update();
    EXPECT_GE(m_pHint->m_fHintAngle, 0.0f);
    EXPECT_LT(m_pHint->m_fHintAngle, 6.2831855f);
}

TEST_F(HintTest, ASceneHintFollowsTheCameraAndAHintOnTopStaysOnItsScreenPlace)
{
    // The camera at (100, 50) zoomed twice; the fitting zoom 0.5 beside a 60-unit menubar.
    auto Scaled = [](float* m, float fScale, float fX, float fY)
    {
        // A uniform scale with a translation; elements 12 and 13 hold the place, as in the
        // matrices read back below.
        std::fill(m, m + 16, 0.0f);
        m[0] = m[5] = m[10] = fScale;
        m[15] = 1.0f;
        m[12] = fX;
        m[13] = fY;
    };
    Scaled(m_pData->m_matScene, 2.0f, 100.0f, 50.0f);
    Scaled(m_pData->m_matScreen, 0.5f, 60.0f, 0.0f);
    const struct
    {
        // The scene case runs through the camera: 2 * 10 + 100 = 120 and 2 * 20 + 50 = 90. The
        // case on top keeps (300, 200) and takes only the scale 0.5, not the shift of 60.
        BYTE bOnTop;
        vec3 vAt;
        float fX, fY, fScale;
    } cases[] = {
        {0, {10.0f, 20.0f, 0.0f}, 120.0f, 90.0f, 2.0f},    // a scene place, where the camera shows it
        {1, {300.0f, 200.0f, 0.0f}, 300.0f, 200.0f, 0.5f}, // a place of the screen, at the fitting zoom's size
    };
    for (const auto& c : cases)
    {
        m_pHint->StartHint(&c.vAt, 0.0f, 0.0f, c.bOnTop);
        const float* m = m_pHint->m_pHintObject->GetMatrix();
        EXPECT_FLOAT_EQ(m[12], c.fX) << int(c.bOnTop);
        EXPECT_FLOAT_EQ(m[13], c.fY) << int(c.bOnTop);
        // The hint turns, so the scale is read as the length of the first axis, which a rotation
        // leaves alone.
        EXPECT_FLOAT_EQ(std::hypot(m[0], m[1]), c.fScale) << int(c.bOnTop);
    }
}

TEST_F(HintTest, SavedStateRoundTrip)
{
    const struct
    {
        // 0xFFFF is a mark and not a count: it is read back as 9. A count of 20 comes back as it
        // was, though the maximum is 9, since reading does not cut it.
        WORD wSaved;
        WORD wRead;
    } counts[] = {{0xFFFF, 9}, {20, 20}, {0, 0}};
    for (const auto& c : counts)
    {
        m_pHint->m_wHintsLeft = c.wSaved;
        m_pHint->m_fCharge = 120.0f;
        m_pHint->SetEnabled(0);
        fixtures::CBufferStream stream;
        ASSERT_EQ(m_pHint->WriteState(&stream), RESULT_OK);
        // One byte for the enabled flag, four for the charge and two for the count. A change of
        // this size breaks states already saved.
        EXPECT_EQ(stream.Bytes().size(), 7u);
        // A new hint is enabled and uncharged, so the values checked below can only have come from
        // the stream.
        LoadHint();
        ASSERT_EQ(m_pHint->ReadState(&stream), RESULT_OK);
        EXPECT_EQ(m_pHint->m_wHintsLeft, c.wRead);
        EXPECT_EQ(m_pHint->m_fCharge, 120.0f);
        EXPECT_EQ(m_pHint->m_bTimerEnabled, 0);
    }
    // Six bytes, one fewer than a whole state, so the read must report failure.
    fixtures::CBufferStream shortState({1, 0, 0, 0x80, 0x3F, 5});
    EXPECT_EQ(m_pHint->ReadState(&shortState), RESULT_FAILED);
    // A charge beyond the timer's is held to a full timer.
    fixtures::CBufferStream big({1, 0, 0, 0x80, 0x7F, 1, 0});
    ASSERT_EQ(m_pHint->ReadState(&big), RESULT_OK);
    EXPECT_EQ(m_pHint->m_fCharge, 300.0f);
}

TEST(HudSoundIndexFiles, RoundTrip)
{
    // Neither component is loaded: the index is read without textures or a world.
    SMemoryRenderer r;
    CHint hint(r.m_pSharedInfos);
    CStars stars(r.m_pSharedInfos);
    fixtures::CBufferStream hintFile, starsFile;
    ASSERT_EQ(CHint::WriteSoundIndexFile(&hintFile, "Brannoc", 0x00050007), RESULT_OK);
    ASSERT_EQ(CStars::WriteSoundIndexFile(&starsFile, "Brannoc", 0xFFFFFFFF), RESULT_OK);
    // The world reads the header when it opens the file; the components read what follows.
    ASSERT_TRUE(ReadDataHeader(&hintFile, DATA_HEADER_VERSION, "Brannoc"));
    ASSERT_TRUE(ReadDataHeader(&starsFile, DATA_HEADER_VERSION, "Brannoc"));
    ASSERT_EQ(hint.ReadSoundIndex(&hintFile), RESULT_OK);
    ASSERT_EQ(stars.ReadSoundIndex(&starsFile), RESULT_OK);
    // The hint keeps the low 16 bits of the number, so 0x00050007 becomes 7. The stars keep all 32
    // as a signed number, so 0xFFFFFFFF becomes -1.
    EXPECT_EQ(hint.m_wHintSoundIndex, 7);
    EXPECT_EQ(stars.m_iStarSoundIndex, -1);
    fixtures::CBufferStream shortFile({1, 2, 3});
    EXPECT_EQ(hint.ReadSoundIndex(&shortFile), RESULT_FAILED);
    // A failed read leaves the index that was there before.
    EXPECT_EQ(hint.m_wHintSoundIndex, 7);
    EXPECT_EQ(stars.ReadSoundIndex(&shortFile), RESULT_FAILED);
}

// Kept apart from HintTest so that no hint is loaded; the test makes and unloads its own
// components.
class StarsAndBordersTest : public HudTest
{
};

TEST_F(StarsAndBordersTest, StarQuadAndBorderBand)
{
    CStars stars(p);
    ASSERT_EQ(stars.Load(), RESULT_OK);
    // Half of STARS_WIDTH, 32, in the settings text. The radius is half the diagonal of the quad,
    // about 22.6, so the circle reaches its corners.
    EXPECT_FLOAT_EQ(stars.m_fStarHalfWidth, 16.0f);
    EXPECT_FLOAT_EQ(stars.m_fStarRadius, std::sqrt(2.0f * 16.0f * 16.0f));
    vec2 uv;
    stars.m_pStarObject->GetVertexUV(&uv, 0);
    EXPECT_FLOAT_EQ(uv.y, 0.5f); // the lower left quarter
    // Without an audio engine the star sound is silent, and nothing is made ready.
    stars.m_iStarSoundIndex = 3;
    stars.LoadSound();
    stars.PlayStarSound();
    stars.Unload();

    CBorders borders(p);
    ASSERT_EQ(borders.Load(), RESULT_OK);
    const struct
    {
        // The outer edge lies a quarter of the screen beyond each side: 1024 / 4 = 256 and 768 / 4
        // = 192. The odd vertices checked are outer ones, and vertex 9 repeats vertex 1 to close
        // the band.
        DWORD dwVertex;
        float x, y;
    } corners[] = {{1, -256.0f, -192.0f}, {3, 1280.0f, -192.0f}, {5, 1280.0f, 960.0f}, {9, -256.0f, -192.0f}};
    for (const auto& c : corners)
    {
        vec3 v;
        borders.m_pBorderObject->GetVertexPosition(&v, c.dwVertex);
        EXPECT_FLOAT_EQ(v.x, c.x) << c.dwVertex;
        EXPECT_FLOAT_EQ(v.y, c.y) << c.dwVertex;
    }
    EXPECT_EQ(borders.m_pBorderObject->GetVertexColor(4), 0xFF000000u);
    // The border takes over the scene matrix in Update, so it moves with the camera.
    m_pData->m_matScene[12] = 40.0f;
    borders.Update();
    EXPECT_FLOAT_EQ(borders.m_pBorderObject->GetMatrix()[12], 40.0f);
    borders.Unload();
}
} // namespace
} // namespace hud
