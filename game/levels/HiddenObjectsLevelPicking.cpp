// CHiddenObjectsLevel's clicks: the guards, the star and the arrows, the walk over the objects with the click
// masks, the use-zone tooltips an object opens, and what finding an object sets off.
#include "game/levels/HiddenObjectsLevel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/3DMath.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Particules.h"
#include "game/hud/Toolbar.h"
#include "game/scene/Tooltip.h"

namespace
{
constexpr DWORD kParticleTexture = 1;
// Added to each burst or trail kind of the stage before it goes to the particles as a sheet part,
// so kind 0 is drawn with part 4 and kind 2 with part 6.
constexpr DWORD kSheetPartBase = 4;
constexpr DWORD kBurstCurve = 3;
constexpr DWORD kTrailCurve = 2;
constexpr FLOAT kEffectLife = 1.0f;
constexpr DWORD kNoColour = 0xFFFFFFFF;
} // namespace

// Reads one bit of the object's click mask. The bits lie row after row without padding, top row
// first, and the lowest bit of each 32-bit word comes first. For a 40 by 20 picture, u = 0.5 and v
// = 0.75 give column 20 and row 15 from below, which is row 4 from the top: bit 4 * 40 + 20 = 180,
// so bit 20 of word 5. A missing texture or mask answers false, and the object then blocks no
// click.
bool CHiddenObjectsLevel::IsMaskedAt(DWORD dwObject, FLOAT fU, FLOAT fV)
{
    const SSceneObject& o = m_pObjects[dwObject];
    C3DTexture* pTexture = m_pSceneMesh ? m_pSceneMesh->GetPartTexture(dwObject, 0) : nullptr;
    if (!pTexture || !m_pMasks || o.byMaskIndex >= m_byMaskCount)
        return false;
    const SClickMask& mask = m_pMasks[o.byMaskIndex];
    const int64_t w = pTexture->m_wWidth, h = pTexture->m_wHeight;
    // Both sizes must be above 0 or the clamps below would get an upper bound under their lower
    // one, and a NaN or infinite coordinate has no defined conversion to an integer.
    if (!mask.pdwBits || mask.dwWordCount == 0 || w == 0 || h == 0 || !std::isfinite(fU) || !std::isfinite(fV))
        return false;
    // The texel under (u, v), held inside the picture; v grows upwards in the mask.
    const int64_t iColumn = std::clamp<int64_t>(int64_t(std::floor(double(fU) * double(w))), 0, w - 1);
    // A coordinate of exactly 1 gives the full height, one row too far, and the clamp brings it
    // back to the last row.
    const int64_t iRowUp = std::clamp<int64_t>(int64_t(std::floor(double(fV) * double(h))), 0, h - 1);
    const uint64_t nBit = uint64_t(h - iRowUp - 1) * uint64_t(w) + uint64_t(iColumn);
    // A mask may hold fewer bits than its picture has texels; the texels beyond its end count as
    // clear.
    if (nBit / 32 >= mask.dwWordCount)
        return false;
    return (mask.pdwBits[nBit / 32] >> (nBit % 32)) & 1;
}

// Decides whether a click may find the object now: it must be clickable and not yet done, belong
// to the current mode, and be asked for by the toolbar, directly or through a linked object.
// OnClick passes over objects refused here, so they do not shield the ones behind them.
bool CHiddenObjectsLevel::IsCandidate(SHiddenObjectsStage* s, DWORD dwObject)
{
    const SSceneObject& o = m_pObjects[dwObject];
    if (!(o.dwFlags & OBJECT_CLICKABLE) || (o.dwFlags & OBJECT_DONE))
        return false;
    const bool bGhost = o.dwKind == OBJECT_KIND_GHOST;
    const SModeBlock* pBlock = GetModeBlock(m_iMode);
    // An object's kind is compared with the mode number itself. Ghosts are the exception: they
    // pass in every mode above 3, and in a lower one only if its mode block allows them.
    if (INT(o.dwKind) != m_iMode && !(bGhost && (m_iMode > 3 || (pBlock && pBlock->bGhostsAllowed))))
        return false;
    // Triggers and ghosts are not looked up in the toolbar, so they can be found even when no
    // toolbar exists.
    if ((o.dwFlags & OBJECT_TRIGGER) || bGhost)
        return true;
    CHiddenObjectsWorld* pWorld = GetWorld();
    CToolbar* pToolbar = pWorld ? pWorld->m_pToolbar : nullptr;
    if (!pToolbar)
        return false;
    if (pToolbar->FindObject(INT(o.dwKey)))
        return true;
    // Finding an object also finds the ones linked to it, so an object the toolbar does not list
    // is still accepted when one of its linked objects is listed.
    const SLinkedObjects& linked = s->pLinked[dwObject];
    for (WORD k = 0; k < linked.wCount; ++k)
    {
        // Only the low 16 bits of an entry are the object's index.
        const DWORD j = linked.pdwObjects[k] & 0xFFFF;
        if (j < m_dwObjectCount && pToolbar->FindObject(INT(m_pObjects[j].dwKey)))
            return true;
    }
    return false;
}

// Either opens the use-zone tooltip the object is linked to, which leaves the object unfound for
// now, or finds it at once. Both ways count as a click taken. bGhostPath only chooses where the
// sparkle kind comes from.
HRESULT CHiddenObjectsLevel::TakeHit(SHiddenObjectsStage* s, DWORD dwObject, bool bGhostPath)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const SSceneObject& o = m_pObjects[dwObject];
    // The link is counted from 1 and 0 means none, so link 3 is tooltip 2 of the world's array.
    const DWORD dwLink = o.wTooltipLink;
    CTooltip* pTooltip = dwLink && pWorld && pWorld->m_ppTooltips && dwLink - 1 < pWorld->m_dwTooltipCount
                             ? pWorld->m_ppTooltips[dwLink - 1]
                             : nullptr;
    // An object linked to a use-zone tooltip opens it to be used there instead of being found.
    if (pTooltip && !pTooltip->m_bHidden && pTooltip->m_dwType == ELEMENT_TYPE_TOOLTIP_USE_ZONE &&
        pTooltip->Open(INT(DWORD(m_wIndex) * 65536u + dwObject)))
    {
        // Reached only once Open has accepted the object, packed into one number with the level in
        // the high half: level 2 and object 5 make 2 * 65536 + 5 = 131077.
        m_pActiveUseZone = static_cast<CTooltipUseZone*>(pTooltip);
        const SModeBlock* pBlock = GetModeBlock(m_iMode);
        // An emitter already running is kept. A mode without a block has no sparkle kind of its
        // own, so it starts one only on the ghost path, which takes the stage's ghost kind and
        // never touches pBlock.
        if (s->pSparkleEmitters[dwObject] == PARTICULE_NO_HANDLE && (pBlock || bGhostPath))
            StartSparkle(s, dwObject, bGhostPath ? s->byGhostSparkle : pBlock->bySparkleKind);
        // The object used before this one loses its sparkle. This has to come before
        // m_iUsingObject is overwritten, as nothing else here remembers that object.
        if (m_iUsingObject >= 0 && DWORD(m_iUsingObject) != dwObject && DWORD(m_iUsingObject) < m_dwObjectCount)
            StopSparkle(s, DWORD(m_iUsingObject));
        m_iUsingObject = INT(dwObject);
        return RESULT_OK;
    }
    FindObject(dwObject, 0, -1);
    return RESULT_OK;
}

// The order of the tests is the priority of what can be clicked: star, ghosts in the arrow mode,
// arrows, then the objects. RESULT_OK means the click was taken, even if only to be swallowed by a
// guard.
HRESULT CHiddenObjectsLevel::OnClick(FLOAT fX, FLOAT fY)
{
    // After a trigger is found, FindObject leaves its number in m_iPendingTrigger, and clicks are
    // swallowed until it is -1 again.
    if (m_bRestoreResult || m_iPendingTrigger != -1)
        return RESULT_OK;
    // Quiz clicks are read by RenderQuiz from the mouse release, so they are turned away here.
    if (m_iMode == HIDDEN_MODE_QUIZ)
        return RESULT_FAILED;
    if (m_bWobbleEnabled && m_fWobble > 0.0f)
        return RESULT_OK;
    if (ClickStar(fX, fY) >= 0)
        return RESULT_OK;
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!s)
        return RESULT_FAILED;
    const FLOAT fPressX = m_pSharedInfos->m_fMousePressX, fPressY = m_pSharedInfos->m_fMousePressY;
    // Hit at the release and at the press: a drag that started elsewhere finds nothing.
    auto hit = [&](DWORD i)
    {
        return RayPickObject(i, fX, fY, nullptr, nullptr) >= 0 &&
               RayPickObject(i, fPressX, fPressY, nullptr, nullptr) >= 0;
    };

    // Ghosts are tried before the arrows, so a ghost lying over an arrow gets the click.
    if (m_iMode == HIDDEN_MODE_ARROWS && s->bGhostArrows)
        for (DWORD i = m_dwObjectCount; i-- > 0;)
        {
            const SSceneObject& o = m_pObjects[i];
            if (o.dwKind == OBJECT_KIND_GHOST && (o.dwFlags & OBJECT_CLICKABLE) && !(o.dwFlags & OBJECT_DONE) && hit(i))
                return TakeHit(s, i, true);
        }
    if (ClickArrow(fX, fY) >= 0)
        return RESULT_OK;
    if (m_iMode == HIDDEN_MODE_ARROWS)
        return RESULT_FAILED;

    // The last drawn object first; an opaque texel of a mask drawn over the others ends the walk as a miss.
    for (DWORD i = m_dwObjectCount; i-- > 0;)
    {
        // Both points must lie on the mask object, but only the texel under the release is looked
        // up. Through a clear texel the walk goes on to the objects behind.
        if (m_pObjects[i].dwKind == OBJECT_KIND_MASK)
        {
            FLOAT fU = 0.0f, fV = 0.0f;
            if (RayPickObject(i, fPressX, fPressY, nullptr, nullptr) >= 0 && RayPickObject(i, fX, fY, &fU, &fV) >= 0 &&
                IsMaskedAt(i, fU, fV))
                return RESULT_FAILED;
            continue;
        }
        if (IsCandidate(s, i) && hit(i))
            return TakeHit(s, i, false);
    }
    return RESULT_FAILED;
}

// Marks the object as found and sets off its effects, then does the same for its linked objects.
// Those calls pass bLinked = 1, which silences their sounds and stops them from following links of
// their own, so the recursion is one level deep and links that point back cannot loop. iSource is
// the object that led here, or -1.
void CHiddenObjectsLevel::FindObject(DWORD dwObject, BYTE bLinked, INT iSource)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    SGameData* pData = GetGameData();
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!pWorld || !pData || !s || dwObject >= m_dwObjectCount)
        return;
    // Finding any object ends a use that TakeHit began.
    m_pActiveUseZone = nullptr;
    m_iUsingObject = -1;
    SSceneObject& o = m_pObjects[dwObject];
    CParticules* pParticules = pWorld->m_pParticules;
    CToolbar* pToolbar = pWorld->m_pToolbar;
    const vec3 vShift = GetObjectShift(o);
    const vec3 vBurstAt = {o.vCentre.x + vShift.x, o.vCentre.y + vShift.y, o.vCentre.z};

    if (o.dwKind == OBJECT_KIND_GHOST)
    {
        if (!bLinked)
            PlayLevelSound(s->wGhostSound);
        ToggleObjectFade(&o);
        o.dwFlags |= OBJECT_DONE;
        if (!s->pbNoBurst[dwObject] && pParticules)
            pParticules->ExplodeUp(&vBurstAt, kParticleTexture, s->byGhostBurst + kSheetPartBase, kBurstCurve,
                                   kEffectLife, kNoColour, pData->m_matScene);
    }
    else
    {
        // Only the object kinds of the four modes have found and group sounds.
        const bool bModeKind = o.dwKind < MODE_BLOCK_COUNT;
        if (!bLinked && bModeKind)
            PlayLevelSound(s->wFoundSounds[o.dwKind]);
        const bool bTrigger = o.dwFlags & OBJECT_TRIGGER;
        CTooltip* pTrailTooltip = nullptr;
        INT iTooltipObject = -1;
        if (bTrigger)
        {
            // The visibility is noted before the fade is toggled and the flags change.
            m_bTriggerWasVisible = (o.dwFlags & OBJECT_VISIBLE) ? 1 : 0;
            ToggleObjectFade(&o);
            o.dwFlags |= OBJECT_DONE;
            m_iPendingTrigger = INT(dwObject);
        }
        else
        {
            ToggleObjectFade(&o);
            o.dwFlags |= OBJECT_DONE;
            // Every tooltip is told about the collection object, hidden ones too. If several
            // visible ones take it, the last becomes the target of the trail.
            if (o.dwKind == OBJECT_KIND_COLLECTION)
                for (DWORD t = 0; pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
                {
                    CTooltip* pTooltip = pWorld->m_ppTooltips[t];
                    const INT iToggled = pTooltip ? pTooltip->ToggleObject(m_wIndex, dwObject, 1) : -1;
                    // An index of 0 or more can only come from an existing tooltip, so pTooltip
                    // needs no further test here.
                    if (iToggled >= 0 && !pTooltip->m_bHidden)
                    {
                        pTrailTooltip = pTooltip;
                        iTooltipObject = iToggled;
                    }
                }
            // The order of this chain matters: OnObjectFound must run before bLinked is tested, so
            // that linked objects are counted too, only without the group sound.
            if (!s->pLinked[dwObject].bNotCounted && pToolbar &&
                pToolbar->OnObjectFound(INT(o.dwKey), m_wIndex, dwObject, IsObjectListHidden() ? 0 : 1) && !bLinked &&
                bModeKind)
                PlayLevelSound(s->wGroupSounds[o.dwKind]);
        }
        // bModeKind also guards the index into s->modes below.
        if (bModeKind && !s->pbNoBurst[dwObject] && pParticules)
        {
            if (pTrailTooltip && DWORD(iTooltipObject) < pTrailTooltip->m_dwObjectCount)
            {
                // The found collection object flies into the slot it fills in the tooltip.
                const SSceneObject& from = iSource >= 0 && DWORD(iSource) < m_dwObjectCount ? m_pObjects[iSource] : o;
                const vec3 vFrom = GetScreenCentre(from);
                // The larger ratio is the scale at which the background covers the whole screen:
                // 1280 by 720 over a 1024 by 768 picture gives 1.25 and 0.9375, so 1.25.
                const FLOAT fD = std::max(m_pSharedInfos->m_wVirtualWidth / pData->m_fBackgroundTextureWidth,
                                          m_pSharedInfos->m_wVirtualHeight / pData->m_fBackgroundTextureHeight);
                const FLOAT fB = IsHudHidden() || !pToolbar ? 0.0f : pToolbar->m_fMenubarWidth;
                const vec3& vSlot = pTrailTooltip->m_pObjects[iTooltipObject].vCentre;
                // Multiplied out, x is fB + fD * (offset + slot), so the menu bar's width stays
                // unscaled. With fD = 1.25, fB = 100, an offset of 40 and a slot at 24 it is 100 +
                // 80 = 180.
                const vec3 vTo = {fD * (fB / fD + pTrailTooltip->m_fOpenOffset + vSlot.x), fD * vSlot.y, fD * vSlot.z};
                pParticules->AddTrail(&vFrom, &vTo, kParticleTexture, s->modes[o.dwKind].byBurstKind + kSheetPartBase,
                                      kTrailCurve, kEffectLife, kNoColour, nullptr);
            }
            else
            {
                const DWORD dwPart = (bTrigger ? s->byTriggerBurst : s->modes[o.dwKind].byBurstKind) + kSheetPartBase;
                pParticules->ExplodeUp(&vBurstAt, kParticleTexture, dwPart, kBurstCurve, kEffectLife, kNoColour,
                                       pData->m_matScene);
            }
        }
    }

    if (!bLinked)
    {
        const SLinkedObjects& linked = s->pLinked[dwObject];
        for (WORD k = 0; k < linked.wCount; ++k)
        {
            const DWORD j = linked.pdwObjects[k] & 0xFFFF;
            // A linked object already found stays found; collection objects wait until the list is exhausted.
            if (j >= m_dwObjectCount || j == dwObject || (m_pObjects[j].dwFlags & OBJECT_DONE))
                continue;
            if (m_pObjects[j].dwKind == OBJECT_KIND_COLLECTION && pToolbar && pToolbar->GetTotalCount() > 0)
                continue;
            // The clicked object is handed on as the source, so a linked collection object's trail
            // starts there and not at its own place.
            FindObject(j, 1, INT(dwObject));
        }
    }
    // Each found object, linked or not, lowers the counters of its dependants. One that starts at
    // 2 toggles its object's fade at the second find; a counter already at 0 is left alone and
    // cannot wrap.
    const SDependants& dependants = s->pDependants[dwObject];
    for (WORD k = 0; k < dependants.wCount; ++k)
    {
        const DWORD e = dependants.pdwObjects[k] & 0xFFFF;
        if (e < m_dwObjectCount && s->pwDependantCounters[e] > 0 && --s->pwDependantCounters[e] == 0)
            ToggleObjectFade(&m_pObjects[e]);
    }
    if (s->pSparkleEmitters[dwObject] != PARTICULE_NO_HANDLE)
        StopSparkle(s, dwObject);
}

// After the base class has restored the objects, gives their dependants back the counts that
// FindObject took. An object counts as restored when its flags differ from the snapshot and it is
// fading.
bool CHiddenObjectsLevel::RestoreFoundObjects(DWORD dwKind, INT iExcept)
{
    const bool bRestored = CSceneObjectsElement::RestoreFoundObjects(dwKind, iExcept);
    SHiddenObjectsStage* s = GetHiddenStage();
    if (!s || !m_pdwFlagSnapshot)
        return bRestored;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (INT(i) == iExcept || o.dwFlags == m_pdwFlagSnapshot[i] ||
            !(o.dwFlags & (OBJECT_FADING_IN | OBJECT_FADING_OUT)))
            continue;
        const SDependants& dependants = s->pDependants[i];
        for (WORD k = 0; k < dependants.wCount; ++k)
        {
            const DWORD e = dependants.pdwObjects[k] & 0xFFFF;
            if (e >= m_dwObjectCount)
                continue;
            WORD& wCounter = s->pwDependantCounters[e];
            // A counter at 0 means the dependant's fade was toggled by the last find, so it is
            // toggled back before the count rises. If two of its objects are restored, the first
            // toggles and makes 1, the second only makes 2.
            if (wCounter == 0)
                ToggleObjectFade(&m_pObjects[e]);
            if (wCounter < 0xFFFF)
                ++wCounter;
        }
    }
    return bRestored;
}
