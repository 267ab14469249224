// CMiniGameLevel: what the four mini-game kinds share: a locked camera, press, drag and release taken by the
// level, no misses, stars, clock or hints, the SOLVE and SKIP buttons with their charges, and the end of a
// solved stage.
#pragma once

#include "game/scene/Level.h"

// Screen buttons of the menus' screen-buttons container that every mini-game uses alike.
constexpr DWORD MINIGAME_BUTTON_RESTART = 0;
constexpr DWORD MINIGAME_BUTTON_NEVER = 1;
constexpr DWORD MINIGAME_BUTTON_SOLVE = 2;
constexpr DWORD MINIGAME_BUTTON_SOLVE_CHARGING = 3;
constexpr DWORD MINIGAME_BUTTON_SKIP = 4;
constexpr DWORD MINIGAME_BUTTON_SKIP_CHARGING = 5;
// Create and render flags of the boards and frames (the pieces use the scene mesh's).
constexpr DWORD MINIGAME_QUAD_CREATE_FLAGS = 0x8010;
constexpr DWORD MINIGAME_QUAD_RENDER_FLAGS = 0xC29;
// Texture and filter flags of the mini-games' textures.
constexpr DWORD MINIGAME_TEXTURE_FLAGS = 1;
constexpr DWORD MINIGAME_FILTER_FLAGS = 0x52;

class CMiniGameLevel : public CLevel
{
public:
    CMiniGameLevel(SSharedInfos* pSharedInfos, WORD wIndex);
    ~CMiniGameLevel() override;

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

    // The SOLVE and SKIP charge steps of every frame; pabButtons: the kind's screen-button bytes.
    void UpdateCharges(BYTE* pabButtons);
    // The shared end of a solved stage with the kind's solved flag and next-stage and next-level fields.
    INT EndSolvedStage(BYTE bSolved, INT iNextStage, INT iNextLevel);
};
