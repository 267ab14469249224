// Settings of the program's process, made by main() before the entry runs, and what the layer knows of a start-up
// that failed.
#pragma once

#include <string>

// Blocks of 128 KiB and more (decoded pictures, texture and buffer copies) get mappings of their own, returned to
// the system when freed, so that the pictures of a level left do not keep the heap grown. The C library would
// otherwise raise that limit to the largest block freed so far. SIGXFSZ is ignored: a write past a file size
// limit fails (ERROR_FILE_TOO_LARGE) and the save that made it is told as failed.
//
// Under a limit on the address space (ulimit -v, prlimit --as) the threads share the C library's main arena, and a
// fault (the graphics driver and the sound library do not all survive an allocation that fails), an X error that
// would end the program or a library's own call of exit() does not end it silently: the program's image is
// replaced by a new one with the same arguments, which tells the player why the game stopped
// (LayerStartFailureText) and ends. argv is main's.
void LayerSetUpProcess(char** argv);

// The program ends as it means to, or a failed start has been told: what ends it from here on (the unload, the
// return from main) is no fault to tell.
void LayerEndFaultGuard();

// What could not start, as the layer and the renderers find it when they fail.
enum ELayerStartFailure
{
    LAYER_START_DISPLAY,  // the connection to the display
    LAYER_START_GRAPHICS, // the OpenGL driver: an OpenGL window, a context, its functions
    LAYER_START_SOUND,    // the sound output
    LAYER_START_FILES,    // a file could not be opened: too many are open
    LAYER_START_FAULT, // the program faulted under an address-space limit (this process took the faulted one's place)
};
// Keeps the first failure noted, with what the system or the library said of it (English, for the message).
void LayerNoteStartFailure(ELayerStartFailure eWhat, const std::string& strDetail);
// For the start-up error box: what failed, in words a player understands, and a limit set for the program that
// is likely why (open files, address space). Without a failure noted: that the memory is used up where an
// address-space limit is all but reached, else "" (the installation is then at fault).
std::u16string LayerStartFailureText();
// This process took the place of one that faulted: it only tells the player so.
bool LayerStartFaulted();
