// CSoundsManager: the sound-name table, lazy loading of the effects and the purge at level changes.
#include "engine/services/SoundsManager.h"

#include <new>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSound.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Fields.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/Stream.h"

namespace
{
// Text units of a table: its offsets are 16 bits, so a table never needs more.
constexpr DWORD MAX_TABLE_UNITS = 0x10000;

} // namespace

CSoundsManager::CSoundsManager(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

// Frees the arrays only; sounds still playing are stopped by Unload, not here.
CSoundsManager::~CSoundsManager()
{
    FreeTable();
}

CAudioEngine* CSoundsManager::GetAudioEngine()
{
    return (m_pSharedInfos && m_pSharedInfos->m_pWorld) ? m_pSharedInfos->m_pWorld->m_pAudioEngine : nullptr;
}

// The cast gives null for a world that is not a managed one, and the pack is then taken as the
// source.
DWORD CSoundsManager::GetSourceKind()
{
    CManagedWorld* pWorld = m_pSharedInfos ? dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
    return pWorld ? pWorld->GetSourceKind() : RESOURCE_SOURCE_PACK;
}

CStream* CSoundsManager::OpenResource(const WCHAR* pszName, DWORD dwMode)
{
    CManagedWorld* pWorld = m_pSharedInfos ? dynamic_cast<CManagedWorld*>(m_pSharedInfos->m_pWorld) : nullptr;
    return pWorld ? pWorld->OpenResource(pszName, dwMode) : nullptr;
}

// The sound objects are not deleted, since the audio engine's list owns them. With the count at 0,
// the index tests of the other methods refuse every index.
void CSoundsManager::FreeTable()
{
    delete[] m_pSoundEntries;
    delete[] m_pszSoundNames;
    delete[] m_pwSoundNameOffsets;
    m_pSoundEntries = nullptr;
    m_pszSoundNames = nullptr;
    m_pwSoundNameOffsets = nullptr;
    m_wSoundCount = 0;
}

HRESULT CSoundsManager::Unload()
{
    // The sounds are stopped first, because the entries freed next hold this class's pointers to
    // them. An entry may have no sound when the table's reading ended early.
    for (WORD i = 0; m_pSoundEntries && i < m_wSoundCount; ++i)
        if (m_pSoundEntries[i].pSound)
            m_pSoundEntries[i].pSound->Stop();
    FreeTable();
    return RESULT_OK;
}

void CSoundsManager::FormatTableName(WCHAR* pszOut, size_t nCapacity, DWORD dwSourceKind, const WCHAR* pszDataPath,
                                     const WCHAR* pszFolder)
{
    // The parts are joined without separators, so the data path and the folder must bring their
    // own: "data/" and "sfx/" give "data/sfx/_sounds.ascii.ucs2.raw".
    if (dwSourceKind == 4)
        FormatString(pszOut, nCapacity, u"%s%s%s", pszDataPath ? pszDataPath : u"", pszFolder,
                     u"_sounds.ascii.ucs2.raw");
    else
        FormatString(pszOut, nCapacity, u"%s_sounds.ascii.ucs2.raw", pszFolder);
}

HRESULT CSoundsManager::OnRawSounds(const WCHAR* pszFolder)
{
    WCHAR szName[MAX_PATH];
    FormatTableName(szName, MAX_PATH, GetSourceKind(), m_pSharedInfos ? m_pSharedInfos->m_szDataPath : nullptr,
                    pszFolder ? pszFolder : u"");
    CStream* pStream = OpenResource(szName, 0);
    if (!pStream)
    {
        WriteLog(m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr, 0,
                 u"# CSoundsManager::OnRawSounds failed! \"%s\" is missing !!!\n", szName);
        return RESULT_FAILED;
    }
    HRESULT hr = ReadSoundTable(pStream);
    // ReadSoundTable leaves the stream open, so it is closed and deleted here whether the reading
    // worked or not.
    pStream->Close();
    delete pStream;
    return hr;
}

// The old table goes first, so a refused file leaves an empty table rather than the previous one.
// The fields come in the order unit size, unit count, offset size, entry count, text, offsets;
// both sizes must be 2 bytes.
HRESULT CSoundsManager::ReadSoundTable(CStream* pStream)
{
    FreeTable();
    BYTE byUnitSize = 0, byOffsetSize = 0;
    DWORD nUnits = 0, nEntries = 0;
    if (!pStream || !ReadU8(pStream, &byUnitSize) || byUnitSize != 2 || !ReadU32(pStream, &nUnits) ||
        !ReadU8(pStream, &byOffsetSize) || byOffsetSize != 2 || !ReadU32(pStream, &nEntries))
        return RESULT_FAILED;
    // Both counts are checked before they size anything.
    if (nUnits > MAX_TABLE_UNITS || nEntries > 0xFFFF || (nEntries > 0 && nUnits == 0))
        return RESULT_FAILED;
    // Nothing is cut off after the check above. With at most 0xFFFF entries the highest index is
    // 0xFFFE, so SOUND_NONE never names an entry.
    WORD wCount = static_cast<WORD>(nEntries);
    // One unit more than the text, so that the last name is terminated whatever the file holds.
    m_pszSoundNames = new (std::nothrow) WCHAR[nUnits + 1];
    // An empty table still gets arrays of one element.
    m_pwSoundNameOffsets = new (std::nothrow) WORD[wCount ? wCount : 1];
    if (!m_pszSoundNames || !m_pwSoundNameOffsets)
    {
        FreeTable();
        return RESULT_FAILED;
    }
    m_pszSoundNames[nUnits] = 0;
    if (!ReadUtf16Units(pStream, m_pszSoundNames, nUnits) || !ReadU16s(pStream, m_pwSoundNameOffsets, wCount))
    {
        FreeTable();
        return RESULT_FAILED;
    }
    // An offset must lie inside the text: with 10 units 9 is accepted and 10 is refused.
    // GetSoundName relies on this and does not test again.
    for (WORD i = 0; i < wCount; ++i)
        if (m_pwSoundNameOffsets[i] >= nUnits)
        {
            FreeTable();
            return RESULT_FAILED;
        }

    CAudioEngine* pEngine = GetAudioEngine();
    m_pSoundEntries = new (std::nothrow) SSoundEntry[wCount ? wCount : 1];
    if (!m_pSoundEntries || !pEngine)
    {
        FreeTable();
        return RESULT_FAILED;
    }
    m_wSoundCount = wCount;
    // All entries are cleared before the first sound is made, so that a failure midway leaves null
    // pointers behind it and not random ones.
    for (WORD i = 0; i < wCount; ++i)
        m_pSoundEntries[i] = {nullptr, SOUND_STATE_NOT_LOADED};
    for (WORD i = 0; i < wCount; ++i)
    {
        m_pSoundEntries[i].pSound = pEngine->CreateSound(0, 0);
        // The table is kept on this failure. Entries without a sound stay in the not-loaded state,
        // and AddSound refuses them.
        if (!m_pSoundEntries[i].pSound)
            return RESULT_FAILED;
    }
    return RESULT_OK;
}

// The pointer leads into the table's own text and is valid until the table is freed or read again.
const WCHAR* CSoundsManager::GetSoundName(WORD wIndex) const
{
    if (wIndex >= m_wSoundCount || !m_pszSoundNames)
        return nullptr;
    return m_pszSoundNames + m_pwSoundNameOffsets[wIndex];
}

// What happens depends on the entry's state: a sound not loaded is read from its file, a marked
// one only has its looping brought up to date, and one in use or played keeps its looping. All
// that succeed get the stored volume and end as in use, which saves them from the next release.
HRESULT CSoundsManager::AddSound(WORD wIndex, BYTE bLoop)
{
    if (!GetAudioEngine())
        return RESULT_FAILED;
    const WCHAR* pszLog = m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr;
    if (wIndex >= m_wSoundCount || !m_pSoundEntries[wIndex].pSound)
    {
        WriteLog(pszLog, 1, u"# CSoundsManager::AddSound failed! invalid index !!!\n");
        return RESULT_FAILED;
    }
    SSoundEntry& e = m_pSoundEntries[wIndex];
    CAudioSound* pSound = e.pSound;
    // bLoop may be any non-zero value, so it is reduced to 0 or 1 before the comparison.
    if (e.dwState == SOUND_STATE_MARKED && pSound->IsLooping() != (bLoop ? 1 : 0))
        pSound->SetLoop(bLoop);
    if (e.dwState == SOUND_STATE_NOT_LOADED)
    {
        WCHAR szPath[MAX_PATH];
        // A path cut at the buffer's end names no file: it is missing.
        bool bFits = FormatString(szPath, MAX_PATH, u"%s%s", m_pSharedInfos ? m_pSharedInfos->m_szDataPath : u"",
                                  GetSoundName(wIndex)) >= 0;
        pSound->SetLoop(bLoop);
        if (!bFits || pSound->LoadFromFile(szPath, 0) < 0)
        {
            WriteLog(pszLog, 1, u"# CSoundsManager::AddSound failed! \"%s\" is missing !!!\n", szPath);
            // The entry goes back to its unloaded state, so a later AddSound tries the file again.
            e.dwState = SOUND_STATE_NOT_LOADED;
            pSound->Stop();
            pSound->Release();
            return RESULT_FAILED;
        }
        // Music starts as soon as it is loaded, unless the volume is 0; an AddSound on music
        // already loaded does not start it again.
        if ((pSound->GetCreateFlags() & AUDIO_SOUND_MUSIC) && m_fSoundsVolume != 0.0f)
            pSound->Play();
    }
    pSound->SetVolume(m_fSoundsVolume);
    e.dwState = SOUND_STATE_IN_USE;
    return RESULT_OK;
}

// Each call moves an entry by one step at most. A sound added once is marked by the first flush
// and released by the second; an AddSound between the two puts it back in use, so its file is not
// read again.
void CSoundsManager::FlushSounds()
{
    if (!GetAudioEngine())
        return;
    for (WORD i = 0; i < m_wSoundCount; ++i)
    {
        SSoundEntry& e = m_pSoundEntries[i];
        // A played sound counts as asked for: without this it would never be released.
        if (e.dwState == SOUND_STATE_IN_USE || e.dwState == SOUND_STATE_PLAYED)
            e.dwState = SOUND_STATE_MARKED;
        else if (e.dwState == SOUND_STATE_MARKED)
        {
            // Released; the file is read again at the next AddSound.
            e.pSound->Stop();
            // The object stays in the entry, and AddSound loads into the same one.
            e.pSound->Release();
            e.dwState = SOUND_STATE_NOT_LOADED;
        }
    }
}

void CSoundsManager::ApplyToMarked(FLOAT fVolume)
{
    if (!GetAudioEngine())
        return;
    for (WORD i = 0; i < m_wSoundCount; ++i)
    {
        SSoundEntry& e = m_pSoundEntries[i];
        // Music is left out, and so are sounds in use or played, which get the stored volume when
        // AddSound is called for them.
        if (e.dwState == SOUND_STATE_MARKED && !(e.pSound->GetCreateFlags() & AUDIO_SOUND_MUSIC))
            e.pSound->SetVolume(fVolume);
    }
}

void CSoundsManager::SetVolume(FLOAT fVolume)
{
    // With -1 the stored volume is applied again, which undoes an earlier ApplyVolume:
    // ApplyVolume(0) and then SetVolume(-1) bring the marked sounds back to their level.
    if (fVolume != -1.0f)
        m_fSoundsVolume = fVolume;
    ApplyToMarked(m_fSoundsVolume);
}

void CSoundsManager::ApplyVolume(FLOAT fVolume)
{
    ApplyToMarked(fVolume);
}
