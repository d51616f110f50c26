#include "kavo_core/animation/listener_target_actions.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/generated/focus_data.hpp"

namespace kavo::model {

void ActionTargetLink::resolve(core::Core& action, const core::Id& id, ClearId clearId) {
    core::CoreContext* context = action.nullableContext();
    std::shared_ptr<Node> found = context != nullptr ? context->resolve<Node>(id) : nullptr;
    node_ = found;
    watch_.watch(action, found.get(), clearId);
}

bool ActionTargetLink::set(core::Core& action, Node* node, ClearId clearId) {
    if (node == this->node()) return false;
    node_ = node != nullptr ? std::static_pointer_cast<Node>(node->shared_from_this()) : nullptr;
    watch_.watch(action, node, clearId);
    return true;
}

void ActionTargetLink::release() {
    watch_.release();
    node_.reset();
}

bool FocusActionTarget::validateAction() const {
    Node* node = target();
    return node == nullptr || firstFocusDataChild(*node) != nullptr;
}

FocusData* firstFocusDataChild(const Node& node) {
    for (Component* child : node.children().values()) {
        if (auto* focus = dynamic_cast<FocusData*>(child)) return focus;
    }
    return nullptr;
}

}  // namespace kavo::model
