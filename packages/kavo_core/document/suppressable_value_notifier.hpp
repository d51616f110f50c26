#pragma once

#include <utility>

#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

// A value whose change may be made silently: the value is stored, but its
// listeners are told only when asked to.
template <class T>
class SuppressableValueNotifier : public utilities::ChangeNotifier,
                                  public utilities::ValueListenable<T> {
public:
    explicit SuppressableValueNotifier(T initial = T{}) : value_(std::move(initial)) {}

    const T& value() const override { return value_; }

    // Returns whether the value changed.
    bool changeValue(T next, bool notify) {
        if (value_ == next) return false;
        value_ = std::move(next);
        if (notify) notifyListeners();
        return true;
    }

    [[nodiscard]] utilities::Subscription listen(std::function<void()> listener) override {
        return ChangeNotifier::listen(std::move(listener));
    }

private:
    T value_;
};

}  // namespace kavo::model
