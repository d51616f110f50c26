// Who to tell when a runtime object wants another advance, the event
// listeners of a state machine, and the runtime binding's error.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavo::native {

class Event;

// An insertion-ordered set of callbacks; a callback is the same as another
// when it is the same shared object. Walks run over the live set: a
// callback that adds or removes members of it while it runs makes the walk
// throw fractional::ConcurrentModificationError.
template <class... Args>
class ListenerSet {
public:
    using Callback = std::shared_ptr<const std::function<void(Args...)>>;

    void add(const Callback& callback) {
        if (!callback || contains(callback)) return;
        bump();
        members_.push_back(callback);
    }
    void remove(const Callback& callback) {
        for (auto it = members_.begin(); it != members_.end(); ++it) {
            if (*it == callback) {
                bump();
                members_.erase(it);
                return;
            }
        }
    }
    void clear() {
        if (!members_.empty()) bump();
        members_.clear();
    }
    bool contains(const Callback& callback) const {
        for (const auto& member : members_) {
            if (member == callback) return true;
        }
        return false;
    }
    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    // A copy for callers that must call listeners which may change the set.
    std::vector<Callback> snapshot() const { return members_; }

    void notify(Args... args) const;

private:
    void bump() { ++version_; }
    std::vector<Callback> members_;
    std::size_t version_ = 0;
};

// Throws the walk's concurrent-modification error.
[[noreturn]] void throwListenerSetChanged();

template <class... Args>
void ListenerSet<Args...>::notify(Args... args) const {
    const std::size_t version = version_;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        // Held for the call: a listener that removes itself stays alive.
        const Callback member = members_[i];
        (*member)(args...);
        if (version_ != version) throwListenerSetChanged();
    }
}

class AdvanceRequestMixin {
public:
    using Listener = ListenerSet<>::Callback;
    virtual ~AdvanceRequestMixin() = default;

    void addAdvanceRequestListener(const Listener& callback) { advanceListeners_.add(callback); }
    void removeAdvanceRequestListener(const Listener& callback) {
        advanceListeners_.remove(callback);
    }
    void removeAllAdvanceRequestListeners() { advanceListeners_.clear(); }
    // Each listener once, in insertion order.
    void requestAdvance() const { advanceListeners_.notify(); }
    std::size_t advanceRequestListenerCount() const { return advanceListeners_.size(); }

private:
    ListenerSet<> advanceListeners_;
};

class EventListenerMixin {
public:
    using Listener = ListenerSet<const Event&>::Callback;
    virtual ~EventListenerMixin() = default;

    void addEventListener(const Listener& callback) { eventListeners_.add(callback); }
    void removeEventListener(const Listener& callback) { eventListeners_.remove(callback); }
    void removeAllEventListeners() { eventListeners_.clear(); }
    const ListenerSet<const Event&>& eventListeners() const { return eventListeners_; }

private:
    ListenerSet<const Event&> eventListeners_;
};

// The runtime binding's error; its text form is "KavoError: " and the message.
class KavoError : public std::runtime_error {
public:
    explicit KavoError(const std::string& message)
        : std::runtime_error("KavoError: " + message), message_(message) {}
    const std::string& message() const { return message_; }
    std::string toString() const { return what(); }

private:
    std::string message_;
};

}  // namespace kavo::native
