#pragma once

namespace kavo::editor {

class StageViewport;

// A stage item that animates by itself.
class Advancer {
public:
    virtual ~Advancer() = default;
    // True while it still wants frames.
    virtual bool advance(double elapsedSeconds) = 0;
};

// A stage item that keeps render paths per viewport.
class ViewportPathCache {
public:
    virtual ~ViewportPathCache() = default;
    virtual void releaseViewport(StageViewport& viewport) = 0;
    virtual void releaseAllViewports() = 0;
};

// A view that paints a stage.
class StageDelegate {
public:
    virtual ~StageDelegate() = default;
    // Only attached views are asked to repaint.
    virtual bool isAttached() const = 0;
    virtual void requestRepaint() = 0;
};

}  // namespace kavo::editor
