#include "kavo_core/data_bind/converters/data_converter_range_mapper.hpp"

#include <cmath>

#include "kavo_core/data_bind/converters/arithmetic.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"

namespace kavo::model {

namespace {
constexpr int64_t holdInterpolation = 0;
}

std::shared_ptr<DataValue> DataConverterRangeMapper::convert(const std::shared_ptr<DataValue>& value,
                                                             DataBind* /*dataBind*/) {
    return calculateRange(value.get(), minInput(), maxInput(), minOutput(), maxOutput());
}

std::shared_ptr<DataValue> DataConverterRangeMapper::reverseConvert(
    const std::shared_ptr<DataValue>& value, DataBind* /*dataBind*/) {
    return calculateRange(value.get(), minOutput(), maxOutput(), minInput(), maxInput());
}

std::shared_ptr<DataValue> DataConverterRangeMapper::calculateRange(const DataValue* value, double i0,
                                                                    double i1, double o0,
                                                                    double o1) const {
    const auto* number = dynamic_cast<const DataValueNumber*>(value);
    if (number == nullptr) return std::make_shared<DataValueNumber>(0);
    if (o0 == o1) return std::make_shared<DataValueNumber>(o0);
    const int64_t bits = flags();
    double v = number->value;
    if (v < i0 && (bits & clampLowerFlag) != 0) {
        v = i0;
    } else if (v > i1 && (bits & clampUpperFlag) != 0) {
        v = i1;
    }
    if ((v < i0 || v > i1) && (bits & moduloFlag) != 0) v = std::fabs(positiveModulo(v, i1 - i0) + i0);
    double t = (v - i0) / (i1 - i0);
    if ((bits & reverseFlag) != 0) t = 1 - t;
    if (interpolator() != nullptr && t > 0 && t < 1) {
        t = link().shape(t);
    } else if (interpolationType() == holdInterpolation) {
        t = t > 0 || std::isnan(t) ? 1 : 0;
    }
    return std::make_shared<DataValueNumber>(o1 * t + (1 - t) * o0);
}

}  // namespace kavo::model
