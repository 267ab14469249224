// The lighthouse cellar's dark stage played at three zooms on both renderers: its texts and its torch's tutorial page
// show the menubar and the object list; held down and dragged, the torch's lit disc is centred on the pointer
// wherever it stands in the play area; a hint spent while the lamp's close-up waits for the lens shows on the
// close-up's socket. All are read from the snaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
constexpr int W = 1024, H = 768;
// The demo game's settings file of the sources, with the hint timer's charge time.
const char* const kSettingsFile = "content/pack/HiddenObjects.External.Desktop.ini";

// The play-through's lines from its start into the cellar's dark stage, through its nth release there (the first
// closes the torch's tutorial; the second finds the lens, which opens the lamp's close-up with the lens to use), and
// the place of the release after those (where the play-through uses the lens: the socket's centre on the screen).
// From the stage's start to the pointer's first move in it (its texts and the torch's tutorial page) a snap is taken
// every SNAP_STEP frames. No lines when the script has no such stage.
constexpr int SNAP_STEP = 10;
struct SDarkStagePart
{
    std::string strLines;
    SPoint next = {0, 0};
    std::vector<std::string> vStartSnaps;
};

SDarkStagePart IntoTheDarkStage(const std::string& strScript, int nReleases)
{
    std::istringstream in(strScript);
    std::ostringstream out;
    std::string strLine;
    bool bInCellar = false, bInDark = false, bMoved = false;
    int nSeen = 0, iNextSnap = -1;
    SDarkStagePart part;
    while (std::getline(in, strLine))
    {
        if (strLine.rfind("# level", 0) == 0)
            bInCellar = strLine == "# level cellar";
        bInDark = bInDark || (bInCellar && strLine == "# stage darkness");
        int iFrame = 0;
        if (bInDark && !bMoved && std::sscanf(strLine.c_str(), "%d", &iFrame) == 1)
        {
            for (iNextSnap = iNextSnap < 0 ? iFrame + SNAP_STEP : iNextSnap; iNextSnap < iFrame; iNextSnap += SNAP_STEP)
            {
                part.vStartSnaps.push_back("dark-" + std::to_string(iNextSnap));
                out << iNextSnap << " snap " << part.vStartSnaps.back() << ".png\n";
            }
            bMoved = strLine.find(" mousemove ") != std::string::npos;
        }
        SPoint at = {0, 0};
        const bool bRelease = bInDark && std::sscanf(strLine.c_str(), "%d lbuttonup %d %d", &iFrame, &at.x, &at.y) == 3;
        if (bRelease && nSeen == nReleases)
        {
            part.strLines = out.str();
            part.next = at;
            return part;
        }
        nSeen += bRelease ? 1 : 0;
        out << strLine << "\n";
    }
    return part;
}

// The play area as the game's settings lay it out: right of the menubar (its width is in its picture's name) and
// above the toolbar's picture layout; and the fitting zoom of the cellar's 1,024 x 768 scene, at whose size the
// torch and a hint over the interface are drawn whatever the camera.
struct SPlayArea
{
    int iMenubarW = 0, iBottom = 0;
    double fFit = 0.0;
};

void ReadPlayArea(SPlayArea* pArea)
{
    int iMenubarH = 0;
    const std::string strMenubar = GameParam("MENUBAR_TEXTURE_FILE_NAME");
    const size_t nDot = strMenubar.rfind('.', strMenubar.rfind('.') - 1);
    ASSERT_NE(std::string::npos, nDot) << strMenubar;
    ASSERT_EQ(2, std::sscanf(strMenubar.c_str() + nDot + 1, "%dx%d", &pArea->iMenubarW, &iMenubarH)) << strMenubar;
    const int iBar = GameParamInt("TOOLBAR_HEIGHT_IMAGES_AND_TEXTS_SIZE");
    ASSERT_GT(iBar, 0);
    pArea->iBottom = H - iBar;
    pArea->fFit = std::max(double(W - pArea->iMenubarW) / W, double(pArea->iBottom) / H);
}

// Wheel notches (one a frame, at the pointer's place) that take the camera from the fitting zoom to the next of
// three zooms: three notches in, then up to the largest zoom.
struct SZoom
{
    const char* pszName;
    int iNotches;
};
const SZoom kZooms[] = {{"at the fitting zoom", 0}, {"three notches in", 3}, {"at the largest zoom", 10}};

void WheelIn(CScript* pScript, int iNotches, SPoint at)
{
    const std::string strAt = std::to_string(at.x) + " " + std::to_string(at.y);
    pScript->Append("0 mousemove " + strAt);
    for (int i = 0; i < iNotches; ++i)
        pScript->Append("0 wheel 120 " + strAt);
}

// Pixels brighter than this (their largest channel) are lit: the frame around the disc is opaque black, and the
// disc's soft rim darkens the scene to black only within a few pixels of it.
constexpr int LIT_LEVEL = 0;
// How far the lit region's centre may lie from the pointer, in pixels.
constexpr int CENTRE_TOLERANCE = 4;
// Pixels brighter than LIT_LEVEL count as lit; this many black ones in a row end the lit disc.
constexpr int BLACK_RUN = 6;

// How far the lit disc reaches from the pointer's place along each axis (left, right, up, down; -1 when the
// pointer's place is dark), inside the play area: the walk stops at the first of BLACK_RUN black pixels or at the
// play area's edge. Along the axes a light elsewhere (a sparkling object) is met only where it stands on the axis.
struct SReach
{
    int aiReach[4] = {-1, -1, -1, -1};
    double OffsetX() const { return (aiReach[1] - aiReach[0]) / 2.0; }
    double OffsetY() const { return (aiReach[3] - aiReach[2]) / 2.0; }
};

SReach LitReach(const SSnap& snap, SPoint at, const SPlayArea& area)
{
    auto Lit = [&](int px, int py)
    {
        if (px < area.iMenubarW || px >= snap.iWidth || py < 0 || py >= area.iBottom)
            return false;
        const uint8_t* p = &snap.rgb[size_t(3 * (py * snap.iWidth + px))];
        return std::max({p[0], p[1], p[2]}) > LIT_LEVEL;
    };
    SReach reach;
    if (!Lit(at.x, at.y))
        return reach;
    const int aiStep[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int d = 0; d < 4; ++d)
    {
        int n = 1, iBlack = 0;
        for (; iBlack < BLACK_RUN && n < snap.iWidth; ++n)
        {
            const int px = at.x + aiStep[d][0] * n, py = at.y + aiStep[d][1] * n;
            if (px < area.iMenubarW || px >= snap.iWidth || py < 0 || py >= area.iBottom)
                break;
            iBlack = Lit(px, py) ? 0 : iBlack + 1;
        }
        reach.aiReach[d] = n - iBlack;
    }
    return reach;
}

// A pixel brightened by at least this much in each channel from one snap to the next belongs to what appeared.
constexpr int BRIGHTER = 60;

// The box of the largest 4-connected region of the play area that the second snap shows brighter than the first:
// a picture faded in between them, apart from the smaller lights that come and go (sparkles, stars).
struct SBox
{
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    size_t nPixels = 0;
    double CentreX() const { return (x0 + x1) / 2.0; }
    double CentreY() const { return (y0 + y1) / 2.0; }
};

SBox LargestBrightened(const SSnap& before, const SSnap& after, const SPlayArea& area)
{
    const int w = after.iWidth, h = std::min(after.iHeight, area.iBottom);
    std::vector<uint8_t> mask(size_t(w) * after.iHeight, 0);
    for (int y = 0; y < h; ++y)
        for (int x = area.iMenubarW; x < w; ++x)
        {
            const size_t i = size_t(y) * w + x;
            bool bBrighter = true;
            for (int c = 0; c < 3; ++c)
                bBrighter = bBrighter && after.rgb[3 * i + c] - before.rgb[3 * i + c] >= BRIGHTER;
            mask[i] = bBrighter;
        }
    SBox best;
    std::vector<size_t> stack;
    for (size_t start = 0; start < mask.size(); ++start)
    {
        if (mask[start] != 1)
            continue;
        SBox box;
        box.x0 = box.x1 = int(start % w);
        box.y0 = box.y1 = int(start / w);
        mask[start] = 2;
        stack.push_back(start);
        while (!stack.empty())
        {
            const size_t i = stack.back();
            stack.pop_back();
            const int x = int(i % w), y = int(i / w);
            box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y), box.nPixels + 1};
            const size_t aNext[4] = {x > 0 ? i - 1 : i, x + 1 < w ? i + 1 : i, y > 0 ? i - w : i,
                                     y + 1 < h ? i + w : i};
            for (size_t j : aNext)
                if (mask[j] == 1)
                {
                    mask[j] = 2;
                    stack.push_back(j);
                }
        }
        if (box.nPixels > best.nPixels)
            best = box;
    }
    return best;
}

std::string SnapName(const char* pszWhat, size_t nZoom, size_t nPlace)
{
    return std::string(pszWhat) + "-zoom" + std::to_string(nZoom) + "-" + std::to_string(nPlace);
}

TEST(DarkStage, TheTorchLightsThePointersPlaceAtThreeZoomsOnBothRenderers)
{
    const SDarkStagePart part = IntoTheDarkStage(PlayThroughScript(), 1);
    if (part.strLines.empty())
        CANNOT_RUN_TEST("this build has no play-through script into the cellar's dark stage");
    SPlayArea area;
    ASSERT_NO_FATAL_FAILURE(ReadPlayArea(&area));
    // The lit picture's half size (at the fitting zoom, whatever the camera): clear out to its warm ring at six
    // tenths of it, black at its edge.
    const int iDisc = std::max(GameParamInt("FLASHLIGHT_SIZE_WIDTH"), GameParamInt("FLASHLIGHT_SIZE_HEIGHT"));
    ASSERT_GT(iDisc, 0);
    const int R = int(iDisc / 2 * area.fFit) + 6;
    const int iRing = int(iDisc / 2 * area.fFit * 0.6);
    ASSERT_LT(2 * R, area.iBottom) << "the lit disc does not fit between the screen's top and the toolbar";

    struct SPlace
    {
        const char* pszName;
        SPoint at;
    };
    const SPlace places[] = {
        {"by the menubar and the toolbar", {area.iMenubarW + R, area.iBottom - R}},
        {"by the screen's top right", {W - R, R}},
    };
    // Held down all along (a held pointer would let a camera that the player drags stand past the scene's edges;
    // this stage's camera stays on them), zoomed in step by step and dragged from place to place.
    CScript script = CScript::FromText(part.strLines);
    script.Wait(60);
    const std::string strFirst = std::to_string(places[0].at.x) + " " + std::to_string(places[0].at.y);
    script.Append("0 mousemove " + strFirst + "\n1 lbuttondown " + strFirst).Wait(30);
    for (size_t z = 0; z < std::size(kZooms); ++z)
    {
        WheelIn(&script, kZooms[z].iNotches - (z > 0 ? kZooms[z - 1].iNotches : 0), places[0].at);
        script.Wait(20);
        for (size_t n = 0; n < std::size(places); ++n)
        {
            const SPoint at = places[n].at;
            script.Append("0 mousemove " + std::to_string(at.x) + " " + std::to_string(at.y)).Wait(20);
            script.Snap(SnapName("torch", z, n));
        }
    }
    script.Append("0 lbuttonup " + std::to_string(places[1].at.x) + " " + std::to_string(places[1].at.y));
    script.Wait(10).Close();

    CGameRun d3d8("DarkStage.Torch.d3d8"), gl("DarkStage.Torch.gl");
    ASSERT_TRUE(PlayOnBothRenderers(&d3d8, &gl, "torch", script));
    // Whatever shows while the stage starts (its texts, the torch's tutorial page) is drawn over the level with its
    // interface: the menubar and the object list are never blacked out (the list but where the close button of a
    // text or page stands over it). A text's dialog backdrop dims them to about a fifth of their level (some 18 over
    // the menubar); blacked out, they are 0.
    ASSERT_GT(part.vStartSnaps.size(), 4u);
    const int iCloseLeft = GameParamInt("NAV_CLOSE_BUTTON_POS_X") - GameParamInt("NORMAL_BUTTON_WIDTH");
    for (const CGameRun* pRun : {&d3d8, &gl})
        for (const std::string& strSnap : part.vStartSnaps)
        {
            SCOPED_TRACE(pRun->Folder() + ": " + strSnap);
            SSnap snap;
            ASSERT_TRUE(ReadSnap(pRun->SnapPath(strSnap), &snap));
            // The mean levels of the boxes: their difference from black.
            SSnap black = snap;
            std::fill(black.rgb.begin(), black.rgb.end(), uint8_t(0));
            EXPECT_GT(MeanDifference(snap, black, 0, 0, area.iMenubarW, area.iBottom), 8.0) << "no menubar";
            EXPECT_GT(MeanDifference(snap, black, area.iMenubarW, area.iBottom, iCloseLeft, H), 8.0)
                << "no object list";
        }
    for (const CGameRun* pRun : {&d3d8, &gl})
        for (size_t z = 0; z < std::size(kZooms); ++z)
            for (size_t n = 0; n < std::size(places); ++n)
            {
                const SPoint at = places[n].at;
                SCOPED_TRACE(pRun->Folder() + ": " + kZooms[z].pszName + ", " + places[n].pszName);
                SSnap snap;
                ASSERT_TRUE(ReadSnap(pRun->SnapPath(SnapName("torch", z, n)), &snap));
                const SReach reach = LitReach(snap, at, area);
                if (reach.aiReach[0] < 0)
                {
                    ADD_FAILURE() << "no light at the pointer (" << at.x << ", " << at.y << ")";
                    continue;
                }
                std::printf("[ torch ] %s %s, %s: pointer (%d, %d), lit %d left, %d right, %d up, %d down: centre off "
                            "by (%.1f, %.1f)\n",
                            pRun->Folder().c_str(), kZooms[z].pszName, places[n].pszName, at.x, at.y, reach.aiReach[0],
                            reach.aiReach[1], reach.aiReach[2], reach.aiReach[3], reach.OffsetX(), reach.OffsetY());
                EXPECT_LE(std::abs(reach.OffsetX()), CENTRE_TOLERANCE);
                EXPECT_LE(std::abs(reach.OffsetY()), CENTRE_TOLERANCE);
                // The light is the disc at its own size: out past its ring, not over the whole play area.
                for (int iReach : reach.aiReach)
                {
                    EXPECT_GT(iReach, iRing);
                    EXPECT_LT(iReach, R);
                }
                // The zoom step shows another picture of the scene under the torch.
                if (z > 0)
                {
                    SSnap before;
                    ASSERT_TRUE(ReadSnap(pRun->SnapPath(SnapName("torch", z - 1, n)), &before));
                    EXPECT_GT(MeanDifference(before, snap, at.y - R, at.y + R), 2.0);
                }
            }
}

TEST(DarkStage, TheCloseUpsHintShowsOnItsZoneAtThreeZoomsOnBothRenderers)
{
    const SDarkStagePart part = IntoTheDarkStage(PlayThroughScript(), 2);
    if (part.strLines.empty())
        CANNOT_RUN_TEST("this build has no play-through script into the cellar's dark stage");
    SPlayArea area;
    ASSERT_NO_FATAL_FAILURE(ReadPlayArea(&area));
    const double fChargeSeconds = std::atof(GameParam("TIMER_CHARGE_SECONDS", kSettingsFile).c_str());
    ASSERT_GT(fChargeSeconds, 0.0);
    const SPoint timer = {GameParamInt("TIMER_POS_X"), GameParamInt("TIMER_POS_Y")};
    const int iHintWidth = GameParamInt("HINT_WIDTH");
    ASSERT_GT(iHintWidth, 0);
    // A place of the scene right of the close-up, where the wheel zooms the camera.
    const SPoint scene = {W - 100, area.iBottom / 2};

    // The lens opened the lamp's close-up; at each zoom, once the timer has charged, a hint is spent on it.
    CScript script = CScript::FromText(part.strLines);
    for (size_t z = 0; z < std::size(kZooms); ++z)
    {
        WheelIn(&script, kZooms[z].iNotches - (z > 0 ? kZooms[z - 1].iNotches : 0), scene);
        script.Wait(int(std::ceil(fChargeSeconds * 30.0)) + 30).Snap(SnapName("before", z, 0));
        script.Click(timer.x, timer.y).Wait(20).Snap(SnapName("hint", z, 0));
    }
    script.Wait(10).Close();

    CGameRun d3d8("DarkStage.Hint.d3d8"), gl("DarkStage.Hint.gl");
    ASSERT_TRUE(PlayOnBothRenderers(&d3d8, &gl, "hint", script));
    for (const CGameRun* pRun : {&d3d8, &gl})
        for (size_t z = 0; z < std::size(kZooms); ++z)
        {
            SCOPED_TRACE(pRun->Folder() + ": " + kZooms[z].pszName);
            SSnap before, hint;
            ASSERT_TRUE(ReadSnap(pRun->SnapPath(SnapName("before", z, 0)), &before));
            ASSERT_TRUE(ReadSnap(pRun->SnapPath(SnapName("hint", z, 0)), &hint));
            const SBox box = LargestBrightened(before, hint, area);
            std::printf("[ hint ] %s %s: drawn over (%d, %d) to (%d, %d), centre (%.1f, %.1f); the socket at (%d, "
                        "%d)\n",
                        pRun->Folder().c_str(), kZooms[z].pszName, box.x0, box.y0, box.x1, box.y1, box.CentreX(),
                        box.CentreY(), part.next.x, part.next.y);
            EXPECT_GT(box.x1 - box.x0, iHintWidth * area.fFit / 2) << "no hint picture came";
            EXPECT_LE(std::abs(box.CentreX() - part.next.x), CENTRE_TOLERANCE);
            EXPECT_LE(std::abs(box.CentreY() - part.next.y), CENTRE_TOLERANCE);
        }
}
} // namespace
} // namespace e2e
