// Everything that hands native layout nodes to a layout parent.
#pragma once

#include <memory>
#include <vector>

namespace kavo::native {
class LayoutNode;
}

namespace kavo::core {
class Core;
}

namespace kavo::model {

class Component;
class LayoutStyleApplier;
class TransformComponent;

// A constraint of a layout parent that moves each of the parent's layout
// children before their own constraints run (scrolling does).
class LayoutChildConstraint {
public:
    virtual ~LayoutChildConstraint() = default;
    virtual void constrainChild(TransformComponent& child) = 0;
};

class LayoutNodeProvider {
public:
    virtual ~LayoutNodeProvider() = default;

    // The nodes handed to the layout parent's node, in order.
    virtual std::vector<native::LayoutNode*> layoutNodes() = 0;
    virtual void syncStyle() = 0;
    virtual void markLayoutNodeDirty(bool shouldForceUpdateLayoutBounds = false) = 0;
    virtual void updateLayoutBounds(bool animate) = 0;

    // Appends unless already there. Appliers are document objects: one that
    // went away without leaving is skipped.
    void addLayoutStyleApplier(LayoutStyleApplier& applier);
    void removeLayoutStyleApplier(LayoutStyleApplier& applier);
    bool hasLayoutStyleApplier(const LayoutStyleApplier& applier) const;
    // The live appliers in registration order.
    std::vector<LayoutStyleApplier*> layoutStyleAppliers() const;

    // Held weakly; one that left the document is skipped.
    void addLayoutConstraint(core::Core& constraint);
    void removeLayoutConstraint(const core::Core& constraint);
    // The live ones in registration order.
    std::vector<LayoutChildConstraint*> layoutConstraints() const;

private:
    struct Entry {
        LayoutStyleApplier* applier;
        std::weak_ptr<core::Core> owner;
    };
    std::vector<Entry> appliers_;
    std::vector<std::weak_ptr<core::Core>> layoutConstraints_;
};

// The provider a component stands for in its layout parent, or null.
LayoutNodeProvider* layoutProviderForComponent(Component* component);

}  // namespace kavo::model
