// The study's first tutorial as a player pages it: the green next arrow shows the second page, Return pages on,
// and paged past its last page the tutorial lets the game go on and counts as seen (it is not shown again). The
// page on the use zones shows the close-up that the object just clicked has opened, and that stays open after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "support/MustRun.h"

namespace e2e
{
namespace
{
constexpr char SAVE_NAME[] = "Brannoc.v2.profile_normal_full_0.sav";
constexpr int VK_BACK_KEY = 8, VK_RETURN_KEY = 13;
// More Returns than the tutorials of the study's first mode have pages together: the ones past them fall on the
// game, which takes no key.
constexpr int RETURNS = 20;

// The play-through's lines from its start to the first click in its first level, which closes the tutorial the
// level opens with ("" when the script has no level).
std::string ToTheFirstTutorial(const std::string& strScript)
{
    std::istringstream in(strScript);
    std::ostringstream out;
    std::string strLine;
    bool bInLevel = false;
    while (std::getline(in, strLine))
    {
        bInLevel = bInLevel || strLine.rfind("# level", 0) == 0;
        if (bInLevel && strLine.find(" mousemove ") != std::string::npos)
            return out.str();
        out << strLine << "\n";
    }
    return "";
}

// The mean level of the 30 x 30 pixels around a point.
double MeanLevel(const SSnap& snap, int x, int y)
{
    double dSum = 0.0;
    int n = 0;
    for (int py = std::max(0, y - 15); py < std::min(snap.iHeight, y + 15); ++py)
        for (int px = std::max(0, x - 15); px < std::min(snap.iWidth, x + 15); ++px, n += 3)
            for (int c = 0; c < 3; ++c)
                dSum += snap.rgb[size_t(3 * (py * snap.iWidth + px) + c)];
    return n ? dSum / n : 0.0;
}

// The play-through's lines from its start through the first release in the study's drawer stage (the brass key,
// which opens the drawer's close-up and with it the page on the use zones), and the places of the releases after
// it there: the first closes the page, the next uses the key where the close-up's keyhole is. No lines when the
// script has no such stage.
struct SDrawerPart
{
    std::string strLines;
    std::vector<SPoint> later;
};

SDrawerPart IntoTheDrawerStage(const std::string& strScript)
{
    std::istringstream in(strScript);
    std::ostringstream out;
    std::string strLine;
    bool bInStudy = false, bInDrawer = false;
    SDrawerPart part;
    while (std::getline(in, strLine))
    {
        if (strLine.rfind("# level", 0) == 0)
            bInStudy = strLine == "# level study";
        if (strLine.rfind("# stage", 0) == 0)
            bInDrawer = bInStudy && strLine == "# stage drawer";
        int iFrame = 0;
        SPoint at = {0, 0};
        const bool bRelease =
            bInDrawer && std::sscanf(strLine.c_str(), "%d lbuttonup %d %d", &iFrame, &at.x, &at.y) == 3;
        if (bRelease && !part.strLines.empty())
            part.later.push_back(at);
        else if (part.strLines.empty())
            out << strLine << "\n";
        if (bRelease && part.strLines.empty())
            part.strLines = out.str();
    }
    if (part.later.size() < 2)
        part.strLines.clear();
    return part;
}

TEST(Tutorial, TheUseZonesPageShowsTheCloseUpThatStaysOpenAfterItOnBothRenderers)
{
    const SDrawerPart part = IntoTheDrawerStage(PlayThroughScript());
    if (part.strLines.empty())
        CANNOT_RUN_TEST("this build has no play-through script into the study's drawer stage");
    const SPoint use = part.later[1];
    CScript script = CScript::FromText(part.strLines);
    script.Wait(100).Snap("page").Click(place::NAV_RIGHT.x, place::NAV_RIGHT.y).Wait(40).Snap("open").Close();
    CGameRun d3d8("Tutorial.UseZones.d3d8"), gl("Tutorial.UseZones.gl");
    ASSERT_TRUE(PlayOnBothRenderers(&d3d8, &gl, "use-zones", script));
    for (const CGameRun* pRun : {&d3d8, &gl})
    {
        SCOPED_TRACE(pRun->Folder());
        SSnap page, open;
        ASSERT_TRUE(ReadSnap(pRun->SnapPath("page"), &page));
        ASSERT_TRUE(ReadSnap(pRun->SnapPath("open"), &open));
        // The page closed: the text over the scene is gone.
        EXPECT_GT(MeanDifference(page, open), 4.0);
        // Around the keyhole, where the key is used next, the page showed the close-up that is open now.
        const double fCloseUp = MeanDifference(page, open, use.x - 80, use.y - 60, use.x + 80, use.y + 60);
        std::printf("[ use zones ] %s: the close-up around (%d, %d) differs by %.2f\n", pRun->Folder().c_str(), use.x,
                    use.y, fCloseUp);
        EXPECT_GE(fCloseUp, 0.0);
        EXPECT_LT(fCloseUp, 6.0) << "the page showed another close-up than the one open after it";
    }
}

TEST(Tutorial, TheNextArrowPagesOnAndPagedPastItsLastPageTheTutorialIsSeen)
{
    const std::string strPart = ToTheFirstTutorial(PlayThroughScript());
    if (strPart.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    const int iNextX = GameParamInt("NAV_NEXT_EX_BUTTON_POS_X"), iNextY = GameParamInt("NAV_NEXT_EX_BUTTON_POS_Y");
    ASSERT_GT(iNextX, 0);
    const int iPrevX = GameParamInt("NAV_PREV_BUTTON_POS_X"), iPrevY = GameParamInt("NAV_PREV_BUTTON_POS_Y");
    CGameRun run("Tutorial.Paging");
    CScript script = CScript::FromText(strPart);
    // A key of the texts before may have paged the tutorial on: Backspace goes back to its first page (from the
    // first page it leaves the tutorial, which starts again at its first page, unseen).
    script.Wait(20).Key(VK_BACK_KEY).Wait(60).Snap("page-1").Click(iNextX, iNextY).Wait(40).Snap("page-2");
    for (int i = 0; i < RETURNS; ++i)
        script.Key(VK_RETURN_KEY).Wait(20);
    script.Wait(60).Snap("play").Close();
    ASSERT_TRUE(run.Play("tutorial", script));

    SSnap first, second, play;
    ASSERT_TRUE(ReadSnap(run.SnapPath("page-1"), &first));
    ASSERT_TRUE(ReadSnap(run.SnapPath("page-2"), &second));
    ASSERT_TRUE(ReadSnap(run.SnapPath("play"), &play));
    EXPECT_GT(MeanDifference(first, second), 1.0) << "the click on the next arrow left the first page";
    // The previous button shows on every page but the first.
    EXPECT_GT(MeanLevel(second, iPrevX, iPrevY), MeanLevel(first, iPrevX, iPrevY) + 20.0);
    EXPECT_GT(MeanDifference(first, play), 4.0) << "the tutorial still shows";
    // Saved at the close: the first tutorial (kind 0) is seen.
    const std::string strSeen =
        DumpField(run.Dump("profile dump", run.GameUserFolder() + "/" + SAVE_NAME, false), "tutorial_seen");
    EXPECT_EQ('1', strSeen.empty() ? '?' : strSeen[0]) << strSeen;
}
} // namespace
} // namespace e2e
