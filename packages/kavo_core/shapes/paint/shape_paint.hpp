#pragma once

#include <functional>
#include <memory>

#include "kavo_core/generated/shape_paint_base.hpp"
#include "kavo_core/shapes/paint/stroke_effect.hpp"

namespace kavo::native {
class Mat2D;
class RenderPaint;
class RenderPath;
class Renderer;
enum class BlendMode : uint8_t;
}  // namespace kavo::native

namespace kavo::model {

class Feather;
class ShapePaint;
enum class ComposedPathKind : uint8_t;

// What colours a paint (a solid colour or a gradient): writes into the
// paint's render paint, which the paint owns.
class ShapePaintMutator {
public:
    virtual ~ShapePaintMutator() = default;
    void initializePaintMutator(native::RenderPaint* renderPaint);
    double renderOpacity() const { return renderOpacity_; }
    void setRenderOpacity(double value);
    virtual bool isTranslucent() const { return renderOpacity_ != 1; }
    // Only the active mutator of a paint is exported.
    bool isActiveMutatorOf(const Component* parent) const;
    virtual void syncColor() = 0;
    // Colours another render paint as this one would be, faded by `opacity`.
    virtual void applyTo(native::RenderPaint& paint, double opacity) const = 0;

protected:
    native::RenderPaint* mutatorRenderPaint() const { return renderPaint_; }

private:
    native::RenderPaint* renderPaint_ = nullptr;
    double renderOpacity_ = 1;
};

// A fill or stroke: owns its render paint, follows its active colouring
// child and folds the path it draws through its effect chain.
class ShapePaint : public ShapePaintBase, public EffectsContainer, public PathProvider {
public:
    ShapePaint();
    ~ShapePaint() override;

    bool isStroke() const;
    native::RenderPaint* renderPaint() const { return renderPaint_.get(); }
    ShapePaintMutator* paintMutator() const { return paintMutator_; }
    // The first feather child, in child order.
    Feather* featherObject() const;
    double renderOpacity() const { return paintMutator_ != nullptr ? paintMutator_->renderOpacity() : 0; }
    virtual bool doesRender() const { return isVisible() && renderOpacity() != 0; }
    // Which of the container's composed paths it draws.
    virtual ComposedPathKind wantedPath() const = 0;
    // The container's blend mode and additive amount stand in for 127.
    void applyBlendMode(native::BlendMode inheritedMode, int64_t inheritedAdditiveAmount);
    // Draws `path` (the container's, as `wantedPath` picks it) through the
    // effects; local paths with `transform` applied.
    void render(native::Renderer& renderer, native::RenderPath& path, const native::Mat2D& transform);

    // The path after the effects, or null when they left it as it was.
    native::RenderPath* resolveEffectPath(native::RenderPath& path);
    bool isEffectPathDirty() const { return effectPathDirty_; }

    void addStrokeEffect(StrokeEffect& effect) override;
    void invalidateEffects(StrokeEffect* invalidatingEffect = nullptr) override;

    void onAdded() override;
    void onRemoved() override;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    bool validate() override;

    std::function<void()> paintMutatorChanged;
    // A feather joined, left, or was switched on or off.
    std::function<void()> featherChanged;

protected:
    void isVisibleChanged(bool from, bool to) override;
    void blendModeValueChanged(int64_t from, int64_t to) override;
    void additiveAmountChanged(int64_t from, int64_t to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;

private:
    void changeMutator(ShapePaintMutator* mutator);
    void initMutator();
    void makeRenderPaint();

    std::unique_ptr<native::RenderPaint> renderPaint_;
    ShapePaintMutator* paintMutator_ = nullptr;
    native::RenderPath* effectPath_ = nullptr;
    bool effectPathDirty_ = true;
};

}  // namespace kavo::model
