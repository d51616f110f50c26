#pragma once

#include <functional>
#include <memory>

#include "core/store/id.hpp"
#include "kavo_core/animation/key_frame_interpolator.hpp"
#include "kavo_core/data_bind/converters/data_converter.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::core {
class CoreContext;
}

namespace kavo::model {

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

// A converter kind over `Base` (a generated base with `interpolatorId`) that
// follows its interpolator: its curve changes are the converter's changes,
// and a clone shares the interpolator object.
template <class Base>
class InterpolatedConverter : public Base {
public:
    KeyFrameInterpolator* interpolator() const { return link_.interpolator(); }
    void setInterpolator(const std::shared_ptr<KeyFrameInterpolator>& interpolator) {
        if (interpolator.get() == this->interpolator()) return;
        link_.follow(interpolator, changed());
        this->setInterpolatorId(interpolator ? interpolator->id() : core::Id::zero);
    }
    void onAddedDirty() override { link_.follow(this->nullableContext(), this->interpolatorId(), changed()); }

protected:
    const InterpolatorLink& link() const { return link_; }
    void interpolatorIdChanged(const core::Id& /*from*/, const core::Id& to) override {
        if (!link_.follows(to)) link_.follow(this->nullableContext(), to, changed());
        this->changes().notifyListeners();
    }
    void cloneParts(DataConverter& copy) const override {
        auto& other = static_cast<InterpolatedConverter&>(copy);
        other.link_.follow(link_.held(), other.changed());
    }

private:
    std::function<void()> changed() {
        return [this] { this->changes().notifyListeners(); };
    }
    InterpolatorLink link_;
};

}  // namespace kavo::model
