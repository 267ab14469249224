// CToolbar: the bar of objects to find and the menubar with its five buttons.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/LinkedList.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class CStream;
class C3DObject;
class C3DEngine;
class C3DTexture;
class CQuarnelFont;
class C3DContainer;
class CNinePartFrame;
class CInertiaPosition;

// Layouts: 0 simple texts, 1 images and texts; TOOLBAR_NO_LAYOUT before the first.
constexpr DWORD TOOLBAR_LAYOUT_COUNT = 2;
constexpr INT TOOLBAR_NO_LAYOUT = 2;
// Menubar buttons (parts of the buttons object and node ids).
constexpr DWORD TOOLBAR_BUTTON_OBJECTIVE = 0;
constexpr DWORD TOOLBAR_BUTTON_OBJECTIVE_NONE = 1;
constexpr DWORD TOOLBAR_BUTTON_ZOOM = 2;
constexpr DWORD TOOLBAR_BUTTON_ZOOM_FIXED = 3;
constexpr DWORD TOOLBAR_BUTTON_PAUSE = 4;
constexpr DWORD TOOLBAR_BUTTON_COUNT = 5;
// Entry states.
constexpr DWORD TOOLBAR_ENTRY_FADING_IN = 0;
constexpr DWORD TOOLBAR_ENTRY_SHOWN = 1;
constexpr DWORD TOOLBAR_ENTRY_HIGHLIGHTED = 2;
constexpr DWORD TOOLBAR_ENTRY_LEAVING = 3;
constexpr DWORD TOOLBAR_ENTRY_PULSING = 4;

struct SToolbarLayout
{
    FLOAT fHeight;
    DWORD dwBarColor;
    DWORD dwTextColor;
};

// One entry of the list (48 bytes).
struct SToolbarEntry
{
    INT iCount;
    BYTE bShown;
    INT iKey; // game-string index of the object's name
    WORD wLevel;
    WORD wImage; // silhouette-mesh part of the picture
    FLOAT fTextWidth, fTextHeight;
    FLOAT fImageWidth, fImageHeight;
    DWORD dwState;
    FLOAT fProgress;
    FLOAT fOffset;
    FLOAT fSlide;
};

class CToolbar : public CWorldComponent
{
public:
    explicit CToolbar(SSharedInfos* pSharedInfos);
    ~CToolbar() override;

    HRESULT Load() override;
    HRESULT Unload() override;
    void Update() override;

    // Called by the world and the levels; virtual so that tests can stand in for the toolbar.
    // RESULT_FAILED when it is the current layout.
    virtual HRESULT SetLayout(INT iLayout);
    virtual void RenderBody();
    virtual void RenderList();
    virtual void RenderFrame();
    virtual void RenderMenubar();
    virtual void DrawButton(DWORD dwButton, FLOAT fX, FLOAT fY);
    virtual void DrawBarText(INT iStringIndex);
    virtual void Clear();
    virtual void AddObject(INT iKey, WORD wLevel, WORD wImage, FLOAT fWidth, FLOAT fHeight, BYTE bAnimate);
    virtual bool OnObjectFound(INT iKey, WORD wLevel, DWORD dwObject, BYTE bAnimate);
    // The entry's shown flag; 0 when the key is not listed.
    virtual BYTE FindObject(INT iKey);
    virtual void HighlightObject(INT iKey);
    virtual INT GetTotalCount();
    virtual void MeasureAll();
    virtual void ResetScroll();
    virtual HRESULT OnPointerDown(FLOAT fX, FLOAT fY);
    virtual HRESULT OnPointerMove(FLOAT fX, FLOAT fY, FLOAT* pfDelta);
    virtual HRESULT OnPointerUp(FLOAT fX, FLOAT fY);
    // 0 when the point is on the menubar column or on the bar.
    virtual HRESULT IsOnHud(FLOAT fX, FLOAT fY);
    virtual HRESULT OnButton();
    virtual void UpdateButtons();
    virtual HRESULT WriteState(CStream* pStream);
    virtual HRESULT ReadState(CStream* pStream);
    // The bar's height in the current layout (0 before the first).
    virtual FLOAT GetBarHeight() const;

    SSharedInfos* m_pSharedInfos;
    BYTE m_bChanging = 0;
    DWORD m_dwFadeColor = 0;
    FLOAT m_fFadeInSpeed = 0.0f, m_fRenderSpeed = 0.0f, m_fHighlightSpeed = 0.0f, m_fFadeOutSpeed = 0.0f;
    FLOAT m_fStageSpeed = 1.0f;
    C3DObject* m_pBody = nullptr;
    CNinePartFrame* m_pBarFrame = nullptr;
    SToolbarLayout m_layouts[TOOLBAR_LAYOUT_COUNT] = {};
    INT m_iLayout = TOOLBAR_NO_LAYOUT;
    FLOAT m_fFrameBorder = 0.0f;
    C3DObject* m_pMenubar = nullptr;
    FLOAT m_fMenubarWidth = 0.0f;
    C3DObject* m_pButtons = nullptr;
    CLinkedList m_listEntries; // SToolbarEntry, owned
    DWORD m_dwEntryCount = 0;
    FLOAT m_fStartX = 0.0f, m_fSeparatorX = 0.0f;
    FLOAT m_fTextAreaWidth = 0.0f;
    BYTE m_bAnimateLast = 1;
    DWORD m_dwShownLimit = 0;
    BYTE m_bCentred = 0;
    DWORD m_dwLiveEntries = 0;
    BYTE m_bDragging = 0;
    FLOAT m_fScroll = 0.0f;
    CInertiaPosition* m_pListInertia = nullptr;
    FLOAT m_fPhase = 0.0f;
    DWORD m_dwScrollState = 0;
    FLOAT m_fRelease = 0.0f;
    C3DContainer* m_pMenubarNode = nullptr;
    // The frame's nine textures, loaded by the toolbar and given back at its unload.
    C3DTexture* m_apFrameTextures[9] = {};
    FLOAT m_fButtonHalfWidth = 0.0f;
    // The objective, zoom and pause positions.
    vec3 m_vButtonPositions[3] = {};

private:
    C3DEngine* Engine() const;
    CQuarnelFont* Font() const;
    HRESULT LoadMenubar();
    HRESULT LoadButtons();
    HRESULT MakeMenubarNode();
    void FreeEntries();
    SToolbarEntry* FindEntry(INT iKey);
    // What the entry takes in the bar: its text in layout 0, its picture in layout 1.
    FLOAT EntryWidth(const SToolbarEntry* pEntry) const;
    // The entry's text as shown, in the font's characters (ENTRY_TEXT_UNITS units).
    void FormatEntryText(const SToolbarEntry* pEntry, WCHAR* pszOut) const;
    // Measures the entry's text; with bSlide, a text that lost its count slides back over the width it lost.
    void MeasureEntry(SToolbarEntry* pEntry, bool bSlide);
    void UpdateScroll(FLOAT fFrame);
    void StopListInertia();
    void DrawSilhouette(const SToolbarEntry* pEntry, FLOAT fX, FLOAT fY, FLOAT fAlpha);
    bool InBar(FLOAT fX, FLOAT fY) const;
};
