// LuaJIT, opened with its own handle: our library exports the same C names,
// so every call into the machine goes through these pointers, never by name.
#pragma once

#include <cstddef>
#include <string>

struct lua_State;

namespace kavo::script {

// The machine's activation record (its 5.1 layout).
struct LuaDebugOpaque {
    int event;
    const char* name;
    const char* namewhat;
    const char* what;
    const char* source;
    int currentline;
    int nups;
    int linedefined;
    int lastlinedefined;
    char short_src[60];
    int i_ci;
};
using LjCFunction = int (*)(lua_State*);
using LjHook = void (*)(lua_State*, LuaDebugOpaque*);
using LjReader = const char* (*)(lua_State*, void*, std::size_t*);

// LuaJIT's own codes.
inline constexpr int kLjRegistry = -10000;
inline constexpr int kLjGlobals = -10002;
inline constexpr int kLjMultRet = -1;
enum LjType { ljNone = -1, ljNil, ljBoolean, ljLightUserdata, ljNumber, ljString, ljTable,
              ljFunction, ljUserdata, ljThread };
enum LjStatus { ljOk = 0, ljYield, ljErrRun, ljErrSyntax, ljErrMem, ljErrErr };
inline constexpr int kLjMaskCount = 1 << 3;
inline constexpr int kLjModeEngine = 0;
inline constexpr int kLjModeOff = 0x0000;
inline constexpr int kLjModeFlush = 0x0200;

struct LuaJit {
    lua_State* (*newstate)();
    void (*close)(lua_State*);
    void (*openlibs)(lua_State*);
    int (*gettop)(lua_State*);
    void (*settop)(lua_State*, int);
    void (*pushvalue)(lua_State*, int);
    void (*remove)(lua_State*, int);
    void (*insert)(lua_State*, int);
    int (*type)(lua_State*, int);
    int (*isnumber)(lua_State*, int);
    double (*tonumber)(lua_State*, int);
    int (*toboolean)(lua_State*, int);
    const char* (*tolstring)(lua_State*, int, std::size_t*);
    void* (*touserdata)(lua_State*, int);
    void (*pushnil)(lua_State*);
    void (*pushnumber)(lua_State*, double);
    void (*pushlstring)(lua_State*, const char*, std::size_t);
    void (*pushstring)(lua_State*, const char*);
    void (*pushcclosure)(lua_State*, LjCFunction, int);
    void (*pushboolean)(lua_State*, int);
    void (*pushlightuserdata)(lua_State*, void*);
    void (*gettable)(lua_State*, int);
    void (*getfield)(lua_State*, int, const char*);
    void (*rawget)(lua_State*, int);
    void (*rawgeti)(lua_State*, int, int);
    void (*createtable)(lua_State*, int, int);
    void* (*newuserdata)(lua_State*, std::size_t);
    int (*getmetatable)(lua_State*, int);
    void (*settable)(lua_State*, int);
    void (*setfield)(lua_State*, int, const char*);
    void (*rawset)(lua_State*, int);
    void (*rawseti)(lua_State*, int, int);
    int (*setmetatable)(lua_State*, int);
    int (*pcall)(lua_State*, int, int, int);
    void (*call)(lua_State*, int, int);
    int (*error)(lua_State*);
    int (*equal)(lua_State*, int, int);
    int (*rawequal)(lua_State*, int, int);
    int (*lessthan)(lua_State*, int, int);
    std::size_t (*objlen)(lua_State*, int);
    int (*sethook)(lua_State*, LjHook, int, int);
    int (*ref)(lua_State*, int);
    void (*unref)(lua_State*, int, int);
    void (*where)(lua_State*, int);
    int (*newmetatable)(lua_State*, const char*);
    int (*loadbuffer)(lua_State*, const char*, std::size_t, const char*);
    int (*error_l)(lua_State*, const char*, ...);
    double (*checknumber)(lua_State*, int);
    const char* (*checklstring)(lua_State*, int, std::size_t*);
    void* (*checkudata)(lua_State*, int, const char*);
    int (*setmode)(lua_State*, int, int);
    int (*getstack)(lua_State*, int, LuaDebugOpaque*);
    int (*getinfo)(lua_State*, const char*, LuaDebugOpaque*);
};

// Null when the machine's library cannot be opened; `error` then says why.
const LuaJit* luaJit(std::string* error = nullptr);
// The opened library; only for code behind a machine, which exists only
// when it opened.
const LuaJit& lj();

}  // namespace kavo::script
