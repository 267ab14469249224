// CMiniGameLevel: what the four mini-game kinds share: a locked camera, press, drag and release taken by the
// level, no misses, stars, clock or hints, the SOLVE and SKIP buttons with their charges, the tutorial pages'
// common steps and the end of a solved stage.
#pragma once

#include "game/scene/Level.h"

// Screen buttons of the menus' screen-buttons container that every mini-game uses alike.
constexpr DWORD MINIGAME_BUTTON_RESTART = 0;
constexpr DWORD MINIGAME_BUTTON_NEVER = 1;
constexpr DWORD MINIGAME_BUTTON_SOLVE = 2;
constexpr DWORD MINIGAME_BUTTON_SOLVE_CHARGING = 3;
constexpr DWORD MINIGAME_BUTTON_SKIP = 4;
constexpr DWORD MINIGAME_BUTTON_SKIP_CHARGING = 5;
// Screen buttons that only the tutorial pages show.
constexpr DWORD MINIGAME_BUTTON_TUTORIAL_FIRST = 14;
constexpr DWORD MINIGAME_BUTTON_TUTORIAL_LAST = 20;
// Create and render flags of the boards and frames (the pieces use the scene mesh's).
constexpr DWORD MINIGAME_QUAD_CREATE_FLAGS = 0x8010;
constexpr DWORD MINIGAME_QUAD_RENDER_FLAGS = 0xC29;
// Texture and filter flags of the mini-games' textures.
constexpr DWORD MINIGAME_TEXTURE_FLAGS = 1;
constexpr DWORD MINIGAME_FILTER_FLAGS = 0x52;
// The level mode of a solved stage that leads on through its arrow objects.
constexpr INT MINIGAME_MODE_ARROWS = 6;
// Where the charge bursts go off, as fractions of the virtual screen.
constexpr FLOAT MINIGAME_CHARGE_BURST_X = 0.95f;
constexpr FLOAT MINIGAME_SOLVE_BURST_Y = 0.77f;
constexpr FLOAT MINIGAME_SKIP_BURST_Y = 0.89f;
// The character the tutorial texts mark the part that only applies with a hint reward with: a line break
// when the stage rewards hints, the end of the text otherwise.
constexpr WCHAR MINIGAME_TUTORIAL_MARKER = u'^';
// What a tutorial page does with the marker before its page is laid out.
constexpr INT TUTORIAL_MARKER_KEPT = 0;
constexpr INT TUTORIAL_MARKER_LINE_BREAK = 1;
constexpr INT TUTORIAL_MARKER_END = 2;

// What tells the mini-game kinds apart where their steps are alike: the element type, the size of their stage
// record, and their tutorial kind and pages. The default is a level of no kind (no stage record, every tutorial).
struct SMiniGameKind
{
    DWORD dwType = ELEMENT_TYPE_LEVEL;
    size_t nStageSize = 0;
    DWORD dwTutorialKind = TUTORIAL_KIND_ALL;
    INT iFirstTutorialPage = 0;
    INT iLastTutorialPage = 0;
};

class CMiniGameLevel : public CLevel
{
public:
    CMiniGameLevel(SSharedInfos* pSharedInfos, WORD wIndex, const SMiniGameKind& kind = SMiniGameKind());
    ~CMiniGameLevel() override;

    // Stage records of the kind's size.
    HRESULT AllocStages(DWORD dwCount) override;
    DWORD GetTutorialKind() override;
    INT GetFirstTutorialPage() override;
    INT GetLastTutorialPage() override;

    DWORD IsCameraLocked() override;
    bool IgnoresMisses() override;
    bool HandlesDrag() override;
    bool IsHudHidden() override;
    bool IsObjectListHidden() override;
    bool IsHintRechargePaused() override;
    bool IsHintDisabled() override;
    bool HasNoStars() override;
    bool UsesHints() override;
    INT OnLeave() override;

    // The progress record: the level base's part, then the kind's own.
    HRESULT WriteProgress(CStream* pStream) final;
    HRESULT ReadProgress(CStream* pStream, DWORD dwVersion) final;
    // The kind's own part of the progress record; a read that fails leaves the level as it was. A level of no
    // kind has none.
    virtual HRESULT WriteKindProgress(CStream* pStream);
    virtual HRESULT ReadKindProgress(CStream* pStream);
    // The SOLVE and SKIP charges as a progress record read them back.
    void RestoreCharges(FLOAT fSolve, FLOAT fSkip);

    // The SOLVE and SKIP charge steps of every frame; pabButtons: the kind's screen-button bytes (0 to 5 at
    // least).
    void UpdateCharges(BYTE* pabButtons);
    // Both charges full again (a stage is entered) and the games-buttons picture ready.
    void StartCharges();
    // True while a solved stage must not end yet: a busy world, an unsolved or timed-out stage, the solution
    // overlay shown or about to be, or a level or stage already asked for.
    bool IsStageEndHeld(BYTE bSolved);
    // The shared end of a solved stage with the kind's solved flag and next-stage and next-level fields: the
    // bonus panel in the bonus replay, else the next level (or the game's end, once the stage's leave text was
    // read), the next stage, or the arrow mode. True when it ended the stage this frame.
    bool EndSolvedStage(BYTE bSolved, INT iNextStage, INT iNextLevel);

    // Tutorial pages: the string of page iPage (entry iPage + 4 of the tutorial ids), "MISSING STRING !!!" past
    // the table; *piIndex receives the id.
    const WCHAR* GetTutorialString(INT iPage, INT* piIndex);
    // The page's text into the tutorial popup (plain), laid out animated.
    void ShowTutorialPlain(INT iPage);
    // The same formatted with one or two integer arguments, the marker kept, or made a line break or the end of
    // the text before the page is laid out.
    void ShowTutorialFormat(INT iPage, INT iFirst, INT iSecond, INT iMarker = TUTORIAL_MARKER_KEPT);
    // The strings manager's code of the marker character.
    WCHAR TutorialMarker();
    // The tutorial popup's text with the marker made a line break (bLineBreak) or the end of the text.
    void ApplyTutorialMarker(bool bLineBreak);
    // The tutorial popup's text with the marker turned into a line break (bLineBreak) or cut there, drawn at the
    // screen centre.
    void RenderMarkedTutorialText(bool bLineBreak);
    // One screen button alone, then the tutorial popup's text.
    void RenderTutorialButtonPage(DWORD dwButton);
    // The screen buttons whose byte is set among dwCount, ascending.
    void RenderScreenButtons(const BYTE* pabButtons, DWORD dwCount);
    // The last of a frame's drawing: the arrow objects' overlay in the arrow mode, else the screen buttons.
    void RenderButtonsOrOverlay(const BYTE* pabButtons, DWORD dwCount);
    // The tutorial's first page: the stage's hint reward and the most hints a player holds.
    void ShowRewardPage(INT iPage, WORD wHintReward);
    // A tutorial page of the whole minutes the SOLVE (bSolve) or the SKIP charge takes.
    void ShowChargePage(INT iPage, bool bSolve);
    // Whole minutes of a charge in frames.
    static INT ChargeMinutes(FLOAT fFrames);

private:
    SMiniGameKind m_kind;
};
