// CSceneElement: the root of the scene elements, mesh loading with localized texture names, and the sounds and
// read failures every element shares.
#include "game/scene/SceneElement.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio/AudioSound.h"
#include "engine/core/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"
#include "engine/render/3DMeshLoader.h"
#include "engine/render/3DObject.h"
#include "engine/render/MeshData.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/scene/SceneObjectsElement.h"

// Supplies the neutral behaviour that scene elements fall back on when they override nothing:
// loading and saving succeed without doing anything, pointer input is refused, and the yes/no
// questions answer false. For meshes, control runs from LoadElementMesh, which builds the pack
// name, to Load3DObject, which reads the mesh data, lets GetLocalizedFileName swap texture names
// and only then builds the mesh. The shared m_packer is overwritten by each lookup on that path,
// so the order of the steps matters. Read failures go through FailRead, which leaves the failed
// field in m_szReadError. The free functions at the end keep a queue as a malloc'd array plus a
// count, both held by the caller.
CSceneElement::CSceneElement(SSharedInfos* pSharedInfos, WORD wIndex) : m_pSharedInfos(pSharedInfos), m_wIndex(wIndex)
{
}

CSceneElement::~CSceneElement() = default;

HRESULT CSceneElement::Init()
{
    return RESULT_OK;
}

HRESULT CSceneElement::Release()
{
    return RESULT_OK;
}

INT CSceneElement::Update()
{
    return 0;
}

void CSceneElement::Render() {}

// The base takes no pointer input, so the four pointer handlers answer RESULT_FAILED, while the
// load and save defaults succeed by doing nothing.
HRESULT CSceneElement::OnPointerDown(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::OnPointerDrag(FLOAT, FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::OnPointerUp(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::OnClick(FLOAT, FLOAT)
{
    return RESULT_FAILED;
}

HRESULT CSceneElement::LoadFiles()
{
    // An override that does not call this one has to set the flag itself, as
    // CSceneLabels::LoadFiles does.
    m_bLoaded = 1;
    return RESULT_OK;
}

HRESULT CSceneElement::UnloadFiles()
{
    m_bLoaded = 0;
    return RESULT_OK;
}

// Needs m_pSharedInfos to be set. The texture names are swapped after LoadFromPacker, because the
// swap reuses the same m_packer, and before LoadFromRaw, which builds the mesh from the loader's
// data.
HRESULT CSceneElement::Load3DObject(C3DObject* pMesh, const WCHAR* pszPackName)
{
    SSharedInfos* p = m_pSharedInfos;
    if (!pMesh || !pszPackName || !p->pfGetResPacker)
        return RESULT_FAILED;
    C3DMeshLoader loader(p);
    HRESULT hr = p->pfGetResPacker(pszPackName, &p->m_packer);
    if (hr >= 0)
        hr = loader.LoadFromPacker(&p->m_packer);
    if (hr >= 0)
    {
        // Only a textured mesh looks for the current language's pictures.
        if (pMesh->m_dwRenderFlags & OBJECT_RENDER_TEXTURE0)
            GetLocalizedFileName(loader.m_pData);
        hr = pMesh->LoadFromRaw(&loader, nullptr, p->pfGetResPacker, nullptr);
    }
    // Reached on success and failure alike: once the loader exists, errors travel in hr instead of
    // returning early.
    loader.Free();
    return hr < 0 ? RESULT_FAILED : RESULT_OK;
}

// Writes nothing, and ReadState below reads nothing. An override of one needs a matching override
// of the other, or the records after it in the stream are read from the wrong place. The same
// holds for WriteProgress and ReadProgress.
HRESULT CSceneElement::WriteState(CStream*)
{
    return RESULT_OK;
}

HRESULT CSceneElement::WriteProgress(CStream*)
{
    return RESULT_OK;
}

HRESULT CSceneElement::ReadState(CStream*, DWORD)
{
    return RESULT_OK;
}

HRESULT CSceneElement::ReadProgress(CStream*, DWORD)
{
    return RESULT_OK;
}

HRESULT CSceneElement::ReadDefinition(CStream*)
{
    return RESULT_OK;
}

DWORD CSceneElement::IsCameraLocked()
{
    return 0;
}

bool CSceneElement::IsQuizStage()
{
    return false;
}

FLOAT CSceneElement::GetZoomRatio()
{
    return 1.0f;
}

FLOAT CSceneElement::GetStageFactor()
{
    return 1.0f;
}

bool CSceneElement::IgnoresMisses()
{
    return false;
}

bool CSceneElement::HandlesDrag()
{
    return false;
}

bool CSceneElement::IsPanInverted()
{
    return false;
}

bool CSceneElement::IsHudHidden()
{
    return false;
}

bool CSceneElement::IsObjectListHidden()
{
    return false;
}

bool CSceneElement::IsHintRechargePaused()
{
    return false;
}

bool CSceneElement::IsHintDisabled()
{
    return false;
}

// Walks the table of fixed-size name slots, one per part, and overwrites a name only when its
// localized file is found. Otherwise the name stays, and the result is RESULT_OK either way.
HRESULT CSceneElement::GetLocalizedFileName(SMeshData* pMeshData)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pMeshData || !pMeshData->m_pTextureNames || !pWorld || !pWorld->m_pStringsManager ||
        !m_pSharedInfos->pfGetResPacker)
        return RESULT_OK;
    const INT iLanguage = pWorld->m_pStringsManager->m_iLanguage;
    // Empty names are skipped below, so the first name compared differs from this empty one and is
    // looked up.
    char szPrevious[MESH_NAME_SIZE] = {};
    bool bPreviousFound = false;
    WCHAR szLocalized[MESH_NAME_SIZE];
    for (DWORD dwPart = 0; dwPart < pMeshData->m_dwPartCount; ++dwPart)
    {
        char* pszName = pMeshData->m_pTextureNames + size_t(dwPart) * MESH_NAME_SIZE;
        // Ends the name inside its slot, so that strcmp cannot run on into the next part's name.
        pszName[MESH_NAME_SIZE - 1] = 0;
        if (!pszName[0])
            continue;
        if (std::strcmp(pszName, szPrevious) != 0)
        {
            // Keeps the name as it was before the rewrite below. Neighbouring parts with the same
            // texture then still match it and share one lookup.
            std::memcpy(szPrevious, pszName, MESH_NAME_SIZE);
            WCHAR szWide[MESH_NAME_SIZE];
            // Widening through unsigned char keeps high bytes positive: 0xE9 becomes 0x00E9, not
            // 0xFFE9, and the low byte taken below restores it.
            for (DWORD i = 0; i < MESH_NAME_SIZE; ++i)
                szWide[i] = static_cast<unsigned char>(pszName[i]);
            bPreviousFound = CSceneObjectsElement::MakeLocalizedName(szWide, iLanguage, szLocalized) >= 0 &&
                             m_pSharedInfos->pfGetResPacker(szLocalized, &m_pSharedInfos->m_packer) >= 0;
        }
        // Also runs for a repeated name: szLocalized lives outside the loop and still holds the
        // result of the last lookup.
        if (bPreviousFound)
            for (DWORD i = 0; i < MESH_NAME_SIZE; ++i)
            {
                pszName[i] = static_cast<char>(szLocalized[i] & 0xFF);
                if (!szLocalized[i])
                    break;
            }
    }
    return RESULT_OK;
}

CHiddenObjectsWorld* CSceneElement::GetWorld() const
{
    // The cast is unchecked, so the shared world has to be a CHiddenObjectsWorld.
    return m_pSharedInfos && m_pSharedInfos->m_pWorld ? static_cast<CHiddenObjectsWorld*>(m_pSharedInfos->m_pWorld)
                                                      : nullptr;
}

SGameData* CSceneElement::GetGameData() const
{
    return m_pSharedInfos ? m_pSharedInfos->m_pGameData : nullptr;
}

// Returns RESULT_FAILED so that a reader can leave with "return FailRead(...)". FailRead("label
// count %u", 7) stores "label count 7"; a text over 95 characters is cut to fit m_szReadError.
HRESULT CSceneElement::FailRead(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(m_szReadError, sizeof(m_szReadError), pszFormat, args);
    va_end(args);
    WriteLog(m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr, 0,
             u"# CSceneElement::ReadDefinition failed! element %d (type 0x%04X): bad %S\n", int(m_wIndex),
             unsigned(m_dwType), m_szReadError);
    return RESULT_FAILED;
}

HRESULT CSceneElement::LoadElementMesh(C3DObject* pMesh, const WCHAR* pszFormat)
{
    const SGameData* pData = GetGameData();
    WCHAR szName[MAX_PATH];
    // With the prefix "abc" and index 3, the format "%s_labels_%d.obj.3dx" gives
    // "abc_labels_3.obj.3dx".
    if (!pData || !pMesh || FormatString(szName, MAX_PATH, pszFormat, pData->m_szRawPrefix, int(m_wIndex)) < 0)
        return RESULT_FAILED;
    return Load3DObject(pMesh, szName);
}

void CSceneElement::PlaySound(WORD wSound, BYTE bMarkState)
{
    CHiddenObjectsWorld* pWorld = GetWorld();
    if (!pWorld || !pWorld->m_pAudioEngine || wSound == SOUND_NONE)
        return;
    CSoundsManager* pSounds = pWorld->m_pSoundsManager;
    if (!pSounds || !pSounds->m_pSoundEntries || pSounds->m_wSoundCount == 0)
        return;
    // Entry 0 exists here, since an empty table has already returned.
    SSoundEntry& entry = pSounds->m_pSoundEntries[wSound < pSounds->m_wSoundCount ? wSound : 0];
    // Done before the volume test, so the state changes even when the sounds are muted.
    if (bMarkState && entry.dwState == SOUND_STATE_IN_USE)
        entry.dwState = 3;
    if (entry.pSound && pSounds->m_fSoundsVolume > 0.0f)
        entry.pSound->Play();
}

// nBytes is 64-bit so that a count times a record size cannot wrap: 0x40000000 entries of 4 bytes
// would be 0 in 32 bits. A stream that does not know its length gives false, so callers still
// check each read.
bool StreamHasFewer(CStream* pStream, uint64_t nBytes)
{
    const DWORD dwLeft = pStream->GetBytesLeft();
    return dwLeft != STREAM_BYTES_UNKNOWN && nBytes > dwLeft;
}

void PushQueuedText(INT** ppQueue, DWORD* pdwCount, INT iText)
{
    // The result goes to a local first: if realloc fails, the old array and count stay valid and
    // only the new text is dropped. A null queue with count 0 works too, as realloc then
    // allocates.
    INT* pQueue = static_cast<INT*>(std::realloc(*ppQueue, sizeof(INT) * (size_t(*pdwCount) + 1)));
    if (!pQueue)
        return;
    *ppQueue = pQueue;
    pQueue[(*pdwCount)++] = iText;
}

INT FirstQueuedText(const INT* pQueue, DWORD dwCount)
{
    return dwCount ? pQueue[0] : -1;
}

void PopQueuedText(INT* pQueue, DWORD* pdwCount)
{
    if (!*pdwCount)
        return;
    // Lowering the count first makes it the number of entries to move: 7, 8, 9 becomes 8, 9 with
    // count 2. The array itself is not shrunk.
    --*pdwCount;
    std::memmove(pQueue, pQueue + 1, sizeof(INT) * *pdwCount);
}

bool WriteQueuedTexts(CStream* pStream, const INT* pQueue, DWORD dwCount)
{
    if (!WriteU32(pStream, dwCount))
        return false;
    for (DWORD i = 0; i < dwCount; ++i)
        if (!WriteI32(pStream, pQueue[i]))
            return false;
    return true;
}

// Sets the outputs only on success and does not free what *ppQueue held, so the caller releases an
// old queue first. The new array comes from malloc because PushQueuedText grows it with realloc.
bool ReadQueuedTexts(CStream* pStream, INT** ppQueue, DWORD* pdwCount)
{
    DWORD dwCount = 0;
    if (!ReadU32(pStream, &dwCount) || StreamHasFewer(pStream, uint64_t(dwCount) * 4))
        return false;
    std::vector<INT> texts(dwCount);
    for (INT& v : texts)
        if (!ReadI32(pStream, &v))
            return false;
    INT* pQueue = dwCount ? static_cast<INT*>(std::malloc(sizeof(INT) * dwCount)) : nullptr;
    if (dwCount && !pQueue)
        return false;
    if (dwCount)
        std::memcpy(pQueue, texts.data(), sizeof(INT) * dwCount);
    *ppQueue = pQueue;
    *pdwCount = dwCount;
    return true;
}
