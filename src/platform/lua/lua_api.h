// The Lua 5.3 C API, as the binding layer sees it.
//
// The Lua library is built as C: its errors are longjmps. Two rules keep that
// from tearing through C++ frames:
//   - Code that owns C++ objects only calls API functions that cannot raise
//     (raw gets and sets, pushes, to* conversions). Allocation failure is the one
//     raise those share; the state's allocator ends the process instead, so none
//     of them can longjmp.
//   - lua_error is called only from plain trampolines whose frames hold no C++
//     objects, after the C++ work has returned (see lua_function.h).
#pragma once

#include <lua.hpp>

namespace vanta::lua {

// Returned by the C++ half of a trampoline: the error message is on the stack top.
inline constexpr int kRaise = -1;

}  // namespace vanta::lua
