// CShootLevel: the SHOOT mini-game (targets appear and are clicked for points until the goal).
#pragma once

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

// 8 bytes in the level file.
struct SShootTarget
{
    DWORD dwObject; // scene object and scene-mesh part
    BYTE bSpawns;
    BYTE abyKept[3];
};

struct SShootClass
{
    INT iEscapePoints;
    INT iHitPoints;
    BYTE byParticle;
    SHORT nHitSound;
    FLOAT fAppearSeconds;
    FLOAT fVanishSeconds;
    INT iDescriptionText;
    BYTE byDescriptionFlag;
    DWORD dwDescriptionExtra;
    BYTE byDescriptionFlag2;
    BYTE byExampleTarget;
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
    HRESULT WriteProgress(CStream* pStream) override;
    HRESULT ReadProgress(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadDefinition(CStream* pStream) override;
    void PlayStageSounds() override;
    HRESULT EnterStage(DWORD dwReason) override;
    DWORD GetTutorialKind() override;
    bool ResetsTutorialOnEntry() override;
    HRESULT AllocStages(DWORD dwCount) override;
    SStageBase* GetStage(DWORD dwStage) override;
    INT UpdateTransition() override;
    INT GetFirstTutorialPage() override;
    INT GetLastTutorialPage() override;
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
    void CheckGoal();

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
};
