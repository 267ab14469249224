// X11 views of the layer's windows and keyboard for tests: held keys through XTest, a window's X properties, and the
// screen as a player sees and touches it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

// Holds the left Shift key on the default display (DISPLAY) through XTest. The server lets go of a client's keys
// when it disconnects, so the returned connection stays open until ReleaseHeldShift; null on failure.
void* HoldShift();
void ReleaseHeldShift(void* pConnection);

// Makes the atom on the display (":N") and keeps a connection open until CloseXConnection, since the server
// forgets its atoms once its last client leaves; null on failure. SDL writes some window properties, such as
// _MOTIF_WM_HINTS, only when their atom exists, which with no window manager running it may not.
void* MakeXAtom(const char* pszDisplay, const char* pszAtom);
void CloseXConnection(void* pConnection);

// What the X server says of an SDL window: whether _NET_WM_STATE lists _NET_WM_STATE_FULLSCREEN, the decorations
// that _MOTIF_WM_HINTS asks for (-1 without the property), its size and place on the root window, the class of its
// WM_CLASS (what a desktop entry's StartupWMClass names) and the first picture of its _NET_WM_ICON (width, height,
// then its pixels as 0xAARRGGBB, rows from the top; empty without the property). False when the window is not an
// X11 one.
struct SXWindowState
{
    bool bFullscreen;
    int iDecorations;
    int iWidth, iHeight, iX, iY;
    std::string strClass;
    std::vector<uint32_t> icon;
};
bool ReadXWindowState(SDL_Window* pWindow, SXWindowState* pOut);
// The same of a mapped top-level window of the display (":N") whose name is the title, as another process shows
// it: waits until fnWanted holds for its state, reading it again each time the server tells of a change, for at
// most iTimeoutMs. False when the time runs out or the window goes first; pOut then holds the last state read.
bool WaitForXWindow(const char* pszDisplay, const char* pszTitle,
                    const std::function<bool(const SXWindowState&)>& fnWanted, int iTimeoutMs, SXWindowState* pOut);

// The pixel (x, y) of the window's client area as the X server holds it, as 0xRRGGBB; false when it cannot be read.
bool ReadXWindowPixel(SDL_Window* pWindow, int iX, int iY, unsigned* pRgb);

// Answers a shown top-level window of the display (":N") whose name is the title, as a player would: with a key
// (an X keysym name such as "Return"), the window is given the focus and the key pressed and let go through XTest;
// with null, the window's close box is asked for (WM_DELETE_WINDOW). False when no such window is shown.
bool AnswerXWindow(const char* pszDisplay, const char* pszTitle, const char* pszKey);

// The screen of a display (":N") as a player meets it: its pixels as the server holds them, the pointer moved and
// its first button pressed through XTest, and the drawing the server tells of (the DAMAGE extension), so that a test
// waits for the program's frames instead of for a time.
class CXScreen
{
public:
    CXScreen() = default;
    ~CXScreen();
    CXScreen(const CXScreen&) = delete;
    CXScreen& operator=(const CXScreen&) = delete;
    // False when the display cannot be opened or lacks XTest or DAMAGE.
    bool Open(const char* pszDisplay);
    // The whole screen, RGB rows top first.
    bool Read(int* piWidth, int* piHeight, std::vector<uint8_t>* pRgb);
    // Waits until the server has told of nUpdates drawings on the screen since the last wait (a program's frames),
    // for at most iTimeoutMs; false when the time runs out first.
    bool WaitForUpdates(int nUpdates, int iTimeoutMs);
    // The pointer to (x, y) of the screen; a click there: the button held over a few drawings of the screen, as a
    // player's click lasts a few frames. False when the time runs out or XTest fails.
    bool Move(int iX, int iY);
    bool Click(int iX, int iY, int iTimeoutMs);

private:
    void* m_pDisplay = nullptr;
    unsigned long m_damage = 0;
    int m_iDamageEvent = 0;
};
