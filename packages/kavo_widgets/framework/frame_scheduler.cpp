#include "kavo_widgets/framework/frame_scheduler.hpp"

#include <algorithm>

#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

FrameScheduler::FrameScheduler(Clock& clock, Duration frameInterval)
    : clock_(clock), frameInterval_(frameInterval) {}

FrameScheduler::~FrameScheduler() = default;

int FrameScheduler::scheduleFrameCallback(FrameCallback callback) {
    const int id = nextId_++;
    transient_.emplace(id, std::move(callback));
    scheduleFrame();
    return id;
}

void FrameScheduler::cancelFrameCallback(int id) {
    transient_.erase(id);
}

int FrameScheduler::addPersistentFrameCallback(FrameCallback callback) {
    const int id = nextId_++;
    persistent_.emplace(id, std::move(callback));
    return id;
}

void FrameScheduler::removePersistentFrameCallback(int id) {
    persistent_.erase(id);
}

void FrameScheduler::addPostFrameCallback(FrameCallback callback) {
    postFrame_.push_back(std::move(callback));
}

void FrameScheduler::frameDebounce(const void* key, std::function<void()> callback) {
    debounced_[key] = std::move(callback);
    scheduleFrame();
}

void FrameScheduler::cancelFrameDebounce(const void* key) {
    debounced_.erase(key);
}

void FrameScheduler::scheduleTask(std::function<void()> task, TaskPriority priority) {
    tasks_.emplace(static_cast<int>(priority), std::move(task));
    if (!taskTimer_.isActive()) taskTimer_ = clock_.startTimer(Duration(0), [this] { runTasks(); });
}

void FrameScheduler::runTasks() {
    // Tasks queued while running wait for the next turn, behind the frame.
    auto batch = std::exchange(tasks_, {});
    for (auto& [priority, task] : batch) task();
}

void FrameScheduler::scheduleFrame() {
    if (frameRequested_) return;
    frameRequested_ = true;
    if (!automaticFrames_) return;
    Duration delay(0);
    if (lastFrameStart_.count() >= 0) {
        const auto next = lastFrameStart_ + frameInterval_;
        const auto now = clock_.now();
        if (next > now) delay = next - now;
    }
    frameTimer_ = clock_.startTimer(delay, [this] { handleFrame(); });
}

// A mark made before the frame reaches the matching phase is served by this frame.
void FrameScheduler::markNeedsBuild(View* view) {
    dirtyBuild_.emplace_back(view);
    if (phase_ == SchedulerPhase::idle || phase_ > SchedulerPhase::build) scheduleFrame();
}

void FrameScheduler::markNeedsLayout(View* view) {
    dirtyLayout_.emplace_back(view);
    if (phase_ == SchedulerPhase::idle || phase_ > SchedulerPhase::layout) scheduleFrame();
}

void FrameScheduler::markNeedsPaint(View* view) {
    dirtyPaint_.emplace_back(view);
    if (phase_ == SchedulerPhase::idle || phase_ > SchedulerPhase::paint) scheduleFrame();
}

namespace {
void sortByDepth(std::vector<QPointer<View>>& views) {
    std::stable_sort(views.begin(), views.end(),
                     [](const QPointer<View>& a, const QPointer<View>& b) {
                         return (a ? a->depth() : -1) < (b ? b->depth() : -1);
                     });
}
}  // namespace

void FrameScheduler::handleFrame() {
    frameTimer_.cancel();
    frameRequested_ = false;
    lastFrameStart_ = clock_.now();
    frameTimeStamp_ = lastFrameStart_;
    ++frameCount_;

    phase_ = SchedulerPhase::transientCallbacks;
    auto transient = std::exchange(transient_, {});
    for (auto& [id, cb] : transient) cb(frameTimeStamp_);

    phase_ = SchedulerPhase::persistentCallbacks;
    std::vector<int> ids;
    for (auto& [id, cb] : persistent_) ids.push_back(id);
    for (int id : ids) {
        auto it = persistent_.find(id);
        if (it == persistent_.end()) continue;
        auto cb = it->second;
        cb(frameTimeStamp_);
    }

    // Parents first; a parent's rebuild rebuilds the children it reconfigures.
    phase_ = SchedulerPhase::build;
    while (!dirtyBuild_.empty()) {
        auto dirty = std::exchange(dirtyBuild_, {});
        sortByDepth(dirty);
        for (auto& v : dirty) {
            if (v && v->mounted() && v->needsBuild()) v->performRebuild();
        }
    }

    phase_ = SchedulerPhase::layout;
    auto layout = std::exchange(dirtyLayout_, {});
    sortByDepth(layout);
    for (auto& v : layout) {
        if (v && v->mounted()) v->layoutChildren();
    }

    phase_ = SchedulerPhase::paint;
    auto paint = std::exchange(dirtyPaint_, {});
    for (auto& v : paint) {
        if (v) v->update();
    }

    phase_ = SchedulerPhase::postFrameCallbacks;
    auto post = std::exchange(postFrame_, {});
    for (auto& cb : post) cb(frameTimeStamp_);
    auto debounced = std::exchange(debounced_, {});
    for (auto& [key, cb] : debounced) cb();
    phase_ = SchedulerPhase::idle;
}

}  // namespace kavo::ui
