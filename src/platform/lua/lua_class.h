// The class binder.
//
//   lua::Class<UIViewRoot>(state, "Vanta.UIViewRoot")
//       .Base<UIBehaviour>()
//       .Method("Open", &UIViewRoot::Open, [](UIViewRoot& r, LuaTableRef cls, int depth) {...})
//       .StaticMethod("Find", &UIViewRoot::Find)
//       .Property("depth", &UIViewRoot::depth, &UIViewRoot::set_depth)
//       .Event("onFocus", &UIViewRoot::onFocus);
//   lua::Enum<ResourceLocation>(state, "Vanta.Assets.ResourceLocation")
//       .Value("Local", ResourceLocation::Local) ...;
//
// What scripts see:
//   - The class table under its dotted script name ("Vanta.Scheduler.Proxy" is
//     field Proxy of the class table Vanta.Scheduler). Static members are used
//     with `.` (Cls.Find(x)), instance members with `:` (obj:Open(cls)); every
//     method is also a field of the class table, so Cls.Open(obj, cls) works.
//   - Constructors: Cls(...) or Cls.New(...), the same overloads.
//   - Properties read and write as fields (obj.depth = 3). Writing a read-only
//     property or reading a write-only one is an error naming it.
//   - Events are write-only fields. Assignment replaces every handler
//     (obj.onFocus = f; obj.onFocus = nil clears). One handler is added or
//     removed with the generated methods add_<event> / remove_<event>:
//         obj:add_onFocus(f)     obj:remove_onFocus(f)
//         VantaHelper.add_onReload(f)   (static events, with `.`)
//     The same Lua function removes what it added (delegates compare by function).
//   - Members resolve through the base class chain; a name that no class in
//     the chain has is an error (instances) or nil (class tables, which scripts
//     may extend with their own fields).
//   - Indexers read and write obj[key]; string keys that name members are members.
//   - Enumerations are tables of named integers; reading an unknown name is an error.
//   - Engine objects are one userdata per object (== holds); using a member of
//     a destroyed one is an error naming the member. tostring gives "name (Class)".
//
// The binder also records what an API reference needs (lua_reference.h): the
// parameter and result types of every overload, static or instance, read or
// write, bases, events with their argument types, enumerations with their
// values. Parameter names are optional and follow the member they name:
//   .Method("Interval", &Interval).Args("action", "interval", "repeat", "delay")
//   .StaticEvent("onScreenSizeChanged", ev).Args("width", "height")
//   .RawStaticMethod("GetText", &GetText).Args("key: string", "...").Returns("string")
// A name may carry its type after a colon; raw functions need that to be typed.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/core/delegate.h"
#include "platform/lua/lua_function.h"
#include "platform/lua/lua_script_type.h"

namespace vanta::lua {

namespace detail {

// Non-template halves (lua_class.cpp).
ClassInfo* RegisterClass(lua_State* L, std::string_view name, std::type_index type, ClassKind kind, std::string cppName);
void SetClassBase(lua_State* L, ClassInfo* cls, ClassInfo* base, void* (*toBase)(void*));
Method* AddMethod(lua_State* L, ClassInfo* cls, std::string_view name, bool instance);
Property* AddProperty(lua_State* L, ClassInfo* cls, std::string_view name, bool isStatic);
Method* SetConstructor(lua_State* L, ClassInfo* cls);
Property* SetIndexer(lua_State* L, ClassInfo* cls);
Method* AddMeta(lua_State* L, ClassInfo* cls, std::string_view metamethod);
Method* AddRawMethod(lua_State* L, ClassInfo* cls, std::string_view name, lua_CFunction f, bool instance);
Method* AddRawMeta(lua_State* L, ClassInfo* cls, std::string_view metamethod, lua_CFunction f);
// Enumerations: creates (or finds) the table at the path; SetEnumValue adds one name.
EnumInfo* RegisterEnum(lua_State* L, std::string_view name, std::type_index type);
void SetEnumValue(lua_State* L, EnumInfo* e, std::string_view name, lua_Integer value);

// The members the last registration call added, which .Args / .Returns describe.
struct LastMembers {
    Method* method = nullptr;
    std::size_t from = 0;       // its first overload added by that call
    Property* event = nullptr;  // an event: the names are its handler's arguments
};
void SetArgs(const ClassInfo* cls, const LastMembers& last, std::initializer_list<const char*> names);
void SetReturns(const ClassInfo* cls, const LastMembers& last, std::initializer_list<const char*> types);

// A described overload made from any callable.
template <class F>
std::unique_ptr<Overload> MakeDescribed(F f) {
    std::unique_ptr<Overload> o = MakeOverload(std::move(f));
    Describe<F>(*o);
    return o;
}

template <class T>
concept EqualityComparable = requires(const T& a, const T& b) {
    { a == b } -> std::convertible_to<bool>;
};

template <class T>
struct IsVantaEvent : std::false_type {};
template <class... A>
struct IsVantaEvent<vanta::Event<A...>> : std::true_type {};

}  // namespace detail

template <class T>
class Class {
public:
    static constexpr ClassKind kDefaultKind = detail::kIsEngineType<T> ? ClassKind::Engine : ClassKind::Shared;

    // Registers T under `name`, or reopens it when T is registered already
    // (patches add members to an existing class).
    Class(LuaState& state, std::string_view name, ClassKind kind = kDefaultKind) : Class(state.L(), name, kind) {}
    Class(lua_State* L, std::string_view name, ClassKind kind = kDefaultKind) : m_L(L), m_Name(name) {
        if (detail::kIsEngineType<T> != (kind == ClassKind::Engine))
            throw InvalidOperationException("'" + std::string(name) + "': engine objects and only they use the engine kind");
        m_Info = detail::RegisterClass(L, name, typeid(T), kind, DemangledName(typeid(T)));
        if constexpr (detail::kIsEngineType<T>) {
            m_Info->fromObject = [](engine::Object* o) -> void* {
                if constexpr (requires { static_cast<T*>(o); })
                    return static_cast<T*>(o);
                else
                    return dynamic_cast<T*>(o);
            };
            m_Info->isInstance = [](const engine::Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
        } else if constexpr (std::is_destructible_v<T>) {
            m_Info->destroyValue = [](void* p) { static_cast<T*>(p)->~T(); };
        }
        if constexpr (!detail::kIsEngineType<T> && detail::EqualityComparable<T>) {
            if (kind == ClassKind::Value)
                Meta("__eq", [](const T& a, const T& b) { return static_cast<bool>(a == b); });
        }
    }

    ClassInfo* info() const noexcept { return m_Info; }
    lua_State* L() const noexcept { return m_L; }

    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>() needs B to be a base class of T");
        ClassInfo* b = FindClass<B>(m_L);
        if (!b) throw InvalidOperationException("base class '" + DemangledName(typeid(B)) + "' of '" + m_Name + "' is not registered");
        detail::SetClassBase(m_L, m_Info, b, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    // A constructor overload from T's own constructor: shared classes get a
    // std::make_shared, value classes a copy in the userdata.
    template <class... Args>
    Class& Ctor() {
        static_assert(!detail::kIsEngineType<T>, "engine objects are made by the engine: use Factory");
        lua::Method* m = detail::SetConstructor(m_L, m_Info);
        if (m_Info->kind == ClassKind::Value)
            return Add(m, [](Args... a) { return T(std::forward<Args>(a)...); });
        return Add(m, [](Args... a) { return std::make_shared<T>(std::forward<Args>(a)...); });
    }
    // Constructor overloads from callables returning T, std::shared_ptr<T> or an engine object.
    template <class... F>
    Class& Factory(F... fs) {
        return Add(detail::SetConstructor(m_L, m_Info), std::move(fs)...);
    }

    // Instance method: member function pointers, or callables taking T& (or
    // const T&) first. Several callables are overloads of one name; calling
    // Method again with the same name adds overloads.
    template <class... F>
    Class& Method(std::string_view name, F... fs) {
        return Add(detail::AddMethod(m_L, m_Info, name, true), std::move(fs)...);
    }
    template <class... F>
    Class& StaticMethod(std::string_view name, F... fs) {
        return Add(detail::AddMethod(m_L, m_Info, name, false), std::move(fs)...);
    }
    // Hand-written functions (the "success flag first" native functions and
    // other stack-level code). Instance ones get self as argument 1.
    Class& RawMethod(std::string_view name, lua_CFunction f) {
        m_Last = {detail::AddRawMethod(m_L, m_Info, name, f, true), 0, nullptr};
        return *this;
    }
    Class& RawStaticMethod(std::string_view name, lua_CFunction f) {
        m_Last = {detail::AddRawMethod(m_L, m_Info, name, f, false), 0, nullptr};
        return *this;
    }

    // Parameter names of the overloads the last call added (self excluded),
    // by position; of an event, its handler's arguments. "name: type" also
    // gives the type, "..." stands for the remaining arguments. String
    // literals: the binder keeps the pointers, registration copies nothing.
    template <std::size_t... N>
    Class& Args(const char (&... names)[N]) {
        detail::SetArgs(m_Info, m_Last, {names...});
        return *this;
    }
    // Result types of the raw function the last call added.
    template <std::size_t... N>
    Class& Returns(const char (&... types)[N]) {
        detail::SetReturns(m_Info, m_Last, {types...});
        return *this;
    }

    // Read-only property: a data member pointer, a member function, or a
    // callable taking const T&.
    template <class G>
    Class& Property(std::string_view name, G get) {
        lua::Property* p = NewProperty(name, false);
        AddGetter(p, std::move(get));
        return *this;
    }
    // Read-write property; a data member pointer alone is read-write too (use
    // ReadOnly to expose a field without its setter).
    template <class G, class S>
    Class& Property(std::string_view name, G get, S set) {
        lua::Property* p = NewProperty(name, false);
        AddGetter(p, std::move(get));
        AddSetter(p, std::move(set));
        return *this;
    }
    template <class V>
    Class& Field(std::string_view name, V T::*member) {
        return Property(name, member, member);
    }
    template <class G>
    Class& ReadOnly(std::string_view name, G get) {
        return Property(name, std::move(get));
    }
    template <class S>
    Class& WriteOnly(std::string_view name, S set) {
        lua::Property* p = NewProperty(name, false);
        AddSetter(p, std::move(set));
        return *this;
    }

    // Static property: a callable () -> V, or a pointer to a variable.
    template <class G>
    Class& StaticProperty(std::string_view name, G get) {
        lua::Property* p = NewProperty(name, true);
        AddStaticGetter(p, std::move(get));
        return *this;
    }
    template <class G, class S>
    Class& StaticProperty(std::string_view name, G get, S set) {
        lua::Property* p = NewProperty(name, true);
        AddStaticGetter(p, std::move(get));
        AddStaticSetter(p, std::move(set));
        return *this;
    }
    // A read-only static value.
    template <class V>
    Class& Constant(std::string_view name, V value) {
        return StaticProperty(name, [value]() { return value; });
    }

    // Instance event: a vanta::Event<A...> field of T.
    template <class... A>
    Class& Event(std::string_view name, vanta::Event<A...> T::*field) {
        using H = Delegate<void(A...)>;
        lua::Property* p = NewProperty(name, false);
        p->event = true;
        p->eventArgs = detail::TypeTable<A...>::kTypes;
        // Assigning nil clears the event.
        AddSetter(p, [field](T& self, std::optional<H> h) { self.*field = h ? std::move(*h) : H(); });
        std::string n(name);
        Method("add_" + n, [field](T& self, H h) { (self.*field).Add(std::move(h)); }).Args("handler");
        Method("remove_" + n, [field](T& self, const H& h) { (self.*field).Remove(h); }).Args("handler");
        m_Last = {nullptr, 0, p};
        return *this;
    }
    // Static event: a vanta::Event<A...> that outlives the state.
    template <class... A>
    Class& StaticEvent(std::string_view name, vanta::Event<A...>& ev) {
        using H = Delegate<void(A...)>;
        auto* e = &ev;
        lua::Property* p = NewProperty(name, true);
        p->event = true;
        p->eventArgs = detail::TypeTable<A...>::kTypes;
        p->set = MakeMethodOf(p->name, false, [e](std::optional<H> h) { *e = h ? std::move(*h) : H(); });
        std::string n(name);
        StaticMethod("add_" + n, [e](H h) { e->Add(std::move(h)); }).Args("handler");
        StaticMethod("remove_" + n, [e](const H& h) { e->Remove(h); }).Args("handler");
        m_Last = {nullptr, 0, p};
        return *this;
    }

    // obj[key]: get(T&, K) -> V, optional set(T&, K, V).
    template <class G>
    Class& Indexer(G get) {
        lua::Property* p = detail::SetIndexer(m_L, m_Info);
        p->get = MakeMethodOf(p->name, true, std::move(get));
        m_Last = {};
        return *this;
    }
    template <class G, class S>
    Class& Indexer(G get, S set) {
        lua::Property* p = detail::SetIndexer(m_L, m_Info);
        p->get = MakeMethodOf(p->name, true, std::move(get));
        p->set = MakeMethodOf(p->name, true, std::move(set));
        m_Last = {};
        return *this;
    }

    // Metamethods ("__add", "__eq", "__lt", "__le", "__concat", "__len",
    // "__unm", "__call", "__tostring", ...). Unary ones get one argument.
    template <class... F>
    Class& Meta(std::string_view metamethod, F... fs) {
        return Add(detail::AddMeta(m_L, m_Info, metamethod), std::move(fs)...);
    }
    Class& RawMeta(std::string_view metamethod, lua_CFunction f) {
        m_Last = {detail::AddRawMeta(m_L, m_Info, metamethod, f), 0, nullptr};
        return *this;
    }
    template <class F>
    Class& ToString(F f) {
        return Meta("__tostring", std::move(f));
    }

private:
    template <class... F>
    Class& Add(lua::Method* m, F... fs) {
        m_Last = {m, m->overloads.size(), nullptr};
        (m->overloads.push_back(detail::MakeDescribed(std::move(fs))), ...);
        return *this;
    }
    lua::Property* NewProperty(std::string_view name, bool isStatic) {
        lua::Property* p = detail::AddProperty(m_L, m_Info, name, isStatic);
        p->isStatic = isStatic;
        m_Last = {};
        return p;
    }

    template <class F>
    static std::unique_ptr<lua::Method> MakeMethodOf(const std::string& name, bool instance, F f) {
        auto m = std::make_unique<lua::Method>();
        m->name = name;
        m->instance = instance;
        m->overloads.push_back(detail::MakeDescribed(std::move(f)));
        return m;
    }

    template <class G>
    void AddGetter(lua::Property* p, G get) {
        if constexpr (std::is_member_object_pointer_v<G>) {
            p->get = MakeMethodOf(p->name, true, [get](const T& self) -> const auto& { return self.*get; });
        } else {
            p->get = MakeMethodOf(p->name, true, std::move(get));
        }
    }
    template <class S>
    void AddSetter(lua::Property* p, S set) {
        if constexpr (std::is_member_object_pointer_v<S>) {
            using V = std::remove_cvref_t<decltype(std::declval<T&>().*set)>;
            p->set = MakeMethodOf(p->name, true, [set](T& self, V v) { self.*set = std::move(v); });
        } else {
            p->set = MakeMethodOf(p->name, true, std::move(set));
        }
    }
    template <class G>
    void AddStaticGetter(lua::Property* p, G get) {
        if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
            p->get = MakeMethodOf(p->name, false, [get]() -> const auto& { return *get; });
        } else {
            p->get = MakeMethodOf(p->name, false, std::move(get));
        }
    }
    template <class S>
    void AddStaticSetter(lua::Property* p, S set) {
        if constexpr (std::is_pointer_v<S> && !std::is_function_v<std::remove_pointer_t<S>>) {
            using V = std::remove_cvref_t<decltype(*set)>;
            p->set = MakeMethodOf(p->name, false, [set](V v) { *set = std::move(v); });
        } else {
            p->set = MakeMethodOf(p->name, false, std::move(set));
        }
    }

    lua_State* m_L;
    std::string m_Name;
    ClassInfo* m_Info;
    detail::LastMembers m_Last;
};

// A class whose values cross as copies (vectors, colours, rects, small records).
template <class T>
class ValueClass : public Class<T> {
public:
    ValueClass(LuaState& state, std::string_view name) : Class<T>(state, name, ClassKind::Value) {}
    ValueClass(lua_State* L, std::string_view name) : Class<T>(L, name, ClassKind::Value) {}
};

template <class E>
class Enum {
    static_assert(std::is_enum_v<E>);

public:
    Enum(LuaState& state, std::string_view name) : Enum(state.L(), name) {}
    Enum(lua_State* L, std::string_view name) : m_L(L), m_Info(detail::RegisterEnum(L, name, typeid(E))) {}
    Enum& Value(std::string_view name, E v) {
        detail::SetEnumValue(m_L, m_Info, name, static_cast<lua_Integer>(static_cast<std::underlying_type_t<E>>(v)));
        return *this;
    }

private:
    lua_State* m_L;
    EnumInfo* m_Info;
};

// True when T is registered in this state (patches check before touching a class).
template <class T>
bool IsRegistered(lua_State* L) noexcept {
    return FindClass<T>(L) != nullptr;
}
ClassInfo* FindClassByName(lua_State* L, std::string_view name) noexcept;
// The bound class whose class table is the value at idx (the table scripts
// see under the class's name), else null. Constant time.
ClassInfo* ClassOfTable(lua_State* L, int idx) noexcept;

// Pushes T's class table, kept in the Lua registry since T was registered, or
// nil when T is not registered in this state. Returns the pushed value's type.
template <class T>
int PushClassTable(lua_State* L) noexcept {
    ClassInfo* c = FindClass<T>(L);
    if (!c) {
        lua_pushnil(L);
        return LUA_TNIL;
    }
    return lua_rawgeti(L, LUA_REGISTRYINDEX, c->classTableRef);
}

// Patching a class registered before, through its class table at idx (a
// table ClassOfTable knows; anything else is an InvalidOperationException).
// Both keep the binder's records, so member lookup and the API reference see
// the class as patched.
//   AddRawMember   name -> f, as Class<T>::RawMethod / RawStaticMethod would;
//                  describe it through the returned method's rawParams and
//                  rawResults (string literals), as .Args / .Returns do
//   RemoveMember   the method, property or event `name` (with its add_ and
//                  remove_ methods) is gone from the class: scripts get the
//                  missing-member error; false when the class had no member
//                  of that name
Method* AddRawMember(lua_State* L, int idx, std::string_view name, lua_CFunction f, bool instance);
bool RemoveMember(lua_State* L, int idx, std::string_view name);

// For raw functions: pushes "where: message" (where = the calling script
// line) and returns kRaise. Call it from the C++ half, which owns the C++
// objects, and raise from the plain lua_CFunction once that half returned:
//   int Impl(lua_State* L) noexcept { try { ... } catch (const std::exception& e) { return RaiseError(L, e.what()); } }
//   int Fn(lua_State* L) { int n = Impl(L); return n < 0 ? lua_error(L) : n; }
int RaiseError(lua_State* L, std::string_view message) noexcept;

}  // namespace vanta::lua
