// The whole game played as a player plays it, by the play-through script the content step writes from the level
// sources: from the logos through every level to the outro, in normal and in timed mode, on both renderers at
// once. At every milestone the two renderers' snaps agree and show what the sources say (the tabs of the level's
// own tooltips on the menubar, the objects found in an earlier stage gone), and the finished game is saved as
// completed.
#include <gtest/gtest.h>

#include <cstdlib>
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
// A box of a picture's pixels.
struct SBox
{
    int x = 0, y = 0, w = 0, h = 0;
    bool Inside(const SSnap& s) const
    {
        return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= s.iWidth && y + h <= s.iHeight;
    }
};

// Mean difference per channel between box a of one picture and box b (of a's size) of another, over the pixels
// where the mask (a picture's alpha, or none) is opaque; a negative value when a box leaves its picture or no
// pixel counts.
double BoxDifference(const SSnap& pa, SBox a, const SSnap& pb, SBox b, const std::vector<uint8_t>* pMask = nullptr)
{
    b.w = a.w, b.h = a.h;
    if (!a.Inside(pa) || !b.Inside(pb))
        return -1.0;
    uint64_t qwSum = 0, qwCount = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
        {
            const size_t nB = size_t(b.y + y) * pb.iWidth + b.x + x;
            if (pMask && (*pMask)[nB] != 255)
                continue;
            const size_t nA = size_t(a.y + y) * pa.iWidth + a.x + x;
            for (int c = 0; c < 3; ++c)
                qwSum += uint64_t(std::abs(int(pa.rgb[nA * 3 + c]) - int(pb.rgb[nB * 3 + c])));
            qwCount += 3;
        }
    return qwCount ? double(qwSum) / double(qwCount) : -1.0;
}

// The content step's word on the play-through's snaps (playthrough.checks).
struct STab
{
    std::string strPicture;
    SBox box;
    int u = 0, v = 0;
};
struct SGone
{
    std::string strSnap, strReference, strObject;
    SBox box;
};
struct SChecks
{
    std::map<std::string, STab> tabs;
    std::vector<std::pair<std::string, std::vector<std::string>>> snapTabs;
    std::vector<SGone> gone;
};

SChecks ReadChecks(const std::string& strText)
{
    SChecks checks;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);)
    {
        std::istringstream line(strLine);
        std::string strWord, strName;
        line >> strWord >> strName;
        if (strWord == "tab")
        {
            STab& t = checks.tabs[strName];
            line >> t.strPicture >> t.box.x >> t.box.y >> t.box.w >> t.box.h >> t.u >> t.v;
        }
        else if (strWord == "tabs")
        {
            checks.snapTabs.push_back({strName, {}});
            for (std::string strTooltip; line >> strTooltip;)
                checks.snapTabs.back().second.push_back(strTooltip);
        }
        else if (strWord == "gone")
        {
            SGone g;
            g.strSnap = strName;
            line >> g.strReference >> g.box.x >> g.box.y >> g.box.w >> g.box.h >> g.strObject;
            checks.gone.push_back(g);
        }
    }
    return checks;
}

// A tab stands where its picture's opaque texels show on the snap within a few levels (the renderers filter the
// picture); over the menubar alone they differ by tens of levels. An object's place differs from the snap where it
// stood by well over the few levels that the sparkles and the stars' glow can change.
constexpr double TAB_SHOWN_BELOW = 8.0;
constexpr double GONE_ABOVE = 8.0;

// Every tab place of the menubar shows a tab exactly when the snap's tooltips hold one standing there; every place
// of an object found earlier looks other than it did.
void ExpectSnapsShowWhatTheSourcesSay(const CGameRun& run, const SChecks& checks)
{
    std::map<std::string, SSnap> pictures;
    for (const auto& [strTooltip, tab] : checks.tabs)
    {
        if (pictures.count(tab.strPicture))
            continue;
        ASSERT_TRUE(
            ReadSnap(std::string(BRANNOC_BINARY_DIR) + "/content/pack/" + tab.strPicture, &pictures[tab.strPicture]))
            << tab.strPicture;
    }
    for (const auto& [strSnap, shown] : checks.snapTabs)
    {
        SSnap snap;
        ASSERT_TRUE(ReadSnap(run.SnapPath(strSnap), &snap)) << run.SnapPath(strSnap);
        for (const auto& [strTooltip, tab] : checks.tabs)
        {
            bool bExpected = false;
            for (const std::string& strShown : shown)
            {
                auto it = checks.tabs.find(strShown);
                bExpected |= it != checks.tabs.end() && it->second.box.x == tab.box.x &&
                             it->second.box.y == tab.box.y && it->second.box.w == tab.box.w &&
                             it->second.box.h == tab.box.h;
            }
            const SSnap& picture = pictures[tab.strPicture];
            const double fDifference = BoxDifference(snap, tab.box, picture, {tab.u, tab.v, 0, 0}, &picture.alpha);
            ASSERT_GE(fDifference, 0.0) << strTooltip << "'s tab leaves the snap or its picture";
            EXPECT_EQ(fDifference < TAB_SHOWN_BELOW, bExpected)
                << run.SnapPath(strSnap) << ": the tab of " << strTooltip << " (" << fDifference << " from it)";
        }
    }
    for (const SGone& g : checks.gone)
    {
        SSnap snap, reference;
        ASSERT_TRUE(ReadSnap(run.SnapPath(g.strSnap), &snap)) << g.strSnap;
        ASSERT_TRUE(ReadSnap(run.SnapPath(g.strReference), &reference)) << g.strReference;
        const double fDifference = BoxDifference(snap, g.box, reference, g.box);
        EXPECT_GT(fDifference, GONE_ABOVE)
            << run.SnapPath(g.strSnap) << ": " << g.strObject << " found in an earlier stage is drawn again ("
            << fDifference << " from " << g.strReference << ")";
    }
}

// The shift of a's picture against b's along their rows y0 to y1 - 1 (from -100 to 100 pixels) at which their
// edges (the brightness steps from pixel to pixel) best line up: 0 when what both show stands at the same place,
// however differently bright the two are.
int BestRowShift(const SSnap& a, const SSnap& b, int y0, int y1)
{
    auto Edges = [](const SSnap& s, int y)
    {
        std::vector<int> v(size_t(s.iWidth), 0);
        auto Lum = [&](int x)
        {
            const size_t n = (size_t(y) * size_t(s.iWidth) + size_t(x)) * 3;
            return int(s.rgb[n]) + int(s.rgb[n + 1]) + int(s.rgb[n + 2]);
        };
        for (int x = 1; x < s.iWidth; ++x)
            v[size_t(x)] = std::abs(Lum(x) - Lum(x - 1));
        return v;
    };
    std::vector<std::vector<int>> ea, eb;
    for (int y = y0; y < y1; ++y)
    {
        ea.push_back(Edges(a, y));
        eb.push_back(Edges(b, y));
    }
    int iBest = 0;
    double fBest = -1.0;
    for (int iShift = -100; iShift <= 100; ++iShift)
    {
        double fScore = 0.0;
        for (size_t r = 0; r < ea.size(); ++r)
            for (int x = 160; x + 160 < b.iWidth; ++x)
                fScore += double(ea[r][size_t(x + iShift)]) * double(eb[r][size_t(x)]);
        if (fScore > fBest)
        {
            fBest = fScore;
            iBest = iShift;
        }
    }
    return iBest;
}

// A mini-game's intro (its objective over the level's backdrop) shows the room, its board's frame with it, where
// the play that follows shows it: right of the menubar. The rows compared lie above the objective's text.
void ExpectMiniGameIntrosShowTheBoardWhereItIsPlayed(const CGameRun& run, const std::vector<std::string>& vSnaps)
{
    const std::string strIntro = "_stage_intro";
    int nCompared = 0;
    for (const std::string& strSnap : vSnaps)
    {
        if (strSnap.size() <= strIntro.size() ||
            strSnap.compare(strSnap.size() - strIntro.size(), strIntro.size(), strIntro) != 0)
            continue;
        const std::string strPlay = strSnap.substr(0, strSnap.size() - strIntro.size()) + "_stage";
        SSnap intro, play;
        ASSERT_TRUE(ReadSnap(run.SnapPath(strSnap), &intro)) << strSnap;
        ASSERT_TRUE(ReadSnap(run.SnapPath(strPlay), &play)) << strPlay;
        ASSERT_EQ(intro.iWidth, play.iWidth);
        EXPECT_EQ(BestRowShift(intro, play, 60, 300), 0) << run.SnapPath(strSnap) << " against " << strPlay;
        ++nCompared;
    }
    EXPECT_GE(nCompared, 3) << "the play-through has the intros of JIGSAW, SLIDING and MATCH3";
}

// Plays the script on both renderers side by side (each program on an X server of its own), then compares their
// snaps milestone by milestone and reads the mode's save.
void PlayAndCheckOnBothRenderers(const std::string& strName, const std::string& strScript, const std::string& strSave)
{
    const std::vector<std::string> vSnaps = SnapNames(strScript);
    ASSERT_FALSE(vSnaps.empty()) << "the play-through takes no snap";
    const CScript script = CScript::FromText(strScript);
    CGameRun d3d8(strName + ".d3d8"), gl(strName + ".gl");
    ASSERT_TRUE(PlayOnBothRenderers(&d3d8, &gl, "play", script));

    for (const std::string& strSnap : vSnaps)
        EXPECT_TRUE(SnapsAgree(d3d8.SnapPath(strSnap), gl.SnapPath(strSnap))) << "milestone " << strSnap;
    const SChecks checks = ReadChecks(PlayThroughScript("playthrough.checks"));
    EXPECT_FALSE(checks.snapTabs.empty()) << "the content step says nothing about the snaps";
    for (const CGameRun* pRun : {&d3d8, &gl})
    {
        ExpectSnapsShowWhatTheSourcesSay(*pRun, checks);
        ExpectMiniGameIntrosShowTheBoardWhereItIsPlayed(*pRun, vSnaps);
    }

    // The outro reached: the record is used and completed, not yet sent; the elements' states read whole with
    // the pack's game.
    for (CGameRun* pRun : {&d3d8, &gl})
    {
        const std::string strDump = pRun->Dump("profile dump", pRun->GameUserFolder() + "/" + strSave, true);
        EXPECT_EQ(DumpField(strDump, "used_completed_sent").substr(0, 5), "1 1 0") << pRun->Folder() << "\n" << strDump;
        EXPECT_NE(DumpField(strDump, "level_state_1"), "(none)") << strDump;
        EXPECT_EQ(DumpField(strDump, "bytes_left"), "0") << strDump;
    }
}

TEST(PlayThrough, NormalGameFromTheLogosToTheOutroOnBothRenderers)
{
    const std::string strScript = PlayThroughScript();
    if (strScript.empty())
        CANNOT_RUN_TEST("this build has no play-through script");
    PlayAndCheckOnBothRenderers("PlayThrough.Normal", strScript, "Brannoc.v2.profile_normal_full_0.sav");
}

TEST(PlayThrough, TimedGameFromTheLogosToTheOutroOnBothRenderers)
{
    const std::string strScript = PlayThroughScript("playthrough_timed.txt");
    if (strScript.empty())
        CANNOT_RUN_TEST("this build has no timed play-through script");
    PlayAndCheckOnBothRenderers("PlayThrough.Timed", strScript, "Brannoc.v2.profile_timed_full_0.sav");
}
} // namespace
} // namespace e2e
