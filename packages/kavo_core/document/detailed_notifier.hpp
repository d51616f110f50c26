#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/journal/restore_callback.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

// A listener that takes a detail. The shared object is its identity: adding
// the same one twice keeps one registration, and removing needs the same one.
template <class T>
using DetailCallback = std::shared_ptr<const std::function<void(const T&)>>;

template <class T>
DetailCallback<T> makeDetailCallback(std::function<void(const T&)> callback) {
    return std::make_shared<const std::function<void(const T&)>>(std::move(callback));
}

// The set of detail listeners that both notifiers below keep. Delivery walks a
// copy, so listeners may add or remove listeners (or drop the notifier) while
// being called.
template <class T>
class DetailListenerSet {
public:
    bool add(const DetailCallback<T>& callback) {
        if (!callback || contains(callback)) return false;
        callbacks_.push_back(callback);
        return true;
    }
    bool remove(const DetailCallback<T>& callback) {
        auto it = std::find(callbacks_.begin(), callbacks_.end(), callback);
        if (it == callbacks_.end()) return false;
        callbacks_.erase(it);
        return true;
    }
    bool contains(const DetailCallback<T>& callback) const {
        return std::find(callbacks_.begin(), callbacks_.end(), callback) != callbacks_.end();
    }
    std::size_t size() const { return callbacks_.size(); }
    void deliver(const T& detail) const {
        auto copy = callbacks_;
        for (const auto& callback : copy) (*callback)(detail);
    }

private:
    std::vector<DetailCallback<T>> callbacks_;
};

// Tells its listeners what changed (the applied journal entry, an alert). A
// debounced notification delivers only the last detail of a burst. UI thread
// only.
template <class T>
class DetailedNotifier {
public:
    DetailedNotifier() = default;
    DetailedNotifier(const DetailedNotifier&) = delete;
    DetailedNotifier& operator=(const DetailedNotifier&) = delete;
    ~DetailedNotifier() { dispose(); }

    bool addListener(const DetailCallback<T>& callback) { return listeners_.add(callback); }
    bool removeListener(const DetailCallback<T>& callback) { return listeners_.remove(callback); }
    bool hasListener(const DetailCallback<T>& callback) const { return listeners_.contains(callback); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Restoring removes only a registration this call made, never one that
    // was there before. The restorer holds the notifier weakly through its
    // liveness token, so restoring after the notifier went away does nothing.
    [[nodiscard]] core::RestoreCallback listen(const DetailCallback<T>& callback) {
        if (!addListener(callback)) return core::RestoreCallback{};
        std::weak_ptr<bool> alive = alive_;
        return core::RestoreCallback([this, alive, callback] {
            return !alive.expired() && removeListener(callback);
        });
    }

    void notify(const T& detail, bool debounce = false) {
        if (debounce) {
            pending_ = detail;
            if (!bounce_) bounce_ = utilities::makeDebounceCallback([this] { deliverPending(); });
            utilities::debounce(bounce_, std::chrono::milliseconds(15), true);
            return;
        }
        cancelPending();
        listeners_.deliver(detail);
    }

    bool hasPendingNotification() const { return pending_.has_value(); }

    // Drops a pending debounced detail; no listener is called for it.
    void dispose() { cancelPending(); }

private:
    void cancelPending() {
        if (bounce_) utilities::cancelDebounce(bounce_);
        pending_.reset();
    }
    void deliverPending() {
        if (!pending_) return;
        T detail = std::move(*pending_);
        pending_.reset();
        listeners_.deliver(detail);
    }

    DetailListenerSet<T> listeners_;
    std::optional<T> pending_;
    utilities::DebounceCallback bounce_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Listeners with a detail and ordinary ones without; a notification reaches
// the detail listeners first. No debounced form.
template <class T>
class ListenableDetailedNotifier : public utilities::ChangeNotifier {
public:
    bool addListener(const DetailCallback<T>& callback) { return listeners_.add(callback); }
    bool removeListener(const DetailCallback<T>& callback) { return listeners_.remove(callback); }
    std::size_t detailListenerCount() const { return listeners_.size(); }

    void notify(const T& detail) {
        listeners_.deliver(detail);
        notifyListeners();
    }

private:
    DetailListenerSet<T> listeners_;
};

}  // namespace kavo::model
