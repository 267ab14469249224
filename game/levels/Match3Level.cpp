// CMatch3Level: the MATCH3 mini-game: a board of gems whose lines of three vanish, fall and cascade, played by
// swapping neighbours or shifting whole lines; its level-file part, progress, drawing and tutorial pages.
#include "game/levels/Match3Level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "frontend/PopupText.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Hint.h"
#include "game/hud/Particules.h"
#include "game/levels/MiniGameBoard.h"
#include "game/levels/ObjectKinds.h"

namespace
{
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr FLOAT kPi = 3.14159265358979323846f;
// Progress steps per frame of the board's animations, by state (0 unused).
constexpr FLOAT kAnimationSteps[6] = {0.0f, 0.15f, 0.15f, 0.075f, 0.05f, 0.125f};
// The falls of a solved board that its stage's end waits through: a board of too few kinds of gems makes new lines
// at every fall and never comes to rest.
constexpr INT kSolvedFallsWaited = 10;
// The idle sparkle: texture 1, the stage's particle + 16, no curve, three seconds.
constexpr DWORD kSparkleTexture = 1;
constexpr DWORD kSparkleFirstPart = 16;
constexpr FLOAT kSparkleLife = 3.0f;
constexpr DWORD kTutorialKind = 7;
constexpr INT kTutorialFirstPage = 38;
constexpr INT kTutorialLastPage = 46;
// Page p shows entry p + 2 of the tutorial ids.
constexpr INT kTutorialIdOffset = 2;
// Gems of the same kind that must stand beside a gem for a line of three; the gem itself is not
// counted.
constexpr INT kLineNeed = 2;

// Selects the objects that Render draws first, beneath the gems.
bool IsBackgroundKind(DWORD dwKind)
{
    return dwKind == OBJECT_KIND_MASK;
}

// Selects the objects that Render draws over the gems and the frame. Masks are left out because
// the background pass has drawn them already.
bool IsFrontKind(DWORD dwKind)
{
    return dwKind != OBJECT_KIND_BUTTON && dwKind != OBJECT_KIND_ARROW && dwKind != OBJECT_KIND_MASK &&
           dwKind != OBJECT_KIND_FOREGROUND;
}

// The remainder of a negative number is negative in C++, so n is added before a second remainder
// is taken. Wrap(-1, 5): -1 % 5 is -1, plus 5 is 4, and 4 % 5 stays 4. n must be above zero, which
// the board size check in ReadMatch3Part provides.
INT Wrap(INT i, INT n)
{
    return ((i % n) + n) % n;
}
} // namespace

// The base gets the size of SMatch3Stage along with the element type and the tutorial range;
// CurrentMatch3Stage and ReadMatch3Part cast what GetStage returns to that type, so the two must
// stay in step.
CMatch3Level::CMatch3Level(SSharedInfos* pSharedInfos, WORD wIndex)
    : CMiniGameCellLevel(
          pSharedInfos, wIndex,
          {ELEMENT_TYPE_MATCH3, sizeof(SMatch3Stage), kTutorialKind, kTutorialFirstPage, kTutorialLastPage})
{
}

CMatch3Level::~CMatch3Level()
{
    FreePopups();
}

// The list holds bare void pointers, so the records have to be deleted here through their real
// type. RemoveCurrent takes out the entry just visited and its result serves as the next one,
// which is why it stands as the step of the loop.
void CMatch3Level::FreePopups()
{
    for (void* p = m_listPopups.GetFirst(); p; p = m_listPopups.RemoveCurrent())
        delete static_cast<SMatch3Popup*>(p);
}

// The result can be null when there is no current stage; most callers test it, or call
// CellsMatchStage first, before they touch the board.
SMatch3Stage* CMatch3Level::CurrentMatch3Stage()
{
    return static_cast<SMatch3Stage*>(GetStage(m_dwCurrentStage));
}

// Guards the code that indexes m_pCells with the stage's columns and rows. Without it a board that
// was not dealt, or one of another size, would be read outside its array.
bool CMatch3Level::CellsMatchStage()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    return p && HasCells(DWORD(p->byColumns) * p->byRows);
}

// Cells lie row after row: on a board 8 wide, column 3 of row 2 is index 3 + 2 x 8 = 19. Neither
// the stage nor the range is tested here, so the caller must have checked CellsMatchStage and the
// bounds.
SMatch3Cell& CMatch3Level::Cell(INT iColumn, INT iRow)
{
    return m_pCells[iColumn + iRow * CurrentMatch3Stage()->byColumns];
}

// The tool's own button id stands for the active tool and the id after it for the inactive one, so
// the state of the tool is read from the button array and kept nowhere else.
bool CMatch3Level::IsShiftToolActive() const
{
    return m_abButtons[MATCH3_BUTTON_SHIFT] != 0;
}

bool CMatch3Level::IsSwapToolActive() const
{
    return m_abButtons[MATCH3_BUTTON_SWAP] != 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Engine objects, stages and the level file.

HRESULT CMatch3Level::Init()
{
    if (CLevel::Init() < 0)
        return RESULT_FAILED;
    C3DEngine* pEngine = m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    if (!pEngine)
        return RESULT_FAILED;
    m_pGems = pEngine->CreateObject(SCENE_MESH_CREATE_FLAGS, SCENE_MESH_RENDER_FLAGS);
    m_pFrame = pEngine->CreateObject(MINIGAME_QUAD_CREATE_FLAGS, MINIGAME_QUAD_RENDER_FLAGS);
    m_pBoard = pEngine->CreateObject(MINIGAME_QUAD_CREATE_FLAGS, MINIGAME_QUAD_RENDER_FLAGS);
    m_pGemTexture = pEngine->CreateTexture(MINIGAME_TEXTURE_FLAGS, MINIGAME_FILTER_FLAGS);
    // When one object could not be created the others stay in their members, where Release finds
    // and destroys them.
    return m_pGems && m_pFrame && m_pBoard && m_pGemTexture ? RESULT_OK : RESULT_FAILED;
}

// The built stage goes back to -1 along with the objects, so that a later EnterStage on a loaded
// level does not take the old quads for valid.
HRESULT CMatch3Level::Release()
{
    DestroyEngineObjects(m_pSharedInfos, {&m_pGems, &m_pFrame, &m_pBoard}, {&m_pGemTexture});
    FreeCells();
    FreePopups();
    m_iBuiltStage = -1;
    return CLevel::Release();
}

// The base part has to be read first: it supplies the stage count and the stage records that
// ReadMatch3Part then fills.
HRESULT CMatch3Level::ReadDefinition(CStream* pStream)
{
    if (CLevel::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    return ReadMatch3Part(pStream);
}

// Reads the four values common to the level, then one record per stage of the base part. The range
// checks in the loop are what the later code leans on: it divides by these sizes and indexes with
// these kinds without testing them again.
HRESULT CMatch3Level::ReadMatch3Part(CStream* pStream)
{
    auto Fail = [&](DWORD dwStage, const char* pszField)
    { return FailRead("%s (stage %u)", pszField, unsigned(dwStage)); };
    FLOAT fCounterX = 0.0f, fCounterY = 0.0f;
    if (!ReadU32(pStream, &m_dwFrameTexture) || !ReadU32(pStream, &m_dwAreaPart) || !ReadF32(pStream, &fCounterX) ||
        !ReadF32(pStream, &fCounterY))
        return Fail(0, "frame and area parts, counter");
    m_vCounter = {fCounterX, fCounterY, 0.0f};
    const CHiddenObjectsWorld* pWorld = GetWorld();
    for (DWORD i = 0; i < m_dwStageCount; ++i)
    {
        SMatch3Stage* p = static_cast<SMatch3Stage*>(GetStage(i));
        if (!ReadU8(pStream, &p->byAtlasColumns) || !ReadU8(pStream, &p->byAtlasRows) ||
            !ReadU8(pStream, &p->byColumns) || !ReadU8(pStream, &p->byRows) || !ReadU8(pStream, &p->byKindCount) ||
            !ReadU8(pStream, &p->byFirstKind) || !ReadU8(pStream, &p->byFlags))
            return Fail(i, "sheet, board and kinds");
        // The sheet is cut into columns x rows quads in BuildGems, so neither count may be zero.
        if (p->byAtlasColumns == 0 || p->byAtlasRows == 0)
            return Fail(i, "gem sheet of no picture");
        // Both counts are divisors later, in the cell size of BuildGems and in the split of a cell
        // index into column and row. The product is limited because the whole board is allocated
        // from it.
        if (p->byColumns == 0 || p->byRows == 0 || DWORD(p->byColumns) * p->byRows > MATCH3_MAX_CELLS)
            return Fail(i, "board size");
        // A count of zero would make the remainder in DealBoard a division by zero and leave
        // nothing to draw a random kind from.
        if (p->byKindCount == 0)
            return Fail(i, "no gem kind");
        // A gem's kind is used directly as the part number of the sheet's quads, so the last kind
        // must still be a picture. On a sheet of 4 x 2 = 8 pictures, first kind 3 with 5 kinds
        // uses 3 to 7 and passes; with 6 kinds the sum is 9 and the stage is refused.
        if (DWORD(p->byFirstKind) + p->byKindCount > DWORD(p->byAtlasColumns) * p->byAtlasRows)
            return Fail(i, "gem kinds beyond the sheet");
        if (!ReadU32(pStream, &p->dwSelectColor) || !ReadCharField(pStream, p->szTexture, MATCH3_TEXTURE_CHARS) ||
            !ReadU8(pStream, &p->bShowArea) || !ReadU8(pStream, &p->bySparkleParticle) ||
            !ReadF32(pStream, &p->fIdleFrames) || !ReadU32(pStream, &p->dwReserved1))
            return Fail(i, "colour, texture and idle sparkle");
        if (!ReadI32(pStream, &p->iNextStage) || !ReadI32(pStream, &p->iNextLevel))
            return Fail(i, "next stage and level");
        if (!IsNextStageValid(p->iNextStage, m_dwStageCount))
            return Fail(i, "next stage beyond the stages");
        if (!IsNextLevelValid(p->iNextLevel, pWorld))
            return Fail(i, "next level beyond the levels");
        if (!ReadU32(pStream, &p->dwReserved2) || !ReadU32(pStream, &p->dwPointsPerGem) ||
            !ReadI32(pStream, &p->iGoal) || !ReadU32(pStream, &p->dwPage39Value) ||
            !ReadF32(pStream, &p->fPopupSeconds) || !ReadI16(pStream, &p->nButtonSound) ||
            !ReadI16(pStream, &p->nSolvedSound) || !ReadI16(pStream, &p->nMatchSound) ||
            !ReadU16(pStream, &p->wHintReward))
            return Fail(i, "score, sounds and reward");
    }
    return RESULT_OK;
}

// The order and widths of the fields must mirror ReadMatch3Part exactly. No stage count is
// written, as the reader takes it from the base part, so level.stages must hold as many entries as
// the base part has stages. The values are not checked here; the reader refuses bad ones.
bool WriteMatch3Part(CStream* pStream, const SMatch3LevelFile& level)
{
    if (!WriteU32(pStream, level.dwFrameTexture) || !WriteU32(pStream, level.dwAreaPart) ||
        !WriteF32(pStream, level.fCounterX) || !WriteF32(pStream, level.fCounterY))
        return false;
    for (const SMatch3StageFile& s : level.stages)
        if (!WriteU8(pStream, s.byAtlasColumns) || !WriteU8(pStream, s.byAtlasRows) || !WriteU8(pStream, s.byColumns) ||
            !WriteU8(pStream, s.byRows) || !WriteU8(pStream, s.byKindCount) || !WriteU8(pStream, s.byFirstKind) ||
            !WriteU8(pStream, s.byFlags) || !WriteU32(pStream, s.dwSelectColor) ||
            !WriteCharField(pStream, s.strTexture.c_str(), MATCH3_TEXTURE_CHARS) || !WriteU8(pStream, s.bShowArea) ||
            !WriteU8(pStream, s.bySparkleParticle) || !WriteF32(pStream, s.fIdleFrames) ||
            !WriteU32(pStream, s.dwReserved1) || !WriteI32(pStream, s.iNextStage) || !WriteI32(pStream, s.iNextLevel) ||
            !WriteU32(pStream, s.dwReserved2) || !WriteU32(pStream, s.dwPointsPerGem) || !WriteI32(pStream, s.iGoal) ||
            !WriteU32(pStream, s.dwPage39Value) || !WriteF32(pStream, s.fPopupSeconds) ||
            !WriteI16(pStream, s.nButtonSound) || !WriteI16(pStream, s.nSolvedSound) ||
            !WriteI16(pStream, s.nMatchSound) || !WriteU16(pStream, s.wHintReward))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Progress.

HRESULT CMatch3Level::WriteKindProgress(CStream* pStream)
{
    // Always the current stage's board, as the reader expects it; a level never entered has resting gems of the
    // first kind.
    const SMatch3Stage* pStage = CurrentMatch3Stage();
    // Without a stage n is 0 and no cell is written, which also keeps pStage from being used in
    // the loop.
    const DWORD n = pStage ? DWORD(pStage->byColumns) * pStage->byRows : 0;
    const bool bCells = CellsMatchStage();
    for (DWORD i = 0; i < n; ++i)
    {
        const SMatch3Cell c = bCells ? m_pCells[i] : SMatch3Cell{0.0f, SHORT(pStage->byFirstKind), MATCH3_RESTING, 0};
        // One cell takes 16 bytes: fall 4, kind 2, padding 2, state 4, movable flag 1, padding 3.
        // The padding is written as zeros and skipped by the reader.
        if (!WriteF32(pStream, c.fFall) || !WriteI16(pStream, c.nKind) || !WriteU16(pStream, 0) ||
            !WriteI32(pStream, c.iState) || !WriteU8(pStream, c.bMovable) || !WriteU8(pStream, 0) ||
            !WriteU16(pStream, 0))
            return RESULT_FAILED;
    }
    // The progress of the running animation and a drag in hand are not stored; ReadKindProgress
    // starts the animation again from zero and drops the drag.
    if (!WriteI32(pStream, m_iAnimation) || !WriteI32(pStream, m_iAnimCell) || !WriteI32(pStream, m_iAnimOtherCell) ||
        !WriteF32(pStream, m_fShiftBack) || !WriteI32(pStream, m_iScore) || !WriteU8(pStream, m_bSolved) ||
        !WriteU8(pStream, m_bRedeal) || !WriteI16(pStream, m_nSelectedCell) ||
        !pStream->Write(m_abButtons, 1, MATCH3_BUTTON_COUNT) || !WriteCharges(pStream, GetGameData()))
        return RESULT_FAILED;
    return RESULT_OK;
}

// Restores a board written by WriteKindProgress. Everything is read into locals and checked first,
// and the members change only after the last check has passed, so a failure at any point leaves
// the running level untouched.
HRESULT CMatch3Level::ReadKindProgress(CStream* pStream)
{
    const SMatch3Stage* pStage = CurrentMatch3Stage();
    if (!pStage)
        return RESULT_FAILED;
    const INT iColumns = pStage->byColumns, iRows = pStage->byRows;
    const DWORD n = DWORD(iColumns) * DWORD(iRows);
    const INT iFirst = pStage->byFirstKind, iEnd = iFirst + pStage->byKindCount;
    // Compares the bytes left in the stream with what the cells need before any memory is taken.
    // The product is formed in 64 bits so that it cannot wrap.
    if (StreamHasFewer(pStream, uint64_t(n) * MATCH3_CELL_BYTES))
        return RESULT_FAILED;
    // Read into a copy: a damaged record leaves the level as it was.
    SMatch3Cell* pCells = NewCells(n);
    if (!pCells)
        return RESULT_FAILED;
    bool bGood = true;
    for (DWORD i = 0; i < n && bGood; ++i)
    {
        SMatch3Cell& c = pCells[i];
        WORD wPad = 0;
        BYTE byPad = 0;
        // The kind must be one the stage uses because DrawGem takes it as a part number. A fall
        // that is not finite would spread into the gem's drawing position.
        bGood = ReadF32(pStream, &c.fFall) && ReadI16(pStream, &c.nKind) && ReadU16(pStream, &wPad) &&
                ReadI32(pStream, &c.iState) && ReadU8(pStream, &c.bMovable) && ReadU8(pStream, &byPad) &&
                ReadU16(pStream, &wPad) && std::isfinite(c.fFall) && c.nKind >= iFirst && c.nKind < iEnd &&
                c.iState >= MATCH3_FALLING && c.iState <= MATCH3_MATCHED;
    }
    INT iAnimation = 0, iAnimCell = -1, iAnimOther = -1, iScore = 0;
    FLOAT fShiftBack = 0.0f, fSolve = 0.0f, fSkip = 0.0f;
    BYTE bSolved = 0, bRedeal = 0;
    SHORT nSelected = -1;
    BYTE abButtons[MATCH3_BUTTON_COUNT];
    // The leading bGood stops the chain after a bad cell, so nothing more is read from a record
    // already known to be damaged.
    bGood = bGood && ReadI32(pStream, &iAnimation) && ReadI32(pStream, &iAnimCell) && ReadI32(pStream, &iAnimOther) &&
            ReadF32(pStream, &fShiftBack) && ReadI32(pStream, &iScore) && ReadU8(pStream, &bSolved) &&
            ReadU8(pStream, &bRedeal) && ReadI16(pStream, &nSelected) &&
            pStream->Read(abButtons, 1, MATCH3_BUTTON_COUNT) && ReadCharges(pStream, &fSolve, &fSkip);
    // The animated cells are cells, or for a shift sliding back the column and the row (-1 for the one not moved).
    const bool bShiftBack = iAnimation == MATCH3_ANIM_SHIFT_BACK;
    // A shift sliding back stores a column in the first animated value and a row in the second, so
    // their limits are the board's columns and rows; for the other animations both are cell
    // indices below n.
    const INT iFirstLimit = bShiftBack ? iColumns : INT(n), iSecondLimit = bShiftBack ? iRows : INT(n);
    bGood = bGood && iAnimation >= MATCH3_ANIM_NONE && iAnimation <= MATCH3_ANIM_SHRINK && iAnimCell >= -1 &&
            iAnimCell < iFirstLimit && iAnimOther >= -1 && iAnimOther < iSecondLimit && std::isfinite(fShiftBack) &&
            nSelected >= -1 && nSelected < INT(n);
    if (!bGood)
    {
        // The copy has not been handed over yet, so it is freed here.
        std::free(pCells);
        return RESULT_FAILED;
    }
    // From here on the cells belong to the level and must not be freed in this method.
    TakeCells(pCells, n);
    m_iAnimation = iAnimation;
    m_iAnimCell = iAnimCell;
    m_iAnimOtherCell = iAnimOther;
    m_fShiftBack = fShiftBack;
    m_iScore = iScore;
    m_bSolved = bSolved;
    // The number of falls since the goal was reached is not part of the record, so a restored
    // solved board waits through its falls anew.
    m_nSolvedFalls = 0;
    m_bRedeal = bRedeal;
    m_nSelectedCell = nSelected;
    std::memcpy(m_abButtons, abButtons, sizeof(m_abButtons));
    RestoreCharges(fSolve, fSkip);
    m_iDragColumn = m_iDragRow = -1;
    m_vDragOffset = m_vLastPointer = {0.0f, 0.0f, 0.0f};
    // The saved animation state is kept but plays from its beginning.
    m_fTransition = 0.0f;
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// Files, stage entry and sounds.

HRESULT CMatch3Level::LoadFiles()
{
    // BuildGems comes after the base has loaded its files because it measures the board on the
    // scene mesh and takes the frame's texture from it.
    if (CLevel::LoadFiles() < 0 || BuildGems() < 0)
        return RESULT_FAILED;
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->LoadGamesButtonsTexture();
    return RESULT_OK;
}

// The base's result is kept and returned at the end, so a failure there does not stop the gem
// objects and the button texture from being released.
HRESULT CMatch3Level::UnloadFiles()
{
    const HRESULT hr = CLevel::UnloadFiles();
    ReleaseEngineObjects({m_pGems, m_pFrame, m_pBoard}, {m_pGemTexture});
    m_iBuiltStage = -1;
    if (CHiddenObjectsWorld* pWorld = GetWorld(); pWorld && pWorld->m_pMenus)
        pWorld->m_pMenus->UnloadGamesButtonsTexture();
    return hr;
}

// Derives the cell size and the grid's origin from the area part of the scene mesh, then builds
// the gem quads, the frame and the board for the current stage. The deal, the drawing and the hit
// tests all use the sizes set here, so it has to run again when the stage changes.
HRESULT CMatch3Level::BuildGems()
{
    const SMatch3Stage* pStage = CurrentMatch3Stage();
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    SBoardArea area;
    // A missing scene mesh counts as zero parts, so the frame test fails for any part number. That
    // is what allows m_pSceneMesh to be used further down without a test of its own.
    if (!pStage || !pWorld || !pData || !m_pGems || !m_pFrame || !m_pBoard || !m_pGemTexture ||
        m_dwFrameTexture >= (m_pSceneMesh ? m_pSceneMesh->m_dwPartCount : 0) ||
        !GetBoardArea(m_pSceneMesh, m_dwAreaPart, &area))
        return RESULT_FAILED;
    const FLOAT z = pWorld->GetFitZoom(m_fBackgroundWidth, m_fBackgroundHeight, IsObjectListHidden() ? 1 : 0,
                                       IsHudHidden() ? 1 : 0);
    // The area is scaled by the fit zoom and shared evenly: an area 0.8 wide at zoom 1 with 8
    // columns gives cells 0.1 wide. Cells need not be square.
    m_fCellWidth = z * (area.x1 - area.x0) / FLOAT(pStage->byColumns);
    m_fCellHeight = z * (area.y1 - area.y0) / FLOAT(pStage->byRows);
    m_fOriginX = z * area.x0;
    m_fOriginY = z * area.y0;
    // The texture object is reused from stage to stage, so the previous picture is let go before
    // the new one is loaded into it.
    m_pGemTexture->Release();
    if (LoadNamedTexture(m_pSharedInfos, m_pGemTexture, pStage->szTexture) < 0)
        return RESULT_FAILED;
    // One quad per picture of the sheet; a gem draws the part of its kind.
    if (BuildCellQuads(m_pGems, pStage->byAtlasColumns, pStage->byAtlasRows, m_fCellWidth, m_fCellHeight, 0.0f, 0.0f,
                       1.0f, 1.0f, nullptr, m_pGemTexture) < 0)
        return RESULT_FAILED;
    C3DTexture* pFrameTexture = m_pSceneMesh->GetPartTexture(m_dwFrameTexture, 0);
    const FLOAT W = pData->m_fBackgroundObjectWidth, H = pData->m_fBackgroundObjectHeight;
    if (BuildFrameRing(m_pFrame, area, W, H, pFrameTexture) < 0 ||
        BuildBoardQuad(m_pBoard, area, W, H, pFrameTexture) < 0)
        return RESULT_FAILED;
    // Set only after every step has succeeded; after a failed build the old value remains and the
    // stage is not taken for built.
    m_iBuiltStage = INT(m_dwCurrentStage);
    return RESULT_OK;
}

void CMatch3Level::PlayStageSounds()
{
    CLevel::PlayStageSounds();
    if (const SMatch3Stage* p = CurrentMatch3Stage())
    {
        const SHORT anSounds[] = {p->nButtonSound, p->nSolvedSound, p->nMatchSound};
        AddStageSounds(GetWorld(), anSounds, 3);
    }
}

HRESULT CMatch3Level::EnterStage(DWORD dwReason)
{
    const HRESULT hr = CLevel::EnterStage(dwReason);
    m_bStageCompleted = 0;
    // A stage of another board size or sheet than the one the gems were built for builds them anew.
    HRESULT hrBuild = RESULT_OK;
    // While the level's files are not loaded there is nothing to build on; LoadFiles calls
    // BuildGems itself for the stage that is current then.
    if (m_bLoaded && m_iBuiltStage != INT(m_dwCurrentStage))
        hrBuild = BuildGems();
    // The deal follows the build because the starting heights of the gems are multiples of
    // m_fCellHeight. It also runs when the build failed, and the failure is reported afterwards.
    DealBoard(1);
    StartCharges();
    return hr < 0 ? hr : hrBuild;
}

// ---------------------------------------------------------------------------------------------------------------
// The board.

void CMatch3Level::DealBoard(BYTE bReset)
{
    // Fills the board with new gems and lets them fall in. With bReset (stage entry) the score
    // goes to zero and the SOLVE and SKIP buttons begin to charge; RESTART and the deal after a
    // board without moves pass 0 and keep both. The solved flag is cleared in either case, so a
    // solved stage must not come here unless it is meant to start again.
    SMatch3Stage* p = CurrentMatch3Stage();
    m_iDragColumn = m_iDragRow = -1;
    m_vDragOffset = m_vLastPointer = {0.0f, 0.0f, 0.0f};
    m_nSelectedCell = -1;
    m_bSolved = 0;
    m_nSolvedFalls = 0;
    m_iMode = LEVEL_MODE_NONE;
    if (!p)
        return;

    // When a stage has both tools the swap starts active and the shift is shown as inactive: SWAP
    // 1, SWAP + 1 0, SHIFT 0, SHIFT + 1 1. With the shift alone SHIFT is 1 and the other three are
    // 0, so there is no inactive button to click.
    const bool bSwap = p->byFlags & MATCH3_SWAP, bShift = p->byFlags & MATCH3_SHIFT;
    m_abButtons[MATCH3_BUTTON_SWAP] = bSwap ? 1 : 0;
    m_abButtons[MATCH3_BUTTON_SWAP + 1] = 0;
    m_abButtons[MATCH3_BUTTON_SHIFT] = bShift && !bSwap ? 1 : 0;
    m_abButtons[MATCH3_BUTTON_SHIFT + 1] = bShift && bSwap ? 1 : 0;
    m_abButtons[MINIGAME_BUTTON_RESTART] = 1;
    m_abButtons[MINIGAME_BUTTON_NEVER] = 0;
    if (bReset)
    {
        m_abButtons[MINIGAME_BUTTON_SOLVE] = m_abButtons[MINIGAME_BUTTON_SKIP] = 0;
        m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = m_abButtons[MINIGAME_BUTTON_SKIP_CHARGING] = 1;
    }

    InitRandom(m_pSharedInfos, DWORD(GetSystemRandom()));
    const INT iColumns = p->byColumns, iRows = p->byRows, iCount = p->byKindCount, iFirst = p->byFirstKind;
    // If the cells cannot be allocated the filling is skipped; the rest of the class then stays
    // off the board through CellsMatchStage.
    if (MakeCells(DWORD(iColumns) * iRows))
    {
        // Rows go from the top and columns from the left, so the cells looked at by HasTwoLeft and
        // HasTwoAbove already hold kinds of this deal.
        for (INT r = 0; r < iRows; ++r)
            for (INT c = 0; c < iColumns; ++c)
            {
                SHORT k = SHORT(iFirst + DrawBelow(m_pSharedInfos, iCount));
                auto Next = [&](SHORT n) { return SHORT((n + 1) % iCount + iFirst); };
                // The left test is made twice because the change after the test above can bring
                // back the kind of the left pair. With kinds 0 to 4, a left pair of 1 and an upper
                // pair of 0, a drawn 0 passes the left test, becomes 1 after the upper test and 2
                // after the second left test.
                if (!HasTwoLeft(c, r, kLineNeed, k))
                    k = Next(k);
                if (!HasTwoAbove(c, r, kLineNeed, k))
                    k = Next(k);
                if (!HasTwoLeft(c, r, kLineNeed, k))
                    k = Next(k);
                SMatch3Cell& cell = Cell(c, r);
                cell.nKind = k;
                cell.iState = MATCH3_FALLING;
                // The fall is the distance above the gem's place from which it starts. On 8 rows
                // the top row falls 8.5 cell heights and the bottom row 1.5.
                cell.fFall = (FLOAT(iRows - r) + 0.5f) * m_fCellHeight;
            }
    }
    if (bReset)
        m_iScore = 0;
    // A deal goes through the ordinary fall animation; it is the end of that fall that sets the
    // gems to rest, looks for lines and counts the moves.
    m_iAnimCell = m_iAnimOtherCell = -1;
    m_iAnimation = MATCH3_ANIM_FALL;
    m_fTransition = 0.0f;
    m_fShiftBack = 0.0f;
    m_fIdleFrames = 0.0f;
    DropSparkle();
}

// Contrary to what the name suggests, true means that nKind may be put here: the iLength cells to
// the left are not all of that kind, or there are fewer than iLength of them. False means that the
// gem would complete a line. Kinds alone are compared, not states, since freshly dealt gems are
// all falling.
bool CMatch3Level::HasTwoLeft(INT iColumn, INT iRow, INT iLength, SHORT nKind)
{
    if (iColumn < iLength)
        return true;
    for (INT i = 1; i <= iLength; ++i)
        if (Cell(iColumn - i, iRow).nKind != nKind)
            return true;
    return false;
}

// The same test as HasTwoLeft, upwards in the column: true when nKind completes no line with the
// iLength cells above.
bool CMatch3Level::HasTwoAbove(INT iColumn, INT iRow, INT iLength, SHORT nKind)
{
    if (iRow < iLength)
        return true;
    for (INT i = 1; i <= iLength; ++i)
        if (Cell(iColumn, iRow - i).nKind != nKind)
            return true;
    return false;
}

// Counts the gems of nKind that join up with position (iX, iY), walking up to iLength places to
// each side; the position itself is not counted. In a row A A x A, asked for A at x, the left side
// gives 2 and the right side 1, so the result is 3. The board is not changed, which lets callers
// test a move before making it.
INT CMatch3Level::CountLine(INT iX, INT iY, bool bAlongRow, INT iShift, INT iLength, SHORT nKind, INT iExcludedA,
                            INT iExcludedB)
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    const INT iColumns = p->byColumns, iLine = bAlongRow ? p->byColumns : p->byRows;
    const INT iAt = bAlongRow ? iX : iY;
    INT n = 0;
    for (INT iStep : {-1, 1})
        for (INT d = 1; d <= iLength; ++d)
        {
            // The walk follows the positions on the board; after a shift position i shows the gem of i + shift.
            const INT i = iAt + iStep * d;
            // The edge of the board ends a line even under a shift: gems wrap around the line, but
            // the first and last positions are not neighbours.
            if (i < 0 || i >= iLine)
                break;
            // With a line of 5 and a shift of 1, position 4 shows the gem now standing at 5 % 5 =
            // 0, and position 0 the gem of 1.
            const INT j = iShift ? Wrap(i + iShift, iLine) : i;
            const INT iCell = bAlongRow ? j + iY * iColumns : iX + j * iColumns;
            // The excluded cells are those whose gems are being moved. They would no longer be
            // where the array has them, so the walk stops there instead of counting them.
            if (iCell == iExcludedA || iCell == iExcludedB)
                break;
            const SMatch3Cell& c = m_pCells[iCell];
            // A gem that is not at rest is passed over without ending the line, but it uses up one
            // of the iLength steps.
            if (c.iState != MATCH3_RESTING)
                continue;
            if (c.nKind != nKind)
                break;
            ++n;
        }
    return n;
}

// Both sides are added together, so with iLength 2 one equal gem on each side is enough, as are
// two on the same side.
bool CMatch3Level::MakesRowLine(INT iX, INT iY, INT iShift, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB)
{
    return CountLine(iX, iY, true, iShift, iLength, nKind, iExcludedA, iExcludedB) >= iLength;
}

bool CMatch3Level::MakesColumnLine(INT iX, INT iY, INT iShift, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB)
{
    return CountLine(iX, iY, false, iShift, iLength, nKind, iExcludedA, iExcludedB) >= iLength;
}

// Tests a kind at a place of the unshifted board in both directions; this is what a swap needs,
// where two cells alone change.
bool CMatch3Level::MakesLine(INT iX, INT iY, INT iLength, SHORT nKind, INT iExcludedA, INT iExcludedB)
{
    return MakesRowLine(iX, iY, 0, iLength, nKind, iExcludedA, iExcludedB) ||
           MakesColumnLine(iX, iY, 0, iLength, nKind, iExcludedA, iExcludedB);
}

// Tries a shift on the unchanged board: true when at least one gem of the line would complete a
// line at its new position. One of iColumn and iRow is -1 and the other names the line.
// ReleaseShift calls it before RotateLine, so a refused shift needs no undoing.
bool CMatch3Level::ShiftMakesLine(INT iColumn, INT iRow, INT iShift, INT iLength)
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p || !CellsMatchStage())
        return false;
    const INT iColumns = p->byColumns, iRows = p->byRows;
    const bool bColumn = iColumn != -1;
    const INT iLine = bColumn ? iRows : iColumns;
    for (INT k = 0; k < iLine; ++k)
    {
        // The gem that would land at position k, and the cell it stands in now.
        const INT iFrom = Wrap(k + iShift, iLine);
        // The gem's present cell is also passed as the excluded one, so that a gem does not count
        // itself as its own neighbour.
        const INT iCell = bColumn ? iColumn + iFrom * iColumns : iFrom + iRow * iColumns;
        const SHORT nKind = m_pCells[iCell].nKind;
        const INT x = bColumn ? iColumn : k, y = bColumn ? k : iRow;
        // Along the moved line all gems travel together, so the shift goes into the count. The
        // crossing lines stand still and are counted without it, in the line below.
        const bool bAlong = bColumn ? MakesColumnLine(x, y, iShift, iLength, nKind, iCell, -1)
                                    : MakesRowLine(x, y, iShift, iLength, nKind, iCell, -1);
        const bool bAcross = bColumn ? MakesRowLine(x, y, 0, iLength, nKind, iCell, -1)
                                     : MakesColumnLine(x, y, 0, iLength, nKind, iCell, -1);
        if (bAlong || bAcross)
            return true;
    }
    return false;
}

// Carries out a shift that ShiftMakesLine has judged, with the same sign: on a line of 5 with
// shift 1, the gem at 1 goes to 0 and the gem at 0 wraps to 4. Whole cell records move, not just
// the kinds.
void CMatch3Level::RotateLine(INT iColumn, INT iRow, INT iShift)
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    const INT iColumns = p->byColumns, iRows = p->byRows;
    const bool bColumn = iColumn != -1;
    const INT iLine = bColumn ? iRows : iColumns;
    auto At = [&](INT k) -> SMatch3Cell& { return bColumn ? Cell(iColumn, k) : Cell(k, iRow); };
    // The line is copied first; written in place, the early steps would overwrite gems that have
    // not been moved yet.
    std::vector<SMatch3Cell> line(static_cast<size_t>(iLine));
    for (INT k = 0; k < iLine; ++k)
        line[size_t(k)] = At(k);
    // The gem at position k goes to k - shift.
    for (INT k = 0; k < iLine; ++k)
        At(Wrap(k - iShift, iLine)) = line[size_t(k)];
}

// Marks every run of three or more equal gems as matched and returns how many gems were newly
// marked. Rows are walked first, then columns, through one shared run buffer. The marks are what
// the shrink animation draws and what Collapse then replaces; points, goal check and sound follow
// when anything was marked.
INT CMatch3Level::FindMatches()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p || !CellsMatchStage())
        return 0;
    const INT iColumns = p->byColumns, iRows = p->byRows;
    INT m = 0;
    std::vector<INT> run;
    auto Flush = [&]
    {
        if (run.size() >= 3)
            for (INT i : run)
                if (m_pCells[i].iState != MATCH3_MATCHED)
                {
                    // Marking once keeps a gem in both a row and a column line from being counted
                    // twice: a row of three crossing a column of three gives 5 gems, not 6.
                    m_pCells[i].iState = MATCH3_MATCHED;
                    ++m;
                }
        run.clear();
    };
    // A run goes over resting and matched gems of one kind; a falling gem is passed over without ending it.
    auto Walk = [&](INT iCell)
    {
        const SMatch3Cell& c = m_pCells[iCell];
        if (c.iState == MATCH3_FALLING)
            return;
        // The finished run is flushed before the gem is added, so that the gem of the other kind
        // begins the next run.
        if (!run.empty() && m_pCells[run.front()].nKind != c.nKind)
            Flush();
        run.push_back(iCell);
    };
    for (INT r = 0; r < iRows; ++r)
    {
        for (INT c = 0; c < iColumns; ++c)
            Walk(c + r * iColumns);
        // Ends the run with the row; otherwise gems at the end of one row would join those at the
        // start of the next.
        Flush();
    }
    // Gems matched in the row pass still take part here, since Walk passes over falling gems
    // alone. That is how crossing lines are both found.
    for (INT c = 0; c < iColumns; ++c)
    {
        for (INT r = 0; r < iRows; ++r)
            Walk(c + r * iColumns);
        Flush();
    }
    if (m > 0)
    {
        // The product is formed in 64 bits before AddScore receives it. Five gems at 100 points
        // make a pop-up of 500; m_iScore itself grows later, when UpdatePopups sees that pop-up
        // expire.
        AddScorePopup(AddScore(0, int64_t(m) * p->dwPointsPerGem));
        CheckGoal();
        PlayButtonSound(WORD(p->nMatchSound));
    }
    return m;
}

// Closes the gaps left by matched gems and refills the columns from above. In a column of 5 with
// rows 2 and 3 matched, row 4 stays, the gems of rows 1 and 0 go to rows 3 and 2 and fall 2 cells,
// and the matched records end up in rows 1 and 0, where the second pass turns them into new gems.
void CMatch3Level::Collapse()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p || !CellsMatchStage())
        return;
    const INT iColumns = p->byColumns, iRows = p->byRows;
    for (INT c = 0; c < iColumns; ++c)
    {
        // The lowest row of the column not yet filled. It moves up by one for every resting gem
        // met, so gems keep their order.
        INT iFill = iRows - 1;
        for (INT r = iRows - 1; r >= 0; --r)
        {
            if (Cell(c, r).iState != MATCH3_RESTING)
                continue;
            if (r != iFill)
            {
                // An exchange rather than a copy: the matched record rises to the gem's old cell,
                // and the matched cells gather at the top of the column.
                std::swap(Cell(c, r), Cell(c, iFill));
                SMatch3Cell& moved = Cell(c, iFill);
                moved.iState = MATCH3_FALLING;
                moved.fFall = FLOAT(iFill - r) * m_fCellHeight;
            }
            --iFill;
        }
    }
    for (INT c = 0; c < iColumns; ++c)
    {
        // Counts the new gems of the column from the lowest up, so that they start stacked above
        // the board without overlapping.
        INT b = 0;
        for (INT r = iRows - 1; r >= 0; --r)
        {
            SMatch3Cell& cell = Cell(c, r);
            if (cell.iState != MATCH3_MATCHED)
                continue;
            ++b;
            cell.iState = MATCH3_FALLING;
            // With two new gems, row 1 gets a fall of (1 + 1) cells and row 0 of (0 + 2): they
            // start at rows -1 and -2, one directly above the other.
            cell.fFall = FLOAT(r + b) * m_fCellHeight;
            cell.nKind = SHORT(p->byFirstKind + DrawBelow(m_pSharedInfos, p->byKindCount));
        }
    }
}

// Has to run before FindMatches and CountMoves at the end of a fall, because both pass over gems
// that are still falling.
void CMatch3Level::SettleFalling(INT iFirst, INT iSecond)
{
    for (DWORD i = 0; i < m_dwCellCount; ++i)
        if (m_pCells[i].iState == iFirst)
        {
            m_pCells[i].iState = iSecond;
            m_pCells[i].fFall = 0.0f;
        }
}

// Marks in bMovable each gem that some permitted move would bring into a line, and returns the
// number of marked gems, which is not the number of moves. Zero leads to a new deal in
// UpdateAnimation; the marks also choose where UpdateIdleSparkle points.
INT CMatch3Level::CountMoves()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p || !CellsMatchStage())
        return 0;
    const INT iColumns = p->byColumns, iRows = p->byRows;
    const BYTE f = p->byFlags;
    for (DWORD i = 0; i < m_dwCellCount; ++i)
        m_pCells[i].bMovable = 0;
    // Each gem of the pair is tested at the other's place, unless it is marked already.
    auto TestPair = [&](INT a, INT b, bool (CMatch3Level::*pfLine)(INT, INT, INT, INT, SHORT, INT, INT), bool bShift)
    {
        const INT aCells[2] = {a, b};
        for (INT k = 0; k < 2; ++k)
        {
            // Each gem is judged by its own kind at the other's cell, with both cells excluded
            // since neither gem will be where it is now. The function pointer is used for shifts
            // alone, which is why the neighbour loops can pass nullptr.
            SMatch3Cell& gem = m_pCells[aCells[k]];
            const INT iOther = aCells[1 - k];
            if (gem.bMovable)
                continue;
            const INT x = iOther % iColumns, y = iOther / iColumns;
            const bool bLine = bShift ? (this->*pfLine)(x, y, 0, kLineNeed, gem.nKind, a, b)
                                      : MakesLine(x, y, kLineNeed, gem.nKind, a, b);
            if (bLine)
                gem.bMovable = 1;
        }
    };
    // A stage with shifts limited to one cell is examined by the same neighbour test as a stage
    // with swaps.
    if ((f & MATCH3_SWAP) || ((f & MATCH3_SHIFT) && (f & MATCH3_SHIFT_ONE)))
    {
        // Taking the right neighbour here and the lower one in the next loop visits every
        // neighbouring pair once.
        for (INT r = 0; r < iRows; ++r)
            for (INT c = 0; c + 1 < iColumns; ++c)
                TestPair(c + r * iColumns, c + 1 + r * iColumns, nullptr, false);
        for (INT c = 0; c < iColumns; ++c)
            for (INT r = 0; r + 1 < iRows; ++r)
                TestPair(c + r * iColumns, c + (r + 1) * iColumns, nullptr, false);
    }
    if ((f & MATCH3_SHIFT) && !(f & MATCH3_SHIFT_ONE))
    {
        // Along a row a gem can reach any place of it: it must make a column line there, and the reverse.
        for (INT r = 0; r < iRows; ++r)
            for (INT a = 0; a < iColumns; ++a)
                for (INT b = a + 1; b < iColumns; ++b)
                    TestPair(a + r * iColumns, b + r * iColumns, &CMatch3Level::MakesColumnLine, true);
        for (INT c = 0; c < iColumns; ++c)
            for (INT a = 0; a < iRows; ++a)
                for (INT b = a + 1; b < iRows; ++b)
                    TestPair(c + a * iColumns, c + b * iColumns, &CMatch3Level::MakesRowLine, true);
        // Across the wrap: the last gem next to the first two, the first next to the last two.
        if (iColumns > 3)
            for (INT r = 0; r < iRows; ++r)
            {
                // More than three columns are required because in a row of three the last gem and
                // the first two would already be a line. With kinds A A x y A, shifting the row
                // brings the last A next to the first two, so the last gem is marked.
                SMatch3Cell &first = Cell(0, r), &last = Cell(iColumns - 1, r);
                if (Cell(0, r).nKind == last.nKind && Cell(1, r).nKind == last.nKind)
                    last.bMovable = 1;
                if (Cell(iColumns - 2, r).nKind == first.nKind && last.nKind == first.nKind)
                    first.bMovable = 1;
            }
        if (iRows > 3)
            for (INT c = 0; c < iColumns; ++c)
            {
                SMatch3Cell &first = Cell(c, 0), &last = Cell(c, iRows - 1);
                if (first.nKind == last.nKind && Cell(c, 1).nKind == last.nKind)
                    last.bMovable = 1;
                if (Cell(c, iRows - 2).nKind == first.nKind && last.nKind == first.nKind)
                    first.bMovable = 1;
            }
    }
    // The marks are counted afterwards because a gem can be tested in several pairs and must count
    // once.
    INT n = 0;
    for (DWORD i = 0; i < m_dwCellCount; ++i)
        n += m_pCells[i].bMovable ? 1 : 0;
    return n;
}

// The work of the SOLVE button: all gems of the commonest kind are marked as matched, wherever
// they stand, and paid like a line. The shrink that follows leads into Collapse and the usual
// cascade.
void CMatch3Level::RemoveMostFrequentKind()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p || !CellsMatchStage())
        return;
    std::vector<INT> counts(p->byKindCount, 0);
    for (DWORD i = 0; i < m_dwCellCount; ++i)
    {
        const INT k = m_pCells[i].nKind - p->byFirstKind;
        if (k >= 0 && k < INT(counts.size()))
            ++counts[size_t(k)];
    }
    size_t iBest = 0;
    // The strict comparison gives a tie to the lowest kind.
    for (size_t k = 1; k < counts.size(); ++k)
        if (counts[k] > counts[iBest])
            iBest = k;
    const SHORT nKind = SHORT(p->byFirstKind + iBest);
    INT n = 0;
    for (DWORD i = 0; i < m_dwCellCount; ++i)
        if (m_pCells[i].nKind == nKind)
        {
            m_pCells[i].iState = MATCH3_MATCHED;
            ++n;
        }
    // The animation is set to the shrink directly, since the gems are marked here and FindMatches
    // is not needed.
    m_iAnimation = MATCH3_ANIM_SHRINK;
    m_fTransition = 0.0f;
    if (n > 0)
    {
        AddScorePopup(AddScore(0, int64_t(n) * p->dwPointsPerGem));
        CheckGoal();
    }
}

// An accepted swap exchanges the records at once and the animation only shows the way there; a
// rejected one leaves the board alone and plays a move there and back. UpdateAnimation searches
// for lines after the accepted kind alone.
void CMatch3Level::StartSwap(INT iCell, INT iOtherCell, BYTE bAccepted)
{
    if (bAccepted)
        std::swap(m_pCells[iCell], m_pCells[iOtherCell]);
    m_iAnimation = bAccepted ? MATCH3_ANIM_SWAP : MATCH3_ANIM_SWAP_BACK;
    m_iAnimCell = iCell;
    m_iAnimOtherCell = iOtherCell;
    m_fTransition = 0.0f;
}

// Reuses the two animated-cell members for a column and a row, one of them -1. ReadKindProgress
// and Render read them this way while this animation runs, so the order of the two must not
// change.
void CMatch3Level::StartShiftBack(INT iColumn, INT iRow, FLOAT fOffset)
{
    m_iAnimation = MATCH3_ANIM_SHIFT_BACK;
    m_iAnimCell = iColumn;
    m_iAnimOtherCell = iRow;
    m_fShiftBack = fOffset;
    m_fTransition = 0.0f;
}

// Decides a swap before it is made: it is good when at least one of the two gems completes a line
// at the other's place. Two gems of one kind are refused, as their exchange would change nothing.
bool CMatch3Level::AcceptsSwap(INT iSelected, INT iClicked)
{
    const SMatch3Cell &s = m_pCells[iSelected], &f = m_pCells[iClicked];
    if (s.nKind == f.nKind)
        return false;
    const INT iColumns = CurrentMatch3Stage()->byColumns;
    // In a row A A B A, swapping the last two tests A at cell 2: cells 1 and 0 match, cell 3 is
    // excluded, and the count of 2 accepts the swap.
    return MakesLine(iSelected % iColumns, iSelected / iColumns, kLineNeed, f.nKind, iSelected, iClicked) ||
           MakesLine(iClicked % iColumns, iClicked / iColumns, kLineNeed, s.nKind, iSelected, iClicked);
}

// Maps the progress of a fall to the covered part of its height, with four parabolas that meet at
// 1. The gem first lands at d = 1 / 2.75, where 7.5625 x d x d is 1, springs back to 0.75 at 1.5 /
// 2.75, and then makes two smaller bounces. Values below 0 give 0 and values above 1 give 1, so
// callers may overshoot.
FLOAT CMatch3Level::Bounce(FLOAT d)
{
    constexpr FLOAT k = 7.5625f, s = 2.75f;
    if (d < 0.0f)
        return 0.0f;
    if (d < 1.0f / s)
        return k * d * d;
    if (d < 2.0f / s)
    {
        d -= 1.5f / s;
        return k * d * d + 0.75f;
    }
    if (d < 2.5f / s)
    {
        d -= 2.25f / s;
        return k * d * d + 0.9375f;
    }
    if (d <= 1.0f)
    {
        d -= 2.625f / s;
        return k * d * d + 0.984375f;
    }
    return 1.0f;
}

// ---------------------------------------------------------------------------------------------------------------
// Scoring.

void CMatch3Level::AddScorePopup(INT iPoints)
{
    const SGameData* pData = GetGameData();
    SMatch3Popup* pPopup = new (std::nothrow) SMatch3Popup;
    if (!pPopup)
        return;
    pPopup->fLife = 1.0f;
    // Smaller y is higher on the screen, so the pop-up stands one font height above the score
    // counter.
    pPopup->vPosition = {m_vCounter.x, m_vCounter.y - (pData ? pData->m_fTimerFontHeight : 0.0f), m_vCounter.z};
    pPopup->iPoints = iPoints;
    // An entry that the list did not take has no other owner and is deleted here.
    if (m_listPopups.AddLast(pPopup) < 0)
        delete pPopup;
}

// Succeeds only in the call that turns the stage solved; an unreached goal and a stage solved
// before both return RESULT_FAILED. UpdatePopups relies on this to notice the moment of solving.
HRESULT CMatch3Level::CheckGoal()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    // Once solved the goal has been rewarded; later points only count.
    if (!p || m_bSolved || m_iScore < p->iGoal)
        return RESULT_FAILED;
    // The flag is set before the sound and the hints, and it closes this method for further calls,
    // so the hint reward is given once per deal.
    m_bSolved = 1;
    PlayButtonSound(WORD(p->nSolvedSound));
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (pWorld && pWorld->m_pHint)
        pWorld->m_pHint->AddHints(p->wHintReward);
    return RESULT_OK;
}

// Ages the pop-ups and pays their points into the score when their life falls below zero. The
// score on the counter therefore lags behind the matches by the life of a pop-up.
void CMatch3Level::UpdatePopups()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p)
        return;
    const FLOAT fStep = FadeStep(FLOAT(m_pSharedInfos->m_dTimeFactor) / 30.0f, p->fPopupSeconds);
    for (void* pValue = m_listPopups.GetFirst(); pValue;)
    {
        SMatch3Popup* pPopup = static_cast<SMatch3Popup*>(pValue);
        pPopup->fLife -= fStep;
        if (pPopup->fLife >= 0.0f)
        {
            pValue = m_listPopups.GetNext();
            continue;
        }
        // The score stops at the goal: 900 points plus a pop-up of 300 with a goal of 1000 shows
        // 1000.
        m_iScore = std::min(AddScore(m_iScore, pPopup->iPoints), p->iGoal);
        // Cleared because the return below can leave this pop-up in the list. The next call then
        // finds it expired again, adds nothing, gets no success from CheckGoal, as the stage is
        // solved, and deletes it.
        pPopup->iPoints = 0;
        if (m_iMode != MINIGAME_MODE_ARROWS && CheckGoal() >= 0)
            return;
        delete pPopup;
        pValue = m_listPopups.RemoveCurrent();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Frames.

void CMatch3Level::DropSparkle()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (m_hSparkle && pWorld && pWorld->m_pParticules)
        pWorld->m_pParticules->RemoveEmitter(m_hSparkle);
    // The handle is forgotten even when there is no particle system left to remove the emitter
    // from.
    m_hSparkle = PARTICULE_NO_HANDLE;
}

// After enough idle frames a sparkle appears on a random gem that has a move, using the marks left
// by the last CountMoves.
void CMatch3Level::UpdateIdleSparkle()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    // Time does not pass while the board is moving or solved. A rejected swap is the exception: it
    // changes nothing on the board, so it does not hold up the hint.
    if (!p || m_bSolved || (m_iAnimation != MATCH3_ANIM_NONE && m_iAnimation != MATCH3_ANIM_SWAP_BACK))
        return;
    m_fIdleFrames += FLOAT(m_pSharedInfos->m_dTimeFactor);
    if (!(m_fIdleFrames > p->fIdleFrames))
        return;
    // The count restarts before the remaining tests, so a line held at this moment puts the
    // sparkle off by a whole idle period.
    m_fIdleFrames = 0.0f;
    if (m_iDragColumn != -1 || m_iDragRow != -1 || !CellsMatchStage())
        return;
    INT m = 0;
    for (DWORD i = 0; i < m_dwCellCount; ++i)
        m += m_pCells[i].bMovable ? 1 : 0;
    if (m == 0)
        return;
    // Picks the k-th movable gem, counted from 1: with m = 3 and a draw of 1, k is 2 and the loop
    // below stops at the second marked cell.
    INT k = 1 + DrawBelow(m_pSharedInfos, m);
    DWORD iCell = 0;
    // The order in the condition matters: k goes down for movable gems alone.
    for (; iCell < m_dwCellCount; ++iCell)
        if (m_pCells[iCell].bMovable && --k == 0)
            break;
    DropSparkle();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !pWorld->m_pParticules)
        return;
    const SBoardGrid grid =
        MakeBoardGrid(GetGameData(), p->byColumns, p->byRows, m_fCellWidth, m_fCellHeight, m_fOriginX, m_fOriginY);
    const vec3 vAt = grid.Centre(INT(iCell) % p->byColumns, INT(iCell) / p->byColumns);
    m_hSparkle = pWorld->m_pParticules->AddSparkle(&vAt, kSparkleTexture, p->bySparkleParticle + kSparkleFirstPart, 0,
                                                   kSparkleLife, kWhite, nullptr);
}

// Advances the running animation and, when it is over, chooses the next one. An accepted swap
// leads to a shrink, a shrink to a fall, and a fall either to another shrink when new lines have
// formed or to rest. The board's data changes at these transitions, not during the animation.
void CMatch3Level::UpdateAnimation()
{
    // Besides stopping at rest, this keeps the index into kAnimationSteps within its six entries.
    if (m_iAnimation <= MATCH3_ANIM_NONE || m_iAnimation > MATCH3_ANIM_SHRINK)
        return;
    // With a time factor of 1, a step of 0.15 reaches 0.9 after six frames and ends the animation
    // at 1.05 in the seventh.
    m_fTransition += FLOAT(m_pSharedInfos->m_dTimeFactor) * kAnimationSteps[m_iAnimation];
    if (!(m_fTransition > 1.0f))
        return;
    switch (m_iAnimation)
    {
    case MATCH3_ANIM_SWAP:
        // The result is not needed: StartSwap got here with a swap that AcceptsSwap had found to
        // make a line.
        FindMatches();
        m_iAnimation = MATCH3_ANIM_SHRINK;
        m_fIdleFrames = 0.0f;
        break;
    case MATCH3_ANIM_FALL:
        // The gems must be at rest first, or FindMatches would pass over them.
        SettleFalling(MATCH3_FALLING, MATCH3_RESTING);
        // Counts the falls of a solved board up to the limit that IsBoardSettling tests.
        if (m_bSolved && m_nSolvedFalls < kSolvedFallsWaited)
            ++m_nSolvedFalls;
        if (FindMatches() > 0)
            m_iAnimation = MATCH3_ANIM_SHRINK;
        else
        {
            m_iAnimation = MATCH3_ANIM_NONE;
            // A solved stage is not dealt again, so its last board is not said to have no move left.
            if (CountMoves() == 0 && !m_bSolved)
            {
                if (const SGameData* pData = GetGameData())
                    PushPopupText(INT(pData->m_dwTutorialTextIds[MATCH3_NO_MOVE_TEXT]));
                // The new deal is left to the next Update, where it is dropped if the stage has
                // been solved in between.
                m_bRedeal = 1;
            }
        }
        m_fIdleFrames = 0.0f;
        break;
    case MATCH3_ANIM_SHRINK:
        // Collapse replaces the shrunken gems now that they are no longer visible; the fall that
        // follows shows the result.
        Collapse();
        m_iAnimation = MATCH3_ANIM_FALL;
        m_fIdleFrames = 0.0f;
        break;
    // Reached by the rejected swap and the shift sliding back: the board was never changed, so it
    // simply rests.
    default:
        m_iAnimation = MATCH3_ANIM_NONE;
        break;
    }
    m_fShiftBack = 0.0f;
    m_fTransition = 0.0f;
}

INT CMatch3Level::Update()
{
    // A sparkle that has ended by itself (or was cleared) is no longer held.
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (m_hSparkle && (!pWorld || !pWorld->m_pParticules || !pWorld->m_pParticules->HasEmitter(m_hSparkle)))
        m_hSparkle = PARTICULE_NO_HANDLE;
    // A stage solved meanwhile (its goal reached or skipped in this frame) is not dealt again: a new board would
    // clear the solved flag and let the goal be rewarded a second time.
    if (m_bRedeal)
    {
        if (!m_bSolved)
            DealBoard(0);
        m_bRedeal = 0;
    }
    // The deal comes before the charges, the idle count and the animation, so all three work on
    // the new board within the same frame.
    UpdateCharges(m_abButtons);
    UpdateIdleSparkle();
    if (CellsMatchStage())
        UpdateAnimation();
    return 0;
}

// Offers the stage's end to EndSolvedStage first and then ages the pop-ups, so a goal reached by a
// pop-up in this call is acted on in the next one.
INT CMatch3Level::UpdateTransition()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p)
        return 0;
    if (EndSolvedStage(m_bSolved, p->iNextStage, p->iNextLevel))
    {
        // The bonus panel takes over at once; the pop-ups wait for the next frame.
        const SGameData* pData = GetGameData();
        if (pData && pData->m_iMode == GAME_MODE_BONUS)
            return 0;
    }
    UpdatePopups();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Clicks and shift drags.

bool CMatch3Level::HitCell(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow)
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p)
        return false;
    // The grid is built from the same sizes and origin as in Render, so a click meets the cell
    // that is seen there; drag offsets are not considered.
    return MakeBoardGrid(GetGameData(), p->byColumns, p->byRows, m_fCellWidth, m_fCellHeight, m_fOriginX, m_fOriginY)
        .Hit(fX, fY, piColumn, piRow);
}

// Starts a possible shift. Nothing begins while the board is animated, as the cells under the
// pointer are about to change. The result is RESULT_FAILED on every path, here as in the drag and
// the release, so it does not tell whether a line was taken hold of.
HRESULT CMatch3Level::OnPointerDown(FLOAT fX, FLOAT fY)
{
    if (m_iMode == MINIGAME_MODE_ARROWS || m_iAnimation != MATCH3_ANIM_NONE)
        return RESULT_FAILED;
    m_iDragColumn = m_iDragRow = -1;
    INT c = 0, r = 0;
    if (HitCell(fX, fY, &c, &r))
    {
        // Both indices set means that a cell is held but the direction is still open; the first
        // drag clears one of them.
        m_iDragColumn = c;
        m_iDragRow = r;
    }
    m_vDragOffset = {0.0f, 0.0f, 0.0f};
    m_vLastPointer = {fX, fY, 0.0f};
    return RESULT_FAILED;
}

HRESULT CMatch3Level::OnPointerDrag(FLOAT fX, FLOAT fY, FLOAT)
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_iAnimation != MATCH3_ANIM_NONE)
        return RESULT_FAILED;
    // The pointer is held within the grid, so a line stops following it at the board's edge.
    MakeBoardGrid(GetGameData(), p->byColumns, p->byRows, m_fCellWidth, m_fCellHeight, m_fOriginX, m_fOriginY)
        .Clamp(&fX, &fY);
    const FLOAT dx = fX - m_vLastPointer.x, dy = fY - m_vLastPointer.y;
    // Updated before the tool is checked, so the next step is measured from here whichever tool is
    // active.
    m_vLastPointer = {fX, fY, 0.0f};
    if (!IsShiftToolActive() || !(p->byFlags & MATCH3_SHIFT))
        return RESULT_FAILED;
    if (m_iDragColumn != -1 && m_iDragRow != -1)
    {
        // The first move chooses the line; a tie takes the column.
        if (std::fabs(dy) >= std::fabs(dx))
        {
            m_iDragRow = -1;
            m_vDragOffset.y += dy;
        }
        else
        {
            m_iDragColumn = -1;
            m_vDragOffset.x += dx;
        }
    }
    else if (m_iDragRow != -1)
        m_vDragOffset.x += dx;
    else if (m_iDragColumn != -1)
        m_vDragOffset.y += dy;
    // On a stage with shifts by one cell the line cannot be pulled further than its neighbour's
    // place in either direction.
    if (p->byFlags & MATCH3_SHIFT_ONE)
    {
        m_vDragOffset.x = std::fmin(std::fmax(m_vDragOffset.x, -m_fCellWidth), m_fCellWidth);
        m_vDragOffset.y = std::fmin(std::fmax(m_vDragOffset.y, -m_fCellHeight), m_fCellHeight);
    }
    // The sparkle stays at a fixed place on the screen, and the gem it pointed to may now be
    // moving away from it.
    DropSparkle();
    return RESULT_FAILED;
}

// Turns the drag into a shift of whole cells and accepts it when it makes a line; otherwise the
// line slides back from where it was let go. The drag indices are left as they are because
// OnPointerUp still reads them for its sound.
void CMatch3Level::ReleaseShift()
{
    INT iColumns = 0, iRows = 0;
    // Exactly one index being set means that the direction has been chosen; a press without a drag
    // has both and counts as neither.
    const bool bColumn = m_iDragColumn != -1 && m_iDragRow == -1, bRow = m_iDragRow != -1 && m_iDragColumn == -1;
    // When the drag does not amount to a shift nothing is animated, and OnPointerUp puts the line
    // back by clearing the offset.
    if (!ReleasedCells(m_vDragOffset.x, m_vDragOffset.y, m_fCellWidth, m_fCellHeight, bColumn, bRow, &iColumns, &iRows))
        return;
    // Up by k shifts the column by k, down by -k; left by k shifts the row by k, right by -k.
    const INT iShift = bColumn ? -iRows : -iColumns;
    const INT iColumn = bColumn ? m_iDragColumn : -1, iRow = bColumn ? -1 : m_iDragRow;
    if (ShiftMakesLine(iColumn, iRow, iShift, kLineNeed))
    {
        // The drag was for example two cells down: the shift is then -2, and the gem at row k goes
        // to k + 2.
        RotateLine(iColumn, iRow, iShift);
        m_iAnimation = MATCH3_ANIM_SHRINK;
        m_fTransition = 0.0f;
        FindMatches();
    }
    else
        StartShiftBack(iColumn, iRow, bColumn ? m_vDragOffset.y : m_vDragOffset.x);
    m_nSelectedCell = -1;
}

HRESULT CMatch3Level::OnPointerUp(FLOAT, FLOAT)
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_iAnimation != MATCH3_ANIM_NONE || !CellsMatchStage())
        return RESULT_FAILED;
    if (p->byFlags & MATCH3_SHIFT)
    {
        ReleaseShift();
        if (m_iDragColumn != -1 || m_iDragRow != -1)
            PlayButtonSound(WORD(p->nButtonSound));
    }
    // Cleared after ReleaseShift, which works from these values.
    m_iDragColumn = m_iDragRow = -1;
    m_vDragOffset = m_vLastPointer = {0.0f, 0.0f, 0.0f};
    return RESULT_FAILED;
}

// Stars and arrows come first, then the screen buttons, and then the cell under the pointer.
// During an animation the click stops after the stars and arrows, so no tool or swap can interfere
// with a cascade.
HRESULT CMatch3Level::OnClick(FLOAT fX, FLOAT fY)
{
    if (ClickStar(fX, fY) >= 0 || ClickArrow(fX, fY) >= 0)
        return RESULT_OK;
    SMatch3Stage* p = CurrentMatch3Stage();
    if (!p || m_iMode == MINIGAME_MODE_ARROWS || m_iAnimation != MATCH3_ANIM_NONE || !CellsMatchStage())
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    const WORD wButtonSound = WORD(p->nButtonSound);
    const bool bHasShift = p->byFlags & MATCH3_SHIFT, bHasSwap = p->byFlags & MATCH3_SWAP;
    const INT iButton = pWorld && pWorld->m_pMenus ? pWorld->m_pMenus->PickScreenButton() : SCREEN_BUTTON_NONE;
    switch (iButton)
    {
    case MINIGAME_BUTTON_RESTART:
        // Passing 0 keeps the score and the button charges, so a restart changes the gems alone.
        DealBoard(0);
        PlayButtonSound(wButtonSound);
        break;
    case MINIGAME_BUTTON_SOLVE:
        RemoveMostFrequentKind();
        PlayButtonSound(wButtonSound);
        m_abButtons[MINIGAME_BUTTON_SOLVE] = 0;
        m_abButtons[MINIGAME_BUTTON_SOLVE_CHARGING] = 1;
        // Puts the charge back to its full length, together with the switch to the charging button
        // above.
        if (pData)
            pData->m_fSolveCharge = pData->m_fSolveChargeFrames;
        break;
    case MINIGAME_BUTTON_SKIP:
        // Solved without CheckGoal, so neither the hint reward nor the solved sound comes with a
        // skip; UpdateTransition then ends the stage as for any solved one.
        m_bSolved = 1;
        PlayButtonSound(wButtonSound);
        break;
    case MATCH3_BUTTON_SHIFT + 1:
    case MATCH3_BUTTON_SWAP + 1:
    {
        // The chosen tool becomes active, the other inactive; each pair only where the stage has the tool.
        const bool bShiftChosen = iButton == INT(MATCH3_BUTTON_SHIFT + 1);
        if (bHasShift)
        {
            m_abButtons[MATCH3_BUTTON_SHIFT] = bShiftChosen ? 1 : 0;
            m_abButtons[MATCH3_BUTTON_SHIFT + 1] = bShiftChosen ? 0 : 1;
        }
        if (bHasSwap)
        {
            m_abButtons[MATCH3_BUTTON_SWAP] = bShiftChosen ? 0 : 1;
            m_abButtons[MATCH3_BUTTON_SWAP + 1] = bShiftChosen ? 1 : 0;
        }
        // A selection or a held line belongs to the tool that was active and must not carry over
        // to the other.
        m_iDragColumn = m_iDragRow = -1;
        m_nSelectedCell = -1;
        PlayButtonSound(wButtonSound);
        break;
    }
    default:
        break;
    }
    INT c = 0, r = 0;
    if (!HitCell(fX, fY, &c, &r))
        return RESULT_FAILED;
    return ClickCell(c, r);
}

// The first click selects a gem and the second acts: on the same gem it clears the selection, on a
// neighbour it tries the swap, and on a distant gem it moves the selection there. The stage and
// the cells must have been checked by the caller, as OnClick does.
HRESULT CMatch3Level::ClickCell(INT iColumn, INT iRow)
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    const INT iColumns = p->byColumns;
    const INT f = iColumn + iRow * iColumns;
    const bool bCanSwap = p->byFlags & MATCH3_SWAP;
    if (f == m_nSelectedCell)
    {
        m_nSelectedCell = -1;
        return RESULT_FAILED;
    }
    if (m_nSelectedCell == -1)
    {
        if (IsSwapToolActive() && bCanSwap)
            m_nSelectedCell = SHORT(f);
        return RESULT_FAILED;
    }
    if (!IsSwapToolActive())
        return RESULT_FAILED;
    const INT s = m_nSelectedCell;
    const INT sc = s % iColumns, sr = s / iColumns;
    // Columns and rows are compared instead of indices: on a board 8 wide, cells 7 and 8 differ by
    // one but lie at opposite ends of two rows.
    const bool bNeighbours = (sr == iRow && std::abs(sc - iColumn) == 1) || (sc == iColumn && std::abs(sr - iRow) == 1);
    if (!bCanSwap || !bNeighbours)
    {
        m_nSelectedCell = SHORT(f);
        return RESULT_FAILED;
    }
    // Has to be asked before StartSwap, which exchanges the records and would spoil the test.
    const bool bAccepted = AcceptsSwap(s, f);
    StartSwap(s, f, bAccepted ? 1 : 0);
    m_nSelectedCell = -1;
    m_iDragColumn = m_iDragRow = -1;
    // After a rejected swap the board is the same, so the sparkle still points at a gem with a
    // move and may stay.
    if (bAccepted)
        DropSparkle();
    PlayButtonSound(WORD(p->nButtonSound));
    return RESULT_OK;
}

bool CMatch3Level::CanZoom()
{
    if (IsShiftToolActive())
        return true;
    if (IsSwapToolActive())
        return false;
    return CLevel::CanZoom();
}

// Tells whether the stage's end should still wait for the board. A solved board stops counting as
// unsettled after kSolvedFallsWaited falls, even if its cascade goes on.
bool CMatch3Level::IsBoardSettling()
{
    return m_iAnimation != MATCH3_ANIM_NONE && !(m_bSolved && m_nSolvedFalls >= kSolvedFallsWaited);
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing.

void CMatch3Level::DrawGem(const SMatch3Cell& cell, vec3 vAt, FLOAT fScale, DWORD dwColor)
{
    // The scaling comes before the translation, so a shrinking gem keeps its place instead of
    // drifting towards the origin.
    m_pGems->SetIdentity();
    m_pGems->ScaleUniform(fScale);
    m_pGems->SetTranslation(&vAt);
    m_pGems->SetTexture(m_pGemTexture, 0);
    m_pGems->SetColor(dwColor);
    // The kind is the picture's number on the whole sheet, with the stage's first kind already
    // included.
    m_pGems->DrawPart(DWORD(cell.nKind));
}

// Draws from back to front: background objects, the area, resting gems, the second copy of a held
// line, animated gems, the frame, front objects, buttons, and last the counter with its pop-ups. A
// gem is drawn either as resting or as animated, so the two loops must agree on which is which.
void CMatch3Level::Render()
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    SGameData* pData = GetGameData();
    // The number of quads is compared with the stage's sheet because a stage can be current before
    // its gems are built, and the kinds would then point at the wrong parts.
    if (!p || !pData || !m_pSceneMesh || !CellsMatchStage() || !m_pGems ||
        m_pGems->m_dwPartCount != DWORD(p->byAtlasColumns) * p->byAtlasRows)
        return;
    m_pSceneMesh->SetColor(kWhite);
    m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
    DrawSceneObjects(m_pSceneMesh, m_pObjects, m_dwObjectCount, IsBackgroundKind);
    if (p->bShowArea && m_dwAreaPart < m_pSceneMesh->m_dwPartCount)
        m_pSceneMesh->DrawPart(m_dwAreaPart);

    const INT iColumns = p->byColumns, iRows = p->byRows;
    const SBoardGrid grid = MakeBoardGrid(pData, iColumns, iRows, m_fCellWidth, m_fCellHeight, m_fOriginX, m_fOriginY);
    const FLOAT w = m_fCellWidth, h = m_fCellHeight;
    const FLOAT fRowLength = FLOAT(iColumns) * w, fColumnLength = FLOAT(iRows) * h;
    const bool bHeldLines = (p->byFlags & MATCH3_SHIFT) != 0;
    const INT iAnim = m_iAnimation;
    auto IsAnimated = [&](INT c, INT r)
    {
        const INT i = c + r * iColumns;
        if (iAnim == MATCH3_ANIM_SHIFT_BACK)
            return (m_iAnimCell != -1 && c == m_iAnimCell) || (m_iAnimOtherCell != -1 && r == m_iAnimOtherCell);
        if (iAnim == MATCH3_ANIM_SWAP || iAnim == MATCH3_ANIM_SWAP_BACK)
            return i == m_iAnimCell || i == m_iAnimOtherCell;
        return false;
    };

    // Resting gems; a held line follows the drag.
    for (INT c = 0; c < iColumns; ++c)
        for (INT r = 0; r < iRows; ++r)
        {
            const SMatch3Cell& cell = Cell(c, r);
            // Falling and matched gems, and those taking part in a swap or a shift sliding back,
            // are left to the later loop.
            if (cell.iState != MATCH3_RESTING || IsAnimated(c, r))
                continue;
            vec3 vAt = grid.Centre(c, r);
            // Before the first drag both indices are set but the offset is zero, so nothing moves
            // until a direction is chosen.
            if (bHeldLines && c == m_iDragColumn)
                vAt.y += m_vDragOffset.y;
            if (bHeldLines && r == m_iDragRow)
                vAt.x += m_vDragOffset.x;
            DrawGem(cell, vAt, 1.0f, c + r * iColumns == m_nSelectedCell ? p->dwSelectColor : kWhite);
        }

    // A held line re-enters at its other end.
    if (bHeldLines)
    {
        const bool bRow = m_iDragRow != -1 && m_iDragColumn == -1 && m_vDragOffset.x != 0.0f;
        const bool bColumn = m_iDragColumn != -1 && m_iDragRow == -1 && m_vDragOffset.y != 0.0f;
        for (INT c = 0; bRow && c < iColumns; ++c)
        {
            const SMatch3Cell& cell = Cell(c, m_iDragRow);
            vec3 vAt = grid.Centre(c, m_iDragRow);
            // The copy lies one line length away on the open side. In a row of 5 cells of width 1
            // dragged by -0.3, the copies are offset by 4.7, so the first gem leaving on the left
            // appears at the right end; dragged by 0.3 they are offset by -4.7.
            vAt.x += m_vDragOffset.x < 0 ? fRowLength + m_vDragOffset.x : m_vDragOffset.x - fRowLength;
            if (cell.iState == MATCH3_RESTING)
                DrawGem(cell, vAt, 1.0f, kWhite);
        }
        for (INT r = 0; bColumn && r < iRows; ++r)
        {
            const SMatch3Cell& cell = Cell(m_iDragColumn, r);
            vec3 vAt = grid.Centre(m_iDragColumn, r);
            vAt.y += m_vDragOffset.y < 0 ? fColumnLength + m_vDragOffset.y : m_vDragOffset.y - fColumnLength;
            if (cell.iState == MATCH3_RESTING)
                DrawGem(cell, vAt, 1.0f, kWhite);
        }
    }

    // The animated gems, t the progress.
    const FLOAT t = m_fTransition;
    for (INT c = 0; iAnim != MATCH3_ANIM_NONE && c < iColumns; ++c)
        for (INT r = 0; r < iRows; ++r)
        {
            const INT i = c + r * iColumns;
            const SMatch3Cell& cell = m_pCells[i];
            vec3 vAt = grid.Centre(c, r);
            switch (iAnim)
            {
            case MATCH3_ANIM_SHIFT_BACK:
            {
                if (!IsAnimated(c, r))
                    break;
                const bool bColumn = m_iAnimCell != -1;
                // The line starts where it was released and loses its offset evenly: a quarter
                // through, three quarters of it remain.
                const FLOAT fOffset = (1.0f - t) * m_fShiftBack;
                (bColumn ? vAt.y : vAt.x) += fOffset;
                DrawGem(cell, vAt, 1.0f, kWhite);
                // Again one line length away, on the side the line left.
                const FLOAT fLength = bColumn ? fColumnLength : fRowLength;
                (bColumn ? vAt.y : vAt.x) += m_fShiftBack > 0 ? -fLength : fLength;
                DrawGem(cell, vAt, 1.0f, kWhite);
                break;
            }
            case MATCH3_ANIM_SWAP:
            case MATCH3_ANIM_SWAP_BACK:
            {
                if (i != m_iAnimCell && i != m_iAnimOtherCell)
                    break;
                const INT iOther = i == m_iAnimCell ? m_iAnimOtherCell : m_iAnimCell;
                if (iOther < 0 || DWORD(iOther) >= m_dwCellCount)
                    break;
                const vec3 Q = grid.Centre(iOther % iColumns, iOther / iColumns);
                // An accepted swap has exchanged the records: each gem comes from the other place. A rejected one
                // meets half-way in time at the other place and returns.
                const FLOAT a = iAnim == MATCH3_ANIM_SWAP ? 1.0f - t : (1.0f - std::cos(2.0f * kPi * t)) / 2.0f;
                // At t = 0.25 an accepted swap still has 0.75 of the way between the two places
                // before it, while a rejected one is half-way out; at t = 1 both are back at a =
                // 0, the gem's own cell.
                vAt = {vAt.x + a * (Q.x - vAt.x), vAt.y + a * (Q.y - vAt.y), 0.0f};
                DrawGem(cell, vAt, 1.0f, kWhite);
                break;
            }
            case MATCH3_ANIM_FALL:
                if (cell.fFall != 0.0f)
                {
                    // Gems further down and to the right run faster, which spreads the landings.
                    // The factor is 1 for the top left gem; in the last cell of an 8 x 8 board it
                    // is 1 + 0.5 x (0.875 + 0.875) = 1.875, so that gem is at rest after little
                    // more than half the time.
                    const FLOAT d = t * (1.0f + 0.5f * (FLOAT(r) / FLOAT(iRows) + FLOAT(c) / FLOAT(iColumns)));
                    vAt.y -= cell.fFall * (1.0f - Bounce(d));
                    DrawGem(cell, vAt, 1.0f, kWhite);
                }
                break;
            case MATCH3_ANIM_SHRINK:
                if (cell.iState == MATCH3_MATCHED)
                    DrawGem(cell, vAt, 1.0f - t, kWhite);
                break;
            default:
                break;
            }
        }

    // Drawn after the gems so that the ring covers those outside the board, such as falling gems
    // on their way in and the outer parts of a held line.
    m_pFrame->SetMatrixPointer(pData->m_matScene);
    m_pFrame->Draw();
    m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
    DrawSceneObjects(m_pSceneMesh, m_pObjects, m_dwObjectCount, IsFrontKind);
    RenderButtonsOrOverlay(m_abButtons, MATCH3_BUTTON_COUNT);

    CHiddenObjectsWorld* pWorld = GetWorld();
    DrawScoreCounter(pWorld, pData, m_vCounter, m_iScore, p->iGoal);
    // The pop-ups stand above the counter, in the same scene units.
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    for (void* pValue = m_listPopups.GetFirst(); pValue; pValue = m_listPopups.GetNext())
    {
        const SMatch3Popup* pPopup = static_cast<const SMatch3Popup*>(pValue);
        vec3 vAt = pPopup->vPosition;
        // The transformed copy alone is changed; the stored position stays in scene units for the
        // next frame.
        if (pMath)
            pMath->Vec3TransformCoord(&vAt, &pPopup->vPosition, pData->m_matScene);
        DrawScorePopup(pWorld, pData, vAt, pPopup->iPoints, pPopup->fLife);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Tutorial pages 38 to 46.

bool CMatch3Level::IsTutorialPageSkipped(INT iPage)
{
    const SMatch3Stage* p = CurrentMatch3Stage();
    // Without a stage no tool flag is set, and the pages of the three tools are skipped.
    const BYTE f = p ? p->byFlags : 0;
    switch (iPage)
    {
    case 39:
    case 40:
        return true;
    case 41:
        return !(f & MATCH3_SWAP);
    case 42:
        // This page is for shifts of any length; the one-cell shift has the next page, and a stage
        // shows at most one of the two.
        return !((f & MATCH3_SHIFT) && !(f & MATCH3_SHIFT_ONE));
    case 43:
        return !(f & MATCH3_SHIFT_ONE);
    default:
        return false;
    }
}

void CMatch3Level::ShowTutorialPage(INT iPage, const INT* piArguments, INT iArgumentCount)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SGameData* pData = GetGameData();
    if (!pWorld || !pData || !pWorld->m_pTutorialText)
        return;
    // The MATCH3 pages take their texts two entries after the page number (the other kinds four).
    INT iIndex = -1;
    const INT iEntry = iPage + kTutorialIdOffset;
    // A page outside the id table keeps the index -1 and takes whatever text the strings manager
    // gives for it.
    if (iEntry >= 0 && iEntry < INT(TUTORIAL_TEXT_COUNT))
        iIndex = INT(pData->m_dwTutorialTextIds[iEntry]);
    const WCHAR* pszText =
        pWorld->m_pStringsManager ? pWorld->m_pStringsManager->GetString(iIndex) : u"MISSING STRING !!!";
    if (iArgumentCount == 0)
        pWorld->m_pTutorialText->SetText(iIndex, pszText);
    else
        pWorld->m_pTutorialText->SetTextFormat(iIndex, pszText, piArguments[0],
                                               iArgumentCount > 1 ? piArguments[1] : 0);
    if (iPage == kTutorialFirstPage)
    {
        const SMatch3Stage* p = CurrentMatch3Stage();
        ApplyTutorialMarker(p && p->wHintReward != 0);
    }
    pWorld->m_pTutorialText->LayoutPage(1);
}

// Collects the numbers that the page's text needs and passes them on with their count; a count of
// zero makes ShowTutorialPage set the text without formatting.
void CMatch3Level::ShowTutorialText()
{
    const SGameData* pData = GetGameData();
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pData || !pWorld)
        return;
    const SMatch3Stage* p = CurrentMatch3Stage();
    const INT iPage = pData->m_iTutorialPage;
    INT aArguments[2] = {0, 0};
    INT n = 0;
    if (iPage == 38)
    {
        aArguments[0] = p ? p->wHintReward : 0;
        aArguments[1] = pWorld->m_pHint ? pWorld->m_pHint->m_wMaxHints : 0;
        n = 2;
    }
    else if (iPage == 39)
    {
        aArguments[0] = p ? INT(p->dwPage39Value) : 0;
        n = 1;
    }
    else if (iPage == 45 || iPage == 46)
    {
        // The two charge pages share one path: page 45 tells the minutes of SOLVE and page 46
        // those of SKIP.
        aArguments[0] = ChargeMinutes(iPage == 45 ? pData->m_fSolveChargeFrames : pData->m_fSkipChargeFrames);
        n = 1;
    }
    ShowTutorialPage(iPage, aArguments, n);
}

void CMatch3Level::RenderTutorial()
{
    SGameData* pData = GetGameData();
    if (!pData)
        return;
    if (m_pSceneMesh)
    {
        m_pSceneMesh->SetMatrixPointer(pData->m_matScene);
        m_pSceneMesh->SetColor(kWhite);
    }
    const SMatch3Stage* p = CurrentMatch3Stage();
    // Pages 41 to 46 each show one screen button.
    static const DWORD kPageButtons[] = {18, 17, 17, 14, 15, 16};
    const INT iPage = pData->m_iTutorialPage;
    // Page 38 uses the same condition on the hint reward as ShowTutorialPage, so the marker is
    // drawn when the text was laid out for it.
    if (iPage == 38)
        RenderMarkedTutorialText(p && p->wHintReward != 0);
    else if (iPage == 40)
        RenderTutorialStar();
    else if (iPage >= 41 && iPage <= 46)
        RenderTutorialButtonPage(kPageButtons[iPage - 41]);
}
