#pragma once

#include "kavo_core/generated/root_bone_base.hpp"

namespace kavo::model {

// The start of a chain, with a free position of its own.
class RootBone : public RootBoneBase {
public:
    double positionX() const override { return RootBoneBase::x(); }
    double positionY() const override { return RootBoneBase::y(); }
    void compensate(const native::Mat2D* world = nullptr) override;
    void compensatePosition(double x, double y) override;

protected:
    void xChanged(double, double) override { markTransformDirty(); }
    void yChanged(double, double) override { markTransformDirty(); }
};

}  // namespace kavo::model
