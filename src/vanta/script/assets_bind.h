// Registrations of the asset loader, its resource locations, the scene object
// pool and the scene helper (framework list entries 31, 32, 34 and 35).
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

void BindAssets(lua::LuaState& s);
void BindResourceLocation(lua::LuaState& s);
void BindSceneObjectPool(lua::LuaState& s);
void BindSceneHelper(lua::LuaState& s);

}  // namespace vanta::script
