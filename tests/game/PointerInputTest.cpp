// The road of a click, the miss penalty, pinch and wheel zoom, orientation and tilt, links, the developer keys
// and the use of an object on a use-zone tooltip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/ManagedWorld.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "game/PlayFixture.h"
#include "game/ScreenState.h"
#include "game/hud/Hint.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/User.h"
#include "support/MemoryEngine.h"

using play_test::CPlayWorld;
using play_test::CRecordingInertia;

namespace
{
// Menus that only record which page was asked for and count the closings, so a test can tell that
// the world reached them without any page being built.
class CPageMenus : public CMenus
{
public:
    using CMenus::CMenus;
    HRESULT ShowPage(INT iPage) override
    {
        m_vPages.push_back(iPage);
        return 0;
    }
    INT OnClose() override
    {
        ++m_nCloses;
        return 0;
    }
    std::vector<INT> m_vPages;
    int m_nCloses = 0;
};

// A tooltip whose two click operations answer as told and record that they were asked.
class CAnsweringTooltip : public CTooltipUseZone
{
public:
    // The log is borrowed, not owned: each test declares it before its tooltips, so it is
    // destroyed after them. Several tooltips may share one log, which is how the order between
    // them becomes visible.
    CAnsweringTooltip(SSharedInfos* pInfos, WORD wIndex, std::vector<std::string>* pLog)
        : CTooltipUseZone(pInfos, wIndex), m_pLog(pLog)
    {
        // UseObjectOnZone goes by this type: the same tooltip with ELEMENT_TYPE_TOOLTIP_ZONE is
        // refused.
        m_dwType = ELEMENT_TYPE_TOOLTIP_USE_ZONE;
    }
    HRESULT OnClickClosed(FLOAT, FLOAT) override
    {
        // The index is part of the entry, so "closed 1" tells which tooltip was asked as well as
        // which operation.
        m_pLog->push_back("closed " + std::to_string(m_wIndex));
        return m_hrClosed;
    }
    HRESULT OnClick(FLOAT, FLOAT) override
    {
        m_pLog->push_back("open " + std::to_string(m_wIndex));
        return m_hrOpen;
    }
    HRESULT OnUseZone(DWORD dwZone, DWORD dwLink, DWORD dwLevel, DWORD dwObject, INT iKey) override
    {
        // The entry keeps the order of the parameters: "use 2 1 0 1 1" is zone 2, link 1, level 0,
        // object 1, key 1.
        m_pLog->push_back("use " + std::to_string(dwZone) + " " + std::to_string(dwLink) + " " +
                          std::to_string(dwLevel) + " " + std::to_string(dwObject) + " " + std::to_string(iKey));
        return 0;
    }

    std::vector<std::string>* m_pLog;
    // Both fail unless a test says otherwise, so a click passes the tooltip by and both operations
    // get asked. Setting one to 0 makes the tooltip take the click at that point.
    HRESULT m_hrClosed = RESULT_FAILED, m_hrOpen = RESULT_FAILED;
};

// Holds a play world set up for pointer input: a recording inertia in the game's inertia slot, a
// penalty after three misses, and helpers that send clicks and keys through the world's own
// handlers.
class PointerInputTest : public ::testing::Test
{
protected:
    PointerInputTest()
    {
        // The returned pointer is kept only to read the recorded calls; the fixture never deletes
        // it.
        m_pInertia = m_world.Own(&m_world.m_pGameInertia, new CRecordingInertia(m_world.Infos()));
        SGameData* pData = m_world.Data();
        // Times are given in seconds here but run in frames, 30 to a second: the window of 1
        // second is 30 on the miss timer, and the penalty of 2 seconds is 60 on the penalty timer.
        pData->m_fAbuseWindowSeconds = 1.0f;
        pData->m_fAbuseSecondsShowed = 2.0f;
        pData->m_byAbuseOverClick = 3;
        // The timer starts at the end of the window, so the first miss of a test opens a new
        // window instead of adding to an earlier one.
        m_world.m_fMissTimer = 30.0f;
        m_world.m_level.m_iMode = 1;
    }
    ~PointerInputTest() override
    {
        // The array comes from calloc in UseTooltips, and the tooltips it points to were locals of
        // the test body, gone by now. Pointer and count are cleared here because the world is
        // destroyed right after this body and must not find them.
        std::free(m_world.m_ppTooltips);
        m_world.m_ppTooltips = nullptr;
        m_world.m_dwTooltipCount = 0;
    }

    // A press and a release (the left button held in between).
    void Click(FLOAT fX, FLOAT fY, FLOAT fToX, FLOAT fToY)
    {
        m_world.OnPointerDown(fX, fY, 0);
        // OnPointerDown does not set this flag itself: in the drag test a move after a bare press
        // does nothing. The helper therefore sets it between press and release and clears it
        // afterwards.
        m_world.Infos()->m_bMouseDown[0] = 1;
        m_world.OnPointerUp(fToX, fToY, 0);
        m_world.Infos()->m_bMouseDown[0] = 0;
    }
    // Replaces the world's tooltip array with one naming the given tooltips. Only the array is
    // allocated; the tooltips stay the caller's and must live as long as the world is asked to use
    // them.
    void UseTooltips(std::vector<CTooltip*> tooltips)
    {
        std::free(m_world.m_ppTooltips);
        m_world.m_ppTooltips = static_cast<CTooltip**>(std::calloc(tooltips.size(), sizeof(CTooltip*)));
        for (size_t i = 0; i < tooltips.size(); ++i)
            m_world.m_ppTooltips[i] = tooltips[i];
        m_world.m_dwTooltipCount = static_cast<DWORD>(tooltips.size());
    }
    void Key(UINT uKey)
    {
        // The key goes in as a window message, so the test covers the world's dispatch of
        // WM_KEYDOWN as well as the action behind the key.
        const SWorldMessage message = {nullptr, WM_KEYDOWN, uKey, 0};
        m_world.OnMessage(&message);
    }

    CPlayWorld m_world;
    CRecordingInertia* m_pInertia = nullptr;
};
} // namespace

TEST_F(PointerInputTest, ReleaseClicksBelowThreePixelsAndEndsTheDragAboveThem)
{
    struct SCase
    {
        bool bCanZoom;
        FLOAT fDistance;
        size_t nClicks;
        bool bDragEnds;
    } cases[] = {
        {true, 2.99f, 1, false},
        {true, 3.0f, 0, false}, // neither a click nor the end of the drag
        {true, 3.01f, 0, true},
        {false, 3.01f, 1, false}, // a scene that cannot zoom takes every release as a click
    };
    for (const SCase& c : cases)
    {
        m_world.m_level.a.bCanZoom = c.bCanZoom;
        m_world.m_level.m_vClicks.clear();
        m_pInertia->m_vCalls.clear();
        // Only x moves, so the distance is c.fDistance itself. 103 - 100 is exactly 3 in floating
        // point, so the middle row really sits on the limit, where both the click's and the drag's
        // comparison must be strict.
        Click(100.0f, 100.0f, 100.0f + c.fDistance, 100.0f);
        EXPECT_EQ(c.nClicks, m_world.m_level.m_vClicks.size()) << c.bCanZoom << " " << c.fDistance;
        // The press reaches the inertia in every row, even when the release turns out to be a
        // click; only a drag that ends adds "release".
        const std::vector<std::string> expected =
            c.bDragEnds ? std::vector<std::string>{"press", "release"} : std::vector<std::string>{"press"};
        EXPECT_EQ(expected, m_pInertia->m_vCalls) << c.bCanZoom << " " << c.fDistance;
    }
    EXPECT_EQ(0, m_world.m_bPointerHeld);
    EXPECT_FLOAT_EQ(1.0f, m_world.m_fOverscroll);

    // A stage that takes its drags gets the release itself.
    m_world.m_level.a.bCanZoom = true;
    m_world.m_level.a.bHandlesDrag = true;
    Click(100.0f, 100.0f, 150.0f, 100.0f);
    // The list is not cleared after the loop, so a count of 1 also shows that none of the four
    // releases above was handed to the level's OnPointerUp.
    EXPECT_EQ(1u, m_world.m_level.m_vReleases.size());
}

TEST_F(PointerInputTest, MissesInsideTheWindowStartThePenalty)
{
    struct SStep
    {
        FLOAT fFrames; // the miss timer runs this long before the click
        INT iMode;
        bool bHit;
    };
    // The expected values are those after the last step. In the first row the first miss leaves
    // count 1 and timer 0; the second, at 10, makes it 2; the third, at 20, makes it 3 and starts
    // the penalty. The timer ends at 20 because a miss inside the window does not restart it. A
    // hit sets the count back to 1 and the timer to 30, so the second row ends with 2 misses at 5.
    struct SCase
    {
        const char* pszName;
        std::vector<SStep> steps;
        BYTE byCount;
        FLOAT fMissTimer;
        bool bPenalty;
    } cases[] = {
        {"three misses within a second", {{0, 1, false}, {10, 1, false}, {10, 1, false}}, 3, 20.0f, true},
        {"a hit in between",
         {{0, 1, false}, {5, 1, false}, {5, 1, true}, {5, 1, false}, {5, 1, false}},
         2,
         5.0f,
         false},
        {"the second miss after the window", {{0, 1, false}, {31, 1, false}, {5, 1, false}}, 2, 5.0f, false},
        {"arrow misses restart the window", {{0, 6, false}, {1, 6, false}, {1, 6, false}}, 1, 0.0f, false},
        {"arrow misses then scene misses", {{0, 6, false}, {1, 1, false}, {1, 1, false}}, 3, 2.0f, true},
        {"quiz misses count as hits", {{0, 7, false}, {1, 7, false}, {1, 7, false}}, 1, 30.0f, false},
    };
    for (const SCase& c : cases)
    {
        // A count of 1 with the timer at 30 is the same state a hit leaves.
        m_world.m_byMissCount = 1;
        m_world.m_fMissTimer = 30.0f;
        m_world.m_fPenaltyTimer = 0.0f;
        // This must be cleared between rows: with a penalty still pending, the next row's clicks
        // would not reach the level.
        m_world.m_iPendingScreenState = eScreenNone;
        for (const SStep& step : c.steps)
        {
            // No frame runs in this test, so the timer is advanced by hand. It stops at the
            // window's end: 31 frames after a miss give 30, and the next miss opens a new window.
            m_world.m_fMissTimer = std::min(m_world.m_fMissTimer + step.fFrames, 30.0f);
            m_world.m_level.m_iMode = step.iMode;
            m_world.m_level.a.hrClick = step.bHit ? 0 : RESULT_FAILED;
            // Press and release at the same point have distance 0, which keeps every step a click
            // and never a drag.
            Click(200.0f, 200.0f, 200.0f, 200.0f);
        }
        EXPECT_EQ(c.byCount, m_world.m_byMissCount) << c.pszName;
        EXPECT_FLOAT_EQ(c.fMissTimer, m_world.m_fMissTimer) << c.pszName;
        EXPECT_EQ(c.bPenalty ? eScreenAbuse : eScreenNone, m_world.m_iPendingScreenState) << c.pszName;
        // 60 is the penalty of 2 seconds at 30 frames a second.
        EXPECT_FLOAT_EQ(c.bPenalty ? 60.0f : 0.0f, m_world.m_fPenaltyTimer) << c.pszName;
    }
}

TEST_F(PointerInputTest, PenaltyAndLevelsThatIgnoreMissesKeepTheCount)
{
    m_world.m_level.a.hrClick = RESULT_FAILED;
    m_world.m_level.a.bIgnoresMisses = true;
    // Four failing clicks with no time between them are more than the three that start a penalty,
    // so the count stays at 1 only because the level ignores its misses.
    for (int i = 0; i < 4; ++i)
        Click(200.0f, 200.0f, 200.0f, 200.0f);
    EXPECT_EQ(1, m_world.m_byMissCount);
    EXPECT_EQ(eScreenNone, m_world.m_iPendingScreenState);

    // While the penalty is pending and then shown, releases reach no level.
    m_world.m_level.a.bIgnoresMisses = false;
    for (int i = 0; i < 3; ++i)
        Click(200.0f, 200.0f, 200.0f, 200.0f);
    // The rest of the test means nothing unless the penalty is really on its way, hence the
    // assertion that stops it.
    ASSERT_EQ(eScreenAbuse, m_world.m_iPendingScreenState);
    const size_t nClicks = m_world.m_level.m_vClicks.size();
    Click(200.0f, 200.0f, 200.0f, 200.0f);
    // The click before this line meets the penalty as a pending state, the one after it as the
    // current state; both must be held back.
    m_world.ApplyPendingState();
    Click(200.0f, 200.0f, 200.0f, 200.0f);
    EXPECT_EQ(nClicks, m_world.m_level.m_vClicks.size());
}

TEST_F(PointerInputTest, PinchZoomsFromItsSecondEventAboutTheMidpoint)
{
    // A ratio of 2 gives the camera room to zoom; at 1 the zoom is fixed.
    m_world.m_level.a.fZoomRatio = 2.0f;
    // The first event has nothing to compare with: it stores the distance, 200 - 100 = 100, and
    // puts the mouse at the midpoint, x = 150, without a zoom step.
    m_world.OnPinch(100.0f, 100.0f, 200.0f, 100.0f);
    EXPECT_EQ(0.0f, m_world.m_fZoomStep);
    EXPECT_FLOAT_EQ(100.0f, m_world.m_fPinchDistance);
    EXPECT_FLOAT_EQ(150.0f, m_world.Infos()->m_fMouseX);

    // The fingers are now 230 - 90 = 140 apart against the stored 100, which gives a step of 0.2,
    // and the midpoint moves to (90 + 230) / 2 = 160.
    m_world.OnPinch(90.0f, 100.0f, 230.0f, 100.0f);
    EXPECT_FLOAT_EQ(0.2f, m_world.m_fZoomStep);
    EXPECT_FLOAT_EQ(160.0f, m_world.Infos()->m_fMouseX);
    EXPECT_FLOAT_EQ(100.0f, m_world.Infos()->m_fMouseY);

    // A release ends the pinch: the next one starts by recording its distance again.
    m_world.m_fZoomStep = 0.0f;
    m_world.OnPointerUp(0.0f, 0.0f, 0);
    // Had the release kept the old distance, 50 against 140 would give a step other than 0.
    m_world.OnPinch(0.0f, 0.0f, 50.0f, 0.0f);
    EXPECT_EQ(0.0f, m_world.m_fZoomStep);
}

TEST_F(PointerInputTest, WheelZoomsOnlyInTheGameScreens)
{
    m_world.m_level.a.fZoomRatio = 2.0f;
    struct SCase
    {
        INT iState, iPending;
        FLOAT fRatio;
        bool bZooms;
    } cases[] = {
        {eScreenPlay, eScreenNone, 2.0f, true},        {eScreenLanguage, eScreenNone, 2.0f, true},
        {eScreenMainMenu, eScreenNone, 2.0f, false},   {eScreenAbuse, eScreenNone, 2.0f, false},
        {eScreenPlay, eScreenInGameText, 2.0f, false}, {eScreenPlay, eScreenNone, 1.0f, false}, // the zoom is fixed
    };
    for (const SCase& c : cases)
    {
        m_world.m_iScreenState = c.iState;
        m_world.m_iPendingScreenState = c.iPending;
        m_world.m_level.a.fZoomRatio = c.fRatio;
        m_world.m_fZoomStep = 0.0f;
        m_world.m_bZoomToggle = 0;
        // Set before each row so that the test can see OnZoom stop a running camera animation.
        m_world.m_bCameraAnimating = 1;
        m_world.OnZoom(-0.05f);
        EXPECT_EQ(c.bZooms ? -0.05f : 0.0f, m_world.m_fZoomStep) << c.iState << " " << c.iPending;
        // The animation depends on the current screen alone: in eScreenPlay it stops even in the
        // rows where a pending text or a fixed zoom keeps the step at 0, while on the language
        // screen it runs on although the step is taken.
        EXPECT_EQ(c.iState == eScreenPlay ? 0 : 1, m_world.m_bCameraAnimating) << c.iState;
        // The toggle asks for the states only, not for room to zoom.
        m_world.RequestZoomToggle();
        // The last row is the one with ratio 1: the wheel gave no step there, yet the toggle is
        // accepted.
        EXPECT_EQ(c.bZooms || c.fRatio == 1.0f ? 1 : 0, m_world.m_bZoomToggle) << c.iState << " " << c.iPending;
    }
}

TEST_F(PointerInputTest, DragPansTheCameraAndTheLookWhileTheButtonIsHeld)
{
    m_world.m_vCamera = {10.0f, 20.0f, 0.0f};
    m_world.OnPointerDown(100.0f, 100.0f, 0);
    m_world.OnPointerMove(150.0f, 120.0f, 0); // the button is not held: nothing
    EXPECT_FLOAT_EQ(10.0f, m_world.m_vCamera.x);
    m_world.Infos()->m_bMouseDown[0] = 1;
    // The ignored move did not become the new starting point: the distance still counts from the
    // press at (100, 100), so the camera goes from x 10 to 10 + 51.2 and from y 20 to 20 - 10.
    m_world.OnPointerMove(151.2f, 90.0f, 0);
    EXPECT_FLOAT_EQ(61.2f, m_world.m_vCamera.x);
    EXPECT_FLOAT_EQ(10.0f, m_world.m_vCamera.y);
    // The look moves by the drag's share of the background size times 5: 51.2 / 1024 * 5 = 0.25.
    EXPECT_NEAR(51.2f / 1024.0f * 5.0f, m_world.Data()->m_vLook.x, 1e-6f);
    EXPECT_NEAR(-10.0f / 768.0f * 5.0f, m_world.Data()->m_vLook.y, 1e-6f);
    m_world.m_level.a.bPanInverted = true;
    // The drag is 2000 - 151.2 = 1848.8. Inverted panning subtracts it from the camera but leaves
    // the look's direction alone: 0.25 plus about 9 is held at 1, not at -1.
    m_world.OnPointerMove(2000.0f, 90.0f, 0);
    EXPECT_FLOAT_EQ(61.2f - 1848.8f, m_world.m_vCamera.x);
    EXPECT_FLOAT_EQ(1.0f, m_world.Data()->m_vLook.x);
    // The move made without the button is missing from the list, so it did not reach the inertia
    // either.
    EXPECT_EQ((std::vector<std::string>{"press", "move", "move"}), m_pInertia->m_vCalls);
}

TEST_F(PointerInputTest, OrientationAcceptsOnlyTheStraightOnesAndDropsTheTiltReference)
{
    SMemoryRenderer renderer;
    m_world.m_p3DEngine = renderer.m_pEngine;
    C3DView* pView = renderer.m_pEngine->m_pView;
    ASSERT_NE(nullptr, pView);
    pView->m_iOrientation = 1;
    m_world.m_bTiltReference = 1;
    // Neither 3 nor 4 is accepted, and a refused value must also leave the tilt reference
    // standing, since the view has not turned.
    m_world.SetOrientation(3);
    m_world.SetOrientation(4);
    EXPECT_EQ(1, pView->m_iOrientation);
    EXPECT_EQ(1, m_world.m_bTiltReference);
    m_world.SetOrientation(2);
    EXPECT_EQ(2, pView->m_iOrientation);
    EXPECT_EQ(0, m_world.m_bTiltReference);
    // The renderer is a local and is destroyed before the fixture's world, which must not be left
    // pointing to its engine.
    m_world.m_p3DEngine = nullptr;
}

TEST_F(PointerInputTest, TiltMovesTheLookFromItsFirstSample)
{
    vec3& vLook = m_world.Data()->m_vLook;
    // The first sample only becomes the reference, so the look stays where it was however the
    // device is held.
    m_world.OnTilt(0.3f, 0.1f);
    EXPECT_EQ(1, m_world.m_bTiltReference);
    EXPECT_EQ(0.0f, vLook.x);
    // Against the reference (0.3, 0.1), the second value rises by 0.15 and moves the look's x to
    // -0.5; the first rises by 0.05 and moves its y to -0.35. Each axis of the look goes against
    // its tilt.
    m_world.OnTilt(0.35f, 0.25f);
    EXPECT_NEAR(-0.5f, vLook.x, 1e-6f);
    EXPECT_NEAR(-0.35f, vLook.y, 1e-5f);
    m_world.OnTilt(1.0f, -2.0f); // both held to their ranges
    EXPECT_FLOAT_EQ(1.0f, vLook.x);
    EXPECT_FLOAT_EQ(-1.0f, vLook.y);
    // The same sample in orientation 4 gives the same amounts with both signs turned. The look
    // held at its limits just before has no effect, so a sample sets the look rather than adding
    // to it.
    m_world.Infos()->m_iOrientation = 4;
    m_world.OnTilt(0.35f, 0.25f);
    EXPECT_NEAR(0.5f, vLook.x, 1e-6f);
    EXPECT_NEAR(0.35f, vLook.y, 1e-5f);
}

TEST_F(PointerInputTest, LinkIsStoredAndConfirmedAndAnEmptyOneOnlyForgetsIt)
{
    CPageMenus* pMenus = m_world.Own(&m_world.m_pMenus, new CPageMenus(m_world.Infos()));
    WCHAR* pszStored = m_world.Data()->m_szExitUrl;

    m_world.OpenUrlOnExit(u"https://example.org/a");
    EXPECT_EQ(std::u16string(u"https://example.org/a"), pszStored);
    EXPECT_EQ(std::vector<INT>{3}, pMenus->m_vPages);
    EXPECT_EQ(eScreenMainMenu, m_world.m_iPendingScreenState);

    // Cleared so that the empty link below would show if it asked for the main menu again.
    m_world.m_iPendingScreenState = eScreenNone;
    m_world.OpenUrlOnExit(u"");
    EXPECT_EQ(0, pszStored[0]);
    EXPECT_EQ(1u, pMenus->m_vPages.size());
    EXPECT_EQ(eScreenNone, m_world.m_iPendingScreenState);

    // A link longer than the field is cut to it.
    const std::u16string longLink = u"https://example.org/" + std::u16string(400, u'x');
    m_world.OpenUrlOnExit(longLink.c_str());
    // One unit of the field is kept for the closing zero. The comparison reads the field up to
    // that zero, so it checks the ending as well as the text.
    EXPECT_EQ(longLink.substr(0, GAME_PATH_UNITS - 1), pszStored);

    // Leaving opens the stored link once and forgets it.
    m_world.OpenUrlOnExit(nullptr);
    EXPECT_EQ(0, pszStored[0]);
}

TEST_F(PointerInputTest, DeveloperKeysActOnlyInDeveloperMode)
{
    SGameData* pData = m_world.Data();
    // The same key as the first one sent below, here with developer mode off, to show that the
    // mode and not the key decides.
    Key(VK_F1 + 1);
    EXPECT_EQ(0, pData->m_bShowDebugShapes);

    pData->m_bDeveloperMode = 1;
    Key(VK_F1 + 1);
    Key(VK_F1 + 2);
    Key(VK_F1 + 5);
    Key(VK_F1);
    EXPECT_EQ(1, pData->m_bShowDebugShapes);
    EXPECT_EQ(1, pData->m_bShowLevelList);
    EXPECT_EQ(1, pData->m_bShowDebugText);
    EXPECT_EQ(1, m_world.Infos()->m_bWireframe);
    // A second press turns the shapes off again: the key is a toggle.
    Key(VK_F1 + 1);
    EXPECT_EQ(0, pData->m_bShowDebugShapes);

    // Each VK_ADD adds 0.2 and each VK_SUBTRACT takes 0.2 away: 1.0, 1.2, 1.4, then 1.2. VK_DIVIDE
    // stops the game at 0 and VK_MULTIPLY returns it to 1 directly, whatever the factor was.
    m_world.m_fSpeedFactor = 1.0f;
    Key(VK_ADD);
    Key(VK_ADD);
    EXPECT_FLOAT_EQ(1.4f, m_world.m_fSpeedFactor);
    Key(VK_SUBTRACT);
    EXPECT_FLOAT_EQ(1.2f, m_world.m_fSpeedFactor);
    Key(VK_DIVIDE);
    EXPECT_EQ(0.0f, m_world.m_fSpeedFactor);
    Key(VK_MULTIPLY);
    EXPECT_EQ(1.0f, m_world.m_fSpeedFactor);

    Key(VK_PRIOR);
    Key(VK_NEXT);
    EXPECT_EQ((std::vector<INT>{1, 0}), m_world.m_pSizedToolbar->m_vLayouts);

    m_world.m_level.m_bWobbleEnabled = 1;
    m_world.m_level.m_fWobble = 0.0f;
    Key('P');
    EXPECT_EQ(1.0f, m_world.m_level.m_fWobble);

    // What Escape does depends on the screen: from the second logo it asks for the third, and in
    // the main menu it goes to the menus' OnClose.
    m_world.m_iScreenState = eScreenLogo2;
    Key(VK_ESCAPE);
    EXPECT_EQ(eScreenLogo3, m_world.m_iPendingScreenState);
    CPageMenus* pMenus = m_world.Own(&m_world.m_pMenus, new CPageMenus(m_world.Infos()));
    m_world.m_iScreenState = eScreenMainMenu;
    Key(VK_ESCAPE);
    EXPECT_EQ(1, pMenus->m_nCloses);
}

TEST_F(PointerInputTest, ProfileKeysNeedTheNormalOrTimedMode)
{
    SGameData* pData = m_world.Data();
    pData->m_bDeveloperMode = 1;
    // With neither of these modes is there a request for a level, and the screen stays as it was.
    for (INT iMode : {GAME_MODE_BONUS, GAME_MODE_NONE})
    {
        pData->m_iMode = iMode;
        Key(VK_F1 + 10);
        EXPECT_EQ(-1, m_world.m_iRequestedLevel) << iMode;
        EXPECT_EQ(eScreenPlay, m_world.m_iScreenState) << iMode;
    }
    Key(VK_OEM_7); // no mode: the play time stays
    pData->m_iMode = GAME_MODE_NORMAL;
    Key(VK_F1 + 10);
    EXPECT_EQ(0, m_world.m_iRequestedLevel);
    EXPECT_EQ(eScreenNone, m_world.m_iScreenState);

    // A profile other than 0 makes sure the record is picked by mode and profile together.
    pData->m_byProfile = 1;
    Key(VK_OEM_7);
    const SProgressRecord& record = pData->m_records[GAME_MODE_NORMAL][1];
    EXPECT_EQ(12, record.m_byPlayHours);
    EXPECT_EQ(34, record.m_byPlayMinutes);
    // The hours and minutes stand in fields of their own, and the frames hold what is left below a
    // minute: 1680 / 30 = 56 seconds.
    EXPECT_FLOAT_EQ(1680.0f, record.m_fPlayFrames);
}

TEST_F(PointerInputTest, TooltipsAreOfferedClosedClicksFirstThenOpenOnes)
{
    std::vector<std::string> log;
    CAnsweringTooltip first(m_world.Infos(), 0, &log), second(m_world.Infos(), 1, &log);
    UseTooltips({&first, &second});
    // A failing result comes back only after both rounds: each tooltip is asked for the closed
    // click before any is asked for the open one.
    EXPECT_LT(m_world.ClickTooltips(1.0f, 1.0f), 0);
    EXPECT_EQ((std::vector<std::string>{"closed 0", "closed 1", "open 0", "open 1"}), log);

    log.clear();
    // The second tooltip takes the closed click while the first would take the open one. The log
    // ends at "closed 1", so a closed click on a later tooltip wins over an open click on an
    // earlier one.
    second.m_hrClosed = 0;
    first.m_hrOpen = 0;
    EXPECT_EQ(0, m_world.ClickTooltips(1.0f, 1.0f));
    EXPECT_EQ((std::vector<std::string>{"closed 0", "closed 1"}), log);
}

TEST_F(PointerInputTest, ObjectIsUsedOnTheFirstVisibleZoneThatAcceptsIt)
{
    std::vector<std::string> log;
    CAnsweringTooltip zones(m_world.Infos(), 0, &log);
    UseTooltips({&zones});
    // The level's object 1 opens tooltip 1 (1-based); object 0 names none, object 2 a tooltip that is not there.
    std::vector<SSceneObject> objects(3);
    objects[1].wTooltipLink = 1;
    objects[2].wTooltipLink = 2;
    m_world.m_level.m_pObjects = objects.data();
    m_world.m_level.m_dwObjectCount = 3;
    // Tooltip objects: 0 a button, 1 and 2 zones; links 0 and 1 name zones 1 and 2 and accept (level 0, object 1).
    std::vector<SSceneObject> zoneObjects(3);
    zoneObjects[0].dwKind = TOOLTIP_KIND_BUTTON;
    zoneObjects[1].dwKind = zoneObjects[2].dwKind = TOOLTIP_KIND_ZONE;
    // Zone 1 is left without OBJECT_VISIBLE on purpose, so the first link that matches names a
    // zone that cannot be used.
    zoneObjects[0].dwFlags = zoneObjects[2].dwFlags = OBJECT_VISIBLE;
    DWORD adwKeys[] = {1};
    std::vector<STooltipUseLink> links(2);
    links[0].wTooltipObject = 1;
    links[1].wTooltipObject = 2;
    for (STooltipUseLink& link : links)
    {
        // Both links share one key array and so accept the same object; only the visibility of
        // their zones can decide between them.
        link.pdwKeys = adwKeys;
        link.wKeyCount = 1;
    }
    zones.m_pObjects = zoneObjects.data();
    zones.m_dwObjectCount = 3;
    zones.m_pLinks = links.data();
    zones.m_dwLinkCount = 2;

    // Zone 1 is invisible, so zone 2 (link 1) takes it.
    EXPECT_EQ(0, m_world.UseObjectOnZone(1));
    EXPECT_EQ(std::vector<std::string>{"use 2 1 0 1 1"}, log);
    // In order: no tooltip named, a tooltip beyond the one that exists, an index just past the
    // level's three objects, and a negative index.
    for (INT iObject : {0, 2, 3, -1})
        EXPECT_LT(m_world.UseObjectOnZone(iObject), 0) << iObject;
    zones.m_bHidden = 1;
    EXPECT_LT(m_world.UseObjectOnZone(1), 0);
    zones.m_bHidden = 0;
    zones.m_dwType = ELEMENT_TYPE_TOOLTIP_ZONE;
    EXPECT_LT(m_world.UseObjectOnZone(1), 0);
    // Still the single entry of the successful use: none of the refused calls got as far as
    // OnUseZone.
    EXPECT_EQ(1u, log.size());

    // These arrays belong to vectors of this test. The vectors are destroyed before the tooltip,
    // which was declared earlier, and before the fixture's level, so both must let go of them
    // here.
    m_world.m_level.m_pObjects = nullptr;
    m_world.m_level.m_dwObjectCount = 0;
    zones.m_pObjects = nullptr;
    zones.m_dwObjectCount = 0;
    zones.m_pLinks = nullptr;
    zones.m_dwLinkCount = 0;
}

// The hint timer still charging: a click on it spends nothing and ends there, so an open close-up (which closes at
// a click outside its zones) stays open, as it does when a hint is spent. A click beside the timer goes on.
TEST_F(PointerInputTest, AClickOnTheChargingHintTimerLeavesTheOpenCloseUpAlone)
{
    std::vector<std::string> log;
    CAnsweringTooltip closeUp(m_world.Infos(), 0, &log);
    UseTooltips({&closeUp});
    CHint* pHint = m_world.Own(&m_world.m_pHint, new CHint(m_world.Infos()));
    pHint->m_vTimerPos = {30.0f, 700.0f, 0.0f};
    pHint->m_fTimerHalfWidth = 20.0f;
    pHint->m_wHintsLeft = 3;
    pHint->m_byTimerFrame = 5;
    // The level's answers have the hint disabled by default; it has to be enabled for the timer to
    // take part in the click.
    m_world.m_level.a.bHintDisabled = false;
    const struct
    {
        const char* pszWhere;
        FLOAT fX, fY;
        // The tooltip refuses both operations, so a click that goes on leaves "closed 0" and "open
        // 0" in the log and then reaches the level once. On the timer neither may happen.
        std::vector<std::string> offered;
        size_t nLevelClicks;
    } cases[] = {
        {"on the timer", 30.0f, 700.0f, {}, 0},
        {"beside it", 300.0f, 700.0f, {"closed 0", "open 0"}, 1},
    };
    for (const auto& c : cases)
    {
        log.clear();
        m_world.m_level.m_vClicks.clear();
        SSharedInfos* p = m_world.Infos();
        // Click passes its coordinates only to the pointer handlers, so the shared press and mouse
        // positions are set by hand to the same point.
        p->m_fMousePressX = p->m_fMouseX = c.fX;
        p->m_fMousePressY = p->m_fMouseY = c.fY;
        Click(c.fX, c.fY, c.fX, c.fY);
        EXPECT_EQ(c.offered, log) << c.pszWhere;
        EXPECT_EQ(c.nLevelClicks, m_world.m_level.m_vClicks.size()) << c.pszWhere;
        EXPECT_EQ(3, pHint->m_wHintsLeft) << c.pszWhere;
    }
}
