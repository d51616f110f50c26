#include "kavo_core/data_bind/converters/data_converter_interpolator.hpp"

#include <algorithm>

#include "kavo_core/animation/key_frame_interpolator.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"

namespace kavo::model {

// ---- Animation data ----

void InterpolatorAnimationData::copy(const InterpolatorAnimationData& other) {
    other.from->copyValue(*from);
    other.to->copyValue(*to);
    elapsed = other.elapsed;
}

void InterpolatorAnimationData::interpolate(DataValue& target, double t) const {
    from->interpolate(*to, target, t);
}

// ---- Advancer ----

InterpolatorAdvancer::InterpolatorAdvancer(Kind kind, DataConverterInterpolator& converter)
    : kind_(kind), converter_(converter) {
    for (auto* slot : {&a_, &b_}) {
        slot->from = make();
        slot->to = make();
    }
    current_ = make();
}

std::shared_ptr<DataValue> InterpolatorAdvancer::make() const {
    if (kind_ == Kind::color) return std::make_shared<DataValueColor>();
    return std::make_shared<DataValueNumber>();
}

void InterpolatorAdvancer::resetValues(const DataValue& value) {
    auto& slot = active();
    value.copyValue(*slot.from);
    value.copyValue(*slot.to);
    if (current_) value.copyValue(*current_);
}

void InterpolatorAdvancer::resetToStart(const DataValue& value) {
    resetValues(value);
    secondActive_ = false;
    a_.elapsed = 0;
    b_.elapsed = 0;
}

void InterpolatorAdvancer::updateValues(const DataValue& value) {
    auto& running = active();
    if (!running.to || !current_ || running.to->compare(value)) return;
    if (running.elapsed != 0) {
        if (secondActive_) a_.copy(b_);
        secondActive_ = true;
    } else {
        secondActive_ = false;
    }
    auto& fresh = active();
    current_->copyValue(*fresh.from);
    value.copyValue(*fresh.to);
    fresh.elapsed = 0;
}

double InterpolatorAdvancer::fraction(double elapsed) const {
    const double d = converter_.duration();
    return std::min(d > 0 ? elapsed / d : 1.0, 1.0);
}

void InterpolatorAdvancer::step(double dt) {
    const double d = converter_.duration();
    if (secondActive_) {
        const double t = fraction(a_.elapsed);
        a_.interpolate(*b_.from, converter_.shape(t));
        if (t != 1) {
            a_.elapsed += dt;
        } else {
            a_.copy(b_);
            secondActive_ = false;
        }
    }
    auto& running = active();
    if (running.elapsed >= d) {
        running.to->copyValue(*current_);
        if (secondActive_) {
            secondActive_ = false;
            a_.copy(b_);
            a_.elapsed = 0;
            b_.elapsed = 0;
        } else {
            a_.elapsed = 0;
        }
        return;
    }
    running.elapsed += dt;
    running.interpolate(*current_, converter_.shape(fraction(running.elapsed)));
}

bool InterpolatorAdvancer::advance(double dt) {
    if (!current_ || active().to->compare(*current_) || dt == 0) return false;
    const double before = active().elapsed;
    step(dt);
    const double d = converter_.duration();
    if (before < d) converter_.markConverterDirty();
    return active().elapsed < d;
}

void InterpolatorAdvancer::reset() {
    current_.reset();
    secondActive_ = false;
}

// ---- Converter ----

DataConverterInterpolator::DataConverterInterpolator() = default;
DataConverterInterpolator::~DataConverterInterpolator() = default;

int64_t DataConverterInterpolator::interpolation() const {
    const int64_t type = interpolationType();
    return type < 0 || type > 5 ? linearInterpolation : type;
}

double DataConverterInterpolator::shape(double t) const {
    if (interpolation() == linearInterpolation) return t;
    return link().shape(t);
}

std::shared_ptr<DataValue> DataConverterInterpolator::convert(const std::shared_ptr<DataValue>& value,
                                                              DataBind* /*dataBind*/) {
    if (!value) return value;
    if (duration() == 0 && advancer_) {
        advancer_->resetToStart(*value);
        return value;
    }
    if (!advancer_) {
        if (dynamic_cast<const DataValueNumber*>(value.get()) != nullptr) {
            advancer_ = std::make_unique<InterpolatorAdvancer>(InterpolatorAdvancer::Kind::number, *this);
        } else if (dynamic_cast<const DataValueColor*>(value.get()) != nullptr) {
            advancer_ = std::make_unique<InterpolatorAdvancer>(InterpolatorAdvancer::Kind::color, *this);
        } else {
            return value;
        }
    }
    if (firstValue_) {
        advancer_->resetValues(*value);
        firstValue_ = false;
    } else {
        advancer_->updateValues(*value);
    }
    std::shared_ptr<DataValue> result;
    if (dynamic_cast<const DataValueColor*>(value.get()) != nullptr) {
        result = std::make_shared<DataValueColor>();
    } else if (dynamic_cast<const DataValueNumber*>(value.get()) != nullptr) {
        result = std::make_shared<DataValueNumber>();
    } else {
        return value;
    }
    if (const DataValue* current = advancer_->currentValue()) current->copyValue(*result);
    return result;
}

bool DataConverterInterpolator::advance(double elapsedSeconds) {
    return !advancer_ || advancer_->advance(elapsedSeconds);
}

void DataConverterInterpolator::reset() {
    firstValue_ = true;
    if (advancer_) advancer_->reset();
    advancer_.reset();
}

void DataConverterInterpolator::durationChanged(double /*from*/, double /*to*/) { settingChanged(); }

}  // namespace kavo::model
