// CStageAction and its ten kinds: reading and writing the reference lists, and each kind's effect.
#include "game/scene/StageAction.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Fields.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "game/HiddenObjectsWorld.h"
#include "game/scene/Level.h"
#include "game/scene/SceneElement.h"
#include "game/scene/Tooltip.h"

namespace
{
// Writes a count byte and then each value in the width of T, the layout ReadReferences expects. A
// failure part way leaves the values already written in the stream.
template <typename T> bool WriteList(CStream* pStream, const std::vector<T>& references)
{
    // The count has to fit its single byte: 256 entries would be stored as 0. The check comes
    // before the first write, so an oversized list writes nothing.
    if (references.size() > 255)
        return false;
    if (!WriteU8(pStream, BYTE(references.size())))
        return false;
    for (T v : references)
    {
        const bool bWritten = sizeof(T) == 1   ? WriteU8(pStream, BYTE(v))
                              : sizeof(T) == 2 ? WriteU16(pStream, WORD(v))
                                               : WriteU32(pStream, DWORD(v));
        if (!bWritten)
            return false;
    }
    return true;
}

// Nothing is checked here: T must have the width the list was read with, and i must be below
// m_byCount.
template <typename T> T Reference(const CStageAction* pAction, DWORD i)
{
    return static_cast<const T*>(pAction->m_pReferences)[i];
}

// A level named by a level byte pair, when it exists and has objects.
CLevel* PairLevel(CHiddenObjectsWorld* pWorld, WORD wPair)
{
    // The high byte is the level and the low byte an object or stage, so 0x0305 means level 3,
    // item 5. All eight high bits count as the level number, unlike in FindElement, which sets one
    // aside for tooltips.
    const DWORD dwLevel = wPair >> 8;
    if (!pWorld || !pWorld->m_ppLevels || dwLevel >= pWorld->m_dwLevelCount)
        return nullptr;
    CLevel* pLevel = pWorld->m_ppLevels[dwLevel];
    return pLevel && pLevel->m_pObjects && pLevel->m_dwObjectCount ? pLevel : nullptr;
}

// The object of a level byte pair, or null.
SSceneObject* PairObject(CHiddenObjectsWorld* pWorld, WORD wPair)
{
    CLevel* pLevel = PairLevel(pWorld, wPair);
    const DWORD dwObject = wPair & 0xFF;
    return pLevel && dwObject < pLevel->m_dwObjectCount ? &pLevel->m_pObjects[dwObject] : nullptr;
}
} // namespace

CStageAction::CStageAction(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

CStageAction::~CStageAction()
{
    std::free(m_pReferences);
}

CHiddenObjectsWorld* CStageAction::GetWorld() const
{
    // The cast is unchecked: the shared world must really be a CHiddenObjectsWorld.
    return m_pSharedInfos && m_pSharedInfos->m_pWorld ? static_cast<CHiddenObjectsWorld*>(m_pSharedInfos->m_pWorld)
                                                      : nullptr;
}

CSceneObjectsElement* CStageAction::FindElement(WORD wReference, bool bHiddenObjectsOnly, bool* pbTooltip) const
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    // Without a world the function returns before setting *pbTooltip, so callers initialise their
    // flag themselves.
    if (!pWorld)
        return nullptr;
    // Only seven bits hold the element number, 0 to 127. The tooltip bit then decides which of the
    // two tables that number indexes.
    const DWORD dwElement = (wReference >> 8) & 0x7F;
    *pbTooltip = (wReference & ACTION_REF_TOOLTIP_BIT) != 0;
    CSceneObjectsElement* pElement = nullptr;
    if (*pbTooltip)
    {
        if (pWorld->m_ppTooltips && dwElement < pWorld->m_dwTooltipCount)
            pElement = pWorld->m_ppTooltips[dwElement];
    }
    else if (pWorld->m_ppLevels && dwElement < pWorld->m_dwLevelCount)
    {
        pElement = pWorld->m_ppLevels[dwElement];
        // The type filter applies to levels only; a tooltip passes whatever bHiddenObjectsOnly
        // says.
        if (pElement && bHiddenObjectsOnly && pElement->m_dwType != ELEMENT_TYPE_HIDDEN_OBJECTS)
            pElement = nullptr;
    }
    return pElement && pElement->m_pObjects ? pElement : nullptr;
}

void CStageAction::ClearReferences()
{
    std::free(m_pReferences);
    m_pReferences = nullptr;
    // The count is reset together with the pointer, because every loop over the references trusts
    // m_byCount alone.
    m_byCount = 0;
}

HRESULT CStageAction::ReadReferences(CStream* pStream, DWORD nWidth)
{
    // The old list goes first, so a failed read leaves the action empty, not with its earlier
    // references.
    ClearReferences();
    BYTE byCount = 0;
    if (!ReadU8(pStream, &byCount))
        return RESULT_FAILED;
    if (byCount == 0)
        return RESULT_OK;
    // The length is checked before allocating, so a count the stream cannot satisfy fails early.
    // 255 references of 4 bytes need 1020 bytes.
    if (StreamHasFewer(pStream, uint64_t(byCount) * nWidth))
        return RESULT_FAILED;
    void* pReferences = std::calloc(byCount, nWidth);
    if (!pReferences)
        return RESULT_FAILED;
    bool bRead = false;
    // Single bytes are read straight into the buffer; wider values go through the field helpers.
    // Any width other than 1 or 2 is handled as 4, here and in WriteReferences.
    if (nWidth == 1)
        bRead = pStream->Read(pReferences, 1, byCount);
    else if (nWidth == 2)
        bRead = ReadU16s(pStream, static_cast<WORD*>(pReferences), byCount);
    else
        bRead = ReadU32s(pStream, static_cast<DWORD*>(pReferences), byCount);
    if (!bRead)
    {
        std::free(pReferences);
        return RESULT_FAILED;
    }
    // The buffer becomes the action's own only after a complete read, so pointer and count always
    // agree. The destructor or the next ClearReferences frees it.
    m_pReferences = pReferences;
    m_byCount = byCount;
    return RESULT_OK;
}

HRESULT CStageAction::WriteReferences(CStream* pStream, DWORD nWidth)
{
    if (!WriteU8(pStream, m_byCount))
        return RESULT_FAILED;
    for (DWORD i = 0; i < m_byCount; ++i)
    {
        // nWidth must be the width the list was read with, otherwise the buffer is indexed with
        // the wrong element size.
        const bool bWritten = nWidth == 1   ? WriteU8(pStream, Reference<BYTE>(this, i))
                              : nWidth == 2 ? WriteU16(pStream, Reference<WORD>(this, i))
                                            : WriteU32(pStream, Reference<DWORD>(this, i));
        if (!bWritten)
            return RESULT_FAILED;
    }
    return RESULT_OK;
}

CStageActionRefs8::CStageActionRefs8(SSharedInfos* pSharedInfos) : CStageAction(pSharedInfos) {}

void CStageActionRefs8::Clear()
{
    ClearReferences();
}

HRESULT CStageActionRefs8::Write(CStream* pStream)
{
    return WriteReferences(pStream, 1);
}

HRESULT CStageActionRefs8::Read(CStream* pStream)
{
    return ReadReferences(pStream, 1);
}

bool CStageActionRefs8::Names(DWORD dwReference) const
{
    // The stored byte is widened for the comparison, the argument is not narrowed: 261 does not
    // match a stored 5.
    for (DWORD i = 0; i < m_byCount; ++i)
        if (Reference<BYTE>(this, i) == dwReference)
            return true;
    return false;
}

CStageActionRefs16::CStageActionRefs16(SSharedInfos* pSharedInfos) : CStageAction(pSharedInfos) {}

void CStageActionRefs16::Clear()
{
    ClearReferences();
}

HRESULT CStageActionRefs16::Write(CStream* pStream)
{
    return WriteReferences(pStream, 2);
}

HRESULT CStageActionRefs16::Read(CStream* pStream)
{
    return ReadReferences(pStream, 2);
}

CStageActionRefs32::CStageActionRefs32(SSharedInfos* pSharedInfos) : CStageAction(pSharedInfos) {}

void CStageActionRefs32::Clear()
{
    ClearReferences();
}

HRESULT CStageActionRefs32::Write(CStream* pStream)
{
    return WriteReferences(pStream, 4);
}

HRESULT CStageActionRefs32::Read(CStream* pStream)
{
    return ReadReferences(pStream, 4);
}

SSceneObject* CStageAction::ObjectAt(DWORD i, bool* pbTooltip) const
{
    const WORD wReference = Reference<WORD>(this, i);
    // Levels must be of the hidden-objects type here, while tooltips are accepted too. A bad
    // element or object number gives null, which the callers skip, so one stale reference does not
    // stop the rest of the list.
    CSceneObjectsElement* pElement = FindElement(wReference, true, pbTooltip);
    const DWORD dwObject = wReference & 0xFF;
    return pElement && dwObject < pElement->m_dwObjectCount ? &pElement->m_pObjects[dwObject] : nullptr;
}

CStageActionShow::CStageActionShow(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionShow::Apply(INT)
{
    bool bTooltip = false;
    // Showing takes effect at once and cancels a running fade: flags 0x12 (clickable, fading out)
    // become 0x03 (visible, clickable).
    for (DWORD i = 0; i < m_byCount; ++i)
        if (SSceneObject* o = ObjectAt(i, &bTooltip))
            o->dwFlags = (o->dwFlags | OBJECT_VISIBLE) & ~(OBJECT_FADING_IN | OBJECT_FADING_OUT);
    return RESULT_OK;
}

CStageActionHide::CStageActionHide(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionHide::Apply(INT)
{
    bool bTooltip = false;
    // The fade flags are cleared along with visibility, or a running fade-in could bring the
    // object back. The clickable flag stays: 0x0B becomes 0x02.
    for (DWORD i = 0; i < m_byCount; ++i)
        if (SSceneObject* o = ObjectAt(i, &bTooltip))
            o->dwFlags &= ~(OBJECT_VISIBLE | OBJECT_FADING_IN | OBJECT_FADING_OUT);
    return RESULT_OK;
}

CStageActionActivate::CStageActionActivate(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionActivate::Apply(INT)
{
    bool bTooltip = false;
    // The effect depends on the owner. A tooltip object is marked done, 0x01 to 0x05; a level
    // object becomes clickable and loses its done mark, 0x05 to 0x03.
    for (DWORD i = 0; i < m_byCount; ++i)
        if (SSceneObject* o = ObjectAt(i, &bTooltip))
            o->dwFlags = bTooltip ? (o->dwFlags | OBJECT_DONE) : ((o->dwFlags | OBJECT_CLICKABLE) & ~OBJECT_DONE);
    return RESULT_OK;
}

CStageActionDeactivate::CStageActionDeactivate(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionDeactivate::Apply(INT)
{
    bool bTooltip = false;
    // For a tooltip object this undoes just the done mark, 0x07 to 0x03. A level object loses the
    // clickable flag as well, 0x07 to 0x01.
    for (DWORD i = 0; i < m_byCount; ++i)
        if (SSceneObject* o = ObjectAt(i, &bTooltip))
            o->dwFlags &= bTooltip ? ~OBJECT_DONE : ~(OBJECT_CLICKABLE | OBJECT_DONE);
    return RESULT_OK;
}

CStageActionSetStage::CStageActionSetStage(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionSetStage::Apply(INT)
{
    for (DWORD i = 0; i < m_byCount; ++i)
    {
        const WORD wPair = Reference<WORD>(this, i);
        // PairLevel does not look at the level's type, but a level without objects counts as
        // missing, even though only its stage is set. 0x0204 puts level 2 on stage 4 if it has at
        // least five stages.
        CLevel* pLevel = PairLevel(GetWorld(), wPair);
        // A stage the level does not have is skipped like a level the world does not have.
        if (pLevel && DWORD(wPair & 0xFF) < pLevel->m_dwStageCount)
            pLevel->m_dwCurrentStage = wPair & 0xFF;
    }
    return RESULT_OK;
}

CStageActionSetOverlay::CStageActionSetOverlay(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionSetOverlay::Apply(INT)
{
    // PairObject is used instead of ObjectAt, so levels of any type qualify and tooltips cannot be
    // addressed. The object's other flags are kept.
    for (DWORD i = 0; i < m_byCount; ++i)
        if (SSceneObject* o = PairObject(GetWorld(), Reference<WORD>(this, i)))
            o->dwFlags |= OBJECT_OVERLAY;
    return RESULT_OK;
}

CStageActionSetTrigger::CStageActionSetTrigger(SSharedInfos* pSharedInfos) : CStageActionRefs16(pSharedInfos) {}

HRESULT CStageActionSetTrigger::Apply(INT)
{
    // References resolve as in CStageActionSetOverlay: level in the high byte, object in the low
    // byte, and pairs that name nothing are skipped.
    for (DWORD i = 0; i < m_byCount; ++i)
        if (SSceneObject* o = PairObject(GetWorld(), Reference<WORD>(this, i)))
            o->dwFlags |= OBJECT_TRIGGER;
    return RESULT_OK;
}

CStageActionToggle::CStageActionToggle(SSharedInfos* pSharedInfos) : CStageActionRefs32(pSharedInfos) {}

HRESULT CStageActionToggle::Apply(INT iArgument)
{
    // Unlike the other actions, this one needs the caller's argument, which is handed to each
    // tooltip. Without a level it fails before anything is toggled.
    if (iArgument == ACTION_NO_LEVEL)
        return RESULT_FAILED;
    CHiddenObjectsWorld* pWorld = GetWorld();
    for (DWORD i = 0; pWorld && i < m_byCount; ++i)
    {
        const DWORD dwLink = Reference<DWORD>(this, i);
        // The high half selects the tooltip and the low half is passed on to it: 0x00020007 calls
        // tooltip 2 with 7.
        const DWORD dwTooltip = dwLink >> 16;
        if (pWorld->m_ppTooltips && dwTooltip < pWorld->m_dwTooltipCount && pWorld->m_ppTooltips[dwTooltip])
            pWorld->m_ppTooltips[dwTooltip]->ToggleObject(DWORD(iArgument), dwLink & 0xFFFF, 1);
    }
    return RESULT_OK;
}

CStageActionShowTooltip::CStageActionShowTooltip(SSharedInfos* pSharedInfos) : CStageActionRefs8(pSharedInfos) {}

HRESULT CStageActionShowTooltip::Apply(INT)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    // Each byte is a plain tooltip index with no flag bit. Indices outside the world's table are
    // skipped, and the result is still RESULT_OK.
    for (DWORD i = 0; pWorld && i < m_byCount; ++i)
        if (Reference<BYTE>(this, i) < pWorld->m_dwTooltipCount)
            pWorld->OpenTooltip(Reference<BYTE>(this, i));
    return RESULT_OK;
}

CStageActionHideTooltip::CStageActionHideTooltip(SSharedInfos* pSharedInfos) : CStageActionRefs8(pSharedInfos) {}

HRESULT CStageActionHideTooltip::Apply(INT)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    // The same bounds rule as in CStageActionShowTooltip applies before CloseTooltip is called.
    for (DWORD i = 0; pWorld && i < m_byCount; ++i)
        if (Reference<BYTE>(this, i) < pWorld->m_dwTooltipCount)
            pWorld->CloseTooltip(Reference<BYTE>(this, i));
    return RESULT_OK;
}

bool WriteActionRefs8(CStream* pStream, const std::vector<BYTE>& references)
{
    // The vector's element type sets the width written, so this list must be read back by a
    // CStageActionRefs8; the 16-bit and 32-bit writers pair with their classes in the same way.
    return WriteList(pStream, references);
}

bool WriteActionRefs16(CStream* pStream, const std::vector<WORD>& references)
{
    return WriteList(pStream, references);
}

bool WriteActionRefs32(CStream* pStream, const std::vector<DWORD>& references)
{
    return WriteList(pStream, references);
}
