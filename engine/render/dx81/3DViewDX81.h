// C3DViewDX81: the Direct3D 8 view (transforms, viewport, gamma ramp; no scissor).
#pragma once

#include "engine/render/3DView.h"
#include "platform/d3d8/D3D8.h"

class C3DViewDX81 : public C3DView
{
public:
    explicit C3DViewDX81(SSharedInfos* pSharedInfos);
    ~C3DViewDX81() override;

    void UseProjection3D() override;
    void UseProjectionScreen() override;
    HRESULT ApplyGamma() override;
    HRESULT SetViewport(WORD wX, WORD wY, WORD wWidth, WORD wHeight) override;
    HRESULT DisableScissor() override;
    HRESULT SetScissor(WORD wX, WORD wY, WORD wWidth, WORD wHeight) override;

    // The ramp of the gamma settings: entry i of a channel = 65535 * (i / 255)^e, e = ln((g + initial) / 255) / ln 0.5.
    static void BuildGammaRamp(INT iInitial, const INT* piCorrect, D3DGAMMARAMP* pRamp);

    D3DGAMMARAMP m_gammaRamp;
};
