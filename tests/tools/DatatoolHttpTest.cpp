// datatool http get, run as a process against the loopback test server.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/HttpStub.h"
#include "support/WavFixture.h"
#include "tools/DatatoolHarness.h"

namespace
{
// Sets *pOut on failure as well, so that a test can check that nothing was printed. The error text
// is dropped; a test that needs it calls RunDatatool itself.
int HttpGet(const std::string& folder, const std::string& url, std::string* pOut, const std::string& env = "")
{
    const datatooltest::SRun run = datatooltest::RunDatatool(folder, {"http", "get", url}, env);
    *pOut = run.strOut;
    return run.iStatus;
}

// Repeats a to z, so 28 bytes end in "ab", and a lost or shifted piece of a reply shows up in the
// comparison.
std::string Pattern(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}
} // namespace

TEST(DatatoolHttp, RepliesAreCutAtTheBufferSize)
{
    CHttpStub stub;
    ASSERT_TRUE(stub.IsRunning());
    std::string folder = wavfixture::TempFolder();
    // The limit is tried exactly, one byte above and far above, each giving 16535 bytes; shorter
    // replies come whole, and an empty one prints "0" and a newline.
    struct SCase
    {
        const char* pszPath;
        size_t nBytes;
    } cases[] = {
        {"/size/16535", 16535}, {"/size/16536", 16535}, {"/size/50000", 16535}, {"/size/300", 300}, {"/empty", 0}};
    for (const SCase& c : cases)
    {
        std::string out;
        ASSERT_EQ(HttpGet(folder, stub.Url(c.pszPath), &out), 0) << c.pszPath;
        EXPECT_EQ(out, std::to_string(c.nBytes) + "\n" + Pattern(c.nBytes)) << c.pszPath;
    }
    std::string out;
    ASSERT_EQ(HttpGet(folder, stub.Url("/agent"), &out), 0);
    // The byte count, a newline, then the body with nothing added after it.
    EXPECT_EQ(out, "9\nWebForm 1");
}

TEST(DatatoolHttp, RefusedAndSilentServersFail)
{
    std::string folder = wavfixture::TempFolder();
    std::string out;
    // Failure prints nothing, not even a count of 0.
    EXPECT_EQ(HttpGet(folder, "http://127.0.0.1:" + std::to_string(CHttpStub::ClosedPort()) + "/", &out), 1);
    EXPECT_EQ(out, "");

    CHttpStub stub;
    ASSERT_TRUE(stub.IsRunning());
    // The server takes the request and never answers: the layer's time-out, set short here, ends it.
    const std::string strHang = stub.Url("/hang");
    // Run directly rather than through HttpGet, because the error text is checked too.
    const datatooltest::SRun run =
        datatooltest::RunDatatool(folder, {"http", "get", strHang}, "BRANNOC_HTTP_TIMEOUT_MS=1500");
    EXPECT_EQ(run.iStatus, 1);
    EXPECT_EQ(run.strOut, "");
    EXPECT_NE(run.strErr.find("cannot open " + strHang), std::string::npos) << run.strErr;
}
