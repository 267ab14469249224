// The program's resources: the settings dialog's template.
#pragma once

// Makes the program's dialog templates known to the window layer (called once at start).
void RegisterProgramResources();
