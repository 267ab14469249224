// The lighthouse cellar's dark stage played by torchlight: held down and dragged, the lit disc is centred on the
// pointer at the fitting zoom and after a zoom step, wherever the pointer stands in the play area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "support/MustRun.h"

namespace e2e
{
namespace
{
// Pixels brighter than this (their largest channel) are lit: the frame around the disc is opaque black, and the
// disc's soft rim darkens the scene to black only within a few pixels of it.
constexpr int LIT_LEVEL = 0;
// How far the lit region's centre may lie from the pointer, in pixels.
constexpr int CENTRE_TOLERANCE = 4;

// The play-through's lines from its start into the cellar's dark stage, up to the first click there, which closes
// the torch's tutorial ("" when the script has no such stage).
std::string IntoTheDarkStage(const std::string& strScript)
{
    std::istringstream in(strScript);
    std::ostringstream out;
    std::string strLine;
    bool bInCellar = false, bInDark = false, bClosed = false;
    while (std::getline(in, strLine) && !bClosed)
    {
        if (strLine.rfind("# level", 0) == 0)
            bInCellar = strLine == "# level cellar";
        bInDark = bInDark || (bInCellar && strLine == "# stage darkness");
        out << strLine << "\n";
        bClosed = bInDark && strLine.find(" lbuttonup ") != std::string::npos;
    }
    return bClosed ? out.str() : "";
}

// Pixels brighter than LIT_LEVEL count as lit; this many black ones in a row end the lit disc.
constexpr int BLACK_RUN = 6;

// How far the lit disc reaches from the pointer's place along each axis (left, right, up, down; -1 when the
// pointer's place is dark), inside the play area (x from iLeft, y below iBottom): the walk stops at the first of
// BLACK_RUN black pixels or at the play area's edge. Along the axes a light elsewhere (a sparkling object) is met
// only where it stands on the axis.
struct SReach
{
    int aiReach[4] = {-1, -1, -1, -1};
    double OffsetX() const { return (aiReach[1] - aiReach[0]) / 2.0; }
    double OffsetY() const { return (aiReach[3] - aiReach[2]) / 2.0; }
};

SReach LitReach(const SSnap& snap, int x, int y, int iLeft, int iBottom)
{
    auto Lit = [&](int px, int py)
    {
        if (px < iLeft || px >= snap.iWidth || py < 0 || py >= iBottom)
            return false;
        const uint8_t* p = &snap.rgb[size_t(3 * (py * snap.iWidth + px))];
        return std::max({p[0], p[1], p[2]}) > LIT_LEVEL;
    };
    SReach reach;
    if (!Lit(x, y))
        return reach;
    const int aiStep[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int d = 0; d < 4; ++d)
    {
        int n = 1, iBlack = 0;
        for (; iBlack < BLACK_RUN && n < snap.iWidth; ++n)
        {
            const int px = x + aiStep[d][0] * n, py = y + aiStep[d][1] * n;
            if (px < iLeft || px >= snap.iWidth || py < 0 || py >= iBottom)
                break;
            iBlack = Lit(px, py) ? 0 : iBlack + 1;
        }
        reach.aiReach[d] = n - iBlack;
    }
    return reach;
}

TEST(Torchlight, TheLitDiscIsCentredOnThePointerAtTheFittingZoomAndAfterAZoomStep)
{
    const std::string strPart = IntoTheDarkStage(PlayThroughScript());
    if (strPart.empty())
        CANNOT_RUN_TEST("this build has no play-through script into the cellar's dark stage");
    // The play area as the game's settings lay it out: right of the menubar (its width is in its picture's name)
    // and above the toolbar's picture layout; the lit picture's half size at the fitting zoom of the cellar's
    // 1,024 x 768 scene.
    int iMenubarW = 0, iMenubarH = 0;
    const std::string strMenubar = GameParam("MENUBAR_TEXTURE_FILE_NAME");
    const size_t nDot = strMenubar.rfind('.', strMenubar.rfind('.') - 1);
    ASSERT_NE(std::string::npos, nDot) << strMenubar;
    ASSERT_EQ(2, std::sscanf(strMenubar.c_str() + nDot + 1, "%dx%d", &iMenubarW, &iMenubarH)) << strMenubar;
    const int iBar = GameParamInt("TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_SIZE");
    const int iDisc = std::max(GameParamInt("FLASHLIGHT_SIZE_WIDTH"), GameParamInt("FLASHLIGHT_SIZE_HEIGHT"));
    ASSERT_GT(iBar, 0);
    ASSERT_GT(iDisc, 0);
    const int W = 1024, H = 768, iBottom = H - iBar;
    const double fFit = std::max(double(W - iMenubarW) / W, double(iBottom) / H);
    const int R = int(iDisc / 2 * fFit) + 6;
    ASSERT_LT(2 * R, iBottom) << "the lit disc does not fit between the screen's top and the toolbar";

    // Held down, the torch is lit and follows the drags. While the pointer is held a zoomed-in camera may stand up
    // to a quarter of the play area past its edges: after the zoom step the pointer is let go (far from where it
    // was pressed: no click), the camera settles, and the torch stays lit where it was let go.
    struct SPlace
    {
        const char* pszName;
        int x, y;
        bool bZoomStep;
    };
    const SPlace places[] = {
        {"by the menubar and the toolbar", iMenubarW + R, iBottom - R, false},
        {"by the screen's top right", W - R, R, false},
        {"after a zoom step", (iMenubarW + W) / 2, iBottom - R, true},
    };
    CScript script = CScript::FromText(strPart);
    script.Wait(60);
    const std::string strFirst = std::to_string(places[0].x) + " " + std::to_string(places[0].y);
    script.Append("0 mousemove " + strFirst + "\n1 lbuttondown " + strFirst).Wait(30);
    for (size_t i = 0; i < std::size(places); ++i)
    {
        const SPlace& at = places[i];
        const std::string strAt = std::to_string(at.x) + " " + std::to_string(at.y);
        script
            .Append("0 mousemove " + strAt + (at.bZoomStep ? "\n1 wheel 120 " + strAt + "\n3 lbuttonup " + strAt : ""))
            .Wait(20);
        script.Snap("torch-" + std::to_string(i + 1));
    }
    script.Wait(10).Close();

    CGameRun run("Torchlight.Cellar");
    ASSERT_TRUE(run.Play("torch", script));
    for (size_t i = 0; i < std::size(places); ++i)
    {
        const SPlace& at = places[i];
        SCOPED_TRACE(at.pszName);
        SSnap snap;
        ASSERT_TRUE(ReadSnap(run.SnapPath("torch-" + std::to_string(i + 1)), &snap));
        const SReach reach = LitReach(snap, at.x, at.y, iMenubarW, iBottom);
        ASSERT_GE(reach.aiReach[0], 0) << "no light at the pointer (" << at.x << ", " << at.y << ")";
        std::printf("[ torch ] %s: pointer (%d, %d), lit %d left, %d right, %d up, %d down: centre off by (%.1f, "
                    "%.1f)\n",
                    at.pszName, at.x, at.y, reach.aiReach[0], reach.aiReach[1], reach.aiReach[2], reach.aiReach[3],
                    reach.OffsetX(), reach.OffsetY());
        EXPECT_LE(std::abs(reach.OffsetX()), CENTRE_TOLERANCE);
        EXPECT_LE(std::abs(reach.OffsetY()), CENTRE_TOLERANCE);
        // The light is the disc, not the whole play area.
        for (int iReach : reach.aiReach)
            EXPECT_LT(iReach, R);
    }
}
} // namespace
} // namespace e2e
