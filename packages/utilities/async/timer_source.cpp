#include "utilities/async/timer_source.hpp"

#include <memory>
#include <unordered_map>

#include <QTimer>

namespace kavo::utilities {

namespace {
class QtTimerSource final : public TimerSource {
public:
    TimerHandle start(std::chrono::milliseconds duration, std::function<void()> callback) override {
        TimerHandle handle = ++lastHandle_;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout,
                         [this, handle, callback = std::move(callback)] {
                             // Drop the timer before calling: the callback may start new ones.
                             auto it = timers_.find(handle);
                             if (it == timers_.end()) return;
                             it->second.release()->deleteLater();
                             timers_.erase(it);
                             callback();
                         });
        timer->start(duration);
        timers_.emplace(handle, std::move(timer));
        return handle;
    }

    void cancel(TimerHandle handle) override { timers_.erase(handle); }

private:
    TimerHandle lastHandle_ = 0;
    std::unordered_map<TimerHandle, std::unique_ptr<QTimer>> timers_;
};

TimerSource* installed = nullptr;
}  // namespace

TimerSource& timerSource() {
    static QtTimerSource qtSource;
    return installed != nullptr ? *installed : qtSource;
}

void setTimerSource(TimerSource* source) {
    installed = source;
}

}  // namespace kavo::utilities
