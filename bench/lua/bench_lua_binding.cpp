// Bound calls against hand-written lua_CFunctions doing the same work, in one
// binary: a method returning three numbers (obj:Get3()) and a static function
// taking two integers (Cls.Add(a, b)). Each iteration runs a Lua loop of
// kCalls calls; the ns_per_call counter is the figure to compare.
#include <benchmark/benchmark.h>

#include <tuple>

#include "platform/lua/lua_binding.h"

namespace {

using namespace vanta::lua;

constexpr int kCalls = 1000;

struct Point {
    double x = 1, y = 2, z = 3;
    std::tuple<double, double, double> Get3() const { return {x, y, z}; }
};

struct Calc {};

// The raw peer: a userdata checked with luaL_checkudata, a metatable whose
// __index is the method table.
int RawGet3(lua_State* L) {
    auto* p = static_cast<Point*>(luaL_checkudata(L, 1, "RawPoint"));
    lua_pushnumber(L, p->x);
    lua_pushnumber(L, p->y);
    lua_pushnumber(L, p->z);
    return 3;
}

int RawAdd(lua_State* L) {
    lua_Integer a = luaL_checkinteger(L, 1);
    lua_Integer b = luaL_checkinteger(L, 2);
    lua_pushinteger(L, a + b);
    return 1;
}

struct Fixture {
    LuaState s;
    LuaFunctionRef boundMethod, rawMethod, boundStatic, rawStatic, emptyLoop;

    Fixture() {
        Class<Point>(s, "Point").Ctor<>().Method("Get3", &Point::Get3);
        Class<Calc>(s, "Calc").StaticMethod("Add", [](int a, int b) { return a + b; });
        lua_State* L = s.L();
        luaL_newmetatable(L, "RawPoint");
        lua_newtable(L);
        lua_pushcfunction(L, RawGet3);
        lua_setfield(L, -2, "Get3");
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        new (lua_newuserdata(L, sizeof(Point))) Point();
        luaL_setmetatable(L, "RawPoint");
        lua_setglobal(L, "rawPoint");
        lua_newtable(L);
        lua_pushcfunction(L, RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setglobal(L, "RawCalc");
        s.DoString("boundPoint = Point()", "setup");
        auto loop = [&](const char* body) {
            std::string code = "local n = ... for i = 1, n do " + std::string(body) + " end";
            return s.Load(code, "=bench");
        };
        boundMethod = loop("local a, b, c = boundPoint:Get3()");
        rawMethod = loop("local a, b, c = rawPoint:Get3()");
        boundStatic = loop("local r = Calc.Add(i, 2)");
        rawStatic = loop("local r = RawCalc.Add(i, 2)");
        emptyLoop = loop("local a, b, c = boundPoint");
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void Run(benchmark::State& state, LuaFunctionRef Fixture::*loop) {
    Fixture& f = F();
    for (auto _ : state) (f.*loop).Call(kCalls);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BoundMethodThreeNumbers(benchmark::State& s) { Run(s, &Fixture::boundMethod); }
void BM_RawMethodThreeNumbers(benchmark::State& s) { Run(s, &Fixture::rawMethod); }
void BM_BoundStaticAdd(benchmark::State& s) { Run(s, &Fixture::boundStatic); }
void BM_RawStaticAdd(benchmark::State& s) { Run(s, &Fixture::rawStatic); }
void BM_LoopOverhead(benchmark::State& s) { Run(s, &Fixture::emptyLoop); }

BENCHMARK(BM_BoundMethodThreeNumbers);
BENCHMARK(BM_RawMethodThreeNumbers);
BENCHMARK(BM_BoundStaticAdd);
BENCHMARK(BM_RawStaticAdd);
BENCHMARK(BM_LoopOverhead);

}  // namespace

BENCHMARK_MAIN();
