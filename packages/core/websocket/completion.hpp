#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavo::core {

// A one-shot value that any number of coroutines can co_await. Waiters resume on a later
// turn of the event loop, never inside complete(), so the completing code (often a Qt
// signal handler) finishes first. Copies share one state. One thread only.
template <class T>
class Completion {
public:
    Completion() : state_(std::make_shared<State>()) {}

    bool isCompleted() const { return state_->value.has_value(); }
    // Whether both are copies of one completion.
    bool sharesStateWith(const Completion& other) const { return state_ == other.state_; }

    // The first value wins.
    void complete(T value) {
        if (state_->value) return;
        state_->value.emplace(std::move(value));
        auto waiters = std::exchange(state_->waiters, {});
        for (auto waiter : waiters) resumeLater(waiter);
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume() { return *state->value; }
        };
        return Awaiter{state_};
    }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

    static void resumeLater(std::coroutine_handle<> handle);

    std::shared_ptr<State> state_;
};

namespace completion_detail {
void postToEventLoop(std::coroutine_handle<> handle);
}

template <class T>
void Completion<T>::resumeLater(std::coroutine_handle<> handle) {
    completion_detail::postToEventLoop(handle);
}

}  // namespace kavo::core
