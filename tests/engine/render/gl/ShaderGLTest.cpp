// Fragment programs of the OpenGL renderer: builds, failures and the sampler set-up.
#include "RendererGLFixture.h"

#include <cstdio>
#include <cstring>

#include "engine/render/3DShader.h"
#include "engine/render/gl/ShaderGL.h"

namespace
{

// Builds fragment programs through the engine's shader interface and reads the results from the GL
// handles and the drawn pixels. One source serves both tests: it samples three textures at a
// weight of 0.0001 each, so all three samplers stay in use while the output stays green. The first
// test follows a program from load through Apply, draw and Stop; the second checks what failed
// loads leave behind.
const char kThreeSamplers[] = "uniform sampler2D Texture0;\n"
                              "uniform sampler2D Texture1;\n"
                              "uniform sampler2D Texture2;\n"
                              "void main() {\n"
                              "  gl_FragColor = texture2D(Texture0, gl_TexCoord[0].st) * 0.0001\n"
                              "    + texture2D(Texture1, gl_TexCoord[0].st) * 0.0001\n"
                              "    + texture2D(Texture2, gl_TexCoord[0].st) * 0.0001 + vec4(0.0, 1.0, 0.0, 1.0);\n"
                              "}\n";

} // namespace

TEST_F(RendererGLTest, ShaderBuildsAppliesAndStops)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    C3DShader* pShader = m_pEngine->CreateShader(0);
    ASSERT_NE(pShader, nullptr);
    // The size leaves out the terminating zero. The name goes in with a folder, and only the part
    // after the backslash is kept.
    ASSERT_EQ(pShader->LoadFromAddress(kThreeSamplers, sizeof(kThreeSamplers) - 1, u"shaders\\green.fs"), RESULT_OK);
    C3DShaderGL* pGL = static_cast<C3DShaderGL*>(pShader);
    ASSERT_NE(pGL->m_hProgram, 0u);
    ASSERT_NE(pShader->m_pszName, nullptr);
    EXPECT_EQ(std::u16string(pShader->m_pszName), u"green.fs");

    const BYTE rgba[4] = {255, 0, 0, 255};
    C3DTexture* pTexture = MakeTexture(0x52, 1, 1, rgba);
    C3DObject* pQuad = MakeScreenQuad(0x28010, 0x20000, 0, 0, 1024, 768);
    ASSERT_NE(pQuad, nullptr);
    BeginFrame();
    pShader->Apply(pTexture, nullptr, nullptr);
    // Only texture 0 was given; all three samplers are set.
    for (GLint i = 0; i < 3; ++i)
    {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "Texture%d", (int)i);
        // It starts at -1 so that a failed query cannot pass. Texture0 would read 0 by GL's
        // default, so units 1 and 2 are the ones that show Apply set them.
        GLint iUnit = -1;
        glGetUniformivARB(pGL->m_hProgram, glGetUniformLocationARB(pGL->m_hProgram, szName), &iUnit);
        EXPECT_EQ(iUnit, i);
    }
    pQuad->DrawNoState();
    SPixel px = PixelAt(512, 384);
    // Green is 1.0 before the samples are added and clamps to 255; the red texel adds only 255 *
    // 0.0001 = 0.03, which rounds to 0.
    EXPECT_EQ(px.g, 255);
    EXPECT_EQ(px.r, 0);
    pShader->Stop();
    GLint iCurrent = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &iCurrent);
    EXPECT_EQ(iCurrent, 0);
    EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyShader(pShader), RESULT_OK);
}

TEST_F(RendererGLTest, FailedShadersFail)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    C3DShader* pShader = m_pEngine->CreateShader(0);
    ASSERT_NE(pShader, nullptr);
    C3DShaderGL* pGL = static_cast<C3DShaderGL*>(pShader);
    const char kBroken[] = "void main() { gl_FragColor = undefined_thing; }";
    EXPECT_EQ(pShader->LoadFromAddress(kBroken, sizeof(kBroken) - 1, u"broken.fs"), RESULT_FAILED);
    EXPECT_EQ(pGL->m_hProgram, 0u);
    EXPECT_EQ(pGL->m_hShader, 0u);
    // A good load after a broken one works; a missing file fails with its error code.
    EXPECT_EQ(pShader->LoadFromAddress(kThreeSamplers, sizeof(kThreeSamplers) - 1, u"good.fs"), RESULT_OK);
    // Cleared so that the code read below can only come from the missing file.
    m_pInfos->m_dwLastError = 0;
    EXPECT_EQ(pShader->LoadFromFile(u"/nonexistent/shader.fs"), RESULT_FAILED);
    EXPECT_EQ(m_pInfos->m_dwLastError, 0x10000009u);
    EXPECT_EQ(pGL->m_hProgram, 0u); // the load released the previous program first
    EXPECT_EQ(m_pEngine->DestroyShader(pShader), RESULT_OK);
}
