// CMenuDialog: the menu dialog's pages of items, its frames, sliders, entry line and navigation buttons;
// CMenus supplies the pages.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/WorldComponent.h"
#include "engine/render/3DCallbackContainer.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CStream;
class C3DObject;
class C3DContainer;
class C3DObjectContainer;
class CNinePartFrame;
class C3DEngine;
class CManagedWorld;
class CQuarnelFont;
class CStringsManager;

// Navigation commands of the menu dialog and of every paged screen; NAV_NONE: nothing this frame.
constexpr INT NAV_NONE = 4;
constexpr INT NAV_PREVIOUS = 996;
constexpr INT NAV_NEXT = 997;
constexpr INT NAV_NEXT_VALIDATE = 998;
constexpr INT NAV_CLOSE = 999;
constexpr DWORD NAV_BUTTON_COUNT = 4;

// Item ids 0 to 100.
constexpr DWORD MENU_ITEM_COUNT = 101;
constexpr DWORD MENU_ENTRY_UNITS = 260;

// Item kinds.
constexpr DWORD MENU_ITEM_TEXT = 0;
constexpr DWORD MENU_ITEM_BUTTON = 1;
constexpr DWORD MENU_ITEM_MODE_BUTTON = 2;
constexpr DWORD MENU_ITEM_TEXT_BLOCK = 3;
constexpr DWORD MENU_ITEM_SLIDER = 4;
// Item states and their colours.
constexpr DWORD MENU_ITEM_NORMAL = 0;
constexpr DWORD MENU_ITEM_DIMMED = 1;
constexpr DWORD MENU_ITEM_DISABLED = 2;
constexpr DWORD MENU_DIMMED_COLOR = 0xFF7F7F7F;
constexpr DWORD MENU_DISABLED_COLOR = 0xAF7F7F7F;
constexpr DWORD MENU_WHITE_COLOR = 0xFFFFFFFF;
constexpr DWORD MENU_SHADOW_COLOR = 0x40000000;
// Every menu quad is a screen mesh with 16-bit indices drawn in one colour.
constexpr DWORD MENU_CREATE_FLAGS = 0x28010;
constexpr DWORD MENU_RENDER_FLAGS = 0x20C29;
// Icon bits of an item's flags; each icon is clickable with its bit shifted by 4 and dimmed shifted by 8.
constexpr DWORD MENU_ICON_LEFT = 0x10000;
constexpr DWORD MENU_ICON_RIGHT = 0x20000;
constexpr DWORD MENU_ICON_SMALL_LEFT = 0x40000;
constexpr DWORD MENU_ICON_SMALL_RIGHT = 0x80000;
constexpr DWORD MENU_ICON_CLICKABLE_SHIFT = 4;
constexpr DWORD MENU_ICON_DIMMED_SHIFT = 8;

// One item of a page (8 words; also the layout of the item templates).
struct SMenuItem
{
    DWORD id;
    INT command; // -1: use id
    DWORD kind;
    DWORD state;
    DWORD shadow;
    DWORD columns;
    DWORD flags;
    FLOAT offsetY;
};

struct SNavButton
{
    vec3 vPosition;
    C3DObjectContainer* pNode;
};

class CMenuDialog : public CWorldComponent
{
public:
    explicit CMenuDialog(SSharedInfos* pSharedInfos);
    ~CMenuDialog() override;
    CMenuDialog(const CMenuDialog&) = delete;
    CMenuDialog& operator=(const CMenuDialog&) = delete;

    HRESULT Load() override;
    HRESULT Unload() override;
    void Update() override;
    void Render() override;
    virtual HRESULT ShowPage(INT iPage);
    virtual void PlayClickSound();
    virtual HRESULT LoadClickSound();
    virtual HRESULT Read(CStream* pStream);
    virtual INT OnClose() = 0;
    virtual INT OnNextEx() = 0;
    virtual INT OnNext() = 0;
    virtual INT OnPrevious() = 0;
    virtual const SMenuItem* GetPageItems(DWORD* pdwCount) = 0;
    virtual void AttachNavButtons(C3DContainer* pPage) = 0;
    // The item's text into pszOut (MENU_ENTRY_UNITS units); 0 only for an entry line.
    virtual HRESULT GetItemText(const SMenuItem* pItem, WCHAR* pszOut, DWORD dwMax, BYTE bMeasuring) = 0;
    // The character the entry line shows once for each character of the entry, 0 to show the entry itself.
    virtual WCHAR GetEntryMask();
    virtual WORD GetItemWidth(const SMenuItem* pItem);
    virtual WORD GetItemMinLines(const SMenuItem* pItem);
    virtual HRESULT CreateButtonMesh(DWORD dwQuadCount);
    virtual void SetTextCallback(PFCONTAINERDRAW pfCallback);
    virtual FLOAT GetPageCentreY() = 0;
    virtual vec3* GetShadowOffset(vec3* pOut, DWORD dwPlacement) = 0;
    // 0..1, or -1 when the slider has no target.
    virtual FLOAT GetSliderValue(const SMenuItem* pItem) = 0;
    virtual void SetItemIcon(DWORD dwIconBit, const SMenuItem* pItem, C3DObjectContainer* pNode) = 0;
    virtual void SetNavButtonIcon(DWORD dwId, C3DObjectContainer* pNode) = 0;
    virtual FLOAT GetBorderSize();
    virtual void FillWithWidestGlyph(WCHAR* pszOut, DWORD dwCount, const WCHAR* pszAllowed, FLOAT fWidthLimit);

    // Called by the world, the popup texts and the panels; virtual so that tests can stand in for the menus.
    virtual void HideNavButtons();
    virtual void ShowNavButtons(BYTE bPrevious, BYTE bNext, BYTE bClose);
    virtual void UpdateNavButtons();
    virtual void RenderNavButtons();
    // NAV_PREVIOUS, NAV_NEXT, the id of the navigation button released over the one pressed, or NAV_NONE.
    virtual INT PickNavButton();
    // A frame of the dialog's look behind a text of that size centred at (x, y) (fCharHeight its character
    // height), as much larger than the text as a button's frame is, at the alpha.
    virtual void RenderBacking(FLOAT fX, FLOAT fY, FLOAT fTextWidth, FLOAT fTextHeight, FLOAT fCharHeight,
                               BYTE byAlpha);

    // Lights the steps under the pointer; returns the value 0..1.
    FLOAT SetSliderFromPointer(C3DContainer* pSlider);
    // Lights the steps of a value; returns it clamped to 0..1.
    FLOAT SetSliderValue(C3DContainer* pSlider, FLOAT fValue);
    // The character typed this frame into the entry: 0 when Return or line feed was typed (the caller validates),
    // RESULT_FAILED otherwise.
    INT HandleTextInput(DWORD dwMaxLength, const WCHAR* pszAllowed);

    SSharedInfos* m_pSharedInfos;
    FLOAT m_fBorderSize = 0.0f;
    CNinePartFrame* m_pButtonFrame = nullptr;
    CNinePartFrame* m_pTextFrame = nullptr;
    CNinePartFrame* m_pBackingFrame = nullptr;
    FLOAT m_fWidthRatio = 0.0f, m_fHeightRatio = 0.0f;
    FLOAT m_fSliderHalfWidth = 1.0f, m_fSliderHalfHeight = 1.0f;
    FLOAT m_fButtonHalfWidth = 1.0f, m_fSmallButtonHalfWidth = 1.0f;
    FLOAT m_fSmallBorderRatioX = 0.0f, m_fSmallBorderRatioY = 0.0f;
    FLOAT m_fSpacing = 0.0f;
    INT m_nCurrentPage = -1;
    DWORD* m_pItemStrings = nullptr; // MENU_ITEM_COUNT string indices; owned
    INT m_nCommand = -1;
    C3DObject* m_pButtonMesh = nullptr;
    C3DObject* m_pSliderMesh = nullptr;
    C3DContainer* m_pPageContainer = nullptr;
    C3DCallbackContainer* m_pEntryLine = nullptr;
    WCHAR m_szEntry[MENU_ENTRY_UNITS] = {};
    // Close (999), next and validate (998), next (997), previous (996).
    SNavButton m_navButtons[NAV_BUTTON_COUNT] = {};
    C3DContainer* m_pNavContainer = nullptr;
    PFCONTAINERDRAW m_pfTextCallback = nullptr;
    WORD m_wClickSound = 0xFFFF;

protected:
    C3DEngine* Engine() const;
    CManagedWorld* World() const;
    CQuarnelFont* Font() const;
    CStringsManager* Strings() const;
    // The strings manager's symbol of a character (the character itself without a strings manager).
    WCHAR Symbol(WCHAR c) const;
    // The texts are symbol indices (charset font).
    bool IsIndexedMode() const;
    // The source kind of the menus' texture loads.
    DWORD TextureSourceKind() const;
    // Wraps pszText into pszOut at a character size and width with the strings manager's break rules.
    void Wrap(const WCHAR* pszText, WCHAR* pszOut, DWORD dwCapacity, FLOAT fCharWidth, FLOAT fCharHeight, WORD wWidth);
    // The node under both the press and the current pointer position among pRoot's children, on the frame the
    // left button was released; null otherwise.
    static C3DContainer* PickReleased(SSharedInfos* pSharedInfos, C3DContainer* pRoot);
    // Shows the entry (or its mask) followed by the cursor in the entry node, wrapped to the node's width when it
    // has one.
    void RefreshEntryLine();
    // Plays the sounds-manager entry of an index (entry 0 beyond the table) when it is loaded.
    void PlaySoundEntry(WORD wIndex);

private:
    void LightSteps(C3DContainer* pSlider, INT nLit);
};
