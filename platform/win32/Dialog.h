// Modal dialog boxes built from the program's dialog templates, shown with GTK 3.
#pragma once

#include "platform/win32/Types.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) ((LPCWSTR)(ULONG_PTR)((WORD)(i)))
#endif

#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111

#define IDOK 1
#define IDCANCEL 2
#define BN_CLICKED 0
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1

#define CB_ERR (-1)
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_ADDSTRING 0x0143
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151

// Kinds of dialog-template controls.
enum EDialogControlKind
{
    DLGCTL_PUSHBUTTON,
    DLGCTL_DEFPUSHBUTTON,
    DLGCTL_CHECKBOX,
    DLGCTL_GROUPBOX,
    DLGCTL_DROPDOWNLIST,
};

// One control of a dialog template; places in dialog units.
struct SDialogControlTemplate
{
    int iId; // -1 for controls without an id
    EDialogControlKind eKind;
    const WCHAR* pszText;
    short x, y, cx, cy;
    bool bMultiLine;
};

// A dialog template, the layer's form of a dialog resource.
struct SDialogTemplate
{
    WORD wResourceId;
    const WCHAR* pszCaption;
    const WCHAR* pszFont;
    WORD wPointSize;
    short cx, cy; // dialog units
    const SDialogControlTemplate* pControls;
    int nControls;
};

// Makes a template findable by DialogBoxParamW under its resource id (the program does this at start).
void RegisterDialogTemplate(const SDialogTemplate* pTemplate);

// Runs the modal dialog of the template named by MAKEINTRESOURCEW(id). The procedure gets WM_INITDIALOG
// (lParam = dwInitParam) and WM_COMMAND for button clicks; returns the value given to EndDialog, or -1
// when the template is unknown. In non-interactive mode no window is shown: after WM_INITDIALOG the
// default push button is clicked.
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR pszTemplate, HWND hWndParent, DLGPROC pfnDialogProc,
                        LPARAM dwInitParam);
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
HWND GetDlgItem(HWND hDlg, int iId);
LRESULT SendDlgItemMessageW(HWND hDlg, int iId, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND hDlg, int iId, LPCWSTR pszText);
BOOL CheckDlgButton(HWND hDlg, int iId, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int iId);
// Enables or disables a dialog control (other windows are left alone); returns whether it was disabled.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);

// Test seam: called with the dialog once it is initialised (and shown, when interactive), before the
// default button is clicked in non-interactive mode. LayerDialogClick presses a button.
typedef void (*PFDIALOGHOOK)(HWND hDlg, void* pUser);
void LayerSetDialogHook(PFDIALOGHOOK pfHook, void* pUser);
void LayerDialogClick(HWND hDlg, int iId);
