// C3DShader: the renderer-neutral base of pixel and fragment programs (keeps the program's name).
#pragma once

#include "engine/core/BaseObject.h"
#include "engine/core/Result.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SPackerFile;
class C3DTexture;

class C3DShader : public CBaseObject
{
public:
    explicit C3DShader(SSharedInfos* pSharedInfos);
    ~C3DShader() override;

    virtual HRESULT Init();
    virtual HRESULT Release();
    virtual void Reserved0() {}
    virtual HRESULT CopyFrame(C3DTexture* pTexture, DWORD dwLevel);
    virtual void Apply(C3DTexture* pTexture0, C3DTexture* pTexture1, C3DTexture* pTexture2);
    virtual void Stop();
    // The back ends read and build the program first, then run these to keep the name.
    virtual HRESULT LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName);
    virtual HRESULT LoadFromPacker(SPackerFile* pPacker);
    virtual HRESULT LoadFromFile(const WCHAR* pszPath);
    virtual HRESULT Reserved1(DWORD) { return RESULT_FAILED; }

    SSharedInfos* m_pSharedInfos;
    DWORD m_dwFlags;
    DWORD m_dwReserved;
    WCHAR* m_pszName;
};
