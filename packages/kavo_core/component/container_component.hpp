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
    // Told once per arrival in the children list, and once per departure
    // from it.
    virtual void childAdded(Component& child);
    virtual void childRemoved(Component& /*child*/) {}
    // Files `child` in the children list (in front when its order is below
    // the first child's) and tells childAdded.
    void placeChild(Component& child);
    // Takes `child` out of the children list and tells childRemoved (not
    // when it was not listed).
    void takeChild(Component& child);
    // An order after every child's. The child holding the largest order is
    // remembered, so adding n children costs no walk over the siblings per
    // child; it is trusted only while it is still a child with that order.
    fractional::FractionalIndex nextChildOrder();
    // Told by a child whose order changed, so the largest one is kept.
    void childOrderRaised(Component& child);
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
    // Whether every order change since the last walk was seen; the holder
    // is the child with the largest order (none while no child has one).
    bool largestOrderKnown_ = false;
    fractional::FractionalIndex largestChildOrder_ = fractional::FractionalIndex::invalid();
    std::weak_ptr<Component> largestOrderHolder_;
};

}  // namespace kavo::model
