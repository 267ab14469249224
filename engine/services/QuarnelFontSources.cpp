// CQuarnelFont sources: bitmap grids, TrueType faces rendered at load, and glyph atlases (".glyph" and ".png").
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/FileStream.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/MemoryStream.h"
#include "engine/core/PackerStream.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/services/QuarnelFont.h"

namespace
{
// Largest TrueType entry read into memory from a pack.
constexpr DWORD MAX_TTF_BYTES = 64u << 20;

// Grid keys by character code; a code without a key keeps an absent glyph.
const WCHAR* GridKey(DWORD c)
{
    // Null tells ReadGrid to build the key itself for digits and letters and to skip the other
    // codes. Some codes have a word in place of the character: a comma is looked up as VIRGULE and
    // an equals sign as EGAL.
    switch (c)
    {
    case 32:
        return u"SPACE";
    case 33:
        return u"!";
    case 34:
        return u"\"";
    case 35:
        return u"#";
    case 36:
        return u"$";
    case 38:
        return u"&";
    case 39:
        return u"'";
    case 40:
        return u"(";
    case 41:
        return u")";
    case 42:
        return u"*";
    case 43:
        return u"+";
    case 44:
        return u"VIRGULE";
    case 45:
        return u"-";
    case 46:
        return u"POINT";
    case 47:
        return u"/";
    case 58:
        return u"2POINTS";
    case 59:
        return u"POINT_VIRG";
    case 60:
        return u"<";
    case 61:
        return u"EGAL";
    case 62:
        return u">";
    case 63:
        return u"?";
    case 64:
        return u"AROBAZ";
    case 91:
        return u"CROCHET_OPEN";
    case 92:
        return u"\\";
    case 93:
        return u"CROCHET_CLOSE";
    case 95:
        return u"_";
    case 123:
        return u"}";
    case 125:
        return u"}";
    case 137:
        return u"POURCENT";
    default:
        return nullptr;
    }
}

// A decimal number of the whole text; false for anything else.
bool ParseDecimal(const WCHAR* p, const WCHAR* pEnd, int* piValue)
{
    // An empty part is refused, so "3." does not name a cell.
    if (p == pEnd)
        return false;
    int v = 0;
    for (; p < pEnd; ++p)
    {
        // The bound is tested before the next digit is added, so the value stays at or below
        // 1000009 and cannot overflow. A sign or a space is refused like a letter.
        if (*p < u'0' || *p > u'9' || v > 100000)
            return false;
        v = v * 10 + (*p - u'0');
    }
    *piValue = v;
    return true;
}

// The whole pack entry the handle is positioned at.
bool ReadPackerEntry(SPackerFile* pPacker, std::vector<BYTE>* pData)
{
    // The size comes from the pack entry, so it is bounded before it is used for the allocation;
    // an empty entry is refused too.
    if (!pPacker || !pPacker->pFile || pPacker->dwEntrySize == 0 || pPacker->dwEntrySize > MAX_TTF_BYTES)
        return false;
    pData->assign(pPacker->dwEntrySize, 0);
    CPackerStream stream(STREAM_READ, pPacker);
    const bool bOk = stream.Open() >= 0 && stream.Read(pData->data(), 1, pPacker->dwEntrySize);
    stream.Close();
    return bOk;
}
} // namespace

void CQuarnelFont::ReadGrid(CParam* pDescription)
{
    if (!pDescription)
        return;
    INT nCols = pDescription->ReadInt(u"FONT", u"NB_COL", 16);
    INT nRows = pDescription->ReadInt(u"FONT", u"NB_ROW", 16);
    // Outside 1 to 256 the default of 16 is used. A 0 would divide by zero below, and above 256
    // the integer division would itself give 0 as the next divisor.
    if (nCols < 1 || nCols > 256)
        nCols = 16;
    if (nRows < 1 || nRows > 256)
        nRows = 16;
    const float fCellW = 1.0f / static_cast<float>(256 / nCols);
    const float fCellH = 1.0f / static_cast<float>(256 / nRows);
    for (DWORD c = 0; c < 256; ++c)
    {
        WCHAR szKey[16];
        const WCHAR* pszKey = GridKey(c);
        if (!pszKey)
        {
            if (c >= '0' && c <= '9')
                FormatString(szKey, 16, u"%c", static_cast<WCHAR>(c));
            else if (c >= 'A' && c <= 'Z')
                FormatString(szKey, 16, u"MAJ_%c", static_cast<WCHAR>(c));
            else if (c >= 'a' && c <= 'z')
                FormatString(szKey, 16, u"MIN_%c", static_cast<WCHAR>(c));
            else
                continue;
            pszKey = szKey;
        }
        WCHAR szValue[64];
        // A key that the description lacks gets the default 1.1, the first cell, so it still
        // counts as a glyph. A value that does not read as two numbers leaves the glyph as it was.
        pDescription->ReadString(u"FONT", pszKey, u"1.1", szValue, 64);
        const WCHAR* pDot = szValue;
        while (*pDot && *pDot != u'.')
            ++pDot;
        if (!*pDot)
            continue;
        const WCHAR* pEnd = pDot + 1;
        while (*pEnd)
            ++pEnd;
        int iCol = 0, iRow = 0;
        if (!ParseDecimal(szValue, pDot, &iCol) || !ParseDecimal(pDot + 1, pEnd, &iRow))
            continue;
        // Cells count from 1. On a 16 by 16 grid "3.2" is column 3, row 2: left 0.125, top 0.0625,
        // right 0.1875, bottom 0.125.
        const SGlyphRect g{(iCol - 1) * fCellW, (iRow - 1) * fCellH, iCol * fCellW, iRow * fCellH};
        SetGlyph(c, &g);
    }
}

HRESULT CQuarnelFont::MakeTextureFromAddress(CParam* pDescription, const void* pData, DWORD dwSize,
                                             const WCHAR* pszName)
{
    // The grid is read only after the texture has loaded, so a failure leaves the glyph table
    // unchanged. The info record is not written: in a font fresh from Create it is zero, and each
    // glyph advances by one character width.
    if (!m_pMesh ||
        m_pMesh->MakeTextureFromAddress(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS, pData, dwSize, 0, pszName) < 0)
    {
        WriteLog(m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr, 0,
                 u"# CQuarnelFont::MakeTextureFromAddress failed! (\"%s\")\n", pszName);
        return RESULT_FAILED;
    }
    ReadGrid(pDescription);
    return RESULT_OK;
}

HRESULT CQuarnelFont::LoadTextureFromPacker(CParam* pDescription, SPackerFile* pPacker)
{
    if (!m_pMesh || m_pMesh->LoadTextureFromPacker(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS, pPacker, 0) < 0)
    {
        WriteLog(m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr, 0,
                 u"# CQuarnelFont::LoadTextureFromPacker failed! (\"%s\")\n", pPacker ? pPacker->szEntryName : u"");
        return RESULT_FAILED;
    }
    ReadGrid(pDescription);
    return RESULT_OK;
}

HRESULT CQuarnelFont::LoadTextureFromFile(CParam* pDescription, const WCHAR* pszPath)
{
    if (!m_pMesh || m_pMesh->LoadTextureFromFile(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS, pszPath, 0) < 0)
    {
        WriteLog(m_pSharedInfos ? m_pSharedInfos->m_szLogPath : nullptr, 0,
                 u"# CQuarnelFont::LoadTextureFromFile failed! (\"%s\")\n", pszPath);
        return RESULT_FAILED;
    }
    ReadGrid(pDescription);
    return RESULT_OK;
}

HRESULT CQuarnelFont::BuildTrueType(CTrueTypeAtlas* pAtlas, BYTE byCharSize, BYTE bySpaceSize)
{
    if (pAtlas->SetCharSize(byCharSize) < 0 || pAtlas->Layout(32, false) < 0)
        return RESULT_FAILED;
    SGlyphRect rects[TTF_ATLAS_GLYPHS];
    if (pAtlas->Render(bySpaceSize, rects) < 0)
        return RESULT_FAILED;
    // Rectangle k belongs to code 32 + k, so codes below 32 are not touched, and SetGlyph drops
    // those from 256 up. The table changes before the texture is made, so a later failure still
    // leaves the new rectangles in place.
    for (DWORD k = 0; k < TTF_ATLAS_GLYPHS; ++k)
        SetGlyph(32 + k, &rects[k]);
    HRESULT hr = RESULT_FAILED;
    C3DEngine* pEngine = m_pMesh ? m_pMesh->m_p3DEngine : nullptr;
    C3DTexture* pTexture = pEngine ? pEngine->CreateTexture(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS) : nullptr;
    if (pTexture)
    {
        if (pTexture->CreateFromPixels(static_cast<WORD>(TTF_ATLAS_WIDTH), static_cast<WORD>(pAtlas->m_dwHeight), 8,
                                       pAtlas->m_vAtlas.data(), nullptr) >= 0)
        {
            // The mesh is pointed at the new texture before the old atlas is destroyed, because it
            // holds no reference of its own. When the pixels cannot be set, the new texture is
            // destroyed and the old atlas stays in use.
            m_pMesh->SetTexture(pTexture, 0);
            if (m_pAtlas)
                pEngine->DestroyTexture(m_pAtlas);
            m_pAtlas = pTexture;
            hr = RESULT_OK;
        }
        else
            pEngine->DestroyTexture(pTexture);
    }
    // The character size becomes the reference size: at size 32, a glyph 16 texels wide advances
    // by 0.5 character widths in AdvanceOf.
    if (m_pInfo)
        *m_pInfo = SFontInfo{byCharSize, static_cast<float>(TTF_ATLAS_WIDTH), static_cast<float>(pAtlas->m_dwHeight)};
    return hr;
}

HRESULT CQuarnelFont::MakeFontTTFFromAddress(const WCHAR*, const void* pData, DWORD dwSize, BYTE byCharSize,
                                             BYTE bySpaceSize)
{
    CTrueTypeAtlas atlas;
    if (atlas.Open(pData, dwSize) < 0)
        return RESULT_FAILED;
    return BuildTrueType(&atlas, byCharSize, bySpaceSize);
}

HRESULT CQuarnelFont::LoadFontTTFFromPacker(SPackerFile* pPacker, BYTE byCharSize, BYTE bySpaceSize)
{
    std::vector<BYTE> data;
    if (!ReadPackerEntry(pPacker, &data))
        return RESULT_FAILED;
    // The vector stays alive until the atlas has been built and destroyed inside this call, so the
    // face may read from it throughout.
    return MakeFontTTFFromAddress(pPacker->szEntryName, data.data(), static_cast<DWORD>(data.size()), byCharSize,
                                  bySpaceSize);
}

HRESULT CQuarnelFont::LoadFontTTFFromFile(const WCHAR* pszPath, BYTE byCharSize, BYTE bySpaceSize)
{
    CTrueTypeAtlas atlas;
    if (atlas.OpenFile(pszPath) < 0)
        return RESULT_FAILED;
    return BuildTrueType(&atlas, byCharSize, bySpaceSize);
}

HRESULT CQuarnelFont::WriteFontGlyphFiles(const WCHAR* pszPath, BYTE byCharSize, BYTE bySpaceSize)
{
    CTrueTypeAtlas atlas;
    if (atlas.OpenFile(pszPath) < 0 || atlas.SetCharSize(byCharSize) < 0 || atlas.Layout(32, false) < 0)
        return RESULT_FAILED;
    SGlyphRect rects[TTF_ATLAS_GLYPHS];
    const HRESULT hrRender = atlas.Render(bySpaceSize, rects);
    const DWORD H = atlas.m_dwHeight;
    if (m_pInfo)
        *m_pInfo = SFontInfo{byCharSize, static_cast<float>(TTF_ATLAS_WIDTH), static_cast<float>(H)};
    if (hrRender < 0)
        return RESULT_FAILED;
    WCHAR szName[MAX_PATH];
    // A path too long for the buffer fails here, before either file is opened for writing.
    if (FormatString(szName, MAX_PATH, u"%s.%dx%d.%d.%d.glyph", pszPath, static_cast<int>(TTF_ATLAS_WIDTH),
                     static_cast<int>(H), byCharSize, bySpaceSize) < 0)
        return RESULT_FAILED;
    CFileStream table(STREAM_WRITE, szName);
    if (table.Open() < 0)
        return RESULT_FAILED;
    // The field order is what ReadGlyphFile expects: 2 bytes of version, 256 records of 16 bytes
    // and 12 bytes of info make the 4110 of GLYPH_FILE_SIZE.
    bool bOk = WriteU16(&table, GLYPH_FILE_VERSION);
    for (DWORD k = 0; k < TTF_ATLAS_GLYPHS && bOk; ++k)
        bOk = WriteF32(&table, rects[k].fLeft) && WriteF32(&table, rects[k].fTop) &&
              WriteF32(&table, rects[k].fRight) && WriteF32(&table, rects[k].fBottom);
    // The character size is one byte padded to four, and ReadGlyphTable takes it from the first.
    const BYTE info[4] = {byCharSize, 0, 0, 0};
    bOk = bOk && table.Write(info, 1, 4) && WriteF32(&table, static_cast<float>(TTF_ATLAS_WIDTH)) &&
          WriteF32(&table, static_cast<float>(H));
    table.Close();
    if (!bOk)
        return RESULT_FAILED;
    // White texels with the coverage as alpha, the atlas's top row first.
    std::vector<BYTE> rgba(static_cast<size_t>(TTF_ATLAS_WIDTH) * H * 4);
    for (DWORD y = 0; y < H; ++y)
    {
        // The atlas rows are taken from last to first: with H at 256, picture row 0 comes from
        // atlas row 255. The rectangles in the table are written just as Render gave them.
        const BYTE* pSource = atlas.m_vAtlas.data() + static_cast<size_t>(H - 1 - y) * TTF_ATLAS_WIDTH;
        BYTE* pDest = rgba.data() + static_cast<size_t>(y) * TTF_ATLAS_WIDTH * 4;
        for (DWORD x = 0; x < TTF_ATLAS_WIDTH; ++x)
        {
            pDest[4 * x] = pDest[4 * x + 1] = pDest[4 * x + 2] = 255;
            pDest[4 * x + 3] = pSource[x];
        }
    }
    // This name is two characters shorter than the table's, which fitted, so the result needs no
    // check.
    FormatString(szName, MAX_PATH, u"%s.%dx%d.%d.%d.png", pszPath, static_cast<int>(TTF_ATLAS_WIDTH),
                 static_cast<int>(H), byCharSize, bySpaceSize);
    C3DTextureRaw picture(m_pSharedInfos);
    HRESULT hr = picture.InitFromPointer(static_cast<WORD>(TTF_ATLAS_WIDTH), static_cast<WORD>(H), 32, rgba.data());
    if (hr >= 0)
        hr = picture.SaveToPng(szName);
    // The pixels belong to rgba. Clearing the pointer before picture is destroyed, on success and
    // failure alike, leaves the vector as their one owner.
    picture.m_pPixels = nullptr;
    return hr < 0 ? RESULT_FAILED : RESULT_OK;
}

HRESULT CQuarnelFont::ReadGlyphTable(CStream* pStream)
{
    if (!pStream)
        return RESULT_FAILED;
    // Records are stored as they are read, so a stream that ends early leaves the earlier ones
    // changed. Those for codes above 255 are dropped by SetGlyph but still have to be read to
    // reach the info record.
    for (DWORD k = 0; k < TTF_ATLAS_GLYPHS; ++k)
    {
        SGlyphRect g;
        if (!ReadF32(pStream, &g.fLeft) || !ReadF32(pStream, &g.fTop) || !ReadF32(pStream, &g.fRight) ||
            !ReadF32(pStream, &g.fBottom))
            return RESULT_FAILED;
        SetGlyph(32 + k, &g);
    }
    BYTE head[4];
    SFontInfo info{};
    if (!pStream->Read(head, 1, 4) || !ReadF32(pStream, &info.fTextureWidth) || !ReadF32(pStream, &info.fTextureHeight))
        return RESULT_FAILED;
    info.byReferenceSize = head[0];
    // The info record is replaced only once all of it has been read.
    if (m_pInfo)
        *m_pInfo = info;
    return RESULT_OK;
}

HRESULT CQuarnelFont::ReadGlyphFile(CStream* pStream)
{
    WORD wVersion = 0;
    // The version is checked before the table is touched, so a file of another version changes
    // nothing.
    if (!ReadU16(pStream, &wVersion) || wVersion != GLYPH_FILE_VERSION)
        return RESULT_FAILED;
    return ReadGlyphTable(pStream);
}

HRESULT CQuarnelFont::MakeGlyphTextureFromAddress(const void* pData, DWORD dwSize)
{
    // The atlas picture is a PNG; the name tells the decoder so.
    if (!m_pMesh ||
        m_pMesh->MakeTextureFromAddress(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS, pData, dwSize, 0, u"glyph.png") < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CQuarnelFont::MakeGlyphTableFromAddress(const void* pData, DWORD dwSize)
{
    // The block must hold the whole table file, so a short one changes nothing.
    if (!pData || dwSize < GLYPH_FILE_SIZE)
        return RESULT_FAILED;
    // Bytes past the table are not read, so a larger block is accepted.
    CMemoryStream stream(STREAM_READ, pData, dwSize);
    HRESULT hr = stream.Open() >= 0 ? ReadGlyphFile(&stream) : RESULT_FAILED;
    stream.Close();
    return hr;
}

HRESULT CQuarnelFont::MakeFontGlyphFromAddress(const void* pTextureData, DWORD dwTextureSize, const void* pTableData,
                                               DWORD dwTableSize)
{
    // The picture goes first, so the mesh already shows the new one if the table then fails.
    if (MakeGlyphTextureFromAddress(pTextureData, dwTextureSize) < 0)
        return RESULT_FAILED;
    return MakeGlyphTableFromAddress(pTableData, dwTableSize);
}

HRESULT CQuarnelFont::LoadGlyphTextureFromPacker(SPackerFile* pPacker)
{
    if (!m_pMesh || m_pMesh->LoadTextureFromPacker(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS, pPacker, 0) < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CQuarnelFont::LoadGlyphTableFromPacker(SPackerFile* pPacker)
{
    CPackerStream stream(STREAM_READ, pPacker);
    // No size is checked ahead as for a memory block; a short entry fails while it is read, after
    // the glyphs before its end have been stored.
    HRESULT hr = stream.Open() >= 0 ? ReadGlyphFile(&stream) : RESULT_FAILED;
    stream.Close();
    return hr;
}

HRESULT CQuarnelFont::LoadFontGlyphFromPacker(SPackerFile* pTexturePacker, SPackerFile* pTablePacker)
{
    // A null packer skips its half, so the picture or the table can be replaced alone; with both
    // null this succeeds and changes nothing.
    if (pTexturePacker && LoadGlyphTextureFromPacker(pTexturePacker) < 0)
        return RESULT_FAILED;
    if (pTablePacker && LoadGlyphTableFromPacker(pTablePacker) < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CQuarnelFont::LoadGlyphTextureFromFile(const WCHAR* pszPath)
{
    if (!m_pMesh || m_pMesh->LoadTextureFromFile(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS, pszPath, 0) < 0)
        return RESULT_FAILED;
    return RESULT_OK;
}

HRESULT CQuarnelFont::LoadGlyphTableFromFile(const WCHAR* pszPath)
{
    CFileStream stream(STREAM_READ, pszPath);
    HRESULT hr = stream.Open() >= 0 ? ReadGlyphFile(&stream) : RESULT_FAILED;
    stream.Close();
    return hr;
}

HRESULT CQuarnelFont::LoadFontGlyphFromFile(const WCHAR* pszTexturePath, const WCHAR* pszTablePath)
{
    // Both files are required here, unlike in the pack variant, and the table is not opened when
    // the picture fails.
    if (LoadGlyphTextureFromFile(pszTexturePath) < 0)
        return RESULT_FAILED;
    return LoadGlyphTableFromFile(pszTablePath);
}
