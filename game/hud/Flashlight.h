// CFlashlight: the dark cover with a lit disc of the flashlight modes.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DObject;

// States.
constexpr DWORD FLASHLIGHT_TURNING_ON = 0;
constexpr DWORD FLASHLIGHT_ON = 1;
constexpr DWORD FLASHLIGHT_TURNING_OFF = 2;
constexpr DWORD FLASHLIGHT_OFF = 3;

class CFlashlight : public CBaseObject
{
public:
    explicit CFlashlight(SSharedInfos* pSharedInfos);
    ~CFlashlight() override;
    CFlashlight(const CFlashlight&) = delete;
    CFlashlight& operator=(const CFlashlight&) = delete;

    virtual HRESULT Load();
    virtual HRESULT Unload();
    virtual void Update();
    virtual void Render();
    virtual HRESULT OnPointerDown(FLOAT fX, FLOAT fY);
    virtual HRESULT OnPointerMove(FLOAT fX, FLOAT fY, FLOAT fZ);
    // Always fails.
    virtual HRESULT OnPointerUp(FLOAT fX, FLOAT fY);

    // Called by the hidden-object level; virtual so that tests can stand in for the flashlight.
    virtual void Reset();
    virtual void RenderAt(const vec3* pPoint);

    SSharedInfos* m_pSharedInfos;
    C3DObject* m_pFrameMesh = nullptr;
    C3DObject* m_pCoverQuad = nullptr;
    FLOAT m_fDiscRadius = 0.0f;
    FLOAT m_fFadeStep = 0.0f;
    DWORD m_dwState = FLASHLIGHT_OFF;
    FLOAT m_fLight = 0.0f;
    FLOAT m_fHoldTimer = 0.0f;
    vec3 m_vDiscPos = {0.0f, 0.0f, 0.0f};

private:
    vec3 BackgroundCentre() const;
    // The frame mesh centred on a point of the screen.
    void PlaceFrame(const vec3* pPoint);
    // Right of the menubar and above the object list, as the current level shows them.
    bool InPlayArea(FLOAT fX, FLOAT fY) const;
};
