// CSlidingLevel: the SLIDING mini-game (blocks slide on a board until the key blocks reach their exit).
#pragma once

#include "game/levels/MiniGameLevel.h"

class C3DObject;
class C3DTexture;

constexpr DWORD SLIDING_TEXTURE_CHARS = 260;
constexpr DWORD SLIDING_BUTTON_COUNT = 6;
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

class CSlidingLevel : public CMiniGameLevel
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

    HRESULT BuildPieces();
    void ResetBoard(BYTE bReset);
    bool HitCell(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow);
    bool IsSolved();
    void OnSolved(BYTE bAward);
    void PlayMoveSound();
    void PlaySolvedSound();
    void GetDragRange(INT iColumn, INT iRow);
    bool BlockFits(INT iCell, INT iColumnShift, INT iRowShift);

    C3DObject* m_pPieces = nullptr;
    C3DObject* m_pBoard = nullptr;
    C3DTexture* m_pTexture = nullptr;
    DWORD m_dwFrameTexture = 0;
    DWORD m_dwAreaPart = 0;
    SSlidingCell* m_pCells = nullptr;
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
};
