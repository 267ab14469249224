// CQuarnelFont: building, measuring, aligning, wrapping and drawing text on the font's one mesh.
#include "engine/services/QuarnelFont.h"

#include <cmath>
#include <cstring>

#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"

namespace
{
// An all-zero rectangle marks a code without a glyph. Create fills the table with these, so every
// code is absent until a source sets it.
bool IsAbsent(const SGlyphRect& g)
{
    return g.fLeft == 0.0f && g.fTop == 0.0f && g.fRight == 0.0f && g.fBottom == 0.0f;
}

bool InList(const WCHAR* pszList, WCHAR c)
{
    for (const WCHAR* p = pszList; p && *p; ++p)
        if (*p == c)
            return true;
    return false;
}

float SignOf(float f)
{
    return f < 0.0f ? -1.0f : (f > 0.0f ? 1.0f : 0.0f);
}
} // namespace

CQuarnelFont::CQuarnelFont(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos) {}

// Frees the two tables only. The mesh and the atlas go back to the renderer in Release, which also
// nulls the tables, so the deletes here do nothing after it.
CQuarnelFont::~CQuarnelFont()
{
    delete[] m_pGlyphs;
    delete[] m_pInfo;
}

float CQuarnelFont::AdvanceOf(const SGlyphRect& g, const SFontInfo& info)
{
    if (IsAbsent(g))
        return 0.0f;
    // A font whose info record was never filled (a bitmap grid) draws each glyph one character width wide.
    if (info.byReferenceSize == 0 || info.fTextureWidth == 0.0f)
        return 1.0f;
    // Texels wide over the size the glyphs were drawn at, which gives the width in character
    // widths: a rectangle 0.0625 wide on a 512 texel texture is 32 texels, and at reference size
    // 64 that is 0.5.
    return (g.fRight - g.fLeft) * info.fTextureWidth / static_cast<float>(info.byReferenceSize);
}

float CQuarnelFont::GlyphAdvance(DWORD dwCode) const
{
    if (dwCode > 255 || !m_pGlyphs || !m_pInfo)
        return 0.0f;
    return AdvanceOf(m_pGlyphs[dwCode], *m_pInfo);
}

bool CQuarnelFont::MakeMesh(DWORD dwFlags, DWORD dwCreateFlags, DWORD dwRenderFlags, bool bFromFlags)
{
    C3DEngine* pEngine = m_pSharedInfos && m_pSharedInfos->m_pWorld ? m_pSharedInfos->m_pWorld->m_p3DEngine : nullptr;
    if (bFromFlags)
    {
        if (dwFlags & FONT_CREATE_SCREEN)
            dwCreateFlags = 0x28010;
        else if (dwFlags & FONT_CREATE_LIT)
            dwCreateFlags = 0x28002;
        else
            dwCreateFlags = 0;
        dwRenderFlags = FONT_RENDER_FLAGS;
        if (dwFlags & FONT_CREATE_CULL_NONE)
            m_iCullMode = 0;
        else if (dwFlags & FONT_CREATE_CULL_CW)
            m_iCullMode = 2;
        else if (dwFlags & FONT_CREATE_CULL_CCW)
            m_iCullMode = 1;
    }
    // Flags that name neither kind keep the present mesh, so this succeeds only when there is one.
    if (dwCreateFlags == 0)
        return m_pMesh != nullptr;
    if (!pEngine)
        return false;
    C3DObject* pMesh = pEngine->CreateObject(dwCreateFlags, dwRenderFlags);
    if (!pMesh)
        return false;
    if (m_pMesh)
        pEngine->DestroyObject(m_pMesh);
    m_pMesh = pMesh;
    return true;
}

HRESULT CQuarnelFont::Create(DWORD dwFlags, DWORD dwMaxChars)
{
    // A batch of 6 vertices per character must stay addressable.
    if (dwMaxChars == 0 || dwMaxChars > 0x100000)
        return RESULT_FAILED;
    m_dwMaxChars = dwMaxChars;
    if (!MakeMesh(dwFlags, 0, 0, true))
        return RESULT_FAILED;
    if (m_pMesh->Create(1, 6 * dwMaxChars, 6 * dwMaxChars) < 0 || m_pMesh->Lock() < 0)
        return RESULT_FAILED;
    m_pMesh->FillIndices();
    m_pMesh->Unlock(0);
    delete[] m_pGlyphs;
    delete[] m_pInfo;
    // Zeroed tables mean that every glyph is absent and the reference size is 0. ReadGrid does not
    // write the info record, so AdvanceOf then gives the glyphs of a bitmap grid one character
    // width each.
    m_pGlyphs = new SGlyphRect[256]();
    m_pInfo = new SFontInfo[1]();
    return RESULT_OK;
}

HRESULT CQuarnelFont::CopyFrom(CQuarnelFont* pOther, DWORD dwMaxChars)
{
    if (!pOther || !pOther->m_pMesh || !pOther->m_pGlyphs || !pOther->m_pInfo || dwMaxChars == 0 ||
        dwMaxChars > 0x100000)
        return RESULT_FAILED;
    m_dwMaxChars = dwMaxChars;
    m_iCullMode = pOther->m_iCullMode;
    if (!MakeMesh(0, pOther->m_pMesh->m_dwCreateFlags, pOther->m_pMesh->m_dwRenderFlags, false))
        return RESULT_FAILED;
    if (m_pMesh->Create(1, 6 * dwMaxChars, 6 * dwMaxChars) < 0 || m_pMesh->Lock() < 0)
        return RESULT_FAILED;
    m_pMesh->FillIndices();
    m_pMesh->Unlock(0);
    delete[] m_pGlyphs;
    delete[] m_pInfo;
    m_pGlyphs = new SGlyphRect[256];
    m_pInfo = new SFontInfo[1];
    std::memcpy(m_pGlyphs, pOther->m_pGlyphs, 256 * sizeof(SGlyphRect));
    *m_pInfo = *pOther->m_pInfo;
    C3DEngine* pEngine = m_pMesh->m_p3DEngine;
    for (DWORD p = 0; p < pOther->m_pMesh->m_dwPartCount && p < m_pMesh->m_dwPartCount; ++p)
    {
        C3DTexture* pTexture = pOther->GetPageTexture(p);
        if (!pTexture)
            continue;
        // The reference is added before the texture goes to this mesh, since the other font's mesh
        // goes on using it. m_pAtlas is not set here, so Release does not take the texture for an
        // atlas this font made.
        if (!pEngine->AddRefTexture(pTexture))
            return RESULT_FAILED;
        m_pMesh->SetPartTexture(pTexture, p, 0);
    }
    return RESULT_OK;
}

HRESULT CQuarnelFont::Release()
{
    m_pszText = nullptr;
    m_pszCurrent = nullptr;
    if (m_pMesh)
    {
        C3DEngine* pEngine = m_pMesh->m_p3DEngine;
        if (pEngine)
        {
            // The mesh goes first because it shows the atlas without holding a reference. The
            // engine is reached through the mesh, so it has to be fetched before the mesh is
            // destroyed.
            pEngine->DestroyObject(m_pMesh);
            if (m_pAtlas)
                pEngine->DestroyTexture(m_pAtlas);
        }
        m_pMesh = nullptr;
    }
    m_pAtlas = nullptr;
    delete[] m_pGlyphs;
    delete[] m_pInfo;
    m_pGlyphs = nullptr;
    m_pInfo = nullptr;
    return RESULT_OK;
}

void CQuarnelFont::SetGlyph(DWORD dwCode, const SGlyphRect* pGlyph)
{
    // A code past the table, or a font without tables, is ignored without an error. The loaders
    // rely on this when they pass codes 32 to 287.
    if (dwCode < 256 && m_pGlyphs && pGlyph)
        m_pGlyphs[dwCode] = *pGlyph;
}

C3DTexture* CQuarnelFont::GetPageTexture(DWORD dwPage)
{
    return m_pMesh ? m_pMesh->GetPartTexture(dwPage, 0) : nullptr;
}

vec3* CQuarnelFont::MeasureText(vec3* pOut, const WCHAR* pszText, float fWidth, float fHeight)
{
    const float fW = std::fabs(fWidth);
    float fLine = 0.0f, fWidest = 0.0f;
    DWORD nLines = 1;
    for (const WCHAR* p = pszText; p && *p; ++p)
    {
        if (*p == u'\n')
        {
            ++nLines;
            fLine = 0.0f;
            continue;
        }
        if (*p == u'\r')
            continue;
        fLine += GlyphAdvance(*p) * fW;
        if (fLine > fWidest)
            fWidest = fLine;
    }
    *pOut = vec3{fWidest * SignOf(fWidth), static_cast<float>(nLines) * std::fabs(fHeight), 0.0f};
    return pOut;
}

vec3* CQuarnelFont::AlignText(vec3* pOut, const vec3* pPosition, DWORD dwFlags, const vec3* pSize)
{
    vec3 v = *pPosition;
    if (dwFlags & FONT_ALIGN_MASK)
    {
        if (m_pMesh && (m_pMesh->m_dwCreateFlags & 0x2))
        {
            if (dwFlags & FONT_CENTER_X)
                v.x -= pSize->x / 2;
            if (dwFlags & FONT_CENTER_Y)
                v.y -= pSize->y / 2;
        }
        else
        {
            float W = m_pSharedInfos ? m_pSharedInfos->m_wVirtualWidth : 0.0f;
            float V = m_pSharedInfos ? m_pSharedInfos->m_wVirtualHeight : 0.0f;
            if (dwFlags & FONT_PORTRAIT)
                std::swap(W, V);
            // Centring on the position wins over the screen flags. With a virtual width of 800 and
            // a text 200 wide, FONT_SCREEN_CENTER_X adds 300 and FONT_SCREEN_RIGHT adds 600, as
            // MeasureText leaves z at 0.
            if (dwFlags & FONT_CENTER_X)
                v.x -= pSize->x / 2;
            else if (dwFlags & FONT_SCREEN_CENTER_X)
                v.x += (W - pSize->x) / 2;
            else if (dwFlags & FONT_SCREEN_RIGHT)
                v.x += W - (pSize->x - pSize->z);
            if (dwFlags & FONT_CENTER_Y)
                v.y -= pSize->y / 2;
            else if (dwFlags & FONT_SCREEN_CENTER_Y)
                v.y += (V - pSize->y) / 2;
        }
    }
    *pOut = v;
    return pOut;
}

bool CQuarnelFont::HitTest(const WCHAR*, const vec3* pSize, DWORD dwFlags, vec3* pPosition, const float* pPointer,
                           float fScreenHeight)
{
    if (!pPointer)
        return false;
    const float m = (dwFlags & FONT_HOVER_MARGIN) ? 0.75f * pSize->y : 0.0f;
    bool bHit;
    if (dwFlags & FONT_PORTRAIT)
    {
        // Undoes the turn in BuildQuads, which puts text point (x, y) at (y, H - x). With H 600,
        // text at (100, 20) is drawn at (20, 500), and a pointer there gives px 20 and py 100.
        const float px = pPointer[0], py = fScreenHeight - pPointer[1];
        bHit = pPosition->y - m < px && px < pPosition->y + pSize->y + m && pPosition->x < py &&
               py < pPosition->x + pSize->x;
    }
    else
        bHit = pPosition->x < pPointer[0] && pPointer[0] < pPosition->x + pSize->x && pPosition->y - m < pPointer[1] &&
               pPointer[1] < pPosition->y + pSize->y + m;
    // On a miss z stays as it was. The edges are excluded, so an empty text, whose width is 0, is
    // not hit.
    if (bHit)
        pPosition->z = 1.0f;
    return bHit;
}

vec3* CQuarnelFont::DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD dwFlags, DWORD dwColor,
                             float fWidth, float fHeight, const float* pPointer, const void* pExtra, DWORD dwStride)
{
    float fHover = 0.0f;
    vec3 pos = *pPosition;
    const float fScreenHeight = m_pSharedInfos ? m_pSharedInfos->m_wVirtualHeight : 0.0f;
    if (!pszText)
        pszText = u"";
    if (dwFlags & FONT_ALIGN_MASK)
    {
        vec3 size;
        MeasureText(&size, pszText, fWidth, fHeight);
        vec3 aligned;
        AlignText(&aligned, &pos, dwFlags, &size);
        pos = aligned;
        vec3 test = pos;
        if (pPointer && HitTest(pszText, &size, dwFlags, &test, pPointer, fScreenHeight))
        {
            fHover = 1.0f;
            if (dwFlags & FONT_HOVER_BRIGHTEN)
                for (int shift = 0; shift < 24; shift += 8)
                    if (dwColor & (0xFFu << shift))
                        dwColor |= 0xFFu << shift;
        }
        // The half turn starts at the opposite corner and steps backwards. Negating both sizes
        // turns the glyphs by 180 degrees without mirroring them, so the winding still fits the
        // cull mode. It comes after the hit test, which needs the unturned position and size.
        if (dwFlags & FONT_HALF_TURN)
        {
            pos.x += size.x;
            pos.y += size.y;
            fWidth = -fWidth;
            fHeight = -fHeight;
        }
    }
    else if (pPointer)
    {
        vec3 size;
        MeasureText(&size, pszText, fWidth, fHeight);
        vec3 test = pos;
        if (HitTest(pszText, &size, 0, &test, pPointer, fScreenHeight))
            fHover = 1.0f;
    }
    // The text starts half a unit past a whole x, so 10.7 becomes 10.5; y is not snapped. The
    // start is kept apart because a line feed in a later batch must return to it and not to where
    // that batch began.
    pos.x = std::floor(pos.x) + 0.5f;
    const float fLineStart = pos.x;
    if (!m_pMesh)
    {
        *pOut = vec3{pos.x, pos.y, fHover};
        return pOut;
    }
    m_pMesh->NotifyChanged();
    m_pMesh->SetColor(dwColor);
    // The cursor starts at the text, so every text given is drawn (in batches of m_dwMaxChars).
    m_pszCurrent = pszText;
    while (m_pszCurrent)
    {
        m_pszText = pszText;
        vec3 next;
        // The vertices are white, so the text colour comes from the mesh colour set above, and
        // RenderQuads can draw a shadow from the same vertices. The pointer is null because
        // hovering has already been handled.
        BuildQuads(&next, m_pszCurrent, fLineStart, &pos, dwFlags, 0xFFFFFFFFu, fWidth, fHeight, nullptr, pExtra,
                   dwStride);
        pos = next;
        RenderQuads(dwFlags, pExtra, dwStride);
    }
    *pOut = vec3{pos.x, pos.y, fHover};
    return pOut;
}

vec3* CQuarnelFont::BuildQuads(vec3* pOut, const WCHAR* pszText, float fLineStartX, const vec3* pPosition,
                               DWORD dwFlags, DWORD dwVertexColor, float fWidth, float fHeight, const float* pPointer,
                               const void* pTable, DWORD dwStride)
{
    size_t n = 0;
    while (pszText && pszText[n])
        ++n;
    bool bCut = false;
    if (n > m_dwMaxChars)
    {
        n = m_dwMaxChars;
        bCut = true;
    }
    if (!m_pMesh)
    {
        m_pszCurrent = nullptr;
        *pOut = *pPosition;
        return pOut;
    }
    if (dwVertexColor >> 24)
        m_pMesh->m_dwRenderFlags |= OBJECT_RENDER_ALPHA;
    else
        m_pMesh->m_dwRenderFlags &= ~static_cast<DWORD>(OBJECT_RENDER_ALPHA);
    if (pPointer && (dwFlags & FONT_HOVER_BRIGHTEN))
    {
        vec3 size, test = *pPosition;
        MeasureText(&size, pszText, fWidth, fHeight);
        if (HitTest(pszText, &size, dwFlags, &test, pPointer, m_pSharedInfos ? m_pSharedInfos->m_wVirtualHeight : 0))
            for (int shift = 0; shift < 24; shift += 8)
                if (dwVertexColor & (0xFFu << shift))
                    dwVertexColor |= 0xFFu << shift;
    }
    m_pMesh->Lock();
    DWORD k = 0;
    float x = pPosition->x, y = pPosition->y;
    const float H = m_pSharedInfos ? m_pSharedInfos->m_wVirtualHeight : 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const DWORD c = pszText[i];
        if (c == u'\n')
        {
            x = fLineStartX;
            y += fHeight;
            continue;
        }
        // Skipped units take no vertices and no width, which agrees with MeasureText. m_pInfo
        // needs no check of its own below, since it is allocated and freed along with m_pGlyphs.
        if (c == u'\r' || c > 255 || !m_pGlyphs || IsAbsent(m_pGlyphs[c]))
            continue;
        const SGlyphRect& g = m_pGlyphs[c];
        const float d = AdvanceOf(g, *m_pInfo) * fWidth;
        float dx = 0.0f, dy = 0.0f;
        if ((dwFlags & FONT_WIDEN) && pTable)
        {
            // The table holds one entry of dwStride bytes per code, starting with two floats: with
            // stride 8, code 65 is at byte 520. The quad grows by these amounts on each side, but
            // the advance d does not change.
            const float* pd = reinterpret_cast<const float*>(static_cast<const BYTE*>(pTable) + dwStride * c);
            dx = pd[0];
            dy = pd[1];
        }
        // The corners run top left, top right, bottom left, then bottom left, top right, bottom
        // right, so the two triangles share a diagonal and wind the same way. The texture arrays
        // must keep this order.
        const float ax[6] = {x - dx, x + d + dx, x - dx, x - dx, x + d + dx, x + d + dx};
        const float ay[6] = {y - dy, y - dy, y + fHeight + dy, y + fHeight + dy, y - dy, y + fHeight + dy};
        const float au[6] = {g.fLeft, g.fRight, g.fLeft, g.fLeft, g.fRight, g.fRight};
        const float av[6] = {g.fTop, g.fTop, g.fBottom, g.fBottom, g.fTop, g.fBottom};
        for (int v = 0; v < 6; ++v)
        {
            float X = ax[v], Y = ay[v];
            if (dwFlags & FONT_PORTRAIT)
            {
                const float t = X;
                X = Y;
                Y = H - t;
            }
            m_pMesh->SetVertex(6 * k + v, X, Y, 0.0f, dwVertexColor, au[v], av[v], 0, 0, 0, 0);
        }
        x += d;
        ++k;
    }
    // Three quads give 18 vertices and 6 triangles. Limiting the part to this batch keeps vertices
    // left over from a longer text from being drawn.
    m_pMesh->SetPart(0, 0, static_cast<int32_t>(6 * k), 0, static_cast<int32_t>(6 * k), static_cast<int32_t>(2 * k), 1,
                     m_iCullMode, -1);
    m_pMesh->Unlock(1);
    // Where DrawText goes on: with m_dwMaxChars at 1024, a text of 2500 units goes out as 1024,
    // 1024 and 452. A cut batch returns the pen on its current line so that the next one joins on;
    // a finished text returns it one line further.
    m_pszCurrent = (pszText && pszText[n]) ? pszText + n : nullptr;
    *pOut = bCut ? vec3{x, y, 0.0f} : vec3{x, y + fHeight, 0.0f};
    return pOut;
}

void CQuarnelFont::SetDrawMatrix(DWORD dwFlags, const void* pExtra, float fShadowX, float fShadowY)
{
    C3DMath* pMath = m_pSharedInfos ? m_pSharedInfos->m_pMath : nullptr;
    float* m = m_pMesh->GetMatrix();
    if (!pMath || !m)
        return;
    pMath->MatrixIdentity(m);
    // Both modes read pExtra, as one angle or as 16 floats, and FONT_ROTATE wins. FONT_WIDEN reads
    // the same pointer as its table, so pExtra has to suit each flag given.
    if ((dwFlags & FONT_ROTATE) && pExtra)
        pMath->MatrixRotateLocalZ(m, *static_cast<const float*>(pExtra));
    else if ((dwFlags & FONT_MATRIX) && pExtra)
        std::memcpy(m, pExtra, 16 * sizeof(float));
    if (fShadowX != 0.0f || fShadowY != 0.0f)
        pMath->MatrixTranslate(m, fShadowX, fShadowY, 0.0f);
}

HRESULT CQuarnelFont::RenderQuads(DWORD dwFlags, const void* pExtra, DWORD)
{
    // A charset font before its charset has a mesh without parts: nothing to draw.
    if (!m_pMesh || !m_pMesh->m_pIndex)
    {
        m_pszText = nullptr;
        return RESULT_FAILED;
    }
    m_pMesh->ResetMatrixPointer();
    if (dwFlags & FONT_SHADOW)
    {
        // The shadow is drawn first so that the text covers it. In portrait, an offset of 2 along
        // and 2 down the text becomes (2, -2) on the screen by the turn in BuildQuads.
        SetDrawMatrix(dwFlags, pExtra, 2.0f, (dwFlags & FONT_PORTRAIT) ? -2.0f : 2.0f);
        const DWORD dwColor = m_pMesh->m_dwColor;
        m_pMesh->SetColor(dwColor & 0xFF000000u);
        m_pMesh->Draw();
        m_pMesh->SetColor(dwColor);
    }
    SetDrawMatrix(dwFlags, pExtra, 0.0f, 0.0f);
    m_pMesh->Draw();
    m_pszText = nullptr;
    return RESULT_OK;
}

DWORD CQuarnelFont::WrapText(float fWidth, float, const WCHAR* pszText, WCHAR* pszOut, DWORD nOutCapacity,
                             WORD wMaxWidth, WCHAR wBreak, const WCHAR* pszNoBreakBefore, const WCHAR* pszNoBreakAfter)
{
    if (!pszOut || nOutCapacity == 0)
        return 0;
    DWORD o = 0;
    float s = 0.0f;
    bool bBreak = false;
    size_t iBreakIn = 0;
    DWORD dwBreakOut = 0;
    const float fMax = static_cast<float>(wMaxWidth);
    for (size_t i = 0; pszText && pszText[i];)
    {
        const WCHAR c = pszText[i];
        // One unit is kept for the terminator, so a text that is too long is cut and not refused.
        if (o + 1 >= nOutCapacity)
            break;
        if (c == u'\n')
        {
            pszOut[o++] = c;
            s = 0.0f;
            bBreak = false;
            ++i;
            continue;
        }
        if (c == wBreak)
        {
            if (pszText[i + 1] == 0)
                break;
            // pszNoBreakAfter is matched with the unit that follows the break character and
            // pszNoBreakBefore with the one ahead of it; a match makes the break character
            // ordinary text.
            if (!InList(pszNoBreakAfter, pszText[i + 1]) && !(i > 0 && InList(pszNoBreakBefore, pszText[i - 1])))
            {
                bBreak = true;
                iBreakIn = i;
                dwBreakOut = o;
            }
        }
        const float fLineBefore = s;
        s += fWidth * GlyphAdvance(c);
        if (fMax < s)
        {
            if (bBreak)
            {
                // Goes back to the last break, puts the line feed in its place and reads the units
                // after it again. With advances of 10 and a limit of 35, "AA BB" overflows at the
                // first B (40), resumes at index 3 and ends as the lines "AA" and "BB".
                o = dwBreakOut;
                i = iBreakIn + 1;
                pszOut[o++] = u'\n';
                s = 0.0f;
                bBreak = false;
                continue;
            }
            if (fLineBefore != 0.0f)
            {
                // No break point: the unit starts the next line.
                pszOut[o++] = u'\n';
                // The input index is not advanced, so the same unit is measured again on the empty
                // line.
                s = 0.0f;
                continue;
            }
            // Wider than the whole line: it stands alone on its line.
        }
        pszOut[o++] = c;
        ++i;
    }
    pszOut[o] = 0;
    return o;
}
