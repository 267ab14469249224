// WinINet on libcurl against the loopback test server: gathering, escaping, redirects, status, headers, failures.
#include "platform/wininet/WinINet.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <future>
#include <string>

#include "platform/win32/Utf.h"
#include "support/HttpStub.h"
#include "support/MustRun.h"
#include "support/TestCertificates.h"
#include "support/ThreadLimit.h"

namespace
{
// A host name of the test's own, which no machine's configuration names (".test" is kept for tests): this
// program's getaddrinfo, which the layer and libcurl call in place of the C library's, gives it the loopback
// address and keeps the thread it was looked up on. Every other name is the C library's.
constexpr char kOwnHost[] = "brannoc-stub.test";
std::atomic<pid_t> g_ownHostLookedUpOn{0};
} // namespace

extern "C" int getaddrinfo(const char* pszNode, const char* pszService, const addrinfo* pHints, addrinfo** ppResult)
{
    using PFGETADDRINFO = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto s_pfLibrary = reinterpret_cast<PFGETADDRINFO>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!pszNode || std::strcmp(pszNode, kOwnHost) != 0)
        return s_pfLibrary(pszNode, pszService, pHints, ppResult);
    g_ownHostLookedUpOn = gettid();
    addrinfo hints = pHints ? *pHints : addrinfo{};
    hints.ai_flags |= AI_NUMERICHOST;
    return s_pfLibrary("127.0.0.1", pszService, &hints, ppResult);
}

namespace
{
struct SReply
{
    bool bOpened = false;
    std::string body;
};

// Opens the URL and reads the body in reads of nChunk bytes.
SReply Fetch(const std::string& url, DWORD nChunk = 100000, DWORD dwFlags = INTERNET_FLAG_RELOAD)
{
    SReply reply;
    HINTERNET hNet = InternetOpenW(u"WebForm 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    EXPECT_NE(hNet, nullptr);
    HINTERNET hUrl = InternetOpenUrlW(hNet, Utf8ToUtf16(url).c_str(), nullptr, 0, dwFlags, 0);
    reply.bOpened = hUrl != nullptr;
    if (hUrl)
    {
        std::string buffer(nChunk, '\0');
        DWORD n = 0;
        while (InternetReadFile(hUrl, buffer.data(), nChunk, &n) && n > 0)
            reply.body.append(buffer.data(), n);
        InternetCloseHandle(hUrl);
    }
    InternetCloseHandle(hNet);
    return reply;
}

std::string Pattern(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}
} // namespace

TEST(WinINet, ReadsGatherTheBodyAcrossArrivals)
{
    CHttpStub stub;
    ASSERT_TRUE(stub.IsRunning());
    HINTERNET hNet = InternetOpenW(u"WebForm 1", 0, nullptr, nullptr, 0);
    HINTERNET hUrl =
        InternetOpenUrlW(hNet, Utf8ToUtf16(stub.Url("/chunked/50000")).c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    ASSERT_NE(hUrl, nullptr);
    std::string buffer(40000, '\0');
    DWORD n = 0;
    // The body arrives in pieces of 1,000 bytes; one read waits for all it asks.
    ASSERT_TRUE(InternetReadFile(hUrl, buffer.data(), 40000, &n));
    EXPECT_EQ(n, 40000u);
    EXPECT_EQ(buffer, Pattern(40000));
    ASSERT_TRUE(InternetReadFile(hUrl, buffer.data(), 40000, &n));
    EXPECT_EQ(n, 10000u);
    ASSERT_TRUE(InternetReadFile(hUrl, buffer.data(), 40000, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(InternetCloseHandle(hUrl));
    EXPECT_TRUE(InternetCloseHandle(hNet));
}

TEST(WinINet, RequestShapes)
{
    CHttpStub stub;
    ASSERT_TRUE(stub.IsRunning());
    // A blank is escaped, not refused.
    EXPECT_EQ(Fetch(stub.Url("/echo/a b")).body, "/echo/a%20b");
    EXPECT_EQ(Fetch(stub.Url("/echo/x%41")).body, "/echo/x%41");
    // Redirects are followed.
    EXPECT_EQ(Fetch(stub.Url("/redirect")).body, Pattern(10));
    // An error status is an answer like any other.
    SReply missing = Fetch(stub.Url("/missing"));
    EXPECT_TRUE(missing.bOpened);
    EXPECT_EQ(missing.body, "not here");
    EXPECT_EQ(Fetch(stub.Url("/agent")).body, "WebForm 1");
    // The reload flag asks every cache on the way to pass the request on.
    EXPECT_NE(Fetch(stub.Url("/headers")).body.find("Cache-Control: no-cache"), std::string::npos);
    // Large bodies read in small pieces arrive whole.
    EXPECT_EQ(Fetch(stub.Url("/size/200000"), 7000).body, Pattern(200000));
}

// An https server's certificate must verify against the trusted authorities (the tests': BRANNOC_CA_FILE) and name
// the host; a request that does not get such a peer is not opened. An https request is never redirected onto
// plain http, where a query would travel in the clear.
TEST(WinINet, HttpsTakesOnlyAVerifiedPeerAndStaysHttps)
{
    const CTestCertificates& certificates = CTestCertificates::Get();
    ASSERT_TRUE(certificates.IsMade());
    const struct
    {
        const char* pszCase;
        ETestCertificate eCertificate;
        bool bTrustTestAuthority;
        bool bOpened;
    } kCases[] = {
        {"signed by the trusted authority", ETestCertificate::Trusted, true, true},
        {"the tests' authority not trusted (the system's alone)", ETestCertificate::Trusted, false, false},
        {"signed by an authority nobody trusts", ETestCertificate::OtherIssuer, true, false},
        {"of another host", ETestCertificate::OtherName, true, false},
        {"signed by itself", ETestCertificate::SelfSigned, true, false},
    };
    for (const auto& c : kCases)
    {
        const STlsFiles tls = certificates.Files(c.eCertificate);
        CHttpStub stub("http_stub.py", {}, &tls);
        ASSERT_TRUE(stub.IsRunning()) << c.pszCase;
        if (c.bTrustTestAuthority)
            setenv("BRANNOC_CA_FILE", certificates.CaFile().c_str(), 1);
        else
            unsetenv("BRANNOC_CA_FILE");
        const SReply reply = Fetch(stub.Url("/size/10"));
        EXPECT_EQ(reply.bOpened, c.bOpened) << c.pszCase;
        EXPECT_EQ(reply.body, c.bOpened ? Pattern(10) : "") << c.pszCase;
    }

    setenv("BRANNOC_CA_FILE", certificates.CaFile().c_str(), 1);
    const STlsFiles tls = certificates.Files(ETestCertificate::Trusted);
    CHttpStub secure("http_stub.py", {}, &tls);
    CHttpStub plain;
    ASSERT_TRUE(secure.IsRunning() && plain.IsRunning());
    EXPECT_EQ(Fetch(secure.Url("/redirect")).body, Pattern(10));
    EXPECT_EQ(Fetch(secure.Url("/redirect-to?" + secure.Url("/size/12"))).body, Pattern(12));
    EXPECT_FALSE(Fetch(secure.Url("/redirect-to?" + plain.Url("/size/12"))).bOpened);
    // From plain http, a redirect may go either way.
    EXPECT_EQ(Fetch(plain.Url("/redirect-to?" + secure.Url("/size/12"))).body, Pattern(12));
    unsetenv("BRANNOC_CA_FILE");
}

TEST(WinINet, UnreachableAndSilentServersFail)
{
    HINTERNET hNet = InternetOpenW(u"WebForm 1", 0, nullptr, nullptr, 0);
    ASSERT_NE(hNet, nullptr);
    std::string refused = "http://127.0.0.1:" + std::to_string(CHttpStub::ClosedPort()) + "/";
    EXPECT_EQ(InternetOpenUrlW(hNet, Utf8ToUtf16(refused).c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0), nullptr);
    EXPECT_EQ(InternetOpenUrlW(hNet, u"ftp://127.0.0.1/", nullptr, 0, INTERNET_FLAG_RELOAD, 0), nullptr);

    // A server that takes the request and never answers: the request fails once the layer's time-out, set short
    // here, runs out. It runs on a thread only so that a request that never ends fails the test (the generous cap)
    // instead of hanging it; the server, which goes first at the end, then ends the request.
    std::future<HINTERNET> request;
    CHttpStub stub;
    ASSERT_TRUE(stub.IsRunning());
    setenv("BRANNOC_HTTP_TIMEOUT_MS", "1500", 1);
    const std::u16string strHang = Utf8ToUtf16(stub.Url("/hang"));
    request = std::async(std::launch::async,
                         [&] { return InternetOpenUrlW(hNet, strHang.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0); });
    if (request.wait_for(std::chrono::minutes(2)) == std::future_status::ready)
    {
        HINTERNET hUrl = request.get();
        EXPECT_EQ(hUrl, nullptr);
        if (hUrl)
            InternetCloseHandle(hUrl);
    }
    else
        ADD_FAILURE() << "the request to a silent server did not end";
    unsetenv("BRANNOC_HTTP_TIMEOUT_MS");
    InternetCloseHandle(hNet);
}

// libcurl looks a host name up on a thread of its own; where none can start (a process limit), the name is looked
// up on the caller's thread and the request still made. In a child process held to no spare thread, through the
// test's own host name (curl resolves "localhost" without a thread).
TEST(WinINet, ShortOfThreadsAHostNameIsLookedUpOnTheCallersThread)
{
    CHttpStub stub("http_stub.py", {"127.0.0.1"});
    ASSERT_TRUE(stub.IsRunning());
    const std::string strUrl = std::string("http://") + kOwnHost + ":" + std::to_string(stub.Port()) + "/agent";
    std::string strOutput;
    const int iStatus = RunForked(
        [&]
        {
            const std::string strWhyNot = LimitThreads(0);
            if (!strWhyNot.empty())
            {
                std::printf("%s\n", strWhyNot.c_str());
                return 2;
            }
            std::printf("body \"%s\"\n", Fetch(strUrl).body.c_str());
            std::printf("looked up on the %s thread\n", g_ownHostLookedUpOn == gettid() ? "caller's" : "another");
            return 0;
        },
        &strOutput);
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "status " << iStatus << "\n" << strOutput;
    EXPECT_NE(strOutput.find("body \"WebForm 1\"\nlooked up on the caller's thread\n"), std::string::npos) << strOutput;
}
