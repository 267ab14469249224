// OBJECT_KINDS: the fourteen object kinds with their codes and the key names of the stage modes.
#pragma once

#include "platform/win32/Types.h"

// Kinds (an object's kind and a hidden-object level's mode index the table).
enum : DWORD
{
    OBJECT_KIND_EXTRA = 0,       // XO, mode 0
    OBJECT_KIND_HIDDEN = 1,      // HO, mode 1
    OBJECT_KIND_COLLECTION = 2,  // CO, mode 2
    OBJECT_KIND_BONUS = 3,       // BO, mode 3
    OBJECT_KIND_BUTTON = 4,      // BT
    OBJECT_KIND_EFFECT = 5,      // FX
    OBJECT_KIND_ARROW = 6,       // AO, mode 6
    OBJECT_KIND_QUIZ = 7,        // QZ, mode 7
    OBJECT_KIND_GHOST = 8,       // GO
    OBJECT_KIND_ITEM = 9,        // IT
    OBJECT_KIND_SO = 10,         // SO
    OBJECT_KIND_MASK = 11,       // BG
    OBJECT_KIND_FOREGROUND = 12, // FG
    OBJECT_KIND_IO = 13,         // IO
    OBJECT_KIND_COUNT = 14
};

struct SObjectKind
{
    char szCode[4];
    DWORD dwIndex; // equals the position in the table
    char szName[32];
    char szOnName[32];
};

extern const SObjectKind OBJECT_KINDS[OBJECT_KIND_COUNT];
