// C3DEngineGL: the OpenGL 1.2 renderer (pixel format, rendering context, lights, fog, frames, factories).
#pragma once

#include <GL/glew.h>

#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/gl/GLStateFilter.h"
#include "platform/gdi/Gdi.h"

// GLEW 2 keeps its entry points in one table of its own, filled by glewInit on the current context;
// this record keeps the result of filling it.
struct SGlewContextGL
{
    GLenum m_eInitResult; // GLEW_OK once glewContextInit has run on the current context
};

// The back end's private block, published as m_pRendererData of the shared-infos block.
struct SRendererDataGL
{
    HWND m_hWnd;
    HDC m_hDC;
    HGLRC m_hGLRC;
    HPALETTE m_hPalette;
    SGlewContextGL m_glewContext;
    BYTE m_bPointParameters;
    BYTE m_bMultitexture;
    // What the renderer last set of the context's state: every state call of the renderer goes through it.
    CGLStateFilter m_stateFilter;
};

class C3DEngineGL : public C3DEngine
{
public:
    explicit C3DEngineGL(SSharedInfos* pSharedInfos);
    ~C3DEngineGL() override;

    HRESULT Load(HWND hWnd) override;
    HRESULT Unload() override;
    HRESULT SetVideoMode(HWND hWnd, WORD wWidth, WORD wHeight, bool bFullscreen, BYTE byColorBits,
                         bool bRestoreObjects) override;
    HRESULT RestoreVideoMode(bool bReleaseObjects) override;
    HRESULT SetLight(DWORD dwLight) override;
    HRESULT PointSpriteInit() override;
    HRESULT FogingInit() override;
    HRESULT BeginFrame() override;
    HRESULT EndFrame() override;
    void Clear() override;
    C3DObject* CreateObject(DWORD dwCreateFlags, DWORD dwRenderFlags) override;
    HRESULT DestroyObject(C3DObject* pObject) override;
    C3DObjectIndex* CreateObjectIndex(DWORD dwIndexCount, int32_t iWidthCode) override;
    HRESULT DestroyObjectIndex(C3DObjectIndex* pIndex) override;
    C3DTexture* CreateTexture(DWORD dwFlags, DWORD dwFilterFlags) override;
    HRESULT DestroyTexture(C3DTexture* pTexture) override;
    C3DShader* CreateShader(DWORD dwFlags) override;
    HRESULT DestroyShader(C3DShader* pShader) override;
    C3DStencilShadow* CreateStencilShadow(DWORD dwCasterCount, DWORD dwShadowColor) override;
    HRESULT DestroyStencilShadow(C3DStencilShadow* pShadow) override;
    HRESULT CheckCaps() override;

    // The version rule: three numbers "%d.%d.%d" must read, then version 1.4 or later has point parameters.
    static bool VersionHasPointParameters(const char* pszVersion);

    SRendererDataGL m_data;

private:
    HRESULT SetupPixelFormat();
};

// The renderer's block behind m_pRendererData.
inline SRendererDataGL* RendererDataGL(SSharedInfos* pSharedInfos)
{
    return static_cast<SRendererDataGL*>(pSharedInfos->m_pRendererData);
}

// The renderer's state filter, in front of GL.
inline CGLStateFilter& GLStateOf(SSharedInfos* pSharedInfos)
{
    return RendererDataGL(pSharedInfos)->m_stateFilter;
}

// Module factory of the registry: a new C3DEngineGL over the block, or null.
CBaseObject* CreateRendererGL(SSharedInfos* pSharedInfos);
