// The memory back end of the renderer.
#include "support/MemoryEngine.h"

#include <cstdio>
#include <new>

#include "engine/render/3DView.h"
#include "platform/win32/Utf.h"

namespace
{
// Gives lower-case digits without leading zeros: 0x1A0 is logged as "0x1a0", so a prefix passed to
// CountLog has to be spelled that way. The longest result, "0xffffffff", takes 11 of the 16 bytes
// with its terminator.
std::string Hex(DWORD dw)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0x%x", static_cast<unsigned>(dw));
    return sz;
}

// The null case lets Apply, Bind and DestroyTexture log a complete line for a texture without a
// name, and DestroyTexture for a null texture too.
std::string Name(const WCHAR* psz)
{
    return psz ? Utf16ToUtf8(psz) : std::string("(null)");
}
} // namespace

// ---- view ----

C3DViewMemory::C3DViewMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine)
    : C3DView(pSharedInfos), m_pEngine(pEngine)
{
}

void C3DViewMemory::UseProjection3D()
{
    m_pEngine->Log("UseProjection3D");
}

void C3DViewMemory::UseProjectionScreen()
{
    m_pEngine->Log("UseProjectionScreen");
}

HRESULT C3DViewMemory::SetViewport(WORD wX, WORD wY, WORD wWidth, WORD wHeight)
{
    m_pEngine->Log("SetViewport " + std::to_string(wX) + " " + std::to_string(wY) + " " + std::to_string(wWidth) + " " +
                   std::to_string(wHeight));
    return RESULT_OK;
}

// ---- mesh objects ----

C3DObjectMemory::C3DObjectMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine)
    : C3DObjectPrivate(pSharedInfos), m_hrInit(pEngine->m_hrObjectInit), m_pEngine(pEngine)
{
    // The constructor counts up and the destructor counts down, so an object whose Init failed is
    // still counted until it is deleted. m_hrInit was copied from the engine just above: changing
    // m_hrObjectInit later affects only objects constructed afterwards.
    ++m_pEngine->m_iLiveObjects;
}

C3DObjectMemory::~C3DObjectMemory()
{
    --m_pEngine->m_iLiveObjects;
}

HRESULT C3DObjectMemory::Init()
{
    // A negative scripted code is returned before the base Init runs; zero or a positive code lets
    // the real initialisation decide the result.
    if (m_hrInit < 0)
        return m_hrInit;
    return C3DObjectPrivate::Init();
}

HRESULT C3DObjectMemory::Release()
{
    // With the array emptied, a later access by index is out of range for At and counted as such,
    // rather than reaching old vertices.
    m_vVertices.clear();
    return C3DObjectPrivate::Release();
}

void C3DObjectMemory::Draw()
{
    // Logged first, so this line heads the Apply and Submit lines of the parts it covers. Without
    // an index store the log line and the transform still happen, but no part is drawn. DrawPart's
    // result is dropped, so one refused part does not stop the rest.
    m_pEngine->Log("Draw " + std::to_string(m_dwPartCount));
    ApplyTransform();
    for (DWORD p = 0; m_pIndex && p < m_dwPartCount; ++p)
        DrawPart(p);
}

HRESULT C3DObjectMemory::DrawPart(DWORD dwPart)
{
    if (!m_pIndex || dwPart >= m_pIndex->m_dwPartCount)
        return RESULT_FAILED;
    // The record at position dwPart only names the part to draw: its m_iId picks the textures and
    // the record to submit. If record 0 holds id 2, DrawPart(0) applies the textures of part 2 and
    // submits record 2. A negative id becomes a huge DWORD in the cast, so the range check below
    // catches it as well.
    const DWORD dwId = static_cast<DWORD>(m_pIndex->GetPartRecord(dwPart)->m_iId);
    if (dwId >= m_pIndex->m_dwPartCount)
        return RESULT_FAILED;
    // A stage needs both its render flag and a texture for the part. When either is absent the
    // stage leaves no Apply line, and the part is submitted all the same.
    if (m_dwRenderFlags & OBJECT_RENDER_TEXTURE0)
        if (C3DTexture* pTexture = GetPartTexture(dwId, 0))
            pTexture->Apply(m_dwRenderFlags, 0);
    if (m_dwRenderFlags & OBJECT_RENDER_TEXTURE1)
        if (C3DTexture* pTexture = GetPartTexture(dwId, 1))
            pTexture->Apply(m_dwRenderFlags, 1);
    return m_pIndex->Submit(m_pIndex->GetPartRecord(dwId));
}

// The stride is reported even when there are no vertices and the result is null. The pointer
// refers to the vector's own storage, so it must not be kept across Create or Release.
void* C3DObjectMemory::GetVertexData(BYTE* pStride)
{
    if (pStride)
        *pStride = sizeof(SMemoryVertex);
    return m_vVertices.empty() ? nullptr : m_vVertices.data();
}

HRESULT C3DObjectMemory::Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount)
{
    m_pEngine->Log("Create " + std::to_string(dwPartCount) + " " + std::to_string(dwVertexCount) + " " +
                   std::to_string(dwIndexCount));
    // The base class goes first, and its failure returns with m_vVertices as it was. On success
    // the whole array is replaced, so no vertex of an earlier mesh survives a second Create.
    const HRESULT hr = C3DObjectPrivate::Create(dwPartCount, dwVertexCount, dwIndexCount);
    if (hr < 0)
        return hr;
    m_vVertices.assign(dwVertexCount, SMemoryVertex{});
    return RESULT_OK;
}

HRESULT C3DObjectMemory::Lock()
{
    ++m_iLockDepth;
    return C3DObjectPrivate::Lock();
}

HRESULT C3DObjectMemory::Unlock(BYTE bRebuild)
{
    // The base result is dropped: the caller gets the index store's result, or RESULT_OK when
    // there is no store. The depth falls by one either way, so matched Lock and Unlock calls bring
    // it back to 0.
    C3DObjectPrivate::Unlock(bRebuild);
    --m_iLockDepth;
    return m_pIndex ? m_pIndex->Unlock(bRebuild) : RESULT_OK;
}

// All vertex setters and getters by index pass through here. With 6 vertices, index 5 is the last
// valid one; index 6 returns null and adds one to m_dwOutOfRange, which is how a test notices a
// bad index that the callers otherwise absorb.
SMemoryVertex* C3DObjectMemory::At(DWORD dwIndex)
{
    if (dwIndex >= m_vVertices.size())
    {
        ++m_pEngine->m_dwOutOfRange;
        return nullptr;
    }
    return &m_vVertices[dwIndex];
}

void C3DObjectMemory::SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV,
                                float fNX, float fNY, float fNZ, DWORD dwSpecular)
{
    if (SMemoryVertex* p = At(dwIndex))
    {
        p->m_vPosition = vec3{fX, fY, fZ};
        p->m_dwColor = dwColor;
        p->m_vUV = vec2{fU, fV};
        // Both UV sets receive the same pair. A different second set has to be written with
        // SetVertexUV1 after this call, because SetVertex overwrites it.
        p->m_vUV1 = vec2{fU, fV};
        p->m_vNormal = vec3{fNX, fNY, fNZ};
        p->m_dwSpecular = dwSpecular;
    }
}

void C3DObjectMemory::SetVertexPosition(DWORD dwIndex, const vec3* pPosition)
{
    if (SMemoryVertex* p = At(dwIndex))
        p->m_vPosition = *pPosition;
}

void C3DObjectMemory::SetVertexUV(DWORD dwIndex, float fU, float fV)
{
    if (SMemoryVertex* p = At(dwIndex))
        p->m_vUV = vec2{fU, fV};
}

void C3DObjectMemory::SetVertexUV1(DWORD dwIndex, float fU, float fV)
{
    if (SMemoryVertex* p = At(dwIndex))
        p->m_vUV1 = vec2{fU, fV};
}

void C3DObjectMemory::SetVertexNormal(DWORD dwIndex, const vec3* pNormal)
{
    if (SMemoryVertex* p = At(dwIndex))
        p->m_vNormal = *pNormal;
}

void C3DObjectMemory::SetVertexColor(DWORD dwIndex, DWORD dwColor)
{
    if (SMemoryVertex* p = At(dwIndex))
        p->m_dwColor = dwColor;
}

void C3DObjectMemory::SetVertexSpecular(DWORD dwIndex, DWORD dwSpecular)
{
    if (SMemoryVertex* p = At(dwIndex))
        p->m_dwSpecular = dwSpecular;
}

void C3DObjectMemory::GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal,
                                DWORD* pSpecular)
{
    // On a bad index the outputs keep whatever they held, unlike the single-value getters, which
    // yield zeros. Null outputs are skipped; the second UV set is only reachable through
    // GetVertexUV1.
    const SMemoryVertex* p = At(dwIndex);
    if (!p)
        return;
    if (pPosition)
        *pPosition = p->m_vPosition;
    if (pColor)
        *pColor = p->m_dwColor;
    if (pUV)
        *pUV = p->m_vUV;
    if (pNormal)
        *pNormal = p->m_vNormal;
    if (pSpecular)
        *pSpecular = p->m_dwSpecular;
}

vec3* C3DObjectMemory::GetVertexPosition(vec3* pOut, DWORD dwIndex)
{
    const SMemoryVertex* p = At(dwIndex);
    *pOut = p ? p->m_vPosition : vec3{0.0f, 0.0f, 0.0f};
    return pOut;
}

vec2* C3DObjectMemory::GetVertexUV(vec2* pOut, DWORD dwIndex)
{
    const SMemoryVertex* p = At(dwIndex);
    *pOut = p ? p->m_vUV : vec2{0.0f, 0.0f};
    return pOut;
}

vec2* C3DObjectMemory::GetVertexUV1(vec2* pOut, DWORD dwIndex)
{
    const SMemoryVertex* p = At(dwIndex);
    *pOut = p ? p->m_vUV1 : vec2{0.0f, 0.0f};
    return pOut;
}

vec3* C3DObjectMemory::GetVertexNormal(vec3* pOut, DWORD dwIndex)
{
    const SMemoryVertex* p = At(dwIndex);
    *pOut = p ? p->m_vNormal : vec3{0.0f, 0.0f, 0.0f};
    return pOut;
}

DWORD C3DObjectMemory::GetVertexColor(DWORD dwIndex)
{
    const SMemoryVertex* p = At(dwIndex);
    return p ? p->m_dwColor : 0;
}

DWORD C3DObjectMemory::GetVertexSpecular(DWORD dwIndex)
{
    const SMemoryVertex* p = At(dwIndex);
    return p ? p->m_dwSpecular : 0;
}

HRESULT C3DObjectMemory::BuildRenderState()
{
    m_pEngine->Log("BuildRenderState");
    return RESULT_OK;
}

HRESULT C3DObjectMemory::RestoreDeviceObjects()
{
    // The line is logged before the scripted result is returned, so a restore made to fail still
    // shows in the log.
    m_pEngine->Log("Object::Restore");
    return m_hrRestore;
}

HRESULT C3DObjectMemory::InvalidateDeviceObjects()
{
    m_pEngine->Log("Object::Invalidate");
    return m_hrInvalidate;
}

// ---- index stores ----

C3DObjectIndexMemory::C3DObjectIndexMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine, int32_t iWidthCode)
    : C3DObjectIndex(pSharedInfos), m_hrLoad(pEngine->m_hrIndexLoad), m_pEngine(pEngine), m_iWidthCode(iWidthCode)
{
    ++m_pEngine->m_iLiveIndexStores;
}

C3DObjectIndexMemory::~C3DObjectIndexMemory()
{
    --m_pEngine->m_iLiveIndexStores;
}

HRESULT C3DObjectIndexMemory::Load()
{
    // This code was copied from m_hrIndexLoad at construction, so a change to the engine's field
    // does not reach a store that already exists.
    return m_hrLoad;
}

HRESULT C3DObjectIndexMemory::Release()
{
    m_v16.clear();
    m_v32.clear();
    return C3DObjectIndex::Release();
}

void* C3DObjectIndexMemory::GetIndexData(BYTE* pElementSize)
{
    // The size follows the width code and not the data, so it is reported for an empty store too.
    if (pElementSize)
        *pElementSize = m_iWidthCode == INDEX_WIDTH_16 ? 2 : 4;
    if (m_iWidthCode == INDEX_WIDTH_16)
        return m_v16.empty() ? nullptr : m_v16.data();
    return m_v32.empty() ? nullptr : m_v32.data();
}

HRESULT C3DObjectIndexMemory::Submit(SDrawPart* pPart)
{
    m_pEngine->Log("Submit " + std::to_string(pPart->m_iFirstIndex) + " " + std::to_string(pPart->m_iPrimitiveCount) +
                   " " + std::to_string(pPart->m_iPrimitiveType));
    return RESULT_OK;
}

HRESULT C3DObjectIndexMemory::Init(DWORD dwPartCount, DWORD dwIndexCount)
{
    // A failure in the base class leaves both vectors alone. After success only the vector chosen
    // by m_iWidthCode is filled; the other stays empty for the life of the store.
    const HRESULT hr = C3DObjectIndex::Init(dwPartCount, dwIndexCount);
    if (hr < 0)
        return hr;
    if (m_iWidthCode == INDEX_WIDTH_16)
        m_v16.assign(dwIndexCount, 0);
    else
        m_v32.assign(dwIndexCount, 0);
    return RESULT_OK;
}

HRESULT C3DObjectIndexMemory::Lock()
{
    m_bLocked = true;
    return RESULT_OK;
}

void C3DObjectIndexMemory::SetIndex(DWORD dwPosition, DWORD dwValue)
{
    // This is the only bounds check: m_dwIndexCount has to agree with the length of the vector in
    // use, since the element access below does not check.
    if (dwPosition >= m_dwIndexCount)
    {
        ++m_pEngine->m_dwOutOfRange;
        return;
    }
    // A 16-bit store keeps the low 16 bits, so 70000 is stored, and read back, as 4464 (70000 -
    // 65536).
    if (m_iWidthCode == INDEX_WIDTH_16)
        m_v16[dwPosition] = static_cast<uint16_t>(dwValue);
    else
        m_v32[dwPosition] = dwValue;
}

DWORD C3DObjectIndexMemory::GetIndex(DWORD dwPosition)
{
    if (dwPosition >= m_dwIndexCount)
    {
        ++m_pEngine->m_dwOutOfRange;
        // A 16-bit store never returns this for a valid position, as its values end at 0xFFFF. A
        // 32-bit store can hold it as real data, and then only m_dwOutOfRange tells the two cases
        // apart.
        return 0xFFFFFFFFu;
    }
    return m_iWidthCode == INDEX_WIDTH_16 ? m_v16[dwPosition] : m_v32[dwPosition];
}

HRESULT C3DObjectIndexMemory::Unlock(BYTE)
{
    m_bLocked = false;
    return RESULT_OK;
}

HRESULT C3DObjectIndexMemory::RestoreDeviceObjects()
{
    m_pEngine->Log("Index::Restore");
    return RESULT_OK;
}

HRESULT C3DObjectIndexMemory::InvalidateDeviceObjects()
{
    m_pEngine->Log("Index::Invalidate");
    return RESULT_OK;
}

// ---- textures, shaders, shadows ----

C3DTextureMemory::C3DTextureMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine)
    : C3DTexture(pSharedInfos), m_pEngine(pEngine)
{
    ++m_pEngine->m_iLiveTextures;
}

C3DTextureMemory::~C3DTextureMemory()
{
    --m_pEngine->m_iLiveTextures;
}

HRESULT C3DTextureMemory::Init()
{
    // Read from the engine at the time of the call, whereas C3DObjectMemory uses a copy taken at
    // construction. A change to m_hrTextureInit therefore also reaches textures constructed
    // earlier but not yet initialised.
    if (m_pEngine->m_hrTextureInit < 0)
        return m_pEngine->m_hrTextureInit;
    return C3DTexture::Init();
}

HRESULT C3DTextureMemory::Release()
{
    m_vPixels.clear();
    return C3DTexture::Release();
}

void C3DTextureMemory::Apply(DWORD dwRenderFlags, DWORD dwStage)
{
    // Runs before the line is written, so anything the upload logs comes ahead of this entry.
    UploadPending();
    m_pEngine->Log("Apply " + Name(m_pszName) + " " + Hex(dwRenderFlags) + " " + std::to_string(dwStage));
}

void C3DTextureMemory::Bind(DWORD dwStage)
{
    UploadPending();
    m_pEngine->Log("Bind " + Name(m_pszName) + " " + std::to_string(dwStage));
}

HRESULT C3DTextureMemory::CreateFromPixels(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels,
                                           const WCHAR* pszName)
{
    // A refused depth returns before anything is changed, so an earlier picture keeps its pixels
    // and size.
    if (byDepth != 8 && byDepth != 16 && byDepth != 24 && byDepth != 32)
        return RESULT_FAILED;
    // Rows are packed without padding: 64 x 32 at depth 24 needs 64 * 32 * 3 = 6144 bytes, and a
    // non-null pPixels must supply that many. A null one gives a zeroed picture of the same size.
    const size_t nBytes = static_cast<size_t>(wWidth) * wHeight * (byDepth / 8);
    if (pPixels)
        m_vPixels.assign(pPixels, pPixels + nBytes);
    else
        m_vPixels.assign(nBytes, 0);
    m_byDepth = byDepth;
    m_wWidth = wWidth;
    m_wHeight = wHeight;
    return C3DTexture::CreateFromPixels(wWidth, wHeight, byDepth, pPixels, pszName);
}

C3DShaderMemory::C3DShaderMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine)
    : C3DShader(pSharedInfos), m_pEngine(pEngine)
{
    ++m_pEngine->m_iLiveShaders;
}

C3DShaderMemory::~C3DShaderMemory()
{
    --m_pEngine->m_iLiveShaders;
}

HRESULT C3DShaderMemory::Init()
{
    return C3DShader::Init();
}

C3DStencilShadowMemory::C3DStencilShadowMemory(SSharedInfos* pSharedInfos, C3DEngineMemory* pEngine)
    : C3DStencilShadow(pSharedInfos), m_pEngine(pEngine)
{
    // Shadows share the counter of the shaders: one shader and one shadow alive make
    // m_iLiveShaders 2.
    ++m_pEngine->m_iLiveShaders;
}

C3DStencilShadowMemory::~C3DStencilShadowMemory()
{
    --m_pEngine->m_iLiveShaders;
}

HRESULT C3DStencilShadowMemory::Render(DWORD dwCaster)
{
    m_pEngine->Log("Shadow::Render " + std::to_string(dwCaster));
    return RESULT_OK;
}

// ---- the renderer ----

C3DEngineMemory::C3DEngineMemory(SSharedInfos* pSharedInfos) : C3DEngine(pSharedInfos) {}

C3DEngineMemory::~C3DEngineMemory()
{
    // Unload leaves m_pView null, which makes this a no-op. It matters when Unload was not called,
    // for example after a Load that failed with the view already made.
    delete m_pView;
}

HRESULT C3DEngineMemory::Load(HWND hWnd)
{
    Log("Load");
    // The view and the texture limits are set up before the base Load, so they are in place while
    // it runs. If the view fails to load, m_pView keeps it until Unload or the destructor deletes
    // it.
    m_pView = new (std::nothrow) C3DViewMemory(m_pSharedInfos, this);
    if (!m_pView || m_pView->Load() < 0)
        return RESULT_FAILED;
    m_pSharedInfos->m_dwMaxTextureWidth = 2048;
    m_pSharedInfos->m_dwMaxTextureHeight = 2048;
    return C3DEngine::Load(hWnd);
}

HRESULT C3DEngineMemory::Unload()
{
    Log("Unload");
    if (m_pView)
    {
        m_pView->Unload();
        delete m_pView;
        // Cleared so that the destructor does not delete the view a second time.
        m_pView = nullptr;
    }
    return C3DEngine::Unload();
}

HRESULT C3DEngineMemory::SetLight(DWORD dwLight)
{
    Log("SetLight " + std::to_string(dwLight));
    return RESULT_OK;
}

HRESULT C3DEngineMemory::PointSpriteInit()
{
    Log("PointSpriteInit");
    return RESULT_OK;
}

HRESULT C3DEngineMemory::FogingInit()
{
    Log("FogingInit");
    return RESULT_OK;
}

HRESULT C3DEngineMemory::BeginFrame()
{
    Log("BeginFrame");
    return RESULT_OK;
}

HRESULT C3DEngineMemory::EndFrame()
{
    Log("EndFrame");
    return RESULT_OK;
}

void C3DEngineMemory::Clear()
{
    Log("Clear");
}

C3DObject* C3DEngineMemory::CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags)
{
    // Logged before the flags are checked, so counting these lines gives the attempts and not the
    // objects made; m_iLiveObjects gives those still alive.
    Log("CreateObject " + Hex(dwCreateFlags) + " " + Hex(dwRenderFlags));
    if (!SelectObjectKind(dwCreateFlags))
        return nullptr;
    return InstallObject(new (std::nothrow) C3DObjectMemory(m_pSharedInfos, this), dwCreateFlags, dwRenderFlags);
}

HRESULT C3DEngineMemory::DestroyObject(C3DObject* pObject)
{
    Log("DestroyObject");
    return DestroyListedObject(pObject);
}

C3DObjectIndex* C3DEngineMemory::CreateObjectIndex(DWORD dwIndexCount, int32_t iWidthCode)
{
    Log("CreateObjectIndex " + std::to_string(dwIndexCount) + " " + std::to_string(iWidthCode));
    // A scripted or unknown-width failure returns before a store is constructed, so
    // m_iLiveIndexStores does not move. A failure scripted through m_hrIndexLoad shows only later,
    // when Load is called on a constructed store.
    if (m_bFailIndexCreate || (iWidthCode != INDEX_WIDTH_16 && iWidthCode != INDEX_WIDTH_32))
        return nullptr;
    return InstallObjectIndex(new (std::nothrow) C3DObjectIndexMemory(m_pSharedInfos, this, iWidthCode), iWidthCode);
}

HRESULT C3DEngineMemory::DestroyObjectIndex(C3DObjectIndex* pIndex)
{
    Log("DestroyObjectIndex");
    return DestroyListedObjectIndex(pIndex);
}

C3DTexture* C3DEngineMemory::CreateTexture(DWORD dwFlags, DWORD dwFilterFlags)
{
    Log("CreateTexture " + Hex(dwFlags) + " " + Hex(dwFilterFlags));
    return InstallTexture(new (std::nothrow) C3DTextureMemory(m_pSharedInfos, this), dwFlags, dwFilterFlags);
}

HRESULT C3DEngineMemory::DestroyTexture(C3DTexture* pTexture)
{
    // The name has to be read before the next call, which may destroy the texture that owns it.
    Log("DestroyTexture " + Name(pTexture ? pTexture->m_pszName : nullptr));
    return DestroyListedTexture(pTexture);
}

C3DShader* C3DEngineMemory::CreateShader(DWORD dwFlags)
{
    Log("CreateShader " + Hex(dwFlags));
    return InstallShader(new (std::nothrow) C3DShaderMemory(m_pSharedInfos, this), dwFlags);
}

HRESULT C3DEngineMemory::DestroyShader(C3DShader* pShader)
{
    Log("DestroyShader");
    return DestroyListedShader(pShader);
}

C3DStencilShadow* C3DEngineMemory::CreateStencilShadow(DWORD dwCasterCount, DWORD dwShadowColor)
{
    Log("CreateStencilShadow " + std::to_string(dwCasterCount) + " " + Hex(dwShadowColor));
    return InstallStencilShadow(new (std::nothrow) C3DStencilShadowMemory(m_pSharedInfos, this), dwCasterCount,
                                dwShadowColor);
}

HRESULT C3DEngineMemory::DestroyStencilShadow(C3DStencilShadow* pShadow)
{
    Log("DestroyStencilShadow");
    return DestroyListedStencilShadow(pShadow);
}

HRESULT C3DEngineMemory::CheckCaps()
{
    return RESULT_OK;
}

// Matching is by prefix, so "CreateObject" also counts the "CreateObjectIndex" lines. A trailing
// space, as in "CreateObject ", restricts it to the one call.
size_t C3DEngineMemory::CountLog(const std::string& prefix) const
{
    size_t n = 0;
    for (const std::string& line : m_vLog)
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

// The count belongs to the entry the walk currently stands on, so it is read before moving on. The
// walk uses the list's own position: do not call this from inside another GetFirst/GetNext loop
// over m_plistTextures.
DWORD C3DEngineMemory::TextureReferences(C3DTexture* pTexture)
{
    for (void* v = m_plistTextures->GetFirst(); v; v = m_plistTextures->GetNext())
        if (v == pTexture)
            return m_plistTextures->GetRefCountCurrent();
    return 0;
}

// Counts entries, not references: a texture listed once with three references adds 1. It moves the
// list's position just as TextureReferences does.
size_t C3DEngineMemory::ListLength(CLinkedList* pList)
{
    size_t n = 0;
    for (void* v = pList->GetFirst(); v; v = pList->GetNext())
        ++n;
    return n;
}

// ---- test fixture ----

SMemoryRenderer::SMemoryRenderer() : m_pSharedInfos(new SSharedInfos{}), m_pMath(new C3DMath), m_pEngine(nullptr)
{
    SSharedInfos* p = m_pSharedInfos;
    // The shared block is filled in before the engine is constructed and loaded, because the
    // engine receives it in its constructor. Virtual and real sizes are equal and the scales are
    // 1.
    p->m_pMath = m_pMath;
    p->m_iResNameOffset = 0;
    p->m_fScaleX = p->m_fScaleY = p->m_fScaleZ = 1.0f;
    p->m_wVirtualWidth = p->m_wRealWidth = 1024;
    p->m_wVirtualHeight = p->m_wRealHeight = 768;
    p->m_fPointSizeMin = 0.0f;
    p->m_fPointSizeMax = 10.0f;
    m_pEngine = new C3DEngineMemory(p);
    // Loading here means that m_vLog already holds at least the "Load" line when a test starts;
    // clear it first if exact contents matter.
    m_pEngine->Load(nullptr);
}

SMemoryRenderer::~SMemoryRenderer()
{
    // Reverse order of construction: the engine still has the shared block, and through it the
    // math service, while it unloads and is destroyed, so those two go last.
    m_pEngine->Unload();
    delete m_pEngine;
    delete m_pMath;
    delete m_pSharedInfos;
}
