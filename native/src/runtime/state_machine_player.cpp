#include "runtime/state_machine_player.hpp"

#include <functional>
#include <variant>

#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/audio_event.hpp"
#include "kavo_core/animation/blend_state.hpp"
#include "kavo_core/animation/event.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/open_url_event.hpp"
#include "kavo_core/animation/listener_action.hpp"
#include "kavo_core/animation/runtime/listener_action_runtime.hpp"
#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_core/animation/runtime/state_machine_controller.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/custom_property.hpp"
#include "kavo_core/generated/custom_property_boolean_base.hpp"
#include "kavo_core/generated/custom_property_number_base.hpp"
#include "kavo_core/generated/custom_property_string_base.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/exit_state.hpp"
#include "kavo_core/generated/export_audio_base.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/generated/state_machine_input.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"
#include "runtime/player.hpp"

namespace kavo::native::player {

MachinePlayback::MachinePlayback() = default;
// The controller goes before the store it plays on (member order).
MachinePlayback::~MachinePlayback() = default;

namespace {

template <class T>
std::shared_ptr<T> playerShared(const T& object) {
    return std::const_pointer_cast<T>(
        std::static_pointer_cast<const T>(object.shared_from_this()));
}

// Animation states go by their timeline; the fixed states by their role;
// blend states, which name no one timeline, by their kind.
std::string playedStateName(const model::LayerState& state) {
    switch (state.coreType()) {
        case model::EntryState::typeKey:
            return "entry";
        case model::ExitState::typeKey:
            return "exit";
        case model::AnyState::typeKey:
            return "any";
        default:
            break;
    }
    if (const auto* played = dynamic_cast<const model::AnimationState*>(&state)) {
        if (const model::LinearAnimation* timeline = played->animation()) return timeline->name();
    }
    if (dynamic_cast<const model::BlendState*>(&state) != nullptr) {
        return std::string(model::KavoCoreContext::objectName(state.coreType()));
    }
    return {};
}

// The controller's console is where it tells of fired events and entered
// states; the player keeps them for the next reads.
void collectPlayedEntry(MachinePlayback& playback, const model::StateMachineConsoleEntry& entry) {
    using Kind = model::StateMachineConsoleEntry::Kind;
    if (entry.kind == Kind::event && entry.event != nullptr) {
        playback.reported.push_back(playerShared(*entry.event));
    } else if (entry.kind == Kind::state && entry.state != nullptr) {
        playback.enteredStates.push_back(playedStateName(*entry.state));
    }
}

// Listener actions of the states and transitions the layers pass run in
// the player; the rest of the services keep their do-nothing defaults.
class PlayedMachineServices final : public model::StateMachineServices {
public:
    explicit PlayedMachineServices(MachinePlayback& playback) : playback_(playback) {}

    int performListenerActions(const model::StateMachineLayerComponent& component,
                               model::StateMachineFireOccurance occurrence) override {
        // Owned copies: an action may change the list it sits in.
        std::vector<std::shared_ptr<model::ListenerAction>> actions;
        for (model::ListenerAction* action : component.listenerActions().values()) {
            if (action->occurance() == occurrence) actions.push_back(playerShared(*action));
        }
        for (const auto& action : actions) {
            model::performListenerAction(*action, *playback_.controller,
                                         model::NoneListenerInvocation{}, actionServices_);
        }
        return static_cast<int>(actions.size());
    }

private:
    MachinePlayback& playback_;
    model::ListenerActionServices actionServices_;
};

using PlayedInputValue = std::variant<std::monostate, bool, double>;

PlayedInputValue playedInputValue(const model::StateMachineInput& input) {
    if (const auto* flag = dynamic_cast<const model::StateMachineBool*>(&input)) {
        return flag->playbackValue();
    }
    if (const auto* number = dynamic_cast<const model::StateMachineNumber*>(&input)) {
        return number->playbackValue();
    }
    return std::monostate{};
}

std::vector<PlayedInputValue> playedInputValues(const MachinePlayback& playback) {
    std::vector<PlayedInputValue> values;
    values.reserve(playback.inputs.size());
    for (const auto* input : playback.inputs) values.push_back(playedInputValue(*input));
    return values;
}

bool playedInputOfKind(const model::StateMachineInput& input, InputKind kind) {
    switch (kind) {
        case InputKind::any:
            return true;
        case InputKind::boolean:
            return input.coreType() == model::StateMachineBool::typeKey;
        case InputKind::number:
            return input.coreType() == model::StateMachineNumber::typeKey;
        case InputKind::trigger:
            return input.coreType() == model::StateMachineTrigger::typeKey;
    }
    return false;
}

KavoStateMachineInput* makePlayedInput(const std::shared_ptr<MachinePlayback>& playback,
                                       model::StateMachineInput& input) {
    auto* out = new KavoStateMachineInput();
    out->playback = playback;
    out->input = &input;
    out->typeKey = static_cast<uint16_t>(input.coreType());
    out->name = input.name();
    return out;
}

void setPlayedInput(const KavoStateMachineInput& input,
                    const model::StateMachineController::InputValue& value) {
    auto playback = input.playback.lock();
    if (!playback) return;
    playback->controller->setInputValue(input.input->id(), value);
}

const model::ExportAudioBase* playedAudioAsset(const KavoEvent& event) {
    const auto* audio = dynamic_cast<const model::AudioEvent*>(event.event.get());
    if (audio == nullptr) return nullptr;
    return event.store->resolve<model::ExportAudioBase>(audio->assetId()).get();
}

}  // namespace

KavoStateMachineInstance* stateMachineAt(KavoArtboardInstance& instance, std::size_t index) {
    if (index >= instance.stateMachines.size()) return nullptr;
    auto playback = std::make_shared<MachinePlayback>();
    playback->store = instance.store;
    playback->artboard = instance.artboard;
    playback->machine = playerShared(*instance.stateMachines[index]);
    playback->inputs = playback->machine->stateMachineInputs();
    playback->services = std::make_unique<PlayedMachineServices>(*playback);
    playback->controller = std::make_unique<model::StateMachineController>(playback->machine);
    playback->controller->setServices(playback->services.get());
    playback->controller->init(*playback->store);
    playback->controller->pointerRouter().build(*playback->machine, *playback->artboard);
    // Set after init: only layers present then tell of their states.
    MachinePlayback* collecting = playback.get();
    playback->controller->setConsoleLogger(
        [collecting](const model::StateMachineConsoleEntry& entry) {
            collectPlayedEntry(*collecting, entry);
        });
    playback->controller->setActive(true);
    return new KavoStateMachineInstance{std::move(playback)};
}

std::optional<std::size_t> stateMachineNamed(const KavoArtboardInstance& instance,
                                             const std::string& name) {
    for (std::size_t i = 0; i < instance.stateMachines.size(); ++i) {
        if (instance.stateMachines[i]->name() == name) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> defaultStateMachine(const KavoArtboardInstance& instance) {
    if (instance.stateMachines.empty()) return std::nullopt;
    const core::Id& named = instance.artboard->defaultStateMachineId();
    for (std::size_t i = 0; i < instance.stateMachines.size(); ++i) {
        if (instance.stateMachines[i]->id() == named) return i;
    }
    return 0;
}

std::string name(const MachinePlayback& playback) {
    return playback.machine->name();
}

model::PointerRouter& pointerRouter(MachinePlayback& playback) {
    return playback.controller->pointerRouter();
}

void watchingInputs(const std::shared_ptr<MachinePlayback>& shared, void* handle,
                    const std::function<void()>& work) {
    // The callbacks may delete the handle: this copy keeps the machine
    // until the work is reported.
    const std::shared_ptr<MachinePlayback> playback = shared;
    const auto before = playedInputValues(*playback);
    work();
    for (std::size_t i = 0; i < playback->inputs.size() && i < before.size(); ++i) {
        // Read each time: a callback may clear it.
        if (playback->inputChanged == nullptr) break;
        if (playedInputValue(*playback->inputs[i]) != before[i]) {
            playback->inputChanged(handle, i);
        }
    }
}

bool advance(const std::shared_ptr<MachinePlayback>& playback, void* handle, double elapsed,
             bool fullFrame, bool applyToArtboard) {
    bool keepGoing = false;
    watchingInputs(playback, handle, [&] {
        playback->reported.clear();
        playback->enteredStates.clear();
        playback->controller->apply(fullFrame, elapsed);
        keepGoing = playback->controller->isActive();
        if (applyToArtboard &&
            playback->artboard->advance(elapsed, model::AdvanceFlags::advanceNested |
                                                     model::AdvanceFlags::newFrame)) {
            keepGoing = true;
        }
    });
    return keepGoing;
}

KavoReportedEvent reportedEventAt(const MachinePlayback& playback, std::size_t index) {
    if (index >= playback.reported.size()) return {nullptr, 0, 0};
    const auto& event = playback.reported[index];
    auto* out = new KavoEvent();
    out->store = playback.store;
    out->event = event;
    out->name = event->name();
    if (const auto* open = dynamic_cast<const model::OpenUrlEvent*>(event.get())) {
        out->url = open->url();
    }
    if (const auto* asset = playedAudioAsset(*out)) out->assetName = asset->name();
    return {out, 0, static_cast<uint16_t>(event->coreType())};
}

std::size_t customPropertyCount(const KavoEvent& event) {
    return event.event->payload().size();
}

KavoCustomPropertyRecord customPropertyAt(const KavoEvent& event, std::size_t index) {
    const auto& payload = event.event->payload();
    if (index >= payload.size() || payload[index] == nullptr) return {nullptr, nullptr, 0};
    const model::CustomProperty& property = *payload[index];
    auto* out = new KavoCustomProperty();
    out->store = event.store;
    out->property = playerShared(property);
    out->name = property.name();
    if (const auto* text = dynamic_cast<const model::CustomPropertyStringBase*>(&property)) {
        out->text = text->propertyValue();
    }
    return {out, out->name.c_str(), static_cast<uint16_t>(property.coreType())};
}

double customPropertyNumber(const KavoCustomProperty& property) {
    const auto* number =
        dynamic_cast<const model::CustomPropertyNumberBase*>(property.property.get());
    return number == nullptr ? 0.0 : number->propertyValue();
}

bool customPropertyBoolean(const KavoCustomProperty& property) {
    const auto* flag =
        dynamic_cast<const model::CustomPropertyBooleanBase*>(property.property.get());
    return flag != nullptr && flag->propertyValue();
}

uint32_t openUrlTarget(const KavoEvent& event) {
    const auto* open = dynamic_cast<const model::OpenUrlEvent*>(event.event.get());
    return open == nullptr ? 0 : static_cast<uint32_t>(open->target());
}

uint32_t audioAssetId(const KavoEvent& event) {
    const auto* asset = playedAudioAsset(event);
    return asset == nullptr ? 0 : static_cast<uint32_t>(asset->assetId());
}

double audioVolume(const KavoEvent& event) {
    const auto* asset = playedAudioAsset(event);
    return asset == nullptr ? 1.0 : asset->volume();
}

KavoStateMachineInput* inputAt(const std::shared_ptr<MachinePlayback>& playback,
                               std::size_t index) {
    if (index >= playback->inputs.size()) return nullptr;
    return makePlayedInput(playback, *playback->inputs[index]);
}

KavoStateMachineInput* inputNamed(const std::shared_ptr<MachinePlayback>& playback,
                                  const std::string& name, InputKind kind) {
    for (auto* input : playback->inputs) {
        if (input->name() == name && playedInputOfKind(*input, kind)) {
            return makePlayedInput(playback, *input);
        }
    }
    return nullptr;
}

bool booleanValue(const KavoStateMachineInput& input) {
    if (input.playback.expired()) return false;
    const auto value = playedInputValue(*input.input);
    return std::holds_alternative<bool>(value) && std::get<bool>(value);
}

double numberValue(const KavoStateMachineInput& input) {
    if (input.playback.expired()) return 0.0;
    const auto value = playedInputValue(*input.input);
    return std::holds_alternative<double>(value) ? std::get<double>(value) : 0.0;
}

void setBooleanValue(const KavoStateMachineInput& input, bool value) {
    if (input.typeKey == model::StateMachineBool::typeKey) setPlayedInput(input, value);
}

void setNumberValue(const KavoStateMachineInput& input, double value) {
    if (input.typeKey == model::StateMachineNumber::typeKey) setPlayedInput(input, value);
}

void fireTrigger(const KavoStateMachineInput& input) {
    if (input.typeKey == model::StateMachineTrigger::typeKey) setPlayedInput(input, true);
}

}  // namespace kavo::native::player
