#include "editor/kavo/stage/measure_overlay.hpp"

#include <cmath>
#include <cstdio>

#include "editor/kavo/stage/design_stage.hpp"
#include "editor/kavo/stage/stage_item.hpp"
#include "editor/kavo/stage/stage_tool.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"
#include "kavo_core/artboard/artboard.hpp"

namespace kavo::editor {

// ---- Path pool ----

void MeasurePathPool::begin(StageViewport& viewport, native::Factory& factory) {
    current_ = &viewport;
    factory_ = &factory;
    nextIndex_ = 0;
}

native::RenderPath& MeasurePathPool::next() {
    if (current_ == nullptr || factory_ == nullptr) {
        throw std::logic_error("A measure path was taken outside a frame");
    }
    native::RenderPath& path = paths_.path(*current_, *factory_, nextIndex_++);
    path.reset();
    return path;
}

void MeasurePathPool::release(StageViewport& viewport) {
    paths_.release(viewport);
    if (current_ == &viewport) {
        current_ = nullptr;
        nextIndex_ = 0;
    }
}

void MeasurePathPool::dispose() {
    paths_.clear();
    current_ = nullptr;
    factory_ = nullptr;
    nextIndex_ = 0;
}

// ---- Labels ----

std::string MeasureText::format(double value) {
    char text[64];
    if (value == std::trunc(value) || !std::isfinite(value)) {
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    // std::round goes half away from zero.
    std::snprintf(text, sizeof text, "%.2f", std::round(value * 100) / 100);
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    if (out == "-0") out = "0";
    return out;
}

bool MeasureText::updateDouble(double value, native::Factory& factory, const Shaper& shaper) {
    if (shaped_ && value == value_ && factory_ == &factory) return false;
    bool changed = !shaped_ || value != value_;
    value_ = value;
    shaped_ = true;
    factory_ = &factory;
    text_ = format(value);
    shape_ = shaper ? shaper(text_, factory) : MeasureTextShape{};
    return changed;
}

// ---- Overlay ----

MeasureOverlay::MeasureOverlay(DesignStage& stage) : stage_(stage) {
    const auto& listenHeld = stage_.environment().listenHeld;
    if (listenHeld) {
        for (std::string_view key :
             {"alternate", "deep-click", "invert-toggle-includes-children"}) {
            subscriptions_.push_back(listenHeld(key, [this] { invalidate(); }));
        }
    }
    subscriptions_.push_back(stage_.toolNotifier().listen([this] { invalidate(); }));
    subscriptions_.push_back(stage_.selection().listen([this] { invalidate(); }));
}

MeasureOverlay::~MeasureOverlay() = default;

void MeasureOverlay::invalidate() {
    stage_.markNeedsAdvance();
}

void MeasureOverlay::dispose() {
    if (disposed_) return;
    disposed_ = true;
    subscriptions_.clear();
    horizontalText_.dispose();
    verticalText_.dispose();
    pathPool_.dispose();
    linePaints_.clear();
    rectPaints_.clear();
    textPaints_.clear();
}

namespace {

bool measureHeld(const DesignStage& stage, std::string_view key) {
    const auto& isHeld = stage.environment().isHeld;
    return isHeld && isHeld(key);
}

bool measureIsSelected(DesignStage& stage, StageItem& item) {
    return item.isSelected() || stage.selection().contains(&item);
}

}  // namespace

bool MeasureOverlay::isActive() {
    if (disposed_ || !measureHeld(stage_, "alternate")) return false;
    if (&stage_.tool() != &stage_.autoTool() || stage_.isDragging()) return false;
    const auto& pickWhip = stage_.environment().pickWhipActive;
    if (pickWhip && pickWhip()) return false;
    if (stage_.selection().items().empty()) return false;
    return resolveHoverTarget() != nullptr;
}

StageItem* MeasureOverlay::resolveHoverTarget() {
    if (measureHeld(stage_, "deep-click") ||
        measureHeld(stage_, "invert-toggle-includes-children")) {
        const native::Vec2D pointer = stage_.worldMouse();
        StageItem* best = nullptr;
        stage_.forEachHover([&](StageItem& item) {
            if (!stage_.isItemSelectable(item) || !item.hitHiFi(pointer)) return true;
            if (!item.hoversOutsideArtboardClip() && item.clippedByArtboardAt(pointer)) return true;
            if (measureIsSelected(stage_, item) || item.component() == nullptr) return true;
            if (best == nullptr || item.compareDrawOrderTo(*best) >= 0) best = &item;
            return true;
        });
        if (best != nullptr) return best;
    }
    StageItem* hover = stage_.hoverItem();
    if (hover != nullptr && !measureIsSelected(stage_, *hover)) return hover;
    return nullptr;
}

native::AABB MeasureOverlay::measureBounds(StageItem& item) {
    return item.measureBounds();
}

void MeasureOverlay::appendDrawPasses(StageViewport& viewport, std::vector<StageDrawPass>& passes) {
    if (!isActive()) return;
    passes.push_back({false, passOrder,
                      [this](native::Renderer& r, const StageDrawPass& p) { render(r, p); },
                      &viewport});
}

void MeasureOverlay::updateRectColor(model::Component* component) {
    rectColor_ =
        DesignStageItem::boundColorFor(component != nullptr ? component->artboard() : nullptr);
}

void MeasureOverlay::render(native::Renderer& renderer, const StageDrawPass& pass) {
    StageViewport& viewport = *pass.viewport;
    native::Factory& factory = renderer.factory();
    pathPool_.begin(viewport, factory);
    StageItem* target = resolveHoverTarget();
    if (target == nullptr) return;

    // The selection in the target's artboard, as one box.
    std::optional<native::AABB> selection;
    model::Component* colorComponent = nullptr;
    for (SelectableItem* selected : stage_.selection().items()) {
        auto* item = dynamic_cast<StageItem*>(selected);
        if (item == nullptr || item->artboard() != target->artboard()) continue;
        const native::AABB box = measureBounds(*item);
        if (!box.isValid()) continue;
        if (colorComponent == nullptr) colorComponent = item->component();
        if (selection) {
            native::AABB::combine(*selection, *selection, box);
        } else {
            selection = box;
        }
    }
    if (!selection) return;
    const native::AABB targetWorld = measureBounds(*target);
    if (!targetWorld.isValid()) return;

    const native::AABB s = selection->transform(viewport.viewTransform());
    const native::AABB t = targetWorld.transform(viewport.viewTransform());
    const bool overlapX = s.maxX() > t.minX() && t.maxX() > s.minX();
    const bool overlapY = s.maxY() > t.minY() && t.maxY() > s.minY();
    if (overlapX && overlapY) return;

    if (colorComponent == nullptr) colorComponent = target->component();
    lineColor_ = StageItem::boundColor(colorComponent);
    updateRectColor(colorComponent);
    native::RenderPaint& linePaint = linePaints_.paint(factory, native::PaintingStyle::stroke, 1);
    linePaint.setColor(lineColor_);

    const bool targetLeft = (t.minX() + t.maxX()) / 2 < (s.minX() + s.maxX()) / 2;
    const bool targetAbove = (t.minY() + t.maxY()) / 2 < (s.minY() + s.maxY()) / 2;
    const double c = targetLeft ? s.minX() : s.maxX();
    const double d = targetAbove ? s.minY() : s.maxY();
    const double e = targetLeft ? t.maxX() : t.minX();
    const double f = targetAbove ? t.maxY() : t.minY();
    const double dx = std::abs((targetLeft ? targetWorld.maxX() : targetWorld.minX()) -
                               (targetLeft ? selection->minX() : selection->maxX()));
    const double dy = std::abs((targetAbove ? targetWorld.maxY() : targetWorld.minY()) -
                               (targetAbove ? selection->minY() : selection->maxY()));

    if (overlapX) {
        const double x = (std::max(s.minX(), t.minX()) + std::min(s.maxX(), t.maxX())) / 2;
        drawMeasurementLine(renderer, {x, d}, true, linePaint, {x, f}, dy);
    } else if (overlapY) {
        const double y = (std::max(s.minY(), t.minY()) + std::min(s.maxY(), t.maxY())) / 2;
        drawMeasurementLine(renderer, {c, y}, false, linePaint, {e, y}, dx);
    } else {
        drawMeasurementLine(renderer, {c, d}, true, linePaint, {c, f}, dy);
        drawMeasurementLine(renderer, {c, d}, false, linePaint, {e, d}, dx);
        drawDashed(renderer, {c, f}, {e, f}, 2, 4, linePaint);
        drawDashed(renderer, {e, d}, {e, f}, 2, 4, linePaint);
    }
}

void MeasureOverlay::drawDashed(native::Renderer& renderer, native::Vec2D from, native::Vec2D to,
                                double dash, double gap, native::RenderPaint& paint) {
    native::RenderPath& path = pathPool_.next();
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) {
        const double ux = dx / length;
        const double uy = dy / length;
        for (double at = 0; at < length; at += dash + gap) {
            const double end = std::min(at + dash, length);
            path.moveTo(from.x + ux * at, from.y + uy * at);
            path.lineTo(from.x + ux * end, from.y + uy * end);
        }
    }
    renderer.drawPath(path, paint);
}

void MeasureOverlay::drawMeasurementLine(native::Renderer& renderer, native::Vec2D from,
                                         bool vertical, native::RenderPaint& paint,
                                         native::Vec2D to, double value) {
    if (from.x == to.x && from.y == to.y) return;
    drawDashed(renderer, from, to, 4, 3, paint);
    for (const native::Vec2D& end : {from, to}) {
        native::RenderPath& cap = pathPool_.next();
        if (vertical) {
            cap.moveTo(end.x - capHalf, end.y);
            cap.lineTo(end.x + capHalf, end.y);
        } else {
            cap.moveTo(end.x, end.y - capHalf);
            cap.lineTo(end.x, end.y + capHalf);
        }
        renderer.drawPath(cap, paint);
    }

    native::Factory& factory = renderer.factory();
    MeasureText& label = vertical ? verticalText_ : horizontalText_;
    label.updateDouble(value, factory, stage_.environment().shapeMeasureText);
    const native::Vec2D size = label.size();
    const native::Vec2D topLeft{(from.x + to.x) / 2 - size.x / 2, (from.y + to.y) / 2 - size.y / 2};
    native::RenderPath& rect = pathPool_.next();
    rect.addRect({topLeft.x, topLeft.y, topLeft.x + size.x, topLeft.y + size.y});
    native::RenderPaint& rectPaint = rectPaints_.paint(factory, native::PaintingStyle::fill);
    rectPaint.setColor(rectColor_);
    renderer.drawPath(rect, rectPaint);
    if (native::RenderPath* text = label.path()) {
        native::RenderPaint& textPaint = textPaints_.paint(factory, native::PaintingStyle::fill);
        textPaint.setColor(0xFFFFFFFF);
        renderer.save();
        renderer.transform(native::Mat2D::fromTranslation(topLeft));
        renderer.drawPath(*text, textPaint);
        renderer.restore();
    }
}

}  // namespace kavo::editor
