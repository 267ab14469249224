// CHiddenObjectsLevel: the hidden-object scene with its stage modes, object picking and quiz, and its stage
// records.
#pragma once

#include <vector>

#include "game/hud/ParticuleItem.h"
#include "game/levels/ObjectKinds.h"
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
    BYTE byTriggerBurst; // not in the level file: 0, kept in saves
    // Not in the level file: the timed mode's per-level keys of the settings file set it at load (0: use
    // MAX_ZOOM_REF_RATIO).
    FLOAT fZoomRatio;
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
    // In a flashlight mode the level draws the pulses and its star under its darkness.
    bool IsDark() override;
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
    // The current stage's zoom ratio of the settings file (0: MAX_ZOOM_REF_RATIO).
    FLOAT GetZoomRatio() override;
    bool IsHintRechargePaused() override;
    bool IsHintDisabled() override;
    void PlayStageSounds() override;
    HRESULT EnterStage(DWORD dwReason) override;
    void ResetStage() override;
    bool RestoreFoundObjects(DWORD dwKind, INT iExcept) override;
    bool PinsViewFarY() override;
    DWORD GetTutorialKind() override;
    bool HasNoStars() override;
    // Not in the quiz, which takes every click.
    void RenderStar() override;
    bool StarsIgnoreClock() override;
    HRESULT AllocStages(DWORD dwCount) override;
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

    // The modes a file or a save may name: 0 to 3, 6, 7, and 14 (not entered yet; a trigger's restart).
    static bool IsValidMode(DWORD dwMode);
    // The stage record of the current stage, or null.
    SHiddenObjectsStage* GetHiddenStage();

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
    // The object a hint put the flashlight's disc on (-1 none): the disc follows its place on screen until the next
    // press or drag.
    INT m_iFlashlightObject = -1;

private:
    // The hidden-object parts of the stage records, the toolbar records and the masks.
    void FreeHiddenParts();
    HRESULT ReadStagePart(CStream* pStream, DWORD dwStage);
    HRESULT ReadModeBlock(CStream* pStream, DWORD dwStage, DWORD dwBlock);
    HRESULT ReadQuiz(CStream* pStream, DWORD dwStage);
    HRESULT ReadTrailer(CStream* pStream);
    // Next-stage and next-level fields: -1, a stage of this level, a level of the world or its count (the end).
    bool IsValidNextStage(INT iStage) const;
    bool IsValidNextLevel(INT iLevel) const;
    // Block m of the current stage for a mode below 4, or null.
    SModeBlock* GetModeBlock(INT iMode);
    bool IsFlashlightMode();
    // Modes entered in turn until one can be, from the given one.
    void EnterModeChain(DWORD dwMode);
    void FillToolbar(SHiddenObjectsStage* pStage);
    // The scene translation of an object: its parallax times the look, or the intro wobble while it runs.
    vec3 GetObjectShift(const SSceneObject& object) const;
    FLOAT GetWobbleShift() const;
    // The object's centre on screen through the scene matrix, with its parallax shift.
    vec3 GetScreenCentre(const SSceneObject& object);
    // A waiting sparkle of the particle kind at the object's sparkle point, and its end.
    void StartSparkle(SHiddenObjectsStage* pStage, DWORD dwObject, DWORD dwKind);
    void StopSparkle(SHiddenObjectsStage* pStage, DWORD dwObject);
    void PlayLevelSound(WORD wSound);
    // The mask of a BG object blocks the click at the hit's texture coordinates.
    bool IsMaskedAt(DWORD dwObject, FLOAT fU, FLOAT fV);
    bool IsCandidate(SHiddenObjectsStage* pStage, DWORD dwObject);
    HRESULT TakeHit(SHiddenObjectsStage* pStage, DWORD dwObject, bool bGhostPath);
    void WrapQuizText(INT iString, WCHAR* pszOut, FLOAT fWidth);
    void RenderTutorialButtons();
    // Tooltip t is one of this level's (a link names the level) and the player meets it in the current stage: it is
    // available now, or the stage's entry or one of its modes shows it.
    bool MeetsTooltipInStage(DWORD dwTooltip);
    // Pages 6 and 7: the tooltips of the kind that the player meets in this stage, at rest or open; the use zone
    // that is waiting for its object comes last, over the others.
    void RenderTutorialTooltips(DWORD dwType, BYTE bOpen);
};

// The hidden-object part of a level file as plain records (writers of the tools and tests). Action lists are
// the references of their kind (StageAction.h gives the forms); a per-object list may be empty for "all zero".
struct SModeBlockFile
{
    BYTE byBurstKind = 0;
    BYTE bySparkleKind = 0;
    STextRecord entryText = {-1, 0, 0, 0};
    STextRecord endText = {-1, 0, 0, 0};
    BYTE bRandomSubset = 0;
    DWORD dwSeconds = 0;
    BYTE bFlashlight = 0;
    BYTE byReserved = 0;
    BYTE bGhostsAllowed = 0;
    INT iNextStage = -1;
    INT iNextLevel = -1;
    DWORD dwNextMode = HIDDEN_MODE_ARROWS;
    std::vector<BYTE> hideTooltips, showTooltips;
    std::vector<DWORD> objects; // empty: every object of the mode's kind
};

struct SQuizReactionFile
{
    INT iPopup = -1;
    std::vector<DWORD> toggle;                          // tooltip links
    std::vector<WORD> show, hide, deactivate, activate; // object references
    std::vector<WORD> setStage;                         // level byte pairs
    INT iNextStage = -1;
    INT iNextLevel = -1;
    WORD wSound = SOUND_NONE;
};

struct SQuizAnswerFile
{
    INT iText = -1;
    BYTE bOwnReaction = 0; // 0: the first reaction's actions are not written
    SQuizReactionFile first, second;
};

struct SQuizFile
{
    INT iQuestion = -1;
    DWORD dwLayout = QUIZ_LAYOUT_ONE_COLUMN;
    SQuizAnswerFile answers[QUIZ_ANSWERS];
};

struct SLinkedObjectsFile
{
    BYTE bNotCounted = 0;
    std::vector<DWORD> objects;
};

struct SDependantsFile
{
    WORD wTag = 0;
    std::vector<DWORD> objects;
};

struct SHiddenObjectsStageFile
{
    DWORD dwListLength = 6;
    DWORD dwSubsetSize = 0;
    DWORD dwInitialMode = OBJECT_KIND_HIDDEN;
    std::vector<WORD> triggers; // level byte pairs
    INT iTriggerNextStage = -1;
    INT iTriggerNextLevel = -1;
    DWORD dwTriggerNextMode = TRIGGER_RESTART_MODE;
    STextRecord triggerText = {-1, 0, 0, 0};
    std::vector<WORD> overlays; // level byte pairs
    SModeBlockFile modes[MODE_BLOCK_COUNT];
    std::vector<BYTE> noBurst;               // one per object, or empty
    std::vector<BYTE> sparkle;               // one per object, or empty
    std::vector<SLinkedObjectsFile> linked;  // one per object, or empty
    std::vector<SDependantsFile> dependants; // one per object, or empty
    WORD wGhostSound = SOUND_NONE;
    BYTE byGhostSparkle = 0;
    BYTE byGhostBurst = 0;
    SQuizFile quiz;
    WORD wFoundSounds[MODE_BLOCK_COUNT] = {SOUND_NONE, SOUND_NONE, SOUND_NONE, SOUND_NONE};
    WORD wGroupSounds[MODE_BLOCK_COUNT] = {SOUND_NONE, SOUND_NONE, SOUND_NONE, SOUND_NONE};
};

struct SHiddenObjectsFile
{
    std::vector<SHiddenObjectsStageFile> stages; // as many as the base part's stages
    std::vector<SToolbarRecord> toolbarRecords;  // one per object, or empty
    BYTE bWobbleEnabled = 0;
    BYTE bWobbleDone = 0;
    std::vector<std::vector<DWORD>> masks; // bit words; bit b of a mask is bit b mod 32 of word b / 32
};

// Writes the hidden-object part that follows the base part of a level file, for a level of dwObjectCount
// objects; false when a write fails or a list is too long or of another length than the objects.
bool WriteHiddenObjectsPart(CStream* pStream, const SHiddenObjectsFile& level, DWORD dwObjectCount);
// A whole "%s_level_%d.raw" of a hidden-object level: the common header with the application name, the element
// definition, the base part and the hidden-object part.
bool WriteHiddenObjectsLevelFile(CStream* pStream, const char* pszAppName, const SElementDefinition& definition,
                                 const SLevelBaseFile& base, const SHiddenObjectsFile& level);
