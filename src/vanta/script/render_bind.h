// The renderer's classes as scripts see them: cameras, materials, meshes,
// textures, sprites, shaders, renderers (mesh, sprite, line, trail, particle),
// particle systems, animators and clip players, colliders and ray casts. Each
// function registers one class (with the enumerations and value types it uses)
// in the engine core list.
#pragma once

#include "platform/lua/lua_state.h"

namespace vanta::script {

void BindRenderValues(lua::LuaState& s);      // Vector4, Rect, Bounds, Matrix4x4, Ray, enums
void BindComponentLookup(lua::LuaState& s);   // SceneObject/Component GetComponent, AddComponent by type name
void BindTexture(lua::LuaState& s);           // Texture, Texture2D, RenderTexture
void BindShader(lua::LuaState& s);
void BindMaterial(lua::LuaState& s);
void BindMesh(lua::LuaState& s);
void BindSprite(lua::LuaState& s);
void BindCamera(lua::LuaState& s);
void BindRenderer(lua::LuaState& s);          // Renderer, MeshFilter, MeshRenderer, SpriteRenderer
void BindLineRenderers(lua::LuaState& s);     // LineRenderer, TrailRenderer
void BindParticleSystem(lua::LuaState& s);    // ParticleSystem, ParticleSystemRenderer
void BindAnimator(lua::LuaState& s);          // Animator, Animation (the clip player)
void BindPhysics(lua::LuaState& s);           // colliders, RaycastHit, Plane, Physics

}  // namespace vanta::script
