// Modal dialogs in non-interactive mode: the procedure's messages, the control model and the default button.
#include "platform/win32/Dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const SDialogControlTemplate kControls[] = {
    {1, DLGCTL_DEFPUSHBUTTON, u"OK", 10, 10, 40, 14, false},
    {2, DLGCTL_PUSHBUTTON, u"Cancel", 10, 30, 40, 14, false},
    {100, DLGCTL_DROPDOWNLIST, u"", 60, 10, 60, 100, false},
    {101, DLGCTL_CHECKBOX, u"Option", 60, 30, 60, 12, false},
};
// The last number is the count of kControls and must follow it when a control is added.
const SDialogTemplate kTemplate = {4321, u"Test dialog", u"MS Sans Serif", 8, 130, 50, kControls, 4};

// The start values differ from what the test expects (77, 12 and true), so a step of the procedure
// that never ran shows up.
struct SResult
{
    LPARAM lInit = 0;
    int iChosenData = -1;
    bool bChecked = false;
};
SResult g_result;

INT_PTR CALLBACK Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_INITDIALOG)
    {
        g_result.lInit = lParam;
        for (int i = 0; i < 3; ++i)
        {
            const WCHAR* names[] = {u"zero", u"one", u"two"};
            // The index CB_ADDSTRING returns is used to set the item data, so each number stays
            // with its string: "zero" gets 10, "one" 11 and "two" 12.
            LRESULT item = SendDlgItemMessageW(hDlg, 100, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i]));
            SendDlgItemMessageW(hDlg, 100, CB_SETITEMDATA, item, 10 + i);
        }
        SendDlgItemMessageW(hDlg, 100, CB_SETCURSEL, 0, 0);
        // Disabling the box stops user input, not the program: the hook still checks it through
        // CheckDlgButton.
        EnableWindow(GetDlgItem(hDlg, 101), FALSE);
        return TRUE;
    }
    if (uMsg == WM_COMMAND && LOWORD(wParam) == 1)
    {
        // The controls are read before EndDialog, and the item data is looked up by the selected
        // index, so the result reflects what the hook chose.
        LRESULT sel = SendDlgItemMessageW(hDlg, 100, CB_GETCURSEL, 0, 0);
        g_result.iChosenData = static_cast<int>(SendDlgItemMessageW(hDlg, 100, CB_GETITEMDATA, sel, 0));
        g_result.bChecked = IsDlgButtonChecked(hDlg, 101) == BST_CHECKED;
        EndDialog(hDlg, 1);
        return TRUE;
    }
    if (uMsg == WM_COMMAND && LOWORD(wParam) == 2)
    {
        EndDialog(hDlg, 2);
        return TRUE;
    }
    return FALSE;
}

// Expects WM_INITDIALOG to have filled the list already. CB_GETLBTEXT returns the length without
// the ending zero, so "one" gives 3.
void PickTwoAndCheck(HWND hDlg, void*)
{
    EXPECT_EQ(SendDlgItemMessageW(hDlg, 100, CB_GETCOUNT, 0, 0), 3);
    WCHAR sz[16];
    EXPECT_EQ(SendDlgItemMessageW(hDlg, 100, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(sz)), 3);
    EXPECT_EQ(std::u16string(sz), u"one");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 101)));
    SendDlgItemMessageW(hDlg, 100, CB_SETCURSEL, 2, 0);
    CheckDlgButton(hDlg, 101, BST_CHECKED);
    // Pressed here too, so the test also ends when a display makes the dialog interactive.
    LayerDialogClick(hDlg, 1);
}

void ClickCancel(HWND hDlg, void*)
{
    LayerDialogClick(hDlg, 2);
}
} // namespace

TEST(Dialog, NonInteractiveRunsProcedureAndDefaultButton)
{
    RegisterDialogTemplate(&kTemplate);
    g_result = SResult{};
    LayerSetDialogHook(PickTwoAndCheck, nullptr);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4321), nullptr, Proc, 77), 1);
    EXPECT_EQ(g_result.lInit, 77);
    // The hook selects index 2, whose item data is 10 + 2; the initial selection, index 0, would
    // give 10.
    EXPECT_EQ(g_result.iChosenData, 12);
    EXPECT_TRUE(g_result.bChecked);

    LayerSetDialogHook(ClickCancel, nullptr);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4321), nullptr, Proc, 0), 2);
    LayerSetDialogHook(nullptr, nullptr);

    // Unknown templates and stale handles fail without harm.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, Proc, 0), -1);
    // The address of g_result is not null but belongs to no window, so a null check alone would
    // not catch it.
    EXPECT_EQ(GetDlgItem(reinterpret_cast<HWND>(&g_result), 1), nullptr);
    EXPECT_FALSE(EndDialog(nullptr, 1));
}
