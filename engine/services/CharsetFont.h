// CCharsetFont: the multi-page font; page k holds codes 256k to 256k + 255 with its own glyphs, info and mesh part.
#pragma once

#include "engine/services/QuarnelFont.h"

// One page record: the script bits of the languages that use it and its remap codes.
struct SCharsetPage
{
    DWORD dwScriptMask;
    DWORD dwReserved;
    WORD* pwRemap; // owned
    DWORD nRemap;
};

// Bounds of a charset: a page per 256 UCS-2 codes, a remap code per page index.
constexpr DWORD CHARSET_MAX_PAGES = 256;
constexpr DWORD CHARSET_MAX_REMAP = 256;

class CCharsetFont : public CQuarnelFont
{
public:
    explicit CCharsetFont(SSharedInfos* pSharedInfos);
    ~CCharsetFont() override;

    HRESULT CopyFrom(CQuarnelFont* pOther, DWORD dwMaxChars) override;
    // Makes the mesh as the base font does, without vertices or tables: they come with the charset.
    HRESULT Create(DWORD dwFlags, DWORD dwMaxChars) override;
    HRESULT Release() override;
    vec3* BuildQuads(vec3* pOut, const WCHAR* pszText, float fLineStartX, const vec3* pPosition, DWORD dwFlags,
                     DWORD dwVertexColor, float fWidth, float fHeight, const float* pPointer, const void* pTable,
                     DWORD dwStride) override;
    vec3* MeasureText(vec3* pOut, const WCHAR* pszText, float fWidth, float fHeight) override;
    vec3* AlignText(vec3* pOut, const vec3* pPosition, DWORD dwFlags, const vec3* pSize) override;
    DWORD WrapText(float fWidth, float fIgnored, const WCHAR* pszText, WCHAR* pszOut, DWORD nOutCapacity,
                   WORD wMaxWidth, WCHAR wBreak, const WCHAR* pszNoBreakBefore, const WCHAR* pszNoBreakAfter) override;

    virtual HRESULT MakeFontCharsetFromAddress(const void* pData, DWORD dwSize);
    virtual HRESULT LoadFontCharsetFromPacker(SPackerFile* pPacker);
    virtual HRESULT LoadFontCharsetFromFile(const WCHAR* pszPath);
    // Texture i goes to part i, stage 0, for i below the count (no reference taken); more than T fails.
    virtual HRESULT SetPageTextures(C3DTexture** ppTextures, DWORD nCount);
    virtual void ReservedEmptyHook() {}
    virtual void RemapChars(WCHAR* pszText);
    // Reads a ".charset". A wrong version changes nothing; any later failure leaves the font with no pages.
    virtual HRESULT ReadCharset(CStream* pStream);

    SCharsetPage* m_pPages = nullptr;
    DWORD m_nPages = 0;
    DWORD m_nPagePictures = 0;
    DWORD* m_pPageVertexCounts = nullptr;

protected:
    float GlyphAdvance(DWORD dwCode) const override;

private:
    void FreePages();
    // Rebuilds the mesh with one part and one block of 6 x m_dwMaxChars vertices per page.
    HRESULT BuildPageMesh();
    // Leaves the font with no pages and its mesh drawing nothing.
    void ClearPages();
};
