// C3DShaderGL: a fragment program of the shader-object extension sampling up to three textures.
#pragma once

#include <GL/glew.h>

#include "engine/render/3DShader.h"

class C3DShaderGL : public C3DShader
{
public:
    explicit C3DShaderGL(SSharedInfos* pSharedInfos);
    ~C3DShaderGL() override;

    HRESULT Init() override;
    HRESULT Release() override;
    HRESULT CopyFrame(C3DTexture* pTexture, DWORD dwLevel) override;
    void Apply(C3DTexture* pTexture0, C3DTexture* pTexture1, C3DTexture* pTexture2) override;
    void Stop() override;
    HRESULT LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName) override;
    HRESULT LoadFromPacker(SPackerFile* pPacker) override;
    HRESULT LoadFromFile(const WCHAR* pszPath) override;

    GLhandleARB m_hShader;
    GLhandleARB m_hProgram;

private:
    // Compiles and links the program text; a compile or link error fails and leaves no objects.
    HRESULT Build(const char* pszText, DWORD dwLength);
    void DeleteObjects();
};
