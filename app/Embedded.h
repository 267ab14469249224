// The files of data/, built into the program byte for byte.
#pragma once

#include <cstddef>

// Bytes of the embedded file with the given name (its name in data/), or null; *size gets its length.
const unsigned char* BrannocEmbedded(const char* name, size_t* size);
