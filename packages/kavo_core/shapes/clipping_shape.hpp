#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/generated/clipping_shape_base.hpp"

namespace kavo::native {
class RenderPath;
enum class PathFillType : uint8_t;
}  // namespace kavo::native

namespace kavo::model {

class Node;
class Shape;

// Clips what is drawn under its parent by the filled area of the shapes
// under its source node. The clip path is in world space.
class ClippingShape : public ClippingShapeBase {
public:
    ClippingShape();
    ~ClippingShape() override;

    // The unknown node while the source id resolves to none.
    Node& source() const;
    void setSource(Node& node);
    native::PathFillType fillType() const;
    // Null without a render factory.
    native::RenderPath* renderPath() const { return renderPath_.get(); }
    std::vector<Shape*> shapes() const;

    void onAddedDirty() override;
    bool validate() override;
    void buildDependencies() override;
    void update(int64_t dirt) override;
    void onRemoved() override;
    // Shown as, and renames, its source.
    const std::string& name() const override;
    void setName(std::string value);
    Component& eventDelegateFor(core::PropertyKey propertyKey);

protected:
    void sourceIdChanged(const core::Id& from, const core::Id& to) override;
    void fillRuleChanged(int64_t from, int64_t to) override;
    void isVisibleChanged(bool from, bool to) override;

private:
    void followSource(const core::Id& id);
    void addShapeFills(Shape& shape);

    std::unique_ptr<native::RenderPath> renderPath_;
    std::vector<std::weak_ptr<core::Core>> shapes_;
    std::weak_ptr<core::Core> source_;
    core::RemovedCallbackRef onSourceRemoved_;
    mutable std::string shownName_;
};

}  // namespace kavo::model
