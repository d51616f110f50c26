#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/generated/solo_base.hpp"

namespace kavo::model {

// Whether a child can be the one a solo shows: constraints, clipping shapes,
// semantic and focus data and draw rules never are.
bool isSoloOption(const Component& component);

// A group that shows one of its children, the active component, and
// collapses the others. The choice follows `activeComponentId` (stored,
// animated or bound) and stays valid as children come and go.
class Solo : public SoloBase {
public:
    Solo();
    ~Solo() override;

    std::string defaultName() const override { return "Solo"; }

    Component* activeComponent() const;
    // Chooses a direct child by hand (none clears); anything else is ignored.
    void setActiveComponent(Component* component);

    // Data binding towards the solo: by position among the counted children,
    // or by name.
    void updateBindByIndex(int index);
    void updateBindByName(const std::string& name);
    // And back: -1 and "" when nothing is active.
    int getActiveChildIndex() const;
    std::string getActiveChildName() const;

    bool isValidParent(const Component& parent) const override;
    void propagateCollapseToChildren(bool collapsed) override;

    void onAddedDirty() override;
    void onAdded() override;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void sortChildren() override;
    void detachLinks() override;

protected:
    void activeComponentIdChanged(const core::Id& from, const core::Id& to) override;
    bool choosesChildCollapse() const override { return true; }
    void collapseAddedChild(Component& child) override;

private:
    Component* resolveActive() const;
    void applyActive(Component* component);
    void selectValidSolo();
    std::vector<Component*> countedChildren() const;
    // Only the active child, and children that follow the solo, can be expanded.
    bool childCollapse(const Component& child, bool collapsed) const;

    std::weak_ptr<Component> active_;
    core::RemovedCallbackRef onActiveRemoved_;
};

}  // namespace kavo::model
