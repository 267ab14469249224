// Resource names of textures, shaders and models: how a path or entry name becomes the name a resource is found by.
#pragma once

#include "platform/win32/Types.h"

struct SSharedInfos;

// The path without its first m_iResNameOffset units (never past its end), or its file-name part for -1.
const WCHAR* GetResourceName(const SSharedInfos* pSharedInfos, const WCHAR* pszPath);
// A new[] copy of a zero-terminated UTF-16 string; null for null.
WCHAR* DuplicateString(const WCHAR* psz);
// Exact (case-sensitive) comparison of two zero-terminated UTF-16 strings.
bool StringsEqual(const WCHAR* pszA, const WCHAR* pszB);
