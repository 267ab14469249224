// What the layer asks of and tells the X display through GDK, beside SDL: the modifier keys held now, and the
// fullscreen state of a window when no window manager keeps it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <vector>

#include "platform/win32/Internal.h"

namespace
{
// -1 untried, 0 no display, 1 open. The connection stays open: GetKeyState may be asked every frame.
int g_iState = -1;
GdkDisplay* g_pDisplay = nullptr;

GdkDisplay* OpenDisplay()
{
    if (g_iState < 0)
    {
        // The display GTK already opened for a dialog, else one of our own. gdk_display_open leaves the
        // process locale alone, unlike gtk_init.
        g_pDisplay = gdk_display_get_default();
        if (!g_pDisplay)
            g_pDisplay = gdk_display_open(nullptr);
        g_iState = g_pDisplay ? 1 : 0;
    }
    return g_iState == 1 ? g_pDisplay : nullptr;
}
} // namespace

bool LayerModifierHeld(UINT uVirtualKey)
{
    guint uMask = 0;
    switch (uVirtualKey)
    {
    case VK_SHIFT:
        uMask = GDK_SHIFT_MASK;
        break;
    case VK_CONTROL:
        uMask = GDK_CONTROL_MASK;
        break;
    case VK_MENU:
        uMask = GDK_MOD1_MASK;
        break;
    default:
        return false;
    }
    GdkDisplay* pDisplay = OpenDisplay();
    // The X11 keymap asks the server for the keyboard's state on each call.
    return pDisplay && (gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(pDisplay)) & uMask) != 0;
}

void LayerSyncFullscreenState(SDL_Window* pWindow, bool bFullscreen)
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* pDisplay = OpenDisplay();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!pDisplay || !GDK_IS_X11_DISPLAY(pDisplay) || !pWindow || !SDL_GetWindowWMInfo(pWindow, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    const GdkAtom atomFullscreen = gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN");
    // A window manager keeps the state itself, on the request SDL sends it for a mapped window.
    if (gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(pDisplay), atomFullscreen))
        return;
    GdkWindow* pForeign = gdk_x11_window_foreign_new_for_display(pDisplay, info.info.x11.window);
    if (!pForeign)
        return;
    const GdkAtom atomState = gdk_atom_intern_static_string("_NET_WM_STATE");
    const GdkAtom atomType = gdk_atom_intern_static_string("ATOM");
    std::vector<GdkAtom> states;
    GdkAtom atomActual = GDK_NONE;
    gint iFormat = 0, iLength = 0;
    guchar* pData = nullptr;
    if (gdk_property_get(pForeign, atomState, atomType, 0, 256, FALSE, &atomActual, &iFormat, &iLength, &pData) &&
        pData)
    {
        const GdkAtom* pAtoms = reinterpret_cast<const GdkAtom*>(pData);
        for (size_t i = 0; i < iLength / sizeof(GdkAtom); ++i)
            if (pAtoms[i] != atomFullscreen)
                states.push_back(pAtoms[i]);
        g_free(pData);
    }
    if (bFullscreen)
        states.push_back(atomFullscreen);
    gdk_property_change(pForeign, atomState, atomType, 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(states.data()), static_cast<gint>(states.size()));
    gdk_display_flush(pDisplay);
    g_object_unref(pForeign);
#else
    (void)pWindow;
    (void)bFullscreen;
#endif
}
