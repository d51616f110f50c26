#include "kavo_widgets/testing/fake_clock.hpp"

namespace kavo::ui::testing {

Timer FakeClock::startTimer(Duration delay, std::function<void()> callback) {
    auto state = std::make_shared<Timer::State>();
    state->callback = std::move(callback);
    timers_.emplace(std::make_pair(now_ + std::max(delay, Duration(0)), sequence_++), state);
    return Timer(state);
}

void FakeClock::advance(Duration by) {
    const Duration target = now_ + by;
    while (!timers_.empty()) {
        auto it = timers_.begin();
        if (it->first.first > target) break;
        auto state = it->second;
        now_ = std::max(now_, it->first.first);
        timers_.erase(it);
        Timer::fire(state);
    }
    now_ = target;
}

std::size_t FakeClock::pendingTimers() const {
    std::size_t n = 0;
    for (const auto& [due, state] : timers_) n += state->active ? 1 : 0;
    return n;
}

}  // namespace kavo::ui::testing
