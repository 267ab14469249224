// C3DContainer: tree walks for matrices, drawing, colours, visibility, hit tests and look-ups.
#include "engine/render/3DContainer.h"

#include <cstring>

#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"

namespace
{
// The child lists store void pointers made from C3DTransform pointers. The way back must pass
// through the same type, since a void pointer may only be cast back to the type it came from;
// AsValue is the matching way in.
C3DContainer* AsContainer(void* pValue)
{
    return static_cast<C3DContainer*>(static_cast<C3DTransform*>(pValue));
}

void* AsValue(C3DContainer* pContainer)
{
    return static_cast<C3DTransform*>(pContainer);
}
} // namespace

// A new container is its own top and its own nearest root until AddChild links it into a tree. It
// starts with no references, opaque white and visible, with an identity world matrix.
C3DContainer::C3DContainer(SSharedInfos* pSharedInfos, DWORD dwIdWord, bool bRoot)
    : C3DTransform(pSharedInfos), m_dwId(dwIdWord), m_bRoot(bRoot ? 1 : 0), m_iRootCount(0), m_iRefCount(0),
      m_pTop(this), m_pRoot(this), m_vWorldPosition{0.0f, 0.0f, 0.0f},
      m_dwColor(0xFFFFFFFF), m_rcExtents{0.0f, 0.0f, 0.0f, 0.0f}, m_bVisible(1)
{
    std::memset(m_matWorld, 0, sizeof(m_matWorld));
    m_matWorld[0] = m_matWorld[5] = m_matWorld[10] = m_matWorld[15] = 1.0f;
}

C3DContainer::~C3DContainer()
{
    // Each step unlinks one entry and goes on with the next; the child objects are left alone, as
    // the engine's own list deletes them.
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.RemoveCurrent())
    {
    }
}

void C3DContainer::TakeWorldPosition()
{
    m_vWorldPosition = vec3{m_matWorld[12], m_matWorld[13], m_matWorld[14]};
}

// Meant for the node where a tree starts, since a parent's matrix plays no part here. A hidden
// child is skipped with its whole subtree and keeps its old world matrix until a later pass finds
// it visible.
void C3DContainer::UpdateWorldMatrix()
{
    std::memcpy(m_matWorld, m_pMatrix, sizeof(m_matWorld));
    TakeWorldPosition();
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        if (AsContainer(p)->IsVisible())
            AsContainer(p)->SetParentMatrix(m_matWorld);
}

void C3DContainer::SetParentMatrix(const float* pParentWorld)
{
    // The world matrix must be complete before the loop, because the children are multiplied by it
    // in turn.
    m_pSharedInfos->m_pMath->MatrixMultiply(m_matWorld, m_pMatrix, pParentWorld);
    TakeWorldPosition();
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        if (AsContainer(p)->IsVisible())
            AsContainer(p)->SetParentMatrix(m_matWorld);
}

void C3DContainer::Draw(DWORD dwValue)
{
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        if (AsContainer(p)->IsVisible())
            AsContainer(p)->Draw(dwValue);
}

void C3DContainer::DrawWithMatrix(float* pMatrix)
{
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        if (AsContainer(p)->IsVisible())
            AsContainer(p)->DrawWithMatrix(pMatrix);
}

// The comparisons are strict, so points on the edge miss: at x 100 with left 10 and right 20, x
// must lie between 90 and 120, both excluded. With all extents at zero nothing can hit.
bool C3DContainer::HitTest(const vec2* pPoint)
{
    const float fX = m_vWorldPosition.x, fY = m_vWorldPosition.y;
    return fX - m_rcExtents[0] < pPoint->x && pPoint->x < fX + m_rcExtents[2] && fY - m_rcExtents[1] < pPoint->y &&
           pPoint->y < fY + m_rcExtents[3];
}

DWORD C3DContainer::GetKind()
{
    return m_dwId & CONTAINER_KIND_MASK;
}

DWORD C3DContainer::GetId()
{
    return m_dwId & CONTAINER_ID_MASK;
}

vec3* C3DContainer::GetPosition(vec3* pOut)
{
    *pOut = m_vWorldPosition;
    return pOut;
}

float* C3DContainer::GetWorldMatrix()
{
    return m_matWorld;
}

// Replaces the top byte only: 0xFF112233 with alpha 0x80 becomes 0x80112233. Visible descendants
// receive this whole colour, not just the alpha, and only where theirs is still 0xFFFFFFFF; a node
// with another colour keeps it.
void C3DContainer::SetAlpha(BYTE byAlpha)
{
    m_dwColor = (static_cast<DWORD>(byAlpha) << 24) | (m_dwColor & 0x00FFFFFF);
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        if (AsContainer(p)->IsVisible())
            AsContainer(p)->SetColor(m_dwColor, true, 0xFFFFFFFF);
}

void C3DContainer::SetColor(DWORD dwColor, bool bOnlyIf, DWORD dwExpected)
{
    if (!bOnlyIf || m_dwColor == dwExpected)
        m_dwColor = dwColor;
    // The condition is tested anew in each node, so one that keeps its colour still passes the
    // call on.
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        if (AsContainer(p)->IsVisible())
            AsContainer(p)->SetColor(dwColor, bOnlyIf, dwExpected);
}

BYTE C3DContainer::GetAlpha()
{
    return static_cast<BYTE>(m_dwColor >> 24);
}

DWORD C3DContainer::GetColor()
{
    return m_dwColor;
}

void C3DContainer::GetRect(float* pOut)
{
    std::memcpy(pOut, m_rcExtents, sizeof(m_rcExtents));
}

void C3DContainer::SetRect(float fLeft, float fTop, float fRight, float fBottom)
{
    m_rcExtents[0] = fLeft;
    m_rcExtents[1] = fTop;
    m_rcExtents[2] = fRight;
    m_rcExtents[3] = fBottom;
}

HRESULT C3DContainer::ClearRect()
{
    SetRect(0.0f, 0.0f, 0.0f, 0.0f);
    return RESULT_OK;
}

// Hidden children are visited too, otherwise they could not be shown again. Showing a parent
// therefore also shows children that were hidden one by one.
void C3DContainer::SetVisible(bool bVisible)
{
    m_bVisible = bVisible ? 1 : 0;
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        AsContainer(p)->SetVisible(bVisible);
}

bool C3DContainer::IsVisible()
{
    return m_bVisible != 0;
}

// Links the child first, so that a refused insertion changes nothing else. The whole subtree then
// gets this tree's top. A child that is a root keeps its own root pointer and is counted by the
// nearest root here; another child takes that root over. The added reference is the one
// DestroyContainer or RemoveChild gives back.
HRESULT C3DContainer::AddChild(C3DContainer* pChild, bool bVisible)
{
    if (!pChild || pChild == this || m_listChildren.AddLast(AsValue(pChild)) < 0)
        return RESULT_FAILED;
    pChild->SetTop(m_pTop);
    if (pChild->IsRoot())
        m_pRoot->IncRootCount();
    else
        pChild->SetNearestRoot(m_pRoot);
    pChild->SetVisible(bVisible);
    pChild->AddRef();
    return RESULT_OK;
}

// Undoes AddChild: the child becomes the top of its own subtree again. Its visibility stays as it
// is, and it is not deleted even when the count reaches zero.
HRESULT C3DContainer::RemoveChild(C3DContainer* pChild)
{
    if (!pChild || pChild == this || m_listChildren.Remove(AsValue(pChild)) < 0)
        return RESULT_FAILED;
    pChild->SetTop(pChild);
    if (pChild->IsRoot())
        m_pRoot->DecRootCount();
    else
        pChild->SetNearestRoot(pChild);
    pChild->ReleaseRef();
    return RESULT_OK;
}

C3DContainer* C3DContainer::FindById(DWORD dwId)
{
    // Drops the kind byte, so 0x2000005 looks for id 5.
    dwId &= CONTAINER_ID_MASK;
    // Children come before the node itself, so with duplicate ids a descendant wins over its
    // ancestor. Hidden nodes are searched as well.
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        if (C3DContainer* pFound = AsContainer(p)->FindById(dwId))
            return pFound;
    return GetId() == dwId ? this : nullptr;
}

// Walks backwards because Draw goes forwards: the child drawn last lies on top and is asked first.
// The own rectangle is tried last and does not limit the children, so a child outside it can still
// be hit. The visibility of the starting node is not checked.
C3DContainer* C3DContainer::HitTestChildren(const vec2* pPoint)
{
    for (void* p = m_listChildren.GetLast(); p; p = m_listChildren.GetPrevious())
    {
        C3DContainer* pChild = AsContainer(p);
        if (!pChild->IsVisible())
            continue;
        if (C3DContainer* pFound = pChild->HitTestChildren(pPoint))
            return pFound;
    }
    return HitTest(pPoint) ? this : nullptr;
}

// Only direct children count, and only by their position, not their rectangle. With an own range
// of 90 to 120 in x, a child at 150 widens it to 90 to 150.
void C3DContainer::GetChildrenBounds(float* pOut, DWORD dwKind)
{
    const float fX = m_vWorldPosition.x, fY = m_vWorldPosition.y;
    float fMinX = fX - m_rcExtents[0], fMinY = fY - m_rcExtents[1];
    float fMaxX = fX + m_rcExtents[2], fMaxY = fY + m_rcExtents[3];
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
    {
        C3DContainer* pChild = AsContainer(p);
        if (!pChild->IsVisible() || pChild->GetKind() != dwKind)
            continue;
        const vec3& v = pChild->m_vWorldPosition;
        if (v.x < fMinX)
            fMinX = v.x;
        if (v.y < fMinY)
            fMinY = v.y;
        if (v.x > fMaxX)
            fMaxX = v.x;
        if (v.y > fMaxY)
            fMaxY = v.y;
    }
    pOut[0] = fMinX;
    pOut[1] = fMinY;
    pOut[2] = fMaxX;
    pOut[3] = fMaxY;
}

void C3DContainer::SetTop(C3DContainer* pTop)
{
    m_pTop = pTop;
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        AsContainer(p)->SetTop(pTop);
}

void C3DContainer::SetNearestRoot(C3DContainer* pRoot)
{
    m_pRoot = pRoot;
    for (void* p = m_listChildren.GetFirst(); p; p = m_listChildren.GetNext())
        AsContainer(p)->SetNearestRoot(pRoot);
}

int32_t C3DContainer::AddRef()
{
    return ++m_iRefCount;
}

// Only counts; reaching zero deletes nothing here.
int32_t C3DContainer::ReleaseRef()
{
    return --m_iRefCount;
}

int32_t C3DContainer::GetRefCount()
{
    return m_iRefCount;
}

bool C3DContainer::IsRoot()
{
    return m_bRoot != 0;
}

int32_t C3DContainer::IncRootCount()
{
    return ++m_iRootCount;
}

int32_t C3DContainer::DecRootCount()
{
    return --m_iRootCount;
}

int32_t C3DContainer::GetRootCount()
{
    return m_iRootCount;
}

// Passes the call to the nearest root and ends there without further effect. The test against this
// stops a container that is its own nearest root from calling itself without end.
void C3DContainer::NotifyRoot()
{
    if (!IsRoot() && m_pRoot != this)
        m_pRoot->NotifyRoot();
}
