// The asset loaders: load an asset named by a parameter key into a target by resource source kind (1 memory block
// of the host, 2 pack entry, 4 file under the data folder), with one log line on failure.
#pragma once

#include "engine/core/Result.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DTexture;
class C3DObject;
class CParam;
class CQuarnelFont;
class CCharsetFont;

HRESULT AutoLoadTexture(DWORD dwKind, C3DTexture* pTexture, const WCHAR* pszName, SSharedInfos* pSharedInfos);
HRESULT AutoLoadTextureFromParam(DWORD dwKind, C3DTexture* pTexture, const WCHAR* pszSection, const WCHAR* pszKey,
                                 const WCHAR* pszDefault, CParam* pParam, SSharedInfos* pSharedInfos);
// The texture (shared by name with texture flag 1), or null.
C3DTexture* AutoLoadTextureFromParamEx(DWORD dwKind, DWORD dwFlags, DWORD dwFilterFlags, const WCHAR* pszSection,
                                       const WCHAR* pszKey, const WCHAR* pszDefault, CParam* pParam,
                                       SSharedInfos* pSharedInfos);
HRESULT AutoLoad3DObjectTextureFromParam(DWORD dwKind, C3DObject* pObject, DWORD dwFlags, DWORD dwFilterFlags,
                                         DWORD dwStage, const WCHAR* pszSection, const WCHAR* pszKey,
                                         const WCHAR* pszDefault, CParam* pParam, SSharedInfos* pSharedInfos);
HRESULT AutoLoad3DObjectOneTextureFromParam(DWORD dwKind, C3DObject* pObject, DWORD dwFlags, DWORD dwFilterFlags,
                                            int32_t iPart, DWORD dwStage, const WCHAR* pszSection, const WCHAR* pszKey,
                                            const WCHAR* pszDefault, CParam* pParam, SSharedInfos* pSharedInfos);
HRESULT AutoLoadFontTTFFromParam(DWORD dwKind, CQuarnelFont* pFont, BYTE byCharSize, BYTE bySpaceSize, CParam* pParam,
                                 const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault,
                                 SSharedInfos* pSharedInfos);
HRESULT AutoLoadFontGlyphFromParam(DWORD dwKind, CQuarnelFont* pFont, CParam* pParam, const WCHAR* pszTextureSection,
                                   const WCHAR* pszTextureKey, const WCHAR* pszTextureDefault,
                                   const WCHAR* pszTableSection, const WCHAR* pszTableKey, const WCHAR* pszTableDefault,
                                   SSharedInfos* pSharedInfos);
HRESULT AutoLoadFontCharsetFromParam(DWORD dwKind, CCharsetFont* pFont, CParam* pParam, const WCHAR* pszSection,
                                     const WCHAR* pszKey, const WCHAR* pszDefault, SSharedInfos* pSharedInfos);
// Only checks that the asset exists.
HRESULT AutoExistingFromParam(DWORD dwKind, const WCHAR* pszSection, const WCHAR* pszKey, const WCHAR* pszDefault,
                              CParam* pParam, SSharedInfos* pSharedInfos);
