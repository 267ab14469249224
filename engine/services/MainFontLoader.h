// The main font load of the managed world (CManagedWorld::LoadFont): font type, font kind, its source and pictures.
#pragma once

#include "platform/win32/Types.h"

class CManagedWorld;
class CCharsetFont;
class CQuarnelFont;

HRESULT LoadMainFont(CManagedWorld* pWorld, BYTE bForceCharset);
// After a language change: every page picture of the charset font whose page's script mask lacks one of
// dwScriptBits is released; every other one is loaded (source kind of bits 12 to 15 of the info flags, the
// names of MAIN_FONT_CHARSET_TEXTURE_PATH) when it is not loaded. A failed load fails.
HRESULT ReloadCharsetPages(DWORD dwInfoFlags, CCharsetFont* pFont, DWORD dwScriptBits);
// Gives the page pictures that the loads above made back to the renderer (the font takes no reference of
// its own); the main font's unload and replacement call it before the font's release. Any other font:
// nothing.
void ReleaseCharsetPages(CQuarnelFont* pFont);
