#include "kavo_core/runtime/runtime_exporter.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/runtime/runtime_id_converter.hpp"
#include "kavo_core/animation/key_frame.hpp"
#include "kavo_core/animation/key_frame_interpolator.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/listener_action.hpp"
#include "kavo_core/animation/runtime/listener_inputs.hpp"
#include "kavo_core/generated/listener_input_type.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/state_machine_input.hpp"
#include "kavo_core/generated/transition_input_condition.hpp"
#include "kavo_core/runtime/runtime_header.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {

namespace {

// The property key under which an artboard's global index is asked for.
constexpr core::PropertyKey exportArtboardPropertyKey = 197;

// Counts the records written and the artboards among them.
class ExportCountingHooks final : public core::RuntimeObjectHooks {
public:
    void onWriteStart(native::BinaryWriter&, core::PropertyToField&, core::RuntimeIdConverter&,
                      const core::Core&) override {}
    void onWriteEnd(native::BinaryWriter&, core::PropertyToField&, core::RuntimeIdConverter&,
                    const core::Core& object) override {
        ++objectsWritten;
        if (dynamic_cast<const Artboard*>(&object) != nullptr) ++artboardsWritten;
    }
    int objectsWritten = 0;
    int artboardsWritten = 0;
};

bool idBefore(const core::Id& a, const core::Id& b) {
    return LinearAnimation::IdLess{}(a, b);
}

int64_t writerCapacity(std::size_t objectCount) {
    return std::clamp<int64_t>(static_cast<int64_t>(objectCount) * 64, 1024, 1 << 20);
}

}  // namespace

RuntimeExporter::RuntimeExporter(KavoFile& file, uint64_t fileId) : file_(file), fileId_(fileId) {}

std::vector<core::Core*> RuntimeExporter::artboardObjects(Artboard& artboard) {
    std::vector<core::Core*> objects{&artboard};
    std::unordered_set<const core::Core*> seen{&artboard};
    artboard.forEachChild([&](Component& component) {
        if (!component.exportsWith(artboard)) return false;
        if (seen.insert(&component).second) objects.push_back(&component);
        return true;
    });
    return objects;
}

namespace {

// An artboard's timelines of one kind in timeline order, ties (imported ones
// carry none) in the order they were added, which is the order they were read in.
template <class T>
std::vector<T*> artboardTimelinesOf(const Artboard& artboard) {
    std::vector<T*> timelines;
    const auto* context = artboard.nullableContext();
    if (context == nullptr || artboard.id().isZero()) return timelines;
    for (const auto& [id, object] : context->objects()) {
        auto* timeline = dynamic_cast<T*>(object.get());
        if (timeline != nullptr && timeline->artboardId() == artboard.id()) {
            timelines.push_back(timeline);
        }
    }
    std::sort(timelines.begin(), timelines.end(), [](const auto* a, const auto* b) {
        if (a->order() < b->order()) return true;
        if (b->order() < a->order()) return false;
        return idBefore(a->id(), b->id());
    });
    return timelines;
}

// A list's items in their stored order, whether or not a sort is pending.
template <class T, class List, class Order>
std::vector<T*> inStoredOrder(const List& list, Order order) {
    std::vector<T*> items;
    for (auto* item : list) {
        if (auto* typed = dynamic_cast<T*>(item)) items.push_back(typed);
    }
    std::stable_sort(items.begin(), items.end(),
                     [&](const T* a, const T* b) { return order(*a) < order(*b); });
    return items;
}

// A machine, then its inputs (numbered in writing order for the conditions),
// then its enabled layers, each with its states (numbered first, so a
// transition can name a state written after it), each state followed by its
// transitions and their conditions; then its listeners, each followed by its
// input types and its actions.
void writeStateMachine(const StateMachine& machine, native::BinaryWriter& writer,
                       core::PropertyToField& propertyToField, MappedIdConverter& converter,
                       core::RuntimeObjectHooks& hooks, const core::ExportScope& scope) {
    machine.writeRuntime(writer, propertyToField, converter, hooks, scope);
    // Fire and listener actions belong to the state or transition written
    // before them; a listener action's flags say which kind owns it.
    const auto writeWithFireActions = [&](const StateMachineLayerComponent& owner) {
        owner.writeRuntime(writer, propertyToField, converter, hooks, scope);
        for (const StateMachineFireAction* action : owner.fireActions().values()) {
            action->writeRuntime(writer, propertyToField, converter, hooks, scope);
        }
        for (const ListenerAction* action : owner.listenerActions().values()) {
            action->writeRuntime(writer, propertyToField, converter, hooks, scope);
        }
    };
    const auto machineOrder = [](const StateMachineComponent& c) { return c.machineOrder(); };
    int64_t inputIndex = 0;
    for (StateMachineInput* input :
         inStoredOrder<StateMachineInput>(machine.inputs(), machineOrder)) {
        converter.add(input->id(), inputIndex++);
        input->writeRuntime(writer, propertyToField, converter, hooks, scope);
    }
    for (StateMachineLayer* layer :
         inStoredOrder<StateMachineLayer>(machine.layers(), machineOrder)) {
        if (layer->isDisabled()) continue;
        layer->writeRuntime(writer, propertyToField, converter, hooks, scope);
        const auto& states = layer->states();
        for (std::size_t i = 0; i < states.size(); ++i) {
            converter.add(states[i]->id(), static_cast<int64_t>(i));
        }
        for (LayerState* state : states) {
            writeWithFireActions(*state);
            const auto transitions = inStoredOrder<StateTransition>(
                state->transitions(), [](const StateTransition& t) { return t.transitionOrder(); });
            for (StateTransition* transition : transitions) {
                writeWithFireActions(*transition);
                const auto conditions = inStoredOrder<TransitionCondition>(
                    transition->conditions(),
                    [](const TransitionCondition& c) { return c.conditionOrder(); });
                for (TransitionCondition* condition : conditions) {
                    // A condition on no input tests nothing at runtime.
                    const auto* onInput = dynamic_cast<const TransitionInputCondition*>(condition);
                    if (onInput != nullptr && onInput->inputId().isZero()) continue;
                    condition->writeRuntime(writer, propertyToField, converter, hooks, scope);
                }
            }
        }
    }
    for (StateMachineListener* listener :
         inStoredOrder<StateMachineListener>(machine.listeners(), machineOrder)) {
        listener->writeRuntime(writer, propertyToField, converter, hooks, scope);
        for (const ListenerInputType* inputType : listenerInputTypesOf(*listener)) {
            inputType->writeRuntime(writer, propertyToField, converter, hooks, scope);
        }
        for (const ListenerAction* action : listener->actions().values()) {
            action->writeRuntime(writer, propertyToField, converter, hooks, scope);
        }
    }
}

}  // namespace

std::vector<LinearAnimation*> RuntimeExporter::exportedAnimations(
    const Artboard& artboard, const LinearAnimation* mainAnimation) {
    auto animations = artboardTimelinesOf<LinearAnimation>(artboard);
    auto main = std::find(animations.begin(), animations.end(), mainAnimation);
    if (main != animations.end()) std::rotate(animations.begin(), main, main + 1);
    return animations;
}

std::vector<StateMachine*> RuntimeExporter::exportedStateMachines(const Artboard& artboard) {
    return artboardTimelinesOf<StateMachine>(artboard);
}

std::optional<core::Bytes> RuntimeExporter::exportBytes(const RuntimeExportOptions& options) {
    artboardIds_.clear();
    Backboard* backboard = nullptr;
    for (const auto& [id, object] : file_.objects()) {
        if (auto* candidate = dynamic_cast<Backboard*>(object.get())) {
            if (backboard == nullptr || idBefore(candidate->id(), backboard->id()))
                backboard = candidate;
        }
    }
    if (backboard == nullptr) return std::nullopt;

    const core::ExportScope scope(core::ExportScope::Switches{
        .conditionalExport = options.conditionallyExportRuntime, .singleDoubles = true});
    core::PropertyToField propertyToField;
    ExportCountingHooks hooks;
    native::BinaryWriter host(writerCapacity(file_.objects().size()));
    backboard->writeRuntime(host, propertyToField, core::RuntimeIdConverter::none(), hooks, scope);

    // The main artboard always goes first; then the others in document order.
    Artboard* main = options.mainArtboard;
    if (main == nullptr) main = backboard->mainArtboard();
    if (main == nullptr) main = backboard->activeArtboard();
    std::vector<Artboard*> artboards;
    if (main != nullptr) artboards.push_back(main);
    for (const auto& artboard : file_.artboards()) {
        if (artboard.get() != main) artboards.push_back(artboard.get());
    }

    MappedIdConverter fileConverter;
    for (std::size_t i = 0; i < artboards.size(); ++i) {
        fileConverter.add(artboards[i]->id(), static_cast<int64_t>(i));
        artboardIds_.push_back(artboards[i]->id());
    }
    for (Artboard* artboard : artboards) {
        auto animations = exportedAnimations(*artboard, options.mainAnimation);
        for (std::size_t i = 0; i < animations.size(); ++i) {
            fileConverter.add(animations[i]->id(), static_cast<int64_t>(i));
        }
        // State machines are numbered apart from the linear animations.
        const auto machines = exportedStateMachines(*artboard);
        for (std::size_t i = 0; i < machines.size(); ++i) {
            fileConverter.add(machines[i]->id(), static_cast<int64_t>(i));
        }
    }

    artboardByteRanges_.clear();
    for (Artboard* artboard : artboards) {
        const std::size_t artboardStart = host.writeIndex();
        MappedIdConverter converter;
        converter.merge(fileConverter);
        const auto objects = artboardObjects(*artboard);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            converter.add(objects[i]->id(), static_cast<int64_t>(i));
        }
        // An artboard is its own index 0 inside, its global index for the
        // references between artboards.
        converter.add(artboard->id(), fileConverter.from(artboard->id()), exportArtboardPropertyKey,
                      false);
        for (core::Core* object : objects) {
            object->writeRuntime(host, propertyToField, converter, hooks, scope);
        }

        const auto animations = exportedAnimations(*artboard, options.mainAnimation);
        InterpolatorExporter interpolators(converter);
        for (LinearAnimation* animation : animations) {
            for (const auto& [objectId, keyed] : animation->keyedObjects()) {
                interpolators.addKeyedObject(*keyed);
            }
        }
        const auto machines = exportedStateMachines(*artboard);
        for (const StateMachine* machine : machines) {
            for (const auto* layer : machine->layerList()) {
                for (const StateTransition* transition : layer->transitions()) {
                    interpolators.addTransition(*transition);
                }
            }
        }
        interpolators.writeInterpolators([&](const KeyFrameInterpolator& interpolator) {
            interpolator.writeRuntime(host, propertyToField, converter, hooks, scope);
        });
        for (LinearAnimation* animation : animations) {
            animation->writeRuntime(host, propertyToField, converter, hooks, scope);
            // Keyed objects in their targets' index order, which survives a
            // round trip (their ids do not).
            std::vector<const KeyedObject*> keyedObjects;
            for (const auto& [objectId, keyed] : animation->keyedObjects()) {
                keyedObjects.push_back(keyed.get());
            }
            std::stable_sort(keyedObjects.begin(), keyedObjects.end(),
                             [&](const KeyedObject* a, const KeyedObject* b) {
                                 return static_cast<uint64_t>(converter.from(a->objectId())) <
                                        static_cast<uint64_t>(converter.from(b->objectId()));
                             });
            for (const KeyedObject* keyed : keyedObjects) {
                keyed->writeRuntime(host, propertyToField, converter, hooks, scope);
                for (const auto& [key, property] : keyed->keyedProperties()) {
                    property->writeRuntime(host, propertyToField, converter, hooks, scope);
                    for (const auto& keyframe : property->keyframes()) {
                        keyframe->writeRuntime(host, propertyToField, converter, hooks, scope);
                    }
                }
            }
        }
        for (const StateMachine* machine : machines) {
            writeStateMachine(*machine, host, propertyToField, converter, hooks, scope);
        }
        artboardByteRanges_.emplace_back(artboardStart, host.writeIndex());
    }

    native::BinaryWriter output(host.writeIndex() + 256);
    RuntimeHeader::write(output, propertyToField, fileId_);
    headerLength_ = output.writeIndex();
    propertyKeys_.clear();
    for (const auto& entry : propertyToField) propertyKeys_.push_back(entry.first);
    output.write(host.uint8Buffer());
    return output.toBytes();
}

}  // namespace kavo::model
