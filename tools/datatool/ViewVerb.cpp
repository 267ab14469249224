// datatool view: draws a model as the game draws its screen meshes and writes the last frame to a PNG.
#include "tools/datatool/Verbs.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "engine/core/3DMath.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/render/3DView.h"
#include "engine/render/dx81/3DEngineDX81.h"
#include "engine/render/gl/3DEngineGL.h"
#include "platform/win32/Utf.h"
#include "platform/win32/Win32.h"
#include "tools/datatool/ViewText.h"

namespace
{

constexpr const char* VIEW_USAGE =
    "[--renderer gl|d3d8] [--pack PAK] [--frames N] [--shot OUT.png] SOURCE | --text STRING --font SOURCE";
// One size serves the window, the viewport, the frame buffer and the picture. The pixel loops rely
// on these being equal, so change it only here.
constexpr WORD VIEW_WIDTH = 1024;
constexpr WORD VIEW_HEIGHT = 768;
// The game's screen meshes: screen kind, 16-bit indices, single colour; alpha, texture stage 0, material, lights.
constexpr DWORD VIEW_CREATE_FLAGS = 0x28010;
constexpr DWORD VIEW_RENDER_FLAGS = 0x20C29;
constexpr const WCHAR* VIEW_CLASS = u"DatatoolView";

// What the command line asks for, with the defaults of options that are left out. SOURCE and
// --font fill the same field, and bText is kept apart from strText so that an empty --text still
// selects text mode.
struct SViewOptions
{
    std::string strRenderer = "gl";
    std::string strPack;
    std::string strShot;
    std::string strSource;
    std::string strText;
    bool bText = false;
    int iFrames = 3;
};

// Entry names are narrow bytes: each byte becomes one unit, as the finder narrows them back.
std::u16string WidenBytes(const std::string& s)
{
    std::u16string out;
    for (unsigned char c : s)
        out += static_cast<char16_t>(c);
    return out;
}

// Reads the options in any order and checks them before a window or renderer is opened. On a false
// return pError holds the message, and pOptions may be partly filled.
bool ParseOptions(int argc, char** argv, SViewOptions* pOptions, std::string* pError)
{
    for (int i = 0; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (strArg == "--renderer" || strArg == "--pack" || strArg == "--frames" || strArg == "--shot" ||
            strArg == "--text" || strArg == "--font")
        {
            if (!bHasValue)
            {
                *pError = strArg + " needs a value";
                return false;
            }
            // The next word is taken as the value whatever it looks like, so a text that begins
            // with a dash can be given to --text.
            const std::string strValue = argv[++i];
            if (strArg == "--renderer")
                pOptions->strRenderer = strValue;
            else if (strArg == "--pack")
                pOptions->strPack = strValue;
            else if (strArg == "--shot")
                pOptions->strShot = strValue;
            else if (strArg == "--text")
            {
                pOptions->strText = strValue;
                pOptions->bText = true;
            }
            else if (strArg == "--font")
            {
                // A SOURCE given as a plain word fills this field as well, so --font together with
                // one is refused.
                if (!pOptions->strSource.empty())
                {
                    *pError = "only one SOURCE";
                    return false;
                }
                pOptions->strSource = strValue;
            }
            else
            {
                char* pEnd = nullptr;
                const long lFrames = std::strtol(strValue.c_str(), &pEnd, 10);
                // strtol stops at the first character that is no digit, so "10x" leaves pEnd on
                // the x and is refused. An empty value needs its own test because pEnd then
                // already points at the closing 0. A number too large for long comes back as its
                // limit and fails the range test, so the cast to int below loses nothing.
                if (strValue.empty() || *pEnd != 0 || lFrames < 1 || lFrames > 100000)
                {
                    *pError = "--frames takes a count from 1 to 100000";
                    return false;
                }
                pOptions->iFrames = (int)lFrames;
            }
        }
        else if (strArg.size() > 1 && strArg[0] == '-')
        {
            *pError = "unknown option " + strArg;
            return false;
        }
        else if (pOptions->strSource.empty())
            pOptions->strSource = strArg;
        else
        {
            *pError = "only one SOURCE";
            return false;
        }
    }
    if (pOptions->strSource.empty())
    {
        *pError = std::string("usage: datatool view ") + VIEW_USAGE;
        return false;
    }
    if (pOptions->strRenderer != "gl" && pOptions->strRenderer != "d3d8")
    {
        *pError = "unknown renderer " + pOptions->strRenderer + " (gl or d3d8)";
        return false;
    }
    return true;
}

// The shared-infos settings the world's load gives the renderer and its view.
void FillSharedInfos(SSharedInfos* p, C3DMath* pMath)
{
    // Only the pointer is stored, so the math object has to outlive the infos' use by the
    // renderer; the session holds both.
    p->m_pMath = pMath;
    // Virtual and real sizes are equal and the scales are 1, so screen coordinates correspond to
    // window pixels.
    p->m_wVirtualWidth = VIEW_WIDTH;
    p->m_wVirtualHeight = VIEW_HEIGHT;
    p->m_wRealWidth = VIEW_WIDTH;
    p->m_wRealHeight = VIEW_HEIGHT;
    p->m_fScaleX = p->m_fScaleY = p->m_fScaleZ = 1.0f;
    p->m_byColorDepth = 32;
    p->m_iOrientation = 1;
    p->m_fViewNear = 1.0f;
    p->m_fViewFar = 20000.0f;
    p->m_fViewNearScreen = -1000.0f;
    p->m_fViewFarScreen = 1000.0f;
    p->m_fViewDegField = 45.0f;
    p->m_bAlpha[0] = p->m_bAlpha[1] = 1;
    p->m_bDepthWrite[0] = p->m_bDepthWrite[1] = 1;
    p->m_dwClearColor = 0xFF000000;
    pMath->MatrixIdentity(p->m_matView);
    pMath->MatrixIdentity(p->m_matViewInverse);
    pMath->MatrixIdentity(p->m_matViewScreen);
    pMath->MatrixIdentity(p->m_matProjection3D);
    pMath->MatrixIdentity(p->m_matProjectionScreen);
}

// The folder part of a path, with its separator ("" when there is none).
std::u16string FolderOf(const std::u16string& strPath)
{
    // Both separators count: "models/a.bin" gives "models/", and a bare "a.bin" gives an empty
    // string.
    const size_t n = strPath.find_last_of(u"/\\");
    return n == std::u16string::npos ? std::u16string() : strPath.substr(0, n + 1);
}

// Everything the verb opens, closed in reverse order whatever happened.
struct SViewSession
{
    std::unique_ptr<SSharedInfos> pInfos = std::make_unique<SSharedInfos>();
    C3DMath math;
    HWND hWnd = nullptr;
    // Set once registration has succeeded, so that the destructor does not unregister a class this
    // session did not register.
    bool bClassRegistered = false;
    C3DEngine* pEngine = nullptr;
    // Kept apart from pEngine: an engine whose Load failed is still deleted, but not unloaded.
    bool bEngineLoaded = false;
    C3DObject* pObject = nullptr;
    std::unique_ptr<CViewText> pText;

    ~SViewSession()
    {
        // The order matters. The text's font and the mesh object use the engine, so they go before
        // Unload and delete. The window outlives the renderer that draws into it, and its class
        // can be unregistered only once the window is gone.
        pText.reset();
        if (pEngine)
        {
            if (pObject)
                pEngine->DestroyObject(pObject);
            if (bEngineLoaded)
                pEngine->Unload();
            delete pEngine;
        }
        ClosePackerFile(&pInfos->m_packer);
        if (hWnd)
            DestroyWindow(hWnd);
        if (bClassRegistered)
            UnregisterClassW(VIEW_CLASS, GetModuleHandleW(nullptr));
    }
};

bool WriteShot(SSharedInfos* pInfos, const std::string& strShot, std::vector<BYTE>& bottomUp)
{
    // The file's top row is the window's top row: OpenGL gives the bottom row first.
    const size_t nRow = (size_t)VIEW_WIDTH * 3;
    std::vector<BYTE> topDown(bottomUp.size());
    // Row y of the picture comes from row 767 - y of the frame, so the top row is taken from the
    // last one. A row is 1024 * 3 = 3072 bytes with no padding.
    for (size_t y = 0; y < VIEW_HEIGHT; ++y)
        std::memcpy(&topDown[y * nRow], &bottomUp[(VIEW_HEIGHT - 1 - y) * nRow], nRow);
    C3DTextureRaw picture(pInfos);
    if (picture.InitFromPointer(VIEW_WIDTH, VIEW_HEIGHT, 24, topDown.data()) < 0)
        return false;
    const std::u16string strPath = Utf8ToUtf16(strShot);
    const bool bOk = picture.SaveToPng(strPath.c_str()) >= 0;
    return bOk;
}

// The Direct3D 8 back buffer (ARGB, top row first) as RGB rows bottom row first, as OpenGL reads them.
bool ReadBackBufferD3D8(SSharedInfos* pInfos, std::vector<BYTE>& bottomUp)
{
    // Fills a buffer that the caller has already sized to 1024 * 768 * 3 bytes. GetBackBuffer
    // hands out a reference, which is why the paths after it end in Release.
    IDirect3DDevice8* pDevice = DeviceDX81(pInfos);
    IDirect3DSurface8* pSurface = nullptr;
    if (!pDevice || FAILED(pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurface)) || !pSurface)
        return false;
    D3DLOCKED_RECT locked{};
    bool bOk = SUCCEEDED(pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY)) && locked.pBits;
    for (size_t y = 0; bOk && y < VIEW_HEIGHT; ++y)
    {
        // Rows of the surface are Pitch bytes apart, which may be more than the 4096 bytes of
        // pixels in a row, so each row's start is computed afresh.
        const BYTE* pRow = static_cast<const BYTE*>(locked.pBits) + y * (size_t)locked.Pitch;
        // Surface row 0 goes to the last row of the buffer, the order that WriteShot turns round
        // again for both renderers.
        BYTE* pOut = &bottomUp[(VIEW_HEIGHT - 1 - y) * (size_t)VIEW_WIDTH * 3];
        for (size_t x = 0; x < VIEW_WIDTH; ++x, pRow += 4, pOut += 3)
        {
            // An ARGB pixel lies in memory as blue, green, red, alpha, so red is byte 2 and blue
            // byte 0. Alpha is dropped.
            pOut[0] = pRow[2];
            pOut[1] = pRow[1];
            pOut[2] = pRow[0];
        }
    }
    // The struct starts zeroed, so a null pBits means that the lock gave nothing and there is
    // nothing to unlock.
    if (locked.pBits)
        pSurface->UnlockRect();
    pSurface->Release();
    return bOk;
}

// Opens the window, then the renderer, then the text or model, draws the frames, and writes the
// last one if a picture was asked for. Each step needs the one before it, and the first failure
// ends the run with its message.
int RunView(int argc, char** argv)
{
    SViewOptions options;
    std::string strError;
    if (!ParseOptions(argc, argv, &options, &strError))
        return DatatoolFail(strError);
    const bool bD3D8 = options.strRenderer == "d3d8";

    // Declared before anything is opened, so the early returns below need no cleanup of their own:
    // the destructor closes whatever had been stored by then.
    SViewSession session;
    SSharedInfos* pInfos = session.pInfos.get();
    FillSharedInfos(pInfos, &session.math);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = VIEW_CLASS;
    if (!RegisterClassExW(&wc))
        return DatatoolFail("cannot register the window class");
    session.bClassRegistered = true;
    // A popup window has no border or title, so its drawing area is the full 1024 by 768 that is
    // read back later.
    session.hWnd = CreateWindowExW(0, VIEW_CLASS, u"datatool view", WS_POPUP, 0, 0, VIEW_WIDTH, VIEW_HEIGHT, nullptr,
                                   nullptr, wc.hInstance, nullptr);
    if (!session.hWnd)
        return DatatoolFail("cannot open a window (is there a display?)");
    ShowWindow(session.hWnd, SW_SHOW);
    // Stored before the renderer is created, since the renderer is given these infos.
    pInfos->m_hWnd = session.hWnd;

    session.pEngine = static_cast<C3DEngine*>(bD3D8 ? CreateRendererDX81(pInfos) : CreateRendererGL(pInfos));
    if (!session.pEngine)
        return DatatoolFail("out of memory");
    if (session.pEngine->Load(session.hWnd) < 0)
        return DatatoolFail(bD3D8 ? "the Direct3D 8 renderer does not load" : "the OpenGL renderer does not load");
    // From here on the destructor also calls Unload.
    session.bEngineLoaded = true;
    C3DEngine* pEngine = session.pEngine;
    pEngine->FogingInit();
    pEngine->PointSpriteInit();
    pEngine->LightingInit(-1);
    pEngine->m_pView->ResetView();
    pEngine->m_pView->SetOrientationAngle(1);
    pEngine->m_pView->SetViewport(0, 0, VIEW_WIDTH, VIEW_HEIGHT);

    if (options.bText)
    {
        if (!options.strPack.empty())
        {
            // The pack has to be open before the text loads: CViewText::Load looks at this handle
            // to decide between pack entries and plain files.
            if (OpenPackerFile(&pInfos->m_packer, Utf8ToUtf16(options.strPack).c_str(), 0) < 0)
                return DatatoolFail("cannot open " + options.strPack);
            pInfos->pfGetResPacker = FindPackerEntry;
        }
        session.pText = std::make_unique<CViewText>();
        if (!session.pText->Load(pInfos, pEngine, options.strSource, &strError))
            return DatatoolFail(strError);
    }
    else
        session.pObject = pEngine->CreateObject(VIEW_CREATE_FLAGS, VIEW_RENDER_FLAGS);
    // In text mode pObject stays null on purpose, so this fails only when neither a mesh nor a
    // text exists.
    if (!session.pObject && !session.pText)
        return DatatoolFail("cannot make the mesh object");
    HRESULT hr = RESULT_OK;
    if (session.pText)
    {
        // The text is drawn each frame below.
    }
    else if (!options.strPack.empty())
    {
        const std::u16string strPack = Utf8ToUtf16(options.strPack);
        if (OpenPackerFile(&pInfos->m_packer, strPack.c_str(), 0) < 0)
            return DatatoolFail("cannot open " + options.strPack);
        pInfos->pfGetResPacker = FindPackerEntry;
        // The lookup changes this copy to describe the entry, while the shared handle stays as
        // opened for further lookups and for the session to close.
        SPackerFile model = pInfos->m_packer;
        if (FindPackerEntry(WidenBytes(options.strSource).c_str(), &model) < 0)
            return DatatoolFail("no entry " + options.strSource + " in " + options.strPack);
        // The model and its part textures share the pack's file: the model is read whole first.
        hr = session.pObject->LoadFromPacker(&model);
    }
    else
    {
        const std::u16string strPath = Utf8ToUtf16(options.strSource);
        const std::u16string strFolder = FolderOf(strPath);
        hr = session.pObject->LoadFromFile(strPath.c_str(), strFolder.c_str());
    }
    if (hr < 0)
        return DatatoolFail("cannot load " + options.strSource);

    // Three bytes a pixel without row padding, the layout that both read paths and WriteShot
    // expect.
    std::vector<BYTE> frame((size_t)VIEW_WIDTH * VIEW_HEIGHT * 3);
    for (int i = 0; i < options.iFrames; ++i)
    {
        if (pEngine->BeginFrame() < 0)
            return DatatoolFail("cannot begin a frame");
        if (session.pText)
            session.pText->Draw(options.strText);
        else
            session.pObject->Draw();
        // The pixels are taken after the last Draw and before EndFrame, while the finished picture
        // is still in the back buffer. With the default of 3 frames this is at i = 2.
        if (i + 1 == options.iFrames && bD3D8)
        {
            if (!ReadBackBufferD3D8(pInfos, frame))
                return DatatoolFail("cannot read the back buffer");
        }
        else if (i + 1 == options.iFrames)
        {
            // OpenGL pads rows to 4 bytes by default. At 3072 bytes a row that changes nothing,
            // but a width of 1022 would give 3066 bytes padded to 3068 and overrun the buffer.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, VIEW_WIDTH, VIEW_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
        }
        pEngine->EndFrame();
    }
    // Without --shot the frames are still drawn and read back, but nothing is written, so the run
    // only shows that the source loads and draws.
    if (!options.strShot.empty() && !WriteShot(pInfos, options.strShot, frame))
        return DatatoolFail("cannot write " + options.strShot);
    return 0;
}

} // namespace

// The null second word makes this a one-word verb, so RunView gets everything after "view".
DATATOOL_VERB("view", nullptr, VIEW_USAGE, RunView);
