#include "kavo_core/shapes/paint/shape_paint.hpp"

#include "kavo_core/generated/stroke.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

// ---- ShapePaintMutator ----

void ShapePaintMutator::initializePaintMutator(native::RenderPaint* renderPaint) {
    renderPaint_ = renderPaint;
    syncColor();
}

void ShapePaintMutator::setRenderOpacity(double value) {
    // NaN never equals itself, so it always syncs.
    if (value == renderOpacity_) return;
    renderOpacity_ = value;
    syncColor();
}

bool ShapePaintMutator::isActiveMutatorOf(const Component* parent) const {
    const auto* paint = dynamic_cast<const ShapePaint*>(parent);
    return paint == nullptr || paint->paintMutator() == this;
}

// ---- ShapePaint ----

ShapePaint::ShapePaint() { makeRenderPaint(); }
ShapePaint::~ShapePaint() = default;

bool ShapePaint::isStroke() const { return coreType() == StrokeBase::typeKey; }

void ShapePaint::makeRenderPaint() {
    native::Factory* factory = pathRenderFactory();
    renderPaint_ = factory != nullptr ? factory->makePaint() : nullptr;
    if (renderPaint_ == nullptr) return;
    if (!isStroke()) {
        renderPaint_->setStyle(native::PaintingStyle::fill);
        return;
    }
    const auto& stroke = static_cast<const StrokeBase&>(*this);
    renderPaint_->setStyle(native::PaintingStyle::stroke);
    renderPaint_->setThickness(stroke.thickness());
    // Numbers past an enumeration's table read as its first value.
    auto pick = [](int64_t v, int64_t count) { return v >= 0 && v < count ? v : 0; };
    renderPaint_->setCap(static_cast<native::StrokeCap>(pick(stroke.cap(), 3)));
    renderPaint_->setJoin(static_cast<native::StrokeJoin>(pick(stroke.join(), 3)));
    int64_t position = stroke.position();
    renderPaint_->setStrokePosition(position == 1   ? native::StrokePosition::inside
                                    : position == 2 ? native::StrokePosition::outside
                                                    : native::StrokePosition::center);
}

void ShapePaint::changeMutator(ShapePaintMutator* mutator) {
    // The old mutator keeps no pointer into the render paint about to go.
    if (paintMutator_ != nullptr && paintMutator_ != mutator) paintMutator_->initializePaintMutator(nullptr);
    makeRenderPaint();
    paintMutator_ = mutator;
    if (paintMutatorChanged) paintMutatorChanged();
}

void ShapePaint::initMutator() {
    if (paintMutator_ != nullptr) paintMutator_->initializePaintMutator(renderPaint_.get());
    if (auto* container = parent()) container->addDirt(ComponentDirt::blendMode);
}

void ShapePaint::childAdded(Component& child) {
    ContainerComponent::childAdded(child);
    if (auto* mutator = dynamic_cast<ShapePaintMutator*>(&child)) {
        changeMutator(mutator);
        initMutator();
    }
}

void ShapePaint::childRemoved(Component& child) {
    ContainerComponent::childRemoved(child);
    auto* mutator = dynamic_cast<ShapePaintMutator*>(&child);
    if (mutator == nullptr || mutator != paintMutator_) return;
    // The last remaining colour takes over, as it would when the file is read
    // again; without one the paint stops rendering.
    ShapePaintMutator* next = nullptr;
    for (Component* other : children()) {
        if (other == &child) continue;
        if (auto* candidate = dynamic_cast<ShapePaintMutator*>(other)) next = candidate;
    }
    changeMutator(next);
    initMutator();
}

void ShapePaint::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    ShapePaintBase::parentChanged(from, to);
    if (to != nullptr) initMutator();
}

bool ShapePaint::validate() { return ShapePaintBase::validate() && parent() != nullptr && paintMutator_ != nullptr; }

void ShapePaint::isVisibleChanged(bool, bool) {
    if (auto* container = parent()) container->addDirt(ComponentDirt::paint);
}

void ShapePaint::blendModeValueChanged(int64_t, int64_t) {
    if (auto* container = parent()) container->addDirt(ComponentDirt::blendMode);
}

void ShapePaint::additiveAmountChanged(int64_t, int64_t) {
    if (auto* container = parent()) container->addDirt(ComponentDirt::blendMode);
}

native::RenderPath* ShapePaint::resolveEffectPath(native::RenderPath& path) {
    if (!hasEffects()) {
        effectPath_ = nullptr;
        return nullptr;
    }
    if (effectPathDirty_) {
        effectPathDirty_ = false;
        native::RenderPath* current = &path;
        for (StrokeEffect* effect : effects()) current = effect->renderEffectPath(*this, *current, *this);
        effectPath_ = current == &path ? nullptr : current;
    }
    return effectPath_;
}

void ShapePaint::addStrokeEffect(StrokeEffect& effect) {
    effect.addPathProvider(*this);
    EffectsContainer::addStrokeEffect(effect);
}

void ShapePaint::invalidateEffects(StrokeEffect* invalidatingEffect) {
    if (auto* container = parent()) container->addDirt(ComponentDirt::paint);
    if (hasEffects() || effectPath_ != nullptr) {
        effectPathDirty_ = true;
        // The cached output belongs to an effect path that is being dropped.
        effectPath_ = nullptr;
        addDirt(ComponentDirt::path, true);
    }
    invalidateChain(invalidatingEffect);
}

}  // namespace kavo::model
