// C3DTransform: matrix operations on the current matrix through the math
// service.
#include "engine/render/3DTransform.h"

#include <cstring>

#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

// Wraps a 16-float matrix behind m_pMatrix, which starts at the object's own identity matrix and
// can be pointed at outside storage, so the same operations, passed on to the shared math service,
// change whichever matrix is current.
C3DTransform::C3DTransform(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos), m_pMatrix(m_matTransform)
{
    std::memset(m_matTransform, 0, sizeof(m_matTransform));
    m_matTransform[0] = m_matTransform[5] = m_matTransform[10] = m_matTransform[15] = 1.0f;
}

C3DTransform::~C3DTransform() = default;

void C3DTransform::SetMatrixPointer(float* pMatrix)
{
    // The outside matrix must stay alive while it is current, since every later operation writes
    // straight into it.
    m_pMatrix = pMatrix;
}

void C3DTransform::SetMatrix(const float* pMatrix)
{
    // memcpy needs separate ranges, so the source must not overlap the current matrix.
    std::memcpy(m_pMatrix, pMatrix, 16 * sizeof(float));
}

float* C3DTransform::ResetMatrixPointer()
{
    // Only the pointer changes: the own matrix still holds its earlier values, not identity.
    m_pMatrix = m_matTransform;
    return m_pMatrix;
}

void C3DTransform::SetIdentity()
{
    m_pSharedInfos->m_pMath->MatrixIdentity(m_pMatrix);
}

void C3DTransform::SetTranslation(const vec3* pPosition)
{
    m_pSharedInfos->m_pMath->MatrixSetTranslation(m_pMatrix, pPosition);
}

void C3DTransform::Translate(const vec3* pOffset)
{
    m_pSharedInfos->m_pMath->MatrixTranslateV(m_pMatrix, pOffset);
}

void C3DTransform::RotateLocalZ(float fAngle)
{
    m_pSharedInfos->m_pMath->MatrixRotateLocalZ(m_pMatrix, fAngle);
}

void C3DTransform::ScaleUniform(float fFactor)
{
    m_pSharedInfos->m_pMath->MatrixScaleUniform(m_pMatrix, fFactor);
}

void C3DTransform::ScaleV(const vec3* pFactors)
{
    m_pSharedInfos->m_pMath->MatrixScaleV(m_pMatrix, pFactors);
}

void C3DTransform::Scale(float fX, float fY, float fZ)
{
    m_pSharedInfos->m_pMath->MatrixScale(m_pMatrix, fX, fY, fZ);
}
