// CSlidingLevel: the SLIDING mini-game: blocks of picture cells slide along rows and columns until key cells
// cover every target, then leave the board; its level-file part, progress, drawing and tutorial pages.
#include "game/levels/SlidingLevel.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "frontend/Menus.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Hint.h"
#include "game/hud/Particules.h"
#include "game/levels/MiniGameBoard.h"
#include "game/levels/ObjectKinds.h"

namespace
{
// Opaque white, with alpha in the top byte. Render() builds its fading colours in the same layout.
constexpr DWORD kWhite = 0xFFFFFFFF;
// The key cells leave the board in 20 frames.
constexpr FLOAT kLeavingStep = 0.05f;
// The SOLVE burst: texture 1, the button particle's parts, curve 3, two seconds.
constexpr DWORD kBurstTexture = 1;
// Added to the game data's m_byButtonParticleIndex when the SOLVE burst is started.
constexpr DWORD kBurstFirstPart = 4;
constexpr DWORD kBurstCurve = 3;
constexpr FLOAT kBurstLife = 2.0f;
constexpr DWORD kTutorialKind = 6;
constexpr INT kTutorialFirstPage = 31;
constexpr INT kTutorialLastPage = 35;

// Filter handed to DrawSceneObjects() in Render(), so that the call picks the scene's mask
// objects.
bool IsBackgroundKind(DWORD dwKind)
{
    return dwKind == OBJECT_KIND_MASK;
}

// Reads six 16-bit values in the order WriteCell() writes them; level files and progress records
// share this form. The chain stops at the first failed read, so on false the cell may be partly
// filled and must not be used.
bool ReadCell(CStream* pStream, SSlidingCell* p)
{
    return ReadI16(pStream, &p->nColumn) && ReadI16(pStream, &p->nRow) && ReadI16(pStream, &p->nPiece) &&
           ReadU16(pStream, &p->wShape) && ReadI16(pStream, &p->nBlock) && ReadU16(pStream, &p->wFlags);
}

// Must keep the field order and widths of ReadCell(), or saved boards and level files stop
// loading.
bool WriteCell(CStream* pStream, const SSlidingCell& c)
{
    return WriteI16(pStream, c.nColumn) && WriteI16(pStream, c.nRow) && WriteI16(pStream, c.nPiece) &&
           WriteU16(pStream, c.wShape) && WriteI16(pStream, c.nBlock) && WriteU16(pStream, c.wFlags);
}

// An empty layout stands for a board of nothing but empty cells. Otherwise the layout must hold at
// least nCells entries; WriteSlidingPart() checks the size before it calls this.
bool WriteLayout(CStream* pStream, const std::vector<SSlidingCell>& layout, size_t nCells)
{
    for (size_t i = 0; i < nCells; ++i)
        if (!WriteCell(pStream, layout.empty() ? SLIDING_EMPTY_CELL : layout[i]))
            return false;
    return true;
}
} // namespace

// The base receives the size of SSlidingStage along with the tutorial kind and page range. The
// casts of GetStage() in this class rely on the stages being of that type.
CSlidingLevel::CSlidingLevel(SSharedInfos* pSharedInfos, WORD wIndex)
    : CMiniGameCellLevel(
          pSharedInfos, wIndex,
          {ELEMENT_TYPE_SLIDING, sizeof(SSlidingStage), kTutorialKind, kTutorialFirstPage, kTutorialLastPage})
{
}

// Runs before the base destructor, while the stage list can still be walked to reach the tables.
CSlidingLevel::~CSlidingLevel()
{
    FreeStageTables();
}

// Frees what each stage owns but not the stage itself. The pointers are nulled afterwards, so
// repeated calls from Release(), a new read and the destructor do no harm.
void CSlidingLevel::FreeStageTables()
{
    for (DWORD i = 0; i < m_dwStageCount; ++i)
        if (SSlidingStage* p = static_cast<SSlidingStage*>(GetStage(i)))
        {
            delete[] p->pwPieceMask;
            // The pointer is tested as well as the count, because a read can fail after
            // wShapeCount is set and before the array exists. The offset arrays go before the
            // shapes that hold their pointers.
            for (DWORD k = 0; p->pShapes && k < p->wShapeCount; ++k)
                delete[] p->pShapes[k].pOffsets;
            delete[] p->pShapes;
            delete[] p->pStartLayout;
            delete[] p->pSolveLayout;
            p->pwPieceMask = nullptr;
            p->pShapes = nullptr;
            p->pStartLayout = p->pSolveLayout = nullptr;
        }
}

SSlidingStage* CSlidingLevel::CurrentSlidingStage()
{
    return static_cast<SSlidingStage*>(GetStage(m_dwCurrentStage));
}

// The layout that the board restarts from and whose target flags IsSolved() reads. It depends on
// m_bSolveUsed, so that flag has to be set before the board is reset or tested. Null without a
// current stage.
const SSlidingCell* CSlidingLevel::CurrentLayout()
{
    const SSlidingStage* p = CurrentSlidingStage();
    if (!p)
        return nullptr;
    return m_bSolveUsed ? p->pSolveLayout : p->pStartLayout;
}

// Guard for code that indexes m_pCells with the current stage's dimensions: a 6 x 4 board needs 24
// cells. It fails when there is no stage or when the cells were built for another size.
bool CSlidingLevel::CellsMatchStage()
{
    const SSlidingStage* p = CurrentSlidingStage();
    return p && HasCells(DWORD(p->wBoardColumns) * p->wBoardRows);
}

// ---------------------------------------------------------------------------------------------------------------
// Engine objects, stages and the level file.

HRESULT CSlidingLevel::Init()
{
    // The base comes first, and its failure ends Init() before any engine object is created.
    if (CLevel::Init() < 0)
        return RESULT_FAILED;
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    if (!pEngine)
        return RESULT_FAILED;
    m_pPieces = pEngine->CreateObject(SCENE_MESH_CREATE_FLAGS, SCENE_MESH_RENDER_FLAGS);
    m_pBoard = pEngine->CreateObject(MINIGAME_QUAD_CREATE_FLAGS, MINIGAME_QUAD_RENDER_FLAGS);
    m_pTexture = pEngine->CreateTexture(MINIGAME_TEXTURE_FLAGS, MINIGAME_FILTER_FLAGS);
    // One missing object fails the whole call. Those already created stay in their members, where
    // Release() passes them to DestroyEngineObjects().
    return m_pPieces && m_pBoard && m_pTexture ? RESULT_OK : RESULT_FAILED;
}

// The stage tables are freed before the base's Release(), because FreeStageTables() has to reach
// them through the stages.
HRESULT CSlidingLevel::Release()
{
    DestroyEngineObjects(m_pSharedInfos, {&m_pPieces, &m_pBoard}, {&m_pTexture});
    FreeStageTables();
    FreeCells();
    return CLevel::Release();
}

HRESULT CSlidingLevel::ReadDefinition(CStream* pStream)
{
    // Done before the base reads the definition, while the stage count and GetStage() still
    // describe the stages that own these tables.
    FreeStageTables();
    if (CLevel::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    return ReadSlidingPart(pStream);
}

// Checks a row-major array of wBoardColumns x wBoardRows cells, from a level file or a progress
// record. The stage's picture size, shape count and board size must already be set. nBlock and
// wFlags are not checked.
bool IsSlidingLayoutValid(const SSlidingStage* p, const SSlidingCell* pCells)
{
    const INT iColumns = p->wBoardColumns, iRows = p->wBoardRows;
    const INT iPieces = INT(p->wPictureColumns) * INT(p->wPictureRows);
    for (INT r = 0; r < iRows; ++r)
        for (INT c = 0; c < iColumns; ++c)
        {
            // Column c of row r is at c + r * columns: on a 6-column board, index 13 is column 1
            // of row 2, and an occupied cell there must say so in nColumn and nRow.
            const SSlidingCell& cell = pCells[c + r * iColumns];
            // For an empty cell the other fields are ignored, so the -1 position and 0xFFFF shape
            // that MoveBlock() leaves behind pass when a board is loaded again.
            if (cell.nPiece == -1)
                continue;
            // nPiece later selects a part of m_pPieces and wShape an entry of pShapes, so both
            // must be in range. A 4 x 3 picture allows pieces 0 to 11.
            if (cell.nPiece < -1 || cell.nPiece >= iPieces || cell.nColumn != c || cell.nRow != r ||
                cell.wShape >= p->wShapeCount)
                return false;
        }
    return true;
}

// Reads the fields in the order WriteSlidingPart() writes them. Each failure returns at once and
// leaves the tables read so far attached to their stages, where FreeStageTables() finds them.
HRESULT CSlidingLevel::ReadSlidingPart(CStream* pStream)
{
    // Read again (a reused level): the stages' own tables go first.
    FreeStageTables();
    // Builds the error from the field and stage number and gives back FailRead()'s result, so each
    // check can return it directly.
    auto Fail = [&](DWORD dwStage, const char* pszField)
    { return FailRead("%s (stage %u)", pszField, unsigned(dwStage)); };
    if (!ReadU32(pStream, &m_dwFrameTexture) || !ReadU32(pStream, &m_dwAreaPart))
        return Fail(0, "frame and area parts");
    const CHiddenObjectsWorld* pWorld = GetWorld();
    for (DWORD i = 0; i < m_dwStageCount; ++i)
    {
        SSlidingStage* p = static_cast<SSlidingStage*>(GetStage(i));
        if (!ReadU16(pStream, &p->wPictureColumns) || !ReadU16(pStream, &p->wPictureRows))
            return Fail(i, "picture size");
        const DWORD dwPieces = DWORD(p->wPictureColumns) * p->wPictureRows;
        if (dwPieces == 0)
            return Fail(i, "picture of no cell");
        // Compared with the remaining data before allocating, so a damaged size cannot request a
        // huge block. The product is 64-bit because 65535 x 65535 cells fit a DWORD but twice that
        // number does not.
        if (StreamHasFewer(pStream, uint64_t(dwPieces) * 2))
            return Fail(i, "piece mask beyond the file");
        p->pwPieceMask = new (std::nothrow) WORD[dwPieces];
        if (!p->pwPieceMask || !ReadU16s(pStream, p->pwPieceMask, dwPieces))
            return Fail(i, "piece mask");
        if (!ReadU16(pStream, &p->wShapeCount))
            return Fail(i, "shape count");
        // A shape takes at least its count and its flags.
        if (StreamHasFewer(pStream, uint64_t(p->wShapeCount) * 3))
            return Fail(i, "shapes beyond the file");
        // The trailing parentheses zero the shapes. If reading stops halfway, the unread ones have
        // a null pOffsets that FreeStageTables() can delete.
        p->pShapes = new (std::nothrow) SSlidingShape[p->wShapeCount]();
        if (!p->pShapes)
            return Fail(i, "shapes");
        for (DWORD k = 0; k < p->wShapeCount; ++k)
        {
            SSlidingShape& shape = p->pShapes[k];
            if (!ReadU16(pStream, &shape.wCount))
                return Fail(i, "shape cell count");
            if (StreamHasFewer(pStream, uint64_t(shape.wCount) * SLIDING_OFFSET_BYTES))
                return Fail(i, "shape cells beyond the file");
            // A shape of no cell gets one unused entry, so pOffsets is non-null for each shape
            // that was read.
            shape.pOffsets = new (std::nothrow) SSlidingOffset[shape.wCount ? shape.wCount : 1];
            if (!shape.pOffsets)
                return Fail(i, "shape cells");
            for (DWORD e = 0; e < shape.wCount; ++e)
            {
                DWORD dwColumn = 0, dwRow = 0, dwUnused = 0;
                if (!ReadU32(pStream, &dwColumn) || !ReadU32(pStream, &dwRow) || !ReadU32(pStream, &dwUnused))
                    return Fail(i, "shape cell");
                // The file holds each offset in 32 bits and the low 16 are kept with their sign:
                // 0xFFFFFFFF becomes 0xFFFF and then -1. The third value is read just to move past
                // it.
                shape.pOffsets[e] = {SHORT(WORD(dwColumn)), SHORT(WORD(dwRow))};
            }
            if (!ReadU8(pStream, &shape.byMoveFlags))
                return Fail(i, "shape move flags");
        }
        if (!ReadU16(pStream, &p->wBoardColumns) || !ReadU16(pStream, &p->wBoardRows))
            return Fail(i, "board size");
        const DWORD dwCells = DWORD(p->wBoardColumns) * p->wBoardRows;
        if (dwCells == 0)
            return Fail(i, "board of no cell");
        // Both layouts have the same size and form, so one loop reads them into the two pointers.
        for (SSlidingCell** ppLayout : {&p->pStartLayout, &p->pSolveLayout})
        {
            const bool bStart = ppLayout == &p->pStartLayout;
            // The start board's exit direction lies between the two layouts in the file, so it is
            // read at the beginning of the second pass. The SOLVE board's direction follows the
            // loop.
            if (!bStart && !ReadU32(pStream, &p->dwExitDirection))
                return Fail(i, "exit direction");
            if (StreamHasFewer(pStream, uint64_t(dwCells) * SLIDING_CELL_BYTES))
                return Fail(i, "layout beyond the file");
            *ppLayout = new (std::nothrow) SSlidingCell[dwCells];
            if (!*ppLayout)
                return Fail(i, "layout");
            for (DWORD c = 0; c < dwCells; ++c)
                if (!ReadCell(pStream, &(*ppLayout)[c]))
                    return Fail(i, "layout cell");
            // Possible at this point because the picture size, shapes and board size come earlier
            // in the file. BlockFits() and Render() use the cells' indices on the strength of this
            // check.
            if (!IsSlidingLayoutValid(p, *ppLayout))
                return Fail(i, "layout cell away from its place, or of no shape or picture cell");
        }
        if (!ReadU32(pStream, &p->dwSolveExitDirection) || !ReadCharField(pStream, p->szTexture, SLIDING_TEXTURE_CHARS))
            return Fail(i, "SOLVE exit direction and texture");
        if (!ReadI32(pStream, &p->iNextStage) || !ReadI32(pStream, &p->iNextLevel))
            return Fail(i, "next stage and level");
        if (!IsNextStageValid(p->iNextStage, m_dwStageCount))
            return Fail(i, "next stage beyond the stages");
        if (!IsNextLevelValid(p->iNextLevel, pWorld))
            return Fail(i, "next level beyond the levels");
        if (!ReadU32(pStream, &p->dwReserved) || !ReadI16(pStream, &p->nMoveSound) ||
            !ReadI16(pStream, &p->nSolvedSound) || !ReadU16(pStream, &p->wHintReward))
            return Fail(i, "sounds and reward");
    }
    return RESULT_OK;
}

// Writes what ReadSlidingPart() reads; any change of order or width must be made in both. On false
// the stream may already hold part of the data.
bool WriteSlidingPart(CStream* pStream, const SSlidingLevelFile& level)
{
    if (!WriteU32(pStream, level.dwFrameTexture) || !WriteU32(pStream, level.dwAreaPart))
        return false;
    for (const SSlidingStageFile& s : level.stages)
    {
        const size_t nPieces = size_t(s.wPictureColumns) * s.wPictureRows;
        const size_t nCells = size_t(s.wBoardColumns) * s.wBoardRows;
        // Each table must be empty, meaning defaults, or match its dimensions exactly: a 6 x 4
        // board takes 0 or 24 layout cells. The shape count is limited to what its 16-bit field
        // can hold.
        if ((!s.pieceMask.empty() && s.pieceMask.size() != nPieces) ||
            (!s.startLayout.empty() && s.startLayout.size() != nCells) ||
            (!s.solveLayout.empty() && s.solveLayout.size() != nCells) || s.shapes.size() > 0xFFFF)
            return false;
        if (!WriteU16(pStream, s.wPictureColumns) || !WriteU16(pStream, s.wPictureRows))
            return false;
        // Without a mask, the value 1 is written for each picture cell.
        for (size_t i = 0; i < nPieces; ++i)
            if (!WriteU16(pStream, s.pieceMask.empty() ? 1 : s.pieceMask[i]))
                return false;
        if (!WriteU16(pStream, WORD(s.shapes.size())))
            return false;
        for (const SSlidingShapeFile& shape : s.shapes)
        {
            if (shape.offsets.size() > 0xFFFF || !WriteU16(pStream, WORD(shape.offsets.size())))
                return false;
            // Offsets are widened to 32 bits and followed by a zero, matching the three values the
            // reader takes per shape cell.
            for (const SSlidingOffset& o : shape.offsets)
                if (!WriteI32(pStream, o.nColumn) || !WriteI32(pStream, o.nRow) || !WriteU32(pStream, 0))
                    return false;
            if (!WriteU8(pStream, shape.byMoveFlags))
                return false;
        }
        // The order matters: start layout, its exit direction, SOLVE layout, its exit direction.
        // The reader has no markers to find them by.
        if (!WriteU16(pStream, s.wBoardColumns) || !WriteU16(pStream, s.wBoardRows) ||
            !WriteLayout(pStream, s.startLayout, nCells) || !WriteU32(pStream, s.dwExitDirection) ||
            !WriteLayout(pStream, s.solveLayout, nCells) || !WriteU32(pStream, s.dwSolveExitDirection) ||
            !WriteCharField(pStream, s.strTexture.c_str(), SLIDING_TEXTURE_CHARS) || !WriteI32(pStream, s.iNextStage) ||
            !WriteI32(pStream, s.iNextLevel) || !WriteU32(pStream, s.dwReserved) || !WriteI16(pStream, s.nMoveSound) ||
            !WriteI16(pStream, s.nSolvedSound) || !WriteU16(pStream, s.wHintReward))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Progress.

HRESULT CSlidingLevel::WriteKindProgress(CStream* pStream)
{
    // Always the current stage's board, as the reader expects it; a level never entered has its start layout.
    const SSlidingStage* pStage = CurrentSlidingStage();
    // No cell count is stored in the record; the reader derives it from its own current stage.
    // Without a stage no cells are written.
    const DWORD n = pStage ? DWORD(pStage->wBoardColumns) * pStage->wBoardRows : 0;
    // Falls back to the layout when the live cells are missing or belong to another board size,
    // and to empty cells when there is no layout either, so the record keeps its expected length.
    const SSlidingCell* pCells = CellsMatchStage() ? m_pCells : CurrentLayout();
    for (DWORD i = 0; i < n; ++i)
        if (!WriteCell(pStream, pCells ? pCells[i] : SLIDING_EMPTY_CELL))
            return RESULT_FAILED;
    // The solved flag goes as it is; a board still leaving is saved unsolved and restarts its last move's end.
    if (!WriteU8(pStream, m_bSolveUsed) || !WriteU8(pStream, m_bSolved) ||
        !pStream->Write(m_abButtons, 1, SLIDING_BUTTON_COUNT) || !WriteCharges(pStream, GetGameData()))
        return RESULT_FAILED;
    return RESULT_OK;
}

// The stage that was current when saving must already be current, since its board size tells how
// many cells to read. Members change only after the whole record has been read and checked.
HRESULT CSlidingLevel::ReadKindProgress(CStream* pStream)
{
    const SSlidingStage* pStage = CurrentSlidingStage();
    if (!pStage)
        return RESULT_FAILED;
    const DWORD n = DWORD(pStage->wBoardColumns) * pStage->wBoardRows;
    if (StreamHasFewer(pStream, uint64_t(n) * SLIDING_CELL_BYTES))
        return RESULT_FAILED;
    // Read into a copy: a damaged record leaves the level as it was.
    SSlidingCell* pCells = NewCells(n);
    if (!pCells)
        return RESULT_FAILED;
    bool bGood = true;
    // Stops at the first failed cell; the remaining reads are then skipped through bGood as well.
    for (DWORD i = 0; i < n && bGood; ++i)
        bGood = ReadCell(pStream, &pCells[i]);
    BYTE bSolveUsed = 0, bSolved = 0;
    BYTE abButtons[SLIDING_BUTTON_COUNT];
    FLOAT fSolve = 0.0f, fSkip = 0.0f;
    // The board is validated before the values behind it are read. These follow the order of
    // WriteKindProgress(): SOLVE used, solved, buttons, charges.
    bGood = bGood && IsSlidingLayoutValid(pStage, pCells) && ReadU8(pStream, &bSolveUsed) &&
            ReadU8(pStream, &bSolved) && pStream->Read(abButtons, 1, SLIDING_BUTTON_COUNT) &&
            ReadCharges(pStream, &fSolve, &fSkip);
    if (!bGood)
    {
        // Until TakeCells() the copy belongs to this function, so the failure path has to free it.
        std::free(pCells);
        return RESULT_FAILED;
    }
    // From here on nothing can fail. The cells and m_bSolveUsed must both be in place before
    // IsSolved() below, which compares the board with the layout that flag selects.
    TakeCells(pCells, n);
    m_bSolveUsed = bSolveUsed;
    m_bSolved = bSolved;
    std::memcpy(m_abButtons, abButtons, sizeof(m_abButtons));
    RestoreCharges(fSolve, fSkip);
    // A held cell is an index into the replaced board, so a drag in progress is dropped.
    m_iDragCellX = m_iDragCellY = -1;
    m_vDragOffset = m_vDragMin = m_vDragMax = {0.0f, 0.0f};
    m_vLastPointer = {0.0f, 0.0f, 0.0f};
    // A board saved while its key cells were leaving comes back solved but not yet marked so: the key cells leave
    // again and the stage ends; the reward was given when the last move solved it.
    if (!m_bSolved && IsSolved())
    {
        m_bLeaving = 1;
        // The leaving animation starts again from its first step, whatever point it had reached
        // when saved.
        m_fTransition = 0.0f;
    }
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// Files, stage entry and sounds.

HRESULT CSlidingLevel::LoadFiles()
{
    // BuildPieces() reads parts and textures of m_pSceneMesh, so it has to follow the base's
    // loading.
    if (CLevel::LoadFiles() < 0 || BuildPieces() < 0)
        return RESULT_FAILED;
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->LoadGamesButtonsTexture();
    return RESULT_OK;
}

// The level's own objects and the button texture are released even if the base reports an error;
// that error is still returned.
HRESULT CSlidingLevel::UnloadFiles()
{
    const HRESULT hr = CLevel::UnloadFiles();
    ReleaseEngineObjects({m_pPieces, m_pBoard}, {m_pTexture});
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->UnloadGamesButtonsTexture();
    return hr;
}

// Prepares the current stage's drawing: the board quad, the picture texture, the on-screen cell
// size and one quad per picture cell. It must run again when the stage changes, as EnterStage()
// does.
HRESULT CSlidingLevel::BuildPieces()
{
    const SSlidingStage* pStage = CurrentSlidingStage();
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    SBoardArea area;
    // A missing scene mesh counts as zero parts, so every frame index fails here and the mesh can
    // be used below without another test. GetBoardArea() fills in the area as the last condition.
    if (!pStage || !pWorld || !pData || !m_pPieces || !m_pBoard || !m_pTexture ||
        m_dwFrameTexture >= (m_pSceneMesh ? m_pSceneMesh->m_dwPartCount : 0) ||
        !GetBoardArea(m_pSceneMesh, m_dwAreaPart, &area))
        return RESULT_FAILED;
    C3DTexture* pFrameTexture = m_pSceneMesh->GetPartTexture(m_dwFrameTexture, 0);
    if (BuildBoardQuad(m_pBoard, area, pData->m_fBackgroundObjectWidth, pData->m_fBackgroundObjectHeight,
                       pFrameTexture) < 0)
        return RESULT_FAILED;
    // The same texture object serves each stage, so the previous picture is released before the
    // next is loaded.
    m_pTexture->Release();
    if (LoadNamedTexture(m_pSharedInfos, m_pTexture, pStage->szTexture) < 0)
        return RESULT_FAILED;
    const FLOAT z = pWorld->GetFitZoom(m_fBackgroundWidth, m_fBackgroundHeight, IsObjectListHidden() ? 1 : 0,
                                       IsHudHidden() ? 1 : 0);
    // The board area is scaled by the fit zoom and divided among the cells. With x from 100 to
    // 500, a zoom of 1.5 and 6 columns, a cell is 1.5 * 400 / 6 = 100 wide and the origin is at
    // 150.
    m_fCellWidth = z * (area.x1 - area.x0) / FLOAT(pStage->wBoardColumns);
    m_fCellHeight = z * (area.y1 - area.y0) / FLOAT(pStage->wBoardRows);
    m_fOriginX = z * area.x0;
    m_fOriginY = z * area.y0;
    // The pieces are cut by the picture's columns and rows but sized like board cells, so a piece
    // fills one cell even where picture and board dimensions differ.
    return BuildCellQuads(m_pPieces, pStage->wPictureColumns, pStage->wPictureRows, m_fCellWidth, m_fCellHeight,
                          area.uMin, area.vMin, area.uMax, area.vMax, pStage->pwPieceMask, m_pTexture);
}

void CSlidingLevel::PlayStageSounds()
{
    CLevel::PlayStageSounds();
    if (const SSlidingStage* p = CurrentSlidingStage())
    {
        // The count passed below must match this array.
        const SHORT anSounds[] = {p->nMoveSound, p->nSolvedSound};
        AddStageSounds(GetWorld(), anSounds, 2);
    }
}

// Runs all its steps even if the base fails, then reports the base's error first and the build's
// otherwise.
HRESULT CSlidingLevel::EnterStage(DWORD dwReason)
{
    const HRESULT hr = CLevel::EnterStage(dwReason);
    m_bStageCompleted = 0;
    // Cleared before ResetBoard(), which would otherwise copy the SOLVE layout of the new stage.
    m_bSolveUsed = 0;
    // The 1 makes SOLVE and SKIP charge from the beginning, unlike a restart within the stage.
    ResetBoard(1);
    const HRESULT hrBuild = BuildPieces();
    StartCharges();
    return hr < 0 ? hr : hrBuild;
}

// Also used as feedback for the RESTART, SOLVE and SKIP buttons, not just for released blocks.
void CSlidingLevel::PlayMoveSound()
{
    if (const SSlidingStage* p = CurrentSlidingStage())
        PlayButtonSound(WORD(p->nMoveSound));
}

void CSlidingLevel::PlaySolvedSound()
{
    if (const SSlidingStage* p = CurrentSlidingStage())
        PlayButtonSound(WORD(p->nSolvedSound));
}

// ---------------------------------------------------------------------------------------------------------------
// The board and its moves.

void CSlidingLevel::ResetBoard(BYTE bReset)
{
    // Puts the current layout back on the board and clears the end-of-stage state. This is where
    // m_bLeaving returns to 0, which lets pointer input through again.
    m_bSolved = 0;
    m_bLeaving = 0;
    m_iMode = LEVEL_MODE_NONE;
    m_abButtons[MINIGAME_BUTTON_RESTART] = 1;
    m_abButtons[MINIGAME_BUTTON_NEVER] = 0;
    // RESTART and SOLVE pass 0, so a restart neither loses a charged button nor brings back a
    // SOLVE that was used up.
    if (bReset)
    {
        m_abButtons[MINIGAME_BUTTON_SOLVE] = m_abButtons[MINIGAME_BUTTON_SKIP] = 0;
        m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = m_abButtons[MINIGAME_BUTTON_SKIP_CHARGING] = 1;
    }
    const SSlidingStage* p = CurrentSlidingStage();
    const SSlidingCell* pLayout = CurrentLayout();
    // Safe to do after fetching pLayout, which points into the stage's tables and not into
    // m_pCells. If there is no layout, the board stays without cells and CellsMatchStage() keeps
    // the handlers and Render() idle.
    FreeCells();
    if (!p || !pLayout)
        return;
    const DWORD n = DWORD(p->wBoardColumns) * p->wBoardRows;
    // The board works on a copy, as the layout must stay intact for the next restart and for
    // IsSolved().
    if (MakeCells(n))
        std::memcpy(m_pCells, pLayout, n * sizeof(SSlidingCell));
}

// Targets are read from the layout, not from the live board, because MoveBlock() carries a cell's
// flags along and overwrites those at its destination. If the layout marks index 7, m_pCells[7]
// must hold a key cell. Any key cell will do, and a layout without targets counts as solved.
bool CSlidingLevel::IsSolved()
{
    const SSlidingCell* pLayout = CurrentLayout();
    if (!pLayout || !CellsMatchStage())
        return false;
    for (DWORD i = 0; i < m_dwCellCount; ++i)
        if ((pLayout[i].wFlags & SLIDING_TARGET) && !(m_pCells[i].wFlags & SLIDING_KEY))
            return false;
    return true;
}

// Called when a move solves the board. With bAward 0, as after SOLVE, the sound still plays but no
// hints are added.
void CSlidingLevel::OnSolved(BYTE bAward)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SSlidingStage* p = CurrentSlidingStage();
    if (bAward && p && pWorld && pWorld->m_pHint)
        pWorld->m_pHint->AddHints(p->wHintReward);
    PlaySolvedSound();
}

// Builds the grid from the same values as Render(), so a hit refers to the cell as it is drawn.
bool CSlidingLevel::HitCell(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow)
{
    const SSlidingStage* p = CurrentSlidingStage();
    if (!p)
        return false;
    return MakeBoardGrid(GetGameData(), p->wBoardColumns, p->wBoardRows, m_fCellWidth, m_fCellHeight, m_fOriginX,
                         m_fOriginY)
        .Hit(fX, fY, piColumn, piRow);
}

// Tells whether the pressed cell's shape, shifted by whole cells, lands on free board cells. It
// tests just the final position; GetDragRange() covers the way there by trying each shift in turn.
bool CSlidingLevel::BlockFits(INT iCell, INT iColumnShift, INT iRowShift)
{
    const SSlidingStage* p = CurrentSlidingStage();
    if (!p || !CellsMatchStage() || iCell < 0 || DWORD(iCell) >= m_dwCellCount)
        return false;
    const SSlidingCell& cell = m_pCells[iCell];
    if (cell.wShape >= p->wShapeCount)
        return false;
    const INT iColumns = p->wBoardColumns, iRows = p->wBoardRows;
    const INT c0 = iCell % iColumns, r0 = iCell / iColumns;
    const SSlidingShape& shape = p->pShapes[cell.wShape];
    for (DWORD k = 0; k < shape.wCount; ++k)
    {
        // Offsets count from the pressed cell. On a 6-column board, cell 13 is column 1, row 2; a
        // shift of one column with offset (1, 0) tests column 3, row 2, which is index 15.
        const INT c = c0 + iColumnShift + shape.pOffsets[k].nColumn, r = r0 + iRowShift + shape.pOffsets[k].nRow;
        if (c < 0 || c >= iColumns || r < 0 || r >= iRows)
            return false;
        const SSlidingCell& target = m_pCells[c + r * iColumns];
        // Cells of the same block do not obstruct it, since they move along with it.
        if (target.nPiece != -1 && target.nBlock != cell.nBlock)
            return false;
    }
    return true;
}

// Sets how far the pressed block may slide, in screen units: the minimum is zero or negative, the
// maximum zero or positive. An axis left at 0, 0 cannot be dragged. The column and row must lie on
// the board.
void CSlidingLevel::GetDragRange(INT iColumn, INT iRow)
{
    const SSlidingStage* p = CurrentSlidingStage();
    m_vDragMin = m_vDragMax = {0.0f, 0.0f};
    if (!p || !CellsMatchStage())
        return;
    const INT iColumns = p->wBoardColumns, iRows = p->wBoardRows, iCell = iColumn + iRow * iColumns;
    const SSlidingCell& cell = m_pCells[iCell];
    if (cell.wShape >= p->wShapeCount)
        return;
    const BYTE byFlags = p->pShapes[cell.wShape].byMoveFlags;
    // Consecutive shifts that fit, from the pressed cell towards each edge.
    auto Reach = [&](INT dc, INT dr, INT iLimit)
    {
        INT n = 0;
        // Stops at the first shift that does not fit, so a block cannot jump over an obstacle to a
        // free place behind it.
        while (n < iLimit && BlockFits(iCell, dc * (n + 1), dr * (n + 1)))
            ++n;
        return n;
    };
    if (byFlags & SLIDING_MOVES_HORIZONTAL)
    {
        m_vDragMin.x = -FLOAT(Reach(-1, 0, iColumn)) * m_fCellWidth;
        // With column 1 of 6 pressed, at most 4 shifts to the right are tried. If 2 of them fit
        // and a cell is 100 wide, the maximum is 200.
        m_vDragMax.x = FLOAT(Reach(1, 0, iColumns - 1 - iColumn)) * m_fCellWidth;
    }
    if (byFlags & SLIDING_MOVES_VERTICAL)
    {
        m_vDragMin.y = -FLOAT(Reach(0, -1, iRow)) * m_fCellHeight;
        m_vDragMax.y = FLOAT(Reach(0, 1, iRows - 1 - iRow)) * m_fCellHeight;
    }
}

// Moves all cells of the block or none: every landing place is checked before the board changes. A
// shift of zero succeeds and leaves the board as it was.
bool CSlidingLevel::MoveBlock(INT iCell, INT iColumns, INT iRows)
{
    const SSlidingStage* p = CurrentSlidingStage();
    if (!p || !CellsMatchStage() || iCell < 0 || DWORD(iCell) >= m_dwCellCount || m_pCells[iCell].nPiece == -1)
        return false;
    const INT iBoardColumns = p->wBoardColumns, iBoardRows = p->wBoardRows;
    const SHORT nBlock = m_pCells[iCell].nBlock;
    // The tests and the copying below use this snapshot, since a block sliding by one cell writes
    // over its own old places.
    const std::vector<SSlidingCell> before(m_pCells, m_pCells + m_dwCellCount);
    // Membership goes by block number alone, wherever on the board the cells are.
    auto InBlock = [&](const SSlidingCell& c) { return c.nPiece != -1 && c.nBlock == nBlock; };
    // The block's cells, column by column and each column from the top.
    std::vector<INT> block;
    for (INT c = 0; c < iBoardColumns; ++c)
        for (INT r = 0; r < iBoardRows; ++r)
            if (InBlock(before[size_t(c + r * iBoardColumns)]))
                block.push_back(c + r * iBoardColumns);
    // The block's own cells need not match its shape in data: every cell must land on the board, on an empty cell
    // or on one of the block.
    for (INT i : block)
    {
        const INT c = i % iBoardColumns + iColumns, r = i / iBoardColumns + iRows;
        if (c < 0 || c >= iBoardColumns || r < 0 || r >= iBoardRows)
            return false;
        if (before[size_t(c + r * iBoardColumns)].nPiece != -1 && !InBlock(before[size_t(c + r * iBoardColumns)]))
            return false;
    }
    // All old places are emptied before any cell is written. For a block on columns 1 and 2 moving
    // right by one, mixing the two steps would wipe the cell just placed on column 2.
    for (INT i : block)
    {
        // An emptied cell loses its key flag: only a key cell standing there covers a target.
        SSlidingCell& emptied = m_pCells[i];
        emptied.nColumn = emptied.nRow = emptied.nPiece = emptied.nBlock = -1;
        emptied.wShape = 0xFFFF;
        emptied.wFlags &= WORD(~SLIDING_KEY);
    }
    for (INT i : block)
    {
        SSlidingCell moved = before[size_t(i)];
        // The stored position must follow the cell, or IsSlidingLayoutValid() would reject the
        // board when it is loaded from a save.
        moved.nColumn = SHORT(moved.nColumn + iColumns);
        moved.nRow = SHORT(moved.nRow + iRows);
        // On a 6-column board, cell 13 moved one column right goes to (1 + 1) + 2 * 6 = 14. The
        // whole cell is copied, so its key flag arrives with it.
        m_pCells[(i % iBoardColumns + iColumns) + (i / iBoardColumns + iRows) * iBoardColumns] = moved;
    }
    return true;
}

// Gives the block number for drawing the drag, or -1 when nothing is held. Until a drag has
// settled on an axis, both held cells may be set; they are then the same cell.
INT CSlidingLevel::HeldBlock()
{
    const INT iHeld = m_iDragCellX != -1 ? m_iDragCellX : m_iDragCellY;
    if (iHeld < 0 || DWORD(iHeld) >= m_dwCellCount)
        return -1;
    return m_pCells[iHeld].nBlock;
}

// ---------------------------------------------------------------------------------------------------------------
// Frames, clicks and drags.

INT CSlidingLevel::Update()
{
    UpdateCharges(m_abButtons);
    return 0;
}

INT CSlidingLevel::UpdateTransition()
{
    const SSlidingStage* p = CurrentSlidingStage();
    if (!p)
        return 0;
    // While the stage's end is held back, this is where the leaving animation advances. Once it is
    // no longer held, the call below takes the level onwards.
    if (IsStageEndHeld(m_bSolved))
    {
        if (m_bLeaving)
        {
            // Scaled by the time factor so the speed does not depend on the frame rate: at a
            // factor of 1, ten calls bring the transition to about 0.5.
            m_fTransition += FLOAT(m_pSharedInfos->m_dTimeFactor) * kLeavingStep;
            if (m_fTransition > 1.0f)
            {
                // Marked solved only after the key cells have left. m_bLeaving remains set until
                // ResetBoard(), so blocks and buttons stay blocked meanwhile.
                m_bSolved = 1;
                m_fTransition = 0.0f;
            }
        }
        return 0;
    }
    EndSolvedStage(m_bSolved, p->iNextStage, p->iNextLevel);
    return 0;
}

// Starts a possible drag: finds the pressed cell, works out its range and remembers it for each
// axis on which it can move. Returns RESULT_FAILED even when a block is taken.
HRESULT CSlidingLevel::OnPointerDown(FLOAT fX, FLOAT fY)
{
    if (m_iMode == MINIGAME_MODE_ARROWS || m_bLeaving || !CellsMatchStage())
        return RESULT_FAILED;
    m_iDragCellX = m_iDragCellY = -1;
    m_vDragMin = m_vDragMax = {0.0f, 0.0f};
    INT c = 0, r = 0;
    if (HitCell(fX, fY, &c, &r))
    {
        const INT iCell = c + r * CurrentSlidingStage()->wBoardColumns;
        if (m_pCells[iCell].nPiece != -1)
        {
            GetDragRange(c, r);
            // A block with no room on either axis is not held at all, so releasing it makes no
            // sound. One that can move both ways is held on both until the first drag chooses.
            if (m_vDragMin.x != 0.0f || m_vDragMax.x != 0.0f)
                m_iDragCellX = iCell;
            if (m_vDragMin.y != 0.0f || m_vDragMax.y != 0.0f)
                m_iDragCellY = iCell;
        }
    }
    m_vDragOffset = {0.0f, 0.0f};
    m_vLastPointer = {fX, fY, 0.0f};
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::OnPointerDrag(FLOAT fX, FLOAT fY, FLOAT)
{
    const SSlidingStage* p = CurrentSlidingStage();
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_bLeaving || !CellsMatchStage())
        return RESULT_FAILED;
    // The pointer is clamped to the board before the difference is taken, so movement outside it
    // does not build up in the offset.
    MakeBoardGrid(GetGameData(), p->wBoardColumns, p->wBoardRows, m_fCellWidth, m_fCellHeight, m_fOriginX, m_fOriginY)
        .Clamp(&fX, &fY);
    const FLOAT dx = fX - m_vLastPointer.x, dy = fY - m_vLastPointer.y;
    // Updated even when nothing is held or the movement is ignored, so each call sees just the
    // step since the previous one.
    m_vLastPointer = {fX, fY, 0.0f};
    const INT iHeld = m_iDragCellX != -1 ? m_iDragCellX : m_iDragCellY;
    if (iHeld == -1)
        return RESULT_FAILED;
    const WORD wShape = m_pCells[iHeld].wShape;
    const BYTE byFlags = wShape < p->wShapeCount ? p->pShapes[wShape].byMoveFlags : 0;
    const bool bHorizontal = m_vDragMin.x != 0.0f || m_vDragMax.x != 0.0f;
    const bool bVertical = m_vDragMin.y != 0.0f || m_vDragMax.y != 0.0f;
    // The first accepted movement fixes the axis by clearing the other held cell, which keeps a
    // block from moving diagonally. Horizontal needs a larger |dx| than |dy|; otherwise vertical
    // is tried, if the block can go that way.
    if (bHorizontal && (byFlags & SLIDING_MOVES_HORIZONTAL) && std::fabs(dy) < std::fabs(dx) && m_iDragCellX != -1)
    {
        m_iDragCellY = -1;
        // Limited to the range found at the press: with a maximum of 200, an offset of 180 and a
        // step of 50 gives 200, not 230.
        m_vDragOffset.x = std::fmin(std::fmax(m_vDragOffset.x + dx, m_vDragMin.x), m_vDragMax.x);
    }
    else if (bVertical && (byFlags & SLIDING_MOVES_VERTICAL) && m_iDragCellY != -1)
    {
        m_iDragCellX = -1;
        m_vDragOffset.y = std::fmin(std::fmax(m_vDragOffset.y + dy, m_vDragMin.y), m_vDragMax.y);
    }
    return RESULT_FAILED;
}

// Ends the drag. Until now just the drawing offset has changed; the board's cells change here,
// through MoveBlock().
HRESULT CSlidingLevel::OnPointerUp(FLOAT, FLOAT)
{
    if (m_iMode == MINIGAME_MODE_ARROWS || m_bLeaving || !CellsMatchStage())
        return RESULT_FAILED;
    const INT iHeld = m_iDragCellX != -1 ? m_iDragCellX : m_iDragCellY;
    bool bMoved = false;
    INT iColumns = 0, iRows = 0;
    // The offset in screen units is turned into whole columns and rows before the block is moved.
    if (iHeld != -1 &&
        ReleasedCells(m_vDragOffset.x, m_vDragOffset.y, m_fCellWidth, m_fCellHeight, true, true, &iColumns, &iRows))
        bMoved = MoveBlock(iHeld, iColumns, iRows);
    // Plays for any held block, including one that ends up where it started.
    if (iHeld != -1)
        PlayMoveSound();
    if (bMoved)
    {
        // The solution is tested only after a real move. Setting m_bLeaving hands over to
        // UpdateTransition(), which ends the stage when the animation is done.
        m_bLeaving = IsSolved() ? 1 : 0;
        if (m_bLeaving)
            OnSolved(m_bSolveUsed ? 0 : 1);
    }
    // Clearing both held cells also makes HeldBlock() return -1, so Render() draws the block at
    // its grid place again.
    m_iDragCellX = m_iDragCellY = -1;
    m_vDragOffset = m_vDragMin = m_vDragMax = {0.0f, 0.0f};
    m_vLastPointer = {0.0f, 0.0f, 0.0f};
    return RESULT_FAILED;
}

HRESULT CSlidingLevel::OnClick(FLOAT fX, FLOAT fY)
{
    // Stars and arrows come first and stay usable while the key cells leave. The game buttons
    // below are blocked then.
    if (ClickStar(fX, fY) >= 0 || ClickArrow(fX, fY) >= 0)
        return RESULT_OK;
    if (m_iMode == MINIGAME_MODE_ARROWS || m_bLeaving)
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    switch (pWorld && pWorld->m_pMenus ? pWorld->m_pMenus->PickScreenButton() : SCREEN_BUTTON_NONE)
    {
    // Keeps m_bSolveUsed, so a restart after SOLVE returns to the SOLVE layout and not to the
    // start layout.
    case MINIGAME_BUTTON_RESTART:
        ResetBoard(0);
        PlayMoveSound();
        break;
    case MINIGAME_BUTTON_SOLVE:
        // SOLVE is gone for this stage: the board restarts from the SOLVE layout.
        m_bSolveUsed = 1;
        // Both the button and its charging state are cleared, and ResetBoard(0) below does not set
        // them again.
        m_abButtons[MINIGAME_BUTTON_SOLVE] = m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = 0;
        if (pWorld->m_pParticules && pData)
        {
            const vec3 vAt = {MINIGAME_CHARGE_BURST_X * m_pSharedInfos->m_wVirtualWidth,
                              MINIGAME_SOLVE_BURST_Y * m_pSharedInfos->m_wVirtualHeight, 0.0f};
            pWorld->m_pParticules->ExplodeAround(&vAt, kBurstTexture, pData->m_byButtonParticleIndex + kBurstFirstPart,
                                                 kBurstCurve, kBurstLife, kWhite, nullptr);
        }
        // Must follow the setting of m_bSolveUsed, which makes it copy the SOLVE layout.
        ResetBoard(0);
        PlayMoveSound();
        break;
    case MINIGAME_BUTTON_SKIP:
        // Marks the stage solved at once: no leaving animation, and OnSolved() is not called, so
        // there is no hint reward.
        m_bSolved = 1;
        PlayMoveSound();
        break;
    default:
        break;
    }
    return RESULT_FAILED;
}

bool CSlidingLevel::CanZoom()
{
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing.

void CSlidingLevel::Render()
{
    const SSlidingStage* p = CurrentSlidingStage();
    SGameData* pData = GetGameData();
    // m_pPieces must have one part per picture cell of this stage, since nPiece is used as a part
    // index. Nothing is drawn while pieces or cells belong to another size.
    if (!p || !pData || !m_pSceneMesh || !CellsMatchStage() || !m_pPieces ||
        m_pPieces->m_dwPartCount != DWORD(p->wPictureColumns) * p->wPictureRows)
        return;
    m_pSceneMesh->SetColor(kWhite);
    m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
    // Drawn before the pieces, so that the blocks appear over the scene's mask objects.
    DrawSceneObjects(m_pSceneMesh, m_pObjects, m_dwObjectCount, IsBackgroundKind);

    const INT iColumns = p->wBoardColumns, iRows = p->wBoardRows;
    const SBoardGrid grid = MakeBoardGrid(pData, iColumns, iRows, m_fCellWidth, m_fCellHeight, m_fOriginX, m_fOriginY);
    const INT iHeldBlock = HeldBlock();
    // Each of the two layouts has its own exit direction, so the choice follows the same flag as
    // CurrentLayout().
    const DWORD dwExit = m_bSolveUsed ? p->dwSolveExitDirection : p->dwExitDirection;
    // The key cells travel one cell width in total, for vertical exits too: at t = 0.5 and a width
    // of 100 they are 50 away. An unknown direction leaves them in place while they fade.
    const FLOAT t = m_fTransition, fAway = t * m_fCellWidth;
    const vec2 vExit = dwExit == SLIDING_EXIT_UP      ? vec2{0.0f, -fAway}
                       : dwExit == SLIDING_EXIT_DOWN  ? vec2{0.0f, fAway}
                       : dwExit == SLIDING_EXIT_LEFT  ? vec2{-fAway, 0.0f}
                       : dwExit == SLIDING_EXIT_RIGHT ? vec2{fAway, 0.0f}
                                                      : vec2{0.0f, 0.0f};
    m_pPieces->SetTexture(m_pTexture, 0);
    for (INT c = 0; c < iColumns; ++c)
        for (INT r = 0; r < iRows; ++r)
        {
            const SSlidingCell& cell = m_pCells[c + r * iColumns];
            const bool bKey = cell.wFlags & SLIDING_KEY;
            // After leaving, the key cells are still in m_pCells, so they have to be skipped here
            // or they would reappear at full opacity.
            if (cell.nPiece == -1 || (m_bSolved && bKey))
                continue;
            vec3 vAt = grid.Centre(c, r);
            // The whole block follows the pointer, not just the pressed cell. One of the two
            // offsets is zero, as a drag is fixed to one axis.
            if (iHeldBlock != -1 && cell.nBlock == iHeldBlock)
            {
                vAt.x += m_vDragOffset.x;
                vAt.y += m_vDragOffset.y;
            }
            DWORD dwColor = kWhite;
            if (m_bLeaving && bKey)
            {
                vAt.x += vExit.x;
                vAt.y += vExit.y;
                // The alpha falls as t rises: at t = 0.5 it is 127, giving 0x7FFFFFFF. The clamp
                // keeps the value within one byte.
                dwColor = (DWORD(std::fmin(std::fmax(1.0f - t, 0.0f), 1.0f) * 255.0f) << 24) | 0x00FFFFFF;
            }
            m_pPieces->SetColor(dwColor);
            m_pPieces->SetIdentity();
            m_pPieces->SetTranslation(&vAt);
            m_pPieces->DrawPart(DWORD(cell.nPiece));
        }
    // Drawn last, so the buttons or overlay lie on top of the blocks.
    RenderButtonsOrOverlay(m_abButtons, SLIDING_BUTTON_COUNT);
}

// ---------------------------------------------------------------------------------------------------------------
// Tutorial pages 31 to 35.

bool CSlidingLevel::IsTutorialPageSkipped(INT iPage)
{
    // Page 32 lies within the range given to the constructor but has no case of its own in the two
    // methods below.
    return iPage == 32;
}

void CSlidingLevel::ShowTutorialText()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pData || !pWorld)
        return;
    const SSlidingStage* p = CurrentSlidingStage();
    const INT iPage = pData->m_iTutorialPage;
    // Page 31 shows the stage's hint reward, or 0 without a stage. Pages 34 and 35 share one
    // method, told apart by the flag that is true for 34; the rest show plain text.
    if (iPage == 31)
        ShowRewardPage(iPage, p ? p->wHintReward : 0);
    else if (iPage == 34 || iPage == 35)
        ShowChargePage(iPage, iPage == 34);
    else
        ShowTutorialPlain(iPage);
}

// Draws what goes with the page whose text ShowTutorialText() sets, so the page numbers in both
// must stay in step.
void CSlidingLevel::RenderTutorial()
{
    SGameData* pData = GetGameData();
    if (!pData)
        return;
    if (m_pSceneMesh)
    {
        m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
        m_pSceneMesh->SetColor(kWhite);
    }
    const SSlidingStage* p = CurrentSlidingStage();
    const INT iPage = pData->m_iTutorialPage;
    // Page 31 is marked only when the stage gives a reward. Pages 33, 34 and 35 pass 14, 15 and 16
    // to the button page; any other page draws nothing here.
    if (iPage == 31)
        RenderMarkedTutorialText(p && p->wHintReward != 0);
    else if (iPage >= 33 && iPage <= 35)
        RenderTutorialButtonPage(DWORD(14 + iPage - 33));
}
