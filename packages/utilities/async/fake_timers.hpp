#pragma once

#include <chrono>
#include <functional>
#include <map>

#include "utilities/async/timer_source.hpp"

namespace kavo::utilities {

// A timer source for tests: timers fire only when the test advances the
// clock, in due order. Install it with setTimerSource.
class FakeTimers : public TimerSource {
public:
    TimerHandle start(std::chrono::milliseconds duration, std::function<void()> callback) override {
        timers[++last] = {now + duration, std::move(callback)};
        return last;
    }
    void cancel(TimerHandle handle) override { timers.erase(handle); }
    void advance(std::chrono::milliseconds by) {
        auto until = now + by;
        while (true) {
            auto next = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it) {
                if (it->second.due <= until &&
                    (next == timers.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == timers.end()) break;
            now = next->second.due;
            auto callback = std::move(next->second.callback);
            timers.erase(next);
            callback();
        }
        now = until;
    }
    struct Timer {
        std::chrono::milliseconds due;
        std::function<void()> callback;
    };
    std::chrono::milliseconds now{0};
    std::map<TimerHandle, Timer> timers;
    TimerHandle last = 0;
};

}  // namespace kavo::utilities
