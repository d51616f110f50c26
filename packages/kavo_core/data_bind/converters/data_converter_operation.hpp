#pragma once

#include "kavo_core/data_bind/converters/arithmetic.hpp"
#include "kavo_core/generated/data_converter_operation_base.hpp"

namespace kavo::model {

// Arithmetic on a number (or list index) with an operand the kind supplies.
class DataConverterOperation : public DataConverterOperationBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                              DataBind* dataBind) override;
    std::shared_ptr<DataValue> convertValue(const DataValue& value, double operand) const;
    // A list index is not taken in this direction.
    std::shared_ptr<DataValue> reverseConvertValue(const DataValue& value, double operand) const;

protected:
    void operationTypeChanged(int64_t, int64_t) override { settingChanged(); }
    virtual double operand(DataBind* /*dataBind*/) const { return 0; }
};

}  // namespace kavo::model
