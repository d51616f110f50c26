#include "kavo_native/runtime/ffi_state_machine.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "kavo_native/ffi/native_callable.hpp"
#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/runtime/ffi_gamepad_invocation.hpp"

namespace kavo::native {

StateMachineBindings::StateMachineBindings(SymbolSource& s)
    : deleteStateMachineInstance(s, "deleteStateMachineInstance"),
      name(s, "stateMachineInstanceName"),
      advance(s, "stateMachineInstanceAdvance"),
      advanceAndApply(s, "stateMachineInstanceAdvanceAndApply"),
      stateChangedCount(s, "stateMachineInstanceStateChangedCount"),
      stateChangedNameByIndex(s, "stateMachineInstanceStateChangedNameByIndex"),
      reportedEventCount(s, "stateMachineGetReportedEventCount"),
      reportedEventAt(s, "stateMachineReportedEventAt"),
      pointerDown(s, "stateMachineInstancePointerDown"),
      pointerUp(s, "stateMachineInstancePointerUp"),
      pointerMove(s, "stateMachineInstancePointerMove"),
      pointerExit(s, "stateMachineInstancePointerExit"),
      hitTest(s, "stateMachineInstanceHitTest"),
      pointerScroll(s, "stateMachineInstancePointerScroll"),
      dragStart(s, "stateMachineInstanceDragStart"),
      dragEnd(s, "stateMachineInstanceDragEnd"),
      wantsScroll(s, "stateMachineInstanceWantsScroll"),
      hasScrollTargetAt(s, "stateMachineInstanceHasScrollTargetAt"),
      scrollOccludedAt(s, "stateMachineInstanceScrollOccludedAt"),
      hasScrollLatch(s, "stateMachineInstanceHasScrollLatch"),
      cancelScroll(s, "stateMachineInstanceCancelScroll"),
      listensToButtonAt(s, "stateMachineInstanceListensToButtonAt"),
      bind(s, "stateMachineBind"),
      getFocusManager(s, "stateMachineGetFocusManager"),
      dispatchGamepadInvocation(s, "stateMachineInstanceDispatchGamepadInvocation"),
      setInputChangedCallback(s, "setStateMachineInputChangedCallback"),
      setDataBindChangedCallback(s, "setStateMachineDataBindChangedCallback"),
      input(s, "stateMachineInput"),
      booleanNamed(s, "stateMachineInstanceBoolean"),
      numberNamed(s, "stateMachineInstanceNumber"),
      triggerNamed(s, "stateMachineInstanceTrigger"),
      inputType(s, "stateMachineInputType"),
      inputName(s, "stateMachineInputName"),
      getBooleanValue(s, "getBooleanValue"),
      setBooleanValue(s, "setBooleanValue"),
      getNumberValue(s, "getNumberValue"),
      setNumberValue(s, "setNumberValue"),
      fireTrigger(s, "fireTrigger"),
      deleteInput(s, "deleteInput"),
      eventName(s, "getEventName"),
      openUrlEventUrl(s, "getOpenUrlEventUrl"),
      openUrlEventTarget(s, "getOpenUrlEventTarget"),
      audioEventAssetId(s, "getAudioEventAssetId"),
      audioEventAssetName(s, "getAudioEventAssetName"),
      audioEventVolume(s, "getAudioEventVolume"),
      eventCustomPropertyCount(s, "getEventCustomPropertyCount"),
      eventCustomProperty(s, "getEventCustomProperty"),
      deleteEvent(s, "deleteEvent"),
      customPropertyNumber(s, "getCustomPropertyNumber"),
      customPropertyBoolean(s, "getCustomPropertyBoolean"),
      customPropertyString(s, "getCustomPropertyString"),
      deleteCustomProperty(s, "deleteCustomProperty"),
      freeString(s, "freeString") {}

std::optional<EventType> eventTypeFrom(uint16_t typeKey) {
    switch (typeKey) {
        case 128:
            return EventType::general;
        case 131:
            return EventType::openURL;
        case 407:
            return EventType::audio;
        default:
            return std::nullopt;
    }
}

std::optional<CustomPropertyType> customPropertyTypeFrom(uint16_t typeKey) {
    switch (typeKey) {
        case 127:
            return CustomPropertyType::number;
        case 129:
            return CustomPropertyType::boolean;
        case 130:
            return CustomPropertyType::string;
        default:
            return std::nullopt;
    }
}

namespace {

const char* eventTypeText(EventType type) {
    switch (type) {
        case EventType::general:
            return "EventType.general";
        case EventType::openURL:
            return "EventType.openURL";
        case EventType::audio:
            return "EventType.audio";
    }
    return "EventType.general";
}

const char* customPropertyTypeText(CustomPropertyType type) {
    switch (type) {
        case CustomPropertyType::number:
            return "CustomPropertyType.number";
        case CustomPropertyType::boolean:
            return "CustomPropertyType.boolean";
        case CustomPropertyType::string:
            return "CustomPropertyType.string";
    }
    return "CustomPropertyType.number";
}

const char* openUrlTargetText(OpenUrlTarget target) {
    switch (target) {
        case OpenUrlTarget::blank:
            return "OpenUrlTarget.blank";
        case OpenUrlTarget::parent:
            return "OpenUrlTarget.parent";
        case OpenUrlTarget::self:
            return "OpenUrlTarget.self";
        case OpenUrlTarget::top:
            return "OpenUrlTarget.top";
    }
    return "OpenUrlTarget.blank";
}

}  // namespace

FFICustomProperty::~FFICustomProperty() {
    releaseFromDestructor([&] { bindings_.deleteCustomProperty(record_.property); });
}

std::string FFICustomProperty::name() const {
    return safeString(record_.name);
}

CustomPropertyType FFICustomProperty::type() const {
    return customPropertyTypeFrom(record_.typeKey).value_or(CustomPropertyType::number);
}

double FFICustomProperty::numberValue() const {
    return bindings_.customPropertyNumber(record_.property);
}

bool FFICustomProperty::booleanValue() const {
    return bindings_.customPropertyBoolean(record_.property);
}

std::string FFICustomProperty::stringValue() const {
    return safeString(bindings_.customPropertyString(record_.property));
}

std::string FFICustomProperty::toString() const {
    std::ostringstream out;
    out << "CustomProperty{type: " << customPropertyTypeText(type()) << ", name: " << name()
        << ", value: ";
    switch (type()) {
        case CustomPropertyType::number:
            out << numberValue();
            break;
        case CustomPropertyType::boolean:
            out << (booleanValue() ? "true" : "false");
            break;
        case CustomPropertyType::string:
            out << stringValue();
            break;
    }
    out << "}";
    return out.str();
}

Event::~Event() {
    releaseFromDestructor([&] { bindings_.deleteEvent(record_.event); });
}

std::string Event::name() const {
    return safeString(bindings_.eventName(record_.event));
}

EventType Event::type() const {
    return eventTypeFrom(record_.typeKey).value_or(EventType::general);
}

const std::vector<std::pair<std::string, std::unique_ptr<FFICustomProperty>>>&
Event::properties() {
    if (properties_) return *properties_;
    auto& built = properties_.emplace();
    const std::size_t count = bindings_.eventCustomPropertyCount(record_.event);
    for (std::size_t i = 0; i < count; ++i) {
        const CustomPropertyRecord record = bindings_.eventCustomProperty(record_.event, i);
        if (!customPropertyTypeFrom(record.typeKey)) {
            // Ours once handed over: an unread one is released at once.
            if (record.property != nullptr) bindings_.deleteCustomProperty(record.property);
            continue;
        }
        auto property = std::make_unique<FFICustomProperty>(bindings_, record);
        const std::string key = property->name();
        auto same = std::find_if(built.begin(), built.end(),
                                 [&](const auto& entry) { return entry.first == key; });
        if (same != built.end()) {
            same->second = std::move(property);
        } else {
            built.emplace_back(key, std::move(property));
        }
    }
    return built;
}

std::string Event::fieldsText(const std::string& prefix, const std::string& extra) {
    std::ostringstream out;
    out << prefix << "type: " << eventTypeText(type()) << ", name: " << name() << extra
        << ", properties: {";
    bool first = true;
    for (const auto& [key, property] : properties()) {
        out << (first ? "" : ", ") << key << ": " << property->toString();
        first = false;
    }
    out << "}}";
    return out.str();
}

std::string Event::toString() {
    return fieldsText("GeneralEvent{", "");
}

std::string FFIOpenURLEvent::url() const {
    return safeString(bindings_.openUrlEventUrl(record_.event));
}

OpenUrlTarget FFIOpenURLEvent::target() const {
    const uint32_t value = bindings_.openUrlEventTarget(record_.event);
    return value <= 3 ? static_cast<OpenUrlTarget>(value) : OpenUrlTarget::blank;
}

std::string FFIOpenURLEvent::toString() {
    return fieldsText("OpenURLEvent{",
                      ", url: " + url() + ", target: " + openUrlTargetText(target()));
}

uint32_t FFIAudioRuntimeEvent::assetId() const {
    return bindings_.audioEventAssetId(record_.event);
}

std::string FFIAudioRuntimeEvent::assetName() const {
    return safeString(bindings_.audioEventAssetName(record_.event));
}

double FFIAudioRuntimeEvent::volume() const {
    return bindings_.audioEventVolume(record_.event);
}

std::string FFIAudioRuntimeEvent::toString() {
    std::ostringstream extra;
    extra << ", assetId: " << assetId() << ", assetName: " << assetName()
          << ", volume: " << volume();
    return fieldsText("AudioRuntimeEvent{", extra.str());
}

FFIInput::FFIInput(StateMachineBindings& bindings, NativeHandle handle, FFIStateMachine& machine)
    : bindings_(bindings), handle_(handle), machine_(machine.self_) {}

FFIStateMachine& FFIInput::machine() const {
    auto machine = machine_.lock();
    if (!machine) throw KavoError("the state machine of this input is gone");
    return **machine;
}

FFIInput::~FFIInput() {
    releaseFromDestructor([&] { bindings_.deleteInput(handle_); });
}

std::string FFIInput::name() const {
    return safeString(bindings_.inputName(handle_));
}

bool FFIBooleanInput::value() const {
    return bindings_.getBooleanValue(handle_);
}

void FFIBooleanInput::setValue(bool value) {
    FFIStateMachine& owner = machine();
    bindings_.setBooleanValue(handle_, value);
    owner.requestAdvance();
}

double FFINumberInput::value() const {
    return bindings_.getNumberValue(handle_);
}

void FFINumberInput::setValue(double value) {
    FFIStateMachine& owner = machine();
    bindings_.setNumberValue(handle_, static_cast<float>(value));
    owner.requestAdvance();
}

void FFITriggerInput::fire() {
    FFIStateMachine& owner = machine();
    bindings_.fireTrigger(handle_);
    owner.requestAdvance();
}

FFIStateMachine::~FFIStateMachine() {
    releaseFromDestructor([&] { dispose(); });
}

std::string FFIStateMachine::name() const {
    return safeString(bindings_.name(handle_), bindings_.freeString.resolve());
}

bool FFIStateMachine::advance(bool flag, double elapsedSeconds) {
    return bindings_.advance(handle_, static_cast<float>(elapsedSeconds), flag);
}

bool FFIStateMachine::advanceAndApply(double elapsedSeconds) {
    handleEvents();
    const bool result = bindings_.advanceAndApply(handle_, static_cast<float>(elapsedSeconds));
    reportStateChanges();
    return result;
}

void FFIStateMachine::handleEvents() {
    const auto listeners = eventListeners().snapshot();
    if (listeners.empty()) return;
    const auto events = reportedEvents();
    for (const auto& listener : listeners) {
        for (const auto& event : events) (*listener)(*event);
    }
}

void FFIStateMachine::reportStateChanges() {
    if (stateChangeListeners_.empty()) return;
    const uint64_t count = bindings_.stateChangedCount(handle_);
    for (uint64_t i = 0; i < count; ++i) {
        const char* text = bindings_.stateChangedNameByIndex(handle_, i);
        const std::string state =
            safeString(text, text == nullptr ? nullptr : bindings_.freeString.resolve());
        for (const auto& listener : stateChangeListeners_.snapshot()) (*listener)(state);
    }
}

HitResult FFIStateMachine::hitResult(uint8_t value) const {
    if (value > 2) throw std::out_of_range("not a hit result: " + std::to_string(value));
    return static_cast<HitResult>(value);
}

HitResult FFIStateMachine::pointerDown(Vec2D p, PointerButton button, int32_t pointerId) {
    return hitResult(bindings_.pointerDown(handle_, static_cast<float>(p.x), static_cast<float>(p.y),
                                           pointerId, static_cast<int32_t>(button)));
}

HitResult FFIStateMachine::pointerUp(Vec2D p, PointerButton button, int32_t pointerId) {
    return hitResult(bindings_.pointerUp(handle_, static_cast<float>(p.x), static_cast<float>(p.y),
                                         pointerId, static_cast<int32_t>(button)));
}

HitResult FFIStateMachine::pointerMove(Vec2D p, int32_t pointerId, double timeStamp) {
    return hitResult(bindings_.pointerMove(handle_, static_cast<float>(p.x),
                                           static_cast<float>(p.y), static_cast<float>(timeStamp),
                                           pointerId));
}

HitResult FFIStateMachine::pointerExit(Vec2D p, int32_t pointerId) {
    return hitResult(
        bindings_.pointerExit(handle_, static_cast<float>(p.x), static_cast<float>(p.y), pointerId));
}

bool FFIStateMachine::hitTest(Vec2D p) {
    return bindings_.hitTest(handle_, static_cast<float>(p.x), static_cast<float>(p.y));
}

HitResult FFIStateMachine::pointerScroll(Vec2D p, const ScrollEvent& scroll, double timeStamp) {
    return hitResult(bindings_.pointerScroll(
        handle_, static_cast<float>(p.x), static_cast<float>(p.y),
        static_cast<float>(scroll.delta.x), static_cast<float>(scroll.delta.y),
        static_cast<uint8_t>(scroll.phase), scroll.isTrackpad ? 1 : 0,
        static_cast<float>(timeStamp), 0));
}

HitResult FFIStateMachine::dragStart(Vec2D p, PointerButton button, double timeStamp) {
    return hitResult(bindings_.dragStart(handle_, static_cast<float>(p.x), static_cast<float>(p.y),
                                         static_cast<float>(timeStamp),
                                         static_cast<int32_t>(button)));
}

HitResult FFIStateMachine::dragEnd(Vec2D p, PointerButton button, double timeStamp) {
    return hitResult(bindings_.dragEnd(handle_, static_cast<float>(p.x), static_cast<float>(p.y),
                                       static_cast<float>(timeStamp), static_cast<int32_t>(button)));
}

bool FFIStateMachine::wantsScroll(Vec2D p, const ScrollEvent& scroll) {
    return bindings_.wantsScroll(handle_, static_cast<float>(p.x), static_cast<float>(p.y),
                                 static_cast<float>(scroll.delta.x),
                                 static_cast<float>(scroll.delta.y),
                                 static_cast<uint8_t>(scroll.phase), scroll.isTrackpad ? 1 : 0) != 0;
}

bool FFIStateMachine::hasScrollTargetAt(Vec2D p) {
    return bindings_.hasScrollTargetAt(handle_, static_cast<float>(p.x),
                                       static_cast<float>(p.y)) != 0;
}

bool FFIStateMachine::scrollOccludedAt(Vec2D p) {
    return bindings_.scrollOccludedAt(handle_, static_cast<float>(p.x),
                                      static_cast<float>(p.y)) != 0;
}

bool FFIStateMachine::hasScrollLatch() {
    return bindings_.hasScrollLatch(handle_) != 0;
}

void FFIStateMachine::cancelScroll() {
    bindings_.cancelScroll(handle_);
}

bool FFIStateMachine::listensToButtonAt(Vec2D p, PointerButton button) {
    return bindings_.listensToButtonAt(handle_, static_cast<float>(p.x), static_cast<float>(p.y),
                                       static_cast<int32_t>(button)) != 0;
}

void FFIStateMachine::nativeBind() {
    bindings_.bind(handle_);
}

std::unique_ptr<NativeFocusManagerWrapper> FFIStateMachine::focusManager() {
    NativeHandle manager = bindings_.getFocusManager(handle_);
    if (manager == nullptr) return nullptr;
    return std::make_unique<NativeFocusManagerWrapper>(manager);
}

void FFIStateMachine::dispatchGamepadInvocation(const FFIGamepadInvocationHandle& invocation) {
    if (invocation.handle() == nullptr) return;
    bindings_.dispatchGamepadInvocation(handle_, invocation.handle());
}

namespace {

// Registers the callable's entry point; the handler clears the registration
// while the native machine lives, then closes the callable.
template <class Signature, class Setter>
std::unique_ptr<CallbackHandler> registeredMachineCallback(
    std::shared_ptr<NativeCallable<Signature>> callable, NativeHandle handle,
    std::shared_ptr<const bool> live, Setter& setter) {
    setter(handle, callable->pointer());
    return std::make_unique<ClosureCallbackHandler>([callable, handle, live, &setter] {
        if (*live) setter(handle, nullptr);
        callable->close();
    });
}

}  // namespace

std::unique_ptr<CallbackHandler> FFIStateMachine::onInputChanged(
    std::function<void(uint64_t)> callback) {
    auto callable = std::make_shared<NativeCallable<void(void*, uint64_t)>>(
        [callback = std::move(callback)](void*, uint64_t index) { callback(index); });
    return registeredMachineCallback(std::move(callable), handle_, live_,
                                     bindings_.setInputChangedCallback);
}

std::unique_ptr<CallbackHandler> FFIStateMachine::onDataBindChanged(std::function<void()> callback) {
    auto callable = std::make_shared<NativeCallable<void()>>(std::move(callback));
    return registeredMachineCallback(std::move(callable), handle_, live_,
                                     bindings_.setDataBindChangedCallback);
}

std::unique_ptr<FFIInput> FFIStateMachine::inputAt(uint64_t index) {
    NativeHandle input = bindings_.input(handle_, index);
    if (input == nullptr) return nullptr;
    switch (bindings_.inputType(input)) {
        case kNumberInputType:
            return std::make_unique<FFINumberInput>(bindings_, input, *this);
        case kTriggerInputType:
            return std::make_unique<FFITriggerInput>(bindings_, input, *this);
        case kBooleanInputType:
            return std::make_unique<FFIBooleanInput>(bindings_, input, *this);
        default:
            bindings_.deleteInput(input);
            return nullptr;
    }
}

namespace {

template <class Input, class Lookup>
std::unique_ptr<Input> stateMachineInputNamed(StateMachineBindings& bindings, Lookup& lookup,
                                              NativeHandle machine, const std::string& name,
                                              FFIStateMachine& owner) {
    const std::string copy = name;
    NativeHandle input = lookup(machine, copy.c_str(), nullptr);
    if (input == nullptr) return nullptr;
    return std::make_unique<Input>(bindings, input, owner);
}

}  // namespace

std::unique_ptr<FFIBooleanInput> FFIStateMachine::boolean(const std::string& name) {
    return stateMachineInputNamed<FFIBooleanInput>(bindings_, bindings_.booleanNamed, handle_, name,
                                                   *this);
}

std::unique_ptr<FFINumberInput> FFIStateMachine::number(const std::string& name) {
    return stateMachineInputNamed<FFINumberInput>(bindings_, bindings_.numberNamed, handle_, name,
                                                  *this);
}

std::unique_ptr<FFITriggerInput> FFIStateMachine::trigger(const std::string& name) {
    return stateMachineInputNamed<FFITriggerInput>(bindings_, bindings_.triggerNamed, handle_, name,
                                                   *this);
}

std::vector<std::unique_ptr<Event>> FFIStateMachine::reportedEvents() {
    std::vector<std::unique_ptr<Event>> events;
    const std::size_t count = bindings_.reportedEventCount(handle_);
    for (std::size_t i = 0; i < count; ++i) {
        const ReportedEventRecord record = bindings_.reportedEventAt(handle_, i);
        const auto type = eventTypeFrom(record.typeKey);
        if (!type) {
            bindings_.deleteEvent(record.event);
            continue;
        }
        switch (*type) {
            case EventType::general:
                events.push_back(std::make_unique<FFIGeneralEvent>(bindings_, record));
                break;
            case EventType::openURL:
                events.push_back(std::make_unique<FFIOpenURLEvent>(bindings_, record));
                break;
            case EventType::audio:
                events.push_back(std::make_unique<FFIAudioRuntimeEvent>(bindings_, record));
                break;
        }
    }
    return events;
}

void FFIStateMachine::dispose() {
    removeAllAdvanceRequestListeners();
    removeAllEventListeners();
    stateChangeListeners_.clear();
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    *live_ = false;
    bindings_.deleteStateMachineInstance(handle);
}

}  // namespace kavo::native
