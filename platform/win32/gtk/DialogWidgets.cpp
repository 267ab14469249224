// The GTK 3 widgets of the dialog boxes: a module of its own (brannoc_dialog_gtk), loaded by the layer's dialog
// manager when it first shows a dialog.
#include <gtk/gtk.h>

#include <string>

#include "platform/win32/DialogModel.h"
#include "platform/win32/Utf.h"

namespace
{
// Set by BrannocDialogWidgets before it returns the table. The signal handlers call through it
// with no null check, and only the pointer is kept, so the host's table must stay alive while
// dialogs are in use.
const SDialogHost* g_pHost = nullptr;

// Dialog units of an 8-point "MS Sans Serif" template: base units 6 x 13 pixels.
int UnitsToPixelsX(int x)
{
    // Adding half the divisor rounds to the nearest pixel for non-negative input: 7 units give (42
    // + 2) / 4 = 11, where the exact value is 10.5.
    return (x * 6 + 2) / 4;
}
int UnitsToPixelsY(int y)
{
    return (y * 13 + 4) / 8;
}

// GTK would set the process's locale from the environment, changing how the program reads and writes numbers once
// a box has been shown.
bool Open()
{
    // Must precede gtk_init_check, which is where GTK would set the locale.
    gtk_disable_setlocale();
    // Unlike gtk_init, this returns false when no display can be opened instead of ending the
    // process.
    return gtk_init_check(nullptr, nullptr);
}

// Copies the model's state into the live widget, one way only. BuildWidgets uses it for the first
// fill, and the table offers it for later changes.
void SyncWidget(SDialogControl* pControl)
{
    GtkWidget* w = static_cast<GtkWidget*>(pControl->pWidget);
    // Run clears pWidget when the box ends, so a later call leaves GTK alone.
    if (!w)
        return;
    SDialogBox* pBox = pControl->pOwner;
    // GTK emits "toggled" and "changed" for changes made by code too, and the handlers ignore them
    // while this is set. Without it, emptying a list with a selection would store -1 in iSelection
    // before it is applied below.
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
        // Comes after the items are added, since the index refers to them; -1 leaves nothing
        // selected.
        gtk_combo_box_set_active(GTK_COMBO_BOX(w), pControl->iSelection);
        break;
    }
    }
    pBox->bSyncing = false;
}

void OnButtonClicked(GtkWidget*, gpointer p)
{
    SDialogControl* pControl = static_cast<SDialogControl*>(p);
    if (!pControl->pOwner->bSyncing)
        g_pHost->pfSendCommand(pControl->pOwner, pControl);
}

void OnCheckToggled(GtkToggleButton* b, gpointer p)
{
    SDialogControl* pControl = static_cast<SDialogControl*>(p);
    if (pControl->pOwner->bSyncing)
        return;
    // Stored before the command is sent, so the host already sees the new state.
    pControl->bChecked = gtk_toggle_button_get_active(b);
    g_pHost->pfSendCommand(pControl->pOwner, pControl);
}

// Only records the choice; unlike the buttons and check boxes, a list sends no command.
void OnComboChanged(GtkComboBox* c, gpointer p)
{
    SDialogControl* pControl = static_cast<SDialogControl*>(p);
    if (!pControl->pOwner->bSyncing)
        pControl->iSelection = gtk_combo_box_get_active(c);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer p)
{
    g_pHost->pfClose(static_cast<SDialogBox*>(p));
    // TRUE stops GTK from destroying the window itself; Run still holds it and destroys it once
    // bEnded is set.
    return TRUE;
}

gboolean OnIdleShown(gpointer p)
{
    g_pHost->pfShown(static_cast<SDialogBox*>(p));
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
    // The handlers receive raw pointers to the box and its controls, so both must outlive the
    // window.
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), pBox);

    // Group boxes first, so the controls inside them stay on top.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (auto& c : pBox->vecControls)
        {
            const SDialogControlTemplate* ct = c->pTemplate;
            const bool bGroup = ct->eKind == DLGCTL_GROUPBOX;
            // Pass 0 skips everything but group boxes, and pass 1 skips the group boxes.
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
                // 12 units come to (12 * 13 + 4) / 8 = 20 pixels.
                height = UnitsToPixelsY(12);
                g_signal_connect(w, "changed", G_CALLBACK(OnComboChanged), c.get());
                break;
            }
            gtk_widget_set_size_request(w, UnitsToPixelsX(ct->cx), height);
            gtk_fixed_put(GTK_FIXED(fixed), w, UnitsToPixelsX(ct->x), UnitsToPixelsY(ct->y));
            c->pWidget = w;
            if (ct->eKind == DLGCTL_DEFPUSHBUTTON)
            {
                // GTK requires this flag before a widget can become the window's default, the one
                // Enter activates.
                gtk_widget_set_can_default(w, TRUE);
                gtk_window_set_default(GTK_WINDOW(window), w);
            }
            // Adds what the constructors above did not set: enabled state, check mark and list
            // items. It needs pWidget, assigned above.
            SyncWidget(c.get());
        }
    }
}

void Run(SDialogBox* pBox)
{
    GtkWidget* window = static_cast<GtkWidget*>(pBox->pWindow);
    gtk_widget_show_all(window);
    // Queued before the loop starts, so pfShown is called from within it, once.
    g_idle_add(OnIdleShown, pBox);
    // Each iteration blocks until there is something to handle, so bEnded is tested again only
    // after an event.
    while (!pBox->bEnded)
        gtk_main_iteration();
    // This destroys the child widgets too, hence the clearing of every pWidget below.
    gtk_widget_destroy(window);
    pBox->pWindow = nullptr;
    for (auto& c : pBox->vecControls)
        c->pWidget = nullptr;
    // Handles what is still queued, so the window leaves the screen even if no GTK loop runs
    // afterwards.
    while (gtk_events_pending())
        gtk_main_iteration();
}

// Responses are the buttons' indices; Escape and the close box give GTK_RESPONSE_DELETE_EVENT.
int MessageBox(const SMessageBoxRequest* r)
{
    const GtkMessageType eType = r->eIcon == MBICON_ERROR     ? GTK_MESSAGE_ERROR
                                 : r->eIcon == MBICON_WARNING ? GTK_MESSAGE_WARNING
                                                              : GTK_MESSAGE_INFO;
    // The "%s" keeps percent signs in the text from being read as format directives.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, eType, GTK_BUTTONS_NONE, "%s", r->pszText);
    gtk_window_set_title(GTK_WINDOW(dialog), r->pszCaption);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    for (size_t i = 0; i < r->nButtons; ++i)
        gtk_dialog_add_button(GTK_DIALOG(dialog), r->pButtons[i].pszLabel, static_cast<gint>(i));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<gint>(r->iDefault));
    // iDefault must be the index of an existing button, as the lookup finds no widget otherwise.
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), static_cast<gint>(r->iDefault)));
    const gint iResponse = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration();
    // GTK's own responses are negative, so the sign is tested before the cast. With two buttons, 1
    // gives pButtons[1].iAnswer and -4 (the close box) gives iEscapeAnswer.
    return iResponse >= 0 && static_cast<size_t>(iResponse) < r->nButtons ? r->pButtons[iResponse].iAnswer
                                                                          : r->iEscapeAnswer;
}

// Filled by position, so the order must match the members of SDialogWidgets.
const SDialogWidgets g_widgets = {Open, BuildWidgets, SyncWidget, Run, MessageBox};
} // namespace

// C linkage and default visibility keep the name plain and exported, so it can be looked up after
// the module is loaded.
extern "C" __attribute__((visibility("default"))) const SDialogWidgets* BrannocDialogWidgets(const SDialogHost* pHost)
{
    g_pHost = pHost;
    return &g_widgets;
}
