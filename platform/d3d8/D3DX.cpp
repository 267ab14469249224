// D3DX8 calls: texture creation, surface-to-surface copies with format conversion and filtering, buffers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d8/D3DX8.h"
#include "platform/d3d8/Internal.h"

// A D3DX buffer: bytes owned by the object.
class CD3DXBuffer8 : public ID3DXBuffer
{
public:
    // Takes the bytes by value and moves them in, so a caller that hands over a temporary pays for
    // no copy.
    explicit CD3DXBuffer8(std::vector<BYTE> bytes) : m_abBytes(std::move(bytes)) {}
    HRESULT QueryInterface(REFIID, void** ppvObject) override
    {
        // Every interface request is refused, and the out pointer is cleared so the caller cannot
        // go on with a stale one.
        if (ppvObject)
            *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_ulRef; }
    ULONG Release() override
    {
        // The count is kept in a local because the member is gone once the object deletes itself.
        ULONG ulLeft = --m_ulRef;
        if (ulLeft == 0)
            delete this;
        return ulLeft;
    }
    // The pointer refers to the object's own storage, so it stays valid only until the last
    // Release.
    void* GetBufferPointer() override { return m_abBytes.data(); }
    DWORD GetBufferSize() override { return (DWORD)m_abBytes.size(); }

private:
    // Starts at one: the creator already holds a reference and must give it back with Release.
    ULONG m_ulRef = 1;
    std::vector<BYTE> m_abBytes;
};

ID3DXBuffer* D3DXMakeBuffer8(std::vector<BYTE> bytes)
{
    return new CD3DXBuffer8(std::move(bytes));
}

HRESULT D3DXCreateTexture(IDirect3DDevice8* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture)
{
    // A null argument fails before the out pointer is touched; after this check, later failures
    // find it already null.
    if (!pDevice || !ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    // Zero and D3DX_DEFAULT both mean no size was given, and each side falls back on its own: 0 by
    // 64 becomes 256 by 64.
    if (Width == 0 || Width == D3DX_DEFAULT)
        Width = 256;
    if (Height == 0 || Height == D3DX_DEFAULT)
        Height = 256;
    // Direct3D takes a level count of zero as a request for the full mip chain.
    if (MipLevels == D3DX_DEFAULT)
        MipLevels = 0;
    if (Format == D3DFMT_UNKNOWN)
        Format = D3DFMT_A8R8G8B8;
    // The device takes any size up to its maximum, so the size is kept as asked.
    return pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture);
}

namespace
{

// Reads a rectangle of a surface as ARGB rows.
HRESULT ReadRect(IDirect3DSurface8* pSurface, const RECT& r, D3DFORMAT format, std::vector<D3DCOLOR>& out)
{
    D3DLOCKED_RECT lr;
    // The lock is limited to the rectangle, so pBits addresses its top-left texel and the loops
    // below count from zero. Rows are stepped by Pitch, which may exceed the width in bytes.
    HRESULT hr = pSurface->LockRect(&lr, &r, D3DLOCK_READONLY);
    if (FAILED(hr))
        return hr;
    UINT w = (UINT)(r.right - r.left), h = (UINT)(r.bottom - r.top), bpp = FormatBytesPerPixel(format);
    out.resize((size_t)w * h);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            out[(size_t)y * w + x] = FormatReadPixel(format, (const BYTE*)lr.pBits + (size_t)y * lr.Pitch + x * bpp);
    return pSurface->UnlockRect();
}

// Weighted mean of colours, kept per channel in doubles so that rounding happens once, in Get.
struct SColorSum
{
    double a = 0, r = 0, g = 0, b = 0, w = 0;
    void Add(D3DCOLOR c, double weight)
    {
        a += (c >> 24) * weight;
        r += ((c >> 16) & 255) * weight;
        g += ((c >> 8) & 255) * weight;
        b += (c & 255) * weight;
        w += weight;
    }
    D3DCOLOR Get() const
    {
        // With no weight added the result is transparent black, which also avoids a division by
        // zero.
        if (w <= 0)
            return 0;
        // Dividing by the total weight means the weights need not add up to one: 100 at weight 1
        // and 40 at weight 0.5 give 120 / 1.5 = 80.
        auto ch = [&](double v) { return (DWORD)std::clamp((int)std::lround(v / w), 0, 255); };
        return ch(a) << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
    }
};

// The source colour for destination texel (dx, dy): nearest, bilinear, or the average of its footprint.
D3DCOLOR Sample(const std::vector<D3DCOLOR>& src, UINT sw, UINT sh, UINT dw, UINT dh, UINT dx, UINT dy, DWORD filter)
{
    // Source texels per destination texel on each axis; above one the image shrinks. All four
    // sizes must be nonzero, which RectInside ensures for the caller.
    double fx = (double)sw / dw, fy = (double)sh / dh;
    if (filter == D3DX_FILTER_NONE || filter == D3DX_FILTER_POINT)
    {
        // Picks the source texel under the destination texel's centre. From 4 texels to 2, dx = 1
        // gives 1.5 * 2 = 3. NONE therefore scales like POINT here.
        UINT sx = std::min(sw - 1, (UINT)((dx + 0.5) * fx)), sy = std::min(sh - 1, (UINT)((dy + 0.5) * fy));
        return src[(size_t)sy * sw + sx];
    }
    SColorSum sum;
    // Averaging needs both axes to shrink or keep their size; if either one grows, TRIANGLE and
    // BOX use the bilinear path below, as LINEAR always does.
    if (filter != D3DX_FILTER_LINEAR && fx >= 1.0 && fy >= 1.0)
    {
        double x0 = dx * fx, x1 = (dx + 1) * fx, y0 = dy * fy, y1 = (dy + 1) * fy;
        for (UINT sy = (UINT)y0; sy < std::min<double>(sh, std::ceil(y1)); ++sy)
        {
            // The weight is the part of the source texel that lies within the footprint. From 3
            // texels to 2, dx = 0 covers 0 to 1.5, so texel 0 weighs 1 and texel 1 weighs 0.5.
            double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
            for (UINT sx = (UINT)x0; sx < std::min<double>(sw, std::ceil(x1)); ++sx)
            {
                double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                if (wx > 0 && wy > 0)
                    sum.Add(src[(size_t)sy * sw + sx], wx * wy);
            }
        }
        return sum.Get();
    }
    // The half-texel shifts line up texel centres, and the clamp repeats the edge colour. From 2
    // texels to 4, dx = 1 gives 0.25, a mix of 75% texel 0 and 25% texel 1, while dx = 0 gives
    // -0.25 and is clamped to 0.
    double cx = std::clamp((dx + 0.5) * fx - 0.5, 0.0, (double)sw - 1),
           cy = std::clamp((dy + 0.5) * fy - 0.5, 0.0, (double)sh - 1);
    UINT x0 = (UINT)cx, y0 = (UINT)cy, x1 = std::min(sw - 1, x0 + 1), y1 = std::min(sh - 1, y0 + 1);
    double tx = cx - x0, ty = cy - y0;
    sum.Add(src[(size_t)y0 * sw + x0], (1 - tx) * (1 - ty));
    sum.Add(src[(size_t)y0 * sw + x1], tx * (1 - ty));
    sum.Add(src[(size_t)y1 * sw + x0], (1 - tx) * ty);
    sum.Add(src[(size_t)y1 * sw + x1], tx * ty);
    return sum.Get();
}

// Right and bottom are exclusive, so 256 is allowed on a 256-wide surface. Empty or inverted
// rectangles fail, and the signed tests come first so that the casts never see a negative value.
bool RectInside(const RECT& r, const D3DSURFACE_DESC& d)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && (UINT)r.right <= d.Width &&
           (UINT)r.bottom <= d.Height;
}

} // namespace

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* pDestSurface, const PALETTEENTRY*, const RECT* pDestRect,
                                   IDirect3DSurface8* pSrcSurface, const PALETTEENTRY*, const RECT* pSrcRect,
                                   DWORD Filter, D3DCOLOR ColorKey)
{
    if (!pDestSurface || !pSrcSurface)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC sd, dd;
    if (FAILED(pSrcSurface->GetDesc(&sd)) || FAILED(pDestSurface->GetDesc(&dd)))
        return D3DERR_INVALIDCALL;
    RECT sr = pSrcRect ? *pSrcRect : RECT{0, 0, (LONG)sd.Width, (LONG)sd.Height};
    RECT dr = pDestRect ? *pDestRect : RECT{0, 0, (LONG)dd.Width, (LONG)dd.Height};
    if (!RectInside(sr, sd) || !RectInside(dr, dd) || !FormatBytesPerPixel(sd.Format) ||
        !FormatBytesPerPixel(dd.Format))
        return D3DERR_INVALIDCALL;
    // Only the low byte selects the filter; higher flag bits are dropped. D3DX_DEFAULT is tested
    // on the whole value, since masking it would leave 0xFF and fail the range check below.
    DWORD filter = (Filter == D3DX_DEFAULT || (Filter & 0xFF) == 0) ? D3DX_FILTER_TRIANGLE : (Filter & 0xFF);
    if (filter > D3DX_FILTER_BOX)
        return D3DERR_INVALIDCALL;
    std::vector<D3DCOLOR> src;
    // The source is copied out and unlocked before the destination is locked, so the two locks
    // never overlap.
    HRESULT hr = ReadRect(pSrcSurface, sr, sd.Format, src);
    if (FAILED(hr))
        return hr;
    // A key of zero turns keying off. The match covers all four channels, alpha included, and runs
    // before filtering, so keyed texels enter the averages as transparent black.
    if (ColorKey != 0)
        for (D3DCOLOR& c : src)
            if (c == ColorKey)
                c = 0;
    UINT sw = (UINT)(sr.right - sr.left), sh = (UINT)(sr.bottom - sr.top);
    UINT dw = (UINT)(dr.right - dr.left), dh = (UINT)(dr.bottom - dr.top);
    // Every texel of the destination rectangle is written: a whole surface need not be read first.
    const bool bWhole = dr.left == 0 && dr.top == 0 && (UINT)dr.right == dd.Width && (UINT)dr.bottom == dd.Height;
    D3DLOCKED_RECT lr;
    // Discard is asked for only when the whole surface is rewritten; with a partial rectangle the
    // texels around it must survive.
    hr = pDestSurface->LockRect(&lr, &dr, bWhole ? D3DLOCK_DISCARD : 0);
    if (FAILED(hr))
        return hr;
    UINT bpp = FormatBytesPerPixel(dd.Format);
    for (UINT y = 0; y < dh; ++y)
        for (UINT x = 0; x < dw; ++x)
            FormatWritePixel(dd.Format, (BYTE*)lr.pBits + (size_t)y * lr.Pitch + x * bpp,
                             Sample(src, sw, sh, dw, dh, x, y, filter));
    return pDestSurface->UnlockRect();
}
