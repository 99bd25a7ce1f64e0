// The general value conversions the SDK receiver applies to message fields: a
// field is read as the text of its value, and numeric fields accept a number or
// a numeric string.
#pragma once

#include <cstdint>
#include <string>

#include "vanta/data/json_value.h"

namespace vanta::external::convert {

// "" for null, "true" / "false", numbers in their JSON form, strings as they
// are; an array is its elements' texts joined by "," and an object
// "[object Object]" (never its JSON text).
std::string ToText(const JsonValue& v);

// Numbers round to the nearest integer (halves to even); strings must be an
// optional sign and digits, with surrounding white space allowed; true is 1,
// null 0. FormatException for text that is not a number (and for arrays and
// objects), OverflowException outside the 32-bit range.
std::int32_t ToInt32(const JsonValue& v);
// Numbers and numeric strings ("1.5", "-2", "3e2"); true is 1, null 0.
float ToSingle(const JsonValue& v);
// Booleans; numbers are true when not zero; strings "true" / "false" in any
// case; null is false.
bool ToBoolean(const JsonValue& v);

}  // namespace vanta::external::convert
