// The play-through script generator on small level sources: where its clicks and drags land on the screen and
// what it refuses to play.
#include "content/tools/PlayScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
SLevelSource ReadLevel(const std::string& strName, const std::string& strText)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "playscripts";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (strName + ".txt")).string();
    std::ofstream(path) << strText;
    SLevelSource level;
    std::string strError;
    EXPECT_TRUE(ReadLevelSource(path, &level, &strError)) << strError;
    return level;
}

// The button events of a script, without their frame numbers.
std::vector<std::string> Pointer(const std::string& strScript)
{
    std::vector<std::string> out;
    std::istringstream in(strScript);
    for (std::string line; std::getline(in, line);)
    {
        const size_t sp = line.find(' ');
        if (line.empty() || line[0] == '#' || sp == std::string::npos)
            continue;
        const std::string strEvent = line.substr(sp + 1);
        if (strEvent.rfind("lbutton", 0) == 0)
            out.push_back(strEvent);
    }
    return out;
}

struct SPlayed
{
    bool bOk = false;
    std::string strScript, strError;
    std::vector<SPlayedLevel> levels;
    SPlayChecks checks;
};

SPlayed Play(const std::vector<SLevelSource>& levels, const std::vector<SLevelSource>& tooltips = {})
{
    SGameSource game;
    game.levels = levels;
    game.tooltips = tooltips;
    CEventScript script(33);
    SPlayed p;
    p.bOk = MakePlayThrough(game, {{"TEXT", "One page#Two"}}, SPlayGeometry(), false, &script, &p.levels, &p.checks,
                            &p.strError);
    p.strScript = script.Text();
    return p;
}

constexpr char kHidden[] = "level room hidden\n"
                           "background 1024 1024\n"
                           "object wall kind=BG layer=back rect=0,0,1024,1024\n"
                           "object low  kind=HO rect=100,900,40,40\n"
                           "object high kind=HO rect=500,10,40,40\n"
                           "stage one {\n"
                           "    objective TEXT\n"
                           "    mode HO\n"
                           "}\n";
} // namespace

// At the fitting zoom a 1,024-pixel square scene is 964 pixels wide right of the 60-pixel menubar and stands on
// the 45-pixel toolbar, its top 241 pixels above the screen.
TEST(PlayScripts, TheFitViewPutsTheSceneRightOfTheMenubarAndOnTheToolbar)
{
    const SSceneView v = FitView(SPlayGeometry(), 1024.0f, 1024.0f, 60.0f, 45.0f);
    EXPECT_NEAR(v.fZoom, 964.0f / 1024.0f, 1e-4);
    EXPECT_FLOAT_EQ(v.ScreenX(0), 60.0f);
    EXPECT_NEAR(v.ScreenY(1024), 723.0f, 0.01);
    const SSceneView wide = FitView(SPlayGeometry(), 1024.0f, 768.0f, 60.0f, 0.0f);
    EXPECT_FLOAT_EQ(wide.fY, 0.0f); // a scene no taller than the screen keeps its top at the top
}

// Each object is clicked twice at its centre on the screen (a star may take the first click); the one above the
// screen's top is brought down by a drag first, and the clicks after the drag land where it moved the scene.
TEST(PlayScripts, ObjectsAreClickedWhereTheCameraShowsThemAndDraggedIntoView)
{
    const SPlayed p = Play({ReadLevel("room", kHidden)});
    ASSERT_TRUE(p.bOk) << p.strError;
    const std::vector<std::string> events = Pointer(p.strScript);
    const float z = 964.0f / 1024.0f, y0 = 723.0f - 1024.0f * z;
    auto at = [](const char* pszKind, float x, float y)
    {
        return std::string(pszKind) + " " + std::to_string(int(std::lround(x))) + " " +
               std::to_string(int(std::lround(y)));
    };
    // The two menu clicks and the first tutorial's close button, then the low object's two clicks.
    ASSERT_EQ(events.size(), 16u);
    EXPECT_EQ(events[4], "lbuttondown 943 688");
    EXPECT_EQ(events[6], at("lbuttondown", 60 + 120 * z, y0 + 920 * z));
    EXPECT_EQ(events[8], at("lbuttondown", 60 + 120 * z, y0 + 920 * z));
    // The high object lies above the screen: a press, a release lower down, then its clicks.
    const float fHigh = y0 + 30 * z;
    ASSERT_LT(fHigh, 0.0f);
    const float d = std::min(2.0f - fHigh + 40.0f, -y0); // no further than the scene's top edge
    EXPECT_EQ(events[10], at("lbuttondown", 512, 300));
    EXPECT_EQ(events[11], at("lbuttonup", 512, 300 + d));
    EXPECT_EQ(events[12], at("lbuttondown", 60 + 520 * z, fHigh + d));
    ASSERT_EQ(p.levels.size(), 1u);
    EXPECT_EQ(p.levels[0].strName, "room");
    EXPECT_LT(p.levels[0].iFirstFrame, p.levels[0].iLastFrame);
    EXPECT_NE(p.strScript.find("# level room\n"), std::string::npos);
    EXPECT_NE(p.strScript.find("# stage one\n"), std::string::npos);
    EXPECT_NE(p.strScript.find(" close\n"), std::string::npos);
}

// A stage's objective is snapped as its intro on its first page, the frame before the key that turns it. A text read
// right after another comes up as soon as that one goes, so no spare key falls between them. After the quiz, whose
// answers stand in a random order, the next level's objective is not snapped: the keys of the tries left over may
// have dismissed it.
TEST(PlayScripts, IntrosAreSnappedOnTheirFirstPageAndNoSpareKeyFallsOnTheTextThatFollows)
{
    const SLevelSource room = ReadLevel("room", "level room hidden\n"
                                                "object wall kind=BG layer=back rect=0,0,1024,768\n"
                                                "object cup  kind=HO rect=100,100,40,40\n"
                                                "stage one {\n"
                                                "    objective TEXT\n"
                                                "    entry-text TEXT\n"
                                                "    mode HO next=QZ\n"
                                                "    mode QZ\n"
                                                "    quiz question=TEXT layout=1 {\n"
                                                "        answer text=TEXT next-level=hall\n"
                                                "        answer text=TEXT\n"
                                                "    }\n"
                                                "}\n");
    const SLevelSource hall = ReadLevel("hall", "level hall hidden\n"
                                                "object wall kind=BG layer=back rect=0,0,1024,768\n"
                                                "object pen  kind=HO rect=100,100,40,40\n"
                                                "stage one {\n"
                                                "    objective TEXT\n"
                                                "    mode HO\n"
                                                "}\n");
    const SPlayed p = Play({room, hall});
    ASSERT_TRUE(p.bOk) << p.strError;
    std::istringstream in(p.strScript);
    std::vector<std::pair<int, std::string>> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back({std::stoi(line), line.substr(line.find(' ') + 1)});
    auto snap = std::find_if(lines.begin(), lines.end(),
                             [](const auto& l) { return l.second == "snap level_0_room_stage_0_intro.png"; });
    ASSERT_NE(snap, lines.end());
    ASSERT_NE(snap + 1, lines.end());
    EXPECT_EQ(snap[1], std::make_pair(snap->first + 1, std::string("keydown 32")));
    // The objective's two pages and the entry text's two, then the tutorial's close button.
    int nKeys = 0;
    auto it = snap + 1;
    for (; it != lines.end() && it->second.rfind("lbuttondown", 0) != 0; ++it)
        nKeys += it->second == "keydown 32";
    EXPECT_EQ(nKeys, 4);
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(it->second, "lbuttondown 943 688");
    EXPECT_EQ(p.strScript.find("snap level_1_hall_stage_0_intro.png"), std::string::npos);
}

// A SLIDING solution is dragged block by block from a cell of the block, by its cells in its direction; the block's
// cells move with it, so a later move of the same block starts where the earlier one left it.
TEST(PlayScripts, SlidingMovesAreDraggedFromWhereTheBlocksStand)
{
    const SLevelSource level = ReadLevel("slide", "level slide sliding\n"
                                                  "object frame kind=BG layer=back rect=0,0,1024,768\n"
                                                  "object board kind=IO layer=back rect=100,100,400,400\n"
                                                  "area-part board\n"
                                                  "stage s {\n"
                                                  "    objective TEXT\n"
                                                  "    layout start {\n"
                                                  "        row K K . .\n"
                                                  "        row . . . .\n"
                                                  "    }\n"
                                                  "    solution K:right:1 K:right:1\n"
                                                  "}\n");
    const SPlayed p = Play({level});
    ASSERT_TRUE(p.bOk) << p.strError;
    const std::vector<std::string> events = Pointer(p.strScript);
    const float z = std::max(964.0f / 1024.0f, 768.0f / 768.0f);
    auto x = [&](double fBoard) { return std::to_string(int(std::lround(60 + (100 + fBoard) * z))); };
    const std::string y = std::to_string(int(std::lround((100 + 100) * z)));
    // The menu clicks and the tutorial's close button, then the two drags.
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[6], "lbuttondown " + x(50) + " " + y);
    EXPECT_EQ(events[7], "lbuttonup " + x(150) + " " + y);
    EXPECT_EQ(events[8], "lbuttondown " + x(150) + " " + y);
    EXPECT_EQ(events[9], "lbuttonup " + x(250) + " " + y);
}

// Each snap of a scene says which tabs stand on the menubar: a close-up shown as a mode ends (its tab closes it
// again at once) up to the stage that hides it. The later stage's snaps say where the earlier stage's finds stood,
// in its start snap, with the same camera.
TEST(PlayScripts, SnapsSayWhichTabsTheyShowAndWhereEarlierFindsStood)
{
    const SLevelSource desk = ReadLevel("desk", "level desk hidden\n"
                                                "object wall  kind=BG layer=back rect=0,0,1024,768\n"
                                                "object cup   kind=HO rect=100,100,40,40\n"
                                                "object piece kind=CO rect=300,100,40,40\n"
                                                "object pen   kind=XO rect=500,100,40,40\n"
                                                "stage one {\n"
                                                "    mode HO next=CO show-tooltips=box\n"
                                                "    mode CO next-stage=1\n"
                                                "}\n"
                                                "stage two {\n"
                                                "    hide-tooltip box\n"
                                                "    mode XO\n"
                                                "}\n");
    const SLevelSource box = ReadLevel("box", "tooltip box zone\n"
                                              "scene desk\n"
                                              "picture textures/box.png origin=-348,112\n"
                                              "start closed hidden=1\n"
                                              "object tab  kind=BT layer=back rect=-8,316,48,64\n"
                                              "object spot kind=CO layer=objects rect=-300,200,40,40 state=hidden\n"
                                              "slot spot scene=piece\n");
    const SPlayed p = Play({desk}, {box});
    ASSERT_TRUE(p.bOk) << p.strError;
    ASSERT_EQ(p.checks.tabs.size(), 1u);
    const SPlayChecks::STab& tab = p.checks.tabs[0];
    EXPECT_EQ(tab.strPicture, "textures/box.png");
    // The tab's box on the screen, less what lies left of it, and the texel of its picture there.
    EXPECT_EQ(std::vector<int>({tab.x, tab.y, tab.w, tab.h, tab.u, tab.v}),
              std::vector<int>({0, 316, 40, 64, 348, 204}));
    std::vector<std::string> tabs;
    for (const SPlayChecks::SSnapTabs& s : p.checks.snapTabs)
        tabs.push_back(s.strSnap + ":" + (s.tooltips.empty() ? "" : s.tooltips[0]));
    EXPECT_EQ(tabs, std::vector<std::string>({"level_0_desk_stage_0:", "level_0_desk_stage_0_end:box",
                                              "level_0_desk_stage_1:", "level_0_desk_stage_1_end:"}));
    // Shown as the HO mode ended, the box slid open: its tab, at its open place, closed it for the snap before the
    // last find.
    const std::vector<std::string> events = Pointer(p.strScript);
    EXPECT_NE(std::find(events.begin(), events.end(), "lbuttondown 76 348"), events.end());
    std::vector<std::string> gone;
    for (const SPlayChecks::SGone& g : p.checks.gone)
        gone.push_back(g.strSnap + "<" + g.strReference + " " + g.strObject + " " + std::to_string(g.x) + "," +
                       std::to_string(g.y) + "," + std::to_string(g.w) + "," + std::to_string(g.h));
    EXPECT_EQ(gone, std::vector<std::string>({"level_0_desk_stage_1<level_0_desk_stage_0 cup 154,94,38,38",
                                              "level_0_desk_stage_1<level_0_desk_stage_0 piece 342,94,38,38",
                                              "level_0_desk_stage_1_end<level_0_desk_stage_0 cup 154,94,38,38",
                                              "level_0_desk_stage_1_end<level_0_desk_stage_0 piece 342,94,38,38"}));
}

// A close-up that slid open stays open while the pieces beside it are clicked; its tab closes it before a click on a
// piece it covers, and before the snap that precedes the mode's last find.
TEST(PlayScripts, AnOpenCloseUpIsClosedOnlyOverTheNextObjectAndBeforeASnap)
{
    const SLevelSource desk = ReadLevel("desk", "level desk hidden\n"
                                                "object wall   kind=BG layer=back rect=0,0,1024,768\n"
                                                "object cup    kind=HO rect=500,500,40,40\n"
                                                "object beside kind=CO rect=600,100,40,40\n"
                                                "object under  kind=CO rect=100,100,40,40\n"
                                                "object last   kind=CO rect=600,400,40,40\n"
                                                "stage one {\n"
                                                "    mode HO next=CO show-tooltips=box\n"
                                                "    mode CO\n"
                                                "}\n");
    const SLevelSource box = ReadLevel("box", "tooltip box zone\n"
                                              "scene desk\n"
                                              "picture textures/box.png origin=-348,12\n"
                                              "start closed hidden=1 offset=360\n"
                                              "object panel kind=BG layer=back rect=-340,20,332,300\n"
                                              "object tab   kind=BT layer=back rect=-8,76,48,60\n"
                                              "object s1    kind=CO layer=objects rect=-300,40,40,40 state=hidden\n"
                                              "object s2    kind=CO layer=objects rect=-200,40,40,40 state=hidden\n"
                                              "object s3    kind=CO layer=objects rect=-100,40,40,40 state=hidden\n"
                                              "slot s1 scene=beside\n"
                                              "slot s2 scene=under\n"
                                              "slot s3 scene=last\n");
    const SPlayed p = Play({desk}, {box});
    ASSERT_TRUE(p.bOk) << p.strError;
    const float z = 964.0f / 1024.0f;
    auto down = [&](float x, float y)
    {
        return "lbuttondown " + std::to_string(int(std::lround(60 + x * z))) + " " +
               std::to_string(int(std::lround(y * z)));
    };
    // Open, the box stands at 80 to 412 right of the menubar and its tab at 412 to 460, 76 to 136.
    const std::string strTab = "lbuttondown 436 106";
    std::vector<std::string> events = Pointer(p.strScript);
    events.erase(events.begin(), std::find(events.begin(), events.end(), down(520, 520)));
    std::vector<std::string> downs;
    for (const std::string& e : events)
        if (e.rfind("lbuttondown", 0) == 0)
            downs.push_back(e);
    EXPECT_EQ(downs,
              std::vector<std::string>({down(520, 520), down(520, 520), down(620, 120), down(620, 120), strTab,
                                        down(120, 120), down(120, 120), strTab, down(620, 420), down(620, 420)}));
}

// What the generator cannot play is refused with the level and the reason.
TEST(PlayScripts, SourcesItCannotPlayAreRefused)
{
    const struct
    {
        const char* pszName;
        const char* pszText;
        const char* pszError;
    } kCases[] = {
        {"unknown", "level unknown hidden\nobject a kind=HO rect=1,1,9,9\nstage s {\n    mode HO objects=b\n}\n",
         "unknown: a mode lists an unknown object"},
        {"noarrow", "level noarrow hidden\nobject a kind=HO rect=1,1,9,9\nstage s {\n    mode AO\n}\n",
         "noarrow: an arrow mode without an arrow"},
        {"badmove",
         "level badmove sliding\nobject b kind=IO layer=back rect=0,0,100,100\narea-part b\nstage s {\n"
         "    layout start {\n        row K .\n    }\n    solution K:sideways:1\n}\n",
         "badmove: a bad direction in K:sideways:1"},
    };
    for (const auto& c : kCases)
    {
        const SPlayed p = Play({ReadLevel(c.pszName, c.pszText)});
        EXPECT_FALSE(p.bOk) << c.pszName;
        EXPECT_EQ(p.strError, c.pszError);
    }
}
