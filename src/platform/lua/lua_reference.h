// The API reference of what a state has registered, written from the binder's
// own records (lua_class_info.h), so it cannot drift from the registration:
//
//   LuaAnnotations(L)       one Lua Language Server annotation file (---@class,
//                           ---@field, ---@param, ---@return, ---@enum,
//                           ---@overload, ---@operator); it is valid Lua and
//                           running it builds the namespace tables, the class
//                           tables with empty functions and the enumerations
//   MarkdownReference(L)    an index ("index.md") and one page per class or
//                           enumeration ("<script name>.md")
//
// Parameters without names from .Args are called arg1, arg2, ...; names that
// are Lua keywords get a trailing underscore.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/lua/lua_api.h"

namespace vanta::lua {

// A heading of the Markdown index and the script names listed under it (a
// binder list's classes, say). Registered names no group lists go under "Other".
struct ReferenceGroup {
    std::string title;
    std::vector<std::string> names;
};

std::string LuaAnnotations(lua_State* L);

// File name -> Markdown text.
std::map<std::string, std::string> MarkdownReference(lua_State* L, const std::vector<ReferenceGroup>& groups = {});

}  // namespace vanta::lua
