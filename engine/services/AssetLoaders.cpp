// The asset loaders: read the name, resolve it for the source kind, call the target, log and fail on a failure.
#include "engine/services/AssetLoaders.h"

#include <cstdio>

#include "engine/core/FileStream.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Param.h"
#include "engine/core/SharedInfos.h"
#include "engine/core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/services/CharsetFont.h"
#include "engine/services/QuarnelFont.h"

namespace
{
// The kinds are compared for equality and not tested as bits. Callers keep only the low byte of
// dwKind first, so 0x104 counts as 4, while 3 matches none of them.
constexpr DWORD KIND_MEMORY = 1;
constexpr DWORD KIND_PACK = 2;
constexpr DWORD KIND_FILE = 4;

// The three messages of a loader, by kind.
struct SMessages
{
    // Each message is a format with one "%s", which Fail fills with the resolved name.
    const WCHAR* pszMemory;
    const WCHAR* pszPack;
    const WCHAR* pszFile;
};

// Logs and hands back RESULT_FAILED, so a loader can report and leave in a single return
// statement. The message is used as the format, so it must take exactly one string.
HRESULT Fail(SSharedInfos* p, const WCHAR* pszMessage, const WCHAR* pszName)
{
    WriteLog(p->m_szLogPath, 1, pszMessage, pszName);
    return RESULT_FAILED;
}

// Reads the name for the kind: the value (kinds 1 and 2) or the data folder followed by it (kind 4).
void ReadName(DWORD dwKind, CParam* pParam, const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault,
              SSharedInfos* p, WCHAR* pszOut)
{
    // The output starts as an empty string, so it is terminated even if the read below leaves it
    // untouched.
    pszOut[0] = 0;
    // The kind must already be cut to its low byte here, since the test is a plain comparison. A
    // kind other than 4, unknown ones included, gets the bare value without the data folder.
    if (dwKind == KIND_FILE)
    {
        // Without a parameter store the default itself is the name, and a null default counts as
        // empty. No separator is added: a data path "data/" and a default "a.png" give
        // "data/a.png", so the data path has to end in its own slash.
        if (pParam)
            pParam->ReadPath(pszSection, pszKey, pszDefault, pszOut, MAX_PATH, p->m_szDataPath);
        else
            FormatString(pszOut, MAX_PATH, u"%s%s", p->m_szDataPath, pszDefault ? pszDefault : u"");
    }
    else if (pParam)
        pParam->ReadString(pszSection, pszKey, pszDefault, pszOut, MAX_PATH);
    else
        FormatString(pszOut, MAX_PATH, u"%s", pszDefault ? pszDefault : u"");
}

// The result goes into the shared m_resStatic, so each look-up through here replaces the one
// before, and the block has to be used before the next call. A host that set no callback is
// treated as not having the resource.
bool LookUpStatic(SSharedInfos* p, const WCHAR* pszName)
{
    return p->pfGetResStatic && p->pfGetResStatic(pszName, &p->m_resStatic) >= 0;
}

// Unlike the static look-up, the result goes where the caller says: the shared m_packer for a
// single asset, or a local one when two entries are handled in the same load.
bool LookUpPacker(SSharedInfos* p, const WCHAR* pszName, SPackerFile* pPacker)
{
    return p->pfGetResPacker && p->pfGetResPacker(pszName, pPacker) >= 0;
}

// The common three-way branch over a target with one memory, one pack and one file operation.
template <typename TMemory, typename TPack, typename TFile>
HRESULT LoadByKind(DWORD dwKind, const WCHAR* pszName, SSharedInfos* p, const SMessages& messages, TMemory memory,
                   TPack pack, TFile file)
{
    // Only the low byte selects the source, so callers may pass dwKind with higher bits set.
    switch (dwKind & 0xFF)
    {
    // The || order matters: the target runs only after a successful look-up, when m_resStatic
    // holds this asset. A missing resource and a target that rejects the data give the same log
    // line.
    case KIND_MEMORY:
        if (!LookUpStatic(p, pszName) || memory(p->m_resStatic.pData, p->m_resStatic.dwSize, pszName) < 0)
            return Fail(p, messages.pszMemory, pszName);
        return RESULT_OK;
    case KIND_PACK:
        // The shared m_packer is filled by the look-up and then handed to the target by address,
        // so after the call it still describes this entry.
        if (!LookUpPacker(p, pszName, &p->m_packer) || pack(&p->m_packer) < 0)
            return Fail(p, messages.pszPack, pszName);
        return RESULT_OK;
    // pszName is already a full path here, because ReadName or AutoLoadTexture has put the data
    // folder in front for this kind.
    case KIND_FILE:
        if (file(pszName) < 0)
            return Fail(p, messages.pszFile, pszName);
        return RESULT_OK;
    // An unknown kind loads nothing, logs nothing and still returns RESULT_OK, so success alone
    // does not prove that the target was filled.
    default:
        return RESULT_OK;
    }
}

// The loaders over a parameter key: the name read for the kind, then the three-way branch.
template <typename TMemory, typename TPack, typename TFile>
HRESULT LoadFromParamByKind(DWORD dwKind, CParam* pParam, const WCHAR* pszSection, const WCHAR* pszKey,
                            const WCHAR* pszDefault, SSharedInfos* p, const SMessages& messages, TMemory memory,
                            TPack pack, TFile file)
{
    // The name lives in this frame, so the pointer given to the target's operations is valid only
    // until the load returns.
    WCHAR szName[MAX_PATH];
    ReadName(dwKind & 0xFF, pParam, pszSection, pszKey, pszDefault, p, szName);
    return LoadByKind(dwKind, szName, p, messages, memory, pack, file);
}

// A texture's own three loads.
HRESULT LoadTextureByKind(DWORD dwKind, const WCHAR* pszName, SSharedInfos* p, const SMessages& messages,
                          C3DTexture* pTexture)
{
    // The lambdas capture by reference, which holds because LoadByKind calls at most one of them
    // and does so before it returns. Both texture loaders that fill an existing object end here
    // and differ only in where the name comes from and in their messages.
    return LoadByKind(
        dwKind, pszName, p, messages,
        [&](const BYTE* pData, DWORD dwSize, const WCHAR* pszN)
        { return pTexture->MakeTextureFromAddress(pData, dwSize, pszN); },
        [&](SPackerFile* pPacker) { return pTexture->LoadTextureFromPacker(pPacker); },
        [&](const WCHAR* pszPath) { return pTexture->LoadTextureFromFile(pszPath); });
}
} // namespace

// Takes the name straight from the caller instead of a parameter key, so it builds the path itself
// by the same rule as ReadName: data folder in front for kind 4, bare name otherwise. A null name
// becomes an empty one and goes on to the load.
HRESULT AutoLoadTexture(DWORD dwKind, C3DTexture* pTexture, const WCHAR* pszName, SSharedInfos* p)
{
    WCHAR szName[MAX_PATH];
    if ((dwKind & 0xFF) == KIND_FILE)
        FormatString(szName, MAX_PATH, u"%s%s", p->m_szDataPath, pszName ? pszName : u"");
    else
        FormatString(szName, MAX_PATH, u"%s", pszName ? pszName : u"");
    static const SMessages kMessages = {u"# AutoLoadTexture::MakeTextureFromAddress failed! (\"%s\")\n",
                                        u"# AutoLoadTexture::LoadTextureFromPacker failed! (\"%s\")\n",
                                        u"# AutoLoadTexture::LoadTextureFromFile failed! (\"%s\")\n"};
    return LoadTextureByKind(dwKind, szName, p, kMessages, pTexture);
}

// Same load as AutoLoadTexture once ReadName has resolved the key. The kind is masked for
// ReadName, which compares it whole, while LoadByKind masks it again by itself.
HRESULT AutoLoadTextureFromParam(DWORD dwKind, C3DTexture* pTexture, const WCHAR* pszSection, const WCHAR* pszKey,
                                 const WCHAR* pszDefault, CParam* pParam, SSharedInfos* p)
{
    WCHAR szName[MAX_PATH];
    ReadName(dwKind & 0xFF, pParam, pszSection, pszKey, pszDefault, p, szName);
    static const SMessages kMessages = {u"# AutoLoadTextureFromParam::MakeTextureFromAddress failed! (\"%s\")\n",
                                        u"# AutoLoadTextureFromParam::LoadTextureFromPacker failed! (\"%s\")\n",
                                        u"# AutoLoadTextureFromParam::LoadTextureFromFile failed! (\"%s\")\n"};
    return LoadTextureByKind(dwKind, szName, p, kMessages, pTexture);
}

// Returns a texture obtained from the engine instead of filling one passed in. The lambdas store
// the engine's answer in pTexture and turn null into a failure code, so that LoadByKind writes the
// log line.
C3DTexture* AutoLoadTextureFromParamEx(DWORD dwKind, DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszSection,
                                       const WCHAR* pszKey, const WCHAR* pszDefault, CParam* pParam, SSharedInfos* p)
{
    const DWORD k = dwKind & 0xFF;
    // An unknown kind leaves before the name is read, with null and no log line.
    if (k != KIND_MEMORY && k != KIND_PACK && k != KIND_FILE)
        return nullptr;
    // The engine is reached through the world, and either may be missing. A null engine is not
    // refused here: the lambdas then yield null, so the failure is logged with the name like any
    // other.
    C3DEngine* pEngine = p->m_pWorld ? p->m_pWorld->m_p3DEngine : nullptr;
    WCHAR szName[MAX_PATH];
    ReadName(k, pParam, pszSection, pszKey, pszDefault, p, szName);
    C3DTexture* pTexture = nullptr;
    static const SMessages kMessages = {u"# AutoLoadTextureFromParamEx::eMakeTextureFromAddress failed! (\"%s\")\n",
                                        u"# AutoLoadTextureFromParamEx::eLoadTextureFromPacker failed! (\"%s\")\n",
                                        u"# AutoLoadTextureFromParamEx::eLoadTextureFromFile failed! (\"%s\")\n"};
    // The result code is dropped on purpose, since a null pTexture already tells the caller of the
    // failure.
    LoadByKind(
        k, szName, p, kMessages,
        [&](const BYTE* pData, DWORD dwSize, const WCHAR* pszN) -> HRESULT
        {
            pTexture = pEngine ? pEngine->FindOrCreateTextureFromAddress(dwFlags, dwFilterFlags, pData, dwSize, pszN)
                               : nullptr;
            return pTexture ? RESULT_OK : RESULT_FAILED;
        },
        [&](SPackerFile* pPacker) -> HRESULT
        {
            pTexture = pEngine ? pEngine->FindOrCreateTextureFromPacker(dwFlags, dwFilterFlags, pPacker) : nullptr;
            return pTexture ? RESULT_OK : RESULT_FAILED;
        },
        [&](const WCHAR* pszPath) -> HRESULT
        {
            pTexture = pEngine ? pEngine->FindOrCreateTextureFromFile(dwFlags, dwFilterFlags, pszPath) : nullptr;
            return pTexture ? RESULT_OK : RESULT_FAILED;
        });
    return pTexture;
}

// Loads through the object, which receives the flags, the filter flags and the stage along with
// the data. Nothing but the stage says where the texture goes; the variant with iPart below also
// names a part.
HRESULT AutoLoad3DObjectTextureFromParam(DWORD dwKind, C3DObject* pObject, DWORD dwFlags, DWORD dwFilterFlags,
                                         DWORD dwStage, const WCHAR* pszSection, const WCHAR* pszKey,
                                         const WCHAR* pszDefault, CParam* pParam, SSharedInfos* p)
{
    static const SMessages kMessages = {
        u"# AutoLoad3DObjectTextureFromParam::MakeTextureFromAddress failed! (\"%s\")\n",
        u"# AutoLoad3DObjectTextureFromParam::LoadTextureFromPacker failed! (\"%s\")\n",
        u"# AutoLoad3DObjectTextureFromParam::LoadTextureFromFile failed! (\"%s\")\n"};
    // Data, pack entry and path come from the shared branch, while the flags and the stage are
    // captured from this call. The three object methods take them in different positions, which
    // the lambdas even out.
    return LoadFromParamByKind(
        dwKind, pParam, pszSection, pszKey, pszDefault, p, kMessages,
        [&](const BYTE* pData, DWORD dwSize, const WCHAR* pszN)
        { return pObject->MakeTextureFromAddress(dwFlags, dwFilterFlags, pData, dwSize, dwStage, pszN); },
        [&](SPackerFile* pPacker) { return pObject->LoadTextureFromPacker(dwFlags, dwFilterFlags, pPacker, dwStage); },
        [&](const WCHAR* pszPath) { return pObject->LoadTextureFromFile(dwFlags, dwFilterFlags, pszPath, dwStage); });
}

// Like AutoLoad3DObjectTextureFromParam, but iPart is passed on as well, unchecked here, so its
// range is a matter for the object.
HRESULT AutoLoad3DObjectOneTextureFromParam(DWORD dwKind, C3DObject* pObject, DWORD dwFlags, DWORD dwFilterFlags,
                                            int32_t iPart, DWORD dwStage, const WCHAR* pszSection, const WCHAR* pszKey,
                                            const WCHAR* pszDefault, CParam* pParam, SSharedInfos* p)
{
    static const SMessages kMessages = {
        u"# AutoLoad3DObjectOneTextureFromParam::MakeOneTextureFromAddress failed! (\"%s\")\n",
        u"# AutoLoad3DObjectOneTextureFromParam::LoadOneTextureFromPacker failed! (\"%s\")\n",
        u"# AutoLoad3DObjectOneTextureFromParam::LoadOneTextureFromFile failed! (\"%s\")\n"};
    return LoadFromParamByKind(
        dwKind, pParam, pszSection, pszKey, pszDefault, p, kMessages,
        [&](const BYTE* pData, DWORD dwSize, const WCHAR* pszN)
        { return pObject->MakeOneTextureFromAddress(dwFlags, dwFilterFlags, pData, dwSize, iPart, dwStage, pszN); },
        [&](SPackerFile* pPacker)
        { return pObject->LoadOneTextureFromPacker(dwFlags, dwFilterFlags, pPacker, iPart, dwStage); },
        [&](const WCHAR* pszPath)
        { return pObject->LoadOneTextureFromFile(dwFlags, dwFilterFlags, pszPath, iPart, dwStage); });
}

HRESULT AutoLoadFontTTFFromParam(DWORD dwKind, CQuarnelFont* pFont, BYTE byCharSize, BYTE bySpaceSize, CParam* pParam,
                                 const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault, SSharedInfos* p)
{
    static const SMessages kMessages = {u"# AutoLoadFontTTFFromParam::MakeFontTTFFromAddress failed! (\"%s\")\n",
                                        u"# AutoLoadFontTTFFromParam::LoadFontTTFFromPacker failed! (\"%s\")\n",
                                        u"# AutoLoadFontTTFFromParam::LoadFontTTFFromFile failed! (\"%s\")\n"};
    // The font's memory operation wants the name first and the data after it, so the lambda swaps
    // the order in which LoadByKind supplies them. Both sizes go along unchanged for every kind.
    return LoadFromParamByKind(
        dwKind, pParam, pszSection, pszKey, pszDefault, p, kMessages,
        [&](const BYTE* pData, DWORD dwSize, const WCHAR* pszN)
        { return pFont->MakeFontTTFFromAddress(pszN, pData, dwSize, byCharSize, bySpaceSize); },
        [&](SPackerFile* pPacker) { return pFont->LoadFontTTFFromPacker(pPacker, byCharSize, bySpaceSize); },
        [&](const WCHAR* pszPath) { return pFont->LoadFontTTFFromFile(pszPath, byCharSize, bySpaceSize); });
}

// A glyph font needs two assets, a texture and a table, so it cannot go through LoadByKind, which
// resolves one name. The branch is written out here, with each name read from its own section and
// key.
HRESULT AutoLoadFontGlyphFromParam(DWORD dwKind, CQuarnelFont* pFont, CParam* pParam, const WCHAR* pszTextureSection,
                                   const WCHAR* pszTextureKey, const WCHAR* pszTextureDefault,
                                   const WCHAR* pszTableSection, const WCHAR* pszTableKey, const WCHAR* pszTableDefault,
                                   SSharedInfos* p)
{
    const DWORD k = dwKind & 0xFF;
    WCHAR szTexture[MAX_PATH], szTable[MAX_PATH];
    switch (k)
    {
    case KIND_MEMORY:
    {
        // Both blocks are needed at the same time by the one font call, so they go into locals.
        // Two look-ups through the shared m_resStatic would leave only the table.
        SStaticResource texture{}, table{};
        ReadName(k, pParam, pszTextureSection, pszTextureKey, pszTextureDefault, p, szTexture);
        const WCHAR* pszMessage = u"# AutoLoadFontGlyphFromParam::MakeFontGlyphFromAddress failed! (\"%s\")\n";
        // The callback is tested once here, and the table's look-up below relies on that test.
        if (!p->pfGetResStatic || p->pfGetResStatic(szTexture, &texture) < 0)
            return Fail(p, pszMessage, szTexture);
        ReadName(k, pParam, pszTableSection, pszTableKey, pszTableDefault, p, szTable);
        // A missing table and a font that rejects either block share this branch, so the log then
        // shows the table's name even if the texture was the cause.
        if (p->pfGetResStatic(szTable, &table) < 0 ||
            pFont->MakeFontGlyphFromAddress(texture.pData, texture.dwSize, table.pData, table.dwSize) < 0)
            return Fail(p, pszMessage, szTable);
        return RESULT_OK;
    }
    case KIND_PACK:
    {
        const WCHAR* pszMessage = u"# AutoLoadFontGlyphFromParam::LoadFontGlyphFromPacker failed! (\"%s\")\n";
        // Each name has a handle of its own on the main pack's file; the texture is read before the table's
        // look-up moves the file.
        SPackerFile texture{}, table{};
        // Only the file and the base offset are copied from the main pack; the other fields start
        // at zero. The shared m_packer itself is left unchanged by this load.
        texture.pFile = table.pFile = p->m_packer.pFile;
        texture.dwBaseOffset = table.dwBaseOffset = p->m_packer.dwBaseOffset;
        ReadName(k, pParam, pszTextureSection, pszTextureKey, pszTextureDefault, p, szTexture);
        // The font is called once per entry, with null for the half that is not part of the call.
        // If the table fails afterwards, the font has already been given the texture, so a failed
        // load can leave it half replaced.
        if (!LookUpPacker(p, szTexture, &texture) || pFont->LoadFontGlyphFromPacker(&texture, nullptr) < 0)
            return Fail(p, pszMessage, szTexture);
        ReadName(k, pParam, pszTableSection, pszTableKey, pszTableDefault, p, szTable);
        if (!LookUpPacker(p, szTable, &table) || pFont->LoadFontGlyphFromPacker(nullptr, &table) < 0)
            return Fail(p, pszMessage, szTable);
        return RESULT_OK;
    }
    case KIND_FILE:
        // Both paths are built before the load because the font takes them in one call. A failure
        // is therefore logged with the table's path, whichever of the two files caused it.
        ReadName(k, pParam, pszTextureSection, pszTextureKey, pszTextureDefault, p, szTexture);
        ReadName(k, pParam, pszTableSection, pszTableKey, pszTableDefault, p, szTable);
        if (pFont->LoadFontGlyphFromFile(szTexture, szTable) < 0)
            return Fail(p, u"# AutoLoadFontGlyphFromParam::LoadFontGlyphFromFile failed! (\"%s\")\n", szTable);
        return RESULT_OK;
    // As in LoadByKind, an unknown kind changes nothing and counts as success.
    default:
        return RESULT_OK;
    }
}

HRESULT AutoLoadFontCharsetFromParam(DWORD dwKind, CCharsetFont* pFont, CParam* pParam, const WCHAR* pszSection,
                                     const WCHAR* pszKey, const WCHAR* pszDefault, SSharedInfos* p)
{
    static const SMessages kMessages = {
        u"# AutoLoadFontCharsetFromParam::MakeFontCharsetFromAddress failed! (\"%s\")\n",
        u"# AutoLoadFontCharsetFromParam::LoadFontCharsetFromPacker failed! (\"%s\")\n",
        u"# AutoLoadFontCharsetFromParam::LoadFontCharsetFromFile failed! (\"%s\")\n"};
    // A charset is made from its bytes alone, so the memory lambda ignores the name that
    // LoadByKind passes to it.
    return LoadFromParamByKind(
        dwKind, pParam, pszSection, pszKey, pszDefault, p, kMessages,
        [&](const BYTE* pData, DWORD dwSize, const WCHAR*) { return pFont->MakeFontCharsetFromAddress(pData, dwSize); },
        [&](SPackerFile* pPacker) { return pFont->LoadFontCharsetFromPacker(pPacker); },
        [&](const WCHAR* pszPath) { return pFont->LoadFontCharsetFromFile(pszPath); });
}

// Resolves the name exactly as the loaders do, so it answers for the same asset they would load.
// It writes its own log lines because they show the section and key, where Fail would show the
// resolved name.
HRESULT AutoExistingFromParam(DWORD dwKind, const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault,
                              CParam* pParam, SSharedInfos* p)
{
    const DWORD k = dwKind & 0xFF;
    WCHAR szName[MAX_PATH];
    ReadName(k, pParam, pszSection, pszKey, pszDefault, p, szName);
    switch (k)
    {
    case KIND_MEMORY:
        // The check is not free of side effects: a hit fills the shared m_resStatic, and the pack
        // case below does the same to m_packer.
        if (!LookUpStatic(p, szName))
        {
            WriteLog(p->m_szLogPath, 1,
                     u"# AutoExistingFromParam::m_pSharedInfos->pfGetResStatic failed! Section:\"%s\" Key:\"%s\"\n",
                     pszSection, pszKey);
            return RESULT_FAILED;
        }
        return RESULT_OK;
    case KIND_PACK:
        if (!LookUpPacker(p, szName, &p->m_packer))
        {
            WriteLog(p->m_szLogPath, 1,
                     u"# AutoExistingFromParam::m_pSharedInfos->pfGetResPacker failed! Section:\"%s\" Key:\"%s\"\n",
                     pszSection, pszKey);
            return RESULT_FAILED;
        }
        return RESULT_OK;
    case KIND_FILE:
    {
        // A file counts as existing when it can be opened for reading. The result is kept before
        // Close, which runs in both cases, so no handle stays open.
        CFileStream file(STREAM_READ, szName);
        const bool bOpen = file.Open() >= 0;
        file.Close();
        if (!bOpen)
        {
            WriteLog(p->m_szLogPath, 1, u"# AutoExistingFromParam::FileOpen failed! Section:\"%s\" Key:\"%s\"\n",
                     pszSection, pszKey);
            return RESULT_FAILED;
        }
        return RESULT_OK;
    }
    default:
        return RESULT_OK;
    }
}
