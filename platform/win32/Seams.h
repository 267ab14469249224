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
// waiting then writes the client area to its file as a PNG. Nothing happens when no snap waits.
void LayerSnapBeforeSwap(SDL_Window* pWindow);
// Snaps asked for and not written yet.
size_t LayerPendingSnaps();

// BRANNOC_RESOURCE_LOG=FILE: what the program's pictures and textures cost, for the benchmarks. Each decoded
// picture appends "picture FRAME SOURCE NAME" (FRAME: frames ended before it, LayerFrameCount; SOURCE: pack,
// file or memory; NAME in UTF-8); at the process's end "texture-bytes-peak N" gives the largest total that
// LayerCountTextureBytes reached. Nothing is written while the variable is unset.
void LayerNoteDecodedPicture(const char* pszSource, const WCHAR* pszName);
// The renderers count the bytes each texture holds, as their device keeps them, when it is made (positive) and
// when it goes (negative).
void LayerCountTextureBytes(int64_t iDelta);

// From a test: with a list, the layer appends to it each call it makes that changes files or forces them to the
// disk, with its resolved paths: "open PATH" (for writing), "mkdir PATH", "link FROM TO", "rename FROM TO",
// "unlink PATH", "fsync PATH"; null stops the record.
void LayerRecordFileCalls(std::vector<std::string>* pCalls);
