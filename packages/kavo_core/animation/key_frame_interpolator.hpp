#pragma once

#include <vector>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/key_frame_interpolator_base.hpp"

namespace kavo::model {

// The contract of every easing curve: keyframes, transitions and styles hold
// one by id and ask it for eased fractions or values.
class Interpolator {
public:
    virtual ~Interpolator() = default;
    virtual double transform(double t) const = 0;
    virtual double transformValue(double from, double to, double t) const = 0;
    // Extra values the value graph keeps in view for a segment.
    virtual std::vector<double> graphExtrema(double from, double to) const = 0;
    virtual bool equalParameters(const Interpolator& other) const = 0;
    // Raised when the curve changed.
    virtual Notifier& propertiesChanged() = 0;
};

// A shared interpolator of the document. Its curve is rebuilt from its
// properties when it is added and when one of them changes, never while it
// is evaluated. UI thread only.
class KeyFrameInterpolator : public KeyFrameInterpolatorBase,
                             public Interpolator,
                             public DocumentHooks {
public:
    Notifier& propertiesChanged() override { return propertiesChanged_; }
    // Kinds without a curve of their own (scripted ones until their script
    // answers) ease linearly.
    double transform(double t) const override { return t; }
    double transformValue(double from, double to, double t) const override {
        return from + (to - from) * transform(t);
    }
    std::vector<double> graphExtrema(double, double) const override { return {}; }
    bool equalParameters(const Interpolator&) const override { return false; }
    void onAdded() override { updateInterpolator(); }
    void onRemoved() override {
        propertiesChanged_.dispose();
        KeyFrameInterpolatorBase::onRemoved();
    }

protected:
    // Rebuilds the curve (kinds that have one), then tells the users once.
    virtual void updateInterpolator() { propertiesChanged_.debounceNotify(); }

private:
    Notifier propertiesChanged_;
};

}  // namespace kavo::model
