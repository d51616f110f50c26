// The C exports of played state machines, their inputs and the events they
// report: argument checks and conversion only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/animation/gamepad_batch_decoder.hpp"
#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_native/kavo_runtime_abi.h"
#include "runtime/export_guards.hpp"
#include "runtime/state_machine_player.hpp"

namespace player = kavo::native::player;

namespace {

// Named inputs of one kind; a path reaches into nested artboards, which the
// player does not look into.
KavoStateMachineInput* playedInputNamed(KavoStateMachineInstance* machine, const char* name,
                                        const char* path, player::InputKind kind) {
    if (machine == nullptr || name == nullptr || path != nullptr) return nullptr;
    return player::guarded<KavoStateMachineInput*>(
        nullptr, [&] { return player::inputNamed(machine->playback, name, kind); });
}

bool playedAdvance(KavoStateMachineInstance* machine, float elapsed, bool fullFrame,
                   bool applyToArtboard) {
    if (machine == nullptr) return false;
    return player::guarded(false, [&] {
        return player::advance(machine->playback, machine, elapsed, fullFrame, applyToArtboard);
    });
}

// A pointer, scroll or gamepad call to the machine's listeners; a failure
// answers `fallback`, as a miss would.
template <class R, class F>
R routed(KavoStateMachineInstance* machine, R fallback, F&& query) {
    if (machine == nullptr) return fallback;
    // The query may run listener actions, which may change inputs; a
    // callback told of that may delete the handle.
    const std::shared_ptr<player::MachinePlayback> playback = machine->playback;
    return player::guarded(fallback, [&] {
        R result = fallback;
        player::watchingInputs(playback, machine,
                               [&] { result = query(player::pointerRouter(*playback)); });
        return result;
    });
}

uint8_t hitByte(kavo::model::HitResult result) {
    return static_cast<uint8_t>(result);
}

// Stored values past the last button clamp to it, as listeners read them.
kavo::model::PointerButton playedButton(int32_t button) {
    return kavo::model::pointerButtonAt(button);
}

kavo::model::PointerEvent playedPointerEvent(float timeStampSeconds) {
    return {static_cast<int64_t>(static_cast<double>(timeStampSeconds) * 1e6)};
}

// None for a phase outside the ones the bindings send.
std::optional<kavo::model::ScrollEvent> playedScroll(float deltaX, float deltaY, uint8_t phase,
                                                     uint8_t isTrackpad) {
    const auto known = kavo::model::scrollPhaseAt(phase);
    if (!known) return std::nullopt;
    return kavo::model::ScrollEvent{{deltaX, deltaY}, *known, isTrackpad != 0};
}

// A copy of the values the caller lends for the call; none without any.
std::vector<double> playedGamepadValues(const float* values, uint64_t count) {
    if (values == nullptr) return {};
    return {values, values + count};
}

}  // namespace

struct KavoGamepadInvocation {
    kavo::model::GamepadListenerInvocation invocation;
};

extern "C" {

void deleteStateMachineInstance(KavoStateMachineInstance* machine) {
    delete machine;
}

const char* stateMachineInstanceName(KavoStateMachineInstance* machine) {
    return machine == nullptr ? nullptr : player::callerText(player::name(*machine->playback));
}

bool stateMachineInstanceAdvance(KavoStateMachineInstance* machine, float elapsed, bool newFrame) {
    return playedAdvance(machine, elapsed, newFrame, false);
}

bool stateMachineInstanceAdvanceAndApply(KavoStateMachineInstance* machine, float elapsed) {
    return playedAdvance(machine, elapsed, true, true);
}

uint64_t stateMachineInstanceStateChangedCount(KavoStateMachineInstance* machine) {
    return machine == nullptr ? 0 : machine->playback->enteredStates.size();
}

const char* stateMachineInstanceStateChangedNameByIndex(KavoStateMachineInstance* machine,
                                                        uint64_t index) {
    if (machine == nullptr || index >= machine->playback->enteredStates.size()) return nullptr;
    return player::callerText(machine->playback->enteredStates[static_cast<std::size_t>(index)]);
}

size_t stateMachineGetReportedEventCount(KavoStateMachineInstance* machine) {
    return machine == nullptr ? 0 : machine->playback->reported.size();
}

KavoReportedEvent stateMachineReportedEventAt(KavoStateMachineInstance* machine, size_t index) {
    if (machine == nullptr) return {nullptr, 0, 0};
    return player::guarded(KavoReportedEvent{nullptr, 0, 0},
                           [&] { return player::reportedEventAt(*machine->playback, index); });
}

uint8_t stateMachineInstancePointerDown(KavoStateMachineInstance* machine, float x, float y,
                                        int32_t, int32_t button) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return hitByte(router.pointerDown({x, y}, nullptr, playedButton(button)));
    });
}

uint8_t stateMachineInstancePointerUp(KavoStateMachineInstance* machine, float x, float y, int32_t,
                                      int32_t button) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return hitByte(router.pointerUp({x, y}, playedButton(button)));
    });
}

uint8_t stateMachineInstancePointerMove(KavoStateMachineInstance* machine, float x, float y,
                                        float timeStamp, int32_t) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        const auto event = playedPointerEvent(timeStamp);
        return hitByte(router.pointerMove({x, y}, &event));
    });
}

uint8_t stateMachineInstancePointerExit(KavoStateMachineInstance* machine, float x, float y,
                                        int32_t) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return hitByte(router.processEvent({x, y}, kavo::model::ListenerType::exit,
                                           kavo::model::PointerButton::primary, nullptr));
    });
}

uint8_t stateMachineInstancePointerScroll(KavoStateMachineInstance* machine, float x, float y,
                                          float deltaX, float deltaY, uint8_t phase,
                                          uint8_t isTrackpad, float timeStamp, int32_t) {
    const auto scroll = playedScroll(deltaX, deltaY, phase, isTrackpad);
    if (!scroll) return 0;
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return hitByte(router.pointerScroll(
            {x, y}, *scroll, static_cast<int64_t>(static_cast<double>(timeStamp) * 1e6)));
    });
}

uint8_t stateMachineInstanceDragStart(KavoStateMachineInstance* machine, float x, float y, float,
                                      int32_t button) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return hitByte(router.dragStart({x, y}, playedButton(button)));
    });
}

uint8_t stateMachineInstanceDragEnd(KavoStateMachineInstance* machine, float x, float y,
                                    float timeStamp, int32_t button) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        const auto event = playedPointerEvent(timeStamp);
        return hitByte(router.dragEnd({x, y}, &event, playedButton(button)));
    });
}

bool stateMachineInstanceHitTest(KavoStateMachineInstance* machine, float x, float y) {
    return routed(machine, false,
                  [&](kavo::model::PointerRouter& router) { return router.hitTest({x, y}); });
}

uint8_t stateMachineInstanceWantsScroll(KavoStateMachineInstance* machine, float x, float y,
                                        float deltaX, float deltaY, uint8_t phase,
                                        uint8_t isTrackpad) {
    const auto scroll = playedScroll(deltaX, deltaY, phase, isTrackpad);
    if (!scroll) return 0;
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return static_cast<uint8_t>(router.wantsScroll({x, y}, *scroll));
    });
}

uint8_t stateMachineInstanceHasScrollTargetAt(KavoStateMachineInstance* machine, float x, float y) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return static_cast<uint8_t>(router.hasScrollTargetAt({x, y}));
    });
}

uint8_t stateMachineInstanceScrollOccludedAt(KavoStateMachineInstance* machine, float x, float y) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return static_cast<uint8_t>(router.scrollOccludedAt({x, y}));
    });
}

uint8_t stateMachineInstanceHasScrollLatch(KavoStateMachineInstance* machine) {
    return routed(machine, uint8_t{0}, [](kavo::model::PointerRouter& router) {
        return static_cast<uint8_t>(router.hasScrollLatch());
    });
}

void stateMachineInstanceCancelScroll(KavoStateMachineInstance* machine) {
    routed(machine, 0, [](kavo::model::PointerRouter& router) {
        router.cancelScroll();
        return 0;
    });
}

uint8_t stateMachineInstanceListensToButtonAt(KavoStateMachineInstance* machine, float x, float y,
                                              int32_t button) {
    return routed(machine, uint8_t{0}, [&](kavo::model::PointerRouter& router) {
        return static_cast<uint8_t>(router.listensToButtonAt({x, y}, playedButton(button)));
    });
}

void* stateMachineGetFocusManager(KavoStateMachineInstance*) {
    return nullptr;
}

void stateMachineSetExternalFocusManager(KavoStateMachineInstance*, void*) {}

KavoGamepadInvocation* makeGamepadInvocation(uint8_t kind, int32_t deviceId, uint64_t buttonMask,
                                             const float* buttons, uint64_t buttonCount,
                                             const float* axes, uint64_t axisCount,
                                             uint8_t mapping, uint8_t changeKind,
                                             uint8_t changeIndex, float changeValue) {
    if (kind > static_cast<uint8_t>(kavo::model::GamepadInvocationKind::disconnected)) return nullptr;
    return player::guarded<KavoGamepadInvocation*>(nullptr, [&] {
        auto made = std::make_unique<KavoGamepadInvocation>();
        auto& invocation = made->invocation;
        invocation.kind = static_cast<kavo::model::GamepadInvocationKind>(kind);
        invocation.deviceId = deviceId;
        invocation.buttonMask = buttonMask;
        invocation.buttons = std::make_shared<const std::vector<double>>(
            playedGamepadValues(buttons, buttonCount));
        invocation.axes =
            std::make_shared<const std::vector<double>>(playedGamepadValues(axes, axisCount));
        invocation.mapping = mapping;
        // Only input events carry a change.
        if (invocation.kind == kavo::model::GamepadInvocationKind::event) {
            kavo::model::setGamepadChange(
                invocation, {changeKind == 0 ? kavo::model::GamepadInputChangeKind::button
                                             : kavo::model::GamepadInputChangeKind::axis,
                             changeIndex, changeValue});
        }
        return made.release();
    });
}

void deleteGamepadInvocation(KavoGamepadInvocation* invocation) {
    delete invocation;
}

void stateMachineInstanceDispatchGamepadInvocation(KavoStateMachineInstance* machine,
                                                   void* invocation) {
    if (invocation == nullptr) return;
    const auto& played = static_cast<KavoGamepadInvocation*>(invocation)->invocation;
    routed(machine, 0, [&](kavo::model::PointerRouter& router) {
        router.dispatchGamepadInvocation(played);
        return 0;
    });
}

void stateMachineBind(KavoStateMachineInstance*) {}

void stateMachineSetMainVMIRuntime(KavoStateMachineInstance*, void*) {}

void stateMachineDataContext(KavoStateMachineInstance*, void*) {}

void setStateMachineInputChangedCallback(KavoStateMachineInstance* machine,
                                         KavoInputChangedCallback callback) {
    if (machine != nullptr) machine->playback->inputChanged = callback;
}

// Kept for when data binds play; nothing changes them yet.
void setStateMachineDataBindChangedCallback(KavoStateMachineInstance* machine,
                                            KavoDataBindChangedCallback callback) {
    if (machine != nullptr) machine->playback->dataBindChanged = callback;
}

KavoStateMachineInput* stateMachineInput(KavoStateMachineInstance* machine, uint64_t index) {
    if (machine == nullptr) return nullptr;
    return player::guarded<KavoStateMachineInput*>(nullptr, [&] {
        return player::inputAt(machine->playback, static_cast<std::size_t>(index));
    });
}

KavoStateMachineInput* stateMachineInstanceBoolean(KavoStateMachineInstance* machine,
                                                   const char* name, const char* path) {
    return playedInputNamed(machine, name, path, player::InputKind::boolean);
}

KavoStateMachineInput* stateMachineInstanceNumber(KavoStateMachineInstance* machine,
                                                  const char* name, const char* path) {
    return playedInputNamed(machine, name, path, player::InputKind::number);
}

KavoStateMachineInput* stateMachineInstanceTrigger(KavoStateMachineInstance* machine,
                                                   const char* name, const char* path) {
    return playedInputNamed(machine, name, path, player::InputKind::trigger);
}

uint16_t stateMachineInputType(KavoStateMachineInput* input) {
    return input == nullptr ? 0 : input->typeKey;
}

const char* stateMachineInputName(KavoStateMachineInput* input) {
    return input == nullptr ? nullptr : input->name.c_str();
}

bool getBooleanValue(KavoStateMachineInput* input) {
    return input != nullptr && player::booleanValue(*input);
}

void setBooleanValue(KavoStateMachineInput* input, bool value) {
    if (input != nullptr) player::guarded([&] { player::setBooleanValue(*input, value); });
}

float getNumberValue(KavoStateMachineInput* input) {
    return input == nullptr ? 0.0f : static_cast<float>(player::numberValue(*input));
}

void setNumberValue(KavoStateMachineInput* input, float value) {
    if (input != nullptr) player::guarded([&] { player::setNumberValue(*input, value); });
}

void fireTrigger(KavoStateMachineInput* input) {
    if (input != nullptr) player::guarded([&] { player::fireTrigger(*input); });
}

void deleteInput(KavoStateMachineInput* input) {
    delete input;
}

const char* getEventName(KavoEvent* event) {
    return event == nullptr ? nullptr : event->name.c_str();
}

const char* getOpenUrlEventUrl(KavoEvent* event) {
    return event == nullptr ? nullptr : event->url.c_str();
}

uint32_t getOpenUrlEventTarget(KavoEvent* event) {
    return event == nullptr ? 0 : player::openUrlTarget(*event);
}

uint32_t getAudioEventAssetId(KavoEvent* event) {
    return event == nullptr ? 0 : player::audioAssetId(*event);
}

const char* getAudioEventAssetName(KavoEvent* event) {
    return event == nullptr ? nullptr : event->assetName.c_str();
}

float getAudioEventVolume(KavoEvent* event) {
    return event == nullptr ? 0.0f : static_cast<float>(player::audioVolume(*event));
}

size_t getEventCustomPropertyCount(KavoEvent* event) {
    return event == nullptr ? 0 : player::customPropertyCount(*event);
}

KavoCustomPropertyRecord getEventCustomProperty(KavoEvent* event, size_t index) {
    if (event == nullptr) return {nullptr, nullptr, 0};
    return player::guarded(KavoCustomPropertyRecord{nullptr, nullptr, 0},
                           [&] { return player::customPropertyAt(*event, index); });
}

void deleteEvent(KavoEvent* event) {
    delete event;
}

float getCustomPropertyNumber(KavoCustomProperty* property) {
    return property == nullptr ? 0.0f
                               : static_cast<float>(player::customPropertyNumber(*property));
}

bool getCustomPropertyBoolean(KavoCustomProperty* property) {
    return property != nullptr && player::customPropertyBoolean(*property);
}

const char* getCustomPropertyString(KavoCustomProperty* property) {
    return property == nullptr ? nullptr : property->text.c_str();
}

void deleteCustomProperty(KavoCustomProperty* property) {
    delete property;
}

}  // extern "C"

// The bindings read these records by value at fixed offsets.
static_assert(sizeof(KavoReportedEvent) == 16 && offsetof(KavoReportedEvent, typeKey) == 12);
static_assert(sizeof(KavoCustomPropertyRecord) == 24 &&
              offsetof(KavoCustomPropertyRecord, typeKey) == 16);
