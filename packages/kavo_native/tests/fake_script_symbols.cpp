// One recording function per native symbol of the script machine binding.
#include "fake_script_symbols.hpp"

namespace kavo::native::testing {

std::vector<uint8_t>& fakeConsoleBytes() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

namespace {

// Returns a record, which the recording template cannot: the bytes the test
// put in fakeConsoleBytes.
KavoBufferResponse fakeScriptConsole(lua_State* L) {
    recorder().calls.push_back(Call{"kavoLuaConsole", {toArg(L)}, {}});
    const auto& bytes = fakeConsoleBytes();
    return {bytes.empty() ? nullptr : bytes.data(), bytes.size()};
}

}  // namespace

void FakeSymbolSource::addScriptSymbols() {
    fakeConsoleBytes().clear();
    symbols_["kavoLuaConsole"] = reinterpret_cast<void*>(&fakeScriptConsole);
    add<"kavoVMCreate", NativeHandle(NativeHandle, KavoConsoleListener)>();
    add<"kavoVMAdopt", void(NativeHandle, NativeHandle, KavoConsoleListener)>();
    add<"kavoVMGetState", lua_State*(NativeHandle)>();
    add<"kavoVMDisplayScale", void(NativeHandle, float)>();
    add<"kavoVMDestroy", void(NativeHandle)>();
    add<"lua_gettop", int32_t(lua_State*)>();
    add<"lua_settop", void(lua_State*, int32_t)>();
    add<"lua_pushnil", void(lua_State*)>();
    add<"lua_pushnumber", void(lua_State*, double)>();
    add<"lua_pushboolean", void(lua_State*, int32_t)>();
    add<"lua_pushvalue", void(lua_State*, int32_t)>();
    add<"lua_type", int32_t(lua_State*, int32_t)>();
    add<"lua_toboolean", int32_t(lua_State*, int32_t)>();
    add<"lua_tonumberx", double(lua_State*, int32_t, int32_t*)>();
    add<"lua_tolstring", const char*(lua_State*, int32_t, size_t*)>();
    add<"lua_getfield", int32_t(lua_State*, int32_t, const char*)>();
    add<"lua_rawgetfield", int32_t(lua_State*, int32_t, const char*)>();
    add<"lua_setfield", void(lua_State*, int32_t, const char*)>();
    add<"lua_rawgeti", int32_t(lua_State*, int32_t, int32_t)>();
    add<"lua_ref", int32_t(lua_State*, int32_t)>();
    add<"lua_unref", void(lua_State*, int32_t)>();
    add<"lua_createtable", void(lua_State*, int32_t, int32_t)>();
    add<"kavoLuaCreateMetaTable", void(lua_State*, const char*)>();
    add<"lua_setmetatable", int32_t(lua_State*, int32_t)>();
    add<"lua_pushcclosurek",
        void(lua_State*, KavoLuaCFunction, const char*, int32_t, KavoLuaContinuation)>();
    add<"kavoLuaPCall", int32_t(lua_State*, int32_t, int32_t)>();
    add<"luaL_where", void(lua_State*, int32_t)>();
    add<"lua_lessthan", int32_t(lua_State*, int32_t, int32_t)>();
    add<"lua_equal", int32_t(lua_State*, int32_t, int32_t)>();
    add<"lua_pushvector2", void(lua_State*, float, float)>();
    add<"lua_tovector", const float*(lua_State*, int32_t)>();
    add<"kavoLuaSetPropertyOwnerTag", void(lua_State*, uint32_t)>();
    add<"kavoLuaSetExecutionTimeout", void(lua_State*, int32_t)>();
    add<"kavoLuaBudgetExceeded", bool(lua_State*)>();
    add<"kavoLuaStartPlayback", void(lua_State*)>();
    add<"kavoLuaStopPlayback", void(lua_State*)>();
    add<"kavoLuaHasPendingAsyncWork", bool(lua_State*)>();
    add<"kavoLuaPollAsyncWork", uint32_t(lua_State*, uint32_t)>();
    add<"kavoLuaRegisterScript", bool(lua_State*, const char*, const uint8_t*, size_t)>();
    add<"kavoLuaRegisterModule", bool(lua_State*, const char*, const uint8_t*, size_t)>();
    add<"kavoLuaUnregisterModule", bool(lua_State*, const char*)>();
    add<"kavoLuaSetGeneratorRef", void(lua_State*, uint32_t, int32_t)>();
    add<"kavoLuaPushBlob", void(lua_State*, const char*, const uint8_t*, size_t)>();
    add<"kavoLuaCreateViewModelInstance", int32_t(lua_State*, NativeHandle, const char*)>();
    add<"kavoLuaCreateViewModelInstanceFromInstance",
        int32_t(lua_State*, NativeHandle, const char*, const char*)>();
    add<"kavoLuaDrawArtboardToStackRenderer",
        void(lua_State*, int32_t, NativeHandle, float, float, float, float, float, float)>();
    add<"kavoLuaPushScriptedGamepadInvocation",
        NativeHandle(lua_State*, uint8_t, int32_t, uint64_t, const float*, intptr_t,
                     const float*, intptr_t, uint8_t, uint8_t, uint8_t, float)>();
    add<"clearScriptingVM", void(NativeHandle)>();
    add<"kavoFileSetScriptingVM", void(NativeHandle, NativeHandle)>();
    add<"kavoInitGPUScripting", NativeHandle(NativeHandle)>();
    add<"kavoLuaConsoleClear", void(lua_State*)>();
}

}  // namespace kavo::native::testing
