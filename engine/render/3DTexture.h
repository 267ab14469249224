// C3DTexture: the renderer-neutral texture base (flag words, size, name; loads through C3DTextureRaw).
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"
#include "platform/win32/Types.h"

class C3DTextureRaw;
class CPictureQueue;
struct SPendingPicture;
struct SSharedInfos;
struct SPackerFile;

// True for 1, 2, 4, 8...
inline bool IsPowerOfTwo(DWORD dw)
{
    return dw != 0 && (dw & (dw - 1)) == 0;
}

// Texture flags (m_dwFlags).
enum : DWORD
{
    TEXTURE_SHAREABLE = 0x01,
    TEXTURE_WRAP_U = 0x02,
    TEXTURE_WRAP_V = 0x04,
};

// Filter flags (m_dwFilterFlags).
enum : DWORD
{
    TEXTURE_FILTER_MIN_NEAREST = 0x01,
    TEXTURE_FILTER_MIN_LINEAR = 0x02,
    TEXTURE_FILTER_MIN_MIPMAP = 0x04,
    TEXTURE_FILTER_MAG_NEAREST = 0x08,
    TEXTURE_FILTER_MAG_LINEAR = 0x10,
    TEXTURE_FILTER_ANISOTROPIC = 0x20,
    TEXTURE_FILTER_ALPHA = 0x40,
    TEXTURE_FILTER_ADDITIVE = 0x80,
    TEXTURE_FILTER_REPLACE = 0x100,
    TEXTURE_FILTER_INTERPOLATE = 0x200,
    TEXTURE_FILTER_PROJECTIVE = 0x400,
};

class C3DTexture : public CBaseObject
{
public:
    explicit C3DTexture(SSharedInfos* pSharedInfos);
    ~C3DTexture() override;

    virtual HRESULT Init();
    virtual HRESULT Release();
    virtual void Reserved0() {}
    virtual void Apply(DWORD dwRenderFlags, DWORD dwStage);
    virtual void Bind(DWORD dwStage);
    virtual HRESULT CopyFromRenderTarget(BYTE bSubImage, BYTE bRealSize, BYTE bGrey, DWORD dwLevel);
    virtual void Reserved1(DWORD, DWORD, DWORD) {}
    virtual DWORD GetTexelColor(float fU, float fV);
    // The kinds make the device texture first; the base keeps the name.
    virtual HRESULT CreateFromPixels(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels,
                                     const WCHAR* pszName);
    virtual HRESULT MakeTextureFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName);
    virtual HRESULT LoadTextureFromPacker(SPackerFile* pPacker);
    virtual HRESULT LoadTextureFromFile(const WCHAR* pszPath);
    virtual HRESULT Reserved2(DWORD) { return RESULT_FAILED; }
    virtual bool IsLoaded();

    // A picture decoded during the world's load goes to the device when the texture is first used: each kind
    // calls this first in its operations that use the device texture. A failure is logged and leaves the texture
    // empty.
    void UploadPending();
    // Keeps a decoded picture and the name it was loaded by for the first use (the texture already holds its
    // name, size and depth); null drops the one kept.
    void KeepPicture(C3DTextureRaw* pPicture, const WCHAR* pszName);

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwFlags;
    DWORD m_dwFilterFlags;
    BYTE m_byDepth;
    WORD m_wWidth;
    WORD m_wHeight;
    WCHAR* m_pszName;
    // The queue decoding this texture's picture, until it hands the picture over (null: none).
    CPictureQueue* m_pPendingQueue;
    // The decoded picture kept for the first use (null: none).
    SPendingPicture* m_pPendingPicture;
};
