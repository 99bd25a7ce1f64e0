// Sound as scripts see it: the engine's clips, sources and listener (engine core
// list) and the framework's AudioManager (framework list).
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

void BindAudioClip(lua::LuaState& s);
void BindAudioSource(lua::LuaState& s);
void BindAudioListener(lua::LuaState& s);
void BindAudioManager(lua::LuaState& s);

}  // namespace vanta::script
