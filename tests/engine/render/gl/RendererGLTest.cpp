// The OpenGL renderer's rules: version strings, scissor boxes, lights, vertex layouts, index counts, destroys.
#include "RendererGLFixture.h"

#include <cstring>

#include "engine/render/gl/3DViewGL.h"
#include "engine/render/gl/ObjectGL.h"
#include "engine/render/gl/ObjectIndexGL.h"
#include "engine/render/gl/StencilShadowGL.h"
#include "engine/render/gl/TextureGL.h"

// Checks the renderer's rules from two sides. The RendererGLRules tests feed tables of values to
// static helpers and need no window or context, while the RendererGLTest ones call StartRenderer
// first and then compare a loaded engine's return codes, stored bytes and OpenGL state with what
// is expected. No test here draws a frame or reads a pixel. What a test creates through the engine
// stays in the engine's lists until it is destroyed or the engine unloads, so the order of
// creating, adding references and destroying matters in the last test.
TEST(RendererGLRules, VersionStringDecidesPointParameters)
{
    // True needs three numbers at the front, from 1.4 up. Text after them does not count: "2.0.3
    // Vendor 7.1" passes, while "4.5 (" ends after two numbers and fails despite the 22.3.6
    // further on.
    const struct
    {
        const char* pszVersion;
        bool bPointParameters;
    } cases[] = {
        {"1.4.0", true},
        {"1.3.1", false},
        {"2.1", false}, // two numbers only
        {"2.0.3 Vendor 7.1", true},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", false},
        {"1.2.1", false},
        {"3.0.0", true},
        {"", false},
        {"x.y.z", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C3DEngineGL::VersionHasPointParameters(c.pszVersion), c.bPointParameters) << c.pszVersion;
    // glGetString returns null on an error, so a null version must give false and not be read.
    EXPECT_FALSE(C3DEngineGL::VersionHasPointParameters(nullptr));
}

TEST(RendererGLRules, ScissorBoxIsFlippedAndScaledToTheWindow)
{
    const struct
    {
        // The input box is in virtual pixels with y measured from the top.
        WORD x, y, w, h;
        float fScaleX, fScaleY;
        // OpenGL's box starts at its lower edge, in window pixels: y 100 and height 50 give 768 -
        // 100 - 50 = 618, and a scale of 0.5 makes that 309.
        GLint box[4];
    } cases[] = {
        {0, 0, 100, 50, 1.0f, 1.0f, {0, 718, 100, 50}},
        {200, 100, 100, 50, 1.0f, 1.0f, {200, 618, 100, 50}},
        {0, 718, 1024, 50, 1.0f, 1.0f, {0, 0, 1024, 50}},
        {200, 100, 100, 50, 0.5f, 0.5f, {100, 309, 50, 25}},
        {0, 0, 100, 50, 2.0f, 2.0f, {0, 1436, 200, 100}},
        {0, 0, 100, 50, 0.0f, 0.0f, {0, 718, 100, 50}}, // unset scales count as 1
    };
    for (const auto& c : cases)
    {
        GLint box[4] = {};
        // The height passed is the virtual one, so it stays 768 at each scale.
        C3DViewGL::ScissorBox(c.x, c.y, c.w, c.h, 768, c.fScaleX, c.fScaleY, box);
        // Comparing the arrays with EXPECT_EQ would compare their addresses, hence memcmp.
        EXPECT_EQ(std::memcmp(box, c.box, sizeof(box)), 0)
            << c.x << "," << c.y << " -> " << box[0] << "," << box[1] << "," << box[2] << "," << box[3];
    }
}

TEST(RendererGLRules, SubmitIndexCountPerPrimitiveType)
{
    const struct
    {
        int32_t iType, iPrimitives;
        DWORD dwIndices;
        // The mode follows the type alone, so rows without primitives still expect theirs; the
        // unknown type falls back to GL_POINTS.
        GLenum eMode;
    } cases[] = {
        {0, 2, 4, GL_TRIANGLE_STRIP}, {1, 4, 12, GL_TRIANGLES}, {2, 4, 6, GL_TRIANGLE_FAN},
        {3, 3, 6, GL_LINES},          {4, 3, 4, GL_LINE_STRIP}, {5, 7, 7, GL_POINTS},
        {6, 5, 0, GL_POINTS},         {1, 0, 0, GL_TRIANGLES},  {0, -1, 0, GL_TRIANGLE_STRIP},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(C3DObjectIndexGL::SubmitIndexCount(c.iType, c.iPrimitives), c.dwIndices) << c.iType;
        EXPECT_EQ(C3DObjectIndexGL::PrimitiveMode(c.iType), c.eMode) << c.iType;
    }
}

TEST(RendererGLRules, TextureFiltersAndShadowAlpha)
{
    EXPECT_EQ(C3DTextureGL::MinFilter(0x52), GL_LINEAR);
    EXPECT_EQ(C3DTextureGL::MagFilter(0x52), GL_LINEAR);
    // This filter reads mip levels, so a texture with these flags needs its full chain or OpenGL
    // treats it as incomplete.
    EXPECT_EQ(C3DTextureGL::MinFilter(0x64), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(C3DTextureGL::MinFilter(0x404), GL_LINEAR);
    EXPECT_EQ(C3DTextureGL::MinFilter(0x05), GL_NEAREST);
    // No flags at all means linear, not nearest.
    EXPECT_EQ(C3DTextureGL::MinFilter(0), GL_LINEAR);
    EXPECT_EQ(C3DTextureGL::MagFilter(0x08), GL_NEAREST);
    // Rounds up, and leaves an exact power of two, 1 included, as it is.
    EXPECT_EQ(C3DTextureGL::NextPowerOfTwo(768), 1024u);
    EXPECT_EQ(C3DTextureGL::NextPowerOfTwo(1024), 1024u);
    EXPECT_EQ(C3DTextureGL::NextPowerOfTwo(1), 1u);
    // The alpha is the inverse of the colour's top byte: 0xFF gives 0, and 0x80 gives 1 - 128 /
    // 255 = 0.498.
    EXPECT_FLOAT_EQ(C3DStencilShadowGL::DarkeningAlpha(0xFF000000), 0.0f);
    EXPECT_NEAR(C3DStencilShadowGL::DarkeningAlpha(0x80000000), 0.498f, 0.001f);
}

TEST_F(RendererGLTest, LightDirectionsAndPositions)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // A reference into the shared infos, so what LightingInit writes back is seen through it.
    SLightInfo& directional = m_pInfos->m_light[0];
    directional = SLightInfo{};
    directional.bEnabled = 1;
    directional.iType = 0;
    // Only a position is given; the direction expected below is this vector brought to length 1,
    // (0, 0, -1).
    directional.fPosZ = -5000.0f;
    directional.fDiffuse = 1.0f;
    SLightInfo& point = m_pInfos->m_light[1];
    point = SLightInfo{};
    point.bEnabled = 1;
    point.iType = 1;
    point.fPosX = 10.0f;
    point.fPosY = 20.0f;
    point.fPosZ = 30.0f;
    // Not zero on purpose, so the check below proves that a point light's direction is cleared.
    point.fDirX = 5.0f;
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light's position by the model-view matrix current when it is set; with
    // the identity, glGetLightfv returns the values that were passed.
    glLoadIdentity();
    ASSERT_EQ(m_pEngine->LightingInit(-1), RESULT_OK);

    EXPECT_FLOAT_EQ(directional.fDirX, 0.0f);
    EXPECT_FLOAT_EQ(directional.fDirY, 0.0f);
    EXPECT_FLOAT_EQ(directional.fDirZ, -1.0f);
    GLfloat pos[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, pos);
    EXPECT_FLOAT_EQ(pos[2], -1.0f);
    // w = 0 makes the light directional; the point light below has w = 1.
    EXPECT_FLOAT_EQ(pos[3], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));

    EXPECT_FLOAT_EQ(point.fDirX, 0.0f);
    EXPECT_FLOAT_EQ(point.fDirZ, 0.0f);
    glGetLightfv(GL_LIGHT1, GL_POSITION, pos);
    EXPECT_FLOAT_EQ(pos[0], 10.0f);
    EXPECT_FLOAT_EQ(pos[1], 20.0f);
    EXPECT_FLOAT_EQ(pos[2], 30.0f);
    EXPECT_FLOAT_EQ(pos[3], 1.0f);

    point.bEnabled = 0;
    // Clearing bEnabled changes only the shared infos; SetLight carries it to OpenGL.
    ASSERT_EQ(m_pEngine->SetLight(1), RESULT_OK);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    GLfloat diffuse[4] = {};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(diffuse[3], 1.0f);
}

TEST_F(RendererGLTest, VertexAccessorsPerKind)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    const struct
    {
        // The strides add up from the parts: position 12 and colour 4 make 16, and texture
        // coordinates of 8 make 24. A normal of 12 and a specular colour of 4 more make 40, and a
        // second coordinate set makes 48.
        DWORD dwKind;
        BYTE byStride;
        DWORD dwColorOffset;
        int iUVOffset; // -1: no texture coordinates
        bool bNormal;
        bool bUV1;
    } kinds[] = {
        {0x10, 24, 12, 16, false, false},
        {0x08, 16, 12, -1, false, false},
        {0x04, 48, 24, 32, true, true},
        {0x02, 40, 24, 32, true, false},
    };
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.dwKind);
        C3DObject* pObject = m_pEngine->CreateObject(k.dwKind | 0x8000, 0);
        ASSERT_NE(pObject, nullptr);
        ASSERT_EQ(pObject->Create(1, 3, 3), RESULT_OK);
        pObject->Lock();
        // Writes vertex 1 and not 0, so a wrong stride shows up in the bytes read below.
        pObject->SetVertex(1, 1.0f, 2.0f, 3.0f, 0x80FF0000, 0.25f, 0.1f, 0.0f, 0.0f, 1.0f, 0x11223344);
        BYTE byStride = 0;
        const BYTE* pVertices = static_cast<const BYTE*>(pObject->GetVertexData(&byStride));
        ASSERT_NE(pVertices, nullptr);
        EXPECT_EQ(byStride, k.byStride);
        const BYTE* pVertex = pVertices + byStride;
        // Colour bytes in memory read R, G, B, A.
        const BYTE* pColor = pVertex + k.dwColorOffset;
        EXPECT_EQ(pColor[0], 0xFF);
        EXPECT_EQ(pColor[1], 0x00);
        EXPECT_EQ(pColor[2], 0x00);
        EXPECT_EQ(pColor[3], 0x80);
        // The getter must turn the stored R, G, B, A bytes back into the 0xAARRGGBB value that was
        // set.
        EXPECT_EQ(pObject->GetVertexColor(1), 0x80FF0000u);
        float fPos[3];
        std::memcpy(fPos, pVertex, sizeof(fPos));
        EXPECT_FLOAT_EQ(fPos[2], 3.0f);

        vec2 uv{};
        pObject->GetVertexUV(&uv, 1);
        if (k.iUVOffset >= 0)
        {
            float fStored[2];
            std::memcpy(fStored, pVertex + k.iUVOffset, sizeof(fStored));
            EXPECT_FLOAT_EQ(fStored[0], 0.25f);
            EXPECT_FLOAT_EQ(fStored[1], 0.9f); // t = 1 - v
            EXPECT_FLOAT_EQ(uv.x, 0.25f);
            // v has been through 1 - v twice, so it may differ from 0.1 by rounding.
            EXPECT_NEAR(uv.y, 0.1f, 1e-6f);
        }
        else
        {
            EXPECT_FLOAT_EQ(uv.x, 0.0f);
            EXPECT_FLOAT_EQ(uv.y, 0.0f);
        }
        vec3 normal{};
        pObject->GetVertexNormal(&normal, 1);
        EXPECT_FLOAT_EQ(normal.z, k.bNormal ? 1.0f : 0.0f);
        EXPECT_EQ(pObject->GetVertexSpecular(1), k.bNormal ? 0x11223344u : 0u);

        // Called for kinds without a second set too, where it must store nothing.
        pObject->SetVertexUV1(1, 0.5f, 0.75f);
        vec2 uv1{};
        pObject->GetVertexUV1(&uv1, 1);
        EXPECT_FLOAT_EQ(uv1.x, k.bUV1 ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(uv1.y, k.bUV1 ? 0.75f : 0.0f);
        if (k.bUV1)
        {
            pObject->GetVertexUV(&uv, 1); // set 0 unchanged by set 1
            EXPECT_FLOAT_EQ(uv.x, 0.25f);
        }

        vec3 pos{};
        // Specular starts at 1, so the 0 expected for kinds without it has to be written by
        // GetVertex.
        DWORD dwColor = 0, dwSpecular = 1;
        pObject->GetVertex(1, &pos, &dwColor, &uv, &normal, &dwSpecular);
        EXPECT_FLOAT_EQ(pos.y, 2.0f);
        EXPECT_EQ(dwColor, 0x80FF0000u);
        EXPECT_EQ(dwSpecular, k.bNormal ? 0x11223344u : 0u);

        pObject->SetVertexColor(2, 0xFF00FF00);
        EXPECT_EQ(pObject->GetVertexColor(2), 0xFF00FF00u);
        EXPECT_EQ(pObject->Unlock(0), RESULT_OK);
        EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
    }
}

TEST_F(RendererGLTest, IndexStoresKeepTheirWidth)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    for (int32_t iWidth : {1, 2})
    {
        C3DObjectIndex* pIndex = m_pEngine->CreateObjectIndex(8, iWidth);
        ASSERT_NE(pIndex, nullptr);
        ASSERT_EQ(pIndex->Init(1, 8), RESULT_OK);
        pIndex->Lock();
        // 0x12345 needs 17 bits: width 1 stores 16 and keeps 0x2345, width 2 stores 32 and keeps
        // it whole.
        pIndex->SetIndex(3, 0x12345);
        EXPECT_EQ(pIndex->GetIndex(3), iWidth == 1 ? 0x2345u : 0x12345u);
        // The store holds 8 indices, 0 to 7, so 8 is the first one outside.
        EXPECT_EQ(pIndex->GetIndex(8), 0xFFFFFFFFu); // past the end
        pIndex->SetIndex(9, 7);                      // ignored
        pIndex->Unlock(0);
        BYTE bySize = 0;
        EXPECT_NE(pIndex->GetIndexData(&bySize), nullptr);
        EXPECT_EQ(bySize, iWidth == 1 ? 2 : 4);
        EXPECT_EQ(m_pEngine->DestroyObjectIndex(pIndex), RESULT_OK);
    }
    // Widths other than 1 and 2 are refused: 3 gives null, not a default store.
    EXPECT_EQ(m_pEngine->CreateObjectIndex(8, 3), nullptr);
}

TEST_F(RendererGLTest, DestroyRules)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    EXPECT_EQ(m_pEngine->DestroyTexture(nullptr), RESULT_FAILED);
    EXPECT_EQ(m_pEngine->DestroyObject(nullptr), RESULT_FAILED);
    EXPECT_EQ(m_pEngine->DestroyObjectIndex(nullptr), RESULT_FAILED);
    EXPECT_EQ(m_pEngine->DestroyShader(nullptr), RESULT_FAILED);
    EXPECT_EQ(m_pEngine->CreateObject(0x01, 0), nullptr);

    // A texture held by a second owner stays.
    const BYTE rgba[4] = {1, 2, 3, 4};
    C3DTexture* pTexture = MakeTexture(0x52, 1, 1, rgba);
    // The texture now has two owners, so the first destroy only drops one and the second deletes
    // the OpenGL name.
    ASSERT_EQ(m_pEngine->AddRefTexture(pTexture), pTexture);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    EXPECT_TRUE(pTexture->IsLoaded());
    EXPECT_TRUE(glIsTexture(static_cast<C3DTextureGL*>(pTexture)->m_uTextureId));
    // Saved now, because the texture must not be read after the last destroy.
    const GLuint uName = static_cast<C3DTextureGL*>(pTexture)->m_uTextureId;
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    EXPECT_FALSE(glIsTexture(uName));

    // An object still held fails and stays.
    C3DObject* pObject = MakeScreenQuad(0x8011, 0, 0, 0, 10, 10);
    ASSERT_NE(pObject, nullptr);
    // GetFirst makes the quad the list's current entry, which is the one AddRefCurrent then acts
    // on.
    m_pEngine->m_plistObjects->GetFirst();
    m_pEngine->m_plistObjects->AddRefCurrent();
    // Unlike a texture, a held object reports failure, yet the call still gives up one reference:
    // the same call succeeds below.
    EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_FAILED);
    EXPECT_EQ(m_pEngine->m_plistObjects->GetFirst(), pObject);
    // Read before the destroy that takes the object and its index store away.
    const GLuint uList = static_cast<C3DObjectIndexGL*>(pObject->m_pIndex)->m_pDisplayLists[0];
    EXPECT_TRUE(glIsList(uList));
    EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
    EXPECT_FALSE(glIsList(uList)); // the store's lists go with it
    EXPECT_EQ(m_pEngine->m_plistObjects->GetFirst(), nullptr);

    // A store that is not listed is left alone.
    C3DObjectIndexGL16 unlisted(m_pInfos.get());
    // For an unlisted store the result depends on its type: 1 succeeds and 3 fails. The store
    // lives on the stack, so the engine must not delete it.
    unlisted.m_iType = 1;
    EXPECT_EQ(m_pEngine->DestroyObjectIndex(&unlisted), RESULT_OK);
    unlisted.m_iType = 3;
    EXPECT_EQ(m_pEngine->DestroyObjectIndex(&unlisted), RESULT_FAILED);

    // What is still listed at unload goes with it.
    MakeTexture(0x52, 1, 1, rgba);
    MakeScreenQuad(0x28010, 0x20000, 0, 0, 10, 10);
    ASSERT_NE(m_pEngine->CreateStencilShadow(1, 0x80000000), nullptr);
    EXPECT_EQ(m_pEngine->Unload(), RESULT_OK);
    // Unload empties the lists but keeps them, so they can still be asked until the engine is
    // deleted.
    EXPECT_EQ(m_pEngine->m_plistTextures->GetFirst(), nullptr);
    EXPECT_EQ(m_pEngine->m_plistObjects->GetFirst(), nullptr);
    EXPECT_EQ(m_pEngine->m_plistObjectsIndex->GetFirst(), nullptr);
    EXPECT_EQ(m_pEngine->m_plistShaders->GetFirst(), nullptr);
    EXPECT_EQ(m_pEngine->m_data.m_hGLRC, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // Deleted and set to null here so that TearDown does not unload the engine a second time; the
    // window is still left to TearDown.
    delete m_pEngine;
    m_pEngine = nullptr;
}
