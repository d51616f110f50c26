#include "kavo_core/component/container_component.hpp"

#include <vector>

#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

void ContainerComponent::appendChild(Component& child) {
    Component* item = &child;
    children_.moveToEnd(item);
    child.setParent(this);
}

void ContainerComponent::prependChild(Component& child) {
    Component* item = &child;
    children_.moveToStart(item);
    child.setParent(this);
}

void ContainerComponent::forEachChild(const std::function<bool(Component&)>& callback) {
    // An explicit stack of (list, expected length, position) frames, so deep
    // trees do not grow the call stack; each list's length is checked at every
    // step as the recursive walk would.
    struct Frame {
        ContainerComponent* container;
        std::size_t length;
        std::size_t next;
    };
    std::vector<Frame> stack{{this, children_.length(), 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        auto& list = frame.container->children_;
        if (list.length() != frame.length) throw fractional::ConcurrentModificationError();
        if (frame.next >= frame.length) {
            stack.pop_back();
            continue;
        }
        Component* child = list[frame.next++];
        const bool descend = callback(*child);
        if (list.length() != frame.length) throw fractional::ConcurrentModificationError();
        if (!descend) continue;
        if (auto* container = dynamic_cast<ContainerComponent*>(child)) {
            stack.push_back({container, container->children_.length(), 0});
        }
    }
}

bool ContainerComponent::forAll(const std::function<bool(Component&)>& callback) {
    if (!callback(*this)) return false;
    forEachChild(callback);
    return true;
}

void ContainerComponent::removeRecursive() {
    std::vector<std::shared_ptr<core::Core>> doomed;
    std::unordered_set<const Component*> seen;
    forAll([&](Component& component) {
        if (seen.insert(&component).second) doomed.push_back(component.shared_from_this());
        return true;
    });
    auto* context = nullableContext();
    if (context == nullptr) return;
    for (const auto& object : doomed) context->removeObject(*object);
}

void ContainerComponent::childAdded(Component& child) {
    if (auto* file = document()) file->markChildSortDirty(*this);
    collapseAddedChild(child);
}

void ContainerComponent::placeChild(Component& child) {
    auto& values = children_.values();
    if (!values.empty() && child.childOrder() < children_.orderOf(values.front())) {
        values.insert(values.begin(), &child);
    } else {
        values.push_back(&child);
    }
    childOrderRaised(child);
    childAdded(child);
}

void ContainerComponent::takeChild(Component& child) {
    // A child taken out twice (removed, then re-parented) is told once.
    if (!children_.remove(&child)) return;
    if (largestOrderHolder_.lock().get() == &child) largestOrderKnown_ = false;
    childRemoved(child);
}

fractional::FractionalIndex ContainerComponent::nextChildOrder() {
    auto holder = largestOrderHolder_.lock();
    const bool trusted = largestOrderKnown_ &&
                         (largestChildOrder_.isValid()
                              ? holder != nullptr && holder->parent() == this &&
                                    holder->childOrder() == largestChildOrder_
                              : holder == nullptr);
    if (!trusted) {
        // Unknown or stale: one walk finds the largest again.
        largestOrderHolder_.reset();
        largestChildOrder_ = fractional::FractionalIndex::invalid();
        largestOrderKnown_ = true;
        for (Component* child : children_) childOrderRaised(*child);
    }
    const auto largest =
        largestChildOrder_.isValid() ? largestChildOrder_ : fractional::FractionalIndex::min();
    return fractional::FractionalIndex::between(largest, fractional::FractionalIndex::max());
}

void ContainerComponent::childOrderRaised(Component& child) {
    const auto& order = child.childOrder();
    if (!largestOrderKnown_ || !order.isValid()) return;
    if (largestChildOrder_.isValid() && !(order > largestChildOrder_)) return;
    largestChildOrder_ = order;
    largestOrderHolder_ = std::static_pointer_cast<Component>(child.shared_from_this());
}

void ContainerComponent::collapseAddedChild(Component& child) {
    collapseSubtree(child, isCollapsed());
}

void ContainerComponent::collapseSubtree(Component& child, bool collapse) {
    collapseWalk({&child}, collapse);
}

void ContainerComponent::sortChildren() { children_.sortFractional(); }

bool ContainerComponent::propagateCollapse(bool collapse) {
    if (!Component::propagateCollapse(collapse)) return false;
    propagateCollapseToChildren(collapse);
    return true;
}

void ContainerComponent::propagateCollapseToChildren(bool collapse) {
    const auto& values = children_.values();
    collapseWalk({values.rbegin(), values.rend()}, collapse);
}

void ContainerComponent::collapseWalk(std::vector<Component*> pending, bool collapse) {
    // Iterative: a child whose state already matched stops the walk below it.
    while (!pending.empty()) {
        Component* child = pending.back();
        pending.pop_back();
        if (!child->Component::propagateCollapse(collapse)) continue;
        if (auto* container = dynamic_cast<ContainerComponent*>(child)) {
            if (container->choosesChildCollapse()) {
                container->propagateCollapseToChildren(collapse);
                continue;
            }
            const auto& values = container->children_.values();
            pending.insert(pending.end(), values.rbegin(), values.rend());
        }
    }
}

int ContainerComponent::buildEditorHierarchyOrder(int start) {
    int next = start;
    forEachChild([&](Component& child) {
        child.setEditorHierarchyOrder(next++);
        return true;
    });
    return next;
}

void ContainerComponent::detachLinks() {
    Component::detachLinks();
    children_.removeAll();
    largestOrderKnown_ = false;
    largestOrderHolder_.reset();
}

}  // namespace kavo::model
