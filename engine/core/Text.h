// Small helpers on UTF-16 and narrow strings.
#pragma once

#include <cstddef>

#include "platform/win32/Types.h"

// Length of a zero-terminated narrow string in bytes.
size_t GetNarrowStringLength(const char* psz);
// Length of a zero-terminated UTF-16 string in units (0 for null).
size_t GetWideStringLength(const WCHAR* psz);
// Overwrites the last occurrence of c with 0 and returns it; null (string unchanged) when absent.
WCHAR* TruncateAtLastChar(WCHAR* psz, WCHAR c);
// Pointer just after the last "\\", else after the last "/", else the path itself; null for null.
const WCHAR* GetFileNamePart(const WCHAR* pszPath);
WCHAR* GetFileNamePart(WCHAR* pszPath);
// Complements every unit in place up to the first zero unit; returns a pointer to that zero.
WCHAR* InvertString(WCHAR* psz);
// Replaces every a by b in place; returns how many were replaced.
int ReplaceChar(WCHAR* psz, WCHAR a, WCHAR b);
// Number of occurrences of c.
int CountChar(const WCHAR* psz, WCHAR c);
// Copies the low byte of every unit, then a 0 byte (the destination holds length + 1 bytes).
void WideToNarrow(const WCHAR* pszSource, char* pszDest);
// Copies every byte widened as a signed value (0xE9 becomes 0xFFE9), then a 0 unit.
void NarrowToWide(const char* pszSource, WCHAR* pszDest);
// Bounded copy: at most nCapacity - 1 units, always zero-terminated (nothing when nCapacity is 0).
// Returns false when the source had to be cut.
bool CopyString(WCHAR* pszDest, size_t nCapacity, const WCHAR* pszSource);
// The pixel size written in a picture's name "name.WidthxHeight.ext": the name is narrowed, cut at its last
// ".", and ".%dx%d" is read from the last "." of the rest. "textures.Desktop/menubar.60x768.png" gives 60 and
// 768; a name without that form gives -1 and -1.
void ParseTextureSizeFromName(const WCHAR* pszName, INT* piWidth, INT* piHeight);
