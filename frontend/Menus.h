// CMenus: the game's menu pages, screen buttons, credits and entry validators over CMenuDialog.
#pragma once

#include <string>
#include <vector>

#include "frontend/MenuDialog.h"

struct SGameData;
struct SProgressRecord;
class C3DTexture;
class CHiddenObjectsWorld;
struct SDamagedSave;
class CWebScoring;

constexpr DWORD MENU_TEXTURE_SLOTS = 43;
constexpr DWORD MENU_BUTTON_QUADS = 43;
// The largest page holds 12 items; pages 0 to 34 exist.
constexpr DWORD MENU_PAGE_ITEMS = 12;
constexpr DWORD MENU_PAGE_COUNT = 35;
constexpr DWORD MENU_FRAME_TEXTURES = 9;
constexpr DWORD SCREEN_BUTTON_COUNT = 29;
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
// Quads of the button mesh.
enum : DWORD
{
    MENU_QUAD_WHOLE = 0,
    MENU_QUAD_GRID2 = 1,        // 1-4: the cells of a 2 x 2 grid, row by row
    MENU_QUAD_GRID4 = 5,        // 5-20: the cells of a 4 x 4 grid
    MENU_QUAD_LARGE_GRID4 = 21, // 21-36: the same at the large button size
    MENU_QUAD_SMALL_A = 37,
    MENU_QUAD_SMALL_B = 38,
    MENU_QUAD_COLLECTION = 39,
    MENU_QUAD_EXTENDED_EDITION = 40,
    MENU_QUAD_CREDITS = 41,
    MENU_QUAD_PLATFORM = 42,
};
// Steps of the account and score-upload flow (m_nWebState).
enum : INT
{
    MENU_WEB_IDLE = 0,
    MENU_WEB_ACCOUNT_SHOWN = 1,
    MENU_WEB_ACCOUNT_SEND = 2,
    MENU_WEB_ACCOUNT_WAIT = 3,
    MENU_WEB_SCORES_SHOWN = 4,
    MENU_WEB_SCORES_SEND = 5,
    MENU_WEB_SCORES_WAIT = 6,
};
// The entry pages' character sets.
extern const WCHAR g_szMenuNameSet[];
extern const WCHAR g_szMenuLoginSet[];
extern const WCHAR g_szMenuPasswordSet[];
extern const WCHAR g_szMenuEmailSet[];
// The stored account (login, password, e-mail) keeps to the sets and lengths of its entry pages. A field read back
// from a file goes into the score requests' query as it stands, where "&", "=", "?" or "#" would add or change
// keys: it is checked when the options are read and before each request is composed.
bool AreAccountFieldsValid(const SGameData* pData);
// Clears each account field that does not keep to its page's rules, and the account flag with it.
void ClearInvalidAccountFields(SGameData* pData);
// The reserved developer profile names: keys of this section of the per-game settings file.
constexpr WCHAR MENU_DEVELOPER_SECTION[] = u"DEVELOPER";
constexpr const WCHAR* MENU_DEVELOPER_KEYS[2] = {u"RESERVED_PROFILE_NAME_1", u"RESERVED_PROFILE_NAME_2"};

// The menu data file "%s_menu_dialog.raw": after the common header, the frames' border size, the click sound's
// index in the sound-name table (0xFFFF none) and the string index of every item id.
struct SMenuDialogSource
{
    FLOAT fBorderSize = 0.0f;
    WORD wClickSound = 0xFFFF;
    DWORD adwItemStrings[MENU_ITEM_COUNT] = {};
};
// Writes the whole file (common header with the application name, then the fields) to an open stream.
HRESULT WriteMenuDialogFile(CStream* pStream, const char* pszAppName, const SMenuDialogSource& source);

// Items of the Play page naming a saved game that cannot be continued, and the texts of the message of a failed
// save (its title, its head, the reasons, and its ends during the play and at the quit); none is a page's own.
constexpr DWORD MENU_ITEM_DAMAGED_STORY = 32;
constexpr DWORD MENU_ITEM_DAMAGED_TIMED = 33;
constexpr DWORD MENU_ITEM_SAVE_FAILED_TITLE = 74;
constexpr DWORD MENU_ITEM_SAVE_FAILED = 75;
constexpr DWORD MENU_ITEM_SAVE_FAILED_PLAY = 76;
constexpr DWORD MENU_ITEM_SAVE_FAILED_QUIT = 77;
constexpr DWORD MENU_ITEM_SAVE_DENIED = 78;
constexpr DWORD MENU_ITEM_SAVE_NO_FOLDER = 79;
constexpr DWORD MENU_ITEM_SAVE_DISK_FULL = 80;
constexpr DWORD MENU_ITEM_SAVE_OTHER = 81;
constexpr DWORD MENU_ITEM_SAVE_NO_PARENT = 82;
constexpr DWORD MENU_ITEM_SAVE_FOREIGN = 83;
constexpr DWORD MENU_ITEM_SAVE_TOO_LARGE = 84;
// The message of saved games that cannot be read back: its title, the head before each save, the lines before its
// copy or saying that none could be kept, and its end.
constexpr DWORD MENU_ITEM_DAMAGED_TITLE = 85;
constexpr DWORD MENU_ITEM_DAMAGED_HEAD = 86;
constexpr DWORD MENU_ITEM_DAMAGED_KEPT = 87;
constexpr DWORD MENU_ITEM_DAMAGED_NOT_KEPT = 88;
constexpr DWORD MENU_ITEM_DAMAGED_END = 89;
// The texts of the message that other users can change the folder of the saves: its title, its head, the two
// reasons and its end.
constexpr DWORD MENU_ITEM_SAVE_OPEN_TITLE = 90;
constexpr DWORD MENU_ITEM_SAVE_OPEN = 91;
constexpr DWORD MENU_ITEM_SAVE_OPEN_OWNER = 92;
constexpr DWORD MENU_ITEM_SAVE_OPEN_WRITABLE = 93;
constexpr DWORD MENU_ITEM_SAVE_OPEN_PLAY = 94;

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
    // The password page shows one '*' for each character typed: the password never appears on the screen.
    WCHAR GetEntryMask() override;
    // The longest entry and the character set of an entry page; false for other pages.
    static bool GetEntryRules(INT nPage, DWORD* pdwMax, const WCHAR** ppszSet);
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
    // The right edge of what the credits page shows at its left: the logos' column and the version line. The
    // credits text stands right of it.
    FLOAT CreditsLogosRight();
    virtual HRESULT LoadGamesButtonsTexture();
    virtual void UnloadGamesButtonsTexture();
    virtual void FormatProgressTime(SProgressRecord* pRecord);
    // Tells the player in a message box that the game cannot save into the folder, why (the system's error code),
    // and, during the play, that it goes on, or, at the quit, that the progress since the last save is lost.
    virtual void TellSaveFailure(const WCHAR* pszFolder, DWORD dwError, BYTE bAtQuit);
    // Tells the player in a message box, as a failed save is told, that other users can change the folder that
    // holds the saves (it is another user's, or others may write in it), and that the game goes on.
    virtual void TellFolderOthersCanChange(const WCHAR* pszFolder, BYTE bOtherOwner);
    // Tells the player in one message box which saved games cannot be read back, where the copy of each is kept,
    // and that a new game can take its place.
    virtual void TellDamagedSaves(const std::vector<SDamagedSave>& vSaves);

    HRESULT OnProfileNameEntered(const WCHAR* pszEntry);
    HRESULT OnLoginEntered(const WCHAR* pszEntry);
    HRESULT OnPasswordEntered(const WCHAR* pszEntry);
    HRESULT OnEmailEntered(const WCHAR* pszEntry);
    HRESULT LoadFrameTextures();
    void BuildButtons();
    // The credits page's version line, decoded for the font.
    void FormatVersionLine(WCHAR* pszLine, DWORD dwUnits);
    // What a click on a page node does; every id handled plays the click sound afterwards.
    void OnNodeClicked(DWORD dwId);

    C3DTexture* m_pTextures[MENU_TEXTURE_SLOTS] = {};
    C3DContainer* m_pScreenButtons = nullptr;
    C3DContainer* m_pCredits = nullptr;
    INT m_nWebState = 0;
    FLOAT m_fLargeButtonHalfWidth = 0.0f;
    FLOAT m_fCreditsHalfSize = 0.0f;

protected:
    CHiddenObjectsWorld* Game() const;
    SGameData* Data() const;
    CWebScoring* Scoring() const;
    // The string of an item id through the item string table.
    const WCHAR* ItemString(DWORD dwId) const;
    // A stored text (name, login, e-mail) as shown: turned into symbols in the indexed mode.
    void CopyShown(WCHAR* pszOut, DWORD dwMax, const WCHAR* pszText) const;
    // An item's string as a message box shows it, and a warning box of the game's window with an item's title.
    std::u16string ShownItem(DWORD dwId) const;
    void ShowWarning(const std::u16string& strText, DWORD dwTitle) const;
    // An entry converted back to the default character set in the indexed mode.
    void CopyEntry(WCHAR* pszOut, DWORD dwMax, const WCHAR* pszEntry) const;
    // One of the nine records is completed and not yet sent.
    bool HasUnsentRecord() const;
    // CWebScoring::Reset, only with a network engine and a score client.
    void ResetScoring();
    // The validator of the entry page shown (13-16).
    void ValidateEntry();
    // A login or password entry: nothing when empty, else stored (converted back) and the next page shown.
    HRESULT StoreAccountEntry(WCHAR* pszField, DWORD dwUnits, const WCHAR* pszEntry, INT nNextPage);
    // One step of the score-upload flow after the frame's drawing.
    void StepWebState();
    // The width the entry line is measured to: NAV_NEXT_BUTTON_POS_X - NAV_PREV_BUTTON_POS_X - 3 button halves.
    FLOAT EntryLimit() const;

private:
    HRESULT BuildScreenButtons();
    void SetQuad(DWORD dwQuad, float a, float b, float u0, float v0, float u1, float v1);
    void ShowScreenButton(DWORD dwId);
    C3DObjectContainer* AddButtonNode(C3DContainer* pParent, DWORD dwId, DWORD dwTexture, DWORD dwQuad, float x,
                                      float y, float fHitX, float fHitY);
    void AddPageItem(DWORD dwId);

    C3DTexture* m_pFrameTextures[MENU_FRAME_TEXTURES] = {};
    SMenuItem m_pageItems[MENU_PAGE_ITEMS] = {};
    DWORD m_dwPageItems = 0;
    // The value of each slider's last click sound (music, sounds, brightness).
    FLOAT m_fLastSliderClick[3] = {-1.0f, -1.0f, -1.0f};
    FLOAT m_fCollectionHalfWidth = 0.0f, m_fCollectionHalfHeight = 0.0f;
    FLOAT m_fExtendedHalfWidth = 0.0f, m_fExtendedHalfHeight = 0.0f;
    FLOAT m_fPlatformHalfWidth = 0.0f, m_fPlatformHalfHeight = 0.0f;
    C3DObjectContainer* m_pScreenButtonNodes[SCREEN_BUTTON_COUNT] = {};
    std::vector<std::u16string> m_developerNames;
};
