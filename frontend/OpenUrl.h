// OpenUrl: opens a confirmed link through the shell.
#pragma once

#include "platform/win32/Types.h"

class CWorld;

// ShellExecuteExW "open" of the link (http and https only); with bQuit the quit message is posted after.
HRESULT OpenUrl(const WCHAR* pszUrl, BYTE bQuit, CWorld* pWorld);
