// CStageAction and its ten kinds: the serialised command lists of the level and tooltip files.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CStream;

// References: an object reference (16 bits: bit 15 tooltip, bits 8-14 element, bits 0-7 object), a level
// byte pair (16 bits: high byte level, low byte value), a tooltip link (32 bits: high word tooltip, low
// word object of the calling level) or a tooltip number (8 bits).
constexpr WORD ACTION_REF_TOOLTIP_BIT = 0x8000;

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
    void* m_pReferences = nullptr; // m_byCount entries of 1, 2 or 4 bytes by kind; owned
    BYTE m_byCount = 0;
};

// The serialised form by reference width: a count byte, then count references of 1, 2 or 4 bytes. The
// kinds derive from the one of their width and add their Apply.
class CStageActionRefs8 : public CStageAction
{
public:
    explicit CStageActionRefs8(SSharedInfos* pSharedInfos);
    void Clear() override;
    HRESULT Write(CStream* pStream) override;
    HRESULT Read(CStream* pStream) override;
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
