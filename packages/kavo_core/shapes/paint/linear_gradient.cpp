#include "kavo_core/shapes/paint/linear_gradient.hpp"

#include "core/store/core_context.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/shapes/paint/radial_gradient.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {

// NaN fades to nothing rather than drawing at full strength.
double clampedUnitForGradient(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

native::Color fadedGradientColor(int64_t argb, double factor) {
    auto value = static_cast<uint32_t>(argb);
    double alpha = clampedUnitForGradient((value >> 24) / 255.0 * factor);
    auto byte = static_cast<uint32_t>(std::lround(alpha * 255));
    return (byte << 24) | (value & 0x00FFFFFFu);
}

}  // namespace

// ---- GradientStop ----

void GradientStop::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    GradientStopBase::parentChanged(from, to);
    gradient_ = dynamic_cast<LinearGradient*>(to);
}

bool GradientStop::validate() { return GradientStopBase::validate() && gradient_ != nullptr; }

void GradientStop::colorValueChanged(int64_t, int64_t) {
    if (gradient_ != nullptr) gradient_->markGradientDirty();
}

void GradientStop::positionChanged(double, double) {
    if (gradient_ != nullptr) gradient_->markStopsDirty();
}

// ---- LinearGradient ----

Component* LinearGradient::shapePaintContainer() const {
    auto* paint = dynamic_cast<ShapePaint*>(parent());
    return paint != nullptr ? paint->parent() : nullptr;
}

void LinearGradient::markPaintDirty() {
    if (auto* container = shapePaintContainer()) container->addDirt(ComponentDirt::paint);
}

void LinearGradient::markGradientDirty() {
    addDirt(ComponentDirt::paint);
    markPaintDirty();
}

void LinearGradient::markStopsDirty() {
    addDirt(ComponentDirt::paint | ComponentDirt::stops);
    markPaintDirty();
}

void LinearGradient::setPaintsInWorldSpace(bool value) {
    if (value == paintsInWorldSpace_) return;
    paintsInWorldSpace_ = value;
    addDirt(ComponentDirt::paint);
}

void LinearGradient::syncColor() { addDirt(ComponentDirt::paint); }

void LinearGradient::pointMoved() {
    addDirt(ComponentDirt::transform);
    markPaintDirty();
}

void LinearGradient::startXChanged(double, double) { pointMoved(); }
void LinearGradient::startYChanged(double, double) { pointMoved(); }
void LinearGradient::endXChanged(double, double) { pointMoved(); }
void LinearGradient::endYChanged(double, double) { pointMoved(); }
void LinearGradient::opacityChanged(double, double) { markGradientDirty(); }

void LinearGradient::childAdded(Component& child) {
    LinearGradientBase::childAdded(child);
    auto* stop = dynamic_cast<GradientStop*>(&child);
    if (stop == nullptr || std::find(gradientStops_.begin(), gradientStops_.end(), stop) != gradientStops_.end()) return;
    gradientStops_.push_back(stop);
    if (stopsNotifier) stopsNotifier();
    markStopsDirty();
}

void LinearGradient::childRemoved(Component& child) {
    auto found = std::find(gradientStops_.begin(), gradientStops_.end(), &child);
    if (found == gradientStops_.end()) return;
    gradientStops_.erase(found);
    if (stopsNotifier) stopsNotifier();
    markStopsDirty();
}

void LinearGradient::onAdded() {
    LinearGradientBase::onAdded();
    addDirt(ComponentDirt::paint);
}

void LinearGradient::onRemoved() {
    // Applied changes (undo, a peer) carry the stops' removals themselves.
    auto* context = nullableContext();
    if (context != nullptr && !context->isApplyingJournalEntry()) {
        const std::vector<GradientStop*> stops = gradientStops_;
        for (GradientStop* stop : stops) {
            if (stop->nullableContext() != nullptr) context->removeObject(*stop);
        }
    }
    LinearGradientBase::onRemoved();
}

bool LinearGradient::validate() {
    return LinearGradientBase::validate() && shapePaintContainer() != nullptr && gradientStops_.size() >= 2;
}

void LinearGradient::buildDependencies() {
    LinearGradientBase::buildDependencies();
    if (auto* container = shapePaintContainer()) container->addDependent(*this);
}

bool LinearGradient::isTranslucent() const {
    if (ShapePaintMutator::isTranslucent() || opacity() != 1) return true;
    return std::any_of(gradientStops_.begin(), gradientStops_.end(),
                       [](const GradientStop* stop) { return (static_cast<uint32_t>(stop->colorValue()) >> 24) != 255; });
}

std::shared_ptr<const native::RenderGradient> LinearGradient::makeRenderGradient(double extraOpacity) const {
    std::vector<native::Color> colors;
    std::vector<double> stops;
    colors.reserve(gradientStops_.size());
    stops.reserve(gradientStops_.size());
    double factor = opacity() * renderOpacity() * extraOpacity;
    for (const GradientStop* stop : gradientStops_) {
        colors.push_back(fadedGradientColor(stop->colorValue(), factor));
        stops.push_back(clampedUnitForGradient(stop->position()));
    }
    native::Vec2D from{startX(), startY()};
    native::Vec2D to{endX(), endY()};
    if (paintsInWorldSpace_) {
        if (const auto* world = dynamic_cast<const WorldTransformComponent*>(shapePaintContainer())) {
            from = world->worldTransform() * from;
            to = world->worldTransform() * to;
        }
    }
    if (coreType() == RadialGradientBase::typeKey) {
        double dx = to.x - from.x;
        double dy = to.y - from.y;
        return std::make_shared<native::RenderRadialGradient>(from, std::sqrt(dx * dx + dy * dy), std::move(colors),
                                                              std::move(stops));
    }
    return std::make_shared<native::RenderLinearGradient>(from, to, std::move(colors), std::move(stops));
}

void LinearGradient::update(int64_t dirt) {
    if ((dirt & ComponentDirt::stops) != 0) {
        std::sort(gradientStops_.begin(), gradientStops_.end(),
                  [](const GradientStop* a, const GradientStop* b) { return a->position() < b->position(); });
    }
    bool rebuild = (dirt & (ComponentDirt::paint | ComponentDirt::transform | ComponentDirt::nSlicer)) != 0 ||
                   (paintsInWorldSpace_ && (dirt & ComponentDirt::worldTransform) != 0);
    if (!rebuild) return;
    if (native::RenderPaint* paint = mutatorRenderPaint()) paint->setGradient(makeRenderGradient(1));
}

void LinearGradient::applyTo(native::RenderPaint& paint, double opacity) const {
    paint.setGradient(makeRenderGradient(opacity));
}

}  // namespace kavo::model
