// CNetworkEngine: the network module; makes and keeps HTTP clients and the TCP and UDP shells.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/LinkedList.h"
#include "engine/core/Result.h"
#include "engine/network/NetworkClientHTTP.h"
#include "engine/network/NetworkSockets.h"

// Hands out HTTP, TCP and UDP objects and remembers each in a list of its kind, so that whatever
// callers do not destroy can be destroyed at unload. The base class supplies the interface, the
// lists and the unload, while its create methods give null and its destroy methods fail. The Win32
// class overrides them with working versions. Its destructor empties the lists once more, so
// objects made after an Unload are not left behind.
struct SSharedInfos;

class CNetworkEngine : public CBaseObject
{
public:
    explicit CNetworkEngine(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}
    ~CNetworkEngine() override = default;
    // A copy would list the same objects a second time, and both engines would delete them.
    CNetworkEngine(const CNetworkEngine&) = delete;
    CNetworkEngine& operator=(const CNetworkEngine&) = delete;

    virtual HRESULT Load(HWND) { return RESULT_OK; }
    // Releases and deletes every object still listed.
    virtual HRESULT Unload();
    virtual CNetworkClientHTTP* CreateClientHTTP(PFNETWORKRESPONSE, void*) { return nullptr; }
    virtual HRESULT DestroyClientHTTP(CNetworkClientHTTP*) { return RESULT_FAILED; }
    virtual CNetworkClientTCP* CreateClientTCP() { return nullptr; }
    virtual HRESULT DestroyClientTCP(CNetworkClientTCP*) { return RESULT_FAILED; }
    virtual CNetworkServerTCP* CreateServerTCP() { return nullptr; }
    virtual HRESULT DestroyServerTCP(CNetworkServerTCP*) { return RESULT_FAILED; }
    virtual CNetworkClientUDP* CreateClientUDP() { return nullptr; }
    virtual HRESULT DestroyClientUDP(CNetworkClientUDP*) { return RESULT_FAILED; }
    virtual CNetworkServerUDP* CreateServerUDP() { return nullptr; }
    virtual HRESULT DestroyServerUDP(CNetworkServerUDP*) { return RESULT_FAILED; }

    // Not owned, and may be null; the Win32 class checks it before use.
    SSharedInfos* m_pSharedInfos;
    // The lists hold untyped pointers, each stored as the base type of its kind, and do not delete
    // the objects themselves.
    CLinkedList m_listNertworkClientHTTP;
    CLinkedList m_listNertworkClientTCP;
    CLinkedList m_listNertworkServerTCP;
    CLinkedList m_listNertworkClientUDP;
    CLinkedList m_listNertworkServerUDP;
};

class CNetworkEngineWin32 : public CNetworkEngine
{
public:
    explicit CNetworkEngineWin32(SSharedInfos* pSharedInfos);
    ~CNetworkEngineWin32() override;

    HRESULT Load(HWND hWnd) override;
    HRESULT Unload() override;
    CNetworkClientHTTP* CreateClientHTTP(PFNETWORKRESPONSE pfResponse, void* pUserData) override;
    HRESULT DestroyClientHTTP(CNetworkClientHTTP* pClient) override;
    CNetworkClientTCP* CreateClientTCP() override;
    HRESULT DestroyClientTCP(CNetworkClientTCP* pClient) override;
    CNetworkServerTCP* CreateServerTCP() override;
    HRESULT DestroyServerTCP(CNetworkServerTCP* pServer) override;
    CNetworkClientUDP* CreateClientUDP() override;
    HRESULT DestroyClientUDP(CNetworkClientUDP* pClient) override;
    CNetworkServerUDP* CreateServerUDP() override;
    HRESULT DestroyServerUDP(CNetworkServerUDP* pServer) override;

    DWORD m_dwPrivate = 0; // the back end's private block (m_pNetworkData); nothing reads it
};

// Factory of the module registry: a new CNetworkEngineWin32 over the block, or null when memory is exhausted.
CBaseObject* CreateNetworkWin32(SSharedInfos* pSharedInfos);
