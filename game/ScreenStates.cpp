// CHiddenObjectsWorld screen states: the work of every frame, the update and drawing of each screen state, the
// immediate and faded state changes, the dialog texts, the tutorial and the panels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"
#include "engine/core/TimerFactor.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/Screenshot.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "frontend/Background.h"
#include "frontend/Menus.h"
#include "frontend/MoreBonus.h"
#include "frontend/MoreGames.h"
#include "frontend/PopupText.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "game/hud/Hint.h"
#include "game/hud/HudCommon.h"
#include "game/hud/InertiaPosition.h"
#include "game/hud/Particules.h"
#include "game/hud/Toolbar.h"
#include "game/hud/TouchScreen.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/ObjectKinds.h"
#include "game/scene/Level.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/User.h"

namespace
{
// The host events around a load inside a frame.
constexpr INT EVENT_LOAD_BEGIN = 14;
constexpr INT EVENT_LOAD_END = 15;
// The mode of a hidden-object level's quiz stage.
constexpr INT QUIZ_MODE = 7;
// Screen button of the timed mode's clock (shown through bit 3).
constexpr INT CLOCK_BUTTON = 24;
constexpr DWORD CLOCK_BUTTON_BIT = 0x8;
// Screen buttons of the main menu that open the social links.
constexpr INT WEB_SITE_BUTTON = 21;
constexpr INT FACEBOOK_BUTTON = 27;
constexpr INT TWITTER_BUTTON = 28;
// Credits logos 6, 7 and 8 (the publisher's, the graphics studio's and the game studio's pictures, Menus'
// credits nodes) and the settings keys of their addresses.
constexpr INT CREDITS_FIRST_LOGO = 6;
// UpdateCredits indexes this with the logo number less CREDITS_FIRST_LOGO, so the order has to
// follow logos 6, 7 and 8.
const WCHAR* const kCreditsLogoKeys[] = {u"PUBLISHER_URL", u"SECOND_DEVELOPER_URL", u"DEVELOPER_URL"};
// RenderState compares the menus' current page with 0 and hands every other page to RenderMainMenu
// as bMenuPage = 1.
constexpr DWORD MENU_PAGE_MAIN = 0;
constexpr DWORD MENU_PAGE_PAUSE = 1;
constexpr DWORD MENU_PAGE_MODES = 2;
constexpr DWORD MENU_PAGE_REGISTER = 17;
constexpr DWORD MENU_PAGE_SEND_SCORE = 18;

FLOAT Clamp(FLOAT f, FLOAT fMin, FLOAT fMax)
{
    // NaN fails both tests and comes back unchanged.
    return f < fMin ? fMin : (f > fMax ? fMax : f);
}

bool IsKeySet(const WCHAR* pszKey)
{
    return pszKey[0] != 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// State changes.

void CHiddenObjectsWorld::SetScreenState(INT iState, BYTE bFaded)
{
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    // In developer mode a held Ctrl turns a faded change into an immediate one.
    const bool bForceNow = pData && pData->m_bDeveloperMode && GetKeyState(VK_CONTROL) < 0;
    if (iState != eScreenTutorial)
        m_bHowToFromPause = 0;
    // A pause asked for in this frame wins over the screens asked for after it: the last of them is what the
    // pause gives back.
    if (m_iPendingScreenState == eScreenPause && iState != eScreenPause)
        m_iResumeScreenState = iState;
    else if (!bFaded || bForceNow)
    {
        // An immediate change leaves a pending state in place, and that one still takes over when
        // Render ends. The reverse order is used too: RenderState sets the next screen at once,
        // and a level that then fails to load queues the way back to the title over it.
        m_iPrevScreenState = m_iScreenState;
        m_iScreenState = iState;
    }
    else
        m_iPendingScreenState = iState;
    // Transitions of the screen being left must not hold up the next one: UpdateCamera and
    // RenderPlay wait while these are set. UpdatePlay works them out again in each play frame.
    m_iLevelBusy = 0;
    m_iTooltipBusy = 0;
    // The click that changed the screen must not act on the new one.
    m_pSharedInfos->m_bMouseDown[0] = 0;
    m_pSharedInfos->m_bMouseReleased[0] = 0;
}

void CHiddenObjectsWorld::ApplyPendingState()
{
    // The state being left is remembered before it is overwritten; ApplyLanguage uses it to go
    // back. Render calls this only with a pending state and after its frame was captured.
    m_iPrevScreenState = m_iScreenState;
    m_iScreenState = m_iPendingScreenState;
    m_iPendingScreenState = eScreenNone;
}

HRESULT CHiddenObjectsWorld::ReturnToMenu()
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    // The save comes before the requested level is cleared further down. A record that is not in
    // use writes nothing.
    if ((pData->m_iMode == GAME_MODE_NORMAL || pData->m_iMode == GAME_MODE_TIMED) &&
        pData->m_records[pData->m_iMode][pData->m_byProfile].m_bUsed)
        SaveGame(pData->m_byProfile, pData->m_iMode);
    // A bonus level gives up its files and its place as current level. A normal or timed level
    // stays current, so the game can go on from it.
    if (pData->m_iMode == GAME_MODE_BONUS)
    {
        if (CLevel* pLevel = CurrentLevel(); pLevel && pLevel->m_bLoaded)
            pLevel->UnloadFiles();
        m_iLevel = -1;
    }
    // A level asked for before the pause (its leave text showing, still queued, or none) is not entered from the
    // menu: it waits for the game to be continued, and the saves hold it as asked for.
    if (m_iRequestedLevel != -1)
    {
        m_iLevelAfterText = m_iRequestedLevel;
        m_iStageAfterText = m_iRequestedStage;
    }
    // Left set, the request would make Update start the level switch as soon as the title screens
    // show.
    m_iRequestedLevel = m_iRequestedStage = -1;
    // The copy a paused text was shown over is not given back from the menu.
    if (m_pScreenshot)
        m_pScreenshot->ReleaseBackdrop();
    if (m_pMenus)
        m_pMenus->ShowPage(MENU_PAGE_MAIN);
    // The title is loaded anew on the way, and the page chosen above is the one that opens with
    // it.
    SetScreenState(eScreenFadeToTitle, 1);
    return RESULT_OK;
}

void CHiddenObjectsWorld::ResumeGame()
{
    // The play draws no copy; the level's other screens draw the one they were shown over before the pause.
    m_bGiveBackBackdrop = m_iResumeScreenState != eScreenPlay ? 1 : 0;
    // The flag above has to be worked out first, because the state to resume is reset right after
    // this call.
    SetScreenState(m_iResumeScreenState, 1);
    m_iResumeScreenState = eScreenPlay;
    // A change made at once (the developer's Ctrl) has no capture to wait for.
    if (m_bGiveBackBackdrop && m_iPendingScreenState == eScreenNone)
    {
        if (m_pScreenshot)
            m_pScreenshot->RestoreBackdrop();
        m_bGiveBackBackdrop = 0;
    }
}

bool CHiddenObjectsWorld::IsDrawingStill()
{
    // Tells RenderPlay whether the frame it draws will serve as the still under another screen.
    // The states listed are those shown over a captured frame, so passing effects such as
    // particles are left out of it.
    switch (m_iPendingScreenState)
    {
    case eScreenInGameText:
    case eScreenObjectiveText:
    case eScreenLevelOverlay:
    case eScreenAbuse:
    case eScreenPause:
    case eScreenTutorial:
        return true;
    default:
        break;
    }
    // The play frame's end queues a text that waits, or else opens the level's tutorial.
    if (m_iScreenState != eScreenPlay || m_iLevelBusy || m_iTooltipBusy)
        return false;
    // Foresees what the end of RenderPlay will do, so both have to go by the same conditions.
    // Nothing is taken from the queues here.
    return IsInGameTextWaiting() || TutorialDue(CurrentLevel()) < TUTORIAL_KIND_COUNT;
}

void CHiddenObjectsWorld::Pause()
{
    // The play is the default to return to; PauseOnFocusLoss puts its own screen in after this
    // call.
    m_iResumeScreenState = eScreenPlay;
    if (m_pMenus)
        m_pMenus->ShowPage(MENU_PAGE_PAUSE);
    SetScreenState(eScreenPause, 1);
}

namespace
{
// The level's screens: its play and what it shows over the play, which wait for the player.
bool IsLevelScreen(INT iState)
{
    // The pause is not listed, so losing the focus during a pause does not pause a second time.
    switch (iState)
    {
    case eScreenIntroText:
    case eScreenInGameText:
    case eScreenObjectiveText:
    case eScreenPlay:
    case eScreenLevelOverlay:
    case eScreenAbuse:
    case eScreenTutorial:
        return true;
    default:
        return false;
    }
}

// The switch into a level, whose loads run in the drawing: it goes on to the level's first screen.
bool IsLevelSwitch(INT iState)
{
    return iState == eScreenLevelSwitch || iState == eScreenIntroFade || iState == eScreenIntroEnter ||
           iState == eScreenLevelEnter;
}
} // namespace

void CHiddenObjectsWorld::PauseOnFocusLoss()
{
    // One loss pauses once. Update clears the flag when the focus is back.
    if (m_bFocusLost)
        return;
    // A screen already asked for is the one the player would have found.
    auto Shown = [&] { return m_iPendingScreenState != eScreenNone ? m_iPendingScreenState : m_iScreenState; };
    // A level switch under way owes the pause to the level's first screen, even when the focus is back by then.
    if (IsLevelSwitch(Shown()))
    {
        // m_bFocusLost stays unset on this path, so the next Update gets past the test above and
        // tries again until the switch has reached a level screen.
        m_bPauseOwed = 1;
        return;
    }
    m_bFocusLost = 1;
    // The debt is settled here even when the screen shown needs no pause, as in the main menu.
    m_bPauseOwed = 0;
    // A text shown while the next stage or level waits (a leave text) pauses as any other; the how-to pages opened
    // from the pause are part of the pause.
    if (!IsLevelScreen(Shown()) || m_bHowToFromPause)
        return;
    // A drag the focus took away ends as its release would end it, before the pause: what that release asks for
    // is what the pause gives back.
    EndHeldPointer();
    // Asked again after EndHeldPointer, because the release may have requested another screen.
    const INT iShown = Shown();
    Pause();
    // Has to follow Pause, which sets the play as the screen to return to. With a text pending
    // over the play, the pause takes its place as pending and the Resume shows the text.
    m_iResumeScreenState = iShown;
}

void CHiddenObjectsWorld::ReturnToModes()
{
    if (m_pMenus)
        m_pMenus->ShowPage(MENU_PAGE_MODES);
    // Takes the same way through the title load as ReturnToMenu, but saves nothing and leaves the
    // current level and its requests alone.
    SetScreenState(eScreenFadeToTitle, 1);
}

void CHiddenObjectsWorld::ShowLevelOverlay()
{
    SetScreenState(eScreenLevelOverlay, 1);
}

void CHiddenObjectsWorld::ShowMoreBonus()
{
    // Goes through a load state: RenderState draws it until the fade is over and only then opens
    // the panel, which replaces the state again.
    SetScreenState(eScreenMoreBonusLoad, 1);
}

INT CHiddenObjectsWorld::ShowTutorial(DWORD dwKind)
{
    CLevel* pLevel = CurrentLevel();
    SGameData* pData = m_pSharedInfos->m_pGameData;
    if (!pLevel)
        return -1;
    // Read before SetScreenState, which may change the current state at once.
    const bool bFromPause = m_iScreenState == eScreenPause;
    // The how-to pages share the page number with the game's own tutorial, so a paused tutorial
    // needs its page kept.
    if (bFromPause)
        m_iPausedTutorialPage = pData->m_iTutorialPage;
    // The mode indexes m_records, so a mode outside the table starts no tutorial, although the
    // screen still changes.
    if (pData->m_iMode >= 0 && pData->m_iMode < INT(GAME_MODE_COUNT))
        pLevel->StartTutorial(pData->m_records[pData->m_iMode][pData->m_byProfile].m_bTutorialSeen, dwKind);
    // From the pause the change is immediate: no capture is made, and the copy kept for the paused
    // game stays as it was.
    SetScreenState(eScreenTutorial, bFromPause ? 0 : 1);
    // Set after SetScreenState so that it describes the screen just entered. While it is set,
    // closing leads back to the pause and marks no tutorial as seen.
    m_bHowToFromPause = bFromPause ? 1 : 0;
    return 0;
}

void CHiddenObjectsWorld::LeaveHowToForThePause(CLevel* pLevel)
{
    // The page goes back before ShowTutorialText is called, so that the paused tutorial is on its
    // own page again by then.
    m_pSharedInfos->m_pGameData->m_iTutorialPage = m_iPausedTutorialPage;
    // The how-to pages were shown through the same m_pTutorialText, so a game paused inside its
    // tutorial needs its text put back.
    if (m_iResumeScreenState == eScreenTutorial && pLevel)
        pLevel->ShowTutorialText();
    // Immediate, as on the way in, so that no copy of the how-to page is captured.
    SetScreenState(eScreenPause, 0);
}

namespace
{
const WCHAR* StringOf(CHiddenObjectsWorld* pWorld, INT iIndex)
{
    return pWorld->m_pStringsManager ? pWorld->m_pStringsManager->GetString(iIndex) : u"MISSING STRING !!!";
}

bool HasText(const CPopupText* pText)
{
    // An empty source counts as no text, as does a missing object.
    return pText && pText->m_szSource && pText->m_szSource[0];
}

bool IsQuiz(const CLevel* pLevel)
{
    // The type is part of the test because RenderPlay casts the level to CHiddenObjectsLevel on
    // the strength of this answer.
    return pLevel && pLevel->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS && pLevel->m_iMode == QUIZ_MODE;
}
} // namespace

HRESULT CHiddenObjectsWorld::ShowObjectiveText()
{
    // Without the text object the screen stays as it is, since nothing could close the dialog.
    if (!m_pWaitingText)
        return RESULT_FAILED;
    // The text is rebuilt from its string at each showing, so it opens on its beginning however
    // far it was read before.
    m_pWaitingText->Clear();
    m_pWaitingText->SetText(m_iWaitingStringId, StringOf(this, m_iWaitingStringId));
    m_pWaitingText->LayoutPage(1);
    SetScreenState(eScreenObjectiveText, 1);
    return RESULT_OK;
}

void CHiddenObjectsWorld::SetObjectiveText(const STextRecord* pRecord)
{
    if (pRecord)
    {
        // A repeat record clears the waiting text, whatever string it carries. A record without a
        // string (-1) keeps the one that waits, and no record at all only refreshes the buttons.
        if (pRecord->bRepeat)
            m_iWaitingStringId = -1;
        else if (pRecord->iStringIndex != -1)
            m_iWaitingStringId = pRecord->iStringIndex;
    }
    if (m_pToolbar)
        m_pToolbar->UpdateButtons();
}

HRESULT CHiddenObjectsWorld::QueueInGameText(INT iState)
{
    if (!m_pInGameText)
        return RESULT_FAILED;
    // A text still held is shown before a new one is fetched, so the queues give up at most one
    // text per call and the others wait for later play frames.
    if (!HasText(m_pInGameText))
    {
        // A tooltip's texts tell what a find did on its board; the level's tell what the find then ended (a mode,
        // a stage), so they come after.
        INT iText = -1;
        // The loop ends at the first tooltip with a text, and only that one is popped. With texts
        // in tooltips 0 and 2, this call takes the one from 0.
        for (DWORD i = 0; iText == -1 && m_ppTooltips && i < m_dwTooltipCount; ++i)
            if (m_ppTooltips[i] && (iText = m_ppTooltips[i]->GetPopupText()) != -1)
                m_ppTooltips[i]->PopPopupText();
        if (CLevel* pLevel = CurrentLevel(); iText == -1 && pLevel && (iText = pLevel->GetPopupText()) != -1)
            pLevel->PopPopupText();
        if (iText != -1)
            m_pInGameText->SetText(iText, StringOf(this, iText));
    }
    // The failure tells RenderPlay that no text is coming, and a tutorial may open in its place.
    if (!HasText(m_pInGameText))
        return RESULT_FAILED;
    // When LayoutPage returns false the change is immediate, without a capture and cross-fade.
    const bool bFirst = m_pInGameText->LayoutPage(1);
    SetScreenState(iState, bFirst ? 1 : 0);
    return RESULT_OK;
}

HRESULT CHiddenObjectsWorld::PrepareLevelIntroText()
{
    if (!m_pLevelIntroText)
        return RESULT_FAILED;
    // A text that is already present is used as it stands; only an empty one is filled from the
    // requested level. The index is checked here because a request may name no level.
    if (!HasText(m_pLevelIntroText) && m_ppLevels && m_iRequestedLevel >= 0 &&
        DWORD(m_iRequestedLevel) < m_dwLevelCount && m_ppLevels[m_iRequestedLevel])
    {
        CLevel* pLevel = m_ppLevels[m_iRequestedLevel];
        const INT iText = pLevel->GetObjectiveText(m_iRequestedStage);
        if (iText != -1)
        {
            m_pLevelIntroText->SetText(iText, StringOf(this, iText));
            pLevel->m_iObjectiveText = -1;
            // The sound of the stage whose objective this is.
            const DWORD dwStage = m_iRequestedStage != -1 ? DWORD(m_iRequestedStage) : pLevel->m_dwCurrentStage;
            const SStageBase* pStage = pLevel->GetStage(dwStage);
            // Silent when the sounds are turned off or the stage has none. The sound is added
            // before PlayButtonSound is called for it.
            if (m_pAudioEngine && m_pSoundsManager && m_pSoundsManager->m_fSoundsVolume != 0.0f && pStage &&
                pStage->wStageSound != SOUND_NONE)
            {
                m_pSoundsManager->AddSound(pStage->wStageSound, 0);
                pLevel->PlayButtonSound(pStage->wStageSound);
            }
        }
    }
    // This failure sends RenderLevelSwitch straight to eScreenLevelEnter, without an intro.
    if (!HasText(m_pLevelIntroText))
        return RESULT_FAILED;
    m_pLevelIntroText->LayoutPage(0);
    return RESULT_OK;
}

void CHiddenObjectsWorld::RenderTooltipOverlays()
{
    // The first pass draws the tooltips that are open or moving, the second the closed ones, which
    // therefore lie on top where they overlap.
    for (int iPass = 0; iPass < 2; ++iPass)
        for (DWORD i = 0; i < m_dwTooltipCount; ++i)
            if (CTooltip* pTooltip = m_ppTooltips[i];
                pTooltip && (pTooltip->m_dwTransitionState == TOOLTIP_CLOSED) == (iPass == 1))
                pTooltip->RenderOverlay();
}

void CHiddenObjectsWorld::CaptureForPendingState()
{
    if (!m_pScreenshot)
        return;
    // The screen a pause gives back keeps the copy it draws under its text: the one it is shown over now, or this
    // frame when it was only asked for. The play draws none.
    const bool bPausing = m_iPendingScreenState == eScreenPause && m_iScreenState != eScreenPause;
    // Only a pause over a screen other than the play has a copy worth keeping. Without one, an
    // earlier kept copy is released.
    const bool bKeep = bPausing && m_iResumeScreenState != eScreenPlay;
    if (bPausing && !bKeep)
        m_pScreenshot->ReleaseBackdrop();
    // Here the screen being paused is already showing, so its copy has to be kept before Capture
    // takes a new one. When the screen was only pending, with the play still drawn, the frame
    // captured now is the one to keep, hence the second call after Capture.
    if (bKeep && m_iResumeScreenState == m_iScreenState)
        m_pScreenshot->KeepBackdrop();
    m_pScreenshot->Capture(0, 0, 0, 0);
    if (bKeep && m_iResumeScreenState != m_iScreenState)
        m_pScreenshot->KeepBackdrop();
    // The resume cross-fades from the pause page to the screen over its own copy.
    if (m_bGiveBackBackdrop)
        m_pScreenshot->RestoreBackdrop();
    // Cleared after one use, so that the next change of screen uses its own capture.
    m_bGiveBackBackdrop = 0;
}

void CHiddenObjectsWorld::RenderPausedBackdrop()
{
    // The intro text stands over the stage's picture rather than over a captured frame, so the
    // picture is drawn again when there is one.
    if (m_iResumeScreenState == eScreenIntroText && m_pBackground && m_pBackground->HasBackgroundPicture())
        m_pBackground->Render(0, 0, 0, 1);
    else if (m_pScreenshot)
        m_pScreenshot->DrawKeptWithAlpha(255);
    if (m_pBackground)
        m_pBackground->RenderFade(255);
}

void CHiddenObjectsWorld::OnClockExpired()
{
    // Runs when the time is up in UpdatePlay and also when the player presses the clock's button,
    // so the clock may still be showing or fading in.
    if (m_pClock && (m_pClock->m_dwState == CLOCK_SHOWN || m_pClock->m_dwState == CLOCK_FADING_IN))
        m_pClock->FadeOut();
    CLevel* pLevel = CurrentLevel();
    // With no live entry left in the toolbar there is nothing to give back, and the stage is not
    // started again.
    if (!m_pToolbar || m_pToolbar->m_dwLiveEntries == 0 || !pLevel || pLevel->m_dwType != ELEMENT_TYPE_HIDDEN_OBJECTS)
        return;
    // The finds are given back in the tooltips and in the level before OnTimeOut and the new
    // request, so the stage starts again with its objects in place.
    for (DWORD i = 0; i < m_dwTooltipCount; ++i)
        if (m_ppTooltips[i])
            m_ppTooltips[i]->RestoreFoundObjects(DWORD(pLevel->m_iMode), -1);
    pLevel->RestoreFoundObjects(DWORD(pLevel->m_iMode), -1);
    pLevel->OnTimeOut();
    // The stage number is read after OnTimeOut, so a change made there is taken into account.
    RequestStage(INT(pLevel->m_dwCurrentStage));
}

HRESULT CHiddenObjectsWorld::OpenMoreGames(INT iLanguage)
{
    // An earlier panel goes first, otherwise its pointer would be overwritten and the panel lost.
    CloseMoreGames();
    m_pMoreGames = CreateMoreGames();
    if (!m_pMoreGames || m_pMoreGames->Create(iLanguage) < 0)
    {
        // A panel whose Create failed is destroyed, so m_pMoreGames is either null or usable.
        // OpenPanel can then try another language.
        CloseMoreGames();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

namespace
{
template <typename TPanel> void DestroyPanel(TPanel** ppPanel)
{
    // Unload has to come before delete. The pointer is cleared at the end, so a second call does
    // nothing.
    if (*ppPanel)
    {
        (*ppPanel)->Unload();
        delete *ppPanel;
        *ppPanel = nullptr;
    }
}
} // namespace

void CHiddenObjectsWorld::CloseMoreGames()
{
    DestroyPanel(&m_pMoreGames);
}

HRESULT CHiddenObjectsWorld::OpenMoreBonus(INT iLanguage)
{
    // Closing also unloads the current level's files, so opening this panel does that even when no
    // panel was open before.
    CloseMoreBonus();
    m_pMoreBonus = CreateMoreBonus();
    if (!m_pMoreBonus || m_pMoreBonus->Create(iLanguage) < 0)
    {
        CloseMoreBonus();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

void CHiddenObjectsWorld::CloseMoreBonus()
{
    DestroyPanel(&m_pMoreBonus);
    // The bonus panel gives up the current level's files in any mode, but the level itself only in
    // bonus mode.
    if (CLevel* pLevel = CurrentLevel(); pLevel && pLevel->m_bLoaded)
        pLevel->UnloadFiles();
    // A normal or timed game left through the menus stays current, so that it is saved as it was left.
    if (m_pSharedInfos->m_pGameData->m_iMode == GAME_MODE_BONUS)
        m_iLevel = -1;
}

// ---------------------------------------------------------------------------------------------------------------
// Helpers of the states.

bool CHiddenObjectsWorld::IsFading() const
{
    return m_pScreenshot && m_pScreenshot->m_fAlpha != 0.0f;
}

void CHiddenObjectsWorld::SetLookFromPointer()
{
    const SSharedInfos* p = m_pSharedInfos;
    vec3& vLook = p->m_pGameData->m_vLook;
    // Maps the pointer to -1 to 1 with the sign turned: the left edge gives (0 - 0.5) * -2 = 1,
    // the middle 0 and the right edge -1. The clamp takes care of a pointer outside the view.
    vLook.x = Clamp((p->m_fMouseX / FLOAT(p->m_wVirtualWidth) - 0.5f) * -2.0f, -1.0f, 1.0f);
    vLook.y = Clamp((p->m_fMouseY / FLOAT(p->m_wVirtualHeight) - 0.5f) * -2.0f, -1.0f, 1.0f);
    vLook.z = 0.0f;
}

void CHiddenObjectsWorld::SetLookTarget()
{
    SetLookFromPointer();
    // The move states glide to the target stored here, so this has to run before eScreenTitleMove
    // or eScreenOutroMove is entered. The pointer's place at that moment counts, not where it goes
    // later.
    if (m_pLayeredScreen)
        m_pLayeredScreen->m_vMoveTarget = m_pSharedInfos->m_pGameData->m_vLook;
}

void CHiddenObjectsWorld::TickAndDropInput()
{
    // Follows the loads done inside a frame. The extra tick keeps the time they took out of the
    // next step of the animations, and the flag drops the input that came in meanwhile.
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
    m_bDropInput = 1;
}

void CHiddenObjectsWorld::RaiseLoadEvent(INT iCode)
{
    // The host's callback is optional. Callers raise the begin and the end as a pair around a
    // load, also when the load fails.
    if (m_pfOnEvent)
        m_pfOnEvent(iCode, 0);
}

void CHiddenObjectsWorld::DrawCopyAndLoading()
{
    if (m_pScreenshot)
        m_pScreenshot->DrawWithAlpha(255);
    if (m_pBackground)
        m_pBackground->RenderLoading();
}

void CHiddenObjectsWorld::SoundsFollowFade()
{
    // The fade's alpha exists only with the screenshot object, which IsFading has checked before
    // it is used below.
    if (!m_pAudioEngine || !m_pSoundsManager)
        return;
    // The volume falls with the copy on the screen: a setting of 0.8 at an alpha of 0.5 plays at
    // 0.4. The setting itself is not changed.
    if (IsFading())
        m_pSoundsManager->ApplyVolume(m_pSoundsManager->m_fSoundsVolume * m_pScreenshot->m_fAlpha);
    else
        m_pSoundsManager->SetVolume(-1.0f);
}

void CHiddenObjectsWorld::AddCurrentPlayTime()
{
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    // The mode is an index into the records, so a mode outside the table counts no time.
    if (pData->m_iMode >= 0 && pData->m_iMode < INT(GAME_MODE_COUNT))
        AddPlayTime(pData->m_iMode, pData->m_byProfile);
}

INT CHiddenObjectsWorld::NextLogoState(INT iState)
{
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    // Place 2 also shows the second splash picture.
    const bool abHas[LOGO_COUNT] = {true,
                                    IsKeySet(pData->m_szLogoKeys[1]) || (m_pBackground && m_pBackground->m_bSplash2),
                                    IsKeySet(pData->m_szLogoKeys[2]), IsKeySet(pData->m_szLogoKeys[3])};
    // The search starts behind the current place, so the first entry is not asked. From the first
    // logo with only the last key set it gives eScreenLogo4; from eScreenLogo4 the loop does not
    // run and the title follows.
    for (INT iNext = iState + 1; iNext <= eScreenLogo4; ++iNext)
        if (abHas[iNext - eScreenLogo1])
            return iNext;
    return eScreenFadeToTitle;
}

INT CHiddenObjectsWorld::UpdateDialogText(CPopupText* pText)
{
    // NAV_NONE keeps the dialog open, since callers leave it on any other result. A missing text
    // or menu therefore closes nothing.
    if (!pText || !m_pMenus)
        return NAV_NONE;
    m_pMenus->HideNavButtons();
    // The previous button appears once the page starts past the beginning of the source. The
    // buttons are set up here and drawn later in the frame by RenderDialogText.
    m_pMenus->ShowNavButtons(pText->m_pszPage && pText->m_szSource && pText->m_pszPage > pText->m_szSource ? 1 : 0, 1,
                             0);
    m_pMenus->UpdateNavButtons();
    return pText->UpdateText(m_pMenus->PickNavButton(), 0.0f);
}

void CHiddenObjectsWorld::RenderDialogText(CPopupText* pText, BYTE bBlack, BYTE bBackground)
{
    if (!pText)
        return;
    // Drawn from back to front: the backdrop, the text, then the buttons.
    pText->RenderBackground(1, bBlack, bBackground);
    pText->RenderText();
    if (m_pMenus)
        m_pMenus->RenderNavButtons();
}

INT CHiddenObjectsWorld::PickCloseButton()
{
    // NAV_CLOSE can only come back when the menus exist. UpdateOutroMenu and RenderLegals rely on
    // that and use m_pMenus without a test of their own.
    if (!m_pMenus)
        return NAV_NONE;
    m_pMenus->HideNavButtons();
    m_pMenus->ShowNavButtons(0, 0, 1);
    m_pMenus->UpdateNavButtons();
    return m_pMenus->PickNavButton();
}

// ---------------------------------------------------------------------------------------------------------------
// Update.

HRESULT CHiddenObjectsWorld::Update()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    // Read once and cleared, so a loss noted since the last frame counts even when the focus is
    // already back.
    const bool bFocusLossSeen = m_bFocusLossSeen != 0;
    m_bFocusLossSeen = 0;
    if (p->m_bFocused && !bFocusLossSeen && m_bPauseOwed)
    {
        // Back before the level switch ended: its level's first screen opens paused, and runs nothing first.
        PauseOnFocusLoss();
        // The switch may still be running, and then the debt is only renewed and the frame goes on
        // as usual, so that the loading can finish.
        if (m_iPendingScreenState == eScreenPause)
        {
            m_bFocusLost = 0;
            // Ticked although nothing runs, so that the time without updates does not reach the
            // game in one large step.
            if (m_pTimerFactor)
                m_pTimerFactor->Tick();
            return RESULT_OK;
        }
    }
    else if (!p->m_bFocused || bFocusLossSeen)
    {
        // Has to be read before PauseOnFocusLoss sets the flag; it tells the frame that pauses
        // from the later ones.
        const bool bWasPaused = m_bFocusLost != 0;
        PauseOnFocusLoss();
        // The frame that pauses runs nothing more, not even during a fade: the level's clocks stay where they
        // were when the focus went.
        const bool bPausedNow = !bWasPaused && m_iPendingScreenState == eScreenPause;
        // Without the focus the game stands still, apart from a fade already on its way, which may
        // run to its end.
        if (bPausedNow || !IsFading())
        {
            if (m_pTimerFactor)
                m_pTimerFactor->Tick();
            return RESULT_OK;
        }
    }
    if (p->m_bFocused)
        m_bFocusLost = 0;

    if (CManagedWorld::Update() < 0)
        return RESULT_FAILED;
    CLevel* pLevel = CurrentLevel();
    if (m_pGameInertia)
    {
        // The step left over from a drag moves the live camera without regard to the edges. In the
        // play, UpdateCamera brings it back within them right after.
        vec3 vMove = {0.0f, 0.0f, 0.0f};
        m_pGameInertia->Step(&vMove);
        if (vMove.x != 0.0f || vMove.y != 0.0f)
        {
            const FLOAT fSign = pLevel && pLevel->IsPanInverted() ? -1.0f : 1.0f;
            m_vCamera.x += fSign * vMove.x;
            m_vCamera.y += fSign * vMove.y;
        }
    }
    // Only the play moves the camera. The matrices come afterwards, so this frame is drawn with
    // the position just reached.
    if (m_iScreenState == eScreenPlay)
        UpdateCamera();
    UpdateSceneMatrices();
    // Counts in frames of 1/30 s and stops at the window's length: a window of 3 seconds gives 90.
    m_fMissTimer = std::min(m_fMissTimer + FLOAT(p->m_dTimeFactor), pData->m_fAbuseWindowSeconds * 30.0f);
    if (!m_bPointerHeld)
        m_fOverscroll = std::max(m_fOverscroll - 0.1f * FLOAT(p->m_dTimeFactor), 0.0f);
    // The fade moves on before UpdateState, whose states ask IsFading whether they may go on.
    if (m_pScreenshot)
        m_pScreenshot->Update();
    if (m_pTouchScreen)
        m_pTouchScreen->Update();

    UpdateState();

    // The pause (and the how-to pages opened from it) holds a level asked for while its leave text showed: the text
    // is read after the Resume.
    if (m_iRequestedLevel != -1 && m_iPendingScreenState == eScreenNone &&
        (m_iScreenState < eScreenLevelSwitch || m_iScreenState > eScreenObjectiveText) &&
        m_iScreenState != eScreenPause && !m_bHowToFromPause && !IsFading())
    {
        // Chosen once per switch, before the loading screen first shows, so the sprites do not
        // change while it stands.
        if (m_pBackground)
            m_pBackground->RandomizeLoadingSprites();
        SetScreenState(eScreenLevelSwitch, 1);
    }
    return RESULT_OK;
}

void CHiddenObjectsWorld::UpdateState()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    CLevel* pLevel = CurrentLevel();
    // The switch works on the state at the start. A change made inside it takes effect in the
    // Render that follows, or after it when the change is faded.
    const INT iState = m_iScreenState;
    switch (iState)
    {
    case eScreenLogo1:
    case eScreenLogo2:
    case eScreenLogo3:
    case eScreenLogo4:
        if (m_pBackground &&
            (iState == eScreenLogo4 ? m_pBackground->UpdateLogoTimer() : m_pBackground->UpdateLogoTimerAndReset()))
            SetScreenState(NextLogoState(iState), 1);
        break;
    case eScreenFadeToTitle:
    case eScreenEndFade:
    case eScreenLevelSwitch:
        // In these states the update only lowers the sound. RenderState moves them on once the
        // fade has ended.
        SoundsFollowFade();
        break;
    case eScreenTitleZoomIn:
        // The title runs in three steps: zoom in, glide to where the pointer looks, then the menu.
        // Only the last takes commands.
        if (m_pLayeredScreen && m_pLayeredScreen->UpdateZoomIn())
        {
            // The glide needs its target before its first UpdateMove.
            SetLookTarget();
            SetScreenState(eScreenTitleMove, 0);
        }
        break;
    case eScreenTitleMove:
        if (m_pLayeredScreen && m_pLayeredScreen->UpdateMove())
            SetScreenState(eScreenMainMenu, 0);
        break;
    case eScreenMainMenu:
        SetLookFromPointer();
        break;
    case eScreenMoreGames:
        SetLookFromPointer();
        if (m_pMoreGames)
            m_pMoreGames->Update();
        break;
    case eScreenMoreBonus:
        SetLookFromPointer();
        if (m_pMoreBonus)
            m_pMoreBonus->Update();
        break;
    case eScreenCredits:
        UpdateCredits();
        break;
    case eScreenLegals:
        UpdateLegals();
        break;
    case eScreenEndText:
        if (UpdateDialogText(m_pInGameText) != NAV_NONE)
        {
            SetLookTarget();
            SetScreenState(eScreenOutroZoomOut, 1);
        }
        break;
    case eScreenOutroZoomOut:
        // Waits for the cross-fade, so the movement starts in full view. UpdateZoomIn also times
        // this zoom, which RenderState draws with RenderZoomOut.
        if (!IsFading() && m_pLayeredScreen && m_pLayeredScreen->UpdateZoomIn())
        {
            SetLookTarget();
            SetScreenState(eScreenOutroMove, 0);
        }
        break;
    case eScreenOutroMove:
        if (m_pLayeredScreen && m_pLayeredScreen->UpdateMove())
            SetScreenState(eScreenOutroMenu, 0);
        break;
    case eScreenOutroMenu:
        UpdateOutroMenu();
        break;
    case eScreenIntroText:
        // The dialog is updated during the fade too, but a press that would close it has no effect
        // until the fade is over.
        if (UpdateDialogText(m_pLevelIntroText) != NAV_NONE && !IsFading())
            SetScreenState(eScreenPlay, 1);
        // Reading counts as play time here, in the other texts and during the penalty. The
        // solution overlay and the tutorial add none.
        AddCurrentPlayTime();
        break;
    case eScreenInGameText:
    case eScreenObjectiveText:
        if (UpdateDialogText(iState == eScreenInGameText ? m_pInGameText : m_pWaitingText) != NAV_NONE)
            SetScreenState(eScreenPlay, 1);
        AddCurrentPlayTime();
        break;
    case eScreenPlay:
        UpdatePlay(pLevel);
        break;
    case eScreenLevelOverlay:
        if (m_pMenus)
        {
            m_pMenus->HideNavButtons();
            m_pMenus->ShowNavButtons(0, 1, 0);
            m_pMenus->UpdateNavButtons();
            // Only the next button closes the overlay, and it is the only one shown.
            if (m_pMenus->PickNavButton() == NAV_NEXT)
            {
                m_pMenus->PlayClickSound();
                SetScreenState(eScreenPlay, 1);
            }
        }
        break;
    case eScreenAbuse:
        // The penalty runs down in frames, and only while this screen shows, so a pause holds it.
        m_fPenaltyTimer -= FLOAT(p->m_dTimeFactor);
        if (m_fPenaltyTimer < 0.0f)
        {
            // The player returns with one miss already counted and the timer at the end of its
            // window.
            m_byMissCount = 1;
            m_fPenaltyTimer = 0.0f;
            m_fMissTimer = pData->m_fAbuseWindowSeconds * 30.0f;
            SetScreenState(eScreenPlay, 1);
        }
        AddCurrentPlayTime();
        break;
    case eScreenTutorial:
        UpdateTutorial(pLevel);
        break;
    default:
        break;
    }
}

void CHiddenObjectsWorld::UpdatePlay(CLevel* pLevel)
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    INT iTooltipBusy = 0;
    // Each tooltip has to be stepped, so the loop does not stop at a busy one. If several are busy
    // the last value stays; what matters is that it is not 0.
    for (DWORD i = 0; i < m_dwTooltipCount; ++i)
        if (m_ppTooltips[i])
            if (const INT iBusy = m_ppTooltips[i]->UpdateTransition())
                iTooltipBusy = iBusy;
    m_iTooltipBusy = iTooltipBusy;
    if (pLevel)
    {
        // Stored together with the tooltips' value because the camera's glide, the queued texts
        // and the tutorial wait for both to be 0.
        m_iLevelBusy = pLevel->UpdateTransition();
        pLevel->Update();
        pLevel->UpdateAmbientSounds();
    }
    if (m_pParticules)
        m_pParticules->Update();
    if (pLevel)
    {
        pLevel->UpdateStars();
        // While the level has a text to show, the toolbar and the hint stand still, so neither
        // moves on before the player has read it.
        if (pLevel->GetPopupText() == -1)
        {
            if (m_pToolbar)
                m_pToolbar->Update();
            if (m_pHint)
            {
                m_pHint->Update();
                // The hint itself is still updated when the level pauses its recharge.
                if (!pLevel->IsHintRechargePaused())
                    m_pHint->Recharge();
            }
        }
    }
    // The clock runs only here, so texts, tutorials and the pause take no time from it.
    if (pData->m_iMode == GAME_MODE_TIMED && m_pClock && m_pClock->Update() == CLOCK_EXPIRED)
        OnClockExpired();
    AddCurrentPlayTime();
}

void CHiddenObjectsWorld::UpdateCredits()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    const FLOAT H = FLOAT(p->m_wVirtualHeight);
    if (m_pMenus)
    {
        const INT iLogo = m_pMenus->UpdateCredits();
        // Pictures below logo 6 and a result without a logo give a negative index, which the range
        // test below turns away.
        const INT iLink = iLogo - CREDITS_FIRST_LOGO;
        if (pData->m_bWebLinks && iLink >= 0 && iLink < INT(std::size(kCreditsLogoKeys)) && m_pExternalParam)
        {
            WCHAR szUrl[GAME_PATH_UNITS] = {};
            // A key that is not set leaves the empty default, and nothing opens.
            m_pExternalParam->ReadString(u"LOGOS_CREDITS", kCreditsLogoKeys[iLink], u"", szUrl, GAME_PATH_UNITS);
            if (szUrl[0])
                OpenUrlOnExit(szUrl);
        }
    }
    m_fCreditsScroll -= 2.0f * FLOAT(p->m_dTimeFactor);
    // The text runs round a loop of twice D.
    const FLOAT D = H * 0.5f + m_fCreditsHeight;
    // A loop without length cannot be wrapped, and floor of a value that is not finite would spoil
    // the scroll for good, so it restarts at 0.
    if (D > 0.0f && std::isfinite(m_fCreditsScroll))
    {
        // Brings the scroll back into -D to D in one step, however far it went. With D = 1000,
        // -1001 gives floor(-1 / 2000) = -1 and becomes 999.
        if (m_fCreditsScroll < -D || m_fCreditsScroll > D)
            m_fCreditsScroll -= 2.0f * D * std::floor((m_fCreditsScroll + D) / (2.0f * D));
    }
    else
        m_fCreditsScroll = 0.0f;
    // Until the text has run in once, a drag cannot push it further down than the lower edge of
    // the screen. Stopping the inertia keeps it from pressing on against that limit.
    if (m_bCreditsRestart && m_fCreditsScroll > H)
    {
        m_fCreditsScroll = H;
        if (m_pCreditsInertia)
            m_pCreditsInertia->Stop();
    }
    if (m_pCreditsInertia)
    {
        vec3 vMove = {0.0f, 0.0f, 0.0f};
        m_pCreditsInertia->Step(&vMove);
        // A drag moves the text by a quarter of its step, on top of the steady scroll.
        m_fCreditsScroll += vMove.y * 0.25f;
    }
}

void CHiddenObjectsWorld::UpdateLegals()
{
    const FLOAT H = FLOAT(m_pSharedInfos->m_wVirtualHeight);
    if (m_pCreditsInertia)
    {
        vec3 vMove = {0.0f, 0.0f, 0.0f};
        m_pCreditsInertia->Step(&vMove);
        m_fCreditsScroll += vMove.y * 0.25f;
    }
    // With a text 2000 high and a screen of 800 the scroll stays between -1400 and 0, so the last
    // lines can rise well into view. A text shorter than three quarters of the screen makes the
    // lower bound positive, and the outer min keeps it at 0.
    m_fCreditsScroll = std::min(std::max(m_fCreditsScroll, -(m_fCreditsHeight - 0.75f * H)), 0.0f);
}

void CHiddenObjectsWorld::UpdateOutroMenu()
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    SetLookFromPointer();
    // Past this line the menus exist, since PickCloseButton returns NAV_CLOSE only with them.
    if (PickCloseButton() != NAV_CLOSE)
        return;
    m_pMenus->PlayClickSound();
    // Leaving a finished game offers one online step at most: the register page without an account
    // or a mode, else the score page while the record is unsent. Without scoring, or when the
    // prompt is turned off, the modes page follows directly.
    if (m_pNetworkEngine && pData->m_bWebScoring && !pData->m_bSkipScorePrompt)
    {
        // Worked out first, because the mode is used as an index into the records below.
        const bool bRecord = pData->m_iMode >= 0 && pData->m_iMode < INT(GAME_MODE_COUNT);
        if (!pData->m_bAccount || pData->m_iMode == GAME_MODE_NONE)
        {
            m_pMenus->ShowPage(MENU_PAGE_REGISTER);
            SetScreenState(eScreenFadeToTitle, 1);
            return;
        }
        if (bRecord && !pData->m_records[pData->m_iMode][pData->m_byProfile].m_bSent)
        {
            m_pMenus->ShowPage(MENU_PAGE_SEND_SCORE);
            SetScreenState(eScreenFadeToTitle, 1);
            return;
        }
    }
    ReturnToModes();
}

void CHiddenObjectsWorld::UpdateTutorial(CLevel* pLevel)
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    if (!pLevel || !m_pMenus)
        return;
    const CPopupText* pText = m_pTutorialText;
    // The previous button serves two kinds of pages: earlier pages of the text on show and earlier
    // pages of the tutorial.
    const bool bTextBefore = pText && pText->m_pszPage && pText->m_szSource && pText->m_pszPage > pText->m_szSource;
    m_pMenus->HideNavButtons();
    m_pMenus->ShowNavButtons(bTextBefore || pLevel->HasPrevTutorialPage() ? 1 : 0,
                             pLevel->HasNextTutorialPage() ? 1 : 0, 1);
    m_pMenus->UpdateNavButtons();
    // Steps the text without a button; the button picked is handled below, where it turns the
    // tutorial's pages.
    if (m_pTutorialText)
        m_pTutorialText->UpdateText(NAV_NONE, 0.0f);
    // The how-to pages opened from the pause go back to it and leave the game's tutorials as they were.
    auto Back = [&]
    {
        if (m_bHowToFromPause)
            LeaveHowToForThePause(pLevel);
        else
            SetScreenState(eScreenPlay, 1);
    };
    // Paged past its last page or closed, the tutorial counts as seen.
    auto SeenAndBack = [&]
    {
        // The kind is taken before the return and checked against the table, since a level may
        // have none.
        const DWORD dwKind = pLevel->GetTutorialKind();
        if (!m_bHowToFromPause && pData->m_iMode >= 0 && pData->m_iMode < INT(GAME_MODE_COUNT) &&
            dwKind < TUTORIAL_KIND_COUNT)
            pData->m_records[pData->m_iMode][pData->m_byProfile].m_bTutorialSeen[dwKind] = 1;
        Back();
    };
    switch (m_pMenus->PickNavButton())
    {
    case NAV_PREVIOUS:
        // Going back before the first page leaves the tutorial without marking it as seen, so it
        // can open again.
        if (pLevel->PrevTutorialPage() < 0)
            Back();
        break;
    // The next button shows as 998 beside the close button; Space and Return give 997.
    case NAV_NEXT:
    case NAV_NEXT_VALIDATE:
        // A negative result means that there was no further page, and the tutorial has been read
        // to its end.
        if (pLevel->NextTutorialPage() < 0)
            SeenAndBack();
        break;
    case NAV_CLOSE:
        SeenAndBack();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Render.

HRESULT CHiddenObjectsWorld::Render()
{
    SSharedInfos* p = m_pSharedInfos;
    // Cleared for each frame; only eScreenEndOutro sets it again, for the one frame it draws.
    m_bTextOnTop = 0;
    // The state draws first, so a faded change asked for in Update or during this drawing captures
    // the finished frame and fades from it. The new state draws for the first time in the next
    // Render.
    RenderState();
    if (m_iPendingScreenState != eScreenNone)
    {
        CaptureForPendingState();
        ApplyPendingState();
    }
    else if (m_pScreenshot)
        m_pScreenshot->Render();
    if (m_pTouchScreen)
        m_pTouchScreen->Render();
    if (m_bTextOnTop)
    {
        // Ends the fade that was just captured, so the end text shows at once instead of being
        // blended in.
        if (m_pScreenshot)
            m_pScreenshot->m_fAlpha = 0.0f;
        if (m_pInGameText)
            m_pInGameText->RenderText();
        if (m_pMenus)
            m_pMenus->RenderNavButtons();
    }
    if (!p->m_bFocused && m_pBackground)
    {
        // Drawn twice so that a window without the focus is darker than a single layer would make
        // it.
        m_pBackground->RenderFade(255);
        m_pBackground->RenderFade(255);
    }
    RenderDeveloperOverlay();
    return RESULT_OK;
}

void CHiddenObjectsWorld::RenderState()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    CLevel* pLevel = CurrentLevel();
    const INT iState = m_iScreenState;
    const BYTE bMenuPage = m_pMenus && m_pMenus->m_nCurrentPage != 0 ? 1 : 0;
    switch (iState)
    {
    case eScreenLogo1:
    case eScreenLogo2:
    case eScreenLogo3:
    case eScreenLogo4:
        if (m_pBackground)
        {
            // Indexed by the state less eScreenLogo1, so the table has to keep the order of the
            // states.
            HRESULT(CBackground::*apfLoad[])
            () = {&CBackground::LoadIntroLogo1, &CBackground::LoadIntroLogo2, &CBackground::LoadIntroLogo3,
                  &CBackground::LoadIntroLogo4};
            // A result of 0 or more is taken as a load done in this frame, whose time and input
            // are then discarded.
            if ((m_pBackground->*apfLoad[iState - eScreenLogo1])() >= 0)
                TickAndDropInput();
            m_pBackground->RenderLogo();
        }
        break;
    case eScreenFadeToTitle:
        DrawCopyAndLoading();
        // The load blocks the frame, so it waits until the loading picture stands alone on the
        // screen. The same pattern serves the language, the panels, the credits, the legals and
        // the outro.
        if (!IsFading())
            SetScreenState(eScreenLoadTitle, 0);
        break;
    case eScreenLoadTitle:
    {
        DrawCopyAndLoading();
        if (m_pBackground)
            m_pBackground->ReleaseIntroLogo();
        const BYTE byProfile = pData->m_byProfile;
        // A completion date in either mode is enough to show the outro's scene as the title for
        // this profile.
        const bool bCompleted = pData->m_records[GAME_MODE_NORMAL][byProfile].m_bDateSet ||
                                pData->m_records[GAME_MODE_TIMED][byProfile].m_bDateSet;
        RaiseLoadEvent(EVENT_LOAD_BEGIN);
        m_pLayeredScreen = bCompleted ? ShowOutroMenu() : ShowIntroMenu();
        RaiseLoadEvent(EVENT_LOAD_END);
        TickAndDropInput();
        // The loading picture drawn above becomes the copy from which the title fades in.
        SetScreenState(eScreenTitleZoomIn, 1);
        break;
    }
    case eScreenTitleZoomIn:
        if (m_pLayeredScreen)
            m_pLayeredScreen->RenderZoomIn();
        break;
    case eScreenTitleMove:
    case eScreenOutroMove:
        if (m_pLayeredScreen)
            m_pLayeredScreen->RenderMove();
        break;
    case eScreenMainMenu:
        RenderMainMenu(bMenuPage);
        break;
    case eScreenLanguage:
        DrawCopyAndLoading();
        if (!IsFading())
            ApplyLanguage();
        break;
    case eScreenMoreGamesLoad:
    case eScreenMoreBonusLoad:
        if (m_pLayeredScreen)
            m_pLayeredScreen->RenderStill(1, 1);
        if (m_pBackground)
            m_pBackground->Render(0, 1, 0, 0);
        if (!IsFading())
            OpenPanel(iState == eScreenMoreBonusLoad);
        break;
    case eScreenMoreGames:
    case eScreenMoreBonus:
        RenderPanel(iState == eScreenMoreBonus);
        break;
    case eScreenCreditsLoad:
        DrawCopyAndLoading();
        if (!IsFading())
        {
            // The screen is asked for before the load. If both languages fail, the second request
            // replaces this one while it is still pending, so the credits never show empty.
            SetScreenState(eScreenCredits, 1);
            const INT iLanguage = m_pStringsManager ? m_pStringsManager->m_iLanguage : 0;
            if ((LoadCredits(iLanguage) >= 0 || LoadCredits(0) >= 0) && m_pMenus)
                m_pMenus->LoadCredits();
            else
                SetScreenState(eScreenMainMenu, 1);
        }
        break;
    case eScreenCredits:
        RenderCredits();
        break;
    case eScreenLegalsLoad:
        DrawCopyAndLoading();
        if (!IsFading())
        {
            SetScreenState(eScreenLegals, 1);
            const INT iLanguage = m_pStringsManager ? m_pStringsManager->m_iLanguage : 0;
            // Language 0 is tried only when the current one failed. What a failed attempt may have
            // left in the list is freed before the menu returns.
            if (Load_Legals(iLanguage) < 0 && Load_Legals(0) < 0)
            {
                FreeLegals();
                SetScreenState(eScreenMainMenu, 1);
            }
        }
        break;
    case eScreenLegals:
        RenderLegals();
        break;
    case eScreenEndFade:
        DrawCopyAndLoading();
        if (!IsFading())
            SetScreenState(eScreenEndOutro, 0);
        break;
    case eScreenEndOutro:
        DrawCopyAndLoading();
        RaiseLoadEvent(EVENT_LOAD_BEGIN);
        m_pLayeredScreen = ShowOutroMenu();
        RaiseLoadEvent(EVENT_LOAD_END);
        // A game that ends without a text goes directly to the zoom, which needs its look target
        // set beforehand.
        if (HasText(m_pInGameText))
            SetScreenState(eScreenEndText, 1);
        else
        {
            SetLookTarget();
            SetScreenState(eScreenOutroZoomOut, 0);
        }
        if (m_pLayeredScreen)
            m_pLayeredScreen->RenderZoomOut();
        TickAndDropInput();
        // Makes Render draw the text and its buttons over this frame, so they stay in view while
        // the scene behind them changes.
        m_bTextOnTop = 1;
        break;
    case eScreenEndText:
        RenderDialogText(m_pInGameText, 1, 0);
        break;
    case eScreenOutroZoomOut:
        if (m_pLayeredScreen)
            m_pLayeredScreen->RenderZoomOut();
        break;
    case eScreenOutroMenu:
        if (m_pLayeredScreen)
            m_pLayeredScreen->RenderStill(1, 0);
        if (m_pMenus)
            m_pMenus->RenderNavButtons();
        break;
    case eScreenLevelSwitch:
        RenderLevelSwitch();
        break;
    case eScreenIntroFade:
    case eScreenIntroEnter:
        if (m_pLevelIntroText)
        {
            // No button is taken here: the text is shown as it will look, but can be turned only
            // once the level has been loaded.
            m_pLevelIntroText->UpdateText(NAV_NONE, 0.0f);
            m_pLevelIntroText->RenderBackground(1, 0, 1);
            m_pLevelIntroText->RenderText();
        }
        if (m_pBackground)
            m_pBackground->Render(1, 0, 0, 0);
        if (iState == eScreenIntroFade)
        {
            // One more state after the fade, so that the load runs in a frame that already shows
            // the finished intro screen.
            if (!IsFading())
                SetScreenState(eScreenIntroEnter, 0);
        }
        else
        {
            // Set before the load so that a failed level can still queue the title over it.
            SetScreenState(eScreenIntroText, 0);
            EnterRequestedLevel();
        }
        break;
    case eScreenIntroText:
        RenderDialogText(m_pLevelIntroText, 0, 1);
        if (m_iPendingScreenState != eScreenNone)
            TickAndDropInput();
        break;
    case eScreenLevelEnter:
        if (m_pScreenshot)
            m_pScreenshot->DrawWithAlpha(255);
        // A requested stage inside a level draws no loading picture and keeps the copy of the last
        // frame on the screen.
        if (m_iRequestedStage == -1 && m_pBackground)
            m_pBackground->Render(0, 1, 1, 0);
        // As with the intro, the next screen is set first and a failed load overrides it.
        SetScreenState(eScreenPlay, 0);
        EnterRequestedLevel();
        break;
    case eScreenInGameText:
        RenderDialogText(m_pInGameText, 1, 0);
        break;
    case eScreenObjectiveText:
        RenderDialogText(m_pWaitingText, 1, 0);
        break;
    case eScreenPlay:
        RenderPlay(pLevel);
        break;
    case eScreenLevelOverlay:
        if (m_pScreenshot)
            m_pScreenshot->DrawWithAlpha(255);
        if (m_pBackground)
            m_pBackground->RenderFade(255);
        if (pLevel)
            pLevel->RenderSolution();
        if (m_pMenus)
            m_pMenus->RenderNavButtons();
        break;
    case eScreenAbuse:
        if (m_pScreenshot)
            m_pScreenshot->DrawWithAlpha(255);
        if (m_pBackground)
            m_pBackground->RenderAbuse();
        break;
    case eScreenPause:
        // The pause and the pages it leads to stand over the game, not over the text it gives back.
        RenderPausedBackdrop();
        if (m_pBackground)
            m_pBackground->RenderFade(128);
        if (m_pMenus)
        {
            // The pages are updated in the drawing, on a base drawn anew each frame, and may
            // request a state of their own on the way.
            m_pMenus->Update();
            m_pMenus->Render();
            const INT iCommand = m_pMenus->m_nCommand;
            // Taken and cleared at once, so that one press acts once.
            m_pMenus->m_nCommand = -1;
            if (iCommand == MENU_COMMAND_MORE_BONUS)
            {
                // The level asked for before the pause is left with the level.
                m_iRequestedLevel = m_iRequestedStage = -1;
                ShowMoreBonus();
            }
        }
        break;
    case eScreenTutorial:
        if (m_bHowToFromPause)
            RenderPausedBackdrop();
        // The how-to pages need no backdrop of their own here, since the paused game's has just
        // been drawn.
        if (m_pTutorialText)
            m_pTutorialText->RenderBackground(m_bHowToFromPause ? 0 : 1, m_bHowToFromPause ? 0 : 1, 0);
        if (pLevel)
            pLevel->RenderTutorial();
        // On the last frame the buttons are left out, so that the copy for the fade does not show
        // them.
        if (m_iPendingScreenState == eScreenNone && m_pMenus)
            m_pMenus->RenderNavButtons();
        break;
    default:
        break;
    }
}

void CHiddenObjectsWorld::RenderMainMenu(BYTE bMenuPage)
{
    SGameData* pData = m_pSharedInfos->m_pGameData;
    // A page open over the menu is passed on to the scene, which is drawn beneath it.
    if (m_pLayeredScreen)
        m_pLayeredScreen->RenderStill(1, bMenuPage);
    if (!m_pMenus)
        return;
    m_pMenus->HideScreenButtons();
    m_pMenus->ShowScreenButtons(SCREEN_BUTTONS_MAIN_MENU);
    m_pMenus->UpdateScreenButtons();
    // The screen buttons are picked before the pages are updated, but count only in the default
    // case below: a command from a page goes first.
    const INT iButton = m_pMenus->PickScreenButton();
    m_pMenus->RenderScreenButtons();
    m_pMenus->Update();
    m_pMenus->Render();
    const INT iCommand = m_pMenus->m_nCommand;
    // Cleared before it is acted upon, so a command cannot repeat in the next frame.
    m_pMenus->m_nCommand = -1;
    switch (iCommand)
    {
    case MENU_COMMAND_MORE_GAMES:
        SetScreenState(eScreenMoreGamesLoad, 1);
        break;
    case MENU_COMMAND_NEW_NORMAL:
        StartNewGame(GAME_MODE_NORMAL);
        break;
    case MENU_COMMAND_CONTINUE_NORMAL:
    case MENU_COMMAND_CONTINUE_TIMED:
        // A save that cannot be continued is named on the page, which offers a new game in its place.
        if (ContinueGame(iCommand == MENU_COMMAND_CONTINUE_NORMAL ? GAME_MODE_NORMAL : GAME_MODE_TIMED) < 0)
            m_pMenus->ShowPage(m_pMenus->m_nCurrentPage);
        break;
    case MENU_COMMAND_NEW_TIMED:
        StartNewGame(GAME_MODE_TIMED);
        break;
    case MENU_COMMAND_MORE_BONUS:
        ShowMoreBonus();
        break;
    case MENU_COMMAND_CREDITS:
        SetScreenState(eScreenCreditsLoad, 1);
        break;
    case MENU_COMMAND_LEGALS:
        SetScreenState(eScreenLegalsLoad, 1);
        break;
    default:
    {
        const WCHAR* pszUrl = iButton == WEB_SITE_BUTTON   ? pData->m_szWebSiteUrl
                              : iButton == FACEBOOK_BUTTON ? pData->m_szFacebookUrl
                              : iButton == TWITTER_BUTTON  ? pData->m_szTwitterUrl
                                                           : nullptr;
        if (pszUrl)
        {
            // A press in this frame opens the address through OpenUrlOnExit; the screen stays the
            // main menu.
            m_pMenus->PlayClickSound();
            OpenUrlOnExit(pszUrl);
        }
        break;
    }
    }
}

void CHiddenObjectsWorld::ApplyLanguage()
{
    // Kept because LoadLanguage may change the current language, and the old one is needed after a
    // failure.
    const INT iOld = m_pStringsManager ? m_pStringsManager->m_iLanguage : LANGUAGE_NONE;
    if (LoadLanguage(m_iWantedLanguage) < 0)
    {
        // A language that does not load is marked as absent. The range test guards the index, as
        // the wanted language may be none of the table's.
        if (m_pStringsManager && m_iWantedLanguage >= 0 && m_iWantedLanguage < LANGUAGE_COUNT)
            m_pStringsManager->m_abLanguagePresent[m_iWantedLanguage] = 0;
        LoadLanguage(iOld);
    }
    // The strings manager now holds the wanted language (or the old one again); the world keeps the one it left.
    m_iWantedLanguage = iOld;
    // The state before eScreenLanguage is the screen from which the change was asked for.
    SetScreenState(m_iPrevScreenState, 1);
}

void CHiddenObjectsWorld::OpenPanel(bool bBonus)
{
    // Requested before the load; a failure below replaces it with the main menu while it is still
    // pending.
    SetScreenState(bBonus ? eScreenMoreBonus : eScreenMoreGames, 1);
    const INT iLanguage = m_pStringsManager ? m_pStringsManager->m_iLanguage : 0;
    RaiseLoadEvent(EVENT_LOAD_BEGIN);
    bool bOpen = false;
    // The first language that opens ends the chain: the current one, then 0, then none in
    // particular. The games panel has no such third attempt.
    if (bBonus)
        bOpen = OpenMoreBonus(iLanguage) >= 0 || OpenMoreBonus(0) >= 0 || OpenMoreBonus(LANGUAGE_NONE) >= 0;
    else
        bOpen = OpenMoreGames(iLanguage) >= 0 || OpenMoreGames(0) >= 0;
    RaiseLoadEvent(EVENT_LOAD_END);
    if (!bOpen)
        SetScreenState(eScreenMainMenu, 1);
}

void CHiddenObjectsWorld::RenderPanel(bool bBonus)
{
    if (m_pLayeredScreen)
        m_pLayeredScreen->RenderStill(1, 1);
    // The cast gives both branches the common base type, which the conditional operator needs.
    CMoreItemsPanel* pPanel = bBonus ? static_cast<CMoreItemsPanel*>(m_pMoreBonus) : m_pMoreGames;
    if (pPanel)
        pPanel->Render();
    // The close button is not asked during the fade, so a press made then cannot close a panel
    // that is still appearing.
    if (IsFading() || !m_pMenus || m_pMenus->PickNavButton() != NAV_CLOSE)
        return;
    m_pMenus->PlayClickSound();
    // Closing the bonus panel also gives up the bonus level, so the menu returns to its main page.
    // After the games panel the menu keeps its page.
    if (bBonus)
    {
        CloseMoreBonus();
        m_pMenus->ShowPage(MENU_PAGE_MAIN);
    }
    else
        CloseMoreGames();
    SetScreenState(eScreenMainMenu, 1);
}

void CHiddenObjectsWorld::RenderCredits()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    // D is the distance between two runs of the text and has to match the one in UpdateCredits, or
    // the text would jump when the scroll wraps.
    const FLOAT H = FLOAT(p->m_wVirtualHeight), D = H * 0.5f + m_fCreditsHeight;
    if (m_pMenus)
    {
        m_pMenus->RenderCredits();
        m_pMenus->HideNavButtons();
        m_pMenus->ShowNavButtons(0, 0, 1);
        m_pMenus->UpdateNavButtons();
        m_pMenus->RenderNavButtons();
    }
    if (m_pFont && m_pszCredits)
    {
        const FLOAT x = m_fCreditsLeft;
        const bool bEndsAbove = m_fCreditsScroll + m_fCreditsHeight < H;
        auto Draw = [&](FLOAT y)
        {
            const vec3 vAt = {x, y, 0.0f};
            vec3 vOut;
            m_pFont->DrawText(&vOut, m_pszCredits, &vAt, 0, m_dwGameFontColor, pData->m_fLegalsFontWidth,
                              pData->m_fLegalsFontHeight, nullptr, nullptr, 0);
        };
        Draw(m_fCreditsScroll);
        // A run further up fills the space above, except before the first run has come in, when
        // that space has to stay empty.
        if (m_fCreditsScroll > 0.0f && !m_bCreditsRestart)
            Draw(m_fCreditsScroll - D);
        // With a screen of 800 and a text of 1000, D is 1400. At a scroll of -500 the text ends at
        // 500, and the next run follows at 900, half a screen below it.
        if (bEndsAbove)
            Draw(D + m_fCreditsScroll);
        // Once the text has reached the top or its end has come into view, the loop is under way
        // and its neighbours may show.
        if (m_fCreditsScroll < 0.0f || bEndsAbove)
            m_bCreditsRestart = 0;
    }
    if (!IsFading() && m_pMenus && m_pMenus->PickNavButton() == NAV_CLOSE)
    {
        m_pMenus->PlayClickSound();
        m_pMenus->UnloadCredits();
        // The text belongs to this screen and is released with free, so it has to come from the
        // matching allocator. The cleared pointer keeps a later frame from drawing it.
        std::free(m_pszCredits);
        m_pszCredits = nullptr;
        SetScreenState(eScreenMainMenu, 1);
    }
}

void CHiddenObjectsWorld::RenderLegals()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    const FLOAT H = FLOAT(p->m_wVirtualHeight);
    if (m_pMenus)
        m_pMenus->RenderNavButtons();
    const FLOAT afPointer[2] = {p->m_fMouseX, p->m_fMouseY};
    FLOAT y = m_fCreditsScroll;
    const WCHAR* pszOpen = nullptr;
    // The list keeps its own position between GetFirst and GetNext, so the loop must not start
    // another walk over it. Without a font nothing is drawn and no link can be hit.
    for (void* pValue = m_listLegals.GetFirst(); pValue && m_pFont; pValue = m_listLegals.GetNext())
    {
        const SLegalsLine* pLine = static_cast<const SLegalsLine*>(pValue);
        // Lines off the screen are skipped but still add their height, so the others keep their
        // places. A link out of view cannot be pressed.
        if (y + pLine->fHeight > 0.0f && y < H)
        {
            const vec3 vAt = {0.1f * FLOAT(p->m_wVirtualWidth), y, 0.0f};
            vec3 vOut = {0.0f, 0.0f, 0.0f};
            m_pFont->DrawText(
                &vOut, pLine->szText, &vAt, 0, pLine->bLink ? pData->m_dwLegalsLinkColor : pData->m_dwLegalsTextColor,
                pData->m_fLegalsFontWidth, pData->m_fLegalsFontHeight, pLine->bLink ? afPointer : nullptr, nullptr, 0);
            // The pointer goes only to link lines, and a z other than 0 in the result means that
            // it is over the text. A click counts on the release.
            if (pLine->bLink && vOut.z != 0.0f && p->m_bMouseReleased[0] && pData->m_bWebLinks)
                pszOpen = pLine->szLink;
        }
        y += pLine->fHeight;
    }
    // Opened after the walk, while the line that holds the address still exists; FreeLegals comes
    // later.
    if (pszOpen)
        OpenUrlOnExit(pszOpen);
    // Also sets up the close button that the top of this function draws in the next frame.
    if (!IsFading() && PickCloseButton() == NAV_CLOSE)
    {
        m_pMenus->PlayClickSound();
        FreeLegals();
        SetScreenState(eScreenMainMenu, 1);
    }
}

void CHiddenObjectsWorld::RenderLevelSwitch()
{
    if (m_pScreenshot)
        m_pScreenshot->DrawWithAlpha(255);
    // A change of level waits here behind the loading picture until the fade is over. A change of
    // stage goes on at once.
    if (IsFading() && m_iRequestedStage == -1)
    {
        if (m_pBackground)
            m_pBackground->RenderLoading();
        return;
    }
    CLevel* pCurrent = CurrentLevel();
    // Leaving for another level or for a named stage resets the stage in progress. Entering the
    // current level again without a stage keeps it.
    if (pCurrent && (m_iLevel != m_iRequestedLevel || m_iRequestedStage != -1))
        pCurrent->ResetStage();
    CLevel* pRequested = m_ppLevels && m_iRequestedLevel >= 0 && DWORD(m_iRequestedLevel) < m_dwLevelCount
                             ? m_ppLevels[m_iRequestedLevel]
                             : nullptr;
    if (!pRequested)
    {
        // A request that names no level leads back to the menu.
        m_iRequestedLevel = m_iRequestedStage = -1;
        // The request is cleared before this call, since ReturnToMenu would otherwise store it for
        // the game to continue with.
        ReturnToMenu();
        return;
    }
    SStageBase* pStage =
        pRequested->GetStage(m_iRequestedStage != -1 ? DWORD(m_iRequestedStage) : pRequested->m_dwCurrentStage);
    // With an objective to tell, the switch goes through the intro screens, which load the level
    // behind the text. Without one it goes to eScreenLevelEnter directly.
    if (PrepareLevelIntroText() >= 0)
    {
        // The stage's 260-character name is the level-intro backdrop.
        if (pStage && pStage->szName[0] && m_pBackground)
        {
            WCHAR szName[LEVEL_NAME_CHARS];
            char szNarrow[LEVEL_NAME_CHARS];
            // The whole field is copied and its last byte set to 0, so a name that fills the field
            // still ends before it is widened.
            std::memcpy(szNarrow, pStage->szName, LEVEL_NAME_CHARS);
            szNarrow[LEVEL_NAME_CHARS - 1] = 0;
            NarrowToWide(szNarrow, szName);
            m_pBackground->SetBackgroundTexture(szName);
        }
        SetScreenState(eScreenIntroFade, 1);
    }
    else
        SetScreenState(eScreenLevelEnter, 0);
    // Repeated for the frame in which the switch moves on, so the loading picture does not drop
    // out between two screens.
    if (m_iRequestedStage == -1 && m_pBackground)
        m_pBackground->RenderLoading();
}

void CHiddenObjectsWorld::EnterRequestedLevel()
{
    RaiseLoadEvent(EVENT_LOAD_BEGIN);
    // Kept for the log, because the request may have changed by the time EnterLevel returns.
    const INT iLevel = m_iRequestedLevel;
    const HRESULT hr = EnterLevel(iLevel);
    RaiseLoadEvent(EVENT_LOAD_END);
    // Runs after a failure too, since the attempt took its time as well.
    TickAndDropInput();
    if (hr < 0)
    {
        // A level that cannot be entered (its files are missing, or its stage cannot be built) leaves the game for
        // the menu.
        WriteLog(m_pSharedInfos->m_szLogPath, 0, u"# CHiddenObjectsWorld::EnterLevel failed! level %d\n", iLevel);
        // Cleared so that ReturnToMenu does not keep a level that cannot be entered as the one to
        // continue with.
        m_iRequestedLevel = m_iRequestedStage = -1;
        ReturnToMenu();
    }
}

void CHiddenObjectsWorld::RenderPlay(CLevel* pLevel)
{
    // The play starts with no screen button; RenderTimedClock brings back the clock's when it
    // applies.
    if (m_pMenus)
        m_pMenus->HideScreenButtons();
    // A level in the dark draws its star and its pulses itself, under the darkness; no particles on the still that
    // the pause or a tutorial page will show.
    const bool bDark = pLevel && pLevel->IsDark();
    if (pLevel)
    {
        pLevel->Render();
        if (!bDark)
            pLevel->RenderStar();
    }
    // Asked before the texts and the tutorial are queued at the end, because the particles drawn
    // in between depend on the answer.
    const bool bStill = IsDrawingStill();
    if (m_pParticules && !bStill && !bDark)
        m_pParticules->RenderKinds(4);
    // The hint is drawn either here, under the toolbar, or after it, as m_bHintOnTop says.
    RenderTimedClock(true);
    if (m_pHint && !m_pHint->m_bHintOnTop)
        m_pHint->RenderHint();
    RenderHud(pLevel);
    if (m_pHint && m_pHint->m_bHintOnTop)
        m_pHint->RenderHint();
    // -5 has every bit set except the one of value 4, so this call takes the kinds that the call
    // under the toolbar left out.
    if (m_pParticules && !bStill)
        m_pParticules->RenderKinds(DWORD(-5));

    if (m_iLevelBusy || m_iTooltipBusy || m_iPendingScreenState == eScreenTutorial)
        return;
    // A pause asked for in this frame comes first: the texts and the tutorial wait in their queues for the play
    // after the Resume (a close-up flying in finishes first).
    const bool bPausing = m_iPendingScreenState == eScreenPause;
    // A queued text takes the place of the tutorial in this frame; the tutorial is found due again
    // in a later one.
    const bool bQueued = !bPausing && QueueInGameText(eScreenInGameText) >= 0;
    if (IsQuiz(pLevel))
    {
        // The quiz shows only when nothing else is on its way and no fade is running; until then
        // the scene is merely darkened. The cast is covered by IsQuiz.
        if (!bQueued && m_iPendingScreenState == eScreenNone && !IsFading())
            static_cast<CHiddenObjectsLevel*>(pLevel)->RenderQuiz();
        else if (m_pBackground)
            m_pBackground->RenderFade(255);
    }
    else if (const DWORD dwKind = TutorialDue(pLevel); !bQueued && dwKind < TUTORIAL_KIND_COUNT)
        ShowTutorial(dwKind);
}

void CHiddenObjectsWorld::RenderTimedClock(bool bWithButton)
{
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    if (pData->m_iMode != GAME_MODE_TIMED || !m_pClock)
        return;
    // Clamped before the cast, because a value outside 0 to 255 would not fit the byte. An alpha
    // of 0.5 gives 127.
    const BYTE byAlpha = BYTE(Clamp(m_pClock->m_fAlpha, 0.0f, 1.0f) * 255.0f);
    m_pClock->RenderClock(byAlpha);
    // A negative time is the clock's own time left.
    if (!bWithButton)
    {
        m_pClock->RenderTime(-1, byAlpha);
        return;
    }
    if (!m_pMenus)
        return;
    // The clock's button shows while it has time left, and not while the clock is away (the mini-games).
    if (m_pClock->m_fRemaining > 0.0f && m_pClock->m_dwState != CLOCK_HIDDEN)
        m_pMenus->ShowScreenButtons(CLOCK_BUTTON_BIT);
    // The buttons are updated, asked and drawn in this order, with the time written over them
    // afterwards.
    m_pMenus->UpdateScreenButtons();
    const INT iButton = m_pMenus->PickScreenButton();
    m_pMenus->RenderScreenButtons();
    m_pClock->RenderTime(-1, byAlpha);
    // Giving up the remaining time leads to the same end as the clock running out, once the clock
    // has been drawn.
    if (iButton == CLOCK_BUTTON)
    {
        m_pMenus->PlayClickSound();
        OnClockExpired();
    }
}

void CHiddenObjectsWorld::RenderHud(CLevel* pLevel)
{
    // The list and the rest of the HUD are hidden separately: a level may drop the list and keep
    // the menubar, the hint's timer and the tooltips.
    if (m_pToolbar && !(pLevel && pLevel->IsObjectListHidden()))
    {
        m_pToolbar->RenderBody();
        m_pToolbar->RenderList();
        m_pToolbar->RenderFrame();
    }
    if (pLevel && pLevel->IsHudHidden())
        return;
    if (m_pToolbar)
        m_pToolbar->RenderMenubar();
    if (m_pHint)
        m_pHint->RenderTimer(0.0f);
    RenderTooltipOverlays();
}

DWORD CHiddenObjectsWorld::TutorialDue(CLevel* pLevel)
{
    const SGameData* pData = m_pSharedInfos->m_pGameData;
    // TUTORIAL_KIND_COUNT stands for no tutorial. The mode is checked here before it is used as an
    // index further down.
    if (!pLevel || m_iLevelBusy || m_iTooltipBusy || m_iPendingScreenState == eScreenTutorial ||
        m_iPendingScreenState == eScreenPause || IsQuiz(pLevel) || pData->m_iMode == GAME_MODE_BONUS ||
        pData->m_iMode < 0 || pData->m_iMode >= INT(GAME_MODE_COUNT) || pLevel->IsHudHidden() ||
        (m_pToolbar && m_pToolbar->m_bChanging))
        return TUTORIAL_KIND_COUNT;
    // The tutorial waits for the list to settle: its pages show the list and tell what it holds.
    const DWORD dwKind = pLevel->GetTutorialKind();
    // The kind is compared with the table's size first, so the seen flags are read only within
    // their range.
    if (dwKind >= TUTORIAL_KIND_COUNT || pData->m_records[pData->m_iMode][pData->m_byProfile].m_bTutorialSeen[dwKind] ||
        pLevel->IsBoardSettling())
        return TUTORIAL_KIND_COUNT;
    return dwKind;
}

bool CHiddenObjectsWorld::IsInGameTextWaiting()
{
    if (!m_pInGameText)
        return false;
    // Looks at the same sources as QueueInGameText, but pops nothing, so the answer can be asked
    // for while the frame is still being drawn.
    if (HasText(m_pInGameText))
        return true;
    for (DWORD i = 0; m_ppTooltips && i < m_dwTooltipCount; ++i)
        if (m_ppTooltips[i] && m_ppTooltips[i]->GetPopupText() != -1)
            return true;
    CLevel* pLevel = CurrentLevel();
    return pLevel && pLevel->GetPopupText() != -1;
}

void CHiddenObjectsWorld::RenderDeveloperOverlay()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    if (!pData->m_bDeveloperMode || !pData->m_bShowDebugText || m_iScreenState != eScreenPlay || !m_pFont)
        return;
    auto KindSuffix = [](const CLevel* pLevel) -> const WCHAR*
    {
        switch (pLevel->m_dwType)
        {
        case ELEMENT_TYPE_JIGSAW:
            return u" - JIGSAW";
        case ELEMENT_TYPE_SHOOT:
            return u" - SHOOT";
        case ELEMENT_TYPE_SLIDING:
            return u" - SLIDING";
        case ELEMENT_TYPE_MATCH3:
            return u" - MATCH3";
        default:
            return u" - Kiv";
        }
    };
    const FLOAT fWidth = m_fGameFontWidth * 0.77f, fHeight = m_fGameFontHeight * 0.77f;
    const FLOAT W = FLOAT(p->m_wVirtualWidth);
    // The text goes through the symbol table as every text of the indexed font does.
    auto Draw = [&](WCHAR* pszText, FLOAT x, FLOAT y)
    {
        // Decodes the caller's buffer in place, so a text has to be formatted anew before it is
        // drawn again.
        DecodeForFont(p, pszText);
        const vec3 vAt = {x, y, 0.0f};
        vec3 vOut;
        m_pFont->DrawText(&vOut, pszText, &vAt, 0, m_dwGameFontColor, fWidth, fHeight, nullptr, nullptr, 0);
    };
    WCHAR szText[128];
    if (pData->m_bShowLevelList)
    {
        // Ten levels give limits of 3 and 6, so the columns hold 3, 3 and 4 levels; the last takes
        // the remainder.
        const DWORD dwThird = m_dwLevelCount / 3, dwTwoThirds = 2 * m_dwLevelCount / 3;
        for (DWORD i = 0; i < m_dwLevelCount; ++i)
        {
            const CLevel* pLevel = m_ppLevels[i];
            if (!pLevel)
                continue;
            const DWORD dwColumn = i < dwThird ? 0 : (i < dwTwoThirds ? 1 : 2);
            // The row counts from the column's first level: with ten levels, level index 7 stands
            // in row 7 - 6 = 1 of the last column.
            const DWORD dwRow = i - (dwColumn == 0 ? 0 : dwColumn == 1 ? dwThird : dwTwoThirds);
            WCHAR szLine[128];
            // Levels and stages are stored from 0 and shown from 1; the star marks the current
            // level.
            FormatString(szLine, 128, INT(i) == m_iLevel ? u"* lvl %d - param %d/%d" : u"lvl %d - param %d/%d",
                         INT(i) + 1, INT(pLevel->m_dwCurrentStage) + 1, INT(pLevel->m_dwStageCount));
            FormatString(szText, 128, u"%s%s", szLine, KindSuffix(pLevel));
            Draw(szText, W * (0.08f + 0.3f * FLOAT(dwColumn)), FLOAT(dwRow) * m_fGameFontHeight * 0.77f);
        }
        return;
    }
    const CLevel* pLevel = CurrentLevel();
    if (!pLevel)
        return;
    // Only a hidden-object level has a mode with a name, and the mode has to lie within
    // OBJECT_KINDS before it is used as an index. Other levels show their type instead.
    if (pLevel->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS && pLevel->m_iMode >= 0 &&
        pLevel->m_iMode < INT(OBJECT_KIND_COUNT))
    {
        WCHAR szMode[32];
        NarrowToWide(OBJECT_KINDS[pLevel->m_iMode].szName, szMode);
        FormatString(szText, 128, u"lvl %d - param %d - %s", m_iLevel + 1, INT(pLevel->m_dwCurrentStage) + 1, szMode);
    }
    else
    {
        WCHAR szLine[96];
        FormatString(szLine, 96, u"lvl %d - param %d", m_iLevel + 1, INT(pLevel->m_dwCurrentStage) + 1);
        FormatString(szText, 128, u"%s%s", szLine, KindSuffix(pLevel));
    }
    Draw(szText, W * 0.08f, 0.0f);
}
