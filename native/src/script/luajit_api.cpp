#include "luajit_api.hpp"

#include <dlfcn.h>

#include <mutex>

namespace kavo::script {

namespace {

template <typename T>
bool ljBind(void* handle, const char* name, T& slot, std::string& missing) {
    slot = reinterpret_cast<T>(dlsym(handle, name));
    if (slot == nullptr && missing.empty()) missing = name;
    return slot != nullptr;
}

}  // namespace

const LuaJit* luaJit(std::string* error) {
    static LuaJit api{};
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_LOCAL and a handle of our own: its names never resolve to ours,
        // nor ours to its.
        void* h = dlopen("libluajit-5.1.so.2", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            const char* e = dlerror();
            failure = e != nullptr ? e : "libluajit-5.1.so.2 does not open";
            return;
        }
        std::string missing;
        ljBind(h, "luaL_newstate", api.newstate, missing);
        ljBind(h, "lua_close", api.close, missing);
        ljBind(h, "luaL_openlibs", api.openlibs, missing);
        ljBind(h, "lua_gettop", api.gettop, missing);
        ljBind(h, "lua_settop", api.settop, missing);
        ljBind(h, "lua_pushvalue", api.pushvalue, missing);
        ljBind(h, "lua_remove", api.remove, missing);
        ljBind(h, "lua_insert", api.insert, missing);
        ljBind(h, "lua_type", api.type, missing);
        ljBind(h, "lua_isnumber", api.isnumber, missing);
        ljBind(h, "lua_tonumber", api.tonumber, missing);
        ljBind(h, "lua_toboolean", api.toboolean, missing);
        ljBind(h, "lua_tolstring", api.tolstring, missing);
        ljBind(h, "lua_touserdata", api.touserdata, missing);
        ljBind(h, "lua_pushnil", api.pushnil, missing);
        ljBind(h, "lua_pushnumber", api.pushnumber, missing);
        ljBind(h, "lua_pushlstring", api.pushlstring, missing);
        ljBind(h, "lua_pushstring", api.pushstring, missing);
        ljBind(h, "lua_pushcclosure", api.pushcclosure, missing);
        ljBind(h, "lua_pushboolean", api.pushboolean, missing);
        ljBind(h, "lua_pushlightuserdata", api.pushlightuserdata, missing);
        ljBind(h, "lua_gettable", api.gettable, missing);
        ljBind(h, "lua_getfield", api.getfield, missing);
        ljBind(h, "lua_rawget", api.rawget, missing);
        ljBind(h, "lua_rawgeti", api.rawgeti, missing);
        ljBind(h, "lua_createtable", api.createtable, missing);
        ljBind(h, "lua_newuserdata", api.newuserdata, missing);
        ljBind(h, "lua_getmetatable", api.getmetatable, missing);
        ljBind(h, "lua_settable", api.settable, missing);
        ljBind(h, "lua_setfield", api.setfield, missing);
        ljBind(h, "lua_rawset", api.rawset, missing);
        ljBind(h, "lua_rawseti", api.rawseti, missing);
        ljBind(h, "lua_setmetatable", api.setmetatable, missing);
        ljBind(h, "lua_pcall", api.pcall, missing);
        ljBind(h, "lua_call", api.call, missing);
        ljBind(h, "lua_error", api.error, missing);
        ljBind(h, "lua_equal", api.equal, missing);
        ljBind(h, "lua_rawequal", api.rawequal, missing);
        ljBind(h, "lua_lessthan", api.lessthan, missing);
        ljBind(h, "lua_objlen", api.objlen, missing);
        ljBind(h, "lua_sethook", api.sethook, missing);
        ljBind(h, "luaL_ref", api.ref, missing);
        ljBind(h, "luaL_unref", api.unref, missing);
        ljBind(h, "luaL_where", api.where, missing);
        ljBind(h, "luaL_newmetatable", api.newmetatable, missing);
        ljBind(h, "luaL_loadbuffer", api.loadbuffer, missing);
        ljBind(h, "luaL_error", api.error_l, missing);
        ljBind(h, "luaL_checknumber", api.checknumber, missing);
        ljBind(h, "luaL_checklstring", api.checklstring, missing);
        ljBind(h, "luaL_checkudata", api.checkudata, missing);
        ljBind(h, "luaJIT_setmode", api.setmode, missing);
        ljBind(h, "lua_getstack", api.getstack, missing);
        ljBind(h, "lua_getinfo", api.getinfo, missing);
        if (!missing.empty()) failure = "libluajit-5.1.so.2 lacks " + missing;
        // Kept open for the process: states may outlive any one owner.
    });
    if (!failure.empty()) {
        if (error != nullptr) *error = failure;
        return nullptr;
    }
    return &api;
}

const LuaJit& lj() {
    static const LuaJit* api = luaJit();
    return *api;
}

}  // namespace kavo::script
