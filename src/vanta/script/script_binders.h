// The script surface: the binder lists the script host registers while it starts.
//
//   order 0  engine core list  the engine's own classes, values and enumerations
//   order 1  engine UI list    the UI toolkit's classes (ui_bind.h)
//   order 3  framework list    the framework classes, in the framework's order
//   order 4  extension list    number-passing accessors patched onto engine
//                              classes (extension_bind.h)
//
// Install() makes them the lists of VantaLua's first Run.
#pragma once

#include <string>
#include <vector>

#include "platform/lua/lua_server.h"

namespace vanta::script {

inline constexpr int kEngineCoreListOrder = 0;
inline constexpr int kFrameworkListOrder = 3;
inline constexpr int kExtensionListOrder = 4;

std::vector<lua::BinderList> BinderLists();
lua::BinderList EngineCoreList();
lua::BinderList FrameworkList();
lua::BinderList ExtensionList();

// Script names of the framework list's classes, in registration order, as a
// registration run reports them (one per binder: a binder's nested classes
// and enumerations go with it).
std::vector<std::string> FrameworkClassNames();

// VantaLua::SetBinderListProvider(&BinderLists).
void Install();

}  // namespace vanta::script
