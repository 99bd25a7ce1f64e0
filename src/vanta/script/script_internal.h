// Pieces shared by the registration files of the script surface.
#pragma once

#include <string>

#include "platform/lua/lua_api.h"
#include "platform/lua/lua_stack.h"
#include "vanta/data/json_value.h"

namespace vanta::lua {

// Decoded JSON reaches scripts as plain Lua values: objects and arrays become
// tables (arrays from 1), null and undefined nil.
template <>
struct Stack<vanta::JsonValue> {
    static int Score(lua_State*, int) noexcept { return kNoMatch; }
    static vanta::JsonValue Get(lua_State*, int) { throw ArgumentException("JSON values are not taken from scripts"); }
    static void Push(lua_State* L, const vanta::JsonValue& v);
    static std::string Name(lua_State*) { return "JSON value"; }
    static constexpr const char* kScriptType = "any";
};

}  // namespace vanta::lua

namespace vanta::script {

// The class table "Input" stands for the engine's static input service; the
// extension list finds it by this type.
struct InputFacade {};

// Locale.GetText(key, args...): any number of format arguments.
int LocaleGetText(lua_State* L);

void BindVantaSDK(lua::LuaState& s);
void BindVantaSDKUtil(lua::LuaState& s);

}  // namespace vanta::script
