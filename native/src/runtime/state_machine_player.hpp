// State machines played on an artboard instance's store by the model's own
// controller. What a machine hands out (inputs, events, custom properties)
// may outlive it as objects: inputs then read as default and ignore writes,
// events and properties keep what they read. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_native/kavo_runtime_abi.h"

namespace kavo::model {
class Artboard;
class CustomProperty;
class Event;
class KavoFile;
class PointerRouter;
class StateMachine;
class StateMachineController;
class StateMachineInput;
class StateMachineServices;
}  // namespace kavo::model

namespace kavo::native::player {

// One running machine. Shared by its instance handle and by every call
// that runs it, so a callback that deletes the handle mid-advance does not
// pull the machine from under the advance.
struct MachinePlayback {
    std::shared_ptr<model::KavoFile> store;
    model::Artboard* artboard = nullptr;
    std::shared_ptr<model::StateMachine> machine;
    // What the controller hands out of itself; outlives it (member order).
    std::unique_ptr<model::StateMachineServices> services;
    std::unique_ptr<model::StateMachineController> controller;
    // Machine order: what input indexes count.
    std::vector<model::StateMachineInput*> inputs;
    // What the last advance reported.
    std::vector<std::shared_ptr<model::Event>> reported;
    std::vector<std::string> enteredStates;
    KavoInputChangedCallback inputChanged = nullptr;
    KavoDataBindChangedCallback dataBindChanged = nullptr;

    MachinePlayback();
    ~MachinePlayback();
    MachinePlayback(const MachinePlayback&) = delete;
    MachinePlayback& operator=(const MachinePlayback&) = delete;
};

}  // namespace kavo::native::player

struct KavoStateMachineInstance {
    std::shared_ptr<kavo::native::player::MachinePlayback> playback;
};

struct KavoStateMachineInput {
    std::weak_ptr<kavo::native::player::MachinePlayback> playback;
    // Valid while the playback (and so its store) lives.
    kavo::model::StateMachineInput* input = nullptr;
    uint16_t typeKey = 0;
    std::string name;
};

struct KavoEvent {
    // Declared first, released last: the event belongs to it.
    std::shared_ptr<kavo::model::KavoFile> store;
    std::shared_ptr<kavo::model::Event> event;
    std::string name;
    std::string url;
    std::string assetName;
};

struct KavoCustomProperty {
    std::shared_ptr<kavo::model::KavoFile> store;
    std::shared_ptr<kavo::model::CustomProperty> property;
    std::string name;
    std::string text;
};

namespace kavo::native::player {

// The machine at `index` of the instance (file order), started on its store.
KavoStateMachineInstance* stateMachineAt(KavoArtboardInstance& instance, std::size_t index);
std::optional<std::size_t> stateMachineNamed(const KavoArtboardInstance& instance,
                                             const std::string& name);
// The machine the artboard names as its default, else the first.
std::optional<std::size_t> defaultStateMachine(const KavoArtboardInstance& instance);

std::string name(const MachinePlayback& playback);
// Pointer, scroll and gamepad input for the machine's listeners, built for
// its artboard when the machine started.
model::PointerRouter& pointerRouter(MachinePlayback& playback);
// Runs `work`, then tells the input-changed callback, with `handle`, of
// every input it changed.
void watchingInputs(const std::shared_ptr<MachinePlayback>& playback, void* handle,
                    const std::function<void()>& work);
// One frame of the machine; with `applyToArtboard` the artboard advances
// after it. Reports changed inputs to the callback, with `handle`, before
// returning.
bool advance(const std::shared_ptr<MachinePlayback>& playback, void* handle, double elapsed,
             bool fullFrame, bool applyToArtboard);

KavoReportedEvent reportedEventAt(const MachinePlayback& playback, std::size_t index);
std::size_t customPropertyCount(const KavoEvent& event);
KavoCustomPropertyRecord customPropertyAt(const KavoEvent& event, std::size_t index);
double customPropertyNumber(const KavoCustomProperty& property);
bool customPropertyBoolean(const KavoCustomProperty& property);
uint32_t openUrlTarget(const KavoEvent& event);
uint32_t audioAssetId(const KavoEvent& event);
double audioVolume(const KavoEvent& event);

enum class InputKind { any, boolean, number, trigger };
// A new input handle; null when there is none of the kind.
KavoStateMachineInput* inputAt(const std::shared_ptr<MachinePlayback>& playback, std::size_t index);
KavoStateMachineInput* inputNamed(const std::shared_ptr<MachinePlayback>& playback,
                                  const std::string& name, InputKind kind);
bool booleanValue(const KavoStateMachineInput& input);
double numberValue(const KavoStateMachineInput& input);
void setBooleanValue(const KavoStateMachineInput& input, bool value);
void setNumberValue(const KavoStateMachineInput& input, double value);
void fireTrigger(const KavoStateMachineInput& input);

}  // namespace kavo::native::player
