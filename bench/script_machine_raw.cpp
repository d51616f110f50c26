// The LuaJIT C API side of the script machine benchmark, apart from the
// binding: its header and ours declare the same C names differently.
#include "script_machine_raw.hpp"

#include <lua.hpp>

namespace script_bench {

double callDirect(lua_State* L, int ref, int calls) {
    double sum = 0;
    for (int i = 0; i < calls; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, i);
        if (lua_pcall(L, 1, 1, 0) != 0) return -1;
        sum += lua_tonumber(L, -1);
        lua_settop(L, -2);
    }
    return sum;
}

bool loadChunk(const std::string& chunk) {
    lua_State* L = luaL_newstate();
    const bool ok = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=bench") == 0;
    lua_close(L);
    return ok;
}

}  // namespace script_bench
