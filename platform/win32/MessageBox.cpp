// MessageBoxW on SDL's message boxes, on GTK's where SDL cannot show one, or on standard error in the
// non-interactive mode.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/DialogModel.h"
#include "platform/win32/Internal.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"

namespace
{
std::vector<SMessageBoxButton> ButtonsOf(UINT uType)
{
    switch (uType & 0x0F)
    {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

// The default button: MB_DEFBUTTON1..3, falling back to the first.
size_t DefaultIndex(UINT uType, size_t nButtons)
{
    const size_t i = (uType >> 8) & 0x0F;
    return i < nButtons ? i : 0;
}

// The button Escape presses: the first No or Cancel, or the only one; none (-1) for Abort, Retry, Ignore.
int EscapeIndex(const std::vector<SMessageBoxButton>& buttons)
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].iAnswer == IDCANCEL || buttons[i].iAnswer == IDNO || buttons.size() == 1)
            return static_cast<int>(i);
    return -1;
}

// SDL's box; false when it cannot be shown (an X server without the core fonts and no zenity, for one).
bool ShowSdlBox(HWND hWnd, const SMessageBoxRequest& request, int iEscape, int* piAnswer)
{
    const char* pszSkip = std::getenv("BRANNOC_NO_SDL_MESSAGEBOX");
    if (pszSkip && std::strcmp(pszSkip, "1") == 0)
        return false;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < request.nButtons; ++i)
    {
        Uint32 uFlags = 0;
        if (i == request.iDefault)
            uFlags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (static_cast<int>(i) == iEscape)
            uFlags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({uFlags, request.pButtons[i].iAnswer, request.pButtons[i].pszLabel});
    }
    SDL_MessageBoxData box = {};
    box.flags = request.eIcon == MBICON_ERROR     ? SDL_MESSAGEBOX_ERROR
                : request.eIcon == MBICON_WARNING ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    box.window = LayerGetSDLWindow(hWnd);
    box.title = request.pszCaption;
    box.message = request.pszText;
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int iAnswer = 0;
    if (SDL_ShowMessageBox(&box, &iAnswer) != 0)
        return false;
    // Closed without a button: the default.
    *piAnswer = iAnswer >= 0 ? iAnswer : request.pButtons[request.iDefault].iAnswer;
    return true;
}
} // namespace

bool LayerIsNonInteractive()
{
    const char* psz = std::getenv("BRANNOC_NONINTERACTIVE");
    if (psz && std::strcmp(psz, "1") == 0)
        return true;
    const char* pszX = std::getenv("DISPLAY");
    const char* pszWayland = std::getenv("WAYLAND_DISPLAY");
    return !(pszX && *pszX) && !(pszWayland && *pszWayland);
}

int MessageBoxW(HWND hWnd, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType)
{
    const std::string strText = Utf16ToUtf8(pszText);
    const std::string strCaption = pszCaption ? Utf16ToUtf8(pszCaption) : "Error";
    const std::vector<SMessageBoxButton> buttons = ButtonsOf(uType);
    const int iEscape = EscapeIndex(buttons);
    const UINT uIcon = uType & 0xF0;
    SMessageBoxRequest request = {};
    request.pszCaption = strCaption.c_str();
    request.pszText = strText.c_str();
    request.eIcon = uIcon == MB_ICONERROR     ? MBICON_ERROR
                    : uIcon == MB_ICONWARNING ? MBICON_WARNING
                                              : MBICON_INFORMATION;
    request.pButtons = buttons.data();
    request.nButtons = buttons.size();
    request.iDefault = DefaultIndex(uType, buttons.size());
    request.iEscapeAnswer = buttons[iEscape >= 0 ? size_t(iEscape) : request.iDefault].iAnswer;

    if (!LayerIsNonInteractive())
    {
        int iAnswer = 0;
        // GTK's box where SDL's cannot be shown.
        if ((LayerInitVideo() && ShowSdlBox(hWnd, request, iEscape, &iAnswer)) ||
            LayerShowWidgetMessageBox(request, &iAnswer))
            return iAnswer;
        // No box could be shown: fall through to standard error.
    }
    std::fprintf(stderr, "%s\n%s\n", strCaption.c_str(), strText.c_str());
    std::fflush(stderr);
    return buttons[request.iDefault].iAnswer;
}
