// The play-through event scripts, made from the level sources: the menu clicks from the logos to a new game, then
// every level played as a player would (objects clicked where the camera shows them, texts read page by page,
// tutorials closed, tooltips and use-zones, arrows, the quiz, the flashlight, the mini-games solved or skipped).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "content/tools/LevelSource.h"

// Where the game shows things: the virtual screen, the menubar at its left and the toolbar's heights (its text and
// its picture layout), as the game's settings give them.
struct SPlayGeometry
{
    float fScreenW = 1024.0f, fScreenH = 768.0f;
    float fMenubarW = 60.0f;
    float fBarTexts = 45.0f, fBarPictures = 90.0f;
    // Minutes the mini-games' SKIP button takes to charge.
    float fSkipChargeMinutes = 3.0f;
};

// One frame-numbered line list. Frames run at the script's fixed step.
class CEventScript
{
public:
    explicit CEventScript(int iStepMs);
    // From this frame on, each frame advances the virtual clock by iMs (the script's own step: StepMs()).
    void Step(int iMs);
    int StepMs() const { return m_iStepMs; }
    void Wait(int nFrames);
    // A press and a release at one place, the pointer moved there first.
    void Click(float fX, float fY);
    // A press, a move in steps and a release.
    void Drag(float fX0, float fY0, float fX1, float fY1, int nSteps);
    void Key(int iVk);
    void Snap(const std::string& strFile);
    void Comment(const std::string& strText);
    void Close();
    // A key owed: written before the next event the script writes (after nFramesBefore, then nFramesAfter more),
    // unless Forgive drops it first; a comment is no event.
    void Owe(int nFramesBefore, int iVk, int nFramesAfter);
    void Forgive() { m_owed.iVk = -1; }
    int Frame() const { return m_iFrame; }
    const std::string& Text() const { return m_strText; }

private:
    void Line(int iFrame, const std::string& strLine);
    void PayOwedKey();
    int m_iStepMs;
    int m_iFrame = 0;
    struct SOwedKey
    {
        int nFramesBefore = 0, iVk = -1, nFramesAfter = 0;
    };
    SOwedKey m_owed;
    std::string m_strText;
};

// A level of the play-through: its first and last frame.
struct SPlayedLevel
{
    std::string strName;
    int iFirstFrame = 0, iLastFrame = 0;
};

// What the play-through's snaps show, as the sources have it: the tabs that stand on the menubar and the places of
// the objects found in an earlier stage of the level.
struct SPlayChecks
{
    // A tooltip's tab where it stands closed: its box on the screen (x, y, w, h) and the texel of its picture that
    // shows the box's top-left pixel.
    struct STab
    {
        std::string strTooltip, strPicture;
        int x = 0, y = 0, w = 0, h = 0, u = 0, v = 0;
    };
    // A snap of the scene and the tooltips whose tabs it shows; the other tooltips' tabs are not drawn.
    struct SSnapTabs
    {
        std::string strSnap;
        std::vector<std::string> tooltips;
    };
    // The box on the screen of an object found in an earlier stage: in the snap it no longer looks as it did in
    // the reference snap, where the object stood.
    struct SGone
    {
        std::string strSnap, strReference, strObject;
        int x = 0, y = 0, w = 0, h = 0;
    };
    std::vector<STab> tabs;
    std::vector<SSnapTabs> snapTabs;
    std::vector<SGone> gone;

    // One line each: "tab TOOLTIP PICTURE X Y W H U V", "tabs SNAP [TOOLTIP...]", "gone SNAP REFERENCE X Y W H
    // OBJECT".
    std::string Text() const;
};

// Screen position of a scene point at the fitting zoom with the camera at its start: the scene's left edge at the
// menubar (Left) and its bottom on the toolbar (Bottom), or its top at the screen's top when the scene is taller.
struct SSceneView
{
    float fZoom = 1.0f, fX = 0.0f, fY = 0.0f;
    float ScreenX(double x) const { return fX + float(x) * fZoom; }
    float ScreenY(double y) const { return fY + float(y) * fZoom; }
};
SSceneView FitView(const SPlayGeometry& g, float fSceneW, float fSceneH, float fLeft, float fBottom);

// The whole play-through of a new game, in the normal mode or the timed one. The texts are the English tables' (key to
// text), read to know how many pages each text has and how long they take to appear; pChecks (or null) receives
// what its snaps show. False with the reason when a source names something the script cannot play.
bool MakePlayThrough(const SGameSource& game, const std::map<std::string, std::string>& texts,
                     const SPlayGeometry& geometry, bool bTimed, CEventScript* pScript,
                     std::vector<SPlayedLevel>* pLevels, SPlayChecks* pChecks, std::string* pError);
