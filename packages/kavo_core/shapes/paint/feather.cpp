#include "kavo_core/shapes/paint/feather.hpp"

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/shapes/composed_path.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/shape_paint.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {

// Quads come back from native paths; the buffer only knows cubics.
void bufferFeatherSource(native::RenderPath& source, ComposedPathBuffer& buffer) {
    native::Vec2D last;
    for (const native::PathCommand& command : source.commands()) {
        const auto& p = command.points;
        switch (command.verb) {
            case native::PathVerb::move:
                if (p.empty()) break;
                buffer.moveTo(p[0].x, p[0].y);
                last = p[0];
                break;
            case native::PathVerb::line:
                if (p.empty()) break;
                last = p.back();
                buffer.lineTo(last.x, last.y);
                break;
            case native::PathVerb::quad: {
                if (p.size() < 2) break;
                // Points may or may not repeat the start point.
                const native::Vec2D from = p.size() >= 3 ? p[0] : last;
                const native::Vec2D control = p[p.size() - 2];
                const native::Vec2D to = p.back();
                buffer.cubicTo(from.x + 2.0 / 3 * (control.x - from.x), from.y + 2.0 / 3 * (control.y - from.y),
                               to.x + 2.0 / 3 * (control.x - to.x), to.y + 2.0 / 3 * (control.y - to.y), to.x,
                               to.y);
                last = to;
                break;
            }
            case native::PathVerb::cubic: {
                if (p.size() < 3) break;
                const size_t n = p.size();
                buffer.cubicTo(p[n - 3].x, p[n - 3].y, p[n - 2].x, p[n - 2].y, p[n - 1].x, p[n - 1].y);
                last = p[n - 1];
                break;
            }
            case native::PathVerb::close: buffer.close(); break;
        }
    }
}

}  // namespace

Feather::Feather() = default;
Feather::~Feather() = default;

ShapePaint* Feather::shapePaint() const { return dynamic_cast<ShapePaint*>(parent()); }

native::RenderPaint* Feather::renderPaint() const {
    ShapePaint* paint = shapePaint();
    return paint != nullptr ? paint->renderPaint() : nullptr;
}

bool Feather::isInner() const { return inner() && dynamic_cast<const Fill*>(parent()) != nullptr; }

void Feather::spaceValueChanged(int64_t, int64_t) { addDirt(ComponentDirt::paint | ComponentDirt::worldTransform); }
void Feather::innerChanged(bool, bool) { addDirt(ComponentDirt::paint | ComponentDirt::worldTransform); }

// An inner feather bakes these into its path; an outer one only re-applies.
void Feather::bakedSettingChanged() {
    addDirt(inner() ? ComponentDirt::paint | ComponentDirt::worldTransform : ComponentDirt::paint);
}
void Feather::strengthChanged(double, double) { bakedSettingChanged(); }
void Feather::offsetXChanged(double, double) { bakedSettingChanged(); }
void Feather::offsetYChanged(double, double) { bakedSettingChanged(); }

void Feather::isEnabledChanged(bool, bool) {
    addDirt(ComponentDirt::paint | ComponentDirt::worldTransform);
    if (ShapePaint* paint = shapePaint(); paint != nullptr && paint->featherChanged) paint->featherChanged();
}

void Feather::buildDependencies() {
    FeatherBase::buildDependencies();
    ShapePaint* paint = shapePaint();
    if (paint == nullptr) return;
    // The shape stands for its composer: path changes reach the feather
    // through Shape::markComposerDirty.
    if (ContainerComponent* container = paint->parent()) container->addDependent(*this);
}

void Feather::update(int64_t dirt) {
    ShapePaint* paint = shapePaint();
    if (paint == nullptr) return;
    if ((dirt & ComponentDirt::paint) != 0) {
        if (native::RenderPaint* target = paint->renderPaint()) target->setFeather(isEnabled() ? strength() : 0);
        if (isInner()) {
            if (!innerPath_ && pathRenderFactory() != nullptr) innerPath_ = pathRenderFactory()->makePath(true);
        } else {
            innerPath_.reset();
        }
    }
    if ((dirt & (ComponentDirt::worldTransform | ComponentDirt::path)) == 0 || !isInner()) return;
    auto* container = dynamic_cast<WorldTransformComponent*>(paint->parent());
    if (container == nullptr) return;
    native::RenderPath* source = nullptr;
    if (auto* shape = dynamic_cast<Shape*>(container)) source = shape->composer().renderPath(paint->wantedPath());
    if (source == nullptr) return;
    rebuildInnerPath(*source, container->worldTransform(), isWorldSpace());
    rebuildFromEffectPath_ = true;
}

void Feather::rebuildInnerPath(native::RenderPath& sourcePath, const native::Mat2D& worldTransform,
                               bool worldSpace) {
    rebuildFromEffectPath_ = false;
    if (!innerPath_) return;
    innerPath_->reset();
    if (!isEnabled()) return;
    const native::AABB bounds =
        native::AABB::pad(sourcePath.computeBounds(native::Mat2D::identity()), strength() * 1.5);
    native::Vec2D offset{offsetX(), offsetY()};
    native::Mat2D inverse;
    if (worldSpace && native::Mat2D::invert(inverse, worldTransform)) {
        offset = {inverse[0] * offset.x + inverse[2] * offset.y, inverse[1] * offset.x + inverse[3] * offset.y};
    }
    innerPath_->addRect({bounds.minX(), bounds.minY(), bounds.maxX(), bounds.maxY()});
    ComposedPathBuffer source;
    bufferFeatherSource(sourcePath, source);
    source.addBackwardsTo(*innerPath_, native::Mat2D::fromTranslate(offset.x, offset.y));
    innerPath_->setFillType(sourcePath.fillType());
}

void Feather::onRemoved() {
    // The paint draws hard again.
    if (native::RenderPaint* target = renderPaint()) target->setFeather(0);
    FeatherBase::onRemoved();
}

std::optional<std::string> Feather::timelinePropertyUIKey(core::PropertyKey key) {
    switch (key) {
        case strengthPropertyKey: return "feather_amount_ext";
        case offsetXPropertyKey: return "feather_x";
        case offsetYPropertyKey: return "feather_y";
        case innerPropertyKey: return "feather_inner";
        default: return std::nullopt;
    }
}

}  // namespace kavo::model
