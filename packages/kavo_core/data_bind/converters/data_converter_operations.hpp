#pragma once

#include "kavo_core/data_bind/converters/data_converter_operation_value.hpp"
#include "kavo_core/generated/data_converter_operation_view_model_base.hpp"
#include "kavo_core/generated/data_converter_system_degs_to_rads_base.hpp"
#include "kavo_core/generated/data_converter_system_normalizer_base.hpp"

namespace kavo::model {

// The operand is the number at `sourcePathIds` in the data context of the
// bind using the converter, resolved at every conversion; 0 otherwise.
class DataConverterOperationViewModel : public DataConverterOperationViewModelBase {
protected:
    void sourcePathIdsChanged(const core::IdList&, const core::IdList&) override { settingChanged(); }
    double operand(DataBind* dataBind) const override;
};

// Converts as its reverse on a bind whose main direction is to the source,
// so one normalizer serves both directions.
class DataConverterSystemNormalizer : public DataConverterSystemNormalizerBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                              DataBind* dataBind) override {
        return convert(value, dataBind);
    }
};

class DataConverterSystemDegsToRads : public DataConverterSystemDegsToRadsBase {};

}  // namespace kavo::model
