// Engine UI list entries of the layout system: layout elements, groups,
// fitters, the rebuilder and the size queries.
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

void BindLayoutElement(lua::LuaState& s);
void BindLayoutGroups(lua::LuaState& s);
void BindLayoutFitters(lua::LuaState& s);
void BindLayoutRebuilder(lua::LuaState& s);

}  // namespace vanta::script
