// Scene-graph containers over the memory back end: hit tests, look-ups, colours, matrices, drawing, destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/3DCallbackContainer.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObjectContainer.h"
#include "support/MemoryEngine.h"

namespace
{
// Every test gets its own renderer, and with it an empty container list. Containers a test does
// not destroy are left to the renderer's unload, so most tests end without clean-up.
class ContainerTest : public ::testing::Test
{
protected:
    SMemoryRenderer m_r;
    C3DEngineMemory* E() { return m_r.m_pEngine; }

    // A container placed at (x, y) with equal extents e on every side.
    C3DContainer* Box(DWORD dwId, float fX, float fY, float fExtent)
    {
        // The extents reach out from the position: at (100, 100) with extent 10 the box covers 90
        // to 110 on both axes. The world matrix is not updated here, so callers do that on the top
        // node before they test for hits or read positions.
        C3DContainer* p = E()->CreateContainer(dwId, false);
        const vec3 v{fX, fY, 0.0f};
        p->SetTranslation(&v);
        p->SetRect(fExtent, fExtent, fExtent, fExtent);
        return p;
    }
    // Searches from pTop downwards, pTop included, and gives null when the point lies outside
    // everything visible.
    C3DContainer* Hit(C3DContainer* pTop, float fX, float fY)
    {
        const vec2 v{fX, fY};
        return pTop->HitTestChildren(&v);
    }
    // Counts all containers the renderer knows, whether or not they are attached to a parent.
    size_t Listed() { return E()->ListLength(&E()->m_listContainer); }
};

TEST_F(ContainerTest, HitTestBoundsAreExclusive)
{
    C3DContainer* p = Box(1, 100.0f, 100.0f, 10.0f);
    p->UpdateWorldMatrix();
    struct
    {
        float x, y;
        bool bHit;
    } cases[] = {{95, 105, true}, {90, 100, false}, {110, 100, false}, {100, 90, false}, {100, 109.9f, true}};
    for (const auto& c : cases)
    {
        const vec2 v{c.x, c.y};
        EXPECT_EQ(p->HitTest(&v), c.bHit) << c.x << ", " << c.y;
    }
}

TEST_F(ContainerTest, HitTestChildrenTakesTheDeepestNodeOfTheLastAddedBranch)
{
    C3DContainer* pTop = Box(1, 0, 0, 1000);
    C3DContainer* pA = Box(2, 100, 100, 50);
    C3DContainer* pB = Box(3, 120, 100, 50);
    C3DContainer* pInner = Box(4, 0, 0, 5); // at (120, 100) once attached below B
    ASSERT_EQ(pTop->AddChild(pA, true), RESULT_OK);
    ASSERT_EQ(pTop->AddChild(pB, true), RESULT_OK);
    ASSERT_EQ(pB->AddChild(pInner, true), RESULT_OK);
    pTop->UpdateWorldMatrix();

    // A covers x from 50 to 150 and B from 70 to 170, so x = 110 lies in both and B wins as the
    // one added last. At (121, 101) the small inner box, 115 to 125 by 95 to 105, goes before its
    // parent B. At x = 60 only A is left besides the top.
    EXPECT_EQ(Hit(pTop, 110, 100), pB);
    EXPECT_EQ(Hit(pTop, 121, 101), pInner);
    EXPECT_EQ(Hit(pTop, 60, 100), pA);
    EXPECT_EQ(Hit(pTop, 500, 500), pTop);
    EXPECT_EQ(Hit(pTop, 5000, 0), nullptr);

    pB->SetVisible(false);
    EXPECT_EQ(Hit(pTop, 110, 100), pA);
    EXPECT_EQ(Hit(pTop, 121, 101), pA); // the hidden subtree is skipped whole
}

TEST_F(ContainerTest, ChildAttachedHiddenIsNeitherDrawnNorHitUntilShown)
{
    // With extent 0 and exclusive bounds the top cannot be hit itself, so a null result shows that
    // the child was passed over.
    C3DContainer* pTop = Box(1, 0, 0, 0);
    C3DObjectContainer* pChild = E()->CreateObjectContainer(2, false);
    C3DObject* pObject = E()->CreateObject(0x28010, 0x20C29);
    ASSERT_EQ(pObject->Create(1, 4, 4), RESULT_OK);
    pChild->SetObject(pObject);
    pChild->SetRect(10, 10, 10, 10);
    // The second argument decides whether the child is attached visible.
    ASSERT_EQ(pTop->AddChild(pChild, false), RESULT_OK);
    pTop->UpdateWorldMatrix();

    pTop->Draw(0);
    EXPECT_EQ(E()->CountLog("Draw"), 0u);
    EXPECT_EQ(Hit(pTop, 1, 1), nullptr);

    // The matrix update above passed the child by while it was hidden. It sits at the origin, so
    // (1, 1) still falls within its extents without another update.
    pChild->SetVisible(true);
    pTop->Draw(0);
    EXPECT_EQ(E()->CountLog("Draw"), 1u);
    EXPECT_EQ(Hit(pTop, 1, 1), pChild);
    // The object was created apart from its container and is destroyed separately; nothing may
    // draw pChild after this.
    E()->DestroyObject(pObject);
}

TEST_F(ContainerTest, FindByIdComparesTheLowBitsOnlyAndSearchesDescendantsFirst)
{
    // The top and the deep node share the low id 7 and differ in their kind bits, so a look-up for
    // 7 has two candidates and the search order decides.
    C3DContainer* pTop = E()->CreateContainer(7, false);
    C3DContainer* pA = E()->CreateContainer(5, false);
    C3DCallbackContainer* pDeep = E()->CreateCallbackContainer(7, false);
    C3DContainer* pHidden = E()->CreateContainer(9, false);
    pTop->AddChild(pA, true);
    pA->AddChild(pDeep, true);
    pTop->AddChild(pHidden, false);

    EXPECT_EQ(pDeep->m_dwId, 0x2000007u);
    EXPECT_EQ(pTop->FindById(7), pDeep);            // descendants before the container itself
    EXPECT_EQ(pTop->FindById(0x2000005), pA);       // kind bits of the argument are ignored
    EXPECT_EQ(pTop->FindById(0xFF000009), pHidden); // hidden children are searched too
    EXPECT_EQ(pTop->FindById(8), nullptr);
}

TEST_F(ContainerTest, FactoriesKeepTheLowIdBitsAndAddTheirKind)
{
    // The low 24 bits of the id are kept and the high byte is replaced by the kind: 0xAB123456
    // becomes 0x123456 with kind 0, and 0x7F000001 becomes id 1 with kind 0x2000000.
    C3DContainer* pPlain = E()->CreateContainer(0xAB123456, true);
    C3DObjectContainer* pObject = E()->CreateObjectContainer(0x00654321, false);
    C3DCallbackContainer* pCallback = E()->CreateCallbackContainer(0x7F000001, false);
    EXPECT_EQ(pPlain->GetId(), 0x123456u);
    EXPECT_EQ(pPlain->GetKind(), 0u);
    EXPECT_TRUE(pPlain->IsRoot());
    EXPECT_EQ(pObject->GetKind(), 0x1000000u);
    // Part -1 means the whole object; the drawing test shows both parts submitted for it.
    EXPECT_EQ(pObject->GetPart(), -1);
    EXPECT_EQ(pCallback->GetKind(), 0x2000000u);
    EXPECT_EQ(pCallback->GetId(), 1u);
    EXPECT_EQ(pPlain->GetColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(pPlain->IsVisible());
    // A container without a parent is its own top, so m_pTop can be followed without a null check.
    EXPECT_EQ(pPlain->m_pTop, pPlain);
    EXPECT_EQ(Listed(), 3u);
}

TEST_F(ContainerTest, AlphaAndColourPropagation)
{
    C3DContainer* pTop = E()->CreateContainer(1, false);
    C3DContainer* pWhite = E()->CreateContainer(2, false);
    C3DContainer* pGreen = E()->CreateContainer(3, false);
    C3DContainer* pUnderGreen = E()->CreateContainer(4, false);
    C3DContainer* pHidden = E()->CreateContainer(5, false);
    pTop->AddChild(pWhite, true);
    pTop->AddChild(pGreen, true);
    pGreen->AddChild(pUnderGreen, true);
    pTop->AddChild(pHidden, false);
    pGreen->SetColor(0xFF00FF00, false, 0);
    EXPECT_EQ(pUnderGreen->GetColor(), 0xFF00FF00u); // an unconditional colour goes down the tree
    // Turned back to white so that a node with the top's colour lies below one with another
    // colour. The next steps depend on that arrangement.
    pUnderGreen->SetColor(0xFFFFFFFF, false, 0);

    // The new alpha reaches the visible descendants whose colour equals the top's old one. White
    // 0xFFFFFFFF becomes 0x80FFFFFF, while the green node differs and keeps its opaque colour.
    pTop->SetAlpha(0x80);
    EXPECT_EQ(pTop->GetColor(), 0x80FFFFFFu);
    EXPECT_EQ(pTop->GetAlpha(), 0x80);
    EXPECT_EQ(pWhite->GetColor(), 0x80FFFFFFu);
    EXPECT_EQ(pGreen->GetColor(), 0xFF00FF00u);
    EXPECT_EQ(pUnderGreen->GetColor(), 0x80FFFFFFu); // passed on below a node that did not change
    EXPECT_EQ(pHidden->GetColor(), 0xFFFFFFFFu);     // invisible children are not visited

    // With true, the third argument is the colour to replace: nodes that hold 0x80FFFFFF turn blue
    // and others stay as they are, but the walk goes on below them.
    pTop->SetColor(0xFF0000FF, true, 0x80FFFFFF);
    EXPECT_EQ(pTop->GetColor(), 0xFF0000FFu);
    EXPECT_EQ(pWhite->GetColor(), 0xFF0000FFu);
    EXPECT_EQ(pGreen->GetColor(), 0xFF00FF00u);
    EXPECT_EQ(pUnderGreen->GetColor(), 0xFF0000FFu);
}

TEST_F(ContainerTest, WorldMatricesFollowOnlyAnUpdateOfTheTop)
{
    C3DContainer* pTop = Box(1, 100, 50, 0);
    C3DContainer* pChild = Box(2, 10, 20, 5);
    C3DContainer* pGrandChild = Box(3, 1, 2, 0);
    C3DContainer* pHidden = Box(4, 7, 7, 0);
    pTop->AddChild(pChild, true);
    pChild->AddChild(pGrandChild, true);
    pTop->AddChild(pHidden, false);
    // One update of the top reaches the visible descendants. The grandchild's position is the sum
    // down the chain: x = 100 + 10 + 1 = 111 and y = 50 + 20 + 2 = 72.
    pTop->UpdateWorldMatrix();

    vec3 v;
    pGrandChild->GetPosition(&v);
    EXPECT_FLOAT_EQ(v.x, 111);
    EXPECT_FLOAT_EQ(v.y, 72);
    EXPECT_FLOAT_EQ(pChild->GetWorldMatrix()[12], 110);
    pHidden->GetPosition(&v);
    EXPECT_FLOAT_EQ(v.x, 0); // hidden children are not updated
    // The child at (110, 70) with extent 5 contains the point. The grandchild lies closer but has
    // extent 0 and cannot be hit.
    EXPECT_EQ(Hit(pTop, 112, 72), pChild);

    // Scales of a parent reach the children's positions.
    pTop->ScaleUniform(2.0f);
    const vec3 vMove{300, 50, 0};
    pTop->SetTranslation(&vMove);
    pGrandChild->GetPosition(&v);
    EXPECT_FLOAT_EQ(v.x, 111); // not yet updated
    // Hit tests use the matrices of the last update too, so drawing positions and hits stay
    // consistent until the top is updated again.
    EXPECT_EQ(Hit(pTop, 112, 72), pChild);
    pTop->UpdateWorldMatrix();
    pGrandChild->GetPosition(&v);
    // The parent's scale applies to the offsets below it: x = 300 + 2 * (10 + 1) = 322 and y = 50
    // + 2 * (20 + 2) = 94.
    EXPECT_FLOAT_EQ(v.x, 322);
    EXPECT_FLOAT_EQ(v.y, 94);
    EXPECT_EQ(Hit(pTop, 112, 72), nullptr);
}

TEST_F(ContainerTest, ChildrenBoundsWidenToVisibleChildrenOfTheKind)
{
    C3DContainer* pTop = Box(1, 100, 100, 10);
    C3DContainer* pFar = Box(2, 200, -50, 0);
    C3DObjectContainer* pOther = E()->CreateObjectContainer(3, false);
    const vec3 v{-300, 0, 0};
    pOther->SetTranslation(&v);
    C3DContainer* pHidden = Box(4, 0, 900, 0);
    pTop->AddChild(pFar, true);
    pTop->AddChild(pOther, true);
    pTop->AddChild(pHidden, false);
    pTop->UpdateWorldMatrix();
    float r[4];
    // The result is left, top, right, bottom in world coordinates, starting from the top's own box
    // of 90 to 110. The far child at (300, 50) widens it to the right and upwards. The hidden one
    // at y = 1000 does not count, and the object container is of another kind.
    pTop->GetChildrenBounds(r, 0);
    EXPECT_FLOAT_EQ(r[0], 90);
    EXPECT_FLOAT_EQ(r[1], 50);
    EXPECT_FLOAT_EQ(r[2], 300);
    EXPECT_FLOAT_EQ(r[3], 110);
    // For the other kind only pOther counts. It lies at x = 100 - 300 = -200, so the left edge
    // moves and the right one falls back to the top's own 110.
    pTop->GetChildrenBounds(r, 0x1000000);
    EXPECT_FLOAT_EQ(r[0], -200);
    EXPECT_FLOAT_EQ(r[2], 110);
}

TEST_F(ContainerTest, AddAndRemoveKeepTopsRootsAndReferences)
{
    C3DContainer* pTop = E()->CreateContainer(1, true);
    C3DContainer* pMid = E()->CreateContainer(2, false);
    C3DContainer* pSubRoot = E()->CreateContainer(3, true);
    C3DContainer* pLeaf = E()->CreateContainer(4, false);
    EXPECT_EQ(pTop->AddChild(pTop, true), RESULT_FAILED);
    EXPECT_EQ(pTop->AddChild(nullptr, true), RESULT_FAILED);
    // The leaf is attached before its parent joins pTop, so the later AddChild has to pass the new
    // top and root down the branch that already exists.
    pMid->AddChild(pLeaf, true);
    pTop->AddChild(pMid, true);
    pMid->AddChild(pSubRoot, true);
    EXPECT_EQ(pLeaf->m_pTop, pTop);
    EXPECT_EQ(pLeaf->m_pRoot, pTop);
    // A container created as a root remains its own root even when attached below another one,
    // whereas the plain leaf takes pTop.
    EXPECT_EQ(pSubRoot->m_pRoot, pSubRoot);
    EXPECT_EQ(pTop->GetRootCount(), 1);
    EXPECT_EQ(pMid->GetRefCount(), 1);

    EXPECT_EQ(pTop->RemoveChild(pLeaf), RESULT_FAILED); // not a direct child
    // Removing detaches the branch without destroying it. The count of parents falls to 0, and
    // pMid becomes top and root for itself and for the leaf below.
    EXPECT_EQ(pTop->RemoveChild(pMid), RESULT_OK);
    EXPECT_EQ(pMid->GetRefCount(), 0);
    EXPECT_EQ(pLeaf->m_pTop, pMid);
    EXPECT_EQ(pLeaf->m_pRoot, pMid);
    EXPECT_EQ(pTop->FindById(4), nullptr);
    EXPECT_EQ(pTop->RemoveChild(pMid), RESULT_FAILED);
}

TEST_F(ContainerTest, DestroyingASharedContainerKeepsItListedWithOneReference)
{
    C3DContainer* pParentA = E()->CreateContainer(1, false);
    C3DContainer* pParentB = E()->CreateContainer(2, false);
    C3DContainer* pShared = E()->CreateContainer(3, false);
    C3DCallbackContainer* pGrandChild = E()->CreateCallbackContainer(4, false);
    pGrandChild->SetText(u"owned");
    pParentA->AddChild(pShared, true);
    pParentB->AddChild(pShared, true);
    pShared->AddChild(pGrandChild, true);
    ASSERT_EQ(Listed(), 4u);

    // The node has two parents and so two references. This call drops one and reports failure
    // because the node lives on, but its children are destroyed all the same. Failure here does
    // not mean that nothing happened.
    EXPECT_EQ(E()->DestroyContainer(pShared), RESULT_FAILED);
    EXPECT_EQ(pShared->GetRefCount(), 1);
    EXPECT_EQ(Listed(), 3u); // its child is gone
    EXPECT_EQ(pShared->FindById(4), nullptr);

    // Destroying a parent takes the shared node's last reference and unlinks it.
    EXPECT_EQ(E()->DestroyContainer(pParentA), RESULT_OK);
    EXPECT_EQ(Listed(), 1u);
    EXPECT_EQ(pParentB->FindById(3), nullptr);
    EXPECT_EQ(E()->DestroyContainer(pParentB), RESULT_OK);
    EXPECT_EQ(Listed(), 0u);
    EXPECT_EQ(E()->DestroyContainer(nullptr), RESULT_FAILED);
}

TEST_F(ContainerTest, DestroyingAnAttachedNodeDetachesItFromItsParent)
{
    C3DContainer* pTop = Box(1, 0, 0, 100);
    C3DContainer* pChild = Box(2, 0, 0, 10);
    pTop->AddChild(pChild, true);
    pTop->UpdateWorldMatrix();
    EXPECT_EQ(E()->DestroyContainer(pChild), RESULT_OK);
    // The parent no longer reaches the deleted node.
    EXPECT_EQ(Hit(pTop, 1, 1), pTop);
    // Drawing and setting the alpha both walk the children, so a link left behind would lead them
    // to the deleted node.
    pTop->Draw(0);
    pTop->SetAlpha(0x10);
    EXPECT_EQ(pTop->FindById(2), nullptr);
}

TEST_F(ContainerTest, DestroyChildrenKeepsTheContainer)
{
    C3DContainer* pTop = E()->CreateContainer(1, true);
    C3DContainer* pA = E()->CreateContainer(2, false);
    pTop->AddChild(pA, true);
    pA->AddChild(E()->CreateContainer(3, false), true);
    // The grandchild goes as well: of three listed containers only the top is left.
    EXPECT_EQ(E()->DestroyContainerChildren(pTop), RESULT_OK);
    EXPECT_EQ(Listed(), 1u);
    EXPECT_EQ(pTop->FindById(2), nullptr);
    EXPECT_EQ(E()->DestroyContainerChildren(nullptr), RESULT_FAILED);
    // Whatever is left over goes at unload.
    pTop->AddChild(E()->CreateContainer(4, false), true);
}

TEST_F(ContainerTest, ObjectContainerDrawsItsObjectWithItsColourMatrixAndTexture)
{
    C3DObject* pObject = E()->CreateObject(0x28010, 0x20C29);
    ASSERT_EQ(pObject->Create(2, 8, 8), RESULT_OK);
    // The indices and parts are filled in between Lock and Unlock. With two parts, the number of
    // Submit entries tells a whole-object draw, which adds 2, from the draw of a single part,
    // which adds 1.
    pObject->Lock();
    pObject->FillIndices();
    pObject->SetPart(0, 0, 4, 0, 4, 2, 0, 0, 0);
    pObject->SetPart(1, 4, 4, 4, 4, 2, 0, 0, 1);
    pObject->Unlock(1);
    C3DTexture* pTexture = E()->CreateTexture(0, 0x52);

    C3DObjectContainer* pNode = E()->CreateObjectContainer(1, false);
    pNode->SetObject(pObject);
    pNode->SetColor(0x80112233, false, 0);
    const vec3 v{5, 6, 0};
    pNode->SetTranslation(&v);
    pNode->UpdateWorldMatrix();
    pNode->Draw(0);
    EXPECT_EQ(pObject->m_dwColor, 0x80112233u);
    // The pointers themselves are compared: drawing makes the object refer to the node's matrix
    // instead of copying it. That matrix has to stay alive for as long as the object may use it.
    EXPECT_EQ(pObject->GetMatrix(), pNode->GetWorldMatrix());
    EXPECT_EQ(E()->CountLog("Submit"), 2u);
    EXPECT_EQ(pObject->GetPartTexture(0, 0), nullptr);

    pNode->SetPart(1);
    pNode->SetTexture(pTexture);
    pNode->Draw(0);
    EXPECT_EQ(E()->CountLog("Submit"), 3u);
    // The node's texture goes just to the part it draws. Part 0 keeps its empty slot until the
    // node is set back to -1 and drawn again.
    EXPECT_EQ(pObject->GetPartTexture(1, 0), pTexture);
    EXPECT_EQ(pObject->GetPartTexture(0, 0), nullptr);

    pNode->SetPart(-1);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 0, 1};
    // The given matrix takes the place of the node's own world matrix for this draw, and the
    // object is left pointing to the local array m.
    pNode->DrawWithMatrix(m);
    EXPECT_EQ(pObject->GetMatrix(), m);
    EXPECT_EQ(pObject->GetPartTexture(0, 0), pTexture);
    EXPECT_EQ(E()->CountLog("Submit"), 5u);
    // The object still refers to the node's texture and to the array on the stack. Both links are
    // cut before the node, the object and the texture are destroyed.
    pObject->SetTexture(nullptr, 0);
    pObject->ResetMatrixPointer();
    E()->DestroyContainer(pNode);
    E()->DestroyObject(pObject);
    E()->DestroyTexture(pTexture);
}

// The arguments of one callback call. Position and scale are copied out because they arrive as
// pointers; pData stays a raw pointer and can be read only while the node keeps its data.
struct SCallbackRecord
{
    vec3 vPosition;
    DWORD dwColor;
    float afScale[2];
    DWORD dwValue;
    void* pData;
    void* pUserData;
};

// Expects the user data to be the address of the test's vector of records; the cast cannot check
// this.
void RecordCall(const vec3* pPosition, DWORD dwColor, const float* pScale, DWORD dwValue, void* pData, void* pUserData)
{
    auto* pCalls = static_cast<std::vector<SCallbackRecord>*>(pUserData);
    pCalls->push_back(SCallbackRecord{*pPosition, dwColor, {pScale[0], pScale[1]}, dwValue, pData, pUserData});
}

TEST_F(ContainerTest, CallbackContainerHandsItsDrawArguments)
{
    std::vector<SCallbackRecord> calls;
    C3DContainer* pTop = E()->CreateContainer(1, false);
    C3DCallbackContainer* pNode = E()->CreateCallbackContainer(2, false);
    pTop->AddChild(pNode, true);
    pNode->SetCallback(RecordCall);
    pNode->SetUserData(&calls);
    pNode->SetScale(10.0f, 20.0f);
    pNode->SetValue(0xFFFF);
    pNode->SetValue2(7);
    pNode->SetColor(0xFF336699, false, 0);
    pNode->SetText(u"text");
    // The parent's scale acts on the child's position and size alike: (4, 5) becomes (8, 15), and
    // the scale of 10 by 20 becomes 20 by 60.
    pTop->Scale(2.0f, 3.0f, 1.0f);
    const vec3 v{4, 5, 6};
    pNode->SetTranslation(&v);
    pTop->UpdateWorldMatrix();
    pTop->Draw(0);

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].vPosition.x, 8);
    EXPECT_FLOAT_EQ(calls[0].vPosition.y, 15);
    EXPECT_EQ(calls[0].dwColor, 0xFF336699u);
    EXPECT_FLOAT_EQ(calls[0].afScale[0], 20.0f);
    EXPECT_FLOAT_EQ(calls[0].afScale[1], 60.0f);
    EXPECT_EQ(calls[0].dwValue, 0xFFFFu);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(calls[0].pData)), u"text");
    EXPECT_EQ(pNode->GetValue2(), 7);

    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    // The matrix is passed down as it is: the child reports the matrix's own translation of -1 and
    // -3, without adding its offset of (4, 5, 6).
    pTop->DrawWithMatrix(m);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(calls[1].vPosition.x, -1);
    EXPECT_FLOAT_EQ(calls[1].vPosition.z, -3);
    EXPECT_FLOAT_EQ(calls[1].afScale[0], 20.0f); // the scale still comes from the world matrix

    // A plain pointer replaces (and frees) the owned copy.
    static int iData = 0;
    pNode->SetData(&iData);
    EXPECT_EQ(pNode->GetData(), &iData);
    // The cleared flag keeps the node from freeing memory it did not allocate, here a static
    // variable. SetText below makes the node own its data again.
    EXPECT_EQ(pNode->m_bOwnsData, 0);
    pNode->SetText(u"again"); // freed by the destructor at unload
}
} // namespace
