#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "kavo_core/generated/drawable_base.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::native {
class Renderer;
enum class BlendMode : uint8_t;
}  // namespace kavo::native

namespace kavo::model {

class Artboard;
class ClippingShape;
class DrawRules;

// Process-wide render settings: the stage sets them around its drawables
// pass only; everywhere else (thumbnails, exports) they keep their defaults.
inline bool renderHidesShapesAndImages = false;
inline bool renderHidesGuides = false;
inline double renderGuideOpacity = 1.0;

// Sets the render settings for a scope and puts the defaults back when it
// ends, also when painting throws.
class RenderSettingsScope {
public:
    RenderSettingsScope(bool hidesShapesAndImages, bool hidesGuides, double guideOpacity) {
        renderHidesShapesAndImages = hidesShapesAndImages;
        renderHidesGuides = hidesGuides;
        renderGuideOpacity = guideOpacity;
    }
    ~RenderSettingsScope() {
        renderHidesShapesAndImages = false;
        renderHidesGuides = false;
        renderGuideOpacity = 1.0;
    }
    RenderSettingsScope(const RenderSettingsScope&) = delete;
    RenderSettingsScope& operator=(const RenderSettingsScope&) = delete;
};

// Drawable flag bits (the runtime word of key 129).
namespace DrawableFlags {
inline constexpr int64_t hidden = 0x1;
inline constexpr int64_t opaque = 0x8;
inline constexpr int64_t joinsLayout = 0x100;
inline constexpr int64_t selectable = 0x400;
}  // namespace DrawableFlags

// Everything that paints. Its place in the artboard's render chain (prev,
// next, drawOrder) and its governing rules are caches the artboard rebuilds;
// they own nothing. UI thread only.
class Drawable : public DrawableBase {
public:
    using RenderCallback = std::function<void(native::Renderer&, const native::Mat2D*)>;
    using RenderCallbackId = uint64_t;

    // ---- Render chain (rebuilt by the artboard's sort) ----
    Drawable* prev() const { return prev_; }
    Drawable* next() const { return next_; }
    int drawOrder() const { return drawOrder_; }
    DrawRules* flattenedDrawRules() const { return flattenedDrawRules_; }

    // ---- Painting ----
    virtual void render(native::Renderer& /*renderer*/) {}
    // Runs the render callbacks in insertion order, then render().
    virtual void editorRender(native::Renderer& renderer, const native::Mat2D* viewTransform);
    RenderCallbackId renderBefore(RenderCallback callback);
    bool removeRenderCallback(RenderCallbackId id);
    // True when it saved the renderer, which the caller then restores.
    virtual bool rendererClip(native::Renderer& renderer);
    // Its own and its transform ancestors', as collected on clip dirt.
    std::vector<ClippingShape*> clippingShapes() const;
    // The world box this drawable paints into, when it is known (shapes).
    virtual std::optional<native::AABB> paintedWorldBounds() const { return std::nullopt; }
    // Whether the viewport's shapes-and-images option hides this kind.
    virtual bool hidesWithShapesAndImages() const { return false; }
    // Layout components that clip their painting; proxies stand for them.
    virtual bool clipsPainting() const { return false; }

    // ---- Hit testing ----
    // Hidden drawables are never hit; otherwise the nearest drawable above
    // answers (as a non-primary test), and at the top everything hits. Kinds
    // with a shape of their own narrow it.
    virtual bool hitTestPoint(const native::Vec2D& point, bool clipOnly, bool isPrimary) const;

    // ---- State ----
    bool isHidden() const;
    bool isSelectable() const { return (drawableFlags() & DrawableFlags::selectable) != 0; }
    native::BlendMode blendMode() const;
    void setBlendMode(native::BlendMode mode);
    double additiveness() const;
    // The runtime value of key 129: the mirrored flags, hidden by
    // inheritance, opaque target and joining a layout.
    int64_t runtimeDrawableFlags() const;

    void onAdded() override;
    void update(int64_t dirt) override;
    bool exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const override;
    void writeRuntimeProperties(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                                core::RuntimeIdConverter& idConverter,
                                const core::ExportScope& scope) const override;
    void writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const override;

protected:
    void flagsChanged(int64_t from, int64_t to) override;
    void syncDrawableFlags();

private:
    friend class Artboard;

    Drawable* prev_ = nullptr;
    Drawable* next_ = nullptr;
    int drawOrder_ = 0;
    DrawRules* flattenedDrawRules_ = nullptr;
    std::vector<std::pair<RenderCallbackId, RenderCallback>> renderCallbacks_;
    std::vector<std::weak_ptr<Component>> clippingShapes_;
    RenderCallbackId nextRenderCallback_ = 1;
};

}  // namespace kavo::model
