// The settings record that the entry fills and the settings dialog edits.
#pragma once

#include "platform/win32/Types.h"

class CWorld;

struct SPlatformSettings
{
    BYTE bAsk;           // ASK_ME_ON_START
    WORD wRendererId;    // 2: Direct3D 8.1
    WORD wAudioId;       // 2: DirectSound 8.1
    WORD wInputId;       // 0: none
    WORD wNetworkId;     // 1: the system's network
    WORD wWidth;         // WIDTH
    WORD wHeight;        // HEIGHT
    BYTE byColorDepth;   // COLOR_DEPTH, bits
    BYTE bFullscreen;    // FULLSCREEN
    BYTE bResizable;     // RESIZABLE
    BYTE bVSync;         // V_SYNC_ENABLE
    BYTE bForceSettings; // set only by the dialog's "Force settings" box
    DWORD dwDialogFlags; // disable bits of the dialog
    INT iOrientation;    // 1
    CWorld* pWorld;      // the world the settings dialog lists the modules of (null: whole tables)
};
