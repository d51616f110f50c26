#pragma once

#include <functional>

namespace kavo::native {
class Renderer;
}

namespace kavo::editor {

class StageViewport;

// One drawing step of an item, tool or overlay for one viewport, made for a frame and
// dropped after it. Smaller orders draw first; equal orders have no defined order.
struct StageDrawPass {
    using Render = std::function<void(native::Renderer&, const StageDrawPass&)>;

    // True: under the viewport's view transform; false: in the view's own pixels.
    bool inWorldSpace = true;
    int order = 0;
    // Empty: the pass draws nothing and is skipped without a call.
    Render render;
    StageViewport* viewport = nullptr;

    bool drawsNothing() const { return !render; }
    static int compare(const StageDrawPass& a, const StageDrawPass& b) { return a.order - b.order; }
};

}  // namespace kavo::editor
