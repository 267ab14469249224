// Pixels drawn by the OpenGL renderer under Mesa: screen quads, blending, scissor, stencil shadows, frame copies.
#include "RendererGLFixture.h"

#include <cstdlib>
#include <vector>

#include "engine/render/3DStencilShadow.h"
#include "engine/render/3DTextureRaw.h"
#include "engine/render/3DView.h"
#include "engine/render/gl/ObjectIndexGL.h"
#include "engine/render/gl/TextureGL.h"
#include "support/ImageFixtures.h"

#include <GL/glu.h>
#include <png.h>

namespace
{

::testing::AssertionResult Near(const SPixel& got, int r, int g, int b, int iTolerance = 2)
{
    // The tolerance applies to each channel on its own, and alpha is not compared.
    if (std::abs(got.r - r) <= iTolerance && std::abs(got.g - g) <= iTolerance && std::abs(got.b - b) <= iTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << r
                                         << ", " << g << ", " << b << ")";
}

// Game screen meshes: screen kind, 16-bit, single colour; drawn with alpha, texture stage 0, material, lights.
constexpr DWORD GAME_CREATE_FLAGS = 0x28010;
// The single-colour bit 0x20000 stands in both flag words. Tests that want a vertex-coloured mesh
// leave it out of both, as with 0x8010 for creation and 0x0C29 for drawing.
constexpr DWORD GAME_RENDER_FLAGS = 0x20C29;

} // namespace

TEST_F(RendererGLTest, TexturedScreenQuadLandsWhereTheProjectionPutsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // Rows bottom-up: bottom row red, green; top row blue, white.
    const BYTE rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    C3DTexture* pTexture = MakeTexture(0x52, 2, 2, rgba);
    ASSERT_NE(pTexture, nullptr);
    // The game's single-colour path (client arrays) and a vertex-coloured mesh (display lists).
    const DWORD flags[2][2] = {{GAME_CREATE_FLAGS, GAME_RENDER_FLAGS}, {0x8010, GAME_RENDER_FLAGS & ~0x20000u}};
    // The same picture must come out of both drawing paths, so each pair of create and render
    // flags runs through the same checks.
    for (const auto& f : flags)
    {
        SCOPED_TRACE(f[0]);
        C3DObject* pQuad = MakeScreenQuad(f[0], f[1], 100, 100, 300, 200);
        ASSERT_NE(pQuad, nullptr);
        pQuad->SetTexture(pTexture, 0);
        BeginFrame();
        pQuad->Draw();
        // Linear filtering mixes in a little of the neighbours a pixel off the texel centres.
        EXPECT_TRUE(Near(PixelAt(150, 125), 0, 0, 255, 8)); // v = 0 is the picture's top row
        // The four samples sit at a quarter and three quarters of the quad. x = 250 gives u = (250
        // - 100) / 200 = 0.75, the centre of the right texel, where linear filtering mixes least.
        EXPECT_TRUE(Near(PixelAt(250, 125), 255, 255, 255, 8));
        EXPECT_TRUE(Near(PixelAt(150, 175), 255, 0, 0, 8));
        EXPECT_TRUE(Near(PixelAt(250, 175), 0, 255, 0, 8));
        EXPECT_TRUE(Near(PixelAt(100.5f, 100.5f), 0, 0, 255, 40)); // the corner pixels belong to the quad
        // One unit outside each edge the clear colour must survive. Together with the corner check
        // this pins the quad's position to about a pixel.
        EXPECT_TRUE(Near(PixelAt(99, 150), 0, 0, 0));
        EXPECT_TRUE(Near(PixelAt(301, 150), 0, 0, 0));
        EXPECT_TRUE(Near(PixelAt(200, 99), 0, 0, 0));
        EXPECT_TRUE(Near(PixelAt(200, 201), 0, 0, 0));
        EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
        // The texture is shared by both passes, so it is detached before the object goes and
        // destroyed once after the loop.
        pQuad->SetTexture(nullptr, 0);
        EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    }
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
}

TEST_F(RendererGLTest, SingleColourObjectsDrawTheirColourNotTheirVertexColours)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // Red vertices, then a green object colour: only the single-colour object draws green.
    const struct
    {
        DWORD dwCreate, dwRender;
        int r, g;
    } cases[] = {{GAME_CREATE_FLAGS, 0x20000, 0, 255}, {0x8010, 0, 255, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dwCreate);
        C3DObject* pQuad = MakeScreenQuad(c.dwCreate, c.dwRender, 100, 100, 300, 200, 0xFFFF0000);
        ASSERT_NE(pQuad, nullptr);
        pQuad->SetColor(0xFF00FF00);
        const C3DObjectIndexGL* pIndex = static_cast<const C3DObjectIndexGL*>(pQuad->m_pIndex);
        // Display lists exist for the vertex-coloured mesh alone. The single-colour object has
        // none, and so takes its colour at draw time from SetColor.
        EXPECT_EQ(pIndex->m_pDisplayLists[0] != 0, (c.dwCreate & 0x20000) == 0);
        BeginFrame();
        pQuad->Draw();
        EXPECT_TRUE(Near(PixelAt(200, 150), c.r, c.g, 0));
        // Each of the three ways to draw starts from a cleared frame. Without that, the pixel left
        // by the previous one would let a call that draws nothing pass.
        BeginFrame();
        pQuad->DrawNoState();
        EXPECT_TRUE(Near(PixelAt(200, 150), c.r, c.g, 0));
        BeginFrame();
        // DrawPartRange has to stand between BeginPartDraw and EndPartDraw, which set up and undo
        // what the range draws with.
        ASSERT_EQ(pQuad->BeginPartDraw(0), RESULT_OK);
        ASSERT_EQ(pQuad->DrawPartRange(0, 0, 0, 0, 0), RESULT_OK);
        pQuad->EndPartDraw(0);
        EXPECT_TRUE(Near(PixelAt(200, 150), c.r, c.g, 0));
        EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
        EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    }
}

TEST_F(RendererGLTest, HalfAlphaBlendsToTheMeanColour)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    m_pInfos->m_dwClearColor = 0xFFFF0000; // red
    // Alpha 128 weighs blue with 128 / 255 = 0.502 and leaves red 0.498, hence the expected 127
    // red and 128 blue.
    const BYTE rgba[4] = {0, 0, 255, 128}; // half-transparent blue
    C3DTexture* pTexture = MakeTexture(0x52, 1, 1, rgba);
    C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, 0, 0, 1024, 768);
    ASSERT_NE(pQuad, nullptr);
    pQuad->SetTexture(pTexture, 0);
    BeginFrame();
    pQuad->Draw();
    EXPECT_TRUE(Near(PixelAt(512, 384), 127, 0, 128));

    // Without the alpha filter flag the texture switches the object's blending off.
    C3DTexture* pOpaque = MakeTexture(0x12, 1, 1, rgba);
    // The picture is the same, alpha 128 included, and so are the object's render flags. Just the
    // filter flag 0x40 is missing, so full blue shows that the texture decides about blending.
    pQuad->SetTexture(pOpaque, 0);
    BeginFrame();
    pQuad->Draw();
    EXPECT_TRUE(Near(PixelAt(512, 384), 0, 0, 255));
    pQuad->SetTexture(nullptr, 0);
    EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pOpaque), RESULT_OK);
}

// Joins the renderer fixture with a parameter, the window's width and height, so that one test
// body runs at several window sizes.
class ScissorGLTest : public RendererGLTest, public ::testing::WithParamInterface<std::pair<int, int>>
{
};

TEST_P(ScissorGLTest, ClipsToTheVirtualBox)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer(GetParam().first, GetParam().second));
    C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, 0x20000, 0, 0, 1024, 768, 0xFF00FF00);
    ASSERT_NE(pQuad, nullptr);
    BeginFrame();
    // The box is given as x, y, width and height in virtual units: x from 200 to 300 and y from
    // 100 to 150, counted from the top. OpenGL counts scissor rows from the bottom, so both the
    // flip and the scaling are under test.
    m_pEngine->m_pView->SetScissor(200, 100, 100, 50);
    pQuad->Draw();
    // The scissor box also limits glClear, so leaving it on would confine the clearing of a later
    // frame.
    m_pEngine->m_pView->DisableScissor();
    EXPECT_TRUE(Near(PixelAt(250, 125), 0, 255, 0));
    // The samples stay two or more units off the edges. At 800 x 600 a unit is 0.78 pixels and the
    // left edge falls at 156.25, so a point right on the edge would depend on rounding.
    EXPECT_TRUE(Near(PixelAt(202, 102), 0, 255, 0));
    EXPECT_TRUE(Near(PixelAt(297, 147), 0, 255, 0));
    EXPECT_TRUE(Near(PixelAt(250, 95), 0, 0, 0));
    EXPECT_TRUE(Near(PixelAt(250, 155), 0, 0, 0));
    EXPECT_TRUE(Near(PixelAt(195, 125), 0, 0, 0));
    EXPECT_TRUE(Near(PixelAt(305, 125), 0, 0, 0));
    EXPECT_TRUE(Near(PixelAt(10, 10), 0, 0, 0));
    EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
}

// The sizes give scales of 1, 0.5 and 0.78125; the last puts edges of the box between whole
// pixels.
INSTANTIATE_TEST_SUITE_P(WindowSizes, ScissorGLTest,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(512, 384),
                                           std::make_pair(800, 600)));

TEST_F(RendererGLTest, StencilShadowDarkensInsideTheVolumeOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // A grey wall at z = 100 across the whole view, drawn lit-kind with the 3D projection and depth writes.
    C3DObject* pWall = m_pEngine->CreateObject(0x20002, 0x38000);
    ASSERT_NE(pWall, nullptr);
    // One part with four vertices and four indices, drawn as a strip of two triangles.
    ASSERT_EQ(pWall->Create(1, 4, 4), RESULT_OK);
    pWall->SetColor(0xFFC0C0C0);
    pWall->Lock();
    pWall->SetVertex(0, -200, 200, 100, 0xFFFFFFFF, 0, 0, 0, 0, -1, 0);
    pWall->SetVertex(1, 200, 200, 100, 0xFFFFFFFF, 1, 0, 0, 0, -1, 0);
    pWall->SetVertex(2, -200, -200, 100, 0xFFFFFFFF, 0, 1, 0, 0, -1, 0);
    pWall->SetVertex(3, 200, -200, 100, 0xFFFFFFFF, 1, 1, 0, 0, -1, 0);
    pWall->FillIndices();
    pWall->SetPart(0, 0, 4, 0, 4, 2, 0, 0, -1);
    ASSERT_EQ(pWall->Unlock(1), RESULT_OK);

    C3DStencilShadow* pShadow = m_pEngine->CreateStencilShadow(1, 0x80000000);
    ASSERT_NE(pShadow, nullptr);
    float matCaster[16];
    m_pMath->MatrixIdentity(matCaster);
    // The bounds reach from -1e30 to 1e30 on each axis, so they cannot exclude any of the geometry
    // used here.
    vec3 vMax{1e30f, 1e30f, 1e30f}, vMin{-1e30f, -1e30f, -1e30f};
    ASSERT_EQ(pShadow->SetCaster(0, pWall, matCaster, &vMax, &vMin), RESULT_OK);
    // A closed box x, y in [-10, 10], z in [90, 110] around the wall's plane, every face wound the same way
    // seen from outside.
    const float c[8][3] = {{-10, -10, 90},  {10, -10, 90},  {10, 10, 90},  {-10, 10, 90},
                           {-10, -10, 110}, {10, -10, 110}, {10, 10, 110}, {-10, 10, 110}};
    // Each face lists four corners in order around it. The loop below cuts it into the triangles
    // 0, 1, 2 and 0, 2, 3, so face {0, 3, 2, 1} gives corners 0, 3, 2 and 0, 2, 1, both wound
    // alike.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    SShadowCaster& caster = pShadow->m_pCasters[0];
    // The loop writes into the buffer that SetCaster left in the caster. Six faces of two
    // triangles need 36 vertices, so the capacity is checked before anything is written.
    ASSERT_GE(caster.m_dwCapacity, 36u);
    DWORD n = 0;
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 0, 2, 3})
        {
            for (int a = 0; a < 3; ++a)
                caster.m_pSidePositions[3 * n + a] = c[f[k]][a];
            ++n;
        }
    // The count is in vertices, not triangles or floats. The box already closes itself with its
    // own faces, so the cap count is set to 0.
    caster.m_dwSideCount = n;
    caster.m_dwCapCount = 0;

    BeginFrame();
    // The wall has to be drawn before the shadow because the stencil counting works against its
    // depth. The box's near face at z = 90 lies in front of the wall and the far one at 110 behind
    // it, so the two do not cancel out on the wall.
    pWall->Draw();
    EXPECT_TRUE(Near(PixelAt(512, 384), 192, 192, 192));
    EXPECT_EQ(pShadow->Render(0), RESULT_OK);
    // Inside: the screen times A / 255 (black at 1 - A / 255 over it); outside untouched.
    const int iDark = (int)(192 * (1.0f - (1.0f - 128.0f / 255.0f)) + 0.5f);
    EXPECT_TRUE(Near(PixelAt(512, 384), iDark, iDark, iDark));
    // 60 units right of the centre is still inside the box as seen on screen, 150 units is outside
    // it.
    EXPECT_TRUE(Near(PixelAt(512 + 60, 384), iDark, iDark, iDark));
    EXPECT_TRUE(Near(PixelAt(100, 100), 192, 192, 192));
    EXPECT_TRUE(Near(PixelAt(512 + 150, 384), 192, 192, 192));

    // Alpha 0xFF darkens nothing.
    pShadow->m_dwShadowColor = 0xFF000000;
    BeginFrame();
    pWall->Draw();
    EXPECT_EQ(pShadow->Render(0), RESULT_OK);
    EXPECT_TRUE(Near(PixelAt(512, 384), 192, 192, 192));

    EXPECT_EQ(m_pEngine->DestroyStencilShadow(pShadow), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyObject(pWall), RESULT_OK);
}

TEST_F(RendererGLTest, CopyFromRenderTargetHoldsTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // Two shapes of different colour in opposite corners make a flipped or shifted copy visible.
    C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, 0x20000, 0, 0, 512, 384, 0xFFFF0000);
    C3DObject* pBar = MakeScreenQuad(GAME_CREATE_FLAGS, 0x20000, 600, 500, 1000, 700, 0xFF0000FF);
    ASSERT_NE(pQuad, nullptr);
    ASSERT_NE(pBar, nullptr);
    const BYTE rgba[4] = {0, 0, 0, 255};
    C3DTexture* pCopy = MakeTexture(0x52, 1, 1, rgba);
    BeginFrame();
    pQuad->Draw();
    pBar->Draw();
    // The frame is read back before the copy and serves as the reference. With a pack alignment of
    // 1 the rows follow each other without padding, as the buffer size assumes.
    std::vector<GLubyte> frame(1024 * 768 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, frame.data());

    ASSERT_EQ(pCopy->CopyFromRenderTarget(0, 1, 0, 0), RESULT_OK);
    GLint iWidth = 0, iHeight = 0;
    // These queries read whichever texture is bound, so the test relies on CopyFromRenderTarget
    // leaving its texture bound.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &iWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &iHeight);
    EXPECT_EQ(iWidth, 1024);
    EXPECT_EQ(iHeight, 1024); // 768 rounded up
    std::vector<GLubyte> texels(1024 * 1024 * 3);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    // Window and texture are both 1024 wide and start at the bottom row, so byte i means the same
    // pixel in both. The frame fills the first 768 rows of the texture, and the loop leaves the
    // rest above them unchecked.
    bool bSame = true;
    for (size_t i = 0; i < frame.size() && bSame; ++i)
        bSame = frame[i] == texels[i];
    EXPECT_TRUE(bSame);
    // The frame's top-left quarter is red; texture rows count from the bottom like the window's.
    const size_t iTopLeft = ((size_t)700 * 1024 + 10) * 3;
    EXPECT_EQ(texels[iTopLeft], 255);
    EXPECT_EQ(texels[iTopLeft + 2], 0);
    // The point x = 800, y = 600 from the top lies in the blue bar and becomes row 167 from the
    // bottom; the offset + 2 picks its blue channel.
    const size_t iBottomRight = ((size_t)(767 - 600) * 1024 + 800) * 3;
    EXPECT_EQ(texels[iBottomRight + 2], 255);
    EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyObject(pBar), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pCopy), RESULT_OK);
}

// Each level of a texture holds what GLU's mip chain of its picture holds, whether GLU builds the chain or the
// levels of a one-colour picture go up as they stand.
TEST_F(RendererGLTest, TextureLevelsHoldTheMipChainOfThePicture)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // One picture and the form GLU gets it in. bBlank leaves the bytes at zero, and a false
    // bOneColour changes a single byte. iComponents is GLU's internal format argument, eFormat the
    // layout used both for building the reference and for reading texels back.
    struct SCase
    {
        const char* pszName;
        WORD wWidth, wHeight;
        BYTE byDepth;
        DWORD dwFilterFlags;
        bool bBlank, bOneColour;
        GLint iComponents;
        GLenum eFormat;
    };
    // The shapes cover the edge cases of a mip chain: 8 x 2 reaches 1 on one side before the
    // other, 1 x 4 starts there, and 6 x 3 is no power of two, so GLU rescales it first. At 8 bits
    // the filter flags choose the format: 0x52 gives alpha, 0x12 luminance.
    const SCase cases[] = {
        {"blank 1024 x 1024 RGB", 1024, 1024, 24, 0x52, true, true, 3, GL_RGB},
        {"one colour 8 x 2 RGBA", 8, 2, 32, 0x52, false, true, 4, GL_RGBA},
        {"one colour 1 x 4 alpha", 1, 4, 8, 0x52, false, true, GL_ALPHA8, GL_ALPHA},
        {"one colour 4 x 4 luminance", 4, 4, 8, 0x12, false, true, 1, GL_LUMINANCE},
        {"one colour 2 x 2 luminance and alpha", 2, 2, 16, 0x52, false, true, 2, GL_LUMINANCE_ALPHA},
        {"one colour 6 x 3 RGB, rescaled", 6, 3, 24, 0x52, false, true, 3, GL_RGB},
        {"two colours 4 x 4 RGB", 4, 4, 24, 0x52, false, false, 3, GL_RGB},
    };
    // Four different bytes, so that swapped or dropped channels change the result.
    const BYTE colour[4] = {0x10, 0x80, 0xF0, 0x40};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const size_t nPixelBytes = c.byDepth / 8, nBytes = size_t(c.wWidth) * c.wHeight * nPixelBytes;
        std::vector<BYTE> pixels(nBytes, 0);
        if (!c.bBlank)
            for (size_t i = 0; i < nBytes; ++i)
                pixels[i] = colour[i % nPixelBytes];
        // Flipping the last byte, 0xF0 to 0x0F in the RGB case, makes one corner pixel differ.
        // That is enough to rule out levels filled with a single colour.
        if (!c.bOneColour)
            pixels[nBytes - 1] ^= 0xFF;
        C3DTexture* pTexture = m_pEngine->CreateTexture(TEXTURE_SHAREABLE, c.dwFilterFlags);
        ASSERT_NE(pTexture, nullptr);
        ASSERT_EQ(pTexture->CreateFromPixels(c.wWidth, c.wHeight, c.byDepth, pixels.data(), nullptr), RESULT_OK);
        GLuint uReference = 0;
        glGenTextures(1, &uReference);
        glBindTexture(GL_TEXTURE_2D, uReference);
        // Rows of the 6 x 3 RGB picture are 18 bytes long. The default alignment of 4 would make
        // GL step 20 bytes and read past the end of the pixels.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, c.iComponents, c.wWidth, c.wHeight, c.eFormat, GL_UNSIGNED_BYTE,
                                    pixels.data()),
                  0);
        // Small levels have the same problem on the way back: a 2-pixel RGB row is 6 bytes, and
        // padding to 8 would overrun the exactly sized buffers.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const GLuint names[2] = {static_cast<C3DTextureGL*>(pTexture)->m_uTextureId, uReference};
        // The loop has no fixed end because the number of levels depends on the picture. It runs
        // one level past the reference's last one, where both textures must report size 0, so a
        // chain that is too long fails as well.
        for (GLint iLevel = 0;; ++iLevel)
        {
            SCOPED_TRACE(iLevel);
            GLint sizes[2][3] = {};
            std::vector<GLubyte> texels[2];
            for (int i = 0; i < 2; ++i)
            {
                glBindTexture(GL_TEXTURE_2D, names[i]);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, iLevel, GL_TEXTURE_WIDTH, &sizes[i][0]);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, iLevel, GL_TEXTURE_HEIGHT, &sizes[i][1]);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, iLevel, GL_TEXTURE_INTERNAL_FORMAT, &sizes[i][2]);
                texels[i].resize(size_t(sizes[i][0]) * sizes[i][1] * nPixelBytes);
                // A level that does not exist has size 0 and an empty buffer, so there is nothing
                // to read.
                if (!texels[i].empty())
                    glGetTexImage(GL_TEXTURE_2D, iLevel, c.eFormat, GL_UNSIGNED_BYTE, texels[i].data());
            }
            EXPECT_EQ(sizes[0][0], sizes[1][0]);
            EXPECT_EQ(sizes[0][1], sizes[1][1]);
            EXPECT_EQ(sizes[0][2], sizes[1][2]);
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole contents of a
            // level, up to 3 MB for the largest.
            EXPECT_TRUE(texels[0] == texels[1]);
            // Stopping at the first failure also avoids a flood of follow-up errors from the
            // smaller levels.
            if (sizes[1][0] == 0 || ::testing::Test::HasFailure())
                break;
        }
        glDeleteTextures(1, &uReference);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    }
}

TEST_F(RendererGLTest, ScreenSwitchKeepsTheContextOnTheNewWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    const BYTE rgba[4] = {255, 0, 255, 255};
    // Texture and quad are made before the switch and drawn after it, so the final pixel check
    // fails if their GL objects were lost with the context.
    C3DTexture* pTexture = MakeTexture(0x52, 1, 1, rgba);
    C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, 0, 0, 1024, 768);
    ASSERT_NE(pQuad, nullptr);
    pQuad->SetTexture(pTexture, 0);

    // What the window layer does around a screen-mode switch; the new mode is refused (8 bits), so the
    // renderer goes on in a window and the base records fullscreen 0.
    ASSERT_EQ(m_pEngine->RestoreVideoMode(true), RESULT_OK);
    // The device context belongs to the old window and has been let go here, while the rendering
    // context is expected to live on and move to the new window.
    EXPECT_EQ(m_pEngine->m_data.m_hDC, nullptr);
    HWND hNew = CreateTestWindow(1024, 768);
    ASSERT_NE(hNew, nullptr);
    ASSERT_EQ(m_pEngine->SetVideoMode(hNew, 1024, 768, true, 8, true), RESULT_OK);
    EXPECT_EQ(m_pInfos->m_bFullscreen, 0);
    // The context current after the switch must be the one the engine holds.
    EXPECT_EQ(wglGetCurrentContext(), m_pEngine->m_data.m_hGLRC);
    // The old window goes after SetVideoMode has moved the renderer to the new one. The member is
    // then replaced, so that the fixture refers to a window that still exists.
    DestroyTestWindow(m_hWnd);
    m_hWnd = hNew;

    BeginFrame();
    pQuad->Draw();
    EXPECT_TRUE(Near(PixelAt(512, 384), 255, 0, 255));
    EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
    pQuad->SetTexture(nullptr, 0);
    EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
}

TEST_F(RendererGLTest, AlphaTestKeepsAlphaOneAndAbove)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // Left texel alpha 0, right texel alpha 1/255; nearest filtering keeps them apart.
    const BYTE rgba[8] = {255, 255, 255, 0, 255, 255, 255, 1};
    // Stretched over the screen, the left texel covers x from 0 to 512 and the right one from 512
    // to 1024; the samples at 256 and 768 hit their centres.
    C3DTexture* pTexture = MakeTexture(0x49, 2, 1, rgba);
    C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, 0x20000 | 0x10000 | 0x800 | 0x400 | 0x08, 0, 0, 1024, 768);
    ASSERT_NE(pQuad, nullptr);
    pQuad->SetTexture(pTexture, 0);
    BeginFrame();
    pQuad->Draw();
    // Only kept pixels write depth.
    GLfloat fLeft = 0.0f, fRight = 0.0f;
    // An alpha of 1 / 255 barely changes the colour, so the test looks at depth instead. The left
    // pixel must keep the cleared 1.0, as alpha 0 is rejected, and the right one must hold the
    // quad's nearer depth.
    glReadPixels(256, 384, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fLeft);
    glReadPixels(768, 384, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fRight);
    EXPECT_FLOAT_EQ(fLeft, 1.0f);
    EXPECT_LT(fRight, 0.9f);
    pQuad->SetTexture(nullptr, 0);
    EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
}

TEST_F(RendererGLTest, PartsDrawThroughTheirIdRecords)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    const BYTE red[4] = {255, 0, 0, 255};
    const BYTE blue[4] = {0, 0, 255, 255};
    C3DTexture* pRed = MakeTexture(0x52, 1, 1, red);
    C3DTexture* pBlue = MakeTexture(0x52, 1, 1, blue);
    // Two quads side by side, 32-bit indices, vertex colours (display lists) and then single colour (client arrays).
    for (DWORD dwCreate : {(DWORD)0x10010, (DWORD)0x30010})
    {
        SCOPED_TRACE(dwCreate);
        C3DObject* pObject = m_pEngine->CreateObject(dwCreate, 0xC00 | (dwCreate & 0x20000));
        ASSERT_NE(pObject, nullptr);
        ASSERT_EQ(pObject->Create(2, 8, 8), RESULT_OK);
        pObject->Lock();
        for (DWORD q = 0; q < 2; ++q)
        {
            // The quads cover x from 100 to 300 and from 500 to 700, so the samples at 200 and 600
            // fall in the middle of each.
            const float x = 100.0f + 400.0f * q;
            pObject->SetVertex(4 * q, x, 100, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
            pObject->SetVertex(4 * q + 1, x + 200, 100, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0);
            pObject->SetVertex(4 * q + 2, x, 300, 0, 0xFFFFFFFF, 0, 1, 0, 0, 0, 0);
            pObject->SetVertex(4 * q + 3, x + 200, 300, 0, 0xFFFFFFFF, 1, 1, 0, 0, 0, 0);
        }
        pObject->FillIndexRange(0, 4);
        pObject->FillIndexRange(4, 4);               // each part's indices count from its base vertex
        pObject->SetPart(0, 0, 4, 0, 4, 2, 0, 1, 1); // part 0 draws record 1
        // Part 1 starts at vertex 4 and index 4, and its own indices again count from 0.
        pObject->SetPart(1, 4, 4, 4, 4, 2, 0, 1, -1);
        ASSERT_EQ(pObject->Unlock(1), RESULT_OK);
        // The parts get different textures so that the colour tells whose record was used. Blue on
        // the right shows that the texture comes from record 1 along with the geometry, although
        // part 0 holds red.
        pObject->SetPartTexture(pRed, 0, 0);
        pObject->SetPartTexture(pBlue, 1, 0);
        const C3DObjectIndexGL* pIndex = static_cast<const C3DObjectIndexGL*>(pObject->m_pIndex);
        EXPECT_EQ(pIndex->m_iType, 2);
        // Lists are kept by record: record 1 has one if the mesh is vertex-coloured, while the
        // single-colour mesh has none at all.
        EXPECT_EQ(pIndex->m_pDisplayLists[1] != 0, (dwCreate & 0x20000) == 0);
        EXPECT_EQ(pIndex->m_pDisplayLists[0], 0u); // no part draws record 0

        BeginFrame();
        pObject->Draw();
        EXPECT_TRUE(Near(PixelAt(200, 200), 0, 0, 0)); // record 0 is never drawn
        EXPECT_TRUE(Near(PixelAt(600, 200), 0, 0, 255));
        // The part-range calls: the begin binds part 0's id record (arrays and texture), the range draws a record.
        BeginFrame();
        ASSERT_EQ(pObject->BeginPartDraw(0), RESULT_OK);
        ASSERT_EQ(pObject->DrawPartRange(1, 0, 0, 0, 0), RESULT_OK);
        pObject->EndPartDraw(0);
        EXPECT_TRUE(Near(PixelAt(200, 200), 0, 0, 0));
        EXPECT_TRUE(Near(PixelAt(600, 200), 0, 0, 255));
        pObject->SetPartTexture(nullptr, 0, 0);
        pObject->SetPartTexture(nullptr, 1, 0);
        EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
    }
    EXPECT_EQ(m_pEngine->DestroyTexture(pRed), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pBlue), RESULT_OK);
}

TEST_F(RendererGLTest, WireframeDrawsEdgesWithoutTextures)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    const BYTE red[4] = {255, 0, 0, 255};
    C3DTexture* pRed = MakeTexture(0x52, 1, 1, red);
    // The half-pixel offsets put the edges on pixel centres, so the lines land on pixel row 100
    // and column 100, where the samples look.
    C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, 0x24C00, 100.5f, 100.5f, 300.5f, 200.5f, 0xFF00FF00);
    ASSERT_NE(pQuad, nullptr);
    pQuad->SetTexture(pRed, 0);
    BeginFrame();
    pQuad->Draw();
    // The strip's diagonal runs from the top right to the bottom left corner and passes x = 150
    // near y = 175, well away from this sample.
    EXPECT_TRUE(Near(PixelAt(150, 120), 0, 0, 0));   // not filled (off the strip's diagonal)
    // The red texture would turn the green object colour black if it were modulated in, so pure
    // green shows that texturing is off.
    EXPECT_TRUE(Near(PixelAt(200, 100), 0, 255, 0)); // the top edge, in the object colour, untextured
    EXPECT_TRUE(Near(PixelAt(100, 150), 0, 255, 0)); // the left edge
    pQuad->SetTexture(nullptr, 0);
    EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
    EXPECT_EQ(m_pEngine->DestroyTexture(pRed), RESULT_OK);
}

// A texture whose picture is taken to GL at its first use is bound on its own stage's unit in that very draw: the
// stages of a two-stage draw modulate yellow by cyan into green from the first frame on.
TEST_F(RendererGLTest, EachStageTakesItsOwnTextureInTheDrawThatFirstUsesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    // Channel by channel, yellow times cyan is (255 * 0, 255 * 255, 0 * 255) scaled back, which is
    // pure green. A missing or misplaced texture would leave some red or blue.
    const BYTE colours[2][4] = {{255, 255, 0, 255}, {0, 255, 255, 255}}; // stage 0 yellow, stage 1 cyan
    // A texture holding its picture for the first use, as the textures of the world's load do.
    auto FirstUse = [&](const BYTE* pColour)
    {
        std::vector<BYTE> rows;
        for (int i = 0; i < 16; ++i)
            rows.insert(rows.end(), pColour, pColour + 4);
        const std::vector<uint8_t> png = fixtures::WritePng({4, 4, PNG_COLOR_TYPE_RGBA, 8, false, rows, {}, {}});
        // The decoded picture is handed to the texture by KeepPicture, and the test does not
        // delete it.
        C3DTextureRaw* pRaw = new C3DTextureRaw(m_pInfos.get());
        // EXPECT is needed here: the ASSERT macros return without a value, which does not compile
        // in a lambda that returns a texture.
        EXPECT_EQ(pRaw->DecodeFromAddress(png.data(), (DWORD)png.size(), u"first-use.png"), RESULT_OK);
        C3DTexture* pTexture = m_pEngine->CreateTexture(0, 0x52);
        pTexture->KeepPicture(pRaw, u"first-use.png");
        return pTexture;
    };
    const struct
    {
        const char* pszWhat;
        // One entry for each stage. False means MakeTexture, which gives the texture its picture
        // right away; true means a picture held back until the draw.
        bool bFirstUse[2];
    } kCases[] = {
        {"stage 1's texture used for the first time", {false, true}},
        {"both stages' textures used for the first time", {true, true}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszWhat);
        C3DTexture* apTextures[2];
        for (int i = 0; i < 2; ++i)
            apTextures[i] = c.bFirstUse[i] ? FirstUse(colours[i]) : MakeTexture(0x52, 1, 1, colours[i]);
        // The extra render flag 0x1000 asks for the second texture stage; the rest is the usual
        // single-colour path.
        C3DObject* pQuad = MakeScreenQuad(GAME_CREATE_FLAGS, GAME_RENDER_FLAGS | 0x1000, 100, 100, 300, 200);
        ASSERT_NE(pQuad, nullptr);
        pQuad->SetTexture(apTextures[0], 0);
        pQuad->SetTexture(apTextures[1], 1);
        // The first frame includes the upload, the second finds the pictures already in GL. Both
        // must be green, so a binding that is right just from the second frame on fails at trace
        // 0.
        for (int iFrame = 0; iFrame < 2; ++iFrame)
        {
            SCOPED_TRACE(iFrame);
            BeginFrame();
            pQuad->Draw();
            EXPECT_TRUE(Near(PixelAt(200, 150), 0, 255, 0));
            EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
        }
        // Both stages are detached before the quad and its textures are destroyed, so no stage
        // refers to a texture that is gone.
        pQuad->SetTexture(nullptr, 0);
        pQuad->SetTexture(nullptr, 1);
        EXPECT_EQ(m_pEngine->DestroyObject(pQuad), RESULT_OK);
        for (C3DTexture* pTexture : apTextures)
            EXPECT_EQ(m_pEngine->DestroyTexture(pTexture), RESULT_OK);
    }
}
