#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/kavo/stage/stage_draw_pass.hpp"
#include "editor/kavo/stage/viewport_paths.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/vec2d.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {
class Component;
}

namespace kavo::editor {

class DesignStage;
class StageItem;

// The paths of a frame of one viewport, taken in turn and reused by the next frame of the
// same viewport; a viewport's paths go when it closes.
class MeasurePathPool {
public:
    void begin(StageViewport& viewport, native::Factory& factory);
    // The next path, reset; only valid between begin and the end of the frame.
    native::RenderPath& next();
    void release(StageViewport& viewport);
    void dispose();
    std::size_t pathCount(StageViewport& viewport) const { return paths_.count(viewport); }
    std::size_t viewportCount() const { return paths_.viewportCount(); }

private:
    ViewportPaths paths_;
    StageViewport* current_ = nullptr;
    native::Factory* factory_ = nullptr;
    std::size_t nextIndex_ = 0;
};

// The shaped digits of a measure label; how text becomes a path is the text engine's.
struct MeasureTextShape {
    std::unique_ptr<native::RenderPath> path;
    native::Vec2D size;
};

// A number label of the measure overlay; it reshapes only when its value changes.
class MeasureText {
public:
    using Shaper = std::function<MeasureTextShape(const std::string&, native::Factory&)>;

    // Two decimals when the value has a fractional part, in its shortest form; no unit.
    static std::string format(double value);
    // True when the value changed.
    bool updateDouble(double value, native::Factory& factory, const Shaper& shaper);
    double value() const { return value_; }
    bool isPercentage() const { return false; }
    const std::string& text() const { return text_; }
    native::Vec2D size() const { return shape_.size; }
    native::RenderPath* path() const { return shape_.path.get(); }
    void dispose() { shape_ = {}; }

private:
    double value_ = 0;
    bool shaped_ = false;
    native::Factory* factory_ = nullptr;
    std::string text_;
    MeasureTextShape shape_;
};

// Distances between the selection and the hovered object while "alternate" is held with the
// auto tool, drawn in view pixels above the canvas. One per design stage.
class MeasureOverlay {
public:
    static constexpr int passOrder = 100;
    static constexpr double capHalf = 4.5;

    explicit MeasureOverlay(DesignStage& stage);
    ~MeasureOverlay();
    MeasureOverlay(const MeasureOverlay&) = delete;
    MeasureOverlay& operator=(const MeasureOverlay&) = delete;

    bool isActive();
    void appendDrawPasses(StageViewport& viewport, std::vector<StageDrawPass>& passes);
    void releaseViewport(StageViewport& viewport) { pathPool_.release(viewport); }
    void dispose();
    const MeasurePathPool& pathPool() const { return pathPool_; }
    const MeasureText& horizontalText() const { return horizontalText_; }
    const MeasureText& verticalText() const { return verticalText_; }

    // The object measured against: the front-most precisely hit unselected component while
    // deep-click is held, else the unselected hover item.
    StageItem* resolveHoverTarget();
    // Points for joints and bones, boxes for the rest.
    static native::AABB measureBounds(StageItem& item);

private:
    void invalidate();
    void render(native::Renderer& renderer, const StageDrawPass& pass);
    void drawMeasurementLine(native::Renderer& renderer, native::Vec2D from, bool vertical,
                             native::RenderPaint& paint, native::Vec2D to, double value);
    void drawDashed(native::Renderer& renderer, native::Vec2D from, native::Vec2D to, double dash,
                    double gap, native::RenderPaint& paint);
    void updateRectColor(model::Component* component);

    DesignStage& stage_;
    FactoryPaints linePaints_;
    FactoryPaints rectPaints_;
    FactoryPaints textPaints_;
    native::Color rectColor_ = 0xFF33A7FF;
    native::Color lineColor_ = 0xFF33A7FF;
    MeasureText horizontalText_;
    MeasureText verticalText_;
    MeasurePathPool pathPool_;
    std::vector<utilities::Subscription> subscriptions_;
    bool disposed_ = false;
};

}  // namespace kavo::editor
