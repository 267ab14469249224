// The toolbar over the memory renderer: the list's entries with their fades and slides, the reveal by fitting,
// the scrolling of a too-wide entry, the pointer and the buttons, the saved state.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObject.h"
#include "game/hud/NinePartFrame.h"
#include "game/hud/Toolbar.h"
#include "support/BufferStream.h"

namespace hud
{
namespace
{
constexpr INT KEY = 0, LANTERN = 1, LONG_NAME = 2, CUP = 3, MAP_PIECE = 4;

class ToolbarTest : public HudTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HudTest::SetUp());
        m_pToolbar = std::make_unique<CToolbar>(p);
        ASSERT_EQ(m_pToolbar->Load(), RESULT_OK);
        m_pToolbar->m_dwShownLimit = 8;
    }
    void TearDown() override
    {
        if (m_pToolbar)
            m_pToolbar->Unload();
        m_pToolbar.reset();
        HudTest::TearDown();
    }
    SToolbarEntry* Entry(size_t n)
    {
        void* pValue = m_pToolbar->m_listEntries.GetFirst();
        for (size_t i = 0; pValue && i < n; ++i)
            pValue = m_pToolbar->m_listEntries.GetNext();
        return static_cast<SToolbarEntry*>(pValue);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_pToolbar->Update();
    }
    // Updates until the scroll reaches the state; the number of updates (-1 past 300).
    int FramesUntilScrollState(DWORD dwState)
    {
        for (int n = 1; n <= 300; ++n)
        {
            m_pToolbar->Update();
            if (m_pToolbar->m_dwScrollState == dwState)
                return n;
        }
        return -1;
    }

    std::unique_ptr<CToolbar> m_pToolbar;
};

TEST_F(ToolbarTest, LoadPlacesTheBarAndTheMenubar)
{
    EXPECT_FLOAT_EQ(m_pToolbar->m_fMenubarWidth, 60.0f);
    EXPECT_FLOAT_EQ(m_pToolbar->m_fTextAreaWidth, 1024.0f - 60.0f - 40.0f);
    EXPECT_EQ(m_pToolbar->m_iLayout, 0);
    EXPECT_EQ(m_pToolbar->m_dwFadeColor, 0xFFFF0000u);
    EXPECT_EQ(m_pToolbar->m_layouts[1].dwBarColor, 0xFFC0C0C0u);
    // The body spans the bar right of the menubar, centred on ((1024 + 60) / 2, 768 - 45 / 2).
    const float* m = m_pToolbar->m_pBody->GetMatrix();
    EXPECT_FLOAT_EQ(m[12], 542.0f);
    EXPECT_FLOAT_EQ(m[13], 745.5f);
    vec3 v;
    m_pToolbar->m_pBody->GetVertexPosition(&v, 0);
    EXPECT_FLOAT_EQ(v.x, -482.0f);
    EXPECT_FLOAT_EQ(v.y, -22.5f);
    EXPECT_FLOAT_EQ(m_pToolbar->m_pBarFrame->m_fWidth, 964.0f);
    EXPECT_EQ(m_pToolbar->SetLayout(0), RESULT_FAILED);
    ASSERT_EQ(m_pToolbar->SetLayout(1), RESULT_OK);
    EXPECT_FLOAT_EQ(m_pToolbar->m_pBody->GetMatrix()[13], 723.0f);
    EXPECT_FLOAT_EQ(m_pToolbar->GetBarHeight(), 90.0f);
}

TEST_F(ToolbarTest, MenubarPictureWithoutSizeFailsTheLoadAndUnloadsClean)
{
    const size_t nTextures = ListedTextures();
    SetGameText(GameTextWith("MENUBAR_TEXTURE_FILE_NAME", "textures.Desktop/menubar.png"));
    CToolbar toolbar(p);
    EXPECT_EQ(toolbar.Load(), RESULT_FAILED);
    toolbar.Unload();
    EXPECT_EQ(ListedTextures(), nTextures);
}

TEST_F(ToolbarTest, SameKeyCountsAndFindingOneSlidesTheRestBack)
{
    m_pToolbar->AddObject(KEY, 0, 0, 50, 40, 1);
    m_pToolbar->AddObject(LANTERN, 0, 1, 60, 30, 1);
    m_pToolbar->AddObject(KEY, 0, 2, 70, 20, 1);
    ASSERT_EQ(m_pToolbar->m_dwEntryCount, 2u);
    EXPECT_EQ(Entry(0)->iCount, 2);
    EXPECT_FLOAT_EQ(Entry(0)->fTextWidth, 70.0f); // "2 x Key"
    EXPECT_FLOAT_EQ(Entry(0)->fImageWidth, 70.0f);
    EXPECT_FLOAT_EQ(Entry(0)->fImageHeight, 40.0f);
    EXPECT_EQ(Entry(0)->wImage, 0); // the first object's picture
    EXPECT_EQ(m_pToolbar->GetTotalCount(), 3);
    EXPECT_EQ(m_pToolbar->FindObject(KEY), 0); // listed, not yet revealed
    EXPECT_EQ(m_pToolbar->FindObject(CUP), 0);
    Frames(20);
    EXPECT_EQ(m_pToolbar->FindObject(KEY), 1);
    EXPECT_EQ(Entry(1)->dwState, TOOLBAR_ENTRY_SHOWN);

    EXPECT_FALSE(m_pToolbar->OnObjectFound(KEY, 0, 0, 1));
    EXPECT_EQ(Entry(0)->iCount, 1);
    EXPECT_FLOAT_EQ(Entry(0)->fTextWidth, 30.0f);
    EXPECT_FLOAT_EQ(Entry(0)->fSlide, 40.0f); // the width of "2 x "
    EXPECT_EQ(m_pToolbar->m_dwScrollState, 3u);
    m_pToolbar->Update();
    // The lantern eases left from where the longer text put it.
    const float fProgress = 1.0f - 0.075f;
    EXPECT_FLOAT_EQ(Entry(1)->fOffset, -40.0f * fProgress);
    Frames(20);
    EXPECT_FLOAT_EQ(Entry(1)->fOffset, 0.0f);
    EXPECT_FLOAT_EQ(Entry(0)->fSlide, 0.0f);
}

// A name may carry its plural after '^': several objects read "3 x Map pieces", the last one "Map piece". A name
// without one reads the same after its count.
TEST_F(ToolbarTest, ACountReadsWithThePluralOfTheName)
{
    for (int i = 0; i < 3; ++i)
        m_pToolbar->AddObject(MAP_PIECE, 0, 0, 50, 40, 0);
    m_pToolbar->AddObject(KEY, 0, 0, 50, 40, 0);
    m_pToolbar->AddObject(KEY, 0, 0, 50, 40, 0);
    auto Drawn = [&]()
    {
        m_pToolbar->Update();
        m_pFont->m_vDrawn.clear();
        m_pToolbar->RenderList();
        std::vector<std::u16string> texts;
        for (const SDrawnText& text : m_pFont->m_vDrawn)
            texts.push_back(text.strText);
        return texts;
    };
    EXPECT_EQ(Drawn(), (std::vector<std::u16string>{u"3 x Map pieces", u"2 x Key"}));
    EXPECT_FLOAT_EQ(Entry(0)->fTextWidth, 140.0f);
    m_pToolbar->OnObjectFound(MAP_PIECE, 0, 0, 0);
    m_pToolbar->OnObjectFound(MAP_PIECE, 0, 0, 0);
    EXPECT_EQ(Drawn(), (std::vector<std::u16string>{u"Map piece", u"2 x Key"}));
    EXPECT_FLOAT_EQ(Entry(0)->fTextWidth, 90.0f);
}

TEST_F(ToolbarTest, FoundEntryHighlightsThenLeavesWithItsFades)
{
    m_pToolbar->AddObject(KEY, 0, 0, 50, 40, 0);
    m_pToolbar->AddObject(LANTERN, 0, 1, 60, 30, 0);
    m_pToolbar->Update();
    EXPECT_FALSE(m_pToolbar->OnObjectFound(KEY, 0, 0, 1));
    EXPECT_EQ(Entry(0)->dwState, TOOLBAR_ENTRY_HIGHLIGHTED);
    EXPECT_EQ(m_pToolbar->m_dwEntryCount, 2u);
    Frames(39); // 1 / 0.025 frames highlighted
    EXPECT_EQ(Entry(0)->dwState, TOOLBAR_ENTRY_HIGHLIGHTED);
    while (Entry(0)->dwState == TOOLBAR_ENTRY_HIGHLIGHTED)
        m_pToolbar->Update();
    EXPECT_EQ(Entry(0)->dwState, TOOLBAR_ENTRY_LEAVING);
    EXPECT_EQ(m_pToolbar->m_dwLiveEntries, 1u);
    EXPECT_TRUE(m_pToolbar->m_bChanging);
    m_pToolbar->Update();
    // The lantern moves over the leaving entry's width as it fades.
    EXPECT_FLOAT_EQ(Entry(1)->fOffset, 0.075f * 30.0f + 40.0f);
    Frames(12);
    EXPECT_EQ(m_pToolbar->m_dwEntryCount, 2u);
    m_pToolbar->Update();
    ASSERT_EQ(m_pToolbar->m_dwEntryCount, 1u);
    EXPECT_EQ(Entry(0)->iKey, LANTERN);
    // The last entry's removal is animated too and reports the empty list at once.
    EXPECT_TRUE(m_pToolbar->OnObjectFound(LANTERN, 0, 1, 1));
    EXPECT_EQ(m_pToolbar->m_dwEntryCount, 1u);
    EXPECT_FALSE(m_pToolbar->OnObjectFound(CUP, 0, 1, 1));
}

TEST_F(ToolbarTest, FoundWithoutAnimationLeavesAtOnce)
{
    const struct
    {
        BYTE bAnimateLast, bAnimate;
        DWORD dwEntries;
        bool bResult;
        DWORD dwLeft;
    } cases[] = {
        {1, 0, 2, false, 1}, // not animated: gone at once
        {0, 1, 1, true, 0},  // the last entry without the last animation: gone at once
        {0, 1, 2, false, 2}, // two entries: animated
        {1, 1, 1, true, 1},  // the last entry, animated, reports the empty list
    };
    for (const auto& c : cases)
    {
        m_pToolbar->Clear();
        m_pToolbar->m_bAnimateLast = c.bAnimateLast;
        for (DWORD i = 0; i < c.dwEntries; ++i)
            m_pToolbar->AddObject(static_cast<INT>(i), 0, 0, 10, 10, 0);
        EXPECT_EQ(m_pToolbar->OnObjectFound(KEY, 0, 0, c.bAnimate), c.bResult);
        EXPECT_EQ(m_pToolbar->m_dwEntryCount, c.dwLeft);
    }
}

TEST_F(ToolbarTest, RevealedEntriesAreThoseThatFitUpToTheLimit)
{
    m_pData->m_fToolbarFontWidth = 90.0f;            // 30 units a character
    m_pToolbar->AddObject(KEY, 0, 0, 1, 1, 0);       // 90 wide
    m_pToolbar->AddObject(LONG_NAME, 0, 0, 1, 1, 0); // 870 wide: does not fit after the key
    m_pToolbar->AddObject(CUP, 0, 0, 1, 1, 0);       // 90 wide
    m_pToolbar->m_dwShownLimit = 2;
    m_pToolbar->Update();
    EXPECT_EQ(m_pToolbar->FindObject(KEY), 1);
    EXPECT_EQ(m_pToolbar->FindObject(CUP), 1);
    EXPECT_EQ(m_pToolbar->FindObject(LONG_NAME), 0);
    EXPECT_EQ(Entry(2)->iKey, LONG_NAME); // moved to the end
    m_pToolbar->m_dwShownLimit = 0;
    m_pToolbar->Clear();
    m_pToolbar->AddObject(KEY, 0, 0, 1, 1, 0);
    m_pToolbar->Update();
    EXPECT_EQ(m_pToolbar->FindObject(KEY), 0);

    // Centred: every shown entry moves by half the room left in the text area.
    m_pToolbar->m_dwShownLimit = 1;
    m_pToolbar->m_bCentred = 1;
    m_pToolbar->Update();
    EXPECT_FLOAT_EQ(Entry(0)->fOffset, -((924.0f - 20.0f) - (90.0f + 40.0f - 40.0f)) * 0.5f);
}

TEST_F(ToolbarTest, TooWideFirstEntryScrollsWaitsAndReturns)
{
    m_pData->m_fToolbarFontWidth = 100.0f; // 29 characters: 966.67 wide in 924
    m_pToolbar->AddObject(LONG_NAME, 0, 0, 1, 1, 0);
    const float L = -(Entry(0)->fTextWidth - 924.0f);
    const int iWait = FramesUntilScrollState(1);
    EXPECT_GE(iWait, 100); // 100 frame units of waiting
    EXPECT_LE(iWait, 101);
    EXPECT_FLOAT_EQ(m_pToolbar->m_fScroll, 0.0f);
    Frames(10);
    EXPECT_FLOAT_EQ(m_pToolbar->m_fScroll, -20.0f); // 2 units a frame
    EXPECT_EQ(FramesUntilScrollState(2), 12);
    EXPECT_FLOAT_EQ(m_pToolbar->m_fScroll, L);
    EXPECT_GE(FramesUntilScrollState(3), 100);
    EXPECT_FLOAT_EQ(m_pToolbar->m_fScroll, L);
    EXPECT_GE(FramesUntilScrollState(0), 100);
    EXPECT_FLOAT_EQ(m_pToolbar->m_fScroll, 0.0f);
}

TEST_F(ToolbarTest, ListTextsAreDrawnInTheBarAndFadeIn)
{
    m_pToolbar->AddObject(KEY, 0, 0, 1, 1, 1);
    m_pToolbar->AddObject(LANTERN, 0, 0, 1, 1, 0);
    m_pToolbar->Update();
    m_pFont->m_vDrawn.clear();
    m_pToolbar->RenderList();
    ASSERT_EQ(m_pFont->m_vDrawn.size(), 2u);
    const SDrawnText& key = m_pFont->m_vDrawn[0];
    EXPECT_EQ(key.strText, u"Key");
    EXPECT_FLOAT_EQ(key.vPosition.x, 60.0f + 20.0f + 15.0f);
    EXPECT_FLOAT_EQ(key.vPosition.y, 768.0f - 15.0f - 22.5f + 15.0f);
    EXPECT_FLOAT_EQ(key.fWidth, 0.075f * 30.0f); // growing in
    EXPECT_EQ(key.dwColor, 0xFFFFFFFFu);
    const SDrawnText& lantern = m_pFont->m_vDrawn[1];
    EXPECT_FLOAT_EQ(lantern.vPosition.x, 80.0f + 30.0f + 40.0f + 35.0f);
    EXPECT_FLOAT_EQ(lantern.fWidth, 30.0f);
    // A leaving entry takes the fade colour.
    m_pToolbar->OnObjectFound(LANTERN, 0, 0, 1);
    Entry(1)->dwState = TOOLBAR_ENTRY_LEAVING;
    m_pFont->m_vDrawn.clear();
    m_pToolbar->RenderList();
    EXPECT_EQ(m_pFont->m_vDrawn[1].dwColor, 0xFFFF0000u);
}

TEST_F(ToolbarTest, PicturesComeFromTheLevelsSilhouetteMesh)
{
    C3DObject* pMesh = E()->CreateObject(0x8010, 0xC29);
    ASSERT_EQ(pMesh->Create(2, 8, 8), RESULT_OK);
    pMesh->Lock();
    for (DWORD i = 0; i < 2; ++i)
        pMesh->SetPart(i, static_cast<int32_t>(4 * i), 4, static_cast<int32_t>(4 * i), 4, 2, 0, 1, -1);
    pMesh->Unlock(1);
    m_pLevel->m_pSilhouetteMesh = pMesh;
    ASSERT_EQ(m_pToolbar->SetLayout(1), RESULT_OK);
    const struct
    {
        WORD wLevel, wImage;
        int iDrawnFirstIndex;
    } cases[] = {{0, 1, 4}, {0, 2, -1} /* beyond the mesh: not drawn */, {1, 0, -1} /* no such level */};
    for (const auto& c : cases)
    {
        m_pToolbar->Clear();
        m_pToolbar->AddObject(KEY, c.wLevel, c.wImage, 64, 64, 0);
        m_pToolbar->Update();
        E()->m_vLog.clear();
        m_pToolbar->RenderList();
        EXPECT_EQ(LastSubmittedFirstIndex(), c.iDrawnFirstIndex) << c.wLevel << " " << c.wImage;
    }
    const float* m = pMesh->GetMatrix();
    EXPECT_FLOAT_EQ(m[12], 80.0f + 32.0f);
    m_pLevel->m_pSilhouetteMesh = nullptr;
    E()->DestroyObject(pMesh);
}

TEST_F(ToolbarTest, PointerOnTheBarDragsTheList)
{
    EXPECT_EQ(m_pToolbar->OnPointerDown(50, 760), RESULT_FAILED);  // on the menubar column
    EXPECT_EQ(m_pToolbar->OnPointerDown(500, 700), RESULT_FAILED); // above the bar
    EXPECT_EQ(m_pToolbar->OnPointerDown(500, 730), RESULT_OK);
    EXPECT_TRUE(m_pToolbar->m_bDragging);
    float delta[2] = {-12.0f, 0.0f};
    EXPECT_EQ(m_pToolbar->OnPointerMove(500, 100, delta), RESULT_OK); // still dragging, off the bar
    EXPECT_FLOAT_EQ(m_pToolbar->m_fScroll, -12.0f);
    EXPECT_EQ(m_pToolbar->OnPointerUp(500, 100), RESULT_OK);
    EXPECT_FALSE(m_pToolbar->m_bDragging);
    EXPECT_FLOAT_EQ(m_pToolbar->m_fRelease, 1.0f);
    EXPECT_EQ(m_pToolbar->OnPointerUp(500, 100), RESULT_FAILED);

    const struct
    {
        float x, y;
        HRESULT hr;
    } hud[] = {{59, 10, RESULT_OK}, {60, 10, RESULT_FAILED}, {500, 723, RESULT_FAILED}, {500, 724, RESULT_OK}};
    for (const auto& c : hud)
        EXPECT_EQ(m_pToolbar->IsOnHud(c.x, c.y), c.hr) << c.x << " " << c.y;
}

TEST_F(ToolbarTest, ButtonTakesAReleaseOverThePressedButton)
{
    m_pToolbar->UpdateButtons();
    const struct
    {
        float fPressX, fPressY, fX, fY;
        HRESULT hr;
    } cases[] = {
        {30, 645, 40, 670, RESULT_OK},     // pause, within 1.1 half widths vertically
        {30, 645, 30, 554, RESULT_FAILED}, // pressed on pause, released on zoom
        {30, 467, 30, 467, RESULT_OK},     // the objective button without a text (part 1)
        {30, 554, 62, 554, RESULT_FAILED}, // just outside the zoom button
        {300, 300, 300, 300, RESULT_FAILED},
    };
    for (const auto& c : cases)
    {
        p->m_fMousePressX = c.fPressX;
        p->m_fMousePressY = c.fPressY;
        p->m_fMouseX = c.fX;
        p->m_fMouseY = c.fY;
        EXPECT_EQ(m_pToolbar->OnButton(), c.hr) << c.fPressX << " " << c.fPressY << " " << c.fX << " " << c.fY;
    }
    EXPECT_FALSE(m_pToolbar->m_pMenubarNode->FindById(TOOLBAR_BUTTON_OBJECTIVE)->IsVisible());
    EXPECT_TRUE(m_pToolbar->m_pMenubarNode->FindById(TOOLBAR_BUTTON_OBJECTIVE_NONE)->IsVisible());
    m_pWorld->m_iWaitingStringId = 3;
    m_pToolbar->UpdateButtons();
    EXPECT_TRUE(m_pToolbar->m_pMenubarNode->FindById(TOOLBAR_BUTTON_OBJECTIVE)->IsVisible());
}

// A list read from a save (or cleared) replaces the one whose fades the last update counted: until its own first
// update the toolbar is not changing, so nothing waits on the list that is gone.
TEST_F(ToolbarTest, AListReadAnewIsNotChangingBeforeItsFirstUpdate)
{
    fixtures::CBufferStream still;
    m_pToolbar->AddObject(CUP, 0, 1, 20, 10, 0);
    ASSERT_EQ(m_pToolbar->WriteState(&still), RESULT_OK);
    m_pToolbar->AddObject(KEY, 0, 3, 50, 40, 1); // fading in
    m_pToolbar->Update();
    ASSERT_TRUE(m_pToolbar->m_bChanging);
    fixtures::CBufferStream in(still.Bytes());
    ASSERT_EQ(m_pToolbar->ReadState(&in), RESULT_OK);
    EXPECT_FALSE(m_pToolbar->m_bChanging);
    EXPECT_EQ(m_pToolbar->m_dwLiveEntries, 0u);
}

TEST_F(ToolbarTest, StateRoundTripAndBadRecords)
{
    m_pToolbar->AddObject(KEY, 0, 3, 50, 40, 1);
    m_pToolbar->AddObject(KEY, 0, 3, 50, 40, 1);
    m_pToolbar->AddObject(CUP, 0, 1, 20, 10, 0);
    m_pToolbar->m_bCentred = 1;
    m_pToolbar->m_fStageSpeed = 2.0f;
    m_pToolbar->SetLayout(1);
    fixtures::CBufferStream out;
    ASSERT_EQ(m_pToolbar->WriteState(&out), RESULT_OK);
    ASSERT_EQ(out.Bytes().size(), 18u + 2 * 44u);

    CToolbar read(p);
    ASSERT_EQ(read.Load(), RESULT_OK);
    fixtures::CBufferStream in(out.Bytes());
    ASSERT_EQ(read.ReadState(&in), RESULT_OK);
    EXPECT_EQ(read.m_iLayout, 1);
    EXPECT_EQ(read.m_bCentred, 1);
    EXPECT_FLOAT_EQ(read.m_fStageSpeed, 2.0f);
    EXPECT_EQ(read.m_dwEntryCount, 2u);
    EXPECT_EQ(read.GetTotalCount(), 3);
    EXPECT_EQ(read.FindObject(KEY), 0); // not shown until revealed again

    // Layout, level, state and a negative count are checked; a short record fails; each leaves an empty list.
    const struct
    {
        size_t nAt;
        BYTE byValue;
    } corruptions[] = {{14, 2}, {18 + 4, 1}, {18 + 28, 5}, {18 + 11, 0x80}};
    for (const auto& c : corruptions)
    {
        std::vector<BYTE> bytes = out.Bytes();
        bytes[c.nAt] = c.byValue;
        fixtures::CBufferStream bad(bytes);
        EXPECT_EQ(read.ReadState(&bad), RESULT_FAILED) << c.nAt;
        EXPECT_EQ(read.m_dwEntryCount, 0u);
    }
    std::vector<BYTE> cut(out.Bytes().begin(), out.Bytes().end() - 1);
    fixtures::CBufferStream shortStream(cut);
    EXPECT_EQ(read.ReadState(&shortStream), RESULT_FAILED);
    EXPECT_EQ(read.m_dwEntryCount, 0u);
    read.Unload();
}
} // namespace
} // namespace hud
