#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <QPointer>

#include "kavo_widgets/framework/clock.hpp"

namespace kavo::ui {

class View;

// Higher runs first.
enum class TaskPriority : int { idle = 0, animation = 100000, touch = 200000 };

enum class SchedulerPhase {
    idle,
    transientCallbacks,
    persistentCallbacks,
    build,
    layout,
    paint,
    postFrameCallbacks
};

// Drives everything time-based in one view tree: a frame runs transient
// callbacks (tickers), persistent callbacks, build (parents first), layout,
// paint and post-frame callbacks, then the end-of-frame debounce. Frames are
// paced on the injected clock, so tests control every step.
class FrameScheduler {
public:
    using FrameCallback = std::function<void(Duration timeStamp)>;

    explicit FrameScheduler(Clock& clock, Duration frameInterval = Duration(16667));
    FrameScheduler(const FrameScheduler&) = delete;
    FrameScheduler& operator=(const FrameScheduler&) = delete;
    ~FrameScheduler();

    Clock& clock() const { return clock_; }
    SchedulerPhase phase() const { return phase_; }
    Duration currentFrameTimeStamp() const { return frameTimeStamp_; }
    std::uint64_t frameCount() const { return frameCount_; }

    // One-shot callback for the next frame; schedules it. Returns an id for cancelling.
    int scheduleFrameCallback(FrameCallback callback);
    void cancelFrameCallback(int id);
    // Runs every frame until removed; does not schedule frames by itself.
    int addPersistentFrameCallback(FrameCallback callback);
    void removePersistentFrameCallback(int id);
    // Runs once at the end of the next frame; does not schedule a frame by itself.
    void addPostFrameCallback(FrameCallback callback);

    // End-of-frame coalescing keyed by the owner: any number of calls in one
    // frame run the latest callback once after that frame.
    void frameDebounce(const void* key, std::function<void()> callback);
    void cancelFrameDebounce(const void* key);

    // Runs soon, between frames, higher priorities first.
    void scheduleTask(std::function<void()> task, TaskPriority priority);

    void scheduleFrame();
    bool hasScheduledFrame() const { return frameRequested_; }
    // With automatic frames off (test harnesses) a scheduled frame waits until
    // handleFrame is called.
    void setAutomaticFrames(bool automatic) {
        automaticFrames_ = automatic;
        if (!automatic) frameTimer_.cancel();
    }
    // Runs a frame now (the timer normally does this).
    void handleFrame();

    void markNeedsBuild(View* view);
    void markNeedsLayout(View* view);
    void markNeedsPaint(View* view);
    bool hasDirtyViews() const { return !dirtyBuild_.empty(); }

private:
    void runTasks();

    Clock& clock_;
    Duration frameInterval_;
    Duration lastFrameStart_{-1};
    Duration frameTimeStamp_{};
    std::uint64_t frameCount_ = 0;
    SchedulerPhase phase_ = SchedulerPhase::idle;
    Timer frameTimer_;
    bool frameRequested_ = false;
    bool automaticFrames_ = true;
    Timer taskTimer_;
    int nextId_ = 1;
    std::map<int, FrameCallback> transient_;
    std::map<int, FrameCallback> persistent_;
    std::vector<FrameCallback> postFrame_;
    std::map<const void*, std::function<void()>> debounced_;
    std::multimap<int, std::function<void()>, std::greater<>> tasks_;
    std::vector<QPointer<View>> dirtyBuild_;
    std::vector<QPointer<View>> dirtyLayout_;
    std::vector<QPointer<View>> dirtyPaint_;
};

}  // namespace kavo::ui
