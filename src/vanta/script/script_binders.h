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

std::vector<lua::BinderList> BinderLists();
lua::BinderList EngineCoreList();
lua::BinderList FrameworkList();

// Script names of the framework list, in registration order.
std::vector<std::string> FrameworkClassNames();

// VantaLua::SetBinderListProvider(&BinderLists).
void Install();

}  // namespace vanta::script
