// LuaServer: the script host's side of the binding layer. It owns the one
// LuaState, registers the binder lists over several frames while reporting
// progress, and runs the main script.
//
//   LuaServer server;                          // state created, libraries open
//   server.Init(lists, onProgress, onDone);    // returns at once
//   ... frames: each Engine::Step registers the next slice (onBeginFrame),
//       onProgress(p) sees rising whole percentages, 100 last, then onDone runs
//   server.Start("Main");                      // runs the script file Main
//
// Binder lists run in ascending order; within a list, binders run in their
// order. A binder that throws stops the registration: the error is reported
// through onError (or rethrown from Step when there is none) and onDone never runs.
//
// The server records what each binder registered (records()): a binder's
// script names come from the registration itself, never from a second list.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/lua/lua_state.h"

namespace vanta::lua {

using Binder = std::function<void(LuaState&)>;

struct BinderList {
    int order = 0;
    std::string name;
    std::vector<Binder> binders;
};

// What one binder registered: script names of classes and enumerations, in
// the order it registered them (a binder that only adds members to classes
// registered before has none).
struct BinderRecord {
    std::string list;  // the binder list's name
    int order = 0;     // and order
    std::vector<std::string> names;
    // The binder's own classes: its names that are not nested in another of
    // its names ("Vanta.External.VantaSDK", not "Vanta.External.VantaSDK.Server").
    std::vector<std::string> OwnNames() const;
};

// An extension library opened into the state with require semantics
// (package.loaded[name] = open(), and a global of that name).
struct ExtensionLibrary {
    std::string name;
    int (*open)(lua_State*) = nullptr;
};

class LuaServer {
public:
    LuaServer();
    ~LuaServer();
    LuaServer(const LuaServer&) = delete;
    LuaServer& operator=(const LuaServer&) = delete;

    LuaState& state() noexcept { return *m_State; }
    lua_State* L() const noexcept { return m_State->L(); }

    // Libraries opened by Init(openExtensions = true), before any binder runs.
    void AddExtensionLibrary(ExtensionLibrary lib);

    // Starts registration. Nothing is registered before the next Step (or the
    // next frame when driven by the engine). Throws InvalidOperationException
    // when called twice.
    void Init(std::vector<BinderList> lists, ActionOf<int> onProgress, Action onComplete, bool openExtensions = true,
              bool driveByEngine = true);
    // One frame's slice: registers up to bindersPerFrame binders. Returns true while work remains. After the last binder it
    // reports 100 and runs onComplete.
    bool Step();
    bool initializing() const noexcept { return m_Initializing; }
    bool initialized() const noexcept { return m_Initialized; }
    std::size_t registeredCount() const noexcept { return m_Next; }
    std::size_t binderCount() const noexcept { return m_Binders.size(); }

    // How many binders register per frame (at least one). A count, not a time:
    // the frame the main script starts in is the same on every machine.
    void set_bindersPerFrame(std::size_t n) noexcept { m_PerFrame = n ? n : 1; }
    // A failing binder or completion; without a handler Step rethrows.
    void set_onError(ActionOf<const std::exception&> handler) { m_OnError = std::move(handler); }

    // Registers every binder of the lists now, without extension libraries or
    // frames (tools and tests): Init and Step until done. Throws what a binder throws.
    void RegisterAll(std::vector<BinderList> lists);
    // One record per binder run so far, in run order.
    const std::vector<BinderRecord>& records() const noexcept { return m_Records; }

    // Runs the script file `main` through the file loader.
    void Start(const std::string& main);

private:
    void Hook();
    void Unhook();

    std::unique_ptr<LuaState> m_State;
    std::vector<ExtensionLibrary> m_Extensions;
    std::vector<Binder> m_Binders;
    std::vector<std::pair<std::string, int>> m_BinderLists;  // list name and order of each binder
    std::vector<BinderRecord> m_Records;
    std::size_t m_Next = 0;
    int m_LastProgress = -1;
    bool m_Initializing = false;
    bool m_Initialized = false;
    bool m_Hooked = false;
    std::size_t m_PerFrame = 64;
    ActionOf<int> m_OnProgress;
    Action m_OnComplete;
    ActionOf<const std::exception&> m_OnError;
    Action m_FrameHook;
};

}  // namespace vanta::lua
