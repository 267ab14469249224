// CQuarnelFont: the text font (256 glyph rectangles, an info record and one screen mesh rewritten per text).
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"
#include "engine/services/TrueTypeAtlas.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SPackerFile;
class C3DObject;
class C3DTexture;
class CParam;
class CStream;

// Drawing flags of DrawText.
enum : DWORD
{
    FONT_CENTER_X = 0x1,
    FONT_CENTER_Y = 0x2,
    FONT_SCREEN_CENTER_X = 0x4,
    FONT_SCREEN_CENTER_Y = 0x8,
    FONT_SCREEN_RIGHT = 0x10,
    FONT_PORTRAIT = 0x20,
    FONT_HALF_TURN = 0x40,
    FONT_WIDEN = 0x80,
    FONT_SHADOW = 0x100,
    FONT_HOVER_MARGIN = 0x200,
    FONT_HOVER_BRIGHTEN = 0x400,
    FONT_ROTATE = 0x800,
    FONT_MATRIX = 0x1000,
    FONT_ALIGN_MASK = 0xFFFF,
};

// Create flags of CQuarnelFont::Create.
enum : DWORD
{
    FONT_CREATE_SCREEN = 0x1,
    FONT_CREATE_LIT = 0x2,
    FONT_CREATE_CULL_NONE = 0x4,
    FONT_CREATE_CULL_CCW = 0x8,
    FONT_CREATE_CULL_CW = 0x10,
};

constexpr DWORD FONT_RENDER_FLAGS = 0x20C29;
constexpr DWORD FONT_TEXTURE_FLAGS = 1;
constexpr DWORD FONT_FILTER_FLAGS = 0x52;
constexpr WORD GLYPH_FILE_VERSION = 2;
constexpr DWORD GLYPH_FILE_SIZE = 4110;

// The info record: the size the glyphs were drawn at and the texture size (12 bytes in files).
struct SFontInfo
{
    BYTE byReferenceSize;
    FLOAT fTextureWidth;
    FLOAT fTextureHeight;
};

class CQuarnelFont : public CBaseObject
{
public:
    explicit CQuarnelFont(SSharedInfos* pSharedInfos);
    ~CQuarnelFont() override;
    CQuarnelFont(const CQuarnelFont&) = delete;
    CQuarnelFont& operator=(const CQuarnelFont&) = delete;

    virtual HRESULT CopyFrom(CQuarnelFont* pOther, DWORD dwMaxChars);
    virtual HRESULT Create(DWORD dwFlags, DWORD dwMaxChars);
    virtual HRESULT Release();
    // Draws the text; pPointer (two floats or null) is tested for the hover value returned in z.
    virtual vec3* DrawText(vec3* pOut, const WCHAR* pszText, const vec3* pPosition, DWORD dwFlags, DWORD dwColor,
                           float fWidth, float fHeight, const float* pPointer, const void* pExtra, DWORD dwStride);
    virtual vec3* BuildQuads(vec3* pOut, const WCHAR* pszText, float fLineStartX, const vec3* pPosition, DWORD dwFlags,
                             DWORD dwVertexColor, float fWidth, float fHeight, const float* pPointer,
                             const void* pTable, DWORD dwStride);
    virtual HRESULT RenderQuads(DWORD dwFlags, const void* pExtra, DWORD dwStride);

    // Bitmap grid: the texture of equal cells, then the grid description.
    virtual HRESULT MakeTextureFromAddress(CParam* pDescription, const void* pData, DWORD dwSize, const WCHAR* pszName);
    virtual HRESULT LoadTextureFromPacker(CParam* pDescription, SPackerFile* pPacker);
    virtual HRESULT LoadTextureFromFile(CParam* pDescription, const WCHAR* pszPath);
    // TrueType face rendered into an atlas at load.
    virtual HRESULT MakeFontTTFFromAddress(const WCHAR* pszName, const void* pData, DWORD dwSize, BYTE byCharSize,
                                           BYTE bySpaceSize);
    virtual HRESULT LoadFontTTFFromPacker(SPackerFile* pPacker, BYTE byCharSize, BYTE bySpaceSize);
    virtual HRESULT LoadFontTTFFromFile(const WCHAR* pszPath, BYTE byCharSize, BYTE bySpaceSize);
    // Writes "%s.%dx%d.%d.%d.glyph" and ".png" beside the TrueType file.
    virtual HRESULT WriteFontGlyphFiles(const WCHAR* pszPath, BYTE byCharSize, BYTE bySpaceSize);
    // Glyph atlas: a ".png" picture and a ".glyph" table.
    virtual HRESULT MakeFontGlyphFromAddress(const void* pTextureData, DWORD dwTextureSize, const void* pTableData,
                                             DWORD dwTableSize);
    virtual HRESULT MakeGlyphTextureFromAddress(const void* pData, DWORD dwSize);
    virtual HRESULT MakeGlyphTableFromAddress(const void* pData, DWORD dwSize);
    virtual HRESULT LoadFontGlyphFromPacker(SPackerFile* pTexturePacker, SPackerFile* pTablePacker);
    virtual HRESULT LoadGlyphTextureFromPacker(SPackerFile* pPacker);
    virtual HRESULT LoadGlyphTableFromPacker(SPackerFile* pPacker);
    virtual HRESULT LoadFontGlyphFromFile(const WCHAR* pszTexturePath, const WCHAR* pszTablePath);
    virtual HRESULT LoadGlyphTextureFromFile(const WCHAR* pszPath);
    virtual HRESULT LoadGlyphTableFromFile(const WCHAR* pszPath);

    virtual vec3* MeasureText(vec3* pOut, const WCHAR* pszText, float fWidth, float fHeight);
    virtual vec3* AlignText(vec3* pOut, const vec3* pPosition, DWORD dwFlags, const vec3* pSize);
    // Copies the text into pszOut (nOutCapacity units with the terminator), turning break characters into line
    // feeds so that no line passes wMaxWidth; returns the units written before the terminator. A unit wider than
    // the line stands alone on its line.
    virtual DWORD WrapText(float fWidth, float fIgnored, const WCHAR* pszText, WCHAR* pszOut, DWORD nOutCapacity,
                           WORD wMaxWidth, WCHAR wBreak, const WCHAR* pszNoBreakBefore, const WCHAR* pszNoBreakAfter);
    virtual C3DTexture* GetPageTexture(DWORD dwPage);
    // The 256 records (code k + 32 for record k) and the info record, after the version.
    virtual HRESULT ReadGlyphTable(CStream* pStream);

    bool HitTest(const WCHAR* pszText, const vec3* pSize, DWORD dwFlags, vec3* pPosition, const float* pPointer,
                 float fScreenHeight);
    void SetGlyph(DWORD dwCode, const SGlyphRect* pGlyph);

    SSharedInfos* m_pSharedInfos;
    SGlyphRect* m_pGlyphs = nullptr;
    SFontInfo* m_pInfo = nullptr;
    const WCHAR* m_pszText = nullptr;
    const WCHAR* m_pszCurrent = nullptr;
    int32_t m_iCullMode = 1;
    DWORD m_dwMaxChars = 1024;
    C3DObject* m_pMesh = nullptr;
    // The TrueType atlas this font made: the mesh shows it without holding a reference, so the font gives it back
    // to the renderer at Release and when another face replaces it.
    C3DTexture* m_pAtlas = nullptr;

protected:
    // Drawn width of one glyph at character width 1 (0 for an absent one or a code outside the table).
    virtual float GlyphAdvance(DWORD dwCode) const;
    // Makes the mesh for the create flags (kind, cull mode); false when no mesh can be had.
    bool MakeMesh(DWORD dwFlags, DWORD dwCreateFlags, DWORD dwRenderFlags, bool bFromFlags);
    // Glyph width factor of a glyph and an info record.
    static float AdvanceOf(const SGlyphRect& g, const SFontInfo& info);
    // Reads the bitmap-grid description into the glyph table.
    void ReadGrid(CParam* pDescription);
    // Renders an atlas from an opened face into the glyph table and the mesh texture.
    HRESULT BuildTrueType(CTrueTypeAtlas* pAtlas, BYTE byCharSize, BYTE bySpaceSize);
    // Reads the version and the table from a stream that the caller opened.
    HRESULT ReadGlyphFile(CStream* pStream);
    // Sets the mesh matrix for RenderQuads.
    void SetDrawMatrix(DWORD dwFlags, const void* pExtra, float fShadowX, float fShadowY);
};
