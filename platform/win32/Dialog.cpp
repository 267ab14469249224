// Modal dialog boxes: a control model driven by the dialog procedure, mirrored by GTK 3 widgets.
#include "platform/win32/Dialog.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Seams.h"
#include "platform/win32/Utf.h"

namespace
{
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
    GtkWidget* pWidget = nullptr;
};

struct SDialogBox
{
    const SDialogTemplate* pTemplate = nullptr;
    DLGPROC pfnProc = nullptr;
    std::vector<std::unique_ptr<SDialogControl>> vecControls;
    bool bEnded = false;
    INT_PTR nResult = 0;
    GtkWidget* pWindow = nullptr;
    bool bSyncing = false; // widgets are being updated from the model: ignore their signals
};

std::map<WORD, const SDialogTemplate*>& Templates()
{
    static std::map<WORD, const SDialogTemplate*> map;
    return map;
}

PFDIALOGHOOK g_pfHook = nullptr;
void* g_pHookUser = nullptr;

// Live handles and their kind (true: a control), so that a stale or foreign handle is never dereferenced.
std::map<const void*, bool>& HandleKinds()
{
    static std::map<const void*, bool> map;
    return map;
}

SDialogControl* FindControl(SDialogBox* pBox, int iId)
{
    if (!pBox)
        return nullptr;
    for (auto& c : pBox->vecControls)
        if (c->pTemplate->iId == iId && iId != -1)
            return c.get();
    return nullptr;
}

// The layer's non-interactive mode, or a display that GTK cannot open.
bool NonInteractive()
{
    return LayerIsNonInteractive() || !gtk_init_check(nullptr, nullptr);
}

// Dialog units of an 8-point "MS Sans Serif" template: base units 6 x 13 pixels.
int UnitsToPixelsX(int x)
{
    return (x * 6 + 2) / 4;
}
int UnitsToPixelsY(int y)
{
    return (y * 13 + 4) / 8;
}

void SyncWidget(SDialogControl* pControl)
{
    GtkWidget* w = pControl->pWidget;
    if (!w)
        return;
    SDialogBox* pBox = pControl->pOwner;
    pBox->bSyncing = true;
    gtk_widget_set_sensitive(w, pControl->bEnabled);
    const std::string text = Utf16ToUtf8(pControl->strText);
    switch (pControl->pTemplate->eKind)
    {
    case DLGCTL_PUSHBUTTON:
    case DLGCTL_DEFPUSHBUTTON:
        gtk_button_set_label(GTK_BUTTON(w), text.c_str());
        break;
    case DLGCTL_CHECKBOX:
        gtk_button_set_label(GTK_BUTTON(w), text.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), pControl->bChecked);
        break;
    case DLGCTL_GROUPBOX:
        gtk_frame_set_label(GTK_FRAME(w), text.c_str());
        break;
    case DLGCTL_DROPDOWNLIST:
    {
        GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(w);
        gtk_combo_box_text_remove_all(combo);
        for (const auto& item : pControl->vecItems)
            gtk_combo_box_text_append_text(combo, Utf16ToUtf8(item.first).c_str());
        gtk_combo_box_set_active(GTK_COMBO_BOX(w), pControl->iSelection);
        break;
    }
    }
    pBox->bSyncing = false;
}

void SendCommand(SDialogBox* pBox, SDialogControl* pControl)
{
    if (pBox->bEnded)
        return;
    pBox->pfnProc(reinterpret_cast<HWND>(pBox), WM_COMMAND, MAKEWPARAM(pControl->pTemplate->iId, BN_CLICKED),
                  reinterpret_cast<LPARAM>(pControl));
}

void OnButtonClicked(GtkWidget*, gpointer p)
{
    SDialogControl* pControl = static_cast<SDialogControl*>(p);
    if (!pControl->pOwner->bSyncing)
        SendCommand(pControl->pOwner, pControl);
}

void OnCheckToggled(GtkToggleButton* b, gpointer p)
{
    SDialogControl* pControl = static_cast<SDialogControl*>(p);
    if (pControl->pOwner->bSyncing)
        return;
    pControl->bChecked = gtk_toggle_button_get_active(b);
    SendCommand(pControl->pOwner, pControl);
}

void OnComboChanged(GtkComboBox* c, gpointer p)
{
    SDialogControl* pControl = static_cast<SDialogControl*>(p);
    if (!pControl->pOwner->bSyncing)
        pControl->iSelection = gtk_combo_box_get_active(c);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer p)
{
    SDialogBox* pBox = static_cast<SDialogBox*>(p);
    HWND hDlg = reinterpret_cast<HWND>(pBox);
    // As the dialog manager does: an unhandled close becomes the cancel command.
    if (!pBox->pfnProc(hDlg, 0x0010 /* WM_CLOSE */, 0, 0) && !pBox->bEnded)
        pBox->pfnProc(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (!pBox->bEnded)
        EndDialog(hDlg, IDCANCEL);
    return TRUE;
}

gboolean OnIdleHook(gpointer p)
{
    SDialogBox* pBox = static_cast<SDialogBox*>(p);
    if (g_pfHook && !pBox->bEnded)
        g_pfHook(reinterpret_cast<HWND>(pBox), g_pHookUser);
    return G_SOURCE_REMOVE;
}

void BuildWidgets(SDialogBox* pBox)
{
    const SDialogTemplate* t = pBox->pTemplate;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    pBox->pWindow = window;
    gtk_window_set_title(GTK_WINDOW(window), Utf16ToUtf8(t->pszCaption).c_str());
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, UnitsToPixelsX(t->cx), UnitsToPixelsY(t->cy));
    gtk_container_add(GTK_CONTAINER(window), fixed);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), pBox);

    // Group boxes first, so the controls inside them stay on top.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (auto& c : pBox->vecControls)
        {
            const SDialogControlTemplate* ct = c->pTemplate;
            const bool bGroup = ct->eKind == DLGCTL_GROUPBOX;
            if ((pass == 0) != bGroup)
                continue;
            const std::string text = Utf16ToUtf8(c->strText);
            GtkWidget* w = nullptr;
            int height = UnitsToPixelsY(ct->cy);
            switch (ct->eKind)
            {
            case DLGCTL_PUSHBUTTON:
            case DLGCTL_DEFPUSHBUTTON:
                w = gtk_button_new_with_label(text.c_str());
                g_signal_connect(w, "clicked", G_CALLBACK(OnButtonClicked), c.get());
                break;
            case DLGCTL_CHECKBOX:
                w = gtk_check_button_new_with_label(text.c_str());
                if (ct->bMultiLine)
                    gtk_label_set_line_wrap(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w))), TRUE);
                g_signal_connect(w, "toggled", G_CALLBACK(OnCheckToggled), c.get());
                break;
            case DLGCTL_GROUPBOX:
                w = gtk_frame_new(text.c_str());
                break;
            case DLGCTL_DROPDOWNLIST:
                // The template's height is that of the open list; the closed box is one line high.
                w = gtk_combo_box_text_new();
                height = UnitsToPixelsY(12);
                g_signal_connect(w, "changed", G_CALLBACK(OnComboChanged), c.get());
                break;
            }
            gtk_widget_set_size_request(w, UnitsToPixelsX(ct->cx), height);
            gtk_fixed_put(GTK_FIXED(fixed), w, UnitsToPixelsX(ct->x), UnitsToPixelsY(ct->y));
            c->pWidget = w;
            if (ct->eKind == DLGCTL_DEFPUSHBUTTON)
            {
                gtk_widget_set_can_default(w, TRUE);
                gtk_window_set_default(GTK_WINDOW(window), w);
            }
            SyncWidget(c.get());
        }
    }
}
} // namespace

void RegisterDialogTemplate(const SDialogTemplate* pTemplate)
{
    if (pTemplate)
        Templates()[pTemplate->wResourceId] = pTemplate;
}

void LayerSetDialogHook(PFDIALOGHOOK pfHook, void* pUser)
{
    g_pfHook = pfHook;
    g_pHookUser = pUser;
}

INT_PTR DialogBoxParamW(HINSTANCE, LPCWSTR pszTemplate, HWND, DLGPROC pfnDialogProc, LPARAM dwInitParam)
{
    if ((reinterpret_cast<ULONG_PTR>(pszTemplate) >> 16) != 0 || !pfnDialogProc)
        return -1;
    auto it = Templates().find(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(pszTemplate)));
    if (it == Templates().end())
        return -1;

    SDialogBox box;
    box.pTemplate = it->second;
    box.pfnProc = pfnDialogProc;
    for (int i = 0; i < box.pTemplate->nControls; ++i)
    {
        auto c = std::make_unique<SDialogControl>();
        c->pOwner = &box;
        c->pTemplate = &box.pTemplate->pControls[i];
        c->strText = c->pTemplate->pszText ? c->pTemplate->pszText : u"";
        HandleKinds()[c.get()] = true;
        box.vecControls.push_back(std::move(c));
    }
    HandleKinds()[&box] = false;
    HWND hDlg = reinterpret_cast<HWND>(&box);

    const bool bInteractive = !NonInteractive();
    if (bInteractive)
        BuildWidgets(&box);

    SDialogControl* pDefault = nullptr;
    for (auto& c : box.vecControls)
        if (c->pTemplate->eKind == DLGCTL_DEFPUSHBUTTON && !pDefault)
            pDefault = c.get();
    pfnDialogProc(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(pDefault), dwInitParam);

    if (!bInteractive)
    {
        std::fprintf(stderr, "dialog: %s\n", Utf16ToUtf8(box.pTemplate->pszCaption).c_str());
        if (g_pfHook && !box.bEnded)
            g_pfHook(hDlg, g_pHookUser);
        if (!box.bEnded)
        {
            if (pDefault)
                SendCommand(&box, pDefault);
            else
                pfnDialogProc(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        if (!box.bEnded)
            box.nResult = IDOK;
    }
    else
    {
        gtk_widget_show_all(box.pWindow);
        if (g_pfHook)
            g_idle_add(OnIdleHook, &box);
        while (!box.bEnded)
            gtk_main_iteration();
        gtk_widget_destroy(box.pWindow);
        while (gtk_events_pending())
            gtk_main_iteration();
    }

    for (auto& c : box.vecControls)
        HandleKinds().erase(c.get());
    HandleKinds().erase(&box);
    return box.nResult;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    auto it = HandleKinds().find(hDlg);
    if (it == HandleKinds().end() || it->second)
        return FALSE;
    SDialogBox* pBox = reinterpret_cast<SDialogBox*>(hDlg);
    pBox->bEnded = true;
    pBox->nResult = nResult;
    return TRUE;
}

namespace
{
SDialogBox* DialogOf(HWND hDlg)
{
    auto it = HandleKinds().find(hDlg);
    return (it != HandleKinds().end() && !it->second) ? reinterpret_cast<SDialogBox*>(hDlg) : nullptr;
}

SDialogControl* ControlOf(HWND hWnd)
{
    auto it = HandleKinds().find(hWnd);
    return (it != HandleKinds().end() && it->second) ? reinterpret_cast<SDialogControl*>(hWnd) : nullptr;
}

LRESULT ControlMessage(SDialogControl* c, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (!c)
        return 0;
    const int nItems = static_cast<int>(c->vecItems.size());
    LRESULT r = 0;
    bool bChanged = false;
    switch (uMsg)
    {
    case CB_ADDSTRING:
        c->vecItems.emplace_back(reinterpret_cast<const WCHAR*>(lParam) ? reinterpret_cast<const WCHAR*>(lParam) : u"",
                                 0);
        r = nItems;
        bChanged = true;
        break;
    case CB_RESETCONTENT:
        c->vecItems.clear();
        c->iSelection = -1;
        bChanged = true;
        break;
    case CB_GETCOUNT:
        r = nItems;
        break;
    case CB_SETCURSEL:
        if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < nItems)
        {
            c->iSelection = static_cast<int>(wParam);
            r = c->iSelection;
        }
        else
        {
            c->iSelection = -1;
            r = CB_ERR;
        }
        bChanged = true;
        break;
    case CB_GETCURSEL:
        r = c->iSelection;
        break;
    case CB_SETITEMDATA:
        if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < nItems)
            c->vecItems[wParam].second = lParam;
        else
            r = CB_ERR;
        break;
    case CB_GETITEMDATA:
        r = (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < nItems) ? c->vecItems[wParam].second : CB_ERR;
        break;
    case CB_GETLBTEXTLEN:
        r = (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < nItems)
                ? static_cast<LRESULT>(c->vecItems[wParam].first.size())
                : CB_ERR;
        break;
    case CB_GETLBTEXT:
        if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < nItems && lParam)
        {
            const std::u16string& s = c->vecItems[wParam].first;
            WCHAR* pOut = reinterpret_cast<WCHAR*>(lParam);
            s.copy(pOut, s.size());
            pOut[s.size()] = 0;
            r = static_cast<LRESULT>(s.size());
        }
        else
            r = CB_ERR;
        break;
    case BM_SETCHECK:
        c->bChecked = wParam == BST_CHECKED;
        bChanged = true;
        break;
    case BM_GETCHECK:
        r = c->bChecked ? BST_CHECKED : BST_UNCHECKED;
        break;
    default:
        break;
    }
    if (bChanged)
        SyncWidget(c);
    return r;
}
} // namespace

HWND GetDlgItem(HWND hDlg, int iId)
{
    return reinterpret_cast<HWND>(FindControl(DialogOf(hDlg), iId));
}

LRESULT SendDlgItemMessageW(HWND hDlg, int iId, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ControlMessage(FindControl(DialogOf(hDlg), iId), uMsg, wParam, lParam);
}

BOOL SetDlgItemTextW(HWND hDlg, int iId, LPCWSTR pszText)
{
    SDialogControl* c = FindControl(DialogOf(hDlg), iId);
    if (!c)
        return FALSE;
    c->strText = pszText ? pszText : u"";
    SyncWidget(c);
    return TRUE;
}

BOOL CheckDlgButton(HWND hDlg, int iId, UINT uCheck)
{
    SDialogControl* c = FindControl(DialogOf(hDlg), iId);
    if (!c)
        return FALSE;
    ControlMessage(c, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int iId)
{
    return static_cast<UINT>(ControlMessage(FindControl(DialogOf(hDlg), iId), BM_GETCHECK, 0, 0));
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    SDialogControl* c = ControlOf(hWnd);
    if (!c)
        return FALSE;
    const BOOL bWasDisabled = !c->bEnabled;
    c->bEnabled = bEnable != 0;
    SyncWidget(c);
    return bWasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    SDialogControl* c = ControlOf(hWnd);
    return c ? c->bEnabled : FALSE;
}

void LayerDialogClick(HWND hDlg, int iId)
{
    SDialogBox* pBox = DialogOf(hDlg);
    SDialogControl* c = FindControl(pBox, iId);
    if (!c)
        return;
    if (c->pTemplate->eKind == DLGCTL_CHECKBOX)
        ControlMessage(c, BM_SETCHECK, c->bChecked ? BST_UNCHECKED : BST_CHECKED, 0);
    SendCommand(pBox, c);
}
