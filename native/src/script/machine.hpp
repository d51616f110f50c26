// The script machine behind KavoVM: one LuaJIT state run with the JIT off, so
// the count hook that enforces execution budgets sees every instruction.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kavo_native/kavo_native_abi.h"
#include "luajit_api.hpp"

struct KavoVM {
    lua_State* L = nullptr;
    void* factory = nullptr;
    KavoConsoleListener listener = nullptr;
    float displayScale = 1.0f;
    uint32_t ownerTag = 0;
    int timeoutMs = 0;
    bool budgetExceeded = false;
    bool playing = false;
    int callDepth = 0;
    // Registry reference of the error handler every protected call uses.
    int errorHandlerRef = 0;
    std::chrono::steady_clock::time_point deadline{};
    std::map<uint32_t, int> generatorRefs;

    // Console bytes; the listener may be told from any thread.
    std::mutex consoleMutex;
    std::vector<uint8_t> console;
    std::vector<uint8_t> consoleSnapshot;

    // Where the last runtime error was raised.
    std::string errorScript;
    int errorLine = 0;
};

namespace kavo::script {

// The machine owning L (registered in its registry), null for a foreign state.
KavoVM* machineOf(lua_State* L);
// Drops what machineOf remembers of a machine about to go.
void forgetMachine(KavoVM* vm);

// Appends one entry in the console byte format and tells the listener.
void writeConsoleEntry(KavoVM& vm, uint8_t type, const std::string& script, int line,
                       const std::vector<std::string>& parts);

// Installs the helpers (vector, buffer, bit32, utf8, string.pack, table and
// math extras, typeof, require) and sandboxes the globals.
void installShims(const LuaJit& lj, lua_State* L);

// Registry names of the metatables that give vectors and buffers their type.
inline constexpr const char* kVectorMeta = "kavo.vector";
inline constexpr const char* kBufferMeta = "kavo.buffer";

// True when the value at index is a userdata with the named metatable.
bool hasMeta(const LuaJit& lj, lua_State* L, int index, const char* meta);

}  // namespace kavo::script
