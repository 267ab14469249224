// Vertex and index buffers: CPU arrays of every pool, drawn as client arrays.
#include "platform/d3d8/Internal.h"

// Hands out the device with one reference added for the caller, who must Release it.
HRESULT CDeviceObject8::GetDeviceOf(IDirect3DDevice8** ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    *ppDevice = m_pDevice;
    return D3D_OK;
}

// The new child holds a device reference, which ReleaseChild gives back when the child's own count
// falls to zero.
CDeviceChild8::CDeviceChild8(CDevice8* pDevice) : CDeviceObject8(pDevice)
{
    m_pDevice->AddRef();
}

ULONG CDeviceChild8::AddRefChild()
{
    // A child whose count fell to zero but stayed alive through m_ulBind can be handed out again.
    // The step from 0 to 1 takes the device reference back.
    if (m_ulRef++ == 0)
        m_pDevice->AddRef();
    return m_ulRef;
}

ULONG CDeviceChild8::ReleaseChild()
{
    if (m_ulRef == 0)
        return 0;
    ULONG ulLeft = --m_ulRef;
    if (ulLeft == 0)
    {
        // The pointer is saved first because `delete this` ends the life of m_pDevice, and the
        // device must outlast its child.
        CDevice8* pDevice = m_pDevice;
        if (m_ulBind == 0)
            delete this;
        pDevice->ReleaseInternal();
    }
    return ulLeft;
}

void CDeviceChild8::Unbind()
{
    // The last unbind deletes the object when no outside reference is left, finishing what
    // ReleaseChild put off.
    if (m_ulBind > 0 && --m_ulBind == 0 && m_ulRef == 0)
        delete this;
}

HRESULT LockBufferBytes(std::vector<BYTE>& data, UINT& locks, UINT offset, UINT size, BYTE** ppbData)
{
    if (!ppbData)
        return D3DERR_INVALIDCALL;
    *ppbData = nullptr;
    UINT total = (UINT)data.size();
    // The sum is taken in 64 bits so it can't wrap: offset 16 with size 0xFFFFFFF8 would give 8 in
    // 32 bits and pass. A size of 0 is accepted at offsets up to the end.
    if (offset > total || (size != 0 && (UINT64_C(0) + offset + size) > total))
        return D3DERR_INVALIDCALL;
    *ppbData = data.data() + offset;
    ++locks;
    return D3D_OK;
}

static bool ValidPool(D3DPOOL pool)
{
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM;
}

HRESULT CDevice8::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                     IDirect3DVertexBuffer8** ppVertexBuffer)
{
    if (!ppVertexBuffer)
        return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    if (Length == 0 || !ValidPool(Pool))
        return D3DERR_INVALIDCALL;
    *ppVertexBuffer = new CVertexBuffer8(this, Length, Usage, FVF, Pool);
    return D3D_OK;
}

HRESULT CDevice8::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                    IDirect3DIndexBuffer8** ppIndexBuffer)
{
    if (!ppIndexBuffer)
        return D3DERR_INVALIDCALL;
    *ppIndexBuffer = nullptr;
    if (Length == 0 || !ValidPool(Pool) || (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *ppIndexBuffer = new CIndexBuffer8(this, Length, Usage, Format, Pool);
    return D3D_OK;
}
