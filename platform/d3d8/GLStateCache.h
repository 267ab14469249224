// What the device last sent to its GL context, so that a draw sends only the GL state that changed.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstring>
#include <tuple>

// One piece of GL state: the arguments of the call that last set it, valid while its generation is the cache's.
template <class... TArgs> class CGLSlot8
{
public:
    // True (and the arguments kept) when the call must be made: the state is unknown or holds other values.
    bool Changes(unsigned uGeneration, TArgs... args)
    {
        std::tuple<TArgs...> wanted(args...);
        if (m_uGeneration == uGeneration && wanted == m_args)
            return false;
        m_args = wanted;
        m_uGeneration = uGeneration;
        return true;
    }
    // The state is unknown again (GL changed it, or it became undefined).
    void Forget() { m_uGeneration = 0; }
    bool Holds(unsigned uGeneration, TArgs... args) const
    {
        return m_uGeneration == uGeneration && std::tuple<TArgs...>(args...) == m_args;
    }

private:
    unsigned m_uGeneration = 0;
    std::tuple<TArgs...> m_args{};
};

// A 4 x 4 matrix compared by its bits.
struct SGLMatrix8
{
    std::array<float, 16> af{};
    bool operator==(const SGLMatrix8& other) const { return std::memcmp(af.data(), other.af.data(), 64) == 0; }
};

// The GL state a draw of the device sets. Everything is unknown after Invalidate: a new context, a Reset, or
// code that calls GL on the context without going through the cache.
struct SGLStateCache8
{
    unsigned uGeneration = 1;
    void Invalidate() { ++uGeneration; }

    // Capabilities switched by glEnable and glDisable, by their index in CapIndex's table.
    enum ECap
    {
        CAP_SCISSOR,
        CAP_LIGHTING,
        CAP_CULL_FACE,
        CAP_DEPTH_TEST,
        CAP_ALPHA_TEST,
        CAP_BLEND,
        CAP_STENCIL_TEST,
        CAP_DITHER,
        CAP_POINT_SPRITE,
        CAP_FRAGMENT_PROGRAM,
        CAP_COUNT
    };
    CGLSlot8<bool> aCap[CAP_COUNT];

    CGLSlot8<GLuint> framebuffer;
    CGLSlot8<GLenum> matrixMode;
    // Matrices by what they were made of: pre-transformed (the back buffer's pixels), or the Direct3D
    // projection, and view and world.
    CGLSlot8<bool, SGLMatrix8> projection;
    CGLSlot8<bool, SGLMatrix8, SGLMatrix8> modelview;
    CGLSlot8<GLint, GLint, GLsizei, GLsizei> viewport, scissor;
    CGLSlot8<double, double> depthRange;
    CGLSlot8<GLenum> frontFace, cullFace, polygonMode, shadeModel, provokingVertex, depthFunc, blendEquation;
    CGLSlot8<bool> depthMask;
    CGLSlot8<GLenum, float> alphaFunc;
    CGLSlot8<GLenum, GLenum> blendFunc;
    CGLSlot8<GLenum, GLint, GLuint> stencilFunc;
    CGLSlot8<GLenum, GLenum, GLenum> stencilOp;
    CGLSlot8<GLuint> stencilMask;
    CGLSlot8<bool, bool, bool, bool> colorMask;
    CGLSlot8<std::array<float, 4>> fogColor;
    CGLSlot8<float, float, float> fogRange; // start, end, density
    CGLSlot8<GLint> fogSource;
    CGLSlot8<std::array<float, 3>> pointAttenuation;
    CGLSlot8<float, float, float> pointSize; // min, max, size

    // Texture units.
    CGLSlot8<GLenum> activeTexture;
    CGLSlot8<GLuint> aBinding[8];
    CGLSlot8<bool> aCoordReplace[8];
    CGLSlot8<GLuint> program;
    CGLSlot8<std::array<float, 4>> aProgramEnv[9];

    // Client arrays and the current values a draw takes where an array is off.
    enum EArray
    {
        ARRAY_VERTEX,
        ARRAY_NORMAL,
        ARRAY_COLOR,
        ARRAY_SECONDARY_COLOR,
        ARRAY_TEXCOORD0,
        ARRAY_COUNT = ARRAY_TEXCOORD0 + 8
    };
    CGLSlot8<bool> aArrayOn[ARRAY_COUNT];
    CGLSlot8<GLint, GLenum, GLsizei, const void*> aArrayPointer[ARRAY_COUNT]; // size, type, stride, data
    CGLSlot8<GLenum> clientActiveTexture;
    CGLSlot8<bool> aCurrent[ARRAY_COUNT]; // the array's current value holds the draw's default

    // A texture or program name deleted: GL binds 0 where it was bound, and a new object may get the name.
    void ForgetTexture(GLuint uTexture)
    {
        for (auto& binding : aBinding)
            if (binding.Holds(uGeneration, uTexture))
                binding.Forget();
    }
    void ForgetProgram(GLuint uProgram)
    {
        if (program.Holds(uGeneration, uProgram))
            program.Forget();
    }
};
