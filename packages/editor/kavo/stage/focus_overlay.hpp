#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "editor/kavo/stage/stage_draw_pass.hpp"
#include "editor/kavo/stage/viewport_paths.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::editor {

class DesignStage;

// What holds primary focus in the playing artboard, in stage world space.
struct FocusTarget {
    native::AABB bounds;
    // Inside an artboard that a component of the active artboard hosts.
    bool inHostedArtboard = false;
};

// Four corner brackets around whatever holds keyboard focus while the file plays. One per
// design stage; its paths are kept per viewport.
class FocusOverlay {
public:
    static constexpr int passOrder = 1001;
    static constexpr double margin = 3;
    static constexpr double maxArm = 12;
    static constexpr native::Color fallbackColor = 0xFF33A7FF;

    explicit FocusOverlay(DesignStage& stage);
    ~FocusOverlay();
    FocusOverlay(const FocusOverlay&) = delete;
    FocusOverlay& operator=(const FocusOverlay&) = delete;

    void appendDrawPasses(StageViewport& viewport, std::vector<StageDrawPass>& passes);
    void releaseViewport(StageViewport& viewport) { paths_.release(viewport); }
    void dispose();
    std::size_t pathCount() const { return paths_.viewportCount(); }

private:
    void render(native::Renderer& renderer, const StageDrawPass& pass, const FocusTarget& target);

    DesignStage& stage_;
    ViewportPaths paths_;
    FactoryPaints paints_;
};

}  // namespace kavo::editor
