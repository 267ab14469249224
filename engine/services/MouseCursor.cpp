// CMouseCursor: the two sprites, their textures from the settings and their drawing.
#include "engine/services/MouseCursor.h"

#include "engine/core/3DMath.h"
#include "engine/core/Param.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/services/AssetLoaders.h"

namespace
{
// Draws up to two textured quads kept in one mesh: a cursor that follows the mouse and a picture
// in the lower right corner of the virtual screen. Load stores the flags and builds the quads they
// select, Render tests the same flags to choose what to draw, and Unload gives the mesh back.
const WCHAR* const SECTION = u"EXTRA_PLATFORM";

float ReadSize(CParam* pParam, const WCHAR* pszKey, float fDefault)
{
    return pParam ? pParam->ReadFloat(SECTION, pszKey, fDefault) : fDefault;
}
} // namespace

CMouseCursor::CMouseCursor(SSharedInfos* pSharedInfos)
    : m_pSharedInfos(pSharedInfos), m_dwFlags(0), m_pSprites(nullptr), m_matPointer{}
{
}

// Frees nothing itself, so Unload has to run before the object is destroyed.
CMouseCursor::~CMouseCursor() = default;

C3DEngine* CMouseCursor::Engine() const
{
    return m_pSharedInfos->m_pWorld->m_p3DEngine;
}

// After a failure the mesh may remain in m_pSprites; Unload or the next Load gives it back.
HRESULT CMouseCursor::Load(DWORD dwFlags)
{
    SSharedInfos* p = m_pSharedInfos;
    CParam* pParam = p->m_pGameParam;
    m_dwFlags = dwFlags;
    Unload(); // a second load replaces the sprites
    m_pSprites = Engine()->CreateObject(0x8010, 0xC29);
    if (!m_pSprites || m_pSprites->Create(2, 8, 8) < 0)
        return RESULT_FAILED;
    C3DObject* pMesh = m_pSprites;
    pMesh->Lock();
    HRESULT hr = RESULT_OK;
    if (dwFlags & MOUSE_CURSOR_POINTER)
    {
        const float w = ReadSize(pParam, u"MOUSE_CURSOR_SIZE_WIDTH", 16.0f);
        const float h = ReadSize(pParam, u"MOUSE_CURSOR_SIZE_HEIGHT", 32.0f);
        // The quad starts at the origin, so the translation in Render puts its top left corner
        // exactly on the mouse position.
        pMesh->SetVertex(0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        pMesh->SetVertex(1, w, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
        pMesh->SetVertex(2, 0, h, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
        pMesh->SetVertex(3, w, h, 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
        if (AutoLoad3DObjectOneTextureFromParam(2, pMesh, 1, 0x52, 0, 0, SECTION, u"MOUSE_CURSOR_TEXTURE_FILE_NAME",
                                                u"mouse.png", pParam, p) < 0)
            hr = RESULT_FAILED;
    }
    // A failed cursor texture skips the corner, but the parts are still set and the mesh is still
    // unlocked below.
    if (hr >= 0 && (dwFlags & MOUSE_CURSOR_CORNER))
    {
        const float w = ReadSize(pParam, u"WINDOW_CORNER_SIZE_WIDTH", 16.0f);
        const float h = ReadSize(pParam, u"WINDOW_CORNER_SIZE_HEIGHT", 16.0f);
        const float W = p->m_wVirtualWidth, H = p->m_wVirtualHeight;
        // These are final screen positions: on an 800 x 600 virtual screen with the default size,
        // the quad runs from (784, 584) to (800, 600).
        pMesh->SetVertex(4, W - w, H - h, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        pMesh->SetVertex(5, W, H - h, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
        pMesh->SetVertex(6, W - w, H, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
        pMesh->SetVertex(7, W, H, 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
        if (AutoLoad3DObjectOneTextureFromParam(2, pMesh, 1, 0x52, 1, 0, SECTION, u"WINDOW_CORNER_TEXTURE_FILE_NAME",
                                                u"corner.png", pParam, p) < 0)
            hr = RESULT_FAILED;
    }
    // Part 0 uses vertices 0 to 3 and part 1 vertices 4 to 7. Both are set whatever the flags are,
    // since Render decides which one is drawn.
    for (DWORD i = 0; i < 2; ++i)
    {
        pMesh->SetPart(i, static_cast<int32_t>(4 * i), 4, static_cast<int32_t>(4 * i), 4, 2, 0, 1, -1);
        pMesh->FillIndexRange(4 * i, 4);
    }
    pMesh->Unlock(1);
    return hr;
}

void CMouseCursor::Render()
{
    if (!m_pSprites)
        return;
    SSharedInfos* p = m_pSharedInfos;
    // Drops the cursor's matrix left from the previous frame, which would otherwise shift the
    // corner quad.
    m_pSprites->ResetMatrixPointer();
    if ((m_dwFlags & MOUSE_CURSOR_CORNER) && !p->m_bFullscreen)
        m_pSprites->DrawPart(1);
    if (m_dwFlags & MOUSE_CURSOR_POINTER)
    {
        p->m_pMath->MatrixIdentity(m_matPointer);
        p->m_pMath->MatrixSetTranslationXYZ(m_matPointer, p->m_fMouseX, p->m_fMouseY, 0.0f);
        m_pSprites->SetMatrixPointer(m_matPointer);
        m_pSprites->DrawPart(0);
    }
}

HRESULT CMouseCursor::Unload()
{
    if (m_pSprites)
        Engine()->DestroyObject(m_pSprites);
    m_pSprites = nullptr;
    return RESULT_OK;
}
