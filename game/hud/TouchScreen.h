// CTouchScreen: the two fading markers drawn where the pointers touch.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DObject;

constexpr DWORD TOUCH_MARKER_COUNT = 2;

struct STouchMarker
{
    BYTE bVisible;
    FLOAT fAlpha;
    vec3 vPosition;
};

class CTouchScreen : public CWorldComponent
{
public:
    explicit CTouchScreen(SSharedInfos* pSharedInfos);
    ~CTouchScreen() override;
    CTouchScreen(const CTouchScreen&) = delete;
    CTouchScreen& operator=(const CTouchScreen&) = delete;

    using CWorldComponent::Load;
    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    // The marker quad of the given half size and ARGB colour, its texture named by the key of the section.
    virtual HRESULT Load(FLOAT fHalfSize, DWORD dwColor, const WCHAR* pszSection, const WCHAR* pszKey);

    // Called by the world; virtual so that tests can stand in for the markers.
    // Marker 1 when the low byte of dwMarker is not 0, else marker 0.
    virtual void PlaceMarker(FLOAT fX, FLOAT fY, DWORD dwMarker);

    SSharedInfos* m_pSharedInfos;
    BYTE m_bBusy = 0;
    C3DObject* m_pQuad = nullptr;
    STouchMarker m_markers[TOUCH_MARKER_COUNT] = {};
};
