#pragma once

#include <memory>
#include <vector>

#include "kavo_core/constraints/follow_path_constraint.hpp"
#include "kavo_core/generated/list_follow_path_constraint_base.hpp"

namespace kavo::model {

class ConstrainableList;

// A constraint that places the items of a list.
class ListConstraint {
public:
    virtual ~ListConstraint() = default;
    virtual void constrainList(ConstrainableList& list) = 0;
};

// A list of hosted items that runs its list constraints, in registration
// order, each once. The artboard component list is one.
class ConstrainableList {
public:
    virtual ~ConstrainableList() = default;
    // Adding one already registered does nothing.
    virtual void addListConstraint(ListConstraint& constraint) = 0;
    virtual void removeListConstraint(ListConstraint& constraint) = 0;
    virtual const native::Mat2D& listWorldTransform() const = 0;
    // One transform per realised item, changed in place.
    virtual std::vector<native::Mat2D*> listItemTransforms() = 0;
};

// Spreads a list's items evenly along a path between a start and an end
// fraction, moved by a shift.
class ListFollowPathConstraint : public ListFollowPathConstraintBase, public ListConstraint {
public:
    ~ListFollowPathConstraint() override;

    std::string defaultName() const override { return "List Follow Path"; }
    bool validate() override;
    void buildDependencies() override;
    void onRemoved() override;
    void constrainList(ConstrainableList& list) override;
    static std::optional<std::string> timelinePropertyUIKey(core::PropertyKey key);
    // The list this constraint is registered with, while it lives.
    ConstrainableList* registeredList() const;

protected:
    void distanceEndChanged(double, double) override { markConstraintDirty(); }
    void distanceOffsetChanged(double, double) override { markConstraintDirty(); }
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;

private:
    // A list keeps plain links to its constraints: one that leaves must go
    // off the list before the list runs it again.
    void unregisterFromList();
    void constrainAtOffset(native::Mat2D& item, double distance, const native::Mat2D& listWorld);

    std::weak_ptr<Component> registeredWith_;
};

}  // namespace kavo::model
