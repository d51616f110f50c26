#include "kavo_core/animation/runtime/state_machine_controller.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/runtime/focus_listeners.hpp"
#include "kavo_core/animation/runtime/layer_controller.hpp"
#include "kavo_core/animation/runtime/listener_action_runtime.hpp"
#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/animation/audio_event.hpp"
#include "kavo_core/animation/event.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/animation/state_machine_fire_event.hpp"
#include "kavo_core/generated/state_machine_fire_trigger.hpp"
#include "kavo_core/generated/state_machine_input.hpp"
#include "kavo_core/generated/state_machine_listener_single.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"

namespace kavo::model {

namespace {

constexpr int64_t eventListenerType = 5;

// The controller each input is bound to: the last one that ran `init` on
// its machine. Entries leave with their controller.
std::map<const StateMachineInput*, StateMachineController*>& boundControllerByInput() {
    static std::map<const StateMachineInput*, StateMachineController*> owners;
    return owners;
}

void releaseInputsOf(const StateMachineController& controller) {
    auto& owners = boundControllerByInput();
    std::erase_if(owners, [&](const auto& entry) { return entry.second == &controller; });
}

// Shortest text that reads back to the value; whole numbers keep one decimal.
std::string controllerNumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool exponent = magnitude >= 1e21 || (magnitude != 0.0 && magnitude < 1e-6);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      exponent ? std::chars_format::scientific
                                               : std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (!exponent && text.find('.') == std::string::npos) text += ".0";
    return text;
}

template <class T>
std::shared_ptr<T> controllerSharedOf(T& object) {
    return std::static_pointer_cast<T>(object.shared_from_this());
}

// Fails a pass that would change the layers while another walks them.
class LayerWalk {
public:
    explicit LayerWalk(bool& walking) : walking_(walking), outer_(walking) { walking_ = true; }
    ~LayerWalk() { walking_ = outer_; }
    LayerWalk(const LayerWalk&) = delete;
    LayerWalk& operator=(const LayerWalk&) = delete;

private:
    bool& walking_;
    bool outer_;
};

// Fired listeners run their actions through the controller.
class ControllerListenerFiring : public ListenerFiring, public FocusListenerHost {
public:
    explicit ControllerListenerFiring(StateMachineController& controller) : controller_(controller) {}
    void fire(const ListenerGroup& group, const ListenerInvocation& invocation) override {
        if (group.listener() != nullptr) controller_.performListener(*group.listener(), invocation);
    }
    void activate() override { controller_.setActive(true); }

private:
    StateMachineController& controller_;
};

}  // namespace

// Callback keyframes crossed by the timelines the layers play fire their
// object's callback property; an event fired so reports to the controller.
class StateMachineController::TimelineCallbacks final : public KeyedCallbackReporter,
                                                        public core::CallbackReporter,
                                                        public EventReporter {
public:
    explicit TimelineCallbacks(StateMachineController& controller) : controller_(controller) {}

    void reportKeyedCallback(const core::Id& objectId, core::PropertyKey propertyKey,
                             double elapsedSeconds) override {
        if (controller_.core_ == nullptr) return;
        auto object = controller_.core_->resolve<core::Core>(objectId);
        if (object) KavoCoreContext::setCallback(*object, propertyKey, {this, elapsedSeconds});
    }
    void reportEvent(EventResolver& resolver) override {
        if (auto* event = dynamic_cast<Event*>(&resolver)) controller_.reportEvent(*event);
    }

private:
    StateMachineController& controller_;
};

KeyedCallbackReporter* StateMachineController::keyedCallbackReporter() {
    if (!timelineCallbacks_) timelineCallbacks_ = std::make_unique<TimelineCallbacks>(*this);
    return timelineCallbacks_.get();
}

StateMachineController::StateMachineController(std::shared_ptr<StateMachine> machine)
    : machine_(std::move(machine)), defaultActionServices_(std::make_unique<ListenerActionServices>()) {
    if (!machine_) throw std::invalid_argument("StateMachineController needs a state machine");
    actionServices_ = defaultActionServices_.get();
}

PointerRouter& StateMachineController::pointerRouter() {
    if (!firing_) firing_ = std::make_unique<ControllerListenerFiring>(*this);
    if (!pointer_) pointer_ = std::make_unique<PointerRouter>(*firing_);
    return *pointer_;
}

FocusListeners& StateMachineController::focusListeners() {
    if (!firing_) firing_ = std::make_unique<ControllerListenerFiring>(*this);
    if (!focus_) focus_ = std::make_unique<FocusListeners>(static_cast<ControllerListenerFiring&>(*firing_));
    return *focus_;
}

void StateMachineController::setListenerActionServices(ListenerActionServices* services) {
    actionServices_ = services != nullptr ? services : defaultActionServices_.get();
}

void StateMachineController::performListener(const StateMachineListener& listener,
                                             const ListenerInvocation& invocation) {
    // Active even when an action fails: what ran before it needs the frame.
    isActive_ = true;
    performListenerChanges(listener, *this, invocation, *actionServices_);
}

StateMachineController::~StateMachineController() { releaseInputsOf(*this); }

bool StateMachineController::init(KavoCoreContext& core) {
    if (walkingLayers_) throw std::logic_error("StateMachineController: init while its layers run");
    core_ = &core;
    inputs_.clear();
    auto& owners = boundControllerByInput();
    for (StateMachineComponent* component : machine_->inputs().values()) {
        auto* input = dynamic_cast<StateMachineInput*>(component);
        if (input == nullptr) continue;
        BoundInput bound{controllerSharedOf(*input), {}};
        std::optional<InputValue> design;
        if (auto* flag = dynamic_cast<StateMachineBool*>(input)) {
            bound.runtime.kind = RuntimeInput::Kind::boolean;
            flag->setPlaybackValue(flag->value());
            design = flag->value();
        } else if (auto* number = dynamic_cast<StateMachineNumber*>(input)) {
            bound.runtime.kind = RuntimeInput::Kind::number;
            number->setPlaybackValue(number->value());
            design = number->value();
        } else if (dynamic_cast<StateMachineTrigger*>(input) != nullptr) {
            bound.runtime.kind = RuntimeInput::Kind::trigger;
        } else {
            continue;
        }
        inputs_.insert_or_assign(input->id(), std::move(bound));
        auto owner = owners.find(input);
        if (design && owner != owners.end()) owner->second->setInputValue(input->id(), *design);
        owners[input] = this;
        if (design) inputValues_[input->id()] = *design;
    }
    clearLayerControllers();
    for (StateMachineComponent* component : machine_->layers().values()) {
        if (auto* layer = dynamic_cast<StateMachineLayer*>(component)) {
            layers_.push_back(std::make_unique<LayerController>(*layer, *this, core));
        }
    }
    advanceInputs();
    return true;
}

void StateMachineController::dispose() {
    if (walkingLayers_) throw std::logic_error("StateMachineController: dispose while its layers run");
    releaseInputsOf(*this);
    if (focus_) focus_->dispose();
    clearLayerControllers();
}

void StateMachineController::clearLayerControllers() {
    {
        LayerWalk walk(walkingLayers_);
        for (auto& layer : layers_) layer->finish();
    }
    layers_.clear();
    silencedLayers_.clear();
    loggingLayers_.clear();
}

void StateMachineController::apply(bool fullFrame, double elapsed) {
    if (fullFrame) applyEvents();
    services_->updateDataBinds();
    if (pointer_) pointer_->refreshDrawOrder();
    ++frame_;
    logInputs();
    bool keepGoing = fullFrame ? false : isActive_;
    {
        LayerWalk walk(walkingLayers_);
        for (auto& layer : layers_) {
            if (layer->layer().isDisabled()) continue;
            if (layer->apply(elapsed)) keepGoing = true;
        }
    }
    if (services_->advanceDataBinds(elapsed)) keepGoing = true;
    advanceInputs();
    if (!reportedEvents_.empty() || !nestedEvents_.empty() || !changedListeners_.empty() ||
        (focus_ && focus_->hasQueuedFocusEvents())) {
        keepGoing = true;
    }
    isActive_ = keepGoing;
}

bool StateMachineController::tryChangeState() {
    services_->updateDataBinds();
    bool changed = false;
    LayerWalk walk(walkingLayers_);
    for (auto& layer : layers_) {
        if (layer->layer().isDisabled()) continue;
        if (layer->updateState()) changed = true;
    }
    return changed;
}

void StateMachineController::advanceInputs() {
    for (auto& [id, bound] : inputs_) {
        if (bound.runtime.kind != RuntimeInput::Kind::trigger) continue;
        inputValues_[id] = false;
        bound.runtime.usedInLayers.clear();
    }
}

void StateMachineController::setInputValue(const core::Id& id, InputValue value) {
    inputValues_[id] = value;
    isActive_ = true;
    auto found = inputs_.find(id);
    if (found == inputs_.end()) return;
    StateMachineInput& input = *found->second.input;
    if (auto* flag = dynamic_cast<StateMachineBool*>(&input); flag && std::holds_alternative<bool>(value)) {
        flag->setPlaybackValue(std::get<bool>(value));
    } else if (auto* number = dynamic_cast<StateMachineNumber*>(&input);
               number && std::holds_alternative<double>(value)) {
        number->setPlaybackValue(std::get<double>(value));
    }
}

const StateMachineController::InputValue* StateMachineController::inputValue(const core::Id& id) const {
    auto found = inputValues_.find(id);
    return found == inputValues_.end() ? nullptr : &found->second;
}

RuntimeInput* StateMachineController::input(const core::Id& inputId) {
    auto found = inputs_.find(inputId);
    if (found == inputs_.end()) return nullptr;
    BoundInput& bound = found->second;
    // The model's playback value is the truth for booleans and numbers.
    if (auto* flag = dynamic_cast<StateMachineBool*>(bound.input.get())) {
        bound.runtime.boolValue = flag->playbackValue();
    } else if (auto* number = dynamic_cast<StateMachineNumber*>(bound.input.get())) {
        bound.runtime.numberValue = number->playbackValue();
    } else {
        const InputValue* value = inputValue(inputId);
        bound.runtime.boolValue = value != nullptr && std::holds_alternative<bool>(*value) &&
                                  std::get<bool>(*value);
    }
    return &bound.runtime;
}

void StateMachineController::reportEvent(Event& event) {
    reportedEvents_.push_back(controllerSharedOf(event));
    logEvent(event);
    isActive_ = true;
}

void StateMachineController::reportNestedEvent(Event& event, const core::Id& host) {
    auto entry = std::find_if(nestedEvents_.begin(), nestedEvents_.end(),
                              [&](const auto& nested) { return nested.first == host; });
    if (entry == nestedEvents_.end()) entry = nestedEvents_.insert(nestedEvents_.end(), {host, {}});
    entry->second.push_back(controllerSharedOf(event));
    logEvent(event);
}

void StateMachineController::reportListenerViewModel(const StateMachineComponent& listener) {
    changedListeners_.push_back(controllerSharedOf(listener));
    isActive_ = true;
}

bool StateMachineController::hasListenerWithTarget(const core::Core& host) const {
    if (core_ == nullptr) return false;
    for (StateMachineComponent* component : machine_->listeners().values()) {
        auto* listener = dynamic_cast<StateMachineListener*>(component);
        if (listener == nullptr || listener->targetId() == core::Id()) continue;
        if (core_->resolve<core::Core>(listener->targetId()).get() == &host) return true;
    }
    return false;
}

void StateMachineController::logEvent(Event& event) {
    StateMachineConsoleEntry entry;
    entry.kind = StateMachineConsoleEntry::Kind::event;
    entry.event = &event;
    consoleLog(std::move(entry));
}

void StateMachineController::setConsoleLogger(ConsoleLogger logger) {
    logger_ = std::move(logger);
    // Layers existing now log from here on, also while no logger is set.
    for (const auto& layer : layers_) loggingLayers_.insert(layer.get());
}

void StateMachineController::setServices(StateMachineServices* services) {
    services_ = services != nullptr ? services : &defaultServices_;
}

void StateMachineController::componentOccurred(const StateMachineLayerComponent& component,
                                               StateMachineFireOccurance occurrence) {
    // Owned copies: a listener may remove actions while they run.
    std::vector<std::shared_ptr<StateMachineFireAction>> actions;
    for (StateMachineFireAction* action : component.fireActions().values()) {
        if (action->occurs() == occurrence) actions.push_back(controllerSharedOf(*action));
    }
    for (const auto& action : actions) {
        if (auto* fire = dynamic_cast<StateMachineFireEvent*>(action.get())) {
            if (fire->eventId() == core::Id() || core_ == nullptr) continue;
            auto event = core_->resolve<Event>(fire->eventId());
            if (!event) continue;
            reportEvent(*event);
        } else if (dynamic_cast<StateMachineFireTrigger*>(action.get()) != nullptr) {
            services_->fireTrigger(*action);
        }
    }
    if (services_->performListenerActions(component, occurrence) > 0) services_->updateDataBinds();
}

bool StateMachineController::silenced(const LayerController& layer) const {
    return silencedLayers_.contains(&layer) || !loggingLayers_.contains(&layer);
}

void StateMachineController::stateEntering(const LayerController& layer,
                                           const StateTransition* transition,
                                           const LayerState* state) {
    if (silenced(layer)) return;
    if (transition != nullptr) {
        StateMachineConsoleEntry entry;
        entry.kind = StateMachineConsoleEntry::Kind::transition;
        entry.transition = transition;
        consoleLog(std::move(entry), &layer.layer());
    }
    StateMachineConsoleEntry entry;
    if (state == nullptr) {
        entry.text = "Done";
    } else {
        entry.kind = StateMachineConsoleEntry::Kind::state;
        entry.state = state;
    }
    consoleLog(std::move(entry), &layer.layer());
}

void StateMachineController::stateChangesExceeded(const LayerController& layer) {
    std::fputs("StateMachineController.apply exceeded max iterations.\n", stderr);
    if (!silenced(layer)) {
        StateMachineConsoleEntry entry;
        entry.text = "Exceeded max iterations.";
        consoleLog(std::move(entry), &layer.layer());
    }
    silencedLayers_.insert(&layer);
}

void StateMachineController::consoleLog(StateMachineConsoleEntry entry, const StateMachineLayer* layer) {
    if (frame_ != lastLoggedFrame_) {
        layersLoggedThisFrame_.clear();
        lastLoggedFrame_ = frame_;
        if (logger_) {
            StateMachineConsoleEntry frame;
            frame.kind = StateMachineConsoleEntry::Kind::frame;
            frame.frame = frame_;
            logger_(frame);
        }
    }
    if (layer != nullptr && layersLoggedThisFrame_.insert(layer).second && logger_) {
        StateMachineConsoleEntry header;
        header.kind = StateMachineConsoleEntry::Kind::layer;
        header.layer = layer;
        logger_(header);
    }
    if (entry.isLine()) entry.lineNumber = nextLine_++;
    if (logger_) logger_(entry);
}

void StateMachineController::logInputs() {
    for (auto& [id, bound] : inputs_) {
        InputValue value;
        std::string text;
        if (auto* flag = dynamic_cast<StateMachineBool*>(bound.input.get())) {
            value = flag->playbackValue();
            text = flag->playbackValue() ? "true" : "false";
        } else if (auto* number = dynamic_cast<StateMachineNumber*>(bound.input.get())) {
            value = number->playbackValue();
            text = controllerNumberText(number->playbackValue());
        } else {
            const InputValue* fired = inputValue(id);
            value = fired != nullptr ? *fired : InputValue{false};
        }
        auto previous = loggedInputValues_.find(id);
        const bool hadPrevious = previous != loggedInputValues_.end();
        bool changed = hadPrevious && previous->second != value;
        if (bound.runtime.kind == RuntimeInput::Kind::trigger) {
            changed = hadPrevious && value == InputValue{true} && previous->second != InputValue{true};
        }
        loggedInputValues_[id] = value;
        if (!changed) continue;
        StateMachineConsoleEntry entry;
        entry.kind = StateMachineConsoleEntry::Kind::input;
        entry.input = bound.input.get();
        entry.text = std::move(text);
        consoleLog(std::move(entry));
    }
}

void StateMachineController::applyEvents() {
    if (focus_) focus_->processFocusEvents();
    services_->processFocusEvents();
    int passes = 0;
    while ((!reportedEvents_.empty() || !nestedEvents_.empty() || !changedListeners_.empty()) &&
           passes < maxEventPasses) {
        runEventPass();
        ++passes;
    }
    if (passes == maxEventPasses) {
        std::fputs("StateMachineController.apply exceeded max event iterations.\n", stderr);
        if (logger_) {
            StateMachineConsoleEntry entry;
            entry.text = "Exceeded max event iterations.";
            logger_(entry);
        }
    }
}

void StateMachineController::runEventPass() {
    services_->updateDataBinds();
    // Whatever this pass reports goes to the next one.
    const auto events = std::move(reportedEvents_);
    const auto nested = std::move(nestedEvents_);
    const auto changed = std::move(changedListeners_);
    reportedEvents_.clear();
    nestedEvents_.clear();
    changedListeners_.clear();

    std::vector<std::shared_ptr<StateMachineListenerSingle>> listeners;
    for (StateMachineComponent* component : machine_->listeners().values()) {
        auto* listener = dynamic_cast<StateMachineListenerSingle*>(component);
        if (listener != nullptr && listener->listenerTypeValue() == eventListenerType) {
            listeners.push_back(controllerSharedOf(*listener));
        }
    }
    for (const auto& listener : listeners) {
        const auto target = core_ != nullptr ? core_->resolve<core::Core>(listener->targetId()) : nullptr;
        const bool local = target && (dynamic_cast<Event*>(target.get()) != nullptr ||
                                      target->id() == machine_->artboardId());
        const auto perform = [&](const std::vector<std::shared_ptr<Event>>& reported) {
            for (const auto& event : reported) {
                if (event->id() == listener->eventId()) services_->performEventListener(*listener, 0.0);
            }
        };
        if (local) {
            perform(events);
            continue;
        }
        for (const auto& [host, reported] : nested) {
            if (host == listener->targetId()) perform(reported);
        }
    }
    for (const auto& listener : changed) services_->performViewModelListener(*listener);
    for (const auto& event : events) {
        if (dynamic_cast<AudioEvent*>(event.get()) != nullptr) services_->playAudio(*event);
    }
}

}  // namespace kavo::model
