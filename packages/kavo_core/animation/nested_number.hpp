#pragma once

#include "kavo_core/animation/nested_input.hpp"
#include "kavo_core/generated/nested_number_base.hpp"

namespace kavo::model {

class NestedNumber : public NestedNumberBase {
public:
    // Both setters also push again when the native machine holds another
    // value, even if the stored one stays.
    void setNestedValue(double value);
    void nestedValueCore(double value) override;
    using NestedNumberBase::nestedValueCore;
    void updateValue() override;

protected:
    void nestedValueChanged(double from, double to) override;
};

}  // namespace kavo::model
