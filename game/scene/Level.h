// CLevel: the base of the level kinds (stages, arrows, texts, ambient sounds, stars, tutorial pages) and the
// records of the base stage.
#pragma once

#include <string>
#include <vector>

#include "engine/core/3DMath.h"
#include "engine/services/SoundsManager.h"
#include "game/scene/SceneObjectsElement.h"

class CStageActionShow;
class CStageActionHide;
class CStageActionActivate;
class CStageActionDeactivate;
class CStageActionSetStage;
class CStageActionShowTooltip;
class CStageActionHideTooltip;

// The mode member before a level's first stage (and of the mini-games).
constexpr INT LEVEL_MODE_NONE = 14;
// The star count of a level is [STARS] STARS_COUNT_PER_LEVEL of the game text.
constexpr WORD LEVEL_NO_STAR = 0xFFFF;
constexpr DWORD LEVEL_NAME_CHARS = 260;
constexpr DWORD AMBIENT_SOUND_COUNT = 2;
// Tutorial kind of the base (all kinds).
constexpr DWORD TUTORIAL_KIND_ALL = 8;

// A text of a level or tooltip file: {string index, repeat, second value, done}; 10 bytes in files.
struct STextRecord
{
    INT iStringIndex; // -1 none
    BYTE bRepeat;
    INT iSecond; // read, saved and restored, not used otherwise
    BYTE bDone;
};

struct SAmbientSound
{
    FLOAT fMinDelay, fMaxDelay; // frames
    WORD wSound;                // SOUND_NONE none
    BYTE bLoop;
    BYTE bPlayed; // run time only
};

struct SAmbientTimer
{
    FLOAT fElapsed;
    FLOAT fNext;
};

struct SLevelArrow
{
    DWORD dwObject;
    DWORD dwTargetLevel;
};

// 20 bytes in saves: position, object flags, alpha.
struct SStarRecord
{
    vec3 vPosition;
    DWORD dwFlags;
    FLOAT fAlpha;
};

// The head of every kind's stage record.
struct SStageBase
{
    BYTE bMissesIgnored;
    DWORD dwCameraLock; // 0 free, 1 locked at the fit zoom, 2 locked at the zoom ratio
    BYTE bHandlesDrag;
    BYTE bPanInverted;
    BYTE bHudHidden;
    BYTE bObjectListHidden;
    FLOAT fFirstReal; // kept, not used
    FLOAT fStageFactor;
    BYTE bFarEdge;
    WORD wStageSound;
    STextRecord objective;
    char szName[LEVEL_NAME_CHARS]; // kept, not used
    STextRecord entryText;
    STextRecord waitingText; // run time only
    // Entry actions, in file order.
    CStageActionShow* pEntryShow;
    CStageActionHide* pEntryHide;
    CStageActionDeactivate* pEntryDeactivate;
    CStageActionActivate* pEntryActivate;
    CStageActionHideTooltip* pEntryHideTooltip;
    CStageActionShowTooltip* pEntryShowTooltip;
    STextRecord timeOutText;
    WORD wTimeOutSound;
    STextRecord leaveText;
    STextRecord leaveWaitingText; // run time only
    // Reset actions, in file order.
    CStageActionHideTooltip* pResetHideTooltip;
    CStageActionShowTooltip* pResetShowTooltip;
    CStageActionSetStage* pResetSetStage;
    CStageActionShow* pResetShow;
    CStageActionHide* pResetHide;
    CStageActionDeactivate* pResetDeactivate;
    CStageActionActivate* pResetActivate;
    SAmbientSound ambient[AMBIENT_SOUND_COUNT];
    WORD* pwArrowSounds; // one per arrow, owned; null without arrows
    BYTE bGhostArrows;
};

class CLevel : public CSceneObjectsElement
{
public:
    CLevel(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CLevel() override;

    HRESULT Init() override;
    HRESULT Release() override;
    void Render() override;
    HRESULT LoadFiles() override;
    HRESULT UnloadFiles() override;
    HRESULT WriteState(CStream* pStream) override;
    HRESULT WriteProgress(CStream* pStream) override;
    HRESULT ReadState(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadProgress(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadDefinition(CStream* pStream) override;
    DWORD IsCameraLocked() override;
    bool IsQuizStage() override;
    FLOAT GetZoomRatio() override;
    FLOAT GetStageFactor() override;
    bool IgnoresMisses() override;
    bool HandlesDrag() override;
    bool IsPanInverted() override;
    bool IsHudHidden() override;
    bool IsObjectListHidden() override;
    bool IsHintRechargePaused() override;
    bool IsHintDisabled() override;
    void PlayStageSounds() override;
    HRESULT EnterStage(DWORD dwReason) override;
    void ResetStage() override;
    bool StartsAtFarEdge() override;

    virtual DWORD GetTutorialKind();
    virtual bool ResetsTutorialOnEntry();
    virtual bool HasNoStars();
    virtual bool StarsIgnoreClock();
    virtual bool UsesHints();
    // Allocates dwCount zeroed stage records of the kind's own size.
    virtual HRESULT AllocStages(DWORD dwCount);
    virtual SStageBase* GetStage(DWORD dwStage);
    virtual void StartStageClock(DWORD dwSeconds);
    virtual void OnTimeOut();
    virtual void CompleteGame();
    // 0 when idle; non-zero while the stage changes and input must wait.
    virtual INT UpdateTransition();
    virtual void RenderOverlay();
    virtual INT OnLeave();
    virtual INT OnHintCharged();
    virtual HRESULT UseHint();
    virtual INT GetFirstTutorialPage();
    virtual INT GetLastTutorialPage();
    virtual bool IsTutorialPageSkipped(INT iPage);
    // pbSeen: the current record's tutorial-seen flags.
    virtual HRESULT StartTutorial(BYTE* pbSeen, DWORD dwKind);
    virtual bool HasPrevTutorialPage();
    virtual HRESULT PrevTutorialPage();
    virtual bool HasNextTutorialPage();
    virtual HRESULT NextTutorialPage();
    virtual void ShowTutorialText();
    virtual void RenderTutorial();
    virtual void RenderSolution();
    virtual bool CanZoom();
    // The board is still moving into its places (a MATCH3 deal falling in, a cascade): the tutorial that opens
    // over the level and the end of a solved stage wait, so that the page and the texts show the board at rest.
    virtual bool IsBoardSettling();
    // The level is played in the dark (a flashlight mode): it draws the world's pulses and its star itself, under
    // its darkness, so the world does not.
    virtual bool IsDark();

    // Called by the world and the popup texts; virtual so that tests can stand in for a level.
    // The objective of a stage (-1: the current one), or -1.
    virtual INT GetObjectiveText(INT iStage);
    virtual void PushPopupText(INT iStringIndex);
    virtual INT GetPopupText();
    virtual void PopPopupText();
    virtual void UpdateAmbientSounds();
    virtual void RearmAmbientSounds();
    virtual void UpdateStars();
    virtual void RenderStar();
    virtual HRESULT ClickStar(FLOAT fX, FLOAT fY);
    virtual HRESULT ClickArrow(FLOAT fX, FLOAT fY);

    void PlaceStars();
    void ShowNextStar();
    void RenderTutorialStar();
    // Queues a text record into the popup queue by its repeat and done bytes (not in the bonus replay).
    void QueueText(STextRecord* pRecord);
    // Plays a sound of the sounds manager (SOUND_NONE: nothing); the mini-games pass their button sound.
    void PlayButtonSound(WORD wSound);

    DWORD m_dwStageCount = 0;
    void* m_pStages = nullptr; // records of the kind's size, each beginning with SStageBase; see GetStage
    DWORD m_dwCurrentStage = 0;
    INT m_iMode = LEVEL_MODE_NONE;
    SLevelArrow* m_pArrows = nullptr;
    DWORD m_dwArrowCount = 0;
    INT m_iObjectiveText = -1;
    INT* m_piPopupQueue = nullptr;
    DWORD m_dwPopupCount = 0;
    BYTE m_bStageCompleted = 0;
    BYTE m_bTimeOver = 0;
    SAmbientTimer m_ambientTimers[AMBIENT_SOUND_COUNT] = {};
    SStarRecord* m_pStars = nullptr;
    WORD m_wCurrentStar = LEVEL_NO_STAR;
    FLOAT m_fStarAngle = 0.0f;
    WORD m_wStarCount = 0;

protected:
    // What a kind's AllocStages calls: dwCount zeroed records of nRecordSize bytes (calloc; CLevel::Release frees
    // the table, so a kind frees its own parts of the records first and then calls CLevel::Release).
    HRESULT AllocStageRecords(DWORD dwCount, size_t nRecordSize);
    // Record i by the size AllocStageRecords was given, or null past the count.
    SStageBase* StageAt(DWORD dwStage) const;
    SStageBase* CurrentStage();
    // Stars need a level that has them and at least two star records to pick from.
    bool LevelHasStars();
    // Both ambient timers drawn anew for the current stage.
    void DrawAmbientTimers(SStageBase* pStage);

    size_t m_nStageSize = 0;

private:
    // Stages with their actions and arrow sounds, and the arrows.
    void FreeStageTables();
    // Also the popup queue and the stars.
    void FreeLevelTables();
};

// Text records as files and saves hold them: u32 index, byte repeat, u32 second value, byte done.
bool ReadTextRecord(CStream* pStream, STextRecord* pRecord);
bool WriteTextRecord(CStream* pStream, const STextRecord& record);

// The base stage record as a level file holds it (writers of the tools and tests); the actions are plain
// reference lists (see StageAction.h for their forms).
struct SStageBaseFile
{
    BYTE bMissesIgnored = 0;
    DWORD dwCameraLock = 0;
    BYTE bHandlesDrag = 0;
    BYTE bPanInverted = 0;
    BYTE bHudHidden = 0;
    BYTE bObjectListHidden = 0;
    FLOAT fFirstReal = 0.0f;
    FLOAT fStageFactor = 1.0f;
    BYTE bFarEdge = 0;
    WORD wStageSound = SOUND_NONE;
    STextRecord objective = {-1, 0, 0, 0};
    std::string strName; // at most 259 bytes are kept
    STextRecord entryText = {-1, 0, 0, 0};
    std::vector<WORD> entryShow, entryHide, entryDeactivate, entryActivate;
    std::vector<BYTE> entryHideTooltip, entryShowTooltip;
    STextRecord timeOutText = {-1, 0, 0, 0};
    WORD wTimeOutSound = SOUND_NONE;
    STextRecord leaveText = {-1, 0, 0, 0};
    std::vector<BYTE> resetHideTooltip, resetShowTooltip;
    std::vector<WORD> resetSetStage, resetShow, resetHide, resetDeactivate, resetActivate;
    SAmbientSound ambient[AMBIENT_SOUND_COUNT] = {{0.0f, 0.0f, SOUND_NONE, 0, 0}, {0.0f, 0.0f, SOUND_NONE, 0, 0}};
    std::vector<WORD> arrowSounds; // one per arrow of the level; empty writes SOUND_NONE for each
    BYTE bGhostArrows = 0;
};

// The level file's base part after the element definition: stage count, start stage, arrows and the base
// stage records. The kind's own part follows it.
struct SLevelBaseFile
{
    DWORD dwStartStage = 0;
    std::vector<SLevelArrow> arrows;
    std::vector<SStageBaseFile> stages;
};

// False when a write fails or a stage's arrow sounds are neither empty nor one per arrow.
bool WriteLevelBase(CStream* pStream, const SLevelBaseFile& level);
