/*
 * Gives tagged SDK values a printable text and a type name, both chosen by switching on the kind.
 * Values outside the known kinds carry their own name and text, stored when they are made, and
 * simply hand them back.
 */
#include "vanta/sdk/sdk_value.h"

#include "platform/core/format.h"

namespace vanta::external {

SdkValue SdkValue::Other(std::string typeName, std::string text) {
    SdkValue v;
    v.m_V = OtherValue{std::move(typeName), std::move(text)};
    return v;
}

std::string SdkValue::ToString() const {
    // The kind is the variant's index cast to the enumeration, so Kind and the alternatives of m_V
    // must stay in the same order.
    switch (kind()) {
        case Kind::Null: return {};
        case Kind::Int16: return std::to_string(AsInt16());
        case Kind::Int32: return std::to_string(AsInt32());
        case Kind::Int64: return std::to_string(AsInt64());
        case Kind::Single: return FormatFloat(AsSingle());
        case Kind::Double: return FormatDouble(AsDouble());
        case Kind::Boolean: return AsBoolean() ? "true" : "false";
        case Kind::String: return AsString();
        case Kind::List: {
            std::string out = "[";
            const auto& list = AsList();
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i) out += ", ";
                // Elements are rendered recursively and strings are not quoted: a list of 1 and
                // "a" gives "[1, a]".
                out += list[i].ToString();
            }
            return out + "]";
        }
        case Kind::Other: return std::get<OtherValue>(m_V).text;
    }
    return {};
}

std::string SdkValue::typeName() const {
    switch (kind()) {
        case Kind::Null: return "Null";
        case Kind::Int16: return "Int16";
        case Kind::Int32: return "Int32";
        case Kind::Int64: return "Int64";
        case Kind::Single: return "Single";
        case Kind::Double: return "Double";
        case Kind::Boolean: return "Boolean";
        case Kind::String: return "String";
        case Kind::List: return "List";
        case Kind::Other: return std::get<OtherValue>(m_V).typeName;
    }
    return {};
}

}  // namespace vanta::external
