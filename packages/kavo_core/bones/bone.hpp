#pragma once

#include <unordered_set>

#include "kavo_core/generated/bone_base.hpp"

namespace kavo::model {

class Component;

// A link of a rig chain. A plain bone sits at its parent bone's tip: its
// position is the parent's length along the parent's x axis.
class Bone : public BoneBase {
public:
    // The position: the parent bone's length and 0 for a plain bone.
    double x() const { return positionX(); }
    double y() const { return positionY(); }
    // A plain bone has no position of its own: these always throw.
    void setX(double value);
    void setY(double value);
    double positionX() const override;
    double positionY() const override { return 0; }

    native::Mat2D getTipWorldTransform(const native::Mat2D& world) const;
    native::Mat2D tipWorldTransform() const { return getTipWorldTransform(worldTransform()); }
    native::Vec2D getTipWorldTranslation(const native::Mat2D& world) const;
    native::Vec2D tipWorldTranslation() const { return getTipWorldTranslation(worldTransform()); }
    // The first plain bone among the children, in child order.
    Bone* firstChildBone() const;

    std::string defaultName() const override;
    bool validate() override;
    // A plain bone follows its parent's tip, so there is nothing to keep.
    void compensate(const native::Mat2D* world = nullptr) override;
    void updateWorldTransform(bool notify = true) override;
    void onRemoved() override;
    // The bounds notice plus the re-measure of group-like ancestors.
    void markBoneBoundsChanged();

    // Constraints that move this bone as part of a chain; not owned.
    const std::unordered_set<Component*>& peerConstraints() const { return peerConstraints_; }
    void addPeerConstraint(Component& constraint) { peerConstraints_.insert(&constraint); }
    void removePeerConstraint(Component& constraint) { peerConstraints_.erase(&constraint); }

protected:
    void lengthChanged(double from, double to) override;

private:
    std::unordered_set<Component*> peerConstraints_;
};

}  // namespace kavo::model
