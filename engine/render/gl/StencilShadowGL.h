// C3DStencilShadowGL: draws a caster's shadow volume into the stencil buffer, then darkens where it shows.
#pragma once

#include "engine/render/3DStencilShadow.h"

class C3DEngine;

class C3DStencilShadowGL : public C3DStencilShadow
{
public:
    C3DStencilShadowGL(SSharedInfos* pSharedInfos, C3DEngine* p3DEngine);
    ~C3DStencilShadowGL() override;

    HRESULT Render(DWORD dwCaster) override;

    // Alpha of the darkening quad for a shadow colour: 1 - A / 255.
    static float DarkeningAlpha(DWORD dwShadowColor);

    // The renderer that made the volume; its view gives the projections.
    C3DEngine* m_p3DEngine;
};
