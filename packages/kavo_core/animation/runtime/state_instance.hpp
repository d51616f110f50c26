#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/animation/linear_animation_instance.hpp"
#include "kavo_core/animation/runtime/animation_reset.hpp"

namespace kavo::model {

class BlendAnimation;
class BlendState;
class KavoCoreContext;
class LayerState;
class LinearAnimation;
class StateMachineHost;

// The playback of one state of a layer, owned by the layer's controller.
// Keeps its state (and timelines) alive while it plays. UI thread only.
class StateInstance {
public:
    explicit StateInstance(std::shared_ptr<LayerState> state);
    virtual ~StateInstance() = default;
    StateInstance(const StateInstance&) = delete;
    StateInstance& operator=(const StateInstance&) = delete;

    LayerState& state() const { return *state_; }
    virtual void advance(double /*elapsed*/, StateMachineHost& /*host*/) {}
    virtual void apply(KavoCoreContext& /*core*/, double /*mix*/) {}
    virtual bool keepGoing() const { return false; }
    virtual double progress() const { return 0.0; }
    virtual void clearSpilledTime() {}
    // The timelines played, for an animation reset.
    virtual void appendAnimations(std::vector<LinearAnimation*>& /*out*/) const {}
    // The playback an exit time is measured on (animation states).
    virtual const LinearAnimationInstance* animationInstance() const { return nullptr; }

private:
    std::shared_ptr<LayerState> state_;
};

// Entry, any and exit states, and animation states without a timeline.
class SystemStateInstance : public StateInstance {
public:
    using StateInstance::StateInstance;
};

class AnimationStateInstance : public StateInstance {
public:
    AnimationStateInstance(std::shared_ptr<LayerState> state,
                           std::shared_ptr<LinearAnimation> animation, double speed);
    void advance(double elapsed, StateMachineHost& host) override;
    void apply(KavoCoreContext& core, double mix) override;
    bool keepGoing() const override { return animation_.shouldKeepGoing(speed_); }
    double progress() const override { return animation_.progress(); }
    void clearSpilledTime() override { animation_.clearSpilledTime(); }
    void appendAnimations(std::vector<LinearAnimation*>& out) const override;
    const LinearAnimationInstance* animationInstance() const override { return &animation_; }
    LinearAnimationInstance& playback() { return animation_; }

private:
    LinearAnimationInstance animation_;
    double speed_;
};

// One timeline of a blend state and the weight it got in the last advance.
struct BlendStateAnimationInstance {
    std::shared_ptr<BlendAnimation> blendAnimation;
    LinearAnimationInstance animation;
    double mix = 0.0;
    double value = 0.0;  // 1D: the blend animation's value
};

class BlendStateInstance : public StateInstance {
public:
    BlendStateInstance(std::shared_ptr<LayerState> state, BlendState& blend);
    void advance(double elapsed, StateMachineHost& host) override;
    void apply(KavoCoreContext& core, double mix) override;
    bool keepGoing() const override { return true; }
    double progress() const override;
    void appendAnimations(std::vector<LinearAnimation*>& out) const override;
    const std::vector<BlendStateAnimationInstance>& animations() const { return animations_; }
    // The playback of the blend animation, none when it is not played.
    const LinearAnimationInstance* playbackOf(const BlendAnimation* blendAnimation) const;

protected:
    std::vector<BlendStateAnimationInstance> animations_;
    std::size_t reference_ = 0;  // count: none
};

// Weights the two animations bracketing the blend value.
class BlendState1DInstance : public BlendStateInstance {
public:
    BlendState1DInstance(std::shared_ptr<LayerState> state, BlendState& blend,
                         KavoCoreContext& core);
    void advance(double elapsed, StateMachineHost& host) override;
    void apply(KavoCoreContext& core, double mix) override;
    bool hasReset() const { return reset_ != nullptr; }
    // The position of the first animation whose value exceeds `value`, or
    // of one equal to it.
    std::size_t animationIndex(double value) const;

private:
    double blendValue(StateMachineHost& host) const;
    // Sorts again when a value changed since the last sort (the editor may
    // move animations on the axis while playing).
    void sortByValue(bool force);

    animation_reset::ResetHandle reset_;
    std::optional<std::size_t> to_;
    std::optional<std::size_t> from_;
};

// Every animation weighted on its own, in percent.
class BlendStateDirectInstance : public BlendStateInstance {
public:
    using BlendStateInstance::BlendStateInstance;
    void advance(double elapsed, StateMachineHost& host) override;
};

// The instance that plays `state`.
std::unique_ptr<StateInstance> makeStateInstance(LayerState& state, KavoCoreContext& core);

}  // namespace kavo::model
