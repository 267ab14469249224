// The settings dialog (resource 1002): module, resolution, depth and screen-mode choice before the start.
#include <cstring>

#include "engine/core/ModuleRegistry.h"
#include "engine/core/PlatformSettings.h"
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "platform/win32/Dialog.h"

namespace
{
// Shows a modal dialog over a copy of the settings record and writes the copy back only when the
// user launches. SelectPlatform passes the copy to the dialog procedure, which keeps its address
// in a global between messages. Initialization fills the lists and boxes from the record, and the
// launch button reads them back into it. Module lists come from the world's registry when there is
// one, otherwise from the engine's tables, and the two cases store a selection differently.
enum
{
    IDC_LAUNCH = 1,
    IDC_EXIT = 2,
    IDC_RENDERER = 1000,
    IDC_AUDIO = 1001,
    IDC_INPUT = 1002,
    IDC_DEPTH = 1003,
    IDC_NETWORK = 1004,
    IDC_DONT_ASK = 1019,
    IDC_RESOLUTION = 1027,
    IDC_FULLSCREEN = 1028,
    IDC_FORCE = 1029,
};

// The record being edited; the dialog is modal, so there is one at a time.
SPlatformSettings* g_pEdited = nullptr;

// Indexed by module kind, so the order must agree with the MODULE_ constants that RecordId
// switches on.
const int kListIds[MODULE_KIND_COUNT] = {IDC_RENDERER, IDC_AUDIO, IDC_INPUT, IDC_NETWORK};

WORD* RecordId(SPlatformSettings* p, int iKind)
{
    switch (iKind)
    {
    case MODULE_RENDERER:
        return &p->wRendererId;
    case MODULE_AUDIO:
        return &p->wAudioId;
    case MODULE_INPUT:
        return &p->wInputId;
    default:
        return &p->wNetworkId;
    }
}

bool SameText(const WCHAR* a, const WCHAR* b)
{
    if (!a || !b)
        return false;
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Returns the position the list reports for the new item, which callers use to select it. The item
// data carries the id, so the id does not depend on that position.
LRESULT AddItem(HWND hDlg, int iList, const WCHAR* pszText, LPARAM lData)
{
    LRESULT i = SendDlgItemMessageW(hDlg, iList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText));
    SendDlgItemMessageW(hDlg, iList, CB_SETITEMDATA, static_cast<WPARAM>(i), lData);
    return i;
}

void FillModuleList(HWND hDlg, int iKind, SSharedInfos* pSharedInfos, WORD wId)
{
    const int iList = kListIds[iKind];
    if (!pSharedInfos)
    {
        // No world: the engine's whole table, selected by index.
        int n = 0;
        const SModuleDesc* pTable = GetModuleTable(iKind, &n);
        for (int i = 0; i < n; ++i)
            AddItem(hDlg, iList, pTable[i].pszName, static_cast<LPARAM>(pTable[i].dwId));
        SendDlgItemMessageW(hDlg, iList, CB_SETCURSEL, wId, 0);
        return;
    }
    // The record holds an id, but the registry entry is matched by its descriptor's name, so the
    // id is first turned into a descriptor.
    const SModuleDesc* pWanted = FindModuleDesc(iKind, wId);
    int nItems = 0;
    if (iKind != MODULE_RENDERER)
    {
        // Every kind except the renderer can be switched off. This item is selected first, so it
        // stays selected when the wanted module is not registered; a renderer list without a match
        // has no selection instead.
        AddItem(hDlg, iList, u"-Disabled-", 0);
        SendDlgItemMessageW(hDlg, iList, CB_SETCURSEL, 0, 0);
        nItems = 1;
    }
    for (SModuleEntry** p = pSharedInfos->m_pRegistry[iKind]; p && *p; ++p)
    {
        if (!(*p)->pDesc)
            continue;
        LRESULT i = AddItem(hDlg, iList, (*p)->pDesc->pszName, static_cast<LPARAM>((*p)->pDesc->dwId));
        if (pWanted && SameText((*p)->pDesc->pszName, pWanted->pszName))
            SendDlgItemMessageW(hDlg, iList, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ++nItems;
    }
    // Only "-Disabled-" is in the list, so there is nothing to choose.
    if (iKind != MODULE_RENDERER && nItems == 1)
        EnableWindow(GetDlgItem(hDlg, iList), FALSE);
}

void OnInitDialog(HWND hDlg, SPlatformSettings* p)
{
    SSharedInfos* pSharedInfos = p->pWorld ? p->pWorld->m_pSharedInfos : nullptr;
    for (int k = 0; k < MODULE_KIND_COUNT; ++k)
        FillModuleList(hDlg, k, pSharedInfos, *RecordId(p, k));

    const SResolutionRow* pRows = GetResolutionRows();
    for (int i = 0; i < RESOLUTION_ROW_COUNT; ++i)
    {
        WCHAR szLine[64];
        FormatResolutionLine(i, szLine, 64);
        LRESULT item = AddItem(hDlg, IDC_RESOLUTION, szLine, pRows[i].wId);
        // A size that matches no row leaves the list without a selection, and OnLaunch then keeps
        // the record's own width and height.
        if (pRows[i].wWidth == p->wWidth && pRows[i].dwHeight == p->wHeight)
            SendDlgItemMessageW(hDlg, IDC_RESOLUTION, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    }
    const SDepthRow* pDepths = GetDepthRows();
    for (int i = 0; i < DEPTH_ROW_COUNT; ++i)
    {
        LRESULT item = AddItem(hDlg, IDC_DEPTH, pDepths[i].pszLabel, pDepths[i].wId);
        if (pDepths[i].byBits == p->byColorDepth)
            SendDlgItemMessageW(hDlg, IDC_DEPTH, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    }

    CheckDlgButton(hDlg, IDC_FULLSCREEN, p->bFullscreen ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_FORCE, p->bForceSettings ? BST_CHECKED : BST_UNCHECKED);
    // The box says the opposite of the field: a checked box means bAsk is 0. OnLaunch inverts it
    // again.
    CheckDlgButton(hDlg, IDC_DONT_ASK, p->bAsk ? BST_UNCHECKED : BST_CHECKED);

    static const struct
    {
        DWORD dwFlag;
        int iControl;
    } kDisable[] = {{0x001, IDC_DONT_ASK}, {0x002, IDC_INPUT},      {0x004, IDC_AUDIO}, {0x008, IDC_NETWORK},
                    {0x010, IDC_RENDERER}, {0x020, IDC_RESOLUTION}, {0x040, IDC_DEPTH}, {0x080, IDC_FULLSCREEN}};
    // The flags combine: 0x030 greys out both the renderer and the resolution list. A greyed
    // control still keeps its state, and OnLaunch reads it like the others.
    for (const auto& d : kDisable)
        if (p->dwDialogFlags & d.dwFlag)
            EnableWindow(GetDlgItem(hDlg, d.iControl), FALSE);
    // Changes only the caption; the button still ends the dialog through the same launch path.
    if (p->dwDialogFlags & 0x200)
        SetDlgItemTextW(hDlg, IDC_LAUNCH, u"SAVE AND EXIT");
}

void OnLaunch(HWND hDlg, SPlatformSettings* p)
{
    p->bAsk = IsDlgButtonChecked(hDlg, IDC_DONT_ASK) == BST_CHECKED ? 0 : 1;
    for (int k = 0; k < MODULE_KIND_COUNT; ++k)
    {
        LRESULT sel = SendDlgItemMessageW(hDlg, kListIds[k], CB_GETCURSEL, 0, 0);
        if (sel < 0)
            continue; // nothing selected: the record keeps its id
        // With a world the list starts with "-Disabled-" and holds just the registered modules, so
        // a position says nothing about the id and the item data is read. Without one the position
        // itself is stored, matching the way FillModuleList selects by wId.
        if (p->pWorld)
            *RecordId(p, k) = static_cast<WORD>(SendDlgItemMessageW(hDlg, kListIds[k], CB_GETITEMDATA, sel, 0));
        else
            *RecordId(p, k) = static_cast<WORD>(sel);
    }
    LRESULT res = SendDlgItemMessageW(hDlg, IDC_RESOLUTION, CB_GETCURSEL, 0, 0);
    // The position is used directly as a row index, so the list must stay in table order. The test
    // also rejects the negative result for no selection.
    if (res >= 0 && res < RESOLUTION_ROW_COUNT)
    {
        p->wWidth = GetResolutionRows()[res].wWidth;
        p->wHeight = static_cast<WORD>(GetResolutionRows()[res].dwHeight);
    }
    LRESULT depth = SendDlgItemMessageW(hDlg, IDC_DEPTH, CB_GETCURSEL, 0, 0);
    if (depth >= 0 && depth < DEPTH_ROW_COUNT)
        p->byColorDepth = GetDepthRows()[depth].byBits;
    p->bFullscreen = IsDlgButtonChecked(hDlg, IDC_FULLSCREEN) == BST_CHECKED;
    p->bForceSettings = IsDlgButtonChecked(hDlg, IDC_FORCE) == BST_CHECKED;
}

INT_PTR CALLBACK SettingsDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
        // The last argument of DialogBoxParamW arrives here, before the user can press a button.
        g_pEdited = reinterpret_cast<SPlatformSettings*>(lParam);
        OnInitDialog(hDlg, g_pEdited);
        return TRUE;
    case WM_COMMAND:
        // Ids 1 and 2 equal the system's IDOK and IDCANCEL, so Enter and Escape can reach these
        // two branches as well.
        if (LOWORD(wParam) == IDC_LAUNCH && g_pEdited)
        {
            OnLaunch(hDlg, g_pEdited);
            EndDialog(hDlg, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_EXIT)
        {
            EndDialog(hDlg, 2);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
} // namespace

HRESULT SelectPlatform(SPlatformSettings* pSettings, CParam*, CWorld* pWorld)
{
    if (!pSettings)
        return RESULT_FAILED;
    // Editing a copy leaves the caller's record untouched when the user exits or the dialog cannot
    // be created.
    SPlatformSettings edited = *pSettings;
    edited.pWorld = pWorld;
    INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(1002), nullptr, SettingsDialogProc,
                                reinterpret_cast<LPARAM>(&edited));
    // The global points at the local copy, which ends with this call.
    g_pEdited = nullptr;
    // Only the launch button ends the dialog with 1; exit gives 2 and a failed creation gives 0 or
    // -1, and all of these count as failure.
    if (r != 1)
        return RESULT_FAILED;
    // The world was set just for the dialog, so the caller's own pointer goes back in before the
    // whole record is copied.
    edited.pWorld = pSettings->pWorld;
    *pSettings = edited;
    return RESULT_OK;
}
