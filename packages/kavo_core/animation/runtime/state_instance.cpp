#include "kavo_core/animation/runtime/state_instance.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/blend_animation.hpp"
#include "kavo_core/animation/blend_animation_1d.hpp"
#include "kavo_core/animation/blend_state.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/runtime/state_machine_host.hpp"
#include "kavo_core/generated/blend_animation_direct.hpp"
#include "kavo_core/generated/blend_state1_d_input.hpp"
#include "kavo_core/generated/blend_state1_d_view_model.hpp"
#include "kavo_core/generated/blend_state_direct.hpp"
#include "kavo_core/generated/state_machine_number.hpp"

namespace kavo::model {

namespace {

std::shared_ptr<LinearAnimation> sharedTimeline(LinearAnimation* animation) {
    if (animation == nullptr) return nullptr;
    return std::static_pointer_cast<LinearAnimation>(animation->shared_from_this());
}

// The controller's value of a number input, else the input's own value, else 0.
double numberInputValue(const core::Core& owner, const core::Id& inputId, StateMachineHost& host) {
    if (RuntimeInput* input = host.input(inputId)) {
        if (input->kind == RuntimeInput::Kind::number) return input->numberValue;
    }
    if (auto number = owner.context().resolve<StateMachineNumber>(inputId)) return number->value();
    return 0.0;
}

}  // namespace

bool RuntimeInput::isUsedInLayer(const LayerController& layer) const {
    return std::find(usedInLayers.begin(), usedInLayers.end(), &layer) != usedInLayers.end();
}

bool RuntimeInput::useInLayer(const LayerController& layer) {
    if (isUsedInLayer(layer)) return false;
    usedInLayers.push_back(&layer);
    return true;
}

StateInstance::StateInstance(std::shared_ptr<LayerState> state) : state_(std::move(state)) {}

AnimationStateInstance::AnimationStateInstance(std::shared_ptr<LayerState> state,
                                               std::shared_ptr<LinearAnimation> animation,
                                               double speed)
    : StateInstance(std::move(state)), animation_(std::move(animation), speed), speed_(speed) {}

void AnimationStateInstance::advance(double elapsed, StateMachineHost& host) {
    animation_.advance(elapsed * speed_, host.keyedCallbackReporter());
}

void AnimationStateInstance::apply(KavoCoreContext& core, double mix) {
    animation_.apply(core, mix);
}

void AnimationStateInstance::appendAnimations(std::vector<LinearAnimation*>& out) const {
    out.push_back(const_cast<LinearAnimation*>(&animation_.animation()));
}

BlendStateInstance::BlendStateInstance(std::shared_ptr<LayerState> state, BlendState& blend)
    : StateInstance(std::move(state)) {
    for (BlendAnimation* blendAnimation : blend.animations()) {
        auto timeline = sharedTimeline(blendAnimation->animation());
        if (!timeline) continue;
        auto* oneD = dynamic_cast<BlendAnimation1D*>(blendAnimation);
        animations_.push_back({std::static_pointer_cast<BlendAnimation>(blendAnimation->shared_from_this()),
                               LinearAnimationInstance(std::move(timeline)), 0.0,
                               oneD != nullptr ? oneD->value() : 0.0});
    }
    reference_ = animations_.size();
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        if (animations_[i].animation.animation().loop() != Loop::oneShot) {
            reference_ = i;
            break;
        }
    }
    if (reference_ == animations_.size() && !animations_.empty()) reference_ = 0;
}

void BlendStateInstance::advance(double elapsed, StateMachineHost& host) {
    for (auto& instance : animations_) {
        if (instance.animation.keepGoing()) {
            instance.animation.advance(elapsed, host.keyedCallbackReporter());
        }
    }
}

void BlendStateInstance::apply(KavoCoreContext& core, double mix) {
    for (auto& instance : animations_) {
        const double m = instance.mix * mix;
        if (m != 0.0) instance.animation.apply(core, m);
    }
}

double BlendStateInstance::progress() const {
    return reference_ < animations_.size() ? animations_[reference_].animation.progress() : 0.0;
}

void BlendStateInstance::appendAnimations(std::vector<LinearAnimation*>& out) const {
    const auto* blend = dynamic_cast<const BlendState*>(&state());
    if (blend == nullptr) return;
    for (BlendAnimation* blendAnimation : blend->animations()) {
        if (LinearAnimation* timeline = blendAnimation->animation()) out.push_back(timeline);
    }
}

const LinearAnimationInstance* BlendStateInstance::playbackOf(
    const BlendAnimation* blendAnimation) const {
    for (const auto& instance : animations_) {
        if (instance.blendAnimation.get() == blendAnimation) return &instance.animation;
    }
    return nullptr;
}

BlendState1DInstance::BlendState1DInstance(std::shared_ptr<LayerState> state, BlendState& blend,
                                           KavoCoreContext& core)
    : BlendStateInstance(std::move(state), blend) {
    sortByValue(true);
    if ((blend.flags() & 2) != 0) {
        std::vector<LinearAnimation*> timelines;
        for (const auto& instance : animations_) {
            timelines.push_back(const_cast<LinearAnimation*>(&instance.animation.animation()));
        }
        reset_ = animation_reset::fromAnimations(timelines, core, true);
    }
}

void BlendState1DInstance::sortByValue(bool force) {
    bool changed = force;
    for (auto& instance : animations_) {
        const auto* oneD = static_cast<const BlendAnimation1D*>(instance.blendAnimation.get());
        const double value = oneD->value();
        if (!(value == instance.value)) {
            instance.value = value;
            changed = true;
        }
    }
    if (!changed) return;
    // The reference instance was picked in the state's order; it follows
    // its blend animation through the sort.
    const BlendAnimation* reference =
        reference_ < animations_.size() ? animations_[reference_].blendAnimation.get() : nullptr;
    std::stable_sort(animations_.begin(), animations_.end(),
                     [](const BlendStateAnimationInstance& a, const BlendStateAnimationInstance& b) {
                         return a.value < b.value;
                     });
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        if (animations_[i].blendAnimation.get() == reference) reference_ = i;
    }
}

std::size_t BlendState1DInstance::animationIndex(double value) const {
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(animations_.size()) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        const double midValue = animations_[static_cast<std::size_t>(mid)].value;
        if (midValue < value) {
            lo = mid + 1;
        } else if (midValue > value) {
            hi = mid - 1;
        } else {
            return static_cast<std::size_t>(mid);
        }
    }
    return static_cast<std::size_t>(lo);
}

double BlendState1DInstance::blendValue(StateMachineHost& host) const {
    const LayerState& layerState = state();
    if (const auto* input = dynamic_cast<const BlendState1DInput*>(&layerState)) {
        return numberInputValue(layerState, input->inputId(), host);
    }
    if (const auto* viewModel = dynamic_cast<const BlendState1DViewModel*>(&layerState)) {
        return host.bindableNumber(viewModel->bindablePropertyId()).value_or(0.0);
    }
    return 0.0;
}

void BlendState1DInstance::advance(double elapsed, StateMachineHost& host) {
    BlendStateInstance::advance(elapsed, host);
    sortByValue(false);
    const double value = blendValue(host);
    const std::size_t index = animationIndex(value);
    const std::size_t count = animations_.size();
    to_ = index < count ? std::optional<std::size_t>(index) : std::nullopt;
    from_ = index >= 1 && index - 1 < count ? std::optional<std::size_t>(index - 1) : std::nullopt;
    double mix = 1.0;
    double mixFrom = 1.0;
    if (to_ && from_ && animations_[*to_].value != animations_[*from_].value) {
        const double low = animations_[*from_].value;
        const double high = animations_[*to_].value;
        mix = (value - low) / (high - low);
        mixFrom = 1.0 - mix;
    }
    for (auto& instance : animations_) {
        if (to_ && instance.value == animations_[*to_].value) {
            instance.mix = mix;
        } else if (from_ && instance.value == animations_[*from_].value) {
            instance.mix = mixFrom;
        } else {
            instance.mix = 0.0;
        }
        static_cast<BlendAnimation1D*>(instance.blendAnimation.get())->mix().setValue(instance.mix);
    }
}

void BlendState1DInstance::apply(KavoCoreContext& core, double mix) {
    if (reset_) reset_->apply(core);
    BlendStateInstance::apply(core, mix);
}

void BlendStateDirectInstance::advance(double elapsed, StateMachineHost& host) {
    BlendStateInstance::advance(elapsed, host);
    for (auto& instance : animations_) {
        const auto* direct = dynamic_cast<const BlendAnimationDirect*>(instance.blendAnimation.get());
        if (direct == nullptr) continue;
        double value = 0.0;
        switch (direct->blendSource()) {
            case 0:
                value = numberInputValue(*direct, direct->inputId(), host);
                break;
            case 2: {
                const auto bound = host.bindableNumber(direct->bindablePropertyId());
                if (!bound) continue;  // keeps the mix it had
                value = *bound;
                break;
            }
            default:
                value = direct->mixValue();
                break;
        }
        instance.mix = std::clamp(value / 100.0, 0.0, 1.0);
    }
}

std::unique_ptr<StateInstance> makeStateInstance(LayerState& state, KavoCoreContext& core) {
    auto shared = std::static_pointer_cast<LayerState>(state.shared_from_this());
    if (auto* animationState = dynamic_cast<AnimationState*>(&state)) {
        if (auto timeline = sharedTimeline(animationState->animation())) {
            return std::make_unique<AnimationStateInstance>(std::move(shared), std::move(timeline),
                                                            animationState->speed());
        }
        return std::make_unique<SystemStateInstance>(std::move(shared));
    }
    if (auto* blend = dynamic_cast<BlendStateDirect*>(&state)) {
        return std::make_unique<BlendStateDirectInstance>(std::move(shared), *blend);
    }
    if (auto* blend = dynamic_cast<BlendState*>(&state)) {
        return std::make_unique<BlendState1DInstance>(std::move(shared), *blend, core);
    }
    return std::make_unique<SystemStateInstance>(std::move(shared));
}

}  // namespace kavo::model
