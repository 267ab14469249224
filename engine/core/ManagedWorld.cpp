// CManagedWorld: services and their load and unload order, resources by source kind, the main window, the
// fullscreen switch and the translation of window messages.
#include "engine/core/ManagedWorld.h"

#include <cmath>
#include <cstring>

#include "engine/audio/AudioEngine.h"
#include "engine/core/DataHeader.h"
#include "engine/core/FileStream.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Param.h"
#include "engine/core/ParamFile.h"
#include "engine/core/ParamPacker.h"
#include "engine/core/ParamStatic.h"
#include "engine/core/Result.h"
#include "engine/core/Text.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "engine/services/BrightnessManager.h"
#include "engine/services/MainFontLoader.h"
#include "engine/services/MouseCursor.h"
#include "engine/services/MusicManager.h"
#include "engine/services/QuarnelFont.h"
#include "engine/services/Screenshot.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/Win32.h"

// Adds optional services, resource look-up and the main window to the base world, all sharing the
// record m_pSharedInfos. Services are created on request by the Load methods and torn down in
// Unload before the base world, or by the destructor when Unload never ran. OpenResource chooses
// pack, memory or disk by the source kind and hands the caller an open stream. Window messages
// enter through OnMessage, which maps mouse positions to the virtual screen before the base world
// and the pointer hooks see them. SetFullscreen replaces the window and raises m_bSwitchingMode so
// that destroying the old one does not end the program.
BYTE g_bAltEnterHandled = 0;

namespace
{
// Name under which CreateMainWindow hangs the world pointer on the window; DestroyMainWindow has
// to remove it under the same name.
const WCHAR* const kWorldProperty = u"pWorld";

// Set by the constructor, so m_pfOnEvent can be called before a real hook is installed; it answers
// with failure.
INT DefaultEventHook(INT, INT)
{
    return RESULT_FAILED;
}

// Fullscreen wins over resizable. Window creation and the frame calculation both take the style
// from here, so the computed frame fits the window made.
DWORD StyleFor(BYTE bFullscreen, BYTE bResizable)
{
    if (bFullscreen)
        return MANAGED_STYLE_FULLSCREEN;
    return bResizable ? MANAGED_STYLE_RESIZABLE : MANAGED_STYLE_FIXED;
}

// Copies at most nCapacity - 1 units and always terminates.
void CopyBounded(WCHAR* pszOut, size_t nCapacity, const WCHAR* pszIn)
{
    // A null input gives an empty string. The capacity must be at least 1, as the terminator is
    // written in any case.
    size_t i = 0;
    for (; pszIn && pszIn[i] && i + 1 < nCapacity; ++i)
        pszOut[i] = pszIn[i];
    pszOut[i] = 0;
}

typedef BOOL(WINAPI* PFSETPROCESSDPIAWARE)();
} // namespace

// Service pointers start null, and the Load methods, Unload and the destructor all go by that to
// tell whether a service exists.
CManagedWorld::CManagedWorld()
    : m_bForceCharsetFont(0), m_dwInfoFlags(0x400), m_iPlatform(13), m_fSpeedFactor(1.0f), m_bDropInput(0),
      m_iFontType(3), m_pFont(nullptr), m_wPopupTextBorder(0), m_fMenuFontWidth(0.0f), m_fMenuFontHeight(0.0f),
      m_dwMenuFontColor(0xFFFFFFFF), m_fGameFontWidth(0.0f), m_fGameFontHeight(0.0f), m_dwGameFontColor(0xFFFFFFFF),
      m_pScreenshot(nullptr), m_pBrightnessManager(nullptr), m_pStringsManager(nullptr), m_pSoundsManager(nullptr),
      m_pMusicManager(nullptr), m_pMouseCursor(nullptr), m_packerExternal(), m_pExternalParam(nullptr),
      m_pFirstInputDevice(nullptr), m_pSecondInputDevice(nullptr), m_szTitle(), m_szAppNameA(), m_szAppName(),
      m_pfOnEvent(DefaultEventHook), m_pWindowInfo(nullptr)
{
}

CManagedWorld::~CManagedWorld()
{
    // A world deleted without its Unload still lets go of its external pack, reader and services (their renderer
    // objects are the renderer's, which goes with CWorld::Unload); the display gets its gamma ramp back.
    if (m_packerExternal.pFile)
        ClosePackerFile(&m_packerExternal);
    // After a regular Unload these pointers are null and the deletes do nothing.
    delete m_pExternalParam;
    delete m_pSoundsManager;
    delete m_pStringsManager;
    delete m_pFont;
    delete m_pMusicManager;
    delete m_pScreenshot;
    // Unload gives the gamma ramp back and has to run before the object goes.
    if (m_pBrightnessManager)
        m_pBrightnessManager->Unload();
    delete m_pBrightnessManager;
    delete m_pMouseCursor;
}

HRESULT CManagedWorld::Load(HWND hWnd, WORD wWidth, WORD wHeight, BYTE byColorDepth, BYTE bFullscreen, BYTE bResizable,
                            BYTE bVSync, INT iOrientation, const WCHAR* pszDataPath, WORD wVirtualWidth,
                            WORD wVirtualHeight)
{
    SSharedInfos* p = m_pSharedInfos;
    // A virtual size of 0 would divide by zero: only a real virtual size scales.
    if (wVirtualWidth != 0xFFFF && wVirtualHeight != 0xFFFF && wVirtualWidth && wVirtualHeight)
    {
        // A 1920x1080 window with a 1280x720 virtual screen gives scales of 1.5, and the sizes
        // below come back as 1280 and 720: the base world is loaded with the virtual size. When
        // either virtual size is 0xFFFF the scales and the window size stay as they were.
        p->m_fScaleX = static_cast<FLOAT>(wWidth) / wVirtualWidth;
        p->m_fScaleY = static_cast<FLOAT>(wHeight) / wVirtualHeight;
        p->m_fScaleZ = 1.0f;
        wWidth = static_cast<WORD>(std::floor(wWidth / p->m_fScaleX));
        wHeight = static_cast<WORD>(std::floor(wHeight / p->m_fScaleY));
    }
    if (CWorld::Load(hWnd, wWidth, wHeight, byColorDepth, bFullscreen, bResizable, bVSync, iOrientation, pszDataPath,
                     wVirtualWidth, wVirtualHeight) < 0)
        return RESULT_FAILED;
    // Read after the base load has succeeded. Without a parameter reader, or without the entry,
    // the game runs at factor 1.
    m_fSpeedFactor = p->m_pGameParam ? p->m_pGameParam->ReadFloat(u"CAMERA", u"SPEED_FACTOR", 1.0f) : 1.0f;
    return RESULT_OK;
}

// Services go before CWorld::Unload, which takes the renderer and its objects with it. Each
// pointer is cleared after its delete, so the destructor finds nothing left to free.
HRESULT CManagedWorld::Unload()
{
    if (m_pFont)
    {
        // Called while the font still exists, as it works on that object.
        ReleaseCharsetPages(m_pFont);
        m_pFont->Release();
        delete m_pFont;
        m_pFont = nullptr;
    }
    // The brightness manager's unload restores the saved gamma ramp.
    if (m_pScreenshot)
    {
        m_pScreenshot->Unload();
        delete m_pScreenshot;
        m_pScreenshot = nullptr;
    }
    if (m_pBrightnessManager)
    {
        m_pBrightnessManager->Unload();
        delete m_pBrightnessManager;
        m_pBrightnessManager = nullptr;
    }
    if (m_pStringsManager)
    {
        m_pStringsManager->Unload();
        delete m_pStringsManager;
        m_pStringsManager = nullptr;
    }
    if (m_pSoundsManager)
    {
        m_pSoundsManager->Unload();
        delete m_pSoundsManager;
        m_pSoundsManager = nullptr;
    }
    if (m_pMusicManager)
    {
        m_pMusicManager->Unload();
        delete m_pMusicManager;
        m_pMusicManager = nullptr;
    }
    if (m_pMouseCursor)
    {
        m_pMouseCursor->Unload();
        delete m_pMouseCursor;
        m_pMouseCursor = nullptr;
    }
    // Input devices would go back to the input module here; none exists in this system.
    m_pFirstInputDevice = nullptr;
    m_pSecondInputDevice = nullptr;
    if (m_packerExternal.pFile)
        ClosePackerFile(&m_packerExternal);
    delete m_pExternalParam;
    m_pExternalParam = nullptr;
    return CWorld::Unload();
}

HRESULT CManagedWorld::Update()
{
    SSharedInfos* p = m_pSharedInfos;
    // The tick of this frame has already run.
    p->m_dTimeFactor *= m_fSpeedFactor;
    // The factor is scaled first so that the base update meets the scaled value. It is scaled in
    // place: unless the tick sets it anew each frame, a speed of 0.5 would become 0.25 on the next
    // one.
    CWorld::Update();
    // Dropping input lasts until the end of an Update; OnMessage ignores keys, buttons, moves and
    // the wheel up to then.
    m_bDropInput = 0;
    // Input devices would be polled here and their pointer turned into pointer operations; none exists.
    if (m_pMouseCursor)
        m_pMouseCursor->Update();
    return RESULT_OK;
}

// Draws the mouse cursor alone, and succeeds when there is none.
HRESULT CManagedWorld::Render()
{
    if (m_pMouseCursor)
        m_pMouseCursor->Render();
    return RESULT_OK;
}

void CManagedWorld::SetOrientation(INT) {}

void CManagedWorld::OnTilt(FLOAT, FLOAT) {}

HRESULT CManagedWorld::ReservedPairHook(INT, INT)
{
    return RESULT_OK;
}

HRESULT CManagedWorld::ReservedValueHook(INT)
{
    return RESULT_OK;
}

// Unlike the two hooks above, the default answer here is failure.
HRESULT CManagedWorld::ReservedFailingHook(INT)
{
    return RESULT_FAILED;
}

// Needs m_pSharedInfos in place, as the data path and name offset go into the shared record.
void CManagedWorld::SetInfo(DWORD dwInfoFlags, const WCHAR* pszClassName, const WCHAR* pszAppName,
                            const WCHAR* pszDataPath, INT iResNameOffset)
{
    m_dwInfoFlags = dwInfoFlags;
    // m_szTitle holds the window class name; OnMessage later hands it to SetFullscreen as such, so
    // a cut here would break the creation of the new window.
    CopyBounded(m_szTitle, 32, pszClassName);
    CopyBounded(m_szAppName, 32, pszAppName);
    // The narrow name keeps the low byte of each unit, which is exact for units below 0x100 alone.
    // All 32 elements are copied, the terminator included.
    for (size_t i = 0; i < 32; ++i)
        m_szAppNameA[i] = static_cast<char>(m_szAppName[i] & 0xFF);
    CopyBounded(m_pSharedInfos->m_szDataPath, MAX_PATH, pszDataPath);
    m_pSharedInfos->m_iResNameOffset = iResNameOffset;
}

HRESULT CManagedWorld::LoadFont(BYTE bForceCharset)
{
    return LoadMainFont(this, bForceCharset);
}

HRESULT CManagedWorld::LoadScreenshot()
{
    // Made once; a later call loads the same object again. On failure the object stays and is
    // freed by Unload.
    if (!m_pScreenshot)
        m_pScreenshot = new CScreenshot(m_pSharedInfos);
    return m_pScreenshot->Load(m_dwInfoFlags) < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CManagedWorld::LoadBrightnessManager()
{
    if (!m_pBrightnessManager)
        m_pBrightnessManager = new CBrightnessManager(m_pSharedInfos);
    return m_pBrightnessManager->Load() < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CManagedWorld::LoadStringsManager()
{
    // A second call leaves the existing manager as it is and does not run Init again.
    if (m_pStringsManager)
        return RESULT_OK;
    m_pStringsManager = new CStringsManager(m_pSharedInfos);
    return m_pStringsManager->Init() < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CManagedWorld::LoadSoundsManager()
{
    // No audio engine is no failure: the call succeeds and m_pSoundsManager stays null, so users
    // of the pointer have to test it.
    if (!m_pAudioEngine || m_pSoundsManager)
        return RESULT_OK;
    m_pSoundsManager = new CSoundsManager(m_pSharedInfos);
    return m_pSoundsManager->Init() < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CManagedWorld::LoadMusicManager()
{
    // As with the sounds, a world without audio succeeds and has no music manager.
    if (!m_pAudioEngine)
        return RESULT_OK;
    // A second call replaces the track rather than losing the first manager.
    if (m_pMusicManager)
    {
        m_pMusicManager->Unload();
        delete m_pMusicManager;
    }
    m_pMusicManager = new CMusicManager(m_pSharedInfos);
    return m_pMusicManager->Load() < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CManagedWorld::LoadMouseCursor(DWORD dwFlags)
{
    // The desktop game never makes one; it shows the system cursor.
    if (!m_pMouseCursor)
        m_pMouseCursor = new CMouseCursor(m_pSharedInfos);
    return m_pMouseCursor->Load(dwFlags) < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CManagedWorld::LoadFirstInputDevice()
{
    // Only an input module has devices, and none exists in this system.
    return RESULT_FAILED;
}

HRESULT CManagedWorld::LoadSecondInputDevice()
{
    return RESULT_FAILED;
}

HRESULT CManagedWorld::LoadExternalPacker(const WCHAR* pszPath)
{
    // The handle is reused, so a pack still open in it is closed first.
    if (m_packerExternal.pFile)
        ClosePackerFile(&m_packerExternal);
    // A missing file is no failure: the handle's file stays null and every look-up goes to the main pack.
    OpenPackerFile(&m_packerExternal, pszPath, 0);
    return RESULT_OK;
}

// Works only when resources come from packs. The name is looked up first, and a reader is made
// only for an entry that exists.
HRESULT CManagedWorld::LoadExternalParam_FromPacker(const WCHAR* pszName)
{
    SSharedInfos* p = m_pSharedInfos;
    if (GetSourceKind() != RESOURCE_SOURCE_PACK)
        return RESULT_FAILED;
    // An open external pack is the only place looked at.
    SPackerFile* pPack = m_packerExternal.pFile ? &m_packerExternal : &p->m_packer;
    CParam* pReader = nullptr;
    // The reader is given the look-up function and the pack's address, so it depends on that pack
    // record.
    if (pPack->pFile && p->pfGetResPacker && p->pfGetResPacker(pszName, pPack) >= 0)
        pReader = new CParamPacker(pszName, p->pfGetResPacker, pPack);
    if (!pReader)
    {
        WriteLog(p->m_szLogPath, 0, u"# CManagedWorld::LoadExternalParam_FromPacker failed! \"%s\" is missing !!!\n",
                 pszName);
        return RESULT_FAILED;
    }
    // The old reader goes only after the new one has been made; a failed call leaves the former
    // parameters in use.
    delete m_pExternalParam;
    m_pExternalParam = pReader;
    return RESULT_OK;
}

HRESULT CManagedWorld::LoadExternalParam_FromStatic(const WCHAR* pszName)
{
    SSharedInfos* p = m_pSharedInfos;
    if (GetSourceKind() != RESOURCE_SOURCE_MEMORY)
        return RESULT_FAILED;
    SStaticResource res = {};
    // A local record takes the result, so the shared m_resStatic that OpenResource fills is not
    // touched.
    if (!p->pfGetResStatic || p->pfGetResStatic(pszName, &res) < 0 || !res.pData)
    {
        WriteLog(p->m_szLogPath, 0,
                 u"# CManagedWorld::LoadExternalParam_FromStatic failed! Can't retrieve external param \"%s\"\n",
                 pszName);
        return RESULT_FAILED;
    }
    delete m_pExternalParam;
    m_pExternalParam = new CParamStatic(res.pData, res.dwSize);
    return RESULT_OK;
}

// Unlike the two variants above, this does not look at the source kind or test for the file: the
// former reader is replaced at once and the call succeeds.
HRESULT CManagedWorld::LoadExternalParam_FromFile(const WCHAR* pszPath)
{
    delete m_pExternalParam;
    m_pExternalParam = new CParamFile(pszPath);
    return RESULT_OK;
}

// Returns an open stream that the caller must close and delete, or null on any failure.
CStream* CManagedWorld::OpenResource(const WCHAR* pszName, DWORD dwMode)
{
    SSharedInfos* p = m_pSharedInfos;
    CStream* pStream = nullptr;
    switch (GetSourceKind())
    {
    case RESOURCE_SOURCE_PACK:
        if (!p->pfGetResPacker)
            return nullptr;
        // The external pack comes first, so its entries override those of the main pack. With
        // OPEN_RESOURCE_EXTERNAL_ONLY a miss there ends the search; with no external pack open the
        // mode changes nothing and the main pack is used.
        if (m_packerExternal.pFile)
        {
            // The stream is given the pack record but no name, so it is made directly after the
            // look-up that selected the entry.
            if (p->pfGetResPacker(pszName, &m_packerExternal) >= 0)
                pStream = new CPackerStream(STREAM_READ, &m_packerExternal);
            else if (dwMode == OPEN_RESOURCE_EXTERNAL_ONLY)
                return nullptr;
        }
        if (!pStream)
        {
            if (!p->m_packer.pFile || p->pfGetResPacker(pszName, &p->m_packer) < 0)
                return nullptr;
            pStream = new CPackerStream(STREAM_READ, &p->m_packer);
        }
        break;
    case RESOURCE_SOURCE_MEMORY:
        // The look-up fills the one shared m_resStatic, which the next look-up overwrites; address
        // and size are passed on at once.
        if (!p->pfGetResStatic || p->pfGetResStatic(pszName, &p->m_resStatic) < 0)
            return nullptr;
        pStream = new CMemoryStream(STREAM_READ, p->m_resStatic.pData, p->m_resStatic.dwSize);
        break;
    case RESOURCE_SOURCE_FILE:
        // The name serves as a path here, and a missing file shows only when Open is called below.
        pStream = new CFileStream(STREAM_READ, pszName);
        break;
    default:
        return nullptr;
    }
    if (pStream->Open() < 0)
    {
        pStream->Close();
        delete pStream;
        return nullptr;
    }
    return pStream;
}

// As OpenResource, but the stream must begin with a data header of the given version and name. The
// header has been read when the stream is returned, so the caller goes on with what follows it.
CStream* CManagedWorld::OpenRawResource(const WCHAR* pszName, WORD wVersion, const char* pszExpectedName, DWORD dwMode)
{
    CStream* pStream = OpenResource(pszName, dwMode);
    if (!pStream)
        return nullptr;
    if (!ReadDataHeader(pStream, wVersion, pszExpectedName))
    {
        pStream->Close();
        delete pStream;
        return nullptr;
    }
    return pStream;
}

// Turns a client size into the outer frame. Left and top can be negative: with borders of 8 and a
// top of 31, 800x600 gives (-8, -31, 808, 608), so the outer width is right - left, 816, and not
// right.
RECT CManagedWorld::GetWindowRectForSize(WORD wWidth, WORD wHeight, BYTE bFullscreen, BYTE bResizable)
{
    RECT rect = {0, 0, wWidth, wHeight};
    AdjustWindowRect(&rect, StyleFor(bFullscreen, bResizable), FALSE);
    return rect;
}

// The class pszClassName must be registered and pWindowInfo->hInstance set before the call. The
// new handle is stored in pWindowInfo.
HRESULT CManagedWorld::CreateMainWindow(WORD wWidth, WORD wHeight, BYTE bFullscreen, BYTE bResizable,
                                        const WCHAR* pszClassName, const WCHAR* pszAppName, SWindowInfo* pWindowInfo)
{
    SSharedInfos* p = m_pSharedInfos;
    if (!pWindowInfo)
        return RESULT_FAILED;
    // DPI awareness has to be declared before the first window exists. The function is looked up
    // at run time because older Windows lacks it; without it, or when it fails, the window is made
    // all the same.
    if (HMODULE hUser = LoadLibraryW(u"user32.dll"))
    {
        auto pfAware = reinterpret_cast<PFSETPROCESSDPIAWARE>(
            reinterpret_cast<void (*)()>(GetProcAddress(hUser, "SetProcessDPIAware")));
        if (pfAware && !pfAware())
            WriteLog(p->m_szLogPath, 0,
                     u"# SetProcessDPIAware failed !!! (Can't sets the current process as dots per inch (dpi) "
                     u"aware)\n");
        FreeLibrary(hUser);
    }
    const RECT rect = GetWindowRectForSize(wWidth, wHeight, bFullscreen, bResizable);
    WCHAR szTitle[128];
    FormatString(szTitle, 128, u"%s - %s", pszClassName, pszAppName);
    // The window starts at the frame's own left and top, which puts the client area at the screen
    // origin; CenterWindow counts from there.
    pWindowInfo->hWnd = CreateWindowExW(0, pszClassName, szTitle, StyleFor(bFullscreen, bResizable), rect.left,
                                        rect.top, rect.right - rect.left, rect.bottom - rect.top, GetDesktopWindow(),
                                        nullptr, pWindowInfo->hInstance, nullptr);
    if (!pWindowInfo->hWnd)
        return RESULT_FAILED;
    // Lets code that has only the window handle find its world. Messages sent during
    // CreateWindowExW arrive before the property is set.
    SetPropW(pWindowInfo->hWnd, kWorldProperty, reinterpret_cast<HANDLE>(this));
    return RESULT_OK;
}

HRESULT CManagedWorld::ShowMainWindow(SWindowInfo* pWindowInfo)
{
    // The address is kept, not a copy: the record must outlive its use by SetFullscreen, which
    // destroys and recreates the window through it.
    m_pWindowInfo = pWindowInfo;
    ShowWindow(pWindowInfo->hWnd, SW_SHOW);
    UpdateWindow(pWindowInfo->hWnd);
    SetFocus(pWindowInfo->hWnd);
    return RESULT_OK;
}

HRESULT CManagedWorld::CenterWindow(SWindowInfo* pWindowInfo)
{
    SSharedInfos* p = m_pSharedInfos;
    if (p->m_bFullscreen)
        return RESULT_OK;
    // A window made for fullscreen whose display mode the renderer could not have plays in a window: it takes
    // a window's frame around the same client area.
    const DWORD dwWindowed = StyleFor(0, p->m_bResizable);
    // WS_POPUP marks a window that was made for fullscreen.
    if (static_cast<DWORD>(GetWindowLongW(pWindowInfo->hWnd, GWL_STYLE)) & WS_POPUP)
    {
        SetWindowLongW(pWindowInfo->hWnd, GWL_STYLE, static_cast<LONG>(dwWindowed));
        const RECT frame = GetWindowRectForSize(p->m_wVirtualWidth, p->m_wVirtualHeight, 0, p->m_bResizable);
        // SWP_FRAMECHANGED is needed after a style change; without it Windows keeps the old frame
        // measurements.
        SetWindowPos(pWindowInfo->hWnd, nullptr, frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    RECT rect;
    if (!GetWindowRect(pWindowInfo->hWnd, &rect))
        return RESULT_OK;
    const int iWidth = rect.right - rect.left;
    const int iHeight = rect.bottom - rect.top;
    const int iScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int iScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    // A window larger than the screen in either direction stays where it is.
    if (iScreenWidth < iWidth || iScreenHeight < iHeight)
        return RESULT_OK;
    // The offset is added to the present position, which counts on a window still where
    // CreateMainWindow put it. On a screen 1920 wide, a window 816 wide at -8 moves to -8 + 552 =
    // 544, which centres its client area.
    SetWindowPos(pWindowInfo->hWnd, HWND_NOTOPMOST, rect.left + (iScreenWidth - iWidth) / 2,
                 rect.top + (iScreenHeight - iHeight) / 2, iWidth, iHeight, SWP_SHOWWINDOW);
    return RESULT_OK;
}

HRESULT CManagedWorld::DestroyMainWindow(SWindowInfo* pWindowInfo)
{
    // A window's properties have to be removed before the window is destroyed.
    RemovePropW(pWindowInfo->hWnd, kWorldProperty);
    DestroyWindow(pWindowInfo->hWnd);
    pWindowInfo->hWnd = nullptr;
    return RESULT_OK;
}

// The window is replaced rather than restyled, so its handle changes with each switch; code that
// keeps an HWND must take the new one from the window record.
HRESULT CManagedWorld::SetFullscreen(const WCHAR* pszClassName, const WCHAR* pszAppName, BYTE bFullscreen)
{
    SSharedInfos* p = m_pSharedInfos;
    // Compared as plain values, so bFullscreen has to be 0 or 1, as OnMessage passes it.
    if (p->m_bFullscreen == bFullscreen)
        return RESULT_OK;
    // A switch needs the window record the shown window was given, and a renderer to move.
    if (!m_pWindowInfo || !m_p3DEngine)
        return RESULT_FAILED;
    // Raised before the old window goes: WM_DESTROY would otherwise post a quit message, and
    // WM_ACTIVATE would change the display mode in the middle of the switch.
    p->m_bSwitchingMode = 1;
    // The renderer leaves its video mode while its old window still exists; SetVideoMode below
    // then ties it to the new handle.
    if (m_p3DEngine->RestoreVideoMode(true) < 0)
        return RESULT_FAILED;
    DestroyMainWindow(m_pWindowInfo);
    if (CreateMainWindow(p->m_wVirtualWidth, p->m_wVirtualHeight, bFullscreen, p->m_bResizable, pszClassName,
                         pszAppName, m_pWindowInfo) < 0)
        return RESULT_FAILED;
    if (m_p3DEngine->SetVideoMode(m_pWindowInfo->hWnd, p->m_wVirtualWidth, p->m_wVirtualHeight, bFullscreen != 0,
                                  p->m_byColorDepth, true) < 0)
        return RESULT_FAILED;
    // Placed before it is shown, so it does not appear at the corner and jump. CenterWindow goes
    // by the shared m_bFullscreen and not by the argument here.
    if (CenterWindow(m_pWindowInfo) < 0 || ShowMainWindow(m_pWindowInfo) < 0)
        return RESULT_FAILED;
    p->m_bSwitchingMode = 0;
    // Brings OnMessage to set the pointer's clipping anew for the window just made.
    PostMessageW(m_pWindowInfo->hWnd, WM_SETCURSOR, 0, 0);
    return RESULT_OK;
}

bool CManagedWorld::RendererIsDirect3D() const
{
    const SModuleDesc* pDesc = m_pSharedInfos->m_modRenderer.pDesc;
    if (!pDesc)
        return false;
    // The whole flag word has to equal one of the four values; a further bit set makes the answer
    // false.
    const DWORD dwFlags = pDesc->dwFlags;
    return dwFlags == 0x01000001 || dwFlags == 0x01000002 || dwFlags == 0x01000004 || dwFlags == 0x01000008;
}

// Undoes the window scaling first and the rotation of the view after it, so the result is in the
// coordinates of the virtual screen.
void CManagedWorld::MapMousePosition(LPARAM lParam, INT* piX, INT* piY) const
{
    const SSharedInfos* p = m_pSharedInfos;
    // At a scale of 1.5 the client position 300 becomes 200. The scales must not be 0.
    const FLOAT fX = std::floor(static_cast<FLOAT>(LOWORD(lParam)) / p->m_fScaleX);
    const FLOAT fY = std::floor(static_cast<FLOAT>(HIWORD(lParam)) / p->m_fScaleY);
    const FLOAT fW = p->m_wVirtualWidth;
    const FLOAT fH = p->m_wVirtualHeight;
    // Without a renderer or a view the position is taken as unrotated.
    const INT iOrientation = (m_p3DEngine && m_p3DEngine->m_pView) ? m_p3DEngine->m_pView->m_iOrientation : 1;
    FLOAT fOutX = fX, fOutY = fY;
    switch (iOrientation)
    {
    // On an 800x600 virtual screen the point (100, 50) becomes (700, 550) here, (50, 700) in case
    // 3 and (550, 100) in case 4.
    case 2:
        fOutX = fW - fX;
        fOutY = fH - fY;
        break;
    case 3:
        fOutX = fY;
        fOutY = fW - fX;
        break;
    case 4:
        fOutX = fH - fY;
        fOutY = fX;
        break;
    default:
        break;
    }
    *piX = static_cast<INT>(fOutX);
    *piY = static_cast<INT>(fOutY);
}

// The result is RESULT_FAILED only when the renderer cannot restore its mode on deactivation;
// results of the base world are not passed on.
HRESULT CManagedWorld::OnMessage(const SWorldMessage* pMessage)
{
    if (!pMessage)
        return RESULT_OK;
    SSharedInfos* p = m_pSharedInfos;
    const HWND hWnd = pMessage->hWnd;
    HRESULT hr = RESULT_OK;
    // The message with its position mapped to the virtual screen, for the tables of the base world.
    auto Mapped = [&](INT* piX, INT* piY)
    {
        MapMousePosition(pMessage->lParam, piX, piY);
        // Works on a copy, so the caller's message keeps its window position.
        SWorldMessage mapped = *pMessage;
        mapped.lParam = MAKELPARAM(*piX, *piY);
        return mapped;
    };
    switch (pMessage->uMsg)
    {
    case WM_DESTROY:
        if (!p->m_bSwitchingMode)
            PostQuitMessage(0);
        break;
    case WM_SIZE:
        Resize(LOWORD(pMessage->lParam), HIWORD(pMessage->lParam));
        break;
    case WM_ACTIVATE:
        // A windowed game leaves the display alone, and during a switch SetFullscreen handles the
        // mode itself.
        if (!p->m_bFullscreen || p->m_bSwitchingMode)
            break;
        if (pMessage->wParam & 1)
        {
            DEVMODEW mode = {};
            // Windows needs dmSize to recognise the structure, and dmFields to know which of the
            // members count.
            mode.dmSize = sizeof(mode);
            mode.dmPelsWidth = p->m_wVirtualWidth;
            mode.dmPelsHeight = p->m_wVirtualHeight;
            mode.dmBitsPerPel = p->m_byColorDepth;
            mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
            ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN);
            ShowWindow(hWnd, SW_RESTORE);
            const RECT rect =
                GetWindowRectForSize(p->m_wVirtualWidth, p->m_wVirtualHeight, p->m_bFullscreen, p->m_bResizable);
            SetWindowPos(hWnd, nullptr, rect.left, rect.top, rect.right, rect.bottom, 0);
        }
        else
        {
            // A failure here is reported, but the desktop mode is still restored and the window
            // still minimised.
            if (RendererIsDirect3D() && m_p3DEngine && m_p3DEngine->RestoreVideoMode(true) < 0)
                hr = RESULT_FAILED;
            // A null mode returns the display to the settings stored in the registry.
            ChangeDisplaySettingsW(nullptr, 0);
            ShowWindow(hWnd, SW_MINIMIZE);
        }
        PostMessageW(hWnd, WM_SETCURSOR, 0, 0);
        break;
    case WM_SETFOCUS:
        // Counterpart of WM_KILLFOCUS, which calls the manager's Unload but keeps the object, so
        // that brightness can be set again here.
        if (m_pBrightnessManager)
            m_pBrightnessManager->SetBrightness(0xFFFF);
        break;
    case WM_KILLFOCUS:
        // The display's own ramp, saved at load, comes back while the window is in the background.
        if (m_pBrightnessManager)
            m_pBrightnessManager->Unload();
        break;
    case WM_CANCELMODE:
        if (p->m_bFullscreen)
            ShowWindow(hWnd, SW_MINIMIZE);
        break;
    case WM_SETCURSOR:
        if (p->m_bFullscreen)
        {
            // In fullscreen the pointer is confined to the window; in a window the confinement is
            // lifted. The WM_SETCURSOR messages posted after a switch or an activation rely on
            // this.
            RECT rect;
            if (GetWindowRect(hWnd, &rect))
                ClipCursor(&rect);
        }
        else
            ClipCursor(nullptr);
        ShowCursor(TRUE);
        break;
    case WM_SYSKEYDOWN:
        // Alt+Enter arrives as a system key message; the low bit of lParam belongs to the repeat
        // count.
        if (pMessage->wParam == VK_RETURN && (pMessage->lParam & 1))
        {
            // Holding the keys repeats the message, and the flag limits that to one switch per
            // press. A failed switch ends the program, as the old window may already be gone.
            if (!g_bAltEnterHandled && SetFullscreen(m_szTitle, m_szAppName, p->m_bFullscreen ? 0 : 1) < 0)
                PostQuitMessage(0);
            g_bAltEnterHandled = 1;
        }
        break;
    case WM_SYSKEYUP:
        // The release of any system key allows the next switch.
        g_bAltEnterHandled = 0;
        break;
    case WM_KEYDOWN:
    case WM_RBUTTONDOWN:
        if (!m_bDropInput)
            CWorld::OnMessage(pMessage);
        break;
    case WM_MOUSEMOVE:
        if (!m_bDropInput)
        {
            INT iX, iY;
            const SWorldMessage mapped = Mapped(&iX, &iY);
            // Moves outside the virtual screen are dropped, and so are those on its first row and
            // column, as 0 does not pass.
            if (iX > 0 && iX < p->m_wVirtualWidth && iY > 0 && iY < p->m_wVirtualHeight)
            {
                // The base world comes first, then the pointer hook, both with the mapped
                // position.
                CWorld::OnMessage(&mapped);
                OnPointerMove(static_cast<FLOAT>(iX), static_cast<FLOAT>(iY), 0);
            }
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (!m_bDropInput)
        {
            INT iX, iY;
            const SWorldMessage mapped = Mapped(&iX, &iY);
            // Buttons get no range test, so a press or release outside the virtual screen is still
            // delivered.
            CWorld::OnMessage(&mapped);
            if (pMessage->uMsg == WM_LBUTTONDOWN)
                OnPointerDown(static_cast<FLOAT>(iX), static_cast<FLOAT>(iY), 0);
            else
                OnPointerUp(static_cast<FLOAT>(iX), static_cast<FLOAT>(iY), 0);
        }
        break;
    case WM_MOUSEWHEEL:
        if (!m_bDropInput)
        {
            // Passed on unmapped: a wheel message carries screen coordinates, which
            // MapMousePosition does not expect.
            CWorld::OnMessage(pMessage);
            // The direction alone counts: a delta of 240 zooms by the same 0.05 as one of 120.
            OnZoom(GET_WHEEL_DELTA_WPARAM(pMessage->wParam) > 0 ? 0.05f : -0.05f);
        }
        break;
    default:
        // Other messages reach the base world even while input is dropped, key releases among
        // them.
        CWorld::OnMessage(pMessage);
        break;
    }
    return hr;
}
