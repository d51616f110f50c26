#include "editor/kavo/stage/stage_item.hpp"

#include <cmath>
#include <limits>

#include "editor/kavo/stage/stage.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"

namespace kavo::editor {

namespace {

constexpr double kStageItemMaxDouble = std::numeric_limits<double>::max();

struct StageItemProjection {
    double min;
    double max;
};

StageItemProjection stageItemProject(const std::array<float, 8>& polygon, double ax, double ay) {
    StageItemProjection p{kStageItemMaxDouble, -kStageItemMaxDouble};
    for (int i = 0; i < 8; i += 2) {
        double v = polygon[i] * ax + polygon[i + 1] * ay;
        if (v < p.min) p.min = v;
        if (v > p.max) p.max = v;
    }
    return p;
}

// True when one edge normal of `edges` separates the two polygons.
bool stageItemSeparatedByEdgesOf(const std::array<float, 8>& edges,
                                 const std::array<float, 8>& a, const std::array<float, 8>& b) {
    for (int i = 0; i < 4; i += 2) {
        double x1 = edges[i], y1 = edges[i + 1];
        double x2 = edges[(i + 2) % 8], y2 = edges[(i + 3) % 8];
        double ax = y2 - y1;
        double ay = x1 - x2;
        auto pa = stageItemProject(a, ax, ay);
        auto pb = stageItemProject(b, ax, ay);
        if (pa.max < pb.min || pb.max < pa.min) return true;
    }
    return false;
}

std::array<float, 8> stageItemCorners(const native::AABB& box, const native::Mat2D& transform) {
    return OBB(box, transform).corners();
}

double stageItemRoundHalfAway(double v) {
    return std::round(v);
}

}  // namespace

native::AABB obbToAABB(const native::AABB& box, const native::Mat2D& transform) {
    const native::Vec2D points[4] = {transform.mapXY(box.minX(), box.minY()),
                                     transform.mapXY(box.maxX(), box.minY()),
                                     transform.mapXY(box.maxX(), box.maxY()),
                                     transform.mapXY(box.minX(), box.maxY())};
    double minX = points[0].x, minY = points[0].y, maxX = points[0].x, maxY = points[0].y;
    for (const auto& p : points) {
        // NaN wins, so a NaN corner shows in the box.
        minX = std::isnan(minX) || std::isnan(p.x) ? NAN : std::min(minX, p.x);
        maxX = std::isnan(maxX) || std::isnan(p.x) ? NAN : std::max(maxX, p.x);
        minY = std::isnan(minY) || std::isnan(p.y) ? NAN : std::min(minY, p.y);
        maxY = std::isnan(maxY) || std::isnan(p.y) ? NAN : std::max(maxY, p.y);
    }
    return {minX, minY, maxX, maxY};
}

bool doRectsIntersect(const std::array<float, 8>& a, const std::array<float, 8>& b) {
    return !stageItemSeparatedByEdgesOf(a, a, b) && !stageItemSeparatedByEdgesOf(b, a, b);
}

bool rectsIntersect(const native::AABB& a, const native::AABB& b, const native::Mat2D& transform) {
    return doRectsIntersect(stageItemCorners(a, native::Mat2D()), stageItemCorners(b, transform));
}

bool isPolygonCoveredByRect(const std::array<float, 8>& rect, const std::array<float, 8>& polygon) {
    double cross = (double(rect[2]) - rect[0]) * (double(rect[5]) - rect[1]) -
                   (double(rect[3]) - rect[1]) * (double(rect[4]) - rect[0]);
    if (cross == 0) return false;
    double winding = cross > 0 ? 1 : -1;
    for (int p = 0; p < 8; p += 2) {
        for (int j = 0; j < 8; j += 2) {
            double ex = double(rect[(j + 2) % 8]) - rect[j];
            double ey = double(rect[(j + 3) % 8]) - rect[j + 1];
            double px = double(polygon[p]) - rect[j];
            double py = double(polygon[p + 1]) - rect[j + 1];
            // A NaN counts as inside.
            if ((ex * py - ey * px) * winding < 0) return false;
        }
    }
    return true;
}

StageItem::StageItem()
    : aabb_(kStageItemMaxDouble, kStageItemMaxDouble, -kStageItemMaxDouble, -kStageItemMaxDouble) {}

StageItem::~StageItem() {
    if (Stage* s = stage()) s->itemDestroyed(*this);
}

bool StageItem::initialize(const std::shared_ptr<core::Core>& object) {
    object_ = object;
    return true;
}

void StageItem::addedToStage(Stage& stage) {
    stage_ = &stage;
    stageLife_ = stage.life_;
}

void StageItem::removedFromStage(Stage& /*stage*/) {
    stage_ = nullptr;
    stageLife_.reset();
    stageRemovalNotifier_.notifyListeners();
    disposeBoundsPaths();
}

void StageItem::disposeBoundsPaths() {
    boundsPaths_.clear();
}

Stage* StageItem::stage() const {
    return stageLife_.expired() ? nullptr : stage_;
}

model::Component* StageItem::component() const {
    return dynamic_cast<model::Component*>(object());
}

void StageItem::setAabb(const native::AABB& box) {
    if (box.minX() == aabb_.minX() && box.minY() == aabb_.minY() && box.maxX() == aabb_.maxX() &&
        box.maxY() == aabb_.maxY()) {
        return;
    }
    Stage* s = stage();
    bool placed = s != nullptr && proxyId_ != -1;
    // Refused before the box changes, so the item and its leaf never disagree.
    if (placed && s->tree().isWalking()) {
        throw std::logic_error("An item's bounds changed while its stage's tree was walked");
    }
    aabb_ = box;
    if (placed) s->updateBounds(*this);
}

void StageItem::setObb(std::optional<OBB> box) {
    if (!box && !obb_) return;
    if (box && obb_ && native::Mat2D::areEqual(box->transform(), obb_->transform()) &&
        box->box().minX() == obb_->box().minX() && box->box().minY() == obb_->box().minY() &&
        box->box().maxX() == obb_->box().maxX() && box->box().maxY() == obb_->box().maxY()) {
        return;
    }
    obb_ = std::move(box);
    obbNotifier_.notifyListeners();
}

void StageItem::setIsConnectionTarget(bool value) {
    if (value == isConnectionTarget_) return;
    isConnectionTarget_ = value;
    if (Stage* s = stage()) s->markNeedsRedraw();
}

double StageItem::rayParameterToBorder(const native::Vec2D& direction) const {
    if (direction.x == 0 && direction.y == 0) return 0;
    double inf = std::numeric_limits<double>::infinity();
    double tx = direction.x == 0 ? inf : (aabb_.width() / 2) / std::abs(direction.x);
    double ty = direction.y == 0 ? inf : (aabb_.height() / 2) / std::abs(direction.y);
    return std::min(tx, ty);
}

native::Vec2D StageItem::closestPoint(const native::Vec2D& point, double distance) const {
    bool insideX = point.x >= aabb_.minX() && point.x <= aabb_.maxX();
    bool insideY = point.y >= aabb_.minY() && point.y <= aabb_.maxY();
    if (insideX && insideY) return point;
    if (insideY) {
        return {point.x < aabb_.minX() ? aabb_.minX() - distance : aabb_.maxX() + distance, point.y};
    }
    if (insideX) {
        return {point.x, point.y < aabb_.minY() ? aabb_.minY() - distance : aabb_.maxY() + distance};
    }
    native::Vec2D corner(point.x < aabb_.minX() ? aabb_.minX() : aabb_.maxX(),
                         point.y < aabb_.minY() ? aabb_.minY() : aabb_.maxY());
    native::Vec2D toward = point - corner;
    toward.normalizeLength();
    return corner + toward * distance;
}

bool StageItem::intersectsRect(const std::array<float, 8>& polygon) const {
    return obb_ && doRectsIntersect(polygon, obb_->corners());
}

bool StageItem::coveredByRect(const std::array<float, 8>& polygon) const {
    return obb_ && isPolygonCoveredByRect(polygon, obb_->corners());
}

bool StageItem::isShownSelected() const {
    return (flags() & (kSelectedBit | kHoveredBit | kHighlightedBit)) != 0;
}

bool StageItem::shouldDrawBounds() const {
    Stage* s = stage();
    return isSelected() && s != nullptr && s->showSelection();
}

std::vector<StageDrawPass> StageItem::drawPasses(StageViewport& viewport) {
    std::vector<StageDrawPass> passes;
    passes.push_back({true, 1, render(), &viewport});
    Stage* s = stage();
    if (shouldDrawBounds() && (s == nullptr || s->showSelectionBounds())) {
        passes.push_back({false, 10,
                          [this](native::Renderer& r, const StageDrawPass& p) { renderBounds(r, p); },
                          &viewport});
    }
    return passes;
}

int StageItem::drawOrder() const {
    Stage* s = stage();
    if (s == nullptr || s->activeViewport() == nullptr) return -100;
    auto passes = const_cast<StageItem*>(this)->drawPasses(*s->activeViewport());
    return passes.empty() ? -100 : passes.front().order;
}

void StageItem::renderBounds(native::Renderer& renderer, const StageDrawPass& pass) {
    if (!obb_) {
        renderAABB(renderer, pass);
        return;
    }
    native::Mat2D transform;
    native::Mat2D::multiply(transform, pass.viewport->viewTransform(), obb_->transform());
    renderer.save();
    renderBoundingRectangle(renderer, transform, obb_->box(), nullptr, pass.viewport);
    renderer.restore();
}

void StageItem::renderAABB(native::Renderer& renderer, const StageDrawPass& pass) {
    renderer.save();
    renderBoundingRectangle(renderer, pass.viewport->viewTransform(), aabb_, nullptr, pass.viewport);
    renderer.restore();
}

void StageItem::makeBoundsRenderPath(const native::Mat2D& transform, const native::AABB& box,
                                     native::RenderPath& path) {
    auto corner = [&](double x, double y) {
        native::Vec2D p = transform.mapXY(x, y);
        return native::Vec2D(stageItemRoundHalfAway(p.x), stageItemRoundHalfAway(p.y));
    };
    native::Vec2D a = corner(box.minX(), box.minY());
    native::Vec2D b = corner(box.maxX(), box.minY());
    native::Vec2D c = corner(box.maxX(), box.maxY());
    native::Vec2D d = corner(box.minX(), box.maxY());
    path.reset();
    path.moveTo(a.x, a.y);
    path.lineTo(b.x, b.y);
    path.lineTo(c.x, c.y);
    path.lineTo(d.x, d.y);
    path.close();
}

native::Color StageItem::boundColor(const model::Component* component) {
    if (component == nullptr) return kStageBlue;
    if (dynamic_cast<const model::NestedArtboard*>(component) != nullptr) return kStagePurple;
    model::Artboard* board = component->artboard();
    return board != nullptr && board->isComponent() ? kStagePurple : kStageBlue;
}

void StageItem::renderBoundingRectangle(native::Renderer& renderer, const native::Mat2D& transform,
                                        const native::AABB& box, native::RenderPaint* paint,
                                        StageViewport* viewport) {
    native::Factory& factory = renderer.factory();
    std::unique_ptr<native::RenderPath> temporary;
    native::RenderPath* path = nullptr;
    if (viewport != nullptr) {
        BoundsPath& cached = boundsPaths_[viewport];
        // A path belongs to the factory that made it; the canvas and native paths differ.
        if (!cached.path || cached.factory != &factory) {
            cached.path = factory.makePath();
            cached.factory = &factory;
        }
        path = cached.path.get();
    } else {
        temporary = factory.makePath();
        path = temporary.get();
    }
    if (path == nullptr) return;
    makeBoundsRenderPath(transform, box, *path);

    Stage* s = stage();
    std::unique_ptr<native::RenderPaint> ownPaint;
    if (paint == nullptr) {
        if (s != nullptr) {
            paint = &s->boundsRenderPaint(factory);
        } else {
            ownPaint = factory.makePaint();
            if (!ownPaint) return;
            ownPaint->setStyle(native::PaintingStyle::stroke);
            ownPaint->setThickness(1);
            paint = ownPaint.get();
        }
        model::Component* c = component();
        paint->setColor(boundColor(c));
    }
    if (isKeyItem()) {
        paint->setThickness(2);
        renderer.drawPath(*path, *paint);
        paint->setThickness(1);
    } else {
        renderer.drawPath(*path, *paint);
    }
}

bool StageItem::isKeyItem() const {
    Stage* s = stage();
    return s != nullptr && s->selection().keyItem() == this;
}

model::Artboard* StageItem::artboard() const {
    model::Component* c = component();
    return c == nullptr ? nullptr : c->artboard();
}

bool StageItem::hitHiFi(const native::Vec2D& world) {
    return world.x >= aabb_.minX() && world.x <= aabb_.maxX() && world.y >= aabb_.minY() &&
           world.y <= aabb_.maxY();
}

bool StageItem::clippedByArtboardAt(const native::Vec2D& world) const {
    // The document model has no clip switch yet: artboards always clip.
    model::Artboard* board = artboard();
    return board == nullptr || !board->worldContains(world);
}

bool StageItem::isGuide() const {
    Stage* s = stage();
    if (s == nullptr || !s->featureFlag("ENABLE_GUIDE_LAYERS")) return false;
    model::Component* guide = guideComponent();
    return guide != nullptr && guide->isGuide();
}

bool StageItem::isHiddenAsGuide(StageViewport* viewport) const {
    if (!isGuide()) return false;
    Stage* s = stage();
    StageViewport* v = viewport != nullptr ? viewport : (s ? s->lastActiveViewport() : nullptr);
    return v != nullptr && !v->hasOption(ViewportOption::rulers);
}

bool StageItem::isGuideLocked() const {
    if (!isGuide()) return false;
    Stage* s = stage();
    StageViewport* v = s ? s->lastActiveViewport() : nullptr;
    return v != nullptr && v->hasOption(ViewportOption::lockGuides);
}

bool StageItem::isLocked() const {
    if (isGuideLocked()) return true;
    model::Component* c = component();
    if (c == nullptr) return false;
    if (c->isEffectivelyEditorHidden()) return true;
    return c->isEffectivelyEditorLocked();
}

bool StageItem::isVisible(StageViewport* viewport) {
    Stage* s = stage();
    if (s != nullptr && s->isItemOutOfSpace(*this, viewport)) return false;
    if (component() == nullptr) return true;
    return !isHiddenAsGuide(viewport);
}

void StageItem::onSelectedChanged(bool selected, bool notify) {
    Stage* s = stage();
    if (s != nullptr) s->markNeedsAdvance();
    if (!selected || !notify) return;
    model::Component* c = component();
    model::Artboard* board = c == nullptr ? nullptr : c->artboard();
    model::KavoFile* document = c == nullptr ? nullptr : c->document();
    if (board != nullptr && document != nullptr) document->setActiveArtboard(board);
}

void StageItem::onHoverChanged(bool hovered) {
    Stage* s = stage();
    if (s == nullptr) return;
    if (hovered) {
        s->setHoverItem(this);
    } else if (s->hoverItem() == this) {
        s->setHoverItem(nullptr);
    }
    s->markNeedsAdvance();
}

}  // namespace kavo::editor
