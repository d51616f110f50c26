#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/root_bone.hpp"

#include <stdexcept>

namespace kavo::model {

void Bone::setX(double) { throw std::logic_error("not expected to set x on a bone."); }
void Bone::setY(double) { throw std::logic_error("not expected to set y on a bone."); }

double Bone::positionX() const {
    // Validation keeps a plain bone under a bone.
    const auto* parentBone = dynamic_cast<const Bone*>(parent());
    return parentBone != nullptr ? parentBone->length() : 0;
}

native::Mat2D Bone::getTipWorldTransform(const native::Mat2D& world) const {
    native::Mat2D tip;
    tip[4] = static_cast<float>(length());
    native::Mat2D result;
    native::Mat2D::multiply(result, world, tip);
    return result;
}

native::Vec2D Bone::getTipWorldTranslation(const native::Mat2D& world) const {
    const double l = length();
    return {world[0] * l + world[4], world[1] * l + world[5]};
}

Bone* Bone::firstChildBone() const {
    for (Component* child : children()) {
        if (child->coreType() == BoneBase::typeKey) return static_cast<Bone*>(child);
    }
    return nullptr;
}

std::string Bone::defaultName() const {
    if (coreType() == RootBoneBase::typeKey) return "Root Bone";
    int depth = 0;
    if (auto* container = parent()) {
        container->walkAncestors([&](const Component& ancestor) {
            if (dynamic_cast<const Bone*>(&ancestor) == nullptr) return false;
            ++depth;
            return true;
        });
    }
    return "Bone " + std::to_string(depth);
}

bool Bone::validate() {
    if (!BoneBase::validate()) return false;
    return coreType() == RootBoneBase::typeKey || dynamic_cast<const Bone*>(parent()) != nullptr;
}

void Bone::compensate(const native::Mat2D*) {}

void RootBone::compensate(const native::Mat2D* world) { TransformComponent::compensate(world); }

void RootBone::compensatePosition(double x, double y) {
    setX(x);
    setY(y);
}

void Bone::updateWorldTransform(bool notify) {
    BoneBase::updateWorldTransform(notify);
    recomputeParentExpandableBounds(this);
}

void Bone::markBoneBoundsChanged() {
    markBoundsChanged();
    recomputeParentExpandableBounds(this);
}

void Bone::onRemoved() {
    recomputeParentExpandableBounds(this);
    BoneBase::onRemoved();
}

void Bone::lengthChanged(double, double) {
    // Plain child bones read this length as their position; a child root
    // bone keeps its own.
    for (Component* child : children()) {
        if (child->coreType() == BoneBase::typeKey) static_cast<Bone*>(child)->markTransformDirty();
    }
    markBoneBoundsChanged();
}

}  // namespace kavo::model
