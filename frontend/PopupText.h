// CPopupText: paged, typed-out dialog text with speaker labels and speech bubble; DrawTextCallback, the draw
// callback of every text node.
#pragma once

#include "engine/core/3DMath.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
class C3DCallbackContainer;
class CStringsFile;

constexpr DWORD POPUP_TEXT_UNITS = 4096;
// States.
constexpr INT POPUP_SPEAKER_FADING_IN = 0;
constexpr INT POPUP_TYPING = 1;
constexpr INT POPUP_SHOWN = 2;
constexpr INT POPUP_SPEAKER_FADING_OUT = 3;

// Draws a text node's text with the main font at the node's position, in its colour, with its value as the
// alignment flags and its scale as the character width and height. Serves the menus, the popup texts, the
// panels and the particles' text emitters alike.
void DrawTextCallback(const vec3* pPosition, DWORD dwColor, const float* pScale, DWORD dwValue, void* pData,
                      void* pUserData);

class CPopupText : public CWorldComponent
{
public:
    explicit CPopupText(SSharedInfos* pSharedInfos);
    ~CPopupText() override;
    CPopupText(const CPopupText&) = delete;
    CPopupText& operator=(const CPopupText&) = delete;

    HRESULT Load() override;
    HRESULT Unload() override;
    virtual HRESULT Create(FLOAT fCharWidth, FLOAT fCharHeight);

    // Called by the world, the levels and the panels; virtual so that tests can stand in for a text.
    // Once a frame: places the text, steps the state, takes the navigation command; returns the command.
    virtual INT UpdateText(INT iCommand, FLOAT fY);
    virtual void RenderBackground(BYTE bScreenshot, BYTE bBlack, BYTE bBackground);
    virtual void RenderText();
    virtual void ReloadText(CStringsFile* pStrings);
    virtual void SetText(INT iStringIndex, const WCHAR* pszText);
    virtual void SetTextFormat(INT iStringIndex, const WCHAR* pszFormat, ...);
    virtual void Clear();
    // True when the page buffer was empty before (the first page).
    virtual bool LayoutPage(BYTE bAnimate);
    // False when already on the first page.
    virtual bool PreviousPage();

    SSharedInfos* m_pSharedInfos;
    const WCHAR* m_pszPage = nullptr;
    const WCHAR* m_pszNext = nullptr;
    INT m_nLabel = -1;
    INT m_nPrevLabel = -1;
    WCHAR* m_szSource = nullptr; // POPUP_TEXT_UNITS units each; owned
    WCHAR* m_szPage = nullptr;
    WCHAR* m_szTyped = nullptr;
    DWORD m_nPageLength = 0;
    DWORD m_nTyped = 0;
    INT m_nStringIndex = -1;
    FLOAT m_fCharWidth = 0.0f, m_fCharHeight = 0.0f;
    C3DCallbackContainer* m_pTextNode = nullptr;
    INT m_nState = POPUP_SHOWN;
    FLOAT m_fProgress = 0.0f;
    vec3 m_vOffset = {0.0f, 0.0f, 0.0f};
};
