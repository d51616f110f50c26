#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "kavo_native/render/render_contracts.hpp"

namespace kavo::editor {

class StageViewport;

// Render paths kept per viewport and reused frame after frame. A path made by another
// factory than the one drawing now is made anew, so a view that switches renderers never
// draws a foreign path.
class ViewportPaths {
public:
    // The viewport's `index`-th path (made on first use); the list grows as needed.
    native::RenderPath& path(StageViewport& viewport, native::Factory& factory,
                             std::size_t index = 0);
    std::size_t count(StageViewport& viewport) const;
    std::size_t viewportCount() const { return paths_.size(); }
    // Disposes that viewport's paths only.
    void release(StageViewport& viewport) { paths_.erase(&viewport); }
    void clear() { paths_.clear(); }

private:
    struct Entry {
        native::Factory* factory = nullptr;
        std::unique_ptr<native::RenderPath> path;
    };
    std::unordered_map<StageViewport*, std::vector<Entry>> paths_;
};

// One paint per factory, made on first use with that style and thickness.
class FactoryPaints {
public:
    native::RenderPaint& paint(native::Factory& factory, native::PaintingStyle style,
                               double thickness = 1);
    void clear() { paints_.clear(); }

private:
    std::unordered_map<native::Factory*, std::unique_ptr<native::RenderPaint>> paints_;
};

}  // namespace kavo::editor
