// CHiddenObjectsWorld pointer input: the road of a press, drag and release through the screens, the interface
// and the level, the miss penalty, pinch and wheel zoom, tilt, links and the developer keys with their solve
// action.
#include "game/HiddenObjectsWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "engine/services/StringsManager.h"
#include "frontend/Background.h"
#include "frontend/Menus.h"
#include "frontend/OpenUrl.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/ScreenState.h"
#include "game/hud/Hint.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Toolbar.h"
#include "game/hud/TouchScreen.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/JigsawLevel.h"
#include "game/levels/Match3Level.h"
#include "game/levels/ObjectKinds.h"
#include "game/levels/ShootLevel.h"
#include "game/levels/SlidingLevel.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/User.h"

namespace
{
// A release at least this far from its press is a drag, not a click.
constexpr FLOAT kClickDistance = 3.0f;
// Game data gives the miss window and the penalty in seconds, while the timers count frames: 2
// seconds become 60.
constexpr FLOAT kFramesPerSecond = 30.0f;
// The menu page that asks whether to leave for a stored link.
constexpr INT kLeavePage = 3;

bool KeyHeld(int iVirtualKey)
{
    // GetKeyState sets the top bit of its signed result while the key is down, which makes the
    // value negative. The toggle state in the low bit has no effect on this test.
    return GetKeyState(iVirtualKey) < 0;
}

bool IsCreditsScreen(INT iState)
{
    return iState == eScreenCredits || iState == eScreenLegals;
}

// The type tag is checked before the cast, and a null level gives null, so callers can pass
// CurrentLevel() directly.
CHiddenObjectsLevel* AsHiddenObjectsLevel(CLevel* pLevel)
{
    if (!pLevel || pLevel->m_dwType != ELEMENT_TYPE_HIDDEN_OBJECTS)
        return nullptr;
    return static_cast<CHiddenObjectsLevel*>(pLevel);
}

// The level must already be known to be a hidden-object level. The result can be null, which
// SolveHiddenObjectsLevel tests.
SHiddenObjectsStage* CurrentStageOf(CHiddenObjectsLevel* pLevel)
{
    return static_cast<SHiddenObjectsStage*>(pLevel->GetStage(pLevel->m_dwCurrentStage));
}
} // namespace

HRESULT CHiddenObjectsWorld::OnPointerDown(FLOAT fX, FLOAT fY, INT iPointer)
{
    // Both points start at the press. m_vPointer then follows the drag, while m_vPress stays put
    // so that OnPointerUp can measure the distance.
    m_vPointer = {fX, fY, 0.0f};
    m_vPress = {fX, fY, 0.0f};
    m_bPointerHeld = 1;
    m_fOverscroll = 1.0f;
    if (m_iScreenState == eScreenPlay)
        StopCameraAnimation();
    // A press skips a logo only while no screen change is pending, so repeated presses during one
    // change ask for nothing more.
    if (m_iPendingScreenState == eScreenNone && m_iScreenState >= eScreenLogo1 && m_iScreenState <= eScreenLogo4 &&
        m_pBackground)
        m_pBackground->SkipLogo();
    if (IsCreditsScreen(m_iScreenState) && m_pCreditsInertia)
        m_pCreditsInertia->Press(fX, fY);
    if (m_iScreenState != eScreenPlay)
        return RESULT_OK;

    CLevel* pLevel = CurrentLevel();
    const bool bListHidden = pLevel && pLevel->IsObjectListHidden();
    // A result of zero or more means the toolbar took the press, and neither the marker nor the
    // level hears of it. Moves and releases follow the same convention.
    if (!bListHidden && m_pToolbar && m_pToolbar->OnPointerDown(fX, fY) >= 0)
        return RESULT_OK;
    if (m_pTouchScreen)
        m_pTouchScreen->PlaceMarker(fX, fY, static_cast<DWORD>(iPointer));
    if (!pLevel)
        return RESULT_OK;
    // Press, move and release all ask HandlesDrag, so a drag goes either to the level or to the
    // camera inertia. An answer that changed in mid-drag would give one of them a release without
    // its press.
    if (pLevel->HandlesDrag())
        pLevel->OnPointerDown(fX, fY);
    else if (m_pGameInertia)
        m_pGameInertia->Press(fX, fY);
    return RESULT_OK;
}

HRESULT CHiddenObjectsWorld::OnPointerMove(FLOAT fX, FLOAT fY, INT iPointer)
{
    SSharedInfos* p = m_pSharedInfos;
    if (!p->m_bMouseDown[0])
        return RESULT_OK;
    // The step is taken from the previous position, so it must be computed before m_vPointer is
    // overwritten.
    vec3 vDelta = {fX - m_vPointer.x, fY - m_vPointer.y, 0.0f};
    m_vPointer = {fX, fY, 0.0f};
    CLevel* pLevel = CurrentLevel();

    // A pending screen change already stops the look and the camera from following the pointer,
    // although the play screen is still current.
    const bool bPlaying = m_iScreenState == eScreenPlay && m_iPendingScreenState == eScreenNone;
    if (!bPlaying)
    {
        if (IsCreditsScreen(m_iScreenState))
            m_fCreditsScroll += vDelta.y;
    }
    else if (!(m_pToolbar && m_pToolbar->m_bDragging))
    {
        vec3& vLook = p->m_pGameData->m_vLook;
        // Dragging a fifth of the virtual width moves the look by a full 1. With a width of 1000,
        // a step of 100 from 0 gives 100 / 1000 * 5 = 0.5, and the clamp holds the sum between -1
        // and 1.
        vLook.x = std::clamp(vDelta.x / p->m_wVirtualWidth * 5.0f + vLook.x, -1.0f, 1.0f);
        vLook.y = std::clamp(vDelta.y / p->m_wVirtualHeight * 5.0f + vLook.y, -1.0f, 1.0f);
        // The next update's clamp keeps the camera inside the scene.
        const FLOAT fSign = pLevel && pLevel->IsPanInverted() ? -1.0f : 1.0f;
        m_vCamera.x += fSign * vDelta.x;
        m_vCamera.y += fSign * vDelta.y;
    }

    if (IsCreditsScreen(m_iScreenState) && m_pCreditsInertia)
        m_pCreditsInertia->Move(fX, fY);
    if (m_iScreenState != eScreenPlay)
        return RESULT_OK;
    const bool bListHidden = pLevel && pLevel->IsObjectListHidden();
    if (!bListHidden && m_pToolbar && m_pToolbar->OnPointerMove(fX, fY, &vDelta.x) >= 0)
        return RESULT_OK;
    if (m_pTouchScreen)
        m_pTouchScreen->PlaceMarker(fX, fY, static_cast<DWORD>(iPointer));
    if (!pLevel)
        return RESULT_OK;
    if (pLevel->HandlesDrag())
        pLevel->OnPointerDrag(fX, fY, 0.0f);
    else if (m_pGameInertia)
        m_pGameInertia->Move(fX, fY);
    return RESULT_OK;
}

// Unlike a release, a cancel is offered to neither the toolbar nor the level, so it can never
// count as a click.
HRESULT CHiddenObjectsWorld::OnPointerCancel()
{
    m_vPointer = {0.0f, 0.0f, 0.0f};
    m_fPinchDistance = 0.0f;
    m_bPointerHeld = 0;
    return RESULT_OK;
}

// The miss accounting after a hidden-object level's click: a miss inside the window counts toward the
// penalty; a hit, a quiz click or a level that ignores misses closes the window; an arrow-mode miss or one
// after the window starts a new window.
static void CountMiss(CHiddenObjectsWorld* pWorld, CHiddenObjectsLevel* pLevel, bool bHit)
{
    SGameData* pData = pWorld->m_pSharedInfos->m_pGameData;
    const FLOAT fWindow = pData->m_fAbuseWindowSeconds * kFramesPerSecond;
    FLOAT fNewTimer = 0.0f;
    // Setting the timer to the full window closes it, because the next miss must find the timer
    // below the window to count. With a 2 second window the timer becomes 60; 60 < 60 fails, so
    // that miss restarts the count at 1 and the timer at 0.
    if (bHit || pLevel->m_iMode == HIDDEN_MODE_QUIZ || pLevel->IgnoresMisses())
        fNewTimer = fWindow;
    else if (pLevel->m_iMode != HIDDEN_MODE_ARROWS && pWorld->m_fMissTimer < fWindow)
    {
        // With m_byAbuseOverClick at 3, the miss that opened the window counts as 1, a second one
        // inside it makes 2, and the third brings up the penalty screen.
        ++pWorld->m_byMissCount;
        if (pWorld->m_byMissCount >= pData->m_byAbuseOverClick)
        {
            pWorld->m_fPenaltyTimer = pData->m_fAbuseSecondsShowed * kFramesPerSecond;
            pWorld->SetScreenState(eScreenAbuse, 1);
        }
        // Leaving here keeps the timer as it is, so the window is measured from its first miss and
        // not from the latest one.
        return;
    }
    pWorld->m_byMissCount = 1;
    pWorld->m_fMissTimer = fNewTimer;
}

// The release offered in turn to the interface and the level while the game runs; true when one took it.
static bool OfferRelease(CHiddenObjectsWorld* pWorld, CLevel* pLevel, FLOAT fX, FLOAT fY, FLOAT fDistance)
{
    // The hint is stopped by every release that gets this far, even when there is no level or
    // something else takes the click. After that the order is toolbar button, hint timer,
    // tooltips, object list and scene, and the first taker ends the search.
    if (pWorld->m_pHint)
        pWorld->m_pHint->StopHint();
    if (!pLevel)
        return false;
    CToolbar* pToolbar = pWorld->m_pToolbar;
    if (!pLevel->IsHudHidden() && pToolbar && pToolbar->OnButton() >= 0)
    {
        if (pWorld->m_pMenus)
            pWorld->m_pMenus->PlayClickSound();
        return true;
    }
    if (!pLevel->IsHintDisabled() && pWorld->m_pHint)
    {
        // Zero or more means that a hint was spent, and only then is the level told to use it.
        if (pWorld->m_pHint->OnTimerClick() >= 0)
        {
            pLevel->UseHint();
            return true;
        }
        // A click on a timer that is still charging spends nothing and ends there: an open close-up stays open,
        // as it does when a hint is spent.
        if (pWorld->m_pHint->IsTimerClicked())
            return true;
    }
    if (!pLevel->IsHudHidden() && pWorld->ClickTooltips(fX, fY) >= 0)
        return true;
    if (!pLevel->IsObjectListHidden() && pToolbar && pToolbar->IsOnHud(fX, fY) >= 0)
        return true;

    // A level that cannot zoom takes a release at any distance as a click. In one that can, a
    // release 3 or more units from the press is refused here, which leaves it to the caller to
    // settle as a drag.
    const bool bNoZoom = !pLevel->CanZoom();
    if (!bNoZoom && !(fDistance < kClickDistance))
        return false;
    CHiddenObjectsLevel* pHidden = AsHiddenObjectsLevel(pLevel);
    // Other level types take the click without any miss accounting.
    if (!pHidden)
    {
        pLevel->OnClick(fX, fY);
        return true;
    }
    // While the use-zone tooltip the level opened is up, the scene waits; that counts as neither hit nor miss.
    if (pHidden->m_pActiveUseZone && pHidden->m_pActiveUseZone->IsOpen())
        return true;
    const bool bHit = pHidden->OnClick(fX, fY) >= 0;
    CountMiss(pWorld, pHidden, bHit);
    return true;
}

// The end of a drag in the level: a stage that takes its drags settles it, else the camera may coast on.
static void EndLevelDrag(CHiddenObjectsWorld* pWorld, CLevel* pLevel, FLOAT fX, FLOAT fY)
{
    if (pLevel->HandlesDrag())
        pLevel->OnPointerUp(fX, fY);
    else if (pWorld->m_pGameInertia)
        pWorld->m_pGameInertia->Release(fX, fY);
}

HRESULT CHiddenObjectsWorld::OnPointerUp(FLOAT fX, FLOAT fY, INT)
{
    // Only the straight line between press and release counts: a long drag that comes back to its
    // start measures near 0 and is still a click.
    const vec2 vOffset = {m_vPress.x - fX, m_vPress.y - fY};
    const FLOAT fDistance = m_pSharedInfos->m_pMath->Vec2Length(&vOffset);
    m_vPointer = {0.0f, 0.0f, 0.0f};
    m_fPinchDistance = 0.0f;
    m_bPointerHeld = 0;
    CLevel* pLevel = CurrentLevel();

    if (m_iScreenState == eScreenPlay && m_iPendingScreenState == eScreenNone)
    {
        const bool bListHidden = pLevel && pLevel->IsObjectListHidden();
        // The toolbar is asked first, whatever the distance, so that a drag begun on it can end
        // there before the release is treated as a click.
        if (!bListHidden && m_pToolbar && m_pToolbar->OnPointerUp(fX, fY) >= 0)
            return RESULT_OK;
        if (OfferRelease(this, pLevel, fX, fY, fDistance))
            return RESULT_OK;
    }

    // Credits screens get their release at any distance, so even a short flick reaches their
    // inertia. In play, only a release beyond the click distance goes on to end a level drag.
    if (!(fDistance > kClickDistance) || m_iScreenState != eScreenPlay)
    {
        if (IsCreditsScreen(m_iScreenState) && m_pCreditsInertia)
            m_pCreditsInertia->Release(fX, fY);
    }
    else if (pLevel)
        EndLevelDrag(this, pLevel, fX, fY);
    return RESULT_OK;
}

// Ends a press for which no release is handled, at the last known position. OfferRelease is not
// called, so it can end a toolbar or level drag but never clicks a button or an object.
void CHiddenObjectsWorld::EndHeldPointer()
{
    if (!m_bPointerHeld)
        return;
    // The position is copied first because the next line wipes it, and the toolbar and level still
    // need it.
    const FLOAT fX = m_vPointer.x, fY = m_vPointer.y;
    m_vPointer = {0.0f, 0.0f, 0.0f};
    m_fPinchDistance = 0.0f;
    m_bPointerHeld = 0;
    // With the button marked as up, OnPointerMove ignores further moves until the flag is set
    // again.
    m_pSharedInfos->m_bMouseDown[0] = 0;
    m_pSharedInfos->m_bMouseReleased[0] = 0;
    CLevel* pLevel = CurrentLevel();
    if (m_iScreenState != eScreenPlay || !pLevel)
        return;
    if (!pLevel->IsObjectListHidden() && m_pToolbar && m_pToolbar->OnPointerUp(fX, fY) >= 0)
        return;
    EndLevelDrag(this, pLevel, fX, fY);
}

HRESULT CHiddenObjectsWorld::OnPinch(FLOAT fX1, FLOAT fY1, FLOAT fX2, FLOAT fY2)
{
    SSharedInfos* p = m_pSharedInfos;
    p->m_fMouseX = (fX1 + fX2) * 0.5f;
    p->m_fMouseY = (fY1 + fY2) * 0.5f;
    const vec2 vSpan = {fX2 - fX1, fY2 - fY1};
    // The zoom step follows the change in finger distance: going from 200 to 240 units gives 40 *
    // 0.005 = 0.2, and closing the fingers gives a negative step.
    const FLOAT fLength = p->m_pMath->Vec2Length(&vSpan);
    // The first event of a pinch only records the distance.
    if (m_fPinchDistance != 0.0f)
        OnZoom((fLength - m_fPinchDistance) * 0.005f);
    // Stored after use, so each event is compared with the one before it. Release, cancel and
    // EndHeldPointer set it back to 0, and the next pinch then starts without a jump.
    m_fPinchDistance = fLength;
    if (m_pTouchScreen)
    {
        m_pTouchScreen->PlaceMarker(fX1, fY1, 0);
        m_pTouchScreen->PlaceMarker(fX2, fY2, 1);
    }
    return RESULT_OK;
}

// Zoom input counts only in the game screens, with no change pending and no penalty shown.
static bool AcceptsZoom(const CHiddenObjectsWorld* pWorld)
{
    // The first test relies on the order of the screen values: a screen accepts zoom only if its
    // value lies above eScreenMainMenu.
    return pWorld->m_iScreenState > eScreenMainMenu && pWorld->m_iPendingScreenState == eScreenNone &&
           pWorld->m_iScreenState != eScreenAbuse;
}

HRESULT CHiddenObjectsWorld::OnZoom(FLOAT fStep)
{
    // Zoom input stops a running camera animation even when the zoom itself is fixed.
    if (m_iScreenState == eScreenPlay)
        StopCameraAnimation();
    if (IsZoomFixed())
        return RESULT_OK;
    // The step is replaced, not added to, so of several events before it is used only the last one
    // counts.
    if (AcceptsZoom(this))
        m_fZoomStep = fStep;
    return RESULT_OK;
}

void CHiddenObjectsWorld::RequestZoomToggle()
{
    if (AcceptsZoom(this))
        m_bZoomToggle = 1;
}

// Every tooltip is offered the click through OnClickClosed before any gets OnClick, so a later
// tooltip that takes the first call wins over an earlier one that would take the second. Empty
// slots are skipped.
HRESULT CHiddenObjectsWorld::ClickTooltips(FLOAT fX, FLOAT fY)
{
    for (DWORD i = 0; i < m_dwTooltipCount; ++i)
        if (m_ppTooltips[i] && m_ppTooltips[i]->OnClickClosed(fX, fY) >= 0)
            return RESULT_OK;
    for (DWORD i = 0; i < m_dwTooltipCount; ++i)
        if (m_ppTooltips[i] && m_ppTooltips[i]->OnClick(fX, fY) >= 0)
            return RESULT_OK;
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::SetOrientation(INT iOrientation)
{
    if (iOrientation != 1 && iOrientation != 2)
        return;
    C3DView* pView = m_p3DEngine ? m_p3DEngine->m_pView : nullptr;
    if (!pView || pView->m_iOrientation == iOrientation)
        return;
    pView->SetOrientation(iOrientation);
    // The old reference belongs to the previous orientation. Clearing it makes the next OnTilt
    // call record a new one.
    m_bTiltReference = 0;
}

void CHiddenObjectsWorld::OnTilt(FLOAT fA, FLOAT fB)
{
    m_vTiltLast = {fA, fB};
    // The first reading only sets the neutral position and leaves the look unchanged.
    if (!m_bTiltReference)
    {
        m_vTiltReference = {fA, fB};
        m_bTiltReference = 1;
        return;
    }
    const FLOAT A = std::clamp(fA, m_vTiltReference.x - 0.2f, m_vTiltReference.x + 0.2f);
    const FLOAT B = std::clamp(fB, -0.5f, 0.5f);
    FLOAT X = -2.0f * B;
    // With a reference of 0.3, fA = 0.4 gives Y = -(0.1 * 5 + 0.1) = -0.6, and fB = 0.25 gives X =
    // -0.5. The limit of 0.2 on either side of the reference lets Y run from -1.1 to 0.9, so the
    // final clamp is still needed for the lower end.
    FLOAT Y = -((A - m_vTiltReference.x) * 5.0f + 0.1f);
    if (m_pSharedInfos->m_iOrientation == 4)
    {
        X = -X;
        Y = -Y;
    }
    m_pSharedInfos->m_pGameData->m_vLook = {std::clamp(X, -1.0f, 1.0f), std::clamp(Y, -1.0f, 1.0f), 0.0f};
}

// Works in two stages: a call with a link stores it and shows the leave page, and a later call
// with null, as QuitGame makes, opens what was stored.
void CHiddenObjectsWorld::OpenUrlOnExit(const WCHAR* pszUrl)
{
    WCHAR* pszStored = m_pSharedInfos->m_pGameData->m_szExitUrl;
    if (pszUrl)
    {
        // An empty link only forgets the stored one.
        DWORD n = 0;
        // The bound keeps one unit free for the terminator, so a longer link is cut to
        // GAME_PATH_UNITS - 1 units.
        while (n + 1 < GAME_PATH_UNITS && pszUrl[n])
        {
            pszStored[n] = pszUrl[n];
            ++n;
        }
        pszStored[n] = 0;
        if (n == 0)
            return;
        if (m_pMenus)
            m_pMenus->ShowPage(kLeavePage);
        SetScreenState(eScreenMainMenu, 1);
        return;
    }
    if (!pszStored[0])
        return;
    OpenUrl(pszStored, 0, this);
    // Forgetting the link once it has been opened keeps a second call from opening it again.
    pszStored[0] = 0;
}

void CHiddenObjectsWorld::QuitGame()
{
    // The link is handled before WM_QUIT is posted, while the message loop is still running.
    OpenUrlOnExit(nullptr);
    PostQuitMessage(0);
}

// The record of the current profile in the current mode (the mode is 0 to 2).
static SProgressRecord* CurrentRecord(CHiddenObjectsWorld* pWorld)
{
    SGameData* pData = pWorld->m_pSharedInfos->m_pGameData;
    // Both indices are checked because they address m_records directly. Callers must expect null
    // when either is out of range.
    if (pData->m_iMode < 0 || pData->m_iMode >= static_cast<INT>(GAME_MODE_COUNT) ||
        pData->m_byProfile >= PROFILE_SLOT_COUNT)
        return nullptr;
    return &pData->m_records[pData->m_iMode][pData->m_byProfile];
}

// F9 and F11: the profile (saved first with bSave) is read back with its game state and the current level
// entered again. Only the normal and timed modes keep profile files.
static void ReloadProfile(CHiddenObjectsWorld* pWorld, bool bSave)
{
    SGameData* pData = pWorld->m_pSharedInfos->m_pGameData;
    if (pData->m_iMode != GAME_MODE_NORMAL && pData->m_iMode != GAME_MODE_TIMED)
        return;
    // Without this save, reading the file back drops any progress made since the last one. F11,
    // and F9 with Ctrl held, do exactly that.
    if (bSave)
        pWorld->SaveProfileFile(pData->m_iMode, pData->m_byProfile);
    pWorld->LoadProfileFile(pData->m_iMode, pData->m_byProfile, 1);
    pWorld->RequestLevel(pWorld->m_iLevel);
    pWorld->SetScreenState(eScreenNone, 0);
}

// Escape, the number pad and the function keys each return from their own block, and the remaining
// keys reach the last switch. OnMessage has already made sure that m_pGameData exists.
static void OnDeveloperKey(CHiddenObjectsWorld* pWorld, UINT uKey)
{
    SSharedInfos* p = pWorld->m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    const bool bMode = pData->m_iMode != GAME_MODE_NONE;
    const INT iState = pWorld->m_iScreenState;

    if (uKey == VK_ESCAPE)
    {
        // On a logo, Escape moves to the next screen value, so this depends on the logos being
        // consecutive. In-game and objective texts ignore the key.
        if (iState >= eScreenLogo1 && iState <= eScreenLogo4)
            pWorld->SetScreenState(iState + 1, 1);
        else if (iState == eScreenMainMenu)
        {
            if (pWorld->m_pMenus)
                pWorld->m_pMenus->OnClose();
        }
        else if (iState != eScreenInGameText && iState != eScreenObjectiveText)
        {
            pWorld->ReturnToMenu();
            pWorld->ApplyPendingState();
        }
        return;
    }
    if (uKey >= VK_NUMPAD0 && uKey <= VK_NUMPAD0 + 9)
    {
        if (!KeyHeld(VK_CONTROL))
            return;
        // Ctrl with a digit picks the language one below it: 3 gives index 2, so digits 1 to 9
        // cover indices 0 to 8. Zero goes back to the wanted language, if there is one.
        const INT iLanguage = uKey == VK_NUMPAD0 ? pWorld->m_iWantedLanguage : static_cast<INT>(uKey - VK_NUMPAD0) - 1;
        if (uKey == VK_NUMPAD0)
        {
            if (iLanguage != WORLD_NO_LANGUAGE)
                pWorld->ChangeLanguage(iLanguage);
        }
        else if (pWorld->m_pStringsManager && pWorld->m_pStringsManager->m_abLanguagePresent[iLanguage])
            pWorld->ChangeLanguage(iLanguage);
        return;
    }
    if (uKey >= VK_F1 && uKey <= VK_F1 + 10)
    {
        // The case numbers match the key names, so case 4 is F4. F10 has no case and does nothing
        // here.
        switch (uKey - VK_F1 + 1)
        {
        case 1:
            p->m_bWireframe = !p->m_bWireframe;
            break;
        case 2:
            pData->m_bShowDebugShapes = !pData->m_bShowDebugShapes;
            break;
        case 3:
            pData->m_bShowLevelList = !pData->m_bShowLevelList;
            break;
        case 4:
            pWorld->SkipOrSolve();
            break;
        case 5:
            pWorld->ShowTutorial(TUTORIAL_KIND_ALL);
            break;
        case 6:
            pData->m_bShowDebugText = !pData->m_bShowDebugText;
            break;
        case 7:
            pWorld->Pause();
            break;
        case 8:
            // Any volume above zero is muted, and a muted one returns to full volume, not to its
            // earlier setting.
            pWorld->SetMusicVolume(pWorld->m_fMusicVolume != 0.0f ? 0.0f : 1.0f, 1);
            break;
        case 9:
            ReloadProfile(pWorld, !KeyHeld(VK_CONTROL));
            break;
        case 11:
            ReloadProfile(pWorld, false);
            break;
        default:
            break;
        }
        return;
    }
    switch (uKey)
    {
    case VK_PRIOR:
    case VK_NEXT:
        if (pWorld->m_pToolbar)
            pWorld->m_pToolbar->SetLayout(uKey == VK_PRIOR ? 1 : 0);
        break;
    case VK_UP:
    case VK_DOWN:
        pWorld->SetOrientation(uKey == VK_UP ? 1 : 2);
        break;
    case 'P':
        if (CHiddenObjectsLevel* pLevel = AsHiddenObjectsLevel(pWorld->CurrentLevel()))
            if (pLevel->m_bWobbleEnabled && pLevel->m_fWobble == 0.0f)
                pLevel->m_fWobble = 1.0f;
        break;
    // The pad steps the speed factor by 0.2: from 1.0, two presses of minus give 0.6. Divide sets
    // it to 0 and multiply restores 1.0.
    case VK_MULTIPLY:
        pWorld->m_fSpeedFactor = 1.0f;
        break;
    case VK_ADD:
        pWorld->m_fSpeedFactor += 0.2f;
        break;
    case VK_SUBTRACT:
        pWorld->m_fSpeedFactor -= 0.2f;
        break;
    case VK_DIVIDE:
        pWorld->m_fSpeedFactor = 0.0f;
        break;
    case VK_OEM_7:
        if (bMode)
        {
            // Fills in a recognisable play time before the ending runs: 1680 frames at 30 per
            // second are 56 seconds, which makes 12:34:56. Without a valid record the game is
            // still completed.
            if (SProgressRecord* pRecord = CurrentRecord(pWorld))
            {
                pRecord->m_byPlayHours = 12;
                pRecord->m_byPlayMinutes = 34;
                pRecord->m_fPlayFrames = 1680.0f;
            }
            pWorld->OnGameCompleted(0);
        }
        break;
    default:
        break;
    }
}

HRESULT CHiddenObjectsWorld::OnMessage(const SWorldMessage* pMessage)
{
    // The base class sees each message first, and its failure ends the handling here.
    if (CManagedWorld::OnMessage(pMessage) < 0)
        return RESULT_FAILED;
    // Noted before the developer mode test, so a loss of focus is recorded in every mode.
    if (pMessage->uMsg == WM_KILLFOCUS)
        m_bFocusLossSeen = 1;
    if (pMessage->uMsg != WM_KEYDOWN || !m_pSharedInfos->m_pGameData || !m_pSharedInfos->m_pGameData->m_bDeveloperMode)
        return RESULT_OK;
    const UINT uKey = static_cast<UINT>(pMessage->wParam);
    // Key codes below Escape, among them Enter, Shift and Ctrl, are not passed on. Shift and Ctrl
    // are read with KeyHeld where they matter.
    if (uKey >= VK_ESCAPE && uKey <= VK_OEM_7)
        OnDeveloperKey(this, uKey);
    return RESULT_OK;
}

// The developer's solve action finds an object at once: found, its visibility flipped, no fade. Collection
// objects reach the tooltips, an object with a tooltip is used on it, and the dependants count down. The
// linked collection objects are gathered for the tooltips afterwards.
static void SolveObject(CHiddenObjectsWorld* pWorld, CHiddenObjectsLevel* pLevel, SHiddenObjectsStage* pStage,
                        DWORD dwObject, std::vector<DWORD>* pLinkedCollection)
{
    SSceneObject& object = pLevel->m_pObjects[dwObject];
    object.dwFlags |= OBJECT_DONE;
    object.dwFlags ^= OBJECT_VISIBLE;
    object.dwFlags &= ~(OBJECT_FADING_IN | OBJECT_FADING_OUT);
    // Modes that have a block share their numbers with the object kinds, which is why a mode can
    // be compared with a kind here and cast to one in SolveHiddenObjectsLevel.
    if (pLevel->m_iMode == OBJECT_KIND_COLLECTION)
        for (DWORD t = 0; t < pWorld->m_dwTooltipCount; ++t)
            if (pWorld->m_ppTooltips[t])
                pWorld->m_ppTooltips[t]->ToggleObject(pLevel->m_wIndex, dwObject, 0);
    if (object.wTooltipLink != 0)
        pWorld->UseObjectOnZone(static_cast<INT>(dwObject));

    const SDependants& dependants = pStage->pDependants[dwObject];
    for (WORD k = 0; k < dependants.wCount; ++k)
    {
        const DWORD e = dependants.pdwObjects[k];
        // A counter already at 0 is skipped: decrementing it would wrap around, and its object has
        // had its visibility flipped before.
        if (e >= pLevel->m_dwObjectCount || pStage->pwDependantCounters[e] == 0)
            continue;
        // With a counter of 2, the first solved object lowers it to 1 and changes nothing; the
        // second brings it to 0 and flips the dependant.
        if (--pStage->pwDependantCounters[e] == 0)
        {
            SSceneObject& dependant = pLevel->m_pObjects[e];
            dependant.dwFlags ^= OBJECT_VISIBLE;
            dependant.dwFlags &= ~(OBJECT_FADING_IN | OBJECT_FADING_OUT);
        }
    }
    const SLinkedObjects& linked = pStage->pLinked[dwObject];
    for (WORD k = 0; k < linked.wCount; ++k)
    {
        // The object index is in the low 16 bits, so 0x00030007 means object 7. The search keeps
        // an index from being listed twice, which would toggle it twice in the tooltips.
        const DWORD j = linked.pdwObjects[k] & 0xFFFF;
        if (j < pLevel->m_dwObjectCount && pLevel->m_pObjects[j].dwKind == OBJECT_KIND_COLLECTION &&
            std::find(pLinkedCollection->begin(), pLinkedCollection->end(), j) == pLinkedCollection->end())
            pLinkedCollection->push_back(j);
    }
}

static bool IsUnfound(const SSceneObject& object, DWORD dwKind)
{
    return object.dwKind == dwKind && (object.dwFlags & OBJECT_CLICKABLE) && !(object.dwFlags & OBJECT_DONE);
}

static void SolveKind(CHiddenObjectsWorld* pWorld, CHiddenObjectsLevel* pLevel, SHiddenObjectsStage* pStage,
                      DWORD dwKind, std::vector<DWORD>* pLinkedCollection)
{
    // Each object is tested when the loop reaches it, so one already marked done is not solved
    // again and its visibility is not flipped back.
    for (DWORD i = 0; i < pLevel->m_dwObjectCount; ++i)
        if (IsUnfound(pLevel->m_pObjects[i], dwKind))
            SolveObject(pWorld, pLevel, pStage, i, pLinkedCollection);
}

static void SolveHiddenObjectsLevel(CHiddenObjectsWorld* pWorld, CHiddenObjectsLevel* pLevel)
{
    SHiddenObjectsStage* pStage = CurrentStageOf(pLevel);
    if (!pStage || !pLevel->m_pObjects)
        return;
    const INT iMode = pLevel->m_iMode;
    std::vector<DWORD> linkedCollection;
    if (iMode >= 0 && iMode < static_cast<INT>(MODE_BLOCK_COUNT))
    {
        const SModeBlock& block = pStage->modes[iMode];
        if (block.bGhostsAllowed)
            SolveKind(pWorld, pLevel, pStage, OBJECT_KIND_GHOST, &linkedCollection);
        SolveKind(pWorld, pLevel, pStage, static_cast<DWORD>(iMode), &linkedCollection);
        // Toggled only after the whole kind is solved, and with a last argument of 1, where
        // SolveObject passes 0.
        for (DWORD j : linkedCollection)
            for (DWORD t = 0; t < pWorld->m_dwTooltipCount; ++t)
                if (pWorld->m_ppTooltips[t])
                    pWorld->m_ppTooltips[t]->ToggleObject(pLevel->m_wIndex, j, 1);
        pLevel->EndMode(0, block.iNextStage, block.iNextLevel);
        if (iMode == OBJECT_KIND_COLLECTION)
            for (DWORD t = 0; t < pWorld->m_dwTooltipCount; ++t)
                if (pWorld->m_ppTooltips[t] && !pWorld->m_ppTooltips[t]->m_bHidden)
                    pWorld->m_ppTooltips[t]->CheckCompletion();
        return;
    }
    if (iMode != HIDDEN_MODE_ARROWS)
        return;
    if (pStage->bGhostArrows)
        SolveKind(pWorld, pLevel, pStage, OBJECT_KIND_GHOST, &linkedCollection);
    if (pLevel->m_pActiveUseZone && pLevel->m_iUsingObject >= 0 &&
        static_cast<DWORD>(pLevel->m_iUsingObject) < pLevel->m_dwObjectCount)
    {
        // Solving uses the wanted object on the tooltip it opened.
        SolveObject(pWorld, pLevel, pStage, static_cast<DWORD>(pLevel->m_iUsingObject), &linkedCollection);
        // Both are cleared together. OfferRelease stops holding back scene clicks for this
        // tooltip, and the object is not solved a second time.
        pLevel->m_pActiveUseZone = nullptr;
        pLevel->m_iUsingObject = -1;
    }
    if (!KeyHeld(VK_CONTROL))
        return;
    INT iArrow = -1;
    DWORD dwLeft = 0;
    for (DWORD i = 0; i < pLevel->m_dwObjectCount; ++i)
        if (IsUnfound(pLevel->m_pObjects[i], OBJECT_KIND_ARROW))
        {
            iArrow = static_cast<INT>(i);
            ++dwLeft;
        }
    // The level is left only when exactly one arrow remains. With none or several there is no
    // single way to follow.
    if (dwLeft != 1)
        return;
    for (DWORD k = 0; k < pLevel->m_dwArrowCount; ++k)
    {
        if (pLevel->m_pArrows[k].dwObject != static_cast<DWORD>(iArrow))
            continue;
        const DWORD dwTarget = pLevel->m_pArrows[k].dwTargetLevel;
        // Level indices end at the count minus one, so a target equal to the count stands for the
        // end of the game: with 40 levels, target 40 completes it and 39 is the last level.
        if (dwTarget == pWorld->m_dwLevelCount)
            pLevel->CompleteGame();
        else
            pWorld->RequestLevel(static_cast<INT>(dwTarget));
        return;
    }
}

// On text and tutorial screens this goes back to play, and in play it solves the current level by
// its type. Holding Shift blocks the skip on the three text screens but not on the tutorial.
HRESULT CHiddenObjectsWorld::SkipOrSolve()
{
    const bool bShift = KeyHeld(VK_SHIFT);
    switch (m_iScreenState)
    {
    case eScreenIntroText:
    case eScreenInGameText:
        if (bShift)
            return RESULT_OK;
        if (CPopupText* pText = m_iScreenState == eScreenIntroText ? m_pLevelIntroText : m_pInGameText)
            pText->Clear();
        SetScreenState(eScreenPlay, 0);
        return RESULT_OK;
    case eScreenObjectiveText:
        if (!bShift)
            SetScreenState(eScreenPlay, 0);
        return RESULT_OK;
    case eScreenTutorial:
    {
        CLevel* pLevel = CurrentLevel();
        SProgressRecord* pRecord = CurrentRecord(this);
        // The tutorial kind is checked against the array size before it is used as an index, and
        // the skipped tutorial is recorded as seen.
        if (pLevel && pRecord && pLevel->GetTutorialKind() < TUTORIAL_KIND_COUNT)
            pRecord->m_bTutorialSeen[pLevel->GetTutorialKind()] = 1;
        SetScreenState(eScreenPlay, 0);
        if (m_pTutorialText)
            m_pTutorialText->Clear();
        return RESULT_OK;
    }
    case eScreenPlay:
        break;
    default:
        return RESULT_OK;
    }

    CLevel* pLevel = CurrentLevel();
    if (!pLevel)
        return RESULT_OK;
    switch (pLevel->m_dwType)
    {
    case ELEMENT_TYPE_HIDDEN_OBJECTS:
        SolveHiddenObjectsLevel(this, static_cast<CHiddenObjectsLevel*>(pLevel));
        break;
    case ELEMENT_TYPE_JIGSAW:
    {
        CJigsawLevel* pJigsaw = static_cast<CJigsawLevel*>(pLevel);
        const SJigsawStage* pStage = static_cast<const SJigsawStage*>(pJigsaw->GetStage(pJigsaw->m_dwCurrentStage));
        if (!pStage || !pJigsaw->m_pCells)
            break;
        const DWORD dwCells = static_cast<DWORD>(pStage->byColumns) * pStage->byRows;
        // Cell i receives piece i, face up and unturned: a board of 4 columns and 3 rows fills
        // cells 0 to 11. The solved flag then comes from IsSolved, not from an assumption.
        for (DWORD i = 0; i < dwCells; ++i)
        {
            pJigsaw->m_pCells[i].wPiece = static_cast<WORD>(i);
            pJigsaw->m_pCells[i].bFlipped = 0;
            pJigsaw->m_pCells[i].byTurns = 0;
        }
        pJigsaw->m_bSolved = pJigsaw->IsSolved() ? 1 : 0;
        break;
    }
    case ELEMENT_TYPE_SHOOT:
        // For this and the next two types only the flag is set; the board is left as it stands.
        static_cast<CShootLevel*>(pLevel)->m_bSolved = 1;
        break;
    case ELEMENT_TYPE_SLIDING:
        static_cast<CSlidingLevel*>(pLevel)->m_bSolved = 1;
        break;
    case ELEMENT_TYPE_MATCH3:
        static_cast<CMatch3Level*>(pLevel)->m_bSolved = 1;
        break;
    default:
        break;
    }
    return RESULT_OK;
}

HRESULT CHiddenObjectsWorld::UseObjectOnZone(INT iObject)
{
    CLevel* pLevel = CurrentLevel();
    if (!pLevel || !pLevel->m_pObjects || iObject < 0 || static_cast<DWORD>(iObject) >= pLevel->m_dwObjectCount)
        return RESULT_FAILED;
    const WORD wLink = pLevel->m_pObjects[iObject].wTooltipLink;
    // Links count from 1, with 0 for no tooltip, so link 1 is slot 0 and a link equal to the
    // tooltip count is still valid.
    if (wLink == 0 || wLink > m_dwTooltipCount || !m_ppTooltips[wLink - 1])
        return RESULT_FAILED;
    CTooltip* pTooltip = m_ppTooltips[wLink - 1];
    if (pTooltip->m_dwType != ELEMENT_TYPE_TOOLTIP_USE_ZONE || pTooltip->m_bHidden)
        return RESULT_FAILED;
    CTooltipUseZone* pUseZone = static_cast<CTooltipUseZone*>(pTooltip);
    // Level and object are packed into one number: level 3 and object 5 give 3 * 65536 + 5 =
    // 196613. The keys in the tooltip links must be built the same way to match.
    const DWORD dwKey = static_cast<DWORD>(m_iLevel) * 65536u + static_cast<DWORD>(iObject);
    const STooltipUseLink* pLinks = static_cast<const STooltipUseLink*>(pUseZone->m_pLinks);
    for (DWORD z = 0; z < pUseZone->m_dwObjectCount; ++z)
    {
        const SSceneObject& zone = pUseZone->m_pObjects[z];
        // Hidden zones are passed over, so an object cannot be used on a zone that is not
        // currently shown.
        if (zone.dwKind != TOOLTIP_KIND_ZONE || !(zone.dwFlags & OBJECT_VISIBLE))
            continue;
        for (DWORD l = 0; pLinks && l < pUseZone->m_dwLinkCount; ++l)
        {
            if (pLinks[l].wTooltipObject != z)
                continue;
            for (WORD k = 0; k < pLinks[l].wKeyCount; ++k)
                if (pLinks[l].pdwKeys[k] == dwKey)
                {
                    // The first visible zone with a matching key takes the object and ends the
                    // search, so the order of zones and links decides between several matches.
                    pUseZone->OnUseZone(z, l, static_cast<DWORD>(m_iLevel), static_cast<DWORD>(iObject),
                                        static_cast<INT>(dwKey));
                    return RESULT_OK;
                }
        }
    }
    return RESULT_FAILED;
}
