// CShootLevel: the SHOOT mini-game (targets appear and are clicked for points until the goal).
#pragma once

#include <string>
#include <vector>

#include "engine/core/LinkedList.h"
#include "game/levels/MiniGameLevel.h"

class C3DTexture;

constexpr DWORD SHOOT_TEXTURE_CHARS = 260;
constexpr DWORD SHOOT_BUTTON_COUNT = 6;
// An empty slot.
constexpr BYTE SHOOT_NO_TARGET = 255;
// Slot states.
constexpr INT SHOOT_APPEARING = 0;
constexpr INT SHOOT_SHOWN = 1;
constexpr INT SHOOT_VANISHING = 2;
constexpr INT SHOOT_VANISHING_HIT = 3;
// Bytes of a target in the level file (its record and its centre), of a class record and of a slot in saves.
constexpr DWORD SHOOT_TARGET_BYTES = 8 + 12;
constexpr DWORD SHOOT_CLASS_BYTES = 30;
constexpr DWORD SHOOT_SLOT_BYTES = 16;
// A slot names its target in a byte and 255 is empty: a level has at most 255 targets.
constexpr DWORD SHOOT_MAX_TARGETS = 255;

// 8 bytes in the level file.
struct SShootTarget
{
    DWORD dwObject; // scene object and scene-mesh part
    BYTE bSpawns;
    BYTE abyKept[3];
};

struct SShootClass
{
    INT iEscapePoints = 0;
    INT iHitPoints = 0;
    BYTE byParticle = 0;
    SHORT nHitSound = -1;
    FLOAT fAppearSeconds = 0.5f;
    FLOAT fVanishSeconds = 0.5f;
    INT iDescriptionText = -1; // the class's tutorial page; -1 none
    BYTE byDescriptionFlag = 0;
    DWORD dwDescriptionExtra = 0;
    BYTE byDescriptionFlag2 = 0;
    BYTE byExampleTarget = 0;
};

// 16 bytes, stored whole in the profile (padding written as zeros).
struct SShootSlot
{
    BYTE byTarget;
    FLOAT fFade;
    BYTE byStaySeconds;
    INT iState;
};

struct SShootPopup
{
    FLOAT fLife; // 1 falling to 0
    FLOAT fLifeSeconds;
    vec3 vPosition;
    INT iScore;
};

struct SShootStage : SStageBase
{
    BYTE bGrid;
    BYTE byGridColumns;
    BYTE byGridRows;
    FLOAT fGridOffsetY;
    char szTexture[SHOOT_TEXTURE_CHARS];
    BYTE bySpawnMinSeconds;
    BYTE bySpawnMaxSeconds;
    BYTE bySpawnCount;
    BYTE byStayMinSeconds;
    BYTE byStayMaxSeconds;
    DWORD dwReserved1;
    INT iNextStage;
    INT iNextLevel;
    DWORD dwReserved2;
    INT iGoal;
    INT iSolveBonus;
    INT iLoseScore;
    FLOAT fSolveBonusSeconds;
    SHORT nButtonSound;
    SHORT nMissSound;
    SHORT nSolvedSound;
    BYTE byClassCount;
    SShootClass* pClasses; // owned
    BYTE* pbyTargetClass;  // one per target; owned
    INT iLoseText;
    BYTE byLoseTextFlag;
    DWORD dwLoseTextExtra;
    BYTE bLoseTextOff;
    WORD wHintReward;
    vec3* pCellPositions; // grid mode: rows x columns, screen units, built at load; owned
};

class CShootLevel : public CMiniGameLevel
{
public:
    CShootLevel(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CShootLevel() override;

    HRESULT Init() override;
    HRESULT Release() override;
    INT Update() override;
    void Render() override;
    HRESULT OnClick(FLOAT fX, FLOAT fY) override;
    HRESULT LoadFiles() override;
    HRESULT UnloadFiles() override;
    HRESULT ReadDefinition(CStream* pStream) override;
    void PlayStageSounds() override;
    HRESULT EnterStage(DWORD dwReason) override;
    bool ResetsTutorialOnEntry() override;
    INT UpdateTransition() override;
    bool IsTutorialPageSkipped(INT iPage) override;
    bool HasNextTutorialPage() override;
    HRESULT NextTutorialPage() override;
    void ShowTutorialText() override;
    void RenderTutorial() override;
    bool CanZoom() override;

    HRESULT Build();
    // bReset: the SOLVE and SKIP buttons start charging again.
    void Restart(BYTE bReset);
    void Spawn();
    void AddScorePopup(SShootSlot* pSlot, DWORD dwSlot);
    void AddSolveBonusPopup();
    // 0 when it ended the stage (reached the goal, or lost and restarted); RESULT_FAILED while play goes on, and
    // once the stage is solved.
    HRESULT CheckGoal();

    // The SHOOT values of a level file (after the base part): the level-wide values and each stage's part.
    HRESULT ReadShootPart(CStream* pStream);
    // The SHOOT part of a progress record (after the base part).
    HRESULT WriteKindProgress(CStream* pStream) override;
    HRESULT ReadKindProgress(CStream* pStream) override;

    SShootStage* CurrentShootStage();
    // Grid cells in grid mode, else one per target.
    DWORD GetSlotCount();
    // The class of a target in the current stage.
    const SShootClass* GetTargetClass(DWORD dwTarget);
    // The radius within which a click can hit the target (its scene object's hint value).
    FLOAT GetTargetRadius(DWORD dwTarget);

    C3DTexture* m_pStageTexture = nullptr;
    vec3 m_vCounter = {0.0f, 0.0f, 0.0f};
    SShootSlot* m_pSlots = nullptr;
    INT m_iScore = 0;
    BYTE m_bSolved = 0;
    DWORD dwTargetCount = 0;
    SShootTarget* pTargets = nullptr;
    vec3* pTargetCentres = nullptr;
    FLOAT m_fSpawnWait = 0.0f;
    CLinkedList m_listPopups; // SShootPopup, owned
    INT m_iTutorialClass = -1;
    BYTE m_abButtons[SHOOT_BUTTON_COUNT] = {};
    // Slots in m_pSlots.
    DWORD m_dwSlotCount = 0;

private:
    void FreeSlots();
    void FreePopups();
    void FreeStageTables();
    void FreeTargets();
    // Where a slot shows its target: the cell in grid mode, else the target's centre moved with the scene.
    vec3 SlotPosition(const SShootSlot& slot, DWORD dwSlot);
    bool HitsTarget(const SShootSlot& slot, DWORD dwSlot, FLOAT fX, FLOAT fY);
    void UpdateSlots(bool bArrows);
    void UpdatePopups(bool bArrows);
    void AddPopup(INT iChange, FLOAT fLifeSeconds, const vec3& vAt);
    // The class page's index among the classes that have a page; null past them.
    const SShootClass* GetPageClass(INT iPage, INT* piClass);
    INT GetLastClassPage();
    void DrawClassPage(const SShootClass& shootClass);

    // The stage the slots and cells were last built for (-1 none).
    INT m_iBuiltStage = -1;
    // The first-stage texture of each target's part as the scene mesh was loaded (filled by the first build after
    // the level's files are loaded).
    std::vector<C3DTexture*> m_vOwnTargetTextures;
};

// The SHOOT part of a level file as its writer takes it (tools and tests): it follows the level's base part.
struct SShootTargetFile
{
    DWORD dwObject = 0; // scene object and scene-mesh part
    BYTE bSpawns = 1;
    vec3 vCentre = {0.0f, 0.0f, 0.0f}; // scene units
};

struct SShootStageFile
{
    BYTE bGrid = 0;
    BYTE byGridColumns = 0;
    BYTE byGridRows = 0;
    FLOAT fGridOffsetY = 0.0f;
    std::string strTexture; // at most 259 characters are kept; empty: the targets keep their own
    BYTE bySpawnMinSeconds = 1;
    BYTE bySpawnMaxSeconds = 2;
    BYTE bySpawnCount = 2;
    BYTE byStayMinSeconds = 1;
    BYTE byStayMaxSeconds = 2;
    DWORD dwReserved1 = 0;
    INT iNextStage = -1;
    INT iNextLevel = -1;
    DWORD dwReserved2 = 0;
    INT iGoal = 100;
    INT iSolveBonus = 0;
    INT iLoseScore = -100;
    FLOAT fSolveBonusSeconds = 1.0f;
    SHORT nButtonSound = -1;
    SHORT nMissSound = -1;
    SHORT nSolvedSound = -1;
    std::vector<SShootClass> classes;
    std::vector<BYTE> targetClasses; // the class of each target; empty: every target of class 0
    INT iLoseText = -1;
    BYTE byLoseTextFlag = 0;
    DWORD dwLoseTextExtra = 0;
    BYTE bLoseTextOff = 0;
    WORD wHintReward = 0;
};

struct SShootLevelFile
{
    std::vector<SShootTargetFile> targets;
    FLOAT fCounterX = 0.0f;
    FLOAT fCounterY = 0.0f;
    std::vector<SShootStageFile> stages; // one per stage of the base part, in stage order
};

// False when a write fails, or there are more than 255 targets, more than 255 classes or target classes neither
// empty nor one per target.
bool WriteShootPart(CStream* pStream, const SShootLevelFile& level);
