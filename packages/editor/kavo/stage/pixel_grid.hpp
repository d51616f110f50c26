#pragma once

#include <vector>

#include "core/journal/restore_callback.hpp"
#include "editor/kavo/stage/stage_draw_pass.hpp"
#include "editor/kavo/stage/viewport_paths.hpp"

namespace kavo::editor {

// One line per world unit, shown from zoom 8 on, in difference blend so it reads on any
// colour. One per stage.
class PixelGrid {
public:
    static constexpr double minZoom = 8;

    std::vector<StageDrawPass> drawPasses(StageViewport& viewport);
    void render(native::Renderer& renderer, const StageDrawPass& pass);
    // The grid stays hidden until every restore ran; a restore answers whether it shows again.
    core::RestoreCallback suppress();
    bool isSuppressed() const { return *suppressCount_ > 0; }
    void releaseViewport(StageViewport& viewport) { paths_.release(viewport); }
    std::size_t pathCount() const { return paths_.viewportCount(); }

private:
    std::shared_ptr<int> suppressCount_ = std::make_shared<int>(0);
    ViewportPaths paths_;
    FactoryPaints paints_;
};

}  // namespace kavo::editor
