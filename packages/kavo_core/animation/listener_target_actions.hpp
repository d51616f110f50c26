#pragma once

#include <memory>

#include "kavo_core/animation/timeline_watch.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/generated/focus_action_target_base.hpp"
#include "kavo_core/generated/listener_align_target_base.hpp"

namespace kavo::model {

class FocusData;

// The node an action acts on. A user's removal of the node resets the
// action's target id; undo and received changes carry the id themselves.
// Lives inside its action. UI thread only.
class ActionTargetLink {
public:
    using ClearId = void (*)(core::Core& action);

    Node* node() const { return node_.lock().get(); }
    // Resolves `id` as a node in the action's document and follows it.
    void resolve(core::Core& action, const core::Id& id, ClearId clearId);
    // False when `node` already is the target.
    bool set(core::Core& action, Node* node, ClearId clearId);
    void release();
    // Drops the node once the user removed it (the watch stays until release).
    void forget() { node_.reset(); }

private:
    std::weak_ptr<Node> node_;
    TimelineWatch watch_;
};

// An action acting on one node: `Base` is its generated base. The link is
// made as the action joins the document and by `setTarget`.
template <class Base>
class NodeTargetAction : public Base {
public:
    Node* target() const { return link_.node(); }
    // Stores the node's id (the empty id for none).
    void setTarget(Node* node) {
        if (link_.set(*this, node, clearId)) this->setTargetId(node != nullptr ? node->id() : core::Id::zero);
    }
    void onAdded() override {
        Base::onAdded();
        link_.resolve(*this, this->targetId(), clearId);
    }
    void onRemoved() override {
        link_.release();
        Base::onRemoved();
    }

private:
    static void clearId(core::Core& action) {
        auto& self = static_cast<NodeTargetAction&>(action);
        self.link_.forget();
        self.setTargetId(core::Id::zero);
    }

    ActionTargetLink link_;
};

// Moves its target node to follow the pointer.
class ListenerAlignTarget : public NodeTargetAction<ListenerAlignTargetBase> {};

// Gives its target node's focus data focus.
class FocusActionTarget : public NodeTargetAction<FocusActionTargetBase> {
public:
    // The inspector's check: a target needs a focus data child.
    bool validateAction() const;
};

// The node's first child that is a focus data, none without one.
FocusData* firstFocusDataChild(const Node& node);

}  // namespace kavo::model
