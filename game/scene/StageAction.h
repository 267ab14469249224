// CStageAction and its ten kinds: the serialised command lists of the level and tooltip files.
#pragma once

#include <new>
#include <vector>

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SSceneObject;
class CStream;
class CHiddenObjectsWorld;
class CSceneObjectsElement;

// References: an object reference (16 bits: bit 15 tooltip, bits 8-14 element, bits 0-7 object), a level
// byte pair (16 bits: high byte level, low byte value), a tooltip link (32 bits: high word tooltip, low
// word object of the calling level) or a tooltip number (8 bits).
constexpr WORD ACTION_REF_TOOLTIP_BIT = 0x8000;

// The references as the files hold them.
constexpr WORD MakeObjectRef(bool bTooltip, DWORD dwElement, DWORD dwObject)
{
    return WORD((bTooltip ? ACTION_REF_TOOLTIP_BIT : 0) | ((dwElement & 0x7F) << 8) | (dwObject & 0xFF));
}
constexpr WORD MakeLevelPair(DWORD dwLevel, DWORD dwValue)
{
    return WORD(((dwLevel & 0xFF) << 8) | (dwValue & 0xFF));
}
constexpr DWORD MakeTooltipLink(DWORD dwTooltip, DWORD dwObject)
{
    return ((dwTooltip & 0xFFFF) << 16) | (dwObject & 0xFFFF);
}

// Apply's argument everywhere but a quiz answer's toggle, which passes the calling level's index.
constexpr INT ACTION_NO_LEVEL = -1;

class CStageAction : public CBaseObject
{
public:
    explicit CStageAction(SSharedInfos* pSharedInfos);
    ~CStageAction() override;
    CStageAction(const CStageAction&) = delete;
    CStageAction& operator=(const CStageAction&) = delete;

    virtual HRESULT Apply(INT iArgument) = 0;
    virtual void Clear() = 0;
    virtual HRESULT Write(CStream* pStream) = 0;
    virtual HRESULT Read(CStream* pStream) = 0;

    SSharedInfos* m_pSharedInfos;
    void* m_pReferences = nullptr; // m_byCount entries of 1, 2 or 4 bytes by kind; owned (calloc)
    BYTE m_byCount = 0;

protected:
    CHiddenObjectsWorld* GetWorld() const;
    // The element an object reference names, when it exists and has an object table; pbTooltip tells which
    // table it came from. Level references name hidden-object levels only when bHiddenObjectsOnly.
    CSceneObjectsElement* FindElement(WORD wReference, bool bHiddenObjectsOnly, bool* pbTooltip) const;
    // The object that 16-bit object reference i names for the four object kinds, or null.
    SSceneObject* ObjectAt(DWORD i, bool* pbTooltip) const;
    void ClearReferences();
    // The count byte and nWidth-byte references of the serialised form.
    HRESULT ReadReferences(CStream* pStream, DWORD nWidth);
    HRESULT WriteReferences(CStream* pStream, DWORD nWidth);
};

// Makes an action of kind T and reads its serialised form; null when either fails.
template <typename T> T* ReadNewStageAction(SSharedInfos* pSharedInfos, CStream* pStream)
{
    T* pAction = new (std::nothrow) T(pSharedInfos);
    if (pAction && pAction->Read(pStream) < 0)
    {
        delete pAction;
        pAction = nullptr;
    }
    return pAction;
}

// Writers of the serialised form from plain lists (tools and tests): the count byte and the references; false
// for more than 255 references or a failed write.
bool WriteActionRefs8(CStream* pStream, const std::vector<BYTE>& references);
bool WriteActionRefs16(CStream* pStream, const std::vector<WORD>& references);
bool WriteActionRefs32(CStream* pStream, const std::vector<DWORD>& references);

// The serialised form by reference width: a count byte, then count references of 1, 2 or 4 bytes. The
// kinds derive from the one of their width and add their Apply.
class CStageActionRefs8 : public CStageAction
{
public:
    explicit CStageActionRefs8(SSharedInfos* pSharedInfos);
    void Clear() override;
    HRESULT Write(CStream* pStream) override;
    HRESULT Read(CStream* pStream) override;
    // One of the references is the value (a tooltip number).
    bool Names(DWORD dwReference) const;
};

class CStageActionRefs16 : public CStageAction
{
public:
    explicit CStageActionRefs16(SSharedInfos* pSharedInfos);
    void Clear() override;
    HRESULT Write(CStream* pStream) override;
    HRESULT Read(CStream* pStream) override;
};

class CStageActionRefs32 : public CStageAction
{
public:
    explicit CStageActionRefs32(SSharedInfos* pSharedInfos);
    void Clear() override;
    HRESULT Write(CStream* pStream) override;
    HRESULT Read(CStream* pStream) override;
};

// Object references.
class CStageActionShow : public CStageActionRefs16
{
public:
    explicit CStageActionShow(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

class CStageActionHide : public CStageActionRefs16
{
public:
    explicit CStageActionHide(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

class CStageActionActivate : public CStageActionRefs16
{
public:
    explicit CStageActionActivate(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

class CStageActionDeactivate : public CStageActionRefs16
{
public:
    explicit CStageActionDeactivate(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

// Level byte pairs.
class CStageActionSetStage : public CStageActionRefs16
{
public:
    explicit CStageActionSetStage(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

class CStageActionSetOverlay : public CStageActionRefs16
{
public:
    explicit CStageActionSetOverlay(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

class CStageActionSetTrigger : public CStageActionRefs16
{
public:
    explicit CStageActionSetTrigger(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

// A tooltip link; Apply fails with ACTION_NO_LEVEL.
class CStageActionToggle : public CStageActionRefs32
{
public:
    explicit CStageActionToggle(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

// Tooltip numbers.
class CStageActionShowTooltip : public CStageActionRefs8
{
public:
    explicit CStageActionShowTooltip(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};

class CStageActionHideTooltip : public CStageActionRefs8
{
public:
    explicit CStageActionHideTooltip(SSharedInfos* pSharedInfos);
    HRESULT Apply(INT iArgument) override;
};
