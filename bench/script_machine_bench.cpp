// The script machine: 1M calls of a small script function through the
// binding's stack operations and pcall, next to LuaJIT's C API on the same
// state; translating a 5k-line script, next to loading the translated chunk.
// Reports "binding_ns_per_call", "direct_ns_per_call", "translate_ms",
// "load_ms" and the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/scripting/luau_state.hpp"
#include "script/frontend.hpp"
#include "script_machine_raw.hpp"

namespace {

namespace kn = kavo::native;

constexpr int kCalls = 1'000'000;
constexpr int kScriptLines = 5000;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::unique_ptr<kn::NativeLibrary> openLibrary() {
    for (const auto& path : kn::nativeLibraryCandidates()) {
        if (auto library = kn::NativeLibrary::open(path)) return library;
    }
    throw std::runtime_error(kn::nativeLibraryFailureBanner());
}

std::span<const uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Typed Luau of every kind the front-end rewrites, 10 lines a block.
std::string bigScript() {
    std::string s = "local M = {}\n";
    for (int i = 0; i < kScriptLines / 10; ++i) {
        const std::string n = std::to_string(i);
        s += "type T" + n + " = { x: number, y: string? }\n";
        s += "function M.f" + n + "(a: number, b: T" + n + "): number\n";
        s += "  local total: number = 0\n";
        s += "  for k, v in { 1, 2, 3 } do\n";
        s += "    if v == 2 then continue end\n";
        s += "    total += v // 2 + 0b1_0\n";
        s += "  end\n";
        s += "  local label = `f" + n + " {total}`\n";
        s += "  return if #label > 3 then total else (a :: number)\n";
        s += "end\n";
    }
    return s;
}

void BM_ScriptCalls(benchmark::State& state) {
    auto library = openLibrary();
    auto luau = kn::LuauStateFFI::fromFactory(nullptr, library.get());
    if (luau->vmPtr() == nullptr) throw std::runtime_error("the script machine did not start");
    if (!luau->registerScript("bench", bytesOf("return function(x) return x + 1 end"))) {
        throw std::runtime_error("the benchmark script did not load");
    }
    const int ref = luau->ref(-1);
    luau->setTop(0);
    auto getState = reinterpret_cast<lua_State* (*)(void*)>(library->lookup("kavoVMGetState"));
    lua_State* L = getState(luau->vmPtr());

    double binding = 0, direct = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (int i = 0; i < kCalls; ++i) {
            luau->pushRef(ref);
            luau->pushNumber(i);
            if (luau->pcall(1, 1) != kn::LuauStatus::ok) throw std::runtime_error("call failed");
            sum += luau->numberAt(-1);
            luau->setTop(-2);
        }
        binding = secondsSince(start);
        benchmark::DoNotOptimize(sum);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(script_bench::callDirect(L, ref, kCalls));
        direct = secondsSince(start);
    }
    state.counters["binding_ns_per_call"] = binding * 1e9 / kCalls;
    state.counters["direct_ns_per_call"] = direct * 1e9 / kCalls;
    state.counters["ratio"] = binding / direct;
    luau->dispose();
}
BENCHMARK(BM_ScriptCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TranslateScript(benchmark::State& state) {
    const std::string source = bigScript();
    std::string chunk;
    double translate = 0, load = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const auto t = kavo::script::translateLuau(source);
        translate = secondsSince(start);
        if (!t.ok) throw std::runtime_error("translation failed: " + t.error);
        start = std::chrono::steady_clock::now();
        if (!script_bench::loadChunk(t.chunk)) throw std::runtime_error("chunk did not load");
        load = secondsSince(start);
    }
    state.counters["lines"] = kScriptLines;
    state.counters["translate_ms"] = translate * 1e3;
    state.counters["load_ms"] = load * 1e3;
    state.counters["ratio"] = translate / load;
}
BENCHMARK(BM_TranslateScript)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
