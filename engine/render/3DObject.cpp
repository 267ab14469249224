// C3DObject: base behaviour of mesh objects (sizing, part access, model loads,
// bounding boxes, picking).
#include "engine/render/3DObject.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

#include "engine/core/3DMath.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"
#include "engine/render/ResourceName.h"

// The engine pointer starts out null but Create, Release and the texture bookkeeping call through
// it, so it has to be set before an object gets an index store or textures.
C3DObject::C3DObject(SSharedInfos* pSharedInfos)
    : C3DTransform(pSharedInfos), m_dwColor(0xFFFFFFFFu), m_dwVertexCount(0), m_dwPartCount(0), m_pszName(nullptr),
      m_dwCreateFlags(0), m_dwRenderFlags(0), m_pOwnIndex(nullptr), m_pIndex(nullptr), m_ppTextures(nullptr),
      m_pMaterials(nullptr), m_fPointSize(0.0f), m_p3DEngine(nullptr), m_pbTextureTaken(nullptr)
{
    // Unusable until Init: no current matrix.
    std::memset(m_matTransform, 0, sizeof(m_matTransform));
    m_pMatrix = nullptr;
}

// Frees only the plain arrays. The index store and the texture references belong to the engine's
// bookkeeping and are given back by Release, which must run first. The name is freed here because
// Release keeps it.
C3DObject::~C3DObject()
{
    delete[] m_ppTextures;
    delete[] m_pbTextureTaken;
    delete[] m_pMaterials;
    delete[] m_pszName;
}

// Expects the create and render flags to be stored already. The matrix pointer is set before
// SetIdentity because the constructor left it null.
HRESULT C3DObject::Init()
{
    SetPointSize(1.0f);
    ResetMatrixPointer();
    SetIdentity();
    // Copies the single colour request from the render flags into the create flags, so code that
    // looks only at the create flags sees it too.
    if (m_dwRenderFlags & OBJECT_RENDER_SINGLE_COLOR)
        m_dwCreateFlags |= OBJECT_CREATE_SINGLE_COLOR;
    return RESULT_OK;
}

// Returns the object to an empty state from which Create can build it again. If the engine refuses
// to destroy the index store, the function stops there with m_pOwnIndex, the textures and the
// materials still held, so the call can be repeated.
HRESULT C3DObject::Release()
{
    // m_pIndex may point at a store this object does not own, so it is only dropped. Destruction
    // goes through m_pOwnIndex.
    m_pIndex = nullptr;
    if (m_pOwnIndex)
    {
        if (m_p3DEngine->DestroyObjectIndex(m_pOwnIndex) < 0)
            return RESULT_FAILED;
        m_pOwnIndex = nullptr;
    }
    // Must come before the taken table is deleted and the part count is cleared, since it uses
    // both to reset the marks.
    GiveBackTakenTextures();
    delete[] m_ppTextures;
    m_ppTextures = nullptr;
    delete[] m_pbTextureTaken;
    m_pbTextureTaken = nullptr;
    delete[] m_pMaterials;
    m_pMaterials = nullptr;
    m_dwPartCount = 0;
    ResetMatrixPointer();
    SetIdentity();
    return RESULT_OK;
}

// The drawing methods of the base do nothing and report success. A kind that can draw overrides
// them.
void C3DObject::Draw() {}

HRESULT C3DObject::DrawPart(DWORD)
{
    return RESULT_OK;
}

DWORD C3DObject::SetTexture(C3DTexture*, DWORD)
{
    return 0;
}

void C3DObject::SetPartTexture(C3DTexture*, DWORD, DWORD) {}

DWORD C3DObject::SetAlpha(BYTE byAlpha)
{
    // Replaces only the top byte: alpha 0x80 on 0xFFFFFFFF gives 0x80FFFFFF.
    m_dwColor = (static_cast<DWORD>(byAlpha) << 24) | (m_dwColor & 0x00FFFFFFu);
    return m_dwColor;
}

void C3DObject::SetColor(DWORD dwColor)
{
    m_dwColor = dwColor;
}

// Chooses the projection before drawing: the screen projection for objects created with
// OBJECT_CREATE_SCREEN, the 3D one for the rest. While the engine has no view, the current
// projection stays as it is.
void C3DObject::ApplyTransform()
{
    C3DView* pView = m_p3DEngine->m_pView;
    if (!pView)
        return;
    if (m_dwCreateFlags & OBJECT_CREATE_SCREEN)
        pView->UseProjectionScreen();
    else
        pView->UseProjection3D();
}

void C3DObject::DrawNoState() {}

HRESULT C3DObject::DrawPartNoState(DWORD)
{
    return RESULT_OK;
}

HRESULT C3DObject::BeginPartDraw(DWORD)
{
    return RESULT_OK;
}

HRESULT C3DObject::DrawPartRange(DWORD, DWORD, DWORD, int32_t, int32_t)
{
    return RESULT_OK;
}

void C3DObject::EndPartDraw(DWORD) {}

// The size pointer is optional. Without an index store it receives 0 and the result is null, so
// callers can test either one.
void* C3DObject::GetIndexData(BYTE* pElementSize)
{
    if (!m_pIndex)
    {
        if (pElementSize)
            *pElementSize = 0;
        return nullptr;
    }
    return m_pIndex->GetIndexData(pElementSize);
}

// The base class stores no vertices, so the stride is 0 and the pointer null until a derived kind
// supplies them.
void* C3DObject::GetVertexData(BYTE* pStride)
{
    if (pStride)
        *pStride = 0;
    return nullptr;
}

// Sizes the object and replaces its texture tables, materials and index store, losing their former
// contents. A failure part way leaves some members new and others old; Release accepts that state.
// LoadFromRaw calls this before it copies any data.
HRESULT C3DObject::Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount)
{
    // More than 65,535 vertices forces 32-bit indices, even over an explicit 16-bit request. The
    // change stays in m_dwCreateFlags, so a later Create with fewer vertices also gets 32-bit
    // indices.
    if (dwVertexCount > 0xFFFF)
    {
        m_dwCreateFlags &= ~OBJECT_CREATE_INDEX16;
        m_dwCreateFlags |= OBJECT_CREATE_INDEX32;
    }
    m_dwVertexCount = dwVertexCount;
    m_dwPartCount = dwPartCount;

    // The old table goes without giving its textures back; the references this
    // object took stay recorded in m_vTakenTextures and are given back by
    // Release.
    const size_t nEntries = 2 * static_cast<size_t>(dwPartCount);
    // Both tables have two entries per part and share one numbering. They start zeroed, so no new
    // entry counts as taken. Both members are assigned even when an allocation fails, which leaves
    // no pointer to the deleted arrays.
    delete[] m_ppTextures;
    delete[] m_pbTextureTaken;
    m_ppTextures = new (std::nothrow) C3DTexture*[nEntries]();
    m_pbTextureTaken = new (std::nothrow) BYTE[nEntries]();
    if (!m_ppTextures || !m_pbTextureTaken)
        return RESULT_FAILED;

    delete[] m_pMaterials;
    m_pMaterials = new (std::nothrow) SMaterial[dwPartCount];
    if (!m_pMaterials)
        return RESULT_FAILED;
    for (DWORD i = 0; i < dwPartCount; ++i)
        m_pMaterials[i] = DefaultMaterial();

    C3DEngine* pEngine = m_p3DEngine;
    if (m_pOwnIndex)
    {
        // m_pIndex is cleared only when it points at the store about to be destroyed. One that
        // belongs to something else is merely replaced further down.
        if (m_pIndex == m_pOwnIndex)
            m_pIndex = nullptr;
        if (pEngine->DestroyObjectIndex(m_pOwnIndex) < 0)
            return RESULT_FAILED;
        m_pOwnIndex = nullptr;
    }

    int32_t iWidth;
    // An explicit flag decides first, with 16-bit winning if both are set. Otherwise the number of
    // indices decides: 36 gives 16-bit and 70,000 gives 32-bit. Vertex counts above 65,535 have
    // already been turned into the 32-bit flag, so the automatic choice never meets them.
    if (m_dwCreateFlags & OBJECT_CREATE_INDEX16)
        iWidth = INDEX_WIDTH_16;
    else if (m_dwCreateFlags & OBJECT_CREATE_INDEX32)
        iWidth = INDEX_WIDTH_32;
    else
        iWidth = dwIndexCount <= 0xFFFF ? INDEX_WIDTH_16 : INDEX_WIDTH_32;
    C3DObjectIndex* pIndex = pEngine->CreateObjectIndex(dwIndexCount, iWidth);
    if (!pIndex)
        return RESULT_FAILED;
    // Stored before Init runs, so that a store whose Init fails is still known to the object and
    // is destroyed by Release or the next Create.
    m_pOwnIndex = m_pIndex = pIndex;
    return pIndex->Init(dwPartCount, dwIndexCount) < 0 ? RESULT_FAILED : RESULT_OK;
}

// Locks only the index store and fails when there is none.
HRESULT C3DObject::Lock()
{
    return m_pIndex ? m_pIndex->Lock() : RESULT_FAILED;
}

void C3DObject::SetIndex(DWORD dwPosition, DWORD dwValue)
{
    if (m_pIndex)
        m_pIndex->SetIndex(dwPosition, dwValue);
}

DWORD C3DObject::GetIndex(DWORD dwPosition)
{
    // 0xFFFFFFFF stands for a missing index store, because 0 is a valid vertex number.
    return m_pIndex ? m_pIndex->GetIndex(dwPosition) : 0xFFFFFFFFu;
}

// The base has no vertices, so setters ignore their values. GetVertex leaves its outputs
// untouched, which is why SaveToRaw clears its locals before calling it.
void C3DObject::SetVertex(DWORD, float, float, float, DWORD, float, float, float, float, float, DWORD) {}
void C3DObject::SetVertexPosition(DWORD, const vec3*) {}
void C3DObject::SetVertexUV(DWORD, float, float) {}
void C3DObject::SetVertexUV1(DWORD, float, float) {}
void C3DObject::SetVertexNormal(DWORD, const vec3*) {}
void C3DObject::SetVertexColor(DWORD, DWORD) {}
void C3DObject::SetVertexSpecular(DWORD, DWORD) {}
void C3DObject::GetVertex(DWORD, vec3*, DWORD*, vec2*, vec3*, DWORD*) {}

// The single-value getters do write zeros and return the pointer they were given, so a caller can
// use the result within the same expression, as the UV bounds methods do.
vec3* C3DObject::GetVertexPosition(vec3* pOut, DWORD)
{
    *pOut = vec3{0.0f, 0.0f, 0.0f};
    return pOut;
}

vec2* C3DObject::GetVertexUV(vec2* pOut, DWORD)
{
    *pOut = vec2{0.0f, 0.0f};
    return pOut;
}

vec2* C3DObject::GetVertexUV1(vec2* pOut, DWORD)
{
    *pOut = vec2{0.0f, 0.0f};
    return pOut;
}

vec3* C3DObject::GetVertexNormal(vec3* pOut, DWORD)
{
    *pOut = vec3{0.0f, 0.0f, 0.0f};
    return pOut;
}

DWORD C3DObject::GetVertexColor(DWORD)
{
    return 0;
}

DWORD C3DObject::GetVertexSpecular(DWORD)
{
    return 0;
}

// GetPart takes the id as its last argument, although SDrawPart lists it first. Without an index
// store nothing is written, so callers should initialise the record themselves.
void C3DObject::GetPartInfo(DWORD dwPart, SDrawPart* pOut)
{
    GetPart(dwPart, &pOut->m_iBaseVertex, &pOut->m_iVertexCount, &pOut->m_iFirstIndex, &pOut->m_iIndexCount,
            &pOut->m_iPrimitiveCount, &pOut->m_iPrimitiveType, &pOut->m_iCullMode, &pOut->m_iId);
}

void C3DObject::GetPart(DWORD dwPart, int32_t* piBaseVertex, int32_t* piVertexCount, int32_t* piFirstIndex,
                        int32_t* piIndexCount, int32_t* piPrimitiveCount, int32_t* piPrimitiveType, int32_t* piCullMode,
                        int32_t* piId)
{
    if (m_pIndex)
        m_pIndex->GetPart(dwPart, piBaseVertex, piVertexCount, piFirstIndex, piIndexCount, piPrimitiveCount,
                          piPrimitiveType, piCullMode, piId);
}

HRESULT C3DObject::Unlock(BYTE)
{
    return RESULT_OK;
}

// Applies the type to every part and returns the number of parts. The count is the same when there
// is no index store and nothing could be set.
DWORD C3DObject::SetPrimitiveType(int32_t iType)
{
    for (DWORD i = 0; i < m_dwPartCount; ++i)
        SetPartPrimitiveType(i, iType);
    return m_dwPartCount;
}

// Part settings live in the records of the index store, so objects that share a store also share
// them. A missing store or record is ignored.
void C3DObject::SetPartPrimitiveType(DWORD dwPart, int32_t iType)
{
    if (SDrawPart* pPart = m_pIndex ? m_pIndex->GetPartRecord(dwPart) : nullptr)
        pPart->m_iPrimitiveType = iType;
}

int32_t C3DObject::GetPartPrimitiveType(DWORD dwPart)
{
    const SDrawPart* pPart = m_pIndex ? m_pIndex->GetPartRecord(dwPart) : nullptr;
    // -1 means there is no such part; 0 cannot be used because it is the code for a triangle
    // strip.
    return pPart ? pPart->m_iPrimitiveType : -1;
}

DWORD C3DObject::SetCullMode(int32_t iMode)
{
    for (DWORD i = 0; i < m_dwPartCount; ++i)
        SetPartCullMode(i, iMode);
    return m_dwPartCount;
}

void C3DObject::SetPartCullMode(DWORD dwPart, int32_t iMode)
{
    if (SDrawPart* pPart = m_pIndex ? m_pIndex->GetPartRecord(dwPart) : nullptr)
        pPart->m_iCullMode = iMode;
}

int32_t C3DObject::GetPartCullMode(DWORD dwPart)
{
    const SDrawPart* pPart = m_pIndex ? m_pIndex->GetPartRecord(dwPart) : nullptr;
    // -1 again marks a missing part, since 0 is a real cull code.
    return pPart ? pPart->m_iCullMode : -1;
}

void C3DObject::ComputeFaceNormals() {}

void C3DObject::ComputeSmoothNormals() {}

void C3DObject::SetPointSize(float fRatio)
{
    m_fPointSize = (m_pSharedInfos->m_fPointSizeMax - m_pSharedInfos->m_fPointSizeMin) * fRatio;
}

// The texture loaders of the base class fail on purpose rather than pretend success. If a kind
// does not override them, LoadFromRaw reports an error for each texture name it tries to load.
HRESULT C3DObject::MakeTextureFromAddress(DWORD, DWORD, const void*, DWORD, DWORD, const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::MakeOneTextureFromAddress(DWORD, DWORD, const void*, DWORD, int32_t, DWORD, const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::LoadTextureFromPacker(DWORD, DWORD, SPackerFile*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::LoadOneTextureFromPacker(DWORD, DWORD, SPackerFile*, int32_t, DWORD)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::LoadTextureFromFile(DWORD, DWORD, const WCHAR*, DWORD)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::LoadOneTextureFromFile(DWORD, DWORD, const WCHAR*, int32_t, DWORD)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::SaveTextureToFile(const WCHAR*)
{
    return RESULT_FAILED;
}

C3DTexture* C3DObject::GetPartTexture(DWORD, DWORD)
{
    return nullptr;
}

HRESULT C3DObject::ReleaseTextures(DWORD)
{
    return RESULT_OK;
}

HRESULT C3DObject::ReleasePartTexture(DWORD, DWORD)
{
    return RESULT_OK;
}

namespace
{
// Runs a model read with a temporary loader, builds the object from it and
// frees the loader.
template <typename TRead>
HRESULT LoadModel(C3DObject* pObject, TRead read, PFGETRESSTATIC pfGetResStatic, PFGETRESPACKER pfGetResPacker,
                  const WCHAR* pszTextureFolder, const WCHAR* pszName)
{
    C3DMeshLoader* pLoader = new (std::nothrow) C3DMeshLoader(pObject->m_pSharedInfos);
    if (!pLoader)
        return RESULT_FAILED;
    // The file is read completely into the loader before the object is touched, so an unreadable
    // model leaves the object as it was.
    HRESULT hr = read(pLoader);
    if (hr >= 0)
    {
        hr = pObject->LoadFromRaw(pLoader, pfGetResStatic, pfGetResPacker, pszTextureFolder);
        if (hr >= 0 && pszName)
        {
            // The copy is made before the old name is deleted, so the argument may even be the
            // object's current name. If the copy fails, the old name stays and the load still
            // counts as successful.
            WCHAR* pszCopy = DuplicateString(pszName);
            if (pszCopy)
            {
                delete[] pObject->m_pszName;
                pObject->m_pszName = pszCopy;
            }
        }
    }
    // Runs after success and failure alike. The loader's destructor does not release the record,
    // so Free has to come before delete.
    pLoader->Free();
    delete pLoader;
    return hr;
}
} // namespace

// This loader and the five after it differ only in where the model comes from and where
// LoadFromRaw looks for textures. Here the textures come from the static resource callback in the
// shared infos.
HRESULT C3DObject::MakeFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName)
{
    return LoadModel(
        this, [&](C3DMeshLoader* p) { return p->LoadFromAddress(pData, dwSize, pszName); },
        m_pSharedInfos->pfGetResStatic, nullptr, nullptr, pszName);
}

// Model from memory, textures through the caller's packer callback, which replaces the shared one
// for this load.
HRESULT C3DObject::MakeFromAddressEx(const void* pData, DWORD dwSize, const WCHAR* pszName,
                                     PFGETRESPACKER pfGetResPacker)
{
    return LoadModel(
        this, [&](C3DMeshLoader* p) { return p->LoadFromAddress(pData, dwSize, pszName); }, nullptr, pfGetResPacker,
        nullptr, pszName);
}

// Model and textures both come from packs, using the shared packer callback. The entry name
// becomes the object name, so pPacker must not be null.
HRESULT C3DObject::LoadFromPacker(SPackerFile* pPacker)
{
    return LoadModel(
        this, [&](C3DMeshLoader* p) { return p->LoadFromPacker(pPacker); }, nullptr, m_pSharedInfos->pfGetResPacker,
        nullptr, pPacker->szEntryName);
}

// Model from a pack, textures from static resources found through the caller's callback.
HRESULT C3DObject::LoadFromPackerEx(SPackerFile* pPacker, PFGETRESSTATIC pfGetResStatic)
{
    return LoadModel(
        this, [&](C3DMeshLoader* p) { return p->LoadFromPacker(pPacker); }, pfGetResStatic, nullptr, nullptr,
        pPacker->szEntryName);
}

// Textures are looked for only in the given folder. With a null folder no source remains, so a
// model whose named textures the object wants loads its geometry but returns failure.
HRESULT C3DObject::LoadFromFile(const WCHAR* pszPath, const WCHAR* pszTextureFolder)
{
    return LoadModel(
        this, [&](C3DMeshLoader* p) { return p->LoadFromFile(pszPath); }, nullptr, nullptr, pszTextureFolder,
        GetResourceName(m_pSharedInfos, pszPath));
}

// The callbacks are used only when the folder is null, because LoadFromRaw gives the folder
// precedence.
HRESULT C3DObject::LoadFromFileEx(const WCHAR* pszPath, const WCHAR* pszTextureFolder, PFGETRESSTATIC pfGetResStatic,
                                  PFGETRESPACKER pfGetResPacker)
{
    return LoadModel(
        this, [&](C3DMeshLoader* p) { return p->LoadFromFile(pszPath); }, pfGetResStatic, pfGetResPacker,
        pszTextureFolder, GetResourceName(m_pSharedInfos, pszPath));
}

// Copies the object into a temporary loader record and lets the loader write it. The option word
// is handed on as the component flags that choose what goes into the file.
HRESULT C3DObject::SaveToFile(const WCHAR* pszPath, DWORD dwOption)
{
    if (!m_pIndex)
        return RESULT_FAILED;
    C3DMeshLoader* pLoader = new (std::nothrow) C3DMeshLoader(m_pSharedInfos);
    if (!pLoader)
        return RESULT_FAILED;
    HRESULT hr = SaveToRaw(pLoader);
    if (hr >= 0)
        hr = pLoader->SaveToFile(pszPath, dwOption);
    pLoader->Free();
    delete pLoader;
    return hr;
}

// Builds the object from a loaded record: Create for the sizes, then indices, vertices, and for
// each part its record, material and texture. A texture that fails does not stop the loop. The
// geometry is complete in that case, and only the result reports the failure.
HRESULT C3DObject::LoadFromRaw(C3DMeshLoader* pLoader, PFGETRESSTATIC pfGetResStatic, PFGETRESPACKER pfGetResPacker,
                               const WCHAR* pszTextureFolder)
{
    const SMeshData* pData = pLoader->m_pData;
    if (!pData)
        return RESULT_FAILED;
    if (Create(pData->m_dwPartCount, pData->m_dwVertexCount, pData->m_dwIndexCount) < 0)
        return RESULT_FAILED;
    Lock();
    // Values are copied as they are, still relative to the base vertex of their part. SetPart
    // below stores that base beside them.
    for (DWORD i = 0; i < pData->m_dwIndexCount; ++i)
        SetIndex(i, pData->m_pIndices[i]);
    for (DWORD i = 0; i < pData->m_dwVertexCount; ++i)
    {
        const FLOAT* p = pData->m_pPositions + 3 * static_cast<size_t>(i);
        const FLOAT* uv = pData->m_pTexCoords + 2 * static_cast<size_t>(i);
        const FLOAT* n = pData->m_pNormals + 3 * static_cast<size_t>(i);
        SetVertex(i, p[0], p[1], p[2], pData->m_pDiffuse[i], uv[0], uv[1], n[0], n[1], n[2], pData->m_pSpecular[i]);
    }

    HRESULT hrResult = RESULT_OK;
    for (DWORD p = 0; p < pData->m_dwPartCount; ++p)
    {
        const SDrawPart& part = pData->m_pParts[p];
        // The object's render flags override the cull mode of the model, tested in the order none,
        // counter-clockwise, clockwise. With none of the three set, the code from the file is
        // kept.
        int32_t iCull = part.m_iCullMode;
        if (m_dwRenderFlags & OBJECT_RENDER_CULL_NONE)
            iCull = 0;
        else if (m_dwRenderFlags & OBJECT_RENDER_CULL_CCW)
            iCull = 1;
        else if (m_dwRenderFlags & OBJECT_RENDER_CULL_CW)
            iCull = 2;
        SetPart(p, part.m_iBaseVertex, part.m_iVertexCount, part.m_iFirstIndex, part.m_iIndexCount,
                part.m_iPrimitiveCount, part.m_iPrimitiveType, iCull, part.m_iId);
        m_pMaterials[p] = pData->m_pMaterials[p];

        const char* pszNarrow = pData->m_pTextureNames + static_cast<size_t>(p) * MESH_NAME_SIZE;
        // A part without a name, or an object that draws without textures, needs no texture.
        // Skipping it is not a failure.
        if (!pszNarrow[0] || !(m_dwRenderFlags & (OBJECT_RENDER_TEXTURE0 | OBJECT_RENDER_TEXTURE1)))
            continue;
        // The name slot holds at most 259 characters and a terminator.
        WCHAR szName[MAX_PATH];
        size_t n = 0;
        // The cast through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9,
        // where a signed char would give 0xFFE9.
        for (; n < MESH_NAME_SIZE - 1 && pszNarrow[n]; ++n)
            szName[n] = static_cast<WCHAR>(static_cast<unsigned char>(pszNarrow[n]));
        szName[n] = 0;
        const DWORD dwFlags = pData->m_pTextureFlags[p];
        const DWORD dwFilter = pData->m_pFilterFlags[p];

        const WCHAR* pszFailure = nullptr;
        const WCHAR* pszArgument = szName;
        // One source is used per call, in the order folder, static resources, packer. A failed
        // folder load is not tried again with a callback.
        if (pszTextureFolder)
        {
            WCHAR* pszPath = m_pSharedInfos->m_szTempPath;
            // The folder and the name are joined without a separator, so the folder text must end
            // in one: "textures/" and "brick.dds" give "textures/brick.dds". The shared buffer
            // holds the result, and the log call below may still need it.
            FormatString(pszPath, MAX_PATH, u"%s%s", pszTextureFolder, szName);
            if (LoadOneTextureFromFile(dwFlags, dwFilter, pszPath, static_cast<int32_t>(p), 0) < 0)
            {
                pszFailure = u"# C3DObject::LoadFromRaw LoadOneTextureFromFile failed! \"%s\"\n";
                pszArgument = pszPath;
            }
        }
        else if (pfGetResStatic)
        {
            SStaticResource& res = m_pSharedInfos->m_resStatic;
            // The load runs only if the callback found the resource. The record filled here is
            // shared scratch space, overwritten for the next part.
            if (pfGetResStatic(szName, &res) < 0 || MakeOneTextureFromAddress(dwFlags, dwFilter, res.pData, res.dwSize,
                                                                              static_cast<int32_t>(p), 0, szName) < 0)
                pszFailure = u"# C3DObject::LoadFromRaw MakeOneTextureFromAddress "
                             u"failed! \"%s\"\n";
        }
        else if (pfGetResPacker)
        {
            SPackerFile& packer = m_pSharedInfos->m_packer;
            if (pfGetResPacker(szName, &packer) < 0 ||
                LoadOneTextureFromPacker(dwFlags, dwFilter, &packer, static_cast<int32_t>(p), 0) < 0)
                pszFailure = u"# C3DObject::LoadFromRaw LoadOneTextureFromPacker "
                             u"failed! \"%s\"\n";
        }
        else
        {
            // A texture is wanted but there is nowhere to get it from. This fails the result
            // without a log line.
            hrResult = RESULT_FAILED;
        }
        if (pszFailure)
        {
            WriteLog(m_pSharedInfos->m_szLogPath, 0, pszFailure, pszArgument);
            m_pSharedInfos->m_dwLastError = 11;
            hrResult = RESULT_FAILED;
        }
    }
    // Nothing returns between Lock and this call, so the lock is ended even when textures failed.
    Unlock(1);
    return hrResult;
}

// The reverse of LoadFromRaw. The loader should hold no record yet, since its Create replaces
// m_pData without freeing it. Textures are saved by name and flags, not by content.
HRESULT C3DObject::SaveToRaw(C3DMeshLoader* pLoader)
{
    if (!m_pIndex)
        return RESULT_FAILED;
    Lock();
    // This can fail for an object with no parts or one above the loader's size limit; the lock has
    // to be undone on that path too.
    if (pLoader->Create(m_dwPartCount, m_dwVertexCount, m_pIndex->m_dwIndexCount) < 0)
    {
        Unlock(0);
        return RESULT_FAILED;
    }
    SMeshData* pData = pLoader->m_pData;
    // Carries the width of the store into the record, where Write3dx saves type 1 as 16-bit and
    // everything else as 32-bit.
    pData->m_dwIndexType = static_cast<DWORD>(m_pIndex->m_iType);
    for (DWORD i = 0; i < pData->m_dwIndexCount; ++i)
        pData->m_pIndices[i] = GetIndex(i);
    for (DWORD i = 0; i < pData->m_dwVertexCount; ++i)
    {
        // Cleared for each vertex because a GetVertex that does not supply a component leaves it
        // as it was.
        vec3 position{}, normal{};
        vec2 uv{};
        GetVertex(i, &position, &pData->m_pDiffuse[i], &uv, &normal, &pData->m_pSpecular[i]);
        FLOAT* p = pData->m_pPositions + 3 * static_cast<size_t>(i);
        FLOAT* t = pData->m_pTexCoords + 2 * static_cast<size_t>(i);
        FLOAT* n = pData->m_pNormals + 3 * static_cast<size_t>(i);
        p[0] = position.x;
        p[1] = position.y;
        p[2] = position.z;
        t[0] = uv.x;
        t[1] = uv.y;
        n[0] = normal.x;
        n[1] = normal.y;
        n[2] = normal.z;
    }
    for (DWORD p = 0; p < pData->m_dwPartCount; ++p)
    {
        // The record is copied whole, so a cull mode forced by the render flags during loading
        // ends up in the saved model.
        pData->m_pParts[p] = *m_pIndex->GetPartRecord(p);
        pData->m_pMaterials[p] = m_pMaterials[p];
        // Only the first texture of a part is saved; the record has a single name slot per part. A
        // part without one keeps the empty name and zero flags from the loader's Create.
        const C3DTexture* pTexture = GetPartTexture(p, 0);
        if (!pTexture)
            continue;
        char* pszNarrow = pData->m_pTextureNames + static_cast<size_t>(p) * MESH_NAME_SIZE;
        size_t n = 0;
        // Keeps the low byte of each character, which matches the widening in LoadFromRaw. Names
        // with characters above 0xFF do not survive the round trip.
        for (const WCHAR* psz = pTexture->m_pszName; psz && *psz && n < MESH_NAME_SIZE - 1; ++psz)
            pszNarrow[n++] = static_cast<char>(*psz & 0xFF);
        pszNarrow[n] = 0;
        pData->m_pTextureFlags[p] = pTexture->m_dwFlags;
        pData->m_pFilterFlags[p] = pTexture->m_dwFilterFlags;
    }
    Unlock(1);
    return RESULT_OK;
}

HRESULT C3DObject::MakeShape(DWORD, void*)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::Merge(C3DObject**, DWORD, const WCHAR*)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::MakeNormalLines(C3DObject**, DWORD, float, DWORD)
{
    return RESULT_FAILED;
}

HRESULT C3DObject::BuildRenderState()
{
    return RESULT_FAILED;
}

HRESULT C3DObject::ApplyRenderState()
{
    return RESULT_OK;
}

namespace
{
const vec3 kBoxMinStart{FLT_MAX, FLT_MAX, FLT_MAX};
const vec3 kBoxMaxStart{FLT_MIN, FLT_MIN, FLT_MIN};

void Widen(vec3* pMin, vec3* pMax, const vec3& p)
{
    pMin->x = std::min(pMin->x, p.x);
    pMin->y = std::min(pMin->y, p.y);
    pMin->z = std::min(pMin->z, p.z);
    pMax->x = std::max(pMax->x, p.x);
    pMax->y = std::max(pMax->y, p.y);
    pMax->z = std::max(pMax->z, p.z);
}

void Widen(vec2* pMin, vec2* pMax, const vec2& p)
{
    if (p.x < pMin->x)
        pMin->x = p.x;
    if (p.y < pMin->y)
        pMin->y = p.y;
    if (p.x > pMax->x)
        pMax->x = p.x;
    if (p.y > pMax->y)
        pMax->y = p.y;
}
} // namespace

HRESULT C3DObject::GetBoundingBox(vec3* pMin, vec3* pMax, BYTE bTransformed)
{
    Lock();
    *pMin = kBoxMinStart;
    *pMax = kBoxMaxStart;
    for (DWORD i = 0; i < m_dwVertexCount; ++i)
    {
        vec3 p;
        GetVertexPosition(&p, i);
        // The first vertex sets both corners, so the starting values remain only in an object
        // without vertices. Vertices at x = -5 and x = -2 give a minimum of -5 and a maximum of
        // -2.
        if (i == 0)
            *pMin = *pMax = p;
        else
            Widen(pMin, pMax, p);
    }
    if (bTransformed)
    {
        C3DMath* pMath = m_pSharedInfos->m_pMath;
        pMath->Vec3TransformCoord(pMin, pMin, m_pMatrix);
        pMath->Vec3TransformCoord(pMax, pMax, m_pMatrix);
    }
    return Unlock(0);
}

namespace
{
// Calls visit(vertex) for every vertex the index positions of a part name
// (through its id record), skipping positions and vertex numbers outside the
// object's counts.
template <typename TVisit> void VisitPartVertices(C3DObject* pObject, DWORD dwPart, TVisit visit)
{
    C3DObjectIndex* pIndex = pObject->m_pIndex;
    if (!pIndex || dwPart >= pIndex->m_dwPartCount)
        return;
    // The part's own record only names, by id, the record whose ranges are used. The cast turns a
    // negative id into a very large number, so one comparison rejects both kinds of bad id.
    const DWORD dwId = static_cast<DWORD>(pIndex->GetPartRecord(dwPart)->m_iId);
    if (dwId >= pIndex->m_dwPartCount)
        return;
    const SDrawPart& part = *pIndex->GetPartRecord(dwId);
    // The range is clipped to the index store in 64-bit arithmetic: first -3 with count 10 visits
    // positions 0 to 6.
    const int64_t iFirst = std::max<int64_t>(part.m_iFirstIndex, 0);
    const int64_t iEnd =
        std::min<int64_t>(static_cast<int64_t>(part.m_iFirstIndex) + part.m_iIndexCount, pIndex->m_dwIndexCount);
    for (int64_t pos = iFirst; pos < iEnd; ++pos)
    {
        // A vertex that several triangles share is visited once for each index that names it. That
        // does no harm to minimum and maximum searches, but a count or a sum would come out too
        // high.
        const int64_t iVertex = static_cast<int64_t>(pObject->GetIndex(static_cast<DWORD>(pos))) + part.m_iBaseVertex;
        if (iVertex >= 0 && iVertex < pObject->m_dwVertexCount)
            visit(static_cast<DWORD>(iVertex));
    }
}
} // namespace

HRESULT C3DObject::GetPartBoundingBox(DWORD dwPart, vec3* pMin, vec3* pMax, BYTE bTransformed)
{
    Lock();
    *pMin = kBoxMinStart;
    *pMax = kBoxMaxStart;
    // The first vertex a part uses need not be vertex 0, so a flag takes the place of the i == 0
    // test in GetBoundingBox.
    bool bFirst = true;
    VisitPartVertices(this, dwPart,
                      [&](DWORD dwVertex)
                      {
                          vec3 p;
                          GetVertexPosition(&p, dwVertex);
                          if (bFirst)
                              *pMin = *pMax = p;
                          else
                              Widen(pMin, pMax, p);
                          bFirst = false;
                      });
    if (bTransformed)
    {
        C3DMath* pMath = m_pSharedInfos->m_pMath;
        pMath->Vec3TransformCoord(pMin, pMin, m_pMatrix);
        pMath->Vec3TransformCoord(pMax, pMax, m_pMatrix);
    }
    return Unlock(0);
}

HRESULT C3DObject::GetUVBounds(vec2* pMin, vec2* pMax)
{
    Lock();
    *pMin = vec2{FLT_MAX, FLT_MAX};
    *pMax = vec2{FLT_MIN, FLT_MIN};
    for (DWORD i = 0; i < m_dwVertexCount; ++i)
    {
        vec2 uv;
        Widen(pMin, pMax, *GetVertexUV(&uv, i));
    }
    return Unlock(0);
}

HRESULT C3DObject::GetPartUVBounds(DWORD dwPart, vec2* pMin, vec2* pMax)
{
    Lock();
    *pMin = vec2{FLT_MAX, FLT_MAX};
    *pMax = vec2{FLT_MIN, FLT_MIN};
    // Only vertices named by the part's indices count. Unused vertices inside its vertex range do
    // not widen the bounds.
    VisitPartVertices(this, dwPart,
                      [&](DWORD dwVertex)
                      {
                          vec2 uv;
                          Widen(pMin, pMax, *GetVertexUV(&uv, dwVertex));
                      });
    return Unlock(0);
}

HRESULT C3DObject::GetUV1Bounds(vec2* pMin, vec2* pMax)
{
    Lock();
    *pMin = vec2{FLT_MAX, FLT_MAX};
    *pMax = vec2{FLT_MIN, FLT_MIN};
    for (DWORD i = 0; i < m_dwVertexCount; ++i)
    {
        vec2 uv;
        Widen(pMin, pMax, *GetVertexUV1(&uv, i));
    }
    return Unlock(0);
}

HRESULT C3DObject::GetPartUV1Bounds(DWORD dwPart, vec2* pMin, vec2* pMax)
{
    Lock();
    *pMin = vec2{FLT_MAX, FLT_MAX};
    *pMax = vec2{FLT_MIN, FLT_MIN};
    VisitPartVertices(this, dwPart,
                      [&](DWORD dwVertex)
                      {
                          vec2 uv;
                          Widen(pMin, pMax, *GetVertexUV1(&uv, dwVertex));
                      });
    return Unlock(0);
}

// The first triangle accepted ends the search, so the result need not be the nearest one. A
// negative value means a hit. Without a hit the function returns the last value tested, or 0 if no
// triangle was tested, so callers should check for a result below zero.
float C3DObject::RayPick(const vec3* pA, const vec3* pB, SPickCache* pCache)
{
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    Lock();
    float fResult = 0.0f;
    // The direction runs from A to B, but the test starts at B. With A at z = 0 and B at z = 10, a
    // triangle at z = 4 lies at -6 along it, which is why negative results are the ones accepted.
    vec3 d{pB->x - pA->x, pB->y - pA->y, pB->z - pA->z};
    pMath->Vec3Normalize(&d, &d);

    auto corner = [&](int64_t iVertex)
    {
        vec3 p;
        GetVertexPosition(&p, static_cast<DWORD>(iVertex));
        // Vertices are moved by the object's matrix before the test, so both ray points must be
        // given in that transformed space.
        pMath->Vec3TransformCoord(&p, &p, m_pMatrix);
        return p;
    };
    auto inRange = [&](int64_t iVertex) { return iVertex >= 0 && iVertex < m_dwVertexCount; };
    auto test = [&](int64_t v0, int64_t v1, int64_t v2)
    {
        const vec3 p0 = corner(v0), p1 = corner(v1), p2 = corner(v2);
        return pMath->RayTriangleIntersect(pB, &d, &p0, &p1, &p2, nullptr, nullptr);
    };

    // The triangle hit last time is tried first, and a new hit skips the scan. -1 in the first
    // slot marks an empty cache. The range checks cover a cache filled before the object was
    // rebuilt with fewer vertices.
    if (pCache && pCache->m_iVertex[0] != -1)
    {
        const int32_t* v = pCache->m_iVertex;
        if (inRange(v[0]) && inRange(v[1]) && inRange(v[2]))
        {
            fResult = test(v[0], v[1], v[2]);
            if (fResult < 0.0f)
            {
                Unlock(0);
                return fResult;
            }
        }
        // The cached triangle no longer hits, so the cache is emptied before the scan and stays
        // empty if nothing is found.
        pCache->m_iVertex[0] = -1;
    }

    C3DObjectIndex* pIndex = m_pIndex;
    for (DWORD i = 0; pIndex && i < pIndex->m_dwPartCount; ++i)
    {
        const DWORD dwId = static_cast<DWORD>(pIndex->GetPartRecord(i)->m_iId);
        if (dwId >= pIndex->m_dwPartCount)
            continue;
        const SDrawPart& part = *pIndex->GetPartRecord(dwId);
        // Type 1 is the triangle list. Strips, fans, lines and points are never picked.
        if (part.m_iPrimitiveType != 1)
            continue;
        // The end is clipped to the store. With first 0 and count 8, positions 0 to 2 and 3 to 5
        // are tested and the last two are left out.
        const int64_t iEnd =
            std::min<int64_t>(static_cast<int64_t>(part.m_iFirstIndex) + part.m_iIndexCount, pIndex->m_dwIndexCount);
        // Only whole triangles inside the index store are tested.
        for (int64_t pos = std::max<int64_t>(part.m_iFirstIndex, 0); pos + 2 < iEnd; pos += 3)
        {
            int64_t v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = static_cast<int64_t>(GetIndex(static_cast<DWORD>(pos + k))) + part.m_iBaseVertex;
            if (!inRange(v[0]) || !inRange(v[1]) || !inRange(v[2]))
                continue;
            fResult = test(v[0], v[1], v[2]);
            if (fResult < 0.0f)
            {
                // The three vertex numbers already include the base vertex, so the next call can
                // test them without knowing the part.
                if (pCache)
                    for (int k = 0; k < 3; ++k)
                        pCache->m_iVertex[k] = static_cast<int32_t>(v[k]);
                Unlock(0);
                return fResult;
            }
        }
    }
    Unlock(0);
    return fResult;
}

// The base holds no device objects of its own, so there is nothing to rebuild or drop when the
// device changes.
HRESULT C3DObject::RestoreDeviceObjects()
{
    return RESULT_OK;
}

HRESULT C3DObject::InvalidateDeviceObjects()
{
    return RESULT_OK;
}

void C3DObject::FillIndices()
{
    if (m_pIndex)
        m_pIndex->FillIdentity();
}

void C3DObject::FillIndexRange(DWORD dwFirst, DWORD dwCount)
{
    if (m_pIndex)
        m_pIndex->FillRange(dwFirst, dwCount);
}

void C3DObject::SetPart(DWORD dwPart, int32_t iBaseVertex, int32_t iVertexCount, int32_t iFirstIndex,
                        int32_t iIndexCount, int32_t iPrimitiveCount, int32_t iPrimitiveType, int32_t iCullMode,
                        int32_t iId)
{
    // Needs an index store, so Create or an assigned m_pIndex has to come first. LoadFromRaw calls
    // this only after Create has succeeded.
    m_pIndex->SetPart(dwPart, iBaseVertex, iVertexCount, iFirstIndex, iIndexCount, iPrimitiveCount, iPrimitiveType,
                      iCullMode, iId);
}

// Keeps one record per texture with a count of the references taken. Taking the same texture twice
// gives a count of 2, and DestroyTexture is later called twice for it.
void C3DObject::TakeTextureReference(C3DTexture* pTexture)
{
    for (STakenTexture& taken : m_vTakenTextures)
        if (taken.m_pTexture == pTexture)
        {
            ++taken.m_dwReferences;
            return;
        }
    m_vTakenTextures.push_back(STakenTexture{pTexture, 1});
}

// Only fills the slot. It neither counts a reference, which is the job of TakeTextureReference,
// nor gives back what the slot held before. A null texture is never marked as taken.
void C3DObject::StoreTextureEntry(DWORD dwEntry, C3DTexture* pTexture, bool bTaken)
{
    m_ppTextures[dwEntry] = pTexture;
    m_pbTextureTaken[dwEntry] = bTaken && pTexture ? 1 : 0;
}

// Empties a slot and gives back the object's references when that was the last taken entry showing
// the texture. If entries 0 and 2 show it, clearing 0 keeps the references and clearing 2 releases
// all of them.
void C3DObject::ClearTextureEntry(DWORD dwEntry)
{
    C3DTexture* pTexture = m_ppTextures[dwEntry];
    const bool bTaken = m_pbTextureTaken[dwEntry] != 0;
    // The slot is emptied before the search below, which would otherwise find this same entry and
    // never release the texture.
    m_ppTextures[dwEntry] = nullptr;
    m_pbTextureTaken[dwEntry] = 0;
    if (!bTaken || !pTexture)
        return;
    const DWORD dwEntries = 2 * m_dwPartCount;
    for (DWORD i = 0; i < dwEntries; ++i)
        if (m_pbTextureTaken[i] && m_ppTextures[i] == pTexture)
            return; // another entry still shows it
    for (size_t i = 0; i < m_vTakenTextures.size(); ++i)
        if (m_vTakenTextures[i].m_pTexture == pTexture)
        {
            // The count is copied because erase removes the element that holds it. The record is
            // gone before the engine is called, so the same references cannot be given back twice.
            const DWORD dwReferences = m_vTakenTextures[i].m_dwReferences;
            m_vTakenTextures.erase(m_vTakenTextures.begin() + static_cast<ptrdiff_t>(i));
            C3DEngine* pEngine = m_p3DEngine;
            for (DWORD k = 0; k < dwReferences; ++k)
                pEngine->DestroyTexture(pTexture);
            return;
        }
}

// Gives back every recorded reference, including those for textures no longer in the table after a
// second Create. The pointers in m_ppTextures are left as they are, so the caller has to drop that
// table, as Release does.
void C3DObject::GiveBackTakenTextures()
{
    if (m_pbTextureTaken)
        std::memset(m_pbTextureTaken, 0, 2 * static_cast<size_t>(m_dwPartCount));
    std::vector<STakenTexture> vTaken;
    // The swap empties the member list before the first DestroyTexture call, so a repeated call
    // finds nothing left to give back.
    vTaken.swap(m_vTakenTextures);
    if (vTaken.empty())
        return;
    C3DEngine* pEngine = m_p3DEngine;
    for (const STakenTexture& taken : vTaken)
        for (DWORD k = 0; k < taken.m_dwReferences; ++k)
            pEngine->DestroyTexture(taken.m_pTexture);
}
