// The demo game's symbol table: the character of each symbol index of the indexed string tables.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int DEMO_SYMBOL_COUNT = 257;

// The engine's built-in table (symbol i is character i for the line ends, printable ASCII and the printable
// Latin-1 characters it keeps, a space elsewhere, 0 last), with the Latin Extended-A letters of the
// Windows-1252 code page at their places there (page 1 of the charset font).
constexpr std::array<char16_t, DEMO_SYMBOL_COUNT> MakeDemoSymbols()
{
    std::array<char16_t, DEMO_SYMBOL_COUNT> a{};
    for (int i = 0; i < 256; ++i)
    {
        const bool bKept = i == 10 || i == 13 || (i >= 32 && i <= 126) || (i >= 161 && i <= 163) || i == 165 ||
                           i == 167 || i == 169 || i == 171 || i == 174 || (i >= 176 && i <= 179) || i == 181 ||
                           i >= 185;
        a[i] = static_cast<char16_t>(bKept ? i : 32);
    }
    a[0x8A] = u'\u0160'; // S caron
    a[0x8C] = u'\u0152'; // OE
    a[0x8E] = u'\u017D'; // Z caron
    a[0x9A] = u'\u0161'; // s caron
    a[0x9C] = u'\u0153'; // oe
    a[0x9E] = u'\u017E'; // z caron
    a[0x9F] = u'\u0178'; // Y diaeresis
    a[256] = 0;
    return a;
}

inline constexpr std::array<char16_t, DEMO_SYMBOL_COUNT> g_aDemoSymbols = MakeDemoSymbols();
inline constexpr const char16_t* g_awDemoSymbols = g_aDemoSymbols.data();
