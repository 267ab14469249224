// CNetworkClientHTTPWin32::Get over WinINet.
#include "engine/network/NetworkClientHTTP.h"

#include "platform/wininet/WinINet.h"

HRESULT CNetworkClientHTTPWin32::Get(const WCHAR* pszUrl)
{
    // One byte more than a reply can hold, so that a full reply is followed by a zero byte too.
    char szReply[NETWORK_HTTP_REPLY_MAX + 1] = {};
    HINTERNET hInternet = InternetOpenW(u"WebForm 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!hInternet)
        return RESULT_FAILED;
    HINTERNET hUrl = InternetOpenUrlW(hInternet, pszUrl, nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!hUrl)
    {
        InternetCloseHandle(hInternet);
        return RESULT_FAILED;
    }
    DWORD dwRead = 0;
    if (InternetReadFile(hUrl, szReply, NETWORK_HTTP_REPLY_MAX, &dwRead) && m_pfResponse)
        m_pfResponse(szReply, dwRead, m_pUserData);
    InternetCloseHandle(hUrl);
    InternetCloseHandle(hInternet);
    return RESULT_OK;
}
