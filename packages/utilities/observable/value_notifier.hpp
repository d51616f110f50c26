#pragma once

#include <utility>

#include "utilities/observable/change_notifier.hpp"

namespace kavo::utilities {

// A value that notifies its listeners when it is set to a different value.
template <class T>
class ValueNotifier : public ChangeNotifier, public ValueListenable<T> {
public:
    explicit ValueNotifier(T initial = T{}) : value_(std::move(initial)) {}

    const T& value() const override { return value_; }

    void setValue(T next) {
        if (value_ == next) return;
        value_ = std::move(next);
        notifyListeners();
    }

    [[nodiscard]] Subscription listen(std::function<void()> listener) override {
        return ChangeNotifier::listen(std::move(listener));
    }

private:
    T value_;
};

}  // namespace kavo::utilities
