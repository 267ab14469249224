// Layered title screens: the layers' file part and its writer, the model's name, and the zoom, parallax, move and
// hide rules of the drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextsFixture.h"
#include "engine/core/Fields.h"
#include "frontend/ScreenLayeredMenu.h"
#include "support/BufferStream.h"

namespace texts_test
{
namespace
{
// One part drawn, with the matrix it was drawn at.
struct SDraw
{
    DWORD dwPart;
    float m[16];
};

// A scene mesh of three parts that records its draws.
class CRecordingMesh : public C3DObjectMemory
{
public:
    // Three parts make 0 to 2 valid, which leaves the layer for part 7 without anything to draw.
    CRecordingMesh(SSharedInfos* p, C3DEngineMemory* pEngine) : C3DObjectMemory(p, pEngine) { m_dwPartCount = 3; }
    HRESULT DrawPart(DWORD dwPart) override
    {
        SDraw draw{dwPart, {}};
        // The matrix is copied at the moment of the draw, because the same mesh is placed anew for
        // the next layer.
        std::copy(GetMatrix(), GetMatrix() + 16, draw.m);
        m_vDraws.push_back(draw);
        return RESULT_OK;
    }
    std::vector<SDraw> m_vDraws;
};

// A screen whose model load records the name asked for.
class CScreenDouble : public CScreenLayeredMenu
{
public:
    using CScreenLayeredMenu::CScreenLayeredMenu;
    // Loads nothing and returns m_hrLoad, so a test can make the load fail.
    HRESULT Load3DObject(C3DObject*, const WCHAR* pszName) override
    {
        m_strModel = pszName;
        return m_hrLoad;
    }
    std::u16string m_strModel;
    HRESULT m_hrLoad = RESULT_OK;
};

// A stream that cannot tell how much it holds.
class CUntoldStream : public fixtures::CBufferStream
{
public:
    using fixtures::CBufferStream::CBufferStream;
    // Takes away the size a reader could check the layer count against, which leaves the reads
    // themselves to fail.
    DWORD GetBytesLeft() override { return STREAM_BYTES_UNKNOWN; }
};

// The last three values are the zoom growth and the horizontal and vertical parallax. A growth of
// 0.5 means a resting scale of 1.5.
const SLayer kLayers[] = {
    {0, 0, 0, {0, 0}, 0.0f, 0.0f, 0.0f},   // a layer that never moves nor grows
    {1, 1, 0, {0, 0}, 0.5f, 10.0f, 20.0f}, // hidden while zooming
    {2, 0, 1, {0, 0}, 1.0f, -5.0f, 5.0f},  // hidden on the menu pages
    {7, 0, 0, {0, 0}, 1.0f, 1.0f, 1.0f},   // a part the model lacks
};

class ScreenLayeredMenuTest : public TextsTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TextsTest::SetUp());
        m_pScreen = new CScreenDouble(m_world.p, 1);
        m_pMesh = new CRecordingMesh(m_world.p, E());
        // The screen uses the mesh but the test owns it.
        m_pScreen->m_pSceneMesh = m_pMesh;
        float* pScene = m_world.m_pData->m_matScene;
        // The scene stands at (100, 50). With the base of (3, -4) from the layer file, an
        // unshifted layer is drawn at (103, 46).
        m_world.p->m_pMath->MatrixSetTranslationXYZ(pScene, 100.0f, 50.0f, 0.0f);
    }
    void TearDown() override
    {
        // The pointer is withdrawn before either object is deleted, so the screen does not touch a
        // mesh that is gone.
        if (m_pScreen)
            m_pScreen->m_pSceneMesh = nullptr;
        delete m_pMesh;
        delete m_pScreen;
        TextsTest::TearDown();
    }
    std::vector<BYTE> File(const SLayer* pLayers, DWORD nLayers)
    {
        fixtures::CBufferStream stream;
        EXPECT_EQ(CScreenLayeredMenu::WriteLayers(&stream, pLayers, nLayers, 3.0f, -4.0f, 77), RESULT_OK);
        return stream.Bytes();
    }
    void ReadFixtureLayers()
    {
        fixtures::CBufferStream stream(File(kLayers, 4));
        ASSERT_EQ(m_pScreen->ReadLayers(&stream), RESULT_OK);
    }

    CScreenDouble* m_pScreen = nullptr;
    CRecordingMesh* m_pMesh = nullptr;
};

TEST_F(ScreenLayeredMenuTest, LayersReadBackAsWritten)
{
    const std::vector<BYTE> bytes = File(kLayers, 4);
    // Four bytes for the count, then the records, then 12 for the two base coordinates and the
    // kept value.
    ASSERT_EQ(bytes.size(), 4u + 4 * LAYER_RECORD_BYTES + 12);
    fixtures::CBufferStream stream(bytes);
    ASSERT_EQ(m_pScreen->ReadLayers(&stream), RESULT_OK);
    // The reader must stop exactly at the end of its part, since a stream may hold more after it.
    EXPECT_EQ(stream.BytesLeft(), 0u);
    ASSERT_EQ(m_pScreen->m_nLayers, 4u);
    for (DWORD i = 0; i < 4; ++i)
    {
        const SLayer& a = m_pScreen->m_pLayers[i];
        const SLayer& b = kLayers[i];
        EXPECT_EQ(a.dwPart, b.dwPart);
        EXPECT_EQ(a.bHideWhileZooming, b.bHideWhileZooming);
        EXPECT_EQ(a.bHideOnMenuPages, b.bHideOnMenuPages);
        EXPECT_FLOAT_EQ(a.fZoom, b.fZoom);
        EXPECT_FLOAT_EQ(a.fParallaxX, b.fParallaxX);
        EXPECT_FLOAT_EQ(a.fParallaxY, b.fParallaxY);
    }
    EXPECT_FLOAT_EQ(m_pScreen->m_fBaseX, 3.0f);
    EXPECT_FLOAT_EQ(m_pScreen->m_fBaseY, -4.0f);
    EXPECT_EQ(m_pScreen->m_dwKept, 77u);

    // No layers: no array, and nothing is drawn.
    fixtures::CBufferStream empty(File(nullptr, 0));
    ASSERT_EQ(m_pScreen->ReadLayers(&empty), RESULT_OK);
    EXPECT_EQ(m_pScreen->m_pLayers, nullptr);
    EXPECT_EQ(m_pScreen->m_nLayers, 0u);
    // Drawing has to cope with the missing array.
    m_pScreen->RenderStill(0, 0);
    EXPECT_TRUE(m_pMesh->m_vDraws.empty());
}

TEST_F(ScreenLayeredMenuTest, ADamagedLayerPartFailsAndKeepsTheLayersRead)
{
    // Four good layers are read first. The damaged files come from a set of two, so a count still
    // at 4 shows that a failed read replaced nothing.
    ReadFixtureLayers();
    const std::vector<BYTE> good = File(kLayers, 2);
    std::vector<std::pair<std::string, std::vector<BYTE>>> cases;
    // Cuts the file at each length from 0 to one byte short, so the end falls inside every field
    // once.
    for (size_t n = 0; n < good.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), std::vector<BYTE>(good.begin(), good.begin() + n)});
    std::vector<BYTE> tooMany = good;
    tooMany[0] = 3; // three layers announced, two present
    cases.push_back({"count past the bytes left", tooMany});
    std::vector<BYTE> huge = good;
    // The count is stored with its low byte first, so this turns 2 into 0xFF000002. Sizing an
    // array from it unchecked would ask for billions of records.
    huge[3] = 0xFF;
    cases.push_back({"huge count", huge});
    for (const auto& [strWhat, bytes] : cases)
    {
        SCOPED_TRACE(strWhat);
        fixtures::CBufferStream stream(bytes);
        EXPECT_EQ(m_pScreen->ReadLayers(&stream), RESULT_FAILED);
        EXPECT_EQ(m_pScreen->m_nLayers, 4u);
        EXPECT_FLOAT_EQ(m_pScreen->m_fBaseX, 3.0f);
    }
    // A stream that cannot tell its size still sizes nothing beyond what it holds.
    CUntoldStream untold(huge);
    EXPECT_EQ(m_pScreen->ReadLayers(&untold), RESULT_FAILED);
    EXPECT_EQ(m_pScreen->ReadLayers(nullptr), RESULT_FAILED);
}

// Still layers shift by look times parallax. Layer 1 is drawn at 103 + 0.5 * 10 = 108 and 46 - 1 *
// 20 = 26, and layer 2 at 103 - 0.5 * 5 = 100.5 and 46 - 1 * 5 = 41. The zooms leave this shift
// out, so their layers stay at (103, 46).
TEST_F(ScreenLayeredMenuTest, LayersZoomShiftAndHideByTheirOwnFactors)
{
    ReadFixtureLayers();
    m_world.m_pData->m_vLook = vec3{0.5f, -1.0f, 0.0f};
    // A move shifts by target times progress times parallax. For layer 2 at half way that is 20 *
    // -5 = -100 and -10 * 5 = -50, from (103, 46) to (3, -4). Layer 0 has no parallax and stays
    // where it is.
    m_pScreen->m_vMoveTarget = vec3{40.0f, -20.0f, 0.0f};
    struct SExpected
    {
        DWORD dwPart;
        float fScale, fX, fY; // the drawn matrix: uniform scale and translation
    };
    const struct
    {
        const char* pszWhat;
        float fProgress;
        void (*pfRender)(CScreenLayeredMenu*);
        std::vector<SExpected> draws;
    } cases[] = {
        {"still, every layer",
         0.0f,
         [](CScreenLayeredMenu* s) { s->RenderStill(0, 0); },
         {{0, 1.0f, 103.0f, 46.0f}, {1, 1.5f, 108.0f, 26.0f}, {2, 2.0f, 100.5f, 41.0f}}},
        {"still on a menu page while zooming",
         0.0f,
         [](CScreenLayeredMenu* s) { s->RenderStill(1, 1); },
         {{0, 1.0f, 103.0f, 46.0f}}},
        {"zoom-in starts at the model's size",
         0.0f,
         [](CScreenLayeredMenu* s) { s->RenderZoomIn(); },
         {{0, 1.0f, 103.0f, 46.0f}, {2, 1.0f, 103.0f, 46.0f}}},
        {"zoom-in ends at the resting size",
         1.0f,
         [](CScreenLayeredMenu* s) { s->RenderZoomIn(); },
         {{0, 1.0f, 103.0f, 46.0f}, {2, 2.0f, 103.0f, 46.0f}}},
        {"zoom-out starts at twice the growth",
         0.0f,
         [](CScreenLayeredMenu* s) { s->RenderZoomOut(); },
         {{0, 1.0f, 103.0f, 46.0f}, {2, 3.0f, 103.0f, 46.0f}}},
        {"move half way to the target",
         0.5f,
         [](CScreenLayeredMenu* s) { s->RenderMove(); },
         {{0, 1.0f, 103.0f, 46.0f}, {2, 2.0f, 3.0f, -4.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_pMesh->m_vDraws.clear();
        // The progress is set directly, so a case shows one moment of an animation without running
        // the frames before it.
        m_pScreen->m_fTransition = c.fProgress;
        c.pfRender(m_pScreen);
        ASSERT_EQ(m_pMesh->m_vDraws.size(), c.draws.size());
        for (size_t i = 0; i < c.draws.size(); ++i)
        {
            const SDraw& d = m_pMesh->m_vDraws[i];
            EXPECT_EQ(d.dwPart, c.draws[i].dwPart);
            // Elements 0 and 5 hold the scale, 12 and 13 the translation.
            EXPECT_NEAR(d.m[0], c.draws[i].fScale, 1e-5f);
            EXPECT_NEAR(d.m[5], c.draws[i].fScale, 1e-5f);
            EXPECT_NEAR(d.m[12], c.draws[i].fX, 1e-4f);
            EXPECT_NEAR(d.m[13], c.draws[i].fY, 1e-4f);
        }
    }
}

TEST_F(ScreenLayeredMenuTest, AnimationsEndOnceTheirProgressPassesOne)
{
    m_pScreen->ResetProgress();
    EXPECT_EQ(m_pScreen->UpdateMove(), 0);
    EXPECT_EQ(m_pScreen->UpdateMove(), 0);
    // The call that ends the move also sets the progress back to zero, so the next animation can
    // start without a reset.
    EXPECT_EQ(m_pScreen->UpdateMove(), 1);
    EXPECT_FLOAT_EQ(m_pScreen->m_fTransition, 0.0f);

    // Starts at 1 because the call that ends the loop is not counted in its body.
    int nFrames = 1;
    while (m_pScreen->UpdateZoomIn() == 0 && nFrames < 1000)
        ++nFrames;
    // Steps of about a hundredth need one call more than a hundred, since the progress has to pass
    // one and not just reach it. Rounding may shift that by a call.
    EXPECT_NEAR(nFrames, 101, 1);
    EXPECT_FLOAT_EQ(m_pScreen->m_fTransition, 0.0f);
    // A reset must also work in the middle of an animation.
    m_pScreen->m_fTransition = 0.7f;
    m_pScreen->ResetProgress();
    EXPECT_FLOAT_EQ(m_pScreen->m_fTransition, 0.0f);
}

TEST_F(ScreenLayeredMenuTest, TheModelIsNamedAfterTheInstance)
{
    m_pScreen->LoadFiles();
    // The 1 in the name is the instance number given to the constructor in SetUp.
    EXPECT_EQ(m_pScreen->m_strModel, u"_raw.full.Win32/_menu_1.obj.3dx");
    m_pScreen->m_hrLoad = RESULT_FAILED;
    // The result of the model load is passed on to the caller.
    EXPECT_EQ(m_pScreen->LoadFiles(), RESULT_FAILED);
    EXPECT_EQ(m_pScreen->m_dwType, ELEMENT_TYPE_LAYERED_SCREEN);
}
} // namespace
} // namespace texts_test
