#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kavo::ui {

using Duration = std::chrono::microseconds;

// A one-shot timer. Move-only; releasing the handle cancels the timer.
class Timer {
public:
    struct State {
        std::function<void()> callback;
        bool active = true;
    };

    Timer() = default;
    explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Timer() { cancel(); }

    void cancel() {
        if (state_) {
            state_->active = false;
            state_->callback = nullptr;
            state_.reset();
        }
    }
    bool isActive() const { return state_ && state_->active; }

    // Runs the callback once if still active; used by clock implementations.
    static void fire(const std::shared_ptr<State>& state) {
        if (!state->active) return;
        state->active = false;
        auto cb = std::move(state->callback);
        state->callback = nullptr;
        if (cb) cb();
    }

private:
    std::shared_ptr<State> state_;
};

// Source of time and timers for everything time-based in the view layer.
// Tests replace it with a fake clock that only moves when told to.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary origin.
    virtual Duration now() const = 0;
    [[nodiscard]] virtual Timer startTimer(Duration delay, std::function<void()> callback) = 0;
};

// Steady clock and Qt event-loop timers.
class SystemClock : public Clock {
public:
    Duration now() const override;
    [[nodiscard]] Timer startTimer(Duration delay, std::function<void()> callback) override;
};

}  // namespace kavo::ui
