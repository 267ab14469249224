// C3DShaderGL: fragment programs read from memory, a pack entry or a file, compiled and linked through GLEW.
#include "engine/render/gl/ShaderGL.h"

#include <cstdio>
#include <new>

#include "engine/core/PackerFile.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/Win32.h"

namespace
{

// Render flags the shader's textures are applied with.
constexpr DWORD SHADER_TEXTURE_RENDER_FLAGS = 0x18C3F;

} // namespace

// A zero handle means no object; Apply, Stop and CopyFrame test m_hProgram to tell whether a
// program is loaded.
C3DShaderGL::C3DShaderGL(SSharedInfos* pSharedInfos) : C3DShader(pSharedInfos), m_hShader(0), m_hProgram(0) {}

C3DShaderGL::~C3DShaderGL()
{
    DeleteObjects();
}

HRESULT C3DShaderGL::Init()
{
    return RESULT_OK;
}

void C3DShaderGL::DeleteObjects()
{
    // A shader still attached is merely flagged for deletion, so it is detached first. The handles
    // are tested one by one because Build can fail with a shader but no program.
    if (m_hProgram && m_hShader)
        glDetachObjectARB(m_hProgram, m_hShader);
    if (m_hProgram)
        glDeleteObjectARB(m_hProgram);
    if (m_hShader)
        glDeleteObjectARB(m_hShader);
    m_hProgram = 0;
    m_hShader = 0;
}

HRESULT C3DShaderGL::Release()
{
    C3DShader::Release();
    DeleteObjects();
    return RESULT_OK;
}

HRESULT C3DShaderGL::CopyFrame(C3DTexture* pTexture, DWORD dwLevel)
{
    // The arguments ask for the level to be redefined at the real frame size, in colour.
    // C3DTextureGL rounds both sides up to powers of two, so an 800 x 600 frame copies 1024 x
    // 1024.
    if (m_hProgram && pTexture)
        return pTexture->CopyFromRenderTarget(0, 1, 0, dwLevel);
    return RESULT_OK;
}

void C3DShaderGL::Apply(C3DTexture* pTexture0, C3DTexture* pTexture1, C3DTexture* pTexture2)
{
    if (!m_hProgram)
        return;
    glUseProgramObjectARB(m_hProgram);
    // The stages go from 2 down to 0, so that with multitexturing unit 0 is the active one
    // afterwards when pTexture0 is given.
    if (pTexture2)
        pTexture2->Apply(SHADER_TEXTURE_RENDER_FLAGS, 2);
    if (pTexture1)
        pTexture1->Apply(SHADER_TEXTURE_RENDER_FLAGS, 1);
    if (pTexture0)
        pTexture0->Apply(SHADER_TEXTURE_RENDER_FLAGS, 0);
    static const char* const names[3] = {"Texture0", "Texture1", "Texture2"};
    // A sampler takes the unit number, not a texture id, and the program has to be in use already.
    // A name the program does not use has location -1, which the call ignores.
    for (GLint i = 0; i < 3; ++i)
        glUniform1iARB(glGetUniformLocationARB(m_hProgram, names[i]), i);
}

void C3DShaderGL::Stop()
{
    if (m_hProgram)
        glUseProgramObjectARB(0);
}

HRESULT C3DShaderGL::Build(const char* pszText, DWORD dwLength)
{
    // GLEW exposes these as function pointers that stay null without the extension, so they are
    // tested before the first call.
    if (!glCreateShaderObjectARB || !glCreateProgramObjectARB)
        return RESULT_FAILED;
    m_hShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    if (!m_hShader)
        return RESULT_FAILED;
    const GLcharARB* pSource = pszText;
    const GLint iLength = (GLint)dwLength;
    // The length is passed, so text from LoadFromAddress needs no terminating zero.
    glShaderSourceARB(m_hShader, 1, &pSource, &iLength);
    glCompileShaderARB(m_hShader);
    GLint iCompiled = 0;
    glGetObjectParameterivARB(m_hShader, GL_OBJECT_COMPILE_STATUS_ARB, &iCompiled);
    if (!iCompiled)
    {
        DeleteObjects();
        return RESULT_FAILED;
    }
    m_hProgram = glCreateProgramObjectARB();
    if (!m_hProgram)
    {
        DeleteObjects();
        return RESULT_FAILED;
    }
    glAttachObjectARB(m_hProgram, m_hShader);
    glLinkProgramARB(m_hProgram);
    GLint iLinked = 0;
    glGetObjectParameterivARB(m_hProgram, GL_OBJECT_LINK_STATUS_ARB, &iLinked);
    if (!iLinked)
    {
        DeleteObjects();
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

HRESULT C3DShaderGL::LoadFromAddress(const void* pData, DWORD dwSize, const WCHAR* pszName)
{
    // Drops the old program first: Build overwrites both handles, and after a failed load Apply
    // does nothing instead of using the old program.
    Release();
    C3DShader::LoadFromAddress(pData, dwSize, pszName);
    if (!pData)
        return RESULT_FAILED;
    return Build(static_cast<const char*>(pData), dwSize);
}

HRESULT C3DShaderGL::LoadFromPacker(SPackerFile* pPacker)
{
    Release();
    if (!pPacker || !pPacker->pFile)
        return RESULT_FAILED;
    C3DShader::LoadFromPacker(pPacker);
    const DWORD dwSize = pPacker->dwEntrySize;
    char* pText = new (std::nothrow) char[(size_t)dwSize + 1];
    if (!pText)
        return RESULT_FAILED;
    HRESULT hr = RESULT_FAILED;
    // Reads from the stream's current position, which must be the start of the entry; a short read
    // fails without compiling.
    if (std::fread(pText, 1, dwSize, pPacker->pFile) == dwSize)
    {
        pText[dwSize] = 0;
        hr = Build(pText, dwSize);
    }
    delete[] pText;
    return hr;
}

HRESULT C3DShaderGL::LoadFromFile(const WCHAR* pszPath)
{
    Release();
    if (!pszPath)
        return RESULT_FAILED;
    C3DShader::LoadFromFile(pszPath);
    FILE* pFile = _wfopen(pszPath, u"rb");
    if (!pFile)
    {
        m_pSharedInfos->m_dwLastError = 0x10000009;
        return RESULT_FAILED;
    }
    HRESULT hr = RESULT_FAILED;
    // Stays -1 if the seek fails, the same value ftell returns on error, so one check below covers
    // both.
    long lSize = -1;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        lSize = std::ftell(pFile);
    // The upper bound keeps the size positive when Build casts it to GLint.
    if (lSize >= 0 && lSize < 0x7FFFFFFF && std::fseek(pFile, 0, SEEK_SET) == 0)
    {
        const DWORD dwSize = (DWORD)lSize;
        char* pText = new (std::nothrow) char[(size_t)dwSize + 1];
        if (pText)
        {
            if (std::fread(pText, 1, dwSize, pFile) == dwSize)
            {
                pText[dwSize] = 0;
                hr = Build(pText, dwSize);
            }
            delete[] pText;
        }
    }
    std::fclose(pFile);
    return hr;
}
