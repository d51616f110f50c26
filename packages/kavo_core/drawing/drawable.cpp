#include "kavo_core/drawing/drawable.hpp"

#include <algorithm>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/base/runtime_writing.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/clipping_shape.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {
constexpr int64_t plusBlendIndex = static_cast<int64_t>(native::BlendMode::plus);
constexpr int64_t lastBlendIndex = static_cast<int64_t>(native::BlendMode::luminosity);
constexpr int64_t mirroredComponentFlags = ComponentFlags::editorHidden | DrawableFlags::selectable;
}  // namespace

void Drawable::editorRender(native::Renderer& renderer, const native::Mat2D* viewTransform) {
    // A callback may add or remove callbacks: walk a copy.
    const auto callbacks = renderCallbacks_;
    for (const auto& entry : callbacks) entry.second(renderer, viewTransform);
    render(renderer);
}

Drawable::RenderCallbackId Drawable::renderBefore(RenderCallback callback) {
    const RenderCallbackId id = nextRenderCallback_++;
    renderCallbacks_.emplace_back(id, std::move(callback));
    return id;
}

bool Drawable::removeRenderCallback(RenderCallbackId id) {
    return std::erase_if(renderCallbacks_, [id](const auto& entry) { return entry.first == id; }) >
           0;
}

bool Drawable::rendererClip(native::Renderer& renderer) {
    const std::vector<ClippingShape*> clips = clippingShapes();
    if (clips.empty()) return false;
    renderer.save();
    for (ClippingShape* clip : clips) {
        // A hidden clipping shape clips nothing.
        if (!clip->isVisible()) continue;
        if (native::RenderPath* path = clip->renderPath()) renderer.clipPath(*path);
    }
    return true;
}

std::vector<ClippingShape*> Drawable::clippingShapes() const {
    std::vector<ClippingShape*> live;
    for (const auto& weak : clippingShapes_) {
        if (auto clip = weak.lock()) live.push_back(static_cast<ClippingShape*>(clip.get()));
    }
    return live;
}

void Drawable::update(int64_t dirt) {
    DrawableBase::update(dirt);
    if ((dirt & ComponentDirt::clip) == 0) return;
    clippingShapes_.clear();
    walkAncestors([this](Component& c) {
        if (auto* owner = dynamic_cast<TransformComponent*>(&c)) {
            for (const auto& clip : owner->clippingShapes()) {
                if (dynamic_cast<ClippingShape*>(clip.get()) != nullptr) clippingShapes_.push_back(clip);
            }
        }
        return true;
    });
}

bool Drawable::isHidden() const {
    if (const Artboard* board = artboard();
        board != nullptr && board->hasIsolatedComponents() && !board->isInIsolationScope(*this)) {
        return true;
    }
    if (isEffectivelyEditorHidden()) return true;
    if (renderHidesShapesAndImages && hidesWithShapesAndImages()) return true;
    if (renderHidesGuides && isGuide()) return true;
    if ((drawableFlags() & DrawableFlags::hidden) != 0) return true;
    return isCollapsed();
}

bool Drawable::hitTestPoint(const native::Vec2D& point, bool clipOnly,
                            bool /*isPrimary*/) const {
    if (isHidden()) return false;
    // Components between here and the next drawable have no test of their
    // own: each would only pass the question on to its parent.
    for (const Component* c = parent(); c != nullptr; c = c->parent()) {
        if (const auto* above = dynamic_cast<const Drawable*>(c)) {
            return above->hitTestPoint(point, clipOnly, false);
        }
    }
    return true;
}

native::BlendMode Drawable::blendMode() const {
    const int64_t index = blendModeValue();
    // An index from a newer file paints as the default rather than as garbage.
    if (index < 0 || index > lastBlendIndex) return native::BlendMode::srcOver;
    return static_cast<native::BlendMode>(index);
}

void Drawable::setBlendMode(native::BlendMode mode) {
    setBlendModeValue(static_cast<int64_t>(mode));
}

double Drawable::additiveness() const {
    if (blendModeValue() != plusBlendIndex) return 0;
    return static_cast<double>(additiveAmount()) / 255.0;
}

bool Drawable::exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const {
    // The flag word reaches runtime files only through writeRuntimeProperties.
    if (propertyKey == drawableFlagsPropertyKey) return false;
    return DrawableBase::exports(propertyKey, scope);
}

int64_t Drawable::runtimeDrawableFlags() const {
    int64_t value = drawableFlags();
    if (!isFlagged(ComponentFlags::visibilityOverride) &&
        parentResolvesFlag(ComponentFlags::editorHidden, ComponentFlags::visibilityOverride)) {
        value |= DrawableFlags::hidden;
    }
    if (isTargetOpaque()) value |= DrawableFlags::opaque;
    return value | (flags() & DrawableFlags::joinsLayout);
}

void Drawable::writeRuntimeProperties(native::BinaryWriter& writer,
                                      core::PropertyToField& propertyToField,
                                      core::RuntimeIdConverter& idConverter,
                                      const core::ExportScope& scope) const {
    DrawableBase::writeRuntimeProperties(writer, propertyToField, idConverter, scope);
    const int64_t value = runtimeDrawableFlags();
    if (value != 0 || scope.exportAll()) {
        KavoUintType::instance().writeRuntimeProperty(drawableFlagsPropertyKey, writer, value,
                                                      propertyToField);
    }
}

void Drawable::writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const {
    DrawableBase::writeBackup(object, scope);
    // A snapshot exporting everything keeps the stored word; it is the last
    // of this class's keys, so it lands in its declared place.
    if (scope.exportAll()) {
        detail::writeBackup(object, drawableFlagsPropertyKey, FieldKind::uint,
                            core::CoreValue(drawableFlags()), scope);
    }
}

void Drawable::onAdded() {
    DrawableBase::onAdded();
    syncDrawableFlags();
}

void Drawable::flagsChanged(int64_t from, int64_t to) {
    DrawableBase::flagsChanged(from, to);
    syncDrawableFlags();
}

void Drawable::syncDrawableFlags() {
    const int64_t mirrored = flags() & mirroredComponentFlags;
    if (drawableFlags() == mirrored) return;
    // The mirror is derived state: not journaled, not sent.
    if (KavoFile* file = document()) {
        file->withoutRecording([&] { setDrawableFlags(mirrored); });
    } else {
        setDrawableFlags(mirrored);
    }
}

}  // namespace kavo::model
