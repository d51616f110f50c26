#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/generated/transform_component_base.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::model {

class TransformComponent;

// What a constraint does to the component it constrains. Constraint classes
// implement it; a constraint without it is kept in the list and skipped.
class Constrainer {
public:
    virtual ~Constrainer() = default;
    virtual void constrain(TransformComponent& component) = 0;
};

// Spaces constraints read and write in, stored as these indices.
enum class TransformSpace { world = 0, local = 1 };
std::string toString(TransformSpace space);

// A component with a local transform from rotation, scale and position,
// composed with its parent's world transform in graph order. It also keeps
// the constraint, clipping-shape, layer-mask and draw-rules children that
// arrive below it (weakly: the document owns them).
class TransformComponent : public TransformComponentBase {
public:
    // Walks up for expandable ancestors stop after this many components.
    static constexpr int maxExpandableWalk = 1000;

    const native::Mat2D& transform() const { return transform_; }
    // Constraints that pose a component (a chain of bones) write it directly.
    native::Mat2D& transform() { return transform_; }
    double renderOpacity() const { return renderOpacity_; }

    void markTransformDirty();
    void update(int64_t dirt) override;
    virtual void updateTransform();
    virtual void updateWorldTransform(bool notify = true);
    virtual void composeWorldTransform();
    virtual void updateConstraints();
    // Position before layout offsets; nodes answer their x and y.
    virtual double positionX() const { return 0; }
    virtual double positionY() const { return 0; }
    virtual double layoutOffsetX() const { return 0; }
    virtual double layoutOffsetY() const { return 0; }
    native::Vec2D scale() const { return {scaleX(), scaleY()}; }
    native::Vec2D composedTranslation() const { return {positionX(), positionY()}; }
    // The point, in local units, that constraints keep in place; layouts
    // answer their own.
    virtual native::Vec2D localAnchor() const { return {}; }
    virtual native::AABB localBounds() const { return {}; }
    // Whether the transform reaches the descendants' world transforms; the
    // artboard places itself on the stage only.
    virtual bool contributesTransform() const { return true; }

    // From the properties alone, without constraints and without touching state.
    native::Mat2D computeWorldTransform(bool guaranteeInvertible = false);
    // Brings the stored transforms of the chain up to date at once.
    void calculateWorldTransform();
    // Changes the local properties so that the component keeps `world`
    // (default: its current world transform) under its current parent.
    virtual void compensate(const native::Mat2D* world = nullptr);
    virtual void compensatePosition(double /*x*/, double /*y*/) {}
    virtual native::Mat2D localTransformForWorld(const native::Mat2D& world,
                                                 const native::Mat2D& inverseParentWorld) const;
    void buildDependencies() override;

    // ---- Children kept by kind ----
    // Constraint children, sorted by child order at the next child sort.
    std::vector<std::shared_ptr<Component>> constraints() const;
    // This component or an ancestor has constraints.
    bool isConstrained() const;
    std::vector<std::shared_ptr<Component>> clippingShapes() const {
        return clippingShapes_.members();
    }
    std::vector<std::shared_ptr<Component>> layerMasks() const { return layerMasks_.members(); }
    std::shared_ptr<Component> drawRules() const { return drawRules_.lock(); }
    utilities::ChangeNotifier& constraintsNotifier() { return constraintsNotifier_.get(); }
    utilities::ChangeNotifier& clippingShapesNotifier() { return clippingShapesNotifier_.get(); }
    utilities::ChangeNotifier& layerMasksNotifier() { return layerMasksNotifier_.get(); }
    utilities::ChangeNotifier& drawRulesNotifier() { return drawRulesNotifier_.get(); }

    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void sortChildren() override;
    void pasteAt(Component& target, bool below = false) override;
    // Tells each expandable component from `start` up that the bounds below changed.
    static void recomputeParentExpandableBounds(Component* start);

protected:
    void rotationChanged(double from, double to) override;
    void scaleXChanged(double from, double to) override;
    void scaleYChanged(double from, double to) override;
    void stageColorChanged(int64_t from, int64_t to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    void collapseChanged() override;
    void markTransformDirtyFromOpacity() override { markTransformDirty(); }
    // The chain from the root down of transform components whose transform
    // reaches this one, this one included; bounded like every ancestor walk.
    std::vector<TransformComponent*> contributingChain();

    native::Mat2D transform_;
    double renderOpacity_ = 1;

private:
    void updateConstraintList();
    const std::shared_ptr<const std::function<void()>>& constraintListUpdate();

    std::vector<std::weak_ptr<Component>> constraints_;
    ComponentLinks clippingShapes_;
    ComponentLinks layerMasks_;
    std::weak_ptr<Component> drawRules_;
    LazyNotifier constraintsNotifier_;
    LazyNotifier clippingShapesNotifier_;
    LazyNotifier layerMasksNotifier_;
    LazyNotifier drawRulesNotifier_;
    // Queued with the document when a constraint leaves; one per component so
    // that several removals in one pass update the list once.
    std::shared_ptr<const std::function<void()>> constraintListUpdate_;
};

}  // namespace kavo::model
