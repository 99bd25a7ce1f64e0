// Reading script tables handed to the SDK facade. Internal to vanta_sdk.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vanta/sdk/sdk_value.h"

namespace vanta::lua {
class LuaTableRef;
}

namespace vanta::external::detail {

struct TableEntry {
    std::string key;  // the key's text
    SdkValue value;   // integers as Int32 (Int64 beyond), floats as Double; tables, functions, ... as their text
};

// The pairs of the table sorted by key text, so the same table gives the same
// order on every run (raw: no metamethods run); empty for nil.
std::vector<TableEntry> ReadTable(const lua::LuaTableRef& table);
// The same with both sides as text ("12", "1.5", "true", "table: 0x...").
std::vector<std::pair<std::string, std::string>> ReadTableAsText(const lua::LuaTableRef& table);

}  // namespace vanta::external::detail
