// C3DStencilShadowGL: two stencil passes over the volume's triangles and one darkening screen quad.
#include "engine/render/gl/StencilShadowGL.h"

#include <GL/glew.h>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "engine/render/gl/3DEngineGL.h"

namespace
{

void DrawTriangles(const float* pPositions, DWORD dwCount)
{
    if (!pPositions || dwCount == 0)
        return;
    glBegin(GL_TRIANGLES);
    for (DWORD i = 0; i < dwCount; ++i)
        glVertex3fv(pPositions + 3 * (size_t)i);
    glEnd();
}

void DrawVolume(const SShadowCaster& caster)
{
    DrawTriangles(caster.m_pSidePositions, caster.m_dwSideCount);
    DrawTriangles(caster.m_pCapPositions, caster.m_dwCapCount);
}

} // namespace

C3DStencilShadowGL::C3DStencilShadowGL(SSharedInfos* pSharedInfos, C3DEngine* p3DEngine)
    : C3DStencilShadow(pSharedInfos), m_p3DEngine(p3DEngine)
{
}

C3DStencilShadowGL::~C3DStencilShadowGL() = default;

float C3DStencilShadowGL::DarkeningAlpha(DWORD dwShadowColor)
{
    return 1.0f - (float)((dwShadowColor >> 24) & 0xFF) / 255.0f;
}

HRESULT C3DStencilShadowGL::Render(DWORD dwCaster)
{
    if (!m_pCasters || dwCaster >= m_dwCasterCount)
        return RESULT_FAILED;
    const SShadowCaster& caster = m_pCasters[dwCaster];
    if (caster.m_dwSideCount == 0)
        return RESULT_OK;
    SSharedInfos* pInfos = m_pSharedInfos;
    C3DView* pView = m_p3DEngine ? m_p3DEngine->m_pView : nullptr;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);

    if (pView)
        pView->UseProjection3D();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);

    glFrontFace(GL_CCW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    DrawVolume(caster);
    glFrontFace(GL_CW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    DrawVolume(caster);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glFrontFace(GL_CCW);

    if (pView)
        pView->UseProjectionScreen();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(0.0f, 0.0f, 0.0f, DarkeningAlpha(m_dwShadowColor));
    const GLint iW = pInfos->m_wVirtualWidth;
    const GLint iH = pInfos->m_wVirtualHeight;
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(iW, 0);
    glVertex2i(iW, iH);
    glVertex2i(0, iH);
    glEnd();
    glPopMatrix();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);

    if (m_bShowConstruct)
    {
        if (pView)
            pView->UseProjection3D();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glDisable(GL_LIGHT0);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        DrawVolume(caster);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glPopMatrix();
    }
    glPopMatrix();
    return RESULT_OK;
}
