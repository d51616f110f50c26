#pragma once

#include <string>

#include "kavo_core/generated/data_enum_custom_base.hpp"

namespace kavo::model {

// An enum the designer defines; removing it removes its values.
class DataEnumCustom : public DataEnumCustomBase {
public:
    std::string enumName() const override { return name(); }
    utilities::ChangeNotifier& nameNotifier() { return nameNotifier_; }
    utilities::ChangeNotifier& valuesNotifier() { return valuesNotifier_; }

    void addValue(const EnumValueRef& value) override;
    void removeValue(const DataEnumValue& value);
    // A new value keyed and valued `text`, on top, in one journal entry.
    EnumValueRef createEnumValue(const std::string& text = {});
    void onRemoved() override;

protected:
    void nameChanged(const std::string& from, const std::string& to) override;

private:
    utilities::ChangeNotifier nameNotifier_;
    utilities::ChangeNotifier valuesNotifier_;
};

}  // namespace kavo::model
