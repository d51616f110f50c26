#pragma once

#include "kavo_core/generated/data_converter_operation_value_base.hpp"

namespace kavo::model {

// "Calculate" with a fixed (or bound) operand.
class DataConverterOperationValue : public DataConverterOperationValueBase {
protected:
    void operationValueChanged(double, double) override { settingChanged(); }
    double operand(DataBind* /*dataBind*/) const override { return operationValue(); }
};

}  // namespace kavo::model
