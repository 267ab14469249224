// CSlidingLevel: the SLIDING mini-game (blocks slide on a board until the key blocks reach their exit).
#pragma once

#include <string>
#include <vector>

#include "game/levels/MiniGameCellLevel.h"

class C3DObject;
class C3DTexture;

constexpr DWORD SLIDING_TEXTURE_CHARS = 260;
constexpr DWORD SLIDING_BUTTON_COUNT = 6;
// Bytes of a cell in files and saves, and of a shape's offset entry.
constexpr DWORD SLIDING_CELL_BYTES = 12;
constexpr DWORD SLIDING_OFFSET_BYTES = 12;
// Cell flags of a layout.
constexpr WORD SLIDING_TARGET = 0x4000;
constexpr WORD SLIDING_KEY = 0x8000;
// Move flags of a shape.
constexpr BYTE SLIDING_MOVES_HORIZONTAL = 1;
constexpr BYTE SLIDING_MOVES_VERTICAL = 2;
// Exit directions.
constexpr DWORD SLIDING_EXIT_UP = 1;
constexpr DWORD SLIDING_EXIT_DOWN = 2;
constexpr DWORD SLIDING_EXIT_LEFT = 3;
constexpr DWORD SLIDING_EXIT_RIGHT = 4;

// 12 bytes in files and saves; cell index = column + row x board columns.
struct SSlidingCell
{
    SHORT nColumn;
    SHORT nRow;
    SHORT nPiece; // -1 empty
    WORD wShape;
    SHORT nBlock;
    WORD wFlags;
};

// One 12-byte offset entry of a shape: signed column and row offsets in the low 16 bits of the first two
// words; the third word is not used.
struct SSlidingOffset
{
    SHORT nColumn;
    SHORT nRow;
};

struct SSlidingShape
{
    WORD wCount;
    SSlidingOffset* pOffsets; // owned
    BYTE byMoveFlags;
};

struct SSlidingStage : SStageBase
{
    WORD wPictureColumns;
    WORD wPictureRows;
    WORD* pwPieceMask; // columns x rows; owned
    WORD wShapeCount;
    SSlidingShape* pShapes; // owned
    WORD wBoardColumns;
    WORD wBoardRows;
    SSlidingCell* pStartLayout; // owned
    DWORD dwExitDirection;
    SSlidingCell* pSolveLayout; // owned
    DWORD dwSolveExitDirection;
    char szTexture[SLIDING_TEXTURE_CHARS];
    INT iNextStage;
    INT iNextLevel;
    DWORD dwReserved;
    SHORT nMoveSound;
    SHORT nSolvedSound;
    WORD wHintReward;
};

class CSlidingLevel : public CMiniGameCellLevel<SSlidingCell>
{
public:
    CSlidingLevel(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CSlidingLevel() override;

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

    HRESULT BuildPieces();
    // bReset: the SOLVE and SKIP buttons start charging again.
    void ResetBoard(BYTE bReset);
    bool HitCell(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow);
    bool IsSolved();
    void OnSolved(BYTE bAward);
    void PlayMoveSound();
    void PlaySolvedSound();
    // The allowed drag offsets of the block of the cell at (column, row) into m_vDragMin and m_vDragMax.
    void GetDragRange(INT iColumn, INT iRow);
    // Whether every cell of the shape of cell iCell, moved by the shift, lies on the board and is empty or of the
    // same block.
    bool BlockFits(INT iCell, INT iColumnShift, INT iRowShift);

    // The SLIDING values of a level file (after the base part): the level-wide values and each stage's part.
    HRESULT ReadSlidingPart(CStream* pStream);
    // The SLIDING part of a progress record (after the base part).
    HRESULT WriteKindProgress(CStream* pStream) override;
    HRESULT ReadKindProgress(CStream* pStream) override;

    SSlidingStage* CurrentSlidingStage();
    // The layout the board starts from now: the SOLVE layout once SOLVE was used.
    const SSlidingCell* CurrentLayout();
    // Moves every cell of the block of cell iCell by (columns, rows); false (and nothing moved) when one of them
    // would leave the board or land on a piece of another block.
    bool MoveBlock(INT iCell, INT iColumns, INT iRows);

    C3DObject* m_pPieces = nullptr;
    C3DObject* m_pBoard = nullptr;
    C3DTexture* m_pTexture = nullptr;
    DWORD m_dwFrameTexture = 0;
    DWORD m_dwAreaPart = 0;
    FLOAT m_fCellWidth = 0.0f, m_fCellHeight = 0.0f;
    FLOAT m_fOriginX = 0.0f, m_fOriginY = 0.0f;
    BYTE m_bSolveUsed = 0;
    BYTE m_bSolved = 0;
    BYTE m_bLeaving = 0;
    INT m_iDragCellX = -1, m_iDragCellY = -1;
    vec2 m_vDragOffset = {0.0f, 0.0f};
    vec3 m_vLastPointer = {0.0f, 0.0f, 0.0f};
    vec2 m_vDragMin = {0.0f, 0.0f};
    vec2 m_vDragMax = {0.0f, 0.0f};
    BYTE m_abButtons[SLIDING_BUTTON_COUNT] = {};

private:
    bool CellsMatchStage();
    void FreeStageTables();
    // The block id of the held cell, or -1 when none is held.
    INT HeldBlock();
};

// A board layout or a progress board is sound when every cell holding a piece stands at its own place, names a
// shape of the stage and a cell of the picture.
bool IsSlidingLayoutValid(const SSlidingStage* pStage, const SSlidingCell* pCells);

// The SLIDING part of a level file as its writer takes it (tools and tests): it follows the level's base part.
struct SSlidingShapeFile
{
    std::vector<SSlidingOffset> offsets; // every cell of the block, seen from the cell that names the shape
    BYTE byMoveFlags = SLIDING_MOVES_HORIZONTAL;
};

struct SSlidingStageFile
{
    WORD wPictureColumns = 1;
    WORD wPictureRows = 1;
    std::vector<WORD> pieceMask; // one per picture cell; empty: every cell is a piece
    std::vector<SSlidingShapeFile> shapes;
    WORD wBoardColumns = 1;
    WORD wBoardRows = 1;
    // Board cells, index column + row x board columns; empty: an empty board.
    std::vector<SSlidingCell> startLayout;
    DWORD dwExitDirection = SLIDING_EXIT_RIGHT;
    std::vector<SSlidingCell> solveLayout;
    DWORD dwSolveExitDirection = SLIDING_EXIT_RIGHT;
    std::string strTexture; // at most 259 characters are kept
    INT iNextStage = -1;
    INT iNextLevel = -1;
    DWORD dwReserved = 0;
    SHORT nMoveSound = -1;
    SHORT nSolvedSound = -1;
    WORD wHintReward = 0;
};

struct SSlidingLevelFile
{
    DWORD dwFrameTexture = 0;
    DWORD dwAreaPart = 0;
    std::vector<SSlidingStageFile> stages; // one per stage of the base part, in stage order
};

// An empty board cell: no piece, shape or block, no flag (what an empty layout writes).
constexpr SSlidingCell SLIDING_EMPTY_CELL = {-1, -1, -1, 0xFFFF, -1, 0};
// False when a write fails, or a mask or layout is neither empty nor one entry per cell.
bool WriteSlidingPart(CStream* pStream, const SSlidingLevelFile& level);
