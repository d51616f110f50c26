#include "kavo_core/shapes/paint/fill_stroke.hpp"

#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {
void paintSetChangedIn(ContainerComponent* parent) {
    if (parent != nullptr && parent->coreType() == ShapeBase::typeKey) static_cast<Shape*>(parent)->paintChanged();
}
}  // namespace

// ---- Fill ----

native::PathFillType Fill::fillType() const {
    switch (fillRule()) {
        case 1: return native::PathFillType::evenOdd;
        case 2: return native::PathFillType::clockWise;
        default: return native::PathFillType::nonZero;
    }
}

ComposedPathKind Fill::wantedPath() const {
    return fillRule() == 2 ? ComposedPathKind::localClockwise : ComposedPathKind::local;
}

void Fill::onAdded() {
    FillBase::onAdded();
    paintSetChangedIn(parent());
}

void Fill::fillRuleChanged(int64_t, int64_t) { paintSetChangedIn(parent()); }

// ---- Stroke ----

Stroke::Stroke() { writeStrokeSettings(renderPaint()); }

void Stroke::writeStrokeSettings(native::RenderPaint* paint) const {
    if (paint == nullptr) return;
    paint->setStyle(native::PaintingStyle::stroke);
    paint->setThickness(thickness());
    // Numbers past a table read as its first value.
    int64_t cap = this->cap();
    int64_t join = this->join();
    paint->setCap(cap >= 0 && cap <= 2 ? static_cast<native::StrokeCap>(cap) : native::StrokeCap::butt);
    paint->setJoin(join >= 0 && join <= 2 ? static_cast<native::StrokeJoin>(join) : native::StrokeJoin::miter);
    paint->setStrokePosition(strokePositionFromCore(position()));
}

native::StrokePosition Stroke::strokePositionFromCore(int64_t number) {
    switch (number) {
        case 0: return native::StrokePosition::inside;
        case 2: return native::StrokePosition::outside;
        default: return native::StrokePosition::center;
    }
}

bool Stroke::doesRender() const { return StrokeBase::doesRender() && thickness() > 0; }

ComposedPathKind Stroke::wantedPath() const {
    return transformAffectsStroke() ? ComposedPathKind::local : ComposedPathKind::world;
}

void Stroke::onAdded() {
    StrokeBase::onAdded();
    paintSetChangedIn(parent());
    // Stored values read before the paint was valid ran no hooks.
    writeStrokeSettings(renderPaint());
}

void Stroke::thicknessChanged(double, double to) {
    if (auto* paint = renderPaint()) paint->setThickness(to);
    if (auto* container = parent()) container->addDirt(ComponentDirt::paint);
}

void Stroke::capChanged(int64_t, int64_t) {
    writeStrokeSettings(renderPaint());
    if (auto* container = parent()) container->addDirt(ComponentDirt::paint);
}

void Stroke::joinChanged(int64_t, int64_t) {
    writeStrokeSettings(renderPaint());
    if (auto* container = parent()) container->addDirt(ComponentDirt::paint);
}

void Stroke::positionChanged(int64_t, int64_t) {
    if (auto* paint = renderPaint()) paint->setStrokePosition(strokePositionFromCore(position()));
    if (auto* container = parent()) container->addDirt(ComponentDirt::paint);
}

void Stroke::transformAffectsStrokeChanged(bool, bool) { paintSetChangedIn(parent()); }

}  // namespace kavo::model
