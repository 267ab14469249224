// The play-through event scripts made from the level sources.
#include "content/tools/PlayScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace
{
// Virtual-key codes the script types.
constexpr int kVkSpace = 0x20;

// Places of the front end's buttons on the 1,024 x 768 screen: the first item of the main menu page ("Play"), the
// first item of the modes page ("New story") and its second ("New timed game"), and the navigation button at the bottom
// right, which is "next" on a dialog text and "close" on a tutorial page.
constexpr float kMenuPlay[2] = {512.0f, 249.0f};
constexpr float kMenuNewStory[2] = {512.0f, 340.0f};
constexpr float kMenuNewTimed[2] = {512.0f, 427.0f};
constexpr float kNavCorner[2] = {943.0f, 688.0f};
// The mini-games' SKIP screen button, below SOLVE at the right edge.
constexpr float kSkipButton[2] = {973.0f, 683.0f};

// Frames (of the script's step) the game takes for what the script waits for: the logos and the title's zoom up
// to the main menu, a menu page's fade, a level switch up to its first text, a text's fade-in and the typing of
// its characters, the animations after a find.
constexpr int kFramesToMainMenu = 620;
constexpr int kFramesMenuFade = 80;
constexpr int kFramesLevelSwitch = 120;
constexpr int kFramesBeforeText = 60;
constexpr int kFramesPerPage = 35;
constexpr int kFramesAfterFind = 30;
constexpr int kFramesAfterText = 30;
constexpr int kFramesTutorial = 45;
constexpr int kFramesTooltipSlide = 30;
constexpr int kFramesSecondClick = 4;
// The clock's step while a mini-game's SKIP button charges.
constexpr int kChargeStepMs = 250;

// Characters of a page as the popup types them: markup (\L=1\ and the like) and the line break '|' left out.
int PageLength(const std::string& strPage)
{
    int n = 0;
    bool bMarkup = false;
    for (unsigned char c : strPage)
    {
        if (c == '\\')
        {
            bMarkup = !bMarkup;
            continue;
        }
        if (bMarkup || c == '|' || (c & 0xC0) == 0x80)
            continue;
        ++n;
    }
    return n;
}

std::vector<std::string> Pages(const std::string& strText)
{
    std::vector<std::string> pages;
    size_t at = 0;
    for (size_t hash; (hash = strText.find('#', at)) != std::string::npos; at = hash + 1)
        pages.push_back(strText.substr(at, hash - at));
    pages.push_back(strText.substr(at));
    return pages;
}

class CPlayer
{
public:
    CPlayer(const SGameSource& game, const std::map<std::string, std::string>& texts, const SPlayGeometry& g,
            bool bTimed, CEventScript* pScript, SPlayChecks* pChecks, std::string* pError)
        : m_game(game), m_texts(texts), m_g(g), m_bTimed(bTimed), m_s(*pScript), m_pChecks(pChecks), m_strError(*pError)
    {
    }

    bool Play(std::vector<SPlayedLevel>* pLevels);

private:
    // A dialog text read page by page: each page is left to appear whole, then "next" (Space) goes on.
    // With bSpare, one more "next" follows, for a text that came up late (never before a tutorial: there it would
    // turn a page). strSnap, when given, names the snap of the first page shown whole.
    void Read(const std::string& strKey, bool bSpare = true, const std::string& strSnap = "");
    // The tutorial of a kind not yet seen comes up once the texts are read: it is closed at once.
    void CloseTutorial();
    bool PlayHidden(const SLevelSource& level, int iLevel);
    bool PlayMiniGame(const SLevelSource& level, int iLevel);
    bool PlayShoot(const SLevelSource& level, const SSourceNode& stage, const SSceneView& view);
    // strLastSnap: the snap before the last move.
    bool PlaySliding(const SLevelSource& level, const SSourceNode& stage, const SSceneView& view,
                     const std::string& strLastSnap);
    const SLevelSource* TooltipOf(const std::string& strName) const;
    // Screen x of a tooltip point once the tooltip is open: it slides right by the menubar's width and its offset.
    float OpenTooltipX(const SLevelSource& tooltip, double x) const;
    bool Fail(const std::string& strWhy)
    {
        m_strError = strWhy;
        return false;
    }

    const SGameSource& m_game;
    const std::map<std::string, std::string>& m_texts;
    const SPlayGeometry& m_g;
    const bool m_bTimed;
    CEventScript& m_s;
    SPlayChecks* m_pChecks;
    std::string& m_strError;
    // Tutorial kinds the profile has seen (hidden-object kinds 0 to 3, the mini-games 4 to 7).
    std::set<int> m_seen;
    // Keys may have gone to texts that the script has still to read (after the quiz, whose answers stand in a
    // random order): up to the next objective, no snap of a text can say what it shows.
    bool m_bKeysAhead = false;
    // The snap of an objective shown as the stage's intro, unless keys may have run ahead of the texts.
    std::string IntroSnap(const std::string& strName);
    // Tooltips on the screen (a hidden one neither shows nor opens): the tooltip's start, then the stages' entry
    // actions and the ends of the modes.
    std::set<std::string> m_shownTooltips;
    void ShowTooltips(const std::string& strList, bool bShow);
    // A click on the tab of an open tooltip, which slides it closed; false when it has no tab.
    bool CloseTooltip(const std::string& strTooltip);
    // The zone tooltip that slid open (a shown one opens at the end of a mode and with each slot it fills) and stays
    // open while the scene's clicks beside it go on to the scene; "" when none is open.
    std::string m_strOpenTooltip;
    // It opens (and any other closes); false when it has no tab to close it again.
    bool OpenTooltip(const std::string& strTooltip);
    // Its tab closes it, when one is open.
    void CloseOpenTooltip();
    // The screen point lies on the open tooltip (its click would stop there).
    bool OnOpenTooltip(float fX, float fY) const;
    // The snap of a scene whose tabs on the menubar are those of the tooltips shown (none open).
    void SnapTabs(const std::string& strSnap);
    // Where each tooltip's tab stands closed, for the checks.
    void PlaceTabs();
};

void CPlayer::Read(const std::string& strKey, bool bSpare, const std::string& strSnap)
{
    if (strKey.empty() || strKey == "-")
        return;
    // A text read right after another comes up as soon as that one goes: the other's spare "next" would dismiss it.
    m_s.Forgive();
    auto it = m_texts.find(strKey);
    const std::string strText = it == m_texts.end() ? std::string("MISSING STRING !!!") : it->second;
    m_s.Wait(kFramesBeforeText);
    bool bFirst = true;
    for (const std::string& page : Pages(strText))
    {
        // The snap is the picture of the frame before the key's.
        m_s.Wait(kFramesPerPage + PageLength(page) / 2 - 1);
        if (bFirst && !strSnap.empty())
            m_s.Snap(strSnap + ".png");
        bFirst = false;
        m_s.Wait(1);
        m_s.Key(kVkSpace);
    }
    // The text fades out before the scene takes clicks again.
    m_s.Wait(kFramesAfterText);
    // Once more, for a text that came up later than its time: on the game's screen the key does nothing.
    if (bSpare)
        m_s.Owe(kFramesPerPage + 20 - kFramesAfterText, kVkSpace, kFramesAfterText);
}

std::string CPlayer::IntroSnap(const std::string& strName)
{
    const bool bKeysAhead = m_bKeysAhead;
    m_bKeysAhead = false;
    return bKeysAhead ? std::string() : strName;
}

void CPlayer::CloseTutorial()
{
    m_s.Wait(kFramesTutorial);
    m_s.Click(kNavCorner[0], kNavCorner[1]);
    m_s.Wait(kFramesTutorial);
}

const SLevelSource* CPlayer::TooltipOf(const std::string& strName) const
{
    for (const SLevelSource& t : m_game.tooltips)
        if (t.strName == strName)
            return &t;
    return nullptr;
}

float CPlayer::OpenTooltipX(const SLevelSource& tooltip, double x) const
{
    double fOffset = 0;
    if (const SSourceNode* pStart = tooltip.root.Child("start"))
        ParseDouble(pStart->FieldOr("offset", "0"), &fOffset);
    return float(x + m_g.fMenubarW + fOffset);
}

void CPlayer::ShowTooltips(const std::string& strList, bool bShow)
{
    std::vector<std::string> names;
    ParseList(strList, &names);
    for (const std::string& name : names)
    {
        bShow ? void(m_shownTooltips.insert(name)) : void(m_shownTooltips.erase(name));
        // A tooltip that a stage or a mode hides slides closed.
        if (!bShow && name == m_strOpenTooltip)
            m_strOpenTooltip.clear();
    }
}

bool CPlayer::OpenTooltip(const std::string& strTooltip)
{
    const SLevelSource* t = TooltipOf(strTooltip);
    for (const SObjectSource& o : t ? t->objects : std::vector<SObjectSource>())
        if (o.iKind == ObjectKindFromCode("BT"))
        {
            m_strOpenTooltip = strTooltip;
            return true;
        }
    return false;
}

void CPlayer::CloseOpenTooltip()
{
    if (!m_strOpenTooltip.empty())
        CloseTooltip(m_strOpenTooltip);
    m_strOpenTooltip.clear();
}

bool CPlayer::OnOpenTooltip(float fX, float fY) const
{
    const SLevelSource* t = m_strOpenTooltip.empty() ? nullptr : TooltipOf(m_strOpenTooltip);
    for (const SObjectSource& o : t ? t->objects : std::vector<SObjectSource>())
        if (fX >= OpenTooltipX(*t, o.rect.x) && fX < OpenTooltipX(*t, o.rect.x + o.rect.w) && fY >= o.rect.y &&
            fY < o.rect.y + o.rect.h)
            return true;
    return false;
}

bool CPlayer::CloseTooltip(const std::string& strTooltip)
{
    const SLevelSource* t = TooltipOf(strTooltip);
    for (const SObjectSource& o : t ? t->objects : std::vector<SObjectSource>())
        if (o.iKind == ObjectKindFromCode("BT"))
        {
            m_s.Click(OpenTooltipX(*t, o.rect.CentreX()), float(o.rect.CentreY()));
            m_s.Wait(kFramesTooltipSlide);
            return true;
        }
    return false;
}

void CPlayer::SnapTabs(const std::string& strSnap)
{
    m_s.Snap(strSnap + ".png");
    if (m_pChecks)
        m_pChecks->snapTabs.push_back({strSnap, {m_shownTooltips.begin(), m_shownTooltips.end()}});
}

void CPlayer::PlaceTabs()
{
    // Closed, a tooltip stands at its own units on the screen; a texel (u, v) of its picture's left half shows the
    // point origin + (u, v), of the right half (objects) the point 512 texels to the left of that.
    for (const SLevelSource& t : m_game.tooltips)
    {
        const SSourceNode* pPicture = t.root.Child("picture");
        int ox = 0, oy = 0;
        if (!pPicture || pPicture->args.size() != 1 ||
            std::sscanf(pPicture->FieldOr("origin", "").c_str(), "%d,%d", &ox, &oy) != 2)
            continue;
        for (const SObjectSource& o : t.objects)
        {
            if (o.iKind != ObjectKindFromCode("BT"))
                continue;
            SPlayChecks::STab tab;
            tab.strTooltip = t.strName;
            tab.strPicture = pPicture->args[0];
            tab.x = std::max(o.rect.x, 0);
            tab.y = std::max(o.rect.y, 0);
            tab.w = std::min(o.rect.x + o.rect.w, int(m_g.fScreenW)) - tab.x;
            tab.h = std::min(o.rect.y + o.rect.h, int(m_g.fScreenH)) - tab.y;
            tab.u = tab.x - ox + (o.eLayer == LAYER_OBJECTS ? 512 : 0);
            tab.v = tab.y - oy;
            if (tab.w > 0 && tab.h > 0)
                m_pChecks->tabs.push_back(tab);
            break;
        }
    }
}

bool CPlayer::Play(std::vector<SPlayedLevel>* pLevels)
{
    if (m_pChecks)
        PlaceTabs();
    for (const SLevelSource& t : m_game.tooltips)
    {
        const SSourceNode* pStart = t.root.Child("start");
        if (!pStart || pStart->FieldOr("hidden", "0") != "1")
            m_shownTooltips.insert(t.strName);
    }
    m_s.Comment(std::string("the logos, the title screen, the main menu; Play, then ") +
                (m_bTimed ? "a new timed game" : "a new story"));
    m_s.Wait(kFramesToMainMenu);
    m_s.Snap("menu.png");
    m_s.Click(kMenuPlay[0], kMenuPlay[1]);
    m_s.Wait(kFramesMenuFade);
    const float* pfNewGame = m_bTimed ? kMenuNewTimed : kMenuNewStory;
    m_s.Click(pfNewGame[0], pfNewGame[1]);
    for (size_t i = 0; i < m_game.levels.size(); ++i)
    {
        const SLevelSource& level = m_game.levels[i];
        SPlayedLevel played;
        played.strName = level.strName;
        m_s.Comment("level " + level.strName);
        played.iFirstFrame = m_s.Frame();
        m_s.Wait(kFramesLevelSwitch);
        const bool bOk = level.strType == "hidden" ? PlayHidden(level, int(i)) : PlayMiniGame(level, int(i));
        if (!bOk)
            return false;
        played.iLastFrame = m_s.Frame();
        pLevels->push_back(played);
    }
    m_s.Comment("the end of the game");
    m_s.Wait(kFramesLevelSwitch);
    m_s.Snap("end.png");
    // The snap is the next picture shown: a few frames before the close box.
    m_s.Wait(kFramesAfterFind);
    m_s.Close();
    return true;
}

// A hidden-object scene: each stage's texts, then each mode's objects in table order (the toolbar lists them in
// that order, so the next one is always listed), the use-zones they open, the arrows and the quiz.
bool CPlayer::PlayHidden(const SLevelSource& level, int iLevel)
{
    const std::string strLevel = "level_" + std::to_string(iLevel) + "_" + level.strName;
    // Entering a level closes every tooltip.
    m_strOpenTooltip.clear();
    // Visibility and clickability of the level's objects, as the stages' entry actions leave them.
    std::vector<bool> visible(level.objects.size(), true), active(level.objects.size(), true);
    for (size_t k = 0; k < level.objects.size(); ++k)
    {
        std::vector<std::string> states;
        ParseList(level.objects[k].pNode->FieldOr("state", ""), &states);
        for (const std::string& st : states)
            (st == "hidden" ? visible : active)[k] = st != "hidden" && st != "inactive";
    }
    // The camera starts each mode at the fitting zoom over the play area: right of the menubar, above the toolbar,
    // whose picture layout is taller when the mode lists its objects; the scene stands on the toolbar, also in a
    // stage that takes the drags itself (where the drags move the torch, not the camera).
    auto viewOf = [&](const SSourceNode& mode)
    {
        const bool bPictures = mode.Field("objects") != nullptr;
        return FitView(m_g, float(level.iBackgroundW), float(level.iBackgroundH), m_g.fMenubarW,
                       bPictures ? m_g.fBarPictures : m_g.fBarTexts);
    };
    // Each stage's start snap, its camera and what stood there; the objects found, with the stage that found them.
    struct SStageStart
    {
        std::string strSnap;
        SSceneView view;
        std::vector<bool> visible;
    };
    std::vector<SStageStart> starts;
    std::vector<std::pair<size_t, size_t>> found;
    // A snap of the scene with the camera at v in stage si: the tabs on the menubar, and the places of the objects
    // found in an earlier stage, where they stood at its start, seen by the same camera.
    auto snapScene = [&](const std::string& strSnap, const SSceneView& v, size_t si)
    {
        CloseOpenTooltip();
        SnapTabs(strSnap);
        for (const auto& [k, sf] : found)
        {
            const SStageStart& ref = starts[sf];
            if (!m_pChecks || sf >= si || !ref.visible[k] || ref.view.fZoom != v.fZoom || ref.view.fX != v.fX ||
                ref.view.fY != v.fY)
                continue;
            const SRect& r = level.objects[k].rect;
            SPlayChecks::SGone gone;
            gone.strSnap = strSnap;
            gone.strReference = ref.strSnap;
            gone.strObject = level.objects[k].strName;
            gone.x = int(std::lround(v.ScreenX(r.x)));
            gone.y = int(std::lround(v.ScreenY(r.y)));
            gone.w = int(std::lround(v.ScreenX(r.x + r.w))) - gone.x;
            gone.h = int(std::lround(v.ScreenY(r.y + r.h))) - gone.y;
            m_pChecks->gone.push_back(gone);
        }
    };
    const auto stages = level.root.Children("stage");
    for (size_t si = 0; si < stages.size(); ++si)
    {
        const SSourceNode& stage = *stages[si];
        auto arg = [&](const char* pszWord) -> std::string
        {
            const SSourceNode* p = stage.Child(pszWord);
            return p && p->args.size() == 1 ? p->args[0] : "-";
        };
        // The entry actions in the order the level applies them.
        for (const SSourceNode* p : stage.Children("hide-tooltip"))
            for (const std::string& name : p->args)
                ShowTooltips(name, false);
        for (const SSourceNode* p : stage.Children("show-tooltip"))
            for (const std::string& name : p->args)
                ShowTooltips(name, true);
        for (const char* pszAction : {"show", "hide", "deactivate", "activate"})
            for (const SSourceNode* p : stage.Children(pszAction))
                for (const std::string& name : p->args)
                {
                    const int k = level.ObjectIndex(name);
                    if (k < 0)
                        return Fail(level.strName + ": no object " + name);
                    if (pszAction[0] == 's' || pszAction[0] == 'h')
                        visible[size_t(k)] = pszAction[0] == 's';
                    else
                        active[size_t(k)] = pszAction[0] == 'a';
                }
        const std::vector<std::string> flags = [&]
        {
            std::vector<std::string> list;
            if (const SSourceNode* p = stage.Child("flags"))
                for (const std::string& a : p->args)
                {
                    std::vector<std::string> items;
                    ParseList(a, &items);
                    list.insert(list.end(), items.begin(), items.end());
                }
            return list;
        }();
        const bool bHandlesDrag = std::find(flags.begin(), flags.end(), "handles-drag") != flags.end();

        m_s.Comment("stage " + (stage.args.empty() ? std::to_string(si) : stage.args[0]));
        const bool bTutorialNext = !m_seen.count(0);
        Read(arg("objective"), !bTutorialNext || stage.Child("entry-text"),
             IntroSnap(strLevel + "_stage_" + std::to_string(si) + "_intro"));
        Read(arg("entry-text"), !bTutorialNext);
        if (!m_seen.count(0))
        {
            CloseTutorial();
            m_seen.insert(0);
            // The look-around page follows for a scene that sways.
            if (level.root.Child("wobble") && level.root.Child("wobble")->args == std::vector<std::string>{"1"})
                CloseTutorial(), m_seen.insert(1);
        }
        const auto modes = stage.Children("mode");
        if (modes.empty())
            return Fail(level.strName + ": a stage without a mode");
        const std::string strStage = strLevel + "_stage_" + std::to_string(si);
        starts.push_back({strStage, viewOf(*modes[0]), visible});
        // The stage's last mode of objects to find: its last find ends the stage's search.
        size_t nLastFind = modes.size();
        for (size_t mi = 0; mi < modes.size(); ++mi)
            if (!modes[mi]->args.empty() && modes[mi]->args[0] != "AO" && modes[mi]->args[0] != "QZ")
                nLastFind = mi;
        for (size_t mi = 0; mi < modes.size(); ++mi)
        {
            const SSourceNode& mode = *modes[mi];
            const std::string strKind = mode.args.empty() ? "" : mode.args[0];
            // A zone tooltip shown at a mode's end slides open, and stays so (the level closes the use-zone ones
            // itself as the mode starts).
            std::vector<std::string> opened;
            if (mi > 0)
            {
                ShowTooltips(modes[mi - 1]->FieldOr("hide-tooltips", ""), false);
                ShowTooltips(modes[mi - 1]->FieldOr("show-tooltips", ""), true);
                ParseList(modes[mi - 1]->FieldOr("show-tooltips", ""), &opened);
                Read(modes[mi - 1]->FieldOr("end-text", "-"));
            }
            const bool bFlashlightTutorial = mode.FieldOr("flashlight", "0") == "1" && !m_seen.count(2);
            Read(mode.FieldOr("entry-text", "-"), !bFlashlightTutorial);
            if (bFlashlightTutorial)
                CloseTutorial(), m_seen.insert(2);
            // The stage starts once its first mode's texts and tutorial are closed.
            if (mi == 0)
                snapScene(strStage, starts.back().view, si);
            for (const std::string& strTooltip : opened)
                if (TooltipOf(strTooltip) && TooltipOf(strTooltip)->strType == "zone" && !OpenTooltip(strTooltip))
                    return Fail(level.strName + ": the tooltip " + strTooltip + " has no tab to close it");
            SSceneView view = viewOf(mode);

            if (strKind == "AO")
            {
                for (const SSourceNode* pArrow : level.root.Children("arrow"))
                {
                    const int k = pArrow->args.size() == 1 ? level.ObjectIndex(pArrow->args[0]) : -1;
                    if (k < 0)
                        return Fail(level.strName + ": a bad arrow line");
                    const SRect& r = level.objects[size_t(k)].rect;
                    m_s.Wait(kFramesAfterFind);
                    snapScene(strLevel + "_end", view, si);
                    m_s.Click(view.ScreenX(r.CentreX()), view.ScreenY(r.CentreY()));
                    Read(arg("leave-text"), false);
                    return true;
                }
                return Fail(level.strName + ": an arrow mode without an arrow");
            }
            if (strKind == "QZ")
            {
                // The answers stand in a random order: each place is tried in turn, a wrong one read and the
                // question asked again; the right one leads on.
                const SSourceNode* pQuiz = stage.Child("quiz");
                if (!pQuiz)
                    return Fail(level.strName + ": a quiz mode without a quiz");
                // The quiz darkens the whole screen, the menubar with it.
                m_s.Snap(strLevel + "_quiz.png");
                const auto answers = pQuiz->Children("answer");
                int iRight = -1;
                for (size_t a = 0; a < answers.size(); ++a)
                    if (answers[a]->Field("next-level") || answers[a]->Field("next-stage"))
                        iRight = int(a);
                if (iRight < 0)
                    return Fail(level.strName + ": no quiz answer leads on");
                const bool bOneColumn = pQuiz->FieldOr("layout", "1") == "1";
                const float kOne[4][2] = {{0.0f, 0.25f}, {0.0f, 0.40625f}, {0.0f, 0.5625f}, {0.0f, 0.71875f}};
                const float kTwo[4][2] = {
                    {-0.25f, 0.421875f}, {0.25f, 0.296875f}, {-0.25f, 0.671875f}, {0.25f, 0.546875f}};
                for (int slot = 0; slot < 4; ++slot)
                {
                    const float* p = bOneColumn ? kOne[slot] : kTwo[slot];
                    m_s.Wait(kFramesBeforeText);
                    m_s.Click(m_g.fScreenW / 2 + p[0] * m_g.fScreenW, p[1] * m_g.fScreenH);
                    m_s.Wait(kFramesAfterFind);
                    m_s.Key(kVkSpace);
                    // The reaction's text: wrong ones bring the question back.
                    m_s.Wait(kFramesBeforeText + kFramesPerPage + 40);
                    m_s.Key(kVkSpace);
                }
                // The tries after the right one, wherever it stood, fall in what comes next.
                m_bKeysAhead = true;
                return true;
            }

            // The candidates: the mode's list, else every visible, clickable object of its kind in table order.
            std::vector<int> candidates;
            if (const std::string* pList = mode.Field("objects"))
            {
                std::vector<std::string> names;
                ParseList(*pList, &names);
                for (const std::string& n : names)
                    candidates.push_back(level.ObjectIndex(n));
            }
            else
                for (size_t k = 0; k < level.objects.size(); ++k)
                    if (visible[k] && active[k] && g_apszObjectKinds[level.objects[k].iKind] == strKind)
                        candidates.push_back(int(k));
            // Texts of the collection tooltips' slots, by scene object; a tooltip's completion text after its last.
            std::map<std::string, std::string> slotText;
            std::map<std::string, std::string> completeText;
            std::map<std::string, std::string> lastOfTooltip;
            std::map<std::string, std::string> tooltipOfSlot;
            for (const SLevelSource& t : m_game.tooltips)
            {
                const SSourceNode* pScene = t.root.Child("scene");
                if (!pScene || pScene->args.empty() || pScene->args[0] != level.strName)
                    continue;
                for (const SSourceNode* pSlot : t.root.Children("slot"))
                {
                    const std::string strObject = pSlot->FieldOr("scene", "");
                    slotText[strObject] = pSlot->FieldOr("text", "-");
                    tooltipOfSlot[strObject] = t.strName;
                    lastOfTooltip[t.strName] = strObject;
                }
                if (const SSourceNode* pComplete = t.root.Child("complete"))
                    completeText[t.strName] = pComplete->FieldOr("text", "-");
            }
            for (size_t ci = 0; ci < candidates.size(); ++ci)
            {
                const int k = candidates[ci];
                if (k < 0)
                    return Fail(level.strName + ": a mode lists an unknown object");
                const SObjectSource& o = level.objects[size_t(k)];
                float x = view.ScreenX(o.rect.CentreX()), y = view.ScreenY(o.rect.CentreY());
                if (y < 2.0f || y > m_g.fScreenH - 2.0f)
                {
                    // Off the screen: the scene is dragged down by what it lacks, and the camera stays there.
                    const float d = std::min(2.0f - y + 40.0f, -view.fY);
                    if (d <= 0.0f || bHandlesDrag)
                        return Fail(level.strName + ": object " + o.strName + " cannot be brought on screen");
                    m_s.Drag(m_g.fScreenW / 2, 300.0f, m_g.fScreenW / 2, 300.0f + d, 8);
                    m_s.Wait(kFramesAfterFind);
                    view.fY += d;
                    y += d;
                }
                if (mi == nLastFind && ci + 1 == candidates.size())
                    snapScene(strStage + "_end", view, si);
                // An open tooltip keeps the clicks on itself: one over the object is closed first.
                if (OnOpenTooltip(x, y))
                    CloseOpenTooltip();
                m_s.Click(x, y);
                // A star can sit over the object and take the click: a second click finds the object then, and
                // otherwise is a miss right after a find, which the abuse count forgives. An object that opens a
                // use-zone tooltip gets one click, since a second would close the tooltip and open it again.
                if (!o.pNode->Field("tooltip"))
                {
                    m_s.Wait(kFramesSecondClick);
                    m_s.Click(x, y);
                }
                m_s.Wait(kFramesAfterFind);
                visible[size_t(k)] = false;
                found.emplace_back(size_t(k), si);
                // A collection object fills its slot of a zone tooltip on the screen, which slides open and stays
                // so: the slot's text, after the last slot the tooltip's completion text.
                if (auto it = slotText.find(o.strName); it != slotText.end())
                {
                    const std::string& strTooltip = tooltipOfSlot[o.strName];
                    if (m_shownTooltips.count(strTooltip) && !OpenTooltip(strTooltip))
                        return Fail(level.strName + ": the tooltip " + strTooltip + " has no tab to close it");
                    Read(it->second);
                    if (lastOfTooltip[strTooltip] == o.strName)
                        Read(completeText[strTooltip]);
                }
                // An object that opens a use-zone tooltip: the tooltip slides open holding it, and the zone that
                // accepts it takes it.
                if (const std::string* pTooltip = o.pNode->Field("tooltip"))
                {
                    const SLevelSource* t = TooltipOf(*pTooltip);
                    if (!t)
                        return Fail(level.strName + ": no tooltip " + *pTooltip);
                    // Its opening closes any other.
                    m_strOpenTooltip.clear();
                    m_s.Wait(kFramesTooltipSlide);
                    if (!m_seen.count(3))
                        CloseTutorial(), m_seen.insert(3);
                    for (const SSourceNode* pUse : t->root.Children("use"))
                    {
                        std::vector<std::string> accepts;
                        ParseList(pUse->FieldOr("accepts", ""), &accepts);
                        if (std::find(accepts.begin(), accepts.end(), o.strName) == accepts.end() || pUse->args.empty())
                            continue;
                        const SObjectSource* z = t->FindObject(pUse->args[0]);
                        if (!z)
                            return Fail(t->strName + ": no zone " + pUse->args[0]);
                        m_s.Click(OpenTooltipX(*t, z->rect.CentreX()), float(z->rect.CentreY()));
                        m_s.Wait(kFramesAfterFind);
                        Read(pUse->FieldOr("text", "-"));
                        for (const SSourceNode* pGroup : t->root.Children("group"))
                            Read(pGroup->FieldOr("text", "-"));
                    }
                }
            }
            // A mode that leads to another stage or level leaves the tooltips as they are: its tooltip actions
            // act only when it goes on to another mode.
            if (mi + 1 == modes.size() || mode.Field("next-stage"))
            {
                Read(mode.FieldOr("end-text", "-"));
                Read(arg("leave-text"));
            }
        }
    }
    // The last mode led to another level: the snap shows its level switch.
    m_s.Snap(strLevel + "_end.png");
    return true;
}

// A mini-game: its objective, its tutorial the first time, then its own play: SHOOT's good targets clicked where
// they appear, SLIDING's solving moves dragged, and for JIGSAW and MATCH3, which shuffle and deal from the random
// draws, SKIP once it has charged.
bool CPlayer::PlayMiniGame(const SLevelSource& level, int iLevel)
{
    static const std::map<std::string, int> kTutorialKinds = {
        {"jigsaw", 4}, {"shoot", 5}, {"sliding", 6}, {"match3", 7}};
    auto kind = kTutorialKinds.find(level.strType);
    if (kind == kTutorialKinds.end())
        return Fail(level.strName + ": no play for the kind " + level.strType);
    const std::string strLevel = "level_" + std::to_string(iLevel) + "_" + level.strName;
    // The mini-games hide the toolbar and lock the camera at the fitting zoom right of the menubar.
    const SSceneView view = FitView(m_g, float(level.iBackgroundW), float(level.iBackgroundH), m_g.fMenubarW, 0.0f);
    for (const SSourceNode* pStage : level.root.Children("stage"))
    {
        m_s.Comment("stage " + (pStage->args.empty() ? std::string("-") : pStage->args[0]));
        const SSourceNode* p = pStage->Child("objective");
        Read(p && p->args.size() == 1 ? p->args[0] : "-", m_seen.count(kind->second) != 0,
             IntroSnap(strLevel + "_stage_intro"));
        if (!m_seen.count(kind->second))
            CloseTutorial(), m_seen.insert(kind->second);
        m_s.Wait(kFramesAfterFind);
        SnapTabs(strLevel + "_stage");
        if (level.strType == "shoot")
        {
            if (!PlayShoot(level, *pStage, view))
                return false;
        }
        else if (level.strType == "sliding")
        {
            if (!PlaySliding(level, *pStage, view, strLevel + "_stage_end"))
                return false;
        }
        else
        {
            // Nothing moves while SKIP charges: the clock runs at a longer step for that wait.
            m_s.Step(kChargeStepMs);
            m_s.Wait(int(m_g.fSkipChargeMinutes * 60000.0f / float(kChargeStepMs)) + 4);
            m_s.Step(m_s.StepMs());
            m_s.Wait(kFramesAfterFind);
            SnapTabs(strLevel + "_stage_end");
            m_s.Click(kSkipButton[0], kSkipButton[1]);
        }
        m_s.Wait(kFramesAfterFind);
        // A solved JIGSAW first shows its picture whole over the darkened scene, up to "next".
        if (level.strType == "jigsaw")
        {
            m_s.Key(kVkSpace);
            m_s.Wait(kFramesAfterText);
        }
        const SSourceNode* pLeave = pStage->Child("leave-text");
        Read(pLeave && pLeave->args.size() == 1 ? pLeave->args[0] : "-", false);
    }
    m_s.Snap(strLevel + "_end.png");
    return true;
}

// The targets appear at their own places: those of the classes that score are clicked in turn, quicker than any
// of them stays, for as long as the goal takes at the slowest spawns.
bool CPlayer::PlayShoot(const SLevelSource& level, const SSourceNode& stage, const SSceneView& view)
{
    std::map<std::string, int> hitPoints;
    for (const SSourceNode* c : stage.Children("class"))
    {
        int iHit = 0;
        if (c->args.size() != 1 || !ParseInt(c->FieldOr("hit", "0"), &iHit))
            return Fail(level.strName + ": a bad class line");
        hitPoints[c->args[0]] = iHit;
    }
    std::vector<std::string> classes;
    if (const SSourceNode* pClasses = stage.Child("classes"))
        for (const std::string& a : pClasses->args)
        {
            std::vector<std::string> items;
            ParseList(a, &items);
            classes.insert(classes.end(), items.begin(), items.end());
        }
    const auto targets = level.root.Children("target");
    std::vector<const SObjectSource*> good;
    int iLowest = 0;
    for (size_t t = 0; t < targets.size() && t < classes.size(); ++t)
    {
        const SObjectSource* o = targets[t]->args.size() == 1 ? level.FindObject(targets[t]->args[0]) : nullptr;
        if (!o)
            return Fail(level.strName + ": a bad target line");
        if (hitPoints[classes[t]] > 0 && targets[t]->FieldOr("spawns", "1") != "0")
        {
            good.push_back(o);
            iLowest = iLowest == 0 ? hitPoints[classes[t]] : std::min(iLowest, hitPoints[classes[t]]);
        }
    }
    int iGoal = 0, iMaxWait = 0, iCount = 1;
    const SSourceNode* pScore = stage.Child("score");
    const SSourceNode* pSpawn = stage.Child("spawn");
    if (good.empty() || !pScore || !pSpawn || !ParseInt(pScore->FieldOr("goal", ""), &iGoal) ||
        !ParseInt(pSpawn->FieldOr("max", ""), &iMaxWait) || !ParseInt(pSpawn->FieldOr("count", "1"), &iCount))
        return Fail(level.strName + ": a SHOOT stage the script cannot play");
    // At least one appearance per longest wait, each worth the least a good target gives.
    const int nFrames = (iGoal / iLowest + 1) * std::max(iMaxWait, 1) * 30 + 300;
    constexpr int kFramesPerClick = 5;
    for (int f = 0, k = 0; f < nFrames; f += kFramesPerClick, ++k)
    {
        const SObjectSource* o = good[size_t(k) % good.size()];
        m_s.Click(view.ScreenX(o->rect.CentreX()), view.ScreenY(o->rect.CentreY()));
        m_s.Wait(kFramesPerClick - 4);
    }
    return true;
}

// The stage's solving moves, each a drag of one of the block's cells by its cells in its direction; the blocks'
// places follow the moves.
bool CPlayer::PlaySliding(const SLevelSource& level, const SSourceNode& stage, const SSceneView& view,
                          const std::string& strLastSnap)
{
    const SSourceNode* pArea = level.root.Child("area-part");
    const SObjectSource* pBoard = pArea && pArea->args.size() == 1 ? level.FindObject(pArea->args[0]) : nullptr;
    const SSourceNode* pStart = stage.Child("layout", "start");
    const SSourceNode* pSolution = stage.Child("solution");
    if (!pBoard || !pStart || !pSolution)
        return Fail(level.strName + ": a SLIDING stage needs its area, start layout and solution");
    const auto rows = pStart->Children("row");
    if (rows.empty() || rows[0]->args.empty())
        return Fail(level.strName + ": an empty start layout");
    const double fCellW = double(pBoard->rect.w) / double(rows[0]->args.size());
    const double fCellH = double(pBoard->rect.h) / double(rows.size());
    std::map<std::string, std::vector<std::pair<int, int>>> cells;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r]->args.size(); ++c)
            if (rows[r]->args[c] != ".")
                cells[rows[r]->args[c]].emplace_back(int(c), int(r));
    for (size_t mi = 0; mi < pSolution->args.size(); ++mi)
    {
        const std::string& move = pSolution->args[mi];
        const size_t a = move.find(':'), b = move.rfind(':');
        int n = 0;
        if (a == std::string::npos || a == b || !ParseInt(move.substr(b + 1), &n) || !cells.count(move.substr(0, a)))
            return Fail(level.strName + ": a bad solving move " + move);
        const std::string dir = move.substr(a + 1, b - a - 1);
        const int dx = dir == "left" ? -1 : dir == "right" ? 1 : 0, dy = dir == "up" ? -1 : dir == "down" ? 1 : 0;
        if (dx == 0 && dy == 0)
            return Fail(level.strName + ": a bad direction in " + move);
        auto& block = cells[move.substr(0, a)];
        const auto [c, r] = block[0];
        const float x = view.ScreenX(pBoard->rect.x + (c + 0.5) * fCellW);
        const float y = view.ScreenY(pBoard->rect.y + (r + 0.5) * fCellH);
        if (mi + 1 == pSolution->args.size())
            SnapTabs(strLastSnap);
        m_s.Drag(x, y, x + float(dx * n * fCellW * view.fZoom), y + float(dy * n * fCellH * view.fZoom), 12);
        m_s.Wait(kFramesAfterFind);
        for (auto& cell : block)
            cell.first += dx * n, cell.second += dy * n;
    }
    return true;
}
} // namespace

CEventScript::CEventScript(int iStepMs) : m_iStepMs(iStepMs)
{
    Line(0, "step " + std::to_string(iStepMs));
}

void CEventScript::Step(int iMs)
{
    PayOwedKey();
    Line(m_iFrame, "step " + std::to_string(iMs));
}

void CEventScript::Line(int iFrame, const std::string& strLine)
{
    m_strText += std::to_string(iFrame) + " " + strLine + "\n";
}

void CEventScript::Owe(int nFramesBefore, int iVk, int nFramesAfter)
{
    PayOwedKey();
    m_owed = {nFramesBefore, iVk, nFramesAfter};
}

void CEventScript::PayOwedKey()
{
    if (m_owed.iVk < 0)
        return;
    const SOwedKey owed = m_owed;
    Forgive();
    Wait(owed.nFramesBefore);
    Key(owed.iVk);
    Wait(owed.nFramesAfter);
}

void CEventScript::Wait(int nFrames)
{
    PayOwedKey();
    m_iFrame += nFrames;
}

void CEventScript::Click(float fX, float fY)
{
    PayOwedKey();
    char sz[64];
    std::snprintf(sz, sizeof sz, "%d %d", int(std::lround(fX)), int(std::lround(fY)));
    Line(m_iFrame, std::string("mousemove ") + sz);
    Line(m_iFrame + 1, std::string("lbuttondown ") + sz);
    Line(m_iFrame + 3, std::string("lbuttonup ") + sz);
    m_iFrame += 4;
}

void CEventScript::Drag(float fX0, float fY0, float fX1, float fY1, int nSteps)
{
    PayOwedKey();
    auto at = [](float x, float y)
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "%d %d", int(std::lround(x)), int(std::lround(y)));
        return std::string(sz);
    };
    Line(m_iFrame, "mousemove " + at(fX0, fY0));
    Line(m_iFrame + 1, "lbuttondown " + at(fX0, fY0));
    m_iFrame += 2;
    for (int i = 1; i <= nSteps; ++i)
        Line(m_iFrame++, "mousemove " + at(fX0 + (fX1 - fX0) * i / nSteps, fY0 + (fY1 - fY0) * i / nSteps));
    Line(m_iFrame + 2, "lbuttonup " + at(fX1, fY1));
    m_iFrame += 3;
}

void CEventScript::Key(int iVk)
{
    PayOwedKey();
    Line(m_iFrame, "keydown " + std::to_string(iVk));
    Line(m_iFrame + 1, "keyup " + std::to_string(iVk));
    m_iFrame += 2;
}

void CEventScript::Snap(const std::string& strFile)
{
    PayOwedKey();
    Line(m_iFrame, "snap " + strFile);
}

void CEventScript::Comment(const std::string& strText)
{
    m_strText += "# " + strText + "\n";
}

void CEventScript::Close()
{
    PayOwedKey();
    Line(m_iFrame, "close");
}

SSceneView FitView(const SPlayGeometry& g, float fSceneW, float fSceneH, float fLeft, float fBottom)
{
    SSceneView v;
    v.fZoom = std::max((g.fScreenW - fLeft) / fSceneW, (g.fScreenH - fBottom) / fSceneH);
    v.fX = fLeft;
    v.fY = std::min(0.0f, (g.fScreenH - fBottom) - fSceneH * v.fZoom);
    return v;
}

bool MakePlayThrough(const SGameSource& game, const std::map<std::string, std::string>& texts,
                     const SPlayGeometry& geometry, bool bTimed, CEventScript* pScript,
                     std::vector<SPlayedLevel>* pLevels, SPlayChecks* pChecks, std::string* pError)
{
    CPlayer player(game, texts, geometry, bTimed, pScript, pChecks, pError);
    return player.Play(pLevels);
}

std::string SPlayChecks::Text() const
{
    std::string str;
    auto number = [&](int i) { str += " " + std::to_string(i); };
    for (const STab& t : tabs)
    {
        str += "tab " + t.strTooltip + " " + t.strPicture;
        for (int i : {t.x, t.y, t.w, t.h, t.u, t.v})
            number(i);
        str += "\n";
    }
    for (const SSnapTabs& t : snapTabs)
    {
        str += "tabs " + t.strSnap;
        for (const std::string& strTooltip : t.tooltips)
            str += " " + strTooltip;
        str += "\n";
    }
    for (const SGone& g : gone)
    {
        str += "gone " + g.strSnap + " " + g.strReference;
        for (int i : {g.x, g.y, g.w, g.h})
            number(i);
        str += " " + g.strObject + "\n";
    }
    return str;
}
