#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "kavo_widgets/framework/clock.hpp"

namespace kavo::ui::testing {

// A clock that moves only when told to; timers fire in due order as it moves.
class FakeClock : public Clock {
public:
    Duration now() const override { return now_; }
    [[nodiscard]] Timer startTimer(Duration delay, std::function<void()> callback) override;

    // Moves time forward by `by`, firing every timer that falls due on the way
    // (including timers started by those timers).
    void advance(Duration by);
    std::size_t pendingTimers() const;

private:
    Duration now_{0};
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<Duration, std::uint64_t>, std::shared_ptr<Timer::State>> timers_;
};

}  // namespace kavo::ui::testing
