// The Lua binding layer in one include: state, references, conversions,
// functions, delegates, the class binder.
#pragma once

#include "platform/lua/lua_api.h"
#include "platform/lua/lua_class.h"
#include "platform/lua/lua_delegate.h"
#include "platform/lua/lua_function.h"
#include "platform/lua/lua_ref.h"
#include "platform/lua/lua_stack.h"
#include "platform/lua/lua_state.h"
