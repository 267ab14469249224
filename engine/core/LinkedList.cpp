// Doubly linked lists of pointer-sized values walked through one internal cursor.
#include "engine/core/LinkedList.h"

#include <cstring>
#include <new>

#include "engine/core/Result.h"

// Keeps values in a doubly linked chain and walks it with a single cursor held by the list, so
// nested walks over one list disturb each other. Adding puts the cursor on the new node, removing
// puts it on a neighbour, and the Get calls move it and return the value there, or null past
// either end. Nodes are made here as zeroed raw memory of the size GetNodeSize reports and freed
// in Unlink; the values are left alone. The counted list builds on this, keeping a reference count
// and flag in its larger nodes.
SListNode* CLinkedList::NewNode(void* pValue)
{
    // The list's own kind decides the node size; the node records are plain data.
    const size_t nSize = GetNodeSize();
    void* pMemory = ::operator new(nSize, std::nothrow);
    if (!pMemory)
        return nullptr;
    // Zeroing leaves both links null and, in a counted node, the flag and count at 0.
    std::memset(pMemory, 0, nSize);
    SListNode* pNode = static_cast<SListNode*>(pMemory);
    pNode->pValue = pValue;
    return pNode;
}

void CLinkedList::Unlink(SListNode* pNode, bool bForward)
{
    // A missing neighbour means that the node was an end of the list, so the end pointer moves
    // instead; removing the sole node leaves both ends null.
    if (pNode->pPrevious)
        pNode->pPrevious->pNext = pNode->pNext;
    else
        m_pFirst = pNode->pNext;
    if (pNode->pNext)
        pNode->pNext->pPrevious = pNode->pPrevious;
    else
        m_pLast = pNode->pPrevious;
    // Must come before the delete, as it reads the node's links.
    m_pCursor = bForward ? pNode->pNext : pNode->pPrevious;
    ::operator delete(pNode);
}

// A failed allocation leaves list and cursor as they were.
HRESULT CLinkedList::AddFirst(void* pValue)
{
    SListNode* pNode = NewNode(pValue);
    if (!pNode)
        return RESULT_FAILED;
    pNode->pNext = m_pFirst;
    if (m_pFirst)
        m_pFirst->pPrevious = pNode;
    else
        m_pLast = pNode;
    m_pFirst = pNode;
    m_pCursor = pNode;
    return RESULT_OK;
}

HRESULT CLinkedList::AddLast(void* pValue)
{
    SListNode* pNode = NewNode(pValue);
    if (!pNode)
        return RESULT_FAILED;
    pNode->pPrevious = m_pLast;
    if (m_pLast)
        m_pLast->pNext = pNode;
    else
        m_pFirst = pNode;
    m_pLast = pNode;
    m_pCursor = pNode;
    return RESULT_OK;
}

void* CLinkedList::GetFirst()
{
    m_pCursor = m_pFirst;
    return m_pCursor ? m_pCursor->pValue : nullptr;
}

void* CLinkedList::GetLast()
{
    m_pCursor = m_pLast;
    return m_pCursor ? m_pCursor->pValue : nullptr;
}

void* CLinkedList::GetNext()
{
    // After a walk has run off the end, this keeps returning null until another call sets the
    // cursor.
    if (!m_pCursor)
        return nullptr;
    m_pCursor = m_pCursor->pNext;
    return m_pCursor ? m_pCursor->pValue : nullptr;
}

void* CLinkedList::GetPrevious()
{
    if (!m_pCursor)
        return nullptr;
    m_pCursor = m_pCursor->pPrevious;
    return m_pCursor ? m_pCursor->pValue : nullptr;
}

// Returns the value after the removed one: with A, B, C and the cursor on B, B goes and C is
// returned. A loop that then also called GetNext would skip C.
void* CLinkedList::RemoveCurrent()
{
    if (!m_pCursor)
        return nullptr;
    Unlink(m_pCursor, true);
    return m_pCursor ? m_pCursor->pValue : nullptr;
}

void* CLinkedList::RemoveCurrentBackward()
{
    if (!m_pCursor)
        return nullptr;
    Unlink(m_pCursor, false);
    return m_pCursor ? m_pCursor->pValue : nullptr;
}

// Removes the first match alone; duplicates stay. The cursor moves to the node after it, wherever
// it was before.
HRESULT CLinkedList::Remove(void* pValue)
{
    for (SListNode* pNode = m_pFirst; pNode; pNode = pNode->pNext)
        if (pNode->pValue == pValue)
        {
            Unlink(pNode, true);
            return RESULT_OK;
        }
    return RESULT_FAILED;
}

HRESULT CRefCountList::AddFirst(void* pValue, BYTE bShareable)
{
    if (CLinkedList::AddFirst(pValue) < 0)
        return RESULT_FAILED;
    // The base call left the cursor on the new node, so Cursor() is that node. The inherited
    // one-argument adds skip this step and leave the count at 0.
    Cursor()->bShareable = bShareable;
    Cursor()->dwRefCount = 1;
    return RESULT_OK;
}

HRESULT CRefCountList::AddLast(void* pValue, BYTE bShareable)
{
    if (CLinkedList::AddLast(pValue) < 0)
        return RESULT_FAILED;
    Cursor()->bShareable = bShareable;
    Cursor()->dwRefCount = 1;
    return RESULT_OK;
}

void CRefCountList::AddRefCurrent()
{
    if (m_pCursor)
        ++Cursor()->dwRefCount;
}

DWORD CRefCountList::GetRefCountCurrent()
{
    return m_pCursor ? Cursor()->dwRefCount : 0;
}

BYTE CRefCountList::IsShareableCurrent()
{
    return m_pCursor ? Cursor()->bShareable : 0;
}

// Returns the next value whether the node went or stayed, so a loop can release each entry in
// turn. A count of 3 drops to 2 and the node stays; 1, 0 or bForce removes it.
void* CRefCountList::ReleaseCurrent(BYTE bForce)
{
    if (!m_pCursor)
        return nullptr;
    SRefCountNode* pNode = Cursor();
    const DWORD dwBefore = pNode->dwRefCount;
    // Guards against wrapping a count of 0.
    if (dwBefore > 0)
        pNode->dwRefCount = dwBefore - 1;
    if (bForce || dwBefore <= 1)
        return RemoveCurrent();
    return GetNext();
}

// RESULT_OK means that the node was removed. RESULT_FAILED covers both an unknown value and a
// count that merely went down; in the second case the cursor is left on the node.
HRESULT CRefCountList::Release(void* pValue, BYTE bForce)
{
    for (SListNode* pNode = m_pFirst; pNode; pNode = pNode->pNext)
    {
        if (pNode->pValue != pValue)
            continue;
        SRefCountNode* pRef = static_cast<SRefCountNode*>(pNode);
        const DWORD dwBefore = pRef->dwRefCount;
        if (dwBefore > 0)
            pRef->dwRefCount = dwBefore - 1;
        if (bForce || dwBefore <= 1)
        {
            Unlink(pNode, true);
            return RESULT_OK;
        }
        m_pCursor = pNode;
        return RESULT_FAILED;
    }
    return RESULT_FAILED;
}
