// A scroll bar's thumb: sized by the visible share of a scroll constraint's
// content and moved along its track by the scroll offset; dragging the thumb
// or pressing the track scrolls the content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/generated/scroll_bar_constraint_base.hpp"

namespace kavo::model {

class LayoutComponent;
class ScrollConstraint;

class ScrollBarConstraint : public ScrollBarConstraintBase {
public:
    ScrollBarConstraint();
    ~ScrollBarConstraint() override;

    LayoutComponent* thumb() const;
    LayoutComponent* track() const;
    ScrollConstraint* scrollConstraint() const;
    void setScrollConstraint(ScrollConstraint* value);

    double computedThumbWidth() const;
    double computedThumbHeight() const;
    void constrain(TransformComponent& component) override;
    // Moves the content by a thumb movement of `delta`; `time` in microseconds.
    void dragThumb(const native::Vec2D& delta, double time);
    // Jumps the content so that the thumb starts at the pressed point.
    void hitTrack(const native::Vec2D& worldPoint);
    void clearForcedSize();
    std::vector<std::shared_ptr<DraggableProxy>> draggables() override;

    void onAddedDirty() override;
    void onRemoved() override;
    bool validate() override;
    void buildDependencies() override;
    std::string defaultName() const override { return "Scroll Thumb"; }

protected:
    void scrollConstraintIdChanged(const core::Id& from, const core::Id& to) override;
    void autoSizeChanged(bool from, bool to) override;

private:
    bool actsOn(bool horizontal) const;
    double thumbLength(bool horizontal) const;
    // The track's inner length less the thumb's: how far the thumb can move.
    double travel(bool horizontal) const;
    void forceThumbLength(bool horizontal, double length);
    ScrollConstraint* resolveScrollConstraint(const core::Id& id) const;
    void linkScrollConstraint(ScrollConstraint* value);
    void scrollConstraintRemoved();

    std::weak_ptr<Component> scrollConstraint_;
    core::RemovedCallbackRef onScrollConstraintRemoved_;
    native::TransformComponents thumbComponents_;
    native::TransformComponents targetComponents_;
};

// The thumb: dragging it scrolls the content by the matching share of the range.
class ThumbDraggableProxy : public DraggableProxy {
public:
    explicit ThumbDraggableProxy(ScrollBarConstraint& constraint);

    std::shared_ptr<Component> hitComponent() const override;
    bool isOpaque() const override { return false; }
    bool startDrag(const native::Vec2D& position, double timeStamp) override;
    bool drag(const native::Vec2D& position, double timeStamp) override;
    void endDrag() override;

private:
    ScrollBarConstraint* constraint() const;

    std::weak_ptr<Component> constraint_;
    native::Vec2D lastPosition_;
};

// The track: a press jumps the thumb to the pressed point.
class TrackDraggableProxy : public DraggableProxy {
public:
    explicit TrackDraggableProxy(ScrollBarConstraint& constraint);

    std::shared_ptr<Component> hitComponent() const override;
    bool isOpaque() const override { return false; }
    bool startDrag(const native::Vec2D& position, double timeStamp) override;
    bool drag(const native::Vec2D&, double) override { return false; }
    void endDrag() override {}

private:
    std::weak_ptr<Component> constraint_;
};

}  // namespace kavo::model
