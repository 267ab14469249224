// CAudioSound: flags and name of a sound.
#include "engine/audio/AudioSound.h"

#include <cstring>
#include <new>

#include "engine/core/Text.h"

// Keeps a sound's flags and owns a heap copy of its name. Release frees the name but leaves the
// flags, so the object can be loaded again.
CAudioSound::CAudioSound(SSharedInfos* pSharedInfos, DWORD dwCreateFlags, DWORD dwPlayFlags)
    : m_pSharedInfos(pSharedInfos), m_dwCreateFlags(dwCreateFlags), m_dwPlayFlags(dwPlayFlags)
{
}

CAudioSound::~CAudioSound()
{
    delete[] m_pszName;
}

HRESULT CAudioSound::Release()
{
    SetName(nullptr);
    return RESULT_OK;
}

void CAudioSound::SetName(const WCHAR* pszName)
{
    // The old name goes before the copy is made, so pszName must not point into it.
    delete[] m_pszName;
    m_pszName = nullptr;
    if (!pszName)
        return;
    size_t n = GetWideStringLength(pszName);
    m_pszName = new (std::nothrow) WCHAR[n + 1];
    if (m_pszName)
        memcpy(m_pszName, pszName, (n + 1) * sizeof(WCHAR));
}
