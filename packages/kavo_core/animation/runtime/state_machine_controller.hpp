#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "kavo_core/animation/runtime/pointer_input.hpp"
#include "kavo_core/animation/runtime/state_machine_host.hpp"
#include "kavo_core/animation/linear_animation.hpp"

namespace kavo::model {

class Event;
class FocusListeners;
class KavoCoreContext;
class ListenerActionServices;
class ListenerFiring;
class PointerRouter;
class StateMachine;
class StateMachineComponent;
class StateMachineFireAction;
class StateMachineInput;
class StateMachineLayer;
class StateMachineListener;
class StateTransition;

// One entry of a running machine's console. Lines carry a number from 1,
// assigned by the controller; the other fields say what the entry names.
struct StateMachineConsoleEntry {
    enum class Kind : uint8_t { frame, layer, event, state, transition, input, string };
    Kind kind = Kind::string;
    int64_t frame = 0;       // frame
    int64_t lineNumber = 0;  // every kind but frame and layer; 0 until logged
    const StateMachineLayer* layer = nullptr;
    const Event* event = nullptr;
    const LayerState* state = nullptr;
    const StateTransition* transition = nullptr;
    const StateMachineInput* input = nullptr;
    std::string text;  // input value or message

    bool isLine() const { return kind != Kind::frame && kind != Kind::layer; }
};

// What the controller hands to the listener runtime and the data binds. Each
// default does nothing, so a machine without listeners or binds plays alone.
class StateMachineServices {
public:
    virtual ~StateMachineServices() = default;
    virtual void processFocusEvents() {}
    // Pushes pending data-bind updates to their targets.
    virtual void updateDataBinds() {}
    // Advances animated converters; whether one still needs frames.
    virtual bool advanceDataBinds(double /*elapsed*/) { return false; }
    // Raises the view-model trigger a fire action names, when a context has it.
    virtual void fireTrigger(const StateMachineFireAction&) {}
    // Performs a state's or transition's listener actions of one occurrence;
    // how many ran.
    virtual int performListenerActions(const StateMachineLayerComponent&, StateMachineFireOccurance) {
        return 0;
    }
    // A listener matched a reported event (delay in seconds).
    virtual void performEventListener(const StateMachineComponent& /*listener*/, double /*delay*/) {}
    // A view-model listener's watched value changed.
    virtual void performViewModelListener(const StateMachineComponent& /*listener*/) {}
    virtual void playAudio(const Event&) {}
};

// Plays one state machine on its artboard: binds the inputs, runs one
// LayerController per layer and routes events reported by layers, timelines
// and nested artboards to the machine's event listeners. UI thread only.
class StateMachineController : public StateMachineHost {
public:
    using InputValue = std::variant<bool, int64_t, double>;
    using ConsoleLogger = std::function<void(const StateMachineConsoleEntry&)>;

    static constexpr int maxEventPasses = 100;

    explicit StateMachineController(std::shared_ptr<StateMachine> machine);
    ~StateMachineController() override;
    StateMachineController(const StateMachineController&) = delete;
    StateMachineController& operator=(const StateMachineController&) = delete;

    // Binds the controller to the file: inputs, one layer controller per
    // layer. May run again, which rebuilds the layers. Always true.
    bool init(KavoCoreContext& core);
    // Ends every layer ("Done") and releases the inputs still bound here.
    void dispose();

    // One frame. A full frame handles the queued events first; the settle
    // pass (not full, no time) keeps an active controller active.
    void apply(bool fullFrame, double elapsed);
    // One state change attempt per enabled layer; applies nothing.
    bool tryChangeState();
    // Clears the triggers fired this frame.
    void advanceInputs();

    bool isActive() const { return isActive_; }
    void setActive(bool active) { isActive_ = active; }
    StateMachine& stateMachine() const { return *machine_; }

    void setInputValue(const core::Id& id, InputValue value);
    const InputValue* inputValue(const core::Id& id) const;

    // An event of this artboard fired (activates the controller).
    void reportEvent(Event& event);
    // An event fired inside the nested artboard `host` (does not activate).
    void reportNestedEvent(Event& event, const core::Id& host);
    // A view-model listener whose watched value changed.
    void reportListenerViewModel(const StateMachineComponent& listener);

    // Whether some listener of the machine targets `host` (a nested
    // artboard's component); an empty target, or no file, is no target.
    bool hasListenerWithTarget(const core::Core& host) const;

    // Pointer, scroll and gamepad routing to the machine's listeners, made
    // on first use; the owner builds it for the artboard it plays.
    PointerRouter& pointerRouter();
    // Key, text, focus and gamepad listeners, fed by focus data; made on
    // first use, built by the owner.
    FocusListeners& focusListeners();
    // Not owned; none restores the do-nothing services.
    void setListenerActionServices(ListenerActionServices* services);
    // A listener fired: performs its actions and keeps the controller active.
    void performListener(const StateMachineListener& listener, const ListenerInvocation& invocation);

    void setConsoleLogger(ConsoleLogger logger);
    // Not owned; none restores the do-nothing services.
    void setServices(StateMachineServices* services);

    const std::vector<std::unique_ptr<LayerController>>& layerControllers() const { return layers_; }
    int64_t frameCount() const { return frame_; }

    // StateMachineHost
    RuntimeInput* input(const core::Id& inputId) override;
    void componentOccurred(const StateMachineLayerComponent& component,
                           StateMachineFireOccurance occurrence) override;
    void stateEntering(const LayerController& layer, const StateTransition* transition,
                       const LayerState* state) override;
    void stateChangesExceeded(const LayerController& layer) override;
    // Events keyed on the timelines the layers play report here.
    KeyedCallbackReporter* keyedCallbackReporter() override;

private:
    struct BoundInput {
        std::shared_ptr<StateMachineInput> input;
        RuntimeInput runtime;
    };
    using IdLess = LinearAnimation::IdLess;
    class TimelineCallbacks;

    void applyEvents();
    void runEventPass();
    void logInputs();
    void clearLayerControllers();
    void consoleLog(StateMachineConsoleEntry entry, const StateMachineLayer* layer = nullptr);
    void logEvent(Event& event);
    bool silenced(const LayerController& layer) const;

    std::shared_ptr<StateMachine> machine_;
    KavoCoreContext* core_ = nullptr;
    StateMachineServices defaultServices_;
    StateMachineServices* services_ = &defaultServices_;
    bool isActive_ = false;

    std::map<core::Id, BoundInput, IdLess> inputs_;
    std::map<core::Id, InputValue, IdLess> inputValues_;
    std::map<core::Id, InputValue, IdLess> loggedInputValues_;
    std::vector<std::unique_ptr<LayerController>> layers_;
    // Layers past their state-change limit: their lines are dropped.
    std::set<const LayerController*> silencedLayers_;
    // Layers given the console when the logger was last set.
    std::set<const LayerController*> loggingLayers_;
    // Set while a pass walks the layers: changing them then is an error.
    bool walkingLayers_ = false;

    std::vector<std::shared_ptr<Event>> reportedEvents_;
    std::vector<std::pair<core::Id, std::vector<std::shared_ptr<Event>>>> nestedEvents_;
    std::vector<std::shared_ptr<const StateMachineComponent>> changedListeners_;

    std::unique_ptr<ListenerActionServices> defaultActionServices_;
    ListenerActionServices* actionServices_ = nullptr;
    std::unique_ptr<ListenerFiring> firing_;
    std::unique_ptr<PointerRouter> pointer_;
    std::unique_ptr<FocusListeners> focus_;
    std::unique_ptr<TimelineCallbacks> timelineCallbacks_;

    ConsoleLogger logger_;
    int64_t frame_ = 0;
    int64_t lastLoggedFrame_ = -1;
    int64_t nextLine_ = 1;
    std::set<const StateMachineLayer*> layersLoggedThisFrame_;
};

}  // namespace kavo::model
