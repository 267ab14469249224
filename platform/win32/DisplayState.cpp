// What the layer asks of and tells the X display through Xlib, beside SDL: the modifier keys held now, and the
// fullscreen state and place of a window when no window manager keeps them.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "platform/win32/Internal.h"

namespace
{
// -1 untried, 0 no display, 1 open. The connection stays open: GetKeyState may be asked every frame. It is a
// plain Xlib connection, so no toolkit is loaded for it and the keyboard is seen before any window exists.
int g_iState = -1;
Display* g_pDisplay = nullptr;

Display* OpenDisplay()
{
    if (g_iState < 0)
    {
        g_pDisplay = XOpenDisplay(nullptr);
        g_iState = g_pDisplay ? 1 : 0;
    }
    return g_iState == 1 ? g_pDisplay : nullptr;
}
} // namespace

bool LayerModifierHeld(UINT uVirtualKey)
{
    unsigned int uMask = 0;
    switch (uVirtualKey)
    {
    case VK_SHIFT:
        uMask = ShiftMask;
        break;
    case VK_CONTROL:
        uMask = ControlMask;
        break;
    case VK_MENU:
        uMask = Mod1Mask;
        break;
    default:
        return false;
    }
    Display* pDisplay = OpenDisplay();
    // The keyboard extension asks the server for the keyboard's modifier state on each call.
    XkbStateRec state;
    return pDisplay && XkbGetState(pDisplay, XkbUseCoreKbd, &state) == Success && (state.mods & uMask) != 0;
}

void LayerSyncFullscreenState(SDL_Window* pWindow, bool bFullscreen)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // SDL's own connection: the window is SDL's, and the change is flushed on it.
    Display* pDisplay = info.info.x11.display;
    const Window window = info.info.x11.window;
    const Atom atomFullscreen = XInternAtom(pDisplay, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom atomState = XInternAtom(pDisplay, "_NET_WM_STATE", False);
    // A window manager keeps the state itself, on the request SDL sends it for a mapped window; one that does
    // lists the fullscreen state among the hints of the root window's _NET_SUPPORTED.
    Atom atomActual = None;
    int iFormat = 0;
    unsigned long ulCount = 0, ulAfter = 0;
    unsigned char* pData = nullptr;
    bool bManaged = false;
    if (XGetWindowProperty(pDisplay, DefaultRootWindow(pDisplay), XInternAtom(pDisplay, "_NET_SUPPORTED", False), 0,
                           4096, False, XA_ATOM, &atomActual, &iFormat, &ulCount, &ulAfter, &pData) == Success &&
        pData)
    {
        const Atom* pAtoms = reinterpret_cast<const Atom*>(pData);
        for (unsigned long i = 0; i < ulCount && !bManaged; ++i)
            bManaged = pAtoms[i] == atomFullscreen;
        XFree(pData);
    }
    if (bManaged)
        return;
    // Nobody else makes the window cover the display: it is moved and sized to the display's bounds here (SDL
    // then hears of its new size from the server). Leaving fullscreen, the caller gives it its size back.
    SDL_Rect bounds;
    if (bFullscreen && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(pWindow), 0), &bounds) == 0)
    {
        XMoveResizeWindow(pDisplay, window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                          static_cast<unsigned>(bounds.h));
        XRaiseWindow(pDisplay, window);
    }
    std::vector<Atom> states;
    pData = nullptr;
    if (XGetWindowProperty(pDisplay, window, atomState, 0, 256, False, XA_ATOM, &atomActual, &iFormat, &ulCount,
                           &ulAfter, &pData) == Success &&
        pData)
    {
        const Atom* pAtoms = reinterpret_cast<const Atom*>(pData);
        for (unsigned long i = 0; i < ulCount; ++i)
            if (pAtoms[i] != atomFullscreen)
                states.push_back(pAtoms[i]);
        XFree(pData);
    }
    if (bFullscreen)
        states.push_back(atomFullscreen);
    XChangeProperty(pDisplay, window, atomState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    XFlush(pDisplay);
}

bool LayerFillWindowBackground(SDL_Window* pWindow, unsigned char byRed, unsigned char byGreen, unsigned char byBlue)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* pDisplay = info.info.x11.display;
    const Window window = info.info.x11.window;
    XWindowAttributes attributes;
    // GLX gives a window a DirectColor visual where the screen has one (a 24-bit Xvfb screen does); SDL fills
    // such a window's colormap with linear ramps, so its pixels mean what a TrueColor visual's do.
    if (!XGetWindowAttributes(pDisplay, window, &attributes) || !attributes.visual ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
        return false;
    // The brush's colour in the visual's pixel layout: each channel scaled into its mask.
    auto Channel = [](unsigned long ulMask, unsigned char by) -> unsigned long
    {
        if (!ulMask)
            return 0;
        int iShift = 0;
        while (!((ulMask >> iShift) & 1))
            ++iShift;
        const unsigned long ulMax = ulMask >> iShift;
        return ((by * ulMax + 127) / 255) << iShift;
    };
    const Visual* pVisual = attributes.visual;
    const unsigned long ulPixel =
        Channel(pVisual->red_mask, byRed) | Channel(pVisual->green_mask, byGreen) | Channel(pVisual->blue_mask, byBlue);
    // The server fills the window now, and again wherever it is exposed before the next frame is shown, as the
    // class brush does on Windows.
    XSetWindowBackground(pDisplay, window, ulPixel);
    XClearWindow(pDisplay, window);
    XSync(pDisplay, False);
    return true;
}
