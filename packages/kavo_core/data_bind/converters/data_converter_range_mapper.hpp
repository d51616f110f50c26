#pragma once

#include "kavo_core/data_bind/converters/interpolator_link.hpp"
#include "kavo_core/generated/data_converter_range_mapper_base.hpp"

namespace kavo::model {

// Maps the input range onto the output range, with clamping, wrapping,
// reversal and an optional easing of the position.
class DataConverterRangeMapper : public InterpolatedConverter<DataConverterRangeMapperBase> {
public:
    static constexpr int64_t clampLowerFlag = 1;
    static constexpr int64_t clampUpperFlag = 2;
    static constexpr int64_t moduloFlag = 4;
    static constexpr int64_t reverseFlag = 8;

    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                              DataBind* dataBind) override;
    std::shared_ptr<DataValue> calculateRange(const DataValue* value, double i0, double i1,
                                              double o0, double o1) const;

protected:
    void interpolationTypeChanged(int64_t, int64_t) override { settingChanged(); }
    void flagsChanged(int64_t, int64_t) override { settingChanged(); }
    void minInputChanged(double, double) override { settingChanged(); }
    void maxInputChanged(double, double) override { settingChanged(); }
    void minOutputChanged(double, double) override { settingChanged(); }
    void maxOutputChanged(double, double) override { settingChanged(); }
};

}  // namespace kavo::model
