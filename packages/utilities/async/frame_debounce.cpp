#include "utilities/async/frame_debounce.hpp"

#include <unordered_map>
#include <vector>

#include "utilities/async/timer_source.hpp"

namespace kavo::utilities {

namespace {
std::unordered_map<const void*, DebounceCallback>& frameSet() {
    static std::unordered_map<const void*, DebounceCallback> set;
    return set;
}
bool flushPending = false;
FrameEndScheduler& scheduler() {
    static FrameEndScheduler installed;
    return installed;
}

void flush() {
    flushPending = false;
    std::vector<DebounceCallback> callbacks;
    callbacks.reserve(frameSet().size());
    for (auto& [key, callback] : frameSet()) callbacks.push_back(std::move(callback));
    frameSet().clear();
    for (const auto& callback : callbacks) (*callback)();
}
}  // namespace

void frameDebounce(const DebounceCallback& callback) {
    if (!callback) return;
    bool added = frameSet().emplace(callback.get(), callback).second;
    if (!added || flushPending) return;
    flushPending = true;
    if (scheduler()) {
        scheduler()(flush);
    } else {
        timerSource().start(std::chrono::milliseconds(0), flush);
    }
}

void cancelFrameDebounce(const DebounceCallback& callback) {
    frameSet().erase(callback.get());
}

void setFrameEndScheduler(FrameEndScheduler installed) {
    scheduler() = std::move(installed);
}

}  // namespace kavo::utilities
