// datatool verbs on HTTP: get (through the network engine's HTTP client).
#include "tools/datatool/Verbs.h"

#include <memory>
#include <string>

#include "engine/core/SharedInfos.h"
#include "engine/network/NetworkEngine.h"
#include "platform/win32/Utf.h"

namespace
{
struct SReply
{
    // Tells an empty reply from none: a callback with size 0 leaves bytes empty but sets this, and
    // the verb then prints 0 instead of failing.
    bool bCalled = false;
    std::string bytes;
};

void OnReply(const char* pData, DWORD dwSize, void* pUserData)
{
    SReply* p = static_cast<SReply*>(pUserData);
    p->bCalled = true;
    // Copies the data, so the reply can be printed after the client and the engine are gone.
    p->bytes.assign(pData, dwSize);
}

// Prints the byte count the callback received, a newline, then those bytes.
int HttpGet(int argc, char** argv)
{
    if (!DatatoolArgs(argc, 1, 1, "http get", "URL"))
        return 2;
    auto pInfos = std::make_unique<SSharedInfos>();
    CNetworkEngineWin32 engine(pInfos.get());
    SReply reply;
    // A failed load and a failed client creation both end as null and share one message.
    CNetworkClientHTTP* pClient = engine.Load(nullptr) < 0 ? nullptr : engine.CreateClientHTTP(OnReply, &reply);
    if (!pClient)
        return DatatoolFail("the network engine cannot make an HTTP client");
    HRESULT hr = pClient->Get(Utf8ToUtf16(argv[0]).c_str());
    engine.DestroyClientHTTP(pClient);
    engine.Unload();
    // The result is tested only after the client and the engine were shut down, so a failed
    // request takes the same way out.
    if (hr < 0)
        return DatatoolFail(std::string("cannot open ") + argv[0]);
    if (!reply.bCalled)
        return DatatoolFail(std::string("no reply could be read from ") + argv[0]);
    std::printf("%zu\n", reply.bytes.size());
    // Written by count, since a reply may hold zero bytes that would end a printed string.
    std::fwrite(reply.bytes.data(), 1, reply.bytes.size(), stdout);
    return 0;
}

DATATOOL_VERB("http", "get", "URL", HttpGet);
} // namespace
