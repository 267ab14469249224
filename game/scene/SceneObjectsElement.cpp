// CSceneObjectsElement: the element definition, the two meshes, the ray pick of one object, the object fades and
// the objects' state and progress records.
#include "game/scene/SceneObjectsElement.h"

#include <cstdint>
#include <memory>
#include <new>

#include "engine/core/3DMath.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/StringsManager.h"
#include "game/GameData.h"
#include "game/levels/ObjectKinds.h"

namespace
{
// Null without shared infos or a world; Init then fails, and DestroyMeshes only clears its
// pointers.
C3DEngine* EngineOf(SSharedInfos* p)
{
    return p && p->m_pWorld ? p->m_pWorld->m_p3DEngine : nullptr;
}

bool ReadVec3(CStream* pStream, vec3* pOut)
{
    return ReadF32(pStream, &pOut->x) && ReadF32(pStream, &pOut->y) && ReadF32(pStream, &pOut->z);
}

bool WriteVec3(CStream* pStream, const vec3& v)
{
    return WriteF32(pStream, v.x) && WriteF32(pStream, v.y) && WriteF32(pStream, v.z);
}
} // namespace

// Takes the background size from the game data as a start value, which ReadDefinition later
// replaces. The object table, the draw order and the flag snapshot share the one length
// m_dwObjectCount; the snapshot may be absent while the other two are there.
CSceneObjectsElement::CSceneObjectsElement(SSharedInfos* pSharedInfos, WORD wIndex)
    : CSceneElement(pSharedInfos, wIndex)
{
    m_dwType = ELEMENT_TYPE_OBJECTS;
    if (const SGameData* pData = GetGameData())
    {
        m_fBackgroundWidth = pData->m_fBackgroundTextureWidth;
        m_fBackgroundHeight = pData->m_fBackgroundTextureHeight;
    }
}

// Frees the tables only. The meshes belong to the engine and are handed back by Release.
CSceneObjectsElement::~CSceneObjectsElement()
{
    FreeObjectTables();
}

// Creates only the meshes that are not there yet, so a repeated call keeps the existing ones. If
// one creation fails, the other mesh stays until Release.
HRESULT CSceneObjectsElement::Init()
{
    C3DEngine* pEngine = EngineOf(m_pSharedInfos);
    if (!pEngine)
        return RESULT_FAILED;
    if (!m_pSceneMesh)
        m_pSceneMesh = pEngine->CreateObject(SCENE_MESH_CREATE_FLAGS, SCENE_MESH_RENDER_FLAGS);
    if (!m_pCollisionMesh)
        m_pCollisionMesh = pEngine->CreateObject(COLLISION_MESH_CREATE_FLAGS, COLLISION_MESH_RENDER_FLAGS);
    return m_pSceneMesh && m_pCollisionMesh ? RESULT_OK : RESULT_FAILED;
}

HRESULT CSceneObjectsElement::Release()
{
    DestroyMeshes();
    FreeObjectTables();
    return RESULT_OK;
}

void CSceneObjectsElement::DestroyMeshes()
{
    C3DEngine* pEngine = EngineOf(m_pSharedInfos);
    if (pEngine && m_pSceneMesh)
        pEngine->DestroyObject(m_pSceneMesh);
    if (pEngine && m_pCollisionMesh)
        pEngine->DestroyObject(m_pCollisionMesh);
    m_pSceneMesh = nullptr;
    m_pCollisionMesh = nullptr;
}

// Leaves null pointers and a zero count, so it can run again, as it does when the destructor
// follows Release.
void CSceneObjectsElement::FreeObjectTables()
{
    delete[] m_pObjects;
    delete[] m_pwObjectOrder;
    delete[] m_pdwFlagSnapshot;
    m_pObjects = nullptr;
    m_pwObjectOrder = nullptr;
    m_pdwFlagSnapshot = nullptr;
    m_dwObjectCount = 0;
}

// Saves the alpha beside the flags, so that an object caught in mid-fade goes on from the same
// point after loading. Three objects take 4 + 3 * 8 = 28 bytes.
HRESULT CSceneObjectsElement::WriteState(CStream* pStream)
{
    if (!WriteU32(pStream, m_dwObjectCount))
        return RESULT_FAILED;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
        if (!WriteU32(pStream, m_pObjects[i].dwFlags) || !WriteF32(pStream, m_pObjects[i].fAlpha))
            return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CSceneObjectsElement::WriteProgress(CStream* pStream)
{
    // An absent snapshot is written as count 0, which ReadProgress turns back into no snapshot.
    const DWORD n = m_pdwFlagSnapshot ? m_dwObjectCount : 0;
    if (!WriteU32(pStream, n) || (n && !WriteU32s(pStream, m_pdwFlagSnapshot, n)))
        return RESULT_FAILED;
    return RESULT_OK;
}

// Needs the definition to be read first, because the saved count must equal m_dwObjectCount. The
// values go into temporary arrays, so a record that is cut short changes no object.
HRESULT CSceneObjectsElement::ReadState(CStream* pStream, DWORD)
{
    DWORD n = 0;
    if (!ReadU32(pStream, &n))
        return FailRead("object state count");
    if (n != m_dwObjectCount)
        return FailRead("object state count %u", unsigned(n));
    if (n == 0)
        return RESULT_OK;
    std::unique_ptr<DWORD[]> flags(new (std::nothrow) DWORD[n]);
    std::unique_ptr<FLOAT[]> alphas(new (std::nothrow) FLOAT[n]);
    if (!flags || !alphas)
        return FailRead("object state count %u", unsigned(n));
    for (DWORD i = 0; i < n; ++i)
        if (!ReadU32(pStream, &flags[i]) || !ReadF32(pStream, &alphas[i]))
            return FailRead("object %u state", unsigned(i));
    for (DWORD i = 0; i < n; ++i)
    {
        m_pObjects[i].dwFlags = flags[i];
        m_pObjects[i].fAlpha = alphas[i];
    }
    return RESULT_OK;
}

HRESULT CSceneObjectsElement::ReadProgress(CStream* pStream, DWORD)
{
    // The old snapshot goes before anything is read, so a failed read cannot leave it in force.
    delete[] m_pdwFlagSnapshot;
    m_pdwFlagSnapshot = nullptr;
    const WCHAR* pszLog = m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr;
    DWORD n = 0;
    if (!ReadU32(pStream, &n))
    {
        WriteLog(pszLog, 1,
                 u"# CSceneElement::ReadProgress: element %d (type 0x%04X): the saved record is cut before it\n",
                 int(m_wIndex), unsigned(m_dwType));
        return RESULT_FAILED;
    }
    // A snapshot covers every object or is absent.
    if (n != 0 && n != m_dwObjectCount)
        return FailRead("snapshot count %u", unsigned(n));
    if (n == 0)
        return RESULT_OK;
    std::unique_ptr<DWORD[]> snapshot(new (std::nothrow) DWORD[n]);
    if (!snapshot)
        return FailRead("snapshot count %u", unsigned(n));
    for (DWORD i = 0; i < n; ++i)
    {
        // With 5 objects and a stream that ends after 3 entries, entries 0 to 2 come from the
        // record, and 3 and 4 copy the objects' present flags. RestoreFoundObjects passes over an
        // object whose flags equal its entry. The result is still RESULT_FAILED, though a snapshot
        // is now set.
        if (ReadU32(pStream, &snapshot[i]))
            continue;
        // A record cut short keeps the entries it holds (a tooltip's goes on with them); the objects after the
        // cut count as they stand now, so that a restart puts none of them back.
        for (DWORD j = i; j < n; ++j)
            snapshot[j] = m_pObjects[j].dwFlags;
        m_pdwFlagSnapshot = snapshot.release();
        WriteLog(pszLog, 1,
                 u"# CSceneElement::ReadProgress: element %d (type 0x%04X): the saved record is cut after %u of its "
                 u"%u snapshot entries\n",
                 int(m_wIndex), unsigned(m_dwType), unsigned(i), unsigned(n));
        return RESULT_FAILED;
    }
    m_pdwFlagSnapshot = snapshot.release();
    return RESULT_OK;
}

// Parses into local arrays and replaces the element's tables only when the whole definition has
// been accepted. A failure on the way leaves the old objects as they were and the failed field in
// m_szReadError.
HRESULT CSceneObjectsElement::ReadDefinition(CStream* pStream)
{
    m_szReadError[0] = 0;
    FLOAT fWidth = 0.0f, fHeight = 0.0f;
    DWORD dwReserved = 0, n = 0;
    if (!ReadF32(pStream, &fWidth))
        return FailRead("background width");
    if (!ReadF32(pStream, &fHeight))
        return FailRead("background height");
    if (!ReadU32(pStream, &dwReserved))
        return FailRead("reserved value");
    if (!ReadU32(pStream, &n))
        return FailRead("object count");
    // The order holds 16-bit object indices, so no element has more objects than they can name.
    if (n > 0x10000 || StreamHasFewer(pStream, uint64_t(n) * (OBJECT_RECORD_BYTES + OBJECT_ORDER_BYTES)))
        return FailRead("object count %u", unsigned(n));
    std::unique_ptr<SSceneObject[]> objects(n ? new (std::nothrow) SSceneObject[n]() : nullptr);
    std::unique_ptr<WORD[]> order(n ? new (std::nothrow) WORD[n]() : nullptr);
    if (n && (!objects || !order))
        return FailRead("object count %u", unsigned(n));
    for (DWORD i = 0; i < n; ++i)
    {
        SSceneObject& o = objects[i];
        if (!ReadU8(pStream, &o.byTag) || !ReadU32(pStream, &o.dwKind))
            return FailRead("object %u kind", unsigned(i));
        if (o.dwKind >= OBJECT_KIND_COUNT)
            return FailRead("object %u kind %u", unsigned(i), unsigned(o.dwKind));
        // The order of these reads is the file format and must match WriteElementDefinition. With
        // the tag and kind above, a record is 5 + 8 + 24 + 4 + 2 + 8 + 2 = 53 bytes.
        if (!ReadU32(pStream, &o.dwFlags) || !ReadU32(pStream, &o.dwKey) || !ReadVec3(pStream, &o.vCentre) ||
            !ReadVec3(pStream, &o.vSparkle) || !ReadF32(pStream, &o.fHintValue) || !ReadU16(pStream, &o.wTooltipLink) ||
            !ReadF32(pStream, &o.fParallaxX) || !ReadF32(pStream, &o.fParallaxY) || !ReadU8(pStream, &o.byTag2) ||
            !ReadU8(pStream, &o.byMaskIndex))
            return FailRead("object %u record", unsigned(i));
    }
    for (DWORD i = 0; i < n; ++i)
    {
        if (!ReadU16(pStream, &order[i]))
            return FailRead("object order %u", unsigned(i));
        // Each entry must name an existing object. An index that occurs twice is accepted.
        if (order[i] >= n)
            return FailRead("object order %u index %u", unsigned(i), unsigned(order[i]));
    }
    // Also drops the flag snapshot, whose entries belong to the old objects.
    FreeObjectTables();
    m_fBackgroundWidth = fWidth;
    m_fBackgroundHeight = fHeight;
    m_dwReserved = dwReserved;
    m_pObjects = objects.release();
    m_pwObjectOrder = order.release();
    m_dwObjectCount = n;
    if (SGameData* pData = GetGameData())
        pData->m_dwTotalObjects += n;
    return RESULT_OK;
}

void CSceneObjectsElement::PlayStageSounds() {}

HRESULT CSceneObjectsElement::EnterStage(DWORD)
{
    return RESULT_OK;
}

void CSceneObjectsElement::ResetStage() {}

// Records the flags that RestoreFoundObjects compares against and WriteProgress saves. With no
// objects, or when the allocation fails, there is no snapshot and nothing can be restored.
void CSceneObjectsElement::SnapshotObjectFlags()
{
    delete[] m_pdwFlagSnapshot;
    m_pdwFlagSnapshot = nullptr;
    if (!m_dwObjectCount)
        return;
    m_pdwFlagSnapshot = new (std::nothrow) DWORD[m_dwObjectCount];
    if (m_pdwFlagSnapshot)
        for (DWORD i = 0; i < m_dwObjectCount; ++i)
            m_pdwFlagSnapshot[i] = m_pObjects[i].dwFlags;
}

// Puts back the done objects of kind dwKind, and ghosts along with them, if their flags have
// changed since the snapshot. They become clickable again and start to fade. iExcept spares one
// object; -1 spares none. True means that at least one came back.
bool CSceneObjectsElement::RestoreFoundObjects(DWORD dwKind, INT iExcept)
{
    if (!m_pdwFlagSnapshot || !m_dwObjectCount)
        return false;
    bool bRestored = false;
    for (DWORD i = 0; i < m_dwObjectCount; ++i)
    {
        SSceneObject& o = m_pObjects[i];
        if (INT(i) == iExcept || o.dwFlags == m_pdwFlagSnapshot[i])
            continue;
        // Must come before ToggleObjectFade, which picks its direction from OBJECT_VISIBLE. An
        // object fading out at alpha 0.4 still has that flag; settling clears it, so the toggle
        // fades the object in instead of out again.
        SettleObjectFade(&o);
        if ((o.dwFlags & OBJECT_DONE) && (o.dwKind == dwKind || o.dwKind == OBJECT_KIND_GHOST))
        {
            o.dwFlags = (o.dwFlags | OBJECT_CLICKABLE) & ~OBJECT_DONE;
            ToggleObjectFade(&o);
            bRestored = true;
        }
    }
    return bRestored;
}

bool CSceneObjectsElement::StartsAtFarEdge()
{
    return false;
}

bool CSceneObjectsElement::PinsViewFarX()
{
    return false;
}

bool CSceneObjectsElement::PinsViewFarY()
{
    return false;
}

// Shoots a ray straight along -z from the pointer and tests it against the triangles of the
// collision-mesh part with the object's own index. The first hit in index order ends the search,
// whether or not it is the nearest. The texture coordinates are written only on a hit and only
// when both pointers are given.
HRESULT CSceneObjectsElement::RayPickObject(DWORD dwObject, FLOAT fX, FLOAT fY, FLOAT* pfU, FLOAT* pfV)
{
    C3DObject* pMesh = m_pCollisionMesh;
    C3DMath* pMath = m_pSharedInfos->m_pMath;
    if (dwObject >= m_dwObjectCount || !pMesh || !pMesh->m_pIndex || !pMath ||
        dwObject >= pMesh->m_pIndex->m_dwPartCount)
        return RESULT_FAILED;
    const SSceneObject& o = m_pObjects[dwObject];
    const SGameData* pData = GetGameData();
    vec3 vOffset = {0.0f, 0.0f, 0.0f};
    if (pData)
        vOffset = {pData->m_vLook.x * o.fParallaxX, pData->m_vLook.y * o.fParallaxY, 0.0f};
    const float* pMatrix = pMesh->GetMatrix();
    // Tooltip elements keep the collision mesh's own matrix. The others use the screen matrix for
    // overlay objects and the scene matrix for the rest.
    if (!(m_dwType & ELEMENT_FAMILY_TOOLTIP) && pData)
    {
        pMatrix = (o.dwFlags & OBJECT_OVERLAY) ? pData->m_matScreen : pData->m_matScene;
        // The look offset is in scene units: carry it through the scene matrix as a direction.
        const vec3 vZero = {0.0f, 0.0f, 0.0f};
        vec3 vMoved, vOrigin;
        // Transforming the zero point too and subtracting it cancels the matrix's translation.
        // With a scale of 2 and a shift of 100, an offset of 5 gives 110 - 100 = 10.
        pMath->Vec3TransformCoord(&vMoved, &vOffset, pData->m_matScene);
        pMath->Vec3TransformCoord(&vOrigin, &vZero, pData->m_matScene);
        vOffset = {vMoved.x - vOrigin.x, vMoved.y - vOrigin.y, vMoved.z - vOrigin.z};
    }
    // Moving the ray back by the offset has the same effect as moving every corner of the object
    // forward by it.
    const vec3 vRayStart = {fX - vOffset.x, fY - vOffset.y, 1.0f};
    const vec3 vRayDirection = {0.0f, 0.0f, -1.0f};

    // From here to Unlock nothing returns, so the mesh cannot stay locked; the outcome is carried
    // in hr.
    if (pMesh->Lock() < 0)
        return RESULT_FAILED;
    const SDrawPart* pPart = pMesh->m_pIndex->GetPartRecord(dwObject);
    HRESULT hr = RESULT_FAILED;
    if (pPart && pPart->m_iFirstIndex >= 0 && pPart->m_iIndexCount > 0 && pPart->m_iBaseVertex >= 0)
    {
        const uint64_t nFirst = uint64_t(pPart->m_iFirstIndex);
        const uint64_t nEnd = nFirst + uint64_t(pPart->m_iIndexCount);
        const uint64_t nIndexCount = pMesh->m_pIndex->m_dwIndexCount;
        // Stops at the end of the part or of the index buffer, whichever comes first, and ignores
        // an incomplete last triangle: 7 indices give 2 triangles. The 64-bit sums cannot wrap.
        for (uint64_t k = nFirst; k + 3 <= nEnd && k + 3 <= nIndexCount; k += 3)
        {
            DWORD adwVertex[3];
            bool bInside = true;
            for (int c = 0; c < 3; ++c)
            {
                const uint64_t v = uint64_t(pMesh->GetIndex(DWORD(k + c))) + uint64_t(pPart->m_iBaseVertex);
                bInside = bInside && v < pMesh->m_dwVertexCount;
                adwVertex[c] = DWORD(v);
            }
            // One corner outside the vertex buffer drops this triangle only; the search goes on
            // with the next.
            if (!bInside)
                continue;
            vec3 avCorner[3];
            for (int c = 0; c < 3; ++c)
            {
                vec3 vLocal;
                pMesh->GetVertexPosition(&vLocal, adwVertex[c]);
                pMath->Vec3TransformCoord(&avCorner[c], &vLocal, pMatrix);
            }
            float fA = 0.0f, fB = 0.0f;
            if (pMath->RayTriangleIntersect(&vRayStart, &vRayDirection, &avCorner[0], &avCorner[1], &avCorner[2], &fA,
                                            &fB) == 0.0f)
                continue;
            if (pfU && pfV)
            {
                // fA weighs corner 1, fB corner 2, and corner 0 gets the rest. With fA = 0.25 and
                // fB = 0.5, u is 0.25 * u0 + 0.25 * u1 + 0.5 * u2.
                vec2 uv[3];
                for (int c = 0; c < 3; ++c)
                    pMesh->GetVertexUV(&uv[c], adwVertex[c]);
                *pfU = uv[0].x + (uv[2].x - uv[0].x) * fB + (uv[1].x - uv[0].x) * fA;
                *pfV = uv[0].y + (uv[2].y - uv[0].y) * fB + (uv[1].y - uv[0].y) * fA;
            }
            hr = RESULT_OK;
            break;
        }
    }
    pMesh->Unlock(0);
    return hr;
}

// Puts the language code in front of the first dot: with the code "fr", "door.png" becomes
// "door.fr.png" and "door.a.png" becomes "door.fr.a.png". A name without a dot fails, as does a
// language outside the table.
HRESULT CSceneObjectsElement::MakeLocalizedName(const WCHAR* pszName, INT iLanguage, WCHAR* pszOut)
{
    if (!pszName || !pszOut || iLanguage < 0 || iLanguage >= STRINGS_LANGUAGE_COUNT)
        return RESULT_FAILED;
    const WCHAR* pszDot = pszName;
    while (*pszDot && *pszDot != u'.')
        ++pszDot;
    if (!*pszDot)
        return RESULT_FAILED;
    WCHAR szStem[MAX_PATH];
    const size_t nStem = size_t(pszDot - pszName);
    // A stem of MAX_PATH characters would leave no room for the terminator set below.
    if (nStem >= MAX_PATH)
        return RESULT_FAILED;
    for (size_t i = 0; i < nStem; ++i)
        szStem[i] = pszName[i];
    szStem[nStem] = 0;
    // A name that does not fit its slot with the code added stays as it is.
    return FormatString(pszOut, MAX_PATH, u"%s.%s%s", szStem, g_aStringsLanguages[iLanguage].pszCode, pszDot) < 0
               ? RESULT_FAILED
               : RESULT_OK;
}

// Moves a running fade one step and returns true if it moved, the final step included. Stepping
// out from 0.3 by 0.2 gives 0.1, then stops at 0, where the object becomes invisible.
// OBJECT_VISIBLE changes only at the end of a fade, so an object fading out still has it and one
// fading in does not have it yet.
bool CSceneObjectsElement::StepObjectFade(SSceneObject* pObject, FLOAT fStep)
{
    SSceneObject& o = *pObject;
    if ((o.dwFlags & OBJECT_FADING_OUT) && o.fAlpha > 0.0f)
    {
        o.fAlpha -= fStep;
        // A fade that lands exactly on its end has ended too: it would not be stepped again.
        if (o.fAlpha <= 0.0f)
        {
            o.fAlpha = 0.0f;
            o.dwFlags &= ~(OBJECT_VISIBLE | OBJECT_FADING_IN | OBJECT_FADING_OUT);
        }
        return true;
    }
    if ((o.dwFlags & OBJECT_FADING_IN) && o.fAlpha < 1.0f)
    {
        o.fAlpha += fStep;
        if (o.fAlpha >= 1.0f)
        {
            o.fAlpha = 1.0f;
            o.dwFlags = (o.dwFlags | OBJECT_VISIBLE) & ~(OBJECT_FADING_IN | OBJECT_FADING_OUT);
        }
        return true;
    }
    return false;
}

// Ends a fade at once by giving OBJECT_VISIBLE the value the fade was heading for. fAlpha stays
// where it was, which does not show, because DrawObjectPart draws an object that is not fading at
// full alpha.
void CSceneObjectsElement::SettleObjectFade(SSceneObject* pObject)
{
    SSceneObject& o = *pObject;
    if ((o.dwFlags & OBJECT_FADING_IN) && o.fAlpha < 1.0f)
        o.dwFlags |= OBJECT_VISIBLE;
    else if ((o.dwFlags & OBJECT_FADING_OUT) && o.fAlpha > 0.0f)
        o.dwFlags &= ~OBJECT_VISIBLE;
    o.dwFlags &= ~(OBJECT_FADING_IN | OBJECT_FADING_OUT);
}

// Starts a fade away from the present visibility. Setting fAlpha to the starting end, 1 for out
// and 0 for in, is what makes StepObjectFade take it up, and clearing the opposite flag leaves one
// direction. OBJECT_VISIBLE itself is left for the last step to change.
void CSceneObjectsElement::ToggleObjectFade(SSceneObject* pObject)
{
    SSceneObject& o = *pObject;
    if (o.dwFlags & OBJECT_VISIBLE)
    {
        o.dwFlags = (o.dwFlags | OBJECT_FADING_OUT) & ~OBJECT_FADING_IN;
        o.fAlpha = 1.0f;
    }
    else
    {
        o.dwFlags = (o.dwFlags | OBJECT_FADING_IN) & ~OBJECT_FADING_OUT;
        o.fAlpha = 0.0f;
    }
}

void CSceneObjectsElement::DrawObjectPart(C3DObject* pMesh, DWORD dwPart, const SSceneObject* pObject)
{
    const SSceneObject& o = *pObject;
    // An object fading in is drawn although OBJECT_VISIBLE is not set yet.
    const bool bFading =
        ((o.dwFlags & OBJECT_FADING_OUT) && o.fAlpha > 0.0f) || ((o.dwFlags & OBJECT_FADING_IN) && o.fAlpha < 1.0f);
    if (!pMesh || (!bFading && !(o.dwFlags & OBJECT_VISIBLE)))
        return;
    DWORD dwAlpha = 255;
    if (bFading)
    {
        // ReadState accepts any saved alpha, so it is clamped before it is packed into a byte.
        // Unclamped, 1.5 would give 382, or 0x17E, and the shift would cut that to 0x7E. An alpha
        // of 0.5 gives 127 and the colour 0x7FFFFFFF.
        const FLOAT f = o.fAlpha < 0.0f ? 0.0f : (o.fAlpha > 1.0f ? 1.0f : o.fAlpha);
        dwAlpha = DWORD(f * 255.0f);
    }
    pMesh->SetColor((dwAlpha << 24) | 0x00FFFFFFu);
    pMesh->DrawPart(dwPart);
}

// Writes the layout ReadDefinition reads. An order whose length differs from the object count is
// refused before anything is written, but the indices in it are not checked here; ReadDefinition
// refuses those that name no object.
bool WriteElementDefinition(CStream* pStream, const SElementDefinition& definition)
{
    const DWORD n = DWORD(definition.objects.size());
    if (!definition.order.empty() && definition.order.size() != n)
        return false;
    if (!WriteF32(pStream, definition.fBackgroundWidth) || !WriteF32(pStream, definition.fBackgroundHeight) ||
        !WriteU32(pStream, definition.dwReserved) || !WriteU32(pStream, n))
        return false;
    for (const SSceneObject& o : definition.objects)
        if (!WriteU8(pStream, o.byTag) || !WriteU32(pStream, o.dwKind) || !WriteU32(pStream, o.dwFlags) ||
            !WriteU32(pStream, o.dwKey) || !WriteVec3(pStream, o.vCentre) || !WriteVec3(pStream, o.vSparkle) ||
            !WriteF32(pStream, o.fHintValue) || !WriteU16(pStream, o.wTooltipLink) ||
            !WriteF32(pStream, o.fParallaxX) || !WriteF32(pStream, o.fParallaxY) || !WriteU8(pStream, o.byTag2) ||
            !WriteU8(pStream, o.byMaskIndex))
            return false;
    // An empty order stands for the objects' own sequence: three objects get 0, 1, 2.
    for (DWORD i = 0; i < n; ++i)
        if (!WriteU16(pStream, definition.order.empty() ? WORD(i) : definition.order[i]))
            return false;
    return true;
}
