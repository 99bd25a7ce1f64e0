// Registrations of the text side of the engine UI list: fonts and the text
// enumerations (font style, text anchor, wrap modes).
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

void BindFont(lua::LuaState& s);
void BindTextEnums(lua::LuaState& s);

}  // namespace vanta::script
