// C3DObjectIndexDX81: the Direct3D 8 index stores (16-bit and 32-bit) over a system-memory index buffer.
#pragma once

#include "engine/render/3DObjectIndex.h"
#include "platform/d3d8/D3D8.h"

class C3DObjectIndexDX81 : public C3DObjectIndex
{
public:
    explicit C3DObjectIndexDX81(SSharedInfos* pSharedInfos);
    ~C3DObjectIndexDX81() override;

    HRESULT Load() override;
    HRESULT Release() override;
    void* GetIndexData(BYTE* pElementSize) override;
    HRESULT Submit(SDrawPart* pPart) override;
    HRESULT Init(DWORD dwPartCount, DWORD dwIndexCount) override;
    HRESULT Lock() override;
    HRESULT Unlock(BYTE bRebuild) override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

    // Bytes an index and the buffer format of the kind.
    virtual DWORD IndexSize() const = 0;
    virtual D3DFORMAT IndexFormat() const = 0;

    IDirect3DIndexBuffer8* m_pIndexBuffer;
    DWORD m_dwUsage;

protected:
    void ReleaseBuffer();
    BYTE* m_pLockedBytes;
};

// What both stores are: the buffer's locked bytes seen as indices of one width and format.
template <typename TIndex, D3DFORMAT eFormat> class C3DObjectIndexDX81Width : public C3DObjectIndexDX81
{
public:
    explicit C3DObjectIndexDX81Width(SSharedInfos* pSharedInfos);

    DWORD IndexSize() const override { return sizeof(TIndex); }
    D3DFORMAT IndexFormat() const override { return eFormat; }
    void SetIndex(DWORD dwPosition, DWORD dwValue) override;
    DWORD GetIndex(DWORD dwPosition) override;
    HRESULT Lock() override;
    HRESULT Unlock(BYTE bRebuild) override;

    TIndex* m_pLockedIndices;
};

class C3DObjectIndex16DX81 : public C3DObjectIndexDX81Width<uint16_t, D3DFMT_INDEX16>
{
public:
    using C3DObjectIndexDX81Width::C3DObjectIndexDX81Width;
};

class C3DObjectIndex32DX81 : public C3DObjectIndexDX81Width<uint32_t, D3DFMT_INDEX32>
{
public:
    using C3DObjectIndexDX81Width::C3DObjectIndexDX81Width;
};
