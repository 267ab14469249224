// Modal dialog boxes: a control model driven by the dialog procedure, mirrored by GTK 3 widgets from a module
// loaded when the first interactive dialog opens.
#include "platform/win32/Dialog.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/win32/DialogModel.h"
#include "platform/win32/Internal.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Utf.h"

namespace
{
// Runs modal dialogs from templates registered by resource id. DialogBoxParamW builds a box and
// its controls as plain records, whose addresses serve as window handles, and lets the dialog
// procedure fill them. The widget module then runs the box, calling back through g_host, or
// without widgets the default button is pressed at once. Control calls change the record first and
// then copy it to the widget, so the procedure works the same in both modes. Handles are looked up
// in HandleKinds before use and leave it when the box ends.
std::map<WORD, const SDialogTemplate*>& Templates()
{
    // Built on first use, so a template registered during another file's static initialisation
    // finds a constructed map.
    static std::map<WORD, const SDialogTemplate*> map;
    return map;
}

// Called with the dialog's handle after WM_INITDIALOG in the non-interactive mode, and through
// BoxShown for widgets; null means no hook.
PFDIALOGHOOK g_pfHook = nullptr;
void* g_pHookUser = nullptr;

// Live handles and their kind (true: a control), so that a stale or foreign handle is never dereferenced.
std::map<const void*, bool>& HandleKinds()
{
    static std::map<const void*, bool> map;
    return map;
}

// Returns the first match in template order. The id -1 is never found, since several static
// controls may share it. A null box gives null, so callers can pass the result of DialogOf
// unchecked.
SDialogControl* FindControl(SDialogBox* pBox, int iId)
{
    if (!pBox)
        return nullptr;
    for (auto& c : pBox->vecControls)
        if (c->pTemplate->iId == iId && iId != -1)
            return c.get();
    return nullptr;
}

// Once the box has ended its procedure gets no more commands. The control's id travels in the low
// word of WPARAM and the notification in the high word.
void SendCommand(SDialogBox* pBox, SDialogControl* pControl)
{
    if (pBox->bEnded)
        return;
    pBox->pfnProc(reinterpret_cast<HWND>(pBox), WM_COMMAND, MAKEWPARAM(pControl->pTemplate->iId, BN_CLICKED),
                  reinterpret_cast<LPARAM>(pControl));
}

void CloseBox(SDialogBox* pBox)
{
    HWND hDlg = reinterpret_cast<HWND>(pBox);
    // As the dialog manager does: an unhandled close becomes the cancel command.
    if (!pBox->pfnProc(hDlg, 0x0010 /* WM_CLOSE */, 0, 0) && !pBox->bEnded)
        pBox->pfnProc(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // A procedure that has ended the box keeps its own result; otherwise the box ends here with
    // IDCANCEL.
    if (!pBox->bEnded)
        EndDialog(hDlg, IDCANCEL);
}

// Skips the hook when the procedure already ended the box, for example during WM_INITDIALOG.
void BoxShown(SDialogBox* pBox)
{
    if (g_pfHook && !pBox->bEnded)
        g_pfHook(reinterpret_cast<HWND>(pBox), g_pHookUser);
}

const SDialogHost g_host = {SendCommand, CloseBox, BoxShown};

// The widget module, loaded once, from the program's own folder, or where the installed program keeps it (a
// folder of its prefix, named relative to the program's own); never from a folder named at build time, which may
// be missing where the program runs, and whoever can make it there would have their code loaded. Null when it
// cannot be loaded, GTK cannot open the display or the threads GTK starts cannot be had.
const SDialogWidgets* Widgets()
{
    // -1 is not tried yet, 0 failed, 1 usable. A failed load is remembered and not tried again.
    static int s_iState = -1;
    static const SDialogWidgets* s_pWidgets = nullptr;
    // GTK starts threads as it opens and as it lays out its first texts (Pango's fontconfig set-up and font
    // matching: three at once), and ends the program when one is refused; a desktop session adds those of its bus
    // and settings. Without that many threads to spare, boxes and dialogs go to standard error instead.
    constexpr unsigned kGtkThreads = 6;
    // This test comes before the state changes, so a refusal for lack of threads leaves -1 and a
    // later dialog tries again.
    if (s_iState < 0 && LayerSpareThreads(kGtkThreads) < kGtkThreads)
    {
        LayerNoteThreadRefused("the GTK dialogs", "boxes and dialogs are written to standard error");
        return nullptr;
    }
    if (s_iState < 0)
    {
        // Counts as failed until pfOpen succeeds, so each early way out below leaves the module
        // unused.
        s_iState = 0;
        void* pModule = nullptr;
        const std::string strExe = LayerProgramPath();
        const size_t nSlash = strExe.find_last_of('/');
        if (nSlash != std::string::npos)
        {
            // The slash is kept: "/opt/x/prog" gives "/opt/x/", to which the module's name or the
            // relative folder is appended.
            const std::string strFolder = strExe.substr(0, nSlash + 1);
            for (const std::string& strPlace : {strFolder, strFolder + BRANNOC_MODULES_FROM_PROGRAM "/"})
            {
                if (!pModule)
                    pModule = dlopen((strPlace + BRANNOC_DIALOG_MODULE_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
            }
        }
        PFDIALOGWIDGETS pfEntry =
            pModule ? reinterpret_cast<PFDIALOGWIDGETS>(dlsym(pModule, DIALOG_WIDGETS_ENTRY)) : nullptr;
        s_pWidgets = pfEntry ? pfEntry(&g_host) : nullptr;
        if (s_pWidgets && s_pWidgets->pfOpen())
            s_iState = 1;
        else if (!pModule)
        {
            // dlsym was not called without a module, so this is the error of the last dlopen, the
            // one in the second folder.
            const char* pszWhy = dlerror();
            std::fprintf(stderr, "dialog: cannot load %s beside the program or in its %s: %s\n",
                         BRANNOC_DIALOG_MODULE_NAME, BRANNOC_MODULES_FROM_PROGRAM,
                         pszWhy ? pszWhy : "the program's folder is unknown");
        }
    }
    return s_iState == 1 ? s_pWidgets : nullptr;
}

void SyncWidget(SDialogControl* pControl)
{
    // Controls without a widget have just their record. One with a widget implies that Widgets()
    // succeeded, and state 1 is never taken back, so the result needs no null test.
    if (pControl->pWidget)
        Widgets()->pfSync(pControl);
}
} // namespace

// On false the answer is left untouched and no box was shown, so the caller must report the
// message another way.
bool LayerShowWidgetMessageBox(const SMessageBoxRequest& request, int* piAnswer)
{
    const SDialogWidgets* pWidgets = Widgets();
    if (!pWidgets)
        return false;
    *piAnswer = pWidgets->pfMessageBox(&request);
    return true;
}

// Stores the pointer, not a copy, so the template must outlive every dialog made from it. A later
// registration with the same id replaces the earlier one.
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
    // Templates are named by number alone: 101 shifted right by 16 is 0 and passes, while the
    // address of a string name has higher bits set and gives -1.
    if ((reinterpret_cast<ULONG_PTR>(pszTemplate) >> 16) != 0 || !pfnDialogProc)
        return -1;
    auto it = Templates().find(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(pszTemplate)));
    if (it == Templates().end())
        return -1;

    // The box lives on this stack frame, so its handle and those of its controls are good just
    // until the return.
    SDialogBox box;
    box.pTemplate = it->second;
    box.pfnProc = pfnDialogProc;
    for (int i = 0; i < box.pTemplate->nControls; ++i)
    {
        // Each control is allocated on its own, so its address, which is its handle, stays the
        // same as the vector grows.
        auto c = std::make_unique<SDialogControl>();
        c->pOwner = &box;
        c->pTemplate = &box.pTemplate->pControls[i];
        c->strText = c->pTemplate->pszText ? c->pTemplate->pszText : u"";
        HandleKinds()[c.get()] = true;
        box.vecControls.push_back(std::move(c));
    }
    // Handles must be registered before WM_INITDIALOG, or GetDlgItem and the other calls made by
    // the procedure would find nothing.
    HandleKinds()[&box] = false;
    HWND hDlg = reinterpret_cast<HWND>(&box);

    // The layer's non-interactive mode, or a display that GTK cannot open.
    const SDialogWidgets* pWidgets = LayerIsNonInteractive() ? nullptr : Widgets();
    const bool bInteractive = pWidgets != nullptr;
    // Building comes before WM_INITDIALOG so that what the procedure sets there can reach the
    // widgets through SyncWidget.
    if (bInteractive)
        pWidgets->pfBuild(&box);

    // The first default button in template order; it is passed to WM_INITDIALOG and is the one
    // pressed when nobody can answer. Null when the template has none.
    SDialogControl* pDefault = nullptr;
    for (auto& c : box.vecControls)
        if (c->pTemplate->eKind == DLGCTL_DEFPUSHBUTTON && !pDefault)
            pDefault = c.get();
    pfnDialogProc(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(pDefault), dwInitParam);

    if (!bInteractive)
    {
        std::fprintf(stderr, "dialog: %s\n", Utf16ToUtf8(box.pTemplate->pszCaption).c_str());
        // The hook comes before the automatic answer, so it can click a control or end the box
        // with a result of its own.
        if (g_pfHook && !box.bEnded)
            g_pfHook(hDlg, g_pHookUser);
        if (!box.bEnded)
        {
            if (pDefault)
                SendCommand(&box, pDefault);
            else
                pfnDialogProc(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        // Nobody can press anything later, so a box its procedure left open still returns, with
        // IDOK.
        if (!box.bEnded)
            box.nResult = IDOK;
    }
    else
        pWidgets->pfRun(&box);

    // Handles are removed before the records are destroyed, so a handle kept by the caller is
    // refused afterwards instead of being dereferenced.
    for (auto& c : box.vecControls)
        HandleKinds().erase(c.get());
    HandleKinds().erase(&box);
    return box.nResult;
}

// Only marks the box and stores the result; DialogBoxParamW does the clean-up and returns nResult.
// A control's handle or an unknown one gives FALSE, and a second call replaces the first result.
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
// The handle is compared as an address and cast only when it is registered as a box; a control's
// handle gives null.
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

// Handles the combo box and check box messages on the record alone; unknown messages and a null
// control give 0.
LRESULT ControlMessage(SDialogControl* c, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (!c)
        return 0;
    // Counted before any change, so CB_ADDSTRING can return it as the new item's index: with two
    // items present the third gets 2.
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
        // The cast makes a WPARAM of -1 negative, so it takes the other branch, which clears the
        // selection and returns CB_ERR.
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
        // Item data is not displayed, so the widget needs no update.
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
        // The caller's buffer must hold the length from CB_GETLBTEXTLEN plus one, as the
        // terminator is written after the text.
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
        // Any value other than BST_CHECKED, the indeterminate state included, clears the check.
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
    // Going through the message also updates the widget.
    ControlMessage(c, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int iId)
{
    return static_cast<UINT>(ControlMessage(FindControl(DialogOf(hDlg), iId), BM_GETCHECK, 0, 0));
}

// Returns whether the control was disabled before, not whether the call worked: an enabled control
// gives FALSE. Dialog handles are not accepted.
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
    // The check box is toggled before the command is sent, so a procedure that asks
    // IsDlgButtonChecked sees the new state.
    if (c->pTemplate->eKind == DLGCTL_CHECKBOX)
        ControlMessage(c, BM_SETCHECK, c->bChecked ? BST_UNCHECKED : BST_CHECKED, 0);
    SendCommand(pBox, c);
}
