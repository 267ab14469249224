// CHiddenObjectsWorld scene camera: the clamp of pan and zoom to the play area, the eased moves and the game's
// view matrices.
#include "game/HiddenObjectsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"
#include "engine/services/Screenshot.h"
#include "game/GameData.h"
#include "game/ScreenState.h"
#include "game/hud/Toolbar.h"
#include "game/scene/Level.h"

namespace
{
// Turns a wanted pan and zoom into a view the current level allows, then writes that view into the
// matrices of the game data. The camera's x and y place the scene's origin on the screen, in the
// pointer's coordinates, so panning towards the far side makes them smaller. ClampCamera is the
// common gate: the live camera passes through it, and so does the target of a glide before the
// glide starts. UpdateSceneMatrices only reads the camera, so it has to run after the camera has
// moved.
constexpr FLOAT kPi = 3.14159265f;
// Camera coordinates far past any scene edge: the clamp turns them into that edge.
constexpr FLOAT kFarEdge = 65535.0f;

// What the clamp measures of the current level: the play area's left and bottom margins, the fitting zoom
// and the largest zoom.
struct SPlayArea
{
    FLOAT fLeft;
    FLOAT fBottom;
    FLOAT fFit;
    FLOAT fMaxZoom;
};

FLOAT MenubarWidth(const CToolbar* pToolbar)
{
    return pToolbar ? pToolbar->m_fMenubarWidth : 0.0f;
}

FLOAT BarHeight(const CToolbar* pToolbar)
{
    // A layout index outside the table counts as no bar, so m_layouts is not read out of range.
    if (!pToolbar || pToolbar->m_iLayout < 0 || pToolbar->m_iLayout >= static_cast<INT>(TOOLBAR_LAYOUT_COUNT))
        return 0.0f;
    return pToolbar->m_layouts[pToolbar->m_iLayout].fHeight;
}
} // namespace

static SPlayArea MeasurePlayArea(CHiddenObjectsWorld* pWorld, CLevel* pLevel)
{
    const SSharedInfos* p = pWorld->m_pSharedInfos;
    SPlayArea area;
    area.fLeft = pLevel->IsHudHidden() ? 0.0f : MenubarWidth(pWorld->m_pToolbar);
    area.fBottom = pLevel->IsObjectListHidden() ? 0.0f : BarHeight(pWorld->m_pToolbar);
    // The larger ratio makes the background cover the play area both ways. An area of 1000 by 600
    // and a background of 2000 by 1000 give max(0.5, 0.6) = 0.6; the scene is then 1200 wide and
    // can pan by 200.
    area.fFit = std::max((p->m_wVirtualWidth - area.fLeft) / pLevel->m_fBackgroundWidth,
                         (p->m_wVirtualHeight - area.fBottom) / pLevel->m_fBackgroundHeight);
    const FLOAT fRatio = pLevel->GetZoomRatio();
    // A level ratio of 0 means that the game's common limit applies.
    area.fMaxZoom = fRatio != 0.0f ? fRatio : p->m_pGameData->m_fMaxZoomRatio;
    return area;
}

void CHiddenObjectsWorld::ClampCamera(vec3* pPosition, FLOAT* pfZoom, FLOAT fStep, BYTE bToggle, FLOAT* pfOverscroll,
                                      BYTE bNoDecay)
{
    CLevel* pLevel = CurrentLevel();
    if (!pLevel)
        return;
    const SSharedInfos* p = m_pSharedInfos;
    const SPlayArea area = MeasurePlayArea(this, pLevel);
    const FLOAT fWidth = p->m_wVirtualWidth;
    const FLOAT fHeight = p->m_wVirtualHeight;
    const FLOAT W = pLevel->m_fBackgroundWidth;
    const FLOAT H = pLevel->m_fBackgroundHeight;

    // -1 asks for the fitting zoom. The exact comparison holds because callers assign that very
    // value.
    FLOAT Z = *pfZoom == -1.0f ? area.fFit : *pfZoom;
    // The bounds take the zoom before this call's change; the next call corrects the one-frame difference.
    FLOAT fMinX = fWidth - W * Z;
    // At this pan the scene's far edge just meets the bar: 600 - 1000 * 0.8 = -200.
    FLOAT fMinY = (fHeight - area.fBottom) - H * Z;

    const bool bQuiz = pLevel->IsQuizStage();
    switch (pLevel->IsCameraLocked())
    {
    // Only an unlocked camera takes the step and the toggle; the other cases impose a zoom.
    case 0:
        if (!bQuiz || m_bCameraAnimating)
        {
            const FLOAT fOld = Z;
            FLOAT fNew = fStep + Z;
            // The toggle overrides the step: from the largest zoom it goes to the fitting one,
            // from elsewhere to the largest.
            if (bToggle)
                fNew = Z == area.fMaxZoom ? area.fFit : area.fMaxZoom;
            Z = fNew;
            if (Z < area.fFit)
                Z = area.fFit;
            else if (Z > area.fMaxZoom)
                Z = area.fMaxZoom;
            if (Z != fOld)
            {
                // Zoom about Q so that the scene point under it stays there.
                const FLOAT fQX = bToggle ? fWidth * 0.5f : p->m_fMouseX;
                const FLOAT fQY = bToggle ? fHeight * 0.5f : p->m_fMouseY;
                // With the pointer at 400, x at -100 and a zoom from 1 to 2, the factor is -1 and
                // x becomes -600. The scene point under the pointer is 500 before, (400 + 100) /
                // 1, and after, (400 + 600) / 2.
                const FLOAT fKeep = 1.0f - Z / fOld;
                pPosition->x += (fQX - pPosition->x) * fKeep;
                pPosition->y += (fQY - pPosition->y) * fKeep;
                pPosition->z += (0.0f - pPosition->z) * fKeep;
            }
        }
        else
            Z = area.fFit;
        break;
    case 2:
        Z = area.fMaxZoom;
        break;
    default:
        Z = area.fFit;
        break;
    }
    *pfZoom = Z;

    // Callers pass the held pointer as bNoDecay, so the allowance shrinks only after the release.
    if (!bNoDecay && pfOverscroll && *pfOverscroll > 0.0f)
        *pfOverscroll = std::max(0.0f, *pfOverscroll - 0.1f * static_cast<FLOAT>(p->m_dTimeFactor));

    FLOAT fMaxX = area.fLeft;
    FLOAT fMaxY = 0.0f;
    // A pinned view stands on the scene's edges: the allowance past them is for a view the player drags, and a
    // stage that takes the drags itself (the torch's) would otherwise see its scene pushed off the play area
    // while the pointer is held.
    if (pLevel->HandlesDrag() || (bQuiz && !m_bCameraAnimating))
    {
        pPosition->x = pLevel->PinsViewFarX() ? fMinX : fMaxX;
        pPosition->y = pLevel->PinsViewFarY() ? fMinY : fMaxY;
        return;
    }
    if (!pLevel->IsPanInverted() && pfOverscroll && *pfOverscroll > 0.0f && area.fFit < Z)
    {
        // Up to a quarter of the play area past each edge while a pointer is held.
        const FLOAT K = 1.0f - std::cos(*pfOverscroll * kPi / 2.0f);
        // K grows slowly at first: an overscroll of 0.5 gives 1 - cos(45 degrees), about 0.29, and
        // 1 gives 1. A play area 800 wide at zoom 1 then yields at most 200.
        const FLOAT fDX = (fWidth - area.fLeft) * 0.25f * K * Z;
        const FLOAT fDY = (fHeight - area.fBottom) * 0.25f * K * Z;
        fMaxX += fDX;
        fMaxY = fDY;
        fMinX -= fDX;
        fMinY -= fDY;
    }

    // A scene smaller than the play area puts the minimum above the maximum, and std::clamp needs
    // its bounds in order.
    pPosition->x = std::clamp(pPosition->x, std::min(fMinX, fMaxX), std::max(fMinX, fMaxX));
    pPosition->y = std::clamp(pPosition->y, std::min(fMinY, fMaxY), std::max(fMinY, fMaxY));
}

void CHiddenObjectsWorld::UpdateSceneMatrices()
{
    SSharedInfos* p = m_pSharedInfos;
    SGameData* pData = p->m_pGameData;
    C3DMath* pMath = p->m_pMath;
    const FLOAT fWidthRatio = p->m_wVirtualWidth / pData->m_fBackgroundTextureWidth;
    const FLOAT fHeightRatio = p->m_wVirtualHeight / pData->m_fBackgroundTextureHeight;

    if (m_iScreenState >= eScreenLogo1 && m_iScreenState <= eScreenLevelEnter)
    {
        // One scale serves the three matrices here, the larger so that the picture covers the
        // screen.
        const FLOAT S = std::max(fHeightRatio, fWidthRatio);
        for (FLOAT* pM : {pData->m_matScene, pData->m_matHud, pData->m_matScreen})
            pMath->MatrixScaleUniform(pMath->MatrixIdentity(pM), S);
        return;
    }
    // States below the first logo keep the matrices they had.
    if (m_iScreenState <= eScreenLevelEnter)
        return;

    pMath->MatrixIdentity(pData->m_matScene);
    pMath->MatrixSetTranslationXYZ(pData->m_matScene, m_vCamera.x, m_vCamera.y, 0.0f);
    pMath->MatrixScaleUniform(pData->m_matScene, m_fZoom);

    CLevel* pLevel = CurrentLevel();
    if (!pLevel)
        return;
    const SPlayArea area = MeasurePlayArea(this, pLevel);
    pMath->MatrixIdentity(pData->m_matHud);
    // The shift is left out only when the list is hidden and at least one ratio is exactly 1.
    if (!pLevel->IsObjectListHidden() || (fWidthRatio != 1.0f && fHeightRatio != 1.0f))
        pMath->MatrixSetTranslationXYZ(pData->m_matHud, area.fLeft, 0.0f, 0.0f);
    pMath->MatrixScaleUniform(pData->m_matHud, area.fFit);
    pMath->MatrixIdentity(pData->m_matScreen);
    pMath->MatrixSetTranslationXYZ(pData->m_matScreen, area.fLeft, 0.0f, 0.0f);
    pMath->MatrixScaleUniform(pData->m_matScreen, area.fFit);
}

void CHiddenObjectsWorld::UpdateCamera()
{
    const bool bCrossFading = m_pScreenshot && m_pScreenshot->m_fAlpha > 0.0f;
    // A held glide keeps its progress and goes on from there once the transitions and the
    // cross-fade end.
    if (m_bCameraAnimating && m_iLevelBusy == 0 && m_iTooltipBusy == 0 && !bCrossFading)
    {
        m_fCameraProgress += static_cast<FLOAT>(m_pSharedInfos->m_dTimeFactor) * m_fAutoCenterSpeed;
        if (m_fCameraProgress > 1.0f)
        {
            // At 1 the sine is 1 as well, so the last step covers the whole remaining way.
            m_fCameraProgress = 1.0f;
            m_bCameraAnimating = 0;
        }
        // The current values move each frame, so the glide slows towards its end.
        const FLOAT E = std::sin(m_fCameraProgress * kPi / 2.0f);
        m_vCamera.x += E * (m_vCameraTarget.x - m_vCamera.x);
        m_vCamera.y += E * (m_vCameraTarget.y - m_vCamera.y);
        m_vCamera.z += E * (m_vCameraTarget.z - m_vCamera.z);
        m_fZoom += E * (m_fZoomTarget - m_fZoom);
    }
    ClampCamera(&m_vCamera, &m_fZoom, m_fZoomStep, m_bZoomToggle, &m_fOverscroll, m_bPointerHeld);
    // Step and toggle are requests for one frame; left set, they would zoom again in the next.
    m_fZoomStep = 0.0f;
    m_bZoomToggle = 0;
}

void CHiddenObjectsWorld::AnimateCameraTo(const vec3* pTarget, FLOAT fZoom)
{
    m_fZoomTarget = fZoom;
    // Callers give y with the opposite sign to the camera's.
    m_vCameraTarget = {pTarget->x, -pTarget->y, pTarget->z};
    // The target is clamped first, without overscroll, so the glide ends within the normal bounds
    // and a zoom of -1 becomes a real one.
    ClampCamera(&m_vCameraTarget, &m_fZoomTarget, 0.0f, 0, nullptr, 0);
    CLevel* pLevel = CurrentLevel();
    // With a locked camera the target is stored but no glide starts.
    if (!pLevel || pLevel->IsCameraLocked() != 0)
        return;
    if (m_vCameraTarget.x != m_vCamera.x || m_vCameraTarget.y != m_vCamera.y || m_vCameraTarget.z != m_vCamera.z ||
        m_fZoomTarget != m_fZoom)
    {
        m_bCameraAnimating = 1;
        m_fCameraProgress = 0.0f;
    }
}

void CHiddenObjectsWorld::AnimateCameraToTopLeft()
{
    // After the change of sign both coordinates are far too large, so the clamp gives the upper
    // bounds.
    const vec3 vTarget = {kFarEdge, -kFarEdge, 0.0f};
    AnimateCameraTo(&vTarget, -1.0f);
}

void CHiddenObjectsWorld::AnimateCameraToBottomLeft()
{
    // Here y ends far too small and the clamp gives its lower bound.
    const vec3 vTarget = {kFarEdge, kFarEdge, 0.0f};
    AnimateCameraTo(&vTarget, -1.0f);
}

void CHiddenObjectsWorld::StopCameraAnimation()
{
    m_bCameraAnimating = 0;
}

void CHiddenObjectsWorld::ResetCamera()
{
    // A running glide goes on undisturbed.
    if (m_bCameraAnimating)
        return;
    SetCameraStart();
    ClampCamera(&m_vCamera, &m_fZoom, m_fZoomStep, m_bZoomToggle, &m_fOverscroll, m_bPointerHeld);
    m_fZoomStep = 0.0f;
    m_bZoomToggle = 0;
    UpdateSceneMatrices();
}

void CHiddenObjectsWorld::SetCameraStart()
{
    CLevel* pLevel = CurrentLevel();
    m_vCamera.x = kFarEdge;
    m_vCamera.y = pLevel && pLevel->StartsAtFarEdge() ? kFarEdge : -kFarEdge;
    // The zoom and the far coordinates are placeholders until ClampCamera resolves them, as
    // ResetCamera does at once.
    m_fZoom = -1.0f;
    m_fZoomStep = 0.0f;
}

FLOAT CHiddenObjectsWorld::GetFitZoom(FLOAT fWidth, FLOAT fHeight, BYTE bIgnoreBar, BYTE bIgnoreMenubar)
{
    return std::max(GetFitZoomX(fWidth, bIgnoreMenubar), GetFitZoomY(fHeight, bIgnoreBar));
}

FLOAT CHiddenObjectsWorld::GetFitZoomX(FLOAT fWidth, BYTE bIgnoreMenubar)
{
    const FLOAT fLeft = bIgnoreMenubar ? 0.0f : MenubarWidth(m_pToolbar);
    return (m_pSharedInfos->m_wVirtualWidth - fLeft) / fWidth;
}

FLOAT CHiddenObjectsWorld::GetFitZoomY(FLOAT fHeight, BYTE bIgnoreBar)
{
    const FLOAT fBottom = bIgnoreBar ? 0.0f : BarHeight(m_pToolbar);
    return (m_pSharedInfos->m_wVirtualHeight - fBottom) / fHeight;
}

bool CHiddenObjectsWorld::IsZoomFixed()
{
    CLevel* pLevel = CurrentLevel();
    if (!pLevel)
        return true;
    // A largest zoom of exactly 1 counts as fixed even when the camera is unlocked.
    return !(pLevel->IsCameraLocked() == 0 && MeasurePlayArea(this, pLevel).fMaxZoom != 1.0f);
}
