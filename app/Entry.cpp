// The program entry: single-instance check, start-up, message loop, window procedure and shutdown.
#include "app/Entry.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/Embedded.h"
#include "app/Resources.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/ModuleRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/Kernel.h"
#include "engine/core/PackerFile.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/PlatformSettings.h"
#include "engine/core/Result.h"
#include "engine/core/Version.h"
#include "engine/core/World.h"
#include "game/HiddenObjectsWorld.h"
#include "platform/win32/Process.h"

const WCHAR* const g_pszClassName = u"Kivlander";
const WCHAR* const g_pszDataFolder = u"Data_full_Win32\\";

namespace
{
const WCHAR* const kPlatformName = u"Win32";
PFMAKEWORLD g_pfMakeWorld = nullptr;
constexpr UINT_PTR kFrameTimerId = 0;

void ShowBox(const WCHAR* pszCaptionFormat, const WCHAR* pszText, UINT uIcon)
{
    WCHAR szCaption[64];
    FormatString(szCaption, 64, pszCaptionFormat, PROGRAM_VERSION_MAJOR, PROGRAM_VERSION_MINOR);
    MessageBoxW(nullptr, pszText, szCaption, uIcon | MB_SETFOREGROUND);
}

// The entry's world event hook: nothing reads its result.
INT IgnoreEvent(INT, INT)
{
    return RESULT_OK;
}

CParamStatic* MakeReader(const char* pszName)
{
    size_t nSize = 0;
    const unsigned char* pText = BrannocEmbedded(pszName, &nSize);
    return new (std::nothrow) CParamStatic(pText, static_cast<DWORD>(nSize));
}

// The readers and the world the entry owns, released together on every way out.
struct SOwned
{
    CParamStatic* pEngineParam = nullptr;
    CParamStatic* pGameParam = nullptr;
    CManagedWorld* pWorld = nullptr;

    void DeleteReaders()
    {
        delete pEngineParam;
        pEngineParam = nullptr;
        delete pGameParam;
        pGameParam = nullptr;
    }
    void UnloadAndDelete()
    {
        if (pWorld)
        {
            pWorld->Unload();
            delete pWorld;
            pWorld = nullptr;
        }
        DeleteReaders();
    }
};

// The class's start, held by this start until its window listens; let go on every way out before that.
struct SClassStart
{
    bool bHeld = false;
    ~SClassStart()
    {
        if (bHeld)
            LayerEndClassStart(g_pszClassName);
    }
};

// The modules of this program, in their order: the Direct3D 8.1 renderer, the OpenGL 1.2 renderer, the
// DirectSound 8.1 audio engine and the system network engine.
void RegisterModules(CWorld* pWorld)
{
    RegisterRendererDX81(pWorld);
    RegisterRendererGL(pWorld);
    RegisterAudioDX81(pWorld);
    RegisterNetworkWin32(pWorld);
}

// Logs the chosen modules of a failed ValidPlatform, audio, network and renderer.
void LogValidPlatformFailure(const WCHAR* pszLog, const SSharedInfos* p)
{
    const struct
    {
        const SModuleEntry* pEntry;
        const WCHAR* pszFormat;
    } lines[] = {
        {&p->m_modAudio, u"# ValidPlatform AUDIO failed! (\"%s\", \"%s\")\n"},
        {&p->m_modNetwork, u"# ValidPlatform NETWORK failed! (\"%s\", \"%s\")\n"},
        {&p->m_modRenderer, u"# ValidPlatform RENDERER failed! (\"%s\", \"%s\")\n"},
    };
    for (const auto& line : lines)
    {
        if (line.pEntry->pDesc)
            WriteLog(pszLog, 0, line.pszFormat, g_pszDataFolder, line.pEntry->pDesc->pszCode);
    }
}

// The log in the user's state folder ($XDG_STATE_HOME/brannoc/), made as a folder of the user's own; empty (no log
// file, the lines still go to standard error) where no such folder can be had.
void FormUserLogPath(const WCHAR* pszAppName, WCHAR* pszOut)
{
    pszOut[0] = 0;
    WCHAR szState[MAX_PATH], szFolder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(u"LOCALAPPDATA", szState, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || FormatString(szFolder, MAX_PATH, u"%s/brannoc/", szState) < 0)
        return;
    if (!LayerTakeOwnFolder(szFolder, OWN_FOLDER_MAKE))
    {
        WriteLog(nullptr, 1, u"# The log is not written: its folder \"%s\" cannot be made or used (error %u)\n",
                 szFolder, static_cast<unsigned>(GetLastError()));
        return;
    }
    if (FormatString(pszOut, MAX_PATH, u"%s%s.log", szFolder, pszAppName) < 0)
        pszOut[0] = 0;
}

// BRANNOC_RENDERER=gl or d3d8 (tests and benchmarks): that renderer, without the settings dialog.
void ApplyRendererSeam(SPlatformSettings* pSettings)
{
    const char* psz = std::getenv("BRANNOC_RENDERER");
    if (!psz || !*psz)
        return;
    const std::string strName = psz;
    if (strName == "gl")
        pSettings->wRendererId = MODULE_ID_RENDERER_GL;
    else if (strName == "d3d8")
        pSettings->wRendererId = MODULE_ID_RENDERER_DX81;
    else
        return;
    pSettings->bAsk = 0;
}
} // namespace

void ShowErrorBox()
{
    // The failure is told: a fault from here on (the unload) is not told again.
    LayerEndFaultGuard();
    const std::u16string strCause = LayerStartFailureText();
    ShowBox(u"Error (v%d,%03d)",
            strCause.empty() ? u"The installation is incorrect.\n\nThe application will now exit."
                             : (strCause + u"\n\nThe application will now exit.").c_str(),
            MB_ICONERROR);
}

CManagedWorld* CreateWorld()
{
    CHiddenObjectsWorld* pWorld = new (std::nothrow) CHiddenObjectsWorld();
    // The world's game-data block is part of it: without it there is no world.
    if (pWorld && !pWorld->m_pSharedInfos->m_pGameData)
    {
        delete pWorld;
        return nullptr;
    }
    return pWorld;
}

void SetWorldMaker(PFMAKEWORLD pfMake)
{
    g_pfMakeWorld = pfMake;
}

void StoreFrameFlags(CWorld* pWorld, HWND hWnd)
{
    pWorld->m_pSharedInfos->m_bMinimized = IsIconic(hWnd) ? 1 : 0;
    pWorld->m_pSharedInfos->m_bFocused = (hWnd && GetFocus() == hWnd) ? 1 : 0;
}

INT StartFrameTimer(CParam* pEngineParam, HWND hWnd, DWORD* pdwSleep)
{
    INT iFrameTimer = pEngineParam->ReadInt(u"WORLD", u"FRAME_TIMER", 0);
    const INT iSleep = pEngineParam->ReadInt(u"WORLD", u"SLEEP_TIMER", 0);
    // Negative values would make a nonsense period or an endless sleep: they count as 0.
    if (iFrameTimer < 0)
        iFrameTimer = 0;
    *pdwSleep = iSleep > 0 ? static_cast<DWORD>(iSleep) : 0;
    if (iFrameTimer)
    {
        SetTimer(hWnd, kFrameTimerId, static_cast<UINT>(1000.0 / iFrameTimer), nullptr);
        *pdwSleep = 0;
    }
    return iFrameTimer;
}

void RunMessageLoop(CWorld* pWorld, HWND hWnd, INT iFrameTimer, DWORD dwSleep)
{
    // A fullscreen switch makes a new window in the record the managed world keeps: follow it.
    const CManagedWorld* pManaged = dynamic_cast<const CManagedWorld*>(pWorld);
    for (;;)
    {
        if (pManaged && pManaged->m_pWindowInfo && pManaged->m_pWindowInfo->hWnd)
            hWnd = pManaged->m_pWindowInfo->hWnd;
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT || msg.message == WM_CLOSE)
            {
                if (iFrameTimer)
                    KillTimer(hWnd, kFrameTimerId);
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        if (!iFrameTimer)
        {
            StoreFrameFlags(pWorld, hWnd);
            if (pWorld->RunFrame() < 0)
                return;
        }
        if (dwSleep)
            Sleep(dwSleep);
    }
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CWorld* pWorld = reinterpret_cast<CWorld*>(GetPropW(hWnd, u"pWorld"));
    if (uMsg == WM_TIMER)
    {
        if (!pWorld)
            return DefWindowProcW(hWnd, uMsg, wParam, lParam);
        StoreFrameFlags(pWorld, hWnd);
        if (pWorld->RunFrame() < 0)
            PostQuitMessage(0);
    }
    if (pWorld)
    {
        const SWorldMessage message = {hWnd, uMsg, wParam, lParam};
        if (pWorld->OnMessage(&message) < 0)
            return -1;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR pszCmdLine, int nCmdShow)
{
    // 1. Without arguments, an instance that already runs is brought forward instead. The look and the making of
    // this start's window are one step for the user's other starts: the class's start is held from before the look
    // until the window listens (or this returns), so that a second start waits for this one's window and finds it.
    SClassStart start;
    const WCHAR* pszAnotherGame = nullptr; // why this start ends, told once the log is known
    if (!pszCmdLine || pszCmdLine[0] == 0)
    {
        const EClassStart eStart = LayerHoldClassStart(g_pszClassName);
        start.bHeld = eStart == EClassStart::Held;
        if (HWND hOther = FindWindowW(g_pszClassName, nullptr))
        {
            SetForegroundWindow(hOther);
            ShowWindow(hOther, SW_SHOW);
            pszAnotherGame = LayerIsBusyRemoteWindow(hOther)
                                 ? u"# Another game of this user runs on this display, busy (it did not answer in "
                                   u"time): it comes to the front once it can. This start ends.\n"
                                 : u"# Another game of this user runs on this display: it comes to the front. This "
                                   u"start ends.\n";
        }
        else if (eStart == EClassStart::TakenByAnother)
            pszAnotherGame = u"# Another start of this game has not made its window in time (a box or a stopped "
                             u"process holds it up). This start ends.\n";
    }

    // 2. The readers over the built-in engine and game texts.
    RegisterProgramResources();
    SOwned owned;
    owned.pEngineParam = MakeReader("engine.params.txt");
    owned.pGameParam = MakeReader("game.params.txt");
    if (!owned.pEngineParam || !owned.pGameParam)
    {
        ShowErrorBox();
        owned.DeleteReaders();
        return -1;
    }
    CParam* pEngine = owned.pEngineParam;
    CParam* pGame = owned.pGameParam;

    // 3. The application name.
    WCHAR szAppName[32];
    pGame->ReadString(u"PATH", u"APP_NAME", u"", szAppName, 32);
    if (szAppName[0] == 0)
    {
        ShowBox(u"Warning (v%d,%03d)", u"The Data path is unreachable.\n\nThe application will now exit.",
                MB_ICONWARNING);
        owned.DeleteReaders();
        return -1;
    }

    // 4. The data folder, from any working folder, and the log beside it where it is the working folder's; one
    // found beside the program or in its installed prefix is no place of the player's to write in.
    WCHAR szLogPath[MAX_PATH];
    const DWORD dwDataFolder = LayerFindDataFolder(g_pszDataFolder);
    if (dwDataFolder == LAYER_DATA_FOLDER_BESIDE_PROGRAM || dwDataFolder == LAYER_DATA_FOLDER_IN_PREFIX)
        FormUserLogPath(szAppName, szLogPath);
    else
        FormatString(szLogPath, MAX_PATH, u"%s..\\%s.log", g_pszDataFolder, szAppName);
    if (pszAnotherGame)
    {
        WriteLog(szLogPath, 1, pszAnotherGame);
        owned.DeleteReaders();
        return -1;
    }
    WriteLog(szLogPath, 0, u"# STARTED...\n");

    // 5. The world.
    owned.pWorld = g_pfMakeWorld ? g_pfMakeWorld() : CreateWorld();
    if (!owned.pWorld)
    {
        ShowErrorBox();
        owned.DeleteReaders();
        return -1;
    }
    CManagedWorld* pWorld = owned.pWorld;
    SSharedInfos* pInfos = pWorld->m_pSharedInfos;
    pWorld->m_pfOnEvent = IgnoreEvent;
    pWorld->m_bForceCharsetFont = 1;
    pWorld->m_iPlatform = 0;

    // 6, 7. The main pack and the world's parameters.
    WCHAR szPackPath[MAX_PATH];
    FormatString(szPackPath, MAX_PATH, u"%s%s_full_%s.pak", g_pszDataFolder, szAppName, kPlatformName);
    WriteLog(szLogPath, 0, u"# RES__PACKER build : \"%s\"\n", szPackPath);
    if (pWorld->SetParameters(pEngine, pGame, nullptr, szPackPath, 0, FindPackerEntry, szLogPath) < 0)
    {
        ShowErrorBox();
        owned.UnloadAndDelete();
        return -1;
    }

    // 8. The modules.
    RegisterModules(pWorld);

    // 9. The settings record from "[WORLD]".
    SPlatformSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    settings.bAsk = pEngine->ReadBool(u"WORLD", u"ASK_ME_ON_START", 0);
    settings.wRendererId = MODULE_ID_RENDERER_DX81;
    settings.wAudioId = MODULE_ID_AUDIO_DX81;
    settings.wInputId = 0;
    settings.wNetworkId = MODULE_ID_NETWORK_OS;
    settings.wWidth = pEngine->ReadWord(u"WORLD", u"WIDTH", 1024);
    settings.wHeight = pEngine->ReadWord(u"WORLD", u"HEIGHT", 768);
    settings.byColorDepth = pEngine->ReadByte(u"WORLD", u"COLOR_DEPTH", 32);
    settings.bFullscreen = pEngine->ReadBool(u"WORLD", u"FULLSCREEN", 1);
    settings.bVSync = pEngine->ReadBool(u"WORLD", u"V_SYNC_ENABLE", 1);
    settings.bResizable = pEngine->ReadBool(u"WORLD", u"RESIZABLE", 0);
    settings.bForceSettings = 0;
    settings.dwDialogFlags = 0;
    settings.iOrientation = 1;
    ApplyRendererSeam(&settings);

    // 10. The settings dialog, when asked for.
    if (settings.bAsk && SelectPlatform(&settings, pEngine, pWorld) < 0)
    {
        ShowErrorBox();
        WriteLog(szLogPath, 0, u"# SelectPlatform failed! \"%s\"\n", g_pszDataFolder);
        owned.UnloadAndDelete();
        return -1;
    }

    // 11. One module per kind.
    if (ValidPlatform(settings.wRendererId, settings.wAudioId, settings.wInputId, settings.wNetworkId, pInfos) < 0)
    {
        LogValidPlatformFailure(szLogPath, pInfos);
        ShowErrorBox();
        owned.UnloadAndDelete();
        return -1;
    }

    // 12. The game text's size and screen mode for this platform, unless the dialog forced its own.
    if (!settings.bForceSettings)
    {
        const WCHAR* pszKey = GetPlatformRows()[0].pszKey;
        WCHAR szName[64];
        FormatString(szName, 64, u"DEFAULT_%s_WIDTH", pszKey);
        settings.wWidth = static_cast<WORD>(pGame->ReadInt(u"CAMERA", szName, settings.wWidth) & 0xFFFF);
        FormatString(szName, 64, u"DEFAULT_%s_HEIGHT", pszKey);
        settings.wHeight = static_cast<WORD>(pGame->ReadInt(u"CAMERA", szName, settings.wHeight) & 0xFFFF);
        FormatString(szName, 64, u"DEFAULT_%s_FULLSCREEN", pszKey);
        settings.bFullscreen = pGame->ReadBool(u"CAMERA", szName, settings.bFullscreen);
    }

    // 13. Options; a held Shift key asks for a window.
    pWorld->PreLoadOptions(11);
    if (pWorld->LoadOptions(szAppName) >= 0)
        settings.bFullscreen = pInfos->m_bFullscreen;
    if (GetKeyState(VK_SHIFT) < 0)
        settings.bFullscreen = 0;

    // 14. The window class.
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = 0;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(PROGRAM_ICON_ID));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = g_pszClassName;
    if (!RegisterClassExW(&wc))
    {
        ShowErrorBox();
        owned.UnloadAndDelete();
        PostQuitMessage(0);
        return -1;
    }

    // Every failure from here on: the error box, the world and the readers go, the quit message is posted.
    // The window and the class go too, so that no window is left pointing at a deleted world.
    SWindowInfo info = {hInstance, hPrevInstance, pszCmdLine, nCmdShow, nullptr};
    auto Fail = [&]()
    {
        ShowErrorBox();
        if (info.hWnd)
            pWorld->DestroyMainWindow(&info);
        UnregisterClassW(g_pszClassName, hInstance);
        owned.UnloadAndDelete();
        PostQuitMessage(0);
        return -1;
    };

    // 15. The main window.
    if (pWorld->CreateMainWindow(settings.wWidth, settings.wHeight, settings.bFullscreen, settings.bResizable,
                                 g_pszClassName, szAppName, &info) < 0)
        return Fail();

    // 16. Its title.
    WCHAR szTitle[128];
    FormatString(szTitle, 128, u"%s - %s", g_pszClassName, szAppName);
    SetWindowTextW(info.hWnd, szTitle);

    // 17. The world's load on the window, then the window centred and shown.
    if (pWorld->Load(info.hWnd, settings.wWidth, settings.wHeight, settings.byColorDepth, settings.bFullscreen,
                     settings.bResizable, settings.bVSync, settings.iOrientation, g_pszDataFolder, 0xFFFF,
                     0xFFFF) < 0 ||
        pWorld->CenterWindow(&info) < 0 || pWorld->ShowMainWindow(&info) < 0)
        return Fail();

    // 18. Frames from the loop, or from the window timer.
    DWORD dwSleep = 0;
    const INT iFrameTimer = StartFrameTimer(pEngine, info.hWnd, &dwSleep);
    RunMessageLoop(pWorld, info.hWnd, iFrameTimer, dwSleep);

    // Shutdown.
    if (info.hWnd && pWorld->DestroyMainWindow(&info) < 0)
        return Fail();
    UnregisterClassW(g_pszClassName, hInstance);
    owned.UnloadAndDelete();
    WriteLog(szLogPath, 0, u"# ENDED.\n");
    return 0;
}
