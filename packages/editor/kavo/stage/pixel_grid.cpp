#include "editor/kavo/stage/pixel_grid.hpp"

#include <cmath>

#include "editor/kavo/stage/stage_item.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"

namespace kavo::editor {

std::vector<StageDrawPass> PixelGrid::drawPasses(StageViewport& viewport) {
    // A NaN zoom fails the comparison and shows nothing.
    if (*suppressCount_ > 0 || !(viewport.zoom() >= minZoom)) return {};
    return {{true, 0, [this](native::Renderer& r, const StageDrawPass& p) { render(r, p); },
             &viewport}};
}

void PixelGrid::render(native::Renderer& renderer, const StageDrawPass& pass) {
    StageViewport& viewport = *pass.viewport;
    native::RenderPath& path = paths_.path(viewport, renderer.factory());
    path.reset();
    native::RenderPaint& paint = paints_.paint(renderer.factory(), native::PaintingStyle::stroke);
    paint.setBlendMode(native::BlendMode::difference);
    paint.setColor(0x30888888);
    paint.setThickness(1 / viewport.zoom());
    const native::AABB box = obbToAABB(native::AABB(0, 0, viewport.width(), viewport.height()),
                                       viewport.inverseViewTransform());
    for (double x = std::floor(box.minX()); x <= box.maxX(); x += 1) {
        path.moveTo(x, box.minY());
        path.lineTo(x, box.maxY());
    }
    for (double y = std::floor(box.minY()); y <= box.maxY(); y += 1) {
        path.moveTo(box.minX(), y);
        path.lineTo(box.maxX(), y);
    }
    renderer.drawPath(path, paint);
}

core::RestoreCallback PixelGrid::suppress() {
    ++*suppressCount_;
    std::weak_ptr<int> count = suppressCount_;
    return core::RestoreCallback([count] {
        auto c = count.lock();
        if (!c || *c == 0) return false;
        return --*c == 0;
    });
}

}  // namespace kavo::editor
