// Speech bubble over the memory back end: its sizes from the game text, its layout around a text, its arrow on
// either side, its place and its textures.
#include <gtest/gtest.h>

#include "TextsFixture.h"
#include "engine/render/3DObject.h"
#include "frontend/BubbleText.h"
#include "game/hud/NinePartFrame.h"

namespace texts_test
{
namespace
{
// Owns one bubble for a test: Load makes it, TearDown unloads and deletes it, then checks that no
// mesh is left once the base fixture has released its own.
class BubbleTextTest : public TextsTest
{
protected:
    void TearDown() override
    {
        if (m_pBubble)
        {
            // Also runs for a bubble the test has unloaded already, so a second Unload has to
            // succeed.
            EXPECT_EQ(m_pBubble->Unload(), RESULT_OK);
            delete m_pBubble;
        }
        TextsTest::TearDown();
        EXPECT_EQ(E()->m_iLiveObjects, 0);
    }
    void Load()
    {
        // Stored before the load is checked, so TearDown can clean up after a failure.
        m_pBubble = new CBubbleText(m_world.p);
        ASSERT_EQ(m_pBubble->Load(), RESULT_OK);
    }
    // Reads one corner of the arrow relative to the bubble's centre, with its texture coordinates
    // if asked for. Corners 0 and 1 are the upper ones, 0 on the outer side and 1 at the centre; 3
    // is a lower one.
    vec3 Arrow(DWORD i, vec2* pUV = nullptr)
    {
        vec3 v;
        m_pBubble->m_pArrow->GetVertexPosition(&v, i);
        if (pUV)
            m_pBubble->m_pArrow->GetVertexUV(pUV, i);
        return v;
    }

    CBubbleText* m_pBubble = nullptr;
};

TEST_F(BubbleTextTest, LoadReadsTheSizesAndGivesEveryTextureBack)
{
    const size_t nListed = ListedTextures();
    Load();
    EXPECT_FLOAT_EQ(m_pBubble->m_fBorder, 32.0f);
    EXPECT_FLOAT_EQ(m_pBubble->m_fMinWidth, 256.0f);
    EXPECT_FLOAT_EQ(m_pBubble->m_fMinHeight, 64.0f);
    EXPECT_FLOAT_EQ(m_pBubble->m_fArrowWidth, 40.0f);
    EXPECT_FLOAT_EQ(m_pBubble->m_fArrowHeight, 30.0f);
    ASSERT_NE(m_pBubble->m_pFrame, nullptr);
    ASSERT_NE(m_pBubble->m_pFrame->m_pMesh, nullptr);
    EXPECT_EQ(m_pBubble->m_pArrow->m_dwCreateFlags, 0x28010u);
    EXPECT_EQ(m_pBubble->m_pArrow->m_dwRenderFlags, 0x20C09u);
    ASSERT_NE(m_pBubble->m_pArrow->GetPartTexture(0, 0), nullptr);
    // Four distinct pictures are shared by the nine parts and the arrow.
    EXPECT_EQ(ListedTextures(), nListed + 4);
    // Called here so that the returned textures and the cleared pointers can be seen before
    // TearDown deletes the bubble.
    EXPECT_EQ(m_pBubble->Unload(), RESULT_OK);
    EXPECT_EQ(ListedTextures(), nListed);
    EXPECT_EQ(m_pBubble->m_pArrow, nullptr);
    EXPECT_EQ(m_pBubble->m_pFrame, nullptr);
}

TEST_F(BubbleTextTest, AMissingPictureFailsTheLoadAndLeavesNothingTaken)
{
    const size_t nListed = ListedTextures();
    // One picture belongs to the frame and one to the arrow, so the load is made to fail in either
    // part.
    for (const char* pszLine : {"DLG_LOWER_RIGHT_TEXTURE_FILE_NAME = textures/bubble_corner.png",
                                "BUBBLE_ARROW_TEXTURE_FILE_NAME = textures/bubble_arrow.png"})
    {
        SCOPED_TRACE(pszLine);
        const std::string strLine = pszLine;
        // Keeps the key up to " = " and gives it a file that doesn't exist, so the entry itself is
        // still found.
        m_world.ReplaceGameLine(strLine, strLine.substr(0, strLine.find(" = ")) + " = textures/none.png");
        // A local bubble that is never unloaded: the checks see what the failing Load has released
        // by itself.
        CBubbleText bubble(m_world.p);
        EXPECT_EQ(bubble.Load(), RESULT_FAILED);
        EXPECT_EQ(ListedTextures(), nListed);
        EXPECT_EQ(bubble.m_pArrow, nullptr);
        EXPECT_EQ(E()->m_iLiveObjects, 1); // the font's mesh
    }
}

TEST_F(BubbleTextTest, TheBubbleFitsTheTextAndNeverGetsSmallerThanItsMinimum)
{
    Load();
    const struct
    {
        // The short text would need 10 + 48 = 58 each way, less than 256 by 64, so the minimum
        // holds. The long one needs 448 by 148, which reaches 224 and 74 to either side of the
        // centre.
        float fTextWidth, fTextHeight;
        float fLeft, fTop, fRight, fBottom;
    } cases[] = {
        {10.0f, 10.0f, -128.0f, -32.0f, 128.0f, 32.0f},   // a short text: the minimum
        {400.0f, 100.0f, -224.0f, -74.0f, 224.0f, 74.0f}, // 400 + 48 by 100 + 48
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fTextWidth);
        m_pBubble->SetSize(c.fTextWidth, c.fTextHeight, 1);
        vec3 vTopLeft, vBottomRight;
        C3DObject* pMesh = m_pBubble->m_pFrame->m_pMesh;
        pMesh->GetVertexPosition(&vTopLeft, 0);      // upper left corner, first vertex
        // Nine parts of four vertices make 36, so 35 is the last.
        pMesh->GetVertexPosition(&vBottomRight, 35); // lower right corner, last vertex
        EXPECT_FLOAT_EQ(vTopLeft.x, c.fLeft);
        EXPECT_FLOAT_EQ(vTopLeft.y, c.fTop);
        EXPECT_FLOAT_EQ(vBottomRight.x, c.fRight);
        EXPECT_FLOAT_EQ(vBottomRight.y, c.fBottom);
        // The arrow hangs from the bubble's bottom, from the centre to the speaker's (left) side.
        EXPECT_FLOAT_EQ(Arrow(0).x, -40.0f);
        // The arrow moves with the height: for the long text its upper edge is at 74 and its lower
        // one at 104.
        EXPECT_FLOAT_EQ(Arrow(0).y, c.fBottom);
        EXPECT_FLOAT_EQ(Arrow(1).x, 0.0f);
        EXPECT_FLOAT_EQ(Arrow(3).y, c.fBottom + 30.0f);
    }
}

TEST_F(BubbleTextTest, ARightHandSpeakerMirrorsTheArrowAndASizeOfNoneHidesIt)
{
    Load();
    // The last argument picks the speaker's side: 0 is right, 1 is left.
    m_pBubble->SetSize(10.0f, 10.0f, 0);
    vec2 uv0, uv1;
    EXPECT_FLOAT_EQ(Arrow(0, &uv0).x, 40.0f);
    EXPECT_FLOAT_EQ(Arrow(1, &uv1).x, 0.0f);
    // The picture's left edge lies on the outer side on both sides.
    EXPECT_FLOAT_EQ(uv0.x, 0.0f);
    EXPECT_FLOAT_EQ(uv1.x, 1.0f);

    // SetSize reads the arrow's size from these fields, so they are changed first and the layout
    // is done again. All four corners then meet in one point and the arrow covers no area.
    m_pBubble->m_fArrowWidth = 0.0f;
    m_pBubble->m_fArrowHeight = 0.0f;
    m_pBubble->SetSize(10.0f, 10.0f, 1);
    for (DWORD i = 1; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(Arrow(i).x, Arrow(0).x);
        EXPECT_FLOAT_EQ(Arrow(i).y, Arrow(0).y);
    }
}

TEST_F(BubbleTextTest, ThePositionIsTakenFromTheScreenCentreAndTheArrowFollowsTheFrame)
{
    Load();
    const vec3 vPoint{-200.0f, 100.0f, 0.0f};
    m_pBubble->SetPosition(&vPoint);
    const float* m = m_pBubble->m_pFrame->GetMatrix();
    // The point is an offset from the centre (512, 384): 512 - 200 = 312 and 384 + 100 = 484.
    EXPECT_FLOAT_EQ(m[12], 312.0f);
    EXPECT_FLOAT_EQ(m[13], 484.0f);
    // The pointers are compared, not the numbers: the arrow uses the frame's own matrix, so moving
    // the frame moves both.
    EXPECT_EQ(m_pBubble->m_pArrow->GetMatrix(), m);

    const size_t nDraws = E()->CountLog("Draw ");
    m_pBubble->RenderAlpha(0x80);
    // The nine parts of the frame go out in one draw and the arrow in another.
    EXPECT_EQ(E()->CountLog("Draw ") - nDraws, 2u);
    EXPECT_EQ(m_pBubble->m_pArrow->m_dwColor >> 24, 0x80u);
    EXPECT_EQ(m_pBubble->m_pFrame->m_dwColor, 0x80FFFFFFu);
}
} // namespace
} // namespace texts_test
