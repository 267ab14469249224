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

// dwCount is in vertices, three floats apiece: 36 vertices are 108 floats and 12 triangles.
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

// Uses the top byte alone: 0x40 gives 1 - 64 / 255, about 0.75, and the black quad then leaves
// about a quarter of the scene's brightness; 0xFF gives 0 and darkens nothing.
float C3DStencilShadowGL::DarkeningAlpha(DWORD dwShadowColor)
{
    return 1.0f - (float)((dwShadowColor >> 24) & 0xFF) / 255.0f;
}

// Counts volume faces in front of the scene per pixel, then darkens where the count is not 0. The
// scene's depth must already be in the depth buffer. The stencil is cleared per call, so an
// overlap of two casters' shadows is darkened twice.
HRESULT C3DStencilShadowGL::Render(DWORD dwCaster)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    if (!m_pCasters || dwCaster >= m_dwCasterCount)
        return RESULT_FAILED;
    const SShadowCaster& caster = m_pCasters[dwCaster];
    if (caster.m_dwSideCount == 0)
        return RESULT_OK;
    SSharedInfos* pInfos = m_pSharedInfos;
    C3DView* pView = m_p3DEngine ? m_p3DEngine->m_pView : nullptr;

    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_COLOR_MATERIAL);
    gl.Disable(GL_TEXTURE_2D);

    if (pView)
        pView->UseProjection3D();
    gl.MatrixMode(GL_MODELVIEW);
    glPushMatrix();

    gl.CullFace(GL_FRONT);
    gl.Enable(GL_CULL_FACE);
    gl.Disable(GL_LIGHTING);
    // The volume is tested against the scene's depth but must not write its own, or the second
    // pass would test against the first.
    gl.DepthMask(GL_FALSE);
    gl.DepthFunc(GL_LEQUAL);
    gl.Enable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);

    // GL_FRONT stays culled in both passes, so flipping the front winding picks the other half of
    // the faces. A pixel with one face of each half before the scene gets +1 - 1 = 0; if the
    // second lies behind the scene, it fails the depth test and the count stays 1.
    gl.FrontFace(GL_CCW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    DrawVolume(caster);
    gl.FrontFace(GL_CW);
    // GL_DECR stops at 0, so this pass has to follow the incrementing one.
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    DrawVolume(caster);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Disable(GL_DEPTH_TEST);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Front faces are still culled, so the quad shows if its corners run clockwise on screen.
    gl.FrontFace(GL_CCW);

    if (pView)
        pView->UseProjectionScreen();
    gl.MatrixMode(GL_MODELVIEW);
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

    gl.Enable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_BLEND);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);

    if (m_bShowConstruct)
    {
        if (pView)
            pView->UseProjection3D();
        gl.MatrixMode(GL_MODELVIEW);
        glPushMatrix();
        gl.Disable(GL_LIGHT0);
        gl.Disable(GL_CULL_FACE);
        gl.FrontFace(GL_CW);
        gl.CullFace(GL_BACK);
        // Outlines the same triangles from both sides, as culling is off; filled mode has to be
        // set again afterwards.
        gl.PolygonMode(GL_LINE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        DrawVolume(caster);
        gl.PolygonMode(GL_FILL);
        glPopMatrix();
    }
    glPopMatrix();
    return RESULT_OK;
}
