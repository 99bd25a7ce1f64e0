// The engine core list's render classes (see render_bind.h).
#include "vanta/script/render_bind.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/lua/lua_binding.h"
#include "platform/render/camera.h"
#include "platform/render/effects/animator.h"
#include "platform/render/graphics_device.h"
#include "platform/render/effects/particle_system.h"
#include "platform/render/line_renderers.h"
#include "platform/render/particle_renderer.h"
#include "platform/render/physics/collider.h"
#include "platform/render/physics/physics.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderers.h"

namespace vanta::script {

using namespace vanta::engine;
using lua::LuaState;
using render::Camera;
using render::CameraClearFlags;

namespace {

// Empty tag types. They give lua::Class a distinct C++ type to bind "Graphics" and "Physics" to.
// What is bound on them is static methods and a constant, so no instance is needed.
struct PhysicsFacade {};
struct GraphicsFacade {};

// Turns the type name a script passed into a registered ComponentType. An unknown name throws
// instead of returning null, so the GetComponent and AddComponent bindings can use the result
// without testing it. The name has to be in the registry before a script asks for it;
// BindComponentLookup sees to that.
const ComponentType& TypeNamed(std::string_view name) {
    const ComponentType* t = ComponentTypes::Find(name);
    // The view is copied into a std::string because a literal and a string_view cannot be joined
    // with +. GetComponent("Foo") reports "'Foo' is not a component type." against the argument
    // "type", the name the bindings give it in Args.
    if (!t) throw ArgumentException("'" + std::string(name) + "' is not a component type.", "type");
    return *t;
}

// Narrows a texture to one whose pixels can be read and written from the CPU. GetPixel and
// SetPixel take a plain Texture& and come through here, so another kind of texture, such as a
// RenderTexture, ends in an exception that names the texture. The result is never null.
Texture2D* AsTexture2D(Texture& t) {
    auto* t2 = dynamic_cast<Texture2D*>(&t);
    if (!t2) throw InvalidOperationException("'" + t.name() + "' has no pixels of its own (not a Texture2D).");
    return t2;
}

}  // namespace

// Binds the plain value types and enums that the classes further down take and return, such as
// Rect for Camera.rect and Ray for the raycasts. A Field is readable and writable through its
// member pointer, while a Property given just a getter has no setter, so derived values can only
// be changed through the fields they come from.
void BindRenderValues(LuaState& s) {
    lua::ValueClass<Vector4>(s, "Vector4")
        .Ctor<>()
        .Ctor<float, float, float, float>().Args("x", "y", "z", "w")
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .StaticProperty("zero", [] { return Vector4(); })
        .ToString([](const Vector4& v) {
            // snprintf never writes past the buffer and always ends the string, so very large
            // components are cut short rather than overflowing: a float near 1e38 prints about 39
            // digits, and four of them do not fit in 96 characters. Ordinary values fit, as in
            // "(1.00, 2.50, 0.00, -3.00)".
            char buf[96];
            std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w);
            return std::string(buf);
        });
    // A rect is stored as a corner plus a size. The center is worked out on each read: Rect(10,
    // 20, 30, 40) gives (10 + 15, 20 + 20) = (25, 40). It has no setter, so a script moves a rect
    // through x and y.
    lua::ValueClass<Rect>(s, "Rect")
        .Ctor<>()
        .Ctor<float, float, float, float>().Args("x", "y", "width", "height")
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMin", &Rect::xMin)
        .Property("yMin", &Rect::yMin)
        .Property("xMax", &Rect::xMax)
        .Property("yMax", &Rect::yMax)
        .Property("center", [](const Rect& r) { return Vector2(r.x + r.width / 2, r.y + r.height / 2); })
        .Method("Contains", [](const Rect& r, Vector2 p) { return r.Contains(p); }).Args("point")
        .ToString([](const Rect& r) {
            // Same bounded formatting as for Vector4, with labels. The larger buffer leaves room
            // for them: Rect(0, 0, 64, 32) prints "(x:0.00, y:0.00, width:64.00, height:32.00)".
            char buf[128];
            std::snprintf(buf, sizeof buf, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height);
            return std::string(buf);
        });
    // Scripts construct bounds from a full size, but the struct keeps half sizes, hence the
    // factory in place of a plain constructor. Bounds(center, (2, 4, 6)) stores extents (1, 2, 3).
    // Writing extents directly therefore takes half of what the constructor takes.
    lua::ValueClass<Bounds>(s, "Bounds")
        .Ctor<>()
        .Factory([](Vector3 center, Vector3 size) { return Bounds{center, size * 0.5f}; }).Args("center", "size")
        .Field("center", &Bounds::center)
        .Field("extents", &Bounds::extents)
        .Property("size", &Bounds::size)
        .Property("min", &Bounds::min)
        .Property("max", &Bounds::max);
    // The * operator is bound for two matrices only, with the operands in the order the script
    // wrote them; order matters because matrix products do not commute. Points and vectors go
    // through the named Multiply methods instead.
    lua::ValueClass<Matrix4x4>(s, "Matrix4x4")
        .Ctor<>()
        .StaticProperty("identity", [] { return Matrix4x4::identity(); })
        .StaticMethod("TRS", &Matrix4x4::TRS).Args("pos", "q", "s")
        .StaticMethod("Translate", &Matrix4x4::Translate).Args("vector")
        .StaticMethod("Scale", &Matrix4x4::Scale).Args("vector")
        .Property("inverse", &Matrix4x4::inverse)
        .Method("MultiplyPoint", &Matrix4x4::MultiplyPoint).Args("point")
        .Method("MultiplyPoint3x4", &Matrix4x4::MultiplyPoint3x4).Args("point")
        .Method("MultiplyVector", &Matrix4x4::MultiplyVector).Args("vector")
        .Method("GetColumn", &Matrix4x4::GetColumn).Args("index")
        .Method("GetRow", &Matrix4x4::GetRow).Args("index")
        .Meta("__mul", [](const Matrix4x4& a, const Matrix4x4& b) { return a * b; });
    // Keeps the direction at unit length on both ways in, the two-argument constructor and the
    // setter: (0, 3, 4) is stored as (0, 0.6, 0.8). That is why direction is a Property and not a
    // Field, which would let a script store any length. The getter returns a copy, so changing a
    // component of what it returned leaves the ray as it was; assign a whole vector instead.
    lua::ValueClass<Ray>(s, "Ray")
        .Ctor<>()
        .Factory([](Vector3 origin, Vector3 direction) { return Ray{origin, direction.normalized()}; })
        .Args("origin", "direction")
        .Field("origin", &Ray::origin)
        .Property("direction", [](const Ray& r) { return r.direction; },
                  [](Ray& r, Vector3 d) { r.direction = d.normalized(); })
        .Method("GetPoint", &Ray::GetPoint).Args("distance");
    lua::Enum<CameraClearFlags>(s, "CameraClearFlags")
        .Value("SolidColor", CameraClearFlags::SolidColor)
        .Value("Depth", CameraClearFlags::Depth)
        .Value("Nothing", CameraClearFlags::Nothing);
    lua::Enum<FilterMode>(s, "FilterMode")
        .Value("Point", FilterMode::Point)
        .Value("Bilinear", FilterMode::Bilinear)
        .Value("Trilinear", FilterMode::Trilinear);
    lua::Enum<TextureWrapMode>(s, "TextureWrapMode")
        .Value("Repeat", TextureWrapMode::Repeat)
        .Value("Clamp", TextureWrapMode::Clamp)
        .Value("Mirror", TextureWrapMode::Mirror);
    // The mode behind SpriteRenderer.drawMode. A mode added to the C++ enum has no name in scripts
    // until it gets a Value line here, and the same goes for the other enums in this function.
    lua::Enum<render::SpriteDrawMode>(s, "SpriteDrawMode")
        .Value("Simple", render::SpriteDrawMode::Simple)
        .Value("Sliced", render::SpriteDrawMode::Sliced);
    lua::Enum<ParticleSystemSimulationSpace>(s, "ParticleSystemSimulationSpace")
        .Value("Local", ParticleSystemSimulationSpace::Local)
        .Value("World", ParticleSystemSimulationSpace::World);
}

// Scripts name component types as strings: go:GetComponent("Camera").
void BindComponentLookup(LuaState& s) {
    // Every type the classes below bind can be named.
    render::RegisterComponentTypes();
    // The colliders are registered here by hand, next to the render types. TypeNamed throws for a
    // name the registry does not hold, so a new component class that scripts should reach by name
    // needs registering as well as binding.
    ComponentTypes::Register<BoxCollider>();
    ComponentTypes::Register<SphereCollider>();
    ComponentTypes::Register<MeshCollider>();
    // Both methods resolve the name first, so a misspelled type throws before the object is
    // touched. For a known type the object's own answer is passed on as it is; an object without
    // that component is not treated as an error at this level.
    lua::Class<SceneObject>(s, "SceneObject")
        .Method("GetComponent", [](const SceneObject& o, std::string_view type) { return o.GetComponent(TypeNamed(type)); })
        .Args("type")
        .Method("AddComponent", [](SceneObject& o, std::string_view type) { return o.AddComponent(TypeNamed(type)); })
        .Args("type");
    // Lets a script holding one component ask for a sibling. The lookup goes through the owning
    // scene object and so searches the same set of components as SceneObject.GetComponent.
    lua::Class<Component>(s, "Component")
        .Method("GetComponent", [](const Component& c, std::string_view type) {
            return c.sceneObject()->GetComponent(TypeNamed(type));
        }).Args("type");
}

// Binds the texture family with Texture as the common base, so width and height are declared once
// and an API that takes a Texture accepts either derived class. The sizes have no setter; they are
// chosen at construction.
void BindTexture(LuaState& s) {
    lua::Class<Texture>(s, "Texture")
        .Base<Object>()
        .Property("width", &Texture::width)
        .Property("height", &Texture::height);
    // A texture made by a script gets the fixed name "Texture2D", which is what messages such as
    // the one in AsTexture2D would show until it is renamed. Pixels pass through Color32 in both
    // directions, so reading one back gives what that format could hold, not necessarily the exact
    // Color that was written.
    lua::Class<Texture2D>(s, "Texture2D")
        .Base<Texture>()
        .Factory([](int w, int h) { return Texture2D::Create("Texture2D", w, h); }).Args("width", "height")
        .Property("filterMode", &Texture2D::filterMode, &Texture2D::set_filterMode)
        .Property("wrapMode", &Texture2D::wrapMode, &Texture2D::set_wrapMode)
        .Property("mipmaps", &Texture2D::mipmaps, &Texture2D::set_mipmaps)
        .Method("GetPixel", [](Texture& t, int x, int y) { return Color(AsTexture2D(t)->GetPixel(x, y)); }).Args("x", "y")
        .Method("SetPixel", [](Texture& t, int x, int y, Color c) { AsTexture2D(t)->SetPixel(x, y, Color32(c)); })
        .Args("x", "y", "color");
    // Has no pixel methods of its own. A script makes one by size and can hand it to
    // Camera.targetTexture or, as a Texture, to a material.
    lua::Class<render::RenderTexture>(s, "RenderTexture")
        .Base<Texture>()
        .Factory([](int w, int h) { return render::RenderTexture::Create("RenderTexture", w, h); }).Args("width", "height");
}

// Exposes shaders by lookup alone: no constructor is bound, so Find is how a script gets one to
// pass to Material.
void BindShader(LuaState& s) {
    lua::Class<Shader>(s, "Shader")
        .Base<Object>()
        // Built-in shaders exist by name before anything draws with them.
        .StaticMethod("Find", [](std::string_view name) {
            // An existing shader wins. Only when there is none is the name checked against the
            // built-in sources, and a match creates the shader on the spot. A name that is neither
            // yields null rather than an exception, so the failure surfaces later, for instance in
            // the Material constructor, which rejects a missing shader.
            Shader* sh = Shader::Find(name);
            if (!sh && render::BuiltinShaderSource(name)) sh = Shader::Create(std::string(name));
            return sh;
        }).Args("name")
        .Method("HasProperty", [](const Shader& sh, std::string_view n) { return sh.FindProperty(n) != nullptr; }).Args("name");
}

// Binds materials. Wherever a shader or another material is needed, null is turned into an
// exception that names the argument, since the C++ calls behind them take a reference or are not
// meant to be given nothing. The named setters and getters are passed straight to Material, so
// what happens for an unknown property name is decided there.
void BindMaterial(LuaState& s) {
    lua::Class<Material>(s, "Material")
        .Base<Object>()
        .Factory([](Shader* shader) {
            // Constructor from a shader. The message mentions both accepted kinds because the
            // script-side constructor has a single argument, shaderOrSource, and a script that
            // passes nil may have meant either.
            if (!shader) throw ArgumentNullException("shader", "A material needs a shader (or a material to copy).");
            return Material::Create(shader);
        }, [](Material* source) {
            // Constructor from another material. The check has to come before the dereference
            // below, because Create takes the source by reference.
            if (!source) throw ArgumentNullException("source");
            return Material::Create(*source);
        }).Args("shaderOrSource")
        .Property("shader", &Material::shader, [](Material& m, Shader* sh) {
            // The argument is called "value" here because this is a property assignment, where the
            // script wrote no argument name.
            if (!sh) throw ArgumentNullException("value");
            m.set_shader(sh);
        })
        .Property("color", &Material::color, &Material::set_color)
        .Property("mainTexture", &Material::mainTexture, &Material::set_mainTexture)
        .Property("renderQueue", &Material::renderQueue, &Material::set_renderQueue)
        .Method("HasProperty", &Material::HasProperty).Args("name")
        .Method("SetFloat", &Material::SetFloat).Args("name", "value")
        .Method("GetFloat", &Material::GetFloat).Args("name")
        .Method("SetInt", &Material::SetInt).Args("name", "value")
        .Method("GetInt", &Material::GetInt).Args("name")
        .Method("SetVector", &Material::SetVector).Args("name", "value")
        .Method("GetVector", &Material::GetVector).Args("name")
        .Method("SetColor", &Material::SetColor).Args("name", "value")
        .Method("GetColor", &Material::GetColor).Args("name")
        .Method("SetTexture", &Material::SetTexture).Args("name", "value")
        .Method("GetTexture", &Material::GetTexture).Args("name")
        .Method("SetMatrix", &Material::SetMatrix).Args("name", "value")
        .Method("GetMatrix", &Material::GetMatrix).Args("name")
        .Method("SetVectorArray", &Material::SetVectorArray).Args("name", "values")
        .Method("GetVectorArray", [](const Material& m, std::string_view n) { return m.GetVectorArray(n); }).Args("name")
        .Method("EnableKeyword", &Material::EnableKeyword).Args("keyword")
        .Method("DisableKeyword", &Material::DisableKeyword).Args("keyword")
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled).Args("keyword")
        .Method("CopyPropertiesFromMaterial", [](Material& m, Material* other) {
            // Checked before it is dereferenced. "mat" matches the name given to the argument in
            // Args, so the error points at what the script passed.
            if (!other) throw ArgumentNullException("mat");
            m.CopyPropertiesFromMaterial(*other);
        }).Args("mat");
}

// Binds meshes. The vertex data properties work on whole arrays: a getter returns the array by
// value, so editing one element in a script does nothing to the mesh until the array is assigned
// back. The setters take their vector by value and, apart from uv, move it on, which saves a
// second copy of large meshes. The uv property covers channel 0 alone.
void BindMesh(LuaState& s) {
    lua::Class<Mesh>(s, "Mesh")
        .Base<Object>()
        .Factory([] { return Mesh::Create(); })
        .Property("vertexCount", &Mesh::vertexCount)
        .Property("subMeshCount", &Mesh::subMeshCount, &Mesh::set_subMeshCount)
        .Property("vertices", [](const Mesh& m) { return m.vertices(); }, [](Mesh& m, std::vector<Vector3> v) { m.SetVertices(std::move(v)); })
        .Property("normals", [](const Mesh& m) { return m.normals(); }, [](Mesh& m, std::vector<Vector3> v) { m.SetNormals(std::move(v)); })
        .Property("uv", [](const Mesh& m) { return m.GetUVs2(0); }, [](Mesh& m, std::vector<Vector2> v) { m.SetUVs(0, v); })
        .Property("colors", [](const Mesh& m) {
            // The mesh stores Color32 while scripts work with Color, so each entry is converted on
            // the way out. A mesh without colors gives an empty array.
            std::vector<Color> out;
            for (Color32 c : m.colors32()) out.push_back(Color(c));
            return out;
        }, [](Mesh& m, const std::vector<Color>& v) {
            // The reverse conversion. Order is kept, so color i still belongs to vertex i; the
            // count is not compared with the vertex count here.
            std::vector<Color32> c;
            for (const Color& x : v) c.push_back(Color32(x));
            m.SetColors(std::move(c));
        })
        .Property("triangles", &Mesh::triangles, [](Mesh& m, std::vector<std::int32_t> t) { m.SetTriangles(std::move(t)); })
        .Property("bounds", [](const Mesh& m) { return m.bounds(); })
        .Method("SetTriangles", [](Mesh& m, std::vector<std::int32_t> t, int sub) { m.SetTriangles(std::move(t), sub); })
        .Args("triangles", "submesh")
        .Method("GetTriangles", [](const Mesh& m, int sub) {
            // Valid indices run from 0 to subMeshCount - 1: with two submeshes 0 and 1 pass, while
            // -1 and 2 throw. The check turns a bad script index into a script error before it
            // reaches the mesh.
            if (sub < 0 || sub >= m.subMeshCount()) throw ArgumentOutOfRangeException("submesh");
            return m.GetTriangles(sub);
        }).Args("submesh")
        .Method("RecalculateBounds", &Mesh::RecalculateBounds)
        .Method("MarkDynamic", &Mesh::MarkDynamic)
        .Method("Clear", [](Mesh& m) { m.Clear(); });
}

// Binds sprites as read-only objects: every property has just a getter, so a script that wants
// another rect, pivot or border creates a new sprite.
void BindSprite(LuaState& s) {
    lua::Class<Sprite>(s, "Sprite")
        .Base<Object>()
        .StaticMethod("Create", [](Texture* t, Rect r, Vector2 pivot, std::optional<float> ppu, std::optional<Vector4> border) {
            // The texture is required; the last two arguments may be left out and become 100
            // pixels per unit and a zero border. Because border comes last, a script that sets it
            // also has to fill the pixelsPerUnit position.
            if (!t) throw ArgumentNullException("texture");
            return Sprite::Create(t, r, pivot, ppu.value_or(100.0f), border.value_or(Vector4()));
        }).Args("texture", "rect", "pivot", "pixelsPerUnit", "border")
        .Property("texture", &Sprite::texture)
        .Property("rect", &Sprite::rect)
        .Property("textureRect", &Sprite::textureRect)
        .Property("pivot", &Sprite::pivot)
        .Property("border", &Sprite::border)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
        .Property("size", &Sprite::size);
}

// Binds cameras, then the Graphics functions that are often used from the camera's onPostRender
// event. Properties map straight to Camera accessors; pixelRect, pixelWidth, pixelHeight and the
// two matrices are results and have no setter.
void BindCamera(LuaState& s) {
    lua::Class<Camera>(s, "Camera")
        .Base<Behaviour>()
        .StaticProperty("main", [] { return Camera::main(); })
        .StaticProperty("allCameras", [] {
            // Each camera is wrapped in an ObjRef instead of being returned as a raw pointer, so
            // the script gets a list of object references. The list is built afresh on each read,
            // and changing it does not add or remove cameras.
            std::vector<ObjRef<Camera>> out;
            for (Camera* c : Camera::allCameras()) out.emplace_back(c);
            return out;
        })
        .Property("fieldOfView", &Camera::fieldOfView, &Camera::set_fieldOfView)
        .Property("orthographic", &Camera::orthographic, &Camera::set_orthographic)
        .Property("orthographicSize", &Camera::orthographicSize, &Camera::set_orthographicSize)
        .Property("nearClipPlane", &Camera::nearClipPlane, &Camera::set_nearClipPlane)
        .Property("farClipPlane", &Camera::farClipPlane, &Camera::set_farClipPlane)
        .Property("depth", &Camera::depth, &Camera::set_depth)
        .Property("cullingMask", &Camera::cullingMask, &Camera::set_cullingMask)
        .Property("clearFlags", &Camera::clearFlags, &Camera::set_clearFlags)
        .Property("backgroundColor", &Camera::backgroundColor, &Camera::set_backgroundColor)
        .Property("rect", &Camera::rect, &Camera::set_rect)
        .Property("pixelRect", &Camera::pixelRect)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("aspect", &Camera::aspect, &Camera::set_aspect)
        .Method("ResetAspect", &Camera::ResetAspect)
        .Property("targetTexture", &Camera::targetTexture, &Camera::set_targetTexture)
        .Property("worldToCameraMatrix", &Camera::worldToCameraMatrix)
        .Property("projectionMatrix", &Camera::projectionMatrix)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint).Args("position")
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint).Args("position")
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint).Args("position")
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint).Args("position")
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint).Args("position")
        .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint).Args("position")
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay).Args("pos")
        .Method("ViewportPointToRay", &Camera::ViewportPointToRay).Args("pos")
        // Runs after each camera has drawn, with that camera: what a script draws
        // with Graphics.DrawMeshNow from here lands on top of its picture.
        .StaticEvent("onPostRender", Camera::onPostRender).Args("camera");
    // Immediate and queued mesh draws. Without a graphics device (headless runs
    // without snapshots) they do nothing; a missing mesh or material is skipped.
    lua::Class<GraphicsFacade>(s, "Graphics")
        .StaticMethod("DrawMeshNow", [](const Mesh* mesh, Material* material, const Matrix4x4& matrix, std::optional<int> subMesh) {
            // The device is looked up on each call, so a device that appears or goes away later is
            // respected. An omitted submesh means 0. Scripts pass the submesh last so that it can
            // be left out, while the device takes it second.
            if (auto* d = render::GraphicsDevice::current()) d->DrawMeshNow(mesh, subMesh.value_or(0), material, matrix);
        }).Args("mesh", "material", "matrix", "subMeshIndex")
        .StaticMethod("DrawMesh", [](const Mesh* mesh, Material* material, const Matrix4x4& matrix, std::optional<int> subMesh) {
            // Same defaults and same argument reordering as DrawMeshNow, but through the device's
            // DrawMesh, the queued form.
            if (auto* d = render::GraphicsDevice::current()) d->DrawMesh(mesh, subMesh.value_or(0), material, matrix);
        }).Args("mesh", "material", "matrix", "subMeshIndex");
}

// Binds the renderer base class and the mesh and sprite renderers. The base carries materials and
// sorting, which the line, trail and particle renderers bound elsewhere inherit through Base.
void BindRenderer(LuaState& s) {
    using render::Renderer;
    // material and sharedMaterial read through different getters but write through the same
    // setter, so assigning to either has the same effect.
    lua::Class<Renderer>(s, "Renderer")
        .Base<Behaviour>()
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::set_sharedMaterial)
        .Property("material", &Renderer::material, &Renderer::set_sharedMaterial)
        .Property("sharedMaterials", [](const Renderer& r) {
            // Wrapped as references, like the camera list. This is a snapshot: replacing an entry
            // in the returned list has no effect until the whole list is assigned to
            // sharedMaterials.
            std::vector<ObjRef<Material>> out;
            for (Material* m : r.sharedMaterials()) out.emplace_back(m);
            return out;
        }, [](Renderer& r, const std::vector<ObjRef<Material>>& v) {
            // Unwraps the references in order and keeps one slot per entry, so a material's
            // position in the list is preserved. Nothing is filtered out here.
            std::vector<Material*> m;
            for (const auto& x : v) m.push_back(x.get());
            r.set_sharedMaterials(m);
        })
        .Property("sortingLayerName", [](const Renderer& r) { return r.sortingLayerName(); },
                  [](Renderer& r, std::string n) { r.set_sortingLayerName(std::move(n)); })
        .Property("sortingLayerID", [](const Renderer& r) { return render::SortingLayers::ValueOf(r.sortingLayerName()); },
                  [](Renderer& r, int id) {
                      // A layer id is an index into names(). With three layers 0, 1 and 2 are
                      // accepted, while 3 and -1 throw. The sign is tested before the cast to an
                      // unsigned type.
                      const auto& names = render::SortingLayers::names();
                      if (id < 0 || static_cast<std::size_t>(id) >= names.size()) throw ArgumentOutOfRangeException("value");
                      // The renderer stores the layer by name, so the id is translated here and
                      // translated back by ValueOf in the getter. The two directions agree only
                      // while ValueOf returns a name's position in names().
                      r.set_sortingLayerName(names[static_cast<std::size_t>(id)]);
                  })
        .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::set_sortingOrder);
    // mesh and sharedMesh are the same property under two names. Reading mesh makes no private
    // copy, so a script that edits the mesh it got changes it for every other user of that mesh.
    lua::Class<render::MeshFilter>(s, "MeshFilter")
        .Base<Component>()
        .Property("sharedMesh", &render::MeshFilter::sharedMesh, &render::MeshFilter::set_sharedMesh)
        .Property("mesh", &render::MeshFilter::sharedMesh, &render::MeshFilter::set_sharedMesh);
    // Adds nothing of its own; the binding exists so that scripts see the type, with everything
    // inherited from Renderer.
    lua::Class<render::MeshRenderer>(s, "MeshRenderer").Base<Renderer>();
    using render::SpriteRenderer;
    lua::Class<SpriteRenderer>(s, "SpriteRenderer")
        .Base<Renderer>()
        .Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::set_sprite)
        .Property("color", &SpriteRenderer::color, &SpriteRenderer::set_color)
        .Property("flipX", &SpriteRenderer::flipX, &SpriteRenderer::set_flipX)
        .Property("flipY", &SpriteRenderer::flipY, &SpriteRenderer::set_flipY)
        .Property("drawMode", &SpriteRenderer::drawMode, &SpriteRenderer::set_drawMode)
        .Property("size", &SpriteRenderer::size, &SpriteRenderer::set_size);
}

// Binds the two ribbon-shaped renderers on a common base. Width, color and cap settings are
// declared once on RibbonRenderer; the derived classes add where the points come from: a script
// sets them on a LineRenderer, while a TrailRenderer only lets them be read.
void BindLineRenderers(LuaState& s) {
    using render::RibbonRenderer;
    lua::Class<RibbonRenderer>(s, "RibbonRenderer")
        .Base<render::Renderer>()
        .Property("startWidth", &RibbonRenderer::startWidth, &RibbonRenderer::set_startWidth)
        .Property("endWidth", &RibbonRenderer::endWidth, &RibbonRenderer::set_endWidth)
        .Property("widthMultiplier", &RibbonRenderer::widthMultiplier, &RibbonRenderer::set_widthMultiplier)
        .Property("startColor", &RibbonRenderer::startColor, &RibbonRenderer::set_startColor)
        .Property("endColor", &RibbonRenderer::endColor, &RibbonRenderer::set_endColor)
        .Property("numCapVertices", &RibbonRenderer::numCapVertices, &RibbonRenderer::set_numCapVertices)
        // Keys as {time, value} pairs: {{0, 1}, {1, 0}}.
        .Method("SetWidthCurve", [](RibbonRenderer& r, const std::vector<std::vector<float>>& keys) {
            // The curve is collected in full before the renderer is touched, so a malformed key
            // throws and leaves the old curve in place.
            std::vector<Keyframe> k;
            for (const auto& p : keys) {
                // An entry such as {0.5} or {0, 1, 2} is refused here, which also makes the two
                // index reads below valid. The order and range of the times are not checked at
                // this point.
                if (p.size() != 2) throw ArgumentException("Each width key is {time, value}.", "keys");
                k.push_back({p[0], p[1]});
            }
            // Replaces the whole curve. An empty list of keys passes the loop and hands over an
            // empty curve.
            r.set_widthCurve(std::move(k));
        }).Args("keys");
    using render::LineRenderer;
    // SetPositions and GetPositions move all points at once, while SetPosition and GetPosition
    // work on one index. GetPositions returns a copy, so changes to it have to be sent back with
    // SetPositions.
    lua::Class<LineRenderer>(s, "LineRenderer")
        .Base<RibbonRenderer>()
        .Property("positionCount", &LineRenderer::positionCount, &LineRenderer::set_positionCount)
        .Property("useWorldSpace", &LineRenderer::useWorldSpace, &LineRenderer::set_useWorldSpace)
        .Property("loop", &LineRenderer::loop, &LineRenderer::set_loop)
        .Method("SetPosition", &LineRenderer::SetPosition).Args("index", "position")
        .Method("GetPosition", &LineRenderer::GetPosition).Args("index")
        .Method("SetPositions", [](LineRenderer& l, std::vector<Vector3> p) { l.SetPositions(std::move(p)); }).Args("positions")
        .Method("GetPositions", [](const LineRenderer& l) { return l.positions(); });
    using render::TrailRenderer;
    // positionCount has no setter and there is no SetPosition, unlike LineRenderer: a script can
    // tune, read and clear a trail but not place its points.
    lua::Class<TrailRenderer>(s, "TrailRenderer")
        .Base<RibbonRenderer>()
        .Property("time", &TrailRenderer::time, &TrailRenderer::set_time)
        .Property("minVertexDistance", &TrailRenderer::minVertexDistance, &TrailRenderer::set_minVertexDistance)
        .Property("emitting", &TrailRenderer::emitting, &TrailRenderer::set_emitting)
        .Property("positionCount", &TrailRenderer::positionCount)
        .Method("GetPosition", &TrailRenderer::GetPosition).Args("index")
        .Method("Clear", &TrailRenderer::Clear);
}

// Binds particle systems and their renderer. Several methods fill in omitted arguments here, so
// these defaults are part of the script API and changing one changes existing scripts.
void BindParticleSystem(LuaState& s) {
    // Stop without an argument uses the C++ default for clear, not one chosen here. Simulate
    // without restart passes true, so a script that advances a system in several steps has to pass
    // false explicitly. SetBurst hands over a list holding exactly one burst, so a script cannot
    // pass several in one call.
    lua::Class<ParticleSystem>(s, "ParticleSystem")
        .Base<Behaviour>()
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", [](ParticleSystem& p) { p.Stop(); }, [](ParticleSystem& p, bool clear) { p.Stop(clear); })
        .Args("clear")
        .Method("Pause", &ParticleSystem::Pause)
        .Method("Clear", &ParticleSystem::Clear)
        .Method("Simulate", [](ParticleSystem& p, float t, std::optional<bool> restart) { p.Simulate(t, restart.value_or(true)); })
        .Args("t", "restart")
        .Property("isPlaying", &ParticleSystem::isPlaying)
        .Property("isPaused", &ParticleSystem::isPaused)
        .Property("isStopped", &ParticleSystem::isStopped)
        .Property("isEmitting", &ParticleSystem::isEmitting)
        .Property("time", &ParticleSystem::time)
        .Property("particleCount", &ParticleSystem::particleCount)
        .Property("duration", &ParticleSystem::duration, &ParticleSystem::set_duration)
        .Property("loop", &ParticleSystem::loop, &ParticleSystem::set_loop)
        .Property("playOnAwake", &ParticleSystem::playOnAwake, &ParticleSystem::set_playOnAwake)
        .Property("startLifetime", &ParticleSystem::startLifetime, &ParticleSystem::set_startLifetime)
        .Property("startSpeed", &ParticleSystem::startSpeed, &ParticleSystem::set_startSpeed)
        .Property("startSize", &ParticleSystem::startSize, &ParticleSystem::set_startSize)
        .Property("startColor", &ParticleSystem::startColor, &ParticleSystem::set_startColor)
        .Property("gravityModifier", &ParticleSystem::gravityModifier, &ParticleSystem::set_gravityModifier)
        .Property("emissionRate", &ParticleSystem::emissionRate, &ParticleSystem::set_emissionRate)
        .Property("coneAngle", &ParticleSystem::coneAngle, &ParticleSystem::set_coneAngle)
        .Property("maxParticles", &ParticleSystem::maxParticles, &ParticleSystem::set_maxParticles)
        .Property("simulationSpace", &ParticleSystem::simulationSpace, &ParticleSystem::set_simulationSpace)
        .Property("randomSeed", &ParticleSystem::randomSeed, &ParticleSystem::set_randomSeed)
        .Method("SetBurst", [](ParticleSystem& p, float time, int count) { p.SetBursts({{time, count}}); }).Args("time", "count")
        .Method("SetColorOverLifetime", [](ParticleSystem& p, bool on, std::optional<Color> birth, std::optional<Color> death) {
            // An omitted color becomes white, the neutral tint. SetColorOverLifetime(true, red)
            // therefore goes from red at birth to white at death, not to red throughout.
            p.SetColorOverLifetime(on, birth.value_or(Color::white()), death.value_or(Color::white()));
        }).Args("enabled", "atBirth", "atDeath")
        .Method("SetSizeOverLifetime", [](ParticleSystem& p, bool on, std::optional<float> birth, std::optional<float> death) {
            // An omitted size becomes 1, so SetSizeOverLifetime(true, nil, 0) runs from 1 at birth
            // down to 0 at death.
            p.SetSizeOverLifetime(on, birth.value_or(1.0f), death.value_or(1.0f));
        }).Args("enabled", "atBirth", "atDeath");
    // Bound without members of its own; material and sorting come from Renderer. The particle
    // settings themselves are on ParticleSystem.
    lua::Class<render::ParticleSystemRenderer>(s, "ParticleSystemRenderer").Base<render::Renderer>();
}

// Binds the state-driven Animator and the single-clip Animation. Animator states are identified by
// a hash of their name: StringToHash gives it, while Play, HasState and AnimatorStateInfo use it.
void BindAnimator(LuaState& s) {
    // No constructor is bound; scripts receive this from GetCurrentAnimatorStateInfo. It carries
    // the state's name only as a hash, so IsName hashes the given name and compares the two
    // numbers.
    lua::ValueClass<AnimatorStateInfo>(s, "AnimatorStateInfo")
        .Field("shortNameHash", &AnimatorStateInfo::shortNameHash)
        .Field("normalizedTime", &AnimatorStateInfo::normalizedTime)
        .Field("length", &AnimatorStateInfo::length)
        .Field("speed", &AnimatorStateInfo::speed)
        .Field("loop", &AnimatorStateInfo::loop)
        .Method("IsName", [](const AnimatorStateInfo& i, std::string_view n) { return i.shortNameHash == Animator::StringToHash(n); })
        .Args("name");
    // Play(state) restarts only another state; a normalized time always moves there.
    auto playHash = [](Animator& a, int hash, std::optional<int> layer, std::optional<float> t) {
        // An omitted time is passed as kKeepTime, which is not the same as 0: Play(hash) leaves
        // the time to the animator, while Play(hash, layer, 0) asks for the start of the state. An
        // omitted layer goes through as -1.
        a.Play(hash, layer.value_or(-1), t.value_or(Animator::kKeepTime));
    };
    auto playName = [](Animator& a, std::string_view name, std::optional<int> layer, std::optional<float> t) {
        // Same defaults as playHash, kept in step so that Play behaves alike for a name and for
        // its hash.
        a.Play(name, layer.value_or(-1), t.value_or(Animator::kKeepTime));
    };
    // Play is one script method with two C++ forms, chosen by whether the first argument is a
    // string or a number. A script that plays a state often can store the StringToHash result and
    // pass that. HasState takes the layer first and the state second, the reverse of Play.
    lua::Class<Animator>(s, "Animator")
        .Base<Behaviour>()
        .StaticMethod("StringToHash", [](std::string_view n) { return Animator::StringToHash(n); }).Args("name")
        .Property("speed", &Animator::speed, &Animator::set_speed)
        .Property("layerCount", &Animator::layerCount)
        .Method("Play", playName, playHash).Args("stateNameOrHash", "layer", "normalizedTime")
        .Method("HasState", &Animator::HasState).Args("layer", "stateID")
        .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo).Args("layerIndex");
    // Plays the clip assigned to it, so its Play takes no state or layer. time and isPlaying can
    // only be read.
    lua::Class<Animation>(s, "Animation")
        .Base<Behaviour>()
        .Property("clip", &Animation::clip, &Animation::set_clip)
        .Property("playAutomatically", &Animation::playAutomatically, &Animation::set_playAutomatically)
        .Property("speed", &Animation::speed, &Animation::set_speed)
        .Property("isPlaying", &Animation::isPlaying)
        .Property("time", &Animation::time)
        .Method("Play", &Animation::Play)
        .Method("Stop", &Animation::Stop);
}

// Binds colliders, the hit record, planes and the scene-wide raycasts. The three kinds of raycast
// answer differently: a Collider returns a hit or nil, a Plane returns ok and a distance, and
// Physics.Raycast returns ok and a hit.
void BindPhysics(LuaState& s) {
    lua::Class<Collider>(s, "Collider")
        .Base<Behaviour>()
        // The hit along `ray` within maxDistance, or nil.
        .Method("Raycast", [](const Collider& c, const Ray& ray, float maxDistance) -> std::optional<RaycastHit> {
            // The C++ call fills an out parameter, which scripts do not have, so the local is
            // returned as an optional. On a miss it is dropped, and the script never sees a hit
            // whose contents mean nothing. maxDistance is required here, unlike in
            // Physics.Raycast.
            RaycastHit hit;
            if (!c.Raycast(ray, hit, maxDistance)) return std::nullopt;
            return hit;
        }).Args("ray", "maxDistance");
    lua::Class<BoxCollider>(s, "BoxCollider")
        .Base<Collider>()
        .Property("center", &BoxCollider::center, &BoxCollider::set_center)
        .Property("size", &BoxCollider::size, &BoxCollider::set_size);
    lua::Class<SphereCollider>(s, "SphereCollider")
        .Base<Collider>()
        .Property("center", &SphereCollider::center, &SphereCollider::set_center)
        .Property("radius", &SphereCollider::radius, &SphereCollider::set_radius);
    lua::Class<MeshCollider>(s, "MeshCollider")
        .Base<Collider>()
        .Property("sharedMesh", &MeshCollider::sharedMesh, &MeshCollider::set_sharedMesh);
    // Results only: each entry is a getter, so a script cannot alter a hit.
    lua::ValueClass<RaycastHit>(s, "RaycastHit")
        .Property("point", [](const RaycastHit& h) { return h.point; })
        .Property("normal", [](const RaycastHit& h) { return h.normal; })
        .Property("distance", [](const RaycastHit& h) { return h.distance; })
        .Property("triangleIndex", [](const RaycastHit& h) { return h.triangleIndex; })
        .Property("collider", [](const RaycastHit& h) { return h.collider; })
        .Property("transform", [](const RaycastHit& h) -> Transform* {
            // A script may keep a hit after its collider has been destroyed. The pointer is tested
            // first and then alive(), so a missing or dead collider gives nil instead of a call to
            // transform() on it.
            return h.collider && h.collider->alive() ? h.collider->transform() : nullptr;
        });
    // The second constructor argument is either a point or a number, and its type selects the
    // form. Both normal and distance can be written afterwards, each on its own; changing one does
    // not recompute the other here.
    lua::ValueClass<Plane>(s, "Plane")
        .Factory([](Vector3 normal, Vector3 point) { return Plane(normal, point); },
                 [](Vector3 normal, float d) { return Plane(normal, d); })
        .Args("inNormal", "inPointOrDistance")
        .Field("normal", &Plane::normal)
        .Field("distance", &Plane::distance)
        .Method("GetDistanceToPoint", &Plane::GetDistanceToPoint).Args("point")
        .Method("GetSide", &Plane::GetSide).Args("point")
        // ok, enter: as the plane's Raycast answers (enter is negative behind the ray).
        .Method("Raycast", [](const Plane& p, const Ray& ray) {
            // enter is returned even when ok is false, because its value still tells the script
            // something then. A script should test ok, not whether enter is nil.
            float enter = 0;
            bool ok = p.Raycast(ray, enter);
            return std::tuple<bool, float>(ok, enter);
        }).Args("ray");
    // Raycast: ok, hit (nil when nothing is hit). RaycastAll: hits, nearest first.
    auto raycast = [](const Ray& ray, std::optional<float> maxDistance, std::optional<int> mask) {
        // Omitted arguments mean no distance limit and all layers. To give a mask without a limit,
        // a script passes nil for maxDistance.
        RaycastHit hit;
        bool ok = Physics::Raycast(ray, hit, maxDistance.value_or(Physics::kInfinity), mask.value_or(Physics::kAllLayers));
        // ok and the hit always agree: true comes with a hit, false with nil. The default-built
        // hit from a miss is not passed on.
        return std::tuple<bool, std::optional<RaycastHit>>(ok, ok ? std::optional<RaycastHit>(hit) : std::nullopt);
    };
    // DefaultRaycastLayers is the same kAllLayers value that an omitted mask falls back to, so
    // passing it explicitly and leaving the mask out give the same result.
    lua::Class<PhysicsFacade>(s, "Physics")
        .Constant("DefaultRaycastLayers", Physics::kAllLayers)
        .StaticMethod("Raycast", raycast).Args("ray", "maxDistance", "layerMask")
        .StaticMethod("RaycastAll", [](const Ray& ray, std::optional<float> maxDistance, std::optional<int> mask) {
            // Uses the same defaults as Raycast, so both functions test the same range and layers
            // for the same arguments. There is no ok value here; the returned list is the whole
            // answer.
            return Physics::RaycastAll(ray, maxDistance.value_or(Physics::kInfinity), mask.value_or(Physics::kAllLayers));
        }).Args("ray", "maxDistance", "layerMask");
}

}  // namespace vanta::script
