#include "machine.hpp"

#include <cstring>
#include <memory>

#include "frontend.hpp"

namespace kavo::script {

namespace {

constexpr const char* kMachineKey = "kavo.vm";
constexpr const char* kModulesKey = "kavo.modules";
constexpr const char* kModuleCacheKey = "kavo.modulecache";
constexpr int kBudgetCheckInstructions = 1000;

void consoleVarUint(std::vector<uint8_t>& out, uint64_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v != 0) b |= 0x80;
        out.push_back(b);
    } while (v != 0);
}

void consoleText(std::vector<uint8_t>& out, const std::string& text) {
    consoleVarUint(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

// The script and line of the innermost running script function.
void machineScriptPosition(lua_State* L, std::string& script, int& line) {
    LuaDebugOpaque ar{};
    for (int level = 0; lj().getstack(L, level, &ar) != 0; ++level) {
        if (lj().getinfo(L, "Sl", &ar) == 0) continue;
        if (ar.currentline > 0 && ar.source != nullptr && ar.source[0] == '=') {
            script = ar.source + 1;
            line = ar.currentline;
            return;
        }
    }
}

std::string machineToString(lua_State* L, int index) {
    lj().getfield(L, kLjGlobals, "tostring");
    lj().pushvalue(L, index < 0 ? index - 1 : index);
    if (lj().pcall(L, 1, 1, 0) != 0) {
        lj().settop(L, -2);
        return "?";
    }
    std::size_t n = 0;
    const char* s = lj().tolstring(L, -1, &n);
    std::string out = s != nullptr ? std::string(s, n) : std::string("?");
    lj().settop(L, -2);
    return out;
}

int machinePrint(lua_State* L) {
    KavoVM* vm = machineOf(L);
    if (vm == nullptr) return 0;
    std::vector<std::string> parts;
    const int n = lj().gettop(L);
    for (int i = 1; i <= n; ++i) parts.push_back(machineToString(L, i));
    std::string script;
    int line = 0;
    machineScriptPosition(L, script, line);
    writeConsoleEntry(*vm, 0, script, line, parts);
    return 0;
}

void machineBudgetHook(lua_State* L, LuaDebugOpaque*) {
    KavoVM* vm = machineOf(L);
    if (vm == nullptr || vm->timeoutMs <= 0 || vm->callDepth == 0) return;
    if (std::chrono::steady_clock::now() < vm->deadline) return;
    vm->budgetExceeded = true;
    lj().error_l(L, "script exceeded its execution budget of %d ms", vm->timeoutMs);
}

// Notes where an error was raised, before the stack unwinds.
int machineErrorHandler(lua_State* L) {
    if (KavoVM* vm = machineOf(L)) {
        vm->errorScript.clear();
        vm->errorLine = 0;
        machineScriptPosition(L, vm->errorScript, vm->errorLine);
    }
    return 1;
}

// Turns Luau source into a loaded function on the stack top. On failure the
// error goes to the console and nothing is left on the stack.
bool machineLoad(KavoVM& vm, const char* name, const uint8_t* bytes, std::size_t size) {
    lua_State* L = vm.L;
    const std::string script = name != nullptr ? name : "";
    const Translation t =
        translateLuau(std::string_view(reinterpret_cast<const char*>(bytes), bytes ? size : 0));
    if (!t.ok) {
        writeConsoleEntry(vm, 1, script, t.errorLine, {t.error});
        return false;
    }
    // The front-end's chunk is always text, so the machine never sees
    // precompiled bytes.
    const std::string chunkName = "=" + script;
    if (lj().loadbuffer(L, t.chunk.data(), t.chunk.size(), chunkName.c_str()) != 0) {
        writeConsoleEntry(vm, 1, script, 0, {machineToString(L, -1)});
        lj().settop(L, -2);
        return false;
    }
    return true;
}

int machinePCall(KavoVM* vm, lua_State* L, int nargs, int nresults) {
    const int base = lj().gettop(L) - nargs;
    if (vm != nullptr) {
        lj().rawgeti(L, kLjRegistry, vm->errorHandlerRef);
    } else {
        lj().pushcclosure(L, machineErrorHandler, 0);
    }
    lj().insert(L, base);
    if (vm != nullptr && vm->callDepth++ == 0) {
        vm->budgetExceeded = false;
        vm->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(vm->timeoutMs);
    }
    const int status = lj().pcall(L, nargs, nresults, base);
    if (vm != nullptr) --vm->callDepth;
    lj().remove(L, base);
    if (status != 0 && vm != nullptr) {
        writeConsoleEntry(*vm, 1, vm->errorScript, vm->errorLine, {machineToString(L, -1)});
    }
    switch (status) {
    case ljOk: return KAVO_LUA_OK;
    case ljYield: return KAVO_LUA_YIELD;
    case ljErrRun: return KAVO_LUA_ERRRUN;
    case ljErrSyntax: return KAVO_LUA_ERRSYNTAX;
    case ljErrMem: return KAVO_LUA_ERRMEM;
    case ljErrErr: return KAVO_LUA_ERRERR;
    default: return status;
    }
}

int machineTypeCode(lua_State* L, int index) {
    switch (lj().type(L, index)) {
    case ljNil: return KAVO_LUA_TNIL;
    case ljBoolean: return KAVO_LUA_TBOOLEAN;
    case ljLightUserdata: return KAVO_LUA_TLIGHTUSERDATA;
    case ljNumber: return KAVO_LUA_TNUMBER;
    case ljString: return KAVO_LUA_TSTRING;
    case ljTable: return KAVO_LUA_TTABLE;
    case ljFunction: return KAVO_LUA_TFUNCTION;
    case ljThread: return KAVO_LUA_TTHREAD;
    case ljUserdata:
        if (hasMeta(lj(), L, index, kVectorMeta)) return KAVO_LUA_TVECTOR;
        if (hasMeta(lj(), L, index, kBufferMeta)) return KAVO_LUA_TBUFFER;
        return KAVO_LUA_TUSERDATA;
    default: return KAVO_LUA_TNONE;
    }
}

// An index that stays valid after pushes.
int machineAbsolute(lua_State* L, int index) {
    return index < 0 && index > kLjRegistry ? lj().gettop(L) + index + 1 : index;
}

void machineRegistryTable(lua_State* L, const char* key) {
    lj().getfield(L, kLjRegistry, key);
    if (lj().type(L, -1) != ljTable) {
        lj().settop(L, -2);
        lj().createtable(L, 0, 0);
        lj().pushvalue(L, -1);
        lj().setfield(L, kLjRegistry, key);
    }
}

// Pops the top value into registry[table][name].
void machineStoreEntry(lua_State* L, const char* table, const char* name) {
    machineRegistryTable(L, table);
    lj().insert(L, -2);
    lj().setfield(L, -2, name);
    lj().settop(L, -2);
}

int machineRequire(lua_State* L) {
    std::size_t n = 0;
    const char* name = lj().checklstring(L, 1, &n);
    machineRegistryTable(L, kModuleCacheKey);
    lj().getfield(L, -1, name);
    if (lj().type(L, -1) != ljNil) return 1;
    lj().settop(L, -2);
    machineRegistryTable(L, kModulesKey);
    lj().getfield(L, -1, name);
    if (lj().type(L, -1) != ljFunction) {
        return lj().error_l(L, "module '%s' is not registered", name);
    }
    lj().call(L, 0, 1);
    if (lj().type(L, -1) == ljNil) {
        lj().settop(L, -2);
        lj().pushboolean(L, 1);
    }
    lj().pushvalue(L, -1);
    lj().setfield(L, 2, name);  // the cache table
    return 1;
}

}  // namespace

namespace {

// The last state asked about: stack operations come in runs on one state.
thread_local lua_State* machineLastState = nullptr;
thread_local KavoVM* machineLastVm = nullptr;

}  // namespace

void forgetMachine(KavoVM* vm) {
    if (machineLastVm == vm) {
        machineLastState = nullptr;
        machineLastVm = nullptr;
    }
}

KavoVM* machineOf(lua_State* L) {
    if (L == machineLastState) return machineLastVm;
    lj().getfield(L, kLjRegistry, kMachineKey);
    auto* vm = static_cast<KavoVM*>(lj().touserdata(L, -1));
    lj().settop(L, -2);
    if (vm != nullptr) {
        machineLastState = L;
        machineLastVm = vm;
    }
    return vm;
}

void writeConsoleEntry(KavoVM& vm, uint8_t type, const std::string& script, int line,
                       const std::vector<std::string>& parts) {
    {
        std::lock_guard lock(vm.consoleMutex);
        vm.console.push_back(type);
        consoleText(vm.console, script);
        consoleVarUint(vm.console, static_cast<uint64_t>(line < 0 ? 0 : line));
        for (const std::string& part : parts) {
            // The format ends the parts at a zero length, so an empty part is left out.
            if (!part.empty()) consoleText(vm.console, part);
        }
        consoleVarUint(vm.console, 0);
    }
    if (vm.listener != nullptr) vm.listener();
}

bool hasMeta(const LuaJit& api, lua_State* L, int index, const char* meta) {
    if (api.getmetatable(L, index) == 0) return false;
    api.getfield(L, kLjRegistry, meta);
    const bool same = api.rawequal(L, -1, -2) != 0;
    api.settop(L, -3);
    return same;
}

namespace {

void installMachineBasics(lua_State* L) {
    lj().pushcclosure(L, machinePrint, 0);
    lj().setfield(L, kLjGlobals, "print");
    lj().pushcclosure(L, machineRequire, 0);
    lj().setfield(L, kLjGlobals, "require");
}

}  // namespace

}  // namespace kavo::script

using kavo::script::lj;

extern "C" {

KavoVM* kavoVMCreate(void* factory, KavoConsoleListener listener) {
    if (kavo::script::luaJit() == nullptr) return nullptr;
    lua_State* L = lj().newstate();
    if (L == nullptr) return nullptr;
    auto vm = std::make_unique<KavoVM>();
    vm->L = L;
    vm->factory = factory;
    vm->listener = listener;
    lj().openlibs(L);
    // Budgets rest on the count hook, which compiled traces skip. After the
    // libraries: opening the jit library turns the compiler on.
    lj().setmode(L, 0, kavo::script::kLjModeEngine | kavo::script::kLjModeOff);
    lj().pushlightuserdata(L, vm.get());
    lj().setfield(L, kavo::script::kLjRegistry, kavo::script::kMachineKey);
    kavo::script::installMachineBasics(L);
    lj().pushcclosure(L, kavo::script::machineErrorHandler, 0);
    vm->errorHandlerRef = lj().ref(L, kavo::script::kLjRegistry);
    kavo::script::installShims(lj(), L);
    lj().sethook(L, kavo::script::machineBudgetHook, kavo::script::kLjMaskCount,
                 kavo::script::kBudgetCheckInstructions);
    return vm.release();
}

void kavoVMAdopt(KavoVM* vm, void* factory, KavoConsoleListener listener) {
    if (vm == nullptr) return;
    vm->factory = factory;
    vm->listener = listener;
}

lua_State* kavoVMGetState(KavoVM* vm) {
    return vm != nullptr ? vm->L : nullptr;
}

void kavoVMDisplayScale(KavoVM* vm, float scale) {
    if (vm != nullptr) vm->displayScale = scale;
}

void kavoVMDestroy(KavoVM* vm) {
    if (vm == nullptr) return;
    // A later machine may get the same state address.
    kavo::script::forgetMachine(vm);
    lj().close(vm->L);
    delete vm;
}

int lua_gettop(lua_State* L) {
    return lj().gettop(L);
}
void lua_settop(lua_State* L, int index) {
    lj().settop(L, index);
}
void lua_pushnil(lua_State* L) {
    lj().pushnil(L);
}
void lua_pushnumber(lua_State* L, double n) {
    lj().pushnumber(L, n);
}
void lua_pushboolean(lua_State* L, int b) {
    lj().pushboolean(L, b);
}
void lua_pushvalue(lua_State* L, int index) {
    lj().pushvalue(L, index);
}
int lua_type(lua_State* L, int index) {
    return kavo::script::machineTypeCode(L, index);
}
int lua_toboolean(lua_State* L, int index) {
    return lj().toboolean(L, index);
}
double lua_tonumberx(lua_State* L, int index, int* isnum) {
    if (isnum != nullptr) *isnum = lj().isnumber(L, index);
    return lj().tonumber(L, index);
}
const char* lua_tolstring(lua_State* L, int index, size_t* len) {
    return lj().tolstring(L, index, len);
}
int lua_getfield(lua_State* L, int index, const char* k) {
    lj().getfield(L, index, k);
    return kavo::script::machineTypeCode(L, -1);
}
int lua_rawgetfield(lua_State* L, int index, const char* k) {
    const int t = kavo::script::machineAbsolute(L, index);
    lj().pushstring(L, k);
    lj().rawget(L, t);
    return kavo::script::machineTypeCode(L, -1);
}
void lua_setfield(lua_State* L, int index, const char* k) {
    lj().setfield(L, index, k);
}
int lua_rawgeti(lua_State* L, int index, int n) {
    lj().rawgeti(L, index, n);
    return kavo::script::machineTypeCode(L, -1);
}
int lua_ref(lua_State* L, int index) {
    lj().pushvalue(L, index);
    return lj().ref(L, kavo::script::kLjRegistry);
}
void lua_unref(lua_State* L, int ref) {
    lj().unref(L, kavo::script::kLjRegistry, ref);
}
void lua_createtable(lua_State* L, int narr, int nrec) {
    lj().createtable(L, narr, nrec);
}
int lua_setmetatable(lua_State* L, int index) {
    return lj().setmetatable(L, index);
}
void lua_pushcclosurek(lua_State* L, KavoLuaCFunction fn, const char*, int nup,
                       KavoLuaContinuation) {
    // The machine keeps no debug names for native functions.
    lj().pushcclosure(L, fn, nup);
}
void luaL_where(lua_State* L, int level) {
    lj().where(L, level);
}
int lua_lessthan(lua_State* L, int a, int b) {
    return lj().lessthan(L, a, b);
}
int lua_equal(lua_State* L, int a, int b) {
    return lj().equal(L, a, b);
}

void kavoLuaCreateMetaTable(lua_State* L, const char* name) {
    lj().newmetatable(L, name);
}

int kavoLuaPCall(lua_State* L, int nargs, int nresults) {
    return kavo::script::machinePCall(kavo::script::machineOf(L), L, nargs, nresults);
}

void kavoLuaSetPropertyOwnerTag(lua_State* L, uint32_t tag) {
    if (KavoVM* vm = kavo::script::machineOf(L)) vm->ownerTag = tag;
}
void kavoLuaSetExecutionTimeout(lua_State* L, int milliseconds) {
    if (KavoVM* vm = kavo::script::machineOf(L)) vm->timeoutMs = milliseconds;
}
bool kavoLuaBudgetExceeded(lua_State* L) {
    KavoVM* vm = kavo::script::machineOf(L);
    return vm != nullptr && vm->budgetExceeded;
}
void kavoLuaStartPlayback(lua_State* L) {
    if (KavoVM* vm = kavo::script::machineOf(L)) vm->playing = true;
}
void kavoLuaStopPlayback(lua_State* L) {
    if (KavoVM* vm = kavo::script::machineOf(L)) vm->playing = false;
}
// Scripts here start no asynchronous work.
bool kavoLuaHasPendingAsyncWork(lua_State*) {
    return false;
}
uint32_t kavoLuaPollAsyncWork(lua_State*, uint32_t) {
    return 0;
}

bool kavoLuaRegisterScript(lua_State* L, const char* name, const uint8_t* bytes, size_t size) {
    KavoVM* vm = kavo::script::machineOf(L);
    if (vm == nullptr || !kavo::script::machineLoad(*vm, name, bytes, size)) return false;
    if (kavo::script::machinePCall(vm, L, 0, 1) != KAVO_LUA_OK) {
        lj().settop(L, -2);
        return false;
    }
    return true;
}

bool kavoLuaRegisterModule(lua_State* L, const char* name, const uint8_t* bytes, size_t size) {
    KavoVM* vm = kavo::script::machineOf(L);
    if (vm == nullptr || name == nullptr || !kavo::script::machineLoad(*vm, name, bytes, size)) {
        return false;
    }
    kavo::script::machineStoreEntry(L, kavo::script::kModulesKey, name);
    lj().pushnil(L);
    kavo::script::machineStoreEntry(L, kavo::script::kModuleCacheKey, name);
    return true;
}

bool kavoLuaUnregisterModule(lua_State* L, const char* name) {
    if (name == nullptr) return false;
    kavo::script::machineRegistryTable(L, kavo::script::kModulesKey);
    lj().getfield(L, -1, name);
    const bool present = lj().type(L, -1) != kavo::script::ljNil;
    lj().settop(L, -3);
    lj().pushnil(L);
    kavo::script::machineStoreEntry(L, kavo::script::kModulesKey, name);
    lj().pushnil(L);
    kavo::script::machineStoreEntry(L, kavo::script::kModuleCacheKey, name);
    return present;
}

void kavoLuaSetGeneratorRef(lua_State* L, uint32_t key, int ref) {
    if (KavoVM* vm = kavo::script::machineOf(L)) vm->generatorRefs[key] = ref;
}

void kavoLuaPushBlob(lua_State* L, const char*, const uint8_t* bytes, size_t size) {
    lj().pushlstring(L, reinterpret_cast<const char*>(bytes), bytes != nullptr ? size : 0);
}

// View models live in the runtime file, which carries no machine yet: nothing
// is pushed.
int kavoLuaCreateViewModelInstance(lua_State*, void*, const char*) {
    return 0;
}
int kavoLuaCreateViewModelInstanceFromInstance(lua_State*, void*, const char*, const char*) {
    return 0;
}

void kavoLuaDrawArtboardToStackRenderer(lua_State* L, int rendererIndex, void*, float, float,
                                        float, float, float, float) {
    // Scripted renderers come with the scripts subsystem; until then a
    // renderer slot holds only a typed userdata and nothing is drawn.
    (void)L;
    (void)rendererIndex;
}

void* kavoLuaPushScriptedGamepadInvocation(lua_State* L, uint8_t kind, int32_t deviceId,
                                           uint64_t buttonMask, const float* buttons,
                                           intptr_t buttonCount, const float* axes,
                                           intptr_t axisCount, uint8_t deviceFlag, uint8_t isAxis,
                                           uint8_t index, float value) {
    auto array = [L](const float* values, intptr_t count) {
        lj().createtable(L, count > 0 ? static_cast<int>(count) : 0, 0);
        for (intptr_t i = 0; values != nullptr && i < count; ++i) {
            lj().pushnumber(L, values[i]);
            lj().rawseti(L, -2, static_cast<int>(i + 1));
        }
    };
    lj().createtable(L, 0, 9);
    auto number = [L](const char* key, double v) {
        lj().pushnumber(L, v);
        lj().setfield(L, -2, key);
    };
    number("kind", kind);
    number("deviceId", deviceId);
    number("buttonMask", static_cast<double>(buttonMask));
    array(buttons, buttonCount);
    lj().setfield(L, -2, "buttons");
    array(axes, axisCount);
    lj().setfield(L, -2, "axes");
    number("deviceFlag", deviceFlag);
    lj().pushboolean(L, isAxis);
    lj().setfield(L, -2, "isAxis");
    number("index", index);
    number("value", value);
    return nullptr;
}

// There is no GPU: GPU scripting is never initialised.
void* kavoInitGPUScripting(void*) {
    return nullptr;
}

KavoBufferResponse kavoLuaConsole(lua_State* L) {
    KavoVM* vm = kavo::script::machineOf(L);
    if (vm == nullptr) return {nullptr, 0};
    // A snapshot, so output written by another thread after this call cannot
    // move the bytes under the reader.
    std::lock_guard lock(vm->consoleMutex);
    vm->consoleSnapshot = vm->console;
    return {vm->consoleSnapshot.data(), vm->consoleSnapshot.size()};
}

void kavoLuaConsoleClear(lua_State* L) {
    KavoVM* vm = kavo::script::machineOf(L);
    if (vm == nullptr) return;
    std::lock_guard lock(vm->consoleMutex);
    // Only what the last read saw: output that arrived since stays.
    const std::size_t seen = vm->consoleSnapshot.size();
    if (seen <= vm->console.size() &&
        std::equal(vm->consoleSnapshot.begin(), vm->consoleSnapshot.end(), vm->console.begin())) {
        vm->console.erase(vm->console.begin(), vm->console.begin() + static_cast<long>(seen));
    } else {
        vm->console.clear();
    }
    vm->consoleSnapshot.clear();
}

}  // extern "C"
