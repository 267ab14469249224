// CMenus: the game's menu pages, screen buttons, credits and entry validators over CMenuDialog.
#pragma once

#include "frontend/MenuDialog.h"

struct SProgressRecord;
class C3DTexture;

constexpr DWORD MENU_TEXTURE_SLOTS = 43;
constexpr DWORD MENU_BUTTON_QUADS = 43;
// Texture slots.
enum : DWORD
{
    MENU_TEXTURE_NAV = 0,
    MENU_TEXTURE_COLLECTION,
    MENU_TEXTURE_EXTENDED_EDITION,
    MENU_TEXTURE_PROFILES,
    MENU_TEXTURE_MODES,
    MENU_TEXTURE_LANGS,
    MENU_TEXTURE_CREDITS_EDITOR,
    MENU_TEXTURE_CREDITS_GRAPHICS,
    MENU_TEXTURE_CREDITS_DEVELOPER,
    MENU_TEXTURE_PLATFORM,
    MENU_TEXTURE_GAMES,
    MENU_TEXTURE_SOCIAL,
};
// Menu commands the world reads after Render.
constexpr INT MENU_COMMAND_MORE_GAMES = 6;
constexpr INT MENU_COMMAND_NEW_NORMAL = 8;
constexpr INT MENU_COMMAND_CONTINUE_NORMAL = 9;
constexpr INT MENU_COMMAND_NEW_TIMED = 10;
constexpr INT MENU_COMMAND_CONTINUE_TIMED = 11;
constexpr INT MENU_COMMAND_MORE_BONUS = 12;
constexpr INT MENU_COMMAND_CREDITS = 39;
constexpr INT MENU_COMMAND_LEGALS = 40;
// PickScreenButton when none was released; UpdateCredits when no logo was clicked.
constexpr INT SCREEN_BUTTON_NONE = 30;
constexpr INT CREDITS_NO_LOGO = 101;
// The flags the main menu screen shows its screen buttons with.
constexpr DWORD SCREEN_BUTTONS_MAIN_MENU = 0x1E5;

class CMenus : public CMenuDialog
{
public:
    explicit CMenus(SSharedInfos* pSharedInfos);
    ~CMenus() override;

    HRESULT Load() override;
    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    HRESULT Read(CStream* pStream) override;
    INT OnClose() override;
    INT OnNextEx() override;
    INT OnNext() override;
    INT OnPrevious() override;
    const SMenuItem* GetPageItems(DWORD* pdwCount) override;
    void AttachNavButtons(C3DContainer* pPage) override;
    HRESULT GetItemText(const SMenuItem* pItem, WCHAR* pszOut, DWORD dwMax, BYTE bMeasuring) override;
    WORD GetItemWidth(const SMenuItem* pItem) override;
    WORD GetItemMinLines(const SMenuItem* pItem) override;
    FLOAT GetPageCentreY() override;
    vec3* GetShadowOffset(vec3* pOut, DWORD dwPlacement) override;
    FLOAT GetSliderValue(const SMenuItem* pItem) override;
    void SetItemIcon(DWORD dwIconBit, const SMenuItem* pItem, C3DObjectContainer* pNode) override;
    void SetNavButtonIcon(DWORD dwId, C3DObjectContainer* pNode) override;

    // Called by the world, the levels and the score client; virtual so that tests can stand in for the menus.
    virtual void SendScores();
    virtual void HideScreenButtons();
    virtual void ShowScreenButtons(DWORD dwFlags);
    virtual void ShowScreenButtonsById(const DWORD* pdwIds, DWORD dwCount);
    virtual void UpdateScreenButtons();
    virtual void RenderScreenButtons();
    // The id of the screen button released over the one pressed, else SCREEN_BUTTON_NONE.
    virtual INT PickScreenButton();
    virtual HRESULT LoadCredits();
    virtual void UnloadCredits();
    // The clicked logo 6, 7 or 8, else CREDITS_NO_LOGO.
    virtual INT UpdateCredits();
    virtual void RenderCredits();
    virtual HRESULT LoadGamesButtonsTexture();
    virtual void UnloadGamesButtonsTexture();
    virtual void FormatProgressTime(SProgressRecord* pRecord);

    HRESULT OnProfileNameEntered(const WCHAR* pszEntry);
    HRESULT OnLoginEntered(const WCHAR* pszEntry);
    HRESULT OnPasswordEntered(const WCHAR* pszEntry);
    HRESULT OnEmailEntered(const WCHAR* pszEntry);
    HRESULT LoadFrameTextures();
    void BuildButtons();

    C3DTexture* m_pTextures[MENU_TEXTURE_SLOTS] = {};
    C3DContainer* m_pScreenButtons = nullptr;
    C3DContainer* m_pCredits = nullptr;
    INT m_nWebState = 0;
    FLOAT m_fLargeButtonHalfWidth = 0.0f;
    FLOAT m_fCreditsHalfSize = 0.0f;
};
