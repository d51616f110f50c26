#pragma once

#include "kavo_core/animation/state_machine_component.hpp"
#include "kavo_core/generated/state_machine_component_folder_base.hpp"

namespace kavo::model {

// A folder of machine components. A plain folder belongs to no list of the
// machine (the input and listener folders belong to theirs).
class StateMachineComponentFolder : public StateMachineComponentFolderBase {
public:
    StateMachineComponents& children() { return children_; }
    const StateMachineComponents& children() const { return children_; }
    void onRemoved() override;

private:
    StateMachineComponents children_;
};

}  // namespace kavo::model
