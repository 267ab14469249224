// The main font load: a TrueType, glyph-atlas or charset font from "[MAIN_FONT]" of the game text.
#include "engine/services/MainFontLoader.h"

#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/ManagedWorld.h"
#include "engine/core/Param.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/services/AssetLoaders.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/QuarnelFont.h"

namespace
{
// Loads, refreshes and gives back the game's main font. LoadMainFont drops the old font, makes one
// of the configured type and fills it from the world's source; for a charset font it reads the
// charset first and then the page pictures, whose number the charset gives. ReloadCharsetPages
// later swaps single pictures by script bits, and ReleaseCharsetPages destroys them before the
// font goes. The pictures hang on the parts of the font's mesh, which is where the later calls
// find them again.
HRESULT LoadCharsetFile(CManagedWorld* pWorld, CCharsetFont* pFont, DWORD dwKind)
{
    SSharedInfos* p = pWorld->m_pSharedInfos;
    CParam* pParam = p->m_pGameParam;
    // Only the pack source is handled here, because two packs can hold the file: the external one
    // is asked first, then the main one.
    if (dwKind != RESOURCE_SOURCE_PACK)
        return AutoLoadFontCharsetFromParam(dwKind, pFont, pParam, u"MAIN_FONT", u"MAIN_FONT_CHARSET_FILE_PATH", u"",
                                            p);
    // The path buffer is shared, so it is emptied first; without settings the lookup then sees an
    // empty name and not the path of an earlier load.
    p->m_szTempPath[0] = 0;
    if (pParam)
        pParam->ReadString(u"MAIN_FONT", u"MAIN_FONT_CHARSET_FILE_PATH", u"", p->m_szTempPath, MAX_PATH);
    if (pWorld->m_packerExternal.pFile && p->pfGetResPacker &&
        p->pfGetResPacker(p->m_szTempPath, &pWorld->m_packerExternal) >= 0)
    {
        // Finding the name in the external pack settles the choice: a failed read here is an error
        // and does not fall back to the main pack.
        if (pFont->LoadFontCharsetFromPacker(&pWorld->m_packerExternal) < 0)
        {
            WriteLog(p->m_szLogPath, 1,
                     u"# CManagedWorld::LoadFont LoadFontCharsetFromPacker external failed! (\"%s\")\n",
                     p->m_szTempPath);
            return RESULT_FAILED;
        }
        return RESULT_OK;
    }
    // The order of the tests matters: the lookup has to select the entry in the packer before the
    // load, which is given no name, reads from it.
    if (!p->m_packer.pFile || !p->pfGetResPacker || p->pfGetResPacker(p->m_szTempPath, &p->m_packer) < 0 ||
        pFont->LoadFontCharsetFromPacker(&p->m_packer) < 0)
    {
        WriteLog(p->m_szLogPath, 1, u"# CManagedWorld::LoadFont LoadFontCharsetFromPacker failed! (\"%s\")\n",
                 p->m_szTempPath);
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

// The name format of the page pictures; false when the text's format is not one integer placeholder.
bool ReadPictureFormat(SSharedInfos* p, WCHAR* pszFormat)
{
    if (p->m_pGameParam)
        p->m_pGameParam->ReadString(u"MAIN_FONT", u"MAIN_FONT_CHARSET_TEXTURE_PATH", u"charset.%d.png", pszFormat,
                                    MAX_PATH);
    else
        FormatString(pszFormat, MAX_PATH, u"charset.%d.png");
    // The format comes from data: it may hold one integer placeholder and nothing else.
    return IsIntegerFormat(pszFormat, 1);
}

// Makes one texture per page picture and hands them to the font in a single call at the end, so a
// picture that fails to load leaves none of them attached. The charset must have been read before,
// since m_nPagePictures bounds the loop.
HRESULT LoadCharsetPictures(CManagedWorld* pWorld, CCharsetFont* pFont, DWORD dwKind)
{
    SSharedInfos* p = pWorld->m_pSharedInfos;
    WCHAR szFormat[MAX_PATH];
    if (!ReadPictureFormat(p, szFormat) || !pWorld->m_p3DEngine)
        return RESULT_FAILED;
    std::vector<C3DTexture*> textures;
    // A failed picture gives back the pictures made so far: the font has not taken them.
    auto GiveBack = [&](HRESULT hr)
    {
        for (C3DTexture* pMade : textures)
            pWorld->m_p3DEngine->DestroyTexture(pMade);
        return hr;
    };
    SPackerFile* pPack = &p->m_packer;
    bool bExternal = false;
    for (DWORD i = 0; i < pFont->m_nPagePictures; ++i)
    {
        C3DTexture* pTexture = pWorld->m_p3DEngine->CreateTexture(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS);
        if (!pTexture)
            return GiveBack(RESULT_FAILED);
        // Listed before it is loaded, so that GiveBack also destroys the texture whose own load
        // fails.
        textures.push_back(pTexture);
        WCHAR szName[MAX_PATH];
        // With the default format, picture 3 is named "charset.3.png".
        FormatString(szName, MAX_PATH, szFormat, static_cast<int>(i));
        if (dwKind == RESOURCE_SOURCE_PACK)
        {
            // Picture 0 decides the pack every picture comes from.
            if (i == 0 && pWorld->m_packerExternal.pFile && p->pfGetResPacker &&
                p->pfGetResPacker(szName, &pWorld->m_packerExternal) >= 0)
            {
                bExternal = true;
                pPack = &pWorld->m_packerExternal;
            }
            // Picture 0 was already looked up in the external pack when bExternal is set, so it is
            // not looked up again. Later pictures use the chosen pack only: if picture 0 came from
            // the external pack and picture 2 is not in it, the load fails even when the main pack
            // has picture 2.
            const bool bFound = i == 0 && bExternal
                                    ? true
                                    : (pPack->pFile && p->pfGetResPacker && p->pfGetResPacker(szName, pPack) >= 0);
            if (!bFound || pTexture->LoadTextureFromPacker(pPack) < 0)
            {
                WriteLog(p->m_szLogPath, 0,
                         bExternal ? u"# CManagedWorld::LoadFont failed! Can't retrieve external packer file \"%s\"\n"
                                   : u"# CManagedWorld::LoadFont failed! Can't retrieve packer file \"%s\"\n",
                         szName);
                return GiveBack(RESULT_FAILED);
            }
        }
        else if (AutoLoadTexture(dwKind, pTexture, szName, p) < 0)
            return GiveBack(RESULT_FAILED);
    }
    if (pFont->SetPageTextures(textures.data(), static_cast<DWORD>(textures.size())) < 0)
        return GiveBack(RESULT_FAILED);
    return RESULT_OK;
}
} // namespace

// Replaces the world's main font. A nonzero bForceCharset wins over LOAD_FONT_TYPE, and without
// settings the type is 0 (TrueType); 1 is a glyph atlas and 2 a charset. After a failure the new
// font object stays in m_pFont, where the next call releases it.
HRESULT LoadMainFont(CManagedWorld* pWorld, BYTE bForceCharset)
{
    SSharedInfos* p = pWorld->m_pSharedInfos;
    CParam* pParam = p->m_pGameParam;
    pWorld->m_iFontType = bForceCharset ? 2 : (pParam ? pParam->ReadInt(u"MAIN_FONT", u"LOAD_FONT_TYPE", 0) : 0);
    const INT iType = pWorld->m_iFontType;
    if (pWorld->m_pFont)
    {
        // The pictures are reached through the old font's mesh, so they have to go back while the
        // font still has it.
        ReleaseCharsetPages(pWorld->m_pFont);
        pWorld->m_pFont->Release();
        delete pWorld->m_pFont;
    }
    // pCharset keeps the derived type for the charset calls below and is null for the other types.
    // An unknown type still gets a plain font before the switch fails.
    CCharsetFont* pCharset = iType == 2 ? new CCharsetFont(p) : nullptr;
    pWorld->m_pFont = pCharset ? pCharset : new CQuarnelFont(p);
    CQuarnelFont* pFont = pWorld->m_pFont;
    if (pFont->Create(FONT_CREATE_SCREEN, 1024) != 0)
    {
        WriteLog(p->m_szLogPath, 0, u"# CManagedWorld::LoadFont failed! CQuarnelFont error\n");
        return RESULT_FAILED;
    }
    const DWORD dwKind = pWorld->GetSourceKind();
    switch (iType)
    {
    case 0:
    {
        // Only the low byte of the setting is kept, so sizes have to lie between 0 and 255; 300
        // would become 44.
        const BYTE byChar =
            static_cast<BYTE>(pParam ? pParam->ReadInt(u"MAIN_FONT", u"MAIN_FONT_TTF_CHAR_SIZE_REF", 30) : 30);
        const BYTE bySpace =
            static_cast<BYTE>(pParam ? pParam->ReadInt(u"MAIN_FONT", u"MAIN_FONT_TTF_SPACE_SIZE_REF", 3) : 3);
        return AutoLoadFontTTFFromParam(dwKind, pFont, byChar, bySpace, pParam, u"MAIN_FONT",
                                        u"MAIN_FONT_TTF_FILE_PATH", u"MAIN_FONT_TTF_FILE_PATH", p) < 0
                   ? RESULT_FAILED
                   : RESULT_OK;
    }
    case 1:
        return AutoLoadFontGlyphFromParam(dwKind, pFont, pParam, u"MAIN_FONT", u"MAIN_FONT_GLYPH_TEXTURE_PATH",
                                          u"MAIN_FONT_GLYPH_TEXTURE_PATH", u"MAIN_FONT", u"MAIN_FONT_GLYPH_FILE_PATH",
                                          u"MAIN_FONT_GLYPH_FILE_PATH", p) < 0
                   ? RESULT_FAILED
                   : RESULT_OK;
    case 2:
        if (LoadCharsetFile(pWorld, pCharset, dwKind) < 0)
            return RESULT_FAILED;
        return LoadCharsetPictures(pWorld, pCharset, dwKind);
    default:
        return RESULT_FAILED;
    }
}

// A page keeps its picture only if its mask holds all the requested bits: mask 6 passes for bits 2
// but not for bits 10, as bit 8 is absent. With dwScriptBits 0 every page passes. A failure stops
// the loop and leaves the pages before it as already changed; a repeated call skips the pictures
// that are present.
HRESULT ReloadCharsetPages(DWORD dwInfoFlags, CCharsetFont* pFont, DWORD dwScriptBits)
{
    if (!pFont || !pFont->m_pMesh || !pFont->m_pMesh->m_p3DEngine)
        return RESULT_FAILED;
    SSharedInfos* p = pFont->m_pSharedInfos;
    C3DObject* pMesh = pFont->m_pMesh;
    C3DEngine* pEngine = pMesh->m_p3DEngine;
    WCHAR szFormat[MAX_PATH];
    if (!ReadPictureFormat(p, szFormat))
        return RESULT_FAILED;
    // For example, info flags of 0x12345 give source kind 2.
    const DWORD dwKind = (dwInfoFlags >> 12) & 0x0F;
    // Page k shows picture k; pages past the pictures have none.
    DWORD nPictures = pFont->m_nPages < pFont->m_nPagePictures ? pFont->m_nPages : pFont->m_nPagePictures;
    // k indexes the page records, the picture names and the mesh parts, so the smallest count is
    // the limit: 5 pages, 3 pictures and 4 parts give k from 0 to 2.
    if (nPictures > pMesh->m_dwPartCount)
        nPictures = pMesh->m_dwPartCount;
    for (DWORD k = 0; k < nPictures; ++k)
    {
        C3DTexture* pTexture = pMesh->GetPartTexture(k, 0);
        if ((pFont->m_pPages[k].dwScriptMask & dwScriptBits) != dwScriptBits)
        {
            if (pTexture)
            {
                // The part lets go of the texture before it is destroyed, so the mesh is not left
                // pointing at a dead one.
                pMesh->SetPartTexture(nullptr, k, 0);
                pEngine->DestroyTexture(pTexture);
            }
            continue;
        }
        if (pTexture)
            continue;
        pTexture = pEngine->CreateTexture(FONT_TEXTURE_FLAGS, FONT_FILTER_FLAGS);
        if (!pTexture)
            return RESULT_FAILED;
        WCHAR szName[MAX_PATH];
        FormatString(szName, MAX_PATH, szFormat, static_cast<int>(k));
        if (AutoLoadTexture(dwKind, pTexture, szName, p) < 0)
        {
            // The texture is not on a part yet, so nothing else would give it back.
            pEngine->DestroyTexture(pTexture);
            return RESULT_FAILED;
        }
        pMesh->SetPartTexture(pTexture, k, 0);
    }
    return RESULT_OK;
}

// The cast yields null for a null pointer or a plain font, and both then do nothing. The loop
// covers every mesh part, not just the picture count, and empties each part it takes from, so a
// second call finds nothing to destroy.
void ReleaseCharsetPages(CQuarnelFont* pFont)
{
    CCharsetFont* pCharset = dynamic_cast<CCharsetFont*>(pFont);
    C3DObject* pMesh = pCharset ? pCharset->m_pMesh : nullptr;
    if (!pMesh || !pMesh->m_p3DEngine)
        return;
    for (DWORD k = 0; k < pMesh->m_dwPartCount; ++k)
    {
        if (C3DTexture* pTexture = pMesh->GetPartTexture(k, 0))
        {
            pMesh->SetPartTexture(nullptr, k, 0);
            pMesh->m_p3DEngine->DestroyTexture(pTexture);
        }
    }
}
