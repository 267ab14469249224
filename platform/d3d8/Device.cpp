// The Direct3D 8 device: GL context and back buffer, frame calls, and the state mirror with its setters.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/Internal.h"
#include "platform/win32/Process.h"
#include "platform/win32/Seams.h"
#include "platform/win32/WindowRecord.h"

// Render states are stored as DWORDs, so a float-valued state such as the fog end travels as its
// raw IEEE bits: 1.0f becomes 0x3F800000, not 1. Going through memcpy keeps the reinterpretation
// within the aliasing rules.
static DWORD FloatBits(float f)
{
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}

static void IdentityMatrix(D3DMATRIX& m)
{
    memset(&m, 0, sizeof(m));
    m._11 = m._22 = m._33 = m._44 = 1.0f;
}

// Turns the sparse Direct3D transform numbers into an index of the aTransform array.
// D3DTS_TEXTURE0 + 3, for example, gives TRANSFORM_SLOT_TEXTURE0 + 3. Anything without a slot
// gives -1, which SetTransform and GetTransform must test before indexing.
int TransformSlot(D3DTRANSFORMSTATETYPE state)
{
    if (state == D3DTS_VIEW)
        return TRANSFORM_SLOT_VIEW;
    if (state == D3DTS_PROJECTION)
        return TRANSFORM_SLOT_PROJECTION;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        return TRANSFORM_SLOT_TEXTURE0 + (state - D3DTS_TEXTURE0);
    if (state == D3DTS_WORLD)
        return TRANSFORM_SLOT_WORLD;
    return -1;
}

// Direct3D 8's documented defaults of the render and texture-stage states.
static void DefaultStates(SDeviceState8& s, bool bDepth, UINT width, UINT height)
{
    // States not named below start at zero, so the list holds the non-zero defaults plus a few
    // zeros spelled out for clarity.
    memset(s.adwRender, 0, sizeof(s.adwRender));
    DWORD* r = s.adwRender;
    // Depth testing starts on only when the device owns an automatic depth buffer.
    r[D3DRS_ZENABLE] = bDepth ? D3DZB_TRUE : D3DZB_FALSE;
    r[D3DRS_FILLMODE] = D3DFILL_SOLID;
    r[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    r[D3DRS_ZWRITEENABLE] = TRUE;
    r[D3DRS_LASTPIXEL] = TRUE;
    r[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    r[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    r[D3DRS_CULLMODE] = D3DCULL_CCW;
    r[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    r[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    r[D3DRS_ZVISIBLE] = FALSE;
    r[D3DRS_FOGSTART] = FloatBits(0.0f);
    r[D3DRS_FOGEND] = FloatBits(1.0f);
    r[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    r[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    r[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    r[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    r[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    r[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    r[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    r[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    r[D3DRS_CLIPPING] = TRUE;
    r[D3DRS_LIGHTING] = TRUE;
    r[D3DRS_COLORVERTEX] = TRUE;
    r[D3DRS_LOCALVIEWER] = TRUE;
    r[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    r[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    r[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    r[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    r[D3DRS_POINTSIZE] = FloatBits(1.0f);
    r[D3DRS_POINTSIZE_MIN] = FloatBits(0.0f);
    r[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    r[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    r[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    r[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
    r[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    // One bit each for red, green, blue and alpha, so all four channels are written.
    r[D3DRS_COLORWRITEENABLE] = 0x0F;
    r[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    r[D3DRS_POSITIONORDER] = 3; // cubic
    r[D3DRS_NORMALORDER] = 1;   // linear
    for (int i = 0; i < D3D8_TEXTURESTAGE_COUNT; ++i)
    {
        DWORD* t = s.adwStage[i];
        memset(t, 0, sizeof(s.adwStage[i]));
        // Only stage 0 works at first, multiplying the texture with the current colour. A disabled
        // colour operation ends the stage chain, so stages 1 and up have no effect until they are
        // set.
        t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the texture coordinate set of its own number: stage 2 reads set 2.
        t[D3DTSS_TEXCOORDINDEX] = (DWORD)i;
        t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Clearing the bindings is part of the defaults. The destructor relies on it to let go of
        // textures, streams and indices.
        s.aTexture[i].Set(nullptr);
    }
    for (D3DMATRIX& m : s.aTransform)
        IdentityMatrix(m);
    // The viewport covers the whole back buffer with the full depth range. It is empty when the
    // constructor or destructor passes 0 by 0.
    s.viewport = {0, 0, width, height, 0.0f, 1.0f};
    memset(&s.material, 0, sizeof(s.material));
    s.lights.clear();
    // Zero stands for no vertex format chosen yet. SetVertexShader refuses it because it has no
    // position bits, so a caller cannot set this value back.
    s.dwVertexShader = 0;
    for (SStream8& stream : s.aStream)
    {
        stream.buffer.Set(nullptr);
        stream.uStride = 0;
    }
    s.indices.Set(nullptr);
    s.uBaseVertex = 0;
    s.dwPixelShader = 0;
    memset(s.aafPSConstant, 0, sizeof(s.aafPSConstant));
}

// Makes no GL calls: the context, the back buffer and the real state defaults come from Init,
// which can report failure where a constructor cannot.
CDevice8::CDevice8(CDirect3D8* pD3D, D3DDEVTYPE type, DWORD behavior, SDL_Window* pWindow)
    : m_pD3D(pD3D), m_type(type), m_dwBehavior(behavior), m_pWindow(pWindow)
{
    // The device keeps its parent object alive; the destructor gives this reference back.
    m_pD3D->AddRef();
    // The context lives on the window until the device goes, whenever the window is destroyed.
    LayerHoldSDLWindow(m_pWindow);
    // The starting gamma ramp is linear. Multiplying by 257 spreads 8 bits over 16 exactly: 0
    // stays 0, 128 becomes 32896 and 255 becomes 65535.
    for (int i = 0; i < 256; ++i)
        m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = (WORD)(i * 257);
    // The back buffer size is not known yet, so the viewport stays empty until Init calls
    // ResetStates.
    DefaultStates(m_state, false, 0, 0);
}

CDevice8::~CDevice8()
{
    // Another device's context may be current, and GL names can only be deleted in the context
    // that owns them.
    if (m_context)
        MakeCurrent();
    // Bindings go first: the objects they keep alive free their GL names while the context exists.
    delete m_pRecording;
    m_pRecording = nullptr;
    for (auto& block : m_blocks)
        delete block.second;
    m_blocks.clear();
    DefaultStates(m_state, false, 0, 0);
    // This loop stands outside the context test below, so textures still listed are told that the
    // device is going even if Init never got a context. It must run before m_textures itself is
    // destroyed.
    for (CTexture8* pTexture : m_textures)
        pTexture->ForgetGL();
    // A device whose Init failed early has no context and therefore no GL objects to delete.
    if (m_context)
    {
        for (auto& shader : m_shaders)
            glDeleteProgramsARB(1, &shader.second.uProgram);
        for (auto& program : m_programs)
            glDeleteProgramsARB(1, &program.second);
        if (m_uWhiteTexture)
            glDeleteTextures(1, &m_uWhiteTexture);
        DestroyBackBuffer();
        // The context is detached from the window before it is deleted, so no deleted context
        // stays current on this thread.
        SDL_GL_MakeCurrent(m_pWindow, nullptr);
        SDL_GL_DeleteContext(m_context);
    }
    // The hold taken on the window ends only now, because deleting the context above still needed
    // the window.
    LayerLetGoSDLWindow(m_pWindow);
    // A size of 0 by 0 puts the desktop mode back. It is asked for only if this device switched
    // the mode.
    if (m_bSwitchedDisplay)
        LayerSetDisplayMode(0, 0);
    m_pD3D->Release();
}

// The count is copied to a local first, since m_ulRef no longer exists after delete this.
ULONG CDevice8::Release()
{
    ULONG ulLeft = --m_ulRef;
    if (ulLeft == 0)
        delete this;
    return ulLeft;
}

// Every method that issues GL calls on its own goes through here first. The comparison skips a
// costly switch when the context is already current, and a device without a context does nothing.
void CDevice8::MakeCurrent()
{
    if (m_context && SDL_GL_GetCurrentContext() != m_context)
        SDL_GL_MakeCurrent(m_pWindow, m_context);
}

// Checks the parameters and fills the gaps in the caller's own structure, so the caller sees the
// format, count and size that were chosen. The device's members are written only after all checks
// pass, so a failure leaves them as they were, which Reset relies on. The caller's structure may
// already be changed by then.
HRESULT CDevice8::TakePresentParameters(D3DPRESENT_PARAMETERS* pp)
{
    // A count of 0 is accepted here and becomes 1 further down; more than one back buffer is
    // refused.
    if (!pp || pp->BackBufferCount > 1 || pp->SwapEffect < D3DSWAPEFFECT_DISCARD ||
        pp->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
        return D3DERR_INVALIDCALL;
    // Only a windowed device may leave the format open: it follows the desktop, R5G6B5 on a 16-bit
    // desktop and X8R8G8B8 otherwise. In fullscreen an unknown format fails the next check.
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN && pp->Windowed)
    {
        SDL_DisplayMode mode;
        pp->BackBufferFormat = SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) == 16
                                   ? D3DFMT_R5G6B5
                                   : D3DFMT_X8R8G8B8;
    }
    if (pp->BackBufferFormat != D3DFMT_X8R8G8B8 && pp->BackBufferFormat != D3DFMT_A8R8G8B8 &&
        pp->BackBufferFormat != D3DFMT_R5G6B5 && pp->BackBufferFormat != D3DFMT_X1R5G5B5 &&
        pp->BackBufferFormat != D3DFMT_A1R5G5B5)
        return D3DERR_INVALIDCALL;
    // These four depth formats are accepted, but CreateBackBuffer gives each of them the same
    // 24-bit depth and 8-bit stencil storage.
    if (pp->EnableAutoDepthStencil && pp->AutoDepthStencilFormat != D3DFMT_D24S8 &&
        pp->AutoDepthStencilFormat != D3DFMT_D24X8 && pp->AutoDepthStencilFormat != D3DFMT_D16 &&
        pp->AutoDepthStencilFormat != D3DFMT_D32)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    // Width and height are filled in separately. With a 640 by 480 window, a request of 320 by 0
    // becomes 320 by 480. A window reporting no size gives 1, so the check below still passes.
    if (pp->Windowed && (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0))
    {
        int w = 0, h = 0;
        SDL_GetWindowSize(m_pWindow, &w, &h);
        if (pp->BackBufferWidth == 0)
            pp->BackBufferWidth = (UINT)(w > 0 ? w : 1);
        if (pp->BackBufferHeight == 0)
            pp->BackBufferHeight = (UINT)(h > 0 ? h : 1);
    }
    // Catches a fullscreen request without a size, which gets no value from the window, and keeps
    // both sides within 1 to 8192.
    if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0 || pp->BackBufferWidth > 8192 ||
        pp->BackBufferHeight > 8192)
        return D3DERR_INVALIDCALL;
    m_pp = *pp;
    m_uBackWidth = pp->BackBufferWidth;
    m_uBackHeight = pp->BackBufferHeight;
    return D3D_OK;
}

// Makes the display match m_pp and the back buffer size, so it must run after
// TakePresentParameters. The flag remembers whether this device changed the mode; a windowed
// device that never did leaves the desktop alone.
void CDevice8::FollowDisplayMode()
{
    if (!m_pp.Windowed)
        LayerSetDisplayMode((int)m_uBackWidth, (int)m_uBackHeight);
    else if (m_bSwitchedDisplay)
        LayerSetDisplayMode(0, 0);
    m_bSwitchedDisplay = !m_pp.Windowed;
}

// The steps depend on each other: parameters give the size, the context needs the window, the GL
// functions need a current context, and the back buffer needs the functions. A failure returns at
// once and leaves what was already made to the destructor, which tests each handle before deleting
// it.
HRESULT CDevice8::Init(D3DPRESENT_PARAMETERS* pp)
{
    HRESULT hr = TakePresentParameters(pp);
    if (FAILED(hr))
        return hr;
    // The window takes its fullscreen size before GL first looks at it.
    FollowDisplayMode();
    m_context = SDL_GL_CreateContext(m_pWindow);
    if (!m_context)
    {
        SDL_Log("d3d8: SDL_GL_CreateContext failed: %s", SDL_GetError());
        LayerNoteStartFailure(LAYER_START_GRAPHICS, SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    if (SDL_GL_MakeCurrent(m_pWindow, m_context) != 0)
    {
        SDL_Log("d3d8: SDL_GL_MakeCurrent failed: %s", SDL_GetError());
        LayerNoteStartFailure(LAYER_START_GRAPHICS, SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    // The GL function pointers are process-wide, so later devices reuse them. After a failed load
    // the flag stays false and the next device tries again.
    static bool bGlewReady = false;
    if (!bGlewReady)
    {
        // Makes GLEW look up entry points even when the driver's extension list does not announce
        // them.
        glewExperimental = GL_TRUE;
        const GLenum eGlew = glewInit();
        bGlewReady = eGlew == GLEW_OK;
        glGetError(); // GLEW may leave an error behind on some contexts.
        if (!bGlewReady)
            SDL_Log("d3d8: glewInit failed: %s", reinterpret_cast<const char*>(glewGetErrorString(eGlew)));
    }
    // The device needs assembly fragment programs and framebuffer blits. The function pointers are
    // tested directly because framebuffers may come from the core version or from an extension.
    if (!bGlewReady || !GLEW_ARB_fragment_program || !glGenFramebuffers || !glBlitFramebuffer)
    {
        LayerNoteStartFailure(LAYER_START_GRAPHICS, bGlewReady ? "its OpenGL lacks fragment programs or framebuffers"
                                                               : "its OpenGL functions cannot be found");
        return D3DERR_NOTAVAILABLE;
    }
    hr = CreateBackBuffer();
    if (FAILED(hr))
        return hr;
    // Replaces the constructor's empty defaults now that the size and the presence of a depth
    // buffer are known.
    ResetStates();
    SDL_GL_SetSwapInterval(0);
    // A new context: nothing of its state is known to the cache.
    m_gl.Invalidate();
    return D3D_OK;
}

// Drawing goes to an offscreen framebuffer of exactly the requested size, and Present copies it to
// the window. The back buffer therefore need not match the window's size. On failure the names
// already generated stay in the members, for DestroyBackBuffer to delete.
HRESULT CDevice8::CreateBackBuffer()
{
    // X8R8G8B8 takes the default branch and gets storage without alpha.
    GLenum eColor = GL_RGB8;
    switch (m_pp.BackBufferFormat)
    {
    case D3DFMT_A8R8G8B8:
        eColor = GL_RGBA8;
        break;
    case D3DFMT_R5G6B5:
        eColor = GL_RGB565;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        eColor = GL_RGB5_A1;
        break;
    default:
        break;
    }
    glGenFramebuffers(1, &m_uFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
    glGenRenderbuffers(1, &m_uColorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uColorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, eColor, (GLsizei)m_uBackWidth, (GLsizei)m_uBackHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uColorBuffer);
    // Without an automatic depth buffer m_uDepthBuffer stays 0, and Clear refuses depth and
    // stencil flags.
    if (m_pp.EnableAutoDepthStencil)
    {
        glGenRenderbuffers(1, &m_uDepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)m_uBackWidth, (GLsizei)m_uBackHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthBuffer);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        LayerNoteStartFailure(LAYER_START_GRAPHICS, "its frame buffer cannot be made");
        return D3DERR_NOTAVAILABLE;
    }
    glViewport(0, 0, (GLsizei)m_uBackWidth, (GLsizei)m_uBackHeight);
    // glClear obeys the scissor box, so a box left over from earlier drawing would leave part of
    // the new buffer uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The calls above went straight to GL, so the state cache no longer knows what is bound or
    // enabled.
    m_gl.Invalidate();
    return D3D_OK;
}

// Unbinds before deleting and sets the names to 0, so a second call finds nothing to delete. Reset
// needs this when the new buffer cannot be made, and so does the destructor after a failed Init.
void CDevice8::DestroyBackBuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_gl.Invalidate();
    if (m_uFramebuffer)
        glDeleteFramebuffers(1, &m_uFramebuffer);
    if (m_uColorBuffer)
        glDeleteRenderbuffers(1, &m_uColorBuffer);
    if (m_uDepthBuffer)
        glDeleteRenderbuffers(1, &m_uDepthBuffer);
    m_uFramebuffer = m_uColorBuffer = m_uDepthBuffer = 0;
}

// Besides the plain states this drops textures, streams, indices and lights, and sets the viewport
// to the full back buffer.
void CDevice8::ResetStates()
{
    DefaultStates(m_state, m_pp.EnableAutoDepthStencil != FALSE, m_uBackWidth, m_uBackHeight);
}

// The device does not detect a lost display here. The answer comes from D3D8ScriptedResult, which
// Present and Reset also ask, each with its own call code.
HRESULT CDevice8::TestCooperativeLevel()
{
    return D3D8ScriptedResult(D3D8_CALL_TEST_COOPERATIVE_LEVEL, m_type, m_dwBehavior);
}

HRESULT CDevice8::GetDirect3D(IDirect3D8** ppD3D8)
{
    if (!ppD3D8)
        return D3DERR_INVALIDCALL;
    // The returned pointer carries its own reference, which the caller must release.
    m_pD3D->AddRef();
    *ppD3D8 = m_pD3D;
    return D3D_OK;
}

HRESULT CDevice8::GetDeviceCaps(D3DCAPS8* pCaps)
{
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    FillDeviceCaps(m_type, pCaps);
    return D3D_OK;
}

HRESULT CDevice8::GetDisplayMode(D3DDISPLAYMODE* pMode)
{
    return m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, pMode);
}

HRESULT CDevice8::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    // Refused while a state block is being recorded.
    if (!pPresentationParameters || m_pRecording)
        return D3DERR_INVALIDCALL;
    // A scripted failure returns before anything has changed.
    HRESULT hr = D3D8ScriptedResult(D3D8_CALL_RESET, m_type, m_dwBehavior);
    if (FAILED(hr))
        return hr;
    // A device window named in the parameters becomes the device's: a screen-mode switch destroys the old window
    // and resets the device on a new one, to which the context moves.
    SDL_Window* pWindow = m_pWindow;
    if (pPresentationParameters->hDeviceWindow)
    {
        pWindow = D3D8WindowFromHwnd(pPresentationParameters->hDeviceWindow);
        if (!pWindow)
            return D3DERR_INVALIDCALL;
    }
    // Kept for the fallback below, since TakePresentParameters overwrites m_pp on success.
    D3DPRESENT_PARAMETERS old = m_pp;
    SDL_Window* pOldWindow = m_pWindow;
    m_pWindow = pWindow;
    // m_pWindow is switched beforehand because a windowed request without a size measures that
    // window. If the parameters are refused, the old window is put back and the device is
    // unchanged.
    hr = TakePresentParameters(pPresentationParameters);
    if (FAILED(hr))
    {
        m_pWindow = pOldWindow;
        return hr;
    }
    FollowDisplayMode();
    if (pWindow != pOldWindow)
    {
        // The new window is held and the context moved to it before the old one is let go, so the
        // context is never tied to a released window.
        LayerHoldSDLWindow(m_pWindow);
        SDL_GL_MakeCurrent(m_pWindow, m_context);
        LayerLetGoSDLWindow(pOldWindow);
    }
    MakeCurrent();
    DestroyBackBuffer();
    hr = CreateBackBuffer();
    if (FAILED(hr))
    {
        // Fall back to the old back buffer so the device stays usable.
        DestroyBackBuffer();
        // FollowDisplayMode and CreateBackBuffer read these members, so they are restored first.
        // The window is not switched back: the context already lives on the new one.
        m_pp = old;
        m_uBackWidth = old.BackBufferWidth;
        m_uBackHeight = old.BackBufferHeight;
        FollowDisplayMode();
        CreateBackBuffer();
        // The caller still gets the original error even if the old buffer size came back. Render
        // states and the scene flag are untouched on this path.
        return hr;
    }
    // A successful reset closes an open scene and returns all states to their defaults, so the
    // application must bind its textures, buffers and formats again.
    m_bInScene = false;
    ResetStates();
    m_gl.Invalidate();
    // The window or display mode may have changed, so the stored ramp is sent again.
    if (!m_pp.Windowed)
        SDL_SetWindowGammaRamp(m_pWindow, m_gamma.red, m_gamma.green, m_gamma.blue);
    return D3D_OK;
}

HRESULT CDevice8::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND, const void*)
{
    HRESULT hr = D3D8ScriptedResult(D3D8_CALL_PRESENT, m_type, m_dwBehavior);
    if (FAILED(hr))
        return hr;
    MakeCurrent();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &dw, &dh);
    RECT src = {0, 0, (LONG)m_uBackWidth, (LONG)m_uBackHeight};
    RECT dst = {0, 0, dw, dh};
    // A fullscreen window shows its client area scaled, keeping its aspect, between dark bars.
    int iClientWidth = 0, iClientHeight = 0;
    SDL_Rect shown;
    const bool bScaled = LayerScaledClient(m_pWindow, dw, dh, &iClientWidth, &iClientHeight, &shown);
    if (bScaled)
        dst = {shown.x, shown.y, shown.x + shown.w, shown.y + shown.h};
    // Rectangles from the caller replace the computed ones. The source is in back buffer pixels,
    // the destination in pixels of the window's drawable area.
    if (pSourceRect)
        src = *pSourceRect;
    if (pDestRect)
        dst = *pDestRect;
    // Direct3D rectangles count rows from the top, GL from the bottom.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The two binds above bypassed the cache. Forgetting its entry makes GLBindFramebuffer at the
    // end bind the back buffer again.
    m_gl.framebuffer.Forget();
    // The scissor test would clip the blit, and a closed colour mask would keep the bar clears
    // below from writing.
    GLCap(SGLStateCache8::CAP_SCISSOR, GL_SCISSOR_TEST, false);
    if (m_gl.colorMask.Changes(m_gl.uGeneration, true, true, true, true))
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    SDL_Rect bars[2];
    // Bars are painted only when the picture is scaled and the caller gave no destination of its
    // own. Zero bars skip the block.
    if (const int nBars = bScaled && !pDestRect ? LayerBarRects(dw, dh, shown, bars) : 0)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f); // Clear sets its own colour each time
        glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < nBars; ++i)
        {
            glScissor(bars[i].x, bars[i].y, bars[i].w, bars[i].h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        m_gl.scissor.Forget();
    }
    // Flips both rectangles. With a back buffer 480 rows high, source rows 10 to 110 become GL
    // rows 370 to 470. The destination is flipped by the drawable height instead.
    glBlitFramebuffer(src.left, (GLint)m_uBackHeight - src.bottom, src.right, (GLint)m_uBackHeight - src.top, dst.left,
                      dh - dst.bottom, dst.right, dh - dst.top, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Set on each frame because the parameters can change with Reset. A window waits for the
    // vertical blank only with COPY_VSYNC; fullscreen waits unless the interval is IMMEDIATE.
    SDL_GL_SetSwapInterval(m_pp.Windowed
                               ? (m_pp.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC ? 1 : 0)
                               : (m_pp.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1));
    // The snap seam reads the window's back buffer (scaled: the frame) and puts back what it changes.
    if (bScaled)
        LayerSnapBeforeSwap(m_pWindow, m_uFramebuffer, (int)m_uBackWidth, (int)m_uBackHeight);
    else
        LayerSnapBeforeSwap(m_pWindow);
    SDL_GL_SwapWindow(m_pWindow);
    // Later drawing must go to the offscreen buffer again, not to the window.
    GLBindFramebuffer();
    return D3D_OK;
}

// The ramp is stored in windowed mode too, so GetGammaRamp returns it and a later Reset to
// fullscreen applies it.
void CDevice8::SetGammaRamp(DWORD, const D3DGAMMARAMP* pRamp)
{
    if (!pRamp)
        return;
    m_gamma = *pRamp;
    // As in Direct3D 8, the ramp reaches the display only in fullscreen.
    if (!m_pp.Windowed)
        SDL_SetWindowGammaRamp(m_pWindow, m_gamma.red, m_gamma.green, m_gamma.blue);
}

void CDevice8::GetGammaRamp(D3DGAMMARAMP* pRamp)
{
    if (pRamp)
        *pRamp = m_gamma;
}

// Returns the back buffer as 0xAARRGGBB values with the top row first, the layout WriteBackBuffer
// expects. BGRA with the reversed packed type yields that value directly, so only the row order
// needs work.
void CDevice8::ReadBackBuffer(std::vector<D3DCOLOR>& out)
{
    MakeCurrent();
    size_t w = m_uBackWidth, h = m_uBackHeight;
    std::vector<D3DCOLOR> rows(w * h);
    GLBindFramebuffer();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, (GLsizei)w, (GLsizei)h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    out.resize(w * h);
    // GL delivers the bottom row first. With 480 rows, output row 0 comes from row 479.
    for (size_t y = 0; y < h; ++y)
        memcpy(&out[y * w], &rows[(h - 1 - y) * w], w * 4);
}

// The counterpart of ReadBackBuffer. A vector that does not match the current back buffer size,
// say one read before a Reset to another size, is ignored.
void CDevice8::WriteBackBuffer(const std::vector<D3DCOLOR>& in)
{
    MakeCurrent();
    size_t w = m_uBackWidth, h = m_uBackHeight;
    if (in.size() != w * h)
        return;
    std::vector<D3DCOLOR> rows(w * h);
    for (size_t y = 0; y < h; ++y)
        memcpy(&rows[(h - 1 - y) * w], &in[y * w], w * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
    // Pixel writes go through the fragment stage: switch off everything a draw may have left on.
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FOG);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Sets the raster position in window pixels, so the current matrices and viewport do not shift
    // or clip it.
    glWindowPos2i(0, 0);
    glDrawPixels((GLsizei)w, (GLsizei)h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    // The states switched off above are the cache's too.
    m_gl.Invalidate();
}

// A scene is just a flag here: it cannot be nested, EndScene needs an open one, and a successful
// Reset closes it.
HRESULT CDevice8::BeginScene()
{
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
}

HRESULT CDevice8::EndScene()
{
    if (!m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = false;
    return D3D_OK;
}

HRESULT CDevice8::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    if ((Flags & ~(DWORD)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || Flags == 0 ||
        (Count > 0 && !pRects))
        return D3DERR_INVALIDCALL;
    // Asking for depth or stencil without a depth buffer fails the whole call, even if the colour
    // target was requested too.
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_pp.EnableAutoDepthStencil)
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    GLBindFramebuffer();
    GLbitfield mask = 0;
    if (Flags & D3DCLEAR_TARGET)
    {
        // glClear obeys the write masks, so each requested buffer gets its mask opened first. The
        // masks held in m_state are not changed by this.
        mask |= GL_COLOR_BUFFER_BIT;
        if (m_gl.colorMask.Changes(m_gl.uGeneration, true, true, true, true))
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as 0xAARRGGBB. 0xFF804000 gives red 128/255, green 64/255, blue 0
        // and alpha 1.
        glClearColor(((Color >> 16) & 255) / 255.0f, ((Color >> 8) & 255) / 255.0f, (Color & 255) / 255.0f,
                     (Color >> 24) / 255.0f);
    }
    if (Flags & D3DCLEAR_ZBUFFER)
    {
        mask |= GL_DEPTH_BUFFER_BIT;
        if (m_gl.depthMask.Changes(m_gl.uGeneration, true))
            glDepthMask(GL_TRUE);
        glClearDepth(Z < 0.0f ? 0.0 : (Z > 1.0f ? 1.0 : Z));
    }
    if (Flags & D3DCLEAR_STENCIL)
    {
        mask |= GL_STENCIL_BUFFER_BIT;
        if (m_gl.stencilMask.Changes(m_gl.uGeneration, 0xFFu))
            glStencilMask(0xFF);
        // The stencil buffer has 8 bits, so higher bits of the value are dropped.
        glClearStencil((GLint)(Stencil & 0xFF));
    }
    // Direct3D clears the viewport, or the given rectangles inside it.
    const D3DVIEWPORT8& vp = m_state.viewport;
    LONG vx1 = (LONG)vp.X, vy1 = (LONG)vp.Y, vx2 = (LONG)(vp.X + vp.Width), vy2 = (LONG)(vp.Y + vp.Height);
    // glClear ignores the GL viewport, so the scissor box has to confine it.
    GLCap(SGLStateCache8::CAP_SCISSOR, GL_SCISSOR_TEST, true);
    // Without rectangles the loop runs once for the whole viewport.
    DWORD n = Count > 0 ? Count : 1;
    for (DWORD i = 0; i < n; ++i)
    {
        LONG x1 = vx1, y1 = vy1, x2 = vx2, y2 = vy2;
        if (Count > 0)
        {
            // Intersects the rectangle with the viewport. In a viewport 640 wide, a rectangle from
            // x 600 to 700 clears 600 to 640.
            x1 = std::max(x1, pRects[i].x1);
            y1 = std::max(y1, pRects[i].y1);
            x2 = std::min(x2, pRects[i].x2);
            y2 = std::min(y2, pRects[i].y2);
        }
        // A rectangle outside the viewport or turned inside out leaves nothing to clear. It is
        // skipped because glScissor rejects negative sizes.
        if (x2 <= x1 || y2 <= y1)
            continue;
        if (m_gl.scissor.Changes(m_gl.uGeneration, x1, (GLint)m_uBackHeight - y2, x2 - x1, y2 - y1))
            glScissor(x1, (GLint)m_uBackHeight - y2, x2 - x1, y2 - y1);
        glClear(mask);
    }
    return D3D_OK;
}

// State setters: while a block records, the value goes to the block only.
HRESULT CDevice8::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    int slot = TransformSlot(State);
    if (slot < 0 || !pMatrix)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        // The mask marks that the block holds this entry. The value alone could not show it, since
        // a recorded value may equal the default.
        m_pRecording->m_mask.abTransform[slot] = true;
        m_pRecording->m_state.aTransform[slot] = *pMatrix;
        return D3D_OK;
    }
    m_state.aTransform[slot] = *pMatrix;
    return D3D_OK;
}

// Like the other getters, this reads the device's own state even while a block records, so a value
// just recorded is not returned.
HRESULT CDevice8::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    int slot = TransformSlot(State);
    if (slot < 0 || !pMatrix)
        return D3DERR_INVALIDCALL;
    *pMatrix = m_state.aTransform[slot];
    return D3D_OK;
}

HRESULT CDevice8::SetViewport(const D3DVIEWPORT8* pViewport)
{
    // The sums are made in 64 bits. In 32 bits, X 0xFFFFFFFF plus Width 2 would wrap to 1 and
    // pass. The limit of the back buffer also keeps the signed conversions in Clear within range.
    if (!pViewport || (UINT64_C(0) + pViewport->X + pViewport->Width) > m_uBackWidth ||
        (UINT64_C(0) + pViewport->Y + pViewport->Height) > m_uBackHeight || pViewport->MinZ < 0.0f ||
        pViewport->MaxZ > 1.0f || pViewport->MinZ > pViewport->MaxZ)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->m_mask.bViewport = true;
        m_pRecording->m_state.viewport = *pViewport;
        return D3D_OK;
    }
    m_state.viewport = *pViewport;
    return D3D_OK;
}

HRESULT CDevice8::GetViewport(D3DVIEWPORT8* pViewport)
{
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    *pViewport = m_state.viewport;
    return D3D_OK;
}

HRESULT CDevice8::SetMaterial(const D3DMATERIAL8* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->m_mask.bMaterial = true;
        m_pRecording->m_state.material = *pMaterial;
        return D3D_OK;
    }
    m_state.material = *pMaterial;
    return D3D_OK;
}

HRESULT CDevice8::GetMaterial(D3DMATERIAL8* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    *pMaterial = m_state.material;
    return D3D_OK;
}

// A light that was never set: a white directional light pointing along +z.
static SLight8 DefaultLight()
{
    SLight8 l;
    memset(&l.light, 0, sizeof(l.light));
    l.light.Type = D3DLIGHT_DIRECTIONAL;
    l.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.light.Direction = {0.0f, 0.0f, 1.0f};
    l.bEnabled = FALSE;
    return l;
}

// Replaces the light's values but keeps its enabled flag; a light first created here starts
// disabled. Indices may be sparse, since the lights live in a map.
HRESULT CDevice8::SetLight(DWORD Index, const D3DLIGHT8* pLight)
{
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL || pLight->Range < 0.0f)
        return D3DERR_INVALIDCALL;
    // While recording, the block's own light map is changed and the device's map stays as it is.
    SDeviceState8& target = m_pRecording ? m_pRecording->m_state : m_state;
    if (m_pRecording)
        m_pRecording->m_mask.lightSet[Index] = true;
    auto it = target.lights.find(Index);
    if (it == target.lights.end())
        it = target.lights.emplace(Index, DefaultLight()).first;
    it->second.light = *pLight;
    return D3D_OK;
}

HRESULT CDevice8::GetLight(DWORD Index, D3DLIGHT8* pLight)
{
    auto it = m_state.lights.find(Index);
    if (!pLight || it == m_state.lights.end())
        return D3DERR_INVALIDCALL;
    *pLight = it->second.light;
    return D3D_OK;
}

// Enabling an index that was never set creates the default light. In a recording only lightEnable
// is marked, so the block can tell that filler light from one given through SetLight.
HRESULT CDevice8::LightEnable(DWORD Index, BOOL Enable)
{
    SDeviceState8& target = m_pRecording ? m_pRecording->m_state : m_state;
    if (m_pRecording)
        m_pRecording->m_mask.lightEnable[Index] = true;
    auto it = target.lights.find(Index);
    if (it == target.lights.end())
        it = target.lights.emplace(Index, DefaultLight()).first;
    it->second.bEnabled = Enable ? TRUE : FALSE;
    return D3D_OK;
}

// Fails for an index that neither SetLight nor LightEnable has touched, rather than reporting it
// as disabled.
HRESULT CDevice8::GetLightEnable(DWORD Index, BOOL* pEnable)
{
    auto it = m_state.lights.find(Index);
    if (!pEnable || it == m_state.lights.end())
        return D3DERR_INVALIDCALL;
    *pEnable = it->second.bEnabled;
    return D3D_OK;
}

// Just stores the value, without a GL call and without checking that it suits the state. The
// unsigned cast makes a negative state number fail the range check as well.
HRESULT CDevice8::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    if ((unsigned)State >= D3D8_RENDERSTATE_COUNT)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->m_mask.abRender[State] = true;
        m_pRecording->m_state.adwRender[State] = Value;
        return D3D_OK;
    }
    m_state.adwRender[State] = Value;
    return D3D_OK;
}

HRESULT CDevice8::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if ((unsigned)State >= D3D8_RENDERSTATE_COUNT || !pValue)
        return D3DERR_INVALIDCALL;
    *pValue = m_state.adwRender[State];
    return D3D_OK;
}

HRESULT CDevice8::GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture)
{
    if (Stage >= D3D8_TEXTURESTAGE_COUNT || !ppTexture)
        return D3DERR_INVALIDCALL;
    // An empty stage succeeds with a null pointer. A bound texture gets an extra reference that
    // the caller must release.
    CTexture8* pTexture = m_state.aTexture[Stage].Get();
    if (pTexture)
        pTexture->AddRef();
    *ppTexture = pTexture;
    return D3D_OK;
}

HRESULT CDevice8::SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture)
{
    if (Stage >= D3D8_TEXTURESTAGE_COUNT)
        return D3DERR_INVALIDCALL;
    // The cast goes down through IDirect3DTexture8 and presumes that the texture is one of this
    // layer's own. Null stays null and unbinds the stage.
    CTexture8* pOurs = static_cast<CTexture8*>(static_cast<IDirect3DTexture8*>(pTexture));
    // GL names belong to one device's context, so a texture of another device is refused.
    if (pOurs && pOurs->Device() != this)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->m_mask.abTexture[Stage] = true;
        m_pRecording->m_state.aTexture[Stage].Set(pOurs);
        return D3D_OK;
    }
    m_state.aTexture[Stage].Set(pOurs);
    return D3D_OK;
}

HRESULT CDevice8::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    if (Stage >= D3D8_TEXTURESTAGE_COUNT || (unsigned)Type >= D3D8_STAGESTATE_COUNT || !pValue)
        return D3DERR_INVALIDCALL;
    *pValue = m_state.adwStage[Stage][Type];
    return D3D_OK;
}

HRESULT CDevice8::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (Stage >= D3D8_TEXTURESTAGE_COUNT || (unsigned)Type >= D3D8_STAGESTATE_COUNT)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->m_mask.abStage[Stage][Type] = true;
        m_pRecording->m_state.adwStage[Stage][Type] = Value;
        return D3D_OK;
    }
    m_state.adwStage[Stage][Type] = Value;
    return D3D_OK;
}

// The count of texture coordinate sets sits in its own field of the format word: 0x0200 means two
// sets. The field can hold more than 8, hence the limit. Zero fails for lack of a position, so a
// chosen format cannot be cleared through this call.
HRESULT CDevice8::SetVertexShader(DWORD Handle)
{
    // Flexible vertex formats only: a position, no reserved bit.
    if ((Handle & D3DFVF_RESERVED0) || (Handle & D3DFVF_POSITION_MASK) == 0 ||
        ((Handle & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 8)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->m_mask.bVertexShader = true;
        m_pRecording->m_state.dwVertexShader = Handle;
        return D3D_OK;
    }
    m_state.dwVertexShader = Handle;
    return D3D_OK;
}

HRESULT CDevice8::GetVertexShader(DWORD* pHandle)
{
    if (!pHandle)
        return D3DERR_INVALIDCALL;
    *pHandle = m_state.dwVertexShader;
    return D3D_OK;
}

// Buffer and stride are replaced together under one mask flag. A null buffer unbinds the stream,
// and its stride is still stored.
HRESULT CDevice8::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride)
{
    CVertexBuffer8* pOurs = static_cast<CVertexBuffer8*>(pStreamData);
    if (StreamNumber >= D3D8_STREAM_COUNT || (pOurs && pOurs->Device() != this))
        return D3DERR_INVALIDCALL;
    SDeviceState8& target = m_pRecording ? m_pRecording->m_state : m_state;
    if (m_pRecording)
        m_pRecording->m_mask.abStream[StreamNumber] = true;
    target.aStream[StreamNumber].buffer.Set(pOurs);
    target.aStream[StreamNumber].uStride = Stride;
    return D3D_OK;
}

HRESULT CDevice8::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride)
{
    if (StreamNumber >= D3D8_STREAM_COUNT || !ppStreamData || !pStride)
        return D3DERR_INVALIDCALL;
    CVertexBuffer8* p = m_state.aStream[StreamNumber].buffer.Get();
    // The reference is added for the caller; an unbound stream returns null together with its
    // stored stride.
    if (p)
        p->AddRef();
    *ppStreamData = p;
    *pStride = m_state.aStream[StreamNumber].uStride;
    return D3D_OK;
}

// In Direct3D 8 the base vertex index belongs to the index buffer binding, not to the draw call,
// so both are stored and recorded as one entry.
HRESULT CDevice8::SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex)
{
    CIndexBuffer8* pOurs = static_cast<CIndexBuffer8*>(pIndexData);
    if (pOurs && pOurs->Device() != this)
        return D3DERR_INVALIDCALL;
    SDeviceState8& target = m_pRecording ? m_pRecording->m_state : m_state;
    if (m_pRecording)
        m_pRecording->m_mask.bIndices = true;
    target.indices.Set(pOurs);
    target.uBaseVertex = BaseVertexIndex;
    return D3D_OK;
}

// Both output pointers are required, and the returned buffer carries a reference for the caller to
// release.
HRESULT CDevice8::GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex)
{
    if (!ppIndexData || !pBaseVertexIndex)
        return D3DERR_INVALIDCALL;
    CIndexBuffer8* p = m_state.indices.Get();
    if (p)
        p->AddRef();
    *ppIndexData = p;
    *pBaseVertexIndex = m_state.uBaseVertex;
    return D3D_OK;
}
