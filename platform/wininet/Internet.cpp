// WinINet sessions and URL requests on libcurl: one easy handle per URL, pumped through a multi handle.
#include "platform/wininet/WinINet.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/win32/Threads.h"
#include "platform/win32/Utf.h"

namespace
{
// A connection must be made within this time and the whole request end within the total; BRANNOC_HTTP_TIMEOUT_MS
// shortens the total for tests.
constexpr long CONNECT_TIMEOUT_MS = 10000;
constexpr long TOTAL_TIMEOUT_MS = 20000;
// Body bytes taken in ahead of the reader before the transfer pauses.
constexpr size_t READ_AHEAD = 65536;

enum EHandleKind
{
    eSession = 1,
    eUrl = 2
};
} // namespace

struct SLayerInternet
{
    int iKind = 0;
    // Session.
    std::string strAgent;
    DWORD dwAccessType = 0;
    std::string strProxy;
    std::string strProxyBypass;
    // URL request.
    CURL* pEasy = nullptr;
    CURLM* pMulti = nullptr;
    curl_slist* pHeaders = nullptr;
    curl_slist* pResolved = nullptr; // the host's addresses, where they were looked up here
    std::string strBody;             // body bytes received and not yet read
    size_t nWanted = READ_AHEAD;
    bool bPaused = false;
    bool bDone = false;
    CURLcode result = CURLE_OK;
    bool bHeadersDone = false;
    long lBlockStatus = 0; // status of the header block being received
    bool bBlockRedirect = false;
    char szError[CURL_ERROR_SIZE] = {};
};

namespace
{
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// BRANNOC_CA_FILE=FILE (tests): https peers are verified against the certificate authorities in FILE alone, in place
// of the system's.
const char* TestCaFile()
{
    const char* psz = getenv("BRANNOC_CA_FILE");
    return psz && *psz ? psz : nullptr;
}

long TotalTimeout()
{
    if (const char* psz = getenv("BRANNOC_HTTP_TIMEOUT_MS"))
    {
        long l = strtol(psz, nullptr, 10);
        if (l > 0)
            return l;
    }
    return TOTAL_TIMEOUT_MS;
}

// Escapes what a URL cannot hold (blanks, control characters, bytes beyond ASCII and the unsafe
// " < > \ ^ ` { | }) as %XX of its UTF-8 bytes; an existing %XX stays as it is.
std::string EscapeUrl(const std::string& s)
{
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s)
    {
        if (c <= 0x20 || c >= 0x7F || strchr("\"<>\\^`{|}", c))
        {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

size_t OnBody(char* p, size_t size, size_t n, void* pUser)
{
    SLayerInternet* h = static_cast<SLayerInternet*>(pUser);
    size_t nBytes = size * n;
    // Keeps the memory bounded: once enough is waiting, the transfer pauses and curl hands this block again later.
    if (h->strBody.size() >= h->nWanted && nBytes > 0)
    {
        h->bPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    h->strBody.append(p, nBytes);
    h->bHeadersDone = true;
    return nBytes;
}

// Notes the end of the final header block (not an interim 1xx reply, nor a redirect that curl follows).
size_t OnHeader(char* p, size_t size, size_t n, void* pUser)
{
    SLayerInternet* h = static_cast<SLayerInternet*>(pUser);
    size_t nBytes = size * n;
    std::string line(p, nBytes);
    if (line.rfind("HTTP/", 0) == 0)
    {
        size_t sp = line.find(' ');
        h->lBlockStatus = sp == std::string::npos ? 0 : strtol(line.c_str() + sp + 1, nullptr, 10);
        h->bBlockRedirect = false;
    }
    else if (line.size() >= 9 && strncasecmp(line.c_str(), "location:", 9) == 0)
        h->bBlockRedirect = true;
    else if (line == "\r\n" || line == "\n")
    {
        bool bInterim = h->lBlockStatus >= 100 && h->lBlockStatus < 200;
        bool bFollowed = h->lBlockStatus >= 300 && h->lBlockStatus < 400 && h->bBlockRedirect;
        if (!bInterim && !bFollowed)
            h->bHeadersDone = true;
    }
    return nBytes;
}

// Runs the transfer until it has made progress or ended.
void Pump(SLayerInternet* h)
{
    int nRunning = 0;
    curl_multi_perform(h->pMulti, &nRunning);
    int nMsgs = 0;
    while (CURLMsg* pMsg = curl_multi_info_read(h->pMulti, &nMsgs))
        if (pMsg->msg == CURLMSG_DONE)
        {
            h->bDone = true;
            h->result = pMsg->data.result;
        }
    if (!h->bDone && nRunning == 0)
        h->bDone = true;
    if (!h->bDone)
        curl_multi_poll(h->pMulti, nullptr, 0, 50, nullptr);
}

// Runs the transfer until the final headers are in or it ended.
void RunToHeaders(SLayerInternet* h)
{
    while (!h->bHeadersDone && !h->bDone)
        Pump(h);
}

// The address's host looked up on this thread, as CURLOPT_RESOLVE takes it ("HOST:PORT:ADDRESS,..."); empty when
// it cannot be looked up.
std::string LookUpHere(const std::string& strUrl)
{
    CURLU* pUrl = curl_url();
    char* pszHost = nullptr;
    char* pszPort = nullptr;
    std::string strEntry;
    if (pUrl && curl_url_set(pUrl, CURLUPART_URL, strUrl.c_str(), 0) == CURLUE_OK &&
        curl_url_get(pUrl, CURLUPART_HOST, &pszHost, 0) == CURLUE_OK &&
        curl_url_get(pUrl, CURLUPART_PORT, &pszPort, CURLU_DEFAULT_PORT) == CURLUE_OK)
    {
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* pFound = nullptr;
        if (getaddrinfo(pszHost, pszPort, &hints, &pFound) == 0)
        {
            std::string strAddresses;
            for (const addrinfo* p = pFound; p; p = p->ai_next)
            {
                char sz[INET6_ADDRSTRLEN] = {};
                const void* pAddress =
                    p->ai_family == AF_INET6
                        ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr)
                        : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr);
                if ((p->ai_family != AF_INET && p->ai_family != AF_INET6) ||
                    !inet_ntop(p->ai_family, pAddress, sz, sizeof(sz)))
                    continue;
                strAddresses += (strAddresses.empty() ? "" : ",") +
                                (p->ai_family == AF_INET6 ? "[" + std::string(sz) + "]" : std::string(sz));
            }
            freeaddrinfo(pFound);
            if (!strAddresses.empty())
                strEntry = std::string(pszHost) + ":" + pszPort + ":" + strAddresses;
        }
    }
    curl_free(pszHost);
    curl_free(pszPort);
    curl_url_cleanup(pUrl);
    return strEntry;
}

void FreeUrl(SLayerInternet* h)
{
    if (h->pMulti && h->pEasy)
        curl_multi_remove_handle(h->pMulti, h->pEasy);
    if (h->pEasy)
        curl_easy_cleanup(h->pEasy);
    if (h->pMulti)
        curl_multi_cleanup(h->pMulti);
    if (h->pHeaders)
        curl_slist_free_all(h->pHeaders);
    if (h->pResolved)
        curl_slist_free_all(h->pResolved);
    delete h;
}

// Loopback addresses never go through a proxy; the user's own list is kept.
std::string NoProxyList(const SLayerInternet* pSession)
{
    std::string list = "localhost,127.0.0.1,::1";
    if (!pSession->strProxyBypass.empty())
        list += "," + pSession->strProxyBypass;
    const char* pszEnv = getenv("no_proxy");
    if (!pszEnv)
        pszEnv = getenv("NO_PROXY");
    if (pszEnv && *pszEnv)
        list += std::string(",") + pszEnv;
    for (char& c : list)
        if (c == ';' || c == ' ')
            c = ',';
    return list;
}
} // namespace

HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy, LPCWSTR lpszProxyBypass, DWORD)
{
    if (dwAccessType != INTERNET_OPEN_TYPE_PRECONFIG && dwAccessType != INTERNET_OPEN_TYPE_DIRECT &&
        dwAccessType != INTERNET_OPEN_TYPE_PROXY)
        return nullptr;
    if (dwAccessType == INTERNET_OPEN_TYPE_PROXY && (!lpszProxy || !*lpszProxy))
        return nullptr;
    GlobalInit();
    SLayerInternet* h = new (std::nothrow) SLayerInternet;
    if (!h)
        return nullptr;
    h->iKind = eSession;
    h->strAgent = lpszAgent ? Utf16ToUtf8(lpszAgent) : "";
    h->dwAccessType = dwAccessType;
    if (dwAccessType == INTERNET_OPEN_TYPE_PROXY)
    {
        h->strProxy = Utf16ToUtf8(lpszProxy);
        if (lpszProxyBypass)
            h->strProxyBypass = Utf16ToUtf8(lpszProxyBypass);
    }
    return h;
}

HINTERNET InternetOpenUrlW(HINTERNET hInternet, LPCWSTR lpszUrl, LPCWSTR lpszHeaders, DWORD dwHeadersLength,
                           DWORD dwFlags, DWORD_PTR)
{
    if (!hInternet || hInternet->iKind != eSession || !lpszUrl)
        return nullptr;
    SLayerInternet* h = new (std::nothrow) SLayerInternet;
    if (!h)
        return nullptr;
    h->iKind = eUrl;
    h->pEasy = curl_easy_init();
    h->pMulti = curl_multi_init();
    if (!h->pEasy || !h->pMulti)
    {
        FreeUrl(h);
        return nullptr;
    }
    CURL* e = h->pEasy;
    std::string url = EscapeUrl(Utf16ToUtf8(lpszUrl));
    // The fragment is not part of the request.
    size_t hash = url.find('#');
    if (hash != std::string::npos)
        url.resize(hash);
    long lTotal = TotalTimeout();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https request is never redirected onto plain http, where what it carries would travel in the clear.
    const bool bSecure = strncasecmp(url.c_str(), "https:", 6) == 0;
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, bSecure ? "https" : "http,https");
    // The peer's certificate must verify and name the host.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* pszCaFile = TestCaFile())
    {
        curl_easy_setopt(e, CURLOPT_CAINFO, pszCaFile);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, hInternet->strAgent.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, lTotal < CONNECT_TIMEOUT_MS ? lTotal : CONNECT_TIMEOUT_MS);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, lTotal);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, h->szError);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, h);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, h);
    // Content is passed on as the server sends it, as WinINet does without decoding options.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    if (hInternet->dwAccessType == INTERNET_OPEN_TYPE_DIRECT)
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    else if (hInternet->dwAccessType == INTERNET_OPEN_TYPE_PROXY)
        curl_easy_setopt(e, CURLOPT_PROXY, hInternet->strProxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, NoProxyList(hInternet).c_str());

    if (dwFlags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE))
    {
        h->pHeaders = curl_slist_append(h->pHeaders, "Cache-Control: no-cache");
        h->pHeaders = curl_slist_append(h->pHeaders, "Pragma: no-cache");
    }
    if (lpszHeaders)
    {
        std::u16string headers = dwHeadersLength == static_cast<DWORD>(-1)
                                     ? std::u16string(lpszHeaders)
                                     : std::u16string(lpszHeaders, dwHeadersLength);
        std::string all = Utf16ToUtf8(headers);
        size_t start = 0;
        while (start < all.size())
        {
            size_t end = all.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = all.size();
            if (end > start)
                h->pHeaders = curl_slist_append(h->pHeaders, all.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    if (h->pHeaders)
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, h->pHeaders);

    curl_multi_add_handle(h->pMulti, e);
    RunToHeaders(h);
    // libcurl looks the host name up on a thread of its own; where the system refuses one, the name is looked up
    // here and the request made again.
    if (h->bDone && h->result == CURLE_COULDNT_RESOLVE_HOST && !LayerCanStartThread())
    {
        const std::string strResolved = LookUpHere(url);
        if (!strResolved.empty())
        {
            LayerNoteThreadRefused("an HTTP request's name lookup (libcurl)",
                                   "the name is looked up on the program's thread");
            curl_multi_remove_handle(h->pMulti, e);
            h->pResolved = curl_slist_append(nullptr, strResolved.c_str());
            curl_easy_setopt(e, CURLOPT_RESOLVE, h->pResolved);
            h->bDone = false;
            h->result = CURLE_OK;
            h->szError[0] = 0;
            curl_multi_add_handle(h->pMulti, e);
            RunToHeaders(h);
        }
    }
    if (h->bDone && h->result != CURLE_OK && !h->bHeadersDone)
    {
        FreeUrl(h);
        return nullptr;
    }
    return h;
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, DWORD* lpdwNumberOfBytesRead)
{
    if (!lpdwNumberOfBytesRead)
        return FALSE;
    *lpdwNumberOfBytesRead = 0;
    if (!hFile || hFile->iKind != eUrl || (!lpBuffer && dwNumberOfBytesToRead > 0))
        return FALSE;
    hFile->nWanted = dwNumberOfBytesToRead > READ_AHEAD ? dwNumberOfBytesToRead : READ_AHEAD;
    while (hFile->strBody.size() < dwNumberOfBytesToRead && !hFile->bDone)
    {
        if (hFile->bPaused)
        {
            hFile->bPaused = false;
            curl_easy_pause(hFile->pEasy, CURLPAUSE_CONT);
        }
        Pump(hFile);
    }
    size_t n = hFile->strBody.size() < dwNumberOfBytesToRead ? hFile->strBody.size() : dwNumberOfBytesToRead;
    if (n == 0 && hFile->bDone && hFile->result != CURLE_OK)
        return FALSE;
    if (n)
        memcpy(lpBuffer, hFile->strBody.data(), n);
    hFile->strBody.erase(0, n);
    *lpdwNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET hInternet)
{
    if (!hInternet)
        return FALSE;
    if (hInternet->iKind == eUrl)
        FreeUrl(hInternet);
    else if (hInternet->iKind == eSession)
        delete hInternet;
    else
        return FALSE;
    return TRUE;
}
