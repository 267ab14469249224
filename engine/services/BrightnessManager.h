// CBrightnessManager: sets the display's gamma ramp from a brightness of 0 to 255 and restores the one it found.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;

class CBrightnessManager : public CBaseObject
{
public:
    explicit CBrightnessManager(SSharedInfos* pSharedInfos);
    ~CBrightnessManager() override;

    // Saves the display's ramp (Win32 platform only); always 0.
    virtual HRESULT Load();
    // Puts the saved ramp back; always 0.
    virtual HRESULT Unload();

    // 0xFFFF keeps the stored brightness. Non-zero when the ramp was set, 0 when the system refused it,
    // RESULT_FAILED on a platform without a ramp.
    HRESULT SetBrightness(WORD wBrightness);
    // The ramp of a brightness: entry i of each channel is min(i x (brightness + 128), 65535).
    static void BuildRamp(WORD wBrightness, WORD* pRamp);

    SSharedInfos* m_pSharedInfos;
    WORD m_wBrightness;
    BYTE m_bRampSaved;
    WORD m_awSavedRamp[3 * 256];

protected:
    // The screen's ramp through GDI; TRUE on success.
    virtual BOOL ReadDisplayRamp(WORD* pRamp);
    virtual BOOL WriteDisplayRamp(const WORD* pRamp);

private:
    bool OnWin32() const;
};
