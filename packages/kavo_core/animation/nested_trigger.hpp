#pragma once

#include "kavo_core/animation/nested_input.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/nested_trigger_base.hpp"

namespace kavo::model {

class NestedTrigger : public NestedTriggerBase {
public:
    void fire(const CallbackData& data) override;
    void updateValue() override;
    Notifier& fired() { return fired_; }

private:
    Notifier fired_;
};

}  // namespace kavo::model
