// CWorld: shared-infos block, module life cycle, render settings, polled input tables and the frame.
#include "engine/core/World.h"

#include <cmath>
#include <cstring>

#include "engine/audio/AudioEngine.h"
#include "engine/core/3DMath.h"
#include "engine/core/KeyIndex.h"
#include "engine/core/Log.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Param.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/TimerFactor.h"
#include "engine/network/NetworkEngine.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "platform/win32/Win32.h"

namespace
{
// Copies at most MAX_PATH - 1 characters and always writes the closing zero, so a longer path is
// cut. pszOut needs room for MAX_PATH characters, and pszIn must not be null because its first
// character is read at once.
void CopyPath(WCHAR* pszOut, const WCHAR* pszIn)
{
    size_t i = 0;
    for (; pszIn[i] && i < MAX_PATH - 1; ++i)
        pszOut[i] = pszIn[i];
    pszOut[i] = 0;
}

// Packs four integer parameters into one colour, in key order A, R, G, B, with A in the top byte.
// The fog defaults 255, 212, 221, 238 become 0xFFD4DDEE. Each value must lie in 0 to 255, since
// the bits are ORed in without a mask.
DWORD ReadColor(CParam* pParam, const WCHAR* pszSection, const WCHAR* const pszKeys[4], const INT iDefaults[4])
{
    DWORD dw = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The shift falls by 8 for each channel: 24 for A, 16 for R, 8 for G and 0 for B.
        const DWORD dwChannel = static_cast<DWORD>(pParam->ReadInt(pszSection, pszKeys[i], iDefaults[i]));
        dw |= dwChannel << (24 - 8 * i);
    }
    return dw;
}

// The light keys of light 1 and light 2 differ only in their digit.
struct SLightKeys
{
    const WCHAR* pszEnable;
    const WCHAR* pszType;
    const WCHAR* pszPos[3];
    const WCHAR* pszDiffuse;
    const WCHAR* pszSpecular;
    const WCHAR* pszAmbient;
    const WCHAR* pszMaterial[3];
    // Fallback values handed to ReadFloat, not keys. They sit in the table because the two lights
    // differ in them; the fallbacks both lights share are written in ReadRenderSettings.
    FLOAT fPos[3];
    FLOAT fMaterialSpecular;
};

// The row number is also the index into m_light and m_lightCopy, so the order of the rows decides
// which light gets which keys.
const SLightKeys kLightKeys[2] = {
    {u"LIGHT_1_ENABLE",
     u"LIGHT_1_TYPE",
     {u"LIGHT_1_POS_X", u"LIGHT_1_POS_Y", u"LIGHT_1_POS_Z"},
     u"LIGHT_1_DIFFUSE",
     u"LIGHT_1_SPECULAR",
     u"LIGHT_1_AMBIENT",
     {u"MATERIAL_1_DIFFUSE", u"MATERIAL_1_SPECULAR", u"MATERIAL_1_AMBIENT"},
     {-5000.0f, 0.0f, -2000.0f},
     12.0f},
    {u"LIGHT_2_ENABLE",
     u"LIGHT_2_TYPE",
     {u"LIGHT_2_POS_X", u"LIGHT_2_POS_Y", u"LIGHT_2_POS_Z"},
     u"LIGHT_2_DIFFUSE",
     u"LIGHT_2_SPECULAR",
     u"LIGHT_2_AMBIENT",
     {u"MATERIAL_2_DIFFUSE", u"MATERIAL_2_SPECULAR", u"MATERIAL_2_AMBIENT"},
     {-10000.0f, 8000.0f, -10000.0f},
     1.0f},
};

// Releases one module: its Unload, then the destroy callback of its registry entry.
template <class T> void ReleaseModule(T*& pModule, const SModuleEntry& entry)
{
    // A module that was never made or is already released is skipped, which lets Unload follow a
    // Load that stopped halfway.
    if (!pModule)
        return;
    pModule->Unload();
    // The entry must be the one whose pfCreate made the object, so that creation and destruction
    // match. Without a callback a plain delete does the job through the virtual destructor.
    if (entry.pfDestroy)
        entry.pfDestroy(pModule);
    else
        delete pModule;
    // The member is passed by reference, so clearing it here keeps the world from using or
    // releasing the module again.
    pModule = nullptr;
}
} // namespace

// The shared block exists from construction on, because SetParameters and Resize write to it
// before any Load. The scales start at 1, so a first Load without an earlier scale change gets a
// real size equal to the virtual one.
CWorld::CWorld()
    : m_pSharedInfos(new SSharedInfos()), m_p3DEngine(nullptr), m_pAudioEngine(nullptr), m_pInputEngine(nullptr),
      m_pNetworkEngine(nullptr), m_pMath(nullptr), m_pTimerFactor(nullptr)
{
    m_pSharedInfos->m_iResNameOffset = -1;
    m_pSharedInfos->m_fScaleX = 1.0f;
    m_pSharedInfos->m_fScaleY = 1.0f;
    m_pSharedInfos->m_fScaleZ = 1.0f;
    m_pSharedInfos->m_pWorld = this;
    m_pSharedInfos->m_dwLastError = 0;
}

CWorld::~CWorld()
{
    // A world deleted without its Unload still closes its pack and frees what it made.
    if (m_pSharedInfos->m_packer.pFile)
        ClosePackerFile(&m_pSharedInfos->m_packer);
    FreeModuleRegistry(m_pSharedInfos);
    // The block goes last, because the pack and the registry are both reached through it.
    delete m_pSharedInfos;
}

// Has to run before Load, which reads the engine parameters and the log path from the block. The
// two parameter objects are kept as plain pointers and not deleted by the world, so they must stay
// alive while it uses them. A null log path leaves the stored one as it was, and a pack is opened
// only when both its path and its reader are given.
HRESULT CWorld::SetParameters(CParam* pEngineParam, CParam* pGameParam, PFGETRESSTATIC pfGetResStatic,
                              const WCHAR* pszPackPath, DWORD dwPackBaseOffset, PFGETRESPACKER pfGetResPacker,
                              const WCHAR* pszLogPath)
{
    SSharedInfos* p = m_pSharedInfos;
    p->m_pEngineParam = pEngineParam;
    p->m_pGameParam = pGameParam;
    p->pfGetResStatic = pfGetResStatic;
    p->pfGetResPacker = pfGetResPacker;
    if (pszLogPath)
        CopyPath(p->m_szLogPath, pszLogPath);
    if (pszPackPath && pfGetResPacker)
    {
        // A second call must not leak the first pack's file.
        if (p->m_packer.pFile)
            ClosePackerFile(&p->m_packer);
        // Success needs both a non-negative result and an open file. On failure the parameters,
        // callbacks and log path set above stay in place.
        if (OpenPackerFile(&p->m_packer, pszPackPath, dwPackBaseOffset) < 0 || !p->m_packer.pFile)
        {
            p->m_dwLastError = 0x40000009;
            WriteLog(p->m_szLogPath, 0, u"# CWorld::SetParameters failed! (\"%s\")\n", pszPackPath);
            return RESULT_FAILED;
        }
    }
    return RESULT_OK;
}

// Fills the render part of the block from the engine parameters, each read with a fallback value.
// Load calls it before it loads the renderer and sets up fog, point sprites and lighting, so the
// settings are already in the block by then. m_pEngineParam must not be null.
void CWorld::ReadRenderSettings()
{
    SSharedInfos* p = m_pSharedInfos;
    CParam* pParam = p->m_pEngineParam;

    static const WCHAR* const kFogColor[4] = {u"FOG_COLOR_A", u"FOG_COLOR_R", u"FOG_COLOR_G", u"FOG_COLOR_B"};
    static const INT kFogColorDefault[4] = {255, 212, 221, 238};
    // The current and the configured flag start out equal; the same pattern is used for the lights
    // below.
    p->m_fog.bEnabled = p->m_fog.bEnabledConfigured = pParam->ReadBool(u"FOG", u"FOG_ENABLE", 1);
    p->m_fog.fStart = pParam->ReadFloat(u"FOG", u"FOG_START", 1000.0f);
    p->m_fog.fEnd = pParam->ReadFloat(u"FOG", u"FOG_END", 2000.0f);
    p->m_fog.fDensity = pParam->ReadFloat(u"FOG", u"FOG_DENSITY", 1.0f);
    p->m_fog.dwColor = ReadColor(pParam, u"FOG", kFogColor, kFogColorDefault);
    // The copy is taken before the table fields are set near the end of this method, so it does
    // not carry the values given to them there.
    p->m_fogCopy = p->m_fog;

    p->m_fViewNear = pParam->ReadFloat(u"CAMERA", u"VIEW_NEAR_DISTANCE", 1.0f);
    p->m_fViewFar = pParam->ReadFloat(u"CAMERA", u"VIEW_FAR_DISTANCE", 20000.0f);
    p->m_fViewNearScreen = pParam->ReadFloat(u"CAMERA", u"VIEW_NEAR_DISTANCE_SCREEN", -1000.0f);
    p->m_fViewFarScreen = pParam->ReadFloat(u"CAMERA", u"VIEW_FAR_DISTANCE_SCREEN", 1000.0f);
    p->m_fViewDegField = pParam->ReadFloat(u"CAMERA", u"VIEW_DEG_FIELD", 45.0f);

    for (int i = 0; i < 2; ++i)
    {
        const SLightKeys& k = kLightKeys[i];
        SLightInfo& light = p->m_light[i];
        light.bEnabled = light.bEnabledConfigured = pParam->ReadBool(u"LIGHT", k.pszEnable, 1);
        light.iType = pParam->ReadInt(u"LIGHT", k.pszType, 1);
        light.fPosX = pParam->ReadFloat(u"LIGHT", k.pszPos[0], k.fPos[0]);
        light.fPosY = pParam->ReadFloat(u"LIGHT", k.pszPos[1], k.fPos[1]);
        light.fPosZ = pParam->ReadFloat(u"LIGHT", k.pszPos[2], k.fPos[2]);
        light.fDiffuse = pParam->ReadFloat(u"LIGHT", k.pszDiffuse, 1.0f);
        light.fSpecular = pParam->ReadFloat(u"LIGHT", k.pszSpecular, 0.6f);
        light.fAmbient = pParam->ReadFloat(u"LIGHT", k.pszAmbient, 0.3f);
        light.fMaterialDiffuse = pParam->ReadFloat(u"LIGHT", k.pszMaterial[0], 1.0f);
        light.fMaterialSpecular = pParam->ReadFloat(u"LIGHT", k.pszMaterial[1], k.fMaterialSpecular);
        light.fMaterialAmbient = pParam->ReadFloat(u"LIGHT", k.pszMaterial[2], 1.0f);
        // Taken at the end of the pass, once every field read for this light is in place.
        p->m_lightCopy[i] = light;
    }
    static const WCHAR* const kClear[4] = {u"COLOR_CLEAR_A", u"COLOR_CLEAR_R", u"COLOR_CLEAR_G", u"COLOR_CLEAR_B"};
    static const INT kClearDefault[4] = {0, 150, 150, 150};
    static const WCHAR* const kAmbient[4] = {u"AMBIENT_COLOR_A", u"AMBIENT_COLOR_R", u"AMBIENT_COLOR_G",
                                             u"AMBIENT_COLOR_B"};
    static const INT kAmbientDefault[4] = {0, 127, 127, 127};
    // Both entries of such a pair start from the same parameter, here and for specular, alpha,
    // stencil shadow and depth write.
    p->m_bLighting[0] = p->m_bLighting[1] = pParam->ReadBool(u"LIGHT", u"LIGHTING_ENABLE", 1);
    // With no parameters set, the clear colour is 0x00969696 and the ambient colour 0x007F7F7F.
    p->m_dwClearColor = ReadColor(pParam, u"LIGHT", kClear, kClearDefault);
    p->m_dwAmbientColor = ReadColor(pParam, u"LIGHT", kAmbient, kAmbientDefault);
    p->m_bSpecular[0] = p->m_bSpecular[1] = pParam->ReadBool(u"LIGHT", u"SPECULAR_ENABLE", 1);
    p->m_bAlpha[0] = p->m_bAlpha[1] = pParam->ReadBool(u"LIGHT", u"ALPHA_ENABLE", 1);

    static const WCHAR* const kWire[4] = {u"WIREFRAME_COLOR_A", u"WIREFRAME_COLOR_R", u"WIREFRAME_COLOR_G",
                                          u"WIREFRAME_COLOR_B"};
    static const INT kWireDefault[4] = {0, 0, 150, 0};
    p->m_bWireframe = pParam->ReadBool(u"WIREFRAME", u"RENDER_WIREFRAME_ENABLE", 0);
    p->m_dwWireframeColor = ReadColor(pParam, u"WIREFRAME", kWire, kWireDefault);

    static const WCHAR* const kText[4] = {u"COLOR_TEXT_A", u"COLOR_TEXT_R", u"COLOR_TEXT_G", u"COLOR_TEXT_B"};
    static const INT kTextDefault[4] = {0, 0, 255, 255};
    p->m_bText = pParam->ReadBool(u"TEXT", u"TEXT_ENABLE", 0);
    p->m_dwTextColor = ReadColor(pParam, u"TEXT", kText, kTextDefault);

    p->m_iGammaInitial = pParam->ReadInt(u"GAMMA_CORRECTION", u"GAMMA_INITIAL", 128);
    p->m_iGammaCorrect[0] = pParam->ReadInt(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_RED", 0);
    p->m_iGammaCorrect[1] = pParam->ReadInt(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_GREEN", 0);
    p->m_iGammaCorrect[2] = pParam->ReadInt(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_BLUE", 0);

    p->m_fPointSizeMin = pParam->ReadFloat(u"POINT_SPRITE", u"MIN_SIZE", 0.0f);
    p->m_fPointSizeMax = pParam->ReadFloat(u"POINT_SPRITE", u"MAX_SIZE", 100.0f);
    p->m_fPointAttenuation[0] = pParam->ReadFloat(u"POINT_SPRITE", u"ATTENUATION_0", 1.0f);
    p->m_fPointAttenuation[1] = pParam->ReadFloat(u"POINT_SPRITE", u"ATTENUATION_1", 0.0f);
    p->m_fPointAttenuation[2] = pParam->ReadFloat(u"POINT_SPRITE", u"ATTENUATION_2", 0.00001f);

    p->m_fog.bTableFog = 1;
    p->m_fog.dwTableMode = 0;
    p->m_fog.byLast = 1;
    p->m_bStencilShadow[0] = p->m_bStencilShadow[1] = pParam->ReadBool(u"STENCIL_SHADOW", u"STENCIL_SHADOW", 1);
    p->m_bDepthWrite[0] = p->m_bDepthWrite[1] = 1;
}

// Works in stages: store the sizes, make the chosen modules, make the math service and timer, read
// the settings, load the modules, then set up the view. Any failure is logged and returns at once,
// leaving what was already made in the members for Unload to release; a module may therefore get
// its Unload without a Load. The unnamed path and the last two sizes are not used: the virtual
// size comes from wWidth and wHeight.
HRESULT CWorld::Load(HWND hWnd, WORD wWidth, WORD wHeight, BYTE byColorDepth, BYTE bFullscreen, BYTE bResizable,
                     BYTE bVSync, INT iOrientation, const WCHAR*, WORD, WORD)
{
    SSharedInfos* p = m_pSharedInfos;
    const WCHAR* pszLog = p->m_szLogPath;

    p->m_wVirtualWidth = wWidth;
    p->m_wVirtualHeight = wHeight;
    // The real size is the virtual size times the scale, rounded down: a width of 801 at a scale
    // of 1.5 gives 1201.
    p->m_wRealWidth = static_cast<WORD>(std::floor(wWidth * p->m_fScaleX));
    p->m_wRealHeight = static_cast<WORD>(std::floor(wHeight * p->m_fScaleY));
    p->m_bFullscreen = bFullscreen;
    p->m_bResizable = bResizable;
    p->m_bVSync = bVSync;
    p->m_byColorDepth = byColorDepth;
    p->m_iOrientation = iOrientation;
    p->m_bSwitchingMode = 0;
    // RunFrame draws only while this is above 0, so rendering is on from here.
    p->m_iRenderState = 1;
    p->m_hWnd = hWnd;
    // A height of 0 logs its ratio as 0.0 instead of dividing by it; 800x600 logs 1.33.
    WriteLog(pszLog, 0,
             u"# Resolutions: virtual (%dx%d:%d [%.02f]) / real (%dx%d [%.02f]) / factor (%.02f x %.02f) / "
             u"resizable=%d / vsync=%d\n",
             p->m_wVirtualWidth, p->m_wVirtualHeight, p->m_byColorDepth,
             p->m_wVirtualHeight ? static_cast<double>(p->m_wVirtualWidth) / p->m_wVirtualHeight : 0.0, p->m_wRealWidth,
             p->m_wRealHeight, p->m_wRealHeight ? static_cast<double>(p->m_wRealWidth) / p->m_wRealHeight : 0.0,
             static_cast<double>(p->m_fScaleX), static_cast<double>(p->m_fScaleY), p->m_bResizable, p->m_bVSync);

    // The renderer is required; the other kinds only when one was chosen. A factory makes the kind of its
    // registry row, so its object is taken as that kind.
    if (!p->m_modRenderer.pDesc)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load failed! MODULE_3D is not registered !!!\n");
        return RESULT_FAILED;
    }
    // A row without a create callback ends the same way as a factory that returns null. The cast
    // below is not checked at run time, so the renderer's row must hold a factory that makes a
    // C3DEngine.
    CBaseObject* pMade = p->m_modRenderer.pfCreate ? p->m_modRenderer.pfCreate(p) : nullptr;
    m_p3DEngine = static_cast<C3DEngine*>(pMade);
    if (!m_p3DEngine)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load failed! Can't install MODULE_3D !!!\n");
        return RESULT_FAILED;
    }
    if (p->m_modAudio.pDesc)
    {
        pMade = p->m_modAudio.pfCreate ? p->m_modAudio.pfCreate(p) : nullptr;
        m_pAudioEngine = static_cast<CAudioEngine*>(pMade);
        if (!m_pAudioEngine)
        {
            WriteLog(pszLog, 0, u"# CWorld::Load failed! Can't install MODULE_AUDIO !!!\n");
            return RESULT_FAILED;
        }
    }
    if (p->m_modInput.pDesc)
    {
        // Once this object exists, OnMessage stops filling the key tables from window messages;
        // the mouse and character handling goes on.
        m_pInputEngine = p->m_modInput.pfCreate ? p->m_modInput.pfCreate(p) : nullptr;
        if (!m_pInputEngine)
        {
            WriteLog(pszLog, 0, u"# CWorld::Load failed! Can't install MODULE_INPUT !!!\n");
            return RESULT_FAILED;
        }
    }
    if (p->m_modNetwork.pDesc)
    {
        pMade = p->m_modNetwork.pfCreate ? p->m_modNetwork.pfCreate(p) : nullptr;
        m_pNetworkEngine = static_cast<CNetworkEngine*>(pMade);
        if (!m_pNetworkEngine)
        {
            WriteLog(pszLog, 0, u"# CWorld::Load failed! Can't install MODULE_NETWORK !!!\n");
            return RESULT_FAILED;
        }
    }

    // The world owns the math service and the timer; the block only mirrors their pointers for
    // code that holds the block. Unload clears both places.
    m_pMath = new C3DMath();
    p->m_pMath = m_pMath;
    m_pTimerFactor = new CTimerFactor(p);
    p->m_pTimerFactor = m_pTimerFactor;
    // The timer takes its first count here, so the first Tick has a starting point to measure
    // from.
    if (m_pTimerFactor->Init() < 0)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load failed! m_pTimerFactor failed !!!\n");
        return RESULT_FAILED;
    }

    m_pMath->MatrixIdentity(p->m_matProjection3D);
    m_pMath->MatrixIdentity(p->m_matProjectionScreen);
    m_pMath->MatrixIdentity(p->m_matView);
    // MatrixInvert works in place on its single argument, so the view is copied first and
    // m_matView keeps its own value.
    std::memcpy(p->m_matViewInverse, p->m_matView, sizeof(p->m_matView));
    m_pMath->MatrixInvert(p->m_matViewInverse);

    ReadRenderSettings();

    // Loading starts only after all chosen modules are made and the settings are read. The
    // renderer comes first, and the fog, point sprite and lighting calls follow once every Load
    // has succeeded.
    if (m_p3DEngine->Load(hWnd) < 0)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load failed! m_p3DEngine failed !!!\n");
        return RESULT_FAILED;
    }
    if (m_pAudioEngine && m_pAudioEngine->Load(hWnd) < 0)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load m_pAudioEngine->Load failed !!!\n");
        return RESULT_FAILED;
    }
    // Input modules have no interface of their own in this system; a chosen one is only made.
    if (m_pNetworkEngine && m_pNetworkEngine->Load(hWnd) < 0)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load m_pNetworkEngine->Load failed !!!\n");
        return RESULT_FAILED;
    }
    if (m_p3DEngine->FogingInit() < 0)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load failed! m_p3DEngine->FogingInit failed !!!\n");
        return RESULT_FAILED;
    }
    if (m_p3DEngine->PointSpriteInit() < 0)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load failed! m_p3DEngine->PointSpriteInit failed !!!\n");
        return RESULT_FAILED;
    }
    if (m_p3DEngine->LightingInit(-1) < 0)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load failed! m_p3DEngine->LightingInit failed !!!\n");
        return RESULT_FAILED;
    }

    // The calls below go through the view without further checks, so a renderer that loaded but
    // has no view counts as a failed load.
    C3DView* pView = m_p3DEngine->m_pView;
    if (!pView)
    {
        WriteLog(pszLog, 0, u"# CWorld::Load failed! m_p3DEngine failed !!!\n");
        return RESULT_FAILED;
    }
    // Off unless the parameter turns it on. The gamma values themselves were read by
    // ReadRenderSettings either way.
    if (p->m_pEngineParam->ReadBool(u"GAMMA_CORRECTION", u"GAMMA_CORRECTION_ENABLE", 0))
        pView->ApplyGamma();
    m_pMath->MatrixIdentity(p->m_matViewScreen);
    pView->ResetView();
    pView->SetOrientationAngle(p->m_iOrientation);
    // Computed as m_wRealWidth and m_wRealHeight were, so the viewport covers the real size as
    // long as the scales have not changed since.
    pView->SetViewport(0, 0, static_cast<WORD>(std::floor(p->m_wVirtualWidth * p->m_fScaleX)),
                       static_cast<WORD>(std::floor(p->m_wVirtualHeight * p->m_fScaleY)));

    InitRandom(p, 0);
    return RESULT_OK;
}

// Releases the modules while the timer, the math service and the block still exist, and frees the
// registry last because its rows hold the destroy callbacks. Every released pointer is cleared,
// and the modules' own results are ignored. The block itself lives on until the destructor.
HRESULT CWorld::Unload()
{
    SSharedInfos* p = m_pSharedInfos;
    ReleaseModule(m_p3DEngine, p->m_modRenderer);
    ReleaseModule(m_pAudioEngine, p->m_modAudio);
    // This module is held as a plain CBaseObject and is destroyed without an Unload call, so it
    // does not go through ReleaseModule.
    if (m_pInputEngine)
    {
        if (p->m_modInput.pfDestroy)
            p->m_modInput.pfDestroy(m_pInputEngine);
        else
            delete m_pInputEngine;
        m_pInputEngine = nullptr;
    }
    ReleaseModule(m_pNetworkEngine, p->m_modNetwork);
    if (p->pfGetResPacker && p->m_packer.pFile)
        ClosePackerFile(&p->m_packer);
    delete m_pTimerFactor;
    m_pTimerFactor = nullptr;
    p->m_pTimerFactor = nullptr;
    delete m_pMath;
    m_pMath = nullptr;
    p->m_pMath = nullptr;
    FreeModuleRegistry(p);
    return RESULT_OK;
}

// The down tables hold the present state, while the pressed and released tables hold events until
// RunFrame clears them. A key pressed and released between two frames therefore ends up not down,
// but with both events set, and a quick tap is not lost.
HRESULT CWorld::OnMessage(const SWorldMessage* pMessage)
{
    if (!pMessage)
        return RESULT_FAILED;
    SSharedInfos* p = m_pSharedInfos;
    // Mouse buttons of the tables, by message: index and whether the message is a press.
    auto ButtonUp = [&](int iButton)
    {
        // The capture stays while another button is held.
        bool bOtherHeld = false;
        // With left and right held, letting go of left keeps the capture, and letting go of right
        // then ends it.
        for (int i = 0; i < MOUSE_BUTTON_COUNT; ++i)
        {
            if (i != iButton && p->m_bMouseDown[i])
                bOtherHeld = true;
        }
        if (!bOtherHeld)
            ReleaseCapture();
        // Only a button whose press was recorded gives a release event, so a press made outside
        // the window is not reported as a release here. The test must come before the down flag is
        // cleared.
        if (p->m_bMouseDown[iButton])
            p->m_bMouseReleased[iButton] = 1;
        p->m_bMouseDown[iButton] = 0;
    };
    switch (pMessage->uMsg)
    {
    case WM_KEYDOWN:
        if (!m_pInputEngine)
        {
            // Windows repeats WM_KEYDOWN while a key is held, so a held key sets its pressed entry
            // again in later frames. The counter counts messages, not different keys.
            const BYTE i = GetKeyIndex(pMessage->wParam);
            p->m_bKeyDown[i] = 1;
            p->m_bKeyPressed[i] = 1;
            ++p->m_byKeyDownCount;
        }
        break;
    case WM_KEYUP:
        if (!m_pInputEngine)
        {
            const BYTE i = GetKeyIndex(pMessage->wParam);
            // As with the mouse, a release is an event only when the key was known to be down; the
            // counter rises in either case.
            if (p->m_bKeyDown[i])
                p->m_bKeyReleased[i] = 1;
            p->m_bKeyDown[i] = 0;
            ++p->m_byKeyUpCount;
        }
        break;
    case WM_CHAR:
        // Only the last character before the end of the frame is kept; RunFrame sets it back to 0.
        p->m_wLastChar = static_cast<WORD>(pMessage->wParam & 0xFFFF);
        break;
    case WM_MOUSEMOVE:
        // The message packs the position into lParam, x in the low word and y in the high word.
        p->m_fMouseX = static_cast<FLOAT>(LOWORD(pMessage->lParam));
        p->m_fMouseY = static_cast<FLOAT>(HIWORD(pMessage->lParam));
        break;
    case WM_LBUTTONDOWN:
        SetCapture(pMessage->hWnd);
        p->m_fMouseX = static_cast<FLOAT>(LOWORD(pMessage->lParam));
        p->m_fMouseY = static_cast<FLOAT>(HIWORD(pMessage->lParam));
        // The place of the press is kept for the left button only; the middle and right buttons
        // change neither position.
        p->m_fMousePressX = p->m_fMouseX;
        p->m_fMousePressY = p->m_fMouseY;
        p->m_bMouseDown[0] = 1;
        p->m_bMousePressed[0] = 1;
        break;
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    {
        // Table indices are 0 for left, 1 for middle and 2 for right, as in the release cases
        // below.
        const int i = pMessage->uMsg == WM_MBUTTONDOWN ? 1 : 2;
        SetCapture(pMessage->hWnd);
        p->m_bMouseDown[i] = 1;
        p->m_bMousePressed[i] = 1;
        break;
    }
    case WM_LBUTTONUP:
        ButtonUp(0);
        break;
    case WM_MBUTTONUP:
        ButtonUp(1);
        break;
    case WM_RBUTTONUP:
        ButtonUp(2);
        break;
    default:
        break;
    }
    return RESULT_FAILED;
}

// Changes the real size and the scales but never the virtual size. With a virtual size of 800x600,
// a real size of 1200x900 gives scales of 1.5 and 1.5.
HRESULT CWorld::Resize(WORD wRealWidth, WORD wRealHeight)
{
    SSharedInfos* p = m_pSharedInfos;
    p->m_wRealWidth = wRealWidth;
    p->m_wRealHeight = wRealHeight;
    // A virtual size of 0 (before the load) leaves the scales as they are rather than dividing by it.
    if (p->m_wVirtualWidth)
        p->m_fScaleX = static_cast<FLOAT>(wRealWidth) / p->m_wVirtualWidth;
    if (p->m_wVirtualHeight)
        p->m_fScaleY = static_cast<FLOAT>(wRealHeight) / p->m_wVirtualHeight;
    p->m_fScaleZ = 1.0f;
    // Before Load there is no view, and the call only records the size.
    if (m_p3DEngine && m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->SetViewport(0, 0, wRealWidth, wRealHeight);
    // Turns drawing back on after state 0, since RunFrame draws for any value above 0. Other
    // states are left alone.
    if (p->m_iRenderState == 0)
        p->m_iRenderState = 2;
    return RESULT_OK;
}

HRESULT CWorld::Update()
{
    // Without a renderer or view there is nothing to push, and the update still counts as
    // successful.
    if (m_p3DEngine && m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->PushViewMatrix();
    return RESULT_OK;
}

// Draws nothing itself. RenderFrame calls it virtually after BeginFrame has succeeded, so a
// derived world draws by overriding it; the result is not looked at.
HRESULT CWorld::Render()
{
    return RESULT_OK;
}

// One frame runs in the order update, render, present, clear input events. The events are cleared
// last so that both Update and Render can see them. A minimized world or a failed update returns
// early, and the events then stay for a later frame.
HRESULT CWorld::RunFrame()
{
    SSharedInfos* p = m_pSharedInfos;
    if (p->m_bMinimized)
    {
        // Ticking goes on while minimized, so the first frame after restoring is measured from the
        // last tick and not from the last drawn frame.
        if (m_pTimerFactor)
            m_pTimerFactor->Tick();
        return RESULT_OK;
    }
    if (UpdateFrame() < 0)
        return RESULT_FAILED;
    // PresentFrame runs only after a successful RenderFrame. A frame that could not be drawn does
    // not fail RunFrame, and its input events are cleared all the same.
    if (p->m_iRenderState > 0 && RenderFrame() >= 0)
        PresentFrame();
    // Only events and their counters are reset. m_bKeyDown and m_bMouseDown are left alone, so a
    // held key or button stays down across frames.
    std::memset(p->m_bKeyReleased, 0, sizeof(p->m_bKeyReleased));
    p->m_byKeyUpCount = 0;
    std::memset(p->m_bKeyPressed, 0, sizeof(p->m_bKeyPressed));
    p->m_byKeyDownCount = 0;
    p->m_wLastChar = 0;
    std::memset(p->m_bMouseReleased, 0, sizeof(p->m_bMouseReleased));
    std::memset(p->m_bMousePressed, 0, sizeof(p->m_bMousePressed));
    return RESULT_OK;
}

HRESULT CWorld::UpdateFrame()
{
    // The tick comes first so that Update works with the length of the current frame.
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
    return Update() < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CWorld::RenderFrame()
{
    // Success means a frame has been begun, and the caller then has to end it with PresentFrame.
    if (!m_p3DEngine || m_p3DEngine->BeginFrame() < 0)
        return RESULT_FAILED;
    Render();
    return RESULT_OK;
}

HRESULT CWorld::PresentFrame()
{
    if (!m_p3DEngine)
        return RESULT_FAILED;
    m_p3DEngine->EndFrame();
    return RESULT_OK;
}
