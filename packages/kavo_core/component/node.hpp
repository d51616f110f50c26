#pragma once

#include "kavo_core/component/transform_component.hpp"
#include "kavo_core/generated/node_base.hpp"

namespace kavo::model {

// The plain group: a transform component placed by x and y.
class Node : public NodeBase {
public:
    double positionX() const override { return x(); }
    double positionY() const override { return y(); }
    void compensatePosition(double x, double y) override;
    void updateWorldTransform(bool notify = true) override;
    // Relative to the parent's world transform, so it reflects constraints.
    const native::Mat2D& localTransform() const;
    std::string defaultName() const override { return "Group"; }

protected:
    void xChanged(double from, double to) override;
    void yChanged(double from, double to) override;
    double computedLocalXCore() const override;
    double computedLocalYCore() const override;
    double computedWorldXCore() const override { return worldTransform()[4]; }
    double computedWorldYCore() const override { return worldTransform()[5]; }
    double computedRootXCore() const override { return worldTransform()[4]; }
    double computedRootYCore() const override { return worldTransform()[5]; }

private:
    mutable native::Mat2D localTransform_;
    mutable bool localTransformStale_ = false;
};

}  // namespace kavo::model
