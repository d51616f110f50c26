#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QPointF>
#include <QPointer>

#include "kavo_widgets/framework/clock.hpp"
#include "kavo_widgets/framework/pointer_event.hpp"
#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

class FrameScheduler;

// One pointer event shared by every propagating listener that receives it;
// an inner handler that stops it keeps the outer handlers from running.
class PropagatingEvent {
public:
    explicit PropagatingEvent(PointerEvent event) : pointerEvent(std::move(event)) {}

    bool stopPropagation() {
        stopped_ = true;
        return true;
    }
    bool stopped() const { return stopped_; }

    PointerEvent pointerEvent;      // in the coordinates of the handler being called
    std::set<const void*> markers;  // objects that handled it, for callers that need to know

private:
    bool stopped_ = false;
};

using PropagatingHandler = std::function<void(PropagatingEvent&)>;
using PropagatingEventMap = std::map<std::uint64_t, std::shared_ptr<PropagatingEvent>>;

struct PropagatingListenerRootSettings {
    ViewBuilder child{};
};

// Placed once near the root; owns the wrappers shared by the listeners below.
class PropagatingListenerRoot : public ConfiguredView<PropagatingListenerRootSettings> {
public:
    // The map of the nearest root, or null; makes `from` depend on it.
    static PropagatingEventMap* of(View& from);
    PropagatingEventMap& events() { return events_; }

protected:
    void build(Build& b) override;

private:
    PropagatingEventMap events_;
};

struct PropagatingListenerSettings {
    ViewBuilder child{};
    HitTestBehavior behavior = HitTestBehavior::deferToChild;
    PropagatingHandler onPointerDown{};
    PropagatingHandler onPointerUp{};
    PropagatingHandler onPointerMove{};
    PropagatingHandler onPointerHover{};
    PropagatingHandler onPointerCancel{};
    PropagatingHandler onPointerSignal{};
    PropagatingHandler onPanZoomStart{};
    PropagatingHandler onPanZoomUpdate{};
    // Velocity in logical pixels per second.
    std::function<void(PropagatingEvent&, QPointF velocity)> onPanZoomEnd{};
    bool enabled = true;
    double moveThreshold = 0;
    bool suppressUpAfterDrag = false;
};

// A raw pointer listener whose handlers share one PropagatingEvent per pointer
// event with every other propagating listener on the path (innermost first).
class PropagatingListener : public ConfiguredView<PropagatingListenerSettings> {
public:
    double moveAccum() const { return moveAccum_; }
    QPointF panVelocity() const { return panVelocity_; }
    bool caresAboutPanVelocity() const { return static_cast<bool>(settings().onPanZoomEnd); }

protected:
    void build(Build& b) override;
    void dispose() override;

private:
    std::shared_ptr<PropagatingEvent> prepEvent(const PointerEvent& event);
    void resetMoveAccum() { moveAccum_ = 0; }
    bool checkMoveAccum(const PointerEvent& move);

    void onDown(const PointerEvent& e);
    void onMove(const PointerEvent& e);
    void onUp(const PointerEvent& e);
    void onSimple(const PointerEvent& e,
                  const PropagatingHandler PropagatingListenerSettings::*handler);
    void onPanZoomStart(const PointerEvent& e);
    void onPanZoomUpdate(const PointerEvent& e);
    void onPanZoomEnd(const PointerEvent& e);

    QPointer<PropagatingListenerRoot> root_;
    double moveAccum_ = 0;
    std::map<std::uint64_t, Timer> timers_;
    std::optional<Duration> lastPanZoomTime_;
    QPointF panVelocity_;
};

// Lets a pan coast on after the fingers lift: each frame moves by
// velocity x dt and the velocity decays.
class PanVelocitySimulation {
public:
    // Null when both components of the velocity are at most 1 in magnitude.
    static std::unique_ptr<PanVelocitySimulation> make(FrameScheduler& scheduler, QPointF velocity,
                                                       std::function<void(QPointF)> onDelta);
    PanVelocitySimulation(FrameScheduler& scheduler, QPointF velocity,
                          std::function<void(QPointF)> onDelta);
    PanVelocitySimulation(const PanVelocitySimulation&) = delete;
    PanVelocitySimulation& operator=(const PanVelocitySimulation&) = delete;
    ~PanVelocitySimulation();

    void stop();
    bool running() const { return frameCallbackId_ != 0; }
    QPointF velocity() const { return velocity_; }

private:
    void schedule();
    void advance();

    FrameScheduler& scheduler_;
    QPointF velocity_;
    std::function<void(QPointF)> onDelta_;
    Duration last_{};
    int frameCallbackId_ = 0;
};

}  // namespace kavo::ui
