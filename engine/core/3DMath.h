// C3DMath: the stateless vector and matrix service (row vectors, 4 x 4 matrices stored row by row).
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct vec2
{
    float x, y;
};

struct vec3
{
    float x, y, z;
};

struct vec4
{
    float x, y, z, w;
};

// A matrix is 16 floats, element 4 x row + column; rows 0-2 are the axes, row 3 the translation.
class C3DMath : public CBaseObject
{
public:
    C3DMath() = default;
    ~C3DMath() override = default;

    virtual vec2* Vec2Normalize(vec2* pOut, const vec2* pV);
    virtual float Vec2Length(const vec2* pV);
    virtual vec3* Vec3Cross(vec3* pOut, const vec3* pA, const vec3* pB);
    virtual float Vec3Dot(const vec3* pA, const vec3* pB);
    virtual vec3* Vec3Normalize(vec3* pOut, const vec3* pV);
    virtual float Vec3Length(const vec3* pV);
    // [x y z 1] x m, first three components; no division by w.
    virtual vec3* Vec3TransformCoord(vec3* pOut, const vec3* pV, const float* pM);
    virtual float Vec3TransformZ(const vec3* pV, const float* pM);
    virtual vec3* Vec3CrossEx(vec3* pOut, const vec3* pA, const vec3* pB);
    // Screen position (y downwards, z 0 to 1) of a point through world (or none), A and then B.
    virtual vec3* Vec3Project(vec3* pOut, DWORD dwWidth, DWORD dwHeight, const float* pWorld, const float* pA,
                              const float* pB, const vec3* pV);
    // Point from a screen position and depth through the inverse of the projection chain.
    virtual vec3* Vec3Unproject(vec3* pOut, INT iWidth, INT iHeight, const float* pM, const vec3* pV);
    virtual void Vec3Clamp(vec3* pV, const vec3* pMax, const vec3* pMin);
    virtual vec3* Vec3Clamped(vec3* pOut, const vec3* pV, const vec3* pMax, const vec3* pMin);
    virtual bool SphereInFrustum(const float* pA, const float* pB, const vec3* pCentre, float fRadius);
    virtual float PointSegmentDistance(const vec3* pP, const vec3* pA, const vec3* pB);
    virtual vec4* Vec4Transform(vec4* pOut, const vec4* pV, const float* pM);
    virtual void MatrixReset(float* pM);
    virtual float MatrixDeterminant(const float* pM);
    virtual vec3* MatrixGetTranslation(vec3* pOut, const float* pM);
    virtual void MatrixSetTranslation(float* pM, const vec3* pV);
    virtual void MatrixSetTranslationXYZ(float* pM, float fX, float fY, float fZ);
    virtual float* MatrixIdentity(float* pM);
    virtual bool MatrixIsIdentity(const float* pM);
    virtual bool MatrixEqual(const float* pA, const float* pB);
    virtual float* MatrixTranspose(float* pOut, const float* pM);
    // out := a x b; out may be a or b.
    virtual float* MatrixMultiply(float* pOut, const float* pA, const float* pB);
    // Affine inverse; pInvDet (may be null) receives 1 / determinant.
    virtual float* MatrixInverse(float* pOut, float* pInvDet, const float* pM);
    virtual float* MatrixInvert(float* pM);
    virtual void MatrixNormalizeAxes(float* pM);
    virtual vec3* MatrixGetScale(vec3* pOut, const float* pM);
    virtual float* MatrixScaleUniform(float* pM, float fS);
    virtual float* MatrixScaleV(float* pM, const vec3* pV);
    // m := S x m: scales in the local frame.
    virtual float* MatrixScale(float* pM, float fX, float fY, float fZ);
    virtual float* MatrixTranslateX(float* pM, float fX);
    virtual float* MatrixTranslateY(float* pM, float fY);
    virtual float* MatrixTranslateZ(float* pM, float fZ);
    virtual float* MatrixTranslateV(float* pM, const vec3* pV);
    // m := T x m: moves along the matrix's own axes.
    virtual float* MatrixTranslate(float* pM, float fX, float fY, float fZ);
    // m := Rz x Ry x Rx x m.
    virtual float* MatrixRotateV(float* pM, const vec3* pAngles);
    virtual float* MatrixRotateLocalX(float* pM, float fAngle);
    virtual float* MatrixRotateLocalY(float* pM, float fAngle);
    virtual float* MatrixRotateLocalZ(float* pM, float fAngle);
    virtual float* MatrixRotateXYZ(float* pM, const vec3* pV);
    virtual float* MatrixRotateX(float* pM, float fAngle);
    virtual float* MatrixRotateY(float* pM, float fAngle);
    virtual float* MatrixRotateZ(float* pM, float fAngle);
    // Turns m at its own position towards the target.
    virtual float* MatrixLookAt(float* pM, const vec3* pTarget);
    virtual float* MatrixLookAtEx(float* pM, const vec3* pTarget);
    virtual float* MatrixMultiplyKeepTranslation(float* pM, const float* pB);
    virtual float* MatrixPerspectiveRH(float* pOut, float fFov, float fAspect, float fNear, float fFar);
    virtual float* MatrixPerspectiveLH(float* pOut, float fFov, float fAspect, float fNear, float fFar);
    virtual HRESULT MatrixScreenProjection(float* pProjection, float* pView, DWORD dwWidth, DWORD dwHeight);
    virtual float* MatrixOrtho(float* pOut, float fLeft, float fRight, float fBottom, float fTop, float fNear,
                               float fFar);
    virtual vec3* MatrixGetAxisZ(vec3* pOut, const float* pM);
    virtual vec3* MatrixGetAxisY(vec3* pOut, const float* pM);
    virtual vec3* MatrixGetAxisX(vec3* pOut, const float* pM);
    virtual void MatrixSetAxisZ(float* pM, const vec3* pV);
    virtual void MatrixSetAxisY(float* pM, const vec3* pV);
    virtual void MatrixSetAxisX(float* pM, const vec3* pV);
    virtual vec3* MatrixGetEulerAngles(vec3* pOut, const float* pM);
    virtual float MatrixGetHeading(const float* pM);
    virtual void MatrixDecomposeEuler(const float* pM, float* pX, float* pY, float* pZ);
    // Mode 0: 0; mode 2: failure when the triangle's z normal is positive; other modes the opposite.
    virtual HRESULT TriangleFacing(const vec3* pA, const vec3* pB, const vec3* pC, DWORD dwIgnored, DWORD dwMode);
    // Two-sided ray and triangle test: distance along the normalised direction, 0 for a miss.
    virtual float RayTriangleIntersect(const vec3* pOrigin, const vec3* pDirection, const vec3* pA, const vec3* pB,
                                       const vec3* pC, float* pU, float* pV);
    virtual bool CircleTriangleOverlap(float fCx, float fCy, float fR, float fX1, float fY1, float fX2, float fY2,
                                       float fX3, float fY3);
    // Row n of a x b into row n of out; out must not be a or b.
    virtual void MatrixMultiplyRow0(float* pOut, const float* pA, const float* pB);
    virtual void MatrixMultiplyRow1(float* pOut, const float* pA, const float* pB);
    virtual void MatrixMultiplyRow2(float* pOut, const float* pA, const float* pB);
    virtual void MatrixMultiplyRow3(float* pOut, const float* pA, const float* pB);
};
