/*
 * Turns binder lists into a flat queue and works through it in slices against one Lua state. Init
 * opens the extensions, sorts and flattens the lists, and arms the frame hook on request; Step
 * then advances m_Next, driven by that hook or by the loop in RegisterAll. m_Binders and
 * m_BinderLists share an index, so each record can name the list its binder came from. The hook
 * comes off when the queue is done, when a step fails, or when the server is destroyed.
 */
#include "platform/lua/lua_server.h"

#include <algorithm>

#include "platform/engine/objects/engine.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_class_info.h"

namespace vanta::lua {

namespace {

// (name, open): luaL_requiref in protected mode.
int RequireExtension(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_CFunction open = lua_tocfunction(L, 2);
    luaL_requiref(L, name, open, 1);
    return 0;
}

}  // namespace

LuaServer::LuaServer() : m_State(std::make_unique<LuaState>()) {}

// The frame action captures this, so it must leave the engine's event before the members go.
LuaServer::~LuaServer() { Unhook(); }

void LuaServer::AddExtensionLibrary(ExtensionLibrary lib) {
    if (lib.name.empty() || !lib.open) throw ArgumentException("an extension library needs a name and an open function", "lib");
    m_Extensions.push_back(std::move(lib));
}

void LuaServer::Init(std::vector<BinderList> lists, ActionOf<int> onProgress, Action onComplete, bool openExtensions,
                     bool driveByEngine) {
    if (m_Initializing || m_Initialized) throw InvalidOperationException("the Lua server is initialised already");
    if (openExtensions) {
        lua_State* L = this->L();
        for (const ExtensionLibrary& lib : m_Extensions) {
            // One guard per library drops the handler and any leftovers, also when PCall throws.
            detail::TopGuard g{L, lua_gettop(L)};
            int h = detail::PushTraceback(L);
            lua_pushcfunction(L, RequireExtension);
            lua_pushstring(L, lib.name.c_str());
            lua_pushcfunction(L, lib.open);
            detail::PCall(L, 2, 0, h);
        }
    }
    // Stable, so lists with equal order keep the sequence the caller gave them.
    std::stable_sort(lists.begin(), lists.end(), [](const BinderList& a, const BinderList& b) { return a.order < b.order; });
    m_Binders.clear();
    m_BinderLists.clear();
    m_Records.clear();
    for (BinderList& l : lists)
        for (Binder& b : l.binders)
            if (b) {
                // Empty binders are dropped here, so they count neither towards the total nor the
                // percentage.
                m_Binders.push_back(std::move(b));
                m_BinderLists.emplace_back(l.name, l.order);
            }
    m_Next = 0;
    m_LastProgress = -1;
    m_OnProgress = std::move(onProgress);
    m_OnComplete = std::move(onComplete);
    m_Initializing = true;
    m_LastProgress = 0;
    if (m_OnProgress) m_OnProgress(0);
    if (driveByEngine) Hook();
}

bool LuaServer::Step() {
    if (!m_Initializing) return false;
    const std::size_t total = m_Binders.size();
    std::size_t ran = 0;
    try {
        do {
            // With no binders the body still runs once, skips this block and falls through to
            // completion.
            if (m_Next < total) {
                const std::vector<std::string>& registered = GetStateData(L())->registered;
                // An index, not an iterator, since the binder may grow the vector: with 5 names
                // before and 7 after, the record takes entries 5 and 6.
                const std::size_t before = registered.size();
                m_Binders[m_Next](*m_State);
                BinderRecord r{m_BinderLists[m_Next].first, m_BinderLists[m_Next].second, {}};
                r.names.assign(registered.begin() + static_cast<std::ptrdiff_t>(before), registered.end());
                m_Records.push_back(std::move(r));
                ++m_Next;
            }
            // Integer division: with 200 binders the first gives 0 and is not reported, the second
            // gives 1. 100 is held back for the completion below.
            const int percent = total ? static_cast<int>(m_Next * 100 / total) : 100;
            if (percent > m_LastProgress && percent < 100) {
                m_LastProgress = percent;
                if (m_OnProgress) m_OnProgress(percent);
            }
        } while (m_Next < total && ++ran < m_PerFrame);
        if (m_Next < total) return true;

        // State is settled and the hook removed before the callbacks, so a Step called from one
        // returns false at once.
        m_Initializing = false;
        m_Initialized = true;
        Unhook();
        if (m_LastProgress < 100) {
            m_LastProgress = 100;
            if (m_OnProgress) m_OnProgress(100);
        }
        if (m_OnComplete) {
            Action done = std::move(m_OnComplete);
            done();
        }
    } catch (const std::exception& e) {
        // Both flags are false after a failed binder, so Init may be called again.
        m_Initializing = false;
        Unhook();
        if (!m_OnError) throw;
        m_OnError(e);
    }
    return false;
}

void LuaServer::RegisterAll(std::vector<BinderList> lists) {
    Init(std::move(lists), nullptr, nullptr, false, false);
    while (Step()) {
    }
}

std::vector<std::string> BinderRecord::OwnNames() const {
    std::vector<std::string> own;
    for (const std::string& n : names) {
        bool nested = false;
        for (const std::string& outer : names)
            nested = nested || (n.size() > outer.size() && n.compare(0, outer.size(), outer) == 0 && n[outer.size()] == '.');
        // With "A.B" present, "A.B.C" is dropped but "A.BC" stays, as a dot must follow the
        // prefix.
        if (!nested) own.push_back(n);
    }
    return own;
}

void LuaServer::Start(const std::string& main) { m_State->DoFile(main); }

void LuaServer::Hook() {
    if (m_Hooked) return;
    // Kept in a member because Unhook passes the same action to Remove.
    m_FrameHook = Action([this] { Step(); });
    engine::Engine::onBeginFrame.Add(m_FrameHook);
    m_Hooked = true;
}

void LuaServer::Unhook() {
    if (!m_Hooked) return;
    engine::Engine::onBeginFrame.Remove(m_FrameHook);
    m_Hooked = false;
}

}  // namespace vanta::lua
