#include "editor/kavo/stage/focus_overlay.hpp"

#include <algorithm>

#include "editor/kavo/stage/design_stage.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"

namespace kavo::editor {

namespace {
// The neutral icon colour of the default theme, for a theme that lacks one.
constexpr native::Color kFocusNeutralFallback = 0xFF8C8C8C;
}  // namespace

FocusOverlay::FocusOverlay(DesignStage& stage) : stage_(stage) {}

FocusOverlay::~FocusOverlay() = default;

void FocusOverlay::appendDrawPasses(StageViewport& viewport, std::vector<StageDrawPass>& passes) {
    if (!stage_.isPlaying() || !viewport.hasOption(ViewportOption::focusBrackets) ||
        viewport.hasOption(ViewportOption::showFinalPlayback)) {
        return;
    }
    const auto& resolve = stage_.environment().focusTarget;
    std::optional<FocusTarget> target = resolve ? resolve() : std::nullopt;
    if (!target) return;
    passes.push_back({false, passOrder,
                      [this, target = *target](native::Renderer& r, const StageDrawPass& p) {
                          render(r, p, target);
                      },
                      &viewport});
}

void FocusOverlay::render(native::Renderer& renderer, const StageDrawPass& pass,
                          const FocusTarget& target) {
    StageViewport& viewport = *pass.viewport;
    const native::AABB box = target.bounds.transform(viewport.viewTransform());
    const double left = box.minX() - margin;
    const double top = box.minY() - margin;
    const double right = box.maxX() + margin;
    const double bottom = box.maxY() + margin;
    const double arm = std::min(std::min(right - left, bottom - top) / 2, maxArm);
    if (!(arm > 0)) return;
    native::RenderPath& path = paths_.path(viewport, renderer.factory());
    path.reset();
    auto bracket = [&path](native::Vec2D a, native::Vec2D corner, native::Vec2D b) {
        path.move(a);
        path.lineTo(corner.x, corner.y);
        path.lineTo(b.x, b.y);
    };
    bracket({left, top + arm}, {left, top}, {left + arm, top});
    bracket({right - arm, top}, {right, top}, {right, top + arm});
    bracket({right, bottom - arm}, {right, bottom}, {right - arm, bottom});
    bracket({left + arm, bottom}, {left, bottom}, {left, bottom - arm});

    const auto& theme = stage_.environment().themeColor;
    std::optional<native::Color> color;
    if (theme) color = theme(target.inHostedArtboard ? "iconNeutral" : "focus");
    native::RenderPaint& paint =
        paints_.paint(renderer.factory(), native::PaintingStyle::stroke, 2);
    paint.setColor(color.value_or(target.inHostedArtboard ? kFocusNeutralFallback : fallbackColor));
    renderer.drawPath(path, paint);
}

void FocusOverlay::dispose() {
    paths_.clear();
    paints_.clear();
}

}  // namespace kavo::editor
