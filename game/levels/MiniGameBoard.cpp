// The helpers the SHOOT, SLIDING and MATCH3 levels share.
#include "game/levels/MiniGameBoard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/scene/SceneObjectsElement.h"

namespace
{
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kPackSource = 2;
// Drag releases move by at most this many cells (an offset comes from the pointer, but stay bounded).
constexpr INT kMaxReleasedCells = 4096;
constexpr DWORD kPopupFlags = FONT_SHADOW;
constexpr DWORD kCounterFlags = FONT_CENTER_X | FONT_CENTER_Y;
constexpr FLOAT kPopupScale = 1.5f;
constexpr DWORD kGreen = 0x00FF00;
constexpr DWORD kRed = 0xFF0000;

// Whole cells of one axis: 1 beyond half a cell, plus one for every further whole cell passed.
INT CellsBeyondHalf(FLOAT fOffset, FLOAT fCell)
{
    // Callers pass offsets already past half a cell, so the count starts at 1. With cells of 40,
    // an offset of 65 is 45 beyond the half: 45 > 40 raises k to 2, 45 > 80 fails, and 2 is
    // returned. An offset of 30 gives 1. The sign is dropped here, and ReleasedCells puts it back.
    const FLOAT fBeyond = std::fabs(fOffset) - fCell / 2;
    INT k = 1;
    while (k < kMaxReleasedCells && fBeyond > FLOAT(k) * fCell)
        ++k;
    return k;
}

// The text of the world's font: decoded to characters when the strings are indexed.
void DecodeForFont(CHiddenObjectsWorld* pWorld, WCHAR* pszText)
{
    if (pWorld->m_pStringsManager && pWorld->m_iFontType == STRINGS_MODE_INDEXED)
        pWorld->m_pStringsManager->DecodeIndexed(pszText);
}
} // namespace

INT DrawBelow(SSharedInfos* pSharedInfos, INT m)
{
    if (m <= 0)
        return 0;
    // The product is taken in 64 bits so that its upper half survives: a draw of 0x80000000 with m
    // = 6 gives 3. The result stays below m because the draw is below 2^32.
    return INT((static_cast<uint64_t>(GetRandom(pSharedInfos)) * DWORD(m)) >> 32);
}

vec3 SBoardGrid::Centre(INT iColumn, INT iRow) const
{
    // The indices are not checked, so a column or row outside the grid gives a point beyond it at
    // the same spacing. With fLeft 100 and cells 40 wide, column 2 is centred at 100 + 80 + 20 =
    // 200.
    return {fLeft + FLOAT(iColumn) * fCellWidth + fCellWidth / 2, fTop + FLOAT(iRow) * fCellHeight + fCellHeight / 2,
            0.0f};
}

bool SBoardGrid::Hit(FLOAT fX, FLOAT fY, INT* piColumn, INT* piRow) const
{
    for (INT c = 0; c < iColumns; ++c)
        for (INT r = 0; r < iRows; ++r)
        {
            const FLOAT x0 = fLeft + FLOAT(c) * fCellWidth, y0 = fTop + FLOAT(r) * fCellHeight;
            // Strict on all four sides: a point exactly on a shared border belongs to neither
            // cell. When no cell matches, the outputs keep what they held before the call.
            if (x0 < fX && fX < x0 + fCellWidth && y0 < fY && fY < y0 + fCellHeight)
            {
                *piColumn = c;
                *piRow = r;
                return true;
            }
        }
    return false;
}

bool SBoardGrid::Touching(FLOAT fX, FLOAT fY, INT piColumns[2], INT piRows[2]) const
{
    // A point this close to a border lies on it: the borders come from sums that round.
    constexpr FLOAT kOnBorder = 1.0f / 1024;
    // Finds the first and last cell of one axis that hold f. With fStart 0 and cells of 40, f = 90
    // is 2.25 cells along and 10 away from the border at 80, so both ends are 2. At f = 80.0005
    // the border at 80 is within the tolerance, so the pair is 1 and 2.
    auto Span = [](FLOAT f, FLOAT fStart, FLOAT fCell, INT iCount, INT piFirstLast[2])
    {
        const FLOAT fEnd = fStart + FLOAT(iCount) * fCell;
        // Written as negations so that a NaN is refused too, and tested before the division by
        // fCell. A count of 0 makes fEnd equal to fStart, so the clamps below never get an upper
        // bound of -1.
        if (!(fCell > 0.0f) || !(f > fStart + kOnBorder && f < fEnd - kOnBorder))
            return false;
        const FLOAT fCells = (f - fStart) / fCell;
        const INT iNearest = INT(std::lround(fCells));
        const bool bOnBorder = std::fabs(f - (fStart + FLOAT(iNearest) * fCell)) <= kOnBorder;
        piFirstLast[0] = std::clamp(bOnBorder ? iNearest - 1 : INT(fCells), 0, iCount - 1);
        piFirstLast[1] = std::clamp(bOnBorder ? iNearest : INT(fCells), 0, iCount - 1);
        return true;
    };
    // The columns are tested first: when only the rows fail, piColumns has already been written.
    // Use the arrays only after a true result.
    return Span(fX, fLeft, fCellWidth, iColumns, piColumns) && Span(fY, fTop, fCellHeight, iRows, piRows);
}

void SBoardGrid::Clamp(FLOAT* pfX, FLOAT* pfY) const
{
    *pfX = std::fmin(std::fmax(*pfX, fLeft), fLeft + FLOAT(iColumns) * fCellWidth);
    *pfY = std::fmin(std::fmax(*pfY, fTop), fTop + FLOAT(iRows) * fCellHeight);
}

SBoardGrid MakeBoardGrid(const SGameData* pData, INT iColumns, INT iRows, FLOAT fCellWidth, FLOAT fCellHeight,
                         FLOAT fOriginX, FLOAT fOriginY)
{
    // Elements 12 and 13 are the x and y translation. Rotation or scale in the scene matrix does
    // not reach the grid, and without game data the origin stays as given.
    const FLOAT tx = pData ? pData->m_matScene[12] : 0.0f, ty = pData ? pData->m_matScene[13] : 0.0f;
    return {iColumns, iRows, fCellWidth, fCellHeight, fOriginX + tx, fOriginY + ty};
}

bool ReleasedCells(FLOAT fOffsetX, FLOAT fOffsetY, FLOAT fCellWidth, FLOAT fCellHeight, bool bVertical,
                   bool bHorizontal, INT* piColumns, INT* piRows)
{
    *piColumns = *piRows = 0;
    // The first matching test wins, so a release moves along one axis only, even on a diagonal
    // drag. With 40 x 40 cells and both axes allowed, an offset of (-100, -25) gives one row up
    // and no columns, although the horizontal part is larger.
    if (bVertical && fOffsetY < -fCellHeight / 2)
        *piRows = -CellsBeyondHalf(fOffsetY, fCellHeight);
    else if (bHorizontal && fOffsetX < -fCellWidth / 2)
        *piColumns = -CellsBeyondHalf(fOffsetX, fCellWidth);
    else if (bHorizontal && fOffsetX > fCellWidth / 2)
        *piColumns = CellsBeyondHalf(fOffsetX, fCellWidth);
    else if (bVertical && fOffsetY > fCellHeight / 2)
        *piRows = CellsBeyondHalf(fOffsetY, fCellHeight);
    else
        return false;
    return true;
}

bool GetBoardArea(C3DObject* pSceneMesh, DWORD dwAreaPart, SBoardArea* pArea)
{
    if (!pSceneMesh || dwAreaPart >= pSceneMesh->m_dwPartCount)
        return false;
    vec3 vMin, vMax;
    vec2 vUVMin, vUVMax;
    // Both boxes must be read before *pArea is assigned, so a failure leaves the caller's area as
    // it was.
    if (pSceneMesh->GetPartBoundingBox(dwAreaPart, &vMin, &vMax, 0) < 0 ||
        pSceneMesh->GetPartUVBounds(dwAreaPart, &vUVMin, &vUVMax) < 0)
        return false;
    *pArea = {vMin.x, vMin.y, vMax.x, vMax.y, vUVMin.x, vUVMin.y, vUVMax.x, vUVMax.y};
    return true;
}

namespace
{
// One part of n points in scene units, u and v the point over the background size, then the texture.
HRESULT BuildScenePolygon(C3DObject* pMesh, const vec2* pPoints, DWORD n, DWORD dwPrimitives, FLOAT fWidth,
                          FLOAT fHeight, C3DTexture* pTexture)
{
    // A background size of 0 gives texture coordinates of 0 instead of a division by zero.
    const FLOAT fu = fWidth != 0.0f ? 1.0f / fWidth : 0.0f, fv = fHeight != 0.0f ? 1.0f / fHeight : 0.0f;
    // The old geometry goes before the new is created, and the texture is set only at the end.
    // After a failure the previous mesh is therefore gone, and no texture is attached.
    pMesh->SetTexture(nullptr, 0);
    pMesh->Release();
    if (pMesh->Create(1, n, n) < 0 || pMesh->Lock() < 0)
        return RESULT_FAILED;
    for (DWORD i = 0; i < n; ++i)
        pMesh->SetVertex(i, pPoints[i].x, pPoints[i].y, 0, kWhite, pPoints[i].x * fu, pPoints[i].y * fv, 0, 0, 1, 0);
    // The points form a triangle strip, each triangle sharing two points with the one before, so
    // dwPrimitives has to be n - 2: 8 for the ring's 10 points and 2 for the quad's 4.
    pMesh->SetPart(0, 0, INT(n), 0, INT(n), INT(dwPrimitives), 0, 0, -1);
    pMesh->FillIndices();
    if (pMesh->Unlock(1) < 0)
        return RESULT_FAILED;
    pMesh->SetTexture(pTexture, 0);
    return RESULT_OK;
}
} // namespace

HRESULT BuildFrameRing(C3DObject* pFrame, const SBoardArea& a, FLOAT fWidth, FLOAT fHeight, C3DTexture* pTexture)
{
    const FLOAT W = fWidth, H = fHeight;
    // Outer and inner corners alternate around the area, two triangles to a side. The last pair
    // repeats the first to close the ring; without it the left side would stay open.
    const vec2 aRing[10] = {{0, 0},       {a.x0, a.y0}, {W, 0},       {a.x1, a.y0}, {W, H},
                            {a.x1, a.y1}, {0, H},       {a.x0, a.y1}, {0, 0},       {a.x0, a.y0}};
    return BuildScenePolygon(pFrame, aRing, 10, 8, fWidth, fHeight, pTexture);
}

HRESULT BuildBoardQuad(C3DObject* pBoard, const SBoardArea& a, FLOAT fWidth, FLOAT fHeight, C3DTexture* pTexture)
{
    // Left-right, left-right order, as a strip needs; going around the corners instead would make
    // the two triangles overlap.
    const vec2 aQuad[4] = {{a.x0, a.y0}, {a.x1, a.y0}, {a.x0, a.y1}, {a.x1, a.y1}};
    return BuildScenePolygon(pBoard, aQuad, 4, 2, fWidth, fHeight, pTexture);
}

HRESULT BuildCellQuads(C3DObject* pMesh, INT iColumns, INT iRows, FLOAT w, FLOAT h, FLOAT uMin, FLOAT vMin, FLOAT uMax,
                       FLOAT vMax, const WORD* pwMask, C3DTexture* pTexture)
{
    const DWORD n = DWORD(iColumns) * DWORD(iRows);
    pMesh->SetTexture(nullptr, 0);
    pMesh->Release();
    // An empty grid fails here, ahead of the divisions by iColumns and iRows. The mesh has already
    // been emptied by then.
    if (n == 0 || pMesh->Create(n, 4 * n, 4 * n) < 0 || pMesh->Lock() < 0)
        return RESULT_FAILED;
    const FLOAT du = (uMax - uMin) / FLOAT(iColumns), dv = (vMax - vMin) / FLOAT(iRows);
    for (INT r = 0; r < iRows; ++r)
        for (INT c = 0; c < iColumns; ++c)
        {
            // Part and vertex numbers come from the cell position, not from a running count, so a
            // cell left out by the mask does not shift the later ones. With 5 columns, cell (2, 1)
            // is part 7 and owns vertices 28 to 31.
            const DWORD p = DWORD(c) + DWORD(r) * DWORD(iColumns), v = 4 * p;
            if (pwMask && !pwMask[p])
                continue;
            const FLOAT u0 = uMin + FLOAT(c) * du, u1 = uMin + FLOAT(c + 1) * du;
            const FLOAT v0 = vMin + FLOAT(r) * dv, v1 = vMin + FLOAT(r + 1) * dv;
            pMesh->SetVertex(v + 0, -w / 2, -h / 2, 0, kWhite, u0, v0, 0, 0, 1, 0);
            pMesh->SetVertex(v + 1, w / 2, -h / 2, 0, kWhite, u1, v0, 0, 0, 1, 0);
            pMesh->SetVertex(v + 2, -w / 2, h / 2, 0, kWhite, u0, v1, 0, 0, 1, 0);
            pMesh->SetVertex(v + 3, w / 2, h / 2, 0, kWhite, u1, v1, 0, 0, 1, 0);
            pMesh->SetPart(p, INT(v), 4, INT(v), 4, 2, 0, 1, -1);
            pMesh->FillIndexRange(v, 4);
        }
    if (pMesh->Unlock(1) < 0)
        return RESULT_FAILED;
    pMesh->SetTexture(pTexture, 0);
    return RESULT_OK;
}

void DestroyEngineObjects(SSharedInfos* pSharedInfos, std::initializer_list<C3DObject**> meshes,
                          std::initializer_list<C3DTexture**> textures)
{
    C3DEngine* pEngine = pSharedInfos && pSharedInfos->m_pWorld ? pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    if (!pEngine)
        return;
    for (C3DObject** ppMesh : meshes)
        if (*ppMesh)
        {
            (*ppMesh)->SetTexture(nullptr, 0);
            // The caller's pointer is nulled right after the object is destroyed, so a second call
            // skips it.
            pEngine->DestroyObject(*ppMesh);
            *ppMesh = nullptr;
        }
    for (C3DTexture** ppTexture : textures)
        if (*ppTexture)
        {
            pEngine->DestroyTexture(*ppTexture);
            *ppTexture = nullptr;
        }
}

void ReleaseEngineObjects(std::initializer_list<C3DObject*> meshes, std::initializer_list<C3DTexture*> textures)
{
    // Unlike DestroyEngineObjects, the pointers come by value: the caller's stay set and the
    // objects can be filled again.
    for (C3DObject* pMesh : meshes)
        if (pMesh)
        {
            pMesh->SetTexture(nullptr, 0);
            pMesh->Release();
        }
    for (C3DTexture* pTexture : textures)
        if (pTexture)
            pTexture->Release();
}

HRESULT LoadNamedTexture(SSharedInfos* pSharedInfos, C3DTexture* pTexture, const char* pszName)
{
    if (!pszName[0])
        return RESULT_OK;
    WCHAR szName[MAX_PATH];
    NarrowToWide(pszName, szName);
    return AutoLoadTexture(kPackSource, pTexture, szName, pSharedInfos) < 0 ? RESULT_FAILED : RESULT_OK;
}

void DrawSceneObjects(C3DObject* pSceneMesh, const SSceneObject* pObjects, DWORD dwObjectCount,
                      bool (*pfWanted)(DWORD dwKind))
{
    if (!pSceneMesh || !pObjects)
        return;
    // Part i is drawn with object i, so the smaller of the two counts keeps both the part number
    // and the array index in range.
    const DWORD dwParts = dwObjectCount < pSceneMesh->m_dwPartCount ? dwObjectCount : pSceneMesh->m_dwPartCount;
    for (DWORD i = 0; i < dwParts; ++i)
        if (pfWanted(pObjects[i].dwKind))
            CSceneObjectsElement::DrawObjectPart(pSceneMesh, i, &pObjects[i]);
    // Undoes the colour the last fading object may have left on the mesh, which would otherwise
    // carry over into later draws.
    pSceneMesh->SetColor(kWhite);
}

void DrawScoreCounter(CHiddenObjectsWorld* pWorld, const SGameData* pData, const vec3& vCounter, INT iScore, INT iGoal)
{
    if (!pWorld || !pData || !pWorld->m_pFont)
        return;
    WCHAR szText[32];
    FormatString(szText, 32, u"%d/%d", iScore, iGoal);
    DecodeForFont(pWorld, szText);
    // Starts as the untransformed point, which is what gets used when there is no math object.
    vec3 vAt = vCounter, vOut;
    if (C3DMath* pMath = pWorld->m_pSharedInfos->m_pMath)
        pMath->Vec3TransformCoord(&vAt, &vCounter, pData->m_matScene);
    pWorld->m_pFont->DrawText(&vOut, szText, &vAt, kCounterFlags, pWorld->m_dwGameFontColor, pData->m_fTimerFontWidth,
                              pData->m_fTimerFontHeight, nullptr, nullptr, 0);
}

void DrawScorePopup(CHiddenObjectsWorld* pWorld, const SGameData* pData, const vec3& vAt, INT iChange, FLOAT fLife)
{
    if (!pWorld || !pData || !pWorld->m_pFont || iChange == 0)
        return;
    const FLOAT fAlpha = std::fmin(std::fmax(fLife, 0.0f), 1.0f);
    // Truncated to a whole byte: a life of 0.5 gives 127, and one below 1/255 gives 0. Both
    // colours below raise that 0 to 1, so the alpha byte is never zero.
    const DWORD a = DWORD(fAlpha * 255.0f);
    WCHAR szText[32];
    DWORD dwColor;
    if (iChange > 0)
    {
        FormatString(szText, 32, u"+%d", iChange);
        dwColor = a ? (a << 24) | kGreen : 0x01000000 | kGreen;
    }
    else
    {
        FormatString(szText, 32, u"%d", iChange);
        dwColor = ((a ? a : 1) << 24) | kRed;
    }
    DecodeForFont(pWorld, szText);
    // Smaller y is higher up. With a font height of 20, a life of 0.25 lifts the text by 0.75 x 20
    // x 0.5 = 7.5. The life is not clamped here, unlike in the alpha.
    const vec3 vText = {vAt.x, vAt.y - (1.0f - fLife) * pData->m_fTimerFontHeight * 0.5f, vAt.z};
    vec3 vOut;
    pWorld->m_pFont->DrawText(&vOut, szText, &vText, kPopupFlags, dwColor, pData->m_fTimerFontWidth * kPopupScale,
                              pData->m_fTimerFontHeight * kPopupScale, nullptr, nullptr, 0);
}

void AddStageSounds(CHiddenObjectsWorld* pWorld, const SHORT* pnSounds, DWORD dwCount)
{
    if (!pWorld || !pWorld->m_pSoundsManager)
        return;
    for (DWORD i = 0; i < dwCount; ++i)
        if (pnSounds[i] != -1)
            pWorld->m_pSoundsManager->AddSound(WORD(pnSounds[i]), 0);
}

INT AddScore(INT iScore, int64_t nChange)
{
    // Summed in 64 bits so that it can pass the INT range before being held to it: 2147483000 +
    // 1000 ends as 2147483647 instead of wrapping to a negative score.
    const int64_t n = int64_t(iScore) + nChange;
    return INT(std::min<int64_t>(std::max<int64_t>(n, INT32_MIN), INT32_MAX));
}

FLOAT FadeStep(FLOAT fStep, FLOAT fSeconds)
{
    // Not above 0 (a NaN included): the whole way in one step.
    if (!(fSeconds > 0.0f))
        return 2.0f;
    // The result is a share of a life that runs between 1 and 0: a step of 0.02 over 0.5 seconds
    // is 0.04, so 25 steps use it up.
    return fStep / fSeconds;
}

bool WriteCharges(CStream* pStream, const SGameData* pData)
{
    // Without game data two zeros are still written, so the record keeps its length. ReadCharges
    // relies on the same order, SOLVE before SKIP.
    return WriteF32(pStream, pData ? pData->m_fSolveCharge : 0.0f) &&
           WriteF32(pStream, pData ? pData->m_fSkipCharge : 0.0f);
}

bool ReadCharges(CStream* pStream, FLOAT* pfSolve, FLOAT* pfSkip)
{
    // The outputs may already be changed when this returns false, and infinities are refused as
    // well as NaN. Read into temporaries and apply them only on success.
    return ReadF32(pStream, pfSolve) && ReadF32(pStream, pfSkip) && std::isfinite(*pfSolve) && std::isfinite(*pfSkip);
}

bool IsNextStageValid(INT iNextStage, DWORD dwStageCount)
{
    // The count is cast to INT to keep the comparison signed; as a DWORD, -1 would become a huge
    // number and be refused. Three stages allow -1 to 2.
    return iNextStage >= -1 && iNextStage < INT(dwStageCount);
}

bool IsNextLevelValid(INT iNextLevel, const CHiddenObjectsWorld* pWorld)
{
    // The upper bound is inclusive, unlike the one for stages, because the level count itself is a
    // valid value: ten levels allow -1 to 10.
    return iNextLevel >= -1 && (!pWorld || iNextLevel <= INT(pWorld->m_dwLevelCount));
}
