// CPopupText: paged, typed-out dialog text with speaker labels and speech bubble; DrawTextCallback, the draw
// callback of every text node.
#pragma once

#include <type_traits>

#include "engine/core/3DMath.h"
#include "engine/core/WorldComponent.h"
#include "platform/win32/Types.h"

struct SSharedInfos;
struct SSceneLabel;
class C3DCallbackContainer;
class CStringsFile;

constexpr DWORD POPUP_TEXT_UNITS = 4096;
// Integer arguments SetTextFormat hands to a format.
constexpr DWORD POPUP_FORMAT_MAX_ARGS = 4;
// States.
constexpr INT POPUP_SPEAKER_FADING_IN = 0;
constexpr INT POPUP_TYPING = 1;
constexpr INT POPUP_SHOWN = 2;
constexpr INT POPUP_SPEAKER_FADING_OUT = 3;

// Draws a text node's text with the main font at the node's position, in its colour, with its value as the
// alignment flags and its scale as the character width and height. Serves the menus, the popup texts, the
// panels and the particles' text emitters alike. The user data is the world (a CManagedWorld), the data the text.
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
    // Destroys the text node, clears and frees the buffers.
    HRESULT Unload() override;
    // The character size, the three buffers and the text node.
    virtual HRESULT Create(FLOAT fCharWidth, FLOAT fCharHeight);

    // Called by the world, the levels and the panels; virtual so that tests can stand in for a text.
    // Once a frame: places the text, steps the state, takes the navigation command; returns the command, or
    // NAV_NONE when the text took it, NAV_NEXT when the last page was passed, NAV_CLOSE when it was closed.
    virtual INT UpdateText(INT iCommand, FLOAT fY);
    virtual void RenderBackground(BYTE bScreenshot, BYTE bBlack, BYTE bBackground);
    virtual void RenderText();
    virtual void ReloadText(CStringsFile* pStrings);
    // The text as the strings manager holds it (symbol indices in the indexed mode); LayoutPage follows.
    virtual void SetText(INT iStringIndex, const WCHAR* pszText);
    // SetText of a format filled with integer arguments (at most POPUP_FORMAT_MAX_ARGS). A format that asks for
    // more arguments than given, or for anything but integers, is shown as it stands.
    template <typename... TArgs> void SetTextFormat(INT iStringIndex, const WCHAR* pszFormat, TArgs... args)
    {
        static_assert((std::is_integral_v<TArgs> && ...), "SetTextFormat takes integer arguments");
        static_assert(sizeof...(TArgs) <= POPUP_FORMAT_MAX_ARGS, "too many arguments");
        const INT aArgs[POPUP_FORMAT_MAX_ARGS] = {static_cast<INT>(args)...};
        SetTextFormatArgs(iStringIndex, pszFormat, aArgs, static_cast<DWORD>(sizeof...(TArgs)));
    }
    virtual void SetTextFormatArgs(INT iStringIndex, const WCHAR* pszFormat, const INT* pArgs, DWORD nArgs);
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

private:
    // The character of a markup symbol as the strings manager's symbol table gives it.
    WCHAR Symbol(char c) const;
    bool IsIndexed() const;
    // The label record of a speaker, or null for none or an index past the labels.
    const SSceneLabel* Speaker(INT iLabel) const;
    // A speaker that slides in from a side and speaks in the bubble.
    bool HasBubble(INT iLabel) const;
    // Where the speaker's bubble is centred, from the centre of the virtual screen.
    vec3 SpeakerPosition(INT iLabel) const;
    // Copies a text of characters into the source, turning the line-break symbol into line feeds.
    void SetSource(INT iStringIndex, const WCHAR* pszText);
    // Reads the markup block at the page start (labels, sound); returns where the page's text begins.
    const WCHAR* ParseMarkup(const WCHAR* p, const WCHAR* pEnd);
    void TakeMarkupValue(const WCHAR* pValue, const WCHAR* pEnd);
    // The width the page wraps at, for the page's speaker.
    WORD WrapWidth() const;
    void ShowWholePage();
    void PlayClickSound();
    void FreeBuffers();
};
