// UTF-16 <-> UTF-8 conversion at the layer's edge (file names, SDL, libcurl, GTK).
#pragma once

#include <string>

#include "platform/win32/Types.h"

// Converts a zero-terminated UTF-16 string (null gives ""); unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const WCHAR* psz);
std::string Utf16ToUtf8(const std::u16string& s);
// Converts UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s);
