// CTooltip, CTooltipZone and CTooltipUseZone: the tooltip file, the slide transition, clicks on buttons and zones,
// the collection links and completion, the use keys and their groups, and the tooltips' state records.
#include "game/scene/Tooltip.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DObject.h"
#include "engine/services/SoundsManager.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/hud/Hint.h"
#include "game/hud/Particules.h"
#include "game/hud/Toolbar.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/scene/Level.h"
#include "game/scene/StageAction.h"

// Loads tooltips from a stream, slides them open and shut, and turns clicks and collected objects
// into state changes, popup texts, sounds and stage actions. ReadTooltipFile reads the part common
// to the kinds, using the virtual AllocExtra, AllocLinks and GetLink for the untyped blocks
// m_pExtra and m_pLinks, then hands over to ReadKindPart. UpdateTransition later advances the
// state that Open, Close and ToggleObject set, and places the scene mesh. The collision mesh
// copies that matrix before each pick. Both extra blocks must start with the open sound because
// the base class reads and writes it as a bare WORD.
static_assert(offsetof(STooltipZoneExtra, wOpenSound) == 0 && offsetof(STooltipUseZoneExtra, wOpenSound) == 0,
              "both extra blocks begin with the open sound");

namespace
{
// Used by the sine easing of the slide, where a transition of 1 maps to a quarter turn.
constexpr float PI = 3.14159265358979f;
// Bytes of a link head in the file, and the least a use link or a group adds.
constexpr DWORD LINK_HEAD_BYTES = 6;
// Key count 2, uses 2, use text 4, use sound 2, refuse text 4, refuse sound 2 and last-use text 4
// make 20 bytes for a link without keys. Adding a field to the link means changing this sum too.
constexpr DWORD USE_LINK_MIN_BYTES = 20;
// Zone count 2, text 4, five empty action lists of one count byte each, and sound 2 make 13 bytes.
constexpr DWORD GROUP_MIN_BYTES = 13;
constexpr DWORD ZONE_TEXT_BYTES = 4;
// Developer overlay colours.
constexpr DWORD OVERLAY_WHITE = 0xFFFFFFFF;
constexpr DWORD OVERLAY_GREY = 0xFF808080;
constexpr DWORD OVERLAY_ZONE = 0xFFC8C800;
constexpr DWORD OVERLAY_ACCEPTS = 0xFF00FF00;

// The order is that of ReadActions: set stage, show, hide, deactivate, activate. It differs from
// the order in which ApplyActions runs them, so the two must not be aligned with each other.
bool WriteActions(CStream* pStream, const STooltipActionsFile& a)
{
    return WriteActionRefs16(pStream, a.setStage) && WriteActionRefs16(pStream, a.show) &&
           WriteActionRefs16(pStream, a.hide) && WriteActionRefs16(pStream, a.deactivate) &&
           WriteActionRefs16(pStream, a.activate);
}

// Writes 15 bytes in the order ReadTooltipFile expects them after the element definition. The link
// count comes before the open sound, and the link heads follow directly.
bool WriteHead(CStream* pStream, BYTE bHidden, DWORD dwState, FLOAT fOffset, DWORD dwLinks, WORD wOpenSound)
{
    return WriteU8(pStream, bHidden) && WriteU32(pStream, dwState) && WriteF32(pStream, fOffset) &&
           WriteU32(pStream, dwLinks) && WriteU16(pStream, wOpenSound);
}

bool WriteLinkHead(CStream* pStream, const STooltipLinkHead& h)
{
    return WriteU16(pStream, h.wTooltipObject) && WriteU16(pStream, h.wLevel) && WriteU16(pStream, h.wLevelObject);
}

// A u16 count and that many u16 or u32 entries into a new array; false when the count passes the bytes left or a
// read fails.
template <typename T> bool ReadCountedList(CStream* pStream, T** ppList, WORD* pwCount)
{
    WORD n = 0;
    // The size check comes before the allocation, so a damaged count cannot ask for more entries
    // than the stream could fill: three DWORD entries need 12 bytes left.
    if (!ReadU16(pStream, &n) || StreamHasFewer(pStream, uint64_t(n) * sizeof(T)))
        return false;
    // An empty list leaves the outputs alone, so the caller has to pass a null pointer and a zero
    // count, as the zero-filled links and groups do.
    if (n == 0)
        return true;
    // The array goes to its owner before its entries are read. If that read fails, FreeUseTables
    // still finds it and releases it with delete[], which matches this new[].
    T* pList = new (std::nothrow) T[n]();
    if (!pList)
        return false;
    *ppList = pList;
    *pwCount = n;
    // Chosen at compile time, because only the reader for the matching entry width accepts the
    // pointer type.
    if constexpr (sizeof(T) == 4)
        return ReadU32s(pStream, pList, n);
    else
        return ReadU16s(pStream, pList, n);
}

// The current level of the world when it is a hidden-object level.
CHiddenObjectsLevel* CurrentHiddenObjectsLevel(CHiddenObjectsWorld* pWorld)
{
    // The sign is tested before the cast to DWORD, and m_iLevel may be negative while no level is
    // current.
    if (!pWorld || !pWorld->m_ppLevels || pWorld->m_iLevel < 0 || DWORD(pWorld->m_iLevel) >= pWorld->m_dwLevelCount)
        return nullptr;
    CLevel* pLevel = pWorld->m_ppLevels[pWorld->m_iLevel];
    // The type field decides whether the static_cast is valid, so m_dwType has to agree with the
    // real class.
    return pLevel && pLevel->m_dwType == ELEMENT_TYPE_HIDDEN_OBJECTS ? static_cast<CHiddenObjectsLevel*>(pLevel)
                                                                     : nullptr;
}

// A text index of -1 means no text. The text goes to the level's popup queue, not to the tooltip's
// own.
void QueueInLevel(CLevel* pLevel, INT iText)
{
    if (pLevel && iText != -1)
        pLevel->PushPopupText(iText);
}
} // namespace

// ---- CTooltip

CTooltip::CTooltip(SSharedInfos* pSharedInfos, WORD wIndex) : CSceneObjectsElement(pSharedInfos, wIndex)
{
    // The constructors of the derived kinds run after this and overwrite the value. OnUseZone
    // relies on it to pick the tooltips it may cast.
    m_dwType = ELEMENT_TYPE_TOOLTIP;
}

CTooltip::~CTooltip()
{
    FreeTooltipTables();
}

// Frees the raw blocks only. Actions and arrays that hang from them belong to the derived kinds,
// which must release them first, while the pointers and m_dwLinkCount are still valid. Everything
// is reset, so the destructor finds nothing left to free after Release.
void CTooltip::FreeTooltipTables()
{
    std::free(m_piPopupQueue);
    m_piPopupQueue = nullptr;
    m_dwPopupCount = 0;
    std::free(m_pExtra);
    m_pExtra = nullptr;
    std::free(m_pLinks);
    m_pLinks = nullptr;
    m_dwLinkCount = 0;
}

// The struct is cleared after the deletes, so a second call only deletes null pointers.
void CTooltip::DeleteActions(STooltipActions* pActions)
{
    delete pActions->pSetStage;
    delete pActions->pShow;
    delete pActions->pHide;
    delete pActions->pDeactivate;
    delete pActions->pActivate;
    *pActions = {};
}

// Reads the five lists in file order and stops at the first that fails. The actions made so far
// stay in the struct for DeleteActions. The struct must be empty on entry, since its pointers are
// overwritten without being deleted.
HRESULT CTooltip::ReadActions(CStream* pStream, STooltipActions* pActions)
{
    SSharedInfos* p = m_pSharedInfos;
    return (pActions->pSetStage = ReadNewStageAction<CStageActionSetStage>(p, pStream)) &&
                   (pActions->pShow = ReadNewStageAction<CStageActionShow>(p, pStream)) &&
                   (pActions->pHide = ReadNewStageAction<CStageActionHide>(p, pStream)) &&
                   (pActions->pDeactivate = ReadNewStageAction<CStageActionDeactivate>(p, pStream)) &&
                   (pActions->pActivate = ReadNewStageAction<CStageActionActivate>(p, pStream))
               ? RESULT_OK
               : RESULT_FAILED;
}

// Runs the object actions first and the set-stage action last. Null entries are skipped, and a
// failing action does not stop the next one. Only set stage receives the caller's argument; the
// others get ACTION_NO_LEVEL.
void CTooltip::ApplyActions(const STooltipActions* pActions, INT iSetStageArgument)
{
    if (pActions->pShow)
        pActions->pShow->Apply(ACTION_NO_LEVEL);
    if (pActions->pHide)
        pActions->pHide->Apply(ACTION_NO_LEVEL);
    if (pActions->pDeactivate)
        pActions->pDeactivate->Apply(ACTION_NO_LEVEL);
    if (pActions->pActivate)
        pActions->pActivate->Apply(ACTION_NO_LEVEL);
    if (pActions->pSetStage)
        pActions->pSetStage->Apply(iSetStageArgument);
}

// Returns the larger of the two ratios, so the scaled background covers the whole virtual screen
// and may overhang on one axis. With a 1024 x 768 screen and a 2048 x 1024 background the ratios
// are 0.5 and 0.75, and the result is 0.75.
FLOAT CTooltip::GetScale() const
{
    const SGameData* pData = GetGameData();
    // Written as a negated comparison so that a NaN size also ends in the neutral scale, not only
    // zero and negative ones.
    if (!pData || !(pData->m_fBackgroundTextureWidth > 0.0f) || !(pData->m_fBackgroundTextureHeight > 0.0f))
        return 1.0f;
    const FLOAT fX = m_pSharedInfos->m_wVirtualWidth / pData->m_fBackgroundTextureWidth;
    const FLOAT fY = m_pSharedInfos->m_wVirtualHeight / pData->m_fBackgroundTextureHeight;
    return fX > fY ? fX : fY;
}

// The width an open tooltip must leave free. It is 0 without a toolbar or while the current level
// hides its HUD, so the panel then moves by its own offset alone.
FLOAT CTooltip::GetMenubarOffset()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !pWorld->m_pToolbar)
        return 0.0f;
    if (pWorld->m_ppLevels && pWorld->m_iLevel >= 0 && DWORD(pWorld->m_iLevel) < pWorld->m_dwLevelCount &&
        pWorld->m_ppLevels[pWorld->m_iLevel] && pWorld->m_ppLevels[pWorld->m_iLevel]->IsHudHidden())
        return 0.0f;
    return pWorld->m_pToolbar->m_fMenubarWidth;
}

// Places the scene mesh for an opening between 0 (closed, no shift) and 1 (open). The menubar
// width is divided by the scale and multiplied back, so it counts unscaled while m_fOpenOffset is
// scaled: scale 0.5, menubar 100 and offset 40 give 0.5 * (200 + 40) = 120 when open. The
// collision mesh is not touched here.
void CTooltip::PlaceMeshes(FLOAT fOpening)
{
    if (!m_pSceneMesh)
        return;
    const FLOAT fScale = GetScale();
    m_pSceneMesh->SetIdentity();
    m_pSceneMesh->ScaleUniform(fScale);
    // The offset is in background units: the open tooltip stands beside the menubar.
    const vec3 vTranslation = {fScale * fOpening * (GetMenubarOffset() / fScale + m_fOpenOffset), 0.0f, 0.0f};
    m_pSceneMesh->SetTranslation(&vTranslation);
}

// Gives both meshes the closed placement, scaled but not shifted. From then on PlaceMeshes moves
// the scene mesh, and the collision mesh follows when something is tested against it.
HRESULT CTooltip::Init()
{
    if (CSceneObjectsElement::Init() < 0)
        return RESULT_FAILED;
    const FLOAT fScale = GetScale();
    for (C3DObject* pMesh : {m_pSceneMesh, m_pCollisionMesh})
    {
        pMesh->SetIdentity();
        pMesh->ScaleUniform(fScale);
    }
    return RESULT_OK;
}

// The overrides in the derived kinds release what the links, groups and extra block own before
// calling this.
HRESULT CTooltip::Release()
{
    FreeTooltipTables();
    return CSceneObjectsElement::Release();
}

// True when both the given point and the point where the mouse button went down lie on the object.
// A press that starts elsewhere and is dragged onto a button therefore does not trigger it.
bool CTooltip::HitObject(DWORD dwObject, FLOAT fX, FLOAT fY)
{
    if (!m_pSceneMesh || !m_pCollisionMesh)
        return false;
    // The collision mesh still has the matrix of its last use, so it must be moved to where the
    // panel stands now before picking.
    m_pCollisionMesh->SetMatrix(m_pSceneMesh->GetMatrix());
    return RayPickObject(dwObject, fX, fY, nullptr, nullptr) >= 0 &&
           RayPickObject(dwObject, m_pSharedInfos->m_fMousePressX, m_pSharedInfos->m_fMousePressY, nullptr, nullptr) >=
               0;
}

// Handles a click on a fully open tooltip. RESULT_OK means the click is used up, RESULT_FAILED
// lets it go on. While the panel slides it takes no clicks.
HRESULT CTooltip::OnClick(FLOAT fX, FLOAT fY)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (m_bHidden || m_dwTransitionState != TOOLTIP_OPEN)
        return RESULT_FAILED;
    // A collection object still flying into the tooltip keeps it open: its button does nothing meanwhile.
    const bool bTrailFlying = pWorld && pWorld->m_pParticules && !pWorld->m_pParticules->IsTrailListEmpty();
    for (DWORD i = 0; i < m_dwObjectCount && !bTrailFlying; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (o.dwKind == TOOLTIP_KIND_BUTTON && (o.dwFlags & OBJECT_CLICKABLE) && !(o.dwFlags & OBJECT_DONE) &&
            HitObject(i, fX, fY))
        {
            Close();
            PlayOpenSound();
            return RESULT_OK;
        }
    }
    // A click on the panel stops there, so that nothing of the scene it covers is found through it; a click beside
    // it goes on to the scene.
    return IsOverVisibleObject(fX, fY) ? RESULT_OK : RESULT_FAILED;
}

// Unlike HitObject this looks at the given point only and ignores where the button was pressed.
bool CTooltip::IsOverVisibleObject(FLOAT fX, FLOAT fY)
{
    if (!m_pSceneMesh || !m_pCollisionMesh)
        return false;
    m_pCollisionMesh->SetMatrix(m_pSceneMesh->GetMatrix());
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        if ((m_pObjects[i].dwFlags & OBJECT_VISIBLE) && RayPickObject(i, fX, fY, nullptr, nullptr) >= 0)
            return true;
    return false;
}

// Lets the button of a closed tooltip open it. IsOpen also covers the opening state, so a panel
// that is still closing can be turned round here.
HRESULT CTooltip::OnClickClosed(FLOAT fX, FLOAT fY)
{
    if (m_bHidden || IsOpen())
        return RESULT_FAILED;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        if (o.dwKind == TOOLTIP_KIND_BUTTON && (o.dwFlags & OBJECT_CLICKABLE) && !(o.dwFlags & OBJECT_DONE) &&
            HitObject(i, fX, fY))
        {
            // The key -1 opens the tooltip without an object to use. The call is virtual, so a use
            // zone also drops the key it held.
            Open(-1);
            PlayOpenSound();
            return RESULT_OK;
        }
    }
    // Nothing of a closed tooltip was hit: the click goes on along the road.
    return RESULT_FAILED;
}

// The record is the element's state, then completed, hidden, transition, transition state and the
// queued texts. ReadState depends on this exact order.
HRESULT CTooltip::WriteState(CStream* pStream)
{
    if (CSceneObjectsElement::WriteState(pStream) < 0)
        return RESULT_FAILED;
    if (!WriteU8(pStream, m_bCompleted) || !WriteU8(pStream, m_bHidden) || !WriteF32(pStream, m_fTransition) ||
        !WriteU32(pStream, m_dwTransitionState) || !WriteQueuedTexts(pStream, m_piPopupQueue, m_dwPopupCount))
        return RESULT_FAILED;
    return RESULT_OK;
}

// Reads the tooltip's own values into locals and stores them once all have arrived, so a failure
// here leaves these fields as they were. The base part has already been applied by then.
HRESULT CTooltip::ReadState(CStream* pStream, DWORD dwVersion)
{
    if (CSceneObjectsElement::ReadState(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    BYTE bCompleted = 0, bHidden = 0;
    FLOAT fTransition = 0.0f;
    DWORD dwState = 0, dwQueue = 0;
    if (!ReadU8(pStream, &bCompleted) || !ReadU8(pStream, &bHidden) || !ReadF32(pStream, &fTransition) ||
        !ReadU32(pStream, &dwState))
        return FailRead("tooltip state");
    // UpdateTransition, IsOpen and Open only know the states up to TOOLTIP_CLOSING, so a larger
    // value is refused.
    if (dwState > TOOLTIP_CLOSING)
        return FailRead("saved transition state %u", unsigned(dwState));
    INT* piQueue = nullptr;
    if (!ReadQueuedTexts(pStream, &piQueue, &dwQueue))
        return FailRead("saved queue");
    // The old queue goes only after the new one has been read. The tooltip then owns the new
    // block.
    std::free(m_piPopupQueue);
    m_piPopupQueue = piQueue;
    m_dwPopupCount = dwQueue;
    m_bCompleted = bCompleted;
    m_bHidden = bHidden;
    m_fTransition = fTransition;
    m_dwTransitionState = dwState;
    return RESULT_OK;
}

// Tooltips add nothing of their own to the progress record. Anything added here needs its
// counterpart in ReadProgress.
HRESULT CTooltip::WriteProgress(CStream* pStream)
{
    return CSceneObjectsElement::WriteProgress(pStream);
}

HRESULT CTooltip::ReadProgress(CStream* pStream, DWORD dwVersion)
{
    return CSceneObjectsElement::ReadProgress(pStream, dwVersion);
}

// Reads the common part of a tooltip: element definition, head, link heads, then the kind's own
// part. The allocation hooks are virtual, so the blocks get the size of the actual kind. On
// failure, what was allocated stays with the object until Release or destruction.
HRESULT CTooltip::ReadTooltipFile(CStream* pStream)
{
    if (CSceneObjectsElement::ReadDefinition(pStream) < 0)
        return RESULT_FAILED;
    BYTE bHidden = 0;
    DWORD dwState = 0, dwLinks = 0;
    FLOAT fOffset = 0.0f;
    WORD wOpenSound = 0;
    if (!ReadU8(pStream, &bHidden))
        return FailRead("hidden");
    if (!ReadU32(pStream, &dwState))
        return FailRead("start transition state");
    if (dwState > TOOLTIP_CLOSING)
        return FailRead("start transition state %u", unsigned(dwState));
    if (!ReadF32(pStream, &fOffset))
        return FailRead("open offset");
    if (!ReadU32(pStream, &dwLinks))
        return FailRead("link count");
    // The 2 is the open sound, which sits between the count and the link heads: three links need 2
    // + 18 = 20 bytes. The product is taken in 64 bits because 0x30000000 links times 6 would wrap
    // to 0x20000000 in 32 bits.
    if (StreamHasFewer(pStream, 2 + uint64_t(dwLinks) * LINK_HEAD_BYTES))
        return FailRead("link count %u", unsigned(dwLinks));
    if (!ReadU16(pStream, &wOpenSound))
        return FailRead("open sound");
    m_bHidden = bHidden;
    m_dwTransitionState = dwState;
    m_fOpenOffset = fOffset;
    // The block must exist before the open sound is stored in its first WORD.
    if (AllocExtra() < 0 || !m_pExtra)
        return FailRead("extra block");
    *static_cast<WORD*>(m_pExtra) = wOpenSound;
    // Allocation comes before m_dwLinkCount changes, because a use zone's AllocLinks walks the old
    // links by the old count.
    if (dwLinks && (AllocLinks(dwLinks) < 0 || !m_pLinks))
        return FailRead("link count %u", unsigned(dwLinks));
    // Must be set before the loop, since GetLink returns null for an index at or above it.
    m_dwLinkCount = dwLinks;
    for (DWORD i = 0; i < dwLinks; ++i)
    {
        STooltipLinkHead* h = GetLink(i);
        if (!h || !ReadU16(pStream, &h->wTooltipObject) || !ReadU16(pStream, &h->wLevel) ||
            !ReadU16(pStream, &h->wLevelObject))
            return FailRead("link %u", unsigned(i));
        // A link either names no object or one that exists. The element definition was read first,
        // so m_dwObjectCount is already known.
        if (h->wTooltipObject != TOOLTIP_NO_OBJECT && h->wTooltipObject >= m_dwObjectCount)
            return FailRead("link %u tooltip object %u", unsigned(i), unsigned(h->wTooltipObject));
    }
    return ReadKindPart(pStream);
}

// The base class has no kind part and fails, so only the derived kinds can be read from a file.
HRESULT CTooltip::ReadKindPart(CStream*)
{
    return RESULT_FAILED;
}

// Reads the tables first and loads the two meshes, drawn and collision, only if that worked.
HRESULT CTooltip::ReadDefinition(CStream* pStream)
{
    if (ReadTooltipFile(pStream) < 0 || LoadElementMesh(m_pSceneMesh, u"%s_tooltip_%d.obj.3dx") < 0 ||
        LoadElementMesh(m_pCollisionMesh, u"%s_tooltip_%d.col.3dx") < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

void CTooltip::PlayStageSounds() {}

// Puts the flags of each object except iExcept back to the snapshot and tells whether any
// differed. An iExcept of -1 spares none, and without a snapshot nothing changes.
bool CTooltip::RestoreFoundObjects(DWORD, INT iExcept)
{
    if (!m_pdwFlagSnapshot)
        return false;
    bool bChanged = false;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        if (INT(i) != iExcept && m_pObjects[i].dwFlags != m_pdwFlagSnapshot[i])
        {
            m_pObjects[i].dwFlags = m_pdwFlagSnapshot[i];
            bChanged = true;
        }
    return bChanged;
}

// A tooltip counts as open from the moment it starts opening, so Close can reverse a slide that
// has not finished.
bool CTooltip::IsOpen()
{
    return m_dwTransitionState == TOOLTIP_OPEN || m_dwTransitionState == TOOLTIP_OPENING;
}

// A plain tooltip has no extra block. The derived kinds return a zeroed one that starts with the
// open sound.
HRESULT CTooltip::AllocExtra()
{
    return RESULT_FAILED;
}

void* CTooltip::GetExtra()
{
    return m_pExtra;
}

// Each derived kind allocates links of its own size here; the base class has none.
HRESULT CTooltip::AllocLinks(DWORD)
{
    return RESULT_FAILED;
}

// Gives the base code access to the common head of a link without knowing the size of the kind's
// link. Null means there is no such link.
STooltipLinkHead* CTooltip::GetLink(DWORD)
{
    return nullptr;
}

// Translates an object of a level into the tooltip's object through the first link that names it.
// The result is -1 both when no link matches and when the matching link names no object.
INT CTooltip::FindObject(DWORD dwLevel, DWORD dwObject)
{
    for (DWORD i = 0; i < m_dwLinkCount; ++i)
        if (const STooltipLinkHead* h = GetLink(i))
            if (h->wLevel == dwLevel && h->wLevelObject == dwObject)
                return h->wTooltipObject == TOOLTIP_NO_OBJECT ? -1 : INT(h->wTooltipObject);
    return -1;
}

// Marks the object collected from a level as done and flips its visibility, at once or through a
// fade. Returns the tooltip's object index, or -1 when no link leads to one, in which case nothing
// changes.
INT CTooltip::ToggleObject(DWORD dwLevel, DWORD dwObject, BYTE bFade)
{
    const INT iObject = FindObject(dwLevel, dwObject);
    if (iObject < 0 || DWORD(iObject) >= m_dwObjectCount)
        return -1;
    SSceneObject& o = m_pObjects[iObject];
    // The direct way also clears both fade flags, so a fade in progress cannot go on changing the
    // object after the flip.
    if (bFade)
        ToggleObjectFade(&o);
    else
        o.dwFlags = (o.dwFlags ^ OBJECT_VISIBLE) & ~(OBJECT_FADING_IN | OBJECT_FADING_OUT);
    // Set whichever way the visibility flipped. CheckCompletion counts this flag, and buttons
    // carrying it no longer react.
    o.dwFlags |= OBJECT_DONE;
    // Sets the state directly instead of calling Open, so other open tooltips stay open and a use
    // zone keeps its key. A hidden tooltip does not slide.
    if (!m_bHidden && m_dwTransitionState != TOOLTIP_OPEN)
        m_dwTransitionState = TOOLTIP_OPENING;
    return iObject;
}

// Only CTooltipZone can be completed; the other kinds keep this answer.
bool CTooltip::CheckCompletion()
{
    return false;
}

// Starts the slide and closes each other open tooltip of the world, even if this one was open
// already. The key is of no use to the base class.
bool CTooltip::Open(INT)
{
    if (m_dwTransitionState == TOOLTIP_CLOSED || m_dwTransitionState == TOOLTIP_CLOSING)
        m_dwTransitionState = TOOLTIP_OPENING;
    CHiddenObjectsWorld* pWorld = GetWorld();
    for (DWORD t = 0; pWorld && pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
    {
        CTooltip* pOther = pWorld->m_ppTooltips[t];
        if (pOther && pOther != this && pOther->IsOpen())
            pOther->Close();
    }
    return true;
}

void CTooltip::ShowHint() {}

// Advances the slide and the object fades by one frame and places the scene mesh. Returns 3 while
// either runs and 0 when all is at rest; the frame that finishes a slide still returns 3.
INT CTooltip::UpdateTransition()
{
    const SGameData* pData = GetGameData();
    const double dStep = m_pSharedInfos->m_dTimeFactor;
    INT iBusy = 0;
    if (m_dwTransitionState == TOOLTIP_OPENING)
    {
        // At a time factor of 1 a full slide takes about ten calls. A longer frame may overshoot:
        // 0.9 with a factor of 2 gives 1.1, which is cut to 1 and ends the slide.
        m_fTransition = FLOAT(m_fTransition + 0.1 * dStep);
        if (m_fTransition > 1.0f)
        {
            m_fTransition = 1.0f;
            m_dwTransitionState = TOOLTIP_OPEN;
        }
        iBusy = 3;
    }
    else if (m_dwTransitionState == TOOLTIP_CLOSING)
    {
        m_fTransition = FLOAT(m_fTransition - 0.1 * dStep);
        if (m_fTransition < 0.0f)
        {
            m_fTransition = 0.0f;
            m_dwTransitionState = TOOLTIP_CLOSED;
        }
        iBusy = 3;
    }
    // The sine makes the panel start fast and settle gently: half way through the transition it
    // has covered about 0.71 of the distance.
    FLOAT fOpening = std::sin(m_fTransition * PI / 2.0f);
    // A resting state fixes the position whatever m_fTransition holds, which matters because the
    // file's start state is stored without setting m_fTransition.
    if (m_dwTransitionState == TOOLTIP_OPEN)
        fOpening = 1.0f;
    else if (m_dwTransitionState == TOOLTIP_CLOSED)
        fOpening = 0.0f;
    // Without game data the fade step is 0, so fading objects do not progress.
    const FLOAT fFade = pData ? FLOAT(dStep * pData->m_fObjectsFadeOutSpeed) : 0.0f;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        if (StepObjectFade(&m_pObjects[i], fFade))
            iBusy = 3;
    PlaceMeshes(fOpening);
    return iBusy;
}

// Draws each object as the mesh part of the same index, where UpdateTransition or RenderAt last
// placed the mesh.
void CTooltip::RenderOverlay()
{
    if (m_bHidden || !m_pSceneMesh)
        return;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        DrawObjectPart(m_pSceneMesh, i, &m_pObjects[i]);
}

// Does nothing when already closed or closing. The slide back starts from the current
// m_fTransition, not from the fully open position.
void CTooltip::Close()
{
    if (IsOpen())
        m_dwTransitionState = TOOLTIP_CLOSING;
}

// Closes without a slide; the next UpdateTransition puts the mesh in its closed place.
void CTooltip::ResetClosed()
{
    m_fTransition = 0.0f;
    m_dwTransitionState = TOOLTIP_CLOSED;
}

// Works for each kind of extra block because the sound is its first member, as asserted at compile
// time.
WORD CTooltip::GetOpenSound()
{
    return m_pExtra ? *static_cast<const WORD*>(m_pExtra) : SOUND_NONE;
}

void CTooltip::PlayOpenSound()
{
    PlaySound(GetOpenSound(), 0);
}

INT CTooltip::GetPopupText()
{
    return FirstQueuedText(m_piPopupQueue, m_dwPopupCount);
}

void CTooltip::PopPopupText()
{
    PopQueuedText(m_piPopupQueue, &m_dwPopupCount);
}

// Queue and count go by address, since adding an entry changes both. FreeTooltipTables releases
// the block with std::free.
void CTooltip::PushPopupText(INT iStringIndex)
{
    PushQueuedText(&m_piPopupQueue, &m_dwPopupCount, iStringIndex);
}

// Draws the tooltip in its open or closed place without looking at m_bHidden or the transition
// state. The mesh stays there until PlaceMeshes runs again.
void CTooltip::RenderAt(BYTE bOpen)
{
    if (!m_pSceneMesh)
        return;
    PlaceMeshes(bOpen ? 1.0f : 0.0f);
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        DrawObjectPart(m_pSceneMesh, i, &m_pObjects[i]);
}

// ---- CTooltipZone

CTooltipZone::CTooltipZone(SSharedInfos* pSharedInfos, WORD wIndex) : CTooltip(pSharedInfos, wIndex)
{
    m_dwType = ELEMENT_TYPE_TOOLTIP_ZONE;
}

// Runs before the base destructor, which frees the extra block and with it the only pointers to
// the actions.
CTooltipZone::~CTooltipZone()
{
    FreeZoneTables();
}

// Deletes the actions inside the extra block but leaves the block itself to the base class.
void CTooltipZone::FreeZoneTables()
{
    if (m_pExtra)
        DeleteActions(&static_cast<STooltipZoneExtra*>(m_pExtra)->completion);
}

HRESULT CTooltipZone::Release()
{
    FreeZoneTables();
    return CTooltip::Release();
}

// Reads one text per link, then the completion text, actions and sound. ReadTooltipFile must have
// allocated the extra block and links before this, as both are used unchecked.
HRESULT CTooltipZone::ReadKindPart(CStream* pStream)
{
    STooltipZoneExtra* pExtra = static_cast<STooltipZoneExtra*>(m_pExtra);
    if (StreamHasFewer(pStream, uint64_t(m_dwLinkCount) * ZONE_TEXT_BYTES))
        return FailRead("link count %u", unsigned(m_dwLinkCount));
    for (DWORD i = 0; i < m_dwLinkCount; ++i)
        if (!ReadI32(pStream, &static_cast<STooltipZoneLink*>(m_pLinks)[i].iText))
            return FailRead("zone text %u", unsigned(i));
    if (!ReadI32(pStream, &pExtra->iCompletionText))
        return FailRead("completion text");
    // If this fails, the actions already read remain in the extra block, and FreeZoneTables
    // deletes them later.
    if (ReadActions(pStream, &pExtra->completion) < 0)
        return FailRead("completion actions");
    if (!ReadU16(pStream, &pExtra->wCompletionSound))
        return FailRead("completion sound");
    return RESULT_OK;
}

// Adds the completion text to the tooltip state. Without an extra block it writes -1, so the
// record keeps its length.
HRESULT CTooltipZone::WriteState(CStream* pStream)
{
    if (CTooltip::WriteState(pStream) < 0)
        return RESULT_FAILED;
    const STooltipZoneExtra* pExtra = static_cast<const STooltipZoneExtra*>(m_pExtra);
    return WriteI32(pStream, pExtra ? pExtra->iCompletionText : -1) ? RESULT_OK : RESULT_FAILED;
}

// The text is read even when there is no block to hold it, which keeps the stream in step for
// whatever follows.
HRESULT CTooltipZone::ReadState(CStream* pStream, DWORD dwVersion)
{
    if (CTooltip::ReadState(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    INT iText = 0;
    if (!ReadI32(pStream, &iText))
        return FailRead("saved completion text");
    if (STooltipZoneExtra* pExtra = static_cast<STooltipZoneExtra*>(m_pExtra))
        pExtra->iCompletionText = iText;
    return RESULT_OK;
}

// Hands the zone's sounds to the sounds manager. A hidden tooltip skips its open sound but not the
// completion sound, since CheckCompletion does not ask whether the tooltip is hidden.
void CTooltipZone::PlayStageSounds()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    const STooltipZoneExtra* pExtra = static_cast<const STooltipZoneExtra*>(m_pExtra);
    if (!pWorld || !pWorld->m_pSoundsManager || !pExtra)
        return;
    if (!m_bHidden && pExtra->wOpenSound != SOUND_NONE)
        pWorld->m_pSoundsManager->AddSound(pExtra->wOpenSound, 0);
    if (pExtra->wCompletionSound != SOUND_NONE)
        pWorld->m_pSoundsManager->AddSound(pExtra->wCompletionSound, 0);
}

HRESULT CTooltipZone::AllocExtra()
{
    // The old block holds the only pointers to its actions, so they go first. The calloc below
    // gives the null action pointers that ReadActions and DeleteActions expect.
    FreeZoneTables();
    std::free(m_pExtra);
    m_pExtra = std::calloc(1, sizeof(STooltipZoneExtra));
    return m_pExtra ? RESULT_OK : RESULT_FAILED;
}

// Zone links own nothing, so freeing the block is enough here, unlike in the use zone.
HRESULT CTooltipZone::AllocLinks(DWORD dwCount)
{
    std::free(m_pLinks);
    m_pLinks = std::calloc(dwCount, sizeof(STooltipZoneLink));
    return m_pLinks ? RESULT_OK : RESULT_FAILED;
}

STooltipLinkHead* CTooltipZone::GetLink(DWORD dwLink)
{
    return m_pLinks && dwLink < m_dwLinkCount ? &static_cast<STooltipZoneLink*>(m_pLinks)[dwLink] : nullptr;
}

// Adds the link's popup text to the base behaviour. The text goes into the tooltip's own queue.
INT CTooltipZone::ToggleObject(DWORD dwLevel, DWORD dwObject, BYTE bFade)
{
    const INT iObject = CTooltip::ToggleObject(dwLevel, dwObject, bFade);
    if (iObject < 0)
        return iObject;
    // The search takes the first match and stops, as FindObject does, so the text belongs to the
    // same link whose object was toggled.
    for (DWORD i = 0; i < m_dwLinkCount; ++i)
    {
        const STooltipZoneLink& l = static_cast<const STooltipZoneLink*>(m_pLinks)[i];
        if (l.wLevel == dwLevel && l.wLevelObject == dwObject)
        {
            if (l.iText != -1)
                PushPopupText(l.iText);
            break;
        }
    }
    return iObject;
}

// Once each linked object is done, queues the completion text, applies the actions, plays the
// sound and sets m_bCompleted. It does not consult m_bCompleted itself, so a further call repeats
// these effects.
bool CTooltipZone::CheckCompletion()
{
    STooltipZoneExtra* pExtra = static_cast<STooltipZoneExtra*>(m_pExtra);
    if (!pExtra)
        return false;
    // Links without an object do not hold up completion, so a tooltip with only such links, or
    // with none, is complete at the first call.
    for (DWORD i = 0; i < m_dwLinkCount; ++i)
    {
        const WORD wObject = static_cast<const STooltipZoneLink*>(m_pLinks)[i].wTooltipObject;
        if (wObject != TOOLTIP_NO_OBJECT && wObject < m_dwObjectCount && !(m_pObjects[wObject].dwFlags & OBJECT_DONE))
            return false;
    }
    if (pExtra->iCompletionText != -1)
        PushPopupText(pExtra->iCompletionText);
    CHiddenObjectsWorld* pWorld = GetWorld();
    // Set stage receives the index of the level being played, or ACTION_NO_LEVEL when there is no
    // world.
    ApplyActions(&pExtra->completion, pWorld ? pWorld->m_iLevel : ACTION_NO_LEVEL);
    PlaySound(pExtra->wCompletionSound, 0);
    m_bCompleted = 1;
    return true;
}

void CTooltipZone::RenderOverlay()
{
    CTooltip::RenderOverlay();
    const SGameData* pData = GetGameData();
    // The collision shapes are drawn over the tooltip only in developer mode with debug shapes
    // switched on.
    if (m_bHidden || !pData || !pData->m_bDeveloperMode || !pData->m_bShowDebugShapes || !m_pCollisionMesh ||
        !m_pSceneMesh)
        return;
    m_pCollisionMesh->SetMatrix(m_pSceneMesh->GetMatrix());
    m_pCollisionMesh->SetColor(OVERLAY_WHITE);
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        m_pCollisionMesh->DrawPart(i);
}

// ---- CTooltipUseZone

CTooltipUseZone::CTooltipUseZone(SSharedInfos* pSharedInfos, WORD wIndex) : CTooltip(pSharedInfos, wIndex)
{
    m_dwType = ELEMENT_TYPE_TOOLTIP_USE_ZONE;
}

CTooltipUseZone::~CTooltipUseZone()
{
    FreeUseTables();
}

// Releases the key arrays, the groups and their actions. It walks m_pLinks by m_dwLinkCount, so
// both must still belong together when it is called. The link block itself stays, and cleared
// pointers make a repeated call harmless to the heap.
void CTooltipUseZone::FreeUseTables()
{
    for (DWORD i = 0; m_pLinks && i < m_dwLinkCount; ++i)
    {
        STooltipUseLink& l = static_cast<STooltipUseLink*>(m_pLinks)[i];
        delete[] l.pdwKeys;
        l.pdwKeys = nullptr;
        l.wKeyCount = 0;
    }
    for (DWORD g = 0; m_pGroups && g < m_dwGroupCount; ++g)
    {
        delete[] m_pGroups[g].pwZones;
        DeleteActions(&m_pGroups[g].actions);
    }
    delete[] m_pGroups;
    m_pGroups = nullptr;
    m_dwGroupCount = 0;
}

HRESULT CTooltipUseZone::Release()
{
    FreeUseTables();
    return CTooltip::Release();
}

// Reads keys, uses, texts and sounds per link, then the groups. Counts are stored as soon as their
// arrays exist, so a read that breaks off leaves everything reachable for FreeUseTables.
HRESULT CTooltipUseZone::ReadKindPart(CStream* pStream)
{
    // A file without links never reaches AllocLinks, so groups of an earlier read are released
    // here.
    FreeUseTables();
    if (StreamHasFewer(pStream, uint64_t(m_dwLinkCount) * USE_LINK_MIN_BYTES))
        return FailRead("link count %u", unsigned(m_dwLinkCount));
    for (DWORD i = 0; i < m_dwLinkCount; ++i)
    {
        STooltipUseLink& l = static_cast<STooltipUseLink*>(m_pLinks)[i];
        if (!ReadCountedList(pStream, &l.pdwKeys, &l.wKeyCount))
            return FailRead("link %u keys", unsigned(i));
        if (!ReadU16(pStream, &l.wUsesLeft) || !ReadI32(pStream, &l.iUseText) || !ReadU16(pStream, &l.wUseSound) ||
            !ReadI32(pStream, &l.iRefuseText) || !ReadU16(pStream, &l.wRefuseSound) ||
            !ReadI32(pStream, &l.iLastUseText))
            return FailRead("link %u uses", unsigned(i));
    }
    DWORD dwGroups = 0;
    if (!ReadU32(pStream, &dwGroups))
        return FailRead("group count");
    if (StreamHasFewer(pStream, uint64_t(dwGroups) * GROUP_MIN_BYTES))
        return FailRead("group count %u", unsigned(dwGroups));
    if (dwGroups)
    {
        // The parentheses zero the groups. Their null zone and action pointers let FreeUseTables
        // run over groups that were never read.
        m_pGroups = new (std::nothrow) STooltipGroup[dwGroups]();
        if (!m_pGroups)
            return FailRead("group count %u", unsigned(dwGroups));
        m_dwGroupCount = dwGroups;
    }
    for (DWORD g = 0; g < dwGroups; ++g)
    {
        STooltipGroup& gr = m_pGroups[g];
        // Every group waits for its zones; a loaded game state sets the saved value.
        gr.wArmed = 1;
        if (!ReadCountedList(pStream, &gr.pwZones, &gr.wZoneCount))
            return FailRead("group %u zones", unsigned(g));
        // The zones of a group are link indices, not object indices. They are checked after all
        // links have been read.
        for (DWORD z = 0; z < gr.wZoneCount; ++z)
            if (gr.pwZones[z] >= m_dwLinkCount)
                return FailRead("group %u zone %u link %u", unsigned(g), unsigned(z), unsigned(gr.pwZones[z]));
        if (!ReadI32(pStream, &gr.iText))
            return FailRead("group %u text", unsigned(g));
        if (ReadActions(pStream, &gr.actions) < 0)
            return FailRead("group %u actions", unsigned(g));
        if (!ReadU16(pStream, &gr.wSound))
            return FailRead("group %u sound", unsigned(g));
    }
    return RESULT_OK;
}

// After the tooltip state come the current key, the uses left per link and the armed flag per
// group. No counts are written, so the record fits only a tooltip loaded with the same number of
// links and groups.
HRESULT CTooltipUseZone::WriteState(CStream* pStream)
{
    if (CTooltip::WriteState(pStream) < 0 || !WriteI32(pStream, m_iCurrentKey))
        return RESULT_FAILED;
    for (DWORD i = 0; i < m_dwLinkCount; ++i)
        if (!WriteU16(pStream, static_cast<const STooltipUseLink*>(m_pLinks)[i].wUsesLeft))
            return RESULT_FAILED;
    for (DWORD g = 0; g < m_dwGroupCount; ++g)
        if (!WriteU16(pStream, m_pGroups[g].wArmed))
            return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CTooltipUseZone::ReadState(CStream* pStream, DWORD dwVersion)
{
    if (CTooltip::ReadState(pStream, dwVersion) < 0)
        return RESULT_FAILED;
    INT iKey = 0;
    if (!ReadI32(pStream, &iKey))
        return FailRead("saved current key");
    // Everything is read into temporary lists first, so a short record does not leave some links
    // with new uses and others with old ones.
    std::vector<WORD> uses(m_dwLinkCount), armed(m_dwGroupCount);
    if ((m_dwLinkCount && !ReadU16s(pStream, uses.data(), m_dwLinkCount)) ||
        (m_dwGroupCount && !ReadU16s(pStream, armed.data(), m_dwGroupCount)))
        return FailRead("saved uses");
    m_iCurrentKey = iKey;
    for (DWORD i = 0; i < m_dwLinkCount; ++i)
        static_cast<STooltipUseLink*>(m_pLinks)[i].wUsesLeft = uses[i];
    for (DWORD g = 0; g < m_dwGroupCount; ++g)
        m_pGroups[g].wArmed = armed[g];
    return RESULT_OK;
}

// Hands the sounds of the links and groups to the sounds manager. A hidden tooltip contributes
// only its group sounds.
void CTooltipUseZone::PlayStageSounds()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !pWorld->m_pSoundsManager)
        return;
    CSoundsManager* pSounds = pWorld->m_pSoundsManager;
    for (DWORD i = 0; !m_bHidden && i < m_dwLinkCount; ++i)
    {
        const STooltipUseLink& l = static_cast<const STooltipUseLink*>(m_pLinks)[i];
        if (l.wUseSound != SOUND_NONE)
            pSounds->AddSound(l.wUseSound, 0);
        if (l.wRefuseSound != SOUND_NONE)
            pSounds->AddSound(l.wRefuseSound, 0);
    }
    for (DWORD g = 0; g < m_dwGroupCount; ++g)
        if (m_pGroups[g].wSound != SOUND_NONE)
            pSounds->AddSound(m_pGroups[g].wSound, 0);
}

HRESULT CTooltipUseZone::AllocExtra()
{
    std::free(m_pExtra);
    m_pExtra = std::calloc(1, sizeof(STooltipUseZoneExtra));
    return m_pExtra ? RESULT_OK : RESULT_FAILED;
}

HRESULT CTooltipUseZone::AllocLinks(DWORD dwCount)
{
    // Must come first: the key arrays hang from the old block, and m_dwLinkCount still describes
    // that block at this point.
    FreeUseTables();
    std::free(m_pLinks);
    m_pLinks = std::calloc(dwCount, sizeof(STooltipUseLink));
    return m_pLinks ? RESULT_OK : RESULT_FAILED;
}

STooltipLinkHead* CTooltipUseZone::GetLink(DWORD dwLink)
{
    return m_pLinks && dwLink < m_dwLinkCount ? &static_cast<STooltipUseLink*>(m_pLinks)[dwLink] : nullptr;
}

// Remembers the object to be used, or -1 for none, and returns whether there is one. A key packs
// the level into the high word and the object into the low word.
bool CTooltipUseZone::Open(INT iKey)
{
    CTooltip::Open(iKey);
    m_iCurrentKey = iKey;
    return iKey != -1;
}

// Finds the first link that ties the zone to the key. Several links may name the same zone, so the
// search goes on when one does not list the key. The uses left are not considered.
INT CTooltipUseZone::FindAcceptingLink(DWORD dwZoneObject, INT iKey)
{
    for (DWORD i = 0; i < m_dwLinkCount; ++i)
    {
        const STooltipUseLink& l = static_cast<const STooltipUseLink*>(m_pLinks)[i];
        if (l.wTooltipObject != dwZoneObject)
            continue;
        for (DWORD k = 0; k < l.wKeyCount; ++k)
            if (l.pdwKeys[k] == DWORD(iKey))
                return INT(i);
    }
    return -1;
}

// With a key in hand, looks for a zone under the click that accepts it. RESULT_OK means the key
// was used or a button closed the panel; otherwise RESULT_FAILED. Unlike the base version it does
// not wait for the slide to finish.
HRESULT CTooltipUseZone::OnClick(FLOAT fX, FLOAT fY)
{
    if (m_iCurrentKey == -1)
        return CTooltip::OnClick(fX, fY);
    if (m_bHidden)
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GetWorld();
    CHiddenObjectsLevel* pLevel = CurrentHiddenObjectsLevel(pWorld);
    // Key 0x00020005, for example, is object 5 of level 2.
    const DWORD dwKeyLevel = DWORD(m_iCurrentKey) >> 16, dwKeyObject = DWORD(m_iCurrentKey) & 0xFFFF;
    // A key counts only while its own level is current; elsewhere each zone refuses it. When this
    // is true pLevel is not null, which the code below depends on.
    const bool bKeyHere = pLevel && pWorld && dwKeyLevel == DWORD(pWorld->m_iLevel);
    INT iRefused = -1, iRefusedLink = -1;
    // Runs from the last object to the first, against the drawing order, so parts drawn later are
    // tried first. The decrement inside the condition lets the unsigned index stop after 0.
    for (DWORD n = m_dwObjectCount; n-- > 0;)
    {
        const SSceneObject& o = m_pObjects[n];
        if (!(o.dwFlags & OBJECT_VISIBLE) || !HitObject(n, fX, fY))
            continue;
        if (o.dwKind == TOOLTIP_KIND_ZONE)
        {
            const INT iLink = bKeyHere ? FindAcceptingLink(n, m_iCurrentKey) : -1;
            if (iLink >= 0)
            {
                // The use is counted and its texts queued before the panel closes and the level is
                // told about the key object.
                OnUseZone(n, DWORD(iLink), dwKeyLevel, dwKeyObject, m_iCurrentKey);
                Close();
                // The object number is just the low half of the key, so it is checked against the
                // level before use.
                if (dwKeyObject < pLevel->m_dwObjectCount)
                    pLevel->FindObject(dwKeyObject, 0, -1);
                // With the key gone, further clicks follow the base class's rules.
                m_iCurrentKey = -1;
                return RESULT_OK;
            }
            // A refusal is only noted, because an overlapped zone further down may still accept
            // the key. The link is kept from the first refusing zone that has one. A mask ends the
            // search with the panel left open, unless a zone above it has already refused.
            iRefused = INT(n);
            for (DWORD i = 0; i < m_dwLinkCount && iRefusedLink < 0; ++i)
                if (static_cast<const STooltipUseLink*>(m_pLinks)[i].wTooltipObject == n)
                    iRefusedLink = INT(i);
        }
        else if (o.dwKind == TOOLTIP_KIND_BUTTON)
        {
            Close();
            return RESULT_OK;
        }
        else if (o.dwKind == TOOLTIP_KIND_MASK && iRefused < 0)
            return RESULT_FAILED;
    }
    // 0xFFFFFFFF stands for no link and fails the range check in OnZoneRefused, so nothing is said
    // or played.
    if (iRefused >= 0)
        OnZoneRefused(DWORD(iRefused), iRefusedLink < 0 ? 0xFFFFFFFFu : DWORD(iRefusedLink));
    // A refused key and a click beside all objects both close the panel.
    Close();
    return RESULT_FAILED;
}

// Counts one use of the key in the links of every use-zone tooltip, not only this one, then fires
// the groups of this tooltip whose zones are all used up. Without a current hidden-object level
// nothing is counted.
HRESULT CTooltipUseZone::OnUseZone(DWORD dwZoneObject, DWORD, DWORD, DWORD, INT iKey)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    CHiddenObjectsLevel* pLevel = CurrentHiddenObjectsLevel(pWorld);
    if (!pLevel)
        return RESULT_FAILED;
    for (DWORD t = 0; pWorld->m_ppTooltips && t < pWorld->m_dwTooltipCount; ++t)
    {
        CTooltip* pTooltip = pWorld->m_ppTooltips[t];
        if (!pTooltip || pTooltip->m_dwType != ELEMENT_TYPE_TOOLTIP_USE_ZONE)
            continue;
        CTooltipUseZone* pUse = static_cast<CTooltipUseZone*>(pTooltip);
        for (DWORD i = 0; i < pUse->m_dwLinkCount; ++i)
        {
            STooltipUseLink& l = static_cast<STooltipUseLink*>(pUse->m_pLinks)[i];
            for (DWORD k = 0; k < l.wKeyCount; ++k)
            {
                // Links with no uses left are passed over, which keeps the unsigned counter from
                // wrapping below 0.
                if (l.pdwKeys[k] != DWORD(iKey) || l.wUsesLeft == 0)
                    continue;
                --l.wUsesLeft;
                // The last use removes the zone at once, and clearing the fade flags stops a
                // running fade. The range check also covers links that name no object.
                if (l.wUsesLeft == 0 && l.wTooltipObject < pUse->m_dwObjectCount)
                    pUse->m_pObjects[l.wTooltipObject].dwFlags &=
                        ~(OBJECT_VISIBLE | OBJECT_FADING_IN | OBJECT_FADING_OUT);
                // Other tooltips and zones count the use silently; only the clicked zone gives a
                // text and a sound.
                if (pUse == this && l.wTooltipObject == dwZoneObject)
                {
                    // With two uses, the first queues iUseText and the second iLastUseText, unless
                    // that is -1, in which case iUseText appears again.
                    QueueInLevel(pLevel, l.wUsesLeft == 0 && l.iLastUseText != -1 ? l.iLastUseText : l.iUseText);
                    PlaySound(l.wUseSound, 0);
                }
            }
        }
    }
    // Comes after all counting, so a group sees the final number of uses of each zone.
    for (DWORD g = 0; g < m_dwGroupCount; ++g)
    {
        STooltipGroup& gr = m_pGroups[g];
        if (!gr.wArmed)
            continue;
        // A group without zones passes this test and fires at the next use of any key here.
        bool bUsedUp = true;
        for (DWORD z = 0; z < gr.wZoneCount && bUsedUp; ++z)
            bUsedUp = gr.pwZones[z] < m_dwLinkCount &&
                      static_cast<const STooltipUseLink*>(m_pLinks)[gr.pwZones[z]].wUsesLeft == 0;
        if (!bUsedUp)
            continue;
        QueueInLevel(pLevel, gr.iText);
        // A group fires once. The flag is part of the saved state, so it does not fire again after
        // loading.
        gr.wArmed = 0;
        // Set stage gets no level here, unlike at the completion of a CTooltipZone.
        ApplyActions(&gr.actions, ACTION_NO_LEVEL);
        PlaySound(gr.wSound, 0);
    }
    return RESULT_OK;
}

// Queues the refusal text in the level and plays the refusal sound. The range check also turns
// away the value OnClick passes for no link.
HRESULT CTooltipUseZone::OnZoneRefused(DWORD, DWORD dwLink)
{
    CHiddenObjectsLevel* pLevel = CurrentHiddenObjectsLevel(GetWorld());
    if (!pLevel || dwLink >= m_dwLinkCount)
        return RESULT_FAILED;
    const STooltipUseLink& l = static_cast<const STooltipUseLink*>(m_pLinks)[dwLink];
    QueueInLevel(pLevel, l.iRefuseText);
    PlaySound(l.wRefuseSound, 0);
    return RESULT_OK;
}

// Points the hint at the first zone, in object order, that accepts the current key. Without a key
// there is nothing to hint at.
void CTooltipUseZone::ShowHint()
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !pWorld->m_pHint || !m_pSceneMesh || m_iCurrentKey == -1)
        return;
    for (DWORD n = 0; n < m_dwObjectCount; ++n)
    {
        // Uses the element's own object order when there is one and plain index order otherwise.
        const DWORD i = m_pwObjectOrder ? m_pwObjectOrder[n] : n;
        const SSceneObject& o = m_pObjects[i];
        if (o.dwKind != TOOLTIP_KIND_ZONE || FindAcceptingLink(i, m_iCurrentKey) < 0)
            continue;
        // The zone's centre where the close-up draws it on the screen.
        const vec3 vCentre = {o.vCentre.x, o.vCentre.y, 0.0f};
        vec3 vPosition;
        // The scene matrix contains both scale and slide, so the hint lands where the zone is now.
        // The depth it yields is then replaced by the object's hint value.
        m_pSharedInfos->m_pMath->Vec3TransformCoord(&vPosition, &vCentre, m_pSceneMesh->GetMatrix());
        vPosition.z = o.fHintValue;
        pWorld->m_pHint->StartHint(&vPosition, 0.0f, 0.0f, 1);
        return;
    }
}

void CTooltipUseZone::RenderOverlay()
{
    CTooltip::RenderOverlay();
    const SGameData* pData = GetGameData();
    if (m_bHidden || !pData || !pData->m_bDeveloperMode || !pData->m_bShowDebugShapes || !m_pCollisionMesh ||
        !m_pSceneMesh)
        return;
    m_pCollisionMesh->SetMatrix(m_pSceneMesh->GetMatrix());
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        const SSceneObject& o = m_pObjects[i];
        // The order of the tests sets the priority: a zone that accepts the current key gets its
        // colour even when not visible. Hidden zones and buttons, and other kinds, stay grey.
        DWORD dwColor = OVERLAY_GREY;
        if (o.dwKind == TOOLTIP_KIND_ZONE && m_iCurrentKey != -1 && FindAcceptingLink(i, m_iCurrentKey) >= 0)
            dwColor = OVERLAY_ACCEPTS;
        else if (o.dwKind == TOOLTIP_KIND_ZONE && (o.dwFlags & OBJECT_VISIBLE))
            dwColor = OVERLAY_ZONE;
        else if (o.dwKind == TOOLTIP_KIND_BUTTON && (o.dwFlags & OBJECT_VISIBLE))
            dwColor = OVERLAY_WHITE;
        m_pCollisionMesh->SetColor(dwColor);
        m_pCollisionMesh->DrawPart(i);
    }
}

// ---- Writers

bool WriteTooltipZone(CStream* pStream, const STooltipZoneFile& t)
{
    // Writes only what follows the element definition, which the caller has to write first. A
    // failure leaves the part already written in the stream.
    if (!WriteHead(pStream, t.bHidden, t.dwStartState, t.fOpenOffset, DWORD(t.links.size()), t.wOpenSound))
        return false;
    for (const STooltipZoneLinkFile& l : t.links)
        if (!WriteLinkHead(pStream, l.head))
            return false;
    // A second pass over the links, because the reader takes all heads before the first text.
    for (const STooltipZoneLinkFile& l : t.links)
        if (!WriteI32(pStream, l.iText))
            return false;
    return WriteI32(pStream, t.iCompletionText) && WriteActions(pStream, t.completion) &&
           WriteU16(pStream, t.wCompletionSound);
}

// The counterpart of ReadTooltipFile and CTooltipUseZone::ReadKindPart, again without the element
// definition: head, all link heads, then link details, then groups.
bool WriteTooltipUseZone(CStream* pStream, const STooltipUseZoneFile& t)
{
    if (!WriteHead(pStream, t.bHidden, t.dwStartState, t.fOpenOffset, DWORD(t.links.size()), t.wOpenSound))
        return false;
    for (const STooltipUseLinkFile& l : t.links)
        if (!WriteLinkHead(pStream, l.head))
            return false;
    for (const STooltipUseLinkFile& l : t.links)
    {
        // The count is stored in 16 bits, so a longer list is refused rather than cut short.
        if (l.keys.size() > 0xFFFF || !WriteU16(pStream, WORD(l.keys.size())))
            return false;
        for (DWORD k : l.keys)
            if (!WriteU32(pStream, k))
                return false;
        if (!WriteU16(pStream, l.wUses) || !WriteI32(pStream, l.iUseText) || !WriteU16(pStream, l.wUseSound) ||
            !WriteI32(pStream, l.iRefuseText) || !WriteU16(pStream, l.wRefuseSound) ||
            !WriteI32(pStream, l.iLastUseText))
            return false;
    }
    if (!WriteU32(pStream, DWORD(t.groups.size())))
        return false;
    // Zones are indices into the link list. They are not checked here, but the reader rejects one
    // at or above the link count.
    for (const STooltipUseGroupFile& g : t.groups)
    {
        if (g.zones.size() > 0xFFFF || !WriteU16(pStream, WORD(g.zones.size())))
            return false;
        for (WORD z : g.zones)
            if (!WriteU16(pStream, z))
                return false;
        if (!WriteI32(pStream, g.iText) || !WriteActions(pStream, g.actions) || !WriteU16(pStream, g.wSound))
            return false;
    }
    return true;
}
