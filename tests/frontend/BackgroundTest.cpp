// Background over the memory back end: its quads and sprites, the intro pictures and the places they skip, the
// logo timer, the background picture and what each drawing operation draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextsFixture.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Random.h"
#include "engine/core/Text.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "frontend/Background.h"

namespace texts_test
{
namespace
{
// Counts the calls made through CountingLookup. A test that uses it sets it to zero itself, after
// Load, so the lookups of the load don't count.
int g_nLookups = 0;

// Stands in for FindPackerEntry behind pfGetResPacker and passes its result on unchanged, so a
// picture loads or fails as before. Failed lookups are counted too.
HRESULT CountingLookup(const WCHAR* pszName, SPackerFile* pPacker)
{
    ++g_nLookups;
    return FindPackerEntry(pszName, pPacker);
}

// Keeps the low byte of each unit, which is exact for ASCII names such as those of the textures
// here. A null name gives an empty string.
std::string Narrow(const WCHAR* psz)
{
    std::string s;
    for (; psz && *psz; ++psz)
        s += static_cast<char>(*psz);
    return s;
}

// Owns one background for a test: Load makes it, TearDown unloads and deletes it. A test that
// deletes the background itself must set m_pBackground back to null, or TearDown would use it
// again.
class BackgroundTest : public TextsTest
{
protected:
    void TearDown() override
    {
        // Null when a test has deleted its background already or works with a local one.
        if (m_pBackground)
        {
            // A test may have called Unload before, so this also requires a second Unload to
            // succeed.
            EXPECT_EQ(m_pBackground->Unload(), RESULT_OK);
            delete m_pBackground;
        }
        // The live counts are checked after this call because the base fixture holds objects of
        // its own, such as the font's mesh, until it is torn down.
        TextsTest::TearDown();
        EXPECT_EQ(E()->m_iLiveObjects, 0);
        EXPECT_EQ(E()->m_iLiveTextures, 0);
    }
    // The four logo keys; null entries are empty.
    void SetKeys(const char16_t* const (&keys)[LOGO_COUNT])
    {
        // All four keys are written each time, so a shorter list also clears what an earlier case
        // set: {FIRST} gives FIRST and three empty keys.
        for (DWORD i = 0; i < LOGO_COUNT; ++i)
            CopyString(m_world.m_pData->m_szLogoKeys[i], LOGO_KEY_UNITS, keys[i] ? keys[i] : u"");
    }
    // The pointer is stored before the load, so TearDown cleans up after a failed one too. An
    // earlier background is not deleted here; a test that loads repeatedly has to do that between
    // the calls.
    HRESULT Load()
    {
        m_pBackground = new CBackground(m_world.p);
        return m_pBackground->Load();
    }
    // The draw ranges submitted by a call, as first indices.
    template <typename F> std::vector<int> Submitted(F f)
    {
        // The log keeps growing over the test, so only entries from this position on belong to the
        // call.
        const size_t nBefore = E()->m_vLog.size();
        f();
        std::vector<int> v;
        // Finding the word at position 0 makes this a prefix test. The number starts after the
        // seven characters of "Submit ", and stoi stops at the first character that isn't a digit.
        for (size_t i = nBefore; i < E()->m_vLog.size(); ++i)
            if (E()->m_vLog[i].rfind("Submit ", 0) == 0)
                v.push_back(std::stoi(E()->m_vLog[i].substr(7)));
        return v;
    }
    std::string LogoName() { return Narrow(m_pBackground->m_pLogoTexture->m_pszName); }

    CBackground* m_pBackground = nullptr;
};

TEST_F(BackgroundTest, LoadBuildsTheQuadsAndSpritesAndUnloadGivesEverythingBack)
{
    // The count before the load is the mark the unload has to return to; the world may have
    // textures listed already.
    const size_t nListed = ListedTextures();
    SetKeys({u"FIRST"});
    ASSERT_EQ(Load(), RESULT_OK);
    CBackground* b = m_pBackground;
    EXPECT_EQ(b->m_dwAbuseColor, 0xFF100000u);
    // The frame count that the timer test runs through: a logo stays for 90 updates.
    EXPECT_FLOAT_EQ(b->m_fLogoFrames, 90.0f);
    EXPECT_EQ(b->m_bSmallRandom, 1);
    EXPECT_EQ(b->m_bBigRandom, 0);

    // Four full-screen quads around the object's translation to the screen centre.
    ASSERT_EQ(b->m_pQuads->m_dwPartCount, 4u);
    EXPECT_FLOAT_EQ(b->m_pQuads->GetMatrix()[12], 512.0f);
    EXPECT_FLOAT_EQ(b->m_pQuads->GetMatrix()[13], 384.0f);
    vec3 v;
    // Each quad has four vertices, so 8 and 11 are the first and last of the third one. With the
    // translation, -512 to 512 becomes 0 to 1024 across and -384 to 384 becomes 0 to 768 down.
    b->m_pQuads->GetVertexPosition(&v, 8);
    EXPECT_FLOAT_EQ(v.x, -512.0f);
    EXPECT_FLOAT_EQ(v.y, -384.0f);
    b->m_pQuads->GetVertexPosition(&v, 11);
    EXPECT_FLOAT_EQ(v.x, 512.0f);
    EXPECT_FLOAT_EQ(v.y, 384.0f);
    EXPECT_EQ(b->m_pQuads->GetPartTexture(BACKGROUND_PART_LOGO, 0), b->m_pLogoTexture);
    // The abuse and fade quads share the dialog texture, while the logo and the picture have one
    // each, so loading another logo or picture leaves the other quads alone.
    EXPECT_EQ(b->m_pQuads->GetPartTexture(BACKGROUND_PART_ABUSE, 0), b->m_pDialogTexture);
    EXPECT_EQ(b->m_pQuads->GetPartTexture(BACKGROUND_PART_PICTURE, 0), b->m_pBackgroundTexture);
    EXPECT_EQ(b->m_pQuads->GetPartTexture(BACKGROUND_PART_FADE, 0), b->m_pDialogTexture);
    EXPECT_EQ(b->m_pLogoTexture->m_dwFilterFlags, 0x64u);
    EXPECT_EQ(Narrow(b->m_pDialogTexture->m_pszName), "textures/background.png");
    // The load alone gives no background picture; that takes a successful SetBackgroundTexture.
    EXPECT_FALSE(b->HasBackgroundPicture());

    // The sprites: squares of their sizes around their positions, each with its picture.
    const struct
    {
        DWORD dwSprite;
        // The first square is 972 - 844 = 128 wide around (908, 652), the second 640 - 384 = 256
        // around the screen centre (512, 384).
        float fLeft, fTop, fRight, fBottom;
    } sprites[] = {{0, 844.0f, 588.0f, 972.0f, 716.0f}, {1, 384.0f, 256.0f, 640.0f, 512.0f}};
    for (const auto& s : sprites)
    {
        // Sprite n owns the vertices 4n to 4n + 3; the first is its upper left corner and the last
        // its lower right one.
        b->m_pSprites->GetVertexPosition(&v, 4 * s.dwSprite);
        EXPECT_FLOAT_EQ(v.x, s.fLeft);
        EXPECT_FLOAT_EQ(v.y, s.fTop);
        b->m_pSprites->GetVertexPosition(&v, 4 * s.dwSprite + 3);
        EXPECT_FLOAT_EQ(v.x, s.fRight);
        EXPECT_FLOAT_EQ(v.y, s.fBottom);
        EXPECT_NE(b->m_pSprites->GetPartTexture(s.dwSprite, 0), nullptr);
    }

    // Unloaded here rather than left to TearDown, so that the texture count and the cleared
    // pointer can be checked while the object still exists.
    EXPECT_EQ(b->Unload(), RESULT_OK);
    EXPECT_EQ(ListedTextures(), nListed);
    EXPECT_EQ(b->m_pQuads, nullptr);
}

TEST_F(BackgroundTest, AMissingPictureFailsTheLoadAndLeavesNothingTaken)
{
    const size_t nListed = ListedTextures();
    const struct
    {
        const char* pszLine;
        const char* pszBy;
        // In the first case the key without a picture is in the second place, so Load has to check
        // places beyond the one it shows first. The last two cases have no keys and fail on the
        // big sprite or the background picture alone.
        const char16_t* keys[LOGO_COUNT];
    } cases[] = {
        {"LOGO_TEXTURE_SECOND = textures/logo_second.png", "", {u"FIRST", u"SECOND"}},
        {"LOGO_TEXTURE_SECOND = textures/logo_second.png", "LOGO_TEXTURE_SECOND = textures/none.png", {u"SECOND"}},
        {"LOADING_BIG_TEXTURE_FILE_NAME = textures/loading_big.png",
         "LOADING_BIG_TEXTURE_FILE_NAME = textures/none.png",
         {}},
        {"BACKGROUND_TEXTURE_FILE_NAME = textures/background.png",
         "BACKGROUND_TEXTURE_FILE_NAME = textures/none.png",
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszLine) + " -> " + c.pszBy);
        m_world.ReplaceGameLine(c.pszLine, c.pszBy);
        SetKeys(c.keys);
        // A local object, so TearDown has nothing to unload. The checks run before its destructor,
        // which means the failing Load itself must have released what it took.
        CBackground background(m_world.p);
        EXPECT_EQ(background.Load(), RESULT_FAILED);
        EXPECT_EQ(background.m_pQuads, nullptr);
        EXPECT_EQ(background.m_pSprites, nullptr);
        EXPECT_EQ(ListedTextures(), nListed);
    }
}

TEST_F(BackgroundTest, IntroPicturesStartAtTheFirstOneThatExistsAndSkipThePlacesWithout)
{
    const BYTE kGrey[3] = {128, 128, 128};
    const struct
    {
        const char* pszWhat;
        const char16_t* keys[LOGO_COUNT];
        bool bSplash1, bSplash2;
        INT iFirst;
        const char* pszFirst; // end of the logo texture's name
        // The results depend on the order of the calls. In the first case Load has already put
        // FIRST, the picture of place 2, into the texture, and the call for place 2 fails. In the
        // third case place 1 has replaced the splash by then, so place 2 loads it again and
        // succeeds.
        HRESULT ahr[4];       // LoadIntroLogo1 to 4, called in order
        // The name after each call. A failing call leaves the picture of the call before it, as
        // the repeated names show.
        const char* apszAfter[4];
    } cases[] = {
        {"no splash, first key empty",
         {u"", u"FIRST", u"SECOND", u""},
         false,
         false,
         1,
         "logo_first.png",
         {RESULT_FAILED, RESULT_FAILED, RESULT_OK, RESULT_FAILED},
         {"logo_first.png", "logo_first.png", "logo_second.png", "logo_second.png"}},
        {"the first splash before the first key",
         {u"FIRST", u"SECOND", u"THIRD", u""},
         true,
         false,
         0,
         "splashscreen_1_1024x768.jpg",
         {RESULT_FAILED, RESULT_OK, RESULT_OK, RESULT_FAILED},
         {"splashscreen_1_1024x768.jpg", "logo_second.png", "logo_third.png", "logo_third.png"}},
        {"the second splash in the second place",
         {u"FIRST", u"", u"", u"SECOND"},
         false,
         true,
         1,
         "splashscreen_2_1024x768.jpg",
         {RESULT_OK, RESULT_OK, RESULT_FAILED, RESULT_OK},
         {"logo_first.png", "splashscreen_2_1024x768.jpg", "splashscreen_2_1024x768.jpg", "logo_second.png"}},
        {"nothing to show",
         {u"", u"", u"", u""},
         false,
         false,
         0,
         "",
         {RESULT_FAILED, RESULT_FAILED, RESULT_FAILED, RESULT_FAILED},
         {"", "", "", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // The files lie in the world's directory and outlast a case, so they are removed first.
        // Removing a file that isn't there is no error.
        std::filesystem::remove(m_world.m_dir / "splashscreen_1_1024x768.jpg");
        std::filesystem::remove(m_world.m_dir / "splashscreen_2_1024x768.jpg");
        if (c.bSplash1)
            m_world.WriteSplash(1, kGrey);
        if (c.bSplash2)
            m_world.WriteSplash(2, kGrey);
        SetKeys(c.keys);
        ASSERT_EQ(Load(), RESULT_OK);
        EXPECT_EQ(m_pBackground->m_bSplash1, c.bSplash1 ? 1 : 0);
        EXPECT_EQ(m_pBackground->m_bSplash2, c.bSplash2 ? 1 : 0);
        // In the third case this is 1 although the first place has a key: the second splash
        // decides where the intro starts.
        EXPECT_EQ(m_pBackground->m_nLogo, c.iFirst);
        // The size is compared first, since the subtraction would wrap for a name shorter than the
        // ending. An empty ending fits any name, so the case with nothing to show doesn't test the
        // name.
        auto EndsWith = [](const std::string& s, const std::string& end)
        { return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0; };
        EXPECT_TRUE(EndsWith(LogoName(), c.pszFirst)) << LogoName();
        // Member pointers in the order of the places, so that index i calls the loader of place i
        // + 1.
        HRESULT (CBackground::*const apfLoad[4])
        () = {&CBackground::LoadIntroLogo1, &CBackground::LoadIntroLogo2, &CBackground::LoadIntroLogo3,
              &CBackground::LoadIntroLogo4};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ((m_pBackground->*apfLoad[i])(), c.ahr[i]) << "place " << i + 1;
            EXPECT_TRUE(EndsWith(LogoName(), c.apszAfter[i])) << "place " << i + 1 << ": " << LogoName();
        }
        // Only the picture goes; the texture object stays, as the next line still asks it.
        m_pBackground->ReleaseIntroLogo();
        EXPECT_FALSE(m_pBackground->m_pLogoTexture->IsLoaded());
        // Load would overwrite the pointer, so each case gives its background back here. The null
        // keeps TearDown from deleting the last one again.
        m_pBackground->Unload();
        delete m_pBackground;
        m_pBackground = nullptr;
    }
}

TEST_F(BackgroundTest, ALogoLastsItsSecondsAndAPressEndsItAtTheNextFrame)
{
    ASSERT_EQ(Load(), RESULT_OK);
    int nFrames = 0;
    // Ninety calls return false and are counted; the next one returns true and isn't. The limit of
    // 1000 ends the loop if the timer never runs out.
    while (!m_pBackground->UpdateLogoTimerAndReset() && nFrames < 1000)
        ++nFrames;
    EXPECT_EQ(nFrames, 90);
    EXPECT_FLOAT_EQ(m_pBackground->m_fLogoTimer, 0.0f);

    EXPECT_FALSE(m_pBackground->UpdateLogoTimer());
    // One update has passed by now, so without the skip the next update would still return false.
    m_pBackground->SkipLogo();
    EXPECT_TRUE(m_pBackground->UpdateLogoTimer());
    // Without the reset the picture stays over.
    EXPECT_TRUE(m_pBackground->UpdateLogoTimer());
}

TEST_F(BackgroundTest, TheBackgroundPictureLoadsOnlyWhenItsNameChanges)
{
    ASSERT_EQ(Load(), RESULT_OK);
    // Installed after Load, so that just the lookups of SetBackgroundTexture are counted.
    m_world.p->pfGetResPacker = CountingLookup;
    g_nLookups = 0;
    EXPECT_EQ(m_pBackground->SetBackgroundTexture(u"textures/scene_back.png"), RESULT_OK);
    EXPECT_EQ(g_nLookups, 1);
    EXPECT_TRUE(m_pBackground->HasBackgroundPicture());
    // The same name again succeeds without a lookup, so the count stays at 1.
    EXPECT_EQ(m_pBackground->SetBackgroundTexture(u"textures/scene_back.png"), RESULT_OK);
    EXPECT_EQ(g_nLookups, 1);
    EXPECT_EQ(m_pBackground->SetBackgroundTexture(u"textures/scene_other.png"), RESULT_OK);
    EXPECT_EQ(g_nLookups, 2);
    // A failed change keeps the name of the picture before it.
    EXPECT_EQ(m_pBackground->SetBackgroundTexture(u"textures/none.png"), RESULT_FAILED);
    EXPECT_EQ(Narrow(m_pBackground->m_pBackgroundTexture->m_pszName), "textures/scene_other.png");
    m_world.p->pfGetResPacker = FindPackerEntry;
}

TEST_F(BackgroundTest, LoadingSpritesWithTheRandomFlagMirrorByTheTopBitOfADraw)
{
    ASSERT_EQ(Load(), RESULT_OK);
    // Notes which of the two outcomes the seeds have produced: index 0 is unmirrored, index 1
    // mirrored.
    bool abSeen[2] = {};
    for (DWORD dwSeed = 1; dwSeed <= 16; ++dwSeed)
    {
        InitRandom(m_world.p, dwSeed);
        const bool bMirror = (GetRandom(m_world.p) & 0x80000000u) != 0;
        abSeen[bMirror] = true;
        // The same seed is set a second time so that RandomizeLoadingSprites gets the very number
        // just examined.
        InitRandom(m_world.p, dwSeed);
        m_pBackground->RandomizeLoadingSprites();
        vec2 uv;
        // Vertices 0 and 1 are the left and right end of the small sprite's upper edge.
        // Unmirrored, u runs from 0 to 1 between them; mirrored, from 1 to 0.
        m_pBackground->m_pSprites->GetVertexUV(&uv, 0);
        EXPECT_FLOAT_EQ(uv.x, bMirror ? 1.0f : 0.0f) << "seed " << dwSeed;
        m_pBackground->m_pSprites->GetVertexUV(&uv, 1);
        EXPECT_FLOAT_EQ(uv.x, bMirror ? 0.0f : 1.0f) << "seed " << dwSeed;
        // The big sprite has no random flag here.
        m_pBackground->m_pSprites->GetVertexUV(&uv, 4);
        EXPECT_FLOAT_EQ(uv.x, 0.0f);
    }
    // If all sixteen seeds gave the same outcome, the loop would have tested just one direction.
    EXPECT_TRUE(abSeen[0] && abSeen[1]);
}

TEST_F(BackgroundTest, EachDrawingDrawsItsPartsInItsColour)
{
    ASSERT_EQ(Load(), RESULT_OK);
    CBackground* b = m_pBackground;
    const struct
    {
        const char* pszWhat;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*pfDraw)(CBackground*);
        DWORD dwColor;
        // A part takes four indices: among the quads 0 is the logo, 4 the abuse text, 8 the
        // picture and 12 the fade; among the sprites 0 is the small and 4 the big one. So {12, 4}
        // is the fade quad followed by the big sprite.
        std::vector<int> quads; // first indices of the quads' parts, then of the sprites'
    } cases[] = {
        {"logo", [](CBackground* p) { p->RenderLogo(); }, 0xFFFFFFFF, {0}},
        {"abuse", [](CBackground* p) { p->RenderAbuse(); }, 0xFF100000, {4}},
        {"fade", [](CBackground* p) { p->RenderFade(0x40); }, 0x40000000, {12}},
        {"loading", [](CBackground* p) { p->RenderLoading(); }, 0xFF000000, {12, 4}},
        {"all without a picture", [](CBackground* p) { p->Render(1, 1, 1, 1); }, 0xFF000000, {12, 0, 4}},
        {"small sprite", [](CBackground* p) { p->Render(1, 0, 0, 0); }, 0xFF000000, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // The vectors are compared in order, so this also checks that the quad behind is drawn
        // before the sprites.
        EXPECT_EQ(Submitted([&] { c.pfDraw(b); }), c.quads);
        EXPECT_EQ(b->m_pQuads->m_dwColor, c.dwColor);
    }
    // With a picture loaded, the last argument of Render draws the picture's quad in white, where
    // the case without one drew the fade quad in black.
    ASSERT_EQ(b->SetBackgroundTexture(u"textures/scene_back.png"), RESULT_OK);
    EXPECT_EQ(Submitted([&] { b->Render(0, 0, 0, 1); }), std::vector<int>{8});
    EXPECT_EQ(b->m_pQuads->m_dwColor, 0xFFFFFFFFu);
}
} // namespace
} // namespace texts_test
