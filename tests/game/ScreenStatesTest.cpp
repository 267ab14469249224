// The screen-state machine: immediate and faded changes, the intro pictures' chain, what entering and leaving
// states does (loads that drop input, fades, focus), the menus' commands, and the credits and legals texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/DataHeader.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Text.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/Screenshot.h"
#include "engine/services/StringsManager.h"
#include "frontend/Background.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "frontend/ScreenLayeredMenu.h"
#include "game/FlowWorld.h"
#include "game/ScreenState.h"
#include "game/hud/Particules.h"
#include "game/hud/Toolbar.h"
#include "game/scene/Level.h"
#include "game/scene/SceneTimer.h"
#include "game/scene/Tooltip.h"
#include "platform/win32/User.h"
#include "support/BufferStream.h"
#include "support/MemoryEngine.h"

namespace
{
class CLogosBackground : public CBackground
{
public:
    using CBackground::CBackground;
    HRESULT LoadIntroLogo1() override { return Place(0); }
    HRESULT LoadIntroLogo2() override { return Place(1); }
    HRESULT LoadIntroLogo3() override { return Place(2); }
    HRESULT LoadIntroLogo4() override { return Place(3); }
    bool UpdateLogoTimer() override { return m_bTimeOver; }
    bool UpdateLogoTimerAndReset() override { return m_bTimeOver; }
    HRESULT SetBackgroundTexture(const WCHAR* pszName) override
    {
        m_strBackground = pszName;
        return 0;
    }
    void RenderLogo() override {}
    void RenderLoading() override {}
    void RenderFade(BYTE) override {}
    void RandomizeLoadingSprites() override {}
    void Render(BYTE, BYTE, BYTE, BYTE) override {}

    HRESULT Place(INT i)
    {
        if (m_iLoaded == i)
            return RESULT_FAILED;
        m_iLoaded = i;
        return 0;
    }
    bool m_bTimeOver = false;
    INT m_iLoaded = -1;
    std::u16string m_strBackground;
};

// Menus that hand out a command and record pages and clicks.
class CCommandMenus : public CMenus
{
public:
    using CMenus::CMenus;
    HRESULT ShowPage(INT iPage) override
    {
        m_vPages.push_back(iPage);
        m_nCurrentPage = iPage;
        return 0;
    }
    void Update() override { m_nCommand = m_iNextCommand; }
    INT UpdateCredits() override { return m_iLogo; }
    void Render() override {}
    void PlayClickSound() override { ++m_nClicks; }
    HRESULT LoadClickSound() override { return 0; }
    INT PickNavButton() override { return m_iNav; }
    INT PickScreenButton() override { return SCREEN_BUTTON_NONE; }
    void HideScreenButtons() override {}
    void ShowScreenButtons(DWORD) override {}
    void UpdateScreenButtons() override {}
    void RenderScreenButtons() override {}
    void HideNavButtons() override {}
    void ShowNavButtons(BYTE, BYTE, BYTE) override {}
    void UpdateNavButtons() override {}
    void RenderNavButtons() override {}

    std::vector<INT> m_vPages;
    INT m_iNextCommand = -1;
    INT m_iNav = NAV_NONE;
    INT m_iLogo = CREDITS_NO_LOGO;
    int m_nClicks = 0;
};

class CTitleScreen : public CScreenLayeredMenu
{
public:
    using CScreenLayeredMenu::CScreenLayeredMenu;
    HRESULT LoadFiles() override
    {
        ++m_nLoads;
        m_bLoaded = 1;
        return 0;
    }
    HRESULT UnloadFiles() override
    {
        m_bLoaded = 0;
        return 0;
    }
    void ResetProgress() override {}
    INT UpdateZoomIn() override
    {
        ++m_nZoomUpdates;
        return m_iOver;
    }
    INT UpdateMove() override { return m_iOver; }
    void RenderZoomIn() override {}
    void RenderZoomOut() override {}
    void RenderMove() override {}
    void RenderStill(BYTE, BYTE) override {}
    int m_nLoads = 0;
    int m_nZoomUpdates = 0;
    INT m_iOver = 0;
};

// A popup text that holds what it was given and takes every command as the end of the text.
class CPlainText : public CPopupText
{
public:
    explicit CPlainText(SSharedInfos* p) : CPopupText(p) { m_szSource = new WCHAR[POPUP_TEXT_UNITS](); }
    void SetText(INT iIndex, const WCHAR* pszText) override
    {
        m_nStringIndex = iIndex;
        m_strText = pszText;
        CopyString(m_szSource, POPUP_TEXT_UNITS, pszText);
    }
    bool LayoutPage(BYTE) override { return true; }
    INT UpdateText(INT iCommand, FLOAT) override
    {
        if (iCommand == NAV_NEXT || iCommand == NAV_CLOSE)
            Clear();
        return iCommand;
    }
    // The backdrop is drawn as the texts draw it (the copy of the screenshot, when there is one).
    void RenderText() override {}
    std::u16string m_strText;
};

// A level with one stage and a level-intro objective.
class CSwitchLevel : public CLevel
{
public:
    CSwitchLevel(SSharedInfos* p, WORD wIndex) : CLevel(p, wIndex), m_stage{}
    {
        m_dwType = ELEMENT_TYPE_JIGSAW;
        m_dwStageCount = 1;
        m_stage.wStageSound = SOUND_NONE;
        m_stage.leaveText = m_stage.leaveWaitingText = {-1, 0, 0, 0};
    }
    SStageBase* GetStage(DWORD i) override { return i == 0 ? &m_stage : nullptr; }
    INT GetObjectiveText(INT) override { return m_iObjective; }
    HRESULT LoadFiles() override
    {
        m_bLoaded = 1;
        return 0;
    }
    HRESULT UnloadFiles() override
    {
        m_bLoaded = 0;
        return 0;
    }
    HRESULT EnterStage(DWORD) override { return m_hrEnter; }
    void ResetStage() override { ++m_nResets; }
    INT OnLeave() override { return 0; }
    SStageBase m_stage;
    INT m_iObjective = -1;
    int m_nResets = 0;
    HRESULT m_hrEnter = 0;
};

// A level whose tutorial (kind 3) has the pages 1 and 2.
class CTutorialLevel : public CSwitchLevel
{
public:
    using CSwitchLevel::CSwitchLevel;
    INT GetFirstTutorialPage() override { return 1; }
    INT GetLastTutorialPage() override { return 2; }
    DWORD GetTutorialKind() override { return 3; }
};

class ScreenStatesTest : public ::testing::Test
{
protected:
    ScreenStatesTest() : m_level(m_world.Infos(), 0)
    {
        m_pBackground = m_world.Own(&m_world.m_pBackground, new CLogosBackground(m_world.Infos()));
        m_pMenus = m_world.Own(&m_world.m_pMenus, new CCommandMenus(m_world.Infos()));
        m_pIntro = m_world.Own(&m_world.m_pIntroScreen, new CTitleScreen(m_world.Infos(), 0));
        m_pOutro = m_world.Own(&m_world.m_pOutroScreen, new CTitleScreen(m_world.Infos(), 1));
        m_pIntroText = m_world.Own(&m_world.m_pLevelIntroText, new CPlainText(m_world.Infos()));
        m_world.Own(&m_world.m_pInGameText, new CPlainText(m_world.Infos()));
        m_world.Own(&m_world.m_pWaitingText, new CPlainText(m_world.Infos()));
        m_world.Own(&m_world.m_pTutorialText, new CPlainText(m_world.Infos()));
        m_pFade = m_world.Own(&m_world.m_pScreenshot, new CScreenshot(m_world.Infos()));
        m_world.UseLevels({&m_level}, -1);
        m_world.Infos()->m_bFocused = 1;
        m_world.Data()->m_bDeveloperMode = 1; // no profile saves
    }
    void Frame()
    {
        m_world.Update();
        m_world.Render();
    }
    // Runs frames until the state is the given one (or a bound is passed).
    bool FramesUntil(INT iState)
    {
        for (int i = 0; i < 20 && m_world.m_iScreenState != iState; ++i)
            Frame();
        return m_world.m_iScreenState == iState;
    }

    CFlowWorld m_world;
    CSwitchLevel m_level;
    CLogosBackground* m_pBackground;
    CCommandMenus* m_pMenus;
    CTitleScreen* m_pIntro;
    CTitleScreen* m_pOutro;
    CPlainText* m_pIntroText;
    CScreenshot* m_pFade;
};
} // namespace

TEST_F(ScreenStatesTest, ChangesAreImmediateOrWaitForTheEndOfTheFramesRender)
{
    SSharedInfos* p = m_world.Infos();
    m_world.m_iScreenState = eScreenMainMenu;
    p->m_bMouseDown[0] = p->m_bMouseReleased[0] = 1;
    m_world.m_iLevelBusy = m_world.m_iTooltipBusy = 3;
    m_world.SetScreenState(eScreenCreditsLoad, 0);
    EXPECT_EQ(eScreenCreditsLoad, m_world.m_iScreenState);
    EXPECT_EQ(eScreenMainMenu, m_world.m_iPrevScreenState);
    // The click that changed the screen does not reach the new one.
    EXPECT_EQ(0, p->m_bMouseDown[0]);
    EXPECT_EQ(0, p->m_bMouseReleased[0]);
    EXPECT_EQ(0, m_world.m_iLevelBusy);
    EXPECT_EQ(0, m_world.m_iTooltipBusy);

    m_world.m_iScreenState = eScreenMainMenu;
    m_world.SetScreenState(eScreenCreditsLoad, 1);
    m_world.SetScreenState(eScreenLegalsLoad, 1);
    EXPECT_EQ(eScreenMainMenu, m_world.m_iScreenState);
    EXPECT_EQ(eScreenLegalsLoad, m_world.m_iPendingScreenState);
    m_world.Render();
    EXPECT_EQ(eScreenLegalsLoad, m_world.m_iScreenState);
    EXPECT_EQ(eScreenMainMenu, m_world.m_iPrevScreenState);
    EXPECT_EQ(eScreenNone, m_world.m_iPendingScreenState);
}

TEST_F(ScreenStatesTest, IntroPicturesFollowTheirKeysAndSplashPicturesInOrder)
{
    struct SCase
    {
        const char* pszName;
        const char16_t* apszKeys[4];
        BYTE bSplash2;
        std::vector<INT> chain; // from state 1, each state entered when its picture's time is over
    };
    const SCase cases[] = {
        {"every key", {u"a", u"b", u"c", u"d"}, 0, {1, 2, 3, 4, 5}},
        {"no key and no splash", {u"", u"", u"", u""}, 0, {1, 5}},
        {"the second splash picture stands for key 2", {u"", u"", u"", u""}, 1, {1, 2, 5}},
        {"a gap", {u"a", u"", u"c", u""}, 0, {1, 3, 5}},
        {"only the last", {u"a", u"", u"", u"d"}, 0, {1, 4, 5}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        for (int i = 0; i < 4; ++i)
            CopyString(m_world.Data()->m_szLogoKeys[i], LOGO_KEY_UNITS, test.apszKeys[i]);
        m_pBackground->m_bSplash2 = test.bSplash2;
        m_world.m_iScreenState = eScreenLogo1;
        std::vector<INT> chain = {m_world.m_iScreenState};
        m_pBackground->m_bTimeOver = false;
        Frame();
        EXPECT_EQ(eScreenLogo1, m_world.m_iScreenState) << "the picture's time is not over";
        m_pBackground->m_bTimeOver = true;
        for (int i = 0; i < 6 && m_world.m_iScreenState != eScreenFadeToTitle; ++i)
        {
            Frame();
            chain.push_back(m_world.m_iScreenState);
        }
        EXPECT_EQ(test.chain, chain);
    }
}

TEST_F(ScreenStatesTest, LoadsOfPicturesTitleScreensAndLevelsDropTheInputQueuedMeanwhile)
{
    // An intro picture newly loaded.
    m_world.m_iScreenState = eScreenLogo2;
    m_world.m_bDropInput = 0;
    m_world.Render();
    EXPECT_EQ(1, m_world.m_bDropInput);
    m_world.m_bDropInput = 0;
    m_world.Render();
    EXPECT_EQ(0, m_world.m_bDropInput) << "nothing was loaded";

    // The title screen: the intro screen unless a record of the profile has its completion date.
    m_world.m_iScreenState = eScreenLoadTitle;
    m_world.Render();
    EXPECT_EQ(1, m_world.m_bDropInput);
    EXPECT_EQ(m_pIntro, m_world.m_pLayeredScreen);
    EXPECT_EQ(eScreenTitleZoomIn, m_world.m_iScreenState);
    m_world.Data()->m_records[GAME_MODE_TIMED][0].m_bDateSet = 1;
    m_world.m_iScreenState = eScreenLoadTitle;
    m_world.Render();
    EXPECT_EQ(m_pOutro, m_world.m_pLayeredScreen);
    EXPECT_EQ(0, m_pIntro->m_bLoaded);

    // A level, through the level switch without an intro text.
    m_world.m_iScreenState = eScreenPlay;
    m_world.m_iRequestedLevel = 0;
    m_world.m_bDropInput = 0;
    Frame();
    EXPECT_EQ(eScreenLevelSwitch, m_world.m_iScreenState);
    EXPECT_TRUE(FramesUntil(eScreenPlay));
    EXPECT_EQ(1, m_world.m_bDropInput);
    EXPECT_EQ(0, m_world.m_iLevel);
    EXPECT_EQ(1, m_level.m_bLoaded);

    // A language change loads without dropping the input.
    m_world.m_iScreenState = eScreenLanguage;
    m_world.m_bDropInput = 0;
    m_world.Render();
    EXPECT_EQ(0, m_world.m_bDropInput);
}

// A level that cannot be entered (here: its stage's board cannot be built) leaves the game for the main menu.
TEST_F(ScreenStatesTest, ALevelThatCannotBeEnteredLeavesForTheMenu)
{
    m_level.m_hrEnter = RESULT_FAILED;
    m_world.m_iScreenState = eScreenPlay;
    m_world.m_iRequestedLevel = 0;
    EXPECT_TRUE(FramesUntil(eScreenFadeToTitle));
    EXPECT_EQ(std::vector<INT>{0}, m_pMenus->m_vPages);
    EXPECT_EQ(-1, m_world.m_iRequestedLevel);
    EXPECT_EQ(-1, m_world.m_iRequestedStage);
}

TEST_F(ScreenStatesTest, FadedStatesWaitForTheFadeBeforeTheirWork)
{
    m_world.m_iScreenState = eScreenFadeToTitle;
    m_pFade->m_fAlpha = 0.5f;
    m_pFade->m_fFadeStep = 0.25f;
    Frame();
    EXPECT_EQ(eScreenFadeToTitle, m_world.m_iScreenState);
    Frame();
    EXPECT_EQ(eScreenLoadTitle, m_world.m_iScreenState);

    // The level switch with an objective text: the text over the stage's backdrop, faded in.
    m_level.m_iObjective = 3;
    std::strcpy(m_level.m_stage.szName, "textures/intro_study.jpg");
    m_world.m_iScreenState = eScreenLevelSwitch;
    m_world.m_iRequestedLevel = 0;
    m_world.Render();
    EXPECT_EQ(u"textures/intro_study.jpg", m_pBackground->m_strBackground);
    EXPECT_EQ(eScreenIntroFade, m_world.m_iScreenState);
    EXPECT_EQ(u"MISSING STRING !!!", m_pIntroText->m_strText);
    EXPECT_TRUE(FramesUntil(eScreenIntroText));
    EXPECT_EQ(0, m_world.m_iLevel);
    m_pMenus->m_iNav = NAV_NEXT;
    Frame();
    EXPECT_EQ(eScreenPlay, m_world.m_iScreenState);
}

TEST_F(ScreenStatesTest, LosingTheFocusPausesThePlayOnceAndStopsOtherStatesWhenNoFadeRuns)
{
    m_world.m_iScreenState = eScreenPlay;
    m_world.Infos()->m_bFocused = 0;
    Frame();
    Frame();
    EXPECT_EQ(std::vector<INT>{1}, m_pMenus->m_vPages);
    EXPECT_EQ(eScreenPause, m_world.m_iScreenState);

    m_world.m_iScreenState = eScreenTitleZoomIn;
    m_world.m_pLayeredScreen = m_pIntro;
    m_world.Update();
    EXPECT_EQ(0, m_pIntro->m_nZoomUpdates);
    m_pFade->m_fAlpha = 0.5f;
    m_world.Update();
    EXPECT_EQ(1, m_pIntro->m_nZoomUpdates) << "a running fade goes on";

    m_world.Infos()->m_bFocused = 1;
    m_world.m_iScreenState = eScreenPlay;
    Frame();
    m_world.Infos()->m_bFocused = 0;
    m_world.Update();
    EXPECT_EQ((std::vector<INT>{1, 1}), m_pMenus->m_vPages) << "the focus came back in between";
}

namespace
{
// A countdown clock that counts the frames it runs.
class CCountingClock : public CSceneTimer
{
public:
    using CSceneTimer::CSceneTimer;
    INT Update() override
    {
        ++m_nUpdates;
        return 0;
    }
    void RenderClock(BYTE) override {}
    void RenderTime(INT, BYTE) override {}
    int m_nUpdates = 0;
};
} // namespace

namespace
{
// A copy of the frame that remembers which frame it copied, and the memory renderer that makes them, handed to the
// world with a loaded screenshot: what a screen draws as its backdrop tells which frame it shows.
class CStampedTexture : public C3DTextureMemory
{
public:
    CStampedTexture(SSharedInfos* p, C3DEngineMemory* pEngine, const int* piFrame)
        : C3DTextureMemory(p, pEngine), m_piFrame(piFrame)
    {
    }
    HRESULT CopyFromRenderTarget(BYTE, BYTE, BYTE, DWORD) override
    {
        m_iFrame = *m_piFrame;
        return RESULT_OK;
    }
    const int* m_piFrame;
    int m_iFrame = -1;
};

class CStampingRenderer : public C3DEngineMemory
{
public:
    explicit CStampingRenderer(CFlowWorld* pWorld) : C3DEngineMemory(pWorld->Infos()), m_pWorld(pWorld)
    {
        pWorld->Infos()->m_wRealWidth = 1024;
        pWorld->Infos()->m_wRealHeight = 768;
        Load(nullptr);
        pWorld->m_p3DEngine = this;
        m_pOldScreenshot = pWorld->m_pScreenshot;
        pWorld->m_pScreenshot = m_pScreenshot = new CScreenshot(pWorld->Infos());
        m_pScreenshot->Load(0);
    }
    ~CStampingRenderer() override
    {
        m_pScreenshot->Unload();
        delete m_pScreenshot;
        m_pWorld->m_pScreenshot = m_pOldScreenshot;
        Unload();
        m_pWorld->m_p3DEngine = nullptr;
    }
    C3DTexture* CreateTexture(DWORD dwFlags, DWORD dwFilterFlags) override
    {
        return InstallTexture(new (std::nothrow) CStampedTexture(m_pSharedInfos, this, &m_iFrame), dwFlags,
                              dwFilterFlags);
    }
    // The frame that the copy drawn last shows (a copy kept through a resize is drawn with a quad of its own).
    int Backdrop() const
    {
        C3DObject* pQuad = m_pScreenshot->m_pOldQuad ? m_pScreenshot->m_pOldQuad : m_pScreenshot->m_pQuad;
        const C3DTexture* pTexture = pQuad ? pQuad->GetPartTexture(0, 0) : nullptr;
        return pTexture ? static_cast<const CStampedTexture*>(pTexture)->m_iFrame : -1;
    }

    CFlowWorld* m_pWorld;
    CScreenshot* m_pScreenshot = nullptr;
    CScreenshot* m_pOldScreenshot = nullptr;
    int m_iFrame = 0;
};

// A close-up flying in for a number of frames, with the text of the find that opened it.
class CFlyingCloseUp : public CTooltipZone
{
public:
    using CTooltipZone::CTooltipZone;
    INT UpdateTransition() override
    {
        if (m_nFramesLeft == 0)
            return 0;
        --m_nFramesLeft;
        return 3;
    }
    void RenderOverlay() override {}
    int m_nFramesLeft = 0;
};

// How the focus goes: once the screen has faded in, while it fades in, or with the window minimized (the focus
// loss is heard by its message alone, and the focus is back before the first update after it).
enum class EAway
{
    AfterTheFade,
    DuringTheFade,
    Minimized,
    ResizedWhilePaused, // as after the fade, and the back buffer changes size during the pause
};
} // namespace

// Ten seconds away from every screen of a timed level pauses it on the screen the focus went on (a level switch:
// on the level's first screen, also when the window was minimized and back before the switch ended); back, the
// pause page shows over the game under that screen; nothing of the level ran (clock, play time, penalty, the level
// asked for next); Resume gives back the same screen with the same text over the copy it was shown over. A find's text
// waiting for its close-up to fly in comes once the close-up is in; a leave text is read before the next stage or level
// is entered; the how-to pages opened from the pause show over the paused screen's backdrop without its text and give
// back the pause page, and the paused tutorial, as they were.
TEST_F(ScreenStatesTest, EveryLossOfFocusInALevelPausesItAndResumeGivesBackWhatWasThere)
{
    enum : INT
    {
        TEXT_ID = 5,
        FIND_TEXT_ID = 6
    };
    CStampingRenderer renderer(&m_world);
    CCountingClock* pClock = m_world.Own(&m_world.m_pClock, new CCountingClock(m_world.Infos(), 0));
    CTutorialLevel level(m_world.Infos(), 0), next(m_world.Infos(), 1);
    // The world's tooltip table owns the close-up.
    CFlyingCloseUp& closeUp = *new CFlyingCloseUp(m_world.Infos(), 0);
    m_world.m_ppTooltips = static_cast<CTooltip**>(std::calloc(1, sizeof(CTooltip*)));
    m_world.m_ppTooltips[0] = &closeUp;
    m_world.m_dwTooltipCount = 1;
    m_world.Data()->m_iMode = GAME_MODE_TIMED;
    SProgressRecord& record = m_world.Data()->m_records[GAME_MODE_TIMED][0];
    auto Frame = [&]
    {
        ++renderer.m_iFrame;
        m_world.Update();
        m_world.Render();
    };
    auto FramesWhile = [&](auto fnGoOn)
    {
        for (int i = 0; i < 40 && fnGoOn(); ++i)
            Frame();
        return !fnGoOn();
    };
    auto Text = [&](INT iState) -> CPlainText*
    {
        switch (iState)
        {
        case eScreenIntroText:
            return static_cast<CPlainText*>(m_world.m_pLevelIntroText);
        case eScreenObjectiveText:
            return static_cast<CPlainText*>(m_world.m_pWaitingText);
        case eScreenTutorial:
            return static_cast<CPlainText*>(m_world.m_pTutorialText);
        default:
            return static_cast<CPlainText*>(m_world.m_pInGameText);
        }
    };

    struct SCase
    {
        const char* pszName;
        INT iState;        // the screen the focus goes on, entered from the play
        INT iRequestLevel; // the level asked for while it shows (-1 none), and its stage
        INT iRequestStage;
        INT iResumed;  // the screen Resume gives back
        bool bHowTo;   // the how-to pages are opened from the pause
        bool bCloseUp; // a find's close-up flies in, its text waiting
    };
    const SCase cases[] = {
        {"the play", eScreenPlay, -1, -1, eScreenPlay, true, false},
        {"an intro text", eScreenIntroText, -1, -1, eScreenIntroText, true, false},
        {"an in-game text", eScreenInGameText, -1, -1, eScreenInGameText, false, false},
        {"the objective text", eScreenObjectiveText, -1, -1, eScreenObjectiveText, false, false},
        {"a tutorial page", eScreenTutorial, -1, -1, eScreenTutorial, true, false},
        {"a find's text waiting for its close-up", eScreenPlay, -1, -1, eScreenPlay, false, true},
        {"a stage's leave text", eScreenInGameText, 0, 0, eScreenInGameText, false, false},
        {"a level's leave text", eScreenInGameText, 1, -1, eScreenInGameText, false, false},
        {"the level's overlay", eScreenLevelOverlay, -1, -1, eScreenLevelOverlay, false, false},
        {"the penalty", eScreenAbuse, -1, -1, eScreenAbuse, false, false},
        {"a level being entered", eScreenLevelSwitch, 0, -1, eScreenPlay, false, false},
    };
    // One case in its own call: a failed assertion ends the case, not the table.
    auto Play = [&](const SCase& test, EAway away)
    {
        const bool bFind = test.bCloseUp;
        const bool bText = test.iState == eScreenIntroText || test.iState == eScreenInGameText ||
                           test.iState == eScreenObjectiveText || test.iState == eScreenTutorial;
        // The screens drawn over a copy of the frame they were entered from.
        const bool bCopy = bText || test.iState == eScreenLevelOverlay || test.iState == eScreenAbuse;
        m_world.Infos()->m_wRealWidth = 1024;
        m_world.Infos()->m_wRealHeight = 768;
        m_world.UseLevels({&level, &next}, 0);
        m_world.m_iScreenState = eScreenPlay;
        m_world.m_iPendingScreenState = eScreenNone;
        m_world.m_iRequestedLevel = m_world.m_iRequestedStage = -1;
        for (CPlainText* pText :
             {Text(eScreenIntroText), Text(eScreenInGameText), Text(eScreenObjectiveText), Text(eScreenTutorial)})
            pText->Clear();
        std::fill(std::begin(record.m_bTutorialSeen), std::end(record.m_bTutorialSeen), 1);
        renderer.m_pScreenshot->m_fAlpha = 0.0f;
        m_pMenus->m_iNav = NAV_NONE;

        // The screen, faded in from the play.
        if (test.iState == eScreenTutorial)
        {
            record.m_bTutorialSeen[3] = 0;
            m_world.ShowTutorial(3);
            Text(eScreenTutorial)->SetText(TEXT_ID, u"page 2");
        }
        else if (test.iState != eScreenPlay && test.iState != eScreenLevelSwitch)
        {
            if (bText)
                Text(test.iState)->SetText(TEXT_ID, u"text");
            m_world.SetScreenState(test.iState, 1);
        }
        m_world.m_iRequestedLevel = test.iRequestLevel;
        m_world.m_iRequestedStage = test.iRequestStage;
        if (test.iState == eScreenLevelSwitch)
            Frame();
        const int iCopyFrame = renderer.m_iFrame + 1;
        Frame();
        ASSERT_EQ(test.iState, m_world.m_iScreenState);
        if (test.iState == eScreenTutorial)
            m_world.Data()->m_iTutorialPage = 2;
        auto Fading = [&] { return renderer.m_pScreenshot->m_fAlpha != 0.0f; };
        if (away != EAway::DuringTheFade)
        {
            ASSERT_TRUE(FramesWhile(Fading));
        }
        if (bFind)
        {
            closeUp.m_nFramesLeft = 5;
            closeUp.PushPopupText(FIND_TEXT_ID);
            Frame(); // the click's frame: the close-up starts to fly in
        }
        const int nFlightLeft = closeUp.m_nFramesLeft;
        const INT iTutorialPage = m_world.Data()->m_iTutorialPage;

        // Ten seconds away.
        pClock->m_nUpdates = 0;
        record.m_fPlayFrames = 0.0f;
        m_world.m_fPenaltyTimer = 100.0f;
        m_pMenus->m_vPages.clear();
        if (away == EAway::Minimized)
        {
            const SWorldMessage killFocus = {nullptr, WM_KILLFOCUS, 0, 0};
            EXPECT_EQ(RESULT_OK, m_world.OnMessage(&killFocus));
            m_world.Infos()->m_bMinimized = 1;
            for (int i = 0; i < 300; ++i)
                m_world.RunFrame();
            m_world.Infos()->m_bMinimized = 0;
        }
        else
        {
            m_world.Infos()->m_bFocused = 0;
            for (int i = 0; i < 300; ++i)
                Frame();
            m_world.Infos()->m_bFocused = 1;
        }
        Frame();
        ASSERT_TRUE(FramesWhile([&] { return m_world.m_iScreenState != eScreenPause; }));
        ASSERT_TRUE(FramesWhile(Fading));
        if (bCopy)
        {
            // The pause page and its options stand over the game under the paused screen, not over its text.
            EXPECT_EQ(iCopyFrame, renderer.Backdrop()) << "the pause page shows the paused screen's own text";
        }
        EXPECT_EQ(std::vector<INT>{1}, m_pMenus->m_vPages);
        EXPECT_EQ(0, pClock->m_nUpdates);
        EXPECT_EQ(0.0f, record.m_fPlayFrames);
        EXPECT_EQ(100.0f, m_world.m_fPenaltyTimer);
        EXPECT_EQ(test.iState == eScreenLevelSwitch ? -1 : test.iRequestLevel, m_world.m_iRequestedLevel);
        EXPECT_EQ(0, m_world.m_iLevel);
        EXPECT_EQ(nFlightLeft, closeUp.m_nFramesLeft);
        if (away == EAway::ResizedWhilePaused)
        {
            m_world.Infos()->m_wRealWidth = 800;
            m_world.Infos()->m_wRealHeight = 600;
        }

        if (test.bHowTo)
        {
            // The pause page's "How to play": its pages alone, over what the paused screen is shown over.
            m_world.ShowTutorial(TUTORIAL_KIND_ALL);
            EXPECT_EQ(eScreenTutorial, m_world.m_iScreenState);
            EXPECT_EQ(1, m_world.Data()->m_iTutorialPage);
            Frame();
            ASSERT_TRUE(FramesWhile(Fading));
            if (bCopy)
            {
                EXPECT_EQ(iCopyFrame, renderer.Backdrop()) << "the paused screen's own text shows";
            }
            // The focus lost again on its pages pauses nothing more: they are the pause's own.
            m_world.Infos()->m_bFocused = 0;
            for (int i = 0; i < 30; ++i)
                Frame();
            m_world.Infos()->m_bFocused = 1;
            Frame();
            EXPECT_EQ(eScreenTutorial, m_world.m_iScreenState);
            m_pMenus->m_iNav = NAV_CLOSE;
            Frame();
            m_pMenus->m_iNav = NAV_NONE;
            EXPECT_EQ(eScreenPause, m_world.m_iScreenState);
            EXPECT_EQ(eScreenNone, m_world.m_iPendingScreenState);
            EXPECT_EQ(iTutorialPage, m_world.Data()->m_iTutorialPage);
            EXPECT_EQ(test.iState == eScreenTutorial ? 0 : 1, record.m_bTutorialSeen[3]);
            EXPECT_EQ(1, record.m_bTutorialSeen[0]);
            EXPECT_EQ(0, m_world.m_iLevel);
        }

        m_world.ResumeGame();
        ASSERT_TRUE(FramesWhile([&] { return m_world.m_iScreenState != test.iResumed; }));
        if (bFind)
        {
            // The close-up flies in first, then its text shows over it.
            EXPECT_EQ(nFlightLeft, closeUp.m_nFramesLeft);
            ASSERT_TRUE(FramesWhile([&] { return m_world.m_iScreenState != eScreenInGameText; }));
            EXPECT_EQ(0, closeUp.m_nFramesLeft);
            EXPECT_EQ(FIND_TEXT_ID, Text(eScreenInGameText)->m_nStringIndex);
            return;
        }
        ASSERT_TRUE(FramesWhile(Fading));
        EXPECT_EQ(test.iResumed, m_world.m_iScreenState);
        if (bText)
        {
            EXPECT_EQ(TEXT_ID, Text(test.iState)->m_nStringIndex);
        }
        if (bCopy)
        {
            EXPECT_EQ(iCopyFrame, renderer.Backdrop()) << "the copy under the screen is not the one it had";
        }
        if (test.iState == eScreenTutorial)
        {
            EXPECT_EQ(2, m_world.Data()->m_iTutorialPage);
        }
        if (test.iRequestLevel != -1 && test.iState != eScreenLevelSwitch)
        {
            // Read, the text lets the next stage or level come.
            EXPECT_EQ(0, m_world.m_iLevel);
            m_pMenus->m_iNav = NAV_NEXT;
            Frame();
            m_pMenus->m_iNav = NAV_NONE;
            EXPECT_TRUE(FramesWhile([&] { return m_world.m_iRequestedLevel != -1; }));
            EXPECT_EQ(test.iRequestLevel, m_world.m_iLevel);
            EXPECT_EQ(eScreenPlay, m_world.m_iScreenState);
        }
    };
    for (const SCase& test : cases)
        for (const EAway away :
             {EAway::AfterTheFade, EAway::DuringTheFade, EAway::Minimized, EAway::ResizedWhilePaused})
        {
            SCOPED_TRACE(std::string(test.pszName) + (away == EAway::AfterTheFade    ? ", after the fade"
                                                      : away == EAway::DuringTheFade ? ", during the fade"
                                                      : away == EAway::Minimized     ? ", minimized"
                                                                                     : ", resized while paused"));
            Play(test, away);
        }
    m_world.UseLevels({&m_level}, -1);
    m_world.Infos()->m_wRealWidth = 1024;
    m_world.Infos()->m_wRealHeight = 768;

    // A pause of the player's own goes back to the play.
    m_world.m_iScreenState = eScreenPlay;
    m_world.Pause();
    EXPECT_TRUE(FramesUntil(eScreenPause));
    m_world.ResumeGame();
    EXPECT_TRUE(FramesUntil(eScreenPlay));
}

// A pause asked for in a frame wins over a screen asked for later in that frame (the level's own click handled
// in the drawing of the frame in which the focus went): that screen is what Resume gives back.
TEST_F(ScreenStatesTest, APauseAskedForInAFrameWinsOverTheScreensAskedForAfterIt)
{
    class COverlayLevel : public CSwitchLevel
    {
    public:
        using CSwitchLevel::CSwitchLevel;
        void Render() override
        {
            if (m_fnAsk)
                std::exchange(m_fnAsk, nullptr)();
        }
        std::function<void()> m_fnAsk;
    };
    COverlayLevel level(m_world.Infos(), 0);
    m_world.UseLevels({&level}, 0);
    m_world.m_iScreenState = eScreenPlay;
    level.m_fnAsk = [&] { m_world.ShowLevelOverlay(); };
    m_world.Infos()->m_bFocused = 0;
    Frame();
    EXPECT_EQ(eScreenPause, m_world.m_iScreenState);
    EXPECT_EQ(std::vector<INT>{1}, m_pMenus->m_vPages);
    m_world.Infos()->m_bFocused = 1;
    Frame();
    m_world.ResumeGame();
    EXPECT_TRUE(FramesUntil(eScreenLevelOverlay));
    m_world.UseLevels({&m_level}, -1);
}

// The pause's "Main menu" over a leave text: the next stage or level it leads to is not entered from the menu, and
// the copy the text was shown over is no longer kept.
TEST_F(ScreenStatesTest, TheMenuLeftToOverALeaveTextEntersNoLevel)
{
    CStampingRenderer renderer(&m_world);
    m_world.UseLevels({&m_level}, 0);
    m_world.m_iScreenState = eScreenInGameText;
    m_world.m_iRequestedLevel = 0;
    m_world.Infos()->m_bFocused = 0;
    Frame();
    m_world.Infos()->m_bFocused = 1;
    ASSERT_TRUE(FramesUntil(eScreenPause));
    ASSERT_NE(renderer.m_pScreenshot->m_pKept, nullptr) << "the text's copy was not kept under the pause";
    ASSERT_GE(m_world.ReturnToMenu(), 0);
    EXPECT_EQ(renderer.m_pScreenshot->m_pKept, nullptr);
    for (int i = 0; i < 20; ++i)
    {
        Frame();
        EXPECT_NE(eScreenLevelSwitch, m_world.m_iScreenState) << "frame " << i;
    }
    EXPECT_EQ(-1, m_world.m_iRequestedLevel);
    m_world.UseLevels({&m_level}, -1);
}

// The tutorial's next button (998 beside the close button) and Space or Return (997) page on; paged past its last
// page, or closed, the tutorial counts as seen; backed out of its first page it does not.
TEST_F(ScreenStatesTest, TutorialPagesOnByItsNextButtonOrKeyAndCountsAsSeenWhenPagedPast)
{
    struct SCase
    {
        const char* pszName;
        INT iPage, iNav;
        INT iPageAfter; // -1: back to the game
        BYTE bSeen;
    };
    const SCase cases[] = {
        {"the next button", 1, NAV_NEXT_VALIDATE, 2, 0},      {"Return", 1, NAV_NEXT, 2, 0},
        {"Return on the last page", 2, NAV_NEXT, -1, 1},      {"the close button", 1, NAV_CLOSE, -1, 1},
        {"back from the first page", 1, NAV_PREVIOUS, -1, 0}, {"nothing", 1, NAV_NONE, 1, 0},
    };
    CTutorialLevel level(m_world.Infos(), 0);
    m_world.UseLevels({&level}, 0);
    SProgressRecord& record = m_world.Data()->m_records[GAME_MODE_NORMAL][0];
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        m_world.m_iScreenState = eScreenTutorial;
        m_world.m_iPendingScreenState = eScreenNone;
        record.m_bTutorialSeen[3] = 0;
        m_world.Data()->m_iTutorialPage = test.iPage;
        m_pMenus->m_iNav = test.iNav;
        m_world.Update();
        if (test.iPageAfter < 0)
            EXPECT_EQ(eScreenPlay, m_world.m_iPendingScreenState);
        else
        {
            EXPECT_EQ(eScreenNone, m_world.m_iPendingScreenState);
            EXPECT_EQ(test.iPageAfter, m_world.Data()->m_iTutorialPage);
        }
        EXPECT_EQ(test.bSeen, record.m_bTutorialSeen[3]);
    }
    m_world.UseLevels({&m_level}, -1);
}

// Each credits logo opens its own address: the publisher's picture (6), the graphics studio's (7) and the game
// studio's (8).
TEST_F(ScreenStatesTest, EachCreditsLogoOpensItsOwnAddress)
{
    static const std::string kSettings = "[LOGOS_CREDITS]\nPUBLISHER_URL = http://publisher/\n"
                                         "DEVELOPER_URL = http://developer/\nSECOND_DEVELOPER_URL = http://artists/\n";
    m_world.Own(&m_world.m_pExternalParam,
                new CParamStatic(reinterpret_cast<const BYTE*>(kSettings.data()), DWORD(kSettings.size())));
    m_world.Data()->m_bWebLinks = 1;
    const std::pair<INT, std::u16string> cases[] = {
        {6, u"http://publisher/"}, {7, u"http://artists/"}, {8, u"http://developer/"}};
    for (const auto& [iLogo, strUrl] : cases)
    {
        m_world.Data()->m_szExitUrl[0] = 0;
        m_world.m_iScreenState = eScreenCredits;
        m_pMenus->m_iLogo = iLogo;
        m_world.Update();
        EXPECT_EQ(strUrl, std::u16string(m_world.Data()->m_szExitUrl)) << iLogo;
    }
}

// A full-screen window that loses the focus is minimized at once, and a minimized world is not updated: the world
// still opens its pause before the window goes, so the game comes back paused.
TEST_F(ScreenStatesTest, AFullScreenWindowThatLosesTheFocusDuringPlayComesBackPaused)
{
    SSharedInfos* p = m_world.Infos();
    C3DEngineMemory engine(p);
    ASSERT_EQ(RESULT_OK, engine.Load(nullptr));
    m_world.m_p3DEngine = &engine;
    p->m_iRenderState = 1;
    p->m_bFullscreen = 1;
    m_world.m_iScreenState = eScreenPlay;
    const SWorldMessage inactive = {nullptr, WM_ACTIVATE, WA_INACTIVE, 0};
    EXPECT_EQ(RESULT_OK, m_world.OnMessage(&inactive));
    p->m_bMinimized = 1;
    for (int i = 0; i < 3; ++i)
        m_world.RunFrame();
    p->m_bMinimized = 0;
    p->m_bFocused = 1;
    m_world.RunFrame();
    EXPECT_EQ(eScreenPause, m_world.m_iScreenState);
    EXPECT_EQ(std::vector<INT>{1}, m_pMenus->m_vPages);
    m_world.m_p3DEngine = nullptr;
    engine.Unload();
}

TEST_F(ScreenStatesTest, MenuCommandsThatCannotStartAGameKeepTheMainMenu)
{
    m_world.m_iScreenState = eScreenMainMenu;
    for (INT iCommand : {MENU_COMMAND_CONTINUE_NORMAL, MENU_COMMAND_NEW_TIMED, MENU_COMMAND_CONTINUE_TIMED})
    {
        m_pMenus->m_iNextCommand = iCommand;
        Frame();
        EXPECT_EQ(eScreenMainMenu, m_world.m_iScreenState) << iCommand;
        EXPECT_EQ(-1, m_world.m_iRequestedLevel);
    }
    m_pMenus->m_iNextCommand = MENU_COMMAND_CREDITS;
    Frame();
    EXPECT_EQ(eScreenCreditsLoad, m_world.m_iScreenState);
}

TEST_F(ScreenStatesTest, TheOutroMenuReturnsToTheModesWithoutWebScoring)
{
    m_world.m_iScreenState = eScreenOutroMenu;
    m_pMenus->m_iNav = NAV_CLOSE;
    m_world.Update();
    EXPECT_EQ(std::vector<INT>{2}, m_pMenus->m_vPages);
    EXPECT_EQ(eScreenFadeToTitle, m_world.m_iPendingScreenState);
    EXPECT_EQ(1, m_pMenus->m_nClicks);
}

TEST_F(ScreenStatesTest, ThePenaltyEndsWithANewMissWindow)
{
    m_world.Data()->m_fAbuseWindowSeconds = 2.0f;
    m_world.m_iScreenState = eScreenAbuse;
    m_world.m_fPenaltyTimer = 1.5f;
    m_world.m_byMissCount = 4;
    m_world.Update();
    EXPECT_EQ(eScreenAbuse, m_world.m_iScreenState);
    m_world.Update();
    EXPECT_EQ(1, m_world.m_byMissCount);
    EXPECT_EQ(0.0f, m_world.m_fPenaltyTimer);
    EXPECT_EQ(60.0f, m_world.m_fMissTimer);
    EXPECT_EQ(eScreenPlay, m_world.m_iPendingScreenState);
}

// A find's texts come in the order of what happened: what it did on a close-up's board (the slot filled, the board
// complete), then what it ended in the level (its mode, its stage).
TEST_F(ScreenStatesTest, ACloseUpsTextsShowBeforeTheLevelsTextsOfWhatTheFindEnded)
{
    enum : INT
    {
        STAGE_LEAVE = 7,
        SLOT_FILLED = 8,
        BOARD_COMPLETE = 9
    };
    m_world.UseLevels({&m_level}, 0);
    CTooltip* pBoard = new CTooltipZone(m_world.Infos(), 0);
    m_world.m_ppTooltips = static_cast<CTooltip**>(std::calloc(1, sizeof(CTooltip*)));
    m_world.m_ppTooltips[0] = pBoard;
    m_world.m_dwTooltipCount = 1;
    pBoard->PushPopupText(SLOT_FILLED);
    m_level.PushPopupText(STAGE_LEAVE);
    pBoard->PushPopupText(BOARD_COMPLETE);

    CPopupText* pText = m_world.m_pInGameText;
    std::vector<INT> shown;
    while (m_world.QueueInGameText(eScreenInGameText) >= 0)
    {
        shown.push_back(pText->m_nStringIndex);
        pText->Clear();
    }
    EXPECT_EQ((std::vector<INT>{SLOT_FILLED, BOARD_COMPLETE, STAGE_LEAVE}), shown);
    EXPECT_EQ(eScreenInGameText, m_world.m_iPendingScreenState);
    m_world.UseLevels({&m_level}, -1);
}

namespace
{
// A toolbar that draws nothing; its list settles when the test says so.
class CQuietToolbar : public CToolbar
{
public:
    using CToolbar::CToolbar;
    void RenderBody() override {}
    void RenderList() override {}
    void RenderFrame() override {}
    void RenderMenubar() override {}
};
} // namespace

// The tutorial of a level not seen yet opens once the list's entries have come in: its pages show the list.
TEST_F(ScreenStatesTest, TheTutorialWaitsForTheListToSettle)
{
    CTutorialLevel level(m_world.Infos(), 0);
    m_world.UseLevels({&level}, 0);
    CToolbar* pToolbar = m_world.Own(&m_world.m_pToolbar, new CQuietToolbar(m_world.Infos()));
    m_world.Data()->m_records[GAME_MODE_NORMAL][0].m_bTutorialSeen[3] = 0;
    m_world.m_iScreenState = eScreenPlay;
    pToolbar->m_bChanging = 1;
    m_world.Render();
    EXPECT_EQ(eScreenPlay, m_world.m_iScreenState);
    EXPECT_EQ(eScreenNone, m_world.m_iPendingScreenState);
    pToolbar->m_bChanging = 0;
    m_world.Render();
    EXPECT_EQ(eScreenTutorial, m_world.m_iScreenState) << "the change is faded: it takes place at the frame's end";
    EXPECT_EQ(1, m_world.Data()->m_iTutorialPage);
    m_world.UseLevels({&m_level}, -1);
}

// The particles of the running game: the pulses under the interface, the rest on top. A level in the dark draws
// the pulses and its star itself (under its darkness), and the frame that becomes the still of a screen over the
// play (a text, the level's overlay, the penalty, the pause, a tutorial page) shows none: they would stand frozen
// on it (the idle sparkle of MATCH3 as a grey disc). A text that the frame queues at its end, or a tutorial that it
// opens there, takes that frame as its still too.
TEST_F(ScreenStatesTest, TheParticlesAreLeftOutOfTheStillsOfTheScreensOverThePlay)
{
    std::vector<std::string> log;
    class CLoggedParticules : public CParticules
    {
    public:
        CLoggedParticules(SSharedInfos* p, std::vector<std::string>* pLog) : CParticules(p), m_pLog(pLog) {}
        void RenderKinds(DWORD dwMask) override { m_pLog->push_back("particles " + std::to_string(INT(dwMask))); }
        std::vector<std::string>* m_pLog;
    };
    class CDarkLevel : public CTutorialLevel
    {
    public:
        CDarkLevel(SSharedInfos* p, std::vector<std::string>* pLog) : CTutorialLevel(p, 0), m_pLog(pLog) {}
        void Render() override { m_pLog->push_back("level"); }
        void RenderStar() override { m_pLog->push_back("star"); }
        bool IsDark() override { return m_bDark; }
        DWORD GetTutorialKind() override
        {
            return m_bTutorial ? CTutorialLevel::GetTutorialKind() : TUTORIAL_KIND_COUNT;
        }
        std::vector<std::string>* m_pLog;
        bool m_bDark = false, m_bTutorial = false;
    };
    constexpr INT TEXT = 5;
    m_world.Own(&m_world.m_pParticules, new CLoggedParticules(m_world.Infos(), &log));
    CDarkLevel level(m_world.Infos(), &log);
    m_world.UseLevels({&level}, 0);
    SProgressRecord& record = m_world.Data()->m_records[GAME_MODE_NORMAL][0];
    const std::vector<std::string> play = {"level", "star", "particles 4", "particles -5"}, still = {"level", "star"};
    const struct
    {
        const char* pszName;
        bool bDark, bTutorial, bText;
        INT iPending;
        std::vector<std::string> drawn;
        INT iShownAfter;
    } cases[] = {
        {"play", false, false, false, eScreenNone, play, eScreenPlay},
        {"in the dark", true, false, false, eScreenNone, {"level", "particles -5"}, eScreenPlay},
        {"a text asked for", false, false, false, eScreenObjectiveText, still, eScreenObjectiveText},
        {"the penalty asked for", false, false, false, eScreenAbuse, still, eScreenAbuse},
        {"the pause asked for", false, false, false, eScreenPause, still, eScreenPause},
        {"a tutorial page asked for", false, false, false, eScreenTutorial, still, eScreenTutorial},
        {"a text queued at the frame's end", false, false, true, eScreenNone, still, eScreenInGameText},
        {"a tutorial opened at the frame's end", false, true, false, eScreenNone, still, eScreenTutorial},
        {"a text comes before the tutorial", false, true, true, eScreenNone, still, eScreenInGameText},
    };
    for (const auto& c : cases)
    {
        log.clear();
        level.m_bDark = c.bDark;
        level.m_bTutorial = c.bTutorial;
        record.m_bTutorialSeen[3] = 0;
        m_world.m_pInGameText->Clear();
        if (c.bText)
            level.PushPopupText(TEXT);
        m_world.m_iScreenState = eScreenPlay;
        m_world.m_iPendingScreenState = c.iPending;
        m_world.Render();
        EXPECT_EQ(c.drawn, log) << c.pszName;
        EXPECT_EQ(c.iShownAfter, m_world.m_iScreenState) << c.pszName;
    }
    m_world.m_iPendingScreenState = eScreenNone;
    m_world.UseLevels({&m_level}, -1);
}

TEST_F(ScreenStatesTest, PlayTimeGrowsOnlyInTheTextPlayAndPenaltyStates)
{
    const std::vector<INT> counted = {eScreenIntroText, eScreenInGameText, eScreenObjectiveText, eScreenPlay,
                                      eScreenAbuse};
    SProgressRecord& record = m_world.Data()->m_records[GAME_MODE_NORMAL][0];
    for (INT iState = eScreenLogo1; iState <= eScreenTutorial; ++iState)
    {
        record.m_fPlayFrames = 0.0f;
        record.m_byPlayMinutes = record.m_byPlayHours = 0;
        m_world.m_iScreenState = iState;
        m_world.m_iPendingScreenState = eScreenNone;
        m_world.m_fPenaltyTimer = 100.0f;
        m_world.Update();
        const bool bCounted = std::find(counted.begin(), counted.end(), iState) != counted.end();
        EXPECT_EQ(bCounted ? 1.0f : 0.0f, record.m_fPlayFrames) << "state " << iState;
    }
}

namespace
{
// A font that keeps the texts it is asked to draw.
class CRecordingFont : public CQuarnelFont
{
public:
    using CQuarnelFont::CQuarnelFont;
    vec3* DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD, DWORD, float, float, const float*,
                   const void*, DWORD) override
    {
        m_vDrawn.push_back(pszText);
        *pOut = *pPosition;
        return pOut;
    }
    std::vector<std::u16string> m_vDrawn;
};
} // namespace

// The developer overlay's line of the current level goes through the symbol table when the strings are indexed,
// as every text shown does (the table here gives 'l' another character).
TEST_F(ScreenStatesTest, TheDeveloperOverlayGoesThroughTheSymbolTable)
{
    CRecordingFont* pFont = new CRecordingFont(m_world.Infos());
    m_world.m_pFont = pFont; // the world deletes its font and strings manager
    m_world.m_pStringsManager = new CStringsManager(m_world.Infos());
    m_world.m_pStringsManager->m_awSymbols[u'l'] = u'L';
    m_world.Data()->m_bShowDebugText = 1;
    m_world.UseLevels({&m_level}, 0);
    for (const bool bIndexed : {false, true})
    {
        m_world.m_iFontType = bIndexed ? STRINGS_MODE_INDEXED : 0;
        pFont->m_vDrawn.clear();
        Frame();
        ASSERT_EQ(m_world.m_iScreenState, 33);
        const std::u16string strWanted = bIndexed ? u"LvL 1 - param 1 - JIGSAW" : u"lvl 1 - param 1 - JIGSAW";
        EXPECT_NE(std::find(pFont->m_vDrawn.begin(), pFont->m_vDrawn.end(), strWanted), pFont->m_vDrawn.end())
            << (bIndexed ? "indexed" : "plain");
    }
}
