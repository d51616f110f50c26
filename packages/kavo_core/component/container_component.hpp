#pragma once

#include <functional>
#include <vector>

#include "kavo_core/component/component.hpp"
#include "kavo_core/generated/container_component_base.hpp"

namespace kavo::model {

// A component with ordered children. The children list does not own them.
class ContainerComponent : public ContainerComponentBase {
public:
    ContainerChildren& children() { return children_; }
    const ContainerChildren& children() const { return children_; }

    void appendChild(Component& child);
    void prependChild(Component& child);
    // Pre-order walk of the subtree below; a false answer prunes that child's
    // subtree. Iterative, so deep trees do not grow the call stack. Changing a
    // walked children list raises fractional::ConcurrentModificationError.
    void forEachChild(const std::function<bool(Component&)>& callback);
    bool forAll(const std::function<bool(Component&)>& callback);
    void removeRecursive();
    virtual void childAdded(Component& child);
    virtual void childRemoved(Component& /*child*/) {}
    virtual void sortChildren();
    bool propagateCollapse(bool collapse) override;
    virtual void propagateCollapseToChildren(bool collapse);
    int buildEditorHierarchyOrder(int start = 0);
    void detachLinks() override;

protected:
    // A container that decides its children's collapsed state itself (a
    // solo, a layout) is handed the walk instead of having its children walked.
    virtual bool choosesChildCollapse() const { return false; }
    // Hands a newly added child (and its subtree) this container's collapsed
    // state; the children already there keep theirs, so an add costs no walk
    // over the siblings.
    virtual void collapseAddedChild(Component& child);
    // Sets `collapse` on `child`, walking on below it where its state changed.
    void collapseSubtree(Component& child, bool collapse);

private:
    static void collapseWalk(std::vector<Component*> pending, bool collapse);

    ContainerChildren children_;
};

}  // namespace kavo::model
