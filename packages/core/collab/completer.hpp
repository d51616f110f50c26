#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include <QTimer>

namespace kavo::core {

// A one-shot result that a coroutine can co_await. The first complete() wins;
// later ones are ignored. The waiter resumes on the next turn of the event
// loop, never inside complete(), so the completing code finishes first.
// Copies share one state. UI-thread (or one owning thread) only.
template <class T>
class Completer {
public:
    Completer() : state_(std::make_shared<State>()) {}

    bool isCompleted() const { return state_->value.has_value(); }

    void complete(T value) {
        if (state_->value) return;
        state_->value.emplace(std::move(value));
        if (auto waiter = std::exchange(state_->waiter, {})) {
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
        }
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
            T await_resume() { return *state->value; }
        };
        return Awaiter{state_};
    }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> state_;
};

}  // namespace kavo::core
