#pragma once

#include <memory>

#include "kavo_core/generated/view_model_property_enum_custom_base.hpp"

namespace kavo::model {

class DataEnum;

// An enum slot whose values come from one of the file's custom enums.
class ViewModelPropertyEnumCustom : public ViewModelPropertyEnumCustomBase {
public:
    std::shared_ptr<DataEnum> dataEnum() const;

protected:
    void enumIdChanged(const core::Id& from, const core::Id& to) override;
};

}  // namespace kavo::model
