// C3DObjectContainer: draws its mesh object (all parts or one) before its children.
#include "engine/render/3DObjectContainer.h"

#include "engine/render/3DObject.h"

// Draws one borrowed mesh object in a container tree, then hands over to C3DContainer for the
// children. Draw and DrawWithMatrix differ in the matrix they pass to DrawObject, which sets
// colour, matrix and texture on the object before drawing it. With no object set, DrawObject does
// nothing and the children are still drawn.
C3DObjectContainer::C3DObjectContainer(SSharedInfos* pSharedInfos, DWORD dwIdWord, bool bRoot)
    : C3DContainer(pSharedInfos, dwIdWord, bRoot), m_pObject(nullptr), m_pTexture(nullptr), m_iPart(-1)
{
}

C3DObjectContainer::~C3DObjectContainer() = default;

void C3DObjectContainer::DrawObject(float* pMatrix)
{
    if (!m_pObject)
        return;
    // The texture and the matrix pointer stay set on the object afterwards.
    m_pObject->SetColor(m_dwColor);
    m_pObject->SetMatrixPointer(pMatrix);
    // Only -1 means the whole object. Another number sends both the texture and the draw to that
    // single part, so 2 textures and draws part 2 alone.
    if (m_iPart == -1)
    {
        if (m_pTexture)
            m_pObject->SetTexture(m_pTexture, 0);
        m_pObject->Draw();
    }
    else
    {
        if (m_pTexture)
            m_pObject->SetPartTexture(m_pTexture, static_cast<DWORD>(m_iPart), 0);
        m_pObject->DrawPart(static_cast<DWORD>(m_iPart));
    }
}

void C3DObjectContainer::Draw(DWORD dwValue)
{
    DrawObject(m_matWorld);
    C3DContainer::Draw(dwValue);
}

void C3DObjectContainer::DrawWithMatrix(float* pMatrix)
{
    DrawObject(pMatrix);
    C3DContainer::DrawWithMatrix(pMatrix);
}

void C3DObjectContainer::SetObject(C3DObject* pObject)
{
    m_pObject = pObject;
}

void C3DObjectContainer::SetTexture(C3DTexture* pTexture)
{
    m_pTexture = pTexture;
}

void C3DObjectContainer::SetPart(int32_t iPart)
{
    m_iPart = iPart;
}

C3DObject* C3DObjectContainer::GetObject()
{
    return m_pObject;
}

C3DTexture* C3DObjectContainer::GetTexture()
{
    return m_pTexture;
}

int32_t C3DObjectContainer::GetPart()
{
    return m_iPart;
}
