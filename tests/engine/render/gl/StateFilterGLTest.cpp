// The renderer's state filter drops only calls that change nothing: frames drawn with it give the same pixels as
// frames drawn with every call sent to GL.
#include "RendererGLFixture.h"

#include <vector>

#include "engine/render/gl/GLStateFilter.h"

namespace
{
// Game screen meshes: screen kind, 16-bit, single colour; drawn with alpha, texture stage 0, material, lights.
constexpr DWORD GAME_CREATE_FLAGS = 0x28010;
constexpr DWORD GAME_RENDER_FLAGS = 0x20C29;

// A 4 x 4 picture of the seed's colours, with alpha falling from the bottom row to the top one.
std::vector<BYTE> Picture(BYTE bySeed)
{
    std::vector<BYTE> rgba(4 * 4 * 4);
    for (int i = 0; i < 16; ++i)
    {
        rgba[i * 4 + 0] = (BYTE)(bySeed * 37 + i * 13);
        rgba[i * 4 + 1] = (BYTE)(bySeed * 91 + i * 29);
        rgba[i * 4 + 2] = (BYTE)(bySeed * 53 + i * 7);
        rgba[i * 4 + 3] = (BYTE)(255 - (i / 4) * 60);
    }
    return rgba;
}

class StateFilterGLTest : public RendererGLTest
{
protected:
    void TearDown() override
    {
        CGLStateFilter::SetFiltering(true);
        RendererGLTest::TearDown();
    }

    // The window's pixels after two frames of quads that switch every filtered state on and off in turn:
    // texture modes (modulate, replace, combine, additive, alpha-only), two texture units, no texture, single and
    // vertex colours, depth modes, wireframe, scissor, a part drawn by ranges, a copy of the frame, and a texture
    // deleted between the frames whose name a new texture may take.
    std::vector<GLubyte> DrawFrames()
    {
        std::vector<C3DTexture*> textures;
        for (DWORD dwFilter : {0x52u, 0x152u, 0x252u, 0xD2u, 0x12u})
        {
            const std::vector<BYTE> rgba = Picture((BYTE)textures.size());
            textures.push_back(MakeTexture(dwFilter, 4, 4, rgba.data()));
        }
        C3DTexture* pAlpha = m_pEngine->CreateTexture(TEXTURE_SHAREABLE, 0x52);
        const BYTE grey[16] = {0, 40, 80, 120, 160, 200, 240, 255, 255, 240, 200, 160, 120, 80, 40, 0};
        EXPECT_EQ(pAlpha->CreateFromPixels(4, 4, 8, grey, u"alpha.png"), RESULT_OK);
        textures.push_back(pAlpha);
        C3DTexture* pCopy = MakeTexture(0x52, 4, 4, Picture(9).data());

        struct SQuad
        {
            DWORD dwCreate, dwRender;
            int iTexture0, iTexture1; // -1: none
        };
        const SQuad quads[] = {
            {GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, 0, -1},
            {0x8010, GAME_RENDER_FLAGS & ~0x20000u, 1, -1},
            {GAME_CREATE_FLAGS, GAME_RENDER_FLAGS | 0x1000, 2, 3},
            {0x8010, 0x0C29 | 0x8000 | 0x10000, 3, -1},
            {GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, 5, -1},
            {GAME_CREATE_FLAGS, 0x20000 | 0x10000, -1, -1},
            {0x8010, 0x0C29 | 0x4000, 4, -1},
            {GAME_CREATE_FLAGS, GAME_RENDER_FLAGS | 0x1000, 4, 0},
            {0x8010, 0x0C2D, 0, -1},
        };
        std::vector<C3DObject*> objects;
        float fX = 10;
        for (const SQuad& q : quads)
        {
            C3DObject* pQuad = MakeScreenQuad(q.dwCreate, q.dwRender, fX, 40, fX + 150, 300, 0xC080FF40);
            if (pQuad && q.iTexture0 >= 0)
                pQuad->SetTexture(textures[q.iTexture0], 0);
            if (pQuad && q.iTexture1 >= 0)
                pQuad->SetTexture(textures[q.iTexture1], 1);
            objects.push_back(pQuad);
            fX += 110; // each quad overlaps the one before
        }
        C3DObject* pRanged = MakeScreenQuad(GAME_CREATE_FLAGS, GAME_RENDER_FLAGS, 100, 400, 500, 700, 0x80FFFFFF);
        pRanged->SetTexture(textures[1], 0);
        C3DObject* pCopied = MakeScreenQuad(0x8010, GAME_RENDER_FLAGS & ~0x20000u, 600, 400, 1000, 700);
        pCopied->SetTexture(pCopy, 0);

        std::vector<GLubyte> pixels((size_t)m_iWindowWidth * m_iWindowHeight * 4);
        for (int iFrame = 0; iFrame < 2; ++iFrame)
        {
            BeginFrame();
            for (C3DObject* pQuad : objects)
                pQuad->Draw();
            m_pEngine->m_pView->SetScissor(0, 0, 512, 200);
            objects[0]->Draw();
            m_pEngine->m_pView->DisableScissor();
            pRanged->BeginPartDraw(0);
            pRanged->DrawPartRange(0, 0, 2, 0, 1);
            pRanged->EndPartDraw(0);
            EXPECT_EQ(pCopy->CopyFromRenderTarget(0, 1, 0, 0), RESULT_OK);
            pCopied->Draw();
            objects[1]->Draw();
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, m_iWindowWidth, m_iWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            EXPECT_EQ(m_pEngine->EndFrame(), RESULT_OK);
            if (iFrame == 0)
            {
                // A new texture in place of the first: GL may hand it the name just deleted.
                objects[0]->SetTexture(nullptr, 0);
                objects[8]->SetTexture(nullptr, 0);
                objects[7]->SetTexture(nullptr, 1);
                EXPECT_EQ(m_pEngine->DestroyTexture(textures[0]), RESULT_OK);
                textures[0] = MakeTexture(0x52, 4, 4, Picture(7).data());
                objects[0]->SetTexture(textures[0], 0);
                objects[8]->SetTexture(textures[0], 0);
                objects[7]->SetTexture(textures[0], 1);
            }
        }
        for (C3DObject* pObject : objects)
            EXPECT_EQ(m_pEngine->DestroyObject(pObject), RESULT_OK);
        EXPECT_EQ(m_pEngine->DestroyObject(pRanged), RESULT_OK);
        EXPECT_EQ(m_pEngine->DestroyObject(pCopied), RESULT_OK);
        for (C3DTexture* pTexture : textures)
            m_pEngine->DestroyTexture(pTexture);
        m_pEngine->DestroyTexture(pCopy);
        return pixels;
    }
};
} // namespace

TEST_F(StateFilterGLTest, FilteredFramesHaveThePixelsOfUnfilteredOnes)
{
    ASSERT_NO_FATAL_FAILURE(StartRenderer());
    const std::vector<GLubyte> filtered = DrawFrames();
    CGLStateFilter::SetFiltering(false);
    const std::vector<GLubyte> unfiltered = DrawFrames();
    size_t nDiffering = 0, nFirst = 0;
    for (size_t i = 0; i < filtered.size(); ++i)
        if (filtered[i] != unfiltered[i] && nDiffering++ == 0)
            nFirst = i;
    EXPECT_EQ(nDiffering, 0u) << "first at pixel " << nFirst / 4 % m_iWindowWidth << ", "
                              << nFirst / 4 / m_iWindowWidth;
    // The frames are not blank: the quads drew.
    size_t nLit = 0;
    for (size_t i = 0; i < filtered.size(); i += 4)
        nLit += filtered[i] || filtered[i + 1] || filtered[i + 2];
    EXPECT_GT(nLit, filtered.size() / 4 / 4);
}
