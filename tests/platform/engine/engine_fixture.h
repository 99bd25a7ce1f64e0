// Shared test fixture: a clean engine per test, log entries captured instead of printed,
// and a behaviour that records its lifecycle calls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/time.h"

namespace vanta::engine::test {

struct LogEntry {
    LogType type;
    std::string message;
    std::string trace;
};

// One list shared by every file that includes this header, built on first use. SetUp empties it,
// so a test starts without entries from the one before.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> e;
    return e;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        vanta::TestResets::RunAll();
        Log::set_consoleEnabled(false);
        // Cleared after the resets, so anything they make behaviours record is dropped too.
        Events().clear();
        // The handler captures this fixture, so it is kept in a member for TearDown to remove the
        // same one before the fixture goes away.
        m_Handler = Log::Handler([this](LogType t, const std::string& m, const std::string& s) {
            logs.push_back({t, m, s});
        });
        Log::AddHandler(m_Handler);
    }
    void TearDown() override {
        // The resets run while the handler is attached and the console is off, so what they log
        // still lands in `logs`.
        vanta::TestResets::RunAll();
        Log::RemoveHandler(m_Handler);
        Log::set_consoleEnabled(true);
    }
    int CountLogs(LogType t) const {
        int n = 0;
        for (auto& e : logs)
            if (e.type == t) ++n;
        return n;
    }
    static void Steps(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) Engine::Step(dt);
    }

    std::vector<LogEntry> logs;

private:
    Log::Handler m_Handler;
};

// Records "<id>.<Event>" for each lifecycle call; `hook` runs after recording.
class Rec : public Behaviour {
public:
    Rec() = default;
    explicit Rec(std::string id, bool startEnabled = true) : id(std::move(id)) { set_enabled(startEnabled); }

    std::string id;
    // Gets the bare event name, "Start" rather than "A.Start". Set on the pointer AddComponent
    // returns, it misses events noted before that return.
    std::function<void(Rec&, const std::string&)> hook;

    std::string Id() const { return id.empty() ? name() : id; }
    void Note(const std::string& e) {
        // Recorded before the hook runs, so events the hook causes come after their cause.
        Events().push_back(Id() + "." + e);
        if (hook) hook(*this, e);
    }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus(true)" : "Focus(false)"); }
};

inline std::vector<std::string> TakeEvents() {
    std::vector<std::string> out;
    // The swap leaves the shared list empty, so the next call returns only newer events.
    out.swap(Events());
    return out;
}

}  // namespace vanta::engine::test
