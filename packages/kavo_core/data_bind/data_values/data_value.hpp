#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/store/id.hpp"

namespace kavo::model {

class DataEnum;
class ViewModelInstance;
class ViewModelInstanceListItem;

// A small holder carrying one value between a bind's source and target. The
// plain kind stands for "no value". Only numbers and colours compare, copy
// and interpolate: they are what the interpolator eases.
class DataValue {
public:
    virtual ~DataValue() = default;
    virtual bool compare(const DataValue& /*other*/) const { return false; }
    virtual void copyValue(DataValue& /*target*/) const {}
    virtual void interpolate(const DataValue& /*to*/, DataValue& /*into*/, double /*t*/) const {}
};

class DataValueNumber : public DataValue {
public:
    explicit DataValueNumber(double v = 0) : value(v) {}
    bool compare(const DataValue& other) const override;
    void copyValue(DataValue& target) const override;
    void interpolate(const DataValue& to, DataValue& into, double t) const override;
    double value;
};

class DataValueString : public DataValue {
public:
    explicit DataValueString(std::string v = {}) : value(std::move(v)) {}
    std::string value;
};

class DataValueBoolean : public DataValue {
public:
    explicit DataValueBoolean(bool v = false) : value(v) {}
    bool value;
};

// ARGB, alpha in the top byte.
class DataValueColor : public DataValue {
public:
    explicit DataValueColor(uint32_t v = 0) : value(v) {}
    bool compare(const DataValue& other) const override;
    void copyValue(DataValue& target) const override;
    void interpolate(const DataValue& to, DataValue& into, double t) const override;
    uint32_t value;
};

class DataValueInteger : public DataValue {
public:
    explicit DataValueInteger(int64_t v = 0) : value(v) {}
    int64_t value;
};

class DataValueTrigger : public DataValueInteger {
public:
    using DataValueInteger::DataValueInteger;
};

class DataValueSymbolListIndex : public DataValueInteger {
public:
    using DataValueInteger::DataValueInteger;
};

// The items belong to the document; the value only lists them.
class DataValueList : public DataValue {
public:
    std::vector<std::shared_ptr<ViewModelInstanceListItem>> value;
};

class DataValueId : public DataValue {
public:
    explicit DataValueId(core::Id v = {}) : value(v) {}
    core::Id value;
};

class DataValueEnum : public DataValueId {
public:
    explicit DataValueEnum(core::Id v = {}, std::shared_ptr<DataEnum> e = nullptr)
        : DataValueId(v), dataEnum(std::move(e)) {}
    std::shared_ptr<DataEnum> dataEnum;
};

class DataValueAsset : public DataValueId {
public:
    using DataValueId::DataValueId;
};

class DataValueArtboard : public DataValueId {
public:
    using DataValueId::DataValueId;
};

class DataValueViewModel : public DataValue {
public:
    std::shared_ptr<ViewModelInstance> value;
};

}  // namespace kavo::model
