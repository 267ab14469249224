// The dialog boxes' control model, shared by the layer's dialog manager (Dialog.cpp) and the GTK widget module
// it loads when the first interactive dialog opens (gtk/DialogWidgets.cpp), so that a program that shows no
// dialog never loads GTK.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Dialog.h"

struct SDialogBox;

struct SDialogControl
{
    SDialogBox* pOwner = nullptr;
    const SDialogControlTemplate* pTemplate = nullptr;
    std::u16string strText;
    bool bEnabled = true;
    bool bChecked = false;
    std::vector<std::pair<std::u16string, LPARAM>> vecItems;
    int iSelection = -1;
    void* pWidget = nullptr; // the module's widget, null while none is shown
};

struct SDialogBox
{
    const SDialogTemplate* pTemplate = nullptr;
    DLGPROC pfnProc = nullptr;
    std::vector<std::unique_ptr<SDialogControl>> vecControls;
    bool bEnded = false;
    INT_PTR nResult = 0;
    void* pWindow = nullptr;
    bool bSyncing = false; // widgets are being updated from the model: ignore their signals
};

// What the dialog manager offers the widget module: a control's command to the dialog procedure, the close
// box, and the test seam's hook once the dialog is shown.
struct SDialogHost
{
    void (*pfSendCommand)(SDialogBox* pBox, SDialogControl* pControl);
    void (*pfClose)(SDialogBox* pBox);
    void (*pfShown)(SDialogBox* pBox);
};

// A message box as MessageBoxW has decided it: its buttons in order, the one Return presses and the answer that
// Escape or the close box gives.
enum EMessageBoxIcon
{
    MBICON_INFORMATION,
    MBICON_WARNING,
    MBICON_ERROR,
};

struct SMessageBoxButton
{
    int iAnswer;
    const char* pszLabel;
};

struct SMessageBoxRequest
{
    const char* pszCaption; // UTF-8
    const char* pszText;
    EMessageBoxIcon eIcon;
    const SMessageBoxButton* pButtons;
    size_t nButtons;
    size_t iDefault;
    int iEscapeAnswer;
};

// What the widget module offers: opening the display (false when GTK cannot), the widgets of a box, a control's
// widget updated from the model, the modal run of a built box until it ends (its widgets destroyed after), and a
// modal message box that returns the answer of the button pressed.
struct SDialogWidgets
{
    bool (*pfOpen)();
    void (*pfBuild)(SDialogBox* pBox);
    void (*pfSync)(SDialogControl* pControl);
    void (*pfRun)(SDialogBox* pBox);
    int (*pfMessageBox)(const SMessageBoxRequest* pRequest);
};

// Shows the message box with the widget module; false when the module cannot be loaded or GTK cannot open the
// display (Dialog.cpp).
bool LayerShowWidgetMessageBox(const SMessageBoxRequest& request, int* piAnswer);

// The module's one entry point, found by this name.
#define DIALOG_WIDGETS_ENTRY "BrannocDialogWidgets"
typedef const SDialogWidgets* (*PFDIALOGWIDGETS)(const SDialogHost* pHost);
