// CMoreItemsPanel: the paged grid of pictures shared by the more-games and bonus panels.
#pragma once

#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DObject;
class C3DContainer;
class C3DTexture;
class CMenus;
class CPopupText;
class CStringsFile;

constexpr DWORD PANEL_TITLE_UNITS = 260;
// The quads of the grid and their shadows.
constexpr DWORD PANEL_CREATE_FLAGS = 0x28010;
constexpr DWORD PANEL_RENDER_FLAGS = 0x20C29;
constexpr DWORD PANEL_SHADOW_COLOR = 0x7F000000;
// Titles: drop shadow, centred on the screen with the node's x as an offset.
constexpr WORD PANEL_TITLE_FLAGS = 0x104;

// The fields every item record starts with.
struct SMoreItem
{
    WCHAR szTitle[PANEL_TITLE_UNITS];
    INT iColumn;
    INT iRow;
    BYTE bEnabled;
};

class CMoreItemsPanel : public CWorldComponent
{
public:
    explicit CMoreItemsPanel(SSharedInfos* pSharedInfos);
    ~CMoreItemsPanel() override;
    CMoreItemsPanel(const CMoreItemsPanel&) = delete;
    CMoreItemsPanel& operator=(const CMoreItemsPanel&) = delete;

    HRESULT Load() override;
    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    // The panel's load for a language; the kinds load their own data and call this one.
    virtual HRESULT Create(INT iLanguage);
    virtual SMoreItem* GetItem(DWORD dwIndex) = 0;

    // Lays out the enabled items on pages; fTextWidth x fTextHeight is the largest title's size.
    HRESULT BuildGrid(DWORD dwEnabledCount, DWORD dwColumns, DWORD dwRows, FLOAT fTextWidth, FLOAT fTextHeight);
    void ShowPanelPage(DWORD dwPage);

    SSharedInfos* m_pSharedInfos;
    C3DObject* m_pGrid = nullptr;
    void* m_pItems = nullptr; // the kind's records; owned
    DWORD m_nCount = 0;
    DWORD m_nPage = 0;
    DWORD m_nPages = 0;
    CPopupText* m_pPopup = nullptr;
    C3DContainer* m_pPages = nullptr;
    CStringsFile* m_pStrings = nullptr;
    C3DTexture* m_pPicture = nullptr; // the thumbnails' picture

protected:
    CMenus* Menus() const;
    // The panel's string table of a language ("_strings.<code><part>..." under "strings/"); a language outside
    // the table means the strings manager's current one. The old table stays when the new one cannot be read.
    HRESULT OpenStrings(INT iLanguage, const WCHAR* pszPart, const WCHAR* pszClass);
    // The picture of the game text's key "<prefix>WIN32" in a section.
    HRESULT LoadPicture(const WCHAR* pszSection, const WCHAR* pszKeyPrefix, const WCHAR* pszDefault);
    // A title of the string table as characters, '|' turned into a line break; its size at the titles' size
    // widens *pfWidth and *pfHeight.
    void TakeTitle(DWORD dwEntry, WCHAR* pszOut, FLOAT* pfWidth, FLOAT* pfHeight);
    // The grid's navigation buttons; 996 and 998 turn the page (true when the command was taken).
    bool UpdatePageNavigation(INT iCommand);
    // The item released over the one pressed on the page shown, or -1.
    INT PickItem() const;
    void PlayClickSound();

    FLOAT m_fBand = 0.0f; // the navigation band below the pages
};
