// State machine instances of the runtime library, their inputs and the
// events they report.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/math/vec2d.hpp"
#include "kavo_native/runtime/advance_requests.hpp"

namespace kavo::native {

// Reported-event record: the event (owned by whoever wraps it), 4 bytes of
// the library's, the event's core type key.
struct ReportedEventRecord {
    void* event;
    uint32_t reserved;
    uint16_t typeKey;
    uint16_t padding;
};
static_assert(sizeof(ReportedEventRecord) == 16);

// Custom-property record: the property (owned by its wrapper), its
// library-owned name, its core type key.
struct CustomPropertyRecord {
    void* property;
    const char* name;
    uint16_t typeKey;
    uint8_t padding[6];
};
static_assert(sizeof(CustomPropertyRecord) == 24);

struct StateMachineBindings {
    explicit StateMachineBindings(SymbolSource& source);

    NativeFunction<void(NativeHandle)> deleteStateMachineInstance;
    NativeFunction<const char*(NativeHandle)> name;
    NativeFunction<bool(NativeHandle, float, bool)> advance;
    NativeFunction<bool(NativeHandle, float)> advanceAndApply;
    NativeFunction<uint64_t(NativeHandle)> stateChangedCount;
    NativeFunction<const char*(NativeHandle, uint64_t)> stateChangedNameByIndex;
    NativeFunction<std::size_t(NativeHandle)> reportedEventCount;
    NativeFunction<ReportedEventRecord(NativeHandle, std::size_t)> reportedEventAt;
    NativeFunction<uint8_t(NativeHandle, float, float, int32_t, int32_t)> pointerDown;
    NativeFunction<uint8_t(NativeHandle, float, float, int32_t, int32_t)> pointerUp;
    NativeFunction<uint8_t(NativeHandle, float, float, float, int32_t)> pointerMove;
    NativeFunction<uint8_t(NativeHandle, float, float, int32_t)> pointerExit;
    NativeFunction<bool(NativeHandle, float, float)> hitTest;
    NativeFunction<uint8_t(NativeHandle, float, float, float, float, uint8_t, uint8_t, float, int32_t)>
        pointerScroll;
    NativeFunction<uint8_t(NativeHandle, float, float, float, int32_t)> dragStart;
    NativeFunction<uint8_t(NativeHandle, float, float, float, int32_t)> dragEnd;
    NativeFunction<uint8_t(NativeHandle, float, float, float, float, uint8_t, uint8_t)> wantsScroll;
    NativeFunction<uint8_t(NativeHandle, float, float)> hasScrollTargetAt;
    NativeFunction<uint8_t(NativeHandle, float, float)> scrollOccludedAt;
    NativeFunction<uint8_t(NativeHandle)> hasScrollLatch;
    NativeFunction<void(NativeHandle)> cancelScroll;
    NativeFunction<uint8_t(NativeHandle, float, float, int32_t)> listensToButtonAt;
    NativeFunction<void(NativeHandle)> bind;
    NativeFunction<NativeHandle(NativeHandle)> getFocusManager;
    NativeFunction<void(NativeHandle, NativeHandle)> dispatchGamepadInvocation;
    NativeFunction<void(NativeHandle, void (*)(void*, uint64_t))> setInputChangedCallback;
    NativeFunction<void(NativeHandle, void (*)())> setDataBindChangedCallback;
    NativeFunction<NativeHandle(NativeHandle, uint64_t)> input;
    NativeFunction<NativeHandle(NativeHandle, const char*, NativeHandle)> booleanNamed;
    NativeFunction<NativeHandle(NativeHandle, const char*, NativeHandle)> numberNamed;
    NativeFunction<NativeHandle(NativeHandle, const char*, NativeHandle)> triggerNamed;

    NativeFunction<uint16_t(NativeHandle)> inputType;
    NativeFunction<const char*(NativeHandle)> inputName;
    NativeFunction<bool(NativeHandle)> getBooleanValue;
    NativeFunction<void(NativeHandle, bool)> setBooleanValue;
    NativeFunction<float(NativeHandle)> getNumberValue;
    NativeFunction<void(NativeHandle, float)> setNumberValue;
    NativeFunction<void(NativeHandle)> fireTrigger;
    NativeFunction<void(NativeHandle)> deleteInput;

    NativeFunction<const char*(NativeHandle)> eventName;
    NativeFunction<const char*(NativeHandle)> openUrlEventUrl;
    NativeFunction<uint32_t(NativeHandle)> openUrlEventTarget;
    NativeFunction<uint32_t(NativeHandle)> audioEventAssetId;
    NativeFunction<const char*(NativeHandle)> audioEventAssetName;
    NativeFunction<float(NativeHandle)> audioEventVolume;
    NativeFunction<std::size_t(NativeHandle)> eventCustomPropertyCount;
    NativeFunction<CustomPropertyRecord(NativeHandle, std::size_t)> eventCustomProperty;
    NativeFunction<void(NativeHandle)> deleteEvent;
    NativeFunction<float(NativeHandle)> customPropertyNumber;
    NativeFunction<bool(NativeHandle)> customPropertyBoolean;
    NativeFunction<const char*(NativeHandle)> customPropertyString;
    NativeFunction<void(NativeHandle)> deleteCustomProperty;
    NativeFunction<void(const char*)> freeString;
};

enum class HitResult : uint8_t { none, hit, hitOpaque };
enum class PointerButton : int32_t { primary, secondary, middle };
enum class ScrollPhase : uint8_t { begin, update, end, momentum, inertiaCancel };

// One scroll input: the amount in artboard units, its phase, and whether a
// trackpad (not a wheel) made it.
struct ScrollEvent {
    Vec2D delta;
    ScrollPhase phase = ScrollPhase::update;
    bool isTrackpad = false;
};
enum class EventType { general, openURL, audio };
enum class CustomPropertyType { number, boolean, string };
enum class OpenUrlTarget { blank, parent, self, top };

// From the record's core type key; nothing for a key outside the tables.
std::optional<EventType> eventTypeFrom(uint16_t typeKey);
std::optional<CustomPropertyType> customPropertyTypeFrom(uint16_t typeKey);

// One custom property of an event; owns its native object.
class FFICustomProperty {
public:
    FFICustomProperty(StateMachineBindings& bindings, const CustomPropertyRecord& record)
        : bindings_(bindings), record_(record) {}
    ~FFICustomProperty();
    FFICustomProperty(const FFICustomProperty&) = delete;
    FFICustomProperty& operator=(const FFICustomProperty&) = delete;

    std::string name() const;
    CustomPropertyType type() const;
    double numberValue() const;
    bool booleanValue() const;
    std::string stringValue() const;
    std::string toString() const;

private:
    StateMachineBindings& bindings_;
    CustomPropertyRecord record_;
};

// One reported event; owns its native event and its properties.
class Event {
public:
    Event(StateMachineBindings& bindings, const ReportedEventRecord& record)
        : bindings_(bindings), record_(record) {}
    virtual ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    std::string name() const;
    // A key outside the table reads as general.
    EventType type() const;
    // Built on first read, by name in the order first met.
    const std::vector<std::pair<std::string, std::unique_ptr<FFICustomProperty>>>& properties();
    virtual std::string toString();

protected:
    std::string fieldsText(const std::string& prefix, const std::string& extra);
    StateMachineBindings& bindings_;
    ReportedEventRecord record_;
    std::optional<std::vector<std::pair<std::string, std::unique_ptr<FFICustomProperty>>>>
        properties_;
};

class FFIGeneralEvent : public Event {
public:
    using Event::Event;
};

class FFIOpenURLEvent : public Event {
public:
    using Event::Event;
    std::string url() const;
    OpenUrlTarget target() const;
    std::string toString() override;
};

class FFIAudioRuntimeEvent : public Event {
public:
    using Event::Event;
    uint32_t assetId() const;
    std::string assetName() const;
    double volume() const;
    std::string toString() override;
};

class CallbackHandler;
class FFIStateMachine;

// An input handed out by a state machine; writes ask that machine for an
// advance after the native write. Writing once the machine object is gone
// is a KavoError, and nothing reaches the library.
class FFIInput {
public:
    FFIInput(StateMachineBindings& bindings, NativeHandle handle, FFIStateMachine& machine);
    virtual ~FFIInput();
    FFIInput(const FFIInput&) = delete;
    FFIInput& operator=(const FFIInput&) = delete;
    std::string name() const;

protected:
    // The machine, or a KavoError when it is gone.
    FFIStateMachine& machine() const;

    StateMachineBindings& bindings_;
    NativeHandle handle_;
    std::weak_ptr<FFIStateMachine* const> machine_;
};

class FFIBooleanInput : public FFIInput {
public:
    using FFIInput::FFIInput;
    bool value() const;
    void setValue(bool value);
};

class FFINumberInput : public FFIInput {
public:
    using FFIInput::FFIInput;
    double value() const;
    void setValue(double value);
};

class FFITriggerInput : public FFIInput {
public:
    using FFIInput::FFIInput;
    void fire();
};

// A view of a state machine's focus manager: the machine keeps owning it.
class NativeFocusManagerWrapper {
public:
    explicit NativeFocusManagerWrapper(NativeHandle handle) : handle_(handle) {}
    NativeHandle handle() const { return handle_; }

private:
    NativeHandle handle_;
};

class FFIGamepadInvocationHandle;

// Core type keys of the input kinds.
inline constexpr uint16_t kNumberInputType = 56;
inline constexpr uint16_t kTriggerInputType = 58;
inline constexpr uint16_t kBooleanInputType = 59;

// One state machine instance; owns its native handle and deletes it once.
class FFIStateMachine : public EventListenerMixin, public AdvanceRequestMixin {
public:
    using StateChangeListener = ListenerSet<const std::string&>::Callback;

    FFIStateMachine(StateMachineBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}
    ~FFIStateMachine() override;
    FFIStateMachine(const FFIStateMachine&) = delete;
    FFIStateMachine& operator=(const FFIStateMachine&) = delete;

    std::string name() const;
    bool advance(bool flag, double elapsedSeconds);
    // Events of the previous advance first, then the advance, then the
    // entered states.
    bool advanceAndApply(double elapsedSeconds);
    HitResult pointerDown(Vec2D position, PointerButton button = PointerButton::primary,
                          int32_t pointerId = 0);
    HitResult pointerUp(Vec2D position, PointerButton button = PointerButton::primary,
                        int32_t pointerId = 0);
    HitResult pointerMove(Vec2D position, int32_t pointerId = 0, double timeStamp = 0);
    HitResult pointerExit(Vec2D position, int32_t pointerId = 0);
    bool hitTest(Vec2D position);
    // Time stamps in seconds.
    HitResult pointerScroll(Vec2D position, const ScrollEvent& scroll, double timeStamp);
    HitResult dragStart(Vec2D position, PointerButton button, double timeStamp);
    HitResult dragEnd(Vec2D position, PointerButton button, double timeStamp);
    bool wantsScroll(Vec2D position, const ScrollEvent& scroll);
    bool hasScrollTargetAt(Vec2D position);
    bool scrollOccludedAt(Vec2D position);
    bool hasScrollLatch();
    void cancelScroll();
    bool listensToButtonAt(Vec2D position, PointerButton button);
    void nativeBind();
    // Null when the machine has none.
    std::unique_ptr<NativeFocusManagerWrapper> focusManager();
    // Nothing is called for a released invocation.
    void dispatchGamepadInvocation(const FFIGamepadInvocationHandle& invocation);
    // The library calls back from inside a call of this machine. Disposing
    // the handler ends the registration (a registration replaces the one
    // before it in the library: dispose that handler first).
    std::unique_ptr<CallbackHandler> onInputChanged(std::function<void(uint64_t index)> callback);
    std::unique_ptr<CallbackHandler> onDataBindChanged(std::function<void()> callback);
    std::size_t stateChangeListenerCount() const { return stateChangeListeners_.size(); }

    // Null for a null handle or an input of another kind.
    std::unique_ptr<FFIInput> inputAt(uint64_t index);
    std::unique_ptr<FFIBooleanInput> boolean(const std::string& name);
    std::unique_ptr<FFINumberInput> number(const std::string& name);
    std::unique_ptr<FFITriggerInput> trigger(const std::string& name);

    // Unknown kinds are released at once and left out.
    std::vector<std::unique_ptr<Event>> reportedEvents();

    void addStateChangeListener(const StateChangeListener& listener) {
        stateChangeListeners_.add(listener);
    }
    void removeStateChangeListener(const StateChangeListener& listener) {
        stateChangeListeners_.remove(listener);
    }

    void dispose();
    NativeHandle handle() const { return handle_; }

private:
    void handleEvents();
    void reportStateChanges();
    HitResult hitResult(uint8_t value) const;

    StateMachineBindings& bindings_;
    NativeHandle handle_;
    ListenerSet<const std::string&> stateChangeListeners_;
    // False once the native machine is deleted; handlers may outlive us.
    std::shared_ptr<bool> live_ = std::make_shared<bool>(true);
    // What the inputs handed out hold of us: they may outlive this object.
    std::shared_ptr<FFIStateMachine* const> self_ = std::make_shared<FFIStateMachine* const>(this);
    friend class FFIInput;
};

}  // namespace kavo::native
