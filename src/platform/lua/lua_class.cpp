/*
 * Exposes C++ classes and enums to Lua scripts. Registration gives a class a script-visible class
 * table, a userdata metatable and registry tables of instance members and static properties, tied
 * together by a ClassInfo. Member reads on an object enter through the metatable's __index and
 * walk the base chain, helped by a member cache or a flattened method table; changes to members or
 * bases go through Touch, which makes both stale. C++ values reach scripts as boxes, which ToBox
 * checks on the way back and BoxGc releases. A negative count from a Call means an error message
 * is on the stack, and the C entry functions then raise it.
 */
#include "platform/lua/lua_class.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "platform/engine/assets/asset_hold.h"

namespace vanta::lua {

namespace {

// Metatables of bound classes carry their ClassInfo under this key.
const char kClassKey = 0;

// --- paths ---

// Pushes the table at a dotted path under _G, creating missing tables. A
// non-table value in the way is an error (nothing is overwritten).
void PushPathTable(lua_State* L, std::string_view path) {
    // For "A.B" the first pass takes "A" (dot at 1) and the second starts at 2, finds no dot and
    // stops after "B". One table sits on the stack between passes, so the net effect is one pushed
    // value.
    lua_pushglobaltable(L);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        std::string_view part = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Catches an empty path, a doubled dot and a trailing one: for "A." the second pass starts
        // at 2, equal to the size, and the part is empty. Tables made for earlier parts stay.
        if (part.empty()) {
            lua_pop(L, 1);
            throw ArgumentException("invalid script name '" + std::string(path) + "'", "name");
        }
        lua_pushlstring(L, part.data(), part.size());
        int t = lua_rawget(L, -2);
        if (t == LUA_TNIL) {
            lua_pop(L, 1);
            lua_newtable(L);
            // The new table is stored under the key and also stays on top, so both branches leave
            // parent and child for the lua_remove below.
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        } else if (t != LUA_TTABLE) {
            // Drops the value and its parent so the stack is as on entry when the exception
            // leaves. For "A.B.C" with a number at B, the message names 'A.B'.
            lua_pop(L, 2);
            throw InvalidOperationException("'" + std::string(path.substr(0, dot)) + "' exists and is not a table");
        }
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
}

// Pushes the value at a dotted path (raw reads), nil when any part is missing.
void PushPathValue(lua_State* L, std::string_view path) {
    lua_pushglobaltable(L);
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = path.find('.', start);
        std::string_view part = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Checked before each read because lua_rawget needs a table. A missing or non-table part
        // in the middle ends here as nil, and no error is raised.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

ClassInfo* UpvalueClass(lua_State* L, int n) { return static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(n))); }

// Makes a key printable for error messages. A number is turned into a string in its stack slot by
// lua_tostring; other types give their type name.
const char* KeyText(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) return lua_tostring(L, idx);
    return luaL_typename(L, idx);
}

// Finds an instance member by the (string) key at keyIdx through the chain;
// leaves the member (function or Property*) on top and returns true.
bool LookupMember(lua_State* L, const ClassInfo* ci, int keyIdx) {
    // The nearest class is searched first, so a derived member hides a base one. keyIdx must be
    // absolute, since the members table is pushed above it. On a miss the stack is left unchanged.
    for (const ClassInfo* c = ci; c; c = c->base) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, c->membersRef);
        lua_pushvalue(L, keyIdx);
        if (lua_rawget(L, -2) != LUA_TNIL) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 2);
    }
    return false;
}

// The nearest indexer in the chain wins whole: if it has no setter, a base indexer that has one is
// not consulted.
const Property* FindIndexer(const ClassInfo* ci) {
    for (const ClassInfo* c = ci; c; c = c->base)
        if (c->indexer) return c->indexer;
    return nullptr;
}

// Member lookup with a per-class cache (upvalue 1 of __index), dropped when
// any class gains a member. Leaves the member on top, or returns false.
bool CachedMember(lua_State* L, ClassInfo* ci, int keyIdx) {
    StateData* sd = GetStateData(L);
    // The version is shared by the whole state, not kept per class, because a member added to a
    // base also changes what its derived classes find. A mismatch replaces the whole cache table.
    if (ci->cacheVersion != sd->memberVersion) {
        lua_newtable(L);
        lua_replace(L, lua_upvalueindex(1));
        ci->cacheVersion = sd->memberVersion;
    }
    lua_pushvalue(L, keyIdx);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return true;
    lua_pop(L, 1);
    // Misses are not cached, so an unknown name walks the chain on each read.
    if (!LookupMember(L, ci, keyIdx)) return false;
    // Stores a copy under the key and leaves the member itself on top for the caller.
    lua_pushvalue(L, keyIdx);
    lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(1));
    return true;
}

// Unknown member of a class in table mode. Upvalue 1: ClassInfo*.
int MissingMember(lua_State* L) {
    // Runs as the __index of the flattened table, so argument 1 is that table, not the object. The
    // class name therefore has to come from the upvalue.
    ClassInfo* ci = UpvalueClass(L, 1);
    return luaL_error(L, "'%s' has no member named '%s'", ci->name.c_str(), KeyText(L, 2));
}

// The properties list holds static properties too, so a class with only a static one also keeps
// the __index function.
bool ChainHasFields(const ClassInfo* ci) {
    for (const ClassInfo* c = ci; c; c = c->base)
        if (!c->properties.empty() || c->indexer) return true;
    return false;
}

// A class whose chain has only methods gets a plain table as __index: the VM
// then finds methods without calling into C. Any later member change puts the
// function back (RestoreIndexFunctions).
void UseTableIndex(lua_State* L, ClassInfo* ci) {
    // Base pointers lead from derived to base, but the copy below has to run the other way, so the
    // chain is collected first.
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = ci; c; c = c->base) chain.push_back(c);
    lua_newtable(L);
    const int flat = lua_gettop(L);
    // Copies from the root down to ci, so a derived method overwrites a base method of the same
    // name.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, (*it)->membersRef);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            // lua_next needs the current key left on the stack. The key is duplicated and moved
            // under the value, lua_rawset consumes that pair, and the original key remains for the
            // next step.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, flat);
        }
        lua_pop(L, 1);
    }
    // A missing key in the flattened table would read as nil, so it gets its own __index that
    // raises the error InstanceIndex would give.
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, ci);
    lua_pushcclosure(L, MissingMember, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, flat);
    // Swaps the metatable's __index from function to table. Being listed in tableIndexed is what
    // lets Touch find the class and undo this.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ci->metatableRef);
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, flat);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    ci->tableIndex = true;
    GetStateData(L)->tableIndexed.push_back(ci);
}

// obj[key] for bound userdata. Upvalues: 1 member cache, 2 ClassInfo*.
int InstanceIndex(lua_State* L) {
    ClassInfo* ci = UpvalueClass(L, 2);
    // Flattening happens on the first read rather than at registration, when members are still
    // being added. The current read still finishes through the function path below.
    if (!ci->tableIndex && !ChainHasFields(ci)) UseTableIndex(L, ci);
    if (lua_type(L, 2) == LUA_TSTRING && CachedMember(L, ci, 2)) {
        // A light userdata is a Property*; anything else is the method itself and is returned as
        // the value.
        if (lua_type(L, -1) != LUA_TLIGHTUSERDATA) return 1;
        const Property* p = static_cast<const Property*>(lua_touserdata(L, -1));
        if (!p->get) return luaL_error(L, "'%s' is write-only%s", p->name.c_str(), p->event ? " (an event: assign it, or use add_/remove_)" : "");
        // Calls the getter with one argument starting at slot 1, the object. The key and the
        // Property* above it are not counted.
        int n = p->get->Call(L, 1, 1);
        if (n < 0) return lua_error(L);
        return n;
    }
    // Reached for non-string keys and for strings that name no member, so a member wins over an
    // indexer entry of the same name. The getter receives (self, key).
    if (const Property* ix = FindIndexer(ci); ix && ix->get) {
        int n = ix->get->Call(L, 1, 2);
        if (n < 0) return lua_error(L);
        return n;
    }
    return luaL_error(L, "'%s' has no member named '%s'", ci->name.c_str(), KeyText(L, 2));
}

// obj[key] = value. Upvalue 1: ClassInfo*.
int InstanceNewIndex(lua_State* L) {
    ClassInfo* ci = UpvalueClass(L, 1);
    // Uses the uncached lookup: the member cache is an upvalue of the __index closure and cannot
    // be reached from this one.
    if (lua_type(L, 2) == LUA_TSTRING && LookupMember(L, ci, 2)) {
        if (lua_type(L, -1) != LUA_TLIGHTUSERDATA)
            return luaL_error(L, "cannot assign to method '%s.%s'", ci->name.c_str(), lua_tostring(L, 2));
        const Property* p = static_cast<const Property*>(lua_touserdata(L, -1));
        if (!p->set) return luaL_error(L, "'%s' is read-only", p->name.c_str());
        // Drops the Property* so that removing the key at slot 2 leaves the value right after
        // self.
        lua_pop(L, 1);
        lua_remove(L, 2);  // (self, value)
        int n = p->set->Call(L, 1, 2);
        if (n < 0) return lua_error(L);
        return 0;
    }
    // The indexer's setter receives all three arguments: self, key and value.
    if (const Property* ix = FindIndexer(ci); ix && ix->set) {
        int n = ix->set->Call(L, 1, 3);
        if (n < 0) return lua_error(L);
        return 0;
    }
    // An indexer that can only be read reports "read-only" for a non-string key; a string key is
    // more likely a misspelt member and falls to the message below.
    if (const Property* ix = FindIndexer(ci); ix && ix->get && lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "'%s' is read-only", ix->name.c_str());
    return luaL_error(L, "'%s' has no member named '%s'", ci->name.c_str(), KeyText(L, 2));
}

// Cls.key for class tables (only reached for keys the table lacks):
// static properties, then what the base classes have. Upvalue 1: ClassInfo*.
int ClassIndex(lua_State* L) {
    ClassInfo* ci = UpvalueClass(L, 1);
    // Returning no values makes the read give nil, so unknown keys on a class table are not
    // errors, unlike on objects.
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    for (const ClassInfo* c = ci; c; c = c->base) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, c->staticsRef);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) == LUA_TLIGHTUSERDATA) {
            const Property* p = static_cast<const Property*>(lua_touserdata(L, -1));
            if (!p->get) return luaL_error(L, "'%s' is write-only%s", p->name.c_str(), p->event ? " (an event: assign it, or use add_/remove_)" : "");
            // A static getter has no self, so it is called with zero arguments and a
            // first-argument slot just past the stack top.
            int n = p->get->Call(L, lua_gettop(L) + 1, 0);
            if (n < 0) return lua_error(L);
            return n;
        }
        lua_pop(L, 2);
        // Lua calls this only after the raw read of the class's own table failed, so only the base
        // class tables are worth reading.
        if (c != ci) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, c->classTableRef);
            lua_pushvalue(L, 2);
            if (lua_rawget(L, -2) != LUA_TNIL) return 1;
            lua_pop(L, 2);
        }
    }
    return 0;
}

// Cls.key = value: static property setters and events; anything else is
// stored in the class table (scripts may extend classes).
int ClassNewIndex(lua_State* L) {
    ClassInfo* ci = UpvalueClass(L, 1);
    if (lua_type(L, 2) == LUA_TSTRING) {
        // Searching the bases too makes Derived.X = v call a setter declared on the base instead
        // of creating a field on Derived that would hide it.
        for (const ClassInfo* c = ci; c; c = c->base) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, c->staticsRef);
            lua_pushvalue(L, 2);
            if (lua_rawget(L, -2) == LUA_TLIGHTUSERDATA) {
                const Property* p = static_cast<const Property*>(lua_touserdata(L, -1));
                if (!p->set) return luaL_error(L, "'%s' is read-only", p->name.c_str());
                lua_pop(L, 2);
                // With the statics table and Property* popped, slot 3 is the assigned value, the
                // setter's only argument.
                int n = p->set->Call(L, 3, 1);
                if (n < 0) return lua_error(L);
                return 0;
            }
            lua_pop(L, 2);
        }
    }
    // The stack holds exactly (table, key, value) here. A raw store is required, since a normal
    // one would call this function again.
    lua_rawset(L, 1);
    return 0;
}

// Handles Cls(...). Lua passes the class table as argument 1, so the constructor's arguments start
// at slot 2: for Cls(a, b) the top is 3 and the count is 2.
int ClassCall(lua_State* L) {
    ClassInfo* ci = UpvalueClass(L, 1);
    if (!ci->ctor) return luaL_error(L, "'%s' has no constructor", ci->name.c_str());
    int n = ci->ctor->Call(L, 2, lua_gettop(L) - 1);
    if (n < 0) return lua_error(L);
    return n;
}

int ClassToString(lua_State* L) {
    ClassInfo* ci = UpvalueClass(L, 1);
    lua_pushfstring(L, "class %s", ci->name.c_str());
    return 1;
}

// Finalizer shared by the three holder kinds. It ends what the box owns but not the memory block,
// which belongs to Lua.
int BoxGc(lua_State* L) {
    auto* b = static_cast<Box*>(lua_touserdata(L, 1));
    if (!b || !b->cls) return 0;
    StateData* sd = GetStateData(L);
    // The address may be handed out again for another userdata, and ToBox accepts a match with
    // lastBox without further checks.
    if (sd->lastBox == b) sd->lastBox = nullptr;
    switch (b->holder) {
        case Holder::Value:
            // A value box whose ptr is still null holds no constructed value, so there is nothing
            // to destroy.
            if (b->ptr && b->cls->destroyValue) b->cls->destroyValue(b->ptr);
            break;
        case Holder::Shared:
            static_cast<SharedBox*>(b)->~SharedBox();
            break;
        case Holder::Engine: {
            auto* eb = static_cast<EngineBox*>(b);
            // The script let go: a sweep may take the object now.
            if (engine::Object* o = eb->ref.get()) engine::ObjectHolds::Release(o);
            eb->~EngineBox();
            break;
        }
    }
    // Clearing both fields makes ToBox reject the box if a script still reaches it during
    // finalization, and makes a second run of this function return early.
    b->ptr = nullptr;
    b->cls = nullptr;
    return 0;
}

// Gives "name (class)" for a live engine object, "class (destroyed)" for a dead one, and class
// plus address for other boxes. Userdata that ToBox rejects, such as a collected box, prints as
// plain userdata.
int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) {
        lua_pushfstring(L, "userdata: %p", lua_touserdata(L, 1));
        return 1;
    }
    if (b->holder == Holder::Engine) {
        auto* e = static_cast<EngineBox*>(b);
        if (!e->alive())
            lua_pushfstring(L, "%s (destroyed)", b->cls->name.c_str());
        else
            lua_pushfstring(L, "%s (%s)", e->ref.get()->name().c_str(), b->cls->name.c_str());
        return 1;
    }
    lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), b->ptr);
    return 1;
}

// Lua passes a second operand even to unary metamethods such as __len and __unm. The fixed count
// of 1 keeps it from taking part in overload choice.
int UnaryMetaTrampoline(lua_State* L) {
    const Method* m = static_cast<const Method*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = m->Call(L, 1, 1);
    if (n < 0) return lua_error(L);
    return n;
}

// Enum tables: unknown names are errors, not nil. Upvalue 1: the enum's name.
int EnumIndex(lua_State* L) {
    return luaL_error(L, "'%s' has no value named '%s'", lua_tostring(L, lua_upvalueindex(1)), KeyText(L, 2));
}

// Must follow each change to members or bases. Raising the version makes the member caches rebuild
// on their next use.
void Touch(lua_State* L) {
    StateData* sd = GetStateData(L);
    ++sd->memberVersion;
    // Flattened method tables are stale now: back to the __index functions,
    // which flatten again on their next use.
    for (ClassInfo* ci : sd->tableIndexed) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ci->metatableRef);
        lua_pushliteral(L, "__index");
        lua_rawgeti(L, LUA_REGISTRYINDEX, ci->indexFnRef);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        ci->tableIndex = false;
    }
    sd->tableIndexed.clear();
}

}  // namespace

// --- userdata access ---

Box* ToBox(lua_State* L, int idx) noexcept {
    // Returns null for anything but a full userdata of a bound class whose value is present: light
    // and foreign userdata, unfilled value boxes and collected boxes all fail. The stack is left
    // unchanged.
    void* p = lua_touserdata(L, idx);
    if (!p || lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    StateData* sd = GetStateData(L);
    // The last accepted box skips the metatable checks, which helps when one object is used
    // repeatedly. BoxGc clears the entry when that box is collected.
    if (p == sd->lastBox) return static_cast<Box*>(p);
    if (!lua_getmetatable(L, idx)) return nullptr;
    lua_rawgetp(L, -1, &kClassKey);
    void* ci = lua_touserdata(L, -1);
    lua_pop(L, 2);
    // Without a class key in the metatable the memory is not known to start with a Box, so it must
    // not be read as one.
    if (!ci) return nullptr;
    auto* b = static_cast<Box*>(p);
    if (b->cls != ci || !b->ptr) return nullptr;
    sd->lastBox = p;
    return b;
}

const char* ValueTypeName(lua_State* L, int idx) noexcept {
    if (Box* b = ToBox(L, idx)) return b->cls->name.c_str();
    return luaL_typename(L, idx);
}

// Picks the class for an object by its run-time type, so a value returned as a base still shows
// its derived members. The search result is cached per type and does not depend on staticCls.
ClassInfo* ResolveEngineClass(lua_State* L, engine::Object* obj, ClassInfo* staticCls) {
    StateData* sd = GetStateData(L);
    std::type_index t = typeid(*obj);
    ClassInfo* found = nullptr;
    if (auto it = sd->dynamicTypes.find(t); it != sd->dynamicTypes.end()) {
        found = it->second;
    } else {
        // An exact registration of the run-time type is used without scanning.
        if (auto ex = sd->byType.find(t); ex != sd->byType.end() && ex->second->kind == ClassKind::Engine) {
            found = ex->second;
        } else {
            // Otherwise the deepest registered class that accepts the object wins. With A as root
            // and B derived from A, both accepting, the depths are 0 and 1 and B is chosen. On
            // equal depth the class registered first stays.
            int bestDepth = -1;
            for (const auto& c : sd->classes) {
                if (c->kind != ClassKind::Engine || !c->isInstance || !c->isInstance(obj)) continue;
                int depth = 0;
                for (const ClassInfo* b = c->base; b; b = b->base) ++depth;
                if (depth > bestDepth) {
                    bestDepth = depth;
                    found = c.get();
                }
            }
        }
        // A null result is stored as well, so a type with no match is not scanned again until
        // dynamicTypes is cleared.
        sd->dynamicTypes.emplace(t, found);
    }
    // A class that fails IsA(staticCls) is not used, and the box falls back to the type the caller
    // declared.
    return found && found->IsA(staticCls) ? found : staticCls;
}

// Only an exact match on the run-time type counts here, with no scan for the nearest class. Null
// tells the caller that no suitable registered class was found.
ClassInfo* ResolveSharedClass(lua_State* L, const std::type_info& dynamic, ClassInfo* staticCls) {
    StateData* sd = GetStateData(L);
    auto it = sd->byType.find(std::type_index(dynamic));
    if (it == sd->byType.end() || it->second->kind == ClassKind::Engine || !it->second->IsA(staticCls)) return nullptr;
    return it->second;
}

// Pushes one userdata per live object, so that two pushes of it compare equal in scripts and can
// share table keys. A null or destroyed object becomes nil.
void PushEngineObject(lua_State* L, engine::Object* obj, ClassInfo* staticCls) {
    if (!obj || !obj->alive()) {
        lua_pushnil(L);
        return;
    }
    StateData* sd = GetStateData(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, sd->engineCacheRef);
    const int id = obj->GetInstanceID();
    if (lua_rawgeti(L, -1, id) == LUA_TUSERDATA) {
        auto* b = static_cast<EngineBox*>(lua_touserdata(L, -1));
        // An entry under this id is reused only if its box is not yet collected and still refers
        // to this very object.
        if (b->cls && b->ref.get() == obj) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    ClassInfo* cls = ResolveEngineClass(L, obj, staticCls);
    auto* b = new (lua_newuserdata(L, sizeof(EngineBox))) EngineBox();
    b->cls = cls;
    b->holder = Holder::Engine;
    b->ptr = cls->fromObject(obj);
    b->ref = obj;
    // While a script holds the userdata, UnloadUnusedAssets keeps the object.
    engine::ObjectHolds::Hold(obj);
    // The metatable goes on after the fields are filled, because from then on the box can be
    // finalized. BoxGc's Release pairs with the Hold above.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, id);
    lua_remove(L, -2);
}

// Shares ownership of the object with the box, which keeps it alive until collected. The identity
// pointer is the cache key, so pushing the same object again yields the same userdata.
void PushSharedObject(lua_State* L, std::shared_ptr<void> owner, void* ptr, ClassInfo* cls, const void* identity) {
    StateData* sd = GetStateData(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, sd->sharedCacheRef);
    if (lua_rawgetp(L, -1, identity) == LUA_TUSERDATA) {
        auto* b = static_cast<Box*>(lua_touserdata(L, -1));
        // A cached box serves if its class passes IsA(cls). If the object was first pushed as base
        // A and is now wanted as derived B, the test fails and a new B box takes over the cache
        // entry.
        if (b->cls && b->holder == Holder::Shared && b->cls->IsA(cls)) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    auto* b = new (lua_newuserdata(L, sizeof(SharedBox))) SharedBox();
    b->cls = cls;
    b->holder = Holder::Shared;
    b->ptr = ptr;
    b->owner = std::move(owner);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, identity);
    lua_remove(L, -2);
}

// Allocates a box for a value that the caller constructs inside the returned memory. size covers
// the header and the value, so it must be at least sizeof(Box).
void* NewValueBox(lua_State* L, ClassInfo* cls, std::size_t size) {
    void* mem = lua_newuserdata(L, size);
    std::memset(mem, 0, sizeof(Box));
    auto* b = static_cast<Box*>(mem);
    b->cls = cls;
    b->holder = Holder::Value;
    // ptr stays null until the caller has built the value and sets it. If construction throws,
    // BoxGc sees null and runs no destructor on raw memory.
    b->ptr = nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    return mem;
}

namespace detail {

bool TextAt(lua_State* L, int idx, std::string_view& view, std::string& scratch) noexcept {
    // The view points either into the Lua string, valid while that string stays on the stack, or
    // into scratch, valid while the caller keeps scratch unchanged.
    int t = lua_type(L, idx);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        std::size_t n = 0;
        // A number is converted to a string in its stack slot, so the slot's type changes from
        // number to string.
        const char* s = lua_tolstring(L, idx, &n);
        view = std::string_view(s, n);
        return true;
    }
    if (Box* b = ToBox(L, idx); b && b->cls->asText) {
        try {
            // asText may throw, and an exception leaving this noexcept function would end the
            // process, so a throw counts as "no text".
            if (!b->cls->asText(b->ptr, scratch)) return false;
        } catch (...) {
            return false;
        }
        view = scratch;
        return true;
    }
    return false;
}

// Ranks an argument for a text parameter: a real string beats a number or a boxed value with
// asText. Unlike TextAt, it converts nothing and leaves the slot as it was.
int TextScore(lua_State* L, int idx) noexcept {
    int t = lua_type(L, idx);
    if (t == LUA_TSTRING) return kExact;
    if (t == LUA_TNUMBER) return kConvert;
    if (Box* b = ToBox(L, idx); b && b->cls->asText) return kConvert;
    return kNoMatch;
}

bool IsCallable(lua_State* L, int idx) noexcept {
    if (lua_type(L, idx) == LUA_TFUNCTION) return true;
    // luaL_getmetafield pushes nothing when the field is missing, so only the success path has a
    // value to pop.
    if (luaL_getmetafield(L, idx, "__call") == LUA_TNIL) return false;
    lua_pop(L, 1);
    return true;
}

std::string ClassDisplayName(lua_State*, ClassInfo* cls, const std::type_info& t) {
    return cls ? cls->name : DemangledName(t);
}

// Creates the Lua tables and the ClassInfo for one C++ type. Registering the same type again under
// the same name returns the existing ClassInfo; a different name for the type, or the name of
// another type, throws before any table is touched.
ClassInfo* RegisterClass(lua_State* L, std::string_view name, std::type_index type, ClassKind kind, std::string cppName) {
    StateData* sd = GetStateData(L);
    if (auto it = sd->byType.find(type); it != sd->byType.end()) {
        if (it->second->name != name)
            throw InvalidOperationException("'" + cppName + "' is registered as '" + it->second->name + "', not '" +
                                            std::string(name) + "'");
        return it->second;
    }
    if (sd->byName.count(std::string(name)))
        throw InvalidOperationException("'" + std::string(name) + "' is registered for another C++ type");

    // Restores the stack height on return and when an exception passes through.
    TopGuard guard{L, lua_gettop(L)};
    PushPathTable(L, name);  // the class table (new, or a namespace table made by a nested class)
    const int classTable = lua_gettop(L);

    // The Lua side stores ci as a bare pointer in light userdata and upvalues. StateData owns the
    // object, and its address stays fixed when the unique_ptr moves into the list.
    auto owned = std::make_unique<ClassInfo>();
    ClassInfo* ci = owned.get();
    ci->name = std::string(name);
    ci->cppName = std::move(cppName);
    ci->type = type;
    ci->kind = kind;

    // The registry references keep both tables alive and reachable by number, though no script
    // variable names them.
    lua_newtable(L);
    ci->membersRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    ci->staticsRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // The userdata metatable.
    lua_createtable(L, 0, 8);
    lua_pushlightuserdata(L, ci);
    lua_rawsetp(L, -2, &kClassKey);
    lua_pushstring(L, ci->name.c_str());
    lua_setfield(L, -2, "__name");
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    // The empty table becomes upvalue 1 of InstanceIndex, its member cache, and ci becomes upvalue
    // 2. CachedMember relies on this order.
    lua_newtable(L);
    lua_pushlightuserdata(L, ci);
    lua_pushcclosure(L, InstanceIndex, 2);
    // A second reference to the closure is kept so that Touch can put it back after UseTableIndex
    // has replaced it.
    lua_pushvalue(L, -1);
    ci->indexFnRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, ci);
    lua_pushcclosure(L, InstanceNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    // getmetatable(obj) gives the class table, never the metatable itself.
    lua_pushvalue(L, classTable);
    lua_setfield(L, -2, "__metatable");
    // The registry reference taken next keeps the metatable alive, so this address stays valid for
    // comparisons.
    ci->metatablePtr = lua_topointer(L, -1);
    ci->metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // The class table's own metatable; kClassKey finds the class of a table.
    lua_createtable(L, 0, 6);
    lua_pushlightuserdata(L, ci);
    lua_rawsetp(L, -2, &kClassKey);
    lua_pushlightuserdata(L, ci);
    lua_pushcclosure(L, ClassIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, ci);
    lua_pushcclosure(L, ClassNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, ci);
    lua_pushcclosure(L, ClassCall, 1);
    lua_setfield(L, -2, "__call");
    lua_pushlightuserdata(L, ci);
    lua_pushcclosure(L, ClassToString, 1);
    lua_setfield(L, -2, "__tostring");
    lua_setmetatable(L, classTable);

    lua_pushvalue(L, classTable);
    ci->classTableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    sd->byType.emplace(type, ci);
    sd->byName.emplace(ci->name, ci);
    sd->registered.push_back(ci->name);
    // The new class may be a closer match for run-time types that were already resolved to one of
    // its bases.
    sd->dynamicTypes.clear();
    sd->classes.push_back(std::move(owned));
    Touch(L);
    return ci;
}

// Links a class to its one base and stores the pointer conversion to it. Repeating the call with
// the same base is allowed; a different one throws.
void SetClassBase(lua_State* L, ClassInfo* cls, ClassInfo* base, void* (*toBase)(void*)) {
    // Refusing a base that already descends from cls keeps the chain free of cycles. The loops
    // over base run until null and would not end on a cycle.
    if (base->IsA(cls)) throw InvalidOperationException("'" + base->name + "' cannot be a base of '" + cls->name + "'");
    if (cls->base && cls->base != base)
        throw InvalidOperationException("'" + cls->name + "' already has the base '" + cls->base->name + "'");
    cls->base = base;
    cls->toBase = toBase;
    GetStateData(L)->dynamicTypes.clear();
    Touch(L);
}

// Returns the Method that holds the overloads of this name. The closure put in the tables carries
// only the Method pointer, so overloads added to it later need no table change.
Method* AddMethod(lua_State* L, ClassInfo* cls, std::string_view name, bool instance) {
    std::string qualified = cls->name + "." + std::string(name);
    // A static and an instance method of one name are separate entries, and raw functions and
    // metamethods are not reused for overloads.
    for (const auto& m : cls->methods)
        if (m->name == qualified && m->instance == instance && !m->raw && !m->meta) return m.get();
    auto owned = std::make_unique<Method>();
    Method* m = owned.get();
    m->name = std::move(qualified);
    m->instance = instance;
    cls->methods.push_back(std::move(owned));

    TopGuard guard{L, lua_gettop(L)};
    lua_pushlightuserdata(L, m);
    lua_pushcclosure(L, MethodTrampoline, 1);
    const int fn = lua_gettop(L);
    // Instance methods go into the class table as well, so Cls.Method(obj) works. The raw store
    // avoids ClassNewIndex, which could call a property setter.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTableRef);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, fn);
    lua_rawset(L, -3);
    if (instance) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->membersRef);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushvalue(L, fn);
        lua_rawset(L, -3);
    }
    Touch(L);
    return m;
}

// Lua calls f directly, without a trampoline, so f has to follow the plain C function rules
// itself. Each call adds a new record, and the new function replaces whatever the name held.
Method* AddRawMethod(lua_State* L, ClassInfo* cls, std::string_view name, lua_CFunction f, bool instance) {
    auto owned = std::make_unique<Method>();
    Method* m = owned.get();
    m->name = cls->name + "." + std::string(name);
    m->instance = instance;
    m->raw = f;
    cls->methods.push_back(std::move(owned));
    TopGuard guard{L, lua_gettop(L)};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTableRef);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcfunction(L, f);
    lua_rawset(L, -3);
    if (instance) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->membersRef);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushcfunction(L, f);
        lua_rawset(L, -3);
    }
    Touch(L);
    return m;
}

Property* AddProperty(lua_State* L, ClassInfo* cls, std::string_view name, bool isStatic) {
    std::string qualified = cls->name + "." + std::string(name);
    TopGuard guard{L, lua_gettop(L)};
    lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls->staticsRef : cls->membersRef);
    lua_pushlstring(L, name.data(), name.size());
    // An existing property is returned as it is, so a getter and a setter can be added in separate
    // calls. A method stored under the name is not a light userdata and gets replaced below.
    if (lua_rawget(L, -2) == LUA_TLIGHTUSERDATA) return static_cast<Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    auto owned = std::make_unique<Property>();
    Property* p = owned.get();
    p->name = std::move(qualified);
    cls->properties.push_back(std::move(owned));
    lua_pushlstring(L, name.data(), name.size());
    lua_pushlightuserdata(L, p);
    lua_rawset(L, -3);
    if (isStatic) {
        // A raw field of the same name would hide the property from __index.
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTableRef);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    Touch(L);
    return p;
}

// The constructor is an ordinary static method called New, so Cls.New(...) and Cls(...) reach the
// same overloads. Later calls return the same Method.
Method* SetConstructor(lua_State* L, ClassInfo* cls) {
    if (cls->ctor) return cls->ctor;
    Method* m = AddMethod(L, cls, "New", false);
    cls->ctor = m;
    return m;
}

// The indexer is reached through cls->indexer and not by name, so it is put in no Lua table. Touch
// is still needed: a class flattened as method-only must return to its __index function.
Property* SetIndexer(lua_State* L, ClassInfo* cls) {
    if (cls->indexer) return cls->indexer;
    auto owned = std::make_unique<Property>();
    owned->name = cls->name + "[]";
    cls->indexer = owned.get();
    cls->properties.push_back(std::move(owned));
    Touch(L);
    return cls->indexer;
}

// Adds an overloadable metamethod and refuses the names whose entries the binder depends on. Only
// this class's metatable is written. No Touch is needed, since Lua reads metamethods from the
// metatable and the caches hold just members.
Method* AddMeta(lua_State* L, ClassInfo* cls, std::string_view metamethod) {
    if (metamethod == "__index" || metamethod == "__newindex" || metamethod == "__gc" || metamethod == "__metatable" ||
        metamethod == "__name" || metamethod == "__mode")
        throw ArgumentException("'" + std::string(metamethod) + "' belongs to the binder", "metamethod");
    std::string qualified = cls->name + "." + std::string(metamethod);
    for (const auto& m : cls->methods)
        if (m->name == qualified && m->meta && !m->raw) return m.get();
    auto owned = std::make_unique<Method>();
    Method* m = owned.get();
    m->name = std::move(qualified);
    m->meta = true;
    cls->methods.push_back(std::move(owned));
    // These are called for a single operand; the others get the trampoline that passes on the
    // arguments Lua supplies.
    const bool unary = metamethod == "__len" || metamethod == "__unm" || metamethod == "__bnot" || metamethod == "__tostring";
    TopGuard guard{L, lua_gettop(L)};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_pushlstring(L, metamethod.data(), metamethod.size());
    lua_pushlightuserdata(L, m);
    lua_pushcclosure(L, unary ? UnaryMetaTrampoline : MethodTrampoline, 1);
    lua_rawset(L, -3);
    return m;
}

// Installs f as it is, replacing any earlier entry for that metamethod in the metatable. The
// Method record keeps its name and declared parameters, while calls go straight to f.
Method* AddRawMeta(lua_State* L, ClassInfo* cls, std::string_view metamethod, lua_CFunction f) {
    if (metamethod == "__index" || metamethod == "__newindex" || metamethod == "__gc" || metamethod == "__metatable")
        throw ArgumentException("'" + std::string(metamethod) + "' belongs to the binder", "metamethod");
    auto owned = std::make_unique<Method>();
    Method* m = owned.get();
    m->name = cls->name + "." + std::string(metamethod);
    m->meta = true;
    m->raw = f;
    cls->methods.push_back(std::move(owned));
    TopGuard guard{L, lua_gettop(L)};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_pushlstring(L, metamethod.data(), metamethod.size());
    lua_pushcfunction(L, f);
    lua_rawset(L, -3);
    return m;
}

// Enums are identified by name: asking again with the same type returns the existing one, and
// another type throws. One C++ type may be registered under several names, each with its own
// table.
EnumInfo* RegisterEnum(lua_State* L, std::string_view name, std::type_index type) {
    StateData* sd = GetStateData(L);
    for (const auto& e : sd->enums)
        if (e->name == name) {
            if (e->type != type) throw InvalidOperationException("'" + std::string(name) + "' is registered for another C++ type");
            return e.get();
        }
    TopGuard guard{L, lua_gettop(L)};
    PushPathTable(L, name);
    lua_createtable(L, 0, 2);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, EnumIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlstring(L, name.data(), name.size());
    lua_setfield(L, -2, "__name");
    lua_setmetatable(L, -2);
    auto owned = std::make_unique<EnumInfo>();
    EnumInfo* e = owned.get();
    e->name = std::string(name);
    e->type = type;
    sd->enums.push_back(std::move(owned));
    sd->enumsByType.emplace(type, e);  // the first name of a type names it in references
    sd->registered.push_back(e->name);
    return e;
}

// Writes the value into the enum's table and mirrors it in e->values.
void SetEnumValue(lua_State* L, EnumInfo* e, std::string_view name, lua_Integer value) {
    TopGuard guard{L, lua_gettop(L)};
    PushPathTable(L, e->name);
    lua_pushlstring(L, name.data(), name.size());
    // Looked up before the store to tell a new name from a repeated one. A repeated name updates
    // its entry in the list instead of adding a second.
    const bool known = lua_rawget(L, -2) != LUA_TNIL;
    lua_pop(L, 1);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushinteger(L, value);
    lua_rawset(L, -3);
    if (!known) {
        e->values.emplace_back(std::string(name), value);
        return;
    }
    for (auto& [n, v] : e->values)
        if (n == name) v = value;
}

namespace {

// "name" or "name: type"; "..." for the remaining arguments.
void CheckArgName(std::string_view full, const ClassInfo* cls) {
    std::string_view n = full;
    // Keeps only the name: "count : int" is cut to "count " and the trailing space is then
    // stripped. The name must start with a letter or underscore, so "2nd" is refused while "n2"
    // passes.
    if (std::size_t colon = n.find(':'); colon != std::string_view::npos) n = n.substr(0, colon);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    bool ok = n == "...";
    if (!ok && !n.empty() && letter(n[0])) {
        ok = true;
        for (char c : n) ok = ok && (letter(c) || (c >= '0' && c <= '9'));
    }
    if (!ok) throw ArgumentException("'" + std::string(full) + "' is not a parameter name (in '" + cls->name + "')", "names");
}

}  // namespace

// Attaches parameter names to whatever was registered last. The names are all checked first, so a
// bad one changes nothing.
void SetArgs(const ClassInfo* cls, const LastMembers& last, std::initializer_list<const char*> names) {
    for (const char* n : names) CheckArgName(n, cls);
    if (last.event) {
        if (names.size() > last.event->eventArgs.size())
            throw ArgumentException("'" + last.event->name + "' hands its handlers " + std::to_string(last.event->eventArgs.size()) +
                                        " argument(s), not " + std::to_string(names.size()),
                                    "names");
        last.event->eventArgNames.assign(names.begin(), names.end());
        return;
    }
    Method* m = last.method;
    if (!m) throw InvalidOperationException("Args names the parameters of a method, constructor or event; '" + cls->name +
                                            "' registered none just before");
    // A raw function has no parameter list to compare with, so any number of names is accepted.
    if (m->raw) {
        m->rawParams.assign(names.begin(), names.end());
        return;
    }
    // An instance overload lists self among its params, but names leave it out: params (self, a,
    // b) allow 2 names. std::min keeps the unsigned subtraction from wrapping when params is
    // empty.
    const std::size_t self = m->instance ? 1 : 0;
    std::size_t most = 0;
    for (std::size_t i = last.from; i < m->overloads.size(); ++i)
        most = std::max(most, m->overloads[i]->params.size() - std::min(self, m->overloads[i]->params.size()));
    if (names.size() > most)
        throw ArgumentException("'" + m->name + "' takes " + std::to_string(most) + " parameter(s), " + std::to_string(names.size()) +
                                    " names given",
                                "names");
    // Starts at last.from, so overloads added by earlier registrations keep their names. With
    // names (a, b), a two-parameter overload takes both and a one-parameter overload takes only a.
    for (std::size_t i = last.from; i < m->overloads.size(); ++i) {
        Overload& o = *m->overloads[i];
        const std::size_t n = std::min(names.size(), o.params.size() - std::min(self, o.params.size()));
        o.names.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

// Only raw functions need this, as their C signature says nothing about what they return. Without
// one registered just before, it throws.
void SetReturns(const ClassInfo* cls, const LastMembers& last, std::initializer_list<const char*> types) {
    if (!last.method || !last.method->raw)
        throw InvalidOperationException("Returns types a raw function; '" + cls->name + "' registered none just before");
    last.method->rawResults.assign(types.begin(), types.end());
}

// Used by LuaState for dotted globals.
void PushGlobalPath(lua_State* L, std::string_view path) { PushPathValue(L, path); }
void PushGlobalPathParent(lua_State* L, std::string_view path) { PushPathTable(L, path); }

}  // namespace detail

ClassInfo* FindClassByName(lua_State* L, std::string_view name) noexcept {
    StateData* sd = GetStateData(L);
    auto it = sd->byName.find(std::string(name));
    return it == sd->byName.end() ? nullptr : it->second;
}

ClassInfo* ClassOfTable(lua_State* L, int idx) noexcept {
    if (lua_type(L, idx) != LUA_TTABLE) return nullptr;
    // A relative index would point elsewhere once the metatable is pushed, and idx is needed again
    // for the comparison at the end.
    idx = lua_absindex(L, idx);
    if (!lua_getmetatable(L, idx)) return nullptr;
    lua_rawgetp(L, -1, &kClassKey);
    auto* ci = static_cast<ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    if (!ci) return nullptr;
    // A script may hand the metatable to another table: only the class table itself counts.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ci->classTableRef);
    const bool same = lua_rawequal(L, -1, idx) != 0;
    lua_pop(L, 1);
    return same ? ci : nullptr;
}

namespace {

// Turns a script's class table into its ClassInfo, or throws; the patch functions below both enter
// through it.
ClassInfo* PatchedClass(lua_State* L, int idx) {
    ClassInfo* ci = ClassOfTable(L, idx);
    if (!ci) throw InvalidOperationException(std::string("a class patch needs a class table, not a ") + luaL_typename(L, idx));
    return ci;
}

}  // namespace

Method* AddRawMember(lua_State* L, int idx, std::string_view name, lua_CFunction f, bool instance) {
    return detail::AddRawMethod(L, PatchedClass(L, idx), name, f, instance);
}

// Takes a member out of the class itself; bases are not touched, so a base member of the same name
// becomes visible again. Returns whether anything was found.
bool RemoveMember(lua_State* L, int idx, std::string_view name) {
    ClassInfo* ci = PatchedClass(L, idx);
    const std::string qualified = ci->name + "." + std::string(name);
    bool found = false;
    detail::TopGuard guard{L, lua_gettop(L)};
    // The class table's own field, the instance members, the static properties.
    for (int ref : {ci->classTableRef, ci->membersRef, ci->staticsRef}) {
        // Each pass leaves the stack as it found it, so a negative idx still names the class table
        // in the recursive calls at the end.
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushlstring(L, name.data(), name.size());
        if (lua_rawget(L, -2) != LUA_TNIL) found = true;
        lua_pop(L, 1);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    bool event = false;
    for (auto it = ci->properties.begin(); it != ci->properties.end();) {
        // Static and instance properties share one list and one name form, so both kinds match.
        // The indexer is kept.
        if ((*it)->name == qualified && it->get() != ci->indexer) {
            event = event || (*it)->event;
            // Moved aside rather than destroyed, because light userdata in member caches may still
            // point at it.
            ci->removedProperties.push_back(std::move(*it));
            it = ci->properties.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    for (auto it = ci->methods.begin(); it != ci->methods.end();) {
        if ((*it)->name == qualified && !(*it)->meta) {
            // Removing New also ends Cls(...), which then reports that the class has no
            // constructor.
            if (it->get() == ci->ctor) ci->ctor = nullptr;
            // A script may have saved the function in a variable, and its closure holds this
            // Method pointer, so the object has to outlive its removal.
            ci->removedMethods.push_back(std::move(*it));
            it = ci->methods.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    // Member caches and flattened method tables still hold the old member.
    Touch(L);
    if (event) {
        // An event goes with its add_/remove_ methods.
        std::string n(name);
        // These names normally belong to methods, not events, so the recursion goes one level
        // deep. The results are ignored: the event itself was already found.
        RemoveMember(L, idx, "add_" + n);
        RemoveMember(L, idx, "remove_" + n);
    }
    return found;
}

// Only prepares the error: it leaves position plus message on top and returns kRaise for the
// caller to pass on. luaL_where at level 1 adds the place in the script that called the running
// function.
int RaiseError(lua_State* L, std::string_view message) noexcept {
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    return kRaise;
}

}  // namespace vanta::lua
