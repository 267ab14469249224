// The TCP and UDP objects of the network engine: empty shells in this system.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"

// Four TCP and UDP client and server classes that do no network work: Init and Release return
// RESULT_OK at once, so success from them says nothing about a connection. Each object only keeps
// the shared-infos pointer given to its constructor; it does not own it, and no destructor here
// frees it. The Win32 classes add nothing and take over the base constructors.
struct SSharedInfos;

class CNetworkClientTCP : public CBaseObject
{
public:
    explicit CNetworkClientTCP(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}
    virtual HRESULT Init() { return RESULT_OK; }
    virtual HRESULT Release() { return RESULT_OK; }
    SSharedInfos* m_pSharedInfos;
};

class CNetworkServerTCP : public CBaseObject
{
public:
    explicit CNetworkServerTCP(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}
    virtual HRESULT Init() { return RESULT_OK; }
    virtual HRESULT Release() { return RESULT_OK; }
    SSharedInfos* m_pSharedInfos;
};

class CNetworkClientUDP : public CBaseObject
{
public:
    explicit CNetworkClientUDP(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}
    virtual HRESULT Init() { return RESULT_OK; }
    virtual HRESULT Release() { return RESULT_OK; }
    SSharedInfos* m_pSharedInfos;
};

class CNetworkServerUDP : public CBaseObject
{
public:
    explicit CNetworkServerUDP(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}
    virtual HRESULT Init() { return RESULT_OK; }
    virtual HRESULT Release() { return RESULT_OK; }
    SSharedInfos* m_pSharedInfos;
};

// The Win32 versions behave the same.
class CNetworkClientTCPWin32 : public CNetworkClientTCP
{
    using CNetworkClientTCP::CNetworkClientTCP;
};
// The using line stands in the private part of the class, yet the constructor stays public,
// because inherited constructors keep the access they have in the base.
class CNetworkServerTCPWin32 : public CNetworkServerTCP
{
    using CNetworkServerTCP::CNetworkServerTCP;
};
class CNetworkClientUDPWin32 : public CNetworkClientUDP
{
    using CNetworkClientUDP::CNetworkClientUDP;
};
class CNetworkServerUDPWin32 : public CNetworkServerUDP
{
    using CNetworkServerUDP::CNetworkServerUDP;
};
