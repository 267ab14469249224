// Test seams of the layer: the virtual clock, the scripted event source, the non-interactive mode and the record
// of file calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

// BRANNOC_VIRTUAL_CLOCK=1: the counter, the tick count, Sleep and local time run on a virtual clock.
bool LayerUsesVirtualClock();
// Moves the virtual clock forward (nothing happens on the real clock).
void LayerAdvanceVirtualClock(uint64_t qwMicroseconds);
// Switches the virtual clock on or off from a test, resetting it to its start.
void LayerSetVirtualClock(bool bOn);

// BRANNOC_NONINTERACTIVE=1, or no display: boxes and dialogs print their text and take the default answer.
bool LayerIsNonInteractive();

// Frames as the layer counts them: every PeekMessageW call that finds the queue empty ends one.
DWORD LayerFrameCount();

// BRANNOC_EVENT_SCRIPT=FILE: loads a script of input events (see the README for the format). A test may
// load one itself (frames then count from the load); the result is false, with a message in pstrError, when a line is
// malformed.
bool LayerLoadEventScript(const std::string& strPath, std::string* pstrError);
// Forgets the loaded script and resets the frame count.
void LayerResetEventScript();

struct SDL_Window;
// The event script's "snap FILE" (see the README): each renderer path calls this with its window right
// before it swaps the window's buffers, with the picture to be shown in the window's back buffer; a snap
// waiting then writes the client area to its file as a PNG. A fullscreen window shows its client area scaled: its
// path then names the framebuffer the frame was drawn in, and its size, and the snap is that frame, as drawn.
// Nothing happens when no snap waits.
void LayerSnapBeforeSwap(SDL_Window* pWindow, unsigned int uFrameFramebuffer = 0, int iFrameWidth = 0,
                         int iFrameHeight = 0);
// Snaps asked for and not written yet.
size_t LayerPendingSnaps();

// BRANNOC_RESOURCE_LOG=FILE: what the program's pictures cost and what it holds, for the benchmarks. Each decoded
// picture appends "picture FRAME SOURCE NAME" (FRAME: frames ended before it, LayerFrameCount; SOURCE: pack,
// file or memory; NAME in UTF-8). The layers and renderers note what they hold of three kinds: GL textures, the
// CPU copies of textures and sound buffers; at each note and at the end of each frame the process's resident size
// is read, and at the process's end the file gets the largest ("peak-rss N") and what was held then:
// "peak-cpu-copies N" and "peak-sound N" (bytes), one "peak-texture WIDTH HEIGHT FORMAT LEVELS" for each GL
// texture (FORMAT: its GL internal format) and one "peak-sound-buffer BYTES CHANNELS BITS RATE" for each sound
// buffer (its samples as its file has them). Nothing is written while the variable is unset.
void LayerNoteDecodedPicture(const char* pszSource, const WCHAR* pszName);

enum ELayerHeldKind
{
    LAYER_HELD_TEXTURE,
    LAYER_HELD_CPU_COPY,
    LAYER_HELD_SOUND,
};

struct SLayerHeld
{
    ELayerHeldKind eKind;
    int64_t iBytes = 0; // a CPU copy's bytes; a sound buffer's bytes in the layer and in OpenAL
    int iWidth = 0, iHeight = 0, iFormat = 0, iLevels = 0; // a texture
    int64_t iSampleBytes = 0;                              // a sound buffer: its samples, in this format
    int iChannels = 0, iBits = 0, iRate = 0;
};

// What the owner pKey holds from now on (a new note for the same owner replaces the last), noted once it is
// allocated; its release, noted before it is freed.
void LayerNoteHeld(const void* pKey, const SLayerHeld& held);
void LayerNoteReleased(const void* pKey);
// Reads the resident size at the end of a frame.
void LayerSampleHeldMemory();

// From a test: with a list, the layer appends to it each call it makes that changes files or forces them to the
// disk, with its resolved paths: "open PATH" (for writing or creating), "mkdir PATH", "chmod PATH", "link FROM TO",
// "rename FROM TO", "unlink PATH", "fsync PATH"; a call in a folder held open (Kernel.h) is recorded as "VERBat
// FOLDER NAME..." ("openat", "mkdirat", "chmodat", "linkat", "renameat", "unlinkat", "fsyncat", where "." names the
// folder itself), FOLDER being the path the system gives the folder at the call; null stops the record.
void LayerRecordFileCalls(std::vector<std::string>* pCalls);
