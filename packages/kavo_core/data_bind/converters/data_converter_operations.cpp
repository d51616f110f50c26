#include "kavo_core/data_bind/converters/data_converter_operations.hpp"

#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/data_context.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"

namespace kavo::model {

std::shared_ptr<DataValue> DataConverterOperation::convert(const std::shared_ptr<DataValue>& value,
                                                           DataBind* dataBind) {
    return convertValue(*value, operand(dataBind));
}

std::shared_ptr<DataValue> DataConverterOperation::reverseConvert(
    const std::shared_ptr<DataValue>& value, DataBind* dataBind) {
    return reverseConvertValue(*value, operand(dataBind));
}

std::shared_ptr<DataValue> DataConverterOperation::convertValue(const DataValue& value,
                                                                double x) const {
    if (const auto* number = dynamic_cast<const DataValueNumber*>(&value)) {
        return std::make_shared<DataValueNumber>(applyArithmetic(operationType(), number->value, x));
    }
    if (const auto* index = dynamic_cast<const DataValueSymbolListIndex*>(&value)) {
        return std::make_shared<DataValueNumber>(
            applyArithmetic(operationType(), static_cast<double>(index->value), x));
    }
    return std::make_shared<DataValueNumber>(0);
}

std::shared_ptr<DataValue> DataConverterOperation::reverseConvertValue(const DataValue& value,
                                                                       double x) const {
    const auto* number = dynamic_cast<const DataValueNumber*>(&value);
    return std::make_shared<DataValueNumber>(
        number != nullptr ? reverseArithmetic(operationType(), number->value, x) : 0);
}

double DataConverterOperationViewModel::operand(DataBind* dataBind) const {
    auto* contextBind = dynamic_cast<DataBindContext*>(dataBind);
    if (contextBind == nullptr) return 0;
    const auto dataContext = contextBind->dataContext();
    if (!dataContext) return 0;
    const auto value = std::dynamic_pointer_cast<ViewModelInstanceNumber>(
        dataContext->getViewModelProperty(sourcePathIds()));
    return value ? value->playbackValue() : 0;
}

std::shared_ptr<DataValue> DataConverterSystemNormalizer::convert(
    const std::shared_ptr<DataValue>& value, DataBind* dataBind) {
    const bool toSource = dataBind != nullptr && dataBind->isMainToSource();
    return toSource ? reverseConvertValue(*value, operand(dataBind))
                    : convertValue(*value, operand(dataBind));
}

}  // namespace kavo::model
