#pragma once

#include <cstdint>
#include <memory>

#include "kavo_core/animation/key_frame.hpp"
#include "kavo_core/animation/key_frame_interpolation.hpp"
#include "kavo_core/generated/interpolating_key_frame_base.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::model {

class Interpolator;

// A keyframe that may blend towards the next one through a shared
// interpolator, linked by id.
class InterpolatingKeyFrame : public InterpolatingKeyFrameBase {
public:
    // A stored number past the known types reads as hold.
    KeyFrameInterpolation interpolation() const;
    void setInterpolation(KeyFrameInterpolation type) {
        setInterpolationType(static_cast<int64_t>(type));
    }

    Interpolator* interpolator() const { return interpolator_; }
    // Moves the listener, writes interpolatorId and tells the keyed property.
    // Anything that is not an interpolator counts as none.
    void setInterpolator(const std::shared_ptr<core::Core>& interpolator);
    // The interpolator used while `instance` plays.
    Interpolator* effectiveInterpolator(const LinearAnimationInstance* instance) const;

    void onAddedDirty() override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void interpolationTypeChanged(int64_t from, int64_t to) override;
    void interpolatorIdChanged(const core::Id& from, const core::Id& to) override;
    void interpolationChanged();

private:
    // Moves the listener to `object`'s curve; false when nothing changed.
    bool link(const std::shared_ptr<core::Core>& object);

    std::shared_ptr<core::Core> interpolatorObject_;
    Interpolator* interpolator_ = nullptr;
    utilities::Subscription interpolatorSubscription_;
};

}  // namespace kavo::model
