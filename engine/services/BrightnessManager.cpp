// CBrightnessManager: the brightness ramp on the screen's device context.
#include "engine/services/BrightnessManager.h"

#include <cstring>

#include "engine/core/ManagedWorld.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "platform/gdi/Gdi.h"

// The default 127 gives a factor of 255, so the top entry of the ramp is 255 x 255 = 65025, just
// below full scale.
CBrightnessManager::CBrightnessManager(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_wBrightness(127), m_bRampSaved(0)
{
    std::memset(m_awSavedRamp, 0, sizeof(m_awSavedRamp));
}

CBrightnessManager::~CBrightnessManager() = default;

// A world that is null or not a CManagedWorld also counts as not Win32.
bool CBrightnessManager::OnWin32() const
{
    const CManagedWorld* pWorld = dynamic_cast<const CManagedWorld*>(m_pSharedInfos->m_pWorld);
    return pWorld && pWorld->m_iPlatform == 0;
}

BOOL CBrightnessManager::ReadDisplayRamp(WORD* pRamp)
{
    // A null window gives the device context of the whole screen, which must be released after
    // use.
    HDC hDC = GetDC(nullptr);
    const BOOL bOk = GetDeviceGammaRamp(hDC, pRamp);
    ReleaseDC(nullptr, hDC);
    return bOk;
}

BOOL CBrightnessManager::WriteDisplayRamp(const WORD* pRamp)
{
    HDC hDC = GetDC(nullptr);
    const BOOL bOk = SetDeviceGammaRamp(hDC, const_cast<WORD*>(pRamp));
    ReleaseDC(nullptr, hDC);
    return bOk;
}

HRESULT CBrightnessManager::Load()
{
    // The flag is set only after a successful read, so Unload never writes a ramp that was not
    // saved.
    if (OnWin32() && ReadDisplayRamp(m_awSavedRamp))
        m_bRampSaved = 1;
    return RESULT_OK;
}

HRESULT CBrightnessManager::Unload()
{
    if (m_bRampSaved && OnWin32())
        WriteDisplayRamp(m_awSavedRamp);
    return RESULT_OK;
}

void CBrightnessManager::BuildRamp(WORD wBrightness, WORD* pRamp)
{
    for (DWORD i = 0; i < 256; ++i)
    {
        // At brightness 255 the factor is 383: entry 171 gives 65493, and entry 172 would give
        // 65876 and is held at 65535.
        const DWORD dwValue = i * (static_cast<DWORD>(wBrightness) + 128);
        const WORD w = static_cast<WORD>(dwValue > 65535 ? 65535 : dwValue);
        pRamp[i] = pRamp[256 + i] = pRamp[512 + i] = w;
    }
}

HRESULT CBrightnessManager::SetBrightness(WORD wBrightness)
{
    // Stored before the platform check, so the value is kept even when the call fails.
    if (wBrightness != 0xFFFF)
        m_wBrightness = wBrightness > 255 ? 255 : wBrightness;
    if (!OnWin32())
        return RESULT_FAILED;
    WORD awRamp[3 * 256];
    BuildRamp(m_wBrightness, awRamp);
    return WriteDisplayRamp(awRamp);
}
