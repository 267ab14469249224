// C3DObjectGL: render states from the render flags, transforms, part drawing from display lists or client arrays.
#include "engine/render/gl/ObjectGL.h"

#include <cstring>
#include <new>

#include "engine/core/3DMath.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"
#include "engine/render/gl/3DEngineGL.h"
#include "engine/render/gl/ObjectIndexGL.h"

// m_pVertices is owned here and stays null until Create succeeds. DrawRecordGeometry and the list
// building in Unlock test it for null, which is how they tell an object without vertices.
C3DObjectGL::C3DObjectGL(SSharedInfos* pSharedInfos) : C3DObjectPrivate(pSharedInfos), m_pVertices(nullptr) {}

C3DObjectGL::~C3DObjectGL()
{
    delete[] m_pVertices;
}

// The cast is unchecked: m_pIndex has to be a C3DObjectIndexGL or null. DrawRecordGeometry and
// DrawPartRange call this after Record has returned a record, which already proves that the index
// exists.
C3DObjectIndexGL* C3DObjectGL::IndexGL() const
{
    return static_cast<C3DObjectIndexGL*>(m_pIndex);
}

// Byte address of a part's first vertex. A negative base counts as 0, so -1 gives the start of the
// buffer; base 10 with a stride of 40 gives byte 400. The size_t cast comes before the
// multiplication so that the offset is not worked out in 32 bits.
BYTE* C3DObjectGL::VertexAt(int32_t iBaseVertex) const
{
    return m_pVertices + (size_t)(iBaseVertex > 0 ? iBaseVertex : 0) * VertexStride();
}

// The bounds check the drawing methods rely on: null without an index or past the last part. Ids
// are signed and get cast to DWORD first, so an id of -1 becomes 0xFFFFFFFF and is turned down
// here as well.
SDrawPart* C3DObjectGL::Record(DWORD dwPart) const
{
    if (!m_pIndex || dwPart >= m_pIndex->m_dwPartCount)
        return nullptr;
    return m_pIndex->GetPartRecord(dwPart);
}

// The pointer is cleared after the delete because the destructor deletes it again, and deleting
// null does nothing.
HRESULT C3DObjectGL::Release()
{
    delete[] m_pVertices;
    m_pVertices = nullptr;
    return C3DObjectPrivate::Release();
}

// Can be called again on a live object: the old vertices go first, so after any failure
// m_pVertices is null rather than a buffer of the former size.
HRESULT C3DObjectGL::Create(DWORD dwPartCount, DWORD dwVertexCount, DWORD dwIndexCount)
{
    delete[] m_pVertices;
    m_pVertices = nullptr;
    if (C3DObjectPrivate::Create(dwPartCount, dwVertexCount, dwIndexCount) < 0)
        return RESULT_FAILED;
    const size_t nBytes = (size_t)dwVertexCount * VertexStride();
    // At least one byte is allocated, so an object with zero vertices still gets a non-null buffer
    // and null keeps meaning failure. The trailing () zeroes the vertices; nothrow turns a lack of
    // memory into RESULT_FAILED instead of an exception.
    m_pVertices = new (std::nothrow) BYTE[nBytes ? nBytes : 1]();
    return m_pVertices ? RESULT_OK : RESULT_FAILED;
}

// Hands out the live buffer, not a copy; the next Create or Release frees it. The stride is
// returned in a BYTE, so a vertex type has to stay below 256 bytes. pStride may be null.
void* C3DObjectGL::GetVertexData(BYTE* pStride)
{
    if (pStride)
        *pStride = (BYTE)VertexStride();
    return m_pVertices;
}

HRESULT C3DObjectGL::Lock()
{
    return m_pIndex ? m_pIndex->Lock() : RESULT_FAILED;
}

HRESULT C3DObjectGL::RestoreDeviceObjects()
{
    return RESULT_OK;
}

HRESULT C3DObjectGL::InvalidateDeviceObjects()
{
    return RESULT_OK;
}

// Undoes the push of ApplyTransform; each call needs exactly one before it. The mode is set first
// because glPopMatrix pops the stack of whichever mode is current, and a projection load in
// between leaves GL_PROJECTION selected.
void C3DObjectGL::PopTransform()
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.MatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Puts back depth and colour control, nothing else. Fog, blending, lights, culling and polygon
// mode stay as the object left them, so whatever draws next has to set those itself.
void C3DObjectGL::RestoreDefaultState()
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    gl.LightModelColorControl(GL_SINGLE_COLOR);
}

// Empty in the base; the vertex kinds override it with the glBegin/glEnd drawing that Unlock
// records into display lists.
void C3DObjectGL::DrawPartImmediate(const SDrawPart*) {}

// The four base array setters switch their array off. A kind overrides those its vertex has data
// for, so a kind without normals, such as the point sprite, does not leave GL reading the normal
// pointer of the object drawn before it.
void C3DObjectGL::SetVertexArray(int32_t)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.DisableClientState(GL_VERTEX_ARRAY);
}

void C3DObjectGL::SetTexCoordArray(int32_t)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void C3DObjectGL::SetNormalArray(int32_t)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.DisableClientState(GL_NORMAL_ARRAY);
}

void C3DObjectGL::SetColorArray(int32_t)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.DisableClientState(GL_COLOR_ARRAY);
}

// Pushes the modelview matrix and applies the object's own; PopTransform has to follow. Without an
// engine or view the current projection is kept.
void C3DObjectGL::ApplyTransform()
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    C3DView* pView = m_p3DEngine ? m_p3DEngine->m_pView : nullptr;
    if (m_dwCreateFlags & OBJECT_CREATE_SCREEN)
    {
        if (pView)
            pView->UseProjectionScreen();
        // Selected after the projection call, which may leave another matrix mode current; the
        // push and load below have to reach the modelview stack.
        gl.MatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // A screen object replaces the modelview matrix, so the camera has no effect on it. The
        // other branch multiplies instead, which places the object within the view already loaded.
        glLoadMatrixf(m_pMatrix);
    }
    else
    {
        if (pView)
            pView->UseProjection3D();
        gl.MatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(m_pMatrix);
    }
}

// Turns the render flags into GL state. Both outcomes of each flag are set explicitly, since the
// previous object may have left either one; the filter drops the calls that change nothing.
HRESULT C3DObjectGL::BuildRenderState()
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    const SSharedInfos* pInfos = m_pSharedInfos;
    const DWORD r = m_dwRenderFlags;
    if ((r & OBJECT_RENDER_FOG) && pInfos->m_fog.bEnabled)
        gl.Enable(GL_FOG);
    else
        gl.Disable(GL_FOG);
    if (r & OBJECT_RENDER_ALPHA)
    {
        gl.Enable(GL_ALPHA_TEST);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    else
    {
        gl.Disable(GL_ALPHA_TEST);
        gl.Disable(GL_BLEND);
    }
    if (m_dwCreateFlags & OBJECT_CREATE_POINT_SPRITE)
    {
        gl.Enable(GL_POINT_SPRITE_ARB);
        // Point size is not among the states the filter keeps, so it goes straight to GL on each
        // call.
        glPointSize(m_fPointSize);
    }
    else
        gl.Disable(GL_POINT_SPRITE_ARB);
    if (r & OBJECT_RENDER_MATERIAL)
        gl.Enable(GL_COLOR_MATERIAL);
    else
        gl.Disable(GL_COLOR_MATERIAL);
    if (r & OBJECT_RENDER_LIGHTS)
        gl.Enable(GL_LIGHT0);
    else
        gl.Disable(GL_LIGHT0);
    // The second light needs the object's flag and its own enable in the shared infos, while the
    // first needs just the flag.
    if ((r & OBJECT_RENDER_LIGHTS) && pInfos->m_light[1].bEnabled)
        gl.Enable(GL_LIGHT1);
    else
        gl.Disable(GL_LIGHT1);
    if (r & OBJECT_RENDER_LIGHTING)
        gl.Enable(GL_LIGHTING);
    else
        gl.Disable(GL_LIGHTING);

    // Writing depth takes the object's flag and the shared switch together; either one can turn it
    // off.
    const bool bDepthWrite = (r & OBJECT_RENDER_DEPTH_WRITE) && pInfos->m_bDepthWrite[0];
    if (r & OBJECT_RENDER_DEPTH_TEST)
    {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LESS);
        gl.DepthMask(bDepthWrite ? GL_TRUE : GL_FALSE);
    }
    else
    {
        if (bDepthWrite)
        {
            // GL writes no depth while GL_DEPTH_TEST is disabled. To write without testing, the
            // test is therefore enabled with GL_ALWAYS, which lets each fragment pass.
            gl.Enable(GL_DEPTH_TEST);
            gl.DepthFunc(GL_ALWAYS);
        }
        else
        {
            // Neither test nor write: with the test disabled, GL ignores the depth function and
            // leaves the depth buffer alone, even though the mask below is set to GL_TRUE.
            gl.Disable(GL_DEPTH_TEST);
            gl.DepthFunc(GL_NEVER);
        }
        gl.DepthMask(GL_TRUE);
    }
    gl.PolygonMode(((r & OBJECT_RENDER_WIREFRAME) || pInfos->m_bWireframe) ? GL_LINE : GL_FILL);
    return RESULT_OK;
}

HRESULT C3DObjectGL::ApplyRenderState()
{
    return BuildRenderState();
}

// Back faces are the ones culled; the mode picks which winding counts as front. Mode 1 makes
// clockwise the front, so counter-clockwise triangles vanish; mode 2 is the reverse; mode 0 draws
// both sides. Another value keeps the culling and winding set by the part before.
void C3DObjectGL::ApplyCullMode(int32_t iCullMode)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    switch (iCullMode)
    {
    case 0:
        gl.Disable(GL_CULL_FACE);
        gl.FrontFace(GL_CW);
        break;
    case 1:
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CW);
        break;
    case 2:
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CCW);
        break;
    default:
        break;
    }
    gl.CullFace(GL_BACK);
}

void C3DObjectGL::ClearTextureUnits()
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    if (RendererDataGL(m_pSharedInfos)->m_bMultitexture)
    {
        // GL_TEXTURE_2D is enabled per unit, so each unit has to be made active before it is
        // switched off. Unit 0 is active again afterwards, as code that works on a single unit
        // expects.
        for (GLenum eUnit = 0; eUnit < 2; ++eUnit)
        {
            gl.ActiveTexture(GL_TEXTURE0_ARB + eUnit);
            gl.Disable(GL_TEXTURE_2D);
        }
        gl.ActiveTexture(GL_TEXTURE0_ARB);
    }
    else
        gl.Disable(GL_TEXTURE_2D);
}

// m_ppTextures holds two slots per record, one for each stage: record 3 uses slots 6 and 7. Null
// slots are skipped. TEXTURE1 brings in both stages, TEXTURE0 alone the first, and a wireframe
// object gets no textures.
void C3DObjectGL::ApplyPartTextures(DWORD dwRecord)
{
    const DWORD r = m_dwRenderFlags;
    if ((r & OBJECT_RENDER_WIREFRAME) || !m_ppTextures || dwRecord >= m_dwPartCount)
        return;
    if (r & OBJECT_RENDER_TEXTURE1)
    {
        for (DWORD dwStage = 0; dwStage < 2; ++dwStage)
            if (C3DTexture* pTexture = m_ppTextures[2 * dwRecord + dwStage])
                pTexture->Apply(r, dwStage);
    }
    else if (r & OBJECT_RENDER_TEXTURE0)
    {
        if (C3DTexture* pTexture = m_ppTextures[2 * dwRecord])
            pTexture->Apply(r, 0);
    }
}

// m_dwColor has alpha in the top byte, then red, green, blue. 0xFF804020 gives red 128/255 =
// 0.502, green 0.251, blue 0.125 and alpha 1.0. Vertex colours are stored in the other order, see
// ColorBytes.
void C3DObjectGL::SetObjectColor()
{
    glColor4f((float)((m_dwColor >> 16) & 0xFF) / 255.0f, (float)((m_dwColor >> 8) & 0xFF) / 255.0f,
              (float)(m_dwColor & 0xFF) / 255.0f, (float)((m_dwColor >> 24) & 0xFF) / 255.0f);
}

void C3DObjectGL::SubmitRecord(DWORD dwRecord)
{
    SDrawPart* pRecord = Record(dwRecord);
    if (pRecord)
        m_pIndex->Submit(pRecord);
}

// Draws one record by its own number, without following its id; the callers have done that.
// Matrices, textures and culling must be set before. A missing record or vertex buffer draws
// nothing.
void C3DObjectGL::DrawRecordGeometry(DWORD dwRecord)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    SDrawPart* pRecord = Record(dwRecord);
    if (!pRecord || !m_pVertices)
        return;
    C3DObjectIndexGL* pIndex = IndexGL();
    // A compiled list is preferred. It carries its own copy of the vertices, so the client arrays
    // need no setup, and a vertex edited since then shows up after the list is compiled again.
    if (pIndex->m_pDisplayLists && pIndex->m_pDisplayLists[dwRecord] != 0)
    {
        glCallList(pIndex->m_pDisplayLists[dwRecord]);
        return;
    }
    const int32_t iBase = pRecord->m_iBaseVertex;
    SetVertexArray(iBase);
    SetColorArray(iBase);
    SetNormalArray(iBase);
    SetTexCoordArray(iBase);
    if (m_dwRenderFlags & OBJECT_RENDER_SINGLE_COLOR)
    {
        // Has to come after SetColorArray, which enables the array: while it is enabled, GL takes
        // colours from it and ignores the glColor4f of SetObjectColor.
        gl.DisableClientState(GL_COLOR_ARRAY);
        SetObjectColor();
    }
    pIndex->Submit(pRecord);
}

// Draws the parts from dwFirst up to but not including dwEnd. Without OBJECT_RENDER_STATE_BLOCK
// the render state is neither set nor restored, so the caller's state applies; transform, culling
// and textures are handled either way.
void C3DObjectGL::DrawWithState(DWORD dwFirst, DWORD dwEnd)
{
    if (m_dwRenderFlags & OBJECT_RENDER_STATE_BLOCK)
        ApplyRenderState();
    ApplyTransform();
    ClearTextureUnits();
    for (DWORD i = dwFirst; i < dwEnd; ++i)
    {
        const SDrawPart* pPart = Record(i);
        if (!pPart)
            break;
        // Part i does not draw itself but the record its id names, so ids set the drawing order:
        // with ids 2, 0, 1 the records are drawn as 2, then 0, then 1. Cull mode, textures and
        // geometry come from that record.
        const DWORD j = (DWORD)pPart->m_iId;
        const SDrawPart* pTarget = Record(j);
        if (!pTarget)
            continue; // an id naming no record draws nothing
        ApplyCullMode(pTarget->m_iCullMode);
        ApplyPartTextures(j);
        DrawRecordGeometry(j);
    }
    if (m_dwRenderFlags & OBJECT_RENDER_STATE_BLOCK)
        RestoreDefaultState();
    PopTransform();
}

// Applies the transform and draws, leaving culling, textures and render state to the caller. Ids
// are followed as in DrawWithState; one that names no record is turned away inside
// DrawRecordGeometry.
void C3DObjectGL::DrawWithoutState(DWORD dwFirst, DWORD dwEnd)
{
    ApplyTransform();
    for (DWORD i = dwFirst; i < dwEnd; ++i)
    {
        const SDrawPart* pPart = Record(i);
        if (!pPart)
            break;
        DrawRecordGeometry((DWORD)pPart->m_iId);
    }
    PopTransform();
}

void C3DObjectGL::Draw()
{
    if (m_pIndex)
        DrawWithState(0, m_pIndex->m_dwPartCount);
}

// The check keeps dwPart below the part count, so dwPart + 1 cannot wrap. RESULT_OK means that the
// part exists; if its id names no record, nothing is drawn.
HRESULT C3DObjectGL::DrawPart(DWORD dwPart)
{
    if (!Record(dwPart))
        return RESULT_FAILED;
    DrawWithState(dwPart, dwPart + 1);
    return RESULT_OK;
}

void C3DObjectGL::DrawNoState()
{
    if (m_pIndex)
        DrawWithoutState(0, m_pIndex->m_dwPartCount);
}

HRESULT C3DObjectGL::DrawPartNoState(DWORD dwPart)
{
    if (!Record(dwPart))
        return RESULT_FAILED;
    DrawWithoutState(dwPart, dwPart + 1);
    return RESULT_OK;
}

// Sets up a part for DrawPartRange calls. On RESULT_OK a matrix has been pushed, even if the id
// names no record, and EndPartDraw has to follow. On RESULT_FAILED nothing was pushed, and calling
// EndPartDraw would pop someone else's matrix.
HRESULT C3DObjectGL::BeginPartDraw(DWORD dwPart)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    const SDrawPart* pPart = Record(dwPart);
    if (!pPart)
        return RESULT_FAILED;
    if (m_dwRenderFlags & OBJECT_RENDER_STATE_BLOCK)
        ApplyRenderState();
    ApplyTransform();
    const DWORD j = (DWORD)pPart->m_iId;
    const SDrawPart* pTarget = Record(j);
    if (pTarget)
    {
        ApplyCullMode(pTarget->m_iCullMode);
        SetVertexArray(pTarget->m_iBaseVertex);
        if (m_dwRenderFlags & OBJECT_RENDER_SINGLE_COLOR)
            gl.DisableClientState(GL_COLOR_ARRAY);
        else
            SetColorArray(pTarget->m_iBaseVertex);
        SetNormalArray(pTarget->m_iBaseVertex);
        SetTexCoordArray(pTarget->m_iBaseVertex);
    }
    // Clearing precedes ApplyPartTextures, as the other order would switch off the units the
    // textures have just set up.
    ClearTextureUnits();
    if (pTarget)
        ApplyPartTextures(j);
    return RESULT_OK;
}

// Needs a BeginPartDraw before it: no array pointers or matrices are set here. A part with a
// display list is drawn from that and ignores the pointers.
HRESULT C3DObjectGL::DrawPartRange(DWORD dwPart, DWORD, DWORD, int32_t, int32_t)
{
    SDrawPart* pRecord = Record(dwPart);
    if (!pRecord)
        return RESULT_FAILED;
    C3DObjectIndexGL* pIndex = IndexGL();
    if (pIndex->m_pDisplayLists && pIndex->m_pDisplayLists[dwPart] != 0)
    {
        glCallList(pIndex->m_pDisplayLists[dwPart]);
        return RESULT_OK;
    }
    // BeginPartDraw left the colour array disabled for this flag, so the current colour set here
    // applies to the whole part.
    if (m_dwRenderFlags & OBJECT_RENDER_SINGLE_COLOR)
        SetObjectColor();
    return pIndex->Submit(pRecord);
}

// Closes a BeginPartDraw that succeeded. The render flags should be the same as at the start,
// since the state block flag is read again to decide whether to restore.
void C3DObjectGL::EndPartDraw(DWORD)
{
    if (m_dwRenderFlags & OBJECT_RENDER_STATE_BLOCK)
        RestoreDefaultState();
    PopTransform();
}

// With bRebuild set, the parts are compiled into display lists from the vertices and indices as
// they are now. The index is unlocked last, after the compiling has read it.
HRESULT C3DObjectGL::Unlock(BYTE bRebuild)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    if (!m_pIndex)
        return RESULT_FAILED;
    C3DObjectPrivate::Unlock(bRebuild);
    // Lists record a colour per vertex, which would override a colour set for the whole object, so
    // objects created as single-colour get none and keep drawing from arrays.
    if (!(m_dwCreateFlags & OBJECT_CREATE_SINGLE_COLOR) && bRebuild && m_pVertices)
    {
        C3DObjectIndexGL* pIndex = IndexGL();
        // The old lists go before a new range is generated, or the table would lose their names
        // when it is filled again.
        pIndex->DeleteDisplayLists();
        ApplyRenderState();
        ApplyTransform();
        gl.MatrixMode(GL_MODELVIEW);
        // Lasts until PopTransform below, which brings back the matrix saved by ApplyTransform.
        glLoadIdentity();
        const DWORD dwParts = pIndex->m_dwPartCount;
        // One block of consecutive names, one per part; 0 means that GL gave none, and the parts
        // then stay without lists.
        const GLuint uBase = dwParts ? glGenLists((GLsizei)dwParts) : 0;
        if (uBase != 0 && glIsList(uBase) && pIndex->m_pDisplayLists)
        {
            glListBase(uBase);
            for (DWORD i = 0; i < dwParts; ++i)
            {
                const DWORD j = (DWORD)pIndex->GetPartRecord(i)->m_iId;
                if (j >= dwParts)
                    continue;
                // The name follows the record, not the part that points to it: with a base of 100,
                // record 3 gets list 103. DrawRecordGeometry looks it up by the same number. Two
                // parts with one id compile the same list twice, with equal content.
                pIndex->m_pDisplayLists[j] = uBase + j;
                // GL_COMPILE records the calls without drawing them, so unlocking puts nothing on
                // the screen.
                glNewList(uBase + j, GL_COMPILE);
                DrawPartImmediate(pIndex->GetPartRecord(j));
                glEndList();
            }
        }
        else if (uBase != 0)
            glDeleteLists(uBase, (GLsizei)dwParts);
        PopTransform();
    }
    return m_pIndex->Unlock(bRebuild);
}

namespace
{

// Vertex numbers of a part's index positions that name a vertex of the object.
template <class TEmit>
void ForEachPartVertex(C3DObjectIndex* pIndex, const SDrawPart* pPart, DWORD dwVertexCount, TEmit emit)
{
    if (pPart->m_iIndexCount <= 0 || pPart->m_iFirstIndex < 0)
        return;
    for (int32_t k = 0; k < pPart->m_iIndexCount; ++k)
    {
        const DWORD dwValue = pIndex->GetIndex((DWORD)(pPart->m_iFirstIndex + k));
        // 0xFFFFFFFF is taken as the end of the indices and stops the walk, unlike a vertex out of
        // range, which is passed over.
        if (dwValue == 0xFFFFFFFF)
            break;
        // Added in 64 bits, so a large index cannot wrap round into the valid range and a negative
        // sum is seen as negative: base -4 with index 2 gives -2 and is skipped.
        const int64_t iVertex = (int64_t)pPart->m_iBaseVertex + dwValue;
        if (iVertex < 0 || iVertex >= (int64_t)dwVertexCount)
            continue;
        emit((DWORD)iVertex);
    }
}

// Red is the lowest byte: 0xFF204080 gives red 0x80 = 0.502, green 0x40 = 0.251, blue 0x20 =
// 0.125, alpha 1.0, the same colour the array path reads from memory.
void ColorBytes(DWORD dwStored)
{
    // Stored bytes read R, G, B, A.
    glColor4f((float)(dwStored & 0xFF) / 255.0f, (float)((dwStored >> 8) & 0xFF) / 255.0f,
              (float)((dwStored >> 16) & 0xFF) / 255.0f, (float)((dwStored >> 24) & 0xFF) / 255.0f);
}

// Specular is stored as the caller passed it, with red in bits 16 to 23, so 0x00FF8000 gives red
// 1.0 and green 0.502. glMaterialfv is one of the few calls GL allows between glBegin and glEnd,
// which is where this runs.
void SpecularMaterial(DWORD dwArgb)
{
    const GLfloat specular[4] = {(float)((dwArgb >> 16) & 0xFF) / 255.0f, (float)((dwArgb >> 8) & 0xFF) / 255.0f,
                                 (float)(dwArgb & 0xFF) / 255.0f, (float)((dwArgb >> 24) & 0xFF) / 255.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
}

} // namespace

// Screen kind.

void C3DObjectGLScreen::SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV, float,
                                  float, float, DWORD)
{
    if (!HasVertex(dwIndex))
        return;
    SVertexScreenGL* p = V(dwIndex);
    p->x = fX;
    p->y = fY;
    p->z = fZ;
    // GL reads the four colour bytes in memory order as R, G, B, A, while an ARGB value on a
    // little-endian machine lies there as B, G, R, A. Hence the swap on the way in; the getters
    // swap again to return the caller's value.
    p->dwColor = SwapRedBlue(dwColor);
    p->u = fU;
    // GL counts t from the bottom of the texture, the caller's V runs from the top: 0.25 is stored
    // as 0.75. The getters take 1 - t to undo it, so a very small V may come back rounded.
    p->t = 1.0f - fV;
}

void C3DObjectGLScreen::SetVertexPosition(DWORD dwIndex, const vec3* pPosition)
{
    if (!HasVertex(dwIndex) || !pPosition)
        return;
    V(dwIndex)->x = pPosition->x;
    V(dwIndex)->y = pPosition->y;
    V(dwIndex)->z = pPosition->z;
}

void C3DObjectGLScreen::SetVertexUV(DWORD dwIndex, float fU, float fV)
{
    if (!HasVertex(dwIndex))
        return;
    V(dwIndex)->u = fU;
    V(dwIndex)->t = 1.0f - fV;
}

void C3DObjectGLScreen::SetVertexColor(DWORD dwIndex, DWORD dwColor)
{
    if (HasVertex(dwIndex))
        V(dwIndex)->dwColor = SwapRedBlue(dwColor);
}

// Any output pointer may be null. This kind has no normal or specular, so those read as zero. For
// a bad index the position, colour and UV are left untouched, so the caller should preset them.
void C3DObjectGLScreen::GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal,
                                  DWORD* pSpecular)
{
    if (pNormal)
        *pNormal = vec3{0.0f, 0.0f, 0.0f};
    if (pSpecular)
        *pSpecular = 0;
    if (!HasVertex(dwIndex))
        return;
    const SVertexScreenGL* p = V(dwIndex);
    if (pPosition)
        *pPosition = vec3{p->x, p->y, p->z};
    if (pColor)
        *pColor = SwapRedBlue(p->dwColor);
    if (pUV)
        *pUV = vec2{p->u, 1.0f - p->t};
}

// Unlike GetVertex, a bad index here writes zeros. pOut is written without a check and must not be
// null.
vec3* C3DObjectGLScreen::GetVertexPosition(vec3* pOut, DWORD dwIndex)
{
    *pOut = HasVertex(dwIndex) ? vec3{V(dwIndex)->x, V(dwIndex)->y, V(dwIndex)->z} : vec3{0.0f, 0.0f, 0.0f};
    return pOut;
}

vec2* C3DObjectGLScreen::GetVertexUV(vec2* pOut, DWORD dwIndex)
{
    *pOut = HasVertex(dwIndex) ? vec2{V(dwIndex)->u, 1.0f - V(dwIndex)->t} : vec2{0.0f, 0.0f};
    return pOut;
}

DWORD C3DObjectGLScreen::GetVertexColor(DWORD dwIndex)
{
    return HasVertex(dwIndex) ? SwapRedBlue(V(dwIndex)->dwColor) : 0;
}

void C3DObjectGLScreen::DrawPartImmediate(const SDrawPart* pPart)
{
    // Evaluated while the list is compiled, so the choice is fixed in the list: changing the
    // texture flag later takes effect there after a rebuild.
    const bool bTwoUnits =
        (m_dwRenderFlags & OBJECT_RENDER_TEXTURE1) && RendererDataGL(m_pSharedInfos)->m_bMultitexture;
    glBegin(C3DObjectIndexGL::PrimitiveMode(pPart->m_iPrimitiveType));
    ForEachPartVertex(m_pIndex, pPart, m_dwVertexCount,
                      [&](DWORD dwVertex)
                      {
                          const SVertexScreenGL* p = V(dwVertex);
                          ColorBytes(p->dwColor);
                          if (bTwoUnits)
                          {
                              glMultiTexCoord2fARB(GL_TEXTURE0_ARB, p->u, p->t);
                              glMultiTexCoord2fARB(GL_TEXTURE1_ARB, p->u, p->t);
                          }
                          else
                              glTexCoord2f(p->u, p->t);
                          glNormal3f(0.0f, 0.0f, 0.0f);
                          // Must be the last call for each vertex: glVertex3f emits it with the
                          // colour, texture coordinates and normal current at that moment.
                          glVertex3f(p->x, p->y, p->z);
                      });
    glEnd();
}

// Element 0 of the array is the part's base vertex. GL keeps the address and reads the memory when
// drawing, so the buffer must not be recreated or released between this call and the draw.
void C3DObjectGLScreen::SetVertexArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SVertexScreenGL), VertexAt(iBaseVertex));
}

void C3DObjectGLScreen::SetTexCoordArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SVertexScreenGL), VertexAt(iBaseVertex) + offsetof(SVertexScreenGL, u));
}

void C3DObjectGLScreen::SetColorArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.EnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SVertexScreenGL),
                   VertexAt(iBaseVertex) + offsetof(SVertexScreenGL, dwColor));
}

// Point-sprite kind.

void C3DObjectGLPointSprite::SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float, float, float,
                                       float, float, DWORD)
{
    if (!HasVertex(dwIndex))
        return;
    SVertexPointSpriteGL* p = V(dwIndex);
    p->x = fX;
    p->y = fY;
    p->z = fZ;
    p->dwColor = SwapRedBlue(dwColor);
}

void C3DObjectGLPointSprite::SetVertexPosition(DWORD dwIndex, const vec3* pPosition)
{
    if (!HasVertex(dwIndex) || !pPosition)
        return;
    V(dwIndex)->x = pPosition->x;
    V(dwIndex)->y = pPosition->y;
    V(dwIndex)->z = pPosition->z;
}

void C3DObjectGLPointSprite::SetVertexColor(DWORD dwIndex, DWORD dwColor)
{
    if (HasVertex(dwIndex))
        V(dwIndex)->dwColor = SwapRedBlue(dwColor);
}

// UV, normal and specular are zero for any index. Position and colour are written for a valid one
// and otherwise keep what the caller had there.
void C3DObjectGLPointSprite::GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal,
                                       DWORD* pSpecular)
{
    if (pUV)
        *pUV = vec2{0.0f, 0.0f};
    if (pNormal)
        *pNormal = vec3{0.0f, 0.0f, 0.0f};
    if (pSpecular)
        *pSpecular = 0;
    if (!HasVertex(dwIndex))
        return;
    if (pPosition)
        *pPosition = vec3{V(dwIndex)->x, V(dwIndex)->y, V(dwIndex)->z};
    if (pColor)
        *pColor = SwapRedBlue(V(dwIndex)->dwColor);
}

vec3* C3DObjectGLPointSprite::GetVertexPosition(vec3* pOut, DWORD dwIndex)
{
    *pOut = HasVertex(dwIndex) ? vec3{V(dwIndex)->x, V(dwIndex)->y, V(dwIndex)->z} : vec3{0.0f, 0.0f, 0.0f};
    return pOut;
}

DWORD C3DObjectGLPointSprite::GetVertexColor(DWORD dwIndex)
{
    return HasVertex(dwIndex) ? SwapRedBlue(V(dwIndex)->dwColor) : 0;
}

// Sends no texture coordinates or normals, in line with the two arrays this kind sets up for array
// drawing.
void C3DObjectGLPointSprite::DrawPartImmediate(const SDrawPart* pPart)
{
    glBegin(C3DObjectIndexGL::PrimitiveMode(pPart->m_iPrimitiveType));
    ForEachPartVertex(m_pIndex, pPart, m_dwVertexCount,
                      [&](DWORD dwVertex)
                      {
                          const SVertexPointSpriteGL* p = V(dwVertex);
                          ColorBytes(p->dwColor);
                          glVertex3f(p->x, p->y, p->z);
                      });
    glEnd();
}

void C3DObjectGLPointSprite::SetVertexArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SVertexPointSpriteGL), VertexAt(iBaseVertex));
}

void C3DObjectGLPointSprite::SetColorArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.EnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SVertexPointSpriteGL),
                   VertexAt(iBaseVertex) + offsetof(SVertexPointSpriteGL, dwColor));
}

// Lit kinds, shared part.

template <class TVertex> void C3DObjectGLLitBase<TVertex>::SetVertexPosition(DWORD dwIndex, const vec3* pPosition)
{
    if (!this->HasVertex(dwIndex) || !pPosition)
        return;
    V(dwIndex)->x = pPosition->x;
    V(dwIndex)->y = pPosition->y;
    V(dwIndex)->z = pPosition->z;
}

template <class TVertex> void C3DObjectGLLitBase<TVertex>::SetVertexNormal(DWORD dwIndex, const vec3* pNormal)
{
    if (!this->HasVertex(dwIndex) || !pNormal)
        return;
    V(dwIndex)->nx = pNormal->x;
    V(dwIndex)->ny = pNormal->y;
    V(dwIndex)->nz = pNormal->z;
}

template <class TVertex> void C3DObjectGLLitBase<TVertex>::SetVertexColor(DWORD dwIndex, DWORD dwColor)
{
    if (this->HasVertex(dwIndex))
        V(dwIndex)->dwColor = SwapRedBlue(dwColor);
}

// Stored without the red and blue swap, unlike the colour: no array pointer reads it, and
// SpecularMaterial picks the channels out of the unswapped value.
template <class TVertex> void C3DObjectGLLitBase<TVertex>::SetVertexSpecular(DWORD dwIndex, DWORD dwSpecular)
{
    if (this->HasVertex(dwIndex))
        V(dwIndex)->dwSpecular = dwSpecular;
}

template <class TVertex>
void C3DObjectGLLitBase<TVertex>::GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal,
                                            DWORD* pSpecular)
{
    // The shared part does not know the texture fields of the vertex type, so UV starts at zero
    // and the derived kinds fill it in after calling this.
    if (pUV)
        *pUV = vec2{0.0f, 0.0f};
    if (!this->HasVertex(dwIndex))
    {
        if (pNormal)
            *pNormal = vec3{0.0f, 0.0f, 0.0f};
        if (pSpecular)
            *pSpecular = 0;
        return;
    }
    const TVertex* p = V(dwIndex);
    if (pPosition)
        *pPosition = vec3{p->x, p->y, p->z};
    if (pColor)
        *pColor = SwapRedBlue(p->dwColor);
    if (pNormal)
        *pNormal = vec3{p->nx, p->ny, p->nz};
    if (pSpecular)
        *pSpecular = p->dwSpecular;
}

template <class TVertex> vec3* C3DObjectGLLitBase<TVertex>::GetVertexPosition(vec3* pOut, DWORD dwIndex)
{
    *pOut = this->HasVertex(dwIndex) ? vec3{V(dwIndex)->x, V(dwIndex)->y, V(dwIndex)->z} : vec3{0.0f, 0.0f, 0.0f};
    return pOut;
}

template <class TVertex> vec3* C3DObjectGLLitBase<TVertex>::GetVertexNormal(vec3* pOut, DWORD dwIndex)
{
    *pOut = this->HasVertex(dwIndex) ? vec3{V(dwIndex)->nx, V(dwIndex)->ny, V(dwIndex)->nz} : vec3{0.0f, 0.0f, 0.0f};
    return pOut;
}

template <class TVertex> DWORD C3DObjectGLLitBase<TVertex>::GetVertexColor(DWORD dwIndex)
{
    return this->HasVertex(dwIndex) ? SwapRedBlue(V(dwIndex)->dwColor) : 0;
}

template <class TVertex> DWORD C3DObjectGLLitBase<TVertex>::GetVertexSpecular(DWORD dwIndex)
{
    return this->HasVertex(dwIndex) ? V(dwIndex)->dwSpecular : 0;
}

template <class TVertex> void C3DObjectGLLitBase<TVertex>::SetVertexArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(this->m_pSharedInfos);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(TVertex), this->VertexAt(iBaseVertex));
}

template <class TVertex> void C3DObjectGLLitBase<TVertex>::SetNormalArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(this->m_pSharedInfos);
    gl.EnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, sizeof(TVertex), this->VertexAt(iBaseVertex) + offsetof(TVertex, nx));
}

template <class TVertex> void C3DObjectGLLitBase<TVertex>::SetColorArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(this->m_pSharedInfos);
    gl.EnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TVertex), this->VertexAt(iBaseVertex) + offsetof(TVertex, dwColor));
}

// Sets what the lit kinds have in common for the next vertex, so it has to run before that
// vertex's glVertex3f. Client arrays have no specular material pointer, so the per-vertex specular
// reaches GL through here.
template <class TVertex> void C3DObjectGLLitBase<TVertex>::EmitLitAttributes(const TVertex* p)
{
    ColorBytes(p->dwColor);
    SpecularMaterial(p->dwSpecular);
    glNormal3f(p->nx, p->ny, p->nz);
}

// The template's members are defined in a .cpp, so other sources can link just the instances named
// here. Another lit vertex type needs its own line, and position, normal, dwColor and dwSpecular
// fields under the same names.
template class C3DObjectGLLitBase<SVertexLitGL>;
template class C3DObjectGLLitBase<SVertexLitMultiTexGL>;

// Lit kind, one texture set.

void C3DObjectGLLit::SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV,
                               float fNX, float fNY, float fNZ, DWORD dwSpecular)
{
    if (!HasVertex(dwIndex))
        return;
    // The initialiser goes by position, so its values must stay in the order in which the struct
    // declares its members; swapping two floats there would still compile.
    SVertexLitGL* p = V(dwIndex);
    *p = SVertexLitGL{fX, fY, fZ, fNX, fNY, fNZ, SwapRedBlue(dwColor), dwSpecular, fU, 1.0f - fV};
}

void C3DObjectGLLit::SetVertexUV(DWORD dwIndex, float fU, float fV)
{
    if (!HasVertex(dwIndex))
        return;
    V(dwIndex)->u = fU;
    V(dwIndex)->t = 1.0f - fV;
}

vec2* C3DObjectGLLit::GetVertexUV(vec2* pOut, DWORD dwIndex)
{
    *pOut = HasVertex(dwIndex) ? vec2{V(dwIndex)->u, 1.0f - V(dwIndex)->t} : vec2{0.0f, 0.0f};
    return pOut;
}

void C3DObjectGLLit::GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal,
                               DWORD* pSpecular)
{
    // Runs first because it zeroes the UV; the real value is written over it afterwards, and a bad
    // index keeps the zeros.
    C3DObjectGLLitBase::GetVertex(dwIndex, pPosition, pColor, pUV, pNormal, pSpecular);
    if (pUV && HasVertex(dwIndex))
        *pUV = vec2{V(dwIndex)->u, 1.0f - V(dwIndex)->t};
}

void C3DObjectGLLit::DrawPartImmediate(const SDrawPart* pPart)
{
    const bool bTwoUnits =
        (m_dwRenderFlags & OBJECT_RENDER_TEXTURE1) && RendererDataGL(m_pSharedInfos)->m_bMultitexture;
    glBegin(C3DObjectIndexGL::PrimitiveMode(pPart->m_iPrimitiveType));
    ForEachPartVertex(m_pIndex, pPart, m_dwVertexCount,
                      [&](DWORD dwVertex)
                      {
                          const SVertexLitGL* p = V(dwVertex);
                          if (bTwoUnits)
                          {
                              glMultiTexCoord2fARB(GL_TEXTURE0_ARB, p->u, p->t);
                              glMultiTexCoord2fARB(GL_TEXTURE1_ARB, p->u, p->t);
                          }
                          else
                              glTexCoord2f(p->u, p->t);
                          EmitLitAttributes(p);
                          glVertex3f(p->x, p->y, p->z);
                      });
    glEnd();
}

void C3DObjectGLLit::SetTexCoordArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SVertexLitGL), VertexAt(iBaseVertex) + offsetof(SVertexLitGL, u));
}

// Lit kind, two texture sets.

void C3DObjectGLLitMultiTex::SetVertex(DWORD dwIndex, float fX, float fY, float fZ, DWORD dwColor, float fU, float fV,
                                       float fNX, float fNY, float fNZ, DWORD dwSpecular)
{
    if (!HasVertex(dwIndex))
        return;
    // Both texture sets start out with the same coordinates; SetVertexUV and SetVertexUV1 then
    // change one set each. Calling SetVertex again overwrites both.
    SVertexLitMultiTexGL* p = V(dwIndex);
    *p =
        SVertexLitMultiTexGL{fX, fY, fZ, fNX, fNY, fNZ, SwapRedBlue(dwColor), dwSpecular, fU, 1.0f - fV, fU, 1.0f - fV};
}

void C3DObjectGLLitMultiTex::SetVertexUV(DWORD dwIndex, float fU, float fV)
{
    if (!HasVertex(dwIndex))
        return;
    V(dwIndex)->u0 = fU;
    V(dwIndex)->t0 = 1.0f - fV;
}

// Changes the second set, which DrawPartImmediate sends to unit 1 when two units are in use; with
// one unit it has no visible effect.
void C3DObjectGLLitMultiTex::SetVertexUV1(DWORD dwIndex, float fU, float fV)
{
    if (!HasVertex(dwIndex))
        return;
    V(dwIndex)->u1 = fU;
    V(dwIndex)->t1 = 1.0f - fV;
}

vec2* C3DObjectGLLitMultiTex::GetVertexUV(vec2* pOut, DWORD dwIndex)
{
    *pOut = HasVertex(dwIndex) ? vec2{V(dwIndex)->u0, 1.0f - V(dwIndex)->t0} : vec2{0.0f, 0.0f};
    return pOut;
}

vec2* C3DObjectGLLitMultiTex::GetVertexUV1(vec2* pOut, DWORD dwIndex)
{
    *pOut = HasVertex(dwIndex) ? vec2{V(dwIndex)->u1, 1.0f - V(dwIndex)->t1} : vec2{0.0f, 0.0f};
    return pOut;
}

void C3DObjectGLLitMultiTex::GetVertex(DWORD dwIndex, vec3* pPosition, DWORD* pColor, vec2* pUV, vec3* pNormal,
                                       DWORD* pSpecular)
{
    C3DObjectGLLitBase::GetVertex(dwIndex, pPosition, pColor, pUV, pNormal, pSpecular);
    // Reports the first set; the second is read through GetVertexUV1.
    if (pUV && HasVertex(dwIndex))
        *pUV = vec2{V(dwIndex)->u0, 1.0f - V(dwIndex)->t0};
}

void C3DObjectGLLitMultiTex::DrawPartImmediate(const SDrawPart* pPart)
{
    const bool bTwoUnits =
        (m_dwRenderFlags & OBJECT_RENDER_TEXTURE1) && RendererDataGL(m_pSharedInfos)->m_bMultitexture;
    glBegin(C3DObjectIndexGL::PrimitiveMode(pPart->m_iPrimitiveType));
    ForEachPartVertex(m_pIndex, pPart, m_dwVertexCount,
                      [&](DWORD dwVertex)
                      {
                          const SVertexLitMultiTexGL* p = V(dwVertex);
                          if (bTwoUnits)
                          {
                              glMultiTexCoord2fARB(GL_TEXTURE0_ARB, p->u0, p->t0);
                              glMultiTexCoord2fARB(GL_TEXTURE1_ARB, p->u1, p->t1);
                          }
                          else
                              glTexCoord2f(p->u0, p->t0);
                          EmitLitAttributes(p);
                          glVertex3f(p->x, p->y, p->z);
                      });
    glEnd();
}

void C3DObjectGLLitMultiTex::SetTexCoordArray(int32_t iBaseVertex)
{
    CGLStateFilter& gl = GLStateOf(m_pSharedInfos);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SVertexLitMultiTexGL),
                      VertexAt(iBaseVertex) + offsetof(SVertexLitMultiTexGL, u0));
}
