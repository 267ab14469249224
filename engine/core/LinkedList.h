// Doubly linked lists of pointer-sized values walked through one internal cursor.
#pragma once

#include <cstddef>

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

// Node of CLinkedList.
struct SListNode
{
    void* pValue;
    SListNode* pNext;     // towards the last
    SListNode* pPrevious; // towards the first
};

// Node of CRefCountList.
struct SRefCountNode : SListNode
{
    BYTE bShareable;
    DWORD dwRefCount;
};

// Values are pointers the list does not own; 0 (null) marks the end of a walk, so it is never stored.
// The destructor frees no node: owners empty their lists first.
class CLinkedList : public CBaseObject
{
public:
    CLinkedList() = default;
    ~CLinkedList() override = default;
    CLinkedList(const CLinkedList&) = delete;
    CLinkedList& operator=(const CLinkedList&) = delete;

    virtual HRESULT AddFirst(void* pValue);
    virtual void* GetFirst();
    virtual void* GetNext();
    virtual void* RemoveCurrent();
    virtual HRESULT AddLast(void* pValue);
    virtual void* GetLast();
    virtual void* GetPrevious();
    virtual void* RemoveCurrentBackward();
    virtual HRESULT Remove(void* pValue);
    virtual size_t GetNodeSize() const { return sizeof(SListNode); }

protected:
    SListNode* NewNode(void* pValue);
    // Unlinks and frees pNode; the cursor goes to its next (bForward) or previous node.
    void Unlink(SListNode* pNode, bool bForward);

    SListNode* m_pFirst = nullptr;
    SListNode* m_pLast = nullptr;
    SListNode* m_pCursor = nullptr;
};

// CLinkedList whose nodes carry a shareable flag and a reference count.
class CRefCountList : public CLinkedList
{
public:
    using CLinkedList::AddFirst;
    using CLinkedList::AddLast;

    size_t GetNodeSize() const override { return sizeof(SRefCountNode); }
    virtual HRESULT AddFirst(void* pValue, BYTE bShareable);
    virtual HRESULT AddLast(void* pValue, BYTE bShareable);
    virtual void AddRefCurrent();
    virtual DWORD GetRefCountCurrent();
    virtual void* ReleaseCurrent(BYTE bForce);
    virtual BYTE IsShareableCurrent();
    virtual HRESULT Release(void* pValue, BYTE bForce);

private:
    SRefCountNode* Cursor() const { return static_cast<SRefCountNode*>(m_pCursor); }
};
