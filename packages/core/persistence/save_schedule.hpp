#pragma once

#include <chrono>
#include <optional>

namespace kavo::core {

// When unsaved changes are due on disk: a quiet period after the latest change,
// but never later than a maximum wait after the first unsaved one, so steady
// editing still reaches the disk. Value type; any thread.
class SaveSchedule {
public:
    using Clock = std::chrono::steady_clock;

    SaveSchedule(std::chrono::milliseconds quiet, std::chrono::milliseconds maxWait)
        : quiet_(quiet), maxWait_(maxWait) {}

    // A change at `now`; returns when the save is due.
    Clock::time_point noteChange(Clock::time_point now) {
        if (!firstUnsaved_) firstUnsaved_ = now;
        due_ = std::min(now + quiet_, *firstUnsaved_ + maxWait_);
        return due_;
    }
    void saved() { firstUnsaved_.reset(); }
    bool hasUnsaved() const { return firstUnsaved_.has_value(); }
    Clock::time_point due() const { return due_; }

private:
    std::chrono::milliseconds quiet_;
    std::chrono::milliseconds maxWait_;
    std::optional<Clock::time_point> firstUnsaved_;
    Clock::time_point due_{};
};

}  // namespace kavo::core
