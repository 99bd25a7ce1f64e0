// The server: registration over frames with progress, completion, failures;
// and Lua coroutines as engine routines.
#include <memory>
#include <string>
#include <vector>

#include "lua_test_util.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_routine.h"
#include "platform/lua/lua_server.h"

namespace vanta::lua::test {
namespace {

// Drives the Lua server and script routines by stepping the engine by hand, so every frame and its
// length are under the test's control. The base fixture resets the engine around each test and
// gathers logged errors and exceptions in `errors`. The server tests pass lists of binders to Init
// and watch order, progress and completion as frames go by. The routine tests start Lua functions
// on a host behaviour and read a Lua-side log after each step to see how far they got.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::set_consoleEnabled(false);
        engine::Engine::ResetForTests();
        m_Handler = engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
            if (t == engine::LogType::Exception || t == engine::LogType::Error) errors.push_back(m);
        });
        engine::Log::AddHandler(m_Handler);
    }
    void TearDown() override {
        engine::Engine::ResetForTests();
        // The handler writes to `errors` through `this`, so it has to be gone before the fixture
        // is. Removing it after the reset means errors logged by the reset are still caught.
        engine::Log::RemoveHandler(m_Handler);
        engine::Log::set_consoleEnabled(true);
    }
    static void Steps(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }
    std::vector<std::string> errors;

private:
    engine::Log::Handler m_Handler;
};

struct Marker {};

std::vector<Binder> Binders(int n, std::vector<std::string>& order, const std::string& tag) {
    std::vector<Binder> out;
    // `order` is captured by reference and must outlive the binders; tag and i are copied, since i
    // changes and both end with this call.
    for (int i = 0; i < n; ++i) out.push_back([&order, tag, i](LuaState&) { order.push_back(tag + std::to_string(i)); });
    return out;
}

using Server = EngineFixture;

TEST_F(Server, RegistersOverFramesReportingRisingProgress) {
    LuaServer server;
    server.set_bindersPerFrame(1);
    std::vector<std::string> order;
    std::vector<int> progress;
    int done = 0;
    // The lists are given out of order on purpose, 3, 0, 1, to show that the number decides. With
    // five binders at one per frame, each adds 100 / 5 = 20 to the progress. The 0 is reported by
    // Init itself, and the fifth frame brings both 100 and the completion call.
    server.Init({{3, "framework", Binders(2, order, "f")}, {0, "core", Binders(2, order, "c")}, {1, "ui", Binders(1, order, "u")}},
                ActionOf<int>([&](int p) { progress.push_back(p); }), Action([&] { ++done; }));
    EXPECT_TRUE(order.empty()) << "nothing before the first frame";
    EXPECT_EQ(progress, (std::vector<int>{0}));
    Steps(4);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(server.initializing());
    Steps(1);
    EXPECT_EQ(order, (std::vector<std::string>{"c0", "c1", "u0", "f0", "f1"})) << "lists in ascending order";
    EXPECT_EQ(progress, (std::vector<int>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(server.initialized());
    Steps(2);
    EXPECT_EQ(done, 1) << "unhooked after completion";
    EXPECT_THROW(server.Init({}, nullptr, nullptr), InvalidOperationException);
}

TEST_F(Server, EmptyListsCompleteOnTheFirstFrame) {
    LuaServer server;
    std::vector<int> progress;
    bool done = false;
    server.Init({}, ActionOf<int>([&](int p) { progress.push_back(p); }), Action([&] { done = true; }));
    EXPECT_FALSE(done);
    Steps(1);
    EXPECT_TRUE(done);
    // With no binders there is nothing to divide by, so progress goes straight from 0 to 100,
    // still one frame after Init.
    EXPECT_EQ(progress, (std::vector<int>{0, 100}));
}

TEST_F(Server, AFailingBinderStopsRegistrationAndIsReported) {
    LuaServer server;
    std::vector<std::string> order;
    std::string failure;
    bool done = false;
    std::vector<Binder> list = Binders(1, order, "a");
    list.push_back([](LuaState&) { throw InvalidOperationException("binder broke"); });
    // Stands after the binder that throws, so its absence from `order` shows that the rest of the
    // list is skipped.
    list.push_back([&](LuaState&) { order.push_back("never"); });
    server.set_onError(ActionOf<const std::exception&>([&](const std::exception& e) { failure = e.what(); }));
    server.Init({{0, "core", std::move(list)}}, nullptr, Action([&] { done = true; }), true, false);
    // Calls the server's own Step, with no engine frame involved. The exception does not come out
    // of it: it goes to the onError callback, and the completion callback stays uncalled.
    EXPECT_FALSE(server.Step());
    EXPECT_EQ(failure, "binder broke");
    EXPECT_FALSE(done);
    EXPECT_EQ(order, (std::vector<std::string>{"a0"}));
}

TEST_F(Server, ExtensionLibrariesAndTheMainScript) {
    LuaServer server;
    server.AddExtensionLibrary({"ext", [](lua_State* L) -> int {
                                    lua_newtable(L);
                                    lua_pushinteger(L, 7);
                                    lua_setfield(L, -2, "seven");
                                    return 1;
                                }});
    EXPECT_THROW(server.AddExtensionLibrary({"", nullptr}), ArgumentException);
    std::vector<Binder> binders{[](LuaState& s) { Class<Marker>(s, "Marker").StaticMethod("Ok", [] { return true; }); }};
    server.Init({{0, "core", binders}}, nullptr, nullptr, true, false);
    server.Step();
    // The loader is set on the class, not on this server, so it is put back to null after Start;
    // otherwise later tests would load through it. The script sees the library as the global `ext`
    // without a require, and 7 joined with tostring(true) gives '7true'.
    LuaState::SetFileLoader([](const std::string& name) -> std::optional<std::string> {
        if (name == "Main") return "started = ext.seven .. tostring(Marker.Ok())";
        return std::nullopt;
    });
    server.Start("Main");
    LuaState::SetFileLoader(nullptr);
    EXPECT_EQ(Eval(server.state(), "return started"), "7true");
}

// --- script routines ---

class HostBehaviour : public engine::Behaviour {};

class Routines : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        host = engine::SceneObject::Create("host")->AddComponent<HostBehaviour>();
        // The lambdas read `host` through the fixture at each call, so it must be set before a
        // script uses them.
        Class<HostBehaviour>(s, "Host")
            .StaticMethod("Start", [this](engine::Routine r) { return host->StartRoutine(std::move(r)) ? true : false; })
            .StaticMethod("Count", [this] { return host->routineCount(); })
            .StaticMethod("StopAll", [this] { host->StopAllRoutines(); });
        s.DoString("log = {} function note(x) log[#log + 1] = tostring(x) end", "setup");
    }
    std::string Log() { return Eval(s, "return table.concat(log, ',')"); }

    LuaState s;
    HostBehaviour* host = nullptr;
};

TEST_F(Routines, YieldsSayWhenTheRoutineGoesOn) {
    s.DoString(R"(
        ready = false
        Host.Start(function()
            note('a')
            coroutine.yield()            -- next frame
            note('b')
            coroutine.yield(0.25)        -- game seconds
            note('c')
            coroutine.yield(function() return ready end)
            note('d')
            local op = {isDone = false}
            pending = op
            coroutine.yield(op)
            note('e')
        end))",
               "start");
    EXPECT_EQ(Log(), "a") << "runs at once up to its first yield";
    Steps(1);
    EXPECT_EQ(Log(), "a,b");
    // Steps are 0.1 s long: two make 0.2 s, short of 0.25, and the third reaches 0.3 s and resumes
    // the routine. The function and the isDone table are looked at again on later frames, so
    // changing `ready` or `pending.isDone` takes effect at the next step.
    Steps(2);
    EXPECT_EQ(Log(), "a,b") << "0.2 s of 0.25 s";
    Steps(1);
    EXPECT_EQ(Log(), "a,b,c");
    Steps(2);
    EXPECT_EQ(Log(), "a,b,c");
    s.DoString("ready = true", "go");
    Steps(1);
    EXPECT_EQ(Log(), "a,b,c,d");
    Steps(1);
    s.DoString("pending.isDone = true", "go");
    Steps(1);
    EXPECT_EQ(Log(), "a,b,c,d,e");
    EXPECT_EQ(host->routineCount(), 0);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(Routines, ACoroutineObjectWorksToo) {
    s.DoString("Host.Start(coroutine.create(function() note(1) coroutine.yield() note(2) end))", "start");
    Steps(1);
    EXPECT_EQ(Log(), "1,2");
    ExpectResult(Eval(s, "return Host.Start(5)"),
                 "error: bad argument #1 to 'Host.Start' (function or coroutine expected, got number)", "not a routine");
}

TEST_F(Routines, ErrorsEndTheRoutineAndAreLoggedWithTheTraceback) {
    s.DoString("Host.Start(function() note(1) coroutine.yield() error('routine broke') end)", "start");
    s.DoString("Host.Start(function() coroutine.yield('soon') end)", "start");
    s.DoString("Host.Start(function() while true do note('tick') coroutine.yield() end end)", "start");
    Steps(1);
    // ASSERT rather than EXPECT, because the next line indexes both entries. They are then joined,
    // so the test does not depend on which routine failed first.
    ASSERT_EQ(errors.size(), 2u);
    std::string all = errors[0] + "\n" + errors[1];
    EXPECT_NE(all.find("routine broke\nstack traceback"), std::string::npos) << all;
    EXPECT_NE(all.find("a routine yielded a string"), std::string::npos) << all;
    EXPECT_EQ(host->routineCount(), 1) << "the others go on";
}

TEST_F(Routines, ReferencesAreReleasedWhenRoutinesEndOrStop) {
    s.CollectGarbage();
    // Taken after a collection, so that leftovers from SetUp do not count. One routine ends by
    // itself on the first frame; the other waits on a function that returns false and goes only
    // through StopAllRoutines. The count has to come back to exactly this value, which covers both
    // ways out.
    const auto base = s.LiveRefCount();
    s.DoString("Host.Start(function() coroutine.yield() end) Host.Start(function() while true do coroutine.yield(function() return false end) end end)",
               "start");
    EXPECT_GT(s.LiveRefCount(), base);
    Steps(2);
    host->StopAllRoutines();
    EXPECT_EQ(s.LiveRefCount(), base);
}

}  // namespace
}  // namespace vanta::lua::test
