#pragma once

#include <functional>
#include <utility>

namespace kavo::utilities {

// A handle on one registered listener. Move-only; releasing it (cancel() or
// destruction) unregisters the listener. Safe to outlive the observable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> canceller) : canceller_(std::move(canceller)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : canceller_(std::exchange(other.canceller_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            canceller_ = std::exchange(other.canceller_, {});
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(canceller_, {})) c();
    }
    bool active() const { return static_cast<bool>(canceller_); }

private:
    std::function<void()> canceller_;
};

// Anything that tells listeners it changed.
class Listenable {
public:
    virtual ~Listenable() = default;
    // The listener is called after each change until the subscription is released.
    [[nodiscard]] virtual Subscription listen(std::function<void()> listener) = 0;
};

// An observable holding a current value.
template <class T>
class ValueListenable : public virtual Listenable {
public:
    virtual const T& value() const = 0;
};

}  // namespace kavo::utilities
