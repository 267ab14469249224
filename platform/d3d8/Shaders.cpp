// Pixel shaders of the device: assembled code (see D3DX.cpp) compiled into GL fragment programs.
#include <cstring>

#include "platform/d3d8/Internal.h"

// Turns assembled pixel shaders into GL fragment programs and keeps the selected shader and its
// constants as device state. CreatePixelShader checks and compiles the code once, then files the
// program in m_shaders under a fresh handle, which the other handle methods look up. While a state
// block is being recorded, the setters write to the block instead of the device, whereas the
// getters go on reading the device. SetPixelShader accepts handle 0 without a lookup, and deleting
// the selected shader goes back to it.
HRESULT CDevice8::CreatePixelShader(const DWORD* pFunction, DWORD* pHandle)
{
    if (!pFunction || !pHandle)
        return D3DERR_INVALIDCALL;
    *pHandle = 0;
    DWORD version = pFunction[0];
    if ((version & 0xFFFFFF00u) != 0xFFFF0100u || (version & 0xFF) > 4)
        return D3DERR_INVALIDCALL;
    DWORD length = pFunction[1];
    if (length == 0 || length > (1u << 20))
        return D3DERR_INVALIDCALL;
    // The text is padded to whole DWORDs and the end token follows it: 5 bytes take 2 words, so
    // the token is expected at pFunction[4].
    DWORD words = (length + 3) / 4;
    if (pFunction[2 + words] != D3D8_SHADER_END_TOKEN)
        return D3DERR_INVALIDCALL;
    std::string text(reinterpret_cast<const char*>(pFunction + 2), length);
    MakeCurrent();
    GLuint program = 0;
    glGenProgramsARB(1, &program);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    // The bind above went straight to GL, so the remembered program binding no longer holds.
    m_gl.program.Forget();
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, (GLsizei)text.size(), text.c_str());
    GLint errorPos = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPos);
    if (errorPos != -1)
    {
        glDeleteProgramsARB(1, &program);
        return D3DERR_INVALIDCALL;
    }
    DWORD handle = m_dwNextShader++;
    m_shaders[handle].uProgram = program;
    *pHandle = handle;
    return D3D_OK;
}

HRESULT CDevice8::SetPixelShader(DWORD Handle)
{
    if (Handle != 0 && !m_shaders.count(Handle))
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->m_mask.bPixelShader = true;
        m_pRecording->m_state.dwPixelShader = Handle;
        return D3D_OK;
    }
    m_state.dwPixelShader = Handle;
    return D3D_OK;
}

HRESULT CDevice8::GetPixelShader(DWORD* pHandle)
{
    if (!pHandle)
        return D3DERR_INVALIDCALL;
    *pHandle = m_state.dwPixelShader;
    return D3D_OK;
}

HRESULT CDevice8::DeletePixelShader(DWORD Handle)
{
    auto it = m_shaders.find(Handle);
    if (it == m_shaders.end())
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    // The cached GL state must drop the program before its name is deleted, because GL may hand
    // out the same name again.
    m_gl.ForgetProgram(it->second.uProgram);
    glDeleteProgramsARB(1, &it->second.uProgram);
    m_shaders.erase(it);
    if (m_state.dwPixelShader == Handle)
        m_state.dwPixelShader = 0;
    return D3D_OK;
}

HRESULT CDevice8::SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount)
{
    // Register is checked first so that the subtraction cannot wrap; a sum could wrap for a huge
    // ConstantCount and pass.
    if (!pConstantData || Register >= D3D8_PS_CONSTANT_COUNT || ConstantCount > D3D8_PS_CONSTANT_COUNT - Register)
        return D3DERR_INVALIDCALL;
    SDeviceState8& target = m_pRecording ? m_pRecording->m_state : m_state;
    const float* pf = static_cast<const float*>(pConstantData);
    for (DWORD i = 0; i < ConstantCount; ++i)
    {
        memcpy(target.aafPSConstant[Register + i], pf + 4 * i, 4 * sizeof(float));
        if (m_pRecording)
            m_pRecording->m_mask.abPSConstant[Register + i] = true;
    }
    return D3D_OK;
}

HRESULT CDevice8::GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount)
{
    if (!pConstantData || Register >= D3D8_PS_CONSTANT_COUNT || ConstantCount > D3D8_PS_CONSTANT_COUNT - Register)
        return D3DERR_INVALIDCALL;
    memcpy(pConstantData, m_state.aafPSConstant[Register], ConstantCount * 4 * sizeof(float));
    return D3D_OK;
}
