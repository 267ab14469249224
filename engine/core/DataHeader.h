// The common header of the game's ".raw" data files: u16 version, u32 name length, narrow name.
#pragma once

#include "engine/core/Stream.h"

// Version the callers ask for.
constexpr WORD DATA_HEADER_VERSION = 0x0101;
// Longest name a header may hold, in bytes.
constexpr DWORD DATA_HEADER_MAX_NAME = 256;

// Reads the header and checks it: false on a short read, another version, a name longer than
// DATA_HEADER_MAX_NAME bytes, or a name (up to its first zero byte) other than pszExpectedName.
bool ReadDataHeader(CStream* pStream, WORD wVersion, const char* pszExpectedName);
// Writes the header with the name's bytes and no terminator.
bool WriteDataHeader(CStream* pStream, WORD wVersion, const char* pszName);
