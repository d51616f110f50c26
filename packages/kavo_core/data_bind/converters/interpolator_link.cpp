#include "kavo_core/data_bind/converters/interpolator_link.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/animation/key_frame_interpolator.hpp"

namespace kavo::model {

bool InterpolatorLink::follows(const core::Id& id) const {
    return interpolator_ ? interpolator_->id() == id : id == core::Id::zero;
}

void InterpolatorLink::follow(const core::CoreContext* file, const core::Id& id,
                              std::function<void()> onChange) {
    follow(file != nullptr ? file->resolve<KeyFrameInterpolator>(id) : nullptr, std::move(onChange));
}

void InterpolatorLink::follow(std::shared_ptr<KeyFrameInterpolator> interpolator,
                           std::function<void()> onChange) {
    changes_.cancel();
    interpolator_ = std::move(interpolator);
    if (interpolator_ && onChange) changes_ = interpolator_->propertiesChanged().listen(std::move(onChange));
}

double InterpolatorLink::shape(double t) const {
    if (!interpolator_ || dynamic_cast<const CubicValueInterpolator*>(interpolator_.get()) != nullptr) {
        return t;
    }
    return interpolator_->transform(t);
}

}  // namespace kavo::model
