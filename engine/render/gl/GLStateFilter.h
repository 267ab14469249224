// CGLStateFilter: what the OpenGL renderer last set of its context's state, so that a state call that would set the
// value GL already holds is dropped before it reaches GL; every other call goes on as made.
#pragma once

#include <GL/glew.h>

#include <cstdint>

class CGLStateFilter
{
public:
    CGLStateFilter() { Forget(); }

    // Everything unknown: a new context, or GL state changed behind the filter.
    void Forget();

    void Enable(GLenum eCap) { SetCap(eCap, true); }
    void Disable(GLenum eCap) { SetCap(eCap, false); }
    void EnableClientState(GLenum eArray) { SetClientState(eArray, true); }
    void DisableClientState(GLenum eArray) { SetClientState(eArray, false); }
    // glActiveTextureARB.
    void ActiveTexture(GLenum eUnit);
    // GL_TEXTURE_2D of the active unit.
    void BindTexture(GLuint uTexture);
    // A texture name deleted: GL binds 0 wherever it was bound.
    void TextureDeleted(GLuint uTexture);
    // GL_TEXTURE_ENV of the active unit.
    void TexEnvi(GLenum ePname, GLint iValue);
    void BlendFunc(GLenum eSource, GLenum eDestination);
    void DepthFunc(GLenum eFunc);
    void DepthMask(GLboolean bWrite);
    // GL_FRONT_AND_BACK.
    void PolygonMode(GLenum eMode);
    void FrontFace(GLenum eMode);
    void CullFace(GLenum eMode);
    // GL_LIGHT_MODEL_COLOR_CONTROL.
    void LightModelColorControl(GLint iValue);
    void MatrixMode(GLenum eMode);
    // glMatrixMode(GL_PROJECTION) and glLoadMatrixf; the matrix mode stays GL_PROJECTION.
    void LoadProjection(const GLfloat* pMatrix);
    // The current matrix was changed by other calls (glLoadIdentity, gluPerspective, ...).
    void CurrentMatrixChanged();

    // For tests: off, every call goes to GL as made.
    static void SetFiltering(bool bOn);

private:
    static constexpr int64_t UNKNOWN = -1;
    static constexpr int UNITS = 4;
    enum ECap
    {
        CAP_FOG,
        CAP_ALPHA_TEST,
        CAP_BLEND,
        CAP_POINT_SPRITE,
        CAP_POINT_SMOOTH,
        CAP_COLOR_MATERIAL,
        CAP_LIGHT0,
        CAP_LIGHT1,
        CAP_LIGHTING,
        CAP_DEPTH_TEST,
        CAP_CULL_FACE,
        CAP_SCISSOR_TEST,
        CAP_STENCIL_TEST,
        CAP_COUNT
    };
    enum EUnitCap
    {
        UNIT_CAP_TEXTURE_2D,
        UNIT_CAP_GEN_S,
        UNIT_CAP_GEN_T,
        UNIT_CAP_GEN_R,
        UNIT_CAP_GEN_Q,
        UNIT_CAP_COUNT
    };
    enum EArray
    {
        ARRAY_VERTEX,
        ARRAY_NORMAL,
        ARRAY_COLOR,
        ARRAY_TEXCOORD,
        ARRAY_COUNT
    };
    enum EEnv
    {
        ENV_MODE,
        ENV_COMBINE_RGB,
        ENV_SOURCE0_RGB,
        ENV_SOURCE1_RGB,
        ENV_SOURCE2_RGB,
        ENV_OPERAND0_RGB,
        ENV_OPERAND1_RGB,
        ENV_OPERAND2_RGB,
        ENV_COUNT
    };

    void SetCap(GLenum eCap, bool bOn);
    void SetClientState(GLenum eArray, bool bOn);
    // True when the slot must be set (unknown or another value); the slot then holds the value.
    static bool Changes(int64_t& iSlot, int64_t iValue);
    // The active unit's index, or -1 when it is unknown or beyond the filter's units.
    int ActiveUnit() const { return m_iActiveUnit >= 0 && m_iActiveUnit < UNITS ? (int)m_iActiveUnit : -1; }

    int64_t m_aiCap[CAP_COUNT];
    int64_t m_aiArray[ARRAY_COUNT];
    int64_t m_iActiveUnit; // index of the active unit
    int64_t m_aiUnitCap[UNITS][UNIT_CAP_COUNT];
    int64_t m_aiBinding[UNITS];
    int64_t m_aiEnv[UNITS][ENV_COUNT];
    int64_t m_iBlendFunc; // source << 32 | destination
    int64_t m_iDepthFunc;
    int64_t m_iDepthMask;
    int64_t m_iPolygonMode;
    int64_t m_iFrontFace;
    int64_t m_iCullFace;
    int64_t m_iColorControl;
    int64_t m_iMatrixMode;
    bool m_bProjectionKnown;
    GLfloat m_afProjection[16];
};
