// CWorld: the root of the world chain; owns the shared-infos block, the engine modules, the math service
// and the frame timer, keeps the polled key and mouse tables and runs one frame.
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/SharedInfos.h"
#include "platform/win32/Types.h"

class C3DEngine;
class CAudioEngine;
class CNetworkEngine;
class C3DMath;
class CTimerFactor;
class CParam;

// One window message as the world's message operation receives it.
struct SWorldMessage
{
    HWND hWnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

class CWorld : public CBaseObject
{
public:
    CWorld();
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    virtual HRESULT Load(HWND hWnd, WORD wWidth, WORD wHeight, BYTE byColorDepth, BYTE bFullscreen, BYTE bResizable,
                         BYTE bVSync, INT iOrientation, const WCHAR* pszDataPath, WORD wVirtualWidth,
                         WORD wVirtualHeight);
    virtual HRESULT Unload();
    // Keeps the key and mouse tables; never consumes a message (always RESULT_FAILED).
    virtual HRESULT OnMessage(const SWorldMessage* pMessage);
    virtual HRESULT Resize(WORD wRealWidth, WORD wRealHeight);
    virtual HRESULT Update();
    virtual HRESULT Render();

    HRESULT SetParameters(CParam* pEngineParam, CParam* pGameParam, PFGETRESSTATIC pfGetResStatic,
                          const WCHAR* pszPackPath, DWORD dwPackBaseOffset, PFGETRESPACKER pfGetResPacker,
                          const WCHAR* pszLogPath);
    HRESULT RunFrame();
    HRESULT UpdateFrame();
    HRESULT RenderFrame();
    HRESULT PresentFrame();

    SSharedInfos* m_pSharedInfos;
    C3DEngine* m_p3DEngine;
    CAudioEngine* m_pAudioEngine;
    CBaseObject* m_pInputEngine; // no input module exists in this system
    CNetworkEngine* m_pNetworkEngine;
    C3DMath* m_pMath;
    CTimerFactor* m_pTimerFactor;

private:
    void ReadRenderSettings();
};
