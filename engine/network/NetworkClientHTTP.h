// CNetworkClientHTTP: a GET that hands the first block of the reply to a callback; its WinINet version.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"

struct SSharedInfos;

// Receives the reply bytes (followed by a zero byte the count does not include), their count and the user data.
typedef void (*PFNETWORKRESPONSE)(const char* pData, DWORD dwSize, void* pUserData);

// Largest reply handed to the callback.
constexpr DWORD NETWORK_HTTP_REPLY_MAX = 16535;

class CNetworkClientHTTP : public CBaseObject
{
public:
    explicit CNetworkClientHTTP(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}
    ~CNetworkClientHTTP() override = default;

    virtual HRESULT Init() { return RESULT_OK; }
    virtual HRESULT Release() { return RESULT_OK; }
    virtual HRESULT Get(const WCHAR*) { return RESULT_FAILED; }

    SSharedInfos* m_pSharedInfos;
    void* m_pUserData = nullptr;
    PFNETWORKRESPONSE m_pfResponse = nullptr;
};

class CNetworkClientHTTPWin32 : public CNetworkClientHTTP
{
public:
    explicit CNetworkClientHTTPWin32(SSharedInfos* pSharedInfos) : CNetworkClientHTTP(pSharedInfos) {}

    HRESULT Release() override
    {
        Close();
        return RESULT_OK;
    }
    // Sends a GET of the URL without cache and calls the callback with at most NETWORK_HTTP_REPLY_MAX bytes of
    // the reply before returning. RESULT_FAILED when the URL cannot be opened; a failed read returns 0
    // without calling the callback.
    HRESULT Get(const WCHAR* pszUrl) override;
    // Keeps nothing open between requests: nothing to close.
    virtual HRESULT Close() { return RESULT_OK; }
};
