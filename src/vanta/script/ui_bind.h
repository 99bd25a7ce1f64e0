// The engine UI list (order 1): the UI toolkit's classes as scripts see them.
// The text, layout and event helpers add their binders to it in ui_bind.cpp.
#pragma once

#include "platform/lua/lua_server.h"

namespace vanta::script {

inline constexpr int kEngineUIListOrder = 1;

lua::BinderList EngineUIList();

}  // namespace vanta::script
