// Number text for the JSON codec: the general numeric format ("G7" for singles,
// "G15" for doubles). Internal to vanta_data.
#pragma once

#include <cstddef>

namespace vanta::json_detail {

// Writes the text of `v` at `out` (at least 32 bytes) and returns its length.
// Non-finite values are the caller's concern.
std::size_t FormatSingle(float v, char* out);
std::size_t FormatDouble(double v, char* out);

}  // namespace vanta::json_detail
