// The table that maps Windows virtual-key codes to engine key indices of the polled key tables.
#pragma once

#include <array>

#include "platform/win32/Types.h"

namespace KeyIndex
{
constexpr std::array<BYTE, 256> MakeTable()
{
    std::array<BYTE, 256> t{};
    t[0x1B] = 1; // Escape
    for (int i = 0; i < 12; ++i)
        t[0x70 + i] = static_cast<BYTE>(2 + i); // F1..F12
    t[0x09] = 14;                               // Tab
    t[0x14] = 15;                               // Caps Lock
    t[0x10] = 16;                               // Shift
    t[0x11] = 17;                               // Control
    t[0x5B] = 18;                               // left Windows key
    t[0x20] = 20;                               // Space
    t[0x5C] = 22;                               // right Windows key
    t[0x5D] = 23;                               // Applications key
    t[0x0D] = 26;                               // Enter (main and keypad)
    t[0x08] = 27;                               // Backspace
    t[0x2D] = 28;                               // Insert
    t[0x2E] = 29;                               // Delete
    t[0x24] = 30;                               // Home
    t[0x23] = 31;                               // End
    t[0x21] = 32;                               // Page Up
    t[0x22] = 33;                               // Page Down
    t[0x26] = 34;                               // Up
    t[0x27] = 35;                               // Right
    t[0x28] = 36;                               // Down
    t[0x25] = 37;                               // Left
    t[0x90] = 38;                               // Num Lock
    t[0x6F] = 39;                               // keypad /
    t[0x6A] = 40;                               // keypad *
    t[0x6D] = 41;                               // keypad -
    t[0x6B] = 42;                               // keypad +
    t[0x6E] = 44;                               // keypad decimal point
    for (int i = 0; i < 10; ++i)
    {
        t[0x30 + i] = static_cast<BYTE>(45 + i); // digits
        t[0x60 + i] = static_cast<BYTE>(55 + i); // keypad digits
    }
    const BYTE punctuation[9] = {0xE2, 0xDD, 0xBA, 0xC0, 0xDC, 0xBC, 0xBE, 0xBF, 0xDF};
    for (int i = 0; i < 9; ++i)
        t[punctuation[i]] = static_cast<BYTE>(66 + i);
    for (int i = 0; i < 26; ++i)
        t[0x41 + i] = static_cast<BYTE>(75 + i); // A..Z
    return t;
}
} // namespace KeyIndex

// Virtual-key code -> engine key index (0 for every code not listed).
inline constexpr std::array<BYTE, 256> g_byKeyIndexTable = KeyIndex::MakeTable();

inline BYTE GetKeyIndex(WPARAM wVirtualKey)
{
    return wVirtualKey < 256 ? g_byKeyIndexTable[wVirtualKey] : 0;
}
