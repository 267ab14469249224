// The Win32 core of the platform layer: types, user interface and kernel services.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/User.h"
#include "platform/win32/Kernel.h"
