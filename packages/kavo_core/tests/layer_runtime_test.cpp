#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/blend_animation_1d.hpp"
#include "kavo_core/animation/blend_state_1d.hpp"
#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/runtime/animation_reset.hpp"
#include "kavo_core/animation/runtime/layer_controller.hpp"
#include "kavo_core/animation/runtime/state_instance.hpp"
#include "kavo_core/animation/runtime/state_machine_host.hpp"
#include "kavo_core/animation/runtime/transition_runtime.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/blend_animation_direct.hpp"
#include "kavo_core/generated/blend_state1_d_input.hpp"
#include "kavo_core/generated/blend_state_direct.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/transition_bool_condition.hpp"
#include "kavo_core/generated/transition_number_condition.hpp"
#include "kavo_core/generated/transition_trigger_condition.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using fractional::FractionalIndex;
using timeline_test::nodeX;
using timeline_test::nodeY;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The controller side, as a table of inputs by id.
class FakeHost : public StateMachineHost {
public:
    RuntimeInput* input(const core::Id& id) override {
        auto found = inputs.find(id);
        return found == inputs.end() ? nullptr : &found->second;
    }
    std::optional<double> bindableNumber(const core::Id& id) override {
        auto found = bound.find(id);
        if (found == bound.end()) return std::nullopt;
        return found->second;
    }
    void stateChanged(const LayerController&, const LayerState* state) override {
        changes.push_back(state);
    }
    std::map<core::Id, RuntimeInput, LinearAnimation::IdLess> inputs;
    std::map<core::Id, double, LinearAnimation::IdLess> bound;
    std::vector<const LayerState*> changes;
};

// A machine with one layer: entry -> a -> b, each animation state playing
// a one-second timeline keying the node's x (0..100 and 200..300).
class LayerRuntimeTest : public ::testing::Test, public timeline_test::TimelineFixture {
public:
    LayerRuntimeTest() {
        animation->setDuration(60);
        animation->setFps(60);
        keyNodeX({{0, 0.0}, {60, 100.0}});
        second = std::make_shared<LinearAnimation>();
        second->setArtboardId(artboard->id());
        second->setDuration(60);
        second->setFps(60);
        file.addObject(second);
        auto keyed = std::make_shared<KeyedObject>();
        keyed->setObjectId(node->id());
        keyed->setAnimationId(second->id());
        file.addObject(keyed);
        auto property = keyProperty(*keyed, nodeX);
        addKeyFrame<KeyFrameDouble>(*property, 0, 200.0);
        addKeyFrame<KeyFrameDouble>(*property, 60, 300.0);

        file.batchSync([&] {
            machine = file.addObject(std::make_shared<StateMachine>());
            machine->setArtboardId(artboard->id());
            layer = file.addObject(std::make_shared<StateMachineLayer>());
            layer->setMachineId(machine->id());
            entry = addState<EntryState>();
            a = addState<AnimationState>();
            a->setAnimationId(animation->id());
            b = addState<AnimationState>();
            b->setAnimationId(second->id());
            toA = addTransition(*entry, *a);
            toB = addTransition(*a, *b);
        });
        file.cleanDirt();
        number = core::Id(9, 1);
        host.inputs[number] = RuntimeInput{RuntimeInput::Kind::number, false, 0.0, {}};
    }
    ~LayerRuntimeTest() override { animation_reset::clearPool(); }

    template <class T>
    std::shared_ptr<T> addState() {
        auto state = std::make_shared<T>();
        state->setLayerId(layer->id());
        return file.addObject(state);
    }
    std::shared_ptr<StateTransition> addTransition(LayerState& from, LayerState& to) {
        auto transition = std::make_shared<StateTransition>();
        transition->setStateFromId(from.id());
        transition->setStateToId(to.id());
        transition->setTransitionOrder(FractionalIndex(static_cast<int>(from.id().object()), 1000));
        return file.addObject(transition);
    }
    template <class T>
    std::shared_ptr<T> addCondition(StateTransition& transition, const core::Id& input,
                                    int64_t op) {
        auto condition = std::make_shared<T>();
        condition->setTransitionId(transition.id());
        condition->setInputId(input);
        condition->setConditionOrder(FractionalIndex(static_cast<int>(transition.conditions().length()) + 1, 100));
        if constexpr (!std::is_same_v<T, TransitionTriggerCondition>) condition->setOpValue(op);
        file.addObject(condition);
        file.cleanDirt();
        return condition;
    }

    FakeHost host;
    std::shared_ptr<LinearAnimation> second;
    std::shared_ptr<StateMachine> machine;
    std::shared_ptr<StateMachineLayer> layer;
    std::shared_ptr<EntryState> entry;
    std::shared_ptr<AnimationState> a;
    std::shared_ptr<AnimationState> b;
    std::shared_ptr<StateTransition> toA;
    std::shared_ptr<StateTransition> toB;
    core::Id number;
};

TEST(TransitionConditionOps, OperationByValueIncludingNaN) {
    struct Case {
        double a, b;
        bool expected[6];  // equal, notEqual, <=, >=, <, >
    };
    const Case cases[] = {
        {5, 5, {true, false, true, true, false, false}},
        {4, 5, {false, true, true, false, true, false}},
        {6, 5, {false, true, false, true, false, true}},
        {nan, 5, {false, true, false, false, false, false}},
        {5, nan, {false, true, false, false, false, false}},
        {nan, nan, {false, true, false, false, false, false}},
        {-0.0, 0.0, {true, false, true, true, false, false}},
    };
    for (const Case& c : cases) {
        for (int op = 0; op < 6; ++op) {
            EXPECT_EQ(compareNumbers(op, c.a, c.b), c.expected[op]) << c.a << " op " << op << " " << c.b;
        }
        // Indices from files or peers past the list never hold.
        for (int64_t op : {int64_t{-1}, int64_t{6}, std::numeric_limits<int64_t>::max()}) {
            EXPECT_FALSE(compareNumbers(op, c.a, c.b));
        }
    }
}

TEST_F(LayerRuntimeTest, InputConditionsReadTheControllersValues) {
    LayerController controller(*layer, host, file);
    auto numberCondition = addCondition<TransitionNumberCondition>(*toB, number, 2);
    numberCondition->setValue(5.0);
    const core::Id flag(9, 2);
    host.inputs[flag] = RuntimeInput{RuntimeInput::Kind::boolean, true, 0.0, {}};
    auto boolCondition = addCondition<TransitionBoolCondition>(*toB, flag, 0);

    struct Case {
        double value;
        bool flag;
        int64_t boolOp;
        bool holds;
    };
    const Case cases[] = {
        {5.0, true, 0, true},    {6.0, true, 0, false}, {nan, true, 0, false},
        {5.0, false, 1, true},   {5.0, true, 1, false}, {5.0, true, 5, false},
    };
    for (const Case& c : cases) {
        host.inputs[number].numberValue = c.value;
        host.inputs[flag].boolValue = c.flag;
        boolCondition->setOpValue(c.boolOp);
        const bool holds = evaluateCondition(*numberCondition, host, controller) &&
                           evaluateCondition(*boolCondition, host, controller);
        EXPECT_EQ(holds, c.holds) << c.value << " " << c.flag << " " << c.boolOp;
    }
    // An input of another kind, or none at all, never blocks.
    boolCondition->setInputId(number);
    EXPECT_TRUE(evaluateCondition(*boolCondition, host, controller));
    boolCondition->setInputId(core::Id(7, 7));
    EXPECT_TRUE(evaluateCondition(*boolCondition, host, controller));
}

TEST_F(LayerRuntimeTest, ATriggerFiringServesEachLayerOnce) {
    const core::Id trigger(9, 3);
    host.inputs[trigger] = RuntimeInput{RuntimeInput::Kind::trigger, false, 0.0, {}};
    auto condition = addCondition<TransitionTriggerCondition>(*toB, trigger, 0);
    LayerController first(*layer, host, file);
    LayerController second(*layer, host, file);
    EXPECT_FALSE(evaluateCondition(*condition, host, first)) << "not fired";
    host.inputs[trigger].boolValue = true;
    EXPECT_TRUE(evaluateCondition(*condition, host, first));
    useConditionInLayer(*condition, host, first);
    EXPECT_FALSE(evaluateCondition(*condition, host, first));
    EXPECT_TRUE(evaluateCondition(*condition, host, second));
}

TEST_F(LayerRuntimeTest, MixTimeAndExitTimeTable) {
    struct Case {
        int64_t flags, duration, exitTime;
        double mixTime, exitSeconds, exitAbsolute;
    };
    // The timeline is one second long; a work area 30..60 makes it half.
    const Case cases[] = {
        {0, 0, 0, 0.0, 0.0, 0.0},
        {0, 250, 500, 0.25, 0.5, 0.5},
        {2, 50, 500, 0.5, 0.5, 0.5},        // duration in percent
        {8, 250, 25, 0.25, 0.25, 0.25},     // exit time in percent
        {2 | 8, 100, 100, 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        toB->setFlags(c.flags);
        toB->setDuration(c.duration);
        toB->setExitTime(c.exitTime);
        EXPECT_DOUBLE_EQ(transitionMixTime(*toB, *a), c.mixTime) << c.flags;
        EXPECT_DOUBLE_EQ(transitionExitTimeSeconds(*toB, *a), c.exitSeconds) << c.flags;
        EXPECT_DOUBLE_EQ(transitionExitTimeSeconds(*toB, *a, true), c.exitAbsolute) << c.flags;
        // Percentages of a state without a timeline count nothing.
        EXPECT_DOUBLE_EQ(transitionMixTime(*toB, *entry), (c.flags & 2) ? 0.0 : c.mixTime);
    }
    animation->setEnableWorkArea(true);
    animation->setWorkStart(30);
    animation->setWorkEnd(60);
    toB->setFlags(2 | 8);
    toB->setDuration(50);
    toB->setExitTime(50);
    EXPECT_DOUBLE_EQ(transitionMixTime(*toB, *a), 0.25);
    EXPECT_DOUBLE_EQ(transitionExitTimeSeconds(*toB, *a), 0.25);
    EXPECT_DOUBLE_EQ(transitionExitTimeSeconds(*toB, *a, true), 0.75);
}

TEST_F(LayerRuntimeTest, ExitTimeWaitsForThePlayedTimeInEachLoop) {
    toB->setFlags(4);       // exit time on
    toB->setExitTime(500);  // half a second
    AnimationStateInstance instance(a, animation, 1.0);
    LayerController controller(*layer, host, file);
    struct Step {
        double advance;
        AllowTransition expected;
    };
    animation->setLoop(Loop::loop);
    const Step steps[] = {
        {0.25, AllowTransition::waitingForExit},
        {0.3, AllowTransition::yes},
        // The exit point moves by the loops played before the latest step.
        {0.5, AllowTransition::yes},
        {0.2, AllowTransition::waitingForExit},  // 1.25 played, exit at 1.5
        {0.3, AllowTransition::yes},
    };
    for (const Step& step : steps) {
        instance.advance(step.advance, host);
        EXPECT_EQ(transitionAllowed(*toB, instance, controller, host), step.expected)
            << instance.playback().totalTime();
    }
    toB->setFlags(4 | 1);  // disabled wins
    EXPECT_EQ(transitionAllowed(*toB, instance, controller, host), AllowTransition::no);
    EXPECT_TRUE(transitionAppliesExitCondition(*toB, instance));
    SystemStateInstance system(entry);
    EXPECT_FALSE(transitionAppliesExitCondition(*toB, system));
}

TEST_F(LayerRuntimeTest, TimedTransitionMixesWithAResetAndCompletesOnce) {
    LayerController controller(*layer, host, file);
    ASSERT_EQ(&controller.currentState()->state(), entry.get());
    toB->setDuration(500);
    auto condition = addCondition<TransitionNumberCondition>(*toB, number, 0);
    condition->setValue(1.0);

    controller.apply(0.0);  // entry -> a (untimed)
    EXPECT_EQ(&controller.currentState()->state(), a.get());
    EXPECT_TRUE(a->isCurrentState());
    controller.apply(0.5);
    EXPECT_NEAR(node->x(), 50.0, 1e-9);

    host.inputs[number].numberValue = 1.0;
    EXPECT_TRUE(controller.apply(0.0));
    EXPECT_EQ(&controller.currentState()->state(), b.get());
    EXPECT_EQ(controller.mix(), 0.0);
    EXPECT_TRUE(controller.hasAnimationReset());
    EXPECT_TRUE(controller.apply(0.25));
    EXPECT_DOUBLE_EQ(controller.mix(), 0.5);
    EXPECT_DOUBLE_EQ(toB->transitionProgress(), 0.5);
    controller.apply(0.25);
    EXPECT_EQ(controller.mix(), 1.0);
    EXPECT_FALSE(controller.hasAnimationReset());
    EXPECT_EQ(toB->transitionProgress(), 0.0);
    EXPECT_EQ(host.changes.size(), 2u);
}

// Interpolators are shared with keyframes; a cubic-value one has no plain
// transform and used to throw from the mix.
TEST_F(LayerRuntimeTest, ACubicValueInterpolatorEasesTheMixByItsValueForm) {
    auto interpolator = std::make_shared<CubicValueInterpolator>();
    file.addObject(interpolator);
    toB->setInterpolatorId(interpolator->id());
    toB->setDuration(1000);
    ASSERT_EQ(toB->interpolator(), interpolator.get());
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        EXPECT_NO_THROW(transitionEasedMix(*toB, t));
        EXPECT_NEAR(transitionEasedMix(*toB, t), interpolator->transformValue(0.0, 1.0, t), 1e-12);
    }
    LayerController controller(*layer, host, file);
    addCondition<TransitionNumberCondition>(*toB, number, 0)->setValue(0.0);
    EXPECT_NO_THROW(controller.apply(0.0));
    EXPECT_NO_THROW(controller.apply(0.5));
    EXPECT_EQ(&controller.currentState()->state(), b.get());
}

TEST_F(LayerRuntimeTest, AResetOfADeletedObjectIsSkippedAndTheRestStaysAligned) {
    auto other = addComponent<Node>();
    auto keyed = keyObject(*other);
    auto property = keyProperty(*keyed, nodeX);
    addKeyFrame<KeyFrameDouble>(*property, 0, 7.0);
    auto yKeyed = keyProperty(*keyed, nodeY);
    addKeyFrame<KeyFrameDouble>(*yKeyed, 0, 8.0);
    file.cleanDirt();
    node->setX(11.0);
    other->setX(21.0);
    other->setY(22.0);
    LinearAnimation* list[] = {animation.get()};
    auto reset = animation_reset::fromAnimations(list, file, false);
    ASSERT_GT(reset->writtenSize(), 0u);

    node->setX(0.0);
    other->setX(0.0);
    // The first object in the stream goes mid-transition; the next still gets its values.
    const auto& first = LinearAnimation::IdLess()(node->id(), other->id()) ? node : other;
    const auto& kept = first == node ? other : node;
    file.removeObject(*first);
    file.cleanDirt();
    EXPECT_NO_THROW(reset->apply(file));
    EXPECT_DOUBLE_EQ(kept->x(), kept == node ? 11.0 : 21.0);
    animation_reset::release(std::move(reset));
}

TEST_F(LayerRuntimeTest, ResetRecordsFirstKeyFramesOrCurrentValuesAsFloats) {
    node->setX(0.1);
    LinearAnimation* list[] = {second.get(), animation.get()};
    auto current = animation_reset::fromAnimations(list, file, false);
    auto keyed = animation_reset::fromAnimations(list, file, true);
    node->setX(5.0);
    current->apply(file);
    EXPECT_EQ(node->x(), static_cast<double>(0.1f));
    keyed->apply(file);
    EXPECT_EQ(node->x(), 200.0) << "the first animation decides";
}

TEST(AnimationResetPool, OrderedByCapacityAndFirstLargeEnoughTaken) {
    animation_reset::clearPool();
    KavoFile file;
    std::vector<animation_reset::ResetHandle> handles;
    for (int i = 0; i < 3; ++i) handles.push_back(animation_reset::fromAnimations({}, file, false));
    // Grow two of them by writing past their capacity.
    for (int i = 0; i < 1500; ++i) handles[0]->writeVarUint(1);
    for (int i = 0; i < 3000; ++i) handles[2]->writeVarUint(1);
    animation_reset::release(std::move(handles[0]));
    animation_reset::release(std::move(handles[1]));
    animation_reset::release(std::move(handles[2]));
    EXPECT_EQ(animation_reset::pooledCapacities(), (std::vector<std::size_t>{1024, 2048, 4096}));
    auto empty = animation_reset::fromAnimations({}, file, false);
    EXPECT_EQ(empty->capacity(), 1024u);
    EXPECT_EQ(empty->writtenSize(), 0u);
    EXPECT_EQ(animation_reset::pooledCapacities(), (std::vector<std::size_t>{2048, 4096}));
    empty.reset();
    animation_reset::clearPool();
}

// Blend weights: a 1D state at 0, 50 and 100 and a direct state.
class BlendRuntimeTest : public LayerRuntimeTest {
public:
    BlendRuntimeTest() {
        file.batchSync([&] {
            blend = addState<BlendState1DInput>();
            blend->setInputId(number);
            direct = addState<BlendStateDirect>();
            int order = 1;
            for (double value : {0.0, 50.0, 100.0}) {
                auto added = std::make_shared<BlendAnimation1D>();
                added->setValue(value);
                added->setBlendStateId(blend->id());
                added->setAnimationId(animation->id());
                added->setAnimationOrder(FractionalIndex(order++, 10));
                oneD.push_back(file.addObject(added));
            }
            auto d = std::make_shared<BlendAnimationDirect>();
            d->setBlendStateId(direct->id());
            d->setAnimationId(animation->id());
            d->setAnimationOrder(FractionalIndex(1, 2));
            directAnimation = file.addObject(d);
        });
        file.cleanDirt();
    }
    std::vector<double> weights(double input) {
        host.inputs[number].numberValue = input;
        BlendState1DInstance instance(blend, *blend, file);
        instance.advance(0.0, host);
        std::vector<double> result;
        for (const auto& added : oneD) result.push_back(added->mix().value());
        return result;
    }

    std::shared_ptr<BlendState1DInput> blend;
    std::shared_ptr<BlendStateDirect> direct;
    std::vector<std::shared_ptr<BlendAnimation1D>> oneD;
    std::shared_ptr<BlendAnimationDirect> directAnimation;
};

TEST_F(BlendRuntimeTest, OneDimensionalWeights) {
    struct Case {
        double input;
        std::vector<double> weights;
    };
    const Case cases[] = {
        {25, {0.5, 0.5, 0}}, {50, {0, 1, 0}},   {-10, {1, 0, 0}},
        {120, {0, 0, 1}},    {75, {0, 0.25 + 0.25, 0.5}}, {100, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const auto got = weights(c.input);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.weights[i], 1e-12) << "input " << c.input << " animation " << i;
        }
    }
    // Two animations sharing a value share the weight of that value.
    oneD[2]->setValue(50.0);
    EXPECT_EQ(weights(25), (std::vector<double>{0.5, 0.5, 0.5}));
}

TEST_F(BlendRuntimeTest, DirectWeightsAreClampedPercentages) {
    struct Case {
        int64_t source;
        double input, mixValue;
        std::optional<double> bound;
        double expected;
    };
    const Case cases[] = {
        {0, 150, 0, std::nullopt, 1.0},  {0, -20, 0, std::nullopt, 0.0},
        {0, 37, 0, std::nullopt, 0.37},  {1, 0, 60, std::nullopt, 0.6},
        {2, 0, 0, 80.0, 0.8},            {7, 0, 10, std::nullopt, 0.1},
    };
    for (const Case& c : cases) {
        directAnimation->setBlendSource(c.source);
        directAnimation->setInputId(number);
        directAnimation->setMixValue(c.mixValue);
        directAnimation->setBindablePropertyId(core::Id(9, 50));
        host.inputs[number].numberValue = c.input;
        host.bound.clear();
        if (c.bound) host.bound[core::Id(9, 50)] = *c.bound;
        BlendStateDirectInstance instance(direct, *direct);
        instance.advance(0.0, host);
        ASSERT_EQ(instance.animations().size(), 1u);
        EXPECT_NEAR(instance.animations()[0].mix, c.expected, 1e-12) << c.source << " " << c.input;
    }
    // A bound property that is not a number keeps the mix it had.
    directAnimation->setBlendSource(2);
    host.bound.clear();
    BlendStateDirectInstance instance(direct, *direct);
    instance.advance(0.0, host);
    EXPECT_EQ(instance.animations()[0].mix, 0.0);
}

}  // namespace
}  // namespace kavo::model
