// Textures, surfaces and texel formats: CPU copies with a lock pitch, uploaded to GL when next drawn.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/Internal.h"
#include "platform/win32/Seams.h"

// Converts texels between packed formats and D3DCOLOR, and keeps textures as per-level CPU copies
// that are sent to GL. LockRect hands out a pointer into a level's copy, UnlockRect marks the
// level dirty unless the lock was read-only, and Prepare uploads dirty levels and binds the
// texture. Textures that do not keep their CPU copies lose them after the upload, and a later lock
// fetches the texels back from GL. A surface either forwards to a texture level or has its own
// memory, which for the back buffer is filled and written back around each lock.
UINT FormatBytesPerPixel(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_R3G3B2:
        return 1;
    default:
        return 0;
    }
}

UINT FormatPitch(D3DFORMAT format, UINT width)
{
    // Rounds the row size up to a multiple of 32 bytes. Ten R8G8B8 texels take 30 bytes and get a
    // pitch of 32; eleven take 33 and get 64.
    return (width * FormatBytesPerPixel(format) + 31u) & ~31u;
}

// Widens an n-bit channel to 8 bits.
static DWORD Widen(DWORD v, int bits)
{
    // Scales so that full intensity stays full, and adds half the divisor to round to nearest. For
    // 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31 = 132; a plain shift would turn 31 into
    // 248.
    DWORD max = (1u << bits) - 1;
    return (v * 255 + max / 2) / max;
}

// Inverse of Widen with the same rounding: 132 becomes (132 * 31 + 127) / 255 = 16 again. For the
// channel widths used here a widened value narrows back to itself, so reading and rewriting a
// texel does not shift its colour.
static DWORD Narrow(DWORD v, int bits)
{
    DWORD max = (1u << bits) - 1;
    return (v * max + 127) / 255;
}

// Builds the colour from single bytes, lowest first, so p needs no alignment. Formats without
// alpha read as opaque, D3DFMT_A8 reads as black with that alpha, and an unknown format gives 0.
D3DCOLOR FormatReadPixel(D3DFORMAT format, const BYTE* p)
{
    DWORD w = 0;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24;
    case D3DFMT_X8R8G8B8:
        return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | 0xFF000000u;
    case D3DFMT_R8G8B8:
        return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | 0xFF000000u;
    case D3DFMT_R5G6B5:
        w = (DWORD)p[0] | (DWORD)p[1] << 8;
        return 0xFF000000u | Widen(w >> 11, 5) << 16 | Widen((w >> 5) & 63, 6) << 8 | Widen(w & 31, 5);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        w = (DWORD)p[0] | (DWORD)p[1] << 8;
        return ((format == D3DFMT_X1R5G5B5 || (w & 0x8000)) ? 0xFF000000u : 0) | Widen((w >> 10) & 31, 5) << 16 |
               Widen((w >> 5) & 31, 5) << 8 | Widen(w & 31, 5);
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        w = (DWORD)p[0] | (DWORD)p[1] << 8;
        return (format == D3DFMT_X4R4G4B4 ? 0xFF000000u : Widen(w >> 12, 4) << 24) | Widen((w >> 8) & 15, 4) << 16 |
               Widen((w >> 4) & 15, 4) << 8 | Widen(w & 15, 4);
    case D3DFMT_A8L8:
        // The multiplication copies the luminance byte into red, green and blue: 0x80 becomes
        // 0x808080.
        return (DWORD)p[1] << 24 | (DWORD)p[0] * 0x010101u;
    case D3DFMT_L8:
        return 0xFF000000u | (DWORD)p[0] * 0x010101u;
    case D3DFMT_A8:
        return (DWORD)p[0] << 24;
    case D3DFMT_R3G3B2:
        return 0xFF000000u | Widen(p[0] >> 5, 3) << 16 | Widen((p[0] >> 2) & 7, 3) << 8 | Widen(p[0] & 3, 2);
    default:
        return 0;
    }
}

// Counterpart of FormatReadPixel. The 16-bit formats gather their bits in w and break to the
// shared store at the end, while the others write their bytes and return. Unused X bits are
// written as ones, and an unknown format writes nothing.
void FormatWritePixel(D3DFORMAT format, BYTE* p, D3DCOLOR c)
{
    DWORD a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    DWORD w = 0;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = (BYTE)b;
        p[1] = (BYTE)g;
        p[2] = (BYTE)r;
        p[3] = (BYTE)(format == D3DFMT_X8R8G8B8 ? 255 : a);
        return;
    case D3DFMT_R8G8B8:
        p[0] = (BYTE)b;
        p[1] = (BYTE)g;
        p[2] = (BYTE)r;
        return;
    case D3DFMT_R5G6B5:
        w = Narrow(r, 5) << 11 | Narrow(g, 6) << 5 | Narrow(b, 5);
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One bit of alpha is left, so it is cut at the middle: 127 clears the bit and 128 sets
        // it.
        w = (format == D3DFMT_X1R5G5B5 || a >= 128 ? 0x8000u : 0) | Narrow(r, 5) << 10 | Narrow(g, 5) << 5 |
            Narrow(b, 5);
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        w = (format == D3DFMT_X4R4G4B4 ? 0xF000u : Narrow(a, 4) << 12) | Narrow(r, 4) << 8 | Narrow(g, 4) << 4 |
            Narrow(b, 4);
        break;
    case D3DFMT_A8L8:
        // Luminance with the Rec. 601 weights.
        p[0] = (BYTE)((r * 299 + g * 587 + b * 114 + 500) / 1000);
        p[1] = (BYTE)a;
        return;
    case D3DFMT_L8:
        // The weights add up to 1000 and the 500 rounds to nearest, so white gives 255500 / 1000 =
        // 255 and never overflows the byte.
        p[0] = (BYTE)((r * 299 + g * 587 + b * 114 + 500) / 1000);
        return;
    case D3DFMT_A8:
        p[0] = (BYTE)a;
        return;
    case D3DFMT_R3G3B2:
        p[0] = (BYTE)(Narrow(r, 3) << 5 | Narrow(g, 3) << 2 | Narrow(b, 2));
        return;
    default:
        return;
    }
    p[0] = (BYTE)(w & 255);
    p[1] = (BYTE)(w >> 8);
}

// GL upload parameters of a texture format.
struct SGLFormat8
{
    GLint iInternal;
    GLenum eFormat;
    GLenum eType;
};

// Also serves as the list of formats a texture may have, since CreateTexture refuses a format for
// which this returns false.
static bool GLFormatOf(D3DFORMAT format, SGLFormat8& out)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        return true;
    case D3DFMT_X8R8G8B8:
        // The source still has four bytes per texel, but the internal format has no alpha, so the
        // X byte is dropped and sampling yields alpha 1.
        out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
        return true;
    case D3DFMT_R8G8B8:
        out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
        return true;
    case D3DFMT_R5G6B5:
        out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        return true;
    case D3DFMT_X1R5G5B5:
        // The _REV type puts the first component, blue, in the lowest bits and alpha in the top
        // bit, which is the layout FormatWritePixel produces.
        out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        return true;
    case D3DFMT_A1R5G5B5:
        out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        return true;
    case D3DFMT_A4R4G4B4:
        out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        return true;
    case D3DFMT_X4R4G4B4:
        out = {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        return true;
    case D3DFMT_A8L8:
        out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        return true;
    case D3DFMT_L8:
        out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
        return true;
    case D3DFMT_A8:
        out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
        return true;
    case D3DFMT_R3G3B2:
        out = {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2};
        return true;
    default:
        return false;
    }
}

// A constructor cannot return an error, so it stops at the first level whose memory cannot be had.
// CreateTexture notices this by comparing GetLevelCount with the number it asked for.
CTexture8::CTexture8(CDevice8* pDevice, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
    : CChildResource8(pDevice), m_format(format), m_dwUsage(usage), m_pool(pool)
{
    UINT w = width, h = height;
    for (UINT i = 0; i < levels; ++i)
    {
        STextureLevel8 level;
        level.uWidth = w;
        level.uHeight = h;
        level.uPitch = FormatPitch(format, w);
        if (!AllocateCpuCopy(level))
            break;
        m_aLevels.push_back(std::move(level));
        // Each side halves on its own and stays at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

CTexture8::~CTexture8()
{
    m_pDevice->ForgetChild(this);
    for (STextureLevel8& level : m_aLevels)
        FreeCpuCopy(level);
    if (m_uGLTexture)
    {
        LayerNoteReleased(this);
        // Deleting a GL name needs the device's context to be current, and the cached bindings
        // must forget the name before GL can reuse it.
        m_pDevice->MakeCurrent();
        m_pDevice->ForgetGLTexture(m_uGLTexture);
        glDeleteTextures(1, &m_uGLTexture);
    }
}

// Drops the GL name without calling GL, so the name is not deleted here. With m_uGLTexture at 0,
// the next Prepare makes a new texture and goes through every level, dirty or not.
void CTexture8::ForgetGL()
{
    if (m_uGLTexture)
        LayerNoteReleased(this);
    m_uGLTexture = 0;
    for (STextureLevel8& level : m_aLevels)
        level.bOnGL = false;
}

bool CTexture8::AllocateCpuCopy(STextureLevel8& level)
{
    if (!level.abBits.Allocate((size_t)level.uPitch * level.uHeight))
        return false;
    SLayerHeld held{LAYER_HELD_CPU_COPY};
    held.iBytes = (int64_t)level.uPitch * level.uHeight;
    // The note is keyed by the address of the bits, so FreeCpuCopy has to withdraw it before the
    // memory is freed and the address is lost.
    LayerNoteHeld(level.abBits.data(), held);
    return true;
}

void CTexture8::FreeCpuCopy(STextureLevel8& level)
{
    if (!level.abBits.data())
        return;
    LayerNoteReleased(level.abBits.data());
    level.abBits.Free();
}

HRESULT CTexture8::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (!pDesc || Level >= m_aLevels.size())
        return D3DERR_INVALIDCALL;
    const STextureLevel8& level = m_aLevels[Level];
    pDesc->Format = m_format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = m_dwUsage;
    pDesc->Pool = m_pool;
    // Counts texels without the row padding: a 10x4 R8G8B8 level reports 120 bytes, although its
    // rows take 4 * 32 = 128.
    pDesc->Size = level.uWidth * level.uHeight * FormatBytesPerPixel(m_format);
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->Width = level.uWidth;
    pDesc->Height = level.uHeight;
    return D3D_OK;
}

// Every successful call makes a new surface object. Two surfaces of one level are different
// pointers but share the lock state, which lives in the texture's level.
HRESULT CTexture8::GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel)
{
    if (!ppSurfaceLevel)
        return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    if (Level >= m_aLevels.size())
        return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = new CSurface8(this, Level);
    return D3D_OK;
}

// A lock rectangle inside a w x h area (null = all of it).
static bool ValidLockRect(const RECT* pRect, UINT w, UINT h)
{
    if (!pRect)
        return true;
    // The strict comparisons refuse empty rectangles, and the signs are checked first so that the
    // casts to UINT hold. In a 64x64 area {0,0,64,64} passes, {5,5,5,9} is empty and fails, and
    // {60,0,65,1} reaches outside.
    return pRect->left >= 0 && pRect->top >= 0 && pRect->left < pRect->right && pRect->top < pRect->bottom &&
           (UINT)pRect->right <= w && (UINT)pRect->bottom <= h;
}

HRESULT CTexture8::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    if (!pLockedRect || Level >= m_aLevels.size())
        return D3DERR_INVALIDCALL;
    STextureLevel8& level = m_aLevels[Level];
    if (level.bLocked || !ValidLockRect(pRect, level.uWidth, level.uHeight))
        return D3DERR_INVALIDCALL;
    // The copy is missing when Prepare freed it after an upload; it is made again for the time of
    // the lock.
    if (!level.abBits.data())
    {
        if (!AllocateCpuCopy(level))
            return E_OUTOFMEMORY;
        // A discarding lock of the whole level is written over whole.
        const bool bWhole = !pRect || (pRect->left == 0 && pRect->top == 0 && (UINT)pRect->right == level.uWidth &&
                                       (UINT)pRect->bottom == level.uHeight);
        // Without reading back, a partial write would later upload the untouched texels with
        // whatever the new buffer holds, because Prepare sends whole levels.
        if (level.bOnGL && !(bWhole && (Flags & D3DLOCK_DISCARD)))
            ReadBack(Level);
    }
    // With R5G6B5 at a pitch of 64, a rectangle starting at left 3, top 2 begins at byte 2 * 64 +
    // 3 * 2 = 134.
    size_t offset = pRect ? (size_t)pRect->top * level.uPitch + (size_t)pRect->left * FormatBytesPerPixel(m_format) : 0;
    pLockedRect->Pitch = (INT)level.uPitch;
    pLockedRect->pBits = level.abBits.data() + offset;
    level.bLocked = true;
    level.dwLockFlags = Flags;
    return D3D_OK;
}

HRESULT CTexture8::UnlockRect(UINT Level)
{
    if (Level >= m_aLevels.size() || !m_aLevels[Level].bLocked)
        return D3DERR_INVALIDCALL;
    STextureLevel8& level = m_aLevels[Level];
    level.bLocked = false;
    // The flags saved by LockRect decide here: a read-only lock leaves the level clean and causes
    // no upload.
    if (!(level.dwLockFlags & D3DLOCK_READONLY))
        level.bDirty = m_bDirty = true;
    if (KeepsCpuCopies())
        return D3D_OK;
    // A texture that does not keep its copies is uploaded at once if any of its levels is dirty.
    // After a read-only lock of a level that GL already has, the copy is just dropped; a level not
    // yet on GL keeps it, as it is the only one.
    if (m_bDirty)
        m_pDevice->UploadTexture(this);
    else if (level.bOnGL)
        FreeCpuCopy(level);
    return D3D_OK;
}

// Fills the level's CPU copy from GL, so the copy must have been allocated before the call.
void CTexture8::ReadBack(UINT uLevel)
{
    STextureLevel8& level = m_aLevels[uLevel];
    SGLFormat8 gl;
    if (!m_uGLTexture || !GLFormatOf(m_format, gl))
        return;
    m_pDevice->BindTextureForReadBack(m_uGLTexture);
    const UINT bpp = FormatBytesPerPixel(m_format);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL takes the row length in texels, so the pitch must be a whole number of them. A 4-byte
    // format 10 wide has pitch 64, a row length of 16. R8G8B8 of the same width has pitch 32,
    // which 3 does not divide, so its 30-byte rows are read tightly and spread out one by one.
    if (level.uPitch % bpp == 0)
    {
        glPixelStorei(GL_PACK_ROW_LENGTH, (GLint)(level.uPitch / bpp));
        glGetTexImage(GL_TEXTURE_2D, (GLint)uLevel, gl.eFormat, gl.eType, level.abBits.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    else
    {
        std::vector<BYTE> packed((size_t)level.uWidth * bpp * level.uHeight);
        glGetTexImage(GL_TEXTURE_2D, (GLint)uLevel, gl.eFormat, gl.eType, packed.data());
        for (UINT y = 0; y < level.uHeight; ++y)
            memcpy(&level.abBits[(size_t)y * level.uPitch], &packed[(size_t)y * level.uWidth * bpp],
                   (size_t)level.uWidth * bpp);
    }
    // Puts back GL's default, so that code that does not set the pack alignment itself is not
    // affected.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// Leaves the texture bound to the active texture unit and returns its GL name, creating it on
// first use. If nothing is dirty, it ends after the bind.
GLuint CTexture8::Prepare()
{
    const bool bNew = !m_uGLTexture;
    if (bNew)
    {
        glGenTextures(1, &m_uGLTexture);
        glBindTexture(GL_TEXTURE_2D, m_uGLTexture);
        // The level range keeps a texture complete whatever the mip filter says.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)m_aLevels.size() - 1);
        // A new GL texture starts with GL's own sampler parameters, so the remembered ones must
        // not be carried over from an earlier name.
        m_sampler = SSamplerParams8();
        m_bDirty = true;
    }
    else
        glBindTexture(GL_TEXTURE_2D, m_uGLTexture);
    if (!m_bDirty)
        return m_uGLTexture;
    m_bDirty = false;
    SGLFormat8 gl;
    if (!GLFormatOf(m_format, gl))
        return m_uGLTexture;
    UINT bpp = FormatBytesPerPixel(m_format);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < m_aLevels.size(); ++i)
    {
        STextureLevel8& level = m_aLevels[i];
        // A new GL texture gets every level, the others only what changed.
        if (!bNew && !level.bDirty)
            continue;
        level.bDirty = false;
        level.bOnGL = true;
        std::vector<BYTE> packed;
        const BYTE* pData = level.abBits.data();
        // Without a CPU copy there is nothing to repack: glTexImage2D gets a null pointer and only
        // allocates the level, with undefined contents.
        if (!pData || level.uPitch % bpp == 0)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)(level.uPitch / bpp));
        else
        {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            packed.resize((size_t)level.uWidth * bpp * level.uHeight);
            for (UINT y = 0; y < level.uHeight; ++y)
                memcpy(&packed[(size_t)y * level.uWidth * bpp], &level.abBits[(size_t)y * level.uPitch],
                       (size_t)level.uWidth * bpp);
            pData = packed.data();
        }
        // Replaces the whole level even if only a rectangle was locked, so the CPU copy must be
        // valid throughout.
        glTexImage2D(GL_TEXTURE_2D, (GLint)i, gl.iInternal, (GLsizei)level.uWidth, (GLsizei)level.uHeight, 0,
                     gl.eFormat, gl.eType, pData);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (bNew)
    {
        // Noted once per GL texture and withdrawn in ForgetGL or the destructor.
        SLayerHeld held{LAYER_HELD_TEXTURE};
        held.iWidth = (int)m_aLevels[0].uWidth, held.iHeight = (int)m_aLevels[0].uHeight;
        held.iFormat = gl.iInternal, held.iLevels = (int)m_aLevels.size();
        LayerNoteHeld(this, held);
    }
    // A locked level keeps its memory because the caller still holds the pointer that LockRect
    // gave out.
    if (!KeepsCpuCopies())
        for (STextureLevel8& level : m_aLevels)
            if (!level.bLocked)
                FreeCpuCopy(level);
    return m_uGLTexture;
}

HRESULT CDevice8::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                IDirect3DTexture8** ppTexture)
{
    if (!ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    D3DCAPS8 caps;
    FillDeviceCaps(m_type, &caps);
    SGLFormat8 gl;
    if (Width == 0 || Height == 0 || Width > caps.MaxTextureWidth || Height > caps.MaxTextureHeight ||
        !GLFormatOf(Format, gl) || (Pool != D3DPOOL_DEFAULT && Pool != D3DPOOL_MANAGED && Pool != D3DPOOL_SYSTEMMEM))
        return D3DERR_INVALIDCALL;
    // Counts the full mip chain by halving until both sides are 1: 256x64 takes eight steps and
    // gives 9 levels. A request for 0 or for more than that gets the full chain.
    UINT full = 1;
    for (UINT w = Width, h = Height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++full;
    UINT levels = (Levels == 0 || Levels > full) ? full : Levels;
    CTexture8* pTexture = new CTexture8(this, Width, Height, levels, Usage, Format, Pool);
    // The list holds plain pointers. The texture is entered before the level check because its
    // destructor takes it out again through ForgetChild.
    m_textures.push_back(pTexture);
    if (pTexture->GetLevelCount() != levels)
    {
        pTexture->Release();
        return E_OUTOFMEMORY;
    }
    *ppTexture = pTexture;
    return D3D_OK;
}

// Called from the texture's destructor, so the pointer is only compared and not followed.
void CDevice8::ForgetChild(CTexture8* pTexture)
{
    m_textures.erase(std::remove(m_textures.begin(), m_textures.end(), pTexture), m_textures.end());
}

CSurface8::CSurface8(CTexture8* pTexture, UINT level)
    : CResource8(pTexture->Device()), m_kind(KIND_TEXTURE_LEVEL), m_pTexture(pTexture), m_uLevel(level)
{
    // The reference keeps the texture, and with it the level's memory, alive as long as the
    // surface exists.
    m_pTexture->AddRef();
}

CSurface8::CSurface8(CDevice8* pDevice, EKind kind, UINT width, UINT height, D3DFORMAT format)
    : CResource8(pDevice), m_kind(kind), m_uWidth(width), m_uHeight(height), m_format(format)
{
    m_pDevice->AddRef();
    m_uPitch = FormatPitch(format, width);
    // Only an image surface owns memory from the start, filled with zeros. A back buffer surface
    // gets its copy in LockRect and gives it up in UnlockRect.
    if (kind == KIND_IMAGE)
        m_abBits.assign((size_t)m_uPitch * height, 0);
}

CSurface8::~CSurface8()
{
    // Returns the one reference the constructor took: on the texture for a level surface, on the
    // device for the other kinds.
    if (m_pTexture)
        m_pTexture->Release();
    else
        m_pDevice->Release();
}

ULONG CSurface8::Release()
{
    // The count is kept in a local because the object may be gone by the return.
    ULONG ulLeft = --m_ulRef;
    if (ulLeft == 0)
        delete this;
    return ulLeft;
}

HRESULT CSurface8::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    if (m_kind == KIND_TEXTURE_LEVEL)
        return m_pTexture->GetLevelDesc(m_uLevel, pDesc);
    pDesc->Format = m_format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = m_kind == KIND_BACK_BUFFER ? D3DUSAGE_RENDERTARGET : 0;
    pDesc->Pool = m_kind == KIND_BACK_BUFFER ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM;
    pDesc->Size = m_uWidth * m_uHeight * FormatBytesPerPixel(m_format);
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->Width = m_uWidth;
    pDesc->Height = m_uHeight;
    return D3D_OK;
}

HRESULT CSurface8::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    if (m_kind == KIND_TEXTURE_LEVEL)
        return m_pTexture->LockRect(m_uLevel, pLockedRect, pRect, Flags);
    if (!pLockedRect || m_bLocked || !ValidLockRect(pRect, m_uWidth, m_uHeight))
        return D3DERR_INVALIDCALL;
    if (m_kind == KIND_BACK_BUFFER)
    {
        // The back buffer follows its GL framebuffer; a lock reads it into the CPU copy.
        if (m_uWidth != m_pDevice->BackBufferWidth() || m_uHeight != m_pDevice->BackBufferHeight())
            return D3DERR_INVALIDCALL;
        // The whole frame is read and converted even for a small rectangle, since UnlockRect
        // writes the whole frame back.
        std::vector<D3DCOLOR> pixels;
        m_pDevice->ReadBackBuffer(pixels);
        m_abBits.assign((size_t)m_uPitch * m_uHeight, 0);
        UINT bpp = FormatBytesPerPixel(m_format);
        for (UINT y = 0; y < m_uHeight; ++y)
            for (UINT x = 0; x < m_uWidth; ++x)
                FormatWritePixel(m_format, &m_abBits[(size_t)y * m_uPitch + (size_t)x * bpp],
                                 pixels[(size_t)y * m_uWidth + x]);
    }
    size_t offset = pRect ? (size_t)pRect->top * m_uPitch + (size_t)pRect->left * FormatBytesPerPixel(m_format) : 0;
    pLockedRect->Pitch = (INT)m_uPitch;
    pLockedRect->pBits = m_abBits.data() + offset;
    m_bLocked = true;
    m_dwLockFlags = Flags;
    return D3D_OK;
}

HRESULT CSurface8::UnlockRect()
{
    if (m_kind == KIND_TEXTURE_LEVEL)
        return m_pTexture->UnlockRect(m_uLevel);
    if (!m_bLocked)
        return D3DERR_INVALIDCALL;
    m_bLocked = false;
    // The device's back buffer may have changed size during the lock; the pixels are then dropped,
    // but the surface still ends up unlocked.
    if (m_kind == KIND_BACK_BUFFER && !(m_dwLockFlags & D3DLOCK_READONLY) && m_uWidth == m_pDevice->BackBufferWidth() &&
        m_uHeight == m_pDevice->BackBufferHeight())
    {
        std::vector<D3DCOLOR> pixels((size_t)m_uWidth * m_uHeight);
        UINT bpp = FormatBytesPerPixel(m_format);
        for (UINT y = 0; y < m_uHeight; ++y)
            for (UINT x = 0; x < m_uWidth; ++x)
                pixels[(size_t)y * m_uWidth + x] =
                    FormatReadPixel(m_format, &m_abBits[(size_t)y * m_uPitch + (size_t)x * bpp]);
        m_pDevice->WriteBackBuffer(pixels);
    }
    // Frees the copy, so that the next lock starts from what the framebuffer holds then.
    if (m_kind == KIND_BACK_BUFFER)
        m_abBits.clear();
    return D3D_OK;
}

HRESULT CDevice8::CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface)
{
    if (!ppSurface)
        return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // Any format with a known texel size will do, as an image surface stays in CPU memory and
    // needs no GL format.
    if (Width == 0 || Height == 0 || FormatBytesPerPixel(Format) == 0)
        return D3DERR_INVALIDCALL;
    *ppSurface = new CSurface8(this, CSurface8::KIND_IMAGE, Width, Height, Format);
    return D3D_OK;
}

HRESULT CDevice8::GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer)
{
    if (!ppBackBuffer)
        return D3DERR_INVALIDCALL;
    *ppBackBuffer = nullptr;
    // There is a single back buffer, index 0. The surface records the present size, and LockRect
    // refuses it once the device's size differs.
    if (BackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    *ppBackBuffer = new CSurface8(this, CSurface8::KIND_BACK_BUFFER, m_uBackWidth, m_uBackHeight, BackBufferFormat());
    return D3D_OK;
}

HRESULT CDevice8::GetRenderTarget(IDirect3DSurface8** ppRenderTarget)
{
    return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, ppRenderTarget);
}

HRESULT CDevice8::CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects,
                            IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray)
{
    if (!pSourceSurface || !pDestinationSurface || pSourceSurface == pDestinationSurface)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC src, dst;
    if (FAILED(pSourceSurface->GetDesc(&src)) || FAILED(pDestinationSurface->GetDesc(&dst)) || src.Format != dst.Format)
        return D3DERR_INVALIDCALL;
    RECT whole = {0, 0, (LONG)src.Width, (LONG)src.Height};
    POINT origin = {0, 0};
    // Without a rectangle array the whole source is copied once and cRects is ignored.
    UINT count = pSourceRectsArray ? cRects : 1;
    // Every rectangle must fit both surfaces before anything is copied.
    for (UINT i = 0; i < count; ++i)
    {
        const RECT& r = pSourceRectsArray ? pSourceRectsArray[i] : whole;
        // Without destination points a rectangle lands where it came from. The cast works because
        // a RECT begins with left and top, laid out like the x and y of a POINT.
        const POINT& p = pDestPointsArray ? pDestPointsArray[i] : (pSourceRectsArray ? *(const POINT*)&r : origin);
        // The sums are done in 64 bits, so a point near the top of the LONG range cannot wrap
        // around and seem to fit.
        if (!ValidLockRect(&r, src.Width, src.Height) || p.x < 0 || p.y < 0 ||
            (UINT64_C(0) + p.x + (r.right - r.left)) > dst.Width ||
            (UINT64_C(0) + p.y + (r.bottom - r.top)) > dst.Height)
            return D3DERR_INVALIDCALL;
    }
    D3DLOCKED_RECT sl, dl;
    if (FAILED(pSourceSurface->LockRect(&sl, nullptr, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    // Also fails when both surfaces stand for the same texture level, which the source has just
    // locked. The source must be unlocked before leaving.
    if (FAILED(pDestinationSurface->LockRect(&dl, nullptr, 0)))
    {
        pSourceSurface->UnlockRect();
        return D3DERR_INVALIDCALL;
    }
    UINT bpp = FormatBytesPerPixel(src.Format);
    for (UINT i = 0; i < count; ++i)
    {
        const RECT& r = pSourceRectsArray ? pSourceRectsArray[i] : whole;
        const POINT& p = pDestPointsArray ? pDestPointsArray[i] : (pSourceRectsArray ? *(const POINT*)&r : origin);
        size_t rowBytes = (size_t)(r.right - r.left) * bpp;
        // Copies row by row because the pitches may differ. With 4-byte texels, {2,1,6,3} going to
        // (0,4) copies 16 bytes from row 1 to row 4 and 16 from row 2 to row 5.
        for (LONG y = r.top; y < r.bottom; ++y)
            memcpy((BYTE*)dl.pBits + (size_t)(p.y + y - r.top) * dl.Pitch + (size_t)p.x * bpp,
                   (const BYTE*)sl.pBits + (size_t)y * sl.Pitch + (size_t)r.left * bpp, rowBytes);
    }
    // This unlock makes the copy take effect, by marking the texture level dirty or writing the
    // back buffer. The source was locked read-only, so its unlock changes nothing in GL.
    pDestinationSurface->UnlockRect();
    pSourceSurface->UnlockRect();
    return D3D_OK;
}
