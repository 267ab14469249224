// C3DView: projection matrices of 3D and screen drawing, screen orientation, viewport and scissor.
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;

class C3DView : public CBaseObject
{
public:
    explicit C3DView(SSharedInfos* pSharedInfos);
    ~C3DView() override;

    virtual HRESULT Load();
    virtual HRESULT Unload();
    // m_matViewInverse := inverse of m_matView.
    virtual void PushViewMatrix();
    virtual void UseProjection3D();
    virtual void UseProjectionScreen();
    virtual HRESULT ApplyGamma();
    virtual HRESULT ResetView();
    virtual HRESULT SetupProjections();
    // Exchanges the virtual sizes for the quarter turns 3 and 4.
    virtual HRESULT SetOrientation(INT iOrientation);
    // Exchanges the real sizes for the quarter turns 3 and 4; returns the angle.
    virtual float SetOrientationAngle(INT iOrientation);
    virtual HRESULT ResetViewport();
    virtual HRESULT SetViewport(WORD wX, WORD wY, WORD wWidth, WORD wHeight);
    virtual HRESULT DisableScissor();
    virtual HRESULT SetScissor(WORD wX, WORD wY, WORD wWidth, WORD wHeight);

    SSharedInfos* m_pSharedInfos;
    INT m_iOrientation;   // 1 landscape, 2 half a turn, 3 and 4 the quarter turns
    float m_fAngle;       // rotation about Z for the orientation
    BYTE m_bSizesSwapped; // a quarter-turn orientation has exchanged the sizes
};
