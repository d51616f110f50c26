#pragma once

#include <functional>
#include <memory>

#include "core/store/id.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::core {
class CoreContext;
}

namespace kavo::model {

class KeyFrameInterpolator;

// The interpolator a converter shapes its fraction with, followed by id: its
// curve changes reach the converter through `onChange`.
class InterpolatorLink {
public:
    KeyFrameInterpolator* interpolator() const { return interpolator_.get(); }
    const std::shared_ptr<KeyFrameInterpolator>& held() const { return interpolator_; }
    bool follows(const core::Id& id) const;
    // Follows the interpolator named `id` in `file` (none when absent).
    void follow(const core::CoreContext* file, const core::Id& id, std::function<void()> onChange);
    void follow(std::shared_ptr<KeyFrameInterpolator> interpolator, std::function<void()> onChange);
    // The fraction shaped by the interpolator; unchanged without one, and by
    // a cubic-value interpolator, whose curve needs values, not a fraction.
    double shape(double t) const;

private:
    std::shared_ptr<KeyFrameInterpolator> interpolator_;
    utilities::Subscription changes_;
};

}  // namespace kavo::model
