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
}

}  // namespace kavo::model
