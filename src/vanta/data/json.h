// JSON: the text codec of the value tree, after the JavaScript global of that name.
//
// Stringify(value[, replacer | filter][, space]) writes text. Every UTF-16 unit at
// or above 128 is written as a \uXXXX escape, so the output is plain ASCII, and so
// is every control character without a short escape (\u00XX). Strings convert to
// UTF-16 losslessly (platform/core/utf.h): a byte that is not well-formed UTF-8
// is written as \udc80..\udcff and a lone surrogate as its own escape, and
// Parse turns those back into the same bytes, so any string survives a round
// trip byte for byte. Single
// floats are written with up to 7 significant digits and doubles with up to 15, in
// exponent form (E, sign, two or more digits) when very large or small. Numbers
// without a JSON form (NaN, infinities) are written as null.
//
// Parse(text[, reviver]) is lenient: a syntax error makes the failing value, and
// every array or object around it, null; text after a complete value is ignored.
// Number texts the numeric parser rejects ("-", "1e") and \u escapes with
// non-hexadecimal digits raise FormatException; integers beyond 64 bits raise
// OverflowException; nesting deeper than JSON::kMaxDepth raises FormatException.
// The syntax-error text (for instance "Expecting '{', '[', '"', 'true', 'false',
// 'null', 'number', got 'x'") is handed to the caller through `syntaxError` when
// asked for, and is not logged.
//
// Numbers decode by their text: with a fraction or an exponent as a single float
// when within the single range, else a double; with a leading '-' as Int32 when it
// fits, else Int64; otherwise Int32, Int64 or UInt64, the smallest that holds it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vanta/data/json_value.h"

namespace vanta {

class JSON {
public:
    // (key, value) -> value. The key is the member name, the element index in
    // decimal, or "" for the top level.
    using Replacer = std::function<JsonValue(const std::string& key, const JsonValue& value)>;
    using Reviver = Replacer;
    // Member names to keep, in output order.
    using Filter = std::vector<std::string>;

    static constexpr int kMaxDepth = 1000;

    // The sentinel a replacer returns to drop a value (text form "undefined").
    static const JsonValue undefined;

    static std::string Stringify(const JsonValue& value);
    // A count is clamped to 0..10 spaces; a string is cut to its first 10 characters.
    static std::string Stringify(const JsonValue& value, int space);
    static std::string Stringify(const JsonValue& value, std::string_view space);
    static std::string Stringify(const JsonValue& value, const Replacer& replacer);
    static std::string Stringify(const JsonValue& value, const Filter& filter);
    static std::string Stringify(const JsonValue& value, const Replacer& replacer, int space);
    static std::string Stringify(const JsonValue& value, const Replacer& replacer, std::string_view space);
    static std::string Stringify(const JsonValue& value, const Filter& filter, int space);
    static std::string Stringify(const JsonValue& value, const Filter& filter, std::string_view space);

    static JsonValue Parse(std::string_view text);
    static JsonValue Parse(std::string_view text, const Reviver& reviver);
    // `syntaxError` receives the first syntax-error text, or stays empty.
    static JsonValue Parse(std::string_view text, std::string* syntaxError);
    static JsonValue Parse(std::string_view text, const Reviver& reviver, std::string* syntaxError);

    class Encoder {
    public:
        // Null replacer / filter pointers mean none; `space` is the indentation unit.
        static std::string Encode(const JsonValue& value, const Replacer* replacer, const Filter* filter,
                                  std::string_view space);
    };

    class Decoder {
    public:
        static JsonValue Decode(std::string_view text, const Reviver* reviver, std::string* syntaxError);
    };
};

}  // namespace vanta
