#include "kavo_core/data_bind/converters/data_converter_numbers.hpp"

#include <algorithm>
#include <charconv>

#include "kavo_core/data_bind/converters/data_converter_rounder.hpp"
#include "kavo_core/data_bind/converters/number_text.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/viewmodel/data_enum.hpp"
#include "kavo_core/viewmodel/data_enum_value.hpp"
#include "kavo_native/text/font.hpp"

namespace kavo::model {

std::shared_ptr<DataEnumValue> enumValueOf(const DataValueEnum& value, int64_t* position) {
    if (!value.dataEnum) return nullptr;
    int64_t at = 0;
    for (const auto& each : value.dataEnum->enumValues()) {
        if (each->id() == value.value) {
            if (position != nullptr) *position = at;
            return each;
        }
        at++;
    }
    return nullptr;
}

namespace {
int64_t enumPosition(const DataValue* value) {
    const auto* enumValue = dynamic_cast<const DataValueEnum*>(value);
    int64_t position = 0;
    if (enumValue != nullptr) enumValueOf(*enumValue, &position);
    return position;
}
}  // namespace

DataConverterToNumber::DataConverterToNumber()
    : DataConverterToNumber(std::make_shared<native::TextHelperFFI>()) {}
DataConverterToNumber::DataConverterToNumber(std::shared_ptr<const native::TextHelperFFI> textHelper)
    : textHelper_(std::move(textHelper)) {}
DataConverterToNumber::~DataConverterToNumber() = default;

std::shared_ptr<DataValue> DataConverterToNumber::convert(const std::shared_ptr<DataValue>& value,
                                                          DataBind* /*dataBind*/) {
    const DataValue* v = value.get();
    double result = 0;
    if (const auto* text = dynamic_cast<const DataValueString*>(v)) {
        result = textHelper_->convertStringToNumber(text->value);
    } else if (const auto* number = dynamic_cast<const DataValueNumber*>(v)) {
        result = number->value;
    } else if (const auto* index = dynamic_cast<const DataValueSymbolListIndex*>(v)) {
        result = static_cast<double>(index->value);
    } else if (const auto* color = dynamic_cast<const DataValueColor*>(v)) {
        result = textHelper_->convertIntToNumber(color->value);
    } else if (const auto* boolean = dynamic_cast<const DataValueBoolean*>(v)) {
        result = boolean->value ? 1 : 0;
    } else {
        result = static_cast<double>(enumPosition(v));
    }
    return std::make_shared<DataValueNumber>(result);
}

std::shared_ptr<DataValue> DataConverterListToLength::convert(const std::shared_ptr<DataValue>& value,
                                                              DataBind* /*dataBind*/) {
    const auto* list = dynamic_cast<const DataValueList*>(value.get());
    return std::make_shared<DataValueNumber>(list != nullptr ? static_cast<double>(list->value.size())
                                                             : 0);
}

std::shared_ptr<DataValue> DataConverterBooleanNegate::convert(const std::shared_ptr<DataValue>& value,
                                                               DataBind* /*dataBind*/) {
    const auto* boolean = dynamic_cast<const DataValueBoolean*>(value.get());
    return std::make_shared<DataValueBoolean>(boolean != nullptr && !boolean->value);
}

std::shared_ptr<DataValue> DataConverterEnumToUint::convert(const std::shared_ptr<DataValue>& value,
                                                            DataBind* /*dataBind*/) {
    return std::make_shared<DataValueInteger>(enumPosition(value.get()));
}

std::shared_ptr<DataValue> DataConverterEnumToUint::reverseConvert(
    const std::shared_ptr<DataValue>& /*value*/, DataBind* /*dataBind*/) {
    return std::make_shared<DataValueEnum>();
}

std::shared_ptr<DataValue> DataConverterTrigger::convert(const std::shared_ptr<DataValue>& value,
                                                         DataBind* /*dataBind*/) {
    // Triggers and list indices are integer kinds too.
    const auto* integer = dynamic_cast<const DataValueInteger*>(value.get());
    return std::make_shared<DataValueTrigger>(integer != nullptr ? integer->value + 1 : 0);
}

std::shared_ptr<DataValue> DataConverterRounder::convert(const std::shared_ptr<DataValue>& value,
                                                         DataBind* /*dataBind*/) {
    const auto* number = dynamic_cast<const DataValueNumber*>(value.get());
    if (number == nullptr) return std::make_shared<DataValueNumber>(0);
    const std::string text =
        fixedPointText(number->value, static_cast<int>(std::clamp<int64_t>(decimals(), 0, 20)));
    double rounded = number->value;
    // NaN and the infinities keep their value; their text does not parse.
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return std::make_shared<DataValueNumber>(rounded);
}

}  // namespace kavo::model
