// The toolbar, the menubar with its buttons and the hint timer drawn by both renderers on a frame of the game's size:
// each lands at its place, and the two pictures agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "HudFixture.h"
#include "engine/render/dx81/RendererDX81Fixture.h"
#include "engine/render/gl/RendererGLFixture.h"
#include "game/hud/Hint.h"
#include "game/hud/Toolbar.h"

namespace hud
{
namespace
{
// One frame, R, G, B by pixel, top row first.
struct SFrame
{
    int iWidth = 0, iHeight = 0;
    std::vector<BYTE> rgb;
    SPixel At(float x, float y) const
    {
        const size_t i = 3 * (static_cast<size_t>(y) * iWidth + static_cast<size_t>(x));
        return SPixel{rgb[i], rgb[i + 1], rgb[i + 2], 255};
    }
};

// Opens a renderer fixture's start, stop and frame to a test that draws with both renderers.
template <class TFixture> class CRun : public TFixture
{
public:
    void TestBody() override {}
    using TFixture::StartRenderer;
    using TFixture::TearDown;
    SSharedInfos* Infos() { return this->m_pInfos.get(); }
    C3DEngine* Engine() { return this->m_pEngine; }
    void Begin() { this->BeginFrame(); }
    void End() { this->m_pEngine->EndFrame(); }
};

class CGLRun : public CRun<RendererGLTest>
{
public:
    SFrame Read()
    {
        SFrame f{m_iWindowWidth, m_iWindowHeight, std::vector<BYTE>(size_t(3) * m_iWindowWidth * m_iWindowHeight)};
        std::vector<GLubyte> rows(size_t(4) * m_iWindowWidth * m_iWindowHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_iWindowWidth, m_iWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < m_iWindowHeight; ++y)
            for (int x = 0; x < m_iWindowWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    f.rgb[3 * (size_t(y) * m_iWindowWidth + x) + c] =
                        rows[4 * (size_t(m_iWindowHeight - 1 - y) * m_iWindowWidth + x) + c];
        return f;
    }
};

class CDX81Run : public CRun<RendererDX81Test>
{
public:
    SFrame Read()
    {
        const std::vector<D3DCOLOR> argb = Frame();
        SFrame f{m_iWindowWidth, m_iWindowHeight, std::vector<BYTE>(3 * argb.size())};
        for (size_t i = 0; i < argb.size(); ++i)
        {
            f.rgb[3 * i] = static_cast<BYTE>(argb[i] >> 16);
            f.rgb[3 * i + 1] = static_cast<BYTE>(argb[i] >> 8);
            f.rgb[3 * i + 2] = static_cast<BYTE>(argb[i]);
        }
        return f;
    }
};

// The interface of the running game, drawn in the world's order.
template <class TRun> SFrame DrawInterface()
{
    TRun run;
    SFrame frame;
    CHudWorld world;
    run.StartRenderer(1024, 768);
    if (!::testing::Test::HasFatalFailure())
        world.StartWorld(run.Infos(), run.Engine());
    if (::testing::Test::HasFatalFailure())
    {
        world.StopWorld(); // stops what a start that failed made, if anything
        run.TearDown();
        return frame;
    }
    world.SetGameText(GameTextWith("TOOLBAR_HEIGHT_SIMPLE_TEXTS_COLOR_B", "128"));
    CToolbar toolbar(run.Infos());
    CHint hint(run.Infos());
    EXPECT_EQ(toolbar.Load(), RESULT_OK);
    EXPECT_EQ(hint.Load(), RESULT_OK);
    toolbar.UpdateButtons();
    hint.AddHints(3);
    run.Begin();
    toolbar.RenderBody();
    toolbar.RenderList();
    toolbar.RenderFrame();
    toolbar.RenderMenubar();
    hint.RenderTimer(0.0f);
    frame = run.Read();
    run.End();
    hint.Unload();
    toolbar.Unload();
    world.StopWorld();
    run.TearDown();
    return frame;
}

::testing::AssertionResult Near(const SPixel& got, int r, int g, int b, int iTolerance = 8)
{
    if (std::abs(got.r - r) <= iTolerance && std::abs(got.g - g) <= iTolerance && std::abs(got.b - b) <= iTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << r
                                         << ", " << g << ", " << b << ")";
}

void ExpectInterface(const SFrame& f)
{
    ASSERT_EQ(f.iWidth, 1024);
    EXPECT_TRUE(Near(f.At(10, 300), 40, 60, 160));   // the menubar column
    EXPECT_TRUE(Near(f.At(30, 467), 60, 200, 80));   // the objective button
    EXPECT_TRUE(Near(f.At(30, 554), 60, 200, 80));   // the zoom button
    EXPECT_TRUE(Near(f.At(30, 645), 220, 80, 200));  // the pause button, from the second texture
    EXPECT_TRUE(Near(f.At(30, 740), 240, 240, 60));  // the hint timer over the menubar's foot
    EXPECT_TRUE(Near(f.At(512, 730), 200, 160, 60)); // the bar's frame
    EXPECT_TRUE(Near(f.At(1020, 760), 200, 160, 60));
    EXPECT_TRUE(Near(f.At(512, 400), 0, 0, 0)); // the play area stays clear
    EXPECT_TRUE(Near(f.At(70, 700), 0, 0, 0));  // above the bar
}

TEST(HudPixels, ToolbarAndHintTimerAtTheirPlacesOnBothRenderers)
{
    SFrame gl, dx;
    ASSERT_NO_FATAL_FAILURE(gl = DrawInterface<CGLRun>());
    ASSERT_NO_FATAL_FAILURE(dx = DrawInterface<CDX81Run>());
    {
        SCOPED_TRACE("OpenGL");
        ExpectInterface(gl);
    }
    {
        SCOPED_TRACE("Direct3D 8");
        ExpectInterface(dx);
    }
    ASSERT_EQ(gl.rgb.size(), dx.rgb.size());
    double dSum = 0.0;
    for (size_t i = 0; i < gl.rgb.size(); ++i)
        dSum += std::abs(static_cast<int>(gl.rgb[i]) - static_cast<int>(dx.rgb[i]));
    EXPECT_LE(dSum / static_cast<double>(gl.rgb.size()), 2.0);
}
} // namespace
} // namespace hud
