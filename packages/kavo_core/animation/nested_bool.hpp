#pragma once

#include "kavo_core/animation/nested_input.hpp"
#include "kavo_core/generated/nested_bool_base.hpp"

namespace kavo::model {

class NestedBool : public NestedBoolBase {
public:
    // Both setters also push again when the native machine holds another
    // value, even if the stored one stays.
    void setNestedValue(bool value);
    void nestedValueCore(bool value) override;
    using NestedBoolBase::nestedValueCore;
    void updateValue() override;

protected:
    void nestedValueChanged(bool from, bool to) override;
};

}  // namespace kavo::model
