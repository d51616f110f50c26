#pragma once

#include <memory>

#include "kavo_core/data_bind/converters/interpolator_link.hpp"
#include "kavo_core/generated/data_converter_interpolator_base.hpp"

namespace kavo::model {

class DataConverterInterpolator;

// One easing: from, to and the time spent on it.
struct InterpolatorAnimationData {
    double elapsed = 0;
    std::shared_ptr<DataValue> from;
    std::shared_ptr<DataValue> to;

    void copy(const InterpolatorAnimationData& other);
    void interpolate(DataValue& target, double t) const;
};

// The easing of one bound number or colour. A new target that comes while
// an easing runs starts a second easing in slot B from wherever the first
// one is; the first keeps running in slot A and drags B's start along.
class InterpolatorAdvancer {
public:
    enum class Kind { number, color };

    InterpolatorAdvancer(Kind kind, DataConverterInterpolator& converter);
    void resetValues(const DataValue& value);
    void resetToStart(const DataValue& value);
    void updateValues(const DataValue& value);
    bool advance(double elapsedSeconds);
    void reset();
    const DataValue* currentValue() const { return current_.get(); }
    bool secondSlotActive() const { return secondActive_; }
    const InterpolatorAnimationData& slotA() const { return a_; }
    const InterpolatorAnimationData& slotB() const { return b_; }

private:
    std::shared_ptr<DataValue> make() const;
    InterpolatorAnimationData& active() { return secondActive_ ? b_ : a_; }
    void step(double elapsedSeconds);
    double fraction(double elapsed) const;

    Kind kind_;
    DataConverterInterpolator& converter_;
    InterpolatorAnimationData a_;
    InterpolatorAnimationData b_;
    bool secondActive_ = false;
    std::shared_ptr<DataValue> current_;
};

// Eases a bound number or colour to each new value over `duration` seconds.
class DataConverterInterpolator : public InterpolatedConverter<DataConverterInterpolatorBase> {
public:
    static constexpr int64_t linearInterpolation = 1;

    DataConverterInterpolator();
    ~DataConverterInterpolator() override;

    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                              DataBind* dataBind) override {
        return convert(value, dataBind);
    }
    bool advance(double elapsedSeconds) override;
    void reset() override;

    // An index past the known ones reads as linear.
    int64_t interpolation() const;
    // The fraction of an easing as the curve shapes it.
    double shape(double t) const;
    const InterpolatorAdvancer* advancer() const { return advancer_.get(); }

protected:
    void interpolationTypeChanged(int64_t, int64_t) override { settingChanged(); }
    void durationChanged(double from, double to) override;

private:
    bool firstValue_ = true;
    std::unique_ptr<InterpolatorAdvancer> advancer_;
};

}  // namespace kavo::model
