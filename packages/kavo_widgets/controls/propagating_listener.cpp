#include "kavo_widgets/controls/propagating_listener.hpp"

#include <cmath>

#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/scope.hpp"
#include "kavo_widgets/framework/view_context.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::ui {
namespace {

// The inherited handle on the root's wrappers.
struct InheritedPropagatingEvents {
    PropagatingListenerRoot* root = nullptr;
    bool operator==(const InheritedPropagatingEvents&) const = default;
};

}  // namespace

PropagatingEventMap* PropagatingListenerRoot::of(View& from) {
    const auto* found = Scope<InheritedPropagatingEvents>::of(from);
    return (found != nullptr && found->root != nullptr) ? &found->root->events_ : nullptr;
}

void PropagatingListenerRoot::build(Build& b) {
    b.add<Scope<InheritedPropagatingEvents>>({.value = {this}, .child = settings().child});
}

void PropagatingListener::build(Build& b) {
    const auto& s = settings();
    root_.clear();
    if (s.enabled) {
        if (const auto* found = Scope<InheritedPropagatingEvents>::of(*this)) root_ = found->root;
    }
    if (!root_) {
        b.add(s.child);
        return;
    }
    PointerListenerSettings raw;
    raw.child = s.child;
    raw.behavior = s.behavior;
    raw.onPointerDown = [this](const PointerEvent& e) { onDown(e); };
    if (s.onPointerMove || s.suppressUpAfterDrag)
        raw.onPointerMove = [this](const PointerEvent& e) { onMove(e); };
    if (s.onPointerUp) raw.onPointerUp = [this](const PointerEvent& e) { onUp(e); };
    if (s.onPointerHover) {
        raw.onPointerHover = [this](const PointerEvent& e) {
            onSimple(e, &PropagatingListenerSettings::onPointerHover);
        };
    }
    if (s.onPointerCancel) {
        raw.onPointerCancel = [this](const PointerEvent& e) {
            onSimple(e, &PropagatingListenerSettings::onPointerCancel);
        };
    }
    if (s.onPointerSignal) {
        raw.onPointerSignal = [this](const PointerEvent& e) {
            onSimple(e, &PropagatingListenerSettings::onPointerSignal);
        };
    }
    if (s.onPanZoomEnd) {
        raw.onPanZoomStart = [this](const PointerEvent& e) { onPanZoomStart(e); };
        raw.onPanZoomEnd = [this](const PointerEvent& e) { onPanZoomEnd(e); };
    }
    if (s.onPanZoomEnd || s.onPanZoomUpdate)
        raw.onPanZoomUpdate = [this](const PointerEvent& e) { onPanZoomUpdate(e); };
    b.add<PointerListener>(std::move(raw));
}

void PropagatingListener::dispose() {
    // The wrappers this listener made would otherwise stay in the root's map for good.
    if (root_) {
        for (auto& [key, timer] : timers_) root_->events().erase(key);
    }
    timers_.clear();
}

std::shared_ptr<PropagatingEvent> PropagatingListener::prepEvent(const PointerEvent& event) {
    if (!mounted() || !root_) {
        static auto& log = utilities::Logger::get("PropagatingEvent");
        log.warning("Discarding Listener pointer event received when not mounted.");
        return nullptr;
    }
    auto& map = root_->events();
    const auto key = event.eventId;
    auto it = map.find(key);
    if (it == map.end()) {
        auto wrapper = std::make_shared<PropagatingEvent>(event);
        map.emplace(key, wrapper);
        // Fires after the current dispatch, so the wrapper lives exactly as long as it.
        QPointer<PropagatingListenerRoot> root = root_;
        timers_[key] = context()->clock->startTimer(Duration(1), [this, root, key] {
            if (root) root->events().erase(key);
            timers_.erase(key);
        });
        return wrapper;
    }
    it->second->pointerEvent = event;
    return it->second;
}

bool PropagatingListener::checkMoveAccum(const PointerEvent& move) {
    moveAccum_ += std::hypot(move.delta.x(), move.delta.y());
    return moveAccum_ > settings().moveThreshold;
}

void PropagatingListener::onDown(const PointerEvent& e) {
    if (!mounted()) return;
    resetMoveAccum();
    auto handler = settings().onPointerDown;
    if (!handler) return;
    auto wrapper = prepEvent(e);
    if (wrapper && !wrapper->stopped()) handler(*wrapper);
}

void PropagatingListener::onMove(const PointerEvent& e) {
    if (!mounted()) return;
    auto wrapper = prepEvent(e);
    if (!wrapper) return;
    const bool over = checkMoveAccum(e);
    auto handler = settings().onPointerMove;
    if (over && !wrapper->stopped() && handler) handler(*wrapper);
}

void PropagatingListener::onUp(const PointerEvent& e) {
    if (!mounted()) return;
    auto wrapper = prepEvent(e);
    if (!wrapper || wrapper->stopped()) return;
    if (settings().suppressUpAfterDrag && !(moveAccum_ < settings().moveThreshold)) return;
    auto handler = settings().onPointerUp;
    if (handler) handler(*wrapper);
}

void PropagatingListener::onSimple(const PointerEvent& e,
                                   const PropagatingHandler PropagatingListenerSettings::*member) {
    if (!mounted()) return;
    auto wrapper = prepEvent(e);
    auto handler = settings().*member;
    if (wrapper && !wrapper->stopped() && handler) handler(*wrapper);
}

void PropagatingListener::onPanZoomStart(const PointerEvent& e) {
    if (!mounted()) return;
    panVelocity_ = {};
    lastPanZoomTime_ = e.timeStamp;
    auto wrapper = prepEvent(e);
    auto handler = settings().onPanZoomStart;
    if (wrapper && !wrapper->stopped() && handler) handler(*wrapper);
}

void PropagatingListener::onPanZoomUpdate(const PointerEvent& e) {
    if (!mounted()) return;
    if (lastPanZoomTime_) {
        const double seconds =
            std::chrono::duration<double>(e.timeStamp - *lastPanZoomTime_).count();
        // Two updates with one time stamp would divide by zero; keep the last velocity.
        if (seconds > 0) panVelocity_ = -e.panDelta / seconds;
    }
    lastPanZoomTime_ = e.timeStamp;
    auto wrapper = prepEvent(e);
    auto handler = settings().onPanZoomUpdate;
    if (wrapper && !wrapper->stopped() && handler) handler(*wrapper);
}

void PropagatingListener::onPanZoomEnd(const PointerEvent& e) {
    if (!mounted()) return;
    if (lastPanZoomTime_ &&
        std::chrono::duration_cast<std::chrono::milliseconds>(e.timeStamp - *lastPanZoomTime_)
                .count() > 100) {
        panVelocity_ = {};
    }
    auto wrapper = prepEvent(e);
    auto handler = settings().onPanZoomEnd;
    if (wrapper && !wrapper->stopped() && handler) handler(*wrapper, panVelocity_);
}

std::unique_ptr<PanVelocitySimulation> PanVelocitySimulation::make(
    FrameScheduler& scheduler, QPointF velocity, std::function<void(QPointF)> onDelta) {
    if (std::abs(velocity.x()) <= 1 && std::abs(velocity.y()) <= 1) return nullptr;
    return std::make_unique<PanVelocitySimulation>(scheduler, velocity, std::move(onDelta));
}

PanVelocitySimulation::PanVelocitySimulation(FrameScheduler& scheduler, QPointF velocity,
                                             std::function<void(QPointF)> onDelta)
    : scheduler_(scheduler),
      velocity_(velocity),
      onDelta_(std::move(onDelta)),
      last_(scheduler.clock().now()) {
    schedule();
}

PanVelocitySimulation::~PanVelocitySimulation() {
    stop();
}

void PanVelocitySimulation::stop() {
    if (frameCallbackId_ != 0) scheduler_.cancelFrameCallback(std::exchange(frameCallbackId_, 0));
}

void PanVelocitySimulation::schedule() {
    frameCallbackId_ = scheduler_.scheduleFrameCallback([this](Duration) {
        frameCallbackId_ = 0;
        advance();
    });
}

void PanVelocitySimulation::advance() {
    const Duration now = scheduler_.clock().now();
    const double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    const QPointF displacement = velocity_ * dt;
    velocity_ *= std::min(55.0 * dt, 0.99);
    const bool done = std::abs(velocity_.x()) <= 0.001 && std::abs(velocity_.y()) <= 0.001;
    if (!done) schedule();
    auto onDelta = onDelta_;  // the callback may stop and destroy this simulation
    onDelta(displacement);
}

}  // namespace kavo::ui
