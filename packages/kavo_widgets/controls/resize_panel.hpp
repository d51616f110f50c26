#pragma once

#include <functional>
#include <limits>
#include <optional>

#include <QColor>
#include <QPointF>

#include "kavo_widgets/framework/clock.hpp"
#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

enum class ResizeDirection { horizontal, vertical };
enum class ResizeSide { start, end };

struct ResizePanelSettings {
    ResizeDirection direction = ResizeDirection::horizontal;
    // The edge that carries the handle.
    ResizeSide side = ResizeSide::end;
    ViewBuilder child{};
    // Used while no size is held yet.
    double initialSize = 0;
    // When it differs from the held size at a rebuild, the held size follows it.
    std::optional<double> size{};
    // Overrides the held size when set.
    std::optional<double> fixedSize{};
    double minSize = 0;
    double maxSize = std::numeric_limits<double>::infinity();
    double grabThickness = 10;
    // Shifts of the grab area and of the divider line from the edge, outward positive.
    double grabPlacement = 0;
    double linePlacement = 0;
    double lineThickness = 1;
    std::optional<QColor> lineColor{};
    // The new size (clamped, whole pixels) and the pointer position.
    std::function<void(double size, QPointF pointer)> onResize{};
    std::function<void()> onDoubleClick{};
};

class ResizeHandle;

// Wraps a child and gives it a draggable edge. A drag reports the start size
// plus the drag distance (minus it on a start-side handle), clamped between
// the minimum and the smaller of the maximum and the window's width minus 10
// (height minus 140 for vertical handles), rounded to whole pixels. A drag that
// moves less than 3 pixels within 400 ms of the previous drag's end is a
// double click. While dragging, the content is shut off from the mouse.
class ResizePanel : public ConfiguredView<ResizePanelSettings> {
public:
    double heldSize() const { return heldSize_; }
    // The size shown along the panel's axis.
    double displaySize() const;
    bool dragging() const { return dragging_; }
    bool hovered() const;

    QSize sizeHint() const override;
    void layoutChildren() override;

protected:
    void initState() override;
    void didUpdate(const ResizePanelSettings& old) override;
    void build(Build& b) override;

private:
    friend class ResizeHandle;
    void dragStart(const PointerEvent& event);
    void dragUpdate(const PointerEvent& event);
    void dragEnd(const PointerEvent& event);

    double heldSize_ = 0;
    bool dragging_ = false;
    double dragStartSize_ = 0;
    QPointF dragStartPosition_;
    QPointF dragLastPosition_;
    std::optional<Duration> lastDragEnd_;
    ResizeHandle* handle_ = nullptr;
};

}  // namespace kavo::ui
