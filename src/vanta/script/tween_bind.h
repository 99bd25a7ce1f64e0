// Registration of the tween facade, its handles and the six tween enumerations
// (framework list, in its order: Ease, VantaTween, UpdateType, LoopType, Tween,
// Tweener, Sequence, RotateMode, PathType, PathMode).
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

void BindTweenEase(lua::LuaState& s);
void BindVantaTween(lua::LuaState& s);
void BindTweenUpdateType(lua::LuaState& s);
void BindTweenLoopType(lua::LuaState& s);
void BindTween(lua::LuaState& s);
void BindTweener(lua::LuaState& s);
void BindSequence(lua::LuaState& s);
void BindTweenRotateMode(lua::LuaState& s);
void BindTweenPathType(lua::LuaState& s);
void BindTweenPathMode(lua::LuaState& s);

}  // namespace vanta::script
