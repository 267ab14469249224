// C3DViewGL: loads the projections, the viewport and the scissor box into OpenGL.
#include <GL/glew.h>

#include "engine/render/gl/3DViewGL.h"

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/gl/3DEngineGL.h"

#include <cmath>

C3DViewGL::C3DViewGL(SSharedInfos* pSharedInfos) : C3DView(pSharedInfos) {}

C3DViewGL::~C3DViewGL() = default;

void C3DViewGL::UseProjection3D()
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.LoadProjection(m_pSharedInfos->m_matProjection3D);
}

void C3DViewGL::UseProjectionScreen()
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.LoadProjection(m_pSharedInfos->m_matProjectionScreen);
}

HRESULT C3DViewGL::ApplyGamma()
{
    return RESULT_OK;
}

HRESULT C3DViewGL::SetViewport(WORD wX, WORD wY, WORD wWidth, WORD wHeight)
{
    glViewport(wX, wY, wWidth, wHeight);
    return RESULT_OK;
}

HRESULT C3DViewGL::DisableScissor()
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.Disable(GL_SCISSOR_TEST);
    return RESULT_OK;
}

void C3DViewGL::ScissorBox(WORD wX, WORD wY, WORD wWidth, WORD wHeight, WORD wScreenHeight, float fScaleX,
                           float fScaleY, GLint* pBox)
{
    // The box is given in virtual units from the top; OpenGL wants window pixels from the bottom. The viewport
    // spans the virtual screen times the scales from the window's lower left corner.
    if (!(fScaleX > 0.0f))
        fScaleX = 1.0f;
    if (!(fScaleY > 0.0f))
        fScaleY = 1.0f;
    const double dLeft = std::floor((double)wX * fScaleX);
    const double dRight = std::floor(((double)wX + wWidth) * fScaleX);
    const double dBottom = std::floor(((double)wScreenHeight - wY - wHeight) * fScaleY);
    const double dTop = std::floor(((double)wScreenHeight - wY) * fScaleY);
    pBox[0] = (GLint)dLeft;
    pBox[1] = (GLint)dBottom;
    pBox[2] = (GLint)(dRight - dLeft);
    pBox[3] = (GLint)(dTop - dBottom);
}

HRESULT C3DViewGL::SetScissor(WORD wX, WORD wY, WORD wWidth, WORD wHeight)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    GLint box[4];
    ScissorBox(wX, wY, wWidth, wHeight, m_pSharedInfos->m_wVirtualHeight, m_pSharedInfos->m_fScaleX,
               m_pSharedInfos->m_fScaleY, box);
    glScissor(box[0], box[1], box[2], box[3]);
    gl.Enable(GL_SCISSOR_TEST);
    return RESULT_OK;
}
