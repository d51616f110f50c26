// Runtime files: header and table of contents, export of generated
// documents, import back into a document, and what a broken file leaves.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/event.hpp"
#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/listener_action.hpp"
#include "kavo_core/animation/runtime/listener_inputs.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_fire_event.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/exit_state.hpp"
#include "kavo_core/generated/listener_bool_change.hpp"
#include "kavo_core/generated/listener_input_type_pointer_button.hpp"
#include "kavo_core/generated/listener_number_change.hpp"
#include "kavo_core/generated/listener_trigger_change.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/generated/state_machine_input_folder.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"
#include "kavo_core/generated/transition_bool_condition.hpp"
#include "kavo_core/generated/transition_number_condition.hpp"
#include "kavo_core/generated/transition_trigger_condition.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/runtime/runtime_exporter.hpp"
#include "kavo_core/runtime/runtime_header.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "runtime_test_support.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using Bytes = std::vector<uint8_t>;

core::PropertyToField keysOfKind(int count, const core::AnyCoreFieldType& type) {
    core::PropertyToField keys;
    for (int i = 0; i < count; ++i) keys[200 + i] = &type;
    return keys;
}

Bytes headerBytes(const core::PropertyToField& keys, bool editorCopy = false) {
    native::BinaryWriter writer;
    RuntimeHeader::write(writer, keys, 9, editorCopy);
    return writer.toBytes();
}

Bytes versionedHeader(int major, int minor) {
    native::BinaryWriter writer;
    for (char c : std::string("KAVO")) writer.writeUint8(static_cast<uint8_t>(c));
    writer.writeVarUint(static_cast<uint64_t>(major));
    writer.writeVarUint(static_cast<uint64_t>(minor));
    if (major == 6) writer.writeVarUint(3);
    writer.writeVarUint(1);  // file id
    writer.writeVarUint(0);  // no keys
    return writer.toBytes();
}

TEST(RuntimeHeaderTest, TableOfContentsPacksFourCodesPerWord) {
    struct Case {
        int keys;
        std::size_t words;
    };
    for (const Case& c : {Case{0, 0}, Case{4, 1}, Case{5, 2}}) {
        SCOPED_TRACE(c.keys);
        auto keys = keysOfKind(c.keys, KavoColorType::instance());
        const Bytes bytes = headerBytes(keys);
        // fingerprint, 7, 4, file id, keys (2 bytes each), 0, words
        const std::size_t keyBytes = 2 * static_cast<std::size_t>(c.keys);
        ASSERT_EQ(bytes.size(), 4 + 3 + keyBytes + 1 + 4 * c.words);
        native::BinaryReader reader(bytes);
        const auto header = RuntimeHeader::read(reader);
        EXPECT_TRUE(reader.isEOF());
        EXPECT_EQ(header.version.major, 7);
        EXPECT_EQ(header.version.minor, 4);
        ASSERT_EQ(header.propertyToFieldIndex.size(), static_cast<std::size_t>(c.keys));
        for (const auto& [key, code] : header.propertyToFieldIndex) EXPECT_EQ(code, 3);
        if (c.keys == 5) {
            // The fifth code alone in bits 0-1 of the second word.
            EXPECT_EQ(bytes[bytes.size() - 4], 3);
            EXPECT_EQ(bytes[bytes.size() - 3], 0);
        }
    }
}

TEST(RuntimeHeaderTest, CodesFollowTheFieldTypesAndLowKeysNeedAnEditorCopy) {
    core::PropertyToField keys{
        {5, &KavoUintType::instance()},    {300, &KavoBoolType::instance()},
        {301, &KavoIntType::instance()},   {302, &KavoStringType::instance()},
        {303, &KavoBytesType::instance()}, {304, &KavoDoubleType::instance()},
        {305, &KavoColorType::instance()}};
    {
        const Bytes bytes = headerBytes(keys);
        native::BinaryReader reader(bytes);
        const auto header = RuntimeHeader::read(reader);
        EXPECT_FALSE(header.propertyToFieldIndex.contains(5));
        const std::map<core::PropertyKey, int> expected{{300, 0}, {301, 0}, {302, 1},
                                                        {303, 1}, {304, 2}, {305, 3}};
        const std::map<core::PropertyKey, int> read(header.propertyToFieldIndex.begin(),
                                                    header.propertyToFieldIndex.end());
        EXPECT_EQ(read, expected);
    }
    const Bytes copy = headerBytes(keys, true);
    native::BinaryReader reader(copy);
    EXPECT_EQ(RuntimeHeader::read(reader).propertyToFieldIndex.at(5), 0);

    // A field type without a code fails the write.
    core::PropertyToField ids{{400, &KavoIdType::instance()}};
    EXPECT_THROW(headerBytes(ids), std::logic_error);
}

TEST(RuntimeHeaderTest, VersionsAndFingerprint) {
    struct Case {
        int major;
        int minor;
        std::optional<RuntimeVersion> expected;
        std::string error;  // empty: passes
    };
    const std::vector<Case> cases{
        {7, 0, std::nullopt, ""},
        {7, 9, std::nullopt, ""},
        {7, 9, RuntimeVersion{7, 0}, ""},
        {6, 2, std::nullopt, ""},
        {5, 0, std::nullopt, ""},
        {8, 0, std::nullopt, "File contains version 8.0. This runtime supports version 7.4"},
        {6, 3, RuntimeVersion{7, 0},
         "File contains version 6.3. This runtime supports version 7.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        const Bytes bytes = versionedHeader(c.major, c.minor);
        native::BinaryReader reader(bytes);
        if (c.error.empty()) {
            const auto header = RuntimeHeader::read(reader, c.expected);
            EXPECT_EQ(header.version.major, c.major);
            EXPECT_EQ(header.version.minor, c.minor);
            EXPECT_TRUE(reader.isEOF());  // the extra varuint of 6 was skipped
        } else {
            try {
                RuntimeHeader::read(reader, c.expected);
                ADD_FAILURE() << "no exception";
            } catch (const KavoUnsupportedVersionException& error) {
                EXPECT_EQ(std::string(error.what()), c.error);
                EXPECT_EQ(error.fileMajor, c.major);
            }
        }
    }
    Bytes wrong = versionedHeader(7, 0);
    wrong[0] = 'X';
    native::BinaryReader reader(wrong);
    try {
        RuntimeHeader::read(reader);
        ADD_FAILURE() << "no exception";
    } catch (const KavoFormatErrorException& error) {
        EXPECT_EQ(error.message, "Fingerprint doesn't match.");
    }
}

TEST(RuntimeHeaderTest, ATableOfContentsLongerThanTheDataIsRefused) {
    native::BinaryWriter writer;
    for (char c : std::string("KAVO")) writer.writeUint8(static_cast<uint8_t>(c));
    writer.writeVarUint(7);
    writer.writeVarUint(0);
    writer.writeVarUint(0);
    for (int i = 0; i < 40; ++i) writer.writeVarUint(200 + static_cast<uint64_t>(i));
    writer.writeVarUint(0);
    writer.writeUint32(0);  // one word where ten are needed
    const Bytes bytes = writer.toBytes();
    native::BinaryReader reader(bytes);
    EXPECT_THROW(RuntimeHeader::read(reader), KavoFormatErrorException);
}

// A generated document: artboards with nodes and shapes, timelines keying
// them through shared, duplicated and differently typed interpolators, and
// state machines playing the timelines (two machines on the first artboard).
class GeneratedDocument {
public:
    explicit GeneratedDocument(unsigned seed, int nodes = 12) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(-100, 100);
        file.batchSync([&] {
            backboard = file.addObject(std::make_shared<Backboard>());
            for (int a = 0; a < 2; ++a) {
                auto artboard = std::make_shared<Artboard>();
                artboard->setName("Artboard " + std::to_string(a));
                artboard->setWidth(200 + a);
                file.addObject(artboard);
                artboards.push_back(artboard);
                std::vector<core::Id> parents{artboard->id()};
                std::vector<std::shared_ptr<Node>> placed;
                for (int i = 0; i < nodes; ++i) {
                    auto node = std::make_shared<Node>();
                    node->setParentId(parents[random() % parents.size()]);
                    node->setName("n" + std::to_string(i));
                    node->setX(value(random));
                    node->setY(value(random));
                    file.addObject(node);
                    parents.push_back(node->id());
                    placed.push_back(node);
                }
                auto shape = std::make_shared<Shape>();
                shape->setParentId(artboard->id());
                file.addObject(shape);
                auto rectangle = std::make_shared<Rectangle>();
                rectangle->setParentId(shape->id());
                rectangle->setWidth(value(random));
                file.addObject(rectangle);

                auto ease = addInterpolator<CubicEaseInterpolator>(0.42, 0, 0.58, 1);
                auto sameEase = addInterpolator<CubicEaseInterpolator>(0.42, 0, 0.58, 1);
                auto curve = addInterpolator<CubicValueInterpolator>(0.42, 0, 0.58, 1);
                std::vector<std::shared_ptr<LinearAnimation>> animations;
                for (int n = 0; n < 2; ++n) {
                    auto animation = std::make_shared<LinearAnimation>();
                    animation->setArtboardId(artboard->id());
                    animation->setName("anim " + std::to_string(n));
                    animation->setDuration(60 + n);
                    file.addObject(animation);
                    animations.push_back(animation);
                    for (std::size_t i = 0; i < placed.size(); i += 2) {
                        auto keyed = std::make_shared<KeyedObject>();
                        keyed->setObjectId(placed[i]->id());
                        keyed->setAnimationId(animation->id());
                        file.addObject(keyed);
                        auto property = std::make_shared<KeyedProperty>();
                        property->setKeyedObjectId(keyed->id());
                        property->setPropertyKey(timeline_test::nodeX);
                        file.addObject(property);
                        for (int f = 0; f < 3; ++f) {
                            auto frame = std::make_shared<KeyFrameDouble>();
                            frame->setKeyedPropertyId(property->id());
                            frame->setFrame(f * 10);
                            frame->setValue(value(random));
                            frame->setInterpolation(KeyFrameInterpolation::cubic);
                            frame->setInterpolatorId(f == 0   ? ease->id()
                                                     : f == 1 ? sameEase->id()
                                                              : curve->id());
                            file.addObject(frame);
                        }
                    }
                }
                for (int m = 0; m < 2 - a; ++m) {
                    addStateMachine(*artboard, animations, *ease, *curve, value(random));
                }
                // The artboard's last machine is its default.
                if (a < 2) artboard->setDefaultStateMachineId(machines.back()->id());
            }
        });
        file.cleanDirt();
    }

    // Inputs with a folder among them, an enabled and a disabled layer, the
    // target of a transition numbered after its source, and a condition on
    // no input (left out of the file).
    void addStateMachine(const Artboard& artboard,
                         const std::vector<std::shared_ptr<LinearAnimation>>& animations,
                         const KeyFrameInterpolator& ease, const KeyFrameInterpolator& curve,
                         double threshold) {
        auto machine = std::make_shared<StateMachine>();
        machine->setArtboardId(artboard.id());
        machine->setName("machine " + std::to_string(machines.size()));
        file.addObject(machine);
        machines.push_back(machine);
        int order = 0;
        auto component = [&]<class T>(const std::string& name) {
            auto made = std::make_shared<T>();
            made->setMachineId(machine->id());
            made->setName(name);
            made->setMachineOrder(fractional::FractionalIndex(++order, 20));
            return file.addObject(made);
        };
        auto number = component.template operator()<StateMachineNumber>("level");
        number->setValue(threshold);
        component.template operator()<StateMachineInputFolder>("folder");
        auto flag = component.template operator()<StateMachineBool>("on");
        flag->setValue(true);
        auto trigger = component.template operator()<StateMachineTrigger>("go");
        auto disabled = component.template operator()<StateMachineLayer>("off");
        disabled->setFlags(StateMachineLayer::disabledFlag);
        addState<EntryState>(*disabled);
        auto layer = component.template operator()<StateMachineLayer>("main");

        auto entry = addState<EntryState>(*layer);
        auto any = addState<AnyState>(*layer);
        auto first = addState<AnimationState>(*layer);
        first->setAnimationId(animations[1]->id());
        first->setSpeed(1.5);
        auto second = addState<AnimationState>(*layer);
        second->setAnimationId(animations[0]->id());
        auto exit = addState<ExitState>(*layer);

        addTransition(*entry, *first);
        auto onward = addTransition(*first, *second);
        onward->setInterpolatorId(ease.id());
        onward->setDuration(300);
        addCondition<TransitionNumberCondition>(*onward, number->id())->setValue(threshold);
        addCondition<TransitionBoolCondition>(*onward, flag->id())->setOpValue(1);
        auto out = addTransition(*second, *exit);
        out->setInterpolatorId(curve.id());
        out->setExitTime(250);
        addCondition<TransitionTriggerCondition>(*out, trigger->id());
        addTransition(*second, *first)->setRandomWeight(3);
        auto back = addTransition(*any, *first);
        addCondition<TransitionBoolCondition>(*back, core::Id{});

        // Fire actions follow the state or transition they belong to.
        auto ping = std::make_shared<Event>();
        ping->setParentId(artboard.id());
        file.addObject(ping);
        auto pong = std::make_shared<Event>();
        pong->setParentId(artboard.id());
        file.addObject(pong);
        addFireEvent(*second, *pong, StateMachineFireOccurance::onExit, 2);
        addFireEvent(*second, *ping, StateMachineFireOccurance::onEnter, 1);
        addFireEvent(*onward, *pong, StateMachineFireOccurance::onEnter, 1);

        // A listener after the layers: its input type, then its actions
        // (stored out of their order); a transition owns an action too.
        auto listener = component.template operator()<StateMachineListener>("press");
        listener->setTargetId(ping->id());
        auto down = std::make_shared<ListenerInputTypePointerButton>();
        down->setListenerId(listener->id());
        down->setListenerTypeValue(static_cast<int64_t>(ListenerType::down));
        down->setPointerButtonValue(1);
        file.addObject(down);
        addListenerAction<ListenerBoolChange>(*listener, flag->id(), 2);
        addListenerAction<ListenerNumberChange>(*listener, number->id(), 1)->setValue(threshold);
        addListenerAction<ListenerTriggerChange>(*onward, trigger->id(), 1);
    }
    template <class T>
    std::shared_ptr<T> addListenerAction(const core::Core& owner, const core::Id& input, int order) {
        auto action = std::make_shared<T>();
        action->setListenerId(owner.id());
        action->setInputId(input);
        action->setOrder(fractional::FractionalIndex(order, 3));
        return file.addObject(action);
    }
    void addFireEvent(const StateMachineLayerComponent& owner, const Event& event,
                      StateMachineFireOccurance occurs, int order) {
        auto action = std::make_shared<StateMachineFireEvent>();
        action->setLayerComponentId(owner.id());
        action->setEventId(event.id());
        action->setOccursValue(static_cast<int64_t>(occurs));
        action->setFireOrder(fractional::FractionalIndex(order, 3));
        file.addObject(action);
    }
    template <class T>
    std::shared_ptr<T> addState(const StateMachineLayer& layer) {
        auto state = std::make_shared<T>();
        state->setLayerId(layer.id());
        return file.addObject(state);
    }
    std::shared_ptr<StateTransition> addTransition(const LayerState& from, const LayerState& to) {
        auto transition = std::make_shared<StateTransition>();
        transition->setStateFromId(from.id());
        transition->setStateToId(to.id());
        transition->setTransitionOrder(fractional::FractionalIndex(++transitionOrder, 100));
        return file.addObject(transition);
    }
    template <class T>
    std::shared_ptr<T> addCondition(const StateTransition& transition, const core::Id& input) {
        auto condition = std::make_shared<T>();
        condition->setTransitionId(transition.id());
        condition->setInputId(input);
        condition->setConditionOrder(fractional::FractionalIndex(++conditionOrder, 100));
        return file.addObject(condition);
    }

    template <class T>
    std::shared_ptr<T> addInterpolator(double x1, double y1, double x2, double y2) {
        auto interpolator = std::make_shared<T>();
        interpolator->setX1(x1);
        interpolator->setY1(y1);
        interpolator->setX2(x2);
        interpolator->setY2(y2);
        return file.addObject(interpolator);
    }

    timeline_test::FakeTimerScope timers;
    KavoFile file;
    std::shared_ptr<Backboard> backboard;
    std::vector<std::shared_ptr<Artboard>> artboards;
    std::vector<std::shared_ptr<StateMachine>> machines;
    int transitionOrder = 0;
    int conditionOrder = 0;
};

Bytes exportFile(KavoFile& file) {
    auto bytes = RuntimeExporter(file).exportBytes();
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes{});
}

// The objects of exactly the type T (an artboard is a node too).
template <class T>
std::vector<T*> objectsOf(const KavoFile& file) {
    std::vector<T*> result;
    for (const auto& [id, object] : file.objects()) {
        if (object->coreType() == T::typeKey) result.push_back(static_cast<T*>(object.get()));
    }
    return result;
}

TEST(RuntimeRoundTripTest, ExportImportExportGivesEqualBytes) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        GeneratedDocument document(seed);
        const Bytes first = exportFile(document.file);

        timeline_test::FakeTimerScope timers;
        KavoFile copy;
        auto importer = RuntimeImporter::makeRightVersion(copy, first);
        ASSERT_TRUE(importer->import(first));
        copy.cleanDirt();
        EXPECT_EQ(objectsOf<Artboard>(copy).size(), 2u);
        EXPECT_EQ(objectsOf<LinearAnimation>(copy).size(), 4u);
        EXPECT_EQ(objectsOf<StateMachine>(copy).size(), 3u);
        EXPECT_EQ(exportFile(copy), first);
    }
}

// A layout that does not clip leaves clip out of the file; reading it back
// must not fall to the model's default and start clipping.
TEST(RuntimeRoundTripTest, LayoutClipSurvivesTheRoundTrip) {
    timeline_test::FakeTimerScope timers;
    KavoFile file;
    std::vector<std::shared_ptr<LayoutComponent>> layouts;
    file.batchSync([&] {
        file.addObject(std::make_shared<Backboard>());
        auto artboard = file.addObject(std::make_shared<Artboard>());
        artboard->setClip(false);
        for (bool clips : {false, true, false}) {
            auto layout = std::make_shared<LayoutComponent>();
            layout->setParentId(artboard->id());
            layout->setClip(clips);
            layouts.push_back(file.addObject(layout));
        }
    });
    file.cleanDirt();
    const Bytes first = exportFile(file);

    KavoFile copy;
    auto importer = RuntimeImporter::makeRightVersion(copy, first);
    ASSERT_TRUE(importer->import(first));
    copy.cleanDirt();
    std::vector<bool> clips;
    for (const auto& object : importer->importedObjects()) {
        if (object->coreType() == LayoutComponent::typeKey) {
            clips.push_back(static_cast<LayoutComponent&>(*object).clip());
        }
    }
    EXPECT_EQ(clips, (std::vector<bool>{false, true, false}));
    ASSERT_EQ(objectsOf<Artboard>(copy).size(), 1u);
    EXPECT_FALSE(objectsOf<Artboard>(copy).front()->clip());
    EXPECT_EQ(exportFile(copy), first);
}

TEST(RuntimeRoundTripTest, ImportRebuildsOwnershipAndReferences) {
    GeneratedDocument document(5, 4);
    const Bytes bytes = exportFile(document.file);
    timeline_test::FakeTimerScope timers;
    KavoFile copy;
    RuntimeImporterV7 importer(copy);
    ASSERT_TRUE(importer.import(bytes));
    copy.cleanDirt();

    for (auto* animation : objectsOf<LinearAnimation>(copy)) {
        auto artboard = copy.resolve<Artboard>(animation->artboardId());
        ASSERT_NE(artboard, nullptr);
        ASSERT_EQ(animation->keyedObjects().size(), 2u);
        for (const auto& [target, keyed] : animation->keyedObjects()) {
            auto node = copy.resolve<Node>(target);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->artboard(), artboard.get());
            const auto& frames = keyed->keyedProperties().at(timeline_test::nodeX)->keyframes();
            ASSERT_EQ(frames.size(), 3u);
            auto* first = dynamic_cast<InterpolatingKeyFrame*>(frames[0].get());
            auto* second = dynamic_cast<InterpolatingKeyFrame*>(frames[1].get());
            auto* third = dynamic_cast<InterpolatingKeyFrame*>(frames[2].get());
            // The two equal eases became one; the value curve kept its kind.
            EXPECT_EQ(first->interpolatorId(), second->interpolatorId());
            EXPECT_NE(copy.resolve<CubicEaseInterpolator>(first->interpolatorId()), nullptr);
            EXPECT_NE(copy.resolve<CubicValueInterpolator>(third->interpolatorId()), nullptr);
        }
    }
    EXPECT_EQ(objectsOf<CubicEaseInterpolator>(copy).size(), 2u);
    EXPECT_EQ(objectsOf<CubicValueInterpolator>(copy).size(), 2u);
    EXPECT_EQ(objectsOf<Rectangle>(copy).size(), 2u);
}

// Every index of a state machine (machine per artboard, input, state,
// animation of a state, interpolator of a transition) names the same object
// after the round trip as before it.
TEST(RuntimeRoundTripTest, ImportRebuildsStateMachines) {
    GeneratedDocument document(7, 3);
    const Bytes bytes = exportFile(document.file);
    timeline_test::FakeTimerScope timers;
    KavoFile copy;
    RuntimeImporterV7 importer(copy);
    ASSERT_TRUE(importer.import(bytes));
    copy.cleanDirt();

    std::map<std::string, StateMachine*> machines;
    for (auto* machine : objectsOf<StateMachine>(copy)) machines[machine->name()] = machine;
    ASSERT_EQ(machines.size(), 3u);
    for (const auto& original : document.machines) {
        SCOPED_TRACE(original->name());
        StateMachine* machine = machines.at(original->name());
        auto artboard = copy.resolve<Artboard>(machine->artboardId());
        ASSERT_NE(artboard, nullptr);
        EXPECT_EQ(artboard->width(),
                  document.file.resolve<Artboard>(original->artboardId())->width());

        // The folder is not written, so the inputs after it move up.
        const auto inputs = machine->stateMachineInputs();
        ASSERT_EQ(inputs.size(), 3u);
        EXPECT_EQ(inputs[0]->name(), "level");
        EXPECT_EQ(inputs[1]->name(), "on");
        EXPECT_EQ(inputs[2]->name(), "go");
        // Doubles travel as single floats.
        EXPECT_FLOAT_EQ(
            dynamic_cast<StateMachineNumber*>(inputs[0])->value(),
            dynamic_cast<StateMachineNumber*>(original->stateMachineInputs()[0])->value());
        EXPECT_TRUE(dynamic_cast<StateMachineBool*>(inputs[1])->value());

        // The disabled layer is left out.
        const auto layers = machine->layerList();
        ASSERT_EQ(layers.size(), 1u);
        const auto& states = layers[0]->states();
        ASSERT_EQ(states.size(), 5u);
        EXPECT_EQ(states[0], layers[0]->entryState());
        EXPECT_EQ(states[1], layers[0]->anyState());
        EXPECT_EQ(states[4], layers[0]->exitState());
        auto* first = dynamic_cast<AnimationState*>(states[2]);
        auto* second = dynamic_cast<AnimationState*>(states[3]);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(first->animation(), nullptr);
        ASSERT_NE(second->animation(), nullptr);
        EXPECT_EQ(first->animation()->name(), "anim 1");
        EXPECT_EQ(second->animation()->name(), "anim 0");
        EXPECT_EQ(first->animation()->artboardId(), artboard->id());
        EXPECT_EQ(first->speed(), 1.5);

        auto targetOf = [](const LayerState* state, std::size_t i) {
            return state->transitions()[i]->stateTo();
        };
        ASSERT_EQ(states[0]->transitions().length(), 1u);
        EXPECT_EQ(targetOf(states[0], 0), first);
        ASSERT_EQ(first->transitions().length(), 1u);
        ASSERT_EQ(second->transitions().length(), 2u);
        // A target written after its source, and one written before it.
        EXPECT_EQ(targetOf(second, 0), states[4]);
        EXPECT_EQ(targetOf(second, 1), first);
        EXPECT_EQ(second->transitions()[1]->randomWeight(), 3);

        const StateTransition* onward = first->transitions()[0];
        EXPECT_EQ(targetOf(first, 0), second);
        EXPECT_EQ(onward->duration(), 300);
        EXPECT_NE(dynamic_cast<CubicEaseInterpolator*>(onward->interpolator()), nullptr);
        EXPECT_NE(dynamic_cast<CubicValueInterpolator*>(second->transitions()[0]->interpolator()),
                  nullptr);
        ASSERT_EQ(onward->conditions().length(), 2u);
        auto inputOf = [](const TransitionCondition* condition) {
            return dynamic_cast<const TransitionInputCondition*>(condition)->inputId();
        };
        EXPECT_EQ(inputOf(onward->conditions()[0]), inputs[0]->id());
        EXPECT_EQ(inputOf(onward->conditions()[1]), inputs[1]->id());
        ASSERT_EQ(second->transitions()[0]->conditions().length(), 1u);
        EXPECT_EQ(inputOf(second->transitions()[0]->conditions()[0]), inputs[2]->id());
        // The condition on no input tested nothing and was left out.
        EXPECT_TRUE(states[1]->transitions()[0]->conditions().empty());

        // Fire actions come back on their owners, in their order, naming
        // the artboard's events.
        const auto fired = [](const StateMachineLayerComponent& owner) {
            std::vector<std::pair<Event*, StateMachineFireOccurance>> out;
            for (StateMachineFireAction* action : owner.fireActions().values()) {
                auto* fire = dynamic_cast<StateMachineFireEvent*>(action);
                out.emplace_back(fire == nullptr ? nullptr : fire->event(), action->occurs());
            }
            return out;
        };
        const auto onSecond = fired(*second);
        ASSERT_EQ(onSecond.size(), 2u);
        ASSERT_NE(onSecond[0].first, nullptr);
        ASSERT_NE(onSecond[1].first, nullptr);
        EXPECT_NE(onSecond[0].first, onSecond[1].first);
        EXPECT_EQ(onSecond[0].first->parentId(), artboard->id());
        EXPECT_EQ(onSecond[0].second, StateMachineFireOccurance::onEnter);
        EXPECT_EQ(onSecond[1].second, StateMachineFireOccurance::onExit);
        const auto onOnward = fired(*onward);
        ASSERT_EQ(onOnward.size(), 1u);
        EXPECT_EQ(onOnward[0].first, onSecond[1].first);
        EXPECT_TRUE(fired(*first).empty());
        EXPECT_TRUE(fired(*states[0]->transitions()[0]).empty());

        // Listeners come back with their input types and their actions, in
        // order, on their inputs; an action of a transition comes back on it.
        ASSERT_EQ(machine->listeners().length(), 1u);
        auto* listener = dynamic_cast<StateMachineListener*>(machine->listeners()[0]);
        ASSERT_NE(listener, nullptr);
        auto target = copy.resolve<Event>(listener->targetId());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->parentId(), artboard->id());
        const auto types = listenerInputTypesOf(*listener);
        ASSERT_EQ(types.size(), 1u);
        auto* down = dynamic_cast<ListenerInputTypePointerButton*>(types[0]);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->listenerTypeValue(), static_cast<int64_t>(ListenerType::down));
        EXPECT_EQ(down->pointerButtonValue(), 1);
        const auto actionInputs = [](const auto& actions) {
            std::vector<std::pair<int64_t, core::Id>> out;
            for (ListenerAction* action : actions.values()) {
                auto* change = dynamic_cast<ListenerInputChange*>(action);
                out.emplace_back(action->coreType(), change == nullptr ? core::Id() : change->inputId());
            }
            return out;
        };
        EXPECT_EQ(actionInputs(listener->actions()),
                  (std::vector<std::pair<int64_t, core::Id>>{
                      {ListenerNumberChange::typeKey, inputs[0]->id()},
                      {ListenerBoolChange::typeKey, inputs[1]->id()}}));
        EXPECT_EQ(actionInputs(onward->listenerActions()),
                  (std::vector<std::pair<int64_t, core::Id>>{
                      {ListenerTriggerChange::typeKey, inputs[2]->id()}}));
        EXPECT_TRUE(actionInputs(second->listenerActions()).empty());
    }

    // Each artboard's default machine is its own last one, not an object
    // of the artboard at the same index.
    for (const auto& original : document.artboards) {
        SCOPED_TRACE(original->name());
        Artboard* artboard = nullptr;
        for (auto* candidate : objectsOf<Artboard>(copy)) {
            if (candidate->width() == original->width()) artboard = candidate;
        }
        ASSERT_NE(artboard, nullptr);
        auto named = original->defaultStateMachineId().isZero()
                         ? nullptr
                         : document.file.resolve<StateMachine>(original->defaultStateMachineId());
        auto played = copy.resolve<StateMachine>(artboard->defaultStateMachineId());
        EXPECT_EQ(played == nullptr, named == nullptr);
        if (named && played) {
            EXPECT_EQ(played->name(), named->name());
        }
    }
}

TEST(RuntimeRoundTripTest, AValueCurveIsNeverMergedIntoAnEaseOfTheSamePoints) {
    // The value curve is offered first here: its equality refuses the ease,
    // but the ease's own equality accepts any cubic of the same points.
    for (bool valueFirst : {true, false}) {
        SCOPED_TRACE(valueFirst);
        timeline_test::TimelineFixture fixture;
        auto& file = fixture.file;
        auto backboard = file.addObject(std::make_shared<Backboard>());
        auto makeCubic = [&](auto made) {
            made->setX1(0.1);
            made->setY1(0.2);
            made->setX2(0.3);
            made->setY2(0.4);
            return file.addObject(made);
        };
        std::shared_ptr<KeyFrameInterpolator> value =
            makeCubic(std::make_shared<CubicValueInterpolator>());
        std::shared_ptr<KeyFrameInterpolator> ease =
            makeCubic(std::make_shared<CubicEaseInterpolator>());
        auto property = fixture.keyNodeX({{0, 1.0}, {10, 2.0}});
        auto frames = property->keyframes();
        dynamic_cast<InterpolatingKeyFrame&>(*frames[0])
            .setInterpolatorId((valueFirst ? value : ease)->id());
        dynamic_cast<InterpolatingKeyFrame&>(*frames[1])
            .setInterpolatorId((valueFirst ? ease : value)->id());
        file.cleanDirt();

        const Bytes bytes = exportFile(file);
        timeline_test::FakeTimerScope timers;
        KavoFile copy;
        RuntimeImporterV7(copy).import(bytes);
        copy.cleanDirt();
        EXPECT_EQ(objectsOf<CubicValueInterpolator>(copy).size(), 1u);
        EXPECT_EQ(objectsOf<CubicEaseInterpolator>(copy).size(), 1u);
        for (auto* keyed : objectsOf<KeyedProperty>(copy)) {
            const auto& copied = keyed->keyframes();
            ASSERT_EQ(copied.size(), 2u);
            auto idOf = [](const std::shared_ptr<KeyFrame>& frame) {
                return dynamic_cast<InterpolatingKeyFrame&>(*frame).interpolatorId();
            };
            EXPECT_NE(copy.resolve<CubicValueInterpolator>(idOf(copied[valueFirst ? 0 : 1])),
                      nullptr);
            EXPECT_NE(copy.resolve<CubicEaseInterpolator>(idOf(copied[valueFirst ? 1 : 0])),
                      nullptr);
        }
    }
}

TEST(RuntimeExporterTest, ADocumentWithoutBackboardExportsNothing) {
    timeline_test::FakeTimerScope timers;
    KavoFile file;
    file.addObject(std::make_shared<Artboard>());
    EXPECT_FALSE(RuntimeExporter(file).exportBytes().has_value());
}

TEST(RuntimeExporterTest, TheMainArtboardGoesFirst) {
    GeneratedDocument document(9, 2);
    auto second = document.artboards[1];
    RuntimeExporter exporter(document.file);
    RuntimeExportOptions options;
    options.mainArtboard = second.get();
    ASSERT_TRUE(exporter.exportBytes(options).has_value());
    ASSERT_EQ(exporter.artboardIds().size(), 2u);
    EXPECT_EQ(exporter.artboardIds().front(), second->id());
}

TEST(RuntimeImporterTest, VersionDispatch) {
    timeline_test::FakeTimerScope timers;
    KavoFile file;
    const std::size_t before = file.objects().size();
    auto old = RuntimeImporter::makeRightVersion(file, versionedHeader(5, 0));
    EXPECT_FALSE(old->import(versionedHeader(5, 0)));
    EXPECT_EQ(file.objects().size(), before);
    EXPECT_THROW(RuntimeImporter::makeRightVersion(file, versionedHeader(8, 0)),
                 KavoUnsupportedVersionException);
    // A 7.9 file of no records imports nothing and succeeds.
    auto current = RuntimeImporter::makeRightVersion(file, versionedHeader(7, 9));
    EXPECT_TRUE(current->import(versionedHeader(7, 9)));
    EXPECT_EQ(file.objects().size(), before);
}

// Appends one record to a runtime stream.
using runtime_test::writeRecord;

TEST(RuntimeImporterTest, UnknownTypesKeepTheirSlotAndOrphansAreDropped) {
    native::BinaryWriter writer;
    writer.write(versionedHeader(7, 0));
    writeRecord(writer, Backboard::typeKey);
    writeRecord(writer, Artboard::typeKey);
    writeRecord(writer, 9999);                                // unknown: slot 1
    writeRecord(writer, Node::typeKey, {{5, 0}});             // slot 2, child of the artboard
    writeRecord(writer, Node::typeKey, {{5, 2}});             // child of the node in slot 2
    writeRecord(writer, KeyFrameDouble::typeKey, {{67, 4}});  // no keyed property: dropped
    timeline_test::FakeTimerScope timers;
    KavoFile file;
    RuntimeImporterV7 importer(file);
    ASSERT_TRUE(importer.import(writer.toBytes()));
    ASSERT_EQ(importer.importedObjects().size(), 4u);
    auto nodes = objectsOf<Node>(file);
    ASSERT_EQ(nodes.size(), 2u);
    auto* parent = dynamic_cast<Node*>(importer.importedObjects()[2].get());
    auto* child = dynamic_cast<Node*>(importer.importedObjects()[3].get());
    EXPECT_EQ(parent->parentId(), importer.importedObjects()[1]->id());
    EXPECT_EQ(child->parentId(), parent->id());
    EXPECT_TRUE(objectsOf<KeyFrameDouble>(file).empty());
}

TEST(RuntimeImporterTest, ABrokenFileLeavesNothingAndTheNextEditIsJournaled) {
    GeneratedDocument document(4, 3);
    const Bytes bytes = exportFile(document.file);
    const std::size_t header = [&] {
        native::BinaryReader reader(bytes);
        RuntimeHeader::read(reader);
        return reader.readIndex();
    }();

    timeline_test::FakeTimerScope timers;
    KavoFile file;
    auto artboard = file.addObject(std::make_shared<Artboard>());
    file.captureJournalEntry();
    const std::size_t before = file.objects().size();

    // Every cut inside the records, and a byte flipped to an unknown key.
    std::vector<Bytes> broken;
    for (std::size_t cut = header + 1; cut < bytes.size(); cut += 7) {
        broken.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    Bytes corrupt = bytes;
    corrupt[bytes.size() - 1] = 0x7F;  // the last record never ends
    broken.push_back(corrupt);
    for (const Bytes& data : broken) {
        SCOPED_TRACE(data.size());
        RuntimeImporterV7 importer(file);
        try {
            importer.import(data);
            // A cut exactly between records is a shorter, valid file; undo it.
            for (auto it = importer.importedObjects().rbegin();
                 it != importer.importedObjects().rend(); ++it) {
                file.removeObject(**it);
            }
        } catch (const RuntimeImportError& error) {
            EXPECT_GE(error.byteOffset, header);
            EXPECT_LE(error.byteOffset, data.size());
            EXPECT_NE(std::string(error.what()).find("at byte"), std::string::npos);
            EXPECT_TRUE(importer.importedObjects().empty());
        }
        EXPECT_EQ(file.objects().size(), before);
        EXPECT_FALSE(file.isBatching());
        EXPECT_FALSE(isRuntimeImporting());
    }
    file.captureJournalEntry();

    // The document still records and journals the user's next edit.
    artboard->setWidth(321);
    EXPECT_TRUE(file.captureJournalEntry());
    file.undo();
    EXPECT_NE(artboard->width(), 321);
}

TEST(RuntimeImporterTest, UnknownKeysAreSkippedByTheTableOfContentsOrRefused) {
    auto file = [](bool listed) {
        native::BinaryWriter writer;
        core::PropertyToField toc;
        if (listed) toc[4000] = &KavoStringType::instance();
        RuntimeHeader::write(writer, toc, 0);
        writeRecord(writer, Backboard::typeKey);
        writer.writeVarUint(Artboard::typeKey);
        writer.writeVarUint(4000);
        writer.writeString("ignored");
        writer.writeVarUint(0);
        return writer.toBytes();
    };
    timeline_test::FakeTimerScope timers;
    KavoFile document;
    const std::size_t before = document.objects().size();
    {
        RuntimeImporterV7 importer(document);
        EXPECT_TRUE(importer.import(file(true)));
        EXPECT_EQ(importer.importedObjects().size(), 2u);
    }
    KavoFile other;
    const std::size_t otherBefore = other.objects().size();
    try {
        RuntimeImporterV7(other).import(file(false));
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeImportError& error) {
        EXPECT_NE(std::string(error.what()).find("Unsupported property key 4000"),
                  std::string::npos);
        EXPECT_EQ(error.record, 2u);
    }
    EXPECT_EQ(other.objects().size(), otherBefore);
    EXPECT_EQ(document.objects().size(), before + 2);
}

Bytes version6(const std::vector<uint64_t>& counts) {
    native::BinaryWriter writer;
    writer.write(versionedHeader(6, 0));
    writeRecord(writer, Backboard::typeKey);
    for (uint64_t count : counts) writer.writeVarUint(count);
    return writer.toBytes();
}

TEST(RuntimeImporterV6Test, ReadsCountedListsAndRefusesCountsPastTheData) {
    timeline_test::FakeTimerScope timers;
    {
        // One artboard with a node, one animation keying the node's x.
        native::BinaryWriter writer;
        writer.write(versionedHeader(6, 0));
        writeRecord(writer, Backboard::typeKey);
        writer.writeVarUint(1);
        writer.writeVarUint(2);
        writeRecord(writer, Artboard::typeKey);
        writeRecord(writer, Node::typeKey);
        writer.writeVarUint(1);
        writeRecord(writer, LinearAnimation::typeKey);
        writer.writeVarUint(1);
        writeRecord(writer, KeyedObject::typeKey, {{51, 1}});
        writer.writeVarUint(1);
        writeRecord(writer, KeyedProperty::typeKey, {{53, 13}});
        writer.writeVarUint(1);
        writeRecord(writer, KeyFrameDouble::typeKey, {{67, 5}});
        KavoFile file;
        RuntimeImporterV6 importer(file);
        ASSERT_TRUE(importer.import(writer.toBytes()));
        file.cleanDirt();
        auto nodes = objectsOf<Node>(file);
        auto keyed = objectsOf<KeyedObject>(file);
        ASSERT_EQ(nodes.size(), 1u);
        ASSERT_EQ(keyed.size(), 1u);
        EXPECT_EQ(keyed[0]->objectId(), nodes[0]->id());
        EXPECT_EQ(nodes[0]->parentId(), objectsOf<Artboard>(file).at(0)->id());
        EXPECT_EQ(objectsOf<KeyFrameDouble>(file).size(), 1u);
    }
    struct Case {
        std::vector<uint64_t> counts;
        std::string message;
    };
    const std::vector<Case> cases{
        {{uint64_t{1} << 40}, "Artboard count"},
        {{1, 0xFFFFFFFF}, "Object count"},
        {{1, 0}, "expected first object in the artboard list to be the artboard itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        KavoFile file;
        const std::size_t before = file.objects().size();
        try {
            RuntimeImporterV6(file).import(version6(c.counts));
            ADD_FAILURE() << "no exception";
        } catch (const RuntimeImportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(file.objects().size(), before);
    }
}

}  // namespace
}  // namespace kavo::model
