// The engine's CBufferStream under the name the tests use, for round trips.
#pragma once

#include "engine/core/BufferStream.h"

namespace fixtures
{
using ::CBufferStream;
} // namespace fixtures
