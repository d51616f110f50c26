#pragma once

#include <string>

struct lua_State;

namespace script_bench {

// `calls` calls of the function under registry reference `ref`, each with one
// number, through LuaJIT's own C API; the sum of the results.
double callDirect(lua_State* L, int ref, int calls);
// Loads (compiles, not runs) a chunk in a fresh state.
bool loadChunk(const std::string& chunk);

}  // namespace script_bench
