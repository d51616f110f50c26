#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QColor>
#include <QMargins>
#include <QPointF>

#include "kavo_widgets/framework/pointer_event.hpp"
#include "kavo_widgets/framework/pointer_router.hpp"
#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

using PointerHandler = std::function<void(const PointerEvent&)>;

struct PointerListenerSettings {
    ViewBuilder child{};
    HitTestBehavior behavior = HitTestBehavior::deferToChild;
    PointerHandler onPointerDown{};
    PointerHandler onPointerMove{};
    PointerHandler onPointerUp{};
    PointerHandler onPointerHover{};
    PointerHandler onPointerCancel{};
    PointerHandler onPointerSignal{};
    PointerHandler onPanZoomStart{};
    PointerHandler onPanZoomUpdate{};
    PointerHandler onPanZoomEnd{};
};

// Raw pointer listener: receives every event whose hit path contains it.
class PointerListener : public ConfiguredView<PointerListenerSettings> {
public:
    bool hitTest(HitTestResult& result, QPointF local) override;
    void handlePointerEvent(const PointerEvent& event) override;

protected:
    void build(Build& b) override { b.add(settings().child); }
};

struct MouseRegionSettings {
    ViewBuilder child{};
    PointerHandler onEnter{};
    PointerHandler onHover{};
    PointerHandler onExit{};
    // An opaque region hides the regions and listeners behind it from the pointer.
    bool opaque = true;
};

// Tracks the mouse over its area. A region removed while hovered gets no exit.
class MouseRegion : public ConfiguredView<MouseRegionSettings>, public MouseTrackerTarget {
public:
    bool hitTest(HitTestResult& result, QPointF local) override;
    void mouseEnter(const PointerEvent& event) override;
    void mouseHover(const PointerEvent& event) override;
    void mouseExit(const PointerEvent& event) override;

protected:
    void build(Build& b) override { b.add(settings().child); }
};

struct IgnorePointerSettings {
    bool ignoring = true;
    ViewBuilder child{};
};

// Its child is invisible to the pointer while `ignoring`.
class IgnorePointer : public ConfiguredView<IgnorePointerSettings> {
public:
    bool hitTest(HitTestResult& result, QPointF local) override;

protected:
    void build(Build& b) override { b.add(settings().child); }
};

struct LabelSettings {
    std::string text{};
    QColor color = QColor(0xFF, 0xFF, 0xFF);
    double pixelSize = 13;
    int weight = 400;
    Qt::Alignment alignment = Qt::AlignCenter;
};

// A line of text in the interface font.
class Label : public ConfiguredView<LabelSettings> {
public:
    QSize sizeHint() const override;

protected:
    void didUpdate(const LabelSettings& old) override;
    void paintEvent(QPaintEvent* event) override;
};

struct PositionedSettings {
    QPointF offset{};
    ViewBuilder child{};
};

// Places its children at `offset` with their preferred size; the children
// ignore the pointer.
class Positioned : public ConfiguredView<PositionedSettings> {
public:
    void layoutChildren() override;
    bool hitTest(HitTestResult& result, QPointF local) override;

protected:
    void didUpdate(const PositionedSettings& old) override;
    void build(Build& b) override { b.add(settings().child); }
};

struct PaddingSettings {
    QMargins padding{};
    ViewBuilder child{};
};

// Insets its children by `padding`.
class Padding : public ConfiguredView<PaddingSettings> {
public:
    void layoutChildren() override;

protected:
    void didUpdate(const PaddingSettings& old) override;
    void build(Build& b) override { b.add(settings().child); }
};

// The family and fallbacks every view draws text with.
QFont interfaceFont(double pixelSize, int weight = 400);

}  // namespace kavo::ui
