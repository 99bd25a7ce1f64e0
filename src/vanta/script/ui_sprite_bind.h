// Framework list entries of the sprite atlas, font reference and sprite
// components (UIAtlas, UIFont, SpriteCollection, CombinedSpriteRenderer,
// UIRendererSprite, UIImage, UIRect).
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

void BindCombinedSpriteRenderer(lua::LuaState& s);
void BindUIAtlas(lua::LuaState& s);
void BindUIFont(lua::LuaState& s);
void BindSpriteCollection(lua::LuaState& s);
void BindUIRendererSprite(lua::LuaState& s);
void BindUIImage(lua::LuaState& s);
void BindUIRect(lua::LuaState& s);

}  // namespace vanta::script
