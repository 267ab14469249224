// CJigsawLevel: the JIGSAW mini-game: a picture cut into a grid, shuffled by legal moves and put back with the
// slide, swap, rotate and flip tools; its level-file part, progress and drawing.
#include "game/levels/JigsawLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "frontend/Menus.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/ScreenState.h"
#include "game/hud/Hint.h"
#include "game/levels/MiniGameBoard.h"
#include "game/levels/ObjectKinds.h"

namespace
{
constexpr FLOAT kHalfPi = 1.57079632679489661923f;
constexpr DWORD kWhite = 0xFFFFFFFF;
// Progress for one unit of the time factor. At a factor of 1 a move is over at the seventh update,
// when 7 * 0.15 = 1.05 passes 1.
constexpr FLOAT kAnimationStep = 0.15f;
// A rejected draw is drawn again at most this often before the first possible choice is taken, and a shuffle
// that keeps ending solved is repeated at most this often (data can make both loops endless).
constexpr int kMaxDraws = 64;
constexpr int kMaxShuffleRounds = 32;
constexpr INT kTutorialFirstPage = 14;
constexpr INT kTutorialLastPage = 23;
constexpr DWORD kTutorialKind = 4;

// The tools with their flags and active buttons, in the order in which a new shuffle picks the active one.
struct STool
{
    WORD wFlag;
    // The index in m_abButtons that is set while the tool is active. The next index stands for the
    // same tool on offer but not active; both are 0 when the stage lacks the tool.
    DWORD dwButton;
};
constexpr STool kTools[] = {{JIGSAW_SWAP, JIGSAW_BUTTON_SWAP},
                            {JIGSAW_SLIDE, JIGSAW_BUTTON_SLIDE},
                            {JIGSAW_ROTATE, JIGSAW_BUTTON_ROTATE},
                            {JIGSAW_FLIP, JIGSAW_BUTTON_FLIP}};

// A draw of 0 to 3.
DWORD DrawQuarter(SSharedInfos* pInfos)
{
    // The top two bits of the draw.
    return GetRandom(pInfos) >> 30;
}

// A draw below m (a cell or line count, from 1 to 65,025).
DWORD DrawCellBelow(SSharedInfos* pInfos, DWORD m)
{
    return DWORD(DrawBelow(pInfos, INT(m)));
}

// The empty piece takes part in shuffling and click slides only when the stage also has the slide
// tool.
bool HasSlideHole(const SJigsawStage* p)
{
    return p->nHolePiece != -1 && (p->wFlags & JIGSAW_SLIDE);
}

} // namespace

// The stage size handed to the base is that of SJigsawStage, which the casts of GetStage and
// CurrentStage in this class rely on.
CJigsawLevel::CJigsawLevel(SSharedInfos* pSharedInfos, WORD wIndex)
    : CMiniGameCellLevel(
          pSharedInfos, wIndex,
          {ELEMENT_TYPE_JIGSAW, sizeof(SJigsawStage), kTutorialKind, kTutorialFirstPage, kTutorialLastPage})
{
}

CJigsawLevel::~CJigsawLevel()
{
    // The masks hang on the stages, so they are freed here, before the base class destructor runs.
    FreeStageMasks();
}

// The pointers are set to null after the delete because this runs from ReadDefinition, Release and
// the destructor, so more than once for the same stages.
void CJigsawLevel::FreeStageMasks()
{
    for (DWORD i = 0; i < m_dwStageCount; ++i)
        if (SJigsawStage* p = static_cast<SJigsawStage*>(GetStage(i)))
        {
            delete[] p->pbyColumnMask;
            delete[] p->pbyRowMask;
            p->pbyColumnMask = p->pbyRowMask = nullptr;
        }
}

// Creates the meshes and textures empty; BuildPieces fills them once a stage is known. When one of
// them cannot be created the others stay in their members, where Release finds them.
HRESULT CJigsawLevel::Init()
{
    if (CLevel::Init() < 0)
        return RESULT_FAILED;
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    if (!pEngine)
        return RESULT_FAILED;
    m_pPieces = pEngine->CreateObject(SCENE_MESH_CREATE_FLAGS, SCENE_MESH_RENDER_FLAGS);
    m_pFrame = pEngine->CreateObject(MINIGAME_QUAD_CREATE_FLAGS, MINIGAME_QUAD_RENDER_FLAGS);
    m_pBoard = pEngine->CreateObject(MINIGAME_QUAD_CREATE_FLAGS, MINIGAME_QUAD_RENDER_FLAGS);
    m_pFrontTexture = pEngine->CreateTexture(MINIGAME_TEXTURE_FLAGS, MINIGAME_FILTER_FLAGS);
    m_pBackTexture = pEngine->CreateTexture(MINIGAME_TEXTURE_FLAGS, MINIGAME_FILTER_FLAGS);
    return m_pPieces && m_pFrame && m_pBoard && m_pFrontTexture && m_pBackTexture ? RESULT_OK : RESULT_FAILED;
}

HRESULT CJigsawLevel::Release()
{
    DestroyEngineObjects(m_pSharedInfos, {&m_pPieces, &m_pFrame, &m_pBoard}, {&m_pFrontTexture, &m_pBackTexture});
    // Must come before CLevel::Release, as it walks the stages.
    FreeStageMasks();
    FreeCells();
    m_iBuiltStage = -1;
    return CLevel::Release();
}

SJigsawStage* CJigsawLevel::CurrentJigsawStage()
{
    return static_cast<SJigsawStage*>(CurrentStage());
}

// The guard before every use of m_pCells: true only if the cells were made for a grid as large as
// the current stage's. It also proves that the current stage exists.
bool CJigsawLevel::CellsMatchMesh()
{
    const SJigsawStage* p = CurrentJigsawStage();
    return p && HasCells(DWORD(p->byColumns) * p->byRows);
}

// ---------------------------------------------------------------------------------------------------------------
// Stages and the level file.

HRESULT CJigsawLevel::ReadDefinition(CStream* pStream)
{
    // Frees the masks of an earlier reading while the stages pointing to them are still there.
    FreeStageMasks();
    if (CLevel::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    // Here the two part numbers are only read. BuildPieces checks them against the scene mesh.
    if (!ReadU32(pStream, &m_dwFrameTexture) || !ReadU32(pStream, &m_dwAreaPart))
        return FailRead("jigsaw frame and area parts");
    const CHiddenObjectsWorld* pWorld = GetWorld();
    for (DWORD i = 0; i < m_dwStageCount; ++i)
    {
        SJigsawStage* p = static_cast<SJigsawStage*>(GetStage(i));
        if (!ReadU8(pStream, &p->byColumns) || !ReadU8(pStream, &p->byRows))
            return FailRead("jigsaw stage %u grid size", unsigned(i));
        // Cell sizes are divided by these counts and line shifts take remainders by them, so
        // neither may be 0.
        if (p->byColumns == 0 || p->byRows == 0)
            return FailRead("jigsaw stage %u grid size of no cell", unsigned(i));
        // Both masks start zeroed, and a failed allocation gives null, which is reported as a read
        // failure.
        p->pbyColumnMask = new (std::nothrow) BYTE[p->byColumns]();
        p->pbyRowMask = new (std::nothrow) BYTE[p->byRows]();
        if (!p->pbyColumnMask || !p->pbyRowMask)
            return FailRead("jigsaw stage %u masks", unsigned(i));
        if (!pStream->Read(p->pbyColumnMask, 1, p->byColumns) || !pStream->Read(p->pbyRowMask, 1, p->byRows))
            return FailRead("jigsaw stage %u masks", unsigned(i));
        // At most 255 * 255 = 65,025 cells, so every piece number fits the WORD of a cell.
        const INT iCells = INT(p->byColumns) * p->byRows;
        if (!ReadI16(pStream, &p->nHolePiece))
            return FailRead("jigsaw stage %u empty piece", unsigned(i));
        // -1 means that the stage has no empty piece; anything else must be one of the grid's
        // pieces.
        if (p->nHolePiece < -1 || p->nHolePiece >= iCells)
            return FailRead("jigsaw stage %u empty piece beyond the grid", unsigned(i));
        if (!ReadU16(pStream, &p->wFlags) || !ReadU32(pStream, &p->dwSelectColor) ||
            !ReadU8(pStream, &p->byShuffleMoves))
            return FailRead("jigsaw stage %u flags, colour and moves", unsigned(i));
        if (!ReadCharField(pStream, p->szFrontTexture, JIGSAW_TEXTURE_CHARS) ||
            !ReadCharField(pStream, p->szBackTexture, JIGSAW_TEXTURE_CHARS))
            return FailRead("jigsaw stage %u texture names", unsigned(i));
        if (!ReadU8(pStream, &p->bShowArea) || !ReadI32(pStream, &p->iNextStage) || !ReadI32(pStream, &p->iNextLevel))
            return FailRead("jigsaw stage %u next stage and level", unsigned(i));
        if (!IsNextStageValid(p->iNextStage, m_dwStageCount))
            return FailRead("jigsaw stage %u next stage beyond the stages", unsigned(i));
        if (!IsNextLevelValid(p->iNextLevel, pWorld))
            return FailRead("jigsaw stage %u next level beyond the levels", unsigned(i));
        if (!ReadU32(pStream, &p->dwReserved) || !ReadI16(pStream, &p->nMoveSound) ||
            !ReadI16(pStream, &p->nSolvedSound) || !ReadU16(pStream, &p->wHintReward))
            return FailRead("jigsaw stage %u sounds and reward", unsigned(i));
    }
    return RESULT_OK;
}

// Writes the fields in exactly the order in which ReadDefinition reads them, so a change to one
// must be made in both. It gives up at the first failed write, which can leave a partly written
// stream.
bool WriteJigsawPart(CStream* pStream, const SJigsawLevelFile& level)
{
    if (!WriteU32(pStream, level.dwFrameTexture) || !WriteU32(pStream, level.dwAreaPart))
        return false;
    for (const SJigsawStageFile& s : level.stages)
    {
        // A mask may be left empty and is then written as zeros; otherwise it needs one byte for
        // each column or row, since the reader takes its length from the grid size.
        if ((!s.columnMask.empty() && s.columnMask.size() != s.byColumns) ||
            (!s.rowMask.empty() && s.rowMask.size() != s.byRows))
            return false;
        if (!WriteU8(pStream, s.byColumns) || !WriteU8(pStream, s.byRows))
            return false;
        for (size_t i = 0; i < s.byColumns; ++i)
            if (!WriteU8(pStream, s.columnMask.empty() ? 0 : s.columnMask[i]))
                return false;
        for (size_t i = 0; i < s.byRows; ++i)
            if (!WriteU8(pStream, s.rowMask.empty() ? 0 : s.rowMask[i]))
                return false;
        if (!WriteI16(pStream, s.nHolePiece) || !WriteU16(pStream, s.wFlags) || !WriteU32(pStream, s.dwSelectColor) ||
            !WriteU8(pStream, s.byShuffleMoves) ||
            !WriteCharField(pStream, s.strFrontTexture.c_str(), JIGSAW_TEXTURE_CHARS) ||
            !WriteCharField(pStream, s.strBackTexture.c_str(), JIGSAW_TEXTURE_CHARS) ||
            !WriteU8(pStream, s.bShowArea) || !WriteI32(pStream, s.iNextStage) || !WriteI32(pStream, s.iNextLevel) ||
            !WriteU32(pStream, s.dwReserved) || !WriteI16(pStream, s.nMoveSound) ||
            !WriteI16(pStream, s.nSolvedSound) || !WriteU16(pStream, s.wHintReward))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Progress.

HRESULT CJigsawLevel::WriteKindProgress(CStream* pStream)
{
    // Always the current stage's grid, as the reader expects it; a level never entered has its pieces home.
    const SJigsawStage* pStage = CurrentJigsawStage();
    // The count is not stored: ReadKindProgress works it out from its own current stage, so both
    // sides must be on the same one.
    const DWORD n = pStage ? DWORD(pStage->byColumns) * pStage->byRows : 0;
    const bool bCells = CellsMatchMesh();
    for (DWORD i = 0; i < n; ++i)
    {
        // Each cell takes six bytes, two for the piece and one for each of the other four fields,
        // so a grid of 4 by 3 takes 72.
        const SJigsawCell c = bCells ? m_pCells[i] : SJigsawCell{WORD(i), 0, 0, 0, 0};
        if (!WriteU16(pStream, c.wPiece) || !WriteU8(pStream, c.bFlipped) || !WriteU8(pStream, c.byTurns) ||
            !WriteU8(pStream, c.byDragDirections) || !WriteU8(pStream, c.byUnused))
            return RESULT_FAILED;
    }
    const SGameData* pData = GetGameData();
    if (!WriteU8(pStream, m_bSolved) || !WriteI16(pStream, m_nSelectedCell) ||
        !pStream->Write(m_abButtons, 1, JIGSAW_BUTTON_COUNT) || !WriteCharges(pStream, pData))
        return RESULT_FAILED;
    return RESULT_OK;
}

// Everything goes into local variables first and is taken over only when the whole record has been
// read and checked.
HRESULT CJigsawLevel::ReadKindProgress(CStream* pStream)
{
    const SJigsawStage* pStage = CurrentJigsawStage();
    const DWORD n = pStage ? DWORD(pStage->byColumns) * pStage->byRows : 0;
    // Read into a copy: a damaged record leaves the level as it was.
    SJigsawCell* pCells = NewCells(n);
    if (!pCells)
        return RESULT_FAILED;
    bool bGood = true;
    for (DWORD i = 0; i < n && bGood; ++i)
    {
        SJigsawCell& c = pCells[i];
        // The piece number later selects a part of the mesh and the turns are counted in quarters,
        // so values beyond the grid or above 3 spoil the record. The loop ends at the first bad
        // cell.
        bGood = ReadU16(pStream, &c.wPiece) && ReadU8(pStream, &c.bFlipped) && ReadU8(pStream, &c.byTurns) &&
                ReadU8(pStream, &c.byDragDirections) && ReadU8(pStream, &c.byUnused) && c.wPiece < n && c.byTurns < 4;
    }
    BYTE bSolved = 0;
    SHORT nSelected = -1;
    BYTE abButtons[JIGSAW_BUTTON_COUNT];
    FLOAT fSolve = 0.0f, fSkip = 0.0f;
    // The chain stops at the first failure, so nothing more is read after it. A selected cell of
    // -1 means none.
    bGood = bGood && ReadU8(pStream, &bSolved) && ReadI16(pStream, &nSelected) &&
            pStream->Read(abButtons, 1, JIGSAW_BUTTON_COUNT) && ReadCharges(pStream, &fSolve, &fSkip) &&
            nSelected >= -1 && nSelected < INT(n);
    if (!bGood)
    {
        // Up to here the cells belong to this method; from TakeCells on they belong to the level.
        std::free(pCells);
        return RESULT_FAILED;
    }
    TakeCells(pCells, n);
    m_bSolved = bSolved;
    m_nSelectedCell = nSelected;
    std::memcpy(m_abButtons, abButtons, sizeof(m_abButtons));
    RestoreCharges(fSolve, fSkip);
    // A saved grid is always a finished state, since moves change the cells before their animation
    // starts. No animation is resumed.
    m_iAnimation = JIGSAW_ANIM_NONE;
    m_iAnimCell = m_iAnimOtherCell = -1;
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// Files, stage entry and sounds.

HRESULT CJigsawLevel::LoadFiles()
{
    // BuildPieces reads the scene mesh, so the base class has to load first.
    if (CLevel::LoadFiles() < 0 || BuildPieces() < 0)
        return RESULT_FAILED;
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->LoadGamesButtonsTexture();
    return RESULT_OK;
}

HRESULT CJigsawLevel::UnloadFiles()
{
    const HRESULT hr = CLevel::UnloadFiles();
    ReleaseEngineObjects({m_pPieces, m_pFrame, m_pBoard}, {m_pFrontTexture, m_pBackTexture});
    // No stage counts as built any more, as the meshes and textures have just been released.
    m_iBuiltStage = -1;
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->UnloadGamesButtonsTexture();
    return hr;
}

// Cuts the picture area into the current stage's grid and loads its pictures. The area is a part
// of the scene mesh, scaled by the fit zoom: if it runs from x = 100 to 900 and the zoom is 0.5,
// four columns are 0.5 * 800 / 4 = 100 wide and start at 50.
HRESULT CJigsawLevel::BuildPieces()
{
    const SJigsawStage* pStage = CurrentJigsawStage();
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    if (!pStage || !pWorld || !pData || !m_pSceneMesh || !m_pPieces || !m_pFrame || !m_pBoard)
        return RESULT_FAILED;
    // The two part numbers come from the level file.
    if (m_dwAreaPart >= m_pSceneMesh->m_dwPartCount || m_dwFrameTexture >= m_pSceneMesh->m_dwPartCount)
        return RESULT_FAILED;
    SBoardArea area;
    if (!GetBoardArea(m_pSceneMesh, m_dwAreaPart, &area))
        return RESULT_FAILED;

    // The zoom depends on whether the object list and the HUD are hidden.
    const FLOAT z = pWorld->GetFitZoom(m_fBackgroundWidth, m_fBackgroundHeight, IsObjectListHidden() ? 1 : 0,
                                       IsHudHidden() ? 1 : 0);
    m_fCellWidth = z * (area.x1 - area.x0) / FLOAT(pStage->byColumns);
    m_fCellHeight = z * (area.y1 - area.y0) / FLOAT(pStage->byRows);
    m_fOriginX = z * area.x0;
    m_fOriginY = z * area.y0;
    // The pieces get their texture as they are drawn (front or back).
    if (BuildCellQuads(m_pPieces, pStage->byColumns, pStage->byRows, m_fCellWidth, m_fCellHeight, area.uMin, area.vMin,
                       area.uMax, area.vMax, nullptr, nullptr) < 0)
        return RESULT_FAILED;

    // The same two texture objects serve every stage, so the former pictures are let go before the
    // new ones are loaded.
    m_pFrontTexture->Release();
    m_pBackTexture->Release();
    if (LoadNamedTexture(m_pSharedInfos, m_pFrontTexture, pStage->szFrontTexture) < 0 ||
        ((pStage->wFlags & JIGSAW_FLIP) && LoadNamedTexture(m_pSharedInfos, m_pBackTexture, pStage->szBackTexture) < 0))
        return RESULT_FAILED;

    // The frame fills the screen around the puzzle area, the board covers the area; both show the frame part's
    // picture in scene units.
    C3DTexture* pFrameTexture = m_pSceneMesh->GetPartTexture(m_dwFrameTexture, 0);
    const FLOAT W = pData->m_fBackgroundObjectWidth, H = pData->m_fBackgroundObjectHeight;
    if (BuildFrameRing(m_pFrame, area, W, H, pFrameTexture) < 0 ||
        BuildBoardQuad(m_pBoard, area, W, H, pFrameTexture) < 0)
        return RESULT_FAILED;
    // Set only after everything was built; EnterStage compares it with the current stage to decide
    // on a new build.
    m_iBuiltStage = INT(m_dwCurrentStage);
    return RESULT_OK;
}

void CJigsawLevel::PlayStageSounds()
{
    CLevel::PlayStageSounds();
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SJigsawStage* pStage = CurrentJigsawStage();
    if (!pStage)
        return;
    const SHORT anSounds[] = {pStage->nMoveSound, pStage->nSolvedSound};
    AddStageSounds(pWorld, anSounds, 2);
}

// Runs the base class first, then brings the meshes up to the new stage, shuffles and restarts the
// charges. Shuffling and charges go ahead even after a failure, which is returned at the end, the
// base class's before that of the build.
HRESULT CJigsawLevel::EnterStage(DWORD dwReason)
{
    const HRESULT hr = CLevel::EnterStage(dwReason);
    m_bStageCompleted = 0;
    // A stage of another grid or picture than the one the pieces were built for builds them anew.
    HRESULT hrBuild = RESULT_OK;
    // Before the files are loaded there is nothing to build from; LoadFiles then builds the
    // current stage itself.
    if (m_bLoaded && m_iBuiltStage != INT(m_dwCurrentStage))
        hrBuild = BuildPieces();
    Shuffle(1);
    StartCharges();
    return hr < 0 ? hr : hrBuild;
}

void CJigsawLevel::PlayMoveSound()
{
    if (const SJigsawStage* p = CurrentJigsawStage())
        PlayButtonSound(WORD(p->nMoveSound));
}

void CJigsawLevel::PlaySolvedSound()
{
    if (const SJigsawStage* p = CurrentJigsawStage())
        PlayButtonSound(WORD(p->nSolvedSound));
}

// ---------------------------------------------------------------------------------------------------------------
// The grid and its moves.

DWORD CJigsawLevel::GetActiveTool()
{
    // At most one tool is set active by Shuffle and OnClick, and 0 stands for none. Callers
    // compare the result with the tools' button numbers.
    for (const STool& tool : kTools)
        if (m_abButtons[tool.dwButton])
            return tool.dwButton;
    return 0;
}

// Finds where the empty piece lies now. Cells are numbered row by row, so with four columns,
// column 1 of row 2 is cell 1 + 2 * 4 = 9. The answer is -1 without an empty piece or a matching
// grid.
INT CJigsawLevel::FindHoleCell()
{
    const SJigsawStage* p = CurrentJigsawStage();
    if (!p || p->nHolePiece == -1 || !CellsMatchMesh())
        return -1;
    for (INT c = 0; c < p->byColumns; ++c)
        for (INT r = 0; r < p->byRows; ++r)
            if (m_pCells[c + r * p->byColumns].wPiece == WORD(p->nHolePiece))
                return c + r * p->byColumns;
    return -1;
}

// Solved means that every piece is at home, unflipped and unturned. A piece's number is also the
// number of its home cell.
bool CJigsawLevel::IsSolved()
{
    const SJigsawStage* p = CurrentJigsawStage();
    if (!CellsMatchMesh())
        return false;
    for (DWORD i = 0; i < m_dwCellCount; ++i)
    {
        // The empty piece's home is left out: once all others are at home it is the only place
        // left for it. A shuffle may also have turned or flipped the empty piece, which cannot be
        // seen and must not count.
        if (p->nHolePiece != -1 && i == DWORD(p->nHolePiece))
            continue;
        const SJigsawCell& c = m_pCells[i];
        if (c.wPiece != i || c.bFlipped || c.byTurns)
            return false;
    }
    return true;
}

// Each bit names the direction in which the piece at this cell would move to enter the empty cell.
// There is one empty piece, so at most one bit is set, and 0 means that it is not next to this
// cell.
BYTE CJigsawLevel::GetHoleNeighbours(INT iColumn, INT iRow)
{
    const SJigsawStage* p = CurrentJigsawStage();
    if (!p || p->nHolePiece == -1 || !CellsMatchMesh())
        return 0;
    const INT iColumns = p->byColumns, iRows = p->byRows;
    auto IsHole = [&](INT c, INT r) { return m_pCells[c + r * iColumns].wPiece == WORD(p->nHolePiece); };
    BYTE by = 0;
    if (iRow > 0 && IsHole(iColumn, iRow - 1))
        by |= DRAG_UP;
    if (iRow < iRows - 1 && IsHole(iColumn, iRow + 1))
        by |= DRAG_DOWN;
    if (iColumn > 0 && IsHole(iColumn - 1, iRow))
        by |= DRAG_LEFT;
    if (iColumn < iColumns - 1 && IsHole(iColumn + 1, iRow))
        by |= DRAG_RIGHT;
    return by;
}

// Moves the clicked piece if the empty cell lies next to it in a direction the stage allows, and
// starts the animation. The edge tests in the table come first, so iOther is always a cell of the
// grid.
bool CJigsawLevel::SlideIntoHole(INT iColumn, INT iRow, INT iCell)
{
    const SJigsawStage* p = CurrentJigsawStage();
    if (!p || p->nHolePiece == -1)
        return false;
    const INT iColumns = p->byColumns, iRows = p->byRows;
    const bool bVertical = p->wFlags & JIGSAW_VERTICAL, bHorizontal = p->wFlags & JIGSAW_HORIZONTAL;
    const struct
    {
        bool bAllowed;
        INT dc, dr;
    } aNeighbours[] = {{bVertical && iRow > 0, 0, -1},
                       {bVertical && iRow < iRows - 1, 0, 1},
                       {bHorizontal && iColumn > 0, -1, 0},
                       {bHorizontal && iColumn < iColumns - 1, 1, 0}};
    for (const auto& n : aNeighbours)
    {
        if (!n.bAllowed)
            continue;
        const INT iOther = (iColumn + n.dc) + (iRow + n.dr) * iColumns;
        if (m_pCells[iOther].wPiece != WORD(p->nHolePiece))
            continue;
        // The cells change places at once; the animation only delays how Render shows it. The same
        // holds for swaps and turns.
        std::swap(m_pCells[iCell], m_pCells[iOther]);
        m_iAnimation = JIGSAW_ANIM_SLIDE;
        m_iAnimCell = iCell;
        m_iAnimOtherCell = iOther;
        return true;
    }
    return false;
}

void CJigsawLevel::SwapPieces(INT iCell, INT iOtherCell)
{
    std::swap(m_pCells[iCell], m_pCells[iOtherCell]);
    m_iAnimation = JIGSAW_ANIM_SWAP;
    m_iAnimCell = iCell;
    m_iAnimOtherCell = iOtherCell;
}

// Four quarter turns come back to 0. The second animation cell is -1, as only one piece moves.
void CJigsawLevel::RotatePiece(INT iCell)
{
    m_pCells[iCell].byTurns = BYTE((m_pCells[iCell].byTurns + 1) % 4);
    m_iAnimation = JIGSAW_ANIM_TURN;
    m_iAnimCell = iCell;
    m_iAnimOtherCell = -1;
}

// Starts no animation, so CheckSolvedAfterMove can test the grid straight away.
void CJigsawLevel::FlipPiece(INT iCell)
{
    m_pCells[iCell].bFlipped = m_pCells[iCell].bFlipped ? 0 : 1;
}

// Moves the column's pieces down by iShift rows, or up if it is negative, and those pushed out
// come back at the other end.
void CJigsawLevel::ShiftColumn(INT iColumn, INT iShift)
{
    const SJigsawStage* p = CurrentJigsawStage();
    const INT iColumns = p->byColumns, iRows = p->byRows;
    // Holds a copy of the line, since writing the shifted cells in place would overwrite pieces
    // not yet moved. A line has at most 255 cells, so 256 are enough.
    SJigsawCell aLine[256];
    for (INT r = 0; r < iRows; ++r)
        aLine[r] = m_pCells[iColumn + r * iColumns];
    // The remainder of a negative number is negative in C++, so the length is added and the
    // remainder taken again: -1 in a column of five rows becomes 4.
    const INT iStep = ((iShift % iRows) + iRows) % iRows;
    for (INT r = 0; r < iRows; ++r)
        m_pCells[iColumn + ((r + iStep) % iRows) * iColumns] = aLine[r];
}

// The same as ShiftColumn for a row, with positive shifts to the right. In a row of four, -5
// becomes 3.
void CJigsawLevel::ShiftRow(INT iRow, INT iShift)
{
    const SJigsawStage* p = CurrentJigsawStage();
    const INT iColumns = p->byColumns;
    SJigsawCell aLine[256];
    for (INT c = 0; c < iColumns; ++c)
        aLine[c] = m_pCells[c + iRow * iColumns];
    const INT iStep = ((iShift % iColumns) + iColumns) % iColumns;
    for (INT c = 0; c < iColumns; ++c)
        m_pCells[((c + iStep) % iColumns) + iRow * iColumns] = aLine[c];
}

// Makes one random move of a kind the stage's tools allow, directly on the cells and without
// animation. As only such moves are made, the shuffled grid can be brought back by the same means.
// It returns false when no kind is possible, which ends the shuffle.
bool CJigsawLevel::ShuffleMove(SJigsawStage* p)
{
    SSharedInfos* pInfos = m_pSharedInfos;
    const INT iColumns = p->byColumns, iRows = p->byRows;
    const DWORD n = m_dwCellCount;
    const WORD f = p->wFlags;
    const bool bVertical = f & JIGSAW_VERTICAL, bHorizontal = f & JIGSAW_HORIZONTAL;

    // Which of the four move kinds this stage can perform at all.
    const INT iHole = HasSlideHole(p) ? FindHoleCell() : -1;
    const bool bHoleMoves = iHole != -1 && ((bVertical && iRows > 1) || (bHorizontal && iColumns > 1));
    // Sliding into an empty cell and shifting whole lines exclude each other: lines are shifted
    // only when there is no empty piece to slide around.
    const bool bShifts = !HasSlideHole(p) && (f & JIGSAW_SHIFT_LINES) && (bVertical || bHorizontal);
    // The index is the kind drawn below: 0 slides or shifts, 1 swaps, 2 rotates, 3 flips.
    const bool abPossible[4] = {bHoleMoves || bShifts, (f & JIGSAW_SWAP) && n >= 2, (f & JIGSAW_ROTATE) != 0,
                                (f & JIGSAW_FLIP) != 0};
    if (!abPossible[0] && !abPossible[1] && !abPossible[2] && !abPossible[3])
        return false;

    // Draws until the result is allowed; after kMaxDraws the first allowed value stands in.
    auto DrawUntil = [&](auto pfDraw, auto pfAllowed)
    {
        // The caller must make sure that some value is allowed, or the second loop has no end. The
        // tests above do so: at least one kind is possible, bHoleMoves implies an open direction,
        // and a swap needs two cells.
        for (int i = 0; i < kMaxDraws; ++i)
        {
            const DWORD d = pfDraw();
            if (pfAllowed(d))
                return d;
        }
        for (DWORD d = 0;; ++d)
            if (pfAllowed(d))
                return d;
    };
    const DWORD k = DrawUntil([&] { return DrawQuarter(pInfos); }, [&](DWORD d) { return abPossible[d]; });

    if (k == 0 && bHoleMoves)
    {
        const INT hc = iHole % iColumns, hr = iHole / iColumns;
        // Up, down, left and right, in the same order as the offsets in aDc and aDr below.
        const bool abDirection[4] = {bVertical && hr > 0, bVertical && hr < iRows - 1, bHorizontal && hc > 0,
                                     bHorizontal && hc < iColumns - 1};
        const DWORD d = DrawUntil([&] { return DrawQuarter(pInfos); }, [&](DWORD v) { return abDirection[v]; });
        const INT aDc[4] = {0, 0, -1, 1}, aDr[4] = {-1, 1, 0, 0};
        // Here the empty piece is the one that is moved. With four columns and the empty cell at
        // 6, which is column 2 of row 1, the direction up swaps cells 6 and 2.
        std::swap(m_pCells[iHole], m_pCells[(hc + aDc[d]) + (hr + aDr[d]) * iColumns]);
    }
    else if (k == 0)
    {
        // Draws 0 and 1 shift a column, 2 and 3 a row, so both are equally likely when both
        // directions are allowed.
        const DWORD d =
            DrawUntil([&] { return DrawQuarter(pInfos); }, [&](DWORD v) { return v < 2 ? bVertical : bHorizontal; });
        if (d < 2)
        {
            // The shift range follows the count of lines of the same kind, not the line's length.
            const INT iColumn = INT(DrawCellBelow(pInfos, DWORD(iColumns)));
            ShiftColumn(iColumn, 1 + INT(DrawCellBelow(pInfos, DWORD(iColumns - 1))));
        }
        else
        {
            const INT iRow = INT(DrawCellBelow(pInfos, DWORD(iRows)));
            ShiftRow(iRow, 1 + INT(DrawCellBelow(pInfos, DWORD(iRows - 1))));
        }
    }
    else if (k == 1)
    {
        const DWORD a = DrawCellBelow(pInfos, n);
        // The second cell is drawn again until it differs from the first, as a swap of a cell with
        // itself would be no move.
        const DWORD b = DrawUntil([&] { return DrawCellBelow(pInfos, n); }, [&](DWORD v) { return v != a; });
        std::swap(m_pCells[a], m_pCells[b]);
    }
    else if (k == 2)
    {
        SJigsawCell& c = m_pCells[DrawCellBelow(pInfos, n)];
        c.byTurns = BYTE((c.byTurns + 1) % 4);
    }
    else
    {
        SJigsawCell& c = m_pCells[DrawCellBelow(pInfos, n)];
        c.bFlipped = c.bFlipped ? 0 : 1;
    }
    return true;
}

// Sets the stage up for play: tools, buttons, pieces at home, then the random moves. EnterStage
// passes 1, which also puts solving and skipping back to charging. The restart button passes 0, so
// what has been charged is kept.
void CJigsawLevel::Shuffle(BYTE bReset)
{
    SJigsawStage* p = CurrentJigsawStage();
    m_bSolved = 0;
    m_nSelectedCell = -1;
    m_iMode = LEVEL_MODE_NONE;
    if (!p)
        return;

    // Tools: the first the stage has, in the order swap, slide, rotate, flip, is active.
    bool bActiveChosen = false;
    for (const STool& tool : kTools)
    {
        const bool bHas = p->wFlags & tool.wFlag;
        // Only the first tool the stage has becomes active, the others are offered through their
        // second button. A stage with slide and rotate starts with slide.
        const bool bActive = bHas && !bActiveChosen;
        bActiveChosen = bActiveChosen || bActive;
        m_abButtons[tool.dwButton] = bActive ? 1 : 0;
        m_abButtons[tool.dwButton + 1] = bHas && !bActive ? 1 : 0;
    }
    m_abButtons[MINIGAME_BUTTON_RESTART] = 1;
    m_abButtons[MINIGAME_BUTTON_NEVER] = 0;
    if (bReset)
    {
        m_abButtons[MINIGAME_BUTTON_SOLVE] = m_abButtons[MINIGAME_BUTTON_SKIP] = 0;
        m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = m_abButtons[MINIGAME_BUTTON_SKIP_CHARGING] = 1;
    }

    const DWORD n = DWORD(p->byColumns) * p->byRows;
    if (MakeCells(n))
    {
        for (DWORD i = 0; i < n; ++i)
            m_pCells[i].wPiece = WORD(i);
        // The whole series is made again while it ends solved; a stage that allows no move stays unshuffled.
        bool bMovable = p->wFlags != 0 && p->byShuffleMoves != 0;
        // The pieces have just been put at home, so IsSolved is true and the first round always
        // runs. A later round goes on from the solved grid the last one ended with. bMovable
        // becomes false when a move fails and ends both loops.
        for (int iRound = 0; bMovable && iRound < kMaxShuffleRounds && IsSolved(); ++iRound)
            for (DWORD m = 0; m < p->byShuffleMoves && bMovable; ++m)
                bMovable = ShuffleMove(p);
    }
    m_iAnimation = JIGSAW_ANIM_NONE;
    m_iAnimCell = m_iAnimOtherCell = -1;
}

// Built anew for each call, so it always follows the latest cell size and origin. Without a stage
// it has no cells.
SBoardGrid CJigsawLevel::Grid()
{
    const SJigsawStage* p = CurrentJigsawStage();
    return MakeBoardGrid(GetGameData(), p ? p->byColumns : 0, p ? p->byRows : 0, m_fCellWidth, m_fCellHeight,
                         m_fOriginX, m_fOriginY);
}

vec3 CJigsawLevel::CellCentre(INT iColumn, INT iRow)
{
    return Grid().Centre(iColumn, iRow);
}

bool CJigsawLevel::HitCell(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow)
{
    return Grid().Hit(fX, fY, piColumn, piRow);
}

// Shows the level overlay and plays the sound in every case; the hints are given only with bAward,
// so a skipped puzzle earns none.
void CJigsawLevel::OnSolved(BYTE bAward)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (pWorld)
        pWorld->ShowLevelOverlay();
    const SJigsawStage* p = CurrentJigsawStage();
    if (bAward && p && pWorld && pWorld->m_pHint)
        pWorld->m_pHint->AddHints(p->wHintReward);
    PlaySolvedSound();
}

// Also clears flips, turns and drag directions, since the whole cell is replaced.
void CJigsawLevel::PutPiecesHome()
{
    for (DWORD i = 0; i < m_dwCellCount; ++i)
        m_pCells[i] = {WORD(i), 0, 0, 0, 0};
    m_bSolved = IsSolved() ? 1 : 0;
}

// Closes a move. If the move started an animation, the solved test is left to Update, which makes
// it when the animation ends. Flips and drags have none and are tested here, so each move is
// rewarded at most once.
void CJigsawLevel::CheckSolvedAfterMove()
{
    if (m_iAnimation == JIGSAW_ANIM_NONE)
    {
        m_bSolved = IsSolved() ? 1 : 0;
        if (m_bSolved)
            OnSolved(1);
    }
    m_nSelectedCell = -1;
}

// ---------------------------------------------------------------------------------------------------------------
// Frames, clicks and drags.

INT CJigsawLevel::Update()
{
    // The charges go on while a move is being animated.
    UpdateCharges(m_abButtons);
    if (m_iAnimation != JIGSAW_ANIM_NONE)
    {
        // The step follows the time factor, so the length of the animation does not depend on the
        // frame rate.
        m_fTransition += FLOAT(m_pSharedInfos->m_dTimeFactor) * kAnimationStep;
        if (m_fTransition > 1.0f)
        {
            // The test CheckSolvedAfterMove put off: the overlay and the reward come when the
            // piece has arrived.
            m_bSolved = IsSolved() ? 1 : 0;
            if (m_bSolved)
                OnSolved(1);
            m_iAnimation = JIGSAW_ANIM_NONE;
            m_fTransition = 0.0f;
        }
    }
    return 0;
}

INT CJigsawLevel::UpdateTransition()
{
    // Hands the solved flag and the stage's two targets to the base class on every call.
    if (const SJigsawStage* p = CurrentJigsawStage())
        EndSolvedStage(m_bSolved, p->iNextStage, p->iNextLevel);
    return 0;
}

// Handles the star and arrows, then the screen buttons, then the cells. RESULT_OK is returned only
// for a star, an arrow or a move made on the grid. Using a button or selecting a piece gives
// RESULT_FAILED, although something has happened.
HRESULT CJigsawLevel::OnClick(FLOAT fX, FLOAT fY)
{
    if (ClickStar(fX, fY) >= 0 || ClickArrow(fX, fY) >= 0)
        return RESULT_OK;
    SJigsawStage* p = CurrentJigsawStage();
    // No new move starts during an animation, because there is only one set of animation cells to
    // describe it.
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_iAnimation != JIGSAW_ANIM_NONE || !CellsMatchMesh())
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GetWorld();
    // Without a world or menus this is SCREEN_BUTTON_NONE, so the cases below can use pWorld
    // untested.
    const INT iButton = pWorld && pWorld->m_pMenus ? pWorld->m_pMenus->PickScreenButton() : SCREEN_BUTTON_NONE;
    switch (iButton)
    {
    case MINIGAME_BUTTON_RESTART:
        Shuffle(0);
        PlayMoveSound();
        break;
    case MINIGAME_BUTTON_SOLVE:
        // Only shows the overlay; the pieces stay where they are and the puzzle is not marked as
        // solved.
        pWorld->ShowLevelOverlay();
        PlayMoveSound();
        break;
    case MINIGAME_BUTTON_SKIP:
        // Skipping puts the pieces at home and marks the puzzle solved, but without the reward.
        PutPiecesHome();
        m_bSolved = 1;
        OnSolved(0);
        break;
    case JIGSAW_BUTTON_SLIDE + 1:
    case JIGSAW_BUTTON_SWAP + 1:
    case JIGSAW_BUTTON_ROTATE + 1:
    case JIGSAW_BUTTON_FLIP + 1:
    {
        // The button clicked is a tool's second one, for a tool on offer but not active. One less
        // is the button that marks it active.
        const DWORD dwChosen = DWORD(iButton) - 1;
        bool bChosenHas = false;
        for (const STool& tool : kTools)
            bChosenHas = bChosenHas || (tool.dwButton == dwChosen && (p->wFlags & tool.wFlag));
        // The buttons change only if the stage has the chosen tool. Then every tool is written
        // again, so that exactly one ends up active.
        if (bChosenHas)
            for (const STool& tool : kTools)
            {
                const bool bHas = p->wFlags & tool.wFlag;
                m_abButtons[tool.dwButton] = bHas && tool.dwButton == dwChosen ? 1 : 0;
                m_abButtons[tool.dwButton + 1] = bHas && tool.dwButton != dwChosen ? 1 : 0;
            }
        // A selected piece waits for the second click of a swap and means nothing to another tool.
        m_nSelectedCell = -1;
        PlayMoveSound();
        break;
    }
    default:
        break;
    }

    // After a button too the click goes on to the grid, which ends here when the point lies
    // outside it.
    INT c = 0, r = 0;
    if (!HitCell(fX, fY, &c, &r))
        return RESULT_FAILED;
    const INT iCell = c + r * p->byColumns;
    if (p->nHolePiece != -1 && m_pCells[iCell].wPiece == WORD(p->nHolePiece))
        return RESULT_FAILED;
    // A second click on the selected piece lets it go again.
    if (iCell == m_nSelectedCell)
    {
        m_nSelectedCell = -1;
        return RESULT_FAILED;
    }
    const DWORD dwTool = GetActiveTool();
    bool bPerformed = false;
    if (m_nSelectedCell != -1)
    {
        if (dwTool != JIGSAW_BUTTON_SWAP)
            return RESULT_FAILED;
        if (!(p->wFlags & JIGSAW_SWAP))
        {
            m_nSelectedCell = SHORT(iCell);
            return RESULT_FAILED;
        }
        // The second piece of a swap may lie anywhere on the grid; the two need not be neighbours.
        SwapPieces(m_nSelectedCell, iCell);
        m_nSelectedCell = -1;
        bPerformed = true;
    }
    else if (dwTool == JIGSAW_BUTTON_SLIDE && HasSlideHole(p))
        bPerformed = SlideIntoHole(c, r, iCell);
    else if (dwTool == JIGSAW_BUTTON_SWAP && (p->wFlags & JIGSAW_SWAP))
    {
        // The first click of a swap only remembers the cell, so it plays no sound and checks
        // nothing.
        m_nSelectedCell = SHORT(iCell);
        return RESULT_FAILED;
    }
    else if (dwTool == JIGSAW_BUTTON_ROTATE && (p->wFlags & JIGSAW_ROTATE))
    {
        RotatePiece(iCell);
        bPerformed = true;
    }
    else if (dwTool == JIGSAW_BUTTON_FLIP && (p->wFlags & JIGSAW_FLIP))
    {
        FlipPiece(iCell);
        bPerformed = true;
    }
    if (!bPerformed)
        return RESULT_FAILED;
    PlayMoveSound();
    CheckSolvedAfterMove();
    return RESULT_OK;
}

// Marks the run of pieces that a drag pushes together towards an empty cell further off. With the
// empty cell in row 0 and a press in row 3 of the same column, rows 1 to 3 get DRAG_UP. If it lies
// on neither line of the pressed cell, nothing is marked. The stage must have an empty piece.
void CJigsawLevel::MarkDragLines(INT iColumn, INT iRow)
{
    const SJigsawStage* p = CurrentJigsawStage();
    const INT iColumns = p->byColumns, iRows = p->byRows;
    auto Cell = [&](INT c, INT r) -> SJigsawCell& { return m_pCells[c + r * iColumns]; };
    auto IsHole = [&](INT c, INT r) { return Cell(c, r).wPiece == WORD(p->nHolePiece); };
    // In each direction, the cells between the empty cell and the pressed one move together.
    for (INT r = 1; r <= iRow; ++r)
        if (IsHole(iColumn, r - 1))
        {
            for (INT j = r; j <= iRow; ++j)
                Cell(iColumn, j).byDragDirections |= DRAG_UP;
            break;
        }
    for (INT r = iRows - 2; r >= iRow; --r)
        if (IsHole(iColumn, r + 1))
        {
            for (INT j = iRow; j <= r; ++j)
                Cell(iColumn, j).byDragDirections |= DRAG_DOWN;
            break;
        }
    for (INT c = 1; c <= iColumn; ++c)
        if (IsHole(c - 1, iRow))
        {
            for (INT j = c; j <= iColumn; ++j)
                Cell(j, iRow).byDragDirections |= DRAG_LEFT;
            break;
        }
    for (INT c = iColumns - 2; c >= iColumn; --c)
        if (IsHole(c + 1, iRow))
        {
            for (INT j = iColumn; j <= c; ++j)
                Cell(j, iRow).byDragDirections |= DRAG_RIGHT;
            break;
        }
}

// Starts a possible drag: remembers the pressed cell and marks which pieces may follow. It returns
// RESULT_FAILED even then.
HRESULT CJigsawLevel::OnPointerDown(FLOAT fX, FLOAT fY)
{
    const SJigsawStage* p = CurrentJigsawStage();
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_iAnimation != JIGSAW_ANIM_NONE || !CellsMatchMesh())
        return RESULT_FAILED;
    // Render moves every piece that has a direction bit, so the marks of the last drag have to go
    // first.
    for (DWORD i = 0; i < m_dwCellCount; ++i)
        m_pCells[i].byDragDirections = 0;
    m_iDragColumn = m_iDragRow = -1;
    INT c = 0, r = 0;
    if (HitCell(fX, fY, &c, &r) &&
        !(p->nHolePiece != -1 && m_pCells[c + r * p->byColumns].wPiece == WORD(p->nHolePiece)))
    {
        m_iDragColumn = c;
        m_iDragRow = r;
        // Only slides towards an empty cell use the direction bits. A line shift is described by
        // the held column or row alone.
        if (GetActiveTool() == JIGSAW_BUTTON_SLIDE && (p->wFlags & JIGSAW_SLIDE) && !(p->wFlags & JIGSAW_SHIFT_LINES))
        {
            SJigsawCell& cell = m_pCells[c + r * p->byColumns];
            cell.byDragDirections = GetHoleNeighbours(c, r);
            // With the empty cell next to it the pressed piece moves alone; only otherwise is a
            // whole run looked for.
            if (cell.byDragDirections == 0 && p->nHolePiece != -1)
                MarkDragLines(c, r);
        }
    }
    m_vDragOffset = {0.0f, 0.0f, 0.0f};
    m_vLastPointer = {fX, fY, 0.0f};
    return RESULT_FAILED;
}

// Adds the pointer's movement since the last call to the drag offset. The cells do not change
// before the release.
HRESULT CJigsawLevel::OnPointerDrag(FLOAT fX, FLOAT fY, FLOAT)
{
    const SJigsawStage* p = CurrentJigsawStage();
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_iAnimation != JIGSAW_ANIM_NONE)
        return RESULT_FAILED;
    // The pointer is held inside the grid, so movement beyond the edge adds nothing to the offset.
    Grid().Clamp(&fX, &fY);
    const FLOAT dx = fX - m_vLastPointer.x, dy = fY - m_vLastPointer.y;
    m_vLastPointer = {fX, fY, 0.0f};
    const WORD f = p->wFlags;
    const bool bShift = f & JIGSAW_SHIFT_LINES;
    // Both numbers at -1 mean that the press hit no piece. A shift drag sets only one of them to
    // -1, hence the test for both.
    if (GetActiveTool() != JIGSAW_BUTTON_SLIDE || !(f & JIGSAW_SLIDE) || (m_iDragColumn == -1 && m_iDragRow == -1))
        return RESULT_FAILED;
    if (m_iDragColumn != -1 && m_iDragRow != -1)
    {
        // While both are held, the larger movement chooses the axis: dx = 5 and dy = 2 go sideways
        // if the stage allows it. In a shift drag this gives up the column, so from then on only
        // the row follows.
        if ((f & JIGSAW_HORIZONTAL) && std::fabs(dy) < std::fabs(dx))
        {
            m_vDragOffset.x += dx;
            if (bShift)
                m_iDragColumn = -1;
        }
        else if (f & JIGSAW_VERTICAL)
        {
            m_vDragOffset.y += dy;
            if (bShift)
                m_iDragRow = -1;
        }
    }
    // One line held (a shift drag once its first move chose it): the held row follows across, the held column
    // along; a drag back over its start (an offset of 0) keeps following.
    else if ((f & JIGSAW_HORIZONTAL) && m_iDragRow != -1)
        m_vDragOffset.x += dx;
    else if ((f & JIGSAW_VERTICAL) && m_iDragColumn != -1)
        m_vDragOffset.y += dy;
    if (!bShift)
    {
        // A slide goes at most one cell far, also for a run, since every piece of it moves on by
        // just one place.
        m_vDragOffset.x = std::fmin(std::fmax(m_vDragOffset.x, -m_fCellWidth), m_fCellWidth);
        m_vDragOffset.y = std::fmin(std::fmax(m_vDragOffset.y, -m_fCellHeight), m_fCellHeight);
    }
    return RESULT_FAILED;
}

// Turns the dragged distance into whole cells and shifts the held line by them. False means that
// no shift came of it and the line goes back to where it was.
bool CJigsawLevel::ReleaseShift()
{
    INT iColumns = 0, iRows = 0;
    if (!ReleasedCells(m_vDragOffset.x, m_vDragOffset.y, m_fCellWidth, m_fCellHeight, m_iDragColumn != -1,
                       m_iDragRow != -1, &iColumns, &iRows))
        return false;
    // A count of rows belongs to a held column, otherwise the count of columns applies to the held
    // row.
    if (iRows != 0)
        ShiftColumn(m_iDragColumn, iRows);
    else
        ShiftRow(m_iDragRow, iColumns);
    return true;
}

// Completes a slide by swapping the empty cell step by step towards the pressed one. With the
// empty cell in column 0 and a press in column 2, it swaps 1 with 0 and then 2 with 1: both pieces
// move one to the left and the empty cell ends where the press was. The order from the empty cell
// outwards is essential, or the pieces would not keep their sequence.
bool CJigsawLevel::ReleaseSlide(SJigsawStage* p)
{
    const INT iHole = FindHoleCell();
    if (iHole == -1 || m_iDragColumn == -1 || m_iDragRow == -1)
        return false;
    const INT iColumns = p->byColumns, hc = iHole % iColumns, hr = iHole / iColumns;
    const INT c = m_iDragColumn, r = m_iDragRow;
    // A direction counts only if the press marked it and the piece was dragged more than half a
    // cell that way: with cells 100 wide, 50 is not enough and 51 is.
    const BYTE byBits = m_pCells[c + r * iColumns].byDragDirections;
    const FLOAT w = m_fCellWidth, h = m_fCellHeight, ox = m_vDragOffset.x, oy = m_vDragOffset.y;
    auto Swap = [&](INT c1, INT r1, INT c2, INT r2)
    { std::swap(m_pCells[c1 + r1 * iColumns], m_pCells[c2 + r2 * iColumns]); };
    // The direction bits were marked only between the empty cell and the pressed one, on its line.
    if (ox < -w / 2 && (byBits & DRAG_LEFT) && hr == r && hc < c)
        for (INT j = hc + 1; j <= c; ++j)
            Swap(j, r, j - 1, r);
    else if (ox > w / 2 && (byBits & DRAG_RIGHT) && hr == r && hc > c)
        for (INT j = hc - 1; j >= c; --j)
            Swap(j, r, j + 1, r);
    else if (oy < -h / 2 && (byBits & DRAG_UP) && hc == c && hr < r)
        for (INT j = hr + 1; j <= r; ++j)
            Swap(c, j, c, j - 1);
    else if (oy > h / 2 && (byBits & DRAG_DOWN) && hc == c && hr > r)
        for (INT j = hr - 1; j >= r; --j)
            Swap(c, j, c, j + 1);
    else
        return false;
    return true;
}

// Ends the drag: makes the shift or slide if it went far enough, then checks for the solution.
HRESULT CJigsawLevel::OnPointerUp(FLOAT, FLOAT)
{
    SJigsawStage* p = CurrentJigsawStage();
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_iAnimation != JIGSAW_ANIM_NONE || !CellsMatchMesh())
        return RESULT_FAILED;
    bool bMoved = false;
    if (p->wFlags & JIGSAW_SHIFT_LINES)
        bMoved = ReleaseShift();
    else if (GetActiveTool() == JIGSAW_BUTTON_SLIDE && (p->wFlags & JIGSAW_SLIDE))
        bMoved = ReleaseSlide(p);
    if (m_iDragColumn != -1 || m_iDragRow != -1)
        PlayMoveSound();
    if (bMoved)
        CheckSolvedAfterMove();
    // With the offset at 0 Render draws every piece in its cell again, even if direction bits are
    // still set from the press.
    m_iDragColumn = m_iDragRow = -1;
    m_vDragOffset = {0.0f, 0.0f, 0.0f};
    m_vLastPointer = {0.0f, 0.0f, 0.0f};
    return RESULT_FAILED;
}

// With the slide tool zooming is always possible, with the other tools never; without an active
// tool the base class decides.
bool CJigsawLevel::CanZoom()
{
    const DWORD dwTool = GetActiveTool();
    if (dwTool == JIGSAW_BUTTON_SLIDE)
        return true;
    if (dwTool != 0)
        return false;
    return CLevel::CanZoom();
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing.

namespace
{
// The background pictures of the scene, drawn under the pieces.
bool IsBackgroundKind(DWORD dwKind)
{
    return dwKind == OBJECT_KIND_MASK;
}

// The scene's other pictures, drawn over the pieces and the frame, but for buttons, arrows and the foreground.
bool IsOverlayKind(DWORD dwKind)
{
    return dwKind != OBJECT_KIND_MASK && dwKind != OBJECT_KIND_BUTTON && dwKind != OBJECT_KIND_ARROW &&
           dwKind != OBJECT_KIND_FOREGROUND;
}
} // namespace

// Draws one piece of the shared mesh, so position, turn, texture and colour are all set anew each
// time. The place comes from vAt and the part from the piece's number. The turns are local and
// come after the translation, so the piece turns where it lies.
void CJigsawLevel::DrawPiece(const SJigsawCell& cell, INT iCell, vec3 vAt, FLOAT fExtraTurn, bool bWhite)
{
    m_pPieces->SetIdentity();
    m_pPieces->SetTranslation(&vAt);
    if (cell.byTurns)
        m_pPieces->RotateLocalZ(FLOAT(cell.byTurns) * kHalfPi);
    if (fExtraTurn != 0.0f)
        m_pPieces->RotateLocalZ(fExtraTurn);
    m_pPieces->SetTexture(cell.bFlipped ? m_pBackTexture : m_pFrontTexture, 0);
    const SJigsawStage* p = CurrentJigsawStage();
    // Callers that draw no real cell pass -1 as iCell, which equals m_nSelectedCell when nothing
    // is selected. They must therefore pass bWhite, or the piece would get the select colour.
    m_pPieces->SetColor(!bWhite && iCell == m_nSelectedCell ? p->dwSelectColor : kWhite);
    m_pPieces->DrawPart(cell.wPiece);
}

// Draws from back to front: background, area, resting pieces, the wrapped line, moving pieces,
// frame, other scene objects, buttons.
void CJigsawLevel::Render()
{
    SJigsawStage* p = CurrentJigsawStage();
    SGameData* pData = GetGameData();
    // Piece numbers are used as part numbers, so a mesh built for another number of cells must not
    // be drawn with these cells.
    if (!p || !pData || !m_pSceneMesh || !CellsMatchMesh() || !m_pPieces || m_pPieces->m_dwPartCount != m_dwCellCount)
        return;
    m_pSceneMesh->SetColor(kWhite);
    m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
    DrawSceneObjects(m_pSceneMesh, m_pObjects, m_dwObjectCount, IsBackgroundKind);
    if (p->bShowArea && m_dwAreaPart < m_pSceneMesh->m_dwPartCount)
        m_pSceneMesh->DrawPart(m_dwAreaPart);

    const INT iColumns = p->byColumns, iRows = p->byRows;
    const bool bShift = p->wFlags & JIGSAW_SHIFT_LINES;
    const bool bAnimating = m_iAnimation != JIGSAW_ANIM_NONE;
    auto IsHole = [&](const SJigsawCell& cell) { return p->nHolePiece != -1 && cell.wPiece == WORD(p->nHolePiece); };
    for (INT c = 0; c < iColumns; ++c)
        for (INT r = 0; r < iRows; ++r)
        {
            const INT i = c + r * iColumns;
            const SJigsawCell& cell = m_pCells[i];
            // Moving pieces are left out here and drawn later, which puts them above the resting
            // ones.
            if (IsHole(cell) || (bAnimating && (i == m_iAnimCell || i == m_iAnimOtherCell)))
                continue;
            vec3 vAt = CellCentre(c, r);
            if (bShift)
            {
                if (m_iDragColumn != -1 && c == m_iDragColumn)
                    vAt.y += m_vDragOffset.y;
                else if (m_iDragRow != -1 && r == m_iDragRow)
                    vAt.x += m_vDragOffset.x;
            }
            else
            {
                const BYTE b = cell.byDragDirections;
                // A marked piece follows the drag only towards the empty cell; dragged the other
                // way it stays in place.
                if (((b & DRAG_UP) && m_vDragOffset.y < 0) || ((b & DRAG_DOWN) && m_vDragOffset.y > 0))
                    vAt.y += m_vDragOffset.y;
                if (((b & DRAG_LEFT) && m_vDragOffset.x < 0) || ((b & DRAG_RIGHT) && m_vDragOffset.x > 0))
                    vAt.x += m_vDragOffset.x;
            }
            DrawPiece(cell, i, vAt, 0.0f, false);
        }

    // A shifted line re-enters at its other end: drawn once more, a line's length away.
    const bool bColumn = bShift && m_iDragColumn != -1 && m_iDragRow == -1 && m_vDragOffset.y != 0.0f;
    const bool bRow = bShift && m_iDragRow != -1 && m_iDragColumn == -1 && m_vDragOffset.x != 0.0f;
    if (bColumn || bRow)
    {
        const INT iCount = bColumn ? iRows : iColumns;
        const FLOAT fOffset = bColumn ? m_vDragOffset.y : m_vDragOffset.x;
        const FLOAT fLength = FLOAT(iCount) * (bColumn ? m_fCellHeight : m_fCellWidth);
        // For a row of four cells 100 wide, dragged by -30, the copy stands 400 - 30 = 370 further
        // right, so the part that leaves on the left shows up on the right. Dragged by 30 it
        // stands at 30 - 400 = -370.
        const FLOAT fShift = fOffset < 0 ? fLength + fOffset : fOffset - fLength;
        for (INT j = 0; j < iCount; ++j)
        {
            const INT c = bColumn ? m_iDragColumn : j, r = bColumn ? j : m_iDragRow;
            const SJigsawCell& cell = m_pCells[c + r * iColumns];
            vec3 vAt = CellCentre(c, r);
            (bColumn ? vAt.y : vAt.x) += fShift;
            if (!IsHole(cell))
                DrawPiece(cell, -1, vAt, 0.0f, true);
        }
    }

    if (bAnimating)
    {
        const FLOAT t = m_fTransition;
        for (INT iCell : {m_iAnimCell, m_iAnimOtherCell})
        {
            // Of a slide's two cells one holds the empty piece, so only the other is seen moving.
            if (iCell < 0 || DWORD(iCell) >= m_dwCellCount || IsHole(m_pCells[iCell]))
                continue;
            const vec3 P = CellCentre(iCell % iColumns, iCell / iColumns);
            if (m_iAnimation == JIGSAW_ANIM_TURN)
            {
                // The turn is already stored in the cell, so the extra angle starts a quarter turn
                // back and runs up to 0.
                DrawPiece(m_pCells[iCell], iCell, P, t * kHalfPi - kHalfPi, false);
                continue;
            }
            const INT iOther = iCell == m_iAnimCell ? m_iAnimOtherCell : m_iAnimCell;
            if (iOther < 0)
                continue;
            const vec3 Q = CellCentre(iOther % iColumns, iOther / iColumns);
            // The cells have already been swapped, so each piece starts at the other cell and ends
            // in its own: at t = 0 it stands at Q, at t = 0.25 three quarters of the way from P to
            // Q, at t = 1 at P.
            const vec3 vAt = {P.x + (1 - t) * (Q.x - P.x), P.y + (1 - t) * (Q.y - P.y), 0.0f};
            DrawPiece(m_pCells[iCell], iCell, vAt, 0.0f, false);
        }
    }

    // The frame comes after the pieces and so covers whatever a drag or the wrapped copy pushes
    // out of the puzzle area.
    m_pFrame->SetMatrixPointer(pData->m_matScene);
    m_pFrame->Draw();
    DrawSceneObjects(m_pSceneMesh, m_pObjects, m_dwObjectCount, IsOverlayKind);
    RenderButtonsOrOverlay(m_abButtons, JIGSAW_BUTTON_COUNT);
}

// Shows the finished picture from made-up home cells, so the player's arrangement in m_pCells is
// neither used nor changed.
void CJigsawLevel::RenderSolution()
{
    const SJigsawStage* p = CurrentJigsawStage();
    SGameData* pData = GetGameData();
    if (!p || !pData || !m_pBoard || !m_pPieces || !CellsMatchMesh() || m_pPieces->m_dwPartCount != m_dwCellCount)
        return;
    m_pBoard->SetMatrixPointer(pData->m_matScene);
    m_pBoard->Draw();
    if (m_pSceneMesh)
    {
        m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
        m_pSceneMesh->SetColor(kWhite);
    }
    for (INT r = 0; r < p->byRows; ++r)
        for (INT c = 0; c < p->byColumns; ++c)
        {
            const INT i = c + r * p->byColumns;
            // Left out are the empty piece and every column or row whose mask byte is not 0; the
            // board shows through there.
            if ((p->nHolePiece != -1 && i == p->nHolePiece) || p->pbyColumnMask[c] || p->pbyRowMask[r])
                continue;
            const SJigsawCell home = {WORD(i), 0, 0, 0, 0};
            DrawPiece(home, -1, CellCentre(c, r), 0.0f, true);
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Tutorial pages 14 to 23.

bool CJigsawLevel::IsTutorialPageSkipped(INT iPage)
{
    const SJigsawStage* p = CurrentJigsawStage();
    const WORD f = p ? p->wFlags : 0;
    switch (iPage)
    {
    case 15:
        return true;
    case 16:
        return !(f & JIGSAW_SWAP);
    case 17:
        // Sliding and shifting lines have a page each. A stage with shifted lines shows only page
        // 18, even if it has the slide tool.
        return !((f & JIGSAW_SLIDE) && !(f & JIGSAW_SHIFT_LINES));
    case 18:
        return !(f & JIGSAW_SHIFT_LINES);
    case 19:
        return !(f & JIGSAW_ROTATE);
    case 20:
        return !(f & JIGSAW_FLIP);
    default:
        return false;
    }
}

void CJigsawLevel::ShowTutorialText()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pData || !pWorld)
        return;
    const INT iPage = pData->m_iTutorialPage;
    const SJigsawStage* p = CurrentJigsawStage();
    // Page 14 needs the stage's hint reward, and pages 22 and 23 are the two charge pages, told
    // apart by the flag. The others are plain text.
    if (iPage == 14)
        ShowRewardPage(iPage, p ? p->wHintReward : 0);
    else if (iPage == 22 || iPage == 23)
        ShowChargePage(iPage, iPage == 22);
    else
        ShowTutorialPlain(iPage);
}

void CJigsawLevel::RenderTutorial()
{
    SGameData* pData = GetGameData();
    if (!pData)
        return;
    if (m_pSceneMesh)
    {
        m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
        m_pSceneMesh->SetColor(kWhite);
    }
    const SJigsawStage* p = CurrentJigsawStage();
    // Pages 16 to 23 each show one screen button.
    static const DWORD kPageButtons[] = {18, 17, 17, 19, 20, 14, 15, 16};
    const INT iPage = pData->m_iTutorialPage;
    // The index into kPageButtons is the page less 16: page 16 shows button 18, pages 17 and 18
    // share button 17, and page 23 shows button 16.
    if (iPage == 14)
        RenderMarkedTutorialText(p && p->wHintReward != 0);
    else if (iPage == 15)
        RenderTutorialStar();
    else if (iPage >= 16 && iPage <= 23)
        RenderTutorialButtonPage(kPageButtons[iPage - 16]);
}
