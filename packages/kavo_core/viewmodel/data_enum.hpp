#pragma once

#include <memory>
#include <string>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/data_enum_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class DataEnumValue;
using EnumValueRef = std::shared_ptr<DataEnumValue>;

class DataEnumValues : public fractional::FractionallyIndexedList<EnumValueRef> {
public:
    fractional::FractionalIndex orderOf(const EnumValueRef& value) const override;
    void setOrderOf(EnumValueRef& value, const fractional::FractionalIndex& index) override;
};

// An ordered list of named values an enum property takes its values from.
class DataEnum : public DataEnumBase, public DocumentHooks {
public:
    const DataEnumValues& enumValues() const { return enumValues_; }
    utilities::ChangeNotifier& changedNotifier() { return changedNotifier_; }
    virtual std::string enumName() const { return {}; }

    virtual void addValue(const EnumValueRef& value);
    // The first value whose key, or failing that whose value, is `text`.
    EnumValueRef enumValueByName(const std::string& text) const;

protected:
    void orderChanged(const fractional::FractionalIndex& from,
                      const fractional::FractionalIndex& to) override;
    bool listsValue(const DataEnumValue& value) const;
    DataEnumValues enumValues_;

private:
    utilities::ChangeNotifier changedNotifier_;
};

}  // namespace kavo::model
