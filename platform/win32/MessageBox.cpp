// MessageBoxW on SDL's message boxes, or on standard error in the non-interactive mode.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/Internal.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"

namespace
{
struct SButton
{
    int iAnswer;
    const char* pszLabel;
};

std::vector<SButton> ButtonsOf(UINT uType)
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
    const std::vector<SButton> buttons = ButtonsOf(uType);
    const size_t iDefault = DefaultIndex(uType, buttons.size());

    if (!LayerIsNonInteractive() && LayerInitVideo())
    {
        std::vector<SDL_MessageBoxButtonData> data;
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            Uint32 uFlags = 0;
            if (i == iDefault)
                uFlags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (buttons[i].iAnswer == IDCANCEL || buttons[i].iAnswer == IDNO || buttons.size() == 1)
                uFlags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data.push_back({uFlags, buttons[i].iAnswer, buttons[i].pszLabel});
        }
        const UINT uIcon = uType & 0xF0;
        SDL_MessageBoxData box = {};
        box.flags = uIcon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                    : uIcon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
        box.window = LayerGetSDLWindow(hWnd);
        box.title = strCaption.c_str();
        box.message = strText.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        int iAnswer = 0;
        if (SDL_ShowMessageBox(&box, &iAnswer) == 0)
            return iAnswer >= 0 ? iAnswer : buttons[iDefault].iAnswer;
        // No box could be shown: fall through to standard error.
    }
    std::fprintf(stderr, "%s\n%s\n", strCaption.c_str(), strText.c_str());
    std::fflush(stderr);
    return buttons[iDefault].iAnswer;
}
