// CSceneElement: the root of every scene element (levels, tooltips, clock, labels, layered screens) and the
// element type codes.
#pragma once

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SMeshData;
struct SGameData;
class CStream;
class C3DObject;
class CHiddenObjectsWorld;

// Type codes; bit 0x2000 marks the tooltip family, bit 0x4000 the level family.
constexpr DWORD ELEMENT_TYPE_BASE = 0;
constexpr DWORD ELEMENT_TYPE_OBJECTS = 0x8000;
constexpr DWORD ELEMENT_TYPE_LAYERED_SCREEN = 0x8001;
constexpr DWORD ELEMENT_TYPE_TIMER = 0x8002;
constexpr DWORD ELEMENT_TYPE_LABELS = 0x8003;
constexpr DWORD ELEMENT_TYPE_TOOLTIP = 0x2000;
constexpr DWORD ELEMENT_TYPE_TOOLTIP_ZONE = 0x2001;
constexpr DWORD ELEMENT_TYPE_TOOLTIP_USE_ZONE = 0x2002;
constexpr DWORD ELEMENT_TYPE_LEVEL = 0x4000;
constexpr DWORD ELEMENT_TYPE_HIDDEN_OBJECTS = 0x4001;
constexpr DWORD ELEMENT_TYPE_JIGSAW = 0x4002;
constexpr DWORD ELEMENT_TYPE_SHOOT = 0x4003;
constexpr DWORD ELEMENT_TYPE_SLIDING = 0x4004;
constexpr DWORD ELEMENT_TYPE_MATCH3 = 0x4005;
constexpr DWORD ELEMENT_FAMILY_TOOLTIP = 0x2000;
constexpr DWORD ELEMENT_FAMILY_LEVEL = 0x4000;

// Every operation with a status returns RESULT_OK or RESULT_FAILED. The virtual operations stand in slot
// order; CSceneObjectsElement, CLevel and CTooltip continue the table.
class CSceneElement : public CBaseObject
{
public:
    CSceneElement(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CSceneElement() override;
    CSceneElement(const CSceneElement&) = delete;
    CSceneElement& operator=(const CSceneElement&) = delete;

    virtual HRESULT Init();
    virtual HRESULT Release();
    // 0; the countdown clock gives 2 in the frame its time ran out.
    virtual INT Update();
    virtual void Render();
    virtual HRESULT OnPointerDown(FLOAT fX, FLOAT fY);
    virtual HRESULT OnPointerDrag(FLOAT fX, FLOAT fY, FLOAT fZ);
    virtual HRESULT OnPointerUp(FLOAT fX, FLOAT fY);
    virtual HRESULT OnClick(FLOAT fX, FLOAT fY);
    virtual HRESULT LoadFiles();
    virtual HRESULT UnloadFiles();
    virtual HRESULT Load3DObject(C3DObject* pMesh, const WCHAR* pszPackName);
    virtual HRESULT WriteState(CStream* pStream);
    virtual HRESULT WriteProgress(CStream* pStream);
    virtual HRESULT ReadState(CStream* pStream, DWORD dwVersion);
    virtual HRESULT ReadProgress(CStream* pStream, DWORD dwVersion);
    virtual HRESULT ReadDefinition(CStream* pStream);
    // 0 free, 1 locked at the fit zoom, 2 locked at GetZoomRatio.
    virtual DWORD IsCameraLocked();
    virtual bool IsQuizStage();
    virtual FLOAT GetZoomRatio();
    virtual FLOAT GetStageFactor();
    virtual bool IgnoresMisses();
    virtual bool HandlesDrag();
    virtual bool IsPanInverted();
    virtual bool IsHudHidden();
    virtual bool IsObjectListHidden();
    virtual bool IsHintRechargePaused();
    virtual bool IsHintDisabled();
    // Localizes the loader's part texture names in place before a textured mesh is made from them.
    virtual HRESULT GetLocalizedFileName(SMeshData* pMeshData);

    // The field a failed read stopped at ("" when none failed), as the log line names it.
    const char* GetReadError() const { return m_szReadError; }
    void ClearReadError() { m_szReadError[0] = 0; }

    SSharedInfos* m_pSharedInfos;
    BYTE m_bLoaded = 0;
    WORD m_wIndex;
    DWORD m_dwType = ELEMENT_TYPE_BASE;
    DWORD m_dwSaved = 1; // the profile writes this element's state

protected:
    // The game world and its data block; null where the element runs without them (datatool).
    CHiddenObjectsWorld* GetWorld() const;
    SGameData* GetGameData() const;
    // Records the failed field (printf form), logs it with the enable flag clear and returns RESULT_FAILED.
    HRESULT FailRead(const char* pszFormat, ...);
    // Loads the element's model "pszFormat" (the data prefix for %s, the element's index for %d) into the mesh.
    HRESULT LoadElementMesh(C3DObject* pMesh, const WCHAR* pszFormat);
    // Plays sound wSound of the sounds manager: nothing without audio or for SOUND_NONE; entry 0 stands in for
    // an index past the table (none when the table is empty); with bMarkState an entry in use gets state 3.
    void PlaySound(WORD wSound, BYTE bMarkState);

    char m_szReadError[96] = {};
};

// True when the stream can tell that fewer than nBytes are left: counts from data are checked with it before
// they size anything.
bool StreamHasFewer(CStream* pStream, uint64_t nBytes);

// The popup queues of levels and tooltips: string indices the world shows one by one (malloc'd arrays).
void PushQueuedText(INT** ppQueue, DWORD* pdwCount, INT iText);
// The first index, or -1 when the queue is empty.
INT FirstQueuedText(const INT* pQueue, DWORD dwCount);
void PopQueuedText(INT* pQueue, DWORD* pdwCount);
// The saved form: u32 length and that many i32.
bool WriteQueuedTexts(CStream* pStream, const INT* pQueue, DWORD dwCount);
// Reads the saved form into a new array; false (nothing made) on a short read or a length past the bytes left.
bool ReadQueuedTexts(CStream* pStream, INT** ppQueue, DWORD* pdwCount);
