// C3DContainer: scene-graph node of screen interfaces (local and world matrix, id, colour, visibility, hit rectangle).
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/LinkedList.h"
#include "engine/render/3DTransform.h"
#include "platform/win32/Types.h"

// Kind bits in the top byte of the id word.
enum : DWORD
{
    CONTAINER_KIND_PLAIN = 0,
    CONTAINER_KIND_OBJECT = 0x1000000,
    CONTAINER_KIND_CALLBACK = 0x2000000,
    CONTAINER_KIND_MASK = 0xFF000000,
    CONTAINER_ID_MASK = 0xFFFFFF,
};

class C3DContainer : public C3DTransform
{
public:
    // Made by the renderer's factories only; the id word already carries the kind.
    C3DContainer(SSharedInfos* pSharedInfos, DWORD dwIdWord, bool bRoot);
    // Frees the list of children, not the children.
    ~C3DContainer() override;
    C3DContainer(const C3DContainer&) = delete;
    C3DContainer& operator=(const C3DContainer&) = delete;

    // World = local matrix, then every visible child gets SetParentMatrix (world).
    virtual void UpdateWorldMatrix();
    virtual void Draw(DWORD dwValue);
    virtual void DrawWithMatrix(float* pMatrix);
    virtual bool HitTest(const vec2* pPoint);
    virtual DWORD GetKind();
    virtual DWORD GetId();
    virtual vec3* GetPosition(vec3* pOut);
    virtual float* GetWorldMatrix();
    virtual void SetAlpha(BYTE byAlpha);
    // With bOnlyIf set the colour changes only where it equals dwExpected; the call goes on to every visible child.
    virtual void SetColor(DWORD dwColor, bool bOnlyIf, DWORD dwExpected);
    virtual BYTE GetAlpha();
    virtual DWORD GetColor();
    // Left, top, right and bottom extents around the world position.
    virtual void GetRect(float* pOut);
    virtual void SetRect(float fLeft, float fTop, float fRight, float fBottom);
    virtual HRESULT ClearRect();
    // This container and every descendant.
    virtual void SetVisible(bool bVisible);
    virtual bool IsVisible();
    virtual HRESULT AddChild(C3DContainer* pChild, bool bVisible);
    virtual HRESULT RemoveChild(C3DContainer* pChild);
    virtual C3DContainer* FindById(DWORD dwId);
    // The deepest visible node under the point in the last-added branch, or null.
    virtual C3DContainer* HitTestChildren(const vec2* pPoint);
    // Minimum x, minimum y, maximum x, maximum y of the own rectangle and the visible children of a kind.
    virtual void GetChildrenBounds(float* pOut, DWORD dwKind);
    virtual void SetParentMatrix(const float* pParentWorld);
    virtual void SetTop(C3DContainer* pTop);
    virtual void SetNearestRoot(C3DContainer* pRoot);
    virtual int32_t AddRef();
    virtual int32_t ReleaseRef();
    virtual int32_t GetRefCount();
    virtual bool IsRoot();
    virtual int32_t IncRootCount();
    virtual int32_t DecRootCount();
    virtual int32_t GetRootCount();
    virtual void NotifyRoot();

    DWORD m_dwId;
    BYTE m_bRoot;
    int32_t m_iRootCount;
    int32_t m_iRefCount;
    C3DContainer* m_pTop;
    C3DContainer* m_pRoot;
    vec3 m_vWorldPosition;
    float m_matWorld[16];
    DWORD m_dwColor;
    float m_rcExtents[4]; // left, top, right, bottom
    BYTE m_bVisible;
    CLinkedList m_listChildren;

protected:
    // World position := translation of the world matrix.
    void TakeWorldPosition();
};
