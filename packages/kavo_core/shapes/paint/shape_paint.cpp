#include "kavo_core/shapes/paint/shape_paint.hpp"

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/shapes/paint/feather.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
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
    renderPaint_->setStyle(native::PaintingStyle::fill);
    // A stroke being constructed is not one yet: its constructor writes these.
    if (isStroke()) static_cast<Stroke*>(this)->writeStrokeSettings(renderPaint_.get());
}

void ShapePaint::onAdded() {
    ShapePaintBase::onAdded();
    if (auto* shape = dynamic_cast<Shape*>(parent())) shape->updateShapePaints();
}

void ShapePaint::onRemoved() {
    ContainerComponent* container = parent();
    ShapePaintBase::onRemoved();
    if (auto* shape = dynamic_cast<Shape*>(container)) shape->updateShapePaints();
}

void ShapePaint::applyBlendMode(native::BlendMode inheritedMode, int64_t inheritedAdditiveAmount) {
    native::BlendMode mode = inheritedMode;
    int64_t amount = inheritedAdditiveAmount;
    int64_t own = blendModeValue();
    if (own != 127) {
        // Numbers naming no mode draw as plain source-over.
        mode = own >= 0 && own <= 28 ? static_cast<native::BlendMode>(own) : native::BlendMode::srcOver;
        amount = additiveAmount();
    }
    if (renderPaint_ == nullptr) return;
    renderPaint_->setBlendMode(mode);
    renderPaint_->setAdditiveness(mode == native::BlendMode::plus ? static_cast<double>(amount) / 255 : 0);
}

Feather* ShapePaint::featherObject() const {
    for (Component* child : children()) {
        if (auto* feather = dynamic_cast<Feather*>(child)) return feather;
    }
    return nullptr;
}

void ShapePaint::render(native::Renderer& renderer, native::RenderPath& path, const native::Mat2D& transform) {
    if (renderPaint_ == nullptr) return;
    // Saved at most once, just before the first change.
    bool saved = false;
    auto saveOnce = [&] {
        if (saved) return;
        renderer.save();
        saved = true;
    };
    Feather* feather = featherObject();
    const bool feathered = feather != nullptr && feather->isEnabled();
    const bool worldSpace = feather != nullptr && feather->isWorldSpace();
    const bool inner = feathered && feather->isInner();
    // NaN counts as an offset.
    const bool offset = feathered && (feather->offsetX() != 0 || feather->offsetY() != 0);
    if (feathered && worldSpace && !inner && offset) {
        saveOnce();
        renderer.translate(feather->offsetX(), feather->offsetY());
    }
    if (!isStroke() || static_cast<const Stroke&>(*this).transformAffectsStroke()) {
        saveOnce();
        renderer.transform(transform);
    }
    native::RenderPath* effect = resolveEffectPath(path);
    native::RenderPath* drawn = effect != nullptr ? effect : &path;
    if (inner) {
        if (feather->innerPath() == nullptr) {
            // Never updated: nothing to draw this frame.
            if (saved) renderer.restore();
            return;
        }
        if (effect != nullptr && feather->rebuildFromEffectPath()) {
            if (auto* container = dynamic_cast<WorldTransformComponent*>(parent())) {
                feather->rebuildInnerPath(*effect, container->worldTransform(), worldSpace);
            }
        }
        saveOnce();
        renderer.clipPath(*drawn);
        drawn = feather->innerPath();
    } else if (feathered && !worldSpace && offset) {
        saveOnce();
        renderer.translate(feather->offsetX(), feather->offsetY());
    }
    if (!isStroke()) drawn->setFillType(static_cast<const Fill&>(*this).fillType());
    renderer.drawPath(*drawn, *renderPaint_);
    if (saved) renderer.restore();
}

void ShapePaint::changeMutator(ShapePaintMutator* mutator) {
    // The old mutator keeps no pointer into the render paint about to go.
    if (paintMutator_ != nullptr && paintMutator_ != mutator) paintMutator_->initializePaintMutator(nullptr);
    makeRenderPaint();
    paintMutator_ = mutator;
    if (paintMutatorChanged) paintMutatorChanged();
    // The feather writes its amount into the new render paint.
    if (Feather* feather = featherObject()) feather->addDirt(ComponentDirt::paint);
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
    } else if (auto* feather = dynamic_cast<Feather*>(&child)) {
        feather->addDirt(ComponentDirt::paint | ComponentDirt::worldTransform);
        if (featherChanged) featherChanged();
    }
}

void ShapePaint::childRemoved(Component& child) {
    ContainerComponent::childRemoved(child);
    if (dynamic_cast<Feather*>(&child) != nullptr && featherChanged) featherChanged();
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
    if (Feather* feather = featherObject()) {
        feather->markEffectPathDirty();
        if (feather->isInner()) feather->addDirt(ComponentDirt::path);
    }
    if (hasEffects() || effectPath_ != nullptr) {
        effectPathDirty_ = true;
        // The cached output belongs to an effect path that is being dropped.
        effectPath_ = nullptr;
        addDirt(ComponentDirt::path, true);
    }
    invalidateChain(invalidatingEffect);
}

}  // namespace kavo::model
