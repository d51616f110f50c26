#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace kavo::utilities {

using TimerHandle = uint64_t;

// Where the debouncers get their one-shot timers: Qt timers on the UI
// thread's event loop by default; tests install a fake one they advance by hand.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual TimerHandle start(std::chrono::milliseconds duration,
                              std::function<void()> callback) = 0;
    virtual void cancel(TimerHandle handle) = 0;
};

// The timer source in use.
TimerSource& timerSource();
// Installs a timer source (not owned; null restores the Qt one). Pending
// timers of the previous source are not moved.
void setTimerSource(TimerSource* source);

}  // namespace kavo::utilities
