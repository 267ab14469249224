// The program entry, its window procedure, the world factory and the message loop.
#pragma once

#include "platform/win32/Win32.h"

class CWorld;
class CManagedWorld;
class CParam;

// Window class name, first half of the title.
extern const WCHAR* const g_pszClassName;
// Data folder, relative to the working folder.
extern const WCHAR* const g_pszDataFolder;

// The program: 0 after a normal end, -1 after a failure or when another instance was brought forward.
int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR pszCmdLine, int nCmdShow);
// The window procedure of the class "Kivlander": forwards every message to the world of the window's
// "pWorld" property, and runs a frame on WM_TIMER.
LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The start-up error box: what the layer found could not start (the display, the graphics driver, the sound, a
// fault of a library), else "The installation is incorrect."
void ShowErrorBox();
// Makes the game world; null when memory is exhausted.
CManagedWorld* CreateWorld();
// Tests of the entry's own steps (window, screen mode, frames) put a maker of a world of theirs here; null
// gives CreateWorld back.
typedef CManagedWorld* (*PFMAKEWORLD)();
void SetWorldMaker(PFMAKEWORLD pfMake);

// Stores the minimized and focus flags of the window in the world's block before a frame.
void StoreFrameFlags(CWorld* pWorld, HWND hWnd);
// Reads FRAME_TIMER and SLEEP_TIMER of "[WORLD]"; with a frame timer starts window timer 0 on the window
// and gives a sleep time of 0. Returns the frame timer's value (0: none) and sets the sleep time.
INT StartFrameTimer(CParam* pEngineParam, HWND hWnd, DWORD* pdwSleep);
// Runs the message loop until WM_QUIT, a posted WM_CLOSE or a failed frame.
void RunMessageLoop(CWorld* pWorld, HWND hWnd, INT iFrameTimer, DWORD dwSleep);
