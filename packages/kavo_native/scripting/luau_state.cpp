#include "kavo_native/scripting/luau_state.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/native_memory.hpp"

namespace kavo::native {

// Every script symbol, looked up once per source on first use.
struct ScriptSymbols {
    explicit ScriptSymbols(SymbolSource& s)
        : create(s, "kavoVMCreate"),
          adopt(s, "kavoVMAdopt"),
          getState(s, "kavoVMGetState"),
          displayScale(s, "kavoVMDisplayScale"),
          destroy(s, "kavoVMDestroy"),
          gettop(s, "lua_gettop"),
          settop(s, "lua_settop"),
          pushnil(s, "lua_pushnil"),
          pushnumber(s, "lua_pushnumber"),
          pushboolean(s, "lua_pushboolean"),
          pushvalue(s, "lua_pushvalue"),
          type(s, "lua_type"),
          toboolean(s, "lua_toboolean"),
          tonumberx(s, "lua_tonumberx"),
          tolstring(s, "lua_tolstring"),
          getfield(s, "lua_getfield"),
          rawgetfield(s, "lua_rawgetfield"),
          setfield(s, "lua_setfield"),
          rawgeti(s, "lua_rawgeti"),
          ref(s, "lua_ref"),
          unref(s, "lua_unref"),
          createtable(s, "lua_createtable"),
          createMetaTable(s, "kavoLuaCreateMetaTable"),
          setmetatable(s, "lua_setmetatable"),
          pushcclosurek(s, "lua_pushcclosurek"),
          pcall(s, "kavoLuaPCall"),
          where(s, "luaL_where"),
          lessthan(s, "lua_lessthan"),
          equal(s, "lua_equal"),
          pushvector2(s, "lua_pushvector2"),
          tovector(s, "lua_tovector"),
          setOwnerTag(s, "kavoLuaSetPropertyOwnerTag"),
          setTimeout(s, "kavoLuaSetExecutionTimeout"),
          budgetExceeded(s, "kavoLuaBudgetExceeded"),
          startPlayback(s, "kavoLuaStartPlayback"),
          stopPlayback(s, "kavoLuaStopPlayback"),
          hasPendingAsyncWork(s, "kavoLuaHasPendingAsyncWork"),
          pollAsyncWork(s, "kavoLuaPollAsyncWork"),
          registerScript(s, "kavoLuaRegisterScript"),
          registerModule(s, "kavoLuaRegisterModule"),
          unregisterModule(s, "kavoLuaUnregisterModule"),
          setGeneratorRef(s, "kavoLuaSetGeneratorRef"),
          pushBlob(s, "kavoLuaPushBlob"),
          createViewModelInstance(s, "kavoLuaCreateViewModelInstance"),
          createViewModelInstanceFromInstance(s, "kavoLuaCreateViewModelInstanceFromInstance"),
          drawArtboard(s, "kavoLuaDrawArtboardToStackRenderer"),
          pushGamepad(s, "kavoLuaPushScriptedGamepadInvocation"),
          clearScriptingVM(s, "clearScriptingVM"),
          fileSetScriptingVM(s, "kavoFileSetScriptingVM"),
          console(s, "kavoLuaConsole"),
          consoleClear(s, "kavoLuaConsoleClear") {}

    // The process library's table is shared; a source handed in (tests) gets
    // a table of its own, since a source may not outlive the states.
    static std::shared_ptr<ScriptSymbols> forSource(SymbolSource* source) {
        if (source != nullptr) return std::make_shared<ScriptSymbols>(*source);
        static const auto shared = std::make_shared<ScriptSymbols>(DynamicLibraryHelper::open());
        return shared;
    }

    NativeFunction<NativeHandle(NativeHandle, KavoConsoleListener)> create;
    NativeFunction<void(NativeHandle, NativeHandle, KavoConsoleListener)> adopt;
    NativeFunction<lua_State*(NativeHandle)> getState;
    NativeFunction<void(NativeHandle, float)> displayScale;
    NativeFunction<void(NativeHandle)> destroy;
    NativeFunction<int32_t(lua_State*)> gettop;
    NativeFunction<void(lua_State*, int32_t)> settop;
    NativeFunction<void(lua_State*)> pushnil;
    NativeFunction<void(lua_State*, double)> pushnumber;
    NativeFunction<void(lua_State*, int32_t)> pushboolean;
    NativeFunction<void(lua_State*, int32_t)> pushvalue;
    NativeFunction<int32_t(lua_State*, int32_t)> type;
    NativeFunction<int32_t(lua_State*, int32_t)> toboolean;
    NativeFunction<double(lua_State*, int32_t, int32_t*)> tonumberx;
    NativeFunction<const char*(lua_State*, int32_t, size_t*)> tolstring;
    NativeFunction<int32_t(lua_State*, int32_t, const char*)> getfield;
    NativeFunction<int32_t(lua_State*, int32_t, const char*)> rawgetfield;
    NativeFunction<void(lua_State*, int32_t, const char*)> setfield;
    NativeFunction<int32_t(lua_State*, int32_t, int32_t)> rawgeti;
    NativeFunction<int32_t(lua_State*, int32_t)> ref;
    NativeFunction<void(lua_State*, int32_t)> unref;
    NativeFunction<void(lua_State*, int32_t, int32_t)> createtable;
    NativeFunction<void(lua_State*, const char*)> createMetaTable;
    NativeFunction<int32_t(lua_State*, int32_t)> setmetatable;
    NativeFunction<void(lua_State*, KavoLuaCFunction, const char*, int32_t, KavoLuaContinuation)>
        pushcclosurek;
    NativeFunction<int32_t(lua_State*, int32_t, int32_t)> pcall;
    NativeFunction<void(lua_State*, int32_t)> where;
    NativeFunction<int32_t(lua_State*, int32_t, int32_t)> lessthan;
    NativeFunction<int32_t(lua_State*, int32_t, int32_t)> equal;
    NativeFunction<void(lua_State*, float, float)> pushvector2;
    NativeFunction<const float*(lua_State*, int32_t)> tovector;
    NativeFunction<void(lua_State*, uint32_t)> setOwnerTag;
    NativeFunction<void(lua_State*, int32_t)> setTimeout;
    NativeFunction<bool(lua_State*)> budgetExceeded;
    NativeFunction<void(lua_State*)> startPlayback;
    NativeFunction<void(lua_State*)> stopPlayback;
    NativeFunction<bool(lua_State*)> hasPendingAsyncWork;
    NativeFunction<uint32_t(lua_State*, uint32_t)> pollAsyncWork;
    NativeFunction<bool(lua_State*, const char*, const uint8_t*, size_t)> registerScript;
    NativeFunction<bool(lua_State*, const char*, const uint8_t*, size_t)> registerModule;
    NativeFunction<bool(lua_State*, const char*)> unregisterModule;
    NativeFunction<void(lua_State*, uint32_t, int32_t)> setGeneratorRef;
    NativeFunction<void(lua_State*, const char*, const uint8_t*, size_t)> pushBlob;
    NativeFunction<int32_t(lua_State*, NativeHandle, const char*)> createViewModelInstance;
    NativeFunction<int32_t(lua_State*, NativeHandle, const char*, const char*)>
        createViewModelInstanceFromInstance;
    NativeFunction<void(lua_State*, int32_t, NativeHandle, float, float, float, float, float,
                        float)>
        drawArtboard;
    NativeFunction<NativeHandle(lua_State*, uint8_t, int32_t, uint64_t, const float*, intptr_t,
                                const float*, intptr_t, uint8_t, uint8_t, uint8_t, float)>
        pushGamepad;
    NativeFunction<void(NativeHandle)> clearScriptingVM;
    NativeFunction<void(NativeHandle, NativeHandle)> fileSetScriptingVM;
    NativeFunction<KavoBufferResponse(lua_State*)> console;
    NativeFunction<void(lua_State*)> consoleClear;
};

namespace {

constexpr std::size_t kLuauScratchStart = 4096;
constexpr std::size_t kLuauFunctionSlots = 1024;
constexpr std::size_t kLuauListenerSlots = 128;

// Native code calls plain function pointers, so each callable takes one of a
// fixed set of trampolines; the slot holds what it forwards to.
struct LuauFunctionSlots {
    std::mutex mutex;
    std::array<std::function<int(lua_State*)>*, kLuauFunctionSlots> functions{};
    std::array<std::function<void()>*, kLuauListenerSlots> listeners{};
};

LuauFunctionSlots& luauSlots() {
    static LuauFunctionSlots slots;
    return slots;
}

template <std::size_t I>
int luauFunctionTrampoline(lua_State* L) {
    // Same-thread: only the UI thread installs, clears and calls these.
    auto* fn = luauSlots().functions[I];
    return fn != nullptr ? (*fn)(L) : 0;
}

template <std::size_t I>
void luauListenerTrampoline() {
    // Any thread: the slot is read under the lock the owner clears it with.
    LuauFunctionSlots& slots = luauSlots();
    std::lock_guard lock(slots.mutex);
    if (slots.listeners[I] != nullptr) (*slots.listeners[I])();
}

template <std::size_t... I>
constexpr std::array<KavoLuaCFunction, sizeof...(I)> luauFunctionTable(std::index_sequence<I...>) {
    return {&luauFunctionTrampoline<I>...};
}

template <std::size_t... I>
constexpr std::array<KavoConsoleListener, sizeof...(I)> luauListenerTable(
    std::index_sequence<I...>) {
    return {&luauListenerTrampoline<I>...};
}

const auto kLuauFunctionTable = luauFunctionTable(std::make_index_sequence<kLuauFunctionSlots>{});
const auto kLuauListenerTable = luauListenerTable(std::make_index_sequence<kLuauListenerSlots>{});

// The first free slot of `slots`, now holding `target`.
template <typename T, std::size_t N>
std::size_t luauClaimSlot(std::array<T*, N>& slots, T* target, const char* what) {
    std::lock_guard lock(luauSlots().mutex);
    std::size_t i = 0;
    while (i < N && slots[i] != nullptr) ++i;
    if (i == N) throw std::runtime_error(std::string("no ") + what + " slot left");
    slots[i] = target;
    return i;
}

UiThreadPoster& luauPoster() {
    static UiThreadPoster poster;
    return poster;
}

void postToUiThread(std::function<void()> fn) {
    if (const UiThreadPoster& poster = luauPoster()) {
        poster(std::move(fn));
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
}

// A zero-filled native array of floats, or null for an empty list.
std::unique_ptr<float[]> luauFloatArray(const std::vector<double>& values) {
    if (values.empty()) return nullptr;
    auto out = std::make_unique<float[]>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = static_cast<float>(values[i]);
    return out;
}

}  // namespace

void setUiThreadPoster(UiThreadPoster poster) {
    luauPoster() = std::move(poster);
}

LuauType luauTypeFromNative(int32_t code) {
    return code >= KAVO_LUA_TNIL && code <= KAVO_LUA_TCLASSINST ? static_cast<LuauType>(code)
                                                                : LuauType::nil;
}

LuauStatus luauStatusFromNative(int32_t code) {
    return code >= KAVO_LUA_OK && code <= KAVO_LUA_BREAK ? static_cast<LuauStatus>(code)
                                                        : LuauStatus::unknown;
}

// A native callable: a function slot (same thread) or a listener slot.
struct LuauStateFFI::Callable {
    bool listener = false;
    std::size_t slot = 0;
    std::function<int(lua_State*)> function;
    std::function<void()> notify;

    void close() {
        LuauFunctionSlots& slots = luauSlots();
        std::lock_guard lock(slots.mutex);
        if (listener) {
            slots.listeners[slot] = nullptr;
        } else {
            slots.functions[slot] = nullptr;
        }
    }
};

LuauStateFFI::LuauStateFFI(SymbolSource* source, NativeHandle vm)
    : symbolTable_(ScriptSymbols::forSource(source)),
      symbols_(*symbolTable_),
      vmPtr_(vm),
      scratch_(std::make_unique<uint8_t[]>(kLuauScratchStart)),
      scratchCapacity_(kLuauScratchStart),
      alive_(std::make_shared<LuauStateFFI*>(this)) {}

LuauStateFFI::~LuauStateFFI() {
    *alive_ = nullptr;
    // An owner that never disposed still must not leave trampolines pointing here.
    for (auto& c : callables_) c->close();
}

std::unique_ptr<LuauStateFFI> LuauStateFFI::fromFactory(NativeHandle factory,
                                                        SymbolSource* source) {
    std::unique_ptr<LuauStateFFI> state(new LuauStateFFI(source, nullptr));
    state->makeConsoleListener();
    state->vmPtr_ = state->symbols_.create(factory, kLuauListenerTable[state->callables_[0]->slot]);
    return state;
}

std::unique_ptr<LuauStateFFI> LuauStateFFI::adoptVM(NativeHandle vm, NativeHandle factory,
                                                    SymbolSource* source) {
    std::unique_ptr<LuauStateFFI> state(new LuauStateFFI(source, vm));
    state->makeConsoleListener();
    state->symbols_.adopt(vm, factory, kLuauListenerTable[state->callables_[0]->slot]);
    return state;
}

void LuauStateFFI::makeConsoleListener() {
    auto callable = std::make_unique<Callable>();
    callable->listener = true;
    std::weak_ptr<LuauStateFFI*> weak = alive_;
    callable->notify = [weak] {
        postToUiThread([weak] {
            auto alive = weak.lock();
            if (alive && *alive != nullptr) (*alive)->consoleHasData.notifyListeners();
        });
    };
    callable->slot =
        luauClaimSlot(luauSlots().listeners, &callable->notify, "console listener");
    callables_.push_back(std::move(callable));
}

lua_State* LuauStateFFI::statePtr() {
    if (cachedState_ != nullptr) return cachedState_;
    if (vmPtr_ == nullptr) throw LuauStateError();
    cachedState_ = symbols_.getState(vmPtr_);
    return cachedState_;
}

void LuauStateFFI::displayScale(double scale) {
    lastDisplayScale_ = scale;
    if (vmPtr_ != nullptr) symbols_.displayScale(vmPtr_, static_cast<float>(scale));
}

void LuauStateFFI::dispose() {
    if (vmPtr_ != nullptr) symbols_.destroy(vmPtr_);
    vmPtr_ = nullptr;
    cachedState_ = nullptr;
    // Closed from a copy: a slot's owner list must not change under the walk.
    auto closing = std::move(callables_);
    callables_.clear();
    for (auto& c : closing) c->close();
    scratch_.reset();
}

int LuauStateFFI::getTop() {
    return symbols_.gettop(statePtr());
}
void LuauStateFFI::setTop(int32_t index) {
    symbols_.settop(statePtr(), index);
}
void LuauStateFFI::pushNil() {
    symbols_.pushnil(statePtr());
}
void LuauStateFFI::pushNumber(double value) {
    symbols_.pushnumber(statePtr(), value);
}
void LuauStateFFI::pushBoolean(bool value) {
    symbols_.pushboolean(statePtr(), value ? 1 : 0);
}
void LuauStateFFI::pushValue(int32_t index) {
    symbols_.pushvalue(statePtr(), index);
}
LuauType LuauStateFFI::typeAt(int32_t index) {
    return luauTypeFromNative(symbols_.type(statePtr(), index));
}
bool LuauStateFFI::booleanAt(int32_t index) {
    return symbols_.toboolean(statePtr(), index) != 0;
}
double LuauStateFFI::numberAt(int32_t index) {
    return symbols_.tonumberx(statePtr(), index, nullptr);
}

std::string LuauStateFFI::stringAt(int32_t index) {
    const char* text = symbols_.tolstring(statePtr(), index, nullptr);
    if (text == nullptr) {
        throw std::invalid_argument("stack value " + std::to_string(index) + " is not a string");
    }
    const std::string_view view(text);
    if (!isValidUtf8({reinterpret_cast<const uint8_t*>(view.data()), view.size()})) {
        throw FormatError("Malformed UTF-8 in string");
    }
    return std::string(view);
}

LuauType LuauStateFFI::getField(int32_t index, std::string_view name) {
    lua_State* L = statePtr();
    return luauTypeFromNative(symbols_.getfield(L, index, toNativeString(name)));
}
LuauType LuauStateFFI::rawGetField(int32_t index, std::string_view name) {
    lua_State* L = statePtr();
    return luauTypeFromNative(symbols_.rawgetfield(L, index, toNativeString(name)));
}
void LuauStateFFI::setField(int32_t index, std::string_view name) {
    lua_State* L = statePtr();
    symbols_.setfield(L, index, toNativeString(name));
}
LuauType LuauStateFFI::rawGeti(int32_t index, int32_t n) {
    return luauTypeFromNative(symbols_.rawgeti(statePtr(), index, n));
}
int LuauStateFFI::ref(int32_t index) {
    return symbols_.ref(statePtr(), index);
}
void LuauStateFFI::unref(int r) {
    symbols_.unref(statePtr(), r);
}
void LuauStateFFI::createTable(int32_t recordCount) {
    symbols_.createtable(statePtr(), 0, recordCount);
}
void LuauStateFFI::createMetaTable(std::string_view name) {
    lua_State* L = statePtr();
    symbols_.createMetaTable(L, toNativeString(name));
}
void LuauStateFFI::setMetaTable(int32_t index) {
    symbols_.setmetatable(statePtr(), index);
}

void LuauStateFFI::pushFunction(std::function<int(LuauState&)> fn, std::string_view debugName) {
    lua_State* L = statePtr();
    auto callable = std::make_unique<Callable>();
    // The machine's own state pointer is ignored: the function always works
    // on this state's stack. A throw must not unwind into the machine.
    callable->function = [this, fn = std::move(fn)](lua_State*) -> int {
        try {
            return fn ? fn(*this) : 0;
        } catch (...) {
            return 0;
        }
    };
    callable->slot = luauClaimSlot(luauSlots().functions, &callable->function, "native function");
    const KavoLuaCFunction pointer = kLuauFunctionTable[callable->slot];
    callables_.push_back(std::move(callable));
    symbols_.pushcclosurek(L, pointer, toNativeString(debugName), 0, nullptr);
}

LuauStatus LuauStateFFI::pcall(int32_t argumentCount, int32_t resultCount) {
    return luauStatusFromNative(symbols_.pcall(statePtr(), argumentCount, resultCount));
}
void LuauStateFFI::where(int32_t level) {
    symbols_.where(statePtr(), level);
}
bool LuauStateFFI::lessThan(int32_t a, int32_t b) {
    return symbols_.lessthan(statePtr(), a, b) != 0;
}
bool LuauStateFFI::equal(int32_t a, int32_t b) {
    return symbols_.equal(statePtr(), a, b) != 0;
}

void LuauStateFFI::setPropertyOwnerTag(uint32_t tag) {
    symbols_.setOwnerTag(statePtr(), tag);
}
void LuauStateFFI::setExecutionTimeout(int32_t milliseconds) {
    symbols_.setTimeout(statePtr(), milliseconds);
}
bool LuauStateFFI::budgetExceeded() {
    return symbols_.budgetExceeded(statePtr());
}
void LuauStateFFI::startPlayback() {
    symbols_.startPlayback(statePtr());
}
void LuauStateFFI::stopPlayback() {
    symbols_.stopPlayback(statePtr());
}
bool LuauStateFFI::hasPendingAsyncWork() {
    return symbols_.hasPendingAsyncWork(statePtr());
}
int LuauStateFFI::pollAsyncWork() {
    return static_cast<int>(symbols_.pollAsyncWork(statePtr(), 16));
}

void LuauStateFFI::pushVector2(double x, double y) {
    symbols_.pushvector2(statePtr(), static_cast<float>(x), static_cast<float>(y));
}
bool LuauStateFFI::isVector(int32_t index) {
    return typeAt(index) == LuauType::vector;
}
bool LuauStateFFI::isBuffer(int32_t index) {
    return typeAt(index) == LuauType::buffer;
}
const float* LuauStateFFI::vectorAt(int32_t index) {
    return symbols_.tovector(statePtr(), index);
}

void LuauStateFFI::stage(std::span<const uint8_t> bytes) {
    if (scratchCapacity_ < bytes.size()) {
        scratch_.reset();
        scratch_ = std::make_unique<uint8_t[]>(bytes.size());
        scratchCapacity_ = bytes.size();
    }
    if (!bytes.empty()) std::memcpy(scratch_.get(), bytes.data(), bytes.size());
}

bool LuauStateFFI::registerScript(std::string_view name, std::span<const uint8_t> bytes) {
    lua_State* L = statePtr();
    stage(bytes);
    return symbols_.registerScript(L, toNativeString(name), scratch_.get(), bytes.size());
}

bool LuauStateFFI::registerModule(std::string_view name, std::span<const uint8_t> bytes) {
    lua_State* L = statePtr();
    stage(bytes);
    return symbols_.registerModule(L, toNativeString(name), scratch_.get(), bytes.size());
}

bool LuauStateFFI::unregisterModule(std::string_view name) {
    lua_State* L = statePtr();
    return symbols_.unregisterModule(L, toNativeString(name));
}

void LuauStateFFI::setGeneratorRef(uint32_t generatorKey, int r) {
    symbols_.setGeneratorRef(statePtr(), generatorKey, r);
}

void LuauStateFFI::pushBlob(std::string_view name, std::span<const uint8_t> bytes) {
    lua_State* L = statePtr();
    auto buffer = std::make_unique<uint8_t[]>(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
    symbols_.pushBlob(L, toNativeString(name), buffer.get(), bytes.size());
}

int LuauStateFFI::createViewModelInstance(NativeHandle file, std::string_view viewModelName) {
    lua_State* L = statePtr();
    return symbols_.createViewModelInstance(L, file, toNativeString(viewModelName));
}

int LuauStateFFI::createViewModelInstanceFromInstance(NativeHandle file,
                                                      std::string_view viewModelName,
                                                      std::string_view instanceName) {
    lua_State* L = statePtr();
    // Both names live at once, so the second one has its own allocation.
    auto instance = std::make_unique<char[]>(instanceName.size() + 1);
    std::memcpy(instance.get(), instanceName.data(), instanceName.size());
    return symbols_.createViewModelInstanceFromInstance(L, file, toNativeString(viewModelName),
                                                        instance.get());
}

void LuauStateFFI::drawArtboardToStackRenderer(int32_t rendererIndex, NativeHandle artboard,
                                               const float (&t)[6]) {
    lua_State* L = statePtr();
    if (artboard == nullptr) return;
    symbols_.drawArtboard(L, rendererIndex, artboard, t[0], t[1], t[2], t[3], t[4], t[5]);
}

void LuauStateFFI::pushScriptedGamepadInvocation(const GamepadInvocation& g) {
    lua_State* L = statePtr();
    const auto buttons = luauFloatArray(g.buttons);
    const auto axes = luauFloatArray(g.axes);
    const bool change = g.hasChange && g.kind == GamepadInvocation::Kind::event;
    symbols_.pushGamepad(L, static_cast<uint8_t>(g.kind), g.deviceId, g.buttonMask, buttons.get(),
                         static_cast<intptr_t>(g.buttons.size()), axes.get(),
                         static_cast<intptr_t>(g.axes.size()), g.deviceFlag,
                         change && g.changeIsAxis ? 1 : 0, change ? g.changeIndex : 0,
                         change ? static_cast<float>(g.changeValue) : 0.0f);
}

void LuauStateFFI::clearStateWithFile(NativeHandle file) {
    statePtr();
    symbols_.clearScriptingVM(file);
}

void LuauStateFFI::attachToFile(NativeHandle file) {
    statePtr();
    symbols_.fileSetScriptingVM(file, vmPtr_);
}

bool LuauStateFFI::readMachineConsole(std::vector<ConsoleEntry>& out) {
    lua_State* L = statePtr();
    const KavoBufferResponse response = symbols_.console(L);
    bool appended = false;
    try {
        if (response.data != nullptr && response.length > 0) {
            auto reader = BinaryReader::fromList(
                {response.data, static_cast<std::size_t>(response.length)});
            appended = readConsoleEntries(reader, out);
        }
    } catch (...) {
        // Whatever the reader met, the bytes are gone: a stuck buffer would
        // fail the same way at every later read.
        symbols_.consoleClear(statePtr());
        throw;
    }
    symbols_.consoleClear(statePtr());
    return appended;
}

bool LuauStateFFI::readConsole(std::vector<ConsoleEntry>& out) {
    const bool pending = !pendingConsole_.empty();
    if (pending) {
        for (auto& e : pendingConsole_) out.push_back(std::move(e));
        pendingConsole_.clear();
    }
    const bool machine = readMachineConsole(out);
    return pending || machine;
}

void LuauStateFFI::writeConsole(ConsoleEntry entry) {
    readMachineConsole(pendingConsole_);
    pendingConsole_.push_back(std::move(entry));
    consoleHasData.notifyListeners();
}

NativeHandle initGPUScripting(NativeHandle factory, SymbolSource* source) {
    if (factory == nullptr) return nullptr;
    SymbolSource& s = source != nullptr ? *source : DynamicLibraryHelper::open();
    NativeFunction<NativeHandle(NativeHandle)> init(s, "kavoInitGPUScripting");
    return init(factory);
}

}  // namespace kavo::native
