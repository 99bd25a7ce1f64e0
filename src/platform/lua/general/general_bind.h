// Script registrations of the general classes, for the framework's binder list.
//
//   "ListInt"     ListInt(), ListInt(capacity), ListInt(table | ListInt); indices
//                 from 0 (list[0]); #list and pairs(list) (index, value) work;
//                 ToArray/Keys-style results are plain Lua tables (from 1).
//   "DictIntStr"  DictIntStr(), DictIntStr(capacity), DictIntStr(other); d[key];
//                 TryGetValue returns found, value; pairs(d) walks (key, value).
//   "String"      String(text), String(char, count), String(chars [, start, length]).
//                 Every method also takes a plain Lua string as self:
//                 String.Trim("  x  ") and String("  x  "):Trim() agree. Text
//                 results are Lua strings; chars are UTF-16 code unit numbers (a
//                 one-character string is accepted too). Where the platform has
//                 overloads that differ only by an enum, the Lua form is the one
//                 listed first in general_bind.cpp (for IndexOf(value, int) that is
//                 the start index; the comparison kind comes last in the fullest form).
#pragma once

namespace vanta::lua {
class LuaState;
}

namespace vanta::game {

void BindListInt(lua::LuaState& state);
void BindDictIntStr(lua::LuaState& state);
void BindString(lua::LuaState& state);

}  // namespace vanta::game
