// C3DTransform: a 4 x 4 matrix with a pointer to the matrix in use; base of meshes, containers and frames.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/BaseObject.h"

struct SSharedInfos;

class C3DTransform : public CBaseObject
{
public:
    explicit C3DTransform(SSharedInfos* pSharedInfos);
    ~C3DTransform() override;

    // The given matrix becomes the current one (not copied).
    virtual void SetMatrixPointer(float* pMatrix);
    // Copies 16 floats into the current matrix.
    virtual void SetMatrix(const float* pMatrix);
    // The own matrix becomes current again.
    virtual float* ResetMatrixPointer();
    virtual void SetIdentity();
    virtual void SetTranslation(const vec3* pPosition);
    virtual void Translate(const vec3* pOffset);
    virtual void RotateLocalZ(float fAngle);
    virtual void ScaleUniform(float fFactor);
    virtual void ScaleV(const vec3* pFactors);
    virtual void Scale(float fX, float fY, float fZ);

    float* GetMatrix() const { return m_pMatrix; }

    SSharedInfos* m_pSharedInfos;
    float m_matTransform[16];
    float* m_pMatrix;
};
