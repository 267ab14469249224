// CNinePartFrame: the nine-quad mesh, its layout for a size and its drawing.
#include "game/hud/NinePartFrame.h"

#include <cmath>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"

namespace
{
// The nearest integer, halves going down.
float Near(float v)
{
    // 2.5 gives 2, 2.6 gives 3 and -2.5 gives -3.
    return std::ceil(v - 0.5f);
}

// One quad of four vertices from 4 x part on: top-left, top-right, bottom-left, bottom-right.
void SetQuad(C3DObject* pMesh, DWORD dwPart, float fX0, float fY0, float fX1, float fY1, float fU1, float fV1,
             DWORD dwColor)
{
    const DWORD v = 4 * dwPart;
    pMesh->SetVertex(v, fX0, fY0, 0.0f, dwColor, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    pMesh->SetVertex(v + 1, fX1, fY0, 0.0f, dwColor, fU1, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    pMesh->SetVertex(v + 2, fX0, fY1, 0.0f, dwColor, 0.0f, fV1, 0.0f, 0.0f, 0.0f, 0);
    pMesh->SetVertex(v + 3, fX1, fY1, 0.0f, dwColor, fU1, fV1, 0.0f, 0.0f, 0.0f, 0);
}
} // namespace

CNinePartFrame::CNinePartFrame(SSharedInfos* pSharedInfos)
    : C3DTransform(pSharedInfos), m_dwColor(0xFFFFFFFF), m_pMesh(nullptr), m_fWidth(0.0f), m_fHeight(0.0f)
{
    // The frame draws with its own identity matrix until m_pMatrix or the matrix is changed.
    pSharedInfos->m_pMath->MatrixIdentity(m_matTransform);
    m_pMatrix = m_matTransform;
}

// The mesh is not freed here: Release has to run first, while the world and its engine still
// exist.
CNinePartFrame::~CNinePartFrame() = default;

C3DEngine* CNinePartFrame::Engine() const
{
    return m_pSharedInfos->m_pWorld->m_p3DEngine;
}

HRESULT CNinePartFrame::Load()
{
    return RESULT_OK;
}

HRESULT CNinePartFrame::Release()
{
    if (m_pMesh)
        Engine()->DestroyObject(m_pMesh);
    m_pMesh = nullptr;
    return RESULT_OK;
}

void CNinePartFrame::Update() {}

HRESULT CNinePartFrame::Render()
{
    if (!m_pMesh)
        return RESULT_FAILED;
    // Colour and matrix are handed over at each draw, so a SetAlpha or SetColor takes effect
    // without a new layout.
    m_pMesh->SetColor(m_dwColor);
    m_pMesh->SetMatrixPointer(m_pMatrix);
    m_pMesh->Draw();
    return RESULT_OK;
}

void CNinePartFrame::SetAlpha(BYTE byAlpha)
{
    // Alpha is the top byte: 0x80 on 0xFFFFFFFF gives 0x80FFFFFF. The cast comes first because
    // shifting a promoted signed int by 24 could reach its sign bit.
    m_dwColor = (static_cast<DWORD>(byAlpha) << 24) | (m_dwColor & 0x00FFFFFF);
}

void CNinePartFrame::SetColor(DWORD dwColor)
{
    m_dwColor = dwColor;
}

HRESULT CNinePartFrame::Create(C3DTexture* const* ppTextures)
{
    C3DObject* pMesh = Engine()->CreateObject(0x28010, 0x20C29);
    if (!pMesh)
        return RESULT_FAILED;
    if (pMesh->Create(FRAME_PART_COUNT, 4 * FRAME_PART_COUNT, 4 * FRAME_PART_COUNT) < 0)
    {
        Engine()->DestroyObject(pMesh);
        return RESULT_FAILED;
    }
    pMesh->Lock();
    pMesh->FillIndices();
    for (DWORD i = 0; i < FRAME_PART_COUNT; ++i)
    {
        const int32_t iFirst = static_cast<int32_t>(4 * i);
        pMesh->SetPart(i, iFirst, 4, iFirst, 4, 2, 0, 1, -1);
        pMesh->FillIndexRange(4 * i, 4);
        // A null array leaves all parts without texture; otherwise it must hold FRAME_PART_COUNT
        // entries.
        pMesh->SetPartTexture(ppTextures ? ppTextures[i] : nullptr, i, 0);
    }
    pMesh->Unlock(0);
    // Stored only when complete, so a failed Create leaves m_pMesh as it was. The quads get their
    // corners later, from SetSize.
    m_pMesh = pMesh;
    return RESULT_OK;
}

float* CNinePartFrame::SetSize(float* pOut, float fWidth, float fHeight, float fBorder, DWORD dwColor)
{
    m_fWidth = fWidth;
    m_fHeight = fHeight;
    // Whole coordinates on both sides, and halves going down keep an odd width: 101 gives -51 to
    // 50, still 101 wide.
    const float X0 = Near(-fWidth / 2), X1 = Near(fWidth / 2);
    float Y0 = Near(-fHeight / 2), Y1 = Near(fHeight / 2);
    const float B = Near(fBorder);

    // The tiled parts repeat the upper edge's texture; without one (or of no size) they show it once.
    float fTexWidth = 0.0f, fTexHeight = 0.0f;
    if (C3DTexture* pUpper = m_pMesh->GetPartTexture(FRAME_UPPER, 0))
    {
        fTexWidth = pUpper->m_wWidth;
        fTexHeight = pUpper->m_wHeight;
    }
    // The repeat count is whole, so the pattern ends with a full tile at the corner: width 200,
    // border 10 and a texture 64 wide give 180 / 64 = 2.8, so 3.
    const float RU = fTexWidth > 0.0f ? Near(((X1 - B) - (X0 + B)) / fTexWidth) : 1.0f;
    const float RV = fTexHeight > 0.0f ? Near(((Y1 - B) - (Y0 + B)) / fTexHeight) : 1.0f;

    m_pMesh->Lock();
    if (Y0 + B >= Y1 - B)
    {
        // Not taller than two borders: the middle row vanishes and the top and bottom rows meet.
        for (DWORD v = 4 * FRAME_LEFT; v < 4 * FRAME_LOWER_LEFT; ++v)
            m_pMesh->SetVertex(v, 0.0f, 0.0f, 0.0f, dwColor, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
        // Both edges move out by half the overlap. Height 12 with border 10 starts at -6 to 6, d
        // is 4, and the frame becomes -10 to 10 with the rows meeting at 0.
        const float d = ((Y0 + B) - (Y1 - B)) / 2;
        Y0 -= d;
        Y1 += d;
    }
    else
    {
        SetQuad(m_pMesh, FRAME_LEFT, X0, Y0 + B, X0 + B, Y1 - B, 1.0f, RV, dwColor);
        SetQuad(m_pMesh, FRAME_BODY, X0 + B, Y0 + B, X1 - B, Y1 - B, RU, RV, dwColor);
        SetQuad(m_pMesh, FRAME_RIGHT, X1 - B, Y0 + B, X1, Y1 - B, 1.0f, RV, dwColor);
    }
    // The outer rows are laid out after the branch because it may have moved Y0 and Y1. Corners
    // show their texture once; the upper and lower edges repeat it RU times across.
    SetQuad(m_pMesh, FRAME_UPPER_LEFT, X0, Y0, X0 + B, Y0 + B, 1.0f, 1.0f, dwColor);
    SetQuad(m_pMesh, FRAME_UPPER, X0 + B, Y0, X1 - B, Y0 + B, RU, 1.0f, dwColor);
    SetQuad(m_pMesh, FRAME_UPPER_RIGHT, X1 - B, Y0, X1, Y0 + B, 1.0f, 1.0f, dwColor);
    SetQuad(m_pMesh, FRAME_LOWER_LEFT, X0, Y1 - B, X0 + B, Y1, 1.0f, 1.0f, dwColor);
    SetQuad(m_pMesh, FRAME_LOWER, X0 + B, Y1 - B, X1 - B, Y1, RU, 1.0f, dwColor);
    SetQuad(m_pMesh, FRAME_LOWER_RIGHT, X1 - B, Y1 - B, X1, Y1, 1.0f, 1.0f, dwColor);
    m_pMesh->Unlock(0);

    // This is the rectangle really drawn, rounded and perhaps taller than asked, while m_fWidth
    // and m_fHeight keep the requested size.
    pOut[0] = X0;
    pOut[1] = Y0;
    pOut[2] = X1;
    pOut[3] = Y1;
    return pOut;
}
