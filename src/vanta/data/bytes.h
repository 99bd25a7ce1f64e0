// Byte arrays and the error kinds the data codecs raise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace vanta {

// A plain byte array. APIs that accept "a missing array" take `const Bytes*`
// (nullptr = missing) beside the reference and span forms.
using Bytes = std::vector<std::uint8_t>;

// Raised by stream reads that need more bytes than are available (message
// "bytesAvailable") and by buffers that would outgrow 32-bit lengths.
VANTA_EXCEPTION(OutOfMemoryException, Exception);

// Corrupt, truncated or oversized compressed data raises InvalidDataException
// (platform/core/exceptions.h) with the codec's message.

}  // namespace vanta
