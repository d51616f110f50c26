#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kavo_core/data_bind/data_values/data_type.hpp"

namespace kavo::model {

class DataBind;
class DataValue;

// The target's value as last read, to tell a change of it.
class ContextTargetValue {
public:
    void initialize(DataBind& bind);
    // Reads the target property; whether its value changed.
    bool syncTargetValue();
    bool updateValue(const DataValue& value);

    std::shared_ptr<DataValue> lastValue;
    DataBind* dataBind = nullptr;
};

// Moves values for one bind: the source's playback value through the
// converter into the target's bound value, and the target's value back into
// the source. One is made for each binding, of the bind's output type; the
// bind owns it.
class ContextValue {
public:
    // Null for `none` and `input`: no value moves.
    static std::unique_ptr<ContextValue> make(DataType outputType, DataBind& bind);
    ContextValue(DataType type, DataBind& bind);
    ~ContextValue();
    ContextValue(const ContextValue&) = delete;
    ContextValue& operator=(const ContextValue&) = delete;

    DataType type() const { return type_; }
    void apply();
    void applyToSource();

    std::shared_ptr<DataValue> calculateValue(const std::shared_ptr<DataValue>& value,
                                              bool isMainDirection, DataType type);
    static bool validateType(const DataValue* value, DataType type);
    static std::shared_ptr<DataValue> dataValueFactory(DataType type);
    void syncSourceValue();
    bool mainDirection(bool toSource) const;
    void calculateValueAndApply(bool isMainDirection, DataType type);

    // A number as the integer an int (32 bits) or, with `isUnsigned`, a uint
    // property takes: rounded, or truncated toward zero, then clamped to the
    // property's range, a negative giving 0 for a uint. None for NaN and
    // infinities.
    static std::optional<int64_t> toInteger(double value, bool isUnsigned, bool truncate = false);

    const std::shared_ptr<DataValue>& dataValue() const { return dataValue_; }
    ContextTargetValue& targetValue() { return targetValue_; }
    bool hasWrittenSource = false;

private:
    void writeSource(const DataValue& value);

    DataType type_;
    DataBind& bind_;
    std::shared_ptr<DataValue> dataValue_;
    ContextTargetValue targetValue_;
};

}  // namespace kavo::model
