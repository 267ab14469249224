// The program's resources: the settings dialog's template and the window's icon.
#pragma once

// The window class's icon.
constexpr int PROGRAM_ICON_ID = 131;

// Makes the program's dialog templates and icon known to the window layer (called once at start).
void RegisterProgramResources();
