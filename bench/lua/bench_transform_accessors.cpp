// Reading a transform's world position from Lua: the extension list's
// t:GetPosition() (three numbers) against the `position` property of a state
// registered without the extension list (a Vector3 userdata per read), in one
// binary. Each iteration runs a Lua loop of kCalls reads; ns_per_call is the
// figure to compare. The writes (SetPosition against `position = v`) are shown
// beside them.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_server.h"
#include "vanta/script/script_binders.h"

namespace {

using namespace vanta;

constexpr int kCalls = 1000;

struct Fixture {
    lua::LuaServer plain;     // engine core list only: the ordinary properties
    lua::LuaServer extended;  // engine core list and the extension list
    lua::LuaFunctionRef property, propertyOnly, accessor, propertyWrite, accessorWrite, emptyLoop;

    Fixture() {
        engine::Log::set_consoleEnabled(false);
        engine::Engine::ResetForTests();
        plain.RegisterAll({script::EngineCoreList()});
        extended.RegisterAll({script::EngineCoreList(), script::ExtensionList()});
        engine::Transform* t = engine::SceneObject::Create("bench")->transform();
        t->set_position({1, 2, 3});
        plain.state().SetGlobal("t", t);
        extended.state().SetGlobal("t", t);
        auto loop = [](lua::LuaServer& s, const char* body) {
            return s.state().Load("local n = ... for i = 1, n do " + std::string(body) + " end", "=bench");
        };
        property = loop(plain, "local p = t.position local x, y, z = p.x, p.y, p.z");
        propertyOnly = loop(plain, "local p = t.position");
        accessor = loop(extended, "local x, y, z = t:GetPosition()");
        propertyWrite = loop(plain, "t.position = Vector3(i, 2, 3)");
        accessorWrite = loop(extended, "t:SetPosition(i, 2, 3)");
        emptyLoop = loop(extended, "local x, y, z = t, t, t");
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void Run(benchmark::State& state, lua::LuaFunctionRef Fixture::*loop) {
    Fixture& f = F();
    for (auto _ : state) (f.*loop).Call(kCalls);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The property read takes the Vector3's three fields too, so both sides end
// with three numbers in locals; PositionPropertyOnly is the read alone.
void BM_PositionProperty(benchmark::State& s) { Run(s, &Fixture::property); }
void BM_PositionPropertyOnly(benchmark::State& s) { Run(s, &Fixture::propertyOnly); }
void BM_GetPosition(benchmark::State& s) { Run(s, &Fixture::accessor); }
void BM_PositionPropertyWrite(benchmark::State& s) { Run(s, &Fixture::propertyWrite); }
void BM_SetPosition(benchmark::State& s) { Run(s, &Fixture::accessorWrite); }
void BM_LoopOverhead(benchmark::State& s) { Run(s, &Fixture::emptyLoop); }

BENCHMARK(BM_PositionProperty);
BENCHMARK(BM_PositionPropertyOnly);
BENCHMARK(BM_GetPosition);
BENCHMARK(BM_PositionPropertyWrite);
BENCHMARK(BM_SetPosition);
BENCHMARK(BM_LoopOverhead);

}  // namespace

BENCHMARK_MAIN();
