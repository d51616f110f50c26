#include "kavo_core/animation/runtime/transition_runtime.hpp"

#include <cmath>
#include <optional>

#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/blend_animation.hpp"
#include "kavo_core/animation/key_frame_interpolator.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/runtime/state_instance.hpp"
#include "kavo_core/animation/runtime/state_machine_host.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/generated/blend_state_transition.hpp"
#include "kavo_core/assets/scripted_users.hpp"
#include "kavo_core/generated/transition_bool_condition.hpp"
#include "kavo_core/generated/transition_focus_condition.hpp"
#include "kavo_core/generated/transition_number_condition.hpp"
#include "kavo_core/generated/transition_property_artboard_comparator.hpp"
#include "kavo_core/generated/transition_property_component_comparator.hpp"
#include "kavo_core/generated/transition_property_view_model_comparator.hpp"
#include "kavo_core/generated/transition_trigger_condition.hpp"
#include "kavo_core/generated/transition_value_boolean_comparator.hpp"
#include "kavo_core/generated/transition_value_id_comparator.hpp"
#include "kavo_core/generated/transition_value_number_comparator.hpp"
#include "kavo_core/generated/transition_value_trigger_comparator.hpp"
#include "kavo_core/generated/transition_view_model_condition.hpp"

namespace kavo::model {

namespace {

constexpr core::TypeKey triggerConditionKey = 68;
constexpr core::TypeKey numberConditionKey = 70;
constexpr core::TypeKey boolConditionKey = 71;
constexpr core::TypeKey viewModelConditionKey = 482;
constexpr core::TypeKey artboardConditionKey = 497;
constexpr core::TypeKey focusConditionKey = 1038;
constexpr core::TypeKey scriptedConditionKey = 647;

constexpr int64_t durationIsPercentageFlag = 2;
constexpr int64_t enableExitTimeFlag = 4;
constexpr int64_t exitTimeIsPercentageFlag = 8;

// A component comparator on a view-model value's stored value reads what
// is played instead.
core::PropertyKey comparandPlaybackKey(core::PropertyKey key) {
    switch (key) {
        case 555: return 556;
        case 560: return 684;
        case 561: return 562;
        case 575: return 576;
        case 593: return 594;
        case 687: return 688;
        case 814: return 815;
        case 824: return 822;
        case 846: return 847;
        default: return key;
    }
}

// What one side of a comparison reads, by kind; missing pieces read as none.
struct ComparandValue {
    enum class Kind : uint8_t { none, number, boolean, integer, id };
    Kind kind = Kind::none;
    double number = 0.0;
    bool boolean = false;
    int64_t integer = 0;
    core::Id id;
};

ComparandValue readComponentComparand(const TransitionPropertyComponentComparator& comparator) {
    ComparandValue result;
    const auto target = comparator.context().resolve(comparator.objectId());
    if (!target) return result;
    const auto key = comparandPlaybackKey(static_cast<core::PropertyKey>(comparator.propertyKey()));
    const PropertyValue value = KavoCoreContext::getPropertyValue(*target, key);
    if (const auto* number = std::get_if<double>(&value)) {
        result.kind = ComparandValue::Kind::number;
        result.number = *number;
    } else if (const auto* integer = std::get_if<int64_t>(&value)) {
        result.kind = ComparandValue::Kind::integer;
        result.integer = *integer;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        result.kind = ComparandValue::Kind::boolean;
        result.boolean = *flag;
    } else if (const auto* id = std::get_if<core::Id>(&value)) {
        result.kind = ComparandValue::Kind::id;
        result.id = *id;
    }
    return result;
}

ComparandValue readComparand(const core::Core* comparator, StateMachineHost& host,
                             const LayerController& layer) {
    ComparandValue result;
    if (comparator == nullptr) return result;
    if (const auto* number = dynamic_cast<const TransitionValueNumberComparator*>(comparator)) {
        result.kind = ComparandValue::Kind::number;
        result.number = number->value();
    } else if (const auto* flag = dynamic_cast<const TransitionValueBooleanComparator*>(comparator)) {
        result.kind = ComparandValue::Kind::boolean;
        result.boolean = flag->value();
    } else if (const auto* trigger = dynamic_cast<const TransitionValueTriggerComparator*>(comparator)) {
        result.kind = ComparandValue::Kind::integer;
        result.integer = trigger->value();
    } else if (const auto* id = dynamic_cast<const TransitionValueIdComparator*>(comparator)) {
        result.kind = ComparandValue::Kind::id;
        result.id = id->value();
    } else if (const auto* artboard =
                   dynamic_cast<const TransitionPropertyArtboardComparator*>(comparator)) {
        // Without an artboard there is nothing to measure: the side is none.
        const auto size = host.artboardSize();
        if (!size) return result;
        result.kind = ComparandValue::Kind::number;
        switch (artboard->propertyType()) {
            case 0: result.number = size->first; break;
            case 1: result.number = size->second; break;
            case 2: result.number = size->first / size->second; break;
            default: result.number = 0.0; break;
        }
    } else if (const auto* viewModel =
                   dynamic_cast<const TransitionPropertyViewModelComparator*>(comparator)) {
        if (const auto number = host.bindableNumber(viewModel->bindablePropertyId())) {
            result.kind = ComparandValue::Kind::number;
            result.number = *number;
        } else if (const auto other =
                       host.bindableUintOrId(viewModel->bindablePropertyId(), layer)) {
            if (other->integer) {
                result.kind = ComparandValue::Kind::integer;
                result.integer = *other->integer;
            } else if (other->id) {
                result.kind = ComparandValue::Kind::id;
                result.id = *other->id;
            }
        }
    } else if (const auto* component =
                   dynamic_cast<const TransitionPropertyComponentComparator*>(comparator)) {
        return readComponentComparand(*component);
    }
    return result;
}

bool compareComparands(int64_t opValue, const ComparandValue& a, const ComparandValue& b) {
    using Kind = ComparandValue::Kind;
    const auto asNumber = [](const ComparandValue& v) {
        return v.kind == Kind::number ? v.number : static_cast<double>(v.integer);
    };
    const bool numeric = (a.kind == Kind::number || a.kind == Kind::integer) &&
                         (b.kind == Kind::number || b.kind == Kind::integer);
    if (numeric && (a.kind == Kind::number || b.kind == Kind::number)) {
        return compareNumbers(opValue, asNumber(a), asNumber(b));
    }
    // Integers, ids and flags compare for equality only.
    bool equal = false;
    if (a.kind == Kind::integer && b.kind == Kind::integer) {
        equal = a.integer == b.integer;
    } else if (a.kind == Kind::id && b.kind == Kind::id) {
        equal = a.id == b.id;
    } else if (a.kind == Kind::boolean && b.kind == Kind::boolean) {
        equal = a.boolean == b.boolean;
    } else {
        return false;
    }
    if (opValue == static_cast<int64_t>(TransitionConditionOp::equal)) return equal;
    if (opValue == static_cast<int64_t>(TransitionConditionOp::notEqual)) return !equal;
    return false;
}

const core::Core* resolveComparator(const core::Core& condition, const core::Id& id) {
    return condition.context().resolve(id).get();
}

bool evaluateViewModelCondition(const TransitionViewModelCondition& condition,
                                StateMachineHost& host, const LayerController& layer) {
    const core::Core* left = resolveComparator(condition, condition.leftComparatorId());
    const core::Core* right = resolveComparator(condition, condition.rightComparatorId());
    if (left == nullptr || right == nullptr) return false;
    const ComparandValue a = readComparand(left, host, layer);
    if (a.kind == ComparandValue::Kind::none) return false;
    // "self" stands for the left operand.
    const bool self = right->coreType() == 593;
    const ComparandValue b = self ? a : readComparand(right, host, layer);
    if (b.kind == ComparandValue::Kind::none) return false;
    return compareComparands(condition.opValue(), a, b);
}

bool evaluateFocusCondition(const TransitionViewModelCondition& condition, StateMachineHost& host) {
    const auto* right = dynamic_cast<const TransitionPropertyComponentComparator*>(
        resolveComparator(condition, condition.rightComparatorId()));
    const auto* left = dynamic_cast<const TransitionPropertyComponentComparator*>(
        resolveComparator(condition, condition.leftComparatorId()));
    const auto* target = right != nullptr ? right : left;
    if (target == nullptr) return false;
    const auto focused = host.isFocused(target->objectId());
    if (!focused) return false;
    return condition.opValue() == static_cast<int64_t>(TransitionConditionOp::equal) ? *focused
                                                                                      : !*focused;
}

const LinearAnimationInstance* exitPlayback(const StateTransition& transition,
                                            const StateInstance& from) {
    if (const auto* blendTransition = dynamic_cast<const BlendStateTransition*>(&transition)) {
        const auto* blend = dynamic_cast<const BlendStateInstance*>(&from);
        if (blend == nullptr) return nullptr;
        const auto exit = transition.context().resolve<BlendAnimation>(
            blendTransition->exitBlendAnimationId());
        return exit ? blend->playbackOf(exit.get()) : nullptr;
    }
    return from.animationInstance();
}

const LinearAnimation* exitAnimation(const StateTransition& transition, const LayerState& state) {
    if (const auto* blendTransition = dynamic_cast<const BlendStateTransition*>(&transition)) {
        const auto exit =
            transition.context().resolve<BlendAnimation>(blendTransition->exitBlendAnimationId());
        return exit ? exit->animation() : nullptr;
    }
    const auto* animationState = dynamic_cast<const AnimationState*>(&state);
    return animationState != nullptr ? animationState->animation() : nullptr;
}

}  // namespace

bool compareNumbers(int64_t opValue, double a, double b) {
    switch (opValue) {
        case 0: return a == b;
        case 1: return a != b;
        case 2: return a <= b;
        case 3: return a >= b;
        case 4: return a < b;
        case 5: return a > b;
        default: return false;
    }
}

bool evaluateCondition(const TransitionCondition& condition, StateMachineHost& host,
                       const LayerController& layer) {
    switch (condition.coreType()) {
        case boolConditionKey: {
            const auto& bool_ = static_cast<const TransitionBoolCondition&>(condition);
            const RuntimeInput* input = host.input(bool_.inputId());
            if (input == nullptr || input->kind != RuntimeInput::Kind::boolean) return true;
            if (bool_.opValue() == 0) return input->boolValue;
            if (bool_.opValue() == 1) return !input->boolValue;
            return false;
        }
        case numberConditionKey: {
            const auto& number = static_cast<const TransitionNumberCondition&>(condition);
            const RuntimeInput* input = host.input(number.inputId());
            if (input == nullptr || input->kind != RuntimeInput::Kind::number) return true;
            return compareNumbers(number.opValue(), input->numberValue, number.value());
        }
        case triggerConditionKey: {
            const auto& trigger = static_cast<const TransitionTriggerCondition&>(condition);
            const RuntimeInput* input = host.input(trigger.inputId());
            if (input == nullptr || input->kind != RuntimeInput::Kind::trigger) return true;
            return input->boolValue && !input->isUsedInLayer(layer);
        }
        case viewModelConditionKey:
        case artboardConditionKey:
            return evaluateViewModelCondition(
                static_cast<const TransitionViewModelCondition&>(condition), host, layer);
        case focusConditionKey:
            return evaluateFocusCondition(
                static_cast<const TransitionViewModelCondition&>(condition), host);
        case scriptedConditionKey:
            return host.evaluateScript(static_cast<const ScriptedTransitionCondition&>(condition))
                .value_or(false);
        default:
            return false;
    }
}

void useConditionInLayer(const TransitionCondition& condition, StateMachineHost& host,
                         const LayerController& layer) {
    if (condition.coreType() == triggerConditionKey) {
        const auto& trigger = static_cast<const TransitionTriggerCondition&>(condition);
        RuntimeInput* input = host.input(trigger.inputId());
        if (input != nullptr && input->kind == RuntimeInput::Kind::trigger) input->useInLayer(layer);
        return;
    }
    if (condition.coreType() == viewModelConditionKey) {
        const auto& viewModel = static_cast<const TransitionViewModelCondition&>(condition);
        const auto* left = dynamic_cast<const TransitionPropertyViewModelComparator*>(
            resolveComparator(condition, viewModel.leftComparatorId()));
        if (left != nullptr) host.useBindableInLayer(left->bindablePropertyId(), layer);
    }
}

AllowTransition transitionAllowed(const StateTransition& transition, const StateInstance& from,
                                  const LayerController& layer, StateMachineHost& host) {
    if (transition.isDisabled()) return AllowTransition::no;
    for (const TransitionCondition* condition : transition.conditions()) {
        if (!evaluateCondition(*condition, host, layer)) return AllowTransition::no;
    }
    if ((transition.flags() & enableExitTimeFlag) == 0) return AllowTransition::yes;
    const LinearAnimationInstance* playback = exitPlayback(transition, from);
    if (playback == nullptr) return AllowTransition::yes;
    const LinearAnimation& animation = playback->animation();
    const double duration = animation.endSeconds() - animation.startSeconds();
    double exit = transitionExitTimeSeconds(transition, from.state());
    if (exit <= duration && animation.loop() != Loop::oneShot) {
        exit += std::floor(playback->lastTotalTime() / duration) * duration;
    }
    return playback->totalTime() < exit ? AllowTransition::waitingForExit : AllowTransition::yes;
}

void useTransitionInLayer(const StateTransition& transition, StateMachineHost& host,
                          const LayerController& layer) {
    for (const TransitionCondition* condition : transition.conditions()) {
        useConditionInLayer(*condition, host, layer);
    }
}

double transitionMixTime(const StateTransition& transition, const LayerState& state) {
    const auto duration = static_cast<double>(transition.duration());
    if (duration == 0.0) return 0.0;
    if ((transition.flags() & durationIsPercentageFlag) == 0) return duration / 1000.0;
    const auto* animationState = dynamic_cast<const AnimationState*>(&state);
    const LinearAnimation* animation =
        animationState != nullptr ? animationState->animation() : nullptr;
    if (animation == nullptr) return 0.0;
    return duration / 100.0 * (animation->endSeconds() - animation->startSeconds());
}

double transitionExitTimeSeconds(const StateTransition& transition, const LayerState& state,
                                 bool absolute) {
    const auto exitTime = static_cast<double>(transition.exitTime());
    if ((transition.flags() & exitTimeIsPercentageFlag) == 0) return exitTime / 1000.0;
    const LinearAnimation* animation = exitAnimation(transition, state);
    if (animation == nullptr) return 0.0;
    const double seconds = exitTime / 100.0 * (animation->endSeconds() - animation->startSeconds());
    return absolute ? seconds + animation->startSeconds() : seconds;
}

bool transitionAppliesExitCondition(const StateTransition& transition, const StateInstance& from) {
    return (transition.flags() & enableExitTimeFlag) != 0 &&
           dynamic_cast<const AnimationStateInstance*>(&from) != nullptr;
}

double transitionEasedMix(const StateTransition& transition, double mix) {
    const KeyFrameInterpolator* interpolator = transition.interpolator();
    return interpolator != nullptr ? interpolator->transformValue(0.0, 1.0, mix) : mix;
}

}  // namespace kavo::model
