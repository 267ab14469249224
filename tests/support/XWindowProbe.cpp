// XTest key presses and X window properties, kept apart from the tests since Xlib's macros clash with theirs.
#include "support/XWindowProbe.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cstring>
#include <poll.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

// Looks at and drives X windows, either over SDL's own connection (ReadXWindowState,
// ReadXWindowPixel) or over a connection opened here for a named or default display. ReadState
// gathers a window's properties and geometry for both ReadXWindowState and WaitForXWindow, while
// FindShownWindow looks up windows by title for WaitForXWindow and AnswerXWindow. CXScreen keeps
// one connection from Open to its destructor, and its Click alternates XTest input with waits for
// DAMAGE reports. Requests are buffered by Xlib, so XSync is used where the server must have
// handled them before the code goes on.
void* HoldShift()
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return nullptr;
    XTestFakeKeyEvent(pDisplay, XKeysymToKeycode(pDisplay, XK_Shift_L), True, CurrentTime);
    XSync(pDisplay, False);
    return pDisplay;
}

// Undoes HoldShift and takes back its connection, which must not be used afterwards; null is
// accepted. XCloseDisplay sends the buffered key release before it disconnects.
void ReleaseHeldShift(void* pConnection)
{
    Display* pDisplay = static_cast<Display*>(pConnection);
    if (!pDisplay)
        return;
    XTestFakeKeyEvent(pDisplay, XKeysymToKeycode(pDisplay, XK_Shift_L), False, CurrentTime);
    XCloseDisplay(pDisplay);
}

void* MakeXAtom(const char* pszDisplay, const char* pszAtom)
{
    Display* pDisplay = XOpenDisplay(pszDisplay);
    if (!pDisplay)
        return nullptr;
    // With False the atom is created if it does not exist. The returned value is not needed, as
    // the atom's existence on the server is the whole purpose.
    XInternAtom(pDisplay, pszAtom, False);
    XSync(pDisplay, False);
    return pDisplay;
}

void CloseXConnection(void* pConnection)
{
    if (pConnection)
        XCloseDisplay(static_cast<Display*>(pConnection));
}

namespace
{
// The last X error seen while another program's windows are watched: they can go at any time between two requests,
// and Xlib's own handler would end the test process on the first BadWindow.
int g_iXError = Success;
// Replaces Xlib's default handler, which ends the process. Only the latest code is kept, so a
// caller clears g_iXError before the requests it wants to judge. Xlib ignores the returned value.
int RecordXError(Display*, XErrorEvent* pEvent)
{
    g_iXError = pEvent->error_code;
    return 0;
}

void ReadState(Display* pDisplay, Window window, SXWindowState* pOut)
{
    // Sends what is still buffered on this connection and waits for it, so the state read below
    // includes the effect of earlier requests. False keeps the queued events for their reader.
    XSync(pDisplay, False);
    *pOut = {};
    const Atom state = XInternAtom(pDisplay, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(pDisplay, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int iFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    // The length is in 32-bit units, so up to 64 atoms are read. A property that is not set still
    // returns Success, with no items, and leaves bFullscreen false.
    if (XGetWindowProperty(pDisplay, window, state, 0, 64, False, XA_ATOM, &type, &iFormat, &nItems, &nAfter, &pData) ==
            Success &&
        pData)
    {
        const Atom* pAtoms = reinterpret_cast<const Atom*>(pData);
        for (unsigned long i = 0; i < nItems; ++i)
            pOut->bFullscreen = pOut->bFullscreen || pAtoms[i] == fullscreen;
        XFree(pData);
    }
    // The hints are five longs: flags, functions, decorations, input mode, status.
    pOut->iDecorations = -1;
    // True looks the atom up without creating it. Creating it here would change what is being
    // observed, since SDL writes this property only when the atom exists.
    const Atom hints = XInternAtom(pDisplay, "_MOTIF_WM_HINTS", True);
    pData = nullptr;
    if (hints != None &&
        XGetWindowProperty(pDisplay, window, hints, 0, 5, False, hints, &type, &iFormat, &nItems, &nAfter, &pData) ==
            Success &&
        pData)
    {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits. Decorations are
        // the third item, so at least three must have arrived; otherwise -1 stays.
        if (iFormat == 32 && nItems >= 3)
            pOut->iDecorations = static_cast<int>(reinterpret_cast<const long*>(pData)[2]);
        XFree(pData);
    }
    XClassHint hint = {};
    if (XGetClassHint(pDisplay, window, &hint))
    {
        pOut->strClass = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    // Each picture of the icon: width, height and its pixels, one long each.
    const Atom icon = XInternAtom(pDisplay, "_NET_WM_ICON", False);
    pData = nullptr;
    // Reads at most 1,048,576 items, enough for one picture of 1000 by 1000 pixels with its two
    // size items.
    if (XGetWindowProperty(pDisplay, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &iFormat, &nItems, &nAfter,
                           &pData) == Success &&
        pData)
    {
        const long* pLongs = reinterpret_cast<const long*>(pData);
        // The first picture must have arrived whole, or the icon stays empty. A 16 by 16 picture
        // needs 256 pixels, so nItems must be at least 258.
        if (iFormat == 32 && nItems >= 2 && pLongs[0] > 0 && pLongs[1] > 0 &&
            static_cast<unsigned long>(pLongs[0] * pLongs[1]) <= nItems - 2)
        {
            // The 2 covers the width and height, which are copied ahead of the pixels. Pictures
            // after the first are left out.
            for (unsigned long i = 0; i < static_cast<unsigned long>(pLongs[0] * pLongs[1]) + 2; ++i)
                pOut->icon.push_back(static_cast<uint32_t>(pLongs[i]));
        }
        XFree(pData);
    }
    XWindowAttributes attributes = {};
    XGetWindowAttributes(pDisplay, window, &attributes);
    Window child;
    // The window's own origin is translated to root coordinates, because the x and y in its
    // attributes are relative to its parent, which may be a window manager's frame.
    XTranslateCoordinates(pDisplay, window, attributes.root, 0, 0, &pOut->iX, &pOut->iY, &child);
    pOut->iWidth = attributes.width;
    pOut->iHeight = attributes.height;
}

// A mapped child of the root named pszTitle, or None.
Window FindShownWindow(Display* pDisplay, const char* pszTitle)
{
    Window root = 0, parent = 0, found = None;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    if (!XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &root, &parent, &pChildren, &nChildren))
        return None;
    // Children come in stacking order from the bottom, so among several shown windows with the
    // same title the lowest one is taken. Only direct children of the root are looked at.
    for (unsigned int i = 0; i < nChildren && found == None; ++i)
    {
        XWindowAttributes attributes = {};
        char* pszName = nullptr;
        if (XGetWindowAttributes(pDisplay, pChildren[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(pDisplay, pChildren[i], &pszName) && pszName)
        {
            if (std::strcmp(pszName, pszTitle) == 0)
                found = pChildren[i];
            XFree(pszName);
        }
    }
    if (pChildren)
        XFree(pChildren);
    return found;
}
} // namespace

bool ReadXWindowState(SDL_Window* pWindow, SXWindowState* pOut)
{
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before SDL_GetWindowWMInfo, which uses it to tell
    // which layout of the struct the caller was built with.
    SDL_VERSION(&info.version);
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    ReadState(info.info.x11.display, info.info.x11.window, pOut);
    return true;
}

// Alternates between reading the state and sleeping until the server sends an event. The title is
// searched for again on each pass until a window is found; from then on that window is kept, even
// if its title changes.
bool WaitForXWindow(const char* pszDisplay, const char* pszTitle,
                    const std::function<bool(const SXWindowState&)>& fnWanted, int iTimeoutMs, SXWindowState* pOut)
{
    Display* pDisplay = XOpenDisplay(pszDisplay);
    if (!pDisplay)
        return false;
    // Windows mapped, moved and resized on the root are told as events, property changes of the window once it
    // is found; every event makes the state be read again.
    XSelectInput(pDisplay, DefaultRootWindow(pDisplay), SubstructureNotifyMask);
    const Uint64 qwEnd = SDL_GetTicks64() + static_cast<Uint64>(iTimeoutMs);
    Window window = None;
    bool bWanted = false, bGone = false;
    *pOut = {};
    // The handler belongs to the whole process, not to this connection, so the old one is kept and
    // put back at the end.
    const XErrorHandler pfOldHandler = XSetErrorHandler(RecordXError);
    for (;;)
    {
        // Root events were selected before this search, so a window mapped just after it still
        // wakes the loop. The window's own events are likewise selected before its state is read,
        // so that a change during or after the read leads to another one.
        if (window == None && (window = FindShownWindow(pDisplay, pszTitle)) != None)
            XSelectInput(pDisplay, window, PropertyChangeMask | StructureNotifyMask);
        if (window != None)
        {
            // Cleared before each read, so that an old error does not make a window seem gone. An
            // error caused by the XSelectInput above arrives during the read and is counted.
            g_iXError = Success;
            ReadState(pDisplay, window, pOut);
            XSync(pDisplay, False);
            // A window destroyed while it was read is gone, as its DestroyNotify will say.
            bGone = g_iXError == BadWindow;
            bWanted = !bGone && fnWanted(*pOut);
        }
        const Uint64 qwNow = SDL_GetTicks64();
        if (bWanted || bGone || qwNow >= qwEnd)
            break;
        pollfd p = {ConnectionNumber(pDisplay), POLLIN, 0};
        // poll sees only the socket, not events that Xlib has already read into its queue, so it
        // is called only when the queue is empty. XPending also sends buffered requests. The
        // subtraction cannot wrap, as qwNow is below qwEnd here.
        if (XPending(pDisplay) == 0 && poll(&p, 1, static_cast<int>(qwEnd - qwNow)) <= 0)
            break;
        // Empties the whole queue before the next read, so a burst of changes, such as many moves
        // in a row, costs one read instead of one for each event.
        while (XPending(pDisplay) > 0)
        {
            XEvent event;
            XNextEvent(pDisplay, &event);
            bGone = bGone || (window != None && (event.type == DestroyNotify || event.type == UnmapNotify) &&
                              event.xany.window == window);
        }
    }
    // Closed while RecordXError is still installed, as closing can bring in late errors about a
    // window that has gone.
    XCloseDisplay(pDisplay);
    XSetErrorHandler(pfOldHandler);
    return bWanted;
}

bool ReadXWindowPixel(SDL_Window* pWindow, int iX, int iY, unsigned* pRgb)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* pDisplay = info.info.x11.display;
    XSync(pDisplay, False);
    // The pixel must lie inside the window, and the window must be viewable; otherwise the server
    // answers with a BadMatch error.
    XImage* pImage = XGetImage(pDisplay, info.info.x11.window, iX, iY, 1, 1, AllPlanes, ZPixmap);
    if (!pImage)
        return false;
    const unsigned long ulPixel = XGetPixel(pImage, 0, 0);
    // Shifts the mask down to its lowest set bit, then scales the channel to 0..255. A 5-bit
    // channel has the shifted mask 31, so 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131. An
    // empty mask gives 0, with the divisor 1 avoiding a division by zero.
    auto Channel = [&](unsigned long ulMask)
    {
        int iShift = 0;
        while (ulMask && !(ulMask & 1))
        {
            ulMask >>= 1;
            ++iShift;
        }
        return static_cast<unsigned>(((ulPixel >> iShift) & ulMask) * 255 / (ulMask ? ulMask : 1));
    };
    *pRgb = Channel(pImage->red_mask) << 16 | Channel(pImage->green_mask) << 8 | Channel(pImage->blue_mask);
    XDestroyImage(pImage);
    return true;
}

bool AnswerXWindow(const char* pszDisplay, const char* pszTitle, const char* pszKey)
{
    Display* pDisplay = XOpenDisplay(pszDisplay);
    if (!pDisplay)
        return false;
    const Window window = FindShownWindow(pDisplay, pszTitle);
    if (window != None && pszKey)
    {
        // XTest keys go to whichever window has the focus, so the focus is set first. The server
        // accepts this only for a viewable window, and FindShownWindow returns no others.
        XSetInputFocus(pDisplay, window, RevertToPointerRoot, CurrentTime);
        const KeyCode code = XKeysymToKeycode(pDisplay, XStringToKeysym(pszKey));
        XTestFakeKeyEvent(pDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(pDisplay, code, False, CurrentTime);
    }
    else if (window != None)
    {
        XEvent event = {};
        // The close request that a window manager would send: a WM_PROTOCOLS message carrying
        // WM_DELETE_WINDOW. The program decides what to do with it; the window is not destroyed
        // from here.
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With NoEventMask the event goes to the client that created the window, whatever events
        // that client has selected.
        XSendEvent(pDisplay, window, False, NoEventMask, &event);
    }
    XSync(pDisplay, False);
    XCloseDisplay(pDisplay);
    return window != None;
}

CXScreen::~CXScreen()
{
    if (m_pDisplay)
    {
        Display* pDisplay = static_cast<Display*>(m_pDisplay);
        // The damage object belongs to this connection, so it is destroyed before the connection
        // is closed.
        if (m_damage)
            XDamageDestroy(pDisplay, m_damage);
        XCloseDisplay(pDisplay);
    }
}

bool CXScreen::Open(const char* pszDisplay)
{
    Display* pDisplay = XOpenDisplay(pszDisplay);
    if (!pDisplay)
        return false;
    // Stored before the extension checks, so the destructor closes the connection even when Open
    // returns false.
    m_pDisplay = pDisplay;
    int iEvent = 0, iError = 0, iMajor = 0, iMinor = 0;
    // Extension event numbers are assigned by the server, so the base kept in m_iDamageEvent is
    // needed later to recognise XDamageNotify in WaitForUpdates.
    if (!XTestQueryExtension(pDisplay, &iEvent, &iError, &iMajor, &iMinor) ||
        !XDamageQueryExtension(pDisplay, &m_iDamageEvent, &iError))
        return false;
    // Any drawing on the root window or inside it (the program's windows) is told as an event.
    m_damage = XDamageCreate(pDisplay, DefaultRootWindow(pDisplay), XDamageReportNonEmpty);
    XSync(pDisplay, False);
    return m_damage != 0;
}

bool CXScreen::Read(int* piWidth, int* piHeight, std::vector<uint8_t>* pRgb)
{
    Display* pDisplay = static_cast<Display*>(m_pDisplay);
    if (!pDisplay)
        return false;
    const Window root = DefaultRootWindow(pDisplay);
    XWindowAttributes attributes = {};
    XGetWindowAttributes(pDisplay, root, &attributes);
    XImage* pImage = XGetImage(pDisplay, root, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!pImage)
        return false;
    // Finds the position of a mask's lowest set bit: 0xFF0000 gives 16, and an empty mask gives 0.
    // Read uses it to move each channel down without scaling it, unlike ReadXWindowPixel.
    auto Shift = [](unsigned long ulMask)
    {
        int i = 0;
        while (ulMask && !(ulMask & 1))
        {
            ulMask >>= 1;
            ++i;
        }
        return i;
    };
    const int iRed = Shift(pImage->red_mask), iGreen = Shift(pImage->green_mask), iBlue = Shift(pImage->blue_mask);
    // The cast makes the product size_t from the first factor on. A 640 by 480 screen takes
    // 921,600 bytes.
    pRgb->resize(size_t(attributes.width) * attributes.height * 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const unsigned long ulPixel = XGetPixel(pImage, x, y);
            // Rows are packed without padding: at width 640, pixel (5, 2) starts at (2 * 640 + 5)
            // * 3 = 3855.
            uint8_t* p = &(*pRgb)[(size_t(y) * attributes.width + x) * 3];
            p[0] = static_cast<uint8_t>((ulPixel & pImage->red_mask) >> iRed);
            p[1] = static_cast<uint8_t>((ulPixel & pImage->green_mask) >> iGreen);
            p[2] = static_cast<uint8_t>((ulPixel & pImage->blue_mask) >> iBlue);
        }
    XDestroyImage(pImage);
    *piWidth = attributes.width;
    *piHeight = attributes.height;
    return true;
}

// Counts damage reports, including those already queued when it is called. One report can cover
// several drawings, since no other is sent until the damage is cleared. With nUpdates 0 it returns
// true at once.
bool CXScreen::WaitForUpdates(int nUpdates, int iTimeoutMs)
{
    Display* pDisplay = static_cast<Display*>(m_pDisplay);
    if (!pDisplay)
        return false;
    const Uint64 qwEnd = SDL_GetTicks64() + static_cast<Uint64>(iTimeoutMs);
    int nSeen = 0;
    while (nSeen < nUpdates)
    {
        // Each report is taken and the damage cleared, so that the next drawing is reported again.
        while (nSeen < nUpdates && XPending(pDisplay) > 0)
        {
            XEvent event;
            XNextEvent(pDisplay, &event);
            if (event.type == m_iDamageEvent + XDamageNotify)
            {
                // Empties the damage region. With XDamageReportNonEmpty a report comes only when
                // an empty region gets its first damage, so without this no second report would
                // follow. The request is buffered, and the next XPending sends it.
                XDamageSubtract(pDisplay, m_damage, None, None);
                ++nSeen;
            }
        }
        const Uint64 qwNow = SDL_GetTicks64();
        // The count is tested before the clock, so a last report that arrives right at the
        // deadline still succeeds.
        if (nSeen >= nUpdates)
            break;
        if (qwNow >= qwEnd)
            return false;
        pollfd p = {ConnectionNumber(pDisplay), POLLIN, 0};
        // A timeout (0) is not handled here: the loop takes in whatever arrived, then the clock
        // check above ends the wait.
        if (poll(&p, 1, static_cast<int>(qwEnd - qwNow)) < 0)
            return false;
        // Reads what arrived into the queue.
        XEventsQueued(pDisplay, QueuedAfterReading);
    }
    return true;
}

bool CXScreen::Move(int iX, int iY)
{
    Display* pDisplay = static_cast<Display*>(m_pDisplay);
    if (!pDisplay || !XTestFakeMotionEvent(pDisplay, DefaultScreen(pDisplay), iX, iY, CurrentTime))
        return false;
    // Makes sure the server has handled the motion before Click starts to wait for the drawing
    // that follows it.
    XSync(pDisplay, False);
    return true;
}

// Moves, presses and releases, with a wait for three damage reports after each step. iTimeoutMs
// applies to each wait separately, so 1000 allows up to about three seconds in all. The program
// must keep drawing, or the first wait times out before the button is pressed.
bool CXScreen::Click(int iX, int iY, int iTimeoutMs)
{
    Display* pDisplay = static_cast<Display*>(m_pDisplay);
    // Each step is let through a few of the program's frames before the next, as a player's hand is slower than
    // a frame.
    if (!Move(iX, iY) || !WaitForUpdates(3, iTimeoutMs))
        return false;
    // pDisplay needs no null check of its own, as Move has already returned false without a
    // connection.
    if (!XTestFakeButtonEvent(pDisplay, 1, True, CurrentTime))
        return false;
    XSync(pDisplay, False);
    if (!WaitForUpdates(3, iTimeoutMs))
        return false;
    if (!XTestFakeButtonEvent(pDisplay, 1, False, CurrentTime))
        return false;
    XSync(pDisplay, False);
    return WaitForUpdates(3, iTimeoutMs);
}
