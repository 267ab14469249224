// SMaterial: the per-part material of meshes and of the ".3dx" format (same layout as a Direct3D 8 material).
#pragma once

struct SMaterial
{
    float m_fDiffuse[4]; // R, G, B, A
    float m_fAmbient[4];
    float m_fSpecular[4];
    float m_fEmissive[4];
    float m_fPower;
};
static_assert(sizeof(SMaterial) == 17 * sizeof(float), "SMaterial is 17 floats");

// Diffuse (1, 1, 1, 0), ambient (1, 1, 1, 1), specular (0, 0, 0, 1), emissive (0, 0, 0, 1), power 20.
inline SMaterial DefaultMaterial()
{
    return SMaterial{
        {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 20.0f};
}
