#include "editor/kavo/stage/viewmodel_connection.hpp"

#include <algorithm>

#include "editor/kavo/stage/design_stage.hpp"
#include "kavo_core/artboard/artboard.hpp"

namespace kavo::editor {

ArtboardViewModelConnectionStageItem::ArtboardViewModelConnectionStageItem(
    DesignStage& owner, const std::shared_ptr<model::Artboard>& artboard,
    const std::shared_ptr<core::Core>& instance)
    : owner_(owner), artboard_(artboard), instance_(instance) {}

bool ArtboardViewModelConnectionStageItem::isLive() const {
    auto board = artboard_.lock();
    auto instance = instance_.lock();
    return board && instance && board->isHeld() && instance->isHeld();
}

bool ArtboardViewModelConnectionStageItem::ends(native::Vec2D& start, native::Vec2D& end,
                                                bool requireOnStage) const {
    auto board = artboard_.lock();
    auto instance = instance_.lock();
    if (!board || !instance) return false;
    const auto& env = owner_.environment();
    if (requireOnStage && !(env.instanceOnStage && env.instanceOnStage(*instance))) return false;
    start = {board->x() + board->width() / 2, board->y() + board->height() / 2};
    end = env.instancePosition ? env.instancePosition(*instance) : native::Vec2D{};
    return true;
}

native::AABB ArtboardViewModelConnectionStageItem::updateBounds() {
    native::Vec2D start, end;
    if (!ends(start, end, false)) return aabb();
    const native::AABB box(std::min(start.x, end.x), std::min(start.y, end.y),
                           std::max(start.x, end.x), std::max(start.y, end.y));
    setAabb(box);
    return box;
}

std::vector<StageDrawPass> ArtboardViewModelConnectionStageItem::drawPasses(
    StageViewport& viewport) {
    return {{true, passOrder,
             [this](native::Renderer& renderer, const StageDrawPass&) { render(renderer); },
             &viewport}};
}

void ArtboardViewModelConnectionStageItem::render(native::Renderer& renderer) {
    native::Vec2D start, end;
    if (!isLive() || !ends(start, end, true)) return;
    auto path = renderer.factory().makePath();
    path->move(start);
    path->lineTo(end.x, end.y);
    renderer.drawPath(*path, owner_.contrastStrokeRenderPaint(renderer.factory()));
}

}  // namespace kavo::editor
