// CManagedWorld: the world a game derives from: its services, the opening of resources by source kind, the
// main window and the translation of window messages into virtual-screen input.
#pragma once

#include "engine/core/PackerFile.h"
#include "engine/core/World.h"
#include "platform/win32/Types.h"

class CStream;
class CParam;
class CQuarnelFont;
class CScreenshot;
class CBrightnessManager;
class CStringsManager;
class CSoundsManager;
class CMusicManager;
class CMouseCursor;

// The entry's window record; the managed world keeps a pointer to it once the window is shown.
struct SWindowInfo
{
    HINSTANCE hInstance;
    HINSTANCE hPrevInstance; // always null
    LPWSTR pszCmdLine;
    INT iShowCmd; // not used after the start-up
    HWND hWnd;    // null until the world made its window, and again after it is destroyed
};

// Window styles of the main window.
constexpr DWORD MANAGED_STYLE_FULLSCREEN = 0x96080000; // pop-up, visible, clip siblings and children, system menu
constexpr DWORD MANAGED_STYLE_RESIZABLE = 0x06CF0000;  // clip siblings and children, overlapped window
constexpr DWORD MANAGED_STYLE_FIXED = 0x06CA0000;      // clip siblings and children, caption, system menu, minimize

// Resource source kinds (bits 12 to 15 of m_dwInfoFlags for the world's own loads, bits 0 to 3 for textures).
constexpr DWORD RESOURCE_SOURCE_MEMORY = 1;
constexpr DWORD RESOURCE_SOURCE_PACK = 2;
constexpr DWORD RESOURCE_SOURCE_FILE = 4;

// OpenResource mode: with an open external pack, look nowhere else.
constexpr DWORD OPEN_RESOURCE_EXTERNAL_ONLY = 2;

// The world event hook: code, value.
typedef INT (*PFONEVENT)(INT iCode, INT iValue);

class CManagedWorld : public CWorld
{
public:
    CManagedWorld();
    ~CManagedWorld() override;

    HRESULT Load(HWND hWnd, WORD wWidth, WORD wHeight, BYTE byColorDepth, BYTE bFullscreen, BYTE bResizable,
                 BYTE bVSync, INT iOrientation, const WCHAR* pszDataPath, WORD wVirtualWidth,
                 WORD wVirtualHeight) override;
    HRESULT Unload() override;
    HRESULT OnMessage(const SWorldMessage* pMessage) override;
    HRESULT Update() override;
    HRESULT Render() override;

    // Options of the game.
    virtual void PreLoadOptions(INT iValue) = 0;
    virtual HRESULT LoadOptions(const WCHAR* pszAppName) = 0;
    virtual HRESULT SaveOptions() = 0;
    virtual void SetOrientation(INT iOrientation);
    virtual void OnTilt(FLOAT fX, FLOAT fY);
    virtual HRESULT ReservedPairHook(INT iFirst, INT iSecond);
    virtual HRESULT ReservedValueHook(INT iValue);

    // Services, loaded by the game in its own order.
    virtual void SetInfo(DWORD dwInfoFlags, const WCHAR* pszClassName, const WCHAR* pszAppName,
                         const WCHAR* pszDataPath, INT iResNameOffset);
    virtual HRESULT LoadFont(BYTE bForceCharset);
    virtual HRESULT LoadScreenshot();
    virtual HRESULT LoadBrightnessManager();
    virtual HRESULT LoadStringsManager();
    virtual HRESULT LoadSoundsManager();
    virtual HRESULT LoadMusicManager();
    virtual HRESULT LoadMouseCursor(DWORD dwFlags);
    virtual HRESULT LoadFirstInputDevice();
    virtual HRESULT LoadSecondInputDevice();
    virtual HRESULT ReservedFailingHook(INT iValue);
    virtual HRESULT LoadExternalPacker(const WCHAR* pszPath);
    virtual HRESULT LoadExternalParam_FromPacker(const WCHAR* pszName);
    virtual HRESULT LoadExternalParam_FromStatic(const WCHAR* pszName);
    virtual HRESULT LoadExternalParam_FromFile(const WCHAR* pszPath);

    // Pointer input of the game, in virtual-screen coordinates.
    virtual HRESULT OnPointerDown(FLOAT fX, FLOAT fY, INT iPointer) = 0;
    virtual HRESULT OnPointerMove(FLOAT fX, FLOAT fY, INT iPointer) = 0;
    virtual HRESULT OnPointerCancel() = 0;
    virtual HRESULT OnPointerUp(FLOAT fX, FLOAT fY, INT iPointer) = 0;
    virtual HRESULT OnPinch(FLOAT fX1, FLOAT fY1, FLOAT fX2, FLOAT fY2) = 0;
    virtual HRESULT OnZoom(FLOAT fStep) = 0;

    // Resources by the world's source kind (bits 12 to 15 of m_dwInfoFlags); an open stream or null.
    CStream* OpenResource(const WCHAR* pszName, DWORD dwMode);
    // OpenResource, then the common data header; the stream is positioned after it, or null.
    CStream* OpenRawResource(const WCHAR* pszName, WORD wVersion, const char* pszExpectedName, DWORD dwMode);
    // The source kind of the world's own loads.
    DWORD GetSourceKind() const { return (m_dwInfoFlags >> 12) & 0x0F; }
    // The source kind of the components' textures.
    DWORD GetTextureSourceKind() const { return m_dwInfoFlags & 0x0F; }

    // The main window.
    static RECT GetWindowRectForSize(WORD wWidth, WORD wHeight, BYTE bFullscreen, BYTE bResizable);
    HRESULT CreateMainWindow(WORD wWidth, WORD wHeight, BYTE bFullscreen, BYTE bResizable, const WCHAR* pszClassName,
                             const WCHAR* pszAppName, SWindowInfo* pWindowInfo);
    HRESULT ShowMainWindow(SWindowInfo* pWindowInfo);
    HRESULT CenterWindow(SWindowInfo* pWindowInfo);
    HRESULT DestroyMainWindow(SWindowInfo* pWindowInfo);
    HRESULT SetFullscreen(const WCHAR* pszClassName, const WCHAR* pszAppName, BYTE bFullscreen);

    // The position of a mouse message in virtual-screen coordinates, by the scales and the view's orientation.
    void MapMousePosition(LPARAM lParam, INT* piX, INT* piY) const;

    BYTE m_bForceCharsetFont;
    DWORD m_dwInfoFlags;
    INT m_iPlatform;
    FLOAT m_fSpeedFactor;
    BYTE m_bDropInput;
    INT m_iFontType;
    CQuarnelFont* m_pFont;
    WORD m_wPopupTextBorder;
    FLOAT m_fMenuFontWidth, m_fMenuFontHeight;
    DWORD m_dwMenuFontColor;
    FLOAT m_fGameFontWidth, m_fGameFontHeight;
    DWORD m_dwGameFontColor;
    CScreenshot* m_pScreenshot;
    CBrightnessManager* m_pBrightnessManager;
    CStringsManager* m_pStringsManager;
    CSoundsManager* m_pSoundsManager;
    CMusicManager* m_pMusicManager;
    CMouseCursor* m_pMouseCursor;
    SPackerFile m_packerExternal;
    CParam* m_pExternalParam;
    CBaseObject* m_pFirstInputDevice;  // always null: no input module exists
    CBaseObject* m_pSecondInputDevice; // always null
    WCHAR m_szTitle[32];
    char m_szAppNameA[32];
    WCHAR m_szAppName[32];
    PFONEVENT m_pfOnEvent;
    SWindowInfo* m_pWindowInfo;

private:
    bool RendererIsDirect3D() const;
};

// Alt+Enter has been handled and waits for a key release (shared by every managed world of the process).
extern BYTE g_bAltEnterHandled;
