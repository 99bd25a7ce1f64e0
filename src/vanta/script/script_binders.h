// The script surface: the binder lists the script host registers while it starts.
//
//   order 0  engine core list  the engine's own classes, values and enumerations
//   order 3  framework list    the framework classes, in the framework's order
//
// Install() makes them the lists of VantaLua's first Run.
#pragma once

#include <string>
#include <vector>

#include "platform/lua/lua_server.h"

namespace vanta::script {

inline constexpr int kEngineCoreListOrder = 0;
inline constexpr int kFrameworkListOrder = 3;

std::vector<lua::BinderList> BinderLists();
lua::BinderList EngineCoreList();
lua::BinderList FrameworkList();

// Script names of the framework list's classes, in registration order, as a
// registration run reports them (one per binder: a binder's nested classes
// and enumerations go with it).
std::vector<std::string> FrameworkClassNames();

// VantaLua::SetBinderListProvider(&BinderLists).
void Install();

}  // namespace vanta::script
