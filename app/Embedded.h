// The files of data/ and the window's icon, built into the program byte for byte.
#pragma once

#include <cstddef>

// Bytes of the embedded file with the given name (its file name: "engine.params.txt", "brannoc-128.png"), or null;
// *size gets its length.
const unsigned char* BrannocEmbedded(const char* name, size_t* size);
