#pragma once

#include <functional>
#include <variant>

#include "kavo_core/document/notifier.hpp"

namespace kavo::model {

class RuntimeMountedArtboard;

// A value of a state machine input as the native runtime sees it: a number,
// a bool, or nothing (a trigger, or no such input).
using NestedInputValue = std::variant<std::monostate, double, bool>;

// A state machine playing inside a mounted nested artboard, as the native
// runtime hands it over. The runtime reports input changes made inside it
// through `reportInputChanged`, on the UI thread.
class NestedStateMachineInstance {
public:
    using InputChanged = std::function<void(int index, const NestedInputValue& value)>;

    virtual ~NestedStateMachineInstance() = default;

    virtual NestedInputValue inputValue(int index) const = 0;
    // A double sets a number input, a bool a boolean one, true fires a
    // trigger; any other pairing is ignored by the runtime.
    virtual void setInputValue(int index, const NestedInputValue& value) = 0;
    // Advances and applies; answers whether the machine keeps running.
    virtual bool advanceAndApply(RuntimeMountedArtboard* mounted, bool newFrame, double seconds) = 0;
    virtual void dispose() = 0;

    bool isActive() const { return isActive_; }
    void setActive(bool active) {
        if (isActive_ == active) return;
        isActive_ = active;
        activeNotifier_.notify();
    }
    Notifier& activeNotifier() { return activeNotifier_; }
    void setInputChanged(InputChanged callback) { inputChanged_ = std::move(callback); }

    // A copy of the callback runs, so it may replace itself.
    void reportInputChanged(int index, const NestedInputValue& value) {
        if (auto callback = inputChanged_) callback(index, value);
        setActive(true);
    }

private:
    bool isActive_ = false;
    Notifier activeNotifier_;
    InputChanged inputChanged_;
};

}  // namespace kavo::model
