// CAudioEngine: the back-end-neutral audio module; makes the sounds and keeps them in a counted list.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/LinkedList.h"
#include "engine/core/Result.h"

// The interface a back end fills in: it makes and destroys the sounds kept in m_listSounds, while
// Load and Unload merely succeed unless overridden. The destructor here does not call Unload, so a
// derived class has to do it in its own.
struct SSharedInfos;
class CAudioSound;

class CAudioEngine : public CBaseObject
{
public:
    explicit CAudioEngine(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}
    ~CAudioEngine() override = default;
    CAudioEngine(const CAudioEngine&) = delete;
    CAudioEngine& operator=(const CAudioEngine&) = delete;

    virtual HRESULT Load(HWND) { return RESULT_OK; }
    virtual HRESULT Unload() { return RESULT_OK; }
    virtual CAudioSound* CreateSound(DWORD dwCreateFlags, DWORD dwPlayFlags) = 0;
    virtual HRESULT DestroySound(CAudioSound* pSound) = 0;

    SSharedInfos* m_pSharedInfos;
    CRefCountList m_listSounds;
};
