// CMatch3Level: the MATCH3 mini-game, its board of gems and its stage records.
#pragma once

#include <string>
#include <vector>

#include "engine/core/LinkedList.h"
#include "game/hud/ParticuleItem.h"
#include "game/levels/MiniGameCellLevel.h"

class C3DObject;
class C3DTexture;

constexpr DWORD MATCH3_TEXTURE_CHARS = 260;
constexpr DWORD MATCH3_BUTTON_COUNT = 10;
// Bytes of one cell in a progress record.
constexpr DWORD MATCH3_CELL_BYTES = 16;
// Tool buttons: the even id shows the active tool, the odd one the inactive tool (a click makes it active).
constexpr DWORD MATCH3_BUTTON_SHIFT = 6;
constexpr DWORD MATCH3_BUTTON_SWAP = 8;
// The tutorial-text entry queued when the board has no move left.
constexpr DWORD MATCH3_NO_MOVE_TEXT = 49;
// A selection is an i16 cell number, so a board holds at most this many cells.
constexpr DWORD MATCH3_MAX_CELLS = 32767;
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

class CMatch3Level : public CMiniGameCellLevel<SMatch3Cell>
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
    HRESULT ReadDefinition(CStream* pStream) override;
    void PlayStageSounds() override;
    HRESULT EnterStage(DWORD dwReason) override;
    INT UpdateTransition() override;
    bool IsTutorialPageSkipped(INT iPage) override;
    void ShowTutorialText() override;
    void RenderTutorial() override;
    bool CanZoom() override;
    bool IsBoardSettling() override;

    // The board. A new board falls in; bReset also starts the score and the SOLVE and SKIP buttons again.
    void DealBoard(BYTE bReset);
    // False when the iLength cells to the left of (column, row) (above it) all hold the kind, else true.
    bool HasTwoLeft(INT iColumn, INT iRow, INT iLength, SHORT nKind);
    bool HasTwoAbove(INT iColumn, INT iRow, INT iLength, SHORT nKind);
    // Would a gem of the kind at (x, y) stand in a line of iLength + 1 along its row or its column; the walks stop
    // at the two excluded cells.
    bool MakesLine(INT iX, INT iY, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB);
    // The same along the row (column) as it would be after a shift of iShift: position i shows the gem now at
    // (i + shift) mod the line's length.
    bool MakesRowLine(INT iX, INT iY, INT iShift, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB);
    bool MakesColumnLine(INT iX, INT iY, INT iShift, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB);
    // A shift of a column by iShift rows up or (with the column -1) of a row by iShift columns left.
    bool ShiftMakesLine(INT iColumn, INT iRow, INT iShift, INT iLength);
    // The number of newly marked gems.
    INT FindMatches();
    void Collapse();
    // Every cell in state iFirst takes state iSecond in place.
    void SettleFalling(INT iFirst, INT iSecond);
    INT CountMoves();
    void RemoveMostFrequentKind();
    void StartSwap(INT iCell, INT iOtherCell, BYTE bAccepted);
    void StartShiftBack(INT iColumn, INT iRow, FLOAT fOffset);
    void AddScorePopup(INT iPoints);
    // 0 when the score reached the goal now (the stage is solved); RESULT_FAILED below it or once solved.
    HRESULT CheckGoal();
    HRESULT BuildGems();
    bool HitCell(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow);

    // The MATCH3 values of a level file (after the base part): the level-wide values and each stage's part.
    HRESULT ReadMatch3Part(CStream* pStream);
    // The MATCH3 part of a progress record (after the base part).
    HRESULT WriteKindProgress(CStream* pStream) override;
    HRESULT ReadKindProgress(CStream* pStream) override;

    SMatch3Stage* CurrentMatch3Stage();
    bool IsShiftToolActive() const;
    bool IsSwapToolActive() const;
    // The line the rotation of an accepted shift moves: a column by iShift rows up or a row by iShift columns left.
    void RotateLine(INT iColumn, INT iRow, INT iShift);
    // The bounce of the falling gems: 0 before 0, 1 after 1.
    static FLOAT Bounce(FLOAT fD);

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
    INT m_iScore = 0;
    BYTE m_bSolved = 0;
    // Falls of the board since the stage was solved, up to the few that the stage's end waits through.
    INT m_nSolvedFalls = 0;
    BYTE m_bRedeal = 0;
    SHORT m_nSelectedCell = -1;
    INT m_iDragColumn = -1, m_iDragRow = -1;
    vec3 m_vDragOffset = {0.0f, 0.0f, 0.0f};
    vec3 m_vLastPointer = {0.0f, 0.0f, 0.0f};
    CLinkedList m_listPopups; // SMatch3Popup, owned
    BYTE m_abButtons[MATCH3_BUTTON_COUNT] = {};

private:
    // The stage the gems were last built for (-1 none).
    INT m_iBuiltStage = -1;

    bool CellsMatchStage();
    // Gems of the kind beside (x, y) along its row (or column), iLength at most on each side.
    INT CountLine(INT iX, INT iY, bool bAlongRow, INT iShift, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB);
    void FreePopups();
    void DropSparkle();
    void UpdateIdleSparkle();
    void UpdateAnimation();
    void UpdatePopups();
    bool AcceptsSwap(INT iSelected, INT iClicked);
    HRESULT ClickCell(INT iColumn, INT iRow);
    void ReleaseShift();
    void DrawGem(const SMatch3Cell& cell, vec3 vAt, FLOAT fScale, DWORD dwColor);
    void ShowTutorialPage(INT iPage, const INT* piArguments, INT iArgumentCount);
    SMatch3Cell& Cell(INT iColumn, INT iRow);
};

// The MATCH3 part of a level file as its writer takes it (tools and tests): it follows the level's base part.
struct SMatch3StageFile
{
    BYTE byAtlasColumns = 1;
    BYTE byAtlasRows = 1;
    BYTE byColumns = 3;
    BYTE byRows = 3;
    BYTE byKindCount = 1;
    BYTE byFirstKind = 0;
    BYTE byFlags = MATCH3_SWAP;
    DWORD dwSelectColor = 0xFFFFFFFF;
    std::string strTexture; // at most 259 characters are kept
    BYTE bShowArea = 0;
    BYTE bySparkleParticle = 0;
    FLOAT fIdleFrames = 150.0f;
    DWORD dwReserved1 = 0;
    INT iNextStage = -1;
    INT iNextLevel = -1;
    DWORD dwReserved2 = 0;
    DWORD dwPointsPerGem = 10;
    INT iGoal = 100;
    DWORD dwPage39Value = 0;
    FLOAT fPopupSeconds = 1.0f;
    SHORT nButtonSound = -1;
    SHORT nSolvedSound = -1;
    SHORT nMatchSound = -1;
    WORD wHintReward = 0;
};

struct SMatch3LevelFile
{
    DWORD dwFrameTexture = 0;
    DWORD dwAreaPart = 0;
    FLOAT fCounterX = 0.0f;
    FLOAT fCounterY = 0.0f;
    std::vector<SMatch3StageFile> stages; // one per stage of the base part, in stage order
};

// False when a write fails.
bool WriteMatch3Part(CStream* pStream, const SMatch3LevelFile& level);
