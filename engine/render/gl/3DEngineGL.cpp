// C3DEngineGL: the OpenGL renderer over WGL and GDI (context, display mode, fixed-function set-up, factories).
#include "engine/render/gl/3DEngineGL.h"

#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/3DMath.h"
#include "engine/core/Log.h"
#include "engine/core/ModuleRegistry.h"
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "engine/render/gl/3DViewGL.h"
#include "engine/render/gl/ObjectGL.h"
#include "engine/render/gl/ObjectIndexGL.h"
#include "engine/render/gl/ShaderGL.h"
#include "engine/render/gl/StencilShadowGL.h"
#include "engine/render/gl/TextureGL.h"
#include "platform/win32/Process.h"

namespace
{

// Unpacks a packed 0xAARRGGBB colour into the R, G, B, A order that glClearColor and glFogfv take,
// each channel divided by 255. For 0x80FF4000 the result is 1.0, 0.251, 0.0, 0.502. pRgba must
// have room for four floats.
void ColorToFloats(DWORD dwArgb, GLfloat* pRgba)
{
    pRgba[0] = (GLfloat)((dwArgb >> 16) & 0xFF) / 255.0f;
    pRgba[1] = (GLfloat)((dwArgb >> 8) & 0xFF) / 255.0f;
    pRgba[2] = (GLfloat)(dwArgb & 0xFF) / 255.0f;
    pRgba[3] = (GLfloat)((dwArgb >> 24) & 0xFF) / 255.0f;
}

} // namespace

C3DEngineGL::C3DEngineGL(SSharedInfos* pSharedInfos) : C3DEngine(pSharedInfos)
{
    // Value-initialisation zeroes the window, context and palette handles, which Unload,
    // SetVideoMode and RestoreVideoMode test to tell what exists. The block is then published,
    // because RendererDataGL and GLStateOf reach it through the shared infos alone.
    m_data = SRendererDataGL();
    m_pSharedInfos->m_pRendererData = &m_data;
}

// Frees a view that Unload has not already deleted; Unload nulls the pointer, so the view is not
// deleted twice.
C3DEngineGL::~C3DEngineGL()
{
    delete m_pView;
    m_pView = nullptr;
    // The pointer is cleared only while it still names this object's block, so a block published
    // by another renderer stays in place.
    if (m_pSharedInfos->m_pRendererData == &m_data)
        m_pSharedInfos->m_pRendererData = nullptr;
}

// Decides whether PointSpriteInit may set point parameters. Text after the numbers does not
// matter: "1.4.0 Vendor" passes and "1.3.1" does not. A bare "1.4" gives two numbers instead of
// three and counts as having none, as does a null string.
bool C3DEngineGL::VersionHasPointParameters(const char* pszVersion)
{
    if (!pszVersion)
        return false;
    int iMajor = 0, iMinor = 0, iRelease = 0;
    if (std::sscanf(pszVersion, "%d.%d.%d", &iMajor, &iMinor, &iRelease) != 3)
        return false;
    if (std::sscanf(pszVersion, "%d.%d", &iMajor, &iMinor) != 2)
        return false;
    return iMajor > 1 || (iMajor == 1 && iMinor >= 4);
}

// Brings the renderer up in a fixed order: pixel format and device context, rendering context, GL
// entry points, view, then fixed state, with the base class last. Each step needs the one before
// it. A failure returns at once and leaves what was already made in m_data, where Unload finds it
// by its handles.
HRESULT C3DEngineGL::Load(HWND hWnd)
{
    CGLStateFilter& gl = m_data.m_stateFilter;
    SSharedInfos* pInfos = m_pSharedInfos;
    // The window must have its pixel format before wglCreateContext is called, and SetVideoMode is
    // also what fills m_hDC. No context exists yet, so its own wglMakeCurrent step is skipped
    // here.
    if (SetVideoMode(hWnd, pInfos->m_wVirtualWidth, pInfos->m_wVirtualHeight, pInfos->m_bFullscreen != 0,
                     pInfos->m_byColorDepth, false) < 0)
        return RESULT_FAILED;
    m_data.m_hGLRC = wglCreateContext(m_data.m_hDC);
    if (!m_data.m_hGLRC)
        return RESULT_FAILED;
    if (!wglMakeCurrent(m_data.m_hDC, m_data.m_hGLRC))
        return RESULT_FAILED;
    // A new context: nothing of its state is known to the filter.
    m_data.m_stateFilter.Forget();
    // glewInit looks the functions up through the current context, so it has to follow
    // wglMakeCurrent and come before any call past OpenGL 1.1.
    m_data.m_glewContext.m_eInitResult = glewInit();
    if (m_data.m_glewContext.m_eInitResult != GLEW_OK)
    {
        LayerNoteStartFailure(LAYER_START_GRAPHICS, "its OpenGL functions cannot be found");
        return RESULT_FAILED;
    }

    m_pView = new (std::nothrow) C3DViewGL(pInfos);
    if (!m_pView || m_pView->Load() < 0)
        return RESULT_FAILED;

    const char* pszVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    WriteLog(pInfos->m_szLogPath, 0, u"# OpenGL implementation (%S)\n", pszVersion ? pszVersion : "");
    m_data.m_bPointParameters = VersionHasPointParameters(pszVersion) ? 1 : 0;
    const char* pszExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString may return null, so the pointer is tested before the search. The flag is 1 only
    // when the extension name occurs in the list.
    m_data.m_bMultitexture = pszExtensions && std::strstr(pszExtensions, "GL_ARB_multitexture") ? 1 : 0;

    // Linear mode takes its range from GL_FOG_START and GL_FOG_END, which FogingInit loads at each
    // BeginFrame.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.Enable(GL_POINT_SMOOTH);
    // Makes GL generate texture coordinates across a point sprite; without it the whole sprite
    // would sample the single coordinate of its vertex.
    glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1.0f);
    // The alpha test keeps every pixel of alpha 1/255 and above, as the Direct3D 8 renderer does.
    glAlphaFunc(GL_GREATER, 0.5f / 255.0f);

    // GL reports one limit that holds for both sides of a 2D texture. The zero start value remains
    // if the query writes nothing.
    GLint iMaxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &iMaxSize);
    pInfos->m_dwMaxTextureWidth = (DWORD)iMaxSize;
    pInfos->m_dwMaxTextureHeight = (DWORD)iMaxSize;

    return C3DEngine::Load(hWnd);
}

// Takes things down in the reverse of Load: listed objects and view while the context is current,
// then the current context and device context, then the context itself and the palette. Handles
// are tested and nulled, so a part that was never made is passed over. The result is that of the
// base class.
HRESULT C3DEngineGL::Unload()
{
    // Everything listed goes while the context is still current, so its names are really deleted.
    if (m_data.m_hGLRC && wglGetCurrentContext() != m_data.m_hGLRC && m_data.m_hWnd)
    {
        // RestoreVideoMode may already have released the device context while the rendering
        // context lives on, so one is fetched again just to make the context current. The
        // RestoreVideoMode call below releases it.
        if (!m_data.m_hDC)
            m_data.m_hDC = GetDC(m_data.m_hWnd);
        if (m_data.m_hDC)
            wglMakeCurrent(m_data.m_hDC, m_data.m_hGLRC);
    }
    HRESULT hr = C3DEngine::Unload();
    if (m_pView)
    {
        m_pView->Unload();
        delete m_pView;
        m_pView = nullptr;
    }
    // Called with false and after the base Unload; it makes no context current before the context
    // is deleted.
    RestoreVideoMode(false);
    if (m_data.m_hGLRC)
    {
        wglDeleteContext(m_data.m_hGLRC);
        m_data.m_hGLRC = nullptr;
    }
    if (m_data.m_hPalette)
    {
        DeleteObject(m_data.m_hPalette);
        m_data.m_hPalette = nullptr;
    }
    return hr;
}

// Chooses and sets the window's pixel format, and builds a palette if the format needs one. The
// format belongs to the window and not to the device context, so a temporary context is enough,
// and it is released on each path that obtained it.
HRESULT C3DEngineGL::SetupPixelFormat()
{
    HDC hDC = GetDC(m_data.m_hWnd);
    if (!hDC)
        return RESULT_FAILED;
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_STEREO_DONTCARE;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cRedBits = 8;
    pfd.cRedShift = 16;
    pfd.cGreenBits = 8;
    pfd.cGreenShift = 8;
    pfd.cBlueBits = 8;
    pfd.cBlueShift = 0;
    pfd.cAccumBits = 64;
    pfd.cAccumRedBits = 16;
    pfd.cAccumGreenBits = 16;
    pfd.cAccumBlueBits = 16;
    pfd.cDepthBits = 32;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;

    // ChoosePixelFormat returns the nearest match, which can differ from the request.
    // DescribePixelFormat therefore overwrites pfd with the real format before the palette test
    // and the palette's bit counts and shifts are read from it.
    int iFormat = ChoosePixelFormat(hDC, &pfd);
    if (iFormat == 0 || !SetPixelFormat(hDC, iFormat, &pfd))
    {
        ReleaseDC(m_data.m_hWnd, hDC);
        return RESULT_FAILED;
    }
    DescribePixelFormat(hDC, iFormat, sizeof(pfd), &pfd);

    if ((pfd.dwFlags & PFD_NEED_PALETTE) || pfd.iPixelType == PFD_TYPE_COLORINDEX)
    {
        // Caps the palette at 8 bits, so iCount is at most 256.
        int iBits = pfd.cColorBits < 8 ? pfd.cColorBits : 8;
        int iCount = 1 << iBits;
        // A LOGPALETTE with room for iCount entries.
        BYTE* pBuffer = new (std::nothrow) BYTE[sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * iCount];
        if (pBuffer)
        {
            LOGPALETTE* pPalette = reinterpret_cast<LOGPALETTE*>(pBuffer);
            pPalette->palVersion = 0x300;
            pPalette->palNumEntries = (WORD)iCount;
            PALETTEENTRY* pEntries = pPalette->palPalEntry;
            std::memset(pEntries, 0, sizeof(PALETTEENTRY) * iCount);
            // Starts from the system colours, so entries or channels that the branches below leave
            // alone keep a usable value.
            GetSystemPaletteEntries(hDC, 0, iCount, pEntries);
            if (pfd.iPixelType == PFD_TYPE_COLORINDEX)
            {
                // In colour-index mode only the first four entries are replaced, by black, red,
                // green and blue. The second loop test matters for a 1-bit format, which has just
                // two entries.
                const PALETTEENTRY base[4] = {{0, 0, 0, PC_NOCOLLAPSE},
                                              {255, 0, 0, PC_NOCOLLAPSE},
                                              {0, 255, 0, PC_NOCOLLAPSE},
                                              {0, 0, 255, PC_NOCOLLAPSE}};
                for (int i = 0; i < 4 && i < iCount; ++i)
                    pEntries[i] = base[i];
            }
            else
            {
                // In RGBA mode the index itself holds the packed channels, so each entry must show
                // the colour its index encodes. Each field is cut out by shift and mask and
                // stretched to 0..255: with 3 red bits at shift 0, index 5 gives 5 * 255 / 7 =
                // 182. The mask tests avoid a division by zero for a channel with no bits.
                const int iRedMask = (1 << pfd.cRedBits) - 1;
                const int iGreenMask = (1 << pfd.cGreenBits) - 1;
                const int iBlueMask = (1 << pfd.cBlueBits) - 1;
                for (int i = 0; i < iCount; ++i)
                {
                    if (iRedMask > 0)
                        pEntries[i].peRed = (BYTE)(((i >> pfd.cRedShift) & iRedMask) * 255 / iRedMask);
                    if (iGreenMask > 0)
                        pEntries[i].peGreen = (BYTE)(((i >> pfd.cGreenShift) & iGreenMask) * 255 / iGreenMask);
                    if (iBlueMask > 0)
                        pEntries[i].peBlue = (BYTE)(((i >> pfd.cBlueShift) & iBlueMask) * 255 / iBlueMask);
                    pEntries[i].peFlags = 0;
                }
            }
            // An earlier call may have left a palette; it is deleted before its handle is
            // overwritten.
            if (m_data.m_hPalette)
                DeleteObject(m_data.m_hPalette);
            m_data.m_hPalette = CreatePalette(pPalette);
            if (m_data.m_hPalette)
            {
                SelectPalette(hDC, m_data.m_hPalette, FALSE);
                RealizePalette(hDC);
            }
            delete[] pBuffer;
        }
    }
    ReleaseDC(m_data.m_hWnd, hDC);
    return RESULT_OK;
}

// Switches the display if asked, sets the pixel format, renews the device context and binds an
// existing rendering context to it. The base class runs last, with the final value of bFullscreen.
// Load uses it before any rendering context exists.
HRESULT C3DEngineGL::SetVideoMode(HWND hWnd, WORD wWidth, WORD wHeight, bool bFullscreen, BYTE byColorBits,
                                  bool bRestoreObjects)
{
    m_data.m_hWnd = hWnd;
    // With no window there is nothing to set up: the null handle is stored and success returned
    // without touching the display or the base class.
    if (!hWnd)
        return RESULT_OK;
    if (bFullscreen)
    {
        DEVMODEW mode{};
        mode.dmSize = sizeof(mode);
        mode.dmPelsWidth = wWidth;
        mode.dmPelsHeight = wHeight;
        mode.dmBitsPerPel = byColorBits;
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        if (ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
            bFullscreen = false; // go on in a window
    }
    if (SetupPixelFormat() < 0)
        return RESULT_FAILED;
    if (m_data.m_hDC)
    {
        // A second call without RestoreVideoMode: the earlier context handle would be lost.
        ReleaseDC(m_data.m_hWnd, m_data.m_hDC);
        m_data.m_hDC = nullptr;
    }
    m_data.m_hDC = GetDC(m_data.m_hWnd);
    if (!m_data.m_hDC)
        return RESULT_FAILED;
    // On a later call the rendering context already exists and must be bound to the new device
    // context before the base class runs.
    if (m_data.m_hGLRC && !wglMakeCurrent(m_data.m_hDC, m_data.m_hGLRC))
        return RESULT_FAILED;
    return C3DEngine::SetVideoMode(hWnd, wWidth, wHeight, bFullscreen, byColorBits, bRestoreObjects);
}

// Undoes SetVideoMode but keeps the rendering context, so a later SetVideoMode can bind it again.
// The base class goes first, while the context has not yet been unbound here.
HRESULT C3DEngineGL::RestoreVideoMode(bool bReleaseObjects)
{
    HRESULT hr = C3DEngine::RestoreVideoMode(bReleaseObjects);
    // A null mode returns the display to the settings stored in the registry.
    if (m_pSharedInfos->m_bFullscreen)
        ChangeDisplaySettingsW(nullptr, 0);
    // The context is unbound before its device context is released. A failure here is reported,
    // but the release still takes place.
    if (!wglMakeCurrent(nullptr, nullptr))
        hr = RESULT_FAILED;
    if (m_data.m_hDC)
    {
        ReleaseDC(m_data.m_hWnd, m_data.m_hDC);
        m_data.m_hDC = nullptr;
    }
    return hr < 0 ? RESULT_FAILED : RESULT_OK;
}

// Loads one of the two lights, 0 or 1, from the shared infos into GL; another index fails. A
// disabled light is only switched off, and its other values stay as they were.
HRESULT C3DEngineGL::SetLight(DWORD dwLight)
{
    CGLStateFilter& gl = m_data.m_stateFilter;
    if (dwLight > 1)
        return RESULT_FAILED;
    SLightInfo& light = m_pSharedInfos->m_light[dwLight];
    const GLenum eLight = GL_LIGHT0 + dwLight;
    if (!light.bEnabled)
    {
        gl.Disable(eLight);
        return RESULT_OK;
    }
    gl.Enable(eLight);
    const GLfloat ambient[4] = {light.fAmbient, light.fAmbient, light.fAmbient, 1.0f};
    const GLfloat diffuse[4] = {light.fDiffuse, light.fDiffuse, light.fDiffuse, 1.0f};
    const GLfloat specular[4] = {light.fSpecular, light.fSpecular, light.fSpecular, 1.0f};
    glLightfv(eLight, GL_AMBIENT, ambient);
    glLightfv(eLight, GL_DIFFUSE, diffuse);
    glLightfv(eLight, GL_SPECULAR, specular);
    const GLfloat emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The material belongs to the context, not to a light, so the last enabled light set decides
    // it. GL multiplies light by material: a diffuse of 0.5 in both gives 0.25, unless colour
    // material tracking replaces the material's value.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 25.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glLightf(eLight, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(eLight, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(eLight, GL_QUADRATIC_ATTENUATION, 0.0f);

    GLfloat position[4];
    // The fourth coordinate selects the kind of light: 1 is a place in space, 0 a direction. A
    // non-zero iType is positional and has its stored direction zeroed.
    if (light.iType != 0)
    {
        position[0] = light.fPosX;
        position[1] = light.fPosY;
        position[2] = light.fPosZ;
        position[3] = 1.0f;
        light.fDirX = light.fDirY = light.fDirZ = 0.0f;
    }
    else
    {
        // A directional light uses its position as the vector towards the light. (0, 3, 4) becomes
        // (0, 0.6, 0.8), which is also written back to the shared infos.
        vec3 pos{light.fPosX, light.fPosY, light.fPosZ};
        vec3 dir{};
        m_pSharedInfos->m_pMath->Vec3Normalize(&dir, &pos);
        light.fDirX = dir.x;
        light.fDirY = dir.y;
        light.fDirZ = dir.z;
        position[0] = dir.x;
        position[1] = dir.y;
        position[2] = dir.z;
        position[3] = 0.0f;
    }
    // GL transforms the position by the modelview matrix current at this call, so the view matrix
    // must be loaded first.
    glLightfv(eLight, GL_POSITION, position);
    return RESULT_OK;
}

// The entry points are tested as well as the version flag, since a null pointer must not be
// called. Without them the limits are left unset and the call still succeeds.
HRESULT C3DEngineGL::PointSpriteInit()
{
    if (m_data.m_bPointParameters && glPointParameterfv && glPointParameterf)
    {
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, m_pSharedInfos->m_fPointAttenuation);
        glPointParameterf(GL_POINT_SIZE_MAX, m_pSharedInfos->m_fPointSizeMax);
        glPointParameterf(GL_POINT_SIZE_MIN, m_pSharedInfos->m_fPointSizeMin);
    }
    return RESULT_OK;
}

HRESULT C3DEngineGL::FogingInit()
{
    const SFogInfo& fog = m_pSharedInfos->m_fog;
    GLfloat color[4];
    ColorToFloats(fog.dwColor, color);
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_START, fog.fStart);
    glFogf(GL_FOG_END, fog.fEnd);
    // Density has no effect in the linear mode set by Load; it would count only in the exponential
    // modes.
    glFogf(GL_FOG_DENSITY, fog.fDensity);
    return RESULT_OK;
}

// Depth writes must be on before glClear, because GL leaves the depth buffer untouched while the
// mask is off. The depth test and GL_LESS do not affect clearing; they are the state left for the
// drawing that follows.
void C3DEngineGL::Clear()
{
    CGLStateFilter& gl = m_data.m_stateFilter;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    GLfloat color[4];
    ColorToFloats(m_pSharedInfos->m_dwClearColor, color);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

HRESULT C3DEngineGL::BeginFrame()
{
    CGLStateFilter& gl = m_data.m_stateFilter;
    Clear();
    // The mode has to be modelview for this load, since the last projection change leaves
    // GL_PROJECTION current. UseProjection3D switches to it again, so code that later loads a
    // modelview matrix must select the mode itself.
    gl.MatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m_pSharedInfos->m_matViewInverse);
    if (m_pView)
        m_pView->UseProjection3D();
    FogingInit();
    // Follows the modelview load because light positions are transformed as they are set.
    LightingInit(-1);
    return RESULT_OK;
}

HRESULT C3DEngineGL::EndFrame()
{
    SwapBuffers(m_data.m_hDC);
    return RESULT_OK;
}

// Builds the class matching the kind that SelectObjectKind derives from the flags, then passes it
// to InstallObject. An unknown kind gives null; a failed allocation reaches InstallObject as a
// null pointer.
C3DObject* C3DEngineGL::CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags)
{
    C3DObject* pObject = nullptr;
    switch (SelectObjectKind(dwCreateFlags))
    {
    case OBJECT_CREATE_LIT:
        pObject = new (std::nothrow) C3DObjectGLLit(m_pSharedInfos);
        break;
    case OBJECT_CREATE_LIT_MULTITEX:
        pObject = new (std::nothrow) C3DObjectGLLitMultiTex(m_pSharedInfos);
        break;
    case OBJECT_CREATE_POINT_SPRITE:
        pObject = new (std::nothrow) C3DObjectGLPointSprite(m_pSharedInfos);
        break;
    case OBJECT_CREATE_SCREEN:
        pObject = new (std::nothrow) C3DObjectGLScreen(m_pSharedInfos);
        break;
    default:
        return nullptr;
    }
    return InstallObject(pObject, dwCreateFlags, dwRenderFlags);
}

HRESULT C3DEngineGL::DestroyObject(C3DObject* pObject)
{
    return DestroyListedObject(pObject);
}

// The index count is not used here; only the width code picks the 16-bit or 32-bit class. Another
// code returns null before anything is allocated.
C3DObjectIndex* C3DEngineGL::CreateObjectIndex(DWORD, int32_t iWidthCode)
{
    C3DObjectIndex* pIndex = nullptr;
    if (iWidthCode == INDEX_WIDTH_16)
        pIndex = new (std::nothrow) C3DObjectIndexGL16(m_pSharedInfos);
    else if (iWidthCode == INDEX_WIDTH_32)
        pIndex = new (std::nothrow) C3DObjectIndexGL32(m_pSharedInfos);
    else
        return nullptr;
    return InstallObjectIndex(pIndex, iWidthCode);
}

HRESULT C3DEngineGL::DestroyObjectIndex(C3DObjectIndex* pIndex)
{
    return DestroyListedObjectIndex(pIndex);
}

C3DTexture* C3DEngineGL::CreateTexture(DWORD dwFlags, DWORD dwFilterFlags)
{
    return InstallTexture(new (std::nothrow) C3DTextureGL(m_pSharedInfos), dwFlags, dwFilterFlags);
}

HRESULT C3DEngineGL::DestroyTexture(C3DTexture* pTexture)
{
    return DestroyListedTexture(pTexture);
}

C3DShader* C3DEngineGL::CreateShader(DWORD dwFlags)
{
    return InstallShader(new (std::nothrow) C3DShaderGL(m_pSharedInfos), dwFlags);
}

HRESULT C3DEngineGL::DestroyShader(C3DShader* pShader)
{
    return DestroyListedShader(pShader);
}

// The shadow also receives this engine, unlike the other objects made here, which get only the
// shared infos.
C3DStencilShadow* C3DEngineGL::CreateStencilShadow(DWORD dwCasterCount, DWORD dwShadowColor)
{
    return InstallStencilShadow(new (std::nothrow) C3DStencilShadowGL(m_pSharedInfos, this), dwCasterCount,
                                dwShadowColor);
}

HRESULT C3DEngineGL::DestroyStencilShadow(C3DStencilShadow* pShadow)
{
    return DestroyListedStencilShadow(pShadow);
}

// Has nothing to test: the GL version, extensions and texture limit are read in Load, once a
// context exists.
HRESULT C3DEngineGL::CheckCaps()
{
    return RESULT_OK;
}

// Yields an engine without a context; GL can be used only after its Load has succeeded with a
// window.
CBaseObject* CreateRendererGL(SSharedInfos* pSharedInfos)
{
    return new (std::nothrow) C3DEngineGL(pSharedInfos);
}

// Hands the registry the factory function rather than an instance. pWorld must not be null, as it
// is dereferenced here.
HRESULT RegisterRendererGL(CWorld* pWorld)
{
    return RegisterModuleWithDesc(pWorld->m_pSharedInfos, MODULE_RENDERER, MODULE_ID_RENDERER_GL, CreateRendererGL);
}
