// Registrations of the text side of the engine UI list: fonts, the text
// enumerations (font style, text anchor, wrap modes) and the text graphic's
// members beyond the core ones.
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

void BindFont(lua::LuaState& s);
void BindTextEnums(lua::LuaState& s);
// After the UI core's Text: adds font, style, overflow, best fit and layout members.
void BindTextGraphic(lua::LuaState& s);
// All of the above, in that order (the engine UI list's entry).
void BindUIText(lua::LuaState& s);

}  // namespace vanta::script
