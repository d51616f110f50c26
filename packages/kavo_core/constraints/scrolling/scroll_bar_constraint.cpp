#include "kavo_core/constraints/scrolling/scroll_bar_constraint.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/constraints/scrolling/scroll_constraint.hpp"
#include "kavo_core/constraints/transform_constraint.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/layout/layout_component.hpp"

namespace kavo::model {

namespace {

// An offset inside [maxOffset, 0]; one that is not a number (no range) is 0.
double scrollBarOffset(double value, double maxOffset) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, std::min(maxOffset, 0.0), 0.0);
}

// Where the thumb sits along a track of travel `range`, and its length,
// shrunk by any overscroll.
struct ThumbPlacement {
    double position = 0;
    double length = 0;
};

ThumbPlacement placeThumb(double clampedOffset, double maxOffset, double range, double length,
                          bool autoSize) {
    ThumbPlacement placement{0, length};
    if (maxOffset != 0) placement.position = clampedOffset / maxOffset * range;
    if (placement.position < 0) {
        placement.length += placement.position;
        placement.position = 0;
    } else if (placement.position > range) {
        placement.length -= placement.position - range;
        // With auto size the far edge stays at the end while the thumb shrinks.
        if (!autoSize) placement.position = range;
    }
    return placement;
}

}  // namespace

ScrollBarConstraint::ScrollBarConstraint()
    : onScrollConstraintRemoved_(core::makeRemovedCallback([this] { scrollConstraintRemoved(); })) {}

ScrollBarConstraint::~ScrollBarConstraint() {
    if (auto old = scrollConstraint_.lock()) old->cancelWhenRemoved(onScrollConstraintRemoved_);
}

LayoutComponent* ScrollBarConstraint::thumb() const {
    return dynamic_cast<LayoutComponent*>(parent());
}

LayoutComponent* ScrollBarConstraint::track() const {
    auto* bar = thumb();
    return bar != nullptr ? dynamic_cast<LayoutComponent*>(bar->parent()) : nullptr;
}

ScrollConstraint* ScrollBarConstraint::scrollConstraint() const {
    return dynamic_cast<ScrollConstraint*>(scrollConstraint_.lock().get());
}

ScrollConstraint* ScrollBarConstraint::resolveScrollConstraint(const core::Id& id) const {
    KavoFile* file = document();
    return file != nullptr ? file->resolve<ScrollConstraint>(id).get() : nullptr;
}

void ScrollBarConstraint::linkScrollConstraint(ScrollConstraint* value) {
    ScrollConstraint* old = scrollConstraint();
    if (old == value) return;
    if (old != nullptr) old->cancelWhenRemoved(onScrollConstraintRemoved_);
    if (value != nullptr) {
        value->whenRemoved(onScrollConstraintRemoved_);
        scrollConstraint_ = std::static_pointer_cast<Component>(value->shared_from_this());
    } else {
        scrollConstraint_.reset();
    }
}

void ScrollBarConstraint::setScrollConstraint(ScrollConstraint* value) {
    if (value == scrollConstraint()) return;
    linkScrollConstraint(value);
    setScrollConstraintId(value != nullptr ? value->id() : core::Id());
    markRebuildDependencies();
    markConstraintDirty();
}

void ScrollBarConstraint::scrollConstraintRemoved() {
    // Undo, redo and collaboration bring their own id changes.
    if (isApplyingJournalEntry()) return;
    setScrollConstraint(nullptr);
}

void ScrollBarConstraint::scrollConstraintIdChanged(const core::Id&, const core::Id& to) {
    linkScrollConstraint(resolveScrollConstraint(to));
    markRebuildDependencies();
    markConstraintDirty();
}

void ScrollBarConstraint::autoSizeChanged(bool, bool to) {
    if (!to) clearForcedSize();
    markConstraintDirty();
}

void ScrollBarConstraint::clearForcedSize() {
    if (auto* bar = thumb()) {
        bar->setForcedWidth(std::nullopt);
        bar->setForcedHeight(std::nullopt);
    }
}

void ScrollBarConstraint::onAddedDirty() {
    ScrollBarConstraintBase::onAddedDirty();
    linkScrollConstraint(resolveScrollConstraint(scrollConstraintId()));
}

void ScrollBarConstraint::onRemoved() {
    clearForcedSize();
    ScrollBarConstraintBase::onRemoved();
}

bool ScrollBarConstraint::validate() {
    return ScrollBarConstraintBase::validate() && thumb() != nullptr && track() != nullptr;
}

void ScrollBarConstraint::buildDependencies() {
    if (auto* scroll = scrollConstraint()) scroll->addDependent(*this);
    ScrollBarConstraintBase::buildDependencies();
}

bool ScrollBarConstraint::actsOn(bool horizontal) const {
    return horizontal ? constrainsHorizontal() : constrainsVertical();
}

double ScrollBarConstraint::thumbLength(bool horizontal) const {
    auto* scroll = scrollConstraint();
    auto* bar = thumb();
    auto* rail = track();
    if (autoSize() && scroll != nullptr && rail != nullptr) {
        return horizontal ? rail->innerWidth() * scroll->visibleWidthRatio()
                          : rail->innerHeight() * scroll->visibleHeightRatio();
    }
    if (bar == nullptr) return 0;
    return horizontal ? bar->layoutWidth() : bar->layoutHeight();
}

double ScrollBarConstraint::computedThumbWidth() const { return thumbLength(true); }
double ScrollBarConstraint::computedThumbHeight() const { return thumbLength(false); }

double ScrollBarConstraint::travel(bool horizontal) const {
    auto* rail = track();
    if (rail == nullptr) return 0;
    return (horizontal ? rail->innerWidth() : rail->innerHeight()) - thumbLength(horizontal);
}

void ScrollBarConstraint::forceThumbLength(bool horizontal, double length) {
    auto* bar = thumb();
    if (bar == nullptr) return;
    horizontal ? bar->setForcedWidth(length) : bar->setForcedHeight(length);
}

void ScrollBarConstraint::constrain(TransformComponent& component) {
    auto* scroll = scrollConstraint();
    if (scroll == nullptr || thumb() == nullptr || track() == nullptr) return;
    native::Vec2D offset;
    for (const bool horizontal : {true, false}) {
        if (!actsOn(horizontal)) continue;
        const auto placement =
            placeThumb(scroll->axisClampedOffset(horizontal), scroll->axisMaxOffset(horizontal),
                       travel(horizontal), thumbLength(horizontal), autoSize());
        (horizontal ? offset.x : offset.y) = placement.position;
        if (autoSize()) forceThumbLength(horizontal, placement.length);
    }
    const native::Mat2D target =
        offsetInParentFrame(component, native::Mat2D::fromTranslation(offset));
    TransformConstraint::constrainWorld(component.worldTransform(), thumbComponents_, target,
                                        targetComponents_, strength());
}

void ScrollBarConstraint::dragThumb(const native::Vec2D& delta, double time) {
    auto* scroll = scrollConstraint();
    if (scroll == nullptr || thumb() == nullptr || track() == nullptr) return;
    const native::Vec2D start{scroll->offsetX(), scroll->offsetY()};
    for (const bool horizontal : {true, false}) {
        if (!actsOn(horizontal)) continue;
        if (autoSize()) forceThumbLength(horizontal, thumbLength(horizontal));
        const double range = travel(horizontal);
        // A thumb that fills the track has no travel to map onto the content.
        if (range <= 0) continue;
        const double max = scroll->axisMaxOffset(horizontal);
        const double from = horizontal ? start.x : start.y;
        const double moved = horizontal ? delta.x : delta.y;
        scroll->setAxisScrollOffset(horizontal,
                                    scrollBarOffset((from / max * range + moved) / range * max, max));
    }
    if (auto* physics = scroll->physics()) {
        physics->accumulate({scroll->offsetX() - start.x, scroll->offsetY() - start.y}, time);
    }
}

void ScrollBarConstraint::hitTrack(const native::Vec2D& worldPoint) {
    auto* scroll = scrollConstraint();
    auto* rail = track();
    if (scroll == nullptr || rail == nullptr) return;
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, rail->worldTransform())) return;
    const native::Vec2D local = inverse * worldPoint;
    const native::LayoutPadding padding = rail->padding();
    for (const bool horizontal : {true, false}) {
        if (!actsOn(horizontal)) continue;
        const double range = travel(horizontal);
        if (range <= 0) continue;
        const double max = scroll->axisMaxOffset(horizontal);
        const double pressed = horizontal ? local.x - padding.left : local.y - padding.top;
        scroll->setAxisScrollOffset(horizontal, scrollBarOffset(pressed / range * max, max));
    }
}

std::vector<std::shared_ptr<DraggableProxy>> ScrollBarConstraint::draggables() {
    std::vector<std::shared_ptr<DraggableProxy>> proxies;
    if (thumb() != nullptr) proxies.push_back(std::make_shared<ThumbDraggableProxy>(*this));
    if (track() != nullptr) proxies.push_back(std::make_shared<TrackDraggableProxy>(*this));
    return proxies;
}

// ---- Proxies ----

ThumbDraggableProxy::ThumbDraggableProxy(ScrollBarConstraint& constraint)
    : constraint_(std::static_pointer_cast<Component>(constraint.shared_from_this())) {}

ScrollBarConstraint* ThumbDraggableProxy::constraint() const {
    return dynamic_cast<ScrollBarConstraint*>(constraint_.lock().get());
}

std::shared_ptr<Component> ThumbDraggableProxy::hitComponent() const {
    auto* owner = constraint();
    auto* bar = owner != nullptr ? owner->thumb() : nullptr;
    return bar != nullptr ? std::static_pointer_cast<Component>(bar->shared_from_this()) : nullptr;
}

bool ThumbDraggableProxy::startDrag(const native::Vec2D& position, double timeStamp) {
    lastPosition_ = position;
    auto* owner = constraint();
    auto* scroll = owner != nullptr ? owner->scrollConstraint() : nullptr;
    if (scroll != nullptr) {
        scroll->setScrollBarDragging(true);
        if (auto* physics = scroll->physics()) physics->accumulate({0, 0}, timeStamp);
    }
    return true;
}

bool ThumbDraggableProxy::drag(const native::Vec2D& position, double timeStamp) {
    if (auto* owner = constraint()) {
        owner->dragThumb({position.x - lastPosition_.x, position.y - lastPosition_.y}, timeStamp);
    }
    lastPosition_ = position;
    return true;
}

void ThumbDraggableProxy::endDrag() {
    auto* owner = constraint();
    auto* scroll = owner != nullptr ? owner->scrollConstraint() : nullptr;
    if (scroll == nullptr) return;
    scroll->setScrollBarDragging(false);
    scroll->clearVelocity();
}

TrackDraggableProxy::TrackDraggableProxy(ScrollBarConstraint& constraint)
    : constraint_(std::static_pointer_cast<Component>(constraint.shared_from_this())) {}

std::shared_ptr<Component> TrackDraggableProxy::hitComponent() const {
    auto* owner = dynamic_cast<ScrollBarConstraint*>(constraint_.lock().get());
    auto* rail = owner != nullptr ? owner->track() : nullptr;
    return rail != nullptr ? std::static_pointer_cast<Component>(rail->shared_from_this()) : nullptr;
}

bool TrackDraggableProxy::startDrag(const native::Vec2D& position, double) {
    if (auto* owner = dynamic_cast<ScrollBarConstraint*>(constraint_.lock().get())) {
        owner->hitTrack(position);
    }
    return true;
}

}  // namespace kavo::model
