// C3DViewGL: the OpenGL view (projection matrices, viewport and scissor box).
#pragma once

#include <GL/glew.h>

#include "engine/render/3DView.h"

class C3DViewGL : public C3DView
{
public:
    explicit C3DViewGL(SSharedInfos* pSharedInfos);
    ~C3DViewGL() override;

    void UseProjection3D() override;
    void UseProjectionScreen() override;
    HRESULT ApplyGamma() override;
    HRESULT SetViewport(WORD wX, WORD wY, WORD wWidth, WORD wHeight) override;
    HRESULT DisableScissor() override;
    // y counts from the top of the virtual screen.
    HRESULT SetScissor(WORD wX, WORD wY, WORD wWidth, WORD wHeight) override;

    // Window box (x, y from the bottom, width, height) of a virtual box whose y counts from the top of a
    // virtual screen of that height, with the real / virtual scales.
    static void ScissorBox(WORD wX, WORD wY, WORD wWidth, WORD wHeight, WORD wScreenHeight, float fScaleX,
                           float fScaleY, GLint* pBox);
};
