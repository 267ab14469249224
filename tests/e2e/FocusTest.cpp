// The first level of a new timed game, played by the play-through script on both renderers, with the focus lost for
// ten seconds at eight of its moments (the stages' intro texts, the first tutorial page, the play, a find's close-up
// flying in, a stage's leave text, an in-game text and the level's leave text in a speech bubble): each time the
// pause page comes back over the screen the focus went on, and Resume gives back that screen as it was. Read from
// the snaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "support/MustRun.h"

namespace e2e
{
namespace
{
using namespace place;

// One line of an event script.
struct SLine
{
    int iFrame = 0;
    std::string strEvent; // "# ..." for a comment
};

std::vector<SLine> ReadLines(const std::string& strScript)
{
    std::vector<SLine> vLines;
    std::istringstream in(strScript);
    std::string strLine;
    int iFrame = 0;
    while (std::getline(in, strLine))
    {
        if (strLine.empty())
            continue;
        if (strLine[0] == '#')
        {
            vLines.push_back({iFrame, strLine});
            continue;
        }
        const size_t nSpace = strLine.find(' ');
        iFrame = std::atoi(strLine.c_str());
        vLines.push_back({iFrame, strLine.substr(nSpace + 1)});
    }
    return vLines;
}

bool IsKind(const SLine& line, const std::string& strKind)
{
    return line.strEvent.compare(0, strKind.size() + 1, strKind + " ") == 0;
}

// Frames of the play-through's lines: the frame of a line, of the first line of a kind after a frame, of the last
// one before it (-1 when none).
int FrameOf(const std::vector<SLine>& v, const std::string& strEvent)
{
    for (const SLine& line : v)
        if (line.strEvent == strEvent)
            return line.iFrame;
    return -1;
}

int FirstAfter(const std::vector<SLine>& v, int iFrame, const std::string& strKind)
{
    for (const SLine& line : v)
        if (line.iFrame > iFrame && IsKind(line, strKind))
            return line.iFrame;
    return -1;
}

int LastBefore(const std::vector<SLine>& v, int iFrame, const std::string& strKind)
{
    int iLast = -1;
    for (const SLine& line : v)
        if (line.iFrame < iFrame && IsKind(line, strKind))
            iLast = line.iFrame;
    return iLast;
}

// The moments of the first level where the focus goes, found in the play-through, in the script's order.
struct SMoment
{
    std::string strName;
    int iFrame = -1;
    bool bHowTo = false;    // "How to play" is opened from the pause, then closed
    bool bMinimize = false; // the window goes down with the focus
};

// Frames: for the pause page to fade in once the focus is back; for the Resume's cross-fade; for a close-up to fly
// in and its text to come.
constexpr int SETTLE = 40, RESUMED = 24, CLOSE_UP_RESUMED = 60;

// The play-through up to the second level with a block of frames at each moment: a snap of the screen, the focus
// (and the window) away for ten seconds of the virtual clock and back, a snap of the pause page, "How to play" and
// its close when asked, Resume, a snap of what it gave back. The lines after a block follow it. Also a snap before
// the key that closes a find's text ("find-read") and one of the second level's start ("next").
std::string ScriptWithMoments(const std::vector<SLine>& vLines, const std::vector<SMoment>& vMoments, int iEnd,
                              int iFindRead)
{
    int iStep = 33;
    for (const SLine& line : vLines)
        if (IsKind(line, "step"))
            iStep = std::atoi(line.strEvent.c_str() + 5);
    const int iAway = (10000 + iStep - 1) / iStep;
    std::ostringstream out;
    int iShift = 0;
    size_t nMoment = 0;
    auto Line = [&](int iFrame, const std::string& strEvent) { out << iFrame << " " << strEvent << "\n"; };
    auto Click = [&](int iFrame, SPoint at)
    {
        const std::string strAt = " " + std::to_string(at.x) + " " + std::to_string(at.y);
        Line(iFrame, "mousemove" + strAt);
        Line(iFrame + 1, "lbuttondown" + strAt);
        Line(iFrame + 3, "lbuttonup" + strAt);
        return iFrame + 4;
    };
    for (const SLine& line : vLines)
    {
        if (line.iFrame > iEnd)
            break;
        while (nMoment < vMoments.size() && vMoments[nMoment].iFrame <= line.iFrame && line.strEvent[0] != '#')
        {
            const SMoment& m = vMoments[nMoment++];
            const int iStart = m.iFrame + iShift;
            int t = iStart;
            Line(t++, "snap " + m.strName + "-before.png");
            if (m.bMinimize)
                Line(t, "minimize");
            Line(t++, "focus 0");
            t += iAway;
            Line(t, "restore");
            Line(t++, "focus 1");
            t += SETTLE;
            Line(t++, "snap " + m.strName + "-paused.png");
            if (m.bHowTo)
            {
                t = Click(t, PAUSE_HOW_TO_PLAY) + SETTLE;
                Line(t++, "snap " + m.strName + "-howto.png");
                t = Click(t, NAV_RIGHT) + SETTLE;
                Line(t++, "snap " + m.strName + "-paused-again.png");
            }
            t = Click(t, PAUSE_RESUME) + (m.strName == "find" ? CLOSE_UP_RESUMED : RESUMED);
            Line(t++, "snap " + m.strName + "-after.png");
            iShift = t - m.iFrame;
        }
        if (line.strEvent[0] == '#' || IsKind(line, "snap"))
            continue;
        if (line.iFrame == iFindRead && IsKind(line, "keydown"))
            Line(line.iFrame + iShift - 1, "snap find-read.png");
        Line(line.iFrame + iShift, line.strEvent);
    }
    Line(iEnd + iShift, "snap next.png");
    Line(iEnd + iShift + 1, "close");
    return out.str();
}

// How much darker the band above the pause page's buttons is than in the screen before the focus went (the least
// squares factor), and how far the band is from that screen so darkened (mean difference per channel).
void Darkening(const SSnap& before, const SSnap& paused, double* pfFactor, double* pfResidual)
{
    const size_t nEnd = size_t(3) * before.iWidth * 200;
    double dProducts = 0.0, dSquares = 0.0;
    for (size_t i = 0; i < nEnd && i < before.rgb.size(); ++i)
    {
        dProducts += double(before.rgb[i]) * paused.rgb[i];
        dSquares += double(before.rgb[i]) * before.rgb[i];
    }
    *pfFactor = dSquares > 0.0 ? dProducts / dSquares : 0.0;
    double dResidual = 0.0;
    for (size_t i = 0; i < nEnd && i < before.rgb.size(); ++i)
        dResidual += std::fabs(paused.rgb[i] - *pfFactor * before.rgb[i]);
    *pfResidual = dResidual / double(nEnd);
}

// Both renderers' snaps of one run agree within their tolerance, and a snap of one agrees with another.
constexpr double SAME = 2.0;

TEST(Focus, EveryLossOfFocusInALevelPausesItAndResumeGivesBackWhatWasThere)
{
    const std::vector<SLine> vLines = ReadLines(PlayThroughScript("playthrough_timed.txt"));
    if (vLines.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    // The first two levels' names.
    std::vector<std::string> vLevels;
    for (const SLine& line : vLines)
        if (line.strEvent.rfind("# level ", 0) == 0 && vLevels.size() < 2)
            vLevels.push_back(line.strEvent.substr(8));
    ASSERT_EQ(2u, vLevels.size());
    const std::string strSnap = "snap level_0_" + vLevels[0];
    const int iLevelStart = FrameOf(vLines, "# level " + vLevels[0]);
    const int iNextLevel = FrameOf(vLines, "# level " + vLevels[1]);
    const int iStage0End = FrameOf(vLines, strSnap + "_stage_0_end.png");
    const int iStage1Intro = FrameOf(vLines, strSnap + "_stage_1_intro.png");
    const int iFind = FirstAfter(vLines, iStage0End, "lbuttonup");
    std::vector<SMoment> vMoments = {
        {"intro", FrameOf(vLines, strSnap + "_stage_0_intro.png"), true},
        {"tutorial", FirstAfter(vLines, iLevelStart, "mousemove")},
        {"play", FrameOf(vLines, strSnap + "_stage_0.png")},
        // Two frames after the last map piece's release: its close-up is flying in.
        {"find", iFind < 0 ? -1 : iFind + 2},
        {"leave", LastBefore(vLines, iStage1Intro, "keydown"), false, true},
        {"intro2", iStage1Intro, true},
        {"text", FirstAfter(vLines, FrameOf(vLines, strSnap + "_stage_1_end.png"), "keydown")},
        {"bubble", LastBefore(vLines, iNextLevel, "keydown")},
    };
    for (const SMoment& m : vMoments)
        ASSERT_GT(m.iFrame, 0) << m.strName << " is not in the play-through";
    ASSERT_TRUE(std::is_sorted(vMoments.begin(), vMoments.end(),
                               [](const SMoment& a, const SMoment& b) { return a.iFrame < b.iFrame; }));
    const std::string strScript = ScriptWithMoments(vLines, vMoments, FirstAfter(vLines, iNextLevel, "snap") + 1,
                                                    FirstAfter(vLines, iFind, "keydown"));

    CGameRun d3d8("Focus.d3d8"), gl("Focus.gl");
    ASSERT_TRUE(PlayOnBothRenderers(&d3d8, &gl, "focus", CScript::FromText(strScript)));
    for (const std::string& strName : SnapNames(strScript))
        EXPECT_TRUE(SnapsAgree(d3d8.SnapPath(strName), gl.SnapPath(strName))) << strName;

    for (CGameRun* pRun : {&d3d8, &gl})
    {
        SCOPED_TRACE(pRun == &d3d8 ? "d3d8" : "gl");
        std::map<std::string, SSnap> snaps;
        for (const std::string& strName : SnapNames(strScript))
            ASSERT_TRUE(ReadSnap(pRun->SnapPath(strName), &snaps[strName])) << strName;
        // The pause page over the play, which pauses as it always did, is the darkening to find.
        double fPause = 0.0, fResidual = 0.0;
        Darkening(snaps["play-before"], snaps["play-paused"], &fPause, &fResidual);
        ASSERT_LT(fPause, 0.6);
        for (const SMoment& m : vMoments)
        {
            SCOPED_TRACE(m.strName);
            const SSnap& before = snaps[m.strName + "-before"];
            const SSnap& after = snaps[m.strName + "-after"];
            double fFactor = 0.0;
            Darkening(before, snaps[m.strName + "-paused"], &fFactor, &fResidual);
            EXPECT_NEAR(fPause, fFactor, 0.03) << "no pause page";
            EXPECT_LT(fResidual, SAME) << "the pause page is not over the screen the focus went on";
            if (m.strName == "find")
            {
                // The close-up flew in, and its text shows as the player then reads it.
                EXPECT_GT(MeanDifference(before, after, 120, 460), 10.0);
                EXPECT_LT(MeanDifference(snaps["find-read"], after), SAME);
            }
            else
            {
                EXPECT_LT(MeanDifference(before, after), SAME) << "Resume did not give back the screen";
            }
            if (m.bHowTo)
            {
                EXPECT_LT(MeanDifference(snaps[m.strName + "-paused"], snaps[m.strName + "-paused-again"]), SAME)
                    << "closed, the how-to pages did not give back the pause page";
            }
        }
        // Both stages' intro texts stand over one picture: the how-to pages drawn alone over it are one picture, also
        // in the screen's middle, where the texts stand.
        EXPECT_LT(MeanDifference(snaps["intro-howto"], snaps["intro2-howto"], 330, 440), SAME)
            << "the paused text shows under the how-to pages";
        EXPECT_GT(MeanDifference(snaps["intro-before"], snaps["intro2-before"]), 1.0);
        // Read, the level's leave text lets the next level come.
        EXPECT_GT(MeanDifference(snaps["bubble-after"], snaps["next"]), 4.0);
    }
}
} // namespace
} // namespace e2e
