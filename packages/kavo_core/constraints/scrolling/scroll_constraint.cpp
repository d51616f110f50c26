#include "kavo_core/constraints/scrolling/scroll_constraint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kavo_core/constraints/scrolling/clamped_scroll_physics.hpp"
#include "kavo_core/constraints/scrolling/elastic_scroll_physics.hpp"
#include "kavo_core/constraints/transform_constraint.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/artboard_component_list_base.hpp"
#include "kavo_core/layout/layout_component.hpp"

namespace kavo::model {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool isItemIndex(const std::optional<ScrollAxisIntent>& intent) {
    return intent && intent->space == ScrollAxisIntent::Space::itemIndex;
}

bool isPercent(const std::optional<ScrollAxisIntent>& intent) {
    return intent && intent->space == ScrollAxisIntent::Space::percent;
}

bool isListChild(const Component& child) {
    return child.coreType() == ArtboardComponentListBase::typeKey;
}

}  // namespace

std::optional<ScrollAxisIntent>& ScrollConstraint::AxisIntents::at(Layer layer) {
    return const_cast<std::optional<ScrollAxisIntent>&>(std::as_const(*this).at(layer));
}

const std::optional<ScrollAxisIntent>& ScrollConstraint::AxisIntents::at(Layer layer) const {
    switch (layer) {
        case Layer::animated:
            return animated;
        case Layer::bound:
            return bound;
        case Layer::plain:
            break;
    }
    return plain;
}

// ---- Structure ----

LayoutComponent* ScrollConstraint::content() const {
    return dynamic_cast<LayoutComponent*>(parent());
}

LayoutComponent* ScrollConstraint::viewport() const {
    auto* layout = content();
    return layout != nullptr ? dynamic_cast<LayoutComponent*>(layout->parent()) : nullptr;
}

std::vector<Component*> ScrollConstraint::scrollChildren() const {
    std::vector<Component*> result;
    auto* layout = content();
    if (layout == nullptr) return result;
    for (Component* child : layout->children()) {
        if (layoutProviderForComponent(child) != nullptr) result.push_back(child);
    }
    return result;
}

void ScrollConstraint::onAdded() {
    ScrollConstraintBase::onAdded();
    // Undo, redo and peers bring the physics object along with the constraint.
    if (physics() == nullptr && !isApplyingJournalEntry()) createPhysics();
}

void ScrollConstraint::onAddedDirty() {
    ScrollConstraintBase::onAddedDirty();
    offsetX_ = scrollOffsetX();
    offsetY_ = scrollOffsetY();
    physicsIdChanged(core::Id(), physicsId());
}

void ScrollConstraint::onRemoved() {
    for (Component* child : scrollChildren()) {
        if (auto* provider = layoutProviderForComponent(child)) provider->removeLayoutConstraint(*this);
    }
    auto* held = physics();
    ScrollConstraintBase::onRemoved();
    if (KavoFile* file = document(); file != nullptr && held != nullptr && file->isHolding(*held)) {
        file->removeObject(*held);
    }
    physics_.reset();
}

bool ScrollConstraint::validate() {
    return ScrollConstraintBase::validate() && content() != nullptr && viewport() != nullptr;
}

void ScrollConstraint::buildDependencies() {
    ScrollConstraintBase::buildDependencies();
    if (auto* layout = content()) {
        for (Component* child : layout->children()) {
            if (isListChild(*child)) hasListChildren_ = true;
        }
    }
    for (Component* child : scrollChildren()) {
        addDependent(*child);
        layoutProviderForComponent(child)->addLayoutConstraint(*this);
    }
}

// ---- Frame ----

bool ScrollConstraint::advanceComponent(int flags, double elapsedSeconds) {
    if (isCollapsed()) {
        if (isScrollGestureActive_) {
            stopPhysics();
            clearVelocity();
            endScrollGesture();
        }
        return false;
    }
    if ((flags & AdvanceFlags::animate) == 0) return false;
    const bool newFrame = (flags & AdvanceFlags::newFrame) != 0;
    if (isScrollGestureActive_ && newFrame) {
        scrollIdleSeconds_ += elapsedSeconds;
        if (scrollIdleSeconds_ >= gestureIdleSeconds) {
            if (snap() || isOverscrolled()) {
                primePhysics();
                startPhysics();
            }
            endScrollGesture();
        }
    }
    ScrollPhysics* current = physics();
    if (current == nullptr) return isScrollGestureActive_;
    if (physicsRunning()) {
        const native::Vec2D position = current->advance(elapsedSeconds);
        setScrollOffsetX(position.x);
        setScrollOffsetY(position.y);
    }
    if (newFrame) {
        const bool changed = scrollOffsetX() != lastOffsetX_ || scrollOffsetY() != lastOffsetY_;
        // A pointer held still loses its fling speed.
        if ((isDragging_ || isScrollBarDragging_ || isScrollGestureActive_) && !changed) {
            clearVelocity();
        }
        rememberEffectiveOffsets();
    }
    return physicsActive() || isScrollBarDragging_ || isDragging_ || isScrollGestureActive_;
}

void ScrollConstraint::constrain(TransformComponent& component) {
    resolveScrollIntents();
    const double x = constrainsHorizontal() ? clampedOffsetX() : 0;
    const double y = constrainsVertical() ? clampedOffsetY() : 0;
    offsetTransform_ = native::Mat2D::fromTranslate(x, y);
    constrainedChildCount_ = 0;
    constrainedContent_ = std::static_pointer_cast<Component>(component.shared_from_this());
    constrainedContentTransform_ = &component;
}

void ScrollConstraint::constrainChild(TransformComponent& child) {
    // Every child shares the content's frame: no casts per child, only a
    // check that the content constrained this frame is still there and is
    // still the child's parent.
    const auto content = constrainedContent_.lock();
    if (content == nullptr || child.parentId() != content->id()) return;
    const native::Mat2D& parentWorld = constrainedContentTransform_->worldTransform();
    const native::Mat2D moved = parentWorld.mul(offsetTransform_);
    const double dx = moved[4] - parentWorld[4];
    const double dy = moved[5] - parentWorld[5];
    native::Mat2D& world = child.worldTransform();
    const double mix = strength();
    if (mix == 1) {
        // Full strength lands on the target: no decomposing per child.
        world[4] = static_cast<float>(world[4] + dx);
        world[5] = static_cast<float>(world[5] + dy);
    } else {
        native::Mat2D target = world;
        target[4] = static_cast<float>(target[4] + dx);
        target[5] = static_cast<float>(target[5] + dy);
        TransformConstraint::constrainWorld(world, childComponents_, target, targetComponents_,
                                            mix);
    }
    constrainedChildCount_ += 1;
}

// ---- Offsets ----

void ScrollConstraint::markContentTransformDirty() {
    if (auto* layout = content()) layout->markWorldTransformDirty();
}

void ScrollConstraint::setOffsetX(double value) {
    if (value == offsetX_) return;
    offsetX_ = value;
    markContentTransformDirty();
}

void ScrollConstraint::setOffsetY(double value) {
    if (value == offsetY_) return;
    offsetY_ = value;
    markContentTransformDirty();
}

void ScrollConstraint::scrollOffsetXChanged(double, double to) { setOffsetX(to); }
void ScrollConstraint::scrollOffsetYChanged(double, double to) { setOffsetY(to); }

void ScrollConstraint::setScrollOffsetXUnkeyed(double value) {
    if (isAnimating().value_or(false)) {
        scrollOffsetXAnimate(value, false);
    } else {
        setScrollOffsetX(value);
    }
}

void ScrollConstraint::setScrollOffsetYUnkeyed(double value) {
    if (isAnimating().value_or(false)) {
        scrollOffsetYAnimate(value, false);
    } else {
        setScrollOffsetY(value);
    }
}

void ScrollConstraint::writeOffsets(const native::Vec2D& offsets) {
    setScrollOffsetX(offsets.x);
    setScrollOffsetY(offsets.y);
}

void ScrollConstraint::rememberEffectiveOffsets() {
    lastOffsetX_ = scrollOffsetX();
    lastOffsetY_ = scrollOffsetY();
}

double ScrollConstraint::effectiveScrollOffsetX() const {
    if (const auto* elastic = dynamic_cast<const ElasticScrollPhysics*>(physics())) {
        const auto& simulation = elastic->simulationX();
        if (simulation && simulation->isRunning()) return simulation->target();
    }
    return scrollOffsetX();
}

double ScrollConstraint::effectiveScrollOffsetY() const {
    if (const auto* elastic = dynamic_cast<const ElasticScrollPhysics*>(physics())) {
        const auto& simulation = elastic->simulationY();
        if (simulation && simulation->isRunning()) return simulation->target();
    }
    return scrollOffsetY();
}

double ScrollConstraint::axisClampedOffset(bool horizontal) const {
    const double applied = horizontal ? offsetX_ : offsetY_;
    if (horizontal ? loopsX() : loopsY()) return applied;
    if (physicsActive()) {
        const native::Vec2D clamped = physics()->clamp({maxOffsetX(), maxOffsetY()},
                                                       {minOffsetX(), minOffsetY()},
                                                       {offsetX_, offsetY_});
        return horizontal ? clamped.x : clamped.y;
    }
    return std::clamp(applied, horizontal ? maxOffsetX() : maxOffsetY(), 0.0);
}

double ScrollConstraint::clampedOffsetX() const { return axisClampedOffset(true); }

void ScrollConstraint::setAxisScrollOffset(bool horizontal, double value) {
    horizontal ? setScrollOffsetX(value) : setScrollOffsetY(value);
}
double ScrollConstraint::clampedOffsetY() const { return axisClampedOffset(false); }

bool ScrollConstraint::isOverscrolled() const {
    if (constrainsHorizontal() && !loopsX() && offsetX_ != clampResolvedOffset(true, offsetX_)) {
        return true;
    }
    return constrainsVertical() && !loopsY() && offsetY_ != clampResolvedOffset(false, offsetY_);
}

void ScrollConstraint::scrollToPosition(double x, double y) {
    clearScrollIntents();
    ScrollPhysics* current = physics();
    if (current == nullptr) {
        writeOffsets({x, y});
        return;
    }
    if (physicsType() == ScrollPhysicsType::clamped) {
        // Clamped physics has no glide: jump, held inside the range.
        writeOffsets({clampResolvedOffset(true, x), clampResolvedOffset(false, y)});
        return;
    }
    current->scrollToPosition({offsetX_, offsetY_}, constrainsHorizontal(), {0, 0},
                              {maxOffsetX(), maxOffsetY()}, {x, y}, constrainsVertical());
}

// ---- Extents ----

bool ScrollConstraint::virtualAxisIsColumn() const {
    auto* layout = content();
    if (virtualize() && layout != nullptr && layout->isGridContainer() &&
        direction() != DraggableConstraintDirection::horizontal) {
        const auto children = scrollChildren();
        if (std::ranges::all_of(children, [](Component* c) { return isListChild(*c); })) return true;
    }
    const bool column = layout != nullptr && layout->mainAxisIsColumn();
    if (virtualize() && layout != nullptr && layout->wrapsLines()) return !column;
    return column;
}

bool ScrollConstraint::loopsX() const {
    // Grid columns loop only with a virtual layout, which is not made yet.
    return infinite() && !virtualAxisIsColumn();
}

bool ScrollConstraint::loopsY() const { return infinite() && virtualAxisIsColumn(); }

bool ScrollConstraint::indexesHorizontally() const {
    if (virtualize() && constrainsAll()) return !virtualAxisIsColumn();
    return constrainsHorizontal();
}

native::Vec2D ScrollConstraint::gap() const {
    auto* layout = content();
    if (layout == nullptr) return {0, 0};
    return {layout->gapHorizontal(), layout->gapVertical()};
}

int ScrollConstraint::scrollItemCount() const {
    return static_cast<int>(scrollChildren().size());
}

double ScrollConstraint::contentWidth() const {
    auto* layout = content();
    return layout != nullptr ? layout->layoutWidth() : 0;
}

double ScrollConstraint::contentHeight() const {
    auto* layout = content();
    return layout != nullptr ? layout->layoutHeight() : 0;
}

double ScrollConstraint::viewportWidth() const {
    auto* view = viewport();
    if (view == nullptr) return 0;
    if (direction() == DraggableConstraintDirection::vertical) return view->layoutWidth();
    return std::max(0.0, view->layoutWidth() - content()->layoutX());
}

double ScrollConstraint::viewportHeight() const {
    auto* view = viewport();
    if (view == nullptr) return 0;
    if (direction() == DraggableConstraintDirection::horizontal) return view->layoutHeight();
    return std::max(0.0, view->layoutHeight() - content()->layoutY());
}

double ScrollConstraint::maxOffsetX() const {
    if (loopsX()) return -kInfinity;
    auto* view = viewport();
    const double padding = view != nullptr ? view->padding().right : 0;
    return std::min(0.0, viewportWidth() - contentWidth() - padding);
}

double ScrollConstraint::maxOffsetY() const {
    if (loopsY()) return -kInfinity;
    auto* view = viewport();
    const double padding = view != nullptr ? view->padding().bottom : 0;
    return std::min(0.0, viewportHeight() - contentHeight() - padding);
}

double ScrollConstraint::minOffsetX() const { return loopsX() ? kInfinity : 0; }
double ScrollConstraint::minOffsetY() const { return loopsY() ? kInfinity : 0; }

double ScrollConstraint::maxOffsetXForPercent() const {
    return loopsX() ? contentWidth() : maxOffsetX();
}

double ScrollConstraint::maxOffsetYForPercent() const {
    return loopsY() ? contentHeight() : maxOffsetY();
}

double ScrollConstraint::visibleWidthRatio() const {
    const double width = contentWidth();
    return width == 0 ? 1 : std::min(1.0, viewportWidth() / width);
}

double ScrollConstraint::visibleHeightRatio() const {
    const double height = contentHeight();
    return height == 0 ? 1 : std::min(1.0, viewportHeight() / height);
}

double ScrollConstraint::clampResolvedOffset(bool horizontal, double offset) const {
    if (horizontal ? loopsX() : loopsY()) return offset;
    return std::clamp(offset, horizontal ? maxOffsetX() : maxOffsetY(), 0.0);
}

bool ScrollConstraint::scrollLayoutResolvable(bool horizontal) const {
    auto* view = viewport();
    if (view == nullptr) return false;
    return (horizontal ? view->layoutWidth() : view->layoutHeight()) > 0;
}

ScrollItems ScrollConstraint::scrollItems() const {
    ScrollItems items;
    for (Component* child : scrollChildren()) {
        const auto* layout = dynamic_cast<const LayoutComponent*>(child);
        items.boxes.push_back(layout != nullptr ? layout->layoutBounds() : native::AABB());
    }
    items.gap = gap();
    items.actsHorizontally = constrainsHorizontal();
    items.actsVertically = constrainsVertical();
    items.infinite = infinite();
    items.indexesHorizontally = indexesHorizontally();
    items.contentWidth = contentWidth();
    items.contentHeight = contentHeight();
    return items;
}

native::AABB ScrollConstraint::boundsForFlatIndex(int index) const {
    const auto children = scrollChildren();
    if (index < 0 || index >= static_cast<int>(children.size())) return native::AABB(0, 0, 0, 0);
    const auto* layout = dynamic_cast<const LayoutComponent*>(children[static_cast<std::size_t>(index)]);
    return layout != nullptr ? layout->layoutBounds() : native::AABB(0, 0, 0, 0);
}

std::optional<native::Vec2D> ScrollConstraint::positionAtIndexOrNull(double index) const {
    return scrollPositionAtIndex(scrollItems(), index);
}

double ScrollConstraint::indexAtPosition(const native::Vec2D& offsets) const {
    if (content() == nullptr) return 0;
    return scrollIndexAtPosition(scrollItems(), offsets);
}

std::vector<native::Vec2D> ScrollConstraint::collectSnapPoints() const {
    return scrollSnapPoints(scrollItems());
}

native::Vec2D ScrollConstraint::nearestSnapOffsetInDirection(const native::Vec2D& from,
                                                             const native::Vec2D& to) const {
    if (!snap()) return to;
    const auto points = collectSnapPoints();
    if (points.empty()) return to;
    native::Vec2D result = to;
    const auto along = [&](bool horizontal) {
        std::vector<double> candidates;
        candidates.reserve(points.size());
        for (const auto& p : points) candidates.push_back(-(horizontal ? p.x : p.y));
        return horizontal ? nearestSnapInDirection(candidates, from.x, to.x)
                          : nearestSnapInDirection(candidates, from.y, to.y);
    };
    if (constrainsHorizontal()) result.x = along(true);
    if (constrainsVertical()) result.y = along(false);
    return result;
}

// ---- Physics ----

ScrollPhysics* ScrollConstraint::physics() const {
    if (auto* linked = dynamic_cast<ScrollPhysics*>(physics_.lock().get())) return linked;
    // Undo and peers may add the physics after the constraint resolved its id.
    if (physicsId() == core::Id()) return nullptr;
    KavoFile* file = document();
    return file != nullptr ? file->resolve<ScrollPhysics>(physicsId()).get() : nullptr;
}

void ScrollConstraint::setPhysics(ScrollPhysics* value) {
    if (value == physics_.lock().get() && (value != nullptr || physicsId() == core::Id())) return;
    if (value != nullptr) {
        physics_ = std::static_pointer_cast<Component>(value->shared_from_this());
    } else {
        physics_.reset();
    }
    setPhysicsId(value != nullptr ? value->id() : core::Id());
    markRebuildDependencies();
    markConstraintDirty();
}

void ScrollConstraint::physicsIdChanged(const core::Id&, const core::Id& to) {
    KavoFile* file = document();
    setPhysics(file != nullptr ? file->resolve<ScrollPhysics>(to).get() : nullptr);
}

void ScrollConstraint::physicsTypeValueChanged(int64_t, int64_t) {
    if (!isApplyingJournalEntry()) createPhysics();
}

ScrollPhysicsType ScrollConstraint::physicsType() const {
    return physicsTypeValue() == 1 ? ScrollPhysicsType::clamped : ScrollPhysicsType::elastic;
}

void ScrollConstraint::createPhysics() {
    KavoFile* file = document();
    if (file == nullptr) return;
    file->batchSync([&] {
        if (auto* old = physics(); old != nullptr && file->isHolding(*old)) file->removeObject(*old);
        std::shared_ptr<ScrollPhysics> made;
        if (physicsType() == ScrollPhysicsType::clamped) {
            made = std::make_shared<ClampedScrollPhysics>();
        } else {
            made = std::make_shared<ElasticScrollPhysics>();
        }
        made = file->addObject(made);
        made->setConstraint(this);
        setPhysics(made.get());
    });
}

void ScrollConstraint::stopPhysics() {
    if (auto* current = physics()) current->reset();
}

void ScrollConstraint::clearVelocity() {
    ScrollPhysics* current = physics();
    if (current == nullptr) return;
    const bool moving = current->speed().x != 0 || current->speed().y != 0;
    current->clearVelocity();
    if (moving) markContentTransformDirty();
}

void ScrollConstraint::primePhysics() {
    clearScrollIntents();
    rememberEffectiveOffsets();
    if (auto* current = physics()) current->prepare(direction());
}

void ScrollConstraint::initPhysics() {
    isDragging_ = true;
    primePhysics();
}

void ScrollConstraint::runPhysics() {
    isDragging_ = false;
    startPhysics();
}

void ScrollConstraint::startPhysics() {
    ScrollPhysics* current = physics();
    if (content() == nullptr || current == nullptr) return;
    std::optional<std::vector<native::Vec2D>> snapPoints;
    if (snap()) snapPoints = collectSnapPoints();
    current->run({maxOffsetX(), maxOffsetY()}, {minOffsetX(), minOffsetY()}, {offsetX_, offsetY_},
                 snapPoints, {contentWidth(), contentHeight()},
                 {viewportWidth(), viewportHeight()});
}

bool ScrollConstraint::ensurePhysicsPrimed() {
    if (physicsType() != ScrollPhysicsType::elastic || physics() == nullptr || physicsActive()) {
        return false;
    }
    primePhysics();
    return true;
}

bool ScrollConstraint::physicsActive() const {
    const ScrollPhysics* current = physics();
    return current != nullptr && current->isActive();
}

bool ScrollConstraint::physicsRunning() const {
    const ScrollPhysics* current = physics();
    return current != nullptr && current->isMoving();
}

void ScrollConstraint::setScrollBarDragging(bool value) {
    if (value && !isScrollBarDragging_) {
        clearScrollIntents();
        rememberEffectiveOffsets();
    }
    isScrollBarDragging_ = value;
}

bool ScrollConstraint::scrollActiveCore() const {
    return isDragging_ || isScrollBarDragging_ || isScrollGestureActive_ || physicsRunning();
}

double ScrollConstraint::velocityXCore() const {
    const ScrollPhysics* current = physics();
    return current != nullptr ? current->speed().x : 0;
}

double ScrollConstraint::velocityYCore() const {
    const ScrollPhysics* current = physics();
    return current != nullptr ? current->speed().y : 0;
}

// ---- Input ----

native::Vec2D ScrollConstraint::scaledDelta(const native::Vec2D& delta) const {
    const double multiplier = dragMultiplier();
    return {delta.x * multiplier, delta.y * multiplier};
}

bool ScrollConstraint::wheelEnabled() const { return interactive() && (scrollFlags() & 1) != 0; }

void ScrollConstraint::dragView(const native::Vec2D& delta, double timeStamp, bool trackVelocity) {
    const native::Vec2D scaled = scaledDelta(delta);
    double x = offsetX_ + scaled.x;
    double y = offsetY_ + scaled.y;
    if (ScrollPhysics* current = physics()) {
        // Past the ends is allowed: the physics shows and settles the overshoot.
        if (trackVelocity) current->accumulate(scaled, timeStamp);
    } else {
        if (!loopsX()) x = std::clamp(x, maxOffsetX(), 0.0);
        if (!loopsY()) y = std::clamp(y, maxOffsetY(), 0.0);
    }
    writeOffsets({x, y});
}

void ScrollConstraint::scrollBy(const native::Vec2D& delta) {
    const native::Vec2D scaled = scaledDelta(delta);
    if (constrainsHorizontal()) setScrollOffsetX(clampResolvedOffset(true, offsetX_ + scaled.x));
    if (constrainsVertical()) setScrollOffsetY(clampResolvedOffset(false, offsetY_ + scaled.y));
}

bool ScrollConstraint::axisMoves(bool horizontal, double scaled) const {
    if (horizontal ? loopsX() : loopsY()) return true;
    const double applied = horizontal ? offsetX_ : offsetY_;
    return clampResolvedOffset(horizontal, applied + scaled) !=
           clampResolvedOffset(horizontal, applied);
}

bool ScrollConstraint::canConsume(const native::Vec2D& delta) const {
    if (!wheelEnabled() || content() == nullptr || viewport() == nullptr) return false;
    const native::Vec2D scaled = scaledDelta(delta);
    // A coordinate that is not a number counts as movement.
    const bool h = constrainsHorizontal() && scaled.x != 0;
    const bool v = constrainsVertical() && scaled.y != 0;
    if (h && axisMoves(true, scaled.x)) return true;
    return v && axisMoves(false, scaled.y);
}

bool ScrollConstraint::canStretch(const native::Vec2D& delta) const {
    if (!wheelEnabled() || content() == nullptr || viewport() == nullptr ||
        physics() == nullptr || physicsType() != ScrollPhysicsType::elastic) {
        return false;
    }
    const native::Vec2D scaled = scaledDelta(delta);
    if (constrainsHorizontal() && scaled.x != 0 && (loopsX() || maxOffsetX() < 0)) return true;
    return constrainsVertical() && scaled.y != 0 && (loopsY() || maxOffsetY() < 0);
}

bool ScrollConstraint::beginScrollGesture() {
    markScrollActivity();
    if (isScrollGestureActive_) return false;
    isScrollGestureActive_ = true;
    clearScrollIntents();
    rememberEffectiveOffsets();
    return true;
}

void ScrollConstraint::endScrollGesture() {
    isScrollGestureActive_ = false;
    scrollIdleSeconds_ = 0;
}

std::vector<std::shared_ptr<DraggableProxy>> ScrollConstraint::draggables() {
    if (viewport() == nullptr) return {};
    return {std::make_shared<ViewportDraggableProxy>(*this)};
}

// ---- Index and percent targets ----

bool ScrollConstraint::shouldUpdateOffset() const {
    if (!hasListChildren_) return true;
    KavoFile* file = document();
    return file != nullptr && file->shouldUpdateScrollOffset();
}

bool ScrollConstraint::hasPendingIntents() const {
    for (const AxisIntents* axis : {&intentsX_, &intentsY_}) {
        if (axis->plain || axis->animated || axis->bound) return true;
    }
    return false;
}

void ScrollConstraint::clearScrollIntents() {
    intentsX_ = {};
    intentsY_ = {};
}

std::optional<double> ScrollConstraint::resolveIntentValue(const ScrollAxisIntent& intent,
                                                           bool horizontal) const {
    const bool index = intent.space == ScrollAxisIntent::Space::itemIndex;
    if (index && (std::isnan(intent.value) || (infinite() && std::isinf(intent.value)))) {
        return clampResolvedOffset(horizontal, 0);
    }
    if (!scrollLayoutResolvable(horizontal)) return std::nullopt;
    double offset = 0;
    if (index) {
        const auto position = positionAtIndexOrNull(intent.value);
        if (!position) return std::nullopt;
        offset = horizontal ? position->x : position->y;
    } else {
        if ((horizontal ? contentWidth() : contentHeight()) <= 0) return std::nullopt;
        offset = intent.value * (horizontal ? maxOffsetXForPercent() : maxOffsetYForPercent());
    }
    return clampResolvedOffset(horizontal, offset);
}

void ScrollConstraint::writeLayer(bool horizontal, Layer layer, std::optional<double> offset) {
    switch (layer) {
        case Layer::plain:
            if (!offset) return;
            horizontal ? setScrollOffsetXUnkeyed(*offset) : setScrollOffsetYUnkeyed(*offset);
            return;
        case Layer::animated:
            horizontal ? scrollOffsetXAnimate(offset, false) : scrollOffsetYAnimate(offset, false);
            return;
        case Layer::bound:
            horizontal ? scrollOffsetXBind(offset) : scrollOffsetYBind(offset);
            return;
    }
}

void ScrollConstraint::setIntent(bool horizontal, Layer layer, const ScrollAxisIntent& intent,
                                 bool hold) {
    auto& slot = intents(horizontal).at(layer);
    const auto resolved = resolveIntentValue(intent, horizontal);
    if (!resolved) {
        if (hold) {
            slot = intent;
        } else {
            slot.reset();
        }
        return;
    }
    slot.reset();
    writeLayer(horizontal, layer, resolved);
}

void ScrollConstraint::clearLayer(bool horizontal, Layer layer) {
    intents(horizontal).at(layer).reset();
    writeLayer(horizontal, layer, std::nullopt);
}

void ScrollConstraint::resolveScrollIntents() {
    if (!hasPendingIntents()) return;
    for (const Layer layer : {Layer::plain, Layer::animated, Layer::bound}) {
        for (const bool horizontal : {true, false}) {
            if (const auto intent = intents(horizontal).at(layer)) {
                setIntent(horizontal, layer, *intent, true);
            }
        }
    }
}

void ScrollConstraint::setIndexIntent(Layer layer, std::optional<double> value) {
    for (const bool horizontal : {true, false}) {
        if (horizontal ? !constrainsHorizontal() : !constrainsVertical()) continue;
        if (layer != Layer::bound) intents(horizontal).bound.reset();
        if (value) {
            setIntent(horizontal, layer, {ScrollAxisIntent::Space::itemIndex, *value}, true);
        } else {
            // No index means no target on that layer, as with percentages.
            clearLayer(horizontal, layer);
        }
    }
}

void ScrollConstraint::setPercentIntent(bool horizontal, Layer layer,
                                        std::optional<double> value) {
    if (layer != Layer::bound) intents(horizontal).bound.reset();
    if (value) {
        setIntent(horizontal, layer, {ScrollAxisIntent::Space::percent, *value}, true);
    } else {
        clearLayer(horizontal, layer);
    }
}

void ScrollConstraint::setScrollIndexValue(double value) {
    if (isDragging_) return;
    stopPhysics();
    setIndexIntent(Layer::plain, value);
}

void ScrollConstraint::setScrollIndexAnimatedValue(std::optional<double> value) {
    if (isDragging_) return;
    stopPhysics();
    heldIndexAnimated_ = value;
    if (shouldUpdateOffset()) setIndexIntent(Layer::animated, value);
}

void ScrollConstraint::setScrollIndexBoundValue(std::optional<double> value) {
    if (isDragging_) return;
    stopPhysics();
    setIndexIntent(Layer::bound, value);
}

void ScrollConstraint::setScrollPercentXValue(double value) {
    setPercentTarget(true, Layer::plain, value);
}

void ScrollConstraint::setScrollPercentYValue(double value) {
    setPercentTarget(false, Layer::plain, value);
}

void ScrollConstraint::setPercentTarget(bool horizontal, Layer layer,
                                        std::optional<double> value) {
    if (isDragging_) return;
    stopPhysics();
    if (layer == Layer::animated) {
        auto& held = horizontal ? heldPercentXAnimated_ : heldPercentYAnimated_;
        if (!shouldUpdateOffset()) {
            held = value;
            return;
        }
        held.reset();
    }
    setPercentIntent(horizontal, layer, value);
}

void ScrollConstraint::setScrollPercentXAnimatedValue(std::optional<double> value) {
    setPercentTarget(true, Layer::animated, value);
}

void ScrollConstraint::setScrollPercentYAnimatedValue(std::optional<double> value) {
    setPercentTarget(false, Layer::animated, value);
}

void ScrollConstraint::setScrollPercentXBoundValue(std::optional<double> value) {
    setPercentTarget(true, Layer::bound, value);
}

void ScrollConstraint::setScrollPercentYBoundValue(std::optional<double> value) {
    setPercentTarget(false, Layer::bound, value);
}

std::optional<double> ScrollConstraint::percentOf(bool horizontal,
                                                  std::optional<double> offset) const {
    if (!offset) return std::nullopt;
    const double range = horizontal ? maxOffsetXForPercent() : maxOffsetYForPercent();
    return range == 0 ? 0 : *offset / range;
}

std::optional<double> ScrollConstraint::layerOffset(bool horizontal, Layer layer) const {
    switch (layer) {
        case Layer::animated:
            return horizontal ? scrollOffsetXAnimated() : scrollOffsetYAnimated();
        case Layer::bound:
            return horizontal ? scrollOffsetXBound() : scrollOffsetYBound();
        case Layer::plain:
            break;
    }
    return horizontal ? scrollOffsetX() : scrollOffsetY();
}

std::optional<double> ScrollConstraint::percentReading(bool horizontal, Layer layer) const {
    const auto& intent = intents(horizontal).at(layer);
    if (isPercent(intent)) return intent->value;
    if (layer == Layer::animated) {
        const auto& held = horizontal ? heldPercentXAnimated_ : heldPercentYAnimated_;
        if (held) return held;
    }
    return percentOf(horizontal, layerOffset(horizontal, layer));
}

std::optional<double> ScrollConstraint::indexReading(Layer layer) const {
    const bool horizontal = indexesHorizontally();
    const auto& intent = intents(horizontal).at(layer);
    if (isItemIndex(intent)) return intent->value;
    if (layer == Layer::plain) return indexAtPosition({scrollOffsetX(), scrollOffsetY()});
    if (layer == Layer::animated && heldIndexAnimated_) return heldIndexAnimated_;
    const auto offset = layerOffset(horizontal, layer);
    if (!offset) return std::nullopt;
    return indexAtPosition(horizontal ? native::Vec2D{*offset, 0} : native::Vec2D{0, *offset});
}

double ScrollConstraint::scrollPercentXCore() const { return *percentReading(true, Layer::plain); }
double ScrollConstraint::scrollPercentYCore() const { return *percentReading(false, Layer::plain); }

std::optional<double> ScrollConstraint::scrollPercentXAnimated() const {
    return percentReading(true, Layer::animated);
}

std::optional<double> ScrollConstraint::scrollPercentYAnimated() const {
    return percentReading(false, Layer::animated);
}

std::optional<double> ScrollConstraint::scrollPercentXBound() const {
    return percentReading(true, Layer::bound);
}

std::optional<double> ScrollConstraint::scrollPercentYBound() const {
    return percentReading(false, Layer::bound);
}

double ScrollConstraint::scrollIndexCore() const { return *indexReading(Layer::plain); }

std::optional<double> ScrollConstraint::scrollIndexAnimated() const {
    return indexReading(Layer::animated);
}

std::optional<double> ScrollConstraint::scrollIndexBound() const {
    return indexReading(Layer::bound);
}

// ---- Viewport proxy ----

ViewportDraggableProxy::ViewportDraggableProxy(ScrollConstraint& constraint)
    : constraint_(std::static_pointer_cast<Component>(constraint.shared_from_this())) {
    if (auto* view = constraint.viewport()) {
        viewport_ = std::static_pointer_cast<Component>(view->shared_from_this());
    }
}

ScrollConstraint* ViewportDraggableProxy::constraint() const {
    return dynamic_cast<ScrollConstraint*>(constraint_.lock().get());
}

std::shared_ptr<Component> ViewportDraggableProxy::hitComponent() const { return viewport_.lock(); }

bool ViewportDraggableProxy::startDrag(const native::Vec2D& position, double) {
    ScrollConstraint* owner = constraint();
    if (owner == nullptr || !owner->interactive()) return false;
    thresholdPassed_ = false;
    owner->initPhysics();
    lastPosition_ = position;
    return true;
}

bool ViewportDraggableProxy::drag(const native::Vec2D& position, double timeStamp) {
    ScrollConstraint* owner = constraint();
    if (owner == nullptr || !owner->interactive()) return false;
    const native::Vec2D delta{position.x - lastPosition_.x, position.y - lastPosition_.y};
    if (!thresholdPassed_) {
        double distance = 0;
        switch (owner->direction()) {
            case DraggableConstraintDirection::all:
                distance = std::hypot(delta.x, delta.y);
                break;
            case DraggableConstraintDirection::vertical:
                distance = std::abs(delta.y);
                break;
            case DraggableConstraintDirection::horizontal:
                distance = std::abs(delta.x);
                break;
        }
        // The press point stays the reference until the threshold is passed.
        if (!(distance > owner->threshold())) return false;
        thresholdPassed_ = true;
    }
    owner->dragView(delta, timeStamp);
    lastPosition_ = position;
    return true;
}

void ViewportDraggableProxy::endDrag() {
    ScrollConstraint* owner = constraint();
    if (owner != nullptr && owner->interactive()) owner->runPhysics();
}

bool ViewportDraggableProxy::wantsScroll(const ScrollEvent& event) {
    ScrollConstraint* owner = constraint();
    if (owner == nullptr) return false;
    if (event.phase == ScrollPhase::inertiaCancel) {
        if (!owner->wheelEnabled()) return false;
        return owner->isScrollGestureActive() || owner->physicsRunning();
    }
    if (event.isTrackpad) return owner->canConsume(event.delta) || owner->canStretch(event.delta);
    return owner->canConsume(event.delta);
}

void ViewportDraggableProxy::scrollMomentum(ScrollConstraint& owner, const ScrollEvent& event,
                                            double timeStamp) {
    if (!owner.isOverscrolled() && !owner.physicsRunning()) {
        owner.beginScrollGesture();
        if (owner.canStretch(event.delta) && owner.canConsume(event.delta)) {
            const bool primed = owner.ensurePhysicsPrimed();
            owner.dragView(event.delta, timeStamp, !primed);
            if (owner.isOverscrolled() || !owner.canConsume(event.delta)) owner.startPhysics();
        } else {
            owner.scrollBy(event.delta);
        }
        return;
    }
    // The momentum is absorbed while the physics settles.
    if (!owner.physicsRunning()) {
        owner.primePhysics();
        owner.startPhysics();
    }
    owner.markScrollActivity();
}

bool ViewportDraggableProxy::scroll(const ScrollEvent& event, double timeStamp) {
    ScrollConstraint* owner = constraint();
    if (owner == nullptr || !owner->wheelEnabled()) return false;
    switch (event.phase) {
        case ScrollPhase::begin:
            owner->beginScrollGesture();
            owner->primePhysics();
            break;
        case ScrollPhase::update:
            if (event.isTrackpad) {
                const bool started = owner->beginScrollGesture();
                bool primed = false;
                if (started || owner->physicsRunning()) {
                    owner->primePhysics();
                    primed = true;
                } else {
                    primed = owner->ensurePhysicsPrimed();
                }
                // The event that primes the physics does not count toward the release speed.
                owner->dragView(event.delta, timeStamp, !primed);
            } else {
                if (owner->physicsRunning()) owner->stopPhysics();
                owner->beginScrollGesture();
                owner->scrollBy(event.delta);
            }
            break;
        case ScrollPhase::end:
            owner->startPhysics();
            owner->endScrollGesture();
            break;
        case ScrollPhase::momentum:
            scrollMomentum(*owner, event, timeStamp);
            break;
        case ScrollPhase::inertiaCancel:
            cancelScroll();
            break;
    }
    return true;
}

void ViewportDraggableProxy::cancelScroll() {
    ScrollConstraint* owner = constraint();
    if (owner == nullptr) return;
    owner->stopPhysics();
    owner->clearVelocity();
    owner->endScrollGesture();
}

bool ViewportDraggableProxy::isScrollGestureActive() const {
    const ScrollConstraint* owner = constraint();
    return owner != nullptr && owner->isScrollGestureActive();
}

bool ViewportDraggableProxy::isWheelEnabled() const {
    const ScrollConstraint* owner = constraint();
    return owner != nullptr && owner->wheelEnabled();
}

}  // namespace kavo::model
