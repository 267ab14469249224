// The network engine's object lists and the HTTP client's GET against the loopback test server.
#include "engine/network/NetworkEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/SharedInfos.h"
#include "platform/win32/Utf.h"
#include "support/HttpStub.h"

namespace
{
// What the response callback saw in its latest call. chAfter starts as 'x', not zero, so the check
// for a terminator cannot pass when no call was made.
struct SReceived
{
    int nCalls = 0;
    std::string bytes;
    char chAfter = 'x'; // the byte just after the block
};

// Copies the block, so the record does not depend on the client's buffer afterwards. It also reads
// pData[dwSize], one past the reported size, which is valid only because the client is expected to
// put a zero there.
void OnReply(const char* pData, DWORD dwSize, void* pUser)
{
    SReceived* p = static_cast<SReceived*>(pUser);
    ++p->nCalls;
    p->bytes.assign(pData, dwSize);
    p->chAfter = pData[dwSize];
}

class NetworkEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pInfos = std::make_unique<SSharedInfos>();
        m_pEngine = std::make_unique<CNetworkEngineWin32>(m_pInfos.get());
        ASSERT_EQ(m_pEngine->Load(nullptr), 0);
    }

    // The list keeps its own position between GetFirst and GetNext, so counting moves it: do not
    // call this in the middle of another walk over the same list.
    static size_t Count(CLinkedList& list)
    {
        size_t n = 0;
        for (void* p = list.GetFirst(); p; p = list.GetNext())
            ++n;
        return n;
    }

    // Declared before the engine so that it is destroyed after it; the engine is built on a raw
    // pointer to this block.
    std::unique_ptr<SSharedInfos> m_pInfos;
    std::unique_ptr<CNetworkEngineWin32> m_pEngine;
};
} // namespace

TEST_F(NetworkEngine, ListsOfEveryKind)
{
    EXPECT_EQ(m_pInfos->m_pNetworkData, &m_pEngine->m_dwPrivate);
    int iUser = 0;
    CNetworkClientHTTP* pHttp = m_pEngine->CreateClientHTTP(OnReply, &iUser);
    ASSERT_NE(pHttp, nullptr);
    EXPECT_EQ(pHttp->m_pfResponse, &OnReply);
    EXPECT_EQ(pHttp->m_pUserData, &iUser);
    CNetworkClientTCP* pTcp = m_pEngine->CreateClientTCP();
    CNetworkServerTCP* pTcpServer = m_pEngine->CreateServerTCP();
    CNetworkClientUDP* pUdp = m_pEngine->CreateClientUDP();
    CNetworkServerUDP* pUdpServer = m_pEngine->CreateServerUDP();
    ASSERT_TRUE(pTcp && pTcpServer && pUdp && pUdpServer);
    // The returned pointer is dropped on purpose. From here only the engine's list knows this
    // client, which makes it one of the leftovers for Unload.
    m_pEngine->CreateClientHTTP(nullptr, nullptr);
    EXPECT_EQ(Count(m_pEngine->m_listNertworkClientHTTP), 2u);
    EXPECT_EQ(Count(m_pEngine->m_listNertworkServerUDP), 1u);

    // Null fails; an object of another engine is left alone; a second destroy finds nothing.
    EXPECT_LT(m_pEngine->DestroyClientHTTP(nullptr), 0);
    EXPECT_LT(m_pEngine->DestroyServerUDP(nullptr), 0);
    CNetworkEngineWin32 other(m_pInfos.get());
    CNetworkClientHTTP* pForeign = other.CreateClientHTTP(nullptr, nullptr);
    // Zero is returned although nothing was destroyed, as the other engine's count of 1 confirms.
    // Success therefore does not tell a caller that the object is gone.
    EXPECT_EQ(m_pEngine->DestroyClientHTTP(pForeign), 0);
    EXPECT_EQ(Count(other.m_listNertworkClientHTTP), 1u);
    EXPECT_EQ(m_pEngine->DestroyClientHTTP(pHttp), 0);
    // pHttp no longer points to a live client here. The call must find that it is not listed and
    // leave it at that, without using the object.
    EXPECT_EQ(m_pEngine->DestroyClientHTTP(pHttp), 0);
    EXPECT_EQ(Count(m_pEngine->m_listNertworkClientHTTP), 1u);
    EXPECT_EQ(m_pEngine->DestroyClientTCP(pTcp), 0);
    EXPECT_EQ(Count(m_pEngine->m_listNertworkClientTCP), 0u);

    // Unload empties every list, whatever the callers forgot.
    EXPECT_EQ(m_pEngine->Unload(), 0);
    EXPECT_EQ(Count(m_pEngine->m_listNertworkClientHTTP), 0u);
    EXPECT_EQ(Count(m_pEngine->m_listNertworkServerTCP), 0u);
    EXPECT_EQ(Count(m_pEngine->m_listNertworkClientUDP), 0u);
    EXPECT_EQ(Count(m_pEngine->m_listNertworkServerUDP), 0u);

    // The base engine makes nothing.
    CNetworkEngine base(m_pInfos.get());
    EXPECT_EQ(base.CreateClientHTTP(OnReply, nullptr), nullptr);
    // pForeign is a live client, but the base engine refuses it with a failure, where the Win32
    // engine answered 0 for an object it did not list.
    EXPECT_LT(base.DestroyClientHTTP(pForeign), 0);
    CNetworkClientHTTP baseClient(m_pInfos.get());
    EXPECT_LT(baseClient.Get(u"http://127.0.0.1/"), 0);
}

TEST_F(NetworkEngine, GetHandsTheFirstBlockToTheCallback)
{
    CHttpStub stub;
    ASSERT_TRUE(stub.IsRunning());
    SReceived received;
    CNetworkClientHTTP* p = m_pEngine->CreateClientHTTP(OnReply, &received);
    struct SCase
    {
        const char* pszPath;
        size_t nExpected;
    } cases[] = {{"/size/16535", 16535}, {"/size/40000", 16535}, {"/size/12", 12}, {"/empty", 0}};
    for (const SCase& c : cases)
    {
        // The client holds the address of this record, so it is reset in place; a new record per
        // case would not be seen by the callback.
        received = SReceived();
        ASSERT_EQ(p->Get(Utf8ToUtf16(stub.Url(c.pszPath)).c_str()), 0) << c.pszPath;
        EXPECT_EQ(received.nCalls, 1) << c.pszPath;
        EXPECT_EQ(received.bytes.size(), c.nExpected) << c.pszPath;
        EXPECT_EQ(received.chAfter, '\0') << c.pszPath;
    }
    EXPECT_EQ(received.bytes, "");

    // Unreachable: failure, and no call.
    received = SReceived();
    std::string refused = "http://127.0.0.1:" + std::to_string(CHttpStub::ClosedPort()) + "/";
    EXPECT_LT(p->Get(Utf8ToUtf16(refused).c_str()), 0);
    EXPECT_EQ(received.nCalls, 0);

    // Without a callback the request still runs.
    CNetworkClientHTTP* pSilent = m_pEngine->CreateClientHTTP(nullptr, nullptr);
    EXPECT_EQ(pSilent->Get(Utf8ToUtf16(stub.Url("/size/10")).c_str()), 0);
}
