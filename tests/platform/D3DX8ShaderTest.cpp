// The ps.1.x assembler of D3DX8 and pixel shaders drawn through the device.
#include "D3D8Fixture.h"

#include <cstdio>
#include <string>

#include "platform/d3d8/D3DX8.h"

// Wraps D3DXAssembleShader. The text is passed with its length, the message is copied into pError
// before its buffer is released, and pError stays as it was when no message comes back. On success
// the caller owns the code buffer and must release it.
static HRESULT Assemble(const std::string& text, ID3DXBuffer** ppCode, std::string* pError = nullptr)
{
    ID3DXBuffer* pErrors = nullptr;
    HRESULT hr = D3DXAssembleShader(text.data(), (UINT)text.size(), 0, nullptr, ppCode, &pErrors);
    if (pErrors)
    {
        if (pError)
            *pError = static_cast<const char*>(pErrors->GetBufferPointer());
        pErrors->Release();
    }
    return hr;
}

TEST(D3DX8Assembler, CommonShadersAssemble)
{
    // The shaders between them use co-issue, modifiers, both comment styles, the phase marker and
    // both spellings of the version. Adjacent literals in parentheses form a single entry.
    const char* shaders[] = {
        "ps.1.1\ntex t0\nmul r0, t0, v0\n",
        ("ps.1.1 ; modulate and add\ndef c0, 1.0, 0.5, 0.25, 1.0\ntex t0\ntex t1\n"
         "mad r0, t0, c0, t1\n+mov r0.a, t0.a\n"),
        "ps.1.1\ntex t0\nmov r0, 1-t0\nmul_x2 r0.rgb, r0, v0_bx2\nadd_sat r0, r0, -c1_bias\n",
        "ps.1.2\ntex t0\ntexcoord t1\ndp3_sat r1, t0_bx2, t1_bx2\nlrp r0, r1.a, t0, v1\ncmp r0, r1, r0, c2\n",
        "ps.1.3\n/* block\ncomment */ tex t0\ncnd r0, r0.a, t0, v0 // conditional\n",
        "ps.1.4\ntexld r0, t0\ntexcrd r1, t1\nphase\nmul_d2 r0, r0, r1\n",
        "ps_1_1\ntex t0\ntexkill t1\nmov r0, t0\n",
    };
    for (const char* text : shaders)
    {
        ID3DXBuffer* pCode = nullptr;
        std::string error;
        EXPECT_EQ(Assemble(text, &pCode, &error), D3D_OK) << text << error;
        // An ASSERT, because the lines below read through the pointer.
        ASSERT_NE(pCode, nullptr);
        const DWORD* p = static_cast<const DWORD*>(pCode->GetBufferPointer());
        // The first token is 0xFFFF for a pixel shader, then the major and minor version. The mask
        // drops the minor byte, so 0xFFFF0101 and 0xFFFF0104 both pass.
        EXPECT_EQ(p[0] & 0xFFFFFF00u, 0xFFFF0100u);
        EXPECT_EQ(pCode->GetBufferSize() % 4, 0u);
        pCode->Release();
    }
}

TEST(D3DX8Assembler, UnsupportedTextFailsWithAClearMessage)
{
    struct SCase
    {
        const char* text;
        // Only a part of the full message. A number in brackets is the source line counted from 1
        // with the version line included, so texbem on the third line reports (3).
        const char* message;
    };
    const SCase cases[] = {
        {"ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1\n", "(3): error: instruction 'texbem' is not supported"},
        {"ps.1.1\nfoo r0, t0\n", "(2): error: unknown instruction 'foo'"},
        {"vs.1.1\nmov oPos, v0\n", "vertex shaders are not supported"},
        {"tex t0\n", "must start with a ps.1.x version"},
        {"ps.1.1\nmov r0, q3\n", "unknown register 'q3'"},
        {"ps.1.1\nmov r0, c9\n", "out of range"},
        {"ps.1.1\nmov r0, t04444444444444444444444\n", "unknown register"},
        {"ps.1.1\nmul r0, t0\n", "'mul' needs 3 operands"},
        {"ps.1.1\ntexld r0, t0\n", "'texld' needs ps.1.4"},
        {"ps.1.1\nmov_x16 r0, t0\n", "unsupported instruction modifier"},
        {"ps.1.1\nmov v0, t0\n", "cannot be written"},
        {"ps.1.1\ndef c0, 1, 2, x, 4\n", "bad constant value"},
    };
    for (const SCase& c : cases)
    {
        ID3DXBuffer* pCode = nullptr;
        std::string error;
        EXPECT_EQ(Assemble(c.text, &pCode, &error), E_FAIL) << c.text;
        // A failed assembly hands out no code buffer, so there is nothing to release.
        EXPECT_EQ(pCode, nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A file that cannot be found has its own result, distinct from the E_FAIL that bad text
    // gives.
    EXPECT_EQ(D3DXAssembleShaderFromFileW(u"/nonexistent/shader.psh", 0, nullptr, nullptr, nullptr), D3DERR_NOTFOUND);
}

TEST(D3DX8Assembler, AssemblesAFileNamedWithBackslashes)
{
    std::string path = std::string(BRANNOC_BINARY_DIR) + "/d3dx8_test.psh";
    // Binary mode keeps the \r\n line ends exactly as written, so the assembler has to accept them
    // too.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ps.1.1\r\ntex t0\r\nmov r0, t0\r\n", f);
    std::fclose(f);
    std::u16string wide;
    // Widens the path one byte at a time, which suits ASCII names, and turns each slash round. The
    // loader must turn them back to find the file.
    for (char c : path)
        wide += c == '/' ? u'\\' : (char16_t)c;
    ID3DXBuffer* pCode = nullptr;
    ASSERT_EQ(D3DXAssembleShaderFromFileW(wide.c_str(), 0, nullptr, &pCode, nullptr), D3D_OK);
    EXPECT_EQ(static_cast<const DWORD*>(pCode->GetBufferPointer())[0], D3DPS_VERSION(1, 1));
    pCode->Release();
    std::remove(path.c_str());
}

TEST_F(D3D8DeviceTest, PixelShadersDrawAndReplaceTheStages)
{
    IDirect3DTexture8* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture), D3D_OK);
    D3DLOCKED_RECT lr;
    pTexture->LockRect(0, &lr, nullptr, 0);
    const D3DCOLOR texel = 0xFF80FF40;
    memcpy(lr.pBits, &texel, 4);
    pTexture->UnlockRect(0);
    struct SCase
    {
        const char* text;
        D3DCOLOR diffuse;
        D3DCOLOR expected;
    };
    // Worked through on texel 80 FF 40: times 0x80 it gives 40 80 20, and inverted 7F 00 BF. The
    // lrp case has a diffuse alpha of 0, so it takes c1 alone, which is blue. In the last case
    // blue adds up to 0x40 + 0x80 = 0xC0.
    const SCase cases[] = {
        {"ps.1.1\ntex t0\nmul r0, t0, v0\n", 0xFF808080, 0xFF408020},
        {"ps.1.1\ndef c0, 1, 0, 0, 1\nmov r0, c0\n", 0xFFFFFFFF, 0xFFFF0000},
        {"ps.1.1\ntex t0\nmov r0, 1-t0\n", 0xFFFFFFFF, 0xFF7F00BF},
        {"ps.1.1\ndef c1, 0, 0, 1, 1\ntex t0\nlrp r0, v0.a, t0, c1\n", 0x00FFFFFF, 0xFF0000FF},
        {"ps.1.4\ntexld r0, t0\nadd r0, r0, v0\n", 0xFF000080, 0xFF80FFC0},
    };
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetTexture(0, pTexture);
    float x = 0;
    for (const SCase& c : cases)
    {
        ID3DXBuffer* pCode = nullptr;
        ASSERT_EQ(Assemble(c.text, &pCode), D3D_OK) << c.text;
        DWORD shader = 0;
        ASSERT_EQ(m_pDevice->CreatePixelShader(static_cast<const DWORD*>(pCode->GetBufferPointer()), &shader), D3D_OK)
            << c.text;
        // The code is released before the shader is bound, so the shader cannot depend on this
        // buffer for drawing.
        pCode->Release();
        ASSERT_EQ(m_pDevice->SetPixelShader(shader), D3D_OK);
        // Each case draws a 6-pixel square in its own 8-pixel column and is sampled near the
        // middle, so a square left by an earlier case cannot be read by mistake.
        DrawRect(x, 0, x + 6, 6, c.diffuse);
        EXPECT_TRUE(NearColor(Pixel((UINT)x + 3, 3), c.expected)) << c.text << std::hex << Pixel((UINT)x + 3, 3);
        // Shader 0 hands drawing back to the texture stages, and does so before the handle is
        // deleted. After that the old handle must be refused.
        m_pDevice->SetPixelShader(0);
        EXPECT_EQ(m_pDevice->DeletePixelShader(shader), D3D_OK);
        EXPECT_EQ(m_pDevice->SetPixelShader(shader), D3DERR_INVALIDCALL);
        x += 8;
    }
    // The high word 0xFFFE marks a vertex shader, so the version token alone must get this code
    // refused.
    const DWORD bad[] = {0xFFFE0101, 0, 0x0000FFFF};
    DWORD shader = 0;
    EXPECT_EQ(m_pDevice->CreatePixelShader(bad, &shader), D3DERR_INVALIDCALL);
    m_pDevice->SetTexture(0, nullptr);
    pTexture->Release();
}
