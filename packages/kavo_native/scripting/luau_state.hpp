#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "kavo_native/scripting/console_reader.hpp"

#include "utilities/observable/change_notifier.hpp"

namespace kavo::native {

using NativeHandle = void*;

// Kinds of stack values; each carries the native library's type code.
enum class LuauType : int32_t {
    nil = KAVO_LUA_TNIL,
    boolean = KAVO_LUA_TBOOLEAN,
    lightUserdata = KAVO_LUA_TLIGHTUSERDATA,
    number = KAVO_LUA_TNUMBER,
    integer = KAVO_LUA_TINTEGER,
    vector = KAVO_LUA_TVECTOR,
    string = KAVO_LUA_TSTRING,
    table = KAVO_LUA_TTABLE,
    function = KAVO_LUA_TFUNCTION,
    userdata = KAVO_LUA_TUSERDATA,
    thread = KAVO_LUA_TTHREAD,
    buffer = KAVO_LUA_TBUFFER,
    classObj = KAVO_LUA_TCLASSOBJ,
    classInst = KAVO_LUA_TCLASSINST,
};
// A code no member carries is nil.
LuauType luauTypeFromNative(int32_t code);

enum class LuauStatus : int32_t {
    ok = KAVO_LUA_OK,
    yielded = KAVO_LUA_YIELD,
    runtimeError = KAVO_LUA_ERRRUN,
    syntaxError = KAVO_LUA_ERRSYNTAX,
    memoryError = KAVO_LUA_ERRMEM,
    error = KAVO_LUA_ERRERR,
    breaked = KAVO_LUA_BREAK,
    unknown = 7,
};
// An unlisted code is unknown.
LuauStatus luauStatusFromNative(int32_t code);

inline constexpr int32_t kLuauRegistryIndex = KAVO_LUA_REGISTRY_INDEX;
inline constexpr int32_t kLuauGlobalsIndex = KAVO_LUA_GLOBALS_INDEX;

// Any operation on a disposed state.
class LuauStateError : public std::logic_error {
public:
    LuauStateError()
        : std::logic_error(
              "Attempted to access disposed LuauState (vmPtr was 0, no cached state)") {}
};

// A script machine seen as a value stack.
class LuauState {
public:
    virtual ~LuauState() = default;

    virtual int getTop() = 0;
    virtual void setTop(int32_t index) = 0;
    virtual void pushNil() = 0;
    virtual void pushNumber(double value) = 0;
    virtual void pushBoolean(bool value) = 0;
    virtual void pushValue(int32_t index) = 0;
    virtual LuauType typeAt(int32_t index) = 0;
    virtual bool booleanAt(int32_t index) = 0;
    virtual double numberAt(int32_t index) = 0;
    virtual std::string stringAt(int32_t index) = 0;
    virtual LuauType getField(int32_t index, std::string_view name) = 0;
    virtual LuauType rawGetField(int32_t index, std::string_view name) = 0;
    virtual void setField(int32_t index, std::string_view name) = 0;
    virtual LuauType rawGeti(int32_t index, int32_t n) = 0;
    virtual int ref(int32_t index) = 0;
    virtual void unref(int ref) = 0;
    virtual void createTable(int32_t recordCount = 0) = 0;
    virtual void createMetaTable(std::string_view name) = 0;
    virtual void setMetaTable(int32_t index) = 0;
    // fn's result is the number of values it left as results.
    virtual void pushFunction(std::function<int(LuauState&)> fn,
                              std::string_view debugName = "unknown") = 0;
    virtual LuauStatus pcall(int32_t argumentCount, int32_t resultCount) = 0;
    virtual void where(int32_t level) = 0;
    virtual bool lessThan(int32_t a, int32_t b) = 0;
    virtual bool equal(int32_t a, int32_t b) = 0;

    bool isNil(int32_t i) { return typeAt(i) == LuauType::nil; }
    bool isBoolean(int32_t i) { return typeAt(i) == LuauType::boolean; }
    bool isNumber(int32_t i) { return typeAt(i) == LuauType::number; }
    bool isString(int32_t i) { return typeAt(i) == LuauType::string; }
    bool isTable(int32_t i) { return typeAt(i) == LuauType::table; }
    bool isFunction(int32_t i) { return typeAt(i) == LuauType::function; }
    LuauType pushRef(int ref) { return rawGeti(kLuauRegistryIndex, ref); }
    LuauType getGlobal(std::string_view name) { return getField(kLuauGlobalsIndex, name); }
    void setGlobal(std::string_view name) { setField(kLuauGlobalsIndex, name); }

    // Notified on the UI thread whenever the machine reports console output.
    utilities::ChangeNotifier consoleHasData;
};

// One module of a compiled workspace.
struct RegisteredModule {
    std::string name;
    bool noGenerator = false;
    int generatorRef = 0;
    std::string error;
    std::vector<std::string> dependencies;
    bool hasError() const { return !error.empty(); }
};

// One gamepad listener invocation handed to a scripted drawable.
struct GamepadInvocation {
    enum class Kind : uint8_t { connected = 0, event = 1, disconnected = 2 };
    Kind kind = Kind::event;
    int32_t deviceId = 0;
    uint64_t buttonMask = 0;
    std::vector<double> buttons;
    std::vector<double> axes;
    uint8_t deviceFlag = 0;
    // The changed control, when there is one.
    bool hasChange = false;
    bool changeIsAxis = false;
    uint8_t changeIndex = 0;
    double changeValue = 0;
};

struct ScriptSymbols;

// Runs a closure on the UI thread. The default queues it on the Qt
// application's event loop; tests may install their own.
using UiThreadPoster = std::function<void(std::function<void()>)>;
void setUiThreadPoster(UiThreadPoster poster);

// The one implementation: every operation forwards to the native library.
class LuauStateFFI : public LuauState {
public:
    // A new machine drawing through the render factory.
    static std::unique_ptr<LuauStateFFI> fromFactory(NativeHandle factory,
                                                     SymbolSource* source = nullptr);
    // Takes over a machine the scripting workspace built.
    static std::unique_ptr<LuauStateFFI> adoptVM(NativeHandle vm, NativeHandle factory,
                                                 SymbolSource* source = nullptr);
    ~LuauStateFFI() override;
    LuauStateFFI(const LuauStateFFI&) = delete;
    LuauStateFFI& operator=(const LuauStateFFI&) = delete;

    NativeHandle vmPtr() const { return vmPtr_; }
    double lastDisplayScale() const { return lastDisplayScale_; }
    std::size_t scratchCapacity() const { return scratchCapacity_; }
    // Null after dispose.
    const uint8_t* scratchData() const { return scratch_.get(); }
    std::size_t callableCount() const { return callables_.size(); }

    void displayScale(double scale);
    // Destroys the machine and closes every callable; call once.
    void dispose();

    int getTop() override;
    void setTop(int32_t index) override;
    void pushNil() override;
    void pushNumber(double value) override;
    void pushBoolean(bool value) override;
    void pushValue(int32_t index) override;
    LuauType typeAt(int32_t index) override;
    bool booleanAt(int32_t index) override;
    double numberAt(int32_t index) override;
    std::string stringAt(int32_t index) override;
    LuauType getField(int32_t index, std::string_view name) override;
    LuauType rawGetField(int32_t index, std::string_view name) override;
    void setField(int32_t index, std::string_view name) override;
    LuauType rawGeti(int32_t index, int32_t n) override;
    int ref(int32_t index) override;
    void unref(int ref) override;
    void createTable(int32_t recordCount = 0) override;
    void createMetaTable(std::string_view name) override;
    void setMetaTable(int32_t index) override;
    void pushFunction(std::function<int(LuauState&)> fn,
                      std::string_view debugName = "unknown") override;
    LuauStatus pcall(int32_t argumentCount, int32_t resultCount) override;
    void where(int32_t level) override;
    bool lessThan(int32_t a, int32_t b) override;
    bool equal(int32_t a, int32_t b) override;

    void setPropertyOwnerTag(uint32_t tag);
    void setExecutionTimeout(int32_t milliseconds);
    bool budgetExceeded();
    void startPlayback();
    void stopPlayback();
    bool hasPendingAsyncWork();
    int pollAsyncWork();

    // Vectors (z is 0 for two-component pushes) and buffers.
    void pushVector2(double x, double y);
    bool isVector(int32_t index);
    bool isBuffer(int32_t index);
    // Null when the value is not a vector.
    const float* vectorAt(int32_t index);

    // Modules and host invocations.
    bool registerScript(std::string_view name, std::span<const uint8_t> bytes);
    bool registerModule(std::string_view name, std::span<const uint8_t> bytes);
    bool unregisterModule(std::string_view name);
    void setGeneratorRef(uint32_t generatorKey, int ref);
    void pushBlob(std::string_view name, std::span<const uint8_t> bytes);
    int createViewModelInstance(NativeHandle file, std::string_view viewModelName);
    int createViewModelInstanceFromInstance(NativeHandle file, std::string_view viewModelName,
                                            std::string_view instanceName);
    // Six components in storage order, translation last.
    void drawArtboardToStackRenderer(int32_t rendererIndex, NativeHandle artboard,
                                     const float (&transform)[6]);
    void pushScriptedGamepadInvocation(const GamepadInvocation& invocation);
    void clearStateWithFile(NativeHandle file);
    void attachToFile(NativeHandle file);

    // Console.
    bool readConsole(std::vector<ConsoleEntry>& out);
    void writeConsole(ConsoleEntry entry);

private:
    struct Callable;
    LuauStateFFI(SymbolSource* source, NativeHandle vm);
    lua_State* statePtr();
    void makeConsoleListener();
    void stage(std::span<const uint8_t> bytes);
    bool readMachineConsole(std::vector<ConsoleEntry>& out);

    std::shared_ptr<ScriptSymbols> symbolTable_;
    ScriptSymbols& symbols_;
    NativeHandle vmPtr_ = nullptr;
    lua_State* cachedState_ = nullptr;
    std::vector<std::unique_ptr<Callable>> callables_;
    std::unique_ptr<uint8_t[]> scratch_;
    std::size_t scratchCapacity_ = 0;
    double lastDisplayScale_ = 1.0;
    std::vector<ConsoleEntry> pendingConsole_;
    // Shared with posted notifications, so one that arrives late finds no state.
    std::shared_ptr<LuauStateFFI*> alive_;
};

// The factory pointer null: reports null without calling. GPU scripting is
// not built, so the library answers null too.
NativeHandle initGPUScripting(NativeHandle factory, SymbolSource* source = nullptr);

}  // namespace kavo::native
