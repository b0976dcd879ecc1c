// Cost of one call from a Lua loop: a bound member function `float f(float)`
// against a plain lua_CFunction doing the same work, with a Lua function for
// reference. Each iteration runs a loop of CALLS calls; "per_call" is the time
// of one call.

#include "lua/LuaObject.h"
#include "lua/LuaState.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

const int CALLS = 1000;

float work(float x)
{
    return x * 0.5f + 1.0f;
}

class Target : public lua::LuaObject
{
public:
    explicit Target(lua::LuaState* state) : LuaObject(state) { setMethod("f", this, &Target::f); }
    float f(float x) { return work(x); }
};

// The same argument check as a bound method: a number, nothing else.
int rawF(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TNUMBER)
        return luaL_typerror(L, 1, "number");
    lua_pushnumber(L, work(static_cast<float>(lua_tonumber(L, 1))));
    return 1;
}

void callLoop(benchmark::State& state, const char* loop)
{
    lua::LuaState lua;
    {
        Target target(&lua);
        lua.getGlobals().set("obj", target);
        lua_register(lua.getLuaState(), "rawF", &rawF);
        const char* code = "function luaF(x) return x * 0.5 + 1 end\n"
                           "local function loop(f) return function(n) local x = 0\n"
                           "  for i = 1, n do x = f(i) end result = x end end\n"
                           "bound = loop(obj.f) raw = loop(rawF) pure = loop(luaF)\n";
        lua.run(code, static_cast<int>(strlen(code)), "bench");
        for (auto _ : state)
            lua.getGlobals().call(loop, static_cast<float>(CALLS));
        state.counters["per_call"] = benchmark::Counter(CALLS, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
        lua.getGlobals().setNil("obj");
    }
}

void boundMethod(benchmark::State& state)
{
    callLoop(state, "bound");
}
BENCHMARK(boundMethod);

void rawCFunction(benchmark::State& state)
{
    callLoop(state, "raw");
}
BENCHMARK(rawCFunction);

void luaFunction(benchmark::State& state)
{
    callLoop(state, "pure");
}
BENCHMARK(luaFunction);

} // namespace

BENCHMARK_MAIN();
