// Makes a layout component (the content) scroll inside its parent layout
// (the viewport): every frame its layout children are moved by a clamped
// offset, driven by the offset properties, index and percent targets, drags,
// wheel and trackpad gestures, and scroll physics.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/constraints/scrolling/scroll_event.hpp"
#include "kavo_core/constraints/scrolling/scroll_items.hpp"
#include "kavo_core/constraints/scrolling/scroll_physics.hpp"
#include "kavo_core/generated/scroll_constraint_base.hpp"
#include "kavo_core/layout/layout_node_provider.hpp"

namespace kavo::model {

class LayoutComponent;

// A pending index or percent target of one axis and layer.
struct ScrollAxisIntent {
    enum class Space { percent, itemIndex };
    Space space = Space::percent;
    double value = 0;
};

class ScrollConstraint : public ScrollConstraintBase,
                         public AdvancingComponent,
                         public LayoutChildConstraint {
public:
    // Seconds without wheel or trackpad input after which a gesture ends.
    static constexpr double gestureIdleSeconds = 0.1;

    // ---- Structure ----
    LayoutComponent* content() const;
    LayoutComponent* viewport() const;
    // The content's children that provide a layout node, in child order.
    std::vector<Component*> scrollChildren() const;
    bool hasListChildren() const { return hasListChildren_; }

    void onAdded() override;
    void onAddedDirty() override;
    void onRemoved() override;
    bool validate() override;
    void buildDependencies() override;
    std::string defaultName() const override { return "Scroll"; }

    // ---- Frame ----
    bool advanceComponent(int flags, double elapsedSeconds) override;
    void constrain(TransformComponent& component) override;
    void constrainChild(TransformComponent& child) override;
    const native::Mat2D& offsetTransform() const { return offsetTransform_; }
    int constrainedChildCount() const { return constrainedChildCount_; }

    // ---- Offsets ----
    // The offset last written through any layer of scrollOffsetX / Y.
    double offsetX() const { return offsetX_; }
    double offsetY() const { return offsetY_; }
    void setOffsetX(double value);
    void setOffsetY(double value);
    // Writes the animated value without keys while an animation is recorded.
    void setScrollOffsetXUnkeyed(double value);
    void setScrollOffsetYUnkeyed(double value);
    // Where elastic physics will settle while it runs, else the effective offset.
    double effectiveScrollOffsetX() const;
    double effectiveScrollOffsetY() const;
    double clampedOffsetX() const;
    double clampedOffsetY() const;
    double axisClampedOffset(bool horizontal) const;
    double axisOffset(bool horizontal) const { return horizontal ? offsetX_ : offsetY_; }
    double axisMaxOffset(bool horizontal) const { return horizontal ? maxOffsetX() : maxOffsetY(); }
    // The public scrollOffsetX / Y setter of the axis.
    void setAxisScrollOffset(bool horizontal, double value);
    bool isOverscrolled() const;
    void scrollToPosition(double x, double y);

    // ---- Extents ----
    bool virtualAxisIsColumn() const;
    bool loopsX() const;
    bool loopsY() const;
    bool indexesHorizontally() const;
    native::Vec2D gap() const;
    int scrollItemCount() const;
    double contentWidth() const;
    double contentHeight() const;
    double viewportWidth() const;
    double viewportHeight() const;
    double maxOffsetX() const;
    double maxOffsetY() const;
    double minOffsetX() const;
    double minOffsetY() const;
    double maxOffsetXForPercent() const;
    double maxOffsetYForPercent() const;
    double visibleWidthRatio() const;
    double visibleHeightRatio() const;
    double clampResolvedOffset(bool horizontal, double offset) const;
    bool scrollLayoutResolvable(bool horizontal) const;
    // The laid-out items as plain boxes.
    ScrollItems scrollItems() const;
    native::AABB boundsForFlatIndex(int index) const;
    std::optional<native::Vec2D> positionAtIndexOrNull(double index) const;
    double indexAtPosition(const native::Vec2D& offsets) const;
    std::vector<native::Vec2D> collectSnapPoints() const;
    native::Vec2D nearestSnapOffsetInDirection(const native::Vec2D& from,
                                               const native::Vec2D& to) const;

    // ---- Physics ----
    ScrollPhysics* physics() const;
    void setPhysics(ScrollPhysics* value);
    ScrollPhysicsType physicsType() const;
    void createPhysics();
    void stopPhysics();
    void clearVelocity();
    void primePhysics();
    void initPhysics();
    void runPhysics();
    void startPhysics();
    bool ensurePhysicsPrimed();
    bool physicsActive() const;
    bool physicsRunning() const;
    bool isDragging() const { return isDragging_; }
    bool isScrollGestureActive() const { return isScrollGestureActive_; }
    bool isScrollBarDragging() const { return isScrollBarDragging_; }
    void setScrollBarDragging(bool value);
    double scrollIdleSeconds() const { return scrollIdleSeconds_; }

    bool scrollActiveCore() const override;
    double velocityXCore() const override;
    double velocityYCore() const override;
    double computedContentWidthCore() const override { return contentWidth(); }
    double computedContentHeightCore() const override { return contentHeight(); }

    // ---- Input ----
    native::Vec2D scaledDelta(const native::Vec2D& delta) const;
    bool wheelEnabled() const;
    void dragView(const native::Vec2D& delta, double timeStamp, bool trackVelocity = true);
    void scrollBy(const native::Vec2D& delta);
    bool canConsume(const native::Vec2D& delta) const;
    bool canStretch(const native::Vec2D& delta) const;
    void markScrollActivity() { scrollIdleSeconds_ = 0; }
    bool beginScrollGesture();
    void endScrollGesture();
    std::vector<std::shared_ptr<DraggableProxy>> draggables() override;

    // ---- Index and percent targets ----
    using ScrollConstraintBase::scrollIndexCore;
    using ScrollConstraintBase::scrollPercentXCore;
    using ScrollConstraintBase::scrollPercentYCore;
    double scrollPercentXCore() const override;
    double scrollPercentYCore() const override;
    std::optional<double> scrollPercentXAnimated() const override;
    std::optional<double> scrollPercentYAnimated() const override;
    std::optional<double> scrollPercentXBound() const override;
    std::optional<double> scrollPercentYBound() const override;
    double scrollIndexCore() const override;
    std::optional<double> scrollIndexAnimated() const override;
    std::optional<double> scrollIndexBound() const override;
    void setScrollPercentXValue(double value) override;
    void setScrollPercentYValue(double value) override;
    void setScrollPercentXAnimatedValue(std::optional<double> value) override;
    void setScrollPercentYAnimatedValue(std::optional<double> value) override;
    void setScrollPercentXBoundValue(std::optional<double> value) override;
    void setScrollPercentYBoundValue(std::optional<double> value) override;
    void setScrollIndexValue(double value) override;
    void setScrollIndexAnimatedValue(std::optional<double> value) override;
    void setScrollIndexBoundValue(std::optional<double> value) override;
    bool hasPendingIntents() const;
    void clearScrollIntents();
    void resolveScrollIntents();

protected:
    void scrollOffsetXChanged(double from, double to) override;
    void scrollOffsetYChanged(double from, double to) override;
    void physicsTypeValueChanged(int64_t from, int64_t to) override;
    void physicsIdChanged(const core::Id& from, const core::Id& to) override;
    void virtualizeBufferChanged(int64_t, int64_t) override { markConstraintDirty(); }

private:
    // The six intent slots: plain, animated and bound, per axis.
    enum class Layer { plain, animated, bound };
    struct AxisIntents {
        std::optional<ScrollAxisIntent> plain, animated, bound;
        std::optional<ScrollAxisIntent>& at(Layer layer);
        const std::optional<ScrollAxisIntent>& at(Layer layer) const;
    };

    AxisIntents& intents(bool horizontal) { return horizontal ? intentsX_ : intentsY_; }
    const AxisIntents& intents(bool horizontal) const { return horizontal ? intentsX_ : intentsY_; }
    bool shouldUpdateOffset() const;
    std::optional<double> resolveIntentValue(const ScrollAxisIntent& intent,
                                             bool horizontal) const;
    void setIntent(bool horizontal, Layer layer, const ScrollAxisIntent& intent, bool hold);
    void writeLayer(bool horizontal, Layer layer, std::optional<double> offset);
    // Clears the layer's pending target and its offset value.
    void clearLayer(bool horizontal, Layer layer);
    // Both axes acted on, for the index setters.
    void setIndexIntent(Layer layer, std::optional<double> value);
    void setPercentIntent(bool horizontal, Layer layer, std::optional<double> value);
    // The percent setters of every layer: ignored while dragging, held while
    // an animated value may not move the offset.
    void setPercentTarget(bool horizontal, Layer layer, std::optional<double> value);
    std::optional<double> percentReading(bool horizontal, Layer layer) const;
    std::optional<double> indexReading(Layer layer) const;
    std::optional<double> percentOf(bool horizontal, std::optional<double> offset) const;
    std::optional<double> layerOffset(bool horizontal, Layer layer) const;
    void markContentTransformDirty();
    void writeOffsets(const native::Vec2D& offsets);
    void rememberEffectiveOffsets();
    double applyScrollDelta(bool horizontal, double offset, double scaled) const;
    bool axisMoves(bool horizontal, double scaled) const;

    double offsetX_ = 0;
    double offsetY_ = 0;
    native::Mat2D offsetTransform_;
    native::TransformComponents childComponents_;
    native::TransformComponents targetComponents_;
    std::weak_ptr<Component> physics_;
    bool isDragging_ = false;
    bool isScrollGestureActive_ = false;
    double scrollIdleSeconds_ = 0;
    bool isScrollBarDragging_ = false;
    bool hasListChildren_ = false;
    AxisIntents intentsX_, intentsY_;
    std::optional<double> heldPercentXAnimated_, heldPercentYAnimated_, heldIndexAnimated_;
    double lastOffsetX_ = 0;
    double lastOffsetY_ = 0;
    int constrainedChildCount_ = 0;
    // The content as `constrain` last saw it; the raw pointer is read only
    // while the weak one locks.
    std::weak_ptr<Component> constrainedContent_;
    TransformComponent* constrainedContentTransform_ = nullptr;
};

// The scroll constraint's drag handle: a press on the viewport starts a
// drag, moves scroll the content once past the threshold, the release hands
// the motion to the physics. It also takes the viewport's wheel and
// trackpad events. Holds its constraint weakly: once the constraint is gone
// every operation declines.
class ViewportDraggableProxy : public DraggableProxy, public ScrollEventReceiver {
public:
    explicit ViewportDraggableProxy(ScrollConstraint& constraint);

    std::shared_ptr<Component> hitComponent() const override;
    bool isOpaque() const override { return false; }
    bool startDrag(const native::Vec2D& position, double timeStamp) override;
    bool drag(const native::Vec2D& position, double timeStamp) override;
    void endDrag() override;

    bool wantsScroll(const ScrollEvent& event) override;
    bool scroll(const ScrollEvent& event, double timeStamp) override;
    void cancelScroll() override;
    bool isScrollGestureActive() const override;
    bool isWheelEnabled() const override;

    bool thresholdPassed() const { return thresholdPassed_; }
    const native::Vec2D& lastPosition() const { return lastPosition_; }

private:
    ScrollConstraint* constraint() const;
    void scrollMomentum(ScrollConstraint& constraint, const ScrollEvent& event, double timeStamp);

    std::weak_ptr<Component> constraint_;
    std::weak_ptr<Component> viewport_;
    native::Vec2D lastPosition_;
    bool thresholdPassed_ = false;
};

}  // namespace kavo::model
