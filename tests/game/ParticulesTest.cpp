// The particles over the memory renderer: the alpha curves, the emitter kinds of the game's mask, bursts, pulses,
// trails, the draw groups, and handles that stay safe after their emitter is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudFixture.h"
#include "engine/core/Random.h"
#include "engine/render/3DObject.h"
#include "game/hud/Particules.h"

namespace hud
{
namespace
{
// The game's sheet: four whole textures, then the four quarters at each of the four sizes.
const SParticuleSize kGameSizes[PARTICULE_PART_COUNT] = {
    {15, 0}, {20, 0}, {25, 0}, {100, 0}, {15, 1}, {15, 2}, {15, 3},  {15, 4},  {20, 1},  {20, 2},
    {20, 3}, {20, 4}, {25, 1}, {25, 2},  {25, 3}, {25, 4}, {100, 1}, {100, 2}, {100, 3}, {100, 4}};

const vec3 kAt = {100.0f, 200.0f, 0.0f};

// One call of the text callback. The string is a copy, so it can be checked whatever becomes of
// the emitter's own text.
struct STextCall
{
    std::u16string strText;
    vec3 vPosition;
    DWORD dwColor;
};
// Global because the callback is a plain function with no fixture to reach. The fixture does not
// empty it, so a test clears it before the drawing it wants to count.
std::vector<STextCall> g_textCalls;

// The data pointer must lead to a zero-terminated char16_t string, as its length is found by its
// end.
void RecordText(const vec3* pPosition, DWORD dwColor, const float*, DWORD, void* pData, void*)
{
    g_textCalls.push_back({static_cast<const char16_t*>(pData), *pPosition, dwColor});
}

class ParticulesTest : public HudTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HudTest::SetUp());
        // A fixed seed before the particles are made keeps the random bursts the same from run to
        // run.
        InitRandom(p, 1234);
        m_pParticules = std::make_unique<CParticules>(p);
    }
    void TearDown() override
    {
        // SetUp can stop before the particles exist, hence the null check. They are unloaded and
        // destroyed while the base fixture they were built on is still up.
        if (m_pParticules)
            m_pParticules->Unload();
        m_pParticules.reset();
        HudTest::TearDown();
    }
    void Load(DWORD dwKinds)
    {
        // The kinds must be set before Load, which makes textures only for the kinds in the mask.
        // A failed ASSERT leaves this helper but not the test that called it.
        m_pParticules->SetKinds(dwKinds);
        ASSERT_EQ(m_pParticules->Load(kGameSizes), RESULT_OK);
    }
    size_t Emitters() { return E()->ListLength(&m_pParticules->m_lstEmitters); }
    // Counts over the whole log, so a test that wants the draws of one call clears the log first.
    size_t Submits() const { return E()->CountLog("Submit "); }

    std::unique_ptr<CParticules> m_pParticules;
};

TEST_F(ParticulesTest, AlphaCurves)
{
    const struct
    {
        DWORD dwCurve;
        float t, fAlpha;
    } cases[] = {
        {0, 0.25f, 27.0f * 0.25f * 0.25f * 0.25f},
        {0, 0.5f, 1.0f},
        {0, 0.9f, 1.0f - 27.0f * 0.24f * 0.24f * 0.24f},
        {0, 0.999f, 0.0f} /* below 0 held to 0 */,
        {1, 0.1f, 0.125f},
        {1, 0.9f, 1.0f - 37.037033f * 0.008f},
        {2, 0.05f, 0.125f},
        {2, 0.5f, 1.0f},
        {3, 0.25f, 0.125f},
        {3, 0.75f, 0.875f},
        {7, 0.5f, 0.0f} /* no curve: the constructor's 0 stays */,
    };
    for (const auto& c : cases)
    {
        // The star is stepped directly and is never put in the manager's list, so no Load is
        // needed.
        CParticuleStar star(p, m_pParticules.get());
        star.SetParams(&kAt, 1, 0, c.dwCurve, 2.0f, 0xFFFFFFFF, nullptr);
        // With a life of 2, a step of 2 * t lands on the fraction t of the life. For curve 0 at t
        // = 0.25 that gives 27 * 0.015625 = 0.42. A result of 0 means that the star is still
        // alive.
        ASSERT_EQ(star.Step(2.0f * c.t), 0);
        EXPECT_NEAR(star.m_fAlpha, c.fAlpha, 1e-4) << c.dwCurve << " at " << c.t;
    }
    // A spark twinkles by sin(50 t) whatever its curve.
    CParticuleSpark spark(p, m_pParticules.get());
    const vec3 still = {0.0f, 0.0f, 0.0f};
    spark.SetParams(&kAt, 1, 4, 7, &still, 0.0f, 1.0f, 0xFFFFFFFF, nullptr);
    spark.Step(0.5f);
    // At t = 0.5 the sine is sin(25), about -0.13, so an alpha of 0 shows that the sine scales the
    // curve's value, here 0, and does not replace it.
    EXPECT_EQ(spark.m_fAlpha, 0.0f);
}

TEST_F(ParticulesTest, SparkAlphaGoesThroughAnIntegerToItsLowByte)
{
    const struct
    {
        float fAlpha;
        BYTE byAlpha;
    } cases[] = {{1.0f, 255}, {0.5f, 127}, {-0.5f, 129}, {-1.0f, 1}, {0.0f, 0}};
    // The product with 255 is cut towards zero and its low byte kept: 0.5 gives 127.5, then 127;
    // -0.5 gives -127, whose low byte is 256 - 127 = 129. Negative values do occur, since a
    // spark's sine goes below 0.
    for (const auto& c : cases)
        EXPECT_EQ(ParticuleAlphaByte(c.fAlpha), c.byAlpha) << c.fAlpha;
    Load(PARTICULE_GAME_KINDS);
    CParticuleSpark spark(p, m_pParticules.get());
    const vec3 still = {0.0f, 0.0f, 0.0f};
    spark.SetParams(&kAt, 1, 4, 0, &still, 0.0f, 1.0f, 0xFFFFFFFF, nullptr);
    // Set by hand after SetParams, so that Render shows the conversion alone without a step
    // changing the alpha.
    spark.m_fAlpha = -0.5f;
    spark.Render();
    EXPECT_EQ(m_pParticules->m_pSheet->m_dwColor >> 24, 129u);
}

TEST_F(ParticulesTest, GameMaskMakesNoFireworksNorTexts)
{
    Load(PARTICULE_GAME_KINDS);
    EXPECT_EQ(m_pParticules->m_pTextures[PARTICULE_TEXTURE_FIREWORK], nullptr);
    EXPECT_NE(m_pParticules->m_pTextures[PARTICULE_TEXTURE_STAR], nullptr);
    EXPECT_NE(m_pParticules->m_pTextures[PARTICULE_TEXTURE_PULSE], nullptr);
    const vec3 v = {1.0f, 0.0f, 0.0f};
    // A kind outside the mask is refused with PARTICULE_NO_HANDLE, and the count of three below
    // shows that nothing was listed for it.
    EXPECT_EQ(m_pParticules->CreateFirework(&kAt, 0, 0, 0, 1.0f, 0xFFFFFFFF, nullptr), PARTICULE_NO_HANDLE);
    EXPECT_EQ(m_pParticules->CreateText(&kAt, u"+5", 1, 30, 30, 3, 1.0f, 0xFFFFFFFF), PARTICULE_NO_HANDLE);
    EXPECT_NE(m_pParticules->CreateStar(&kAt, 1, 4, 0, 1.0f, 0xFFFFFFFF, nullptr), PARTICULE_NO_HANDLE);
    EXPECT_NE(m_pParticules->CreatePulse(&kAt, 2, 0, 3, 1.0f, 1, 0xFFFFFFFF, nullptr), PARTICULE_NO_HANDLE);
    EXPECT_NE(m_pParticules->CreateSpark(&kAt, 1, 4, 0, &v, 0.0f, 1.0f, 0xFFFFFFFF, nullptr), PARTICULE_NO_HANDLE);
    EXPECT_EQ(Emitters(), 3u);
    // Shorter than the frame that makes it: never listed.
    EXPECT_EQ(m_pParticules->CreateStar(&kAt, 1, 4, 0, 0.01f, 0xFFFFFFFF, nullptr), PARTICULE_NO_HANDLE);
    EXPECT_EQ(Emitters(), 3u);
    // The sheet's parts: part 5 is the upper right quarter at size 15.
    vec3 pos;
    vec2 uv;
    m_pParticules->m_pSheet->GetVertexPosition(&pos, 4 * 5);
    m_pParticules->m_pSheet->GetVertexUV(&uv, 4 * 5);
    // Vertex 20 is the part's top left corner. The quad is centred, so x is half of size 15 to the
    // left, and u = 0.5 starts the right half of the texture.
    EXPECT_FLOAT_EQ(pos.x, -7.5f);
    EXPECT_FLOAT_EQ(uv.x, 0.5f);
    EXPECT_FLOAT_EQ(uv.y, 0.0f);
}

TEST_F(ParticulesTest, BurstCounts)
{
    Load(PARTICULE_GAME_KINDS);
    const struct
    {
        // The maximum itself is not reached: 30 and 60 give 30 to 59 sparks. Equal bounds give
        // exactly that number, including none for 0 and 0.
        BYTE byMin, byMax;
        size_t nLow, nHigh;
    } cases[] = {{0, 0, 0, 0}, {30, 60, 30, 59}, {5, 5, 5, 5}};
    for (const auto& c : cases)
        for (int round = 0; round < 20; ++round)
        {
            // Emptying the list first makes nUp the size of the upward burst alone. No Update runs
            // between the two bursts, so the difference below is the size of the second.
            m_pParticules->Clear();
            m_pParticules->m_byUpMinCount = m_pParticules->m_byAroundMinCount = c.byMin;
            m_pParticules->m_byUpMaxCount = m_pParticules->m_byAroundMaxCount = c.byMax;
            ASSERT_EQ(m_pParticules->ExplodeUp(&kAt, 1, 4, 0, 1.0f, 0, nullptr), RESULT_OK);
            const size_t nUp = Emitters();
            EXPECT_GE(nUp, c.nLow);
            EXPECT_LE(nUp, c.nHigh);
            m_pParticules->ExplodeAround(&kAt, 1, 4, 0, 1.0f, 0, nullptr);
            EXPECT_GE(Emitters() - nUp, c.nLow);
            EXPECT_LE(Emitters() - nUp, c.nHigh);
        }
    // Sparks take the first part at one of three sizes, and rise.
    for (void* v = m_pParticules->m_lstEmitters.GetFirst(); v; v = m_pParticules->m_lstEmitters.GetNext())
    {
        // The list hands out untyped pointers and the cast is unchecked; it holds here because
        // both bursts make sparks and nothing else. Parts 4, 8 and 12 are the first quarter at
        // sizes 15, 20 and 25 in kGameSizes, four entries apart.
        const CParticuleSpark* pSpark = static_cast<CParticuleSpark*>(v);
        EXPECT_TRUE(pSpark->m_iPart == 4 || pSpark->m_iPart == 8 || pSpark->m_iPart == 12) << pSpark->m_iPart;
    }
    m_pParticules->Clear();
    m_pParticules->ExplodeUp(&kAt, 1, 4, 0, 1.0f, 0, nullptr);
    const CParticuleSpark* pUp = static_cast<CParticuleSpark*>(m_pParticules->m_lstEmitters.GetFirst());
    // y grows downwards on the screen, so a negative speed rises and a positive gravity pulls the
    // spark back. The first spark exists because the last case left both counts at 5.
    EXPECT_LT(pUp->m_vVelocity.y, 0.0f);
    EXPECT_GT(pUp->m_fGravity, 0.0f);
}

TEST_F(ParticulesTest, PulseStartsAFreshPeriodAndNeverEnds)
{
    Load(PARTICULE_GAME_KINDS);
    const PARTICULE_HANDLE hPulse = m_pParticules->StartPulse(&kAt, 2, 0, 3, 1.0f, 0, 0x80FF0000, nullptr);
    ASSERT_NE(hPulse, PARTICULE_NO_HANDLE);
    const CParticulePulse* pPulse = static_cast<CParticulePulse*>(m_pParticules->m_lstEmitters.GetFirst());
    EXPECT_EQ(pPulse->m_fAlpha, 0.0f);
    EXPECT_EQ(pPulse->m_dwColor, 0xFFFFFFFFu); // a pulse is always white
    // At about 0.033 a frame, 300 updates cover ten periods of 1.0, where an emitter with a life
    // of that length would have ended.
    for (int i = 0; i < 300; ++i)
        m_pParticules->Update();
    EXPECT_EQ(m_pParticules->HasEmitter(hPulse), 1);
    // With a zero period it stays, invisible, and never divides by zero.
    const PARTICULE_HANDLE hFlat = m_pParticules->StartPulse(&kAt, 2, 0, 3, 0.0f, 1, 0, nullptr);
    m_pParticules->Update();
    // New emitters go to the end of the list, so the last one is the pulse just started.
    const CParticulePulse* pFlat = static_cast<CParticulePulse*>(m_pParticules->m_lstEmitters.GetLast());
    EXPECT_EQ(m_pParticules->HasEmitter(hFlat), 1);
    EXPECT_EQ(pFlat->m_fAlpha, 0.0f);
}

TEST_F(ParticulesTest, TrailFliesToItsTargetAndBurstsThere)
{
    Load(PARTICULE_GAME_KINDS);
    const vec3 to = {600.0f, 100.0f, 0.0f};
    // Sparks of a long life, so that none ends while the trail flies.
    ASSERT_EQ(m_pParticules->AddTrail(&kAt, &to, 1, 4, 0, 100.0f, 0, nullptr), RESULT_OK);
    EXPECT_EQ(m_pParticules->IsTrailListEmpty(), 0);
    EXPECT_EQ(m_pParticules->IsIdle(), 0);
    int n = 0;
    size_t nBefore = 0;
    while (!m_pParticules->IsTrailListEmpty() && n < 100)
    {
        // Taken before each update, so after the loop it holds the number of sparks just before
        // the frame of arrival. The limit of 100 ends the loop if the trail never arrives.
        nBefore = Emitters();
        m_pParticules->Update();
        ++n;
    }
    EXPECT_NEAR(n, 40, 1);               // 40 frame units
    EXPECT_GE(Emitters(), nBefore + 15); // the final burst, in the arrival's frame
    // The sparks live for 100, about 3000 normal frames; the long frame time ends them within a
    // few updates.
    SetFrameTime(1000.0);
    for (int i = 0; i < 10 && !m_pParticules->IsIdle(); ++i)
        m_pParticules->Update();
    EXPECT_EQ(m_pParticules->IsIdle(), 1);
}

TEST_F(ParticulesTest, RenderKindsDrawsByGroup)
{
    Load(PARTICULE_GAME_KINDS);
    const vec3 v = {0.0f, 0.0f, 0.0f};
    m_pParticules->StartPulse(&kAt, 2, 0, 3, 1.0f, 1, 0, nullptr);
    m_pParticules->AddSparkle(&kAt, 1, 4, 0, 5.0f, 0xFFFFFFFF, nullptr);
    m_pParticules->CreateSpark(&kAt, 1, 8, 0, &v, 0.0f, 5.0f, 0xFFFFFFFF, nullptr);
    const struct
    {
        DWORD dwMask;
        size_t nDrawn;
    } cases[] = {{4, 1}, {static_cast<DWORD>(-5), 2}, {0xFFFFFFFF, 3}, {16, 0}};
    for (const auto& c : cases)
    {
        E()->m_vLog.clear();
        m_pParticules->RenderKinds(c.dwMask);
        EXPECT_EQ(Submits(), c.nDrawn) << c.dwMask;
    }
    // A part beyond the sheet, or a texture beyond the three, draws nothing.
    m_pParticules->Clear();
    // PARTICULE_PART_COUNT is one past the last part, and PARTICULE_TEXTURE_COUNT one past the
    // last texture. Both are checked when drawing, as 0 submits show.
    m_pParticules->CreateStar(&kAt, 1, PARTICULE_PART_COUNT, 0, 5.0f, 0xFFFFFFFF, nullptr);
    m_pParticules->CreateStar(&kAt, PARTICULE_TEXTURE_COUNT, 4, 0, 5.0f, 0xFFFFFFFF, nullptr);
    E()->m_vLog.clear();
    m_pParticules->Render();
    EXPECT_EQ(Submits(), 0u);
    // With a matrix the position is taken inside it.
    float m[16];
    r.m_pMath->MatrixIdentity(m);
    m[12] = 1000.0f;
    // The sheet is shared by the emitters drawn with it, so a single star is left to decide its
    // matrix. The x found there is 1000 from the matrix plus 100 from kAt.
    m_pParticules->Clear();
    m_pParticules->CreateStar(&kAt, 1, 4, 0, 5.0f, 0xFFFFFFFF, m);
    m_pParticules->Render();
    EXPECT_FLOAT_EQ(m_pParticules->m_pSheet->GetMatrix()[12], 1100.0f);
}

TEST_F(ParticulesTest, HandlesOfGoneEmittersFindNothing)
{
    Load(PARTICULE_GAME_KINDS);
    const PARTICULE_HANDLE hShort = m_pParticules->AddSparkle(&kAt, 1, 4, 0, 0.1f, 0xFFFFFFFF, nullptr);
    const PARTICULE_HANDLE hPulse = m_pParticules->StartPulse(&kAt, 2, 0, 3, 1.0f, 0, 0, nullptr);
    ASSERT_NE(hShort, PARTICULE_NO_HANDLE);
    const vec3 there = {5.0f, 6.0f, 0.0f};
    EXPECT_EQ(m_pParticules->MoveEmitter(hPulse, &there), RESULT_OK);
    // The sparkle's life of 0.1 is over after about three frames of 0.033, so five updates are
    // enough, while the pulse goes on.
    for (int i = 0; i < 5; ++i)
        m_pParticules->Update();
    // The sparkle ended by itself; a new emitter, perhaps in its memory, has another handle.
    EXPECT_EQ(m_pParticules->HasEmitter(hShort), 0);
    const PARTICULE_HANDLE hNew = m_pParticules->AddSparkle(&kAt, 1, 4, 0, 5.0f, 0xFFFFFFFF, nullptr);
    EXPECT_NE(hNew, hShort);
    EXPECT_EQ(m_pParticules->MoveEmitter(hShort, &there), RESULT_FAILED);
    EXPECT_EQ(m_pParticules->RemoveEmitter(hShort), RESULT_FAILED);
    // The pulse and the new sparkle are left: the failed calls with the old handle touched
    // neither.
    EXPECT_EQ(Emitters(), 2u);
    EXPECT_EQ(m_pParticules->RemoveEmitter(hNew), RESULT_OK);
    EXPECT_EQ(m_pParticules->RemoveEmitter(hNew), RESULT_FAILED);
    m_pParticules->Clear();
    EXPECT_EQ(m_pParticules->HasEmitter(hPulse), 0);
    EXPECT_EQ(m_pParticules->MoveEmitter(hPulse, &there), RESULT_FAILED);
    EXPECT_EQ(m_pParticules->RemoveEmitter(PARTICULE_NO_HANDLE), RESULT_FAILED);
    EXPECT_EQ(m_pParticules->IsIdle(), 1);
}

TEST_F(ParticulesTest, TextRisesAndFadesThroughTheCallback)
{
    Load(0xFFFFFFFF);
    EXPECT_NE(m_pParticules->m_pTextures[PARTICULE_TEXTURE_FIREWORK], nullptr);
    m_pParticules->SetTextCallback(RecordText);
    char16_t szText[] = u"+5";
    ASSERT_NE(m_pParticules->CreateText(&kAt, szText, 1, 20, 30, 3, 1.0f, 0xFF00FF00), PARTICULE_NO_HANDLE);
    szText[1] = u'9'; // the emitter kept its own copy
    g_textCalls.clear();
    for (int i = 0; i < 14; ++i)
        m_pParticules->Update();
    m_pParticules->Render();
    ASSERT_EQ(g_textCalls.size(), 1u);
    EXPECT_EQ(g_textCalls[0].strText, u"+5");
    const float t = 15.0f * 0.033333335f; // the first step and fourteen more
    // Fifteen steps make t = 0.5, so at a speed of 30 the text has risen by 15, from y = 200 to
    // 185.
    EXPECT_NEAR(g_textCalls[0].vPosition.y, 200.0f - t * 30.0f, 1e-3);
    EXPECT_EQ(g_textCalls[0].dwColor & 0x00FFFFFF, 0x0000FF00u);
    EXPECT_EQ(g_textCalls[0].dwColor >> 24, 255u); // curve 0 holds 1 in its middle
    // A firework grows while it fades.
    const PARTICULE_HANDLE hFirework = m_pParticules->CreateFirework(&kAt, 0, 3, 0, 1.0f, 0xFFFFFFFF, nullptr);
    ASSERT_NE(hFirework, PARTICULE_NO_HANDLE);
    const CParticuleFirework* pFirework = static_cast<CParticuleFirework*>(m_pParticules->m_lstEmitters.GetLast());
    // The scale is read after creation and again one update later; the firework has a life of 1.0,
    // so it is still listed and the pointer still holds.
    const float fFirst = pFirework->m_fScale;
    m_pParticules->Update();
    EXPECT_GT(pFirework->m_fScale, fFirst);
}
} // namespace
} // namespace hud
