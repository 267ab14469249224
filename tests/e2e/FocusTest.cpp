// The focus lost at moments of the play-through, on both renderers. In the first level of a new timed game, for ten
// seconds at eight of its moments (the stages' intro texts, the first tutorial page, the play, a find's close-up
// flying in, a stage's leave text, an in-game text and the level's leave text in a speech bubble); in the story's
// later levels, over both intro texts of the study, the orchard's end text and a drag in the lamp-room lock. Each
// time the pause page comes back over the game (never over a text), the pages opened from it too, and Resume gives
// back the screen the focus went on as it was; a drag the focus ends leaves its block in a cell. Read from the
// snaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// The moments of a level where the focus goes, found in the play-through, in the script's order.
struct SMoment
{
    std::string strName;
    int iFrame = -1;
    bool bHowTo = false;    // "How to play" is opened from the pause, then closed
    bool bMinimize = false; // the window goes down with the focus
    // The focus goes on a text drawn over a darkened copy of the play (a tutorial page, an in-game text), rather than
    // on the play or on a level-intro text over its own picture.
    bool bOverThePlay = false;
    bool bOptions = false;     // "Options" is opened from the pause, then closed
    bool bPauseButton = false; // the menubar's pause button is clicked first
    // An event of the player's while the focus is away (the release of a button held when it went), or "".
    std::string strAwayEvent = "";
};

// A snap taken one frame before the play-through's line at a frame.
struct SExtraSnap
{
    int iFrame = -1;
    std::string strName;
};

// Frames: for the pause page to fade in once the focus is back; for the Resume's cross-fade; for a close-up to fly
// in and its text to come.
constexpr int SETTLE = 40, RESUMED = 24, CLOSE_UP_RESUMED = 60;

// The play-through up to iEnd with a block of frames at each moment: a snap of the screen (after a click on the
// menubar's pause button and a snap, when asked), the focus (and the window) away for ten seconds of the virtual
// clock and back, a snap of the pause page, "How to play" and "Options" opened, snapped and closed when asked,
// Resume, a snap of what it gave back. The lines after a block follow it. The script's last frame goes to *piEnd.
std::string ScriptWithMoments(const std::vector<SLine>& vLines, const std::vector<SMoment>& vMoments, int iEnd,
                              const std::vector<SExtraSnap>& vSnaps, int* piEnd)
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
    // A page opened from the pause, snapped, closed and the pause page snapped again.
    auto OpenAndClose =
        [&](int t, const std::string& strName, SPoint item, const std::string& strPage, const std::string& strAgain)
    {
        t = Click(t, item) + SETTLE;
        Line(t++, "snap " + strName + "-" + strPage + ".png");
        t = Click(t, NAV_RIGHT) + SETTLE;
        Line(t++, "snap " + strName + "-" + strAgain + ".png");
        return t;
    };
    int iLastFrame = -1;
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
            if (m.bPauseButton)
            {
                t = Click(t, MENUBAR_PAUSE) + SETTLE;
                Line(t++, "snap " + m.strName + "-pause-button.png");
            }
            if (m.bMinimize)
                Line(t, "minimize");
            Line(t++, "focus 0");
            if (!m.strAwayEvent.empty())
                Line(t + iAway / 2, m.strAwayEvent);
            t += iAway;
            Line(t, "restore");
            Line(t++, "focus 1");
            t += SETTLE;
            Line(t++, "snap " + m.strName + "-paused.png");
            if (m.bHowTo)
                t = OpenAndClose(t, m.strName, PAUSE_HOW_TO_PLAY, "howto", "paused-again");
            if (m.bOptions)
                t = OpenAndClose(t, m.strName, PAUSE_OPTIONS, "options", "paused-after-options");
            t = Click(t, PAUSE_RESUME) + (m.strName == "find" ? CLOSE_UP_RESUMED : RESUMED);
            Line(t++, "snap " + m.strName + "-after.png");
            iShift = t - m.iFrame;
        }
        if (line.strEvent[0] == '#' || IsKind(line, "snap"))
            continue;
        for (const SExtraSnap& snap : vSnaps)
            if (snap.iFrame == line.iFrame && line.iFrame != iLastFrame)
                Line(line.iFrame + iShift - 1, "snap " + snap.strName + ".png");
        iLastFrame = line.iFrame;
        Line(line.iFrame + iShift, line.strEvent);
    }
    *piEnd = iEnd + iShift;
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

// At each moment the pause page stands over the game: over the screen the focus went on darkened by the pause
// (fPause), or, for a text drawn over a darkened copy of the play, over that play without the text's dark layer
// (fDark) and without the text; the pages opened from it and closed give it back; Resume gives back the screen.
void ExpectPausesOverTheGame(std::map<std::string, SSnap>& snaps, const std::vector<SMoment>& vMoments, double fPause,
                             double fDark)
{
    ASSERT_LT(fPause, 0.6);
    ASSERT_GT(fDark, fPause);
    for (const SMoment& m : vMoments)
    {
        SCOPED_TRACE(m.strName);
        const SSnap& before = snaps[m.strName + "-before"];
        const SSnap& after = snaps[m.strName + "-after"];
        double fFactor = 0.0, fResidual = 0.0;
        Darkening(before, snaps[m.strName + "-paused"], &fFactor, &fResidual);
        EXPECT_NEAR(m.bOverThePlay ? fPause / fDark : fPause, fFactor, 0.03) << "no pause page over the game";
        EXPECT_LT(fResidual, SAME) << "the pause page is not over the game the focus went on";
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
        if (m.bOptions)
        {
            EXPECT_LT(MeanDifference(snaps[m.strName + "-paused"], snaps[m.strName + "-paused-after-options"]), SAME)
                << "closed, the options did not give back the pause page";
        }
    }
}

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
        {"tutorial", FirstAfter(vLines, iLevelStart, "mousemove"), false, false, true},
        {"play", FrameOf(vLines, strSnap + "_stage_0.png")},
        // Two frames after the last map piece's release: its close-up is flying in.
        {"find", iFind < 0 ? -1 : iFind + 2},
        {"leave", LastBefore(vLines, iStage1Intro, "keydown"), false, true, true},
        {"intro2", iStage1Intro, true},
        {"text", FirstAfter(vLines, FrameOf(vLines, strSnap + "_stage_1_end.png"), "keydown"), false, false, true},
        {"bubble", LastBefore(vLines, iNextLevel, "keydown"), false, false, true},
    };
    for (const SMoment& m : vMoments)
        ASSERT_GT(m.iFrame, 0) << m.strName << " is not in the play-through";
    ASSERT_TRUE(std::is_sorted(vMoments.begin(), vMoments.end(),
                               [](const SMoment& a, const SMoment& b) { return a.iFrame < b.iFrame; }));
    // A snap before the key that closes a find's text ("find-read") and one of the second level's start ("next").
    int iEnd = 0;
    std::string strScript = ScriptWithMoments(vLines, vMoments, FirstAfter(vLines, iNextLevel, "snap") + 1,
                                              {{FirstAfter(vLines, iFind, "keydown"), "find-read"}}, &iEnd);
    strScript += std::to_string(iEnd) + " snap next.png\n" + std::to_string(iEnd + 1) + " close\n";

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
        // The pause page over the play, which pauses as it always did, is the darkening to find; the how-to pages
        // over a level-intro text's picture show the dialogs' dark layer.
        double fPause = 0.0, fDark = 0.0, fResidual = 0.0;
        Darkening(snaps["play-before"], snaps["play-paused"], &fPause, &fResidual);
        Darkening(snaps["intro-before"], snaps["intro-howto"], &fDark, &fResidual);
        ExpectPausesOverTheGame(snaps, vMoments, fPause, fDark);
        // Both stages' intro texts stand over one picture: the how-to pages drawn alone over it are one picture, also
        // in the screen's middle, where the texts stand.
        EXPECT_LT(MeanDifference(snaps["intro-howto"], snaps["intro2-howto"], 330, 440), SAME)
            << "the paused text shows under the how-to pages";
        EXPECT_GT(MeanDifference(snaps["intro-before"], snaps["intro2-before"]), 1.0);
        // Read, the level's leave text lets the next level come.
        EXPECT_GT(MeanDifference(snaps["bubble-after"], snaps["next"]), 4.0);
    }
}

// The story's later screens played by the play-through with the focus lost at four of its moments: both intro texts
// of the study (the pause's "How to play" and "Options" opened over each), the orchard's end text (after a click on
// the menubar's pause button, the window minimized), and a drag of the lamp-room lock's vertical block, most of a
// cell down. Every pause page stands over the game, not over the text; a drag the focus ends leaves its block in a
// cell as its release would, which two drags of the same length afterwards show. Read from the snaps.
TEST(Focus, ThePausesPagesOverATextShowTheGameAndADragTheFocusEndsSettlesInACell)
{
    const std::vector<SLine> vLines = ReadLines(PlayThroughScript());
    if (vLines.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    const int iOrchard = FrameOf(vLines, "# level shoot"), iSliding = FrameOf(vLines, "# level sliding");
    ASSERT_GT(iOrchard, 0);
    ASSERT_GT(iSliding, 0);
    // The lock's first drag down (a vertical block's): its press, and the last of its moves short of most of a
    // cell (less than half the drag, which is two cells long). The focus goes in the frame after that move.
    int iPress = iSliding, iRelease = -1;
    SPoint press = {0, 0}, release = {0, 0}, held = {0, 0};
    auto PointOf = [&](int iFrame, const char* pszKind, SPoint* pAt)
    {
        for (const SLine& line : vLines)
            if (line.iFrame == iFrame && IsKind(line, pszKind))
                std::sscanf(line.strEvent.c_str() + std::strlen(pszKind), "%d %d", &pAt->x, &pAt->y);
    };
    while (iRelease < 0 || release.y <= press.y)
    {
        iPress = FirstAfter(vLines, iPress, "lbuttondown");
        iRelease = FirstAfter(vLines, iPress, "lbuttonup");
        ASSERT_GT(iPress, 0) << "the lock has no drag down";
        PointOf(iPress, "lbuttondown", &press);
        PointOf(iRelease, "lbuttonup", &release);
    }
    int iDrag = -1;
    for (const SLine& line : vLines)
    {
        SPoint at = {0, 0};
        if (line.iFrame > iPress && line.iFrame < iRelease &&
            std::sscanf(line.strEvent.c_str(), "mousemove %d %d", &at.x, &at.y) == 2 &&
            2 * (at.y - press.y) < release.y - press.y)
        {
            held = at;
            iDrag = line.iFrame + 1;
        }
    }
    ASSERT_GT(held.y - press.y, (release.y - press.y) / 4) << "the drag is most of a cell in";
    const std::string strHeld = std::to_string(held.x) + " " + std::to_string(held.y);
    std::vector<SMoment> vMoments = {
        {"intro", FrameOf(vLines, "snap level_0_study_stage_0_intro.png"), true, false, false, true},
        {"intro2", FrameOf(vLines, "snap level_0_study_stage_1_intro.png"), false, false, false, true},
        {"orchard", LastBefore(vLines, FrameOf(vLines, "# level cellar"), "keydown"), false, true, true, false, true},
        {"lock", iDrag, false, false, false, false, false, "lbuttonup " + strHeld},
    };
    for (const SMoment& m : vMoments)
        ASSERT_GT(m.iFrame, 0) << m.strName << " is not in the play-through";
    ASSERT_GT(vMoments[2].iFrame, iOrchard);
    ASSERT_TRUE(std::is_sorted(vMoments.begin(), vMoments.end(),
                               [](const SMoment& a, const SMoment& b) { return a.iFrame < b.iFrame; }));
    // The lock's board before the press (the mousemove before it), then the play-through's lines end with the
    // moment. Afterwards the block is dragged back up and down again by the same length, each released: a board
    // as before the press, then one as a release leaves it.
    int t = 0;
    std::string strScript = ScriptWithMoments(vLines, vMoments, iDrag, {{iPress - 1, "lock-board"}}, &t);
    std::ostringstream tail;
    auto Drag = [&](SPoint from, int dy)
    {
        tail << t << " mousemove " << from.x << " " << from.y << "\n"
             << t + 1 << " lbuttondown " << from.x << " " << from.y << "\n";
        for (int i = 1; i <= 6; ++i)
            tail << t + 1 + i << " mousemove " << from.x << " " << from.y + dy * i / 6 << "\n";
        tail << t + 9 << " lbuttonup " << from.x << " " << from.y + dy << "\n";
        t += 9 + SETTLE;
    };
    const int dy = held.y - press.y;
    t += SETTLE;
    Drag(held, -dy);
    tail << t++ << " snap lock-back.png\n";
    Drag(press, dy);
    tail << t << " mousemove " << PAUSE_RESUME.x << " " << PAUSE_RESUME.y << "\n";
    t += SETTLE;
    tail << t << " snap lock-released.png\n" << t + 1 << " close\n";
    strScript += tail.str();

    CGameRun d3d8("Focus.Screens.d3d8"), gl("Focus.Screens.gl");
    ASSERT_TRUE(PlayOnBothRenderers(&d3d8, &gl, "screens", CScript::FromText(strScript)));
    for (const std::string& strName : SnapNames(strScript))
        EXPECT_TRUE(SnapsAgree(d3d8.SnapPath(strName), gl.SnapPath(strName))) << strName;

    for (CGameRun* pRun : {&d3d8, &gl})
    {
        SCOPED_TRACE(pRun == &d3d8 ? "d3d8" : "gl");
        std::map<std::string, SSnap> snaps;
        for (const std::string& strName : SnapNames(strScript))
            ASSERT_TRUE(ReadSnap(pRun->SnapPath(strName), &snaps[strName])) << strName;
        // The pause page over a level-intro text stands over its picture, as the play's does over the play.
        double fPause = 0.0, fDark = 0.0, fResidual = 0.0;
        Darkening(snaps["intro-before"], snaps["intro-paused"], &fPause, &fResidual);
        Darkening(snaps["intro-before"], snaps["intro-howto"], &fDark, &fResidual);
        ExpectPausesOverTheGame(snaps, vMoments, fPause, fDark);
        // Both intro texts stand over one picture: the pause page and its options show it alone, also in the
        // screen's middle, where the texts stand.
        EXPECT_GT(MeanDifference(snaps["intro-before"], snaps["intro2-before"], 330, 440), 1.0);
        for (const char* pszPage : {"paused", "options"})
        {
            EXPECT_LT(MeanDifference(snaps["intro-" + std::string(pszPage)], snaps["intro2-" + std::string(pszPage)],
                                     330, 440),
                      SAME)
                << "the paused text shows under the " << pszPage << " page";
        }
        // While the orchard's end text shows, the menubar's pause button does nothing: the text waits for its own
        // buttons.
        EXPECT_LT(MeanDifference(snaps["orchard-before"], snaps["orchard-pause-button"]), SAME);
        // The drag the focus ended left the block where a release leaves it, in a cell.
        EXPECT_LT(MeanDifference(snaps["lock-board"], snaps["lock-back"]), SAME) << "the drags back did not undo it";
        // The block's column: the cell's width (about 100 pixels) about the press.
        const double fOff = MeanDifference(snaps["lock-after"], snaps["lock-released"], press.x - 45, 0, press.x + 45,
                                           snaps["lock-after"].iHeight);
        std::printf("[ lock ] %s: the block after the Resume differs from the released one by %.2f\n",
                    pRun->Folder().c_str(), fOff);
        EXPECT_LT(fOff, SAME) << "the block the focus let go stands between two cells";
    }
}
} // namespace
} // namespace e2e
