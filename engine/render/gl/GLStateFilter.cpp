// CGLStateFilter: drops the OpenGL renderer's state calls that would not change GL's state.
#include "engine/render/gl/GLStateFilter.h"

#include <cstring>

namespace
{
// One switch for all filters. When it is off, calls go through to GL but the slots are still
// written, so they are up to date when filtering is turned on again.
bool g_bFiltering = true;

// The capability's slot in the filter's tables, or -1 for one it does not keep.
int CapIndex(GLenum eCap)
{
    // The position in this table is the slot number, 0 to 12, so GL_BLEND is slot 2. A capability
    // added here needs room in m_aiCap.
    static const GLenum s_aeCaps[] = {
        GL_FOG,    GL_ALPHA_TEST, GL_BLEND,      GL_POINT_SPRITE_ARB, GL_POINT_SMOOTH, GL_COLOR_MATERIAL, GL_LIGHT0,
        GL_LIGHT1, GL_LIGHTING,   GL_DEPTH_TEST, GL_CULL_FACE,        GL_SCISSOR_TEST, GL_STENCIL_TEST};
    for (int i = 0; i < (int)(sizeof(s_aeCaps) / sizeof(s_aeCaps[0])); ++i)
        if (s_aeCaps[i] == eCap)
            return i;
    return -1;
}

// These capabilities belong to a texture unit, so SetCap keeps them per unit, apart from those of
// CapIndex.
int UnitCapIndex(GLenum eCap)
{
    switch (eCap)
    {
    case GL_TEXTURE_2D:
        return 0;
    case GL_TEXTURE_GEN_S:
        return 1;
    case GL_TEXTURE_GEN_T:
        return 2;
    case GL_TEXTURE_GEN_R:
        return 3;
    case GL_TEXTURE_GEN_Q:
        return 4;
    default:
        return -1;
    }
}

int ArrayIndex(GLenum eArray)
{
    switch (eArray)
    {
    case GL_VERTEX_ARRAY:
        return 0;
    case GL_NORMAL_ARRAY:
        return 1;
    case GL_COLOR_ARRAY:
        return 2;
    case GL_TEXTURE_COORD_ARRAY:
        return 3;
    default:
        return -1;
    }
}

// Slots 0 to 7 of the texture environment values kept per unit; -1 makes TexEnvi pass the call on
// unrecorded.
int EnvIndex(GLenum ePname)
{
    static const GLenum s_aePnames[] = {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB_ARB, GL_SOURCE0_RGB_ARB,
                                        GL_SOURCE1_RGB_ARB,  GL_SOURCE2_RGB_ARB, GL_OPERAND0_RGB_ARB,
                                        GL_OPERAND1_RGB_ARB, GL_OPERAND2_RGB_ARB};
    for (int i = 0; i < (int)(sizeof(s_aePnames) / sizeof(s_aePnames[0])); ++i)
        if (s_aePnames[i] == ePname)
            return i;
    return -1;
}
} // namespace

void CGLStateFilter::SetFiltering(bool bOn)
{
    g_bFiltering = bOn;
}

// Returns whether the caller must make the GL call, and records the value beforehand. A caller
// that got true and skipped the call would leave the slot out of step with GL.
bool CGLStateFilter::Changes(int64_t& iSlot, int64_t iValue)
{
    if (g_bFiltering && iSlot == iValue)
        return false;
    iSlot = iValue;
    return true;
}

// Needed whenever GL's state may differ from the slots, as after Load makes a new context current.
// The projection has a flag of its own because its copy is a whole matrix, not a slot.
void CGLStateFilter::Forget()
{
    for (int64_t& i : m_aiCap)
        i = UNKNOWN;
    for (int64_t& i : m_aiArray)
        i = UNKNOWN;
    for (auto& unit : m_aiUnitCap)
        for (int64_t& i : unit)
            i = UNKNOWN;
    for (int64_t& i : m_aiBinding)
        i = UNKNOWN;
    for (auto& unit : m_aiEnv)
        for (int64_t& i : unit)
            i = UNKNOWN;
    m_iActiveUnit = m_iBlendFunc = m_iDepthFunc = m_iDepthMask = m_iPolygonMode = m_iFrontFace = m_iCullFace =
        m_iColorControl = m_iMatrixMode = UNKNOWN;
    m_bProjectionKnown = false;
}

void CGLStateFilter::SetCap(GLenum eCap, bool bOn)
{
    const int iCap = CapIndex(eCap);
    const int iUnitCap = UnitCapIndex(eCap);
    const int iUnit = ActiveUnit();
    // Picks the shared slot, the active unit's slot, or none. With no slot, for an unlisted
    // capability or an unknown unit, the call always reaches GL.
    int64_t* pSlot =
        iCap >= 0 ? &m_aiCap[iCap] : (iUnitCap >= 0 && iUnit >= 0 ? &m_aiUnitCap[iUnit][iUnitCap] : nullptr);
    if (pSlot && !Changes(*pSlot, bOn ? 1 : 0))
        return;
    if (bOn)
        glEnable(eCap);
    else
        glDisable(eCap);
}

void CGLStateFilter::SetClientState(GLenum eArray, bool bOn)
{
    const int iArray = ArrayIndex(eArray);
    if (iArray >= 0 && !Changes(m_aiArray[iArray], bOn ? 1 : 0))
        return;
    if (bOn)
        glEnableClientState(eArray);
    else
        glDisableClientState(eArray);
}

void CGLStateFilter::ActiveTexture(GLenum eUnit)
{
    // The unit is kept as an offset from the first one, so GL_TEXTURE1_ARB is stored as 1.
    if (Changes(m_iActiveUnit, (int64_t)(eUnit - GL_TEXTURE0_ARB)))
        glActiveTextureARB(eUnit);
}

void CGLStateFilter::BindTexture(GLuint uTexture)
{
    const int iUnit = ActiveUnit();
    if (iUnit >= 0 && !Changes(m_aiBinding[iUnit], uTexture))
        return;
    glBindTexture(GL_TEXTURE_2D, uTexture);
}

// GL binds 0 wherever a deleted texture was bound in the current context, and may hand its name
// out again. A slot still holding the old name would make BindTexture drop the first bind of the
// new texture.
void CGLStateFilter::TextureDeleted(GLuint uTexture)
{
    for (int64_t& iBinding : m_aiBinding)
        if (iBinding == (int64_t)uTexture)
            iBinding = 0;
}

void CGLStateFilter::TexEnvi(GLenum ePname, GLint iValue)
{
    const int iEnv = EnvIndex(ePname);
    const int iUnit = ActiveUnit();
    if (iEnv >= 0 && iUnit >= 0 && !Changes(m_aiEnv[iUnit][iEnv], iValue))
        return;
    glTexEnvi(GL_TEXTURE_ENV, ePname, iValue);
}

void CGLStateFilter::BlendFunc(GLenum eSource, GLenum eDestination)
{
    // Both factors share one slot, source in the upper 32 bits: 0x0302 and 0x0303 give
    // 0x0000030200000303. A change in either one sends both.
    if (Changes(m_iBlendFunc, (int64_t)eSource << 32 | eDestination))
        glBlendFunc(eSource, eDestination);
}

void CGLStateFilter::DepthFunc(GLenum eFunc)
{
    if (Changes(m_iDepthFunc, eFunc))
        glDepthFunc(eFunc);
}

void CGLStateFilter::DepthMask(GLboolean bWrite)
{
    if (Changes(m_iDepthMask, bWrite ? 1 : 0))
        glDepthMask(bWrite);
}

void CGLStateFilter::PolygonMode(GLenum eMode)
{
    if (Changes(m_iPolygonMode, eMode))
        glPolygonMode(GL_FRONT_AND_BACK, eMode);
}

void CGLStateFilter::FrontFace(GLenum eMode)
{
    if (Changes(m_iFrontFace, eMode))
        glFrontFace(eMode);
}

void CGLStateFilter::CullFace(GLenum eMode)
{
    if (Changes(m_iCullFace, eMode))
        glCullFace(eMode);
}

void CGLStateFilter::LightModelColorControl(GLint iValue)
{
    if (Changes(m_iColorControl, iValue))
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, iValue);
}

void CGLStateFilter::MatrixMode(GLenum eMode)
{
    if (Changes(m_iMatrixMode, eMode))
        glMatrixMode(eMode);
}

void CGLStateFilter::LoadProjection(const GLfloat* pMatrix)
{
    // The mode is switched before the comparison, so GL_PROJECTION is current on return even when
    // the load is dropped.
    MatrixMode(GL_PROJECTION);
    // The comparison is by bytes: 0.0 against -0.0 counts as a change and merely costs one more
    // load.
    if (g_bFiltering && m_bProjectionKnown && std::memcmp(m_afProjection, pMatrix, sizeof(m_afProjection)) == 0)
        return;
    std::memcpy(m_afProjection, pMatrix, sizeof(m_afProjection));
    m_bProjectionKnown = true;
    glLoadMatrixf(pMatrix);
}

// For code that alters the current matrix without LoadProjection. Unless the mode is known to be
// modelview, the projection may be the one altered, so the next LoadProjection must reach GL.
void CGLStateFilter::CurrentMatrixChanged()
{
    if (m_iMatrixMode != GL_MODELVIEW)
        m_bProjectionKnown = false;
}
