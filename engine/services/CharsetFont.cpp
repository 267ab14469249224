// CCharsetFont: ".charset" reading, per-page quads and widths, page textures and remapping.
#include "engine/services/CharsetFont.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/FileStream.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/Fields.h"
#include "engine/core/PackerStream.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/services/CharsetWriter.h"

namespace
{
// Largest mesh a charset may ask for (vertices).
constexpr DWORD MAX_CHARSET_VERTICES = 0x1000000;

// Four zeros mark a code without a glyph. BuildQuads skips such a code without moving the pen.
bool IsAbsent(const SGlyphRect& g)
{
    return g.fLeft == 0.0f && g.fTop == 0.0f && g.fRight == 0.0f && g.fBottom == 0.0f;
}

// Serves the streams built from a single argument, a pack entry or a path. Close runs even when
// Open failed, so both outcomes take the same way out.
template <typename TStream, typename TArg> HRESULT ReadWith(CCharsetFont* pFont, TArg arg)
{
    TStream stream(STREAM_READ, arg);
    const HRESULT hr = stream.Open() >= 0 ? pFont->ReadCharset(&stream) : RESULT_FAILED;
    stream.Close();
    return hr;
}
} // namespace

CCharsetFont::CCharsetFont(SSharedInfos* pSharedInfos) : CQuarnelFont(pSharedInfos) {}

CCharsetFont::~CCharsetFont()
{
    FreePages();
}

// Each page owns its pwRemap array, so those go before the page array that points to them.
// Pointers and counts are reset, which makes a second call harmless, as when the destructor
// follows Release.
void CCharsetFont::FreePages()
{
    for (DWORD k = 0; m_pPages && k < m_nPages; ++k)
        delete[] m_pPages[k].pwRemap;
    delete[] m_pPages;
    delete[] m_pPageVertexCounts;
    m_pPages = nullptr;
    m_pPageVertexCounts = nullptr;
    m_nPages = 0;
    m_nPagePictures = 0;
}

// Drops the whole charset, glyph rectangles and page infos included. The mesh stays, but its parts
// are set to zero counts so that they no longer refer to the text of the old charset.
void CCharsetFont::ClearPages()
{
    FreePages();
    delete[] m_pGlyphs;
    delete[] m_pInfo;
    m_pGlyphs = nullptr;
    m_pInfo = nullptr;
    if (m_pMesh && m_pMesh->m_pIndex)
        for (DWORD k = 0; k < m_pMesh->m_dwPartCount; ++k)
            m_pMesh->SetPart(k, 0, 0, 0, 0, 0, 1, m_iCullMode, -1);
}

HRESULT CCharsetFont::Create(DWORD dwFlags, DWORD dwMaxChars)
{
    // The limit keeps 6 x dwMaxChars, the vertices of one page, at 6291456 or less, well inside a
    // DWORD.
    if (dwMaxChars == 0 || dwMaxChars > 0x100000)
        return RESULT_FAILED;
    m_dwMaxChars = dwMaxChars;
    return MakeMesh(dwFlags, 0, 0, true) ? RESULT_OK : RESULT_FAILED;
}

HRESULT CCharsetFont::BuildPageMesh()
{
    // Each page gets a block big enough for the whole text, since all its characters may fall on
    // one page. With 100 characters and 3 pages a block is 600 vertices, the mesh has 1800, and
    // page 2 starts at 1200.
    const DWORD dwBlock = 6 * m_dwMaxChars;
    m_pMesh->Release();
    if (m_pMesh->Create(m_nPages, dwBlock * m_nPages, dwBlock * m_nPages) < 0 || m_pMesh->Lock() < 0)
        return RESULT_FAILED;
    // The indices are written once here, because BuildQuads changes only vertices and part ranges.
    for (DWORD k = 0; k < m_nPages; ++k)
        m_pMesh->FillIndexRange(k * dwBlock, dwBlock);
    m_pMesh->Unlock(0);
    return RESULT_OK;
}

HRESULT CCharsetFont::ReadCharset(CStream* pStream)
{
    WORD wVersion = 0;
    // The version is checked before anything is cleared, so a stream of another version leaves the
    // present charset in place.
    if (!pStream || !m_pMesh || !ReadU16(pStream, &wVersion) || wVersion != CHARSET_VERSION)
        return RESULT_FAILED;
    // From here a failure leaves no pages rather than a mix of two charsets.
    ClearPages();
    DWORD nPages = 0, nPictures = 0;
    // The product is taken in 64 bits so that it cannot wrap before the comparison. With 0x100000
    // characters, 2 pages need 12582912 vertices and stay within the limit, while 3 need 18874368
    // and are refused. The same bound keeps the sizes in BuildPageMesh within a DWORD.
    if (!ReadU32(pStream, &nPages) || !ReadU32(pStream, &nPictures) || nPages == 0 || nPages > CHARSET_MAX_PAGES ||
        nPictures > nPages || static_cast<uint64_t>(nPages) * 6 * m_dwMaxChars > MAX_CHARSET_VERTICES)
        return RESULT_FAILED;
    // Everything is read into arrays that grow with what the file holds, then taken over at once.
    std::vector<SCharsetPage> pages;
    std::vector<std::vector<WORD>> remaps;
    bool bOk = true;
    for (DWORD k = 0; k < nPages && bOk; ++k)
    {
        SCharsetPage page{};
        // The && chain stops at the first short read, and nRemap is checked before it is used as a
        // loop count.
        bOk = ReadU32(pStream, &page.dwScriptMask) && ReadU32(pStream, &page.dwReserved) &&
              ReadU32(pStream, &page.nRemap) && page.nRemap <= CHARSET_MAX_REMAP;
        std::vector<WORD> remap;
        for (DWORD j = 0; bOk && j < page.nRemap; ++j)
        {
            WORD w = 0;
            bOk = ReadU16(pStream, &w);
            remap.push_back(w);
        }
        pages.push_back(page);
        remaps.push_back(std::move(remap));
    }
    std::vector<SGlyphRect> glyphs;
    // The rectangles of all pages lie in one run, 256 per page, so a character code is its own
    // index: code 321 is entry 65 of page 1.
    for (DWORD i = 0; bOk && i < 256 * nPages; ++i)
    {
        SGlyphRect g;
        bOk = ReadF32(pStream, &g.fLeft) && ReadF32(pStream, &g.fTop) && ReadF32(pStream, &g.fRight) &&
              ReadF32(pStream, &g.fBottom);
        glyphs.push_back(g);
    }
    std::vector<SFontInfo> infos;
    for (DWORD k = 0; bOk && k < nPages; ++k)
    {
        BYTE head[4];
        SFontInfo info{};
        // Of the four leading bytes only the first is kept, as the reference size; the other three
        // are read to move past them.
        bOk = pStream->Read(head, 1, 4) && ReadF32(pStream, &info.fTextureWidth) &&
              ReadF32(pStream, &info.fTextureHeight);
        info.byReferenceSize = head[0];
        infos.push_back(info);
    }
    if (!bOk)
        return RESULT_FAILED;
    m_pPages = new SCharsetPage[nPages];
    for (DWORD k = 0; k < nPages; ++k)
    {
        m_pPages[k] = pages[k];
        // The copied page gets a remap array of its own. The extra element keeps the array
        // non-empty for a page without remaps.
        m_pPages[k].pwRemap = new WORD[remaps[k].size() + 1];
        std::copy(remaps[k].begin(), remaps[k].end(), m_pPages[k].pwRemap);
    }
    m_nPages = nPages;
    m_nPagePictures = nPictures;
    m_pPageVertexCounts = new DWORD[nPages]();
    m_pGlyphs = new SGlyphRect[256 * nPages];
    std::copy(glyphs.begin(), glyphs.end(), m_pGlyphs);
    m_pInfo = new SFontInfo[nPages];
    std::copy(infos.begin(), infos.end(), m_pInfo);
    // Without a mesh of the right size the pages could not be drawn, so they are dropped again.
    if (BuildPageMesh() < 0)
    {
        ClearPages();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

// Does the work of ReadWith by hand, because a memory stream needs both an address and a size.
HRESULT CCharsetFont::MakeFontCharsetFromAddress(const void* pData, DWORD dwSize)
{
    CMemoryStream stream(STREAM_READ, pData, dwSize);
    const HRESULT hr = stream.Open() >= 0 ? ReadCharset(&stream) : RESULT_FAILED;
    stream.Close();
    return hr;
}

HRESULT CCharsetFont::LoadFontCharsetFromPacker(SPackerFile* pPacker)
{
    return ReadWith<CPackerStream>(this, pPacker);
}

HRESULT CCharsetFont::LoadFontCharsetFromFile(const WCHAR* pszPath)
{
    return ReadWith<CFileStream>(this, pszPath);
}

HRESULT CCharsetFont::SetPageTextures(C3DTexture** ppTextures, DWORD nCount)
{
    // More textures than the charset has pictures are refused, and a null array is accepted only
    // with a count of zero.
    if (nCount > m_nPagePictures || !m_pMesh || (nCount && !ppTextures))
        return RESULT_FAILED;
    // Part i of the mesh is page i, so the textures must come in page order.
    for (DWORD i = 0; i < nCount && i < m_pMesh->m_dwPartCount; ++i)
        m_pMesh->SetPartTexture(ppTextures[i], i, 0);
    return RESULT_OK;
}

void CCharsetFont::RemapChars(WCHAR* pszText)
{
    for (WCHAR* p = pszText; p && *p; ++p)
    {
        // The high part of the code picks the page and the low byte the entry: 0x0141 looks at
        // entry 0x41 of page 1. A code whose page or entry does not exist stays as it is. The
        // replacement is one for one, in place.
        const DWORD k = *p / 256, j = *p % 256;
        if (k < m_nPages && j < m_pPages[k].nRemap)
            *p = static_cast<WCHAR>(m_pPages[k].pwRemap[j]);
    }
}

// A code beyond the last page has no width, in line with BuildQuads, which skips it.
float CCharsetFont::GlyphAdvance(DWORD dwCode) const
{
    const DWORD k = dwCode / 256;
    if (k >= m_nPages || !m_pGlyphs || !m_pInfo)
        return 0.0f;
    return AdvanceOf(m_pGlyphs[dwCode], m_pInfo[k]);
}

vec3* CCharsetFont::MeasureText(vec3* pOut, const WCHAR* pszText, float fWidth, float fHeight)
{
    return CQuarnelFont::MeasureText(pOut, pszText, fWidth, fHeight);
}

vec3* CCharsetFont::AlignText(vec3* pOut, const vec3* pPosition, DWORD dwFlags, const vec3* pSize)
{
    return CQuarnelFont::AlignText(pOut, pPosition, dwFlags, pSize);
}

DWORD CCharsetFont::WrapText(float fWidth, float fIgnored, const WCHAR* pszText, WCHAR* pszOut, DWORD nOutCapacity,
                             WORD wMaxWidth, WCHAR wBreak, const WCHAR* pszNoBreakBefore, const WCHAR* pszNoBreakAfter)
{
    return CQuarnelFont::WrapText(fWidth, fIgnored, pszText, pszOut, nOutCapacity, wMaxWidth, wBreak, pszNoBreakBefore,
                                  pszNoBreakAfter);
}

vec3* CCharsetFont::BuildQuads(vec3* pOut, const WCHAR* pszText, float fLineStartX, const vec3* pPosition,
                               DWORD dwFlags, DWORD dwVertexColor, float fWidth, float fHeight, const float* pPointer,
                               const void* pTable, DWORD dwStride)
{
    size_t n = 0;
    while (pszText && pszText[n])
        ++n;
    bool bCut = false;
    // A text longer than the mesh can hold is cut, and m_pszCurrent is left at the first character
    // not handled, so the caller can go on from there.
    if (n > m_dwMaxChars)
    {
        n = m_dwMaxChars;
        bCut = true;
    }
    // With nothing to draw on, the pen stays at the start position.
    if (!m_pMesh || m_nPages == 0)
    {
        m_pszCurrent = (pszText && pszText[n]) ? pszText + n : nullptr;
        *pOut = *pPosition;
        return pOut;
    }
    for (DWORD k = 0; k < m_nPages; ++k)
        m_pPageVertexCounts[k] = 0;
    // A colour whose top byte is zero is drawn with the alpha flag off, not as transparent text.
    if (dwVertexColor >> 24)
        m_pMesh->m_dwRenderFlags |= OBJECT_RENDER_ALPHA;
    else
        m_pMesh->m_dwRenderFlags &= ~static_cast<DWORD>(OBJECT_RENDER_ALPHA);
    const float H = m_pSharedInfos ? m_pSharedInfos->m_wVirtualHeight : 0.0f;
    if (pPointer)
    {
        // With the pointer over the text, each non-zero colour channel is raised to full:
        // 0xFF800040 becomes 0xFFFF00FF. The hit test gets a copy of the position, so the caller's
        // stays unchanged.
        vec3 size, test = *pPosition;
        MeasureText(&size, pszText, fWidth, fHeight);
        if (HitTest(pszText, &size, dwFlags, &test, pPointer, H))
            for (int shift = 0; shift < 24; shift += 8)
                if (dwVertexColor & (0xFFu << shift))
                    dwVertexColor |= 0xFFu << shift;
    }
    m_pMesh->Lock();
    const DWORD dwBlock = 6 * m_dwMaxChars;
    float x = pPosition->x, y = pPosition->y;
    for (size_t i = 0; i < n; ++i)
    {
        const DWORD c = pszText[i];
        const DWORD k = c / 256;
        if (k >= m_nPages)
            continue;
        // A line break sets the pen to fLineStartX and not to the start position, so a text can
        // begin in the middle of a line.
        if (c == u'\n')
        {
            x = fLineStartX;
            y += fHeight;
            continue;
        }
        const SGlyphRect& g = m_pGlyphs[c];
        if (c == u'\r' || IsAbsent(g))
            continue;
        const float d = AdvanceOf(g, m_pInfo[k]) * fWidth;
        float dx = 0.0f, dy = 0.0f;
        // The table holds a pair of floats per character code, dwStride bytes apart. They push the
        // quad out on every side, but the advance d stays the same, so widened neighbours may
        // overlap.
        if ((dwFlags & FONT_WIDEN) && pTable)
        {
            const float* pd = reinterpret_cast<const float*>(static_cast<const BYTE*>(pTable) + dwStride * c);
            dx = pd[0];
            dy = pd[1];
        }
        // The six corners form two triangles: top left, top right, bottom left, then bottom left,
        // top right, bottom right. The texture coordinates below follow the same order.
        const float ax[6] = {x - dx, x + d + dx, x - dx, x - dx, x + d + dx, x + d + dx};
        const float ay[6] = {y - dy, y - dy, y + fHeight + dy, y + fHeight + dy, y - dy, y + fHeight + dy};
        const float au[6] = {g.fLeft, g.fRight, g.fLeft, g.fLeft, g.fRight, g.fRight};
        const float av[6] = {g.fTop, g.fTop, g.fBottom, g.fBottom, g.fTop, g.fBottom};
        // The quad goes behind those already in its page's block. With blocks of 600 and 12
        // vertices used on page 1, it starts at 612. At most m_dwMaxChars quads are written, so a
        // block cannot overflow.
        const DWORD dwBase = k * dwBlock + m_pPageVertexCounts[k];
        for (int v = 0; v < 6; ++v)
        {
            float X = ax[v], Y = ay[v];
            // Portrait turns the quad by a quarter: with H = 480 the point (10, 20) becomes (20,
            // 470).
            if (dwFlags & FONT_PORTRAIT)
            {
                const float t = X;
                X = Y;
                Y = H - t;
            }
            m_pMesh->SetVertex(dwBase + v, X, Y, 0.0f, dwVertexColor, au[v], av[v], 0, 0, 0, 0);
        }
        m_pPageVertexCounts[k] += 6;
        x += d;
    }
    // Every page is set, unused ones with zero counts, or they would still draw the previous text.
    // Three vertices make a triangle, so 12 give 4.
    for (DWORD k = 0; k < m_nPages; ++k)
    {
        const int32_t iBase = static_cast<int32_t>(k * dwBlock);
        const int32_t iCount = static_cast<int32_t>(m_pPageVertexCounts[k]);
        m_pMesh->SetPart(k, iBase, iCount, iBase, iCount, iCount / 3, 1, m_iCullMode, -1);
    }
    m_pMesh->Unlock(1);
    // After a cut the returned point is the pen itself, so the rest can continue on the same line.
    // A complete text returns the line below.
    m_pszCurrent = pszText[n] ? pszText + n : nullptr;
    *pOut = bCut ? vec3{x, y, 0.0f} : vec3{x, y + fHeight, 0.0f};
    return pOut;
}

HRESULT CCharsetFont::CopyFrom(CQuarnelFont* pOther, DWORD dwMaxChars)
{
    CCharsetFont* pSource = dynamic_cast<CCharsetFont*>(pOther);
    // The vertex limit is checked again, as in ReadCharset, because dwMaxChars may be larger than
    // the source's own.
    if (!pSource || !pSource->m_pMesh || pSource->m_nPages == 0 || dwMaxChars == 0 || dwMaxChars > 0x100000 ||
        static_cast<uint64_t>(pSource->m_nPages) * 6 * dwMaxChars > MAX_CHARSET_VERTICES)
        return RESULT_FAILED;
    m_dwMaxChars = dwMaxChars;
    m_iCullMode = pSource->m_iCullMode;
    if (!MakeMesh(0, pSource->m_pMesh->m_dwCreateFlags, pSource->m_pMesh->m_dwRenderFlags, false))
        return RESULT_FAILED;
    ClearPages();
    const DWORD P = pSource->m_nPages;
    m_pPages = new SCharsetPage[P];
    for (DWORD k = 0; k < P; ++k)
    {
        // The plain copy also takes over the source's pwRemap pointer, which is replaced at once
        // by an array of this font's own. Otherwise both fonts would delete the same one.
        m_pPages[k] = pSource->m_pPages[k];
        m_pPages[k].pwRemap = new WORD[m_pPages[k].nRemap + 1];
        std::copy(pSource->m_pPages[k].pwRemap, pSource->m_pPages[k].pwRemap + m_pPages[k].nRemap, m_pPages[k].pwRemap);
    }
    m_nPages = P;
    m_nPagePictures = pSource->m_nPagePictures;
    m_pPageVertexCounts = new DWORD[P]();
    m_pGlyphs = new SGlyphRect[256 * P];
    std::memcpy(m_pGlyphs, pSource->m_pGlyphs, 256 * P * sizeof(SGlyphRect));
    m_pInfo = new SFontInfo[P];
    std::copy(pSource->m_pInfo, pSource->m_pInfo + P, m_pInfo);
    if (BuildPageMesh() < 0)
        return RESULT_FAILED;
    C3DEngine* pEngine = m_pMesh->m_p3DEngine;
    for (DWORD k = 0; k < P && k < pSource->m_pMesh->m_dwPartCount; ++k)
    {
        C3DTexture* pTexture = pSource->GetPageTexture(k);
        if (!pTexture)
            continue;
        // The texture is shared and not copied, so it needs another reference before this mesh
        // holds it too. Pages without a texture are passed over.
        if (!pEngine->AddRefTexture(pTexture))
            return RESULT_FAILED;
        m_pMesh->SetPartTexture(pTexture, k, 0);
    }
    return RESULT_OK;
}

// The page arrays are freed here because they belong to this class. The destructor's later call to
// FreePages then finds nothing left.
HRESULT CCharsetFont::Release()
{
    CQuarnelFont::Release();
    FreePages();
    return RESULT_OK;
}
