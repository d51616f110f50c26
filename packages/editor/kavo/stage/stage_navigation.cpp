// View navigation of the stage: tools and gestures set goals on a viewport and the advance
// eases the view towards them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/kavo/stage/stage.hpp"
#include "editor/kavo/stage/stage_item.hpp"
#include "editor/kavo/stage/stage_tool.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"
#include "editor/kavo/stage/zoomer.hpp"

namespace kavo::editor {

namespace {

constexpr double kFitMargin = 20;
constexpr double kAngleThreshold = 1e-5;
constexpr double kZoomThreshold = 1e-5;
constexpr double kPositionThreshold = 0.01;
constexpr ZoomRange kBoxFitRange{0.05, 256.0};

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

}  // namespace

double Stage::wrapAngle(double angle) {
    constexpr double twoPi = 2 * std::numbers::pi;
    double a = std::fmod(angle, twoPi);
    if (a < 0) a += twoPi;
    return a > std::numbers::pi ? a - twoPi : a;
}

native::Vec2D Stage::orbit(const native::Mat2D& matrix, double x, double y, double angle) {
    double tx = matrix[4];
    double ty = matrix[5];
    double c = std::cos(angle);
    double s = std::sin(angle);
    return {x - (c * (x - tx) - s * (y - ty)), y - (s * (x - tx) + c * (y - ty))};
}

native::Vec2D Stage::panHolding(const native::Vec2D& anchor, const native::Vec2D& world,
                                double zoom, double rotation) {
    double c = std::cos(rotation) * zoom;
    double s = std::sin(rotation) * zoom;
    return {anchor.x - (c * world.x - s * world.y), anchor.y - (s * world.x + c * world.y)};
}

native::Vec2D Stage::localMouseToWorld(double x, double y, StageViewport* viewport) const {
    StageViewport* view = viewport != nullptr ? viewport : activeViewport();
    return view != nullptr ? view->viewToWorld({x, y}) : native::Vec2D{};
}

native::Vec2D Stage::viewportCenterWorld() const {
    StageViewport* view = activeViewport();
    return view != nullptr ? localMouseToWorld(view->width() / 2, view->height() / 2)
                           : localMouseToWorld(0, 0);
}

bool Stage::setViewport(double width, double height) {
    StageViewport* view = activeViewport();
    if (view == nullptr || (view->width() == width && view->height() == height)) return false;
    view->setSize(width, height);
    markNeedsAdvance();
    return true;
}

void Stage::mouseWheel(bool isTrackpad, bool /*isInertia*/, double dx, double dy) {
    StageViewport* view = activeViewport();
    if (view == nullptr) return;
    if (environment_.isHeld && environment_.isHeld("mouse-wheel-zoom")) {
        double change = zoomer_.velocity(isTrackpad, dy, view->requestedZoom());
        zoomTo(lastLocalMouse_.x, lastLocalMouse_.y, view->requestedZoom() + change);
        return;
    }
    wheelDistance_ += std::sqrt(dx * dx + dy * dy);
    view->setXPosTarget(view->xPosTarget() - dx);
    view->setYPosTarget(view->yPosTarget() - dy);
    markNeedsAdvance();
    onZoomChanged();
}

void Stage::zoomTo(double x, double y, double zoom, StageViewport* viewport) {
    StageViewport* view = viewport != nullptr ? viewport : activeViewport();
    if (view == nullptr) return;
    double z = zoomRange_.clamp(zoom);
    double old = view->requestedZoom();
    view->setRequestedZoom(z);
    double tx = view->xPosTarget();
    double ty = view->yPosTarget();
    view->setXPosTarget(tx + (x - tx) - (x - tx) * z / old);
    view->setYPosTarget(ty + (y - ty) - (y - ty) * z / old);
    markNeedsAdvance();
    onZoomChanged();
}

void Stage::zoomToBounds(const native::AABB& bounds) {
    StageViewport* view = activeViewport();
    if (view == nullptr) return;
    double w = view->width() - 2 * kFitMargin;
    double h = view->height() - 2 * kFitMargin;
    double z = kBoxFitRange.clamp(std::min(w / bounds.width(), h / bounds.height()));
    view->setRequestedZoom(z);
    view->setZoomTarget(z);
    view->setRotationTarget(0);
    native::Vec2D centre = bounds.center();
    view->setXPosTarget(w / 2 + kFitMargin - centre.x * z);
    view->setYPosTarget(h / 2 + kFitMargin - centre.y * z);
    markNeedsAdvance();
}

void Stage::setZoom(double zoom, double x, double y, StageViewport* viewport) {
    StageViewport* view = viewport != nullptr ? viewport : activeViewport();
    if (view == nullptr) return;
    view->setRequestedZoom(zoom);
    view->setZoomTarget(zoom);
    view->setZoom(zoom);
    view->setXPosTarget(x);
    view->setXPos(x);
    view->setYPosTarget(y);
    view->setYPos(y);
    markNeedsAdvance();
}

void Stage::zoomFit(const ZoomFit& fit) {
    StageViewport* view = fit.viewport != nullptr ? fit.viewport : activeViewport();
    if (view == nullptr) return;
    ZoomRange range{fit.minZoom.value_or(zoomRange_.min), fit.maxZoom.value_or(zoomRange_.max)};
    std::vector<StageItem*> items = fit.items.empty() ? selectedStageItems() : fit.items;
    std::erase_if(items, [this](StageItem* item) { return item->stage() != this; });
    native::AABB bounds = defaultZoomFitBounds();
    if (!items.empty()) {
        bounds = items.front()->worldSpaceBounds();
        for (StageItem* item : items) native::AABB::combine(bounds, bounds, item->worldSpaceBounds());
    }
    bool usable = std::isfinite(bounds.minX()) && std::isfinite(bounds.minY()) &&
                  std::isfinite(bounds.maxX()) && std::isfinite(bounds.maxY()) &&
                  bounds.minX() <= bounds.maxX() && bounds.minY() <= bounds.maxY();
    if (!usable) bounds = defaultZoomFitBounds();
    double w = view->width() - 2 * kFitMargin - fit.offset.x;
    double h = view->height() - 2 * kFitMargin - fit.offset.y;
    double zoom = bounds.area() != 0
                      ? range.clamp(std::min(w / bounds.width(), h / bounds.height()))
                      : view->requestedZoom();
    native::Vec2D centre = bounds.center();
    view->setRequestedZoom(zoom);
    view->setRotationTarget(0);
    view->setXPosTarget(w / 2 + kFitMargin - centre.x * zoom);
    view->setYPosTarget(h / 2 + kFitMargin - centre.y * zoom);
    if (!fit.animate) {
        view->setZoomTarget(zoom);
        view->setZoom(zoom);
        view->setRotation(0);
        view->setXPos(view->xPosTarget());
        view->setYPos(view->yPosTarget());
    }
    markNeedsAdvance();
}

void Stage::rotateTo(StageViewport& viewport, double x, double y, double angle) {
    // The position that keeps the world point under (x, y) once the turn ends.
    native::Vec2D world = viewport.viewToWorld({x, y});
    native::Vec2D held = panHolding({x, y}, world, viewport.requestedZoom(), angle);
    viewport.setPanHoldAnchor(native::Vec2D{x, y});
    viewport.setRotationTarget(angle);
    viewport.setXPosTarget(held.x);
    viewport.setYPosTarget(held.y);
    markNeedsAdvance();
    onZoomChanged();
}

void Stage::snapRotationTo(StageViewport& viewport, double x, double y, double angle) {
    native::Vec2D moved = orbit(viewport.viewTransform(), x, y, angle - viewport.rotation());
    viewport.setRotationTarget(angle);
    viewport.setRotation(angle);
    viewport.setXPos(moved.x);
    viewport.setYPos(moved.y);
    viewport.setXPosTarget(moved.x);
    viewport.setYPosTarget(moved.y);
    viewport.setPanHoldAnchor(std::nullopt);
    viewport.updateInverse();
    markNeedsAdvance();
    onZoomChanged();
}

void Stage::resetRotation(StageViewport& viewport) {
    rotateTo(viewport, viewport.width() / 2, viewport.height() / 2, 0);
}

void Stage::easeView(StageViewport& view, double elapsedSeconds) {
    bool broken = !std::isfinite(view.zoom()) || !std::isfinite(view.rotation());
    for (int i : {0, 1, 4, 5}) broken = broken || !std::isfinite(view.viewTransform()[i]);
    if (broken) {
        view.setZoom(finiteOr(view.requestedZoom(), 1));
        view.setRotation(finiteOr(view.rotationTarget(), 0));
        view.setXPos(finiteOr(view.xPosTarget(), 0));
        view.setYPos(finiteOr(view.yPosTarget(), 0));
        // A zoom too large for the single-precision matrix stays broken at its goal.
        if (!std::isfinite(view.viewTransform()[0]) || !std::isfinite(view.viewTransform()[1])) {
            view.setZoom(1);
        }
    }
    double f = std::min(1.0, 30 * elapsedSeconds);
    bool moved = false;
    auto ease = [&](double difference, double threshold) {
        if (std::abs(difference) <= threshold) return difference;
        needsAdvance_ = true;
        moved = true;
        return difference * f;
    };
    double dz = ease(view.requestedZoom() - view.zoom(), kZoomThreshold);
    double dx = ease(view.xPosTarget() - view.xPos(), kPositionThreshold);
    double dy = ease(view.yPosTarget() - view.yPos(), kPositionThreshold);
    double dr = ease(view.rotationTarget() - view.rotation(), kAngleThreshold);
    std::optional<native::Vec2D> anchor = view.panHoldAnchor();
    if (std::abs(view.rotationTarget() - view.rotation()) <= kAngleThreshold) {
        view.setPanHoldAnchor(std::nullopt);
    }
    if (dr == 0 || !anchor) {
        double x = view.xPos() + dx;
        double y = view.yPos() + dy;
        view.setZoom(view.zoom() + dz);
        view.setRotation(view.rotation() + dr);
        view.setXPos(x);
        view.setYPos(y);
    } else {
        native::Mat2D inverse;
        native::Vec2D world = native::Mat2D::invert(inverse, view.viewTransform())
                                  ? inverse * *anchor
                                  : view.viewToWorld(*anchor);
        native::Vec2D p1 = panHolding(*anchor, world, view.zoom() + dz, view.rotation() + dr);
        native::Vec2D p2 =
            panHolding(*anchor, world, view.requestedZoom(), view.rotationTarget());
        view.setZoom(view.zoom() + dz);
        view.setRotation(view.rotation() + dr);
        view.setXPos(p1.x + (view.xPosTarget() - p2.x) * f);
        view.setYPos(p1.y + (view.yPosTarget() - p2.y) * f);
    }
    if (view.rotation() != lastRotation_) {
        lastRotation_ = view.rotation();
        tool().rebuildCursor();
    }
    if (moved) {
        onViewMoved();
        prepDraw(view);
        mouseMove(lastLocalMouse_.x, lastLocalMouse_.y);
    } else {
        tool().stageTransformChangeComplete();
    }
}

}  // namespace kavo::editor
