// The script interpreter side by side with Lua 5.4 in one process: each program
// runs once in our language (BM_Ours_*) and once as the same Lua code
// (BM_Lua_*), so that the ratio of the two times is the figure to watch.
//
// Fib27: native code calls fib(27), which recurses (635,621 calls).
// Loop5M: a while loop of 5,000,000 passes: r := a + b * c < d; s := s + i % 7.
// ScriptCalls1M: a script loop calls a two-argument script method 1,000,000 times.
// NativeCalls1M: native code calls a two-argument script method 1,000,000 times.
// Strings20K: 20,000 passes of s := s + "x" and t := "item" + i.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <stdexcept>
#include <string>

#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/script_arguments.h"
#include "tests/support/memory_data_store.h"

namespace {

using namespace qrn;

constexpr char kOurs[] = R"(
fib(n) { if n < 2 { return n; } return fib(n - 1) + fib(n - 2); }
loop(a, b, c, d) {
    declare i, r, s;
    i := 0; s := 0;
    while i < 5000000 { r := a + b * c < d; s := s + i % 7; i := i + 1; }
    return s;
}
add(x, y) { return x + y; }
calls() {
    declare i, s;
    i := 0;
    while i < 1000000 { s := add(i, 1); i := i + 1; }
    return s;
}
strings() {
    declare i, s, t;
    i := 0; s := "";
    while i < 20000 { s := s + "x"; t := "item" + i; i := i + 1; }
    return s.size;
}
)";

constexpr char kLua[] = R"(
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function loop(a, b, c, d)
    local i, r, s = 0, false, 0
    while i < 5000000 do r = a + b * c < d; s = s + i % 7; i = i + 1 end
    return s
end
function add(x, y) return x + y end
function calls()
    local i, s = 0, 0
    while i < 1000000 do s = add(i, 1); i = i + 1 end
    return s
end
function strings()
    local i, s, t = 0, "", ""
    while i < 20000 do s = s .. "x"; t = "item" .. i; i = i + 1 end
    return #s
end
)";

// Our script with the programs loaded.
class OurPrograms {
public:
    OurPrograms()
    {
        Archive archive = corvane_test::fixed_archive("compare.qsf", kOurs);
        script_.load(archive);
    }
    ValueHandle find(const char* name) const { return script_.context()->lookup(name, false); }

private:
    Script script_;
};

// A Lua state with the same programs loaded.
class LuaPrograms {
public:
    LuaPrograms() : state_(luaL_newstate())
    {
        luaL_openlibs(state_);
        if (luaL_dostring(state_, kLua) != LUA_OK) throw std::runtime_error(lua_tostring(state_, -1));
    }
    ~LuaPrograms() { lua_close(state_); }
    LuaPrograms(const LuaPrograms&) = delete;
    LuaPrograms& operator=(const LuaPrograms&) = delete;

    lua_State* state() const { return state_; }

    // Calls a global function with integer arguments and drops its one result.
    void call(const char* name, std::initializer_list<lua_Integer> arguments) const
    {
        lua_getglobal(state_, name);
        for (const lua_Integer argument : arguments) lua_pushinteger(state_, argument);
        lua_call(state_, static_cast<int>(arguments.size()), 1);
        benchmark::DoNotOptimize(lua_tointeger(state_, -1));
        lua_pop(state_, 1);
    }

private:
    lua_State* state_;
};

// Moves fresh values into the argument list, as a caller building its list from
// new values can. (assign({...}) would copy each handle out of the const
// initializer list and release the originals: four atomic count operations a
// call that belong to the harness, not to the call.)
template <class... Values>
void set_arguments(ValueList& arguments, Values&&... values)
{
    arguments.resize(sizeof...(Values));
    std::size_t at = 0;
    ((arguments[at++] = std::forward<Values>(values)), ...);
}

void call_ours(const ValueHandle& function, ValueList& arguments)
{
    const ValueHandle result = function->call(arguments, function);
    benchmark::DoNotOptimize(result.get());
}

void BM_Ours_Fib27(benchmark::State& state)
{
    const OurPrograms programs;
    const ValueHandle fib = programs.find("fib");
    ValueList arguments;
    for (auto _ : state) {
        arguments.assign({Integer::create(27)});
        call_ours(fib, arguments);
    }
}
BENCHMARK(BM_Ours_Fib27)->Unit(benchmark::kMillisecond);

void BM_Lua_Fib27(benchmark::State& state)
{
    const LuaPrograms programs;
    for (auto _ : state) programs.call("fib", {27});
}
BENCHMARK(BM_Lua_Fib27)->Unit(benchmark::kMillisecond);

void BM_Ours_Loop5M(benchmark::State& state)
{
    const OurPrograms programs;
    const ValueHandle loop = programs.find("loop");
    ValueList arguments;
    for (auto _ : state) {
        arguments.assign({Integer::create(2), Integer::create(3), Integer::create(4), Integer::create(5)});
        call_ours(loop, arguments);
    }
}
BENCHMARK(BM_Ours_Loop5M)->Unit(benchmark::kMillisecond);

void BM_Lua_Loop5M(benchmark::State& state)
{
    const LuaPrograms programs;
    for (auto _ : state) programs.call("loop", {2, 3, 4, 5});
}
BENCHMARK(BM_Lua_Loop5M)->Unit(benchmark::kMillisecond);

// A program without arguments, run whole per iteration.
void BM_Ours_Program(benchmark::State& state, const char* name)
{
    const OurPrograms programs;
    const ValueHandle program = programs.find(name);
    ValueList arguments;
    for (auto _ : state) call_ours(program, arguments);
}

void BM_Lua_Program(benchmark::State& state, const char* name)
{
    const LuaPrograms programs;
    for (auto _ : state) programs.call(name, {});
}

BENCHMARK_CAPTURE(BM_Ours_Program, ScriptCalls1M, "calls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua_Program, ScriptCalls1M, "calls")->Unit(benchmark::kMillisecond);

void BM_Ours_NativeCalls1M(benchmark::State& state)
{
    const OurPrograms programs;
    const ValueHandle add = programs.find("add");
    ValueList arguments;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < 1000000; ++i) {
            set_arguments(arguments, Integer::create(i), Integer::create(1));
            call_ours(add, arguments);
        }
    }
}
BENCHMARK(BM_Ours_NativeCalls1M)->Unit(benchmark::kMillisecond);

void BM_Lua_NativeCalls1M(benchmark::State& state)
{
    const LuaPrograms programs;
    for (auto _ : state) {
        for (lua_Integer i = 0; i < 1000000; ++i) programs.call("add", {i, 1});
    }
}
BENCHMARK(BM_Lua_NativeCalls1M)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Ours_Program, Strings20K, "strings")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua_Program, Strings20K, "strings")->Unit(benchmark::kMillisecond);

}  // namespace
