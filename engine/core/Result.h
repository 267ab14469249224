// Results of engine and game operations: 0 on success, RESULT_FAILED on failure (callers test for < 0).
#pragma once

#include "platform/win32/Types.h"

constexpr HRESULT RESULT_OK = 0;
constexpr HRESULT RESULT_FAILED = static_cast<HRESULT>(0x80000001u);
