// CHiddenObjectsWorld: the game's world; owns the game data, every game and front-end component, the levels,
// tooltips, labels and clock, and the popup texts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/core/LinkedList.h"
#include "engine/core/ManagedWorld.h"
#include "game/GameData.h"
#include "platform/win32/Types.h"

struct SGameData;
struct SProgressRecord;
struct SProfileWorldState;
struct SProfileStatePart;
struct STextRecord;
class CStream;
class CInertiaPosition;
class CWebScoring;
class CHint;
class CStars;
class CToolbar;
class CBorders;
class CBackground;
class CParticules;
class CFlashlight;
class CBubbleText;
class CTouchScreen;
class CMoreGames;
class CMoreBonus;
class CScreenLayeredMenu;
class CMenus;
class CLevel;
class CTooltip;
class CSceneLabels;
class CSceneTimer;
class CSceneElement;
class CPopupText;

// Units of the credits text and of a legals line's texts.
constexpr DWORD CREDITS_TEXT_UNITS = 4096;
// Version of the profile files.
constexpr WORD PROFILE_VERSION = 79;
// Version and format byte of the options file.
constexpr WORD OPTIONS_VERSION = 12;
constexpr BYTE OPTIONS_FORMAT = 2;
// The first byte of "prefetch.params".
constexpr BYTE PREFETCH_FORMAT = 2;
// m_iWantedLanguage and m_iOptionsLanguage when no language is asked for.
constexpr INT WORLD_NO_LANGUAGE = 12;
// The resource source kinds the game sets (the pack for its own loads and for the components' textures).
constexpr DWORD GAME_INFO_FLAGS = 0x2422;

// A saved game that cannot be read back: its file, and the copy kept of it ("" when none could be kept).
struct SDamagedSave
{
    std::u16string strPath;
    std::u16string strCopy;
};

// One line of the legals screen (owned by m_listLegals).
struct SLegalsLine
{
    BYTE bLink;
    FLOAT fWidth, fHeight;
    DWORD dwLines;
    WCHAR szText[CREDITS_TEXT_UNITS];
    WCHAR szLink[CREDITS_TEXT_UNITS];
};

// The operations the menus call are virtual so that tests can stand in for the world.
class CHiddenObjectsWorld : public CManagedWorld
{
public:
    CHiddenObjectsWorld();
    ~CHiddenObjectsWorld() override;
    // The game-data block the world made (null only when it could not be allocated).
    SGameData* GameData() const { return m_pSharedInfos->m_pGameData; }
    // A game file of the pack ("%s" the data prefix, "%d" the number) after its common header; null, with
    // the line "# CHiddenObjectsWorld::CALLER failed! "NAME" is missing !!!", when it is not there.
    CStream* OpenGameFile(const WCHAR* pszCaller, const WCHAR* pszPattern, INT iNumber = 0);

    // Construction, load steps and unload (HiddenObjectsWorld.cpp).
    HRESULT Load(HWND hWnd, WORD wWidth, WORD wHeight, BYTE byColorDepth, BYTE bFullscreen, BYTE bResizable,
                 BYTE bVSync, INT iOrientation, const WCHAR* pszDataPath, WORD wVirtualWidth,
                 WORD wVirtualHeight) override;
    HRESULT Unload() override;
    void PreLoadOptions(INT) override {}

    // Screen states (ScreenStates.cpp).
    HRESULT Update() override;
    HRESULT Render() override;
    void SetScreenState(INT iState, BYTE bFaded);
    void ApplyPendingState();
    virtual HRESULT ReturnToMenu();
    virtual void ResumeGame();
    void Pause();
    // The frame being drawn is the still that a screen over the play will show (a dialog text, the level's overlay,
    // the penalty, the pause or a tutorial page: asked for, or queued or opened at the play frame's end): it shows
    // no particles, which would stand frozen on it.
    bool IsDrawingStill();
    void ReturnToModes();
    void ShowLevelOverlay();
    void ShowMoreBonus();
    // -1 without a current level.
    virtual INT ShowTutorial(DWORD dwKind);
    HRESULT ShowObjectiveText();
    // The record's string index replaces the objective text id; its repeat byte set clears it instead.
    virtual void SetObjectiveText(const STextRecord* pRecord);
    HRESULT QueueInGameText(INT iState);
    HRESULT PrepareLevelIntroText();
    void RenderTooltipOverlays();
    // The play's interface over the level: the toolbar's list unless the level hides it, the menubar, the hint
    // timer and the tooltips' overlays unless it hides the HUD.
    void RenderHud(CLevel* pLevel);
    // The timed mode's countdown clock as the play draws it; with its button (a click on which ends the stage's time)
    // in the play itself.
    void RenderTimedClock(bool bWithButton);
    void OnClockExpired();
    HRESULT OpenMoreGames(INT iLanguage);
    void CloseMoreGames();
    HRESULT OpenMoreBonus(INT iLanguage);
    void CloseMoreBonus();

    // Level flow (LevelFlow.cpp). The load steps call OnPrepareGame and LoadLanguage; virtual so that
    // tests of the load can stand in for them.
    virtual HRESULT OnPrepareGame();
    HRESULT EnterLevel(INT iLevel);
    HRESULT StartNewGame(INT iMode);
    HRESULT ContinueGame(INT iMode);
    virtual HRESULT PlayBonusLevel(INT iLevel);
    // The world holds no game: the current level's files released, no level current or requested, mode none
    // (a profile switch; a game state read that could not be undone).
    virtual void DropGame();
    virtual INT RequestLevel(INT iLevel);
    virtual INT RequestStage(INT iStage);
    virtual HRESULT OnGameCompleted(BYTE bNoSave);
    virtual void OpenTooltip(DWORD dwTooltip);
    virtual void CloseTooltip(DWORD dwTooltip);
    virtual void ChangeLanguage(INT iLanguage);
    virtual HRESULT LoadLanguage(INT iLanguage);
    CScreenLayeredMenu* ShowIntroMenu();
    CScreenLayeredMenu* ShowOutroMenu();
    HRESULT LoadCredits(INT iLanguage);
    // Reads a credits file into pszBuffer (CREDITS_TEXT_UNITS units).
    HRESULT OnWhoisTextEx(const WCHAR* pszFileName, WCHAR* pszBuffer);
    HRESULT Load_Legals(INT iLanguage);
    void FreeLegals();
    // The level of m_iLevel, or null when none is current.
    CLevel* CurrentLevel() const;

    // Scene camera (SceneCamera.cpp).
    void ClampCamera(vec3* pPosition, FLOAT* pfZoom, FLOAT fStep, BYTE bToggle, FLOAT* pfOverscroll, BYTE bNoDecay);
    void UpdateSceneMatrices();
    // One frame of the game state's camera: the eased move, then the clamp with the frame's zoom step and toggle.
    void UpdateCamera();
    void AnimateCameraTo(const vec3* pTarget, FLOAT fZoom);
    void AnimateCameraToTopLeft();
    void AnimateCameraToBottomLeft();
    void StopCameraAnimation();
    void ResetCamera();
    void SetCameraStart();
    virtual FLOAT GetFitZoom(FLOAT fWidth, FLOAT fHeight, BYTE bIgnoreBar, BYTE bIgnoreMenubar);
    FLOAT GetFitZoomX(FLOAT fWidth, BYTE bIgnoreMenubar);
    FLOAT GetFitZoomY(FLOAT fHeight, BYTE bIgnoreBar);
    bool IsZoomFixed();

    // Pointer input, links and developer keys (PointerInput.cpp).
    HRESULT OnMessage(const SWorldMessage* pMessage) override;
    void SetOrientation(INT iOrientation) override;
    void OnTilt(FLOAT fA, FLOAT fB) override;
    HRESULT OnPointerDown(FLOAT fX, FLOAT fY, INT iPointer) override;
    HRESULT OnPointerMove(FLOAT fX, FLOAT fY, INT iPointer) override;
    HRESULT OnPointerCancel() override;
    HRESULT OnPointerUp(FLOAT fX, FLOAT fY, INT iPointer) override;
    // The pointer held in the play is let go where it is, as its release would end a drag (the list's, the
    // level's, the camera's); it is no click, and the button's release that may come later acts on nothing.
    void EndHeldPointer();
    HRESULT OnPinch(FLOAT fX1, FLOAT fY1, FLOAT fX2, FLOAT fY2) override;
    HRESULT OnZoom(FLOAT fStep) override;
    void RequestZoomToggle();
    HRESULT ClickTooltips(FLOAT fX, FLOAT fY);
    // With a link: stores it and asks for the leave confirmation; without (null): opens the stored link.
    virtual void OpenUrlOnExit(const WCHAR* pszUrl);
    virtual void QuitGame();
    HRESULT SkipOrSolve();
    HRESULT UseObjectOnZone(INT iObject);

    // Profiles (WorldProfiles.cpp).
    HRESULT SaveProfile(CStream* pStream, SProgressRecord* pRecord);
    HRESULT LoadProfile(CStream* pStream, SProgressRecord* pRecord, BYTE bReadState, BYTE bForce);
    HRESULT SaveProfileFile(INT iMode, INT iSlot);
    HRESULT LoadProfileFile(INT iMode, INT iSlot, BYTE bReadState);
    virtual HRESULT SaveGame(INT iSlot, INT iMode);
    virtual HRESULT EraseProfile(INT iMode, INT iSlot, BYTE bClearName);
    HRESULT OnLoadVirginProfile(INT iMode, INT iSlot);
    void AddPlayTime(INT iMode, INT iSlot);
    // The save of a normal or timed game holds a game that cannot be read back (found at the load or when it was
    // continued); a copy of it is kept beside it as "NAME.damaged". A new game of that mode and slot ends it.
    virtual bool IsSaveDamaged(INT iMode, INT iSlot) const;

    // Options, user data and "prefetch.params" (WorldOptions.cpp).
    HRESULT LoadOptions(const WCHAR* pszAppName) override;
    HRESULT SaveOptions() override;
    // The user file's path into pszOut (MAX_PATH units); for reading an older name is moved to it first. The game's
    // folder checked on the way is held open until the next call: the file of that path is opened, made, moved and
    // deleted through it (UserFileName), whatever takes the folders' names meanwhile.
    HRESULT GetUserFilePath(const WCHAR* pszFileName, BYTE bWriting, WCHAR* pszOut);
    HRESULT LoadPrefetchParams();
    virtual void SetSoundsVolume(FLOAT fVolume);
    virtual void SetMusicVolume(FLOAT fVolume, BYTE bStop);

    INT m_iScreenState = 5;
    INT m_iPrevScreenState = 0;
    INT m_iPendingScreenState = 0;
    BYTE m_bCreditsRestart = 1;
    FLOAT m_fCreditsScroll = 0.0f;
    FLOAT m_fCreditsWidth = 0.0f, m_fCreditsHeight = 0.0f;
    // Where the credits text starts: right of the logos and the version line.
    FLOAT m_fCreditsLeft = 0.0f;
    DWORD m_dwCreditsLines = 0;
    CInertiaPosition* m_pCreditsInertia = nullptr;
    vec3 m_vPointer = {0.0f, 0.0f, 0.0f};
    vec3 m_vPress = {0.0f, 0.0f, 0.0f};
    FLOAT m_fPinchDistance = 0.0f;
    FLOAT m_fZoom = -1.0f;
    FLOAT m_fZoomStep = 0.0f;
    BYTE m_bZoomToggle = 0;
    vec3 m_vCamera = {0.0f, 0.0f, 0.0f};
    BYTE m_bPointerHeld = 0;
    FLOAT m_fOverscroll = 0.0f;
    BYTE m_bCameraAnimating = 0;
    FLOAT m_fCameraProgress = 0.0f;
    vec3 m_vCameraTarget = {0.0f, 0.0f, 0.0f};
    FLOAT m_fZoomTarget = -1.0f;
    FLOAT m_fAutoCenterSpeed = 0.0f;
    BYTE m_bTiltReference = 0;
    vec2 m_vTiltReference = {0.0f, 0.0f};
    vec2 m_vTiltLast = {0.0f, 0.0f};
    FLOAT m_fMissTimer = 0.0f;
    FLOAT m_fPenaltyTimer = 0.0f;
    BYTE m_byMissCount = 1;
    INT m_iWantedLanguage = WORLD_NO_LANGUAGE;
    CInertiaPosition* m_pGameInertia = nullptr;
    CWebScoring* m_pWebScoring = nullptr;
    CHint* m_pHint = nullptr;
    CStars* m_pStars = nullptr;
    CToolbar* m_pToolbar = nullptr;
    CBorders* m_pBorders = nullptr;
    CBackground* m_pBackground = nullptr;
    CParticules* m_pParticules = nullptr;
    CFlashlight* m_pFlashlight = nullptr;
    CBubbleText* m_pBubbleText = nullptr;
    CTouchScreen* m_pTouchScreen = nullptr;
    CMoreGames* m_pMoreGames = nullptr;
    CMoreBonus* m_pMoreBonus = nullptr;
    CScreenLayeredMenu* m_pIntroScreen = nullptr;
    CScreenLayeredMenu* m_pOutroScreen = nullptr;
    CScreenLayeredMenu* m_pLayeredScreen = nullptr;
    CMenus* m_pMenus = nullptr;
    CLevel** m_ppLevels = nullptr; // calloc
    DWORD m_dwLevelCount = 0;
    INT m_iLevel = -1;
    INT m_iRequestedLevel = -1;
    INT m_iRequestedStage = -1;
    INT m_iLevelBusy = 0;
    CTooltip** m_ppTooltips = nullptr; // calloc
    DWORD m_dwTooltipCount = 0;
    INT m_iTooltipBusy = 0;
    CSceneLabels* m_pLabels = nullptr;
    CSceneTimer* m_pClock = nullptr;
    CLinkedList m_listLegals; // SLegalsLine, owned
    CPopupText* m_pWaitingText = nullptr;
    INT m_iWaitingStringId = -1;
    CPopupText* m_pLevelIntroText = nullptr;
    CPopupText* m_pInGameText = nullptr;
    CPopupText* m_pTutorialText = nullptr;
    WCHAR* m_pszCredits = nullptr; // CREDITS_TEXT_UNITS units, calloc, made on first use
    INT m_iOptionsLanguage = WORLD_NO_LANGUAGE;
    FLOAT m_fMusicVolume = 1.0f, m_fSoundVolume = 1.0f;
    SHORT m_wBrightness = -1;

protected:
    // Component creation (HiddenObjectsWorld.cpp): the load steps make every component through these, so
    // that a test world can override one and hand out a stand-in. Each returns null when it cannot make one.
    virtual CToolbar* CreateToolbar();
    virtual CBorders* CreateBorders();
    virtual CHint* CreateHint();
    virtual CStars* CreateStars();
    virtual CBackground* CreateBackground();
    virtual CParticules* CreateParticules();
    virtual CFlashlight* CreateFlashlight();
    virtual CBubbleText* CreateBubbleText();
    virtual CTouchScreen* CreateTouchScreen();
    // The game's and the credits' drag inertia.
    virtual CInertiaPosition* CreateInertiaPosition();
    // Instance 0 is the intro screen, 1 the outro screen.
    virtual CScreenLayeredMenu* CreateLayeredScreen(WORD wInstance);
    virtual CMenus* CreateMenus();
    virtual CPopupText* CreatePopupText();
    virtual CWebScoring* CreateWebScoring();
    virtual CMoreGames* CreateMoreGames();
    virtual CMoreBonus* CreateMoreBonus();
    // By the type code of the construct file; null for an unknown code.
    virtual CLevel* CreateLevel(DWORD dwTypeCode, WORD wIndex);
    virtual CTooltip* CreateTooltip(DWORD dwTypeCode, WORD wIndex);
    virtual CSceneLabels* CreateSceneLabels(WORD wIndex);
    virtual CSceneTimer* CreateSceneTimer(WORD wIndex);

    // The profile reader's steps (WorldProfiles.cpp), also taken by the tools that show a save. The first field
    // of a saved world state that the levels refuse (current level, requested level, requested stage: 14 to 16),
    // or 0 when it is sound.
    DWORD FindInvalidWorldStateField(const SProfileWorldState& state) const;
    // The steps of the components' part of the game state with iLevel current (-1: none), and what each one is.
    DWORD CountStateParts(INT iLevel) const;
    SProfileStatePart DescribeStatePart(DWORD dwPart) const;
    HRESULT WriteStatePart(CStream* pStream, DWORD dwPart, INT iLevel);
    HRESULT ReadStatePart(CStream* pStream, DWORD dwPart, INT iLevel, DWORD dwVersion);

    // Saves (WorldOptions.cpp): write writes the file into a temporary file of this writer's own beside pszPath
    // (a path of the last GetUserFilePath), which then replaces pszPath; on any failure the old file stays, the
    // temporary one goes and m_dwSaveError holds the system's reason. Every user file is made new, under its exact
    // name, for its owner alone, in the folder that GetUserFilePath checked.
    HRESULT WriteUserFile(const WCHAR* pszPath, const std::function<bool(CStream*)>& write);

private:
    // Load steps (HiddenObjectsWorld.cpp).
    HRESULT ReadConfiguration();
    void ReadPerLevelKeys();
    HRESULT LoadLayeredScreen(WORD wInstance, CScreenLayeredMenu** ppScreen, const WCHAR* pszError);
    // Logs the message (enable flag clear) and returns RESULT_FAILED.
    HRESULT FailLoad(const WCHAR* pszMessage);
    // Deletes the levels, tooltips, labels and clock that are left and frees the arrays.
    void DeleteElements();
    // Logs why a user file that stands at pszPath could not be opened for reading (a missing one is no news).
    void LogUnopenedUserFile(const WCHAR* pszPath, DWORD dwError) const;
    // The user data folder could not be made or used (logged once).
    BYTE m_bUserFolderFailed = 0;
    // The game's folder in the user data folder and the error code of its last failed check: it could not be made,
    // or it is not the player's own (LayerTakeOwnFolder).
    WCHAR m_szUserFolder[MAX_PATH] = {};
    DWORD m_dwUserFolderError = 0;
    // That folder as the last GetUserFilePath checked it, held open (-1 when it could not be used), and the name of
    // a user file's path in it.
    int m_fdUserFolder = -1;
    static const WCHAR* UserFileName(const WCHAR* pszPath);
    // Other users can change the user data folder or a folder above it (LayerFindFolderOthersCanChange): they could
    // move the player's folder away or put another in its place. Logged once, and told to the player once, as the
    // save faults are, as soon as the menus are there; the game goes on.
    BYTE m_bOthersCanChangeLogged = 0;
    BYTE m_bOthersCanChangeTold = 0;
    void NoteFolderOthersCanChange(int fdUserData, const WCHAR* pszUserData);
    // The failed saves so far, the error code of the last one, and whether the player has been told; the saves
    // of the unload tell it once more, at the quit.
    DWORD m_dwFailedSaves = 0;
    DWORD m_dwSaveError = 0;
    BYTE m_bSaveFailureTold = 0;
    BYTE m_bUnloading = 0;
    // Counts a failed save of a user file (m_dwSaveError its reason) and tells the player of the first one.
    void NoteSaveFailure();
    // The profile saves of normal and timed games that could not be written, as they would have been: Continue
    // reads its game from here, and the unload tries once more to write them.
    std::vector<BYTE> m_unsavedGames[GAME_MODE_BONUS][PROFILE_SLOT_COUNT];
    BYTE m_abSaveDamaged[GAME_MODE_BONUS][PROFILE_SLOT_COUNT] = {};
    // Writes a profile save's bytes to its file; false, counted as a failed save, when it cannot.
    bool WriteProfileBytes(INT iMode, INT iSlot, const std::vector<BYTE>& bytes);
    void WriteUnsavedGames();
    // Marks the save at pszPath damaged, keeps a copy of it beside it, and tells the player (TellDamagedSaves).
    void KeepDamagedSave(INT iMode, INT iSlot, const WCHAR* pszPath);
    // The damaged saves found and not told yet. While the load reads the saves they wait, so that its end tells
    // all it found in one message; a damaged save found later is told at once.
    std::vector<SDamagedSave> m_vDamagedSavesToTell;
    BYTE m_bReadingSaves = 0;
    void TellDamagedSaves();
    // Copies the user file at pszPath (a save or the options) as it is to "NAME.damaged" beside it (its name into
    // pszCopy, MAX_PATH units); false when nothing could be read from it or the copy could not be written.
    bool KeepDamagedCopy(const WCHAR* pszPath, WCHAR* pszCopy);
    // Profiles (WorldProfiles.cpp): the file name of a mode and slot; false for mode 2 and bad slots.
    bool FormatProfileName(INT iMode, INT iSlot, WCHAR* pszName) const;
    // The world's part of the game state as saved (fields 14 to 23).
    void TakeWorldState(SProfileWorldState* pState) const;
    // LoadProfile and LoadProfileFile. With PROFILE_READ_GAME the game state must name a current level (a game to
    // continue), else the read fails and changes nothing; PROFILE_READ_CHECK reads the whole game state and puts
    // back what the world held, changing nothing either way. A profile file that holds bytes and cannot be read so
    // is damaged (KeepDamagedSave); one whose save could not be written is read from m_unsavedGames.
    static constexpr DWORD PROFILE_READ_GAME = 1;
    static constexpr DWORD PROFILE_READ_CHECK = 3;
    HRESULT ReadProfile(CStream* pStream, SProgressRecord* pRecord, BYTE bReadState, BYTE bForce, DWORD dwHow);
    HRESULT ReadProfileFile(INT iMode, INT iSlot, BYTE bReadState, DWORD dwHow);

    // One element of the game's preparation: made, its definition file read (and its files loaded when asked);
    // false, logged, on the first failure (LevelFlow.cpp).
    bool PrepareElement(CSceneElement* pElement, const WCHAR* pszFile, INT iIndex, bool bLoadFiles);

    // Steps of the screen states (ScreenStates.cpp).
    bool IsFading() const;
    void SetLookFromPointer();
    // The look offset from the pointer, also the running title screen's move target.
    void SetLookTarget();
    void TickAndDropInput();
    void RaiseLoadEvent(INT iCode);
    void DrawCopyAndLoading();
    void SoundsFollowFade();
    void AddCurrentPlayTime();
    // The intro picture state after iState by the logo keys and splash pictures, or the fade to the title.
    INT NextLogoState(INT iState);
    // The navigation of a paged dialog text; its command or NAV_NONE.
    INT UpdateDialogText(CPopupText* pText);
    void RenderDialogText(CPopupText* pText, BYTE bBlack, BYTE bBackground);
    INT PickCloseButton();
    void UpdateState();
    void UpdatePlay(CLevel* pLevel);
    void UpdateCredits();
    void UpdateLegals();
    void UpdateOutroMenu();
    void UpdateTutorial(CLevel* pLevel);
    void RenderState();
    void RenderMainMenu(BYTE bMenuPage);
    void ApplyLanguage();
    void OpenPanel(bool bBonus);
    void RenderPanel(bool bBonus);
    void RenderCredits();
    void RenderLegals();
    void RenderLevelSwitch();
    void EnterRequestedLevel();
    void RenderPlay(CLevel* pLevel);
    // The tutorial kind that the play frame opens at its end, unless a text comes first (TUTORIAL_KIND_COUNT:
    // none); and whether a text is waiting to come.
    DWORD TutorialDue(CLevel* pLevel);
    bool IsInGameTextWaiting();
    void RenderDeveloperOverlay();

    // The focus went while the level's screens ran: pauses once for this absence, from the screen it went on (a
    // level switch under way pauses where it ends), after ending a drag the focus took away. The game's own screens
    // only stop updating.
    void PauseOnFocusLoss();
    // The capture of a frame whose end changes the screen; a pause keeps the copy of the screen it gives back.
    void CaptureForPendingState();
    // Under the pause's pages and the how-to pages opened from it: what the screen the pause gives back draws under
    // its text (the game, or a level-intro text's picture), darkened.
    void RenderPausedBackdrop();
    // The how-to pages opened from the pause are done: the pause page again, and the level's own tutorial page as
    // it was.
    void LeaveHowToForThePause(CLevel* pLevel);

    // The window lost its focus (the pause opens once).
    BYTE m_bFocusLost = 0;
    // The focus went during a level switch: the level's first screen opens paused.
    BYTE m_bPauseOwed = 0;
    // A focus loss came by message since the last update: a minimized window's frames run no update, so the
    // update after it is the first to hear of it, whatever the focus is by then.
    BYTE m_bFocusLossSeen = 0;
    // The screen a pause goes back to: the play, or the level's text, overlay, penalty or tutorial it was opened
    // on when the focus went, or the screen asked for in the frame the pause was.
    INT m_iResumeScreenState = 33;
    // The resume asked for gives back the copy that screen was shown over.
    BYTE m_bGiveBackBackdrop = 0;
    // The tutorial shows the how-to pages opened from the pause; the level's tutorial page they replaced.
    BYTE m_bHowToFromPause = 0;
    INT m_iPausedTutorialPage = 0;
    // This frame draws the in-game text on top with no cross-fade.
    BYTE m_bTextOnTop = 0;
    // The level and stage asked for before the game went to the menu (its leave text showing, queued, or none; -1:
    // none) while it is in the menu, or continued and not yet back in the level it was left in, whose entry asks for
    // them again: they come after the text.
    INT m_iLevelAfterText = -1;
    INT m_iStageAfterText = -1;
};

// The level or tooltip of a type code of the construct file on a shared-infos block, as the world's CreateLevel
// and CreateTooltip make it (also for the tools, which read the files without a world); null for another code.
CLevel* NewLevelOfType(SSharedInfos* pSharedInfos, DWORD dwTypeCode, WORD wIndex);
CTooltip* NewTooltipOfType(SSharedInfos* pSharedInfos, DWORD dwTypeCode, WORD wIndex);
