// CNinePartFrame: a resizable frame drawn as one mesh of nine textured quads (corners, edges and body).
#pragma once

#include "engine/render/3DTransform.h"
#include "platform/win32/Types.h"

class C3DObject;
class C3DTexture;
class C3DEngine;

// Parts and textures in this order.
enum : DWORD
{
    FRAME_UPPER_LEFT = 0,
    FRAME_UPPER,
    FRAME_UPPER_RIGHT,
    FRAME_LEFT,
    FRAME_BODY,
    FRAME_RIGHT,
    FRAME_LOWER_LEFT,
    FRAME_LOWER,
    FRAME_LOWER_RIGHT,
    FRAME_PART_COUNT
};

class CNinePartFrame : public C3DTransform
{
public:
    explicit CNinePartFrame(SSharedInfos* pSharedInfos);
    ~CNinePartFrame() override;

    virtual HRESULT Load();
    // Destroys the mesh through the renderer.
    virtual HRESULT Release();
    virtual void Update();
    // Draws the mesh in the frame's colour at the frame's current matrix.
    virtual HRESULT Render();
    virtual void Reserved1(DWORD) {}
    virtual void Reserved2(DWORD, DWORD) {}
    virtual void Reserved3(DWORD, DWORD, DWORD) {}
    virtual void SetAlpha(BYTE byAlpha);
    virtual void SetColor(DWORD dwColor);
    // Makes the mesh with its nine strips and gives part i texture i.
    virtual HRESULT Create(C3DTexture* const* ppTextures);

    // Lays the quads out for a frame of W x H centred on the matrix origin with corners of the border size;
    // writes the frame's rectangle (left, top, right, bottom) to pOut and returns it. Needs the mesh.
    float* SetSize(float* pOut, float fWidth, float fHeight, float fBorder, DWORD dwColor);

    DWORD m_dwColor;
    C3DObject* m_pMesh;
    float m_fWidth;
    float m_fHeight;

private:
    C3DEngine* Engine() const;
};
