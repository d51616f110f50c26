#include "kavo_core/shapes/shape.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/clipping_shape_base.hpp"
#include "kavo_core/shapes/paint/feather.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/linear_gradient.hpp"
#include "kavo_core/shapes/paint/paint_outset.hpp"
#include "kavo_core/shapes/paint/shape_paint.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_native/hit/hit_tester.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

// ---- PathComposer ----

PathComposer::PathComposer(Shape& shape) : shape_(shape) {}
PathComposer::~PathComposer() = default;

PathComposer::Part& PathComposer::part(ComposedPathKind kind) {
    ensure();
    return parts_[static_cast<size_t>(kind)];
}

void PathComposer::Part::reset() {
    buffer.reset();
    if (!render && pathRenderFactory() != nullptr) render = pathRenderFactory()->makePath(true);
    if (render) render->reset();
}

void PathComposer::Part::flush() {
    if (render) buffer.addTo(*render, native::Mat2D::identity());
}

void PathComposer::ensure() {
    if (!dirty_) return;
    dirty_ = false;
    recompute();
}

void PathComposer::recompute() {
    const native::Mat2D& world = shape_.worldTransform();
    native::Mat2D inverseWorld;
    const bool invertible = native::Mat2D::invert(inverseWorld, world);
    std::vector<Path*> taking;
    for (Path* path : shape_.paths()) {
        if ((path->pathFlags() & PathFlags::hidden) != 0 || path->isHiddenForComposer() || path->isCollapsed()) {
            continue;
        }
        taking.push_back(path);
    }
    auto toLocal = [&](Path& path) {
        native::Mat2D m;
        native::Mat2D::multiply(m, inverseWorld, path.pathTransform());
        return m;
    };
    for (Part& p : parts_) p.reset();
    if (shape_.wantsClockwisePath() && invertible) {
        Part& clockwise = parts_[static_cast<size_t>(ComposedPathKind::localClockwise)];
        for (Path* path : taking) {
            const native::Mat2D m = toLocal(*path);
            if (composesReversed(m, path->winding(), path->isHole())) {
                path->commands().addBackwardsTo(clockwise.buffer, m);
            } else {
                path->commands().addTo(clockwise.buffer, m);
            }
        }
    }
    if (shape_.wantsLocalPath() && invertible) {
        Part& local = parts_[static_cast<size_t>(ComposedPathKind::local)];
        for (Path* path : taking) path->commands().addTo(local.buffer, toLocal(*path));
    }
    if (shape_.wantsWorldPath()) {
        Part& worldPart = parts_[static_cast<size_t>(ComposedPathKind::world)];
        for (Path* path : taking) path->commands().addTo(worldPart.buffer, path->pathTransform());
    }
    // One flush per composed path.
    for (Part& p : parts_) p.flush();
    shape_.markBoundsDirty();
    // Effect outputs were made from the old outline.
    for (ShapePaint* paint : shape_.shapePaints()) {
        if (paint->hasEffects()) paint->invalidateEffects();
    }
}

// ---- Shape ----

Shape::Shape() : composer_(*this) {}
Shape::~Shape() = default;

std::vector<Path*> Shape::paths() const {
    std::vector<Component*> live;
    paths_.appendLive(live);
    std::vector<Path*> out;
    out.reserve(live.size());
    for (Component* c : live) out.push_back(static_cast<Path*>(c));
    // In child order, as they are drawn.
    std::stable_sort(out.begin(), out.end(), [](const Path* a, const Path* b) { return a->childOrder() < b->childOrder(); });
    return out;
}

void Shape::addPath(Path& path) {
    if (paths_.add(path)) markComposerDirty();
}

void Shape::removePath(Path& path) {
    if (paths_.remove(&path)) markComposerDirty();
}

void Shape::markBoundsDirty() {
    bounds_.reset();
    markBoundsChanged();
    for (Path* path : paths()) path->markBoundsChanged();
}

void Shape::markComposerDirty() {
    composer_.markDirty();
    markBoundsDirty();
    // Inner feathers and clipping shapes are built from the composed paths.
    for (ShapePaint* paint : shapePaints_) {
        if (Feather* feather = paint->featherObject(); feather != nullptr && feather->isInner()) {
            feather->addDirt(ComponentDirt::path);
        }
    }
    for (Component* dependent : clippingDependents()) dependent->addDirt(ComponentDirt::path);
}

std::vector<Component*> Shape::clippingDependents() const {
    std::vector<Component*> live;
    dependents().appendLive(live);
    std::erase_if(live, [](const Component* c) { return c->coreType() != ClippingShapeBase::typeKey; });
    return live;
}

void Shape::addPaint(const std::shared_ptr<ShapePaintLink>& paint) {
    paints_.push_back(paint);
    markComposerDirty();
}

void Shape::removePaint(const ShapePaintLink& paint) {
    std::erase_if(paints_, [&](const std::weak_ptr<ShapePaintLink>& link) {
        auto live = link.lock();
        return !live || live.get() == &paint;
    });
    markComposerDirty();
}

void Shape::updateShapePaints() {
    std::vector<ShapePaint*> found;
    for (Component* child : children()) {
        if (auto* paint = dynamic_cast<ShapePaint*>(child)) found.push_back(paint);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const ShapePaint* a, const ShapePaint* b) { return a->childOrder() < b->childOrder(); });
    if (found == shapePaints_) return;
    shapePaints_ = std::move(found);
    sortedPaints_.reset();
    // Clipping shapes depend on the fills too.
    for (Component* dependent : clippingDependents()) dependent->markRebuildDependencies();
    if (shapePaintsChanged) shapePaintsChanged();
    paintChanged();
}

const std::vector<ShapePaint*>& Shape::sortedShapePaints() {
    if (sortedPaints_) return *sortedPaints_;
    std::vector<ShapePaint*> order;
    for (bool strokes : {false, true}) {
        for (ShapePaint* paint : shapePaints_) {
            if (paint->version() == 0 && paint->isStroke() == strokes) order.push_back(paint);
        }
    }
    const bool anyLegacy = !order.empty();
    for (std::size_t p = 0; p < shapePaints_.size(); ++p) {
        ShapePaint* paint = shapePaints_[p];
        if (paint->version() <= 0) continue;
        if (p > 0 && anyLegacy) {
            auto before = std::find(order.begin(), order.end(), shapePaints_[p - 1]);
            order.insert(before == order.end() ? order.begin() : before + 1, paint);
        } else {
            order.push_back(paint);
        }
    }
    sortedPaints_ = std::move(order);
    return *sortedPaints_;
}

void Shape::paintChanged() {
    markComposerDirty();
    addDirt(ComponentDirt::paint);
}

namespace {
// Adds the paint and its colour and appends both, in one batch.
void addColouredPaint(KavoFile& file, Shape& shape, const std::shared_ptr<ShapePaint>& paint, int64_t color,
                      const std::function<void()>& setUp) {
    file.batchSync([&] {
        if (setUp) setUp();
        auto solid = std::make_shared<SolidColor>();
        solid->setColorValue(color);
        file.addObject(paint);
        file.addObject(solid);
        paint->appendChild(*solid);
        shape.appendChild(*paint);
    });
}
}  // namespace

std::shared_ptr<Fill> Shape::createFill(int64_t color, KavoFile* context) {
    auto fill = std::make_shared<Fill>();
    fill->setVersion(1);
    fill->setFillRule(2);
    KavoFile* file = context != nullptr ? context : document();
    if (file == nullptr) throw std::logic_error("createFill needs a document");
    addColouredPaint(*file, *this, fill, color, nullptr);
    return fill;
}

std::shared_ptr<Stroke> Shape::createStroke(int64_t color, bool roundCap, bool roundJoin) {
    auto stroke = std::make_shared<Stroke>();
    stroke->setVersion(1);
    KavoFile* file = document();
    if (file == nullptr) throw std::logic_error("createStroke needs a document");
    addColouredPaint(*file, *this, stroke, color, [&] {
        if (roundCap) stroke->setCap(1);
        if (roundJoin) stroke->setJoin(1);
    });
    return stroke;
}

void Shape::sortChildren() {
    ShapeBase::sortChildren();
    updateShapePaints();
}

bool Shape::wants(ComposedPathKind kind) const {
    for (const ShapePaint* paint : shapePaints_) {
        if (paint->wantedPath() == kind) return true;
    }
    return std::any_of(paints_.begin(), paints_.end(), [&](const std::weak_ptr<ShapePaintLink>& link) {
        auto live = link.lock();
        return live && live->wantedPath() == kind;
    });
}

bool Shape::wantsLocalPath() const {
    return wants(ComposedPathKind::local) || (!wantsWorldPath() && !wantsClockwisePath());
}
bool Shape::wantsWorldPath() const { return wants(ComposedPathKind::world); }
bool Shape::wantsClockwisePath() const { return wants(ComposedPathKind::localClockwise); }

native::AABB Shape::worldBounds() const {
    if (!bounds_) {
        native::AABB box = native::AABB::emptyAccumulator();
        bool any = false;
        for (Path* path : paths()) {
            if (path->commands().empty()) continue;
            const native::AABB b = path->computeBounds(native::Mat2D::identity());
            box.expandToPoint({b.minX(), b.minY()});
            box.expandToPoint({b.maxX(), b.maxY()});
            any = true;
        }
        const native::Vec2D at = worldTranslation();
        bounds_ = any ? box : native::AABB(at.x, at.y, at.x, at.y);
    }
    return *bounds_;
}

std::optional<native::AABB> Shape::paintedWorldBounds() const {
    const native::AABB box = worldBounds();
    // A point or a line paints nothing to grow; NaN extents count as some.
    if (!(box.width() <= 0) && !(box.height() <= 0)) {
        const double outset = shapePaintsWorldOutset(shapePaints_, worldTransform());
        if (outset > 0 && std::isfinite(outset)) return native::AABB::pad(box, outset);
    }
    return box;
}

bool Shape::hitTestPoint(const native::Vec2D& point, bool /*clipOnly*/, bool isPrimary) const {
    if (!isPrimary) return ShapeBase::hitTestPoint(point, true, false);
    return hitTestAABB(point) && ShapeBase::hitTestPoint(point, true, true) && hitTestHiFi(point);
}

bool Shape::hitTestAABB(const native::Vec2D& point) const {
    const native::AABB box = worldBounds();
    // NaN compares false and so misses.
    return point.x >= box.minX() && point.x <= box.maxX() && point.y >= box.minY() && point.y <= box.maxY();
}

bool Shape::hitTestHiFi(const native::Vec2D& point) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    const auto rounded = [](double v) { return static_cast<int64_t>(std::round(v)); };
    native::TransformingHitTester tester(
        {rounded(point.x - 2), rounded(point.y - 2), rounded(point.x + 2), rounded(point.y + 2)});
    for (Path* path : paths()) {
        if (path->isCollapsed()) continue;
        const native::Mat2D transform = path->pathTransform();
        tester.setDeform([&transform](const native::Vec2D& p) { return transform * p; });
        path->buildPath(tester);
    }
    return tester.test();
}

void Shape::update(int64_t dirt) {
    ShapeBase::update(dirt);
    if ((dirt & ComponentDirt::blendMode) != 0) {
        for (ShapePaint* paint : shapePaints_) paint->applyBlendMode(blendMode(), additiveAmount());
    }
    if ((dirt & (ComponentDirt::path | ComponentDirt::paint)) != 0) {
        // A stroke drawn in world space needs its gradient's points there too.
        for (ShapePaint* paint : shapePaints_) {
            if (auto* gradient = dynamic_cast<LinearGradient*>(paint->paintMutator())) {
                gradient->setPaintsInWorldSpace(paint->wantedPath() == ComposedPathKind::world);
            }
        }
    }
    if ((dirt & ComponentDirt::worldTransform) != 0) {
        markComposerDirty();
        for (ShapePaint* paint : shapePaints_) {
            if (auto* mutator = paint->paintMutator()) mutator->setRenderOpacity(renderOpacity());
        }
    }
}

void Shape::render(native::Renderer& renderer) {
    if (isHidden() || renderHidesShapesAndImages) return;
    composer_.ensure();
    const bool clipped = rendererClip(renderer);
    for (ShapePaint* paint : sortedShapePaints()) {
        if (!paint->doesRender()) continue;
        if (native::RenderPath* path = composer_.renderPath(paint->wantedPath())) {
            paint->render(renderer, *path, worldTransform());
        }
    }
    for (const auto& link : paints_) {
        auto paint = link.lock();
        if (!paint || !paint->isVisible()) continue;
        const ComposedPathKind kind = paint->wantedPath();
        native::RenderPath* path = composer_.renderPath(kind);
        if (path == nullptr) continue;
        if (kind == ComposedPathKind::world) {
            paint->draw(renderer, *path);
            continue;
        }
        renderer.save();
        renderer.transform(worldTransform());
        paint->draw(renderer, *path);
        renderer.restore();
    }
    if (clipped) renderer.restore();
}

void Shape::detachLinks() {
    paths_.clear();
    ShapeBase::detachLinks();
}

}  // namespace kavo::model
