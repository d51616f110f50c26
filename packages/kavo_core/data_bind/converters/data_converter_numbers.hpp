#pragma once

#include <memory>

#include "kavo_core/generated/data_converter_boolean_negate_base.hpp"
#include "kavo_core/generated/data_converter_enum_to_uint_base.hpp"
#include "kavo_core/generated/data_converter_list_to_length_base.hpp"
#include "kavo_core/generated/data_converter_to_number_base.hpp"
#include "kavo_core/generated/data_converter_trigger_base.hpp"

namespace kavo::native {
class TextHelperFFI;
}

namespace kavo::model {

class DataEnumValue;
class DataValueEnum;

// The value of an enum value in its enum's order and the value itself;
// none without a data enum or a match.
std::shared_ptr<DataEnumValue> enumValueOf(const DataValueEnum& value, int64_t* position = nullptr);

// Texts and colours are read by the native text helper.
class DataConverterToNumber : public DataConverterToNumberBase {
public:
    DataConverterToNumber();
    explicit DataConverterToNumber(std::shared_ptr<const native::TextHelperFFI> textHelper);
    ~DataConverterToNumber() override;
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;

private:
    std::shared_ptr<const native::TextHelperFFI> textHelper_;
};

class DataConverterListToLength : public DataConverterListToLengthBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
};

class DataConverterBooleanNegate : public DataConverterBooleanNegateBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                              DataBind* dataBind) override {
        return convert(value, dataBind);
    }
};

class DataConverterEnumToUint : public DataConverterEnumToUintBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                              DataBind* dataBind) override;
};

// A trigger count passes on one higher, so the target sees a new count.
class DataConverterTrigger : public DataConverterTriggerBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
};

}  // namespace kavo::model
