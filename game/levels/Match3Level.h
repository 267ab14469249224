// CMatch3Level: the MATCH3 mini-game, its board of gems and its stage records.
#pragma once

#include "engine/core/LinkedList.h"
#include "game/hud/ParticuleItem.h"
#include "game/levels/MiniGameLevel.h"

class C3DObject;
class C3DTexture;

constexpr DWORD MATCH3_TEXTURE_CHARS = 260;
constexpr DWORD MATCH3_BUTTON_COUNT = 10;
// byFlags of a stage.
constexpr BYTE MATCH3_SHIFT = 1;
constexpr BYTE MATCH3_SHIFT_ONE = 2;
constexpr BYTE MATCH3_SWAP = 4;
// Cell states.
constexpr INT MATCH3_FALLING = 0;
constexpr INT MATCH3_RESTING = 1;
constexpr INT MATCH3_MATCHED = 2;
// Board animations.
constexpr INT MATCH3_ANIM_NONE = 0;
constexpr INT MATCH3_ANIM_SHIFT_BACK = 1;
constexpr INT MATCH3_ANIM_SWAP = 2;
constexpr INT MATCH3_ANIM_SWAP_BACK = 3;
constexpr INT MATCH3_ANIM_FALL = 4;
constexpr INT MATCH3_ANIM_SHRINK = 5;

// 16 bytes, stored whole in the profile (padding written as zeros); cell index = column + row x columns.
struct SMatch3Cell
{
    FLOAT fFall;
    SHORT nKind;
    INT iState;
    BYTE bMovable;
};

struct SMatch3Popup
{
    FLOAT fLife;
    vec3 vPosition;
    INT iPoints;
};

struct SMatch3Stage : SStageBase
{
    BYTE byAtlasColumns;
    BYTE byAtlasRows;
    BYTE byColumns;
    BYTE byRows;
    BYTE byKindCount;
    BYTE byFirstKind;
    BYTE byFlags;
    DWORD dwSelectColor;
    char szTexture[MATCH3_TEXTURE_CHARS];
    BYTE bShowArea;
    BYTE bySparkleParticle;
    FLOAT fIdleFrames;
    DWORD dwReserved1;
    INT iNextStage;
    INT iNextLevel;
    DWORD dwReserved2;
    DWORD dwPointsPerGem;
    INT iGoal;
    DWORD dwPage39Value;
    FLOAT fPopupSeconds;
    SHORT nButtonSound;
    SHORT nSolvedSound;
    SHORT nMatchSound;
    WORD wHintReward;
};

class CMatch3Level : public CMiniGameLevel
{
public:
    CMatch3Level(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CMatch3Level() override;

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
    HRESULT WriteProgress(CStream* pStream) override;
    HRESULT ReadProgress(CStream* pStream, DWORD dwVersion) override;
    HRESULT ReadDefinition(CStream* pStream) override;
    void PlayStageSounds() override;
    HRESULT EnterStage(DWORD dwReason) override;
    DWORD GetTutorialKind() override;
    HRESULT AllocStages(DWORD dwCount) override;
    SStageBase* GetStage(DWORD dwStage) override;
    INT UpdateTransition() override;
    INT GetFirstTutorialPage() override;
    INT GetLastTutorialPage() override;
    bool IsTutorialPageSkipped(INT iPage) override;
    void ShowTutorialText() override;
    void RenderTutorial() override;
    bool CanZoom() override;

    // The board.
    void DealBoard(BYTE bReset);
    bool HasTwoLeft(INT iColumn, INT iRow, INT iLength, SHORT nKind);
    bool HasTwoAbove(INT iColumn, INT iRow, INT iLength, SHORT nKind);
    bool MakesLine(INT iX, INT iY, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB);
    bool MakesRowLine(INT iX, INT iY, INT iShift, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB);
    bool MakesColumnLine(INT iX, INT iY, INT iShift, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB);
    // A shift of a column or (with the column -1) of a row.
    bool ShiftMakesLine(INT iColumn, INT iRow, INT iShift, INT iLength);
    // The number of newly marked gems.
    INT FindMatches();
    void Collapse();
    void SettleFalling(INT iFirst, INT iSecond);
    INT CountMoves();
    void RemoveMostFrequentKind();
    void StartSwap(INT iCell, INT iOtherCell, BYTE bAccepted);
    void StartShiftBack(INT iColumn, INT iRow, FLOAT fOffset);
    void AddScorePopup(INT iPoints);
    void CheckGoal();
    HRESULT BuildGems();
    bool HitCell(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow);

    INT m_iAnimation = MATCH3_ANIM_NONE;
    INT m_iAnimCell = -1;
    INT m_iAnimOtherCell = -1;
    FLOAT m_fShiftBack = 0.0f;
    FLOAT m_fIdleFrames = 0.0f;
    PARTICULE_HANDLE m_hSparkle = PARTICULE_NO_HANDLE;
    vec3 m_vCounter = {0.0f, 0.0f, 0.0f};
    C3DObject* m_pGems = nullptr;
    C3DObject* m_pFrame = nullptr;
    C3DObject* m_pBoard = nullptr;
    DWORD m_dwFrameTexture = 0;
    DWORD m_dwAreaPart = 0;
    C3DTexture* m_pGemTexture = nullptr;
    FLOAT m_fCellWidth = 0.0f, m_fCellHeight = 0.0f;
    FLOAT m_fOriginX = 0.0f, m_fOriginY = 0.0f;
    SMatch3Cell* m_pCells = nullptr;
    INT m_iScore = 0;
    BYTE m_bSolved = 0;
    BYTE m_bRedeal = 0;
    SHORT m_nSelectedCell = -1;
    INT m_iDragColumn = -1, m_iDragRow = -1;
    vec3 m_vDragOffset = {0.0f, 0.0f, 0.0f};
    vec3 m_vLastPointer = {0.0f, 0.0f, 0.0f};
    CLinkedList m_listPopups; // SMatch3Popup, owned
    BYTE m_abButtons[MATCH3_BUTTON_COUNT] = {};
};
