// CHiddenObjectsLevel: the hidden-object scene with its stage modes, object picking and quiz, and its stage
// records.
#pragma once

#include "game/hud/ParticuleItem.h"
#include "game/scene/Level.h"

class C3DObject;
class CTooltipUseZone;
class CStageActionSetTrigger;
class CStageActionSetOverlay;
class CStageActionToggle;

// The four object modes 0 to 3 have a mode block each.
constexpr DWORD MODE_BLOCK_COUNT = 4;
constexpr INT HIDDEN_MODE_ARROWS = 6;
constexpr INT HIDDEN_MODE_QUIZ = 7;
// Trigger next mode that restarts the current mode.
constexpr DWORD TRIGGER_RESTART_MODE = 14;
// Chosen quiz answer when none is.
constexpr BYTE QUIZ_NO_ANSWER = 255;
// Quiz layout with the answers in one column (any other value: two columns).
constexpr DWORD QUIZ_LAYOUT_ONE_COLUMN = 1;
constexpr DWORD QUIZ_ANSWERS = 4;
// Create and render flags of the silhouette mesh.
constexpr DWORD SILHOUETTE_CREATE_FLAGS = 0x8010;
constexpr DWORD SILHOUETTE_RENDER_FLAGS = 0xC29;

struct SModeBlock
{
    BYTE bySparkleKind;      // particle kind of the sparkles (emitter kind value + 16)
    BYTE byBurstKind;        // particle kind of the bursts (value + 4)
    STextRecord waitingText; // run time only
    STextRecord entryText;
    STextRecord endText;
    BYTE bRandomSubset;
    DWORD dwSeconds; // timed mode; replaced at load by the settings file's keys
    BYTE bFlashlight;
    BYTE byReserved;
    BYTE bGhostsAllowed;
    INT iNextStage; // -1 none
    INT iNextLevel; // -1 none
    DWORD dwNextMode;
    CStageActionHideTooltip* pHideTooltips;
    CStageActionShowTooltip* pShowTooltips;
    DWORD* pdwObjects; // the mode's candidates in list order; owned; none: every object of the mode's kind
    WORD wObjectCount;
};

struct SLinkedObjects
{
    BYTE bNotCounted;
    DWORD* pdwObjects; // the low 16 bits are the object index; owned
    WORD wCount;
};

struct SDependants
{
    WORD wTag;
    DWORD* pdwObjects; // owned
    WORD wCount;
};

// The quiz actions of one reaction, in file order.
struct SQuizActions
{
    CStageActionToggle* pToggle;
    CStageActionShow* pShow;
    CStageActionHide* pHide;
    CStageActionDeactivate* pDeactivate;
    CStageActionActivate* pActivate;
    CStageActionSetStage* pSetStage;
};

struct SQuizReaction
{
    INT iPopup;
    SQuizActions actions;
    INT iNextStage; // -1 none
    INT iNextLevel; // -1 none
    WORD wSound;    // SOUND_NONE none
};

struct SQuizAnswer
{
    BYTE bOwnReaction; // 1: the first reaction applies when this answer is confirmed (its actions are then in
                       // the file), 0: the second
    INT iText;         // -1: no such answer
    SQuizReaction first;
    SQuizReaction second;
};

struct SQuiz
{
    INT iQuestion; // -1: the stage has no quiz
    DWORD dwLayout;
    SQuizAnswer answers[QUIZ_ANSWERS];
};

// The base stage record followed by the hidden-object part.
struct SHiddenObjectsStage : SStageBase
{
    DWORD dwListLength;
    DWORD dwSubsetSize;
    DWORD dwInitialMode;
    CStageActionSetTrigger* pTriggerAction;
    INT iTriggerNextStage; // -1 none
    INT iTriggerNextLevel; // -1 none
    DWORD dwTriggerNextMode;
    STextRecord triggerText;
    CStageActionSetOverlay* pOverlayAction;
    SModeBlock modes[MODE_BLOCK_COUNT];
    // One entry per object of the element; owned.
    BYTE* pbNoBurst;
    BYTE* pbSparkleDone; // run time
    BYTE* pbSparkle;
    PARTICULE_HANDLE* pSparkleEmitters; // run time; PARTICULE_NO_HANDLE none
    SLinkedObjects* pLinked;
    SDependants* pDependants;
    WORD* pwDependantCounters; // run time
    WORD wGhostSound;
    BYTE byGhostSparkle;
    BYTE byGhostBurst;
    SQuiz quiz;
    WORD wFoundSounds[MODE_BLOCK_COUNT];
    WORD wGroupSounds[MODE_BLOCK_COUNT];
};

// What the level hands to the toolbar with each object (the object's picture size).
struct SToolbarRecord
{
    FLOAT fImageWidth;
    FLOAT fImageHeight;
};

// A click mask of a BG object: w x h bits of the object's stage-0 texture, a set bit opaque.
struct SClickMask
{
    DWORD dwWordCount;
    DWORD* pdwBits; // owned
};

class CHiddenObjectsLevel : public CLevel
{
public:
    CHiddenObjectsLevel(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CHiddenObjectsLevel() override;

    HRESULT Init() override;
    HRESULT Release() override;
    INT Update() override;
    void Render() override;
    HRESULT OnPointerDown(FLOAT fX, FLOAT fY) override;
    HRESULT OnPointerDrag(FLOAT fX, FLOAT fY, FLOAT fZ) override;
    HRESULT OnPointerUp(FLOAT fX, FLOAT fY) override;
    HRESULT OnClick(FLOAT fX, FLOAT fY) override;
    HRESULT LoadFiles() override;
    HRESULT UnloadFiles() override;
    HRESULT WriteState(CStream* pStream) override;
    HRESULT WriteProgress(CStream* pStream) override;
    HRESULT ReadState(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadProgress(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadDefinition(CStream* pStream) override;
    bool IsQuizStage() override;
    bool IsHintRechargePaused() override;
    bool IsHintDisabled() override;
    void PlayStageSounds() override;
    HRESULT EnterStage(DWORD dwReason) override;
    void ResetStage() override;
    bool RestoreFoundObjects(DWORD dwKind, INT iExcept) override;
    bool PinsViewFarY() override;
    DWORD GetTutorialKind() override;
    bool HasNoStars() override;
    bool StarsIgnoreClock() override;
    HRESULT AllocStages(DWORD dwCount) override;
    SStageBase* GetStage(DWORD dwStage) override;
    void StartStageClock(DWORD dwSeconds) override;
    void OnTimeOut() override;
    INT UpdateTransition() override;
    INT OnLeave() override;
    HRESULT UseHint() override;
    INT GetFirstTutorialPage() override;
    INT GetLastTutorialPage() override;
    bool IsTutorialPageSkipped(INT iPage) override;
    void ShowTutorialText() override;
    void RenderTutorial() override;
    bool CanZoom() override;

    // Called by the world; virtual so that tests can stand in for the level.
    // Done set enters the stage anew; else the next level, the next stage or the next mode follows.
    virtual HRESULT EndMode(BYTE bDone, INT iNextStage, INT iNextLevel);
    virtual void FindObject(DWORD dwObject, BYTE bLinked, INT iSource);
    // 0 when the quiz took a click or confirmed an answer.
    virtual HRESULT RenderQuiz();

    void RenderScene();
    INT UpdateFades();
    void CreateSparkles();
    void FireTrigger(DWORD dwObject);
    DWORD GetNextMode();
    HRESULT StartQuiz();
    HRESULT ApplyAnswer();

    BYTE m_abyQuizSlots[QUIZ_ANSWERS] = {};
    BYTE m_byQuizAnswer = QUIZ_NO_ANSWER;
    INT m_iPendingTrigger = -1;
    BYTE m_bRestoreResult = 0;
    BYTE m_bTriggerWasVisible = 0;
    C3DObject* m_pSilhouetteMesh = nullptr;
    SToolbarRecord* m_pToolbarRecords = nullptr;
    FLOAT m_fWobble = 1.0f;
    BYTE m_bWobbleEnabled = 0;
    BYTE m_bWobbleDone = 0;
    SClickMask* m_pMasks = nullptr;
    BYTE m_byMaskCount = 0;
    CTooltipUseZone* m_pActiveUseZone = nullptr; // not owned
    INT m_iUsingObject = -1;
};
