// C3DStencilShadowGL: draws a caster's shadow volume into the stencil buffer, then darkens where it shows.
#pragma once

#include "engine/render/3DStencilShadow.h"

class C3DStencilShadowGL : public C3DStencilShadow
{
public:
    explicit C3DStencilShadowGL(SSharedInfos* pSharedInfos);
    ~C3DStencilShadowGL() override;

    HRESULT Render(DWORD dwCaster) override;

    // Alpha of the darkening quad for a shadow colour: 1 - A / 255.
    static float DarkeningAlpha(DWORD dwShadowColor);
};
