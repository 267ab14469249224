// Constants of the pack file layout, shared by the engine's reader and the tools' writer.
#pragma once

#include <cstdint>

// Entry names are stored with byte i combined by exclusive or with PACK_NAME_KEY[i % 4].
constexpr uint8_t PACK_NAME_KEY[4] = {0x4B, 0xA7, 0x1D, 0xE3};
// Longest entry name, in bytes.
constexpr uint32_t PACK_MAX_NAME = 260;
// Bytes of a record header: data size, then name length (both u32 little-endian).
constexpr uint32_t PACK_RECORD_HEADER = 8;
