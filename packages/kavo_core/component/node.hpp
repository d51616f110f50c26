#pragma once

#include <memory>

#include "kavo_core/component/transform_component.hpp"
#include "kavo_core/generated/node_base.hpp"

namespace kavo::model {

// How the stage draws a node; a stored value past the end reads as group.
enum class NodeStyle { group, target, targetSmall, square, squareSmall, triangle, triangleSmall };

// The plain group: a transform component placed by x and y.
class Node : public NodeBase {
public:
    // A node that is never in a document, standing in for a source id that
    // does not resolve.
    static Node& unknown();

    double positionX() const override { return x(); }
    double positionY() const override { return y(); }
    void setTranslation(const native::Vec2D& translation);
    void compensatePosition(double x, double y) override;
    void updateWorldTransform(bool notify = true) override;
    // Relative to the parent's world transform, so it reflects constraints.
    const native::Mat2D& localTransform() const;
    NodeStyle nodeStyle() const;
    // The first focus-data child, or null.
    Component* focusData() const;
    // Layout participants answer true (their layouts place them).
    virtual bool takesPartInLayout() const { return false; }
    std::string defaultName() const override { return "Group"; }

protected:
    void xChanged(double from, double to) override;
    void yChanged(double from, double to) override;
    void styleValueChanged(int64_t from, int64_t to) override;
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

// Which components the editor's grouping and slicing commands may take.
namespace NodeExtension {
bool isEligibleGroupChild(const Component& component);
bool isEligibleNSliceChild(const Component& component);
}  // namespace NodeExtension

}  // namespace kavo::model
