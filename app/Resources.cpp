// The program's resources: dialog 1002, the settings dialog, and icon 131, the window's.
#include "app/Resources.h"

#include "app/Embedded.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/User.h"

namespace
{
// Describes the settings dialog as constant tables and hands it, with the embedded icon picture,
// to the window layer. The template points at this control array, and both have static storage, so
// the address given at registration stays valid for the whole run. Registration has to come before
// the entry opens the dialog or loads the window class's icon by its number.
const SDialogControlTemplate kSettingsControls[] = {
    {1, DLGCTL_DEFPUSHBUTTON, u"SAVE AND LAUNCH", 244, 15, 80, 34, false},
    {2, DLGCTL_PUSHBUTTON, u"EXIT", 244, 60, 80, 20, false},
    {1019, DLGCTL_CHECKBOX, u"Don't ask me again !", 245, 100, 79, 20, true},
    {-1, DLGCTL_GROUPBOX, u"VIDEO", 5, 5, 110, 115, false},
    {-1, DLGCTL_GROUPBOX, u"AUDIO", 124, 5, 110, 35, false},
    {-1, DLGCTL_GROUPBOX, u"INPUT", 124, 45, 110, 35, false},
    {-1, DLGCTL_GROUPBOX, u"NETWORK", 124, 85, 110, 35, false},
    {1000, DLGCTL_DROPDOWNLIST, u"", 15, 20, 90, 290, false},
    {1027, DLGCTL_DROPDOWNLIST, u"", 15, 37, 90, 290, false},
    {1003, DLGCTL_DROPDOWNLIST, u"", 15, 54, 90, 290, false},
    {1028, DLGCTL_CHECKBOX, u"Fullscreen", 24, 74, 70, 15, false},
    {1029, DLGCTL_CHECKBOX, u"Force settings", 24, 97, 70, 15, false},
    {1001, DLGCTL_DROPDOWNLIST, u"", 134, 20, 90, 290, false},
    {1002, DLGCTL_DROPDOWNLIST, u"", 134, 60, 90, 290, false},
    {1004, DLGCTL_DROPDOWNLIST, u"", 134, 100, 90, 290, false},
};

// The control count is computed from the array, 15 rows now, so a row can be added or removed
// there without a change here. The 1002 here numbers the dialog; the drop-down list numbered 1002
// is a separate control.
const SDialogTemplate kSettingsDialog = {
    1002,
    u"QuarnelSDK - Select platform :",
    u"MS Sans Serif",
    8,
    331,
    127,
    kSettingsControls,
    static_cast<int>(sizeof(kSettingsControls) / sizeof(kSettingsControls[0])),
};
} // namespace

void RegisterProgramResources()
{
    RegisterDialogTemplate(&kSettingsDialog);
    // The icon is drawn with the demo content: a build without it has none.
    size_t nSize = 0;
    // A null result skips the registration, and nSize is used only when the picture was found. The
    // number must match the one wWinMain passes to LoadIconW.
    if (const unsigned char* pPng = BrannocEmbedded("brannoc-128.png", &nSize))
        LayerRegisterIcon(PROGRAM_ICON_ID, pPng, nSize);
}
