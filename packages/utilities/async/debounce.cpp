#include "utilities/async/debounce.hpp"

#include <unordered_map>

#include <qcoro/qcorotask.h>

#include "utilities/async/timer_source.hpp"

namespace kavo::utilities {

namespace {
struct Pending {
    DebounceCallback callback;
    TimerHandle timer;
};
struct AsyncPending {
    AsyncDebounceCallback callback;
    TimerHandle timer;
};

std::unordered_map<const void*, Pending>& timers() {
    static std::unordered_map<const void*, Pending> table;
    return table;
}
std::unordered_map<const void*, AsyncPending>& asyncTimers() {
    static std::unordered_map<const void*, AsyncPending> table;
    return table;
}
bool running = false;

void runNow(const DebounceCallback& callback) {
    running = true;
    struct Clear {
        ~Clear() { running = false; }
    } clear;
    (*callback)();
}

void fire(const void* key, TimerHandle timer) {
    auto it = timers().find(key);
    if (it == timers().end() || it->second.timer != timer) return;
    DebounceCallback callback = std::move(it->second.callback);
    timers().erase(it);
    runNow(callback);
}

QCoro::Task<void> runAsync(AsyncDebounceCallback callback) {
    co_await (*callback)();
}

void fireAsync(const void* key, TimerHandle timer) {
    auto it = asyncTimers().find(key);
    if (it == asyncTimers().end() || it->second.timer != timer) return;
    AsyncDebounceCallback callback = std::move(it->second.callback);
    asyncTimers().erase(it);
    runAsync(std::move(callback));
}
}  // namespace

bool debounce(const DebounceCallback& callback, std::chrono::milliseconds duration, bool reset) {
    if (!callback) return false;
    const void* key = callback.get();
    auto it = timers().find(key);
    if (it != timers().end()) {
        if (!reset) return false;
        timerSource().cancel(it->second.timer);
        timers().erase(it);
    }
    auto handle = std::make_shared<TimerHandle>(0);
    *handle = timerSource().start(duration, [key, handle] { fire(key, *handle); });
    timers()[key] = Pending{callback, *handle};
    return true;
}

bool asyncDebounce(const AsyncDebounceCallback& callback) {
    if (!callback) return true;
    const void* key = callback.get();
    cancelAsyncDebounce(callback);
    auto handle = std::make_shared<TimerHandle>(0);
    *handle = timerSource().start(std::chrono::milliseconds(15),
                                  [key, handle] { fireAsync(key, *handle); });
    asyncTimers()[key] = AsyncPending{callback, *handle};
    return true;
}

void cancelDebounce(const DebounceCallback& callback) {
    auto it = timers().find(callback.get());
    if (it == timers().end()) return;
    timerSource().cancel(it->second.timer);
    timers().erase(it);
}

void cancelAsyncDebounce(const AsyncDebounceCallback& callback) {
    auto it = asyncTimers().find(callback.get());
    if (it == asyncTimers().end()) return;
    timerSource().cancel(it->second.timer);
    asyncTimers().erase(it);
}

bool isDebounceScheduled(const DebounceCallback& callback) {
    return timers().count(callback.get()) != 0;
}

bool debounceAccelerate(const DebounceCallback& callback) {
    auto it = timers().find(callback.get());
    if (it == timers().end()) return false;
    timerSource().cancel(it->second.timer);
    DebounceCallback held = std::move(it->second.callback);
    timers().erase(it);
    runNow(held);
    return true;
}

void nextBounce(const DebounceCallback& callback) {
    if (running) {
        (*callback)();
        return;
    }
    debounce(callback, std::chrono::milliseconds(0));
}

}  // namespace kavo::utilities
