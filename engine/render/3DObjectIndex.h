// C3DObjectIndex: the renderer-neutral index store of a mesh with its table of draw parts (SDrawPart).
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;

// One draw range; the same eight fields in the same order are the part record of ".3dx" models.
struct SDrawPart
{
    int32_t m_iId;          // record used when this part number is drawn, picked or measured
    int32_t m_iBaseVertex;  // added to every index value of the part
    int32_t m_iVertexCount; // vertices spanned from the base vertex
    int32_t m_iFirstIndex;  // first index position
    int32_t m_iIndexCount;  // index positions of the part
    int32_t m_iPrimitiveCount;
    int32_t m_iPrimitiveType; // 0 strip, 1 list, 2 fan, 3 line list, 4 line strip, 5 points
    int32_t m_iCullMode;      // 0 none, 1 cull counter-clockwise, 2 cull clockwise
};
static_assert(sizeof(SDrawPart) == 32, "SDrawPart is eight 32-bit fields");

enum
{
    INDEX_WIDTH_16 = 1,
    INDEX_WIDTH_32 = 2,
};

class C3DObjectIndex : public CBaseObject
{
public:
    explicit C3DObjectIndex(SSharedInfos* pSharedInfos);
    ~C3DObjectIndex() override;

    virtual HRESULT Load();
    virtual HRESULT Release();
    // Writes the element size (0 here) and returns the locked index data (null here).
    virtual void* GetIndexData(BYTE* pElementSize);
    virtual HRESULT Submit(SDrawPart* pPart);
    virtual HRESULT Init(DWORD dwPartCount, DWORD dwIndexCount);
    virtual HRESULT Lock();
    virtual void SetIndex(DWORD dwPosition, DWORD dwValue);
    virtual DWORD GetIndex(DWORD dwPosition);
    virtual HRESULT Unlock(BYTE bRebuild);
    // Null for a part at or past the part count.
    virtual SDrawPart* GetPartRecord(DWORD dwPart);
    virtual void GetPart(DWORD dwPart, int32_t* piBaseVertex, int32_t* piVertexCount, int32_t* piFirstIndex,
                         int32_t* piIndexCount, int32_t* piPrimitiveCount, int32_t* piPrimitiveType,
                         int32_t* piCullMode, int32_t* piId);
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();

    // Position i gets value i; returns the index count.
    DWORD FillIdentity();
    // Positions first + i get value i; returns first + count.
    DWORD FillRange(DWORD dwFirst, DWORD dwCount);
    // Writes the eight fields of a record; id -1 stores the part number itself.
    void SetPart(DWORD dwPart, int32_t iBaseVertex, int32_t iVertexCount, int32_t iFirstIndex, int32_t iIndexCount,
                 int32_t iPrimitiveCount, int32_t iPrimitiveType, int32_t iCullMode, int32_t iId);

    SSharedInfos* m_pSharedInfos;
    int32_t m_iType; // INDEX_WIDTH_16 or INDEX_WIDTH_32, set by the renderer before Load
    SDrawPart* m_pParts;
    DWORD m_dwPartCount;
    DWORD m_dwIndexCount;
};
