// CNetworkEngine and CNetworkEngineWin32: the object lists, their creation, destruction and unload.
#include "engine/network/NetworkEngine.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/SharedInfos.h"

namespace
{
// Releases and deletes every object of a list, then logs the leak line (with the enable flag clear).
template <typename T> void EmptyList(SSharedInfos* pSharedInfos, CLinkedList& list, const WCHAR* pszLeakLine)
{
    bool bLeaks = false;
    // The loop relies on RemoveCurrent to take out the current entry and hand back the next
    // object, or null at the end. The entries are untyped, so T must be the type under which
    // MakeObject stored them.
    for (void* p = list.GetFirst(); p; p = list.RemoveCurrent())
    {
        T* pObject = static_cast<T*>(p);
        pObject->Release();
        delete pObject;
        bLeaks = true;
    }
    // One line is logged per list, however many objects were left in it. The block may be null,
    // and then so is the log path.
    if (bLeaks)
        WriteLog(pSharedInfos ? pSharedInfos->m_szLogPath : nullptr, 0, pszLeakLine);
}

// Makes a TMade but lists it as a T pointer, because EmptyList and DestroyObject later treat the
// entry as a T. Returns null when memory runs out or the list refuses the object.
template <typename TMade, typename T> T* MakeObject(SSharedInfos* pSharedInfos, CLinkedList& list)
{
    TMade* pObject = new (std::nothrow) TMade(pSharedInfos);
    if (!pObject)
        return nullptr;
    pObject->Init();
    if (list.AddLast(static_cast<T*>(pObject)) < 0)
    {
        // The list did not take the object, so no later unload would find it; it has to be deleted
        // here.
        delete pObject;
        return nullptr;
    }
    return pObject;
}

// Null fails; an object the list does not hold is left alone.
template <typename T> HRESULT DestroyObject(CLinkedList& list, T* pObject)
{
    if (!pObject)
        return RESULT_FAILED;
    // The list is asked before the object is touched, so a pointer that was already destroyed is
    // not dereferenced when the list no longer holds it.
    if (list.Remove(pObject) < 0)
        return RESULT_OK;
    // The result is saved because the object is gone by the time it is returned.
    HRESULT hr = pObject->Release();
    delete pObject;
    return hr;
}
} // namespace

// Destroys the objects themselves, so pointers that callers still hold are invalid afterwards. A
// second call finds the lists empty and logs nothing.
HRESULT CNetworkEngine::Unload()
{
    EmptyList<CNetworkClientHTTP>(m_pSharedInfos, m_listNertworkClientHTTP,
                                  u"# CNetworkEngine::m_listNertworkClientHTTP detected memory leaks !\n");
    EmptyList<CNetworkClientTCP>(m_pSharedInfos, m_listNertworkClientTCP,
                                 u"# CNetworkEngine::m_listNertworkClientTCP detected memory leaks !\n");
    EmptyList<CNetworkServerTCP>(m_pSharedInfos, m_listNertworkServerTCP,
                                 u"# CNetworkEngine::m_listNertworkServerTCP detected memory leaks !\n");
    EmptyList<CNetworkClientUDP>(m_pSharedInfos, m_listNertworkClientUDP,
                                 u"# CNetworkEngine::m_listNertworkClientUDP detected memory leaks !\n");
    EmptyList<CNetworkServerUDP>(m_pSharedInfos, m_listNertworkServerUDP,
                                 u"# CNetworkEngine::m_listNertworkServerUDP detected memory leaks !\n");
    return RESULT_OK;
}

CNetworkEngineWin32::CNetworkEngineWin32(SSharedInfos* pSharedInfos) : CNetworkEngine(pSharedInfos)
{
    // Publishes the address of a member, which is valid only as long as this engine lives; the
    // destructor withdraws it.
    if (pSharedInfos)
        pSharedInfos->m_pNetworkData = &m_dwPrivate;
}

CNetworkEngineWin32::~CNetworkEngineWin32()
{
    // The lists free no nodes: whatever the callers left is destroyed here.
    CNetworkEngine::Unload();
    // Cleared only if it still points into this engine, so an entry set by another one survives.
    // The block must outlive the engine, because it is read here.
    if (m_pSharedInfos && m_pSharedInfos->m_pNetworkData == &m_dwPrivate)
        m_pSharedInfos->m_pNetworkData = nullptr;
}

HRESULT CNetworkEngineWin32::Load(HWND hWnd)
{
    return CNetworkEngine::Load(hWnd) < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CNetworkEngineWin32::Unload()
{
    return CNetworkEngine::Unload() < 0 ? RESULT_FAILED : RESULT_OK;
}

// The callback and user data are set before the caller gets the client, so they are in place for
// its first Get. A null callback is allowed, as Get then skips the call. The user data is passed
// on untouched.
CNetworkClientHTTP* CNetworkEngineWin32::CreateClientHTTP(PFNETWORKRESPONSE pfResponse, void* pUserData)
{
    CNetworkClientHTTP* pClient =
        MakeObject<CNetworkClientHTTPWin32, CNetworkClientHTTP>(m_pSharedInfos, m_listNertworkClientHTTP);
    if (pClient)
    {
        pClient->m_pfResponse = pfResponse;
        pClient->m_pUserData = pUserData;
    }
    return pClient;
}

HRESULT CNetworkEngineWin32::DestroyClientHTTP(CNetworkClientHTTP* pClient)
{
    return DestroyObject(m_listNertworkClientHTTP, pClient);
}

CNetworkClientTCP* CNetworkEngineWin32::CreateClientTCP()
{
    // The second type and the list must match those in DestroyClientTCP and in
    // CNetworkEngine::Unload; the same holds for the other kinds.
    return MakeObject<CNetworkClientTCPWin32, CNetworkClientTCP>(m_pSharedInfos, m_listNertworkClientTCP);
}

HRESULT CNetworkEngineWin32::DestroyClientTCP(CNetworkClientTCP* pClient)
{
    return DestroyObject(m_listNertworkClientTCP, pClient);
}

CNetworkServerTCP* CNetworkEngineWin32::CreateServerTCP()
{
    return MakeObject<CNetworkServerTCPWin32, CNetworkServerTCP>(m_pSharedInfos, m_listNertworkServerTCP);
}

HRESULT CNetworkEngineWin32::DestroyServerTCP(CNetworkServerTCP* pServer)
{
    return DestroyObject(m_listNertworkServerTCP, pServer);
}

CNetworkClientUDP* CNetworkEngineWin32::CreateClientUDP()
{
    return MakeObject<CNetworkClientUDPWin32, CNetworkClientUDP>(m_pSharedInfos, m_listNertworkClientUDP);
}

HRESULT CNetworkEngineWin32::DestroyClientUDP(CNetworkClientUDP* pClient)
{
    return DestroyObject(m_listNertworkClientUDP, pClient);
}

CNetworkServerUDP* CNetworkEngineWin32::CreateServerUDP()
{
    return MakeObject<CNetworkServerUDPWin32, CNetworkServerUDP>(m_pSharedInfos, m_listNertworkServerUDP);
}

HRESULT CNetworkEngineWin32::DestroyServerUDP(CNetworkServerUDP* pServer)
{
    return DestroyObject(m_listNertworkServerUDP, pServer);
}

CBaseObject* CreateNetworkWin32(SSharedInfos* pSharedInfos)
{
    // A null result on exhausted memory lets the caller report a failed module instead of meeting
    // an exception.
    return new (std::nothrow) CNetworkEngineWin32(pSharedInfos);
}
