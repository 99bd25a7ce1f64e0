// Registrations of the event system and the controls: engine classes for the
// engine UI list, and the framework's classes built on them (part of the
// framework list: Vanta.UIToggleButton, EventTriggerListener, UIButton, UIImageButton).
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

// Engine UI list entries, in this order.
void BindEventKinds(lua::LuaState& s);
void BindEventData(lua::LuaState& s);
void BindEventSystem(lua::LuaState& s);
void BindRaycasters(lua::LuaState& s);
void BindEventTrigger(lua::LuaState& s);
void BindSelectable(lua::LuaState& s);
void BindButton(lua::LuaState& s);
void BindToggle(lua::LuaState& s);
void BindSlider(lua::LuaState& s);
void BindScrollbar(lua::LuaState& s);
void BindScrollView(lua::LuaState& s);
void BindDropdown(lua::LuaState& s);
void BindInputField(lua::LuaState& s);

// Framework list entries.
void BindUIToggleButton(lua::LuaState& s);
void BindEventTriggerListener(lua::LuaState& s);
void BindUIButton(lua::LuaState& s);
void BindUIImageButton(lua::LuaState& s);

}  // namespace vanta::script
