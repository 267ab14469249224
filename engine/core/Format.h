// Bounded UTF-16 formatter with the meanings of the Windows wide printf family.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/win32/Types.h"

// Conversions: "%s" a UTF-16 string, "%S" (or "%hs") a narrow one, "%c" a UTF-16 unit, "%C" a narrow
// character, %d %i %u %x %X %o %e %E %f %g %G %p, flags "-+ #0", widths and precisions (also "*"),
// the length modifiers h, l, ll, I64, I32, z, and "%%". A null string prints "(null)".
// Always zero-terminates (when nCapacity > 0) and never writes past nCapacity units. Returns the
// units written without the terminator, or -1 when the text had to be cut.
int FormatString(WCHAR* pszOut, size_t nCapacity, const WCHAR* pszFormat, ...);
int FormatStringV(WCHAR* pszOut, size_t nCapacity, const WCHAR* pszFormat, va_list args);

// Checks a format that comes from data: true when it holds exactly nIntegers integer conversions
// (%d, %i, %u, %x or %X, with optional flags and width, no "*" and no length modifier) and
// otherwise only "%%".
bool IsIntegerFormat(const WCHAR* pszFormat, int nIntegers);
