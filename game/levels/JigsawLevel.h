// CJigsawLevel: the JIGSAW mini-game (slide, swap, rotate and flip tools over a grid of pieces).
#pragma once

#include <string>
#include <vector>

#include "game/levels/MiniGameCellLevel.h"

class C3DObject;
class C3DTexture;
struct SBoardGrid;

constexpr DWORD JIGSAW_TEXTURE_CHARS = 260;
constexpr DWORD JIGSAW_BUTTON_COUNT = 14;
// Bytes of one cell in a progress record.
constexpr DWORD JIGSAW_CELL_BYTES = 6;

// Tool buttons: the even id shows the active tool, the odd one the inactive tool (a click makes it active).
constexpr DWORD JIGSAW_BUTTON_SLIDE = 6;
constexpr DWORD JIGSAW_BUTTON_SWAP = 8;
constexpr DWORD JIGSAW_BUTTON_ROTATE = 10;
constexpr DWORD JIGSAW_BUTTON_FLIP = 12;

// wFlags bits of a stage.
constexpr WORD JIGSAW_SLIDE = 0x01;
constexpr WORD JIGSAW_HORIZONTAL = 0x02;
constexpr WORD JIGSAW_VERTICAL = 0x04;
constexpr WORD JIGSAW_SHIFT_LINES = 0x08;
constexpr WORD JIGSAW_SWAP = 0x10;
constexpr WORD JIGSAW_ROTATE = 0x20;
constexpr WORD JIGSAW_FLIP = 0x40;

// Piece animations.
constexpr INT JIGSAW_ANIM_NONE = 0;
constexpr INT JIGSAW_ANIM_SLIDE = 1;
constexpr INT JIGSAW_ANIM_SWAP = 2;
constexpr INT JIGSAW_ANIM_TURN = 3;

// Drag directions of a cell.
constexpr BYTE DRAG_UP = 1;
constexpr BYTE DRAG_DOWN = 2;
constexpr BYTE DRAG_LEFT = 4;
constexpr BYTE DRAG_RIGHT = 8;

// 6 bytes in saves; cell index = column + row x columns, row 0 at the top.
struct SJigsawCell
{
    WORD wPiece;
    BYTE bFlipped;
    BYTE byTurns;
    BYTE byDragDirections;
    BYTE byUnused;
};

struct SJigsawStage : SStageBase
{
    BYTE byColumns;
    BYTE byRows;
    BYTE* pbyColumnMask; // byColumns bytes; owned
    BYTE* pbyRowMask;    // byRows bytes; owned
    SHORT nHolePiece;    // -1 none
    WORD wFlags;
    DWORD dwSelectColor;
    BYTE byShuffleMoves;
    char szFrontTexture[JIGSAW_TEXTURE_CHARS];
    char szBackTexture[JIGSAW_TEXTURE_CHARS];
    BYTE bShowArea;
    INT iNextStage;
    INT iNextLevel; // the level count: the game is complete
    DWORD dwReserved;
    SHORT nMoveSound;
    SHORT nSolvedSound;
    WORD wHintReward;
};

class CJigsawLevel : public CMiniGameCellLevel<SJigsawCell>
{
public:
    CJigsawLevel(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CJigsawLevel() override;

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
    HRESULT WriteKindProgress(CStream* pStream) override;
    HRESULT ReadKindProgress(CStream* pStream) override;
    HRESULT ReadDefinition(CStream* pStream) override;
    void PlayStageSounds() override;
    HRESULT EnterStage(DWORD dwReason) override;
    INT UpdateTransition() override;
    bool IsTutorialPageSkipped(INT iPage) override;
    void ShowTutorialText() override;
    void RenderTutorial() override;
    void RenderSolution() override;
    bool CanZoom() override;

    HRESULT BuildPieces();
    // bReset: the SOLVE and SKIP buttons start charging again.
    void Shuffle(BYTE bReset);
    // The cell under (x, y): false outside the grid.
    bool HitCell(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow);
    bool IsSolved();
    void OnSolved(BYTE bAward);
    void PlayMoveSound();
    void PlaySolvedSound();
    void FlipPiece(INT iCell);
    void RotatePiece(INT iCell);
    void SwapPieces(INT iCell, INT iOtherCell);
    // Moves cell iCell (at iColumn, iRow) into the empty cell beside it; false when none is beside it.
    bool SlideIntoHole(INT iColumn, INT iRow, INT iCell);
    // DRAG_* bits of the directions in which the cell has the empty cell beside it.
    BYTE GetHoleNeighbours(INT iColumn, INT iRow);

    SJigsawStage* CurrentJigsawStage();
    // The first cell showing the empty piece (columns from the left, rows from the top), or -1.
    INT FindHoleCell();
    // The screen button of the active tool (JIGSAW_BUTTON_*), or 0 when no tool is active.
    DWORD GetActiveTool();
    // Every piece home, face up and unturned (SKIP and the world's skip action); m_bSolved follows.
    void PutPiecesHome();

    INT m_iAnimation = JIGSAW_ANIM_NONE;
    INT m_iAnimCell = -1;
    INT m_iAnimOtherCell = -1;
    C3DObject* m_pPieces = nullptr;
    C3DObject* m_pFrame = nullptr;
    C3DObject* m_pBoard = nullptr;
    DWORD m_dwFrameTexture = 0;
    DWORD m_dwAreaPart = 0;
    C3DTexture* m_pFrontTexture = nullptr;
    C3DTexture* m_pBackTexture = nullptr;
    FLOAT m_fCellWidth = 0.0f, m_fCellHeight = 0.0f;
    FLOAT m_fOriginX = 0.0f, m_fOriginY = 0.0f;
    BYTE m_bSolved = 0;
    SHORT m_nSelectedCell = -1;
    INT m_iDragColumn = -1, m_iDragRow = -1;
    vec3 m_vDragOffset = {0.0f, 0.0f, 0.0f};
    vec3 m_vLastPointer = {0.0f, 0.0f, 0.0f};
    BYTE m_abButtons[JIGSAW_BUTTON_COUNT] = {};

private:
    // One random move of the shuffle; false when the stage allows none.
    bool ShuffleMove(SJigsawStage* pStage);
    void ShiftColumn(INT iColumn, INT iShift);
    void ShiftRow(INT iRow, INT iShift);
    void MarkDragLines(INT iColumn, INT iRow);
    bool ReleaseShift();
    bool ReleaseSlide(SJigsawStage* pStage);
    // The stage's cells on the screen: from the grid's origin, moved by the scene's translation.
    SBoardGrid Grid();
    // The cells' screen centre (no drag offsets) with the scene's translation.
    vec3 CellCentre(INT iColumn, INT iRow);
    void DrawPiece(const SJigsawCell& cell, INT iCell, vec3 vAt, FLOAT fExtraTurn, bool bWhite);
    void CheckSolvedAfterMove();
    void FreeStageMasks();
    bool CellsMatchMesh();

    // The stage the pieces were last built for (-1 none).
    INT m_iBuiltStage = -1;
};

// The JIGSAW part of a level file as its writer takes it (tools and tests): it follows the level's base part.
// An empty mask stands for every column (or row) in the solution picture.
struct SJigsawStageFile
{
    BYTE byColumns = 1;
    BYTE byRows = 1;
    std::vector<BYTE> columnMask;
    std::vector<BYTE> rowMask;
    SHORT nHolePiece = -1;
    WORD wFlags = 0;
    DWORD dwSelectColor = 0xFFFFFFFF;
    BYTE byShuffleMoves = 0;
    std::string strFrontTexture; // at most 259 characters are kept
    std::string strBackTexture;
    BYTE bShowArea = 0;
    INT iNextStage = -1;
    INT iNextLevel = -1;
    DWORD dwReserved = 0;
    SHORT nMoveSound = -1;
    SHORT nSolvedSound = -1;
    WORD wHintReward = 0;
};

struct SJigsawLevelFile
{
    DWORD dwFrameTexture = 0;
    DWORD dwAreaPart = 0;
    std::vector<SJigsawStageFile> stages; // one per stage of the base part, in stage order
};

// False when a write fails or a mask is neither empty nor one byte per column (row).
bool WriteJigsawPart(CStream* pStream, const SJigsawLevelFile& level);
