// The shared-infos block every engine and game object reaches through its m_pSharedInfos pointer.
#pragma once

#include "engine/core/PackerFile.h"
#include "platform/win32/Types.h"

class C3DEngine;
class CAudioEngine;
class CNetworkEngine;
class C3DMath;
class CTimerFactor;
class CParam;
class CWorld;
class CBaseObject;
struct SGameData;
struct SSharedInfos;

// Number of engine key indices (index 0 collects every unmapped key).
constexpr int KEY_INDEX_COUNT = 101;
// Mouse buttons of the polled tables: 0 left, 1 middle, 2 right.
constexpr int MOUSE_BUTTON_COUNT = 3;
// Words of the MT19937 state.
constexpr int MT_STATE_WORDS = 624;

// Module descriptor (constant data of the registry).
struct SModuleDesc
{
    DWORD dwId;           // only the low 16 bits are compared
    const WCHAR* pszCode; // "DX81", "GL", ...
    const WCHAR* pszName; // shown by the settings dialog
    DWORD dwVersion;      // 0x00010000; 0 for the "-Disabled-" rows
    DWORD dwFlags;        // kind bit | module bit
};

// Registry entry: descriptor, factory and destroy callback of one module.
struct SModuleEntry
{
    const SModuleDesc* pDesc;
    CBaseObject* (*pfCreate)(SSharedInfos* pSharedInfos);
    void (*pfDestroy)(CBaseObject* pObject);
};

// One light of "[LIGHT]"; the renderer writes the direction.
struct SLightInfo
{
    BYTE bEnabled;           // current
    BYTE bEnabledConfigured; // configured
    INT iType;               // 0 directional, 1 point
    FLOAT fPosX, fPosY, fPosZ;
    FLOAT fDirX, fDirY, fDirZ;
    FLOAT fDiffuse, fSpecular, fAmbient;
    FLOAT fMaterialDiffuse, fMaterialSpecular, fMaterialAmbient;
};

// Fog of "[FOG]".
struct SFogInfo
{
    BYTE bEnabled;           // current
    BYTE bEnabledConfigured; // configured
    DWORD dwColor;           // ARGB
    FLOAT fStart;
    FLOAT fEnd;
    FLOAT fDensity;
    BYTE bTableFog; // table fog usable
    DWORD dwTableMode;
    BYTE byLast; // 1 after the load
};

// Finds an in-memory resource by name (source kind 1).
typedef HRESULT (*PFGETRESSTATIC)(const WCHAR* pszName, SStaticResource* pResource);
// Positions a pack handle at a named entry (source kind 2).
typedef HRESULT (*PFGETRESPACKER)(const WCHAR* pszName, SPackerFile* pPacker);

struct SSharedInfos
{
    // Matrices (16 floats, row by row, row-vector convention) and scales.
    FLOAT m_matProjection3D[16];
    FLOAT m_matProjectionScreen[16];
    FLOAT m_fScaleX, m_fScaleY, m_fScaleZ;
    FLOAT m_matView[16];
    FLOAT m_matViewInverse[16];
    FLOAT m_matViewScreen[16];

    // Services and settings.
    C3DMath* m_pMath;
    CTimerFactor* m_pTimerFactor;
    CParam* m_pEngineParam;
    CParam* m_pGameParam;
    CWorld* m_pWorld;
    DWORD m_dwLastError;
    WCHAR m_szLogPath[MAX_PATH];
    INT m_iResNameOffset;
    WCHAR m_szDataPath[MAX_PATH];
    WCHAR m_szTempPath[MAX_PATH];
    SStaticResource m_resStatic;
    PFGETRESSTATIC pfGetResStatic;
    SPackerFile m_packer;
    PFGETRESPACKER pfGetResPacker;

    // Key and mouse input.
    BYTE m_bKeyDown[KEY_INDEX_COUNT];
    BYTE m_bKeyReleased[KEY_INDEX_COUNT];
    BYTE m_byKeyUpCount;
    BYTE m_bKeyPressed[KEY_INDEX_COUNT];
    BYTE m_byKeyDownCount;
    WORD m_wLastChar;
    BYTE m_bMouseDown[MOUSE_BUTTON_COUNT];
    BYTE m_bMouseReleased[MOUSE_BUTTON_COUNT];
    BYTE m_bMousePressed[MOUSE_BUTTON_COUNT];
    FLOAT m_fMousePressX, m_fMousePressY;
    FLOAT m_fMouseX, m_fMouseY;

    // Screen and window.
    WORD m_wVirtualWidth, m_wVirtualHeight;
    BYTE m_byColorDepth;
    WORD m_wRealWidth, m_wRealHeight;
    WORD m_wDesktopWidth, m_wDesktopHeight;
    INT m_iOrientation;
    BYTE m_bVSync;
    BYTE m_bResizable;
    BYTE m_bFullscreen;
    BYTE m_bSwitchingMode;
    BYTE m_bMinimized;
    BYTE m_bFocused;
    INT m_iRenderState;
    HWND m_hWnd;

    // Render settings of the engine text.
    INT m_iGammaInitial;
    INT m_iGammaCorrect[3];
    FLOAT m_fPointSizeMin, m_fPointSizeMax;
    FLOAT m_fPointAttenuation[3];
    BYTE m_byTextureSizeShift;
    DWORD m_dwMaxTextureWidth, m_dwMaxTextureHeight;
    BYTE m_bTexturePowerOfTwo;
    BYTE m_bLighting[2]; // [0] current, [1] configured (same for the pairs below)
    BYTE m_bSpecular[2];
    BYTE m_bAlpha[2];
    BYTE m_bStencilShadow[2];
    BYTE m_bDepthWrite[2];
    BYTE m_bWireframe;
    BYTE m_bText;
    DWORD m_dwTextColor;
    DWORD m_dwClearColor;
    DWORD m_dwAmbientColor;
    DWORD m_dwWireframeColor;
    FLOAT m_fViewNear, m_fViewFar;
    FLOAT m_fViewNearScreen, m_fViewFarScreen;
    FLOAT m_fViewDegField;
    FLOAT m_fAspect;
    SLightInfo m_light[2];
    SLightInfo m_lightCopy[2]; // kept by the load, read by nothing
    SFogInfo m_fog;
    SFogInfo m_fogCopy; // kept by the load, read by nothing

    // Frame time, modules and generator.
    double m_dFramesPerSecond;
    double m_dTimeFactor;
    SModuleEntry m_modRenderer;
    SModuleEntry m_modAudio;
    SModuleEntry m_modInput;
    SModuleEntry m_modNetwork;
    SModuleEntry** m_pRegistry[4]; // per kind a null-terminated array of entries
    void* m_pRendererData;
    void* m_pAudioData;
    void* m_pInputData;
    void* m_pNetworkData;
    DWORD m_mtState[MT_STATE_WORDS];
    WORD m_wMtIndex;
    SGameData* m_pGameData;
};
