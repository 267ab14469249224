// C3DTextureRaw: one decoded picture in memory (TGA, PNG, JPEG and ".raw" readers, PNG writer).
#pragma once

#include "engine/core/BaseObject.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SPackerFile;

class C3DTextureRaw : public CBaseObject
{
public:
    explicit C3DTextureRaw(SSharedInfos* pSharedInfos);
    // Frees nothing: the owner calls Release first.
    ~C3DTextureRaw() override;

    virtual HRESULT Init();
    // Frees the pixel buffer; size and depth stay.
    virtual HRESULT Release();
    // Keeps an own copy of width x height x depth/8 bytes.
    virtual HRESULT InitCopy(WORD wWidth, WORD wHeight, BYTE byDepth, const BYTE* pPixels);
    // Keeps the pointer itself; the caller frees the buffer.
    virtual HRESULT InitFromPointer(WORD wWidth, WORD wHeight, BYTE byDepth, BYTE* pPixels);
    // The reader is chosen by the extension found in the name.
    virtual HRESULT DecodeFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName);
    // The pack handle is positioned at the entry's data; the read stays inside the entry.
    virtual HRESULT DecodeFromPacker(SPackerFile* pPacker);
    virtual HRESULT DecodeFromFile(const WCHAR* pszPath);
    // DecodeFromAddress without the resource log's note: the decode of a picture whose load was noted already.
    HRESULT DecodeBytes(const void* pData, DWORD dwSize, const WCHAR* pszName);
    // True when the name chooses the PNG reader.
    static bool IsPngName(const WCHAR* pszName);
    // The width, height and depth that decoding a PNG file's bytes gives, read from its header; false when the
    // header does not tell them for certain, or the picture would break the power-of-two rule or be reduced.
    static bool PredictPng(const SSharedInfos* pSharedInfos, const BYTE* pData, size_t nSize, WORD* pwWidth,
                           WORD* pwHeight, BYTE* pbyDepth);
    // Writes the buffer as an 8-bit PNG, the buffer's first row as the file's top row.
    virtual HRESULT SaveToPng(const WCHAR* pszPath);

    // Reduces the picture by box averaging until it fits the device's largest texture.
    void FitToDevice(const WCHAR* pszName);

    SSharedInfos* m_pSharedInfos;
    BYTE m_byDepth; // 8 grey, 16 grey-alpha, 24 RGB, 32 RGBA; 0 while empty
    WORD m_wWidth;
    WORD m_wHeight;
    BYTE* m_pPixels; // rows bottom-up, no padding
    bool m_bOwnsPixels;
};
