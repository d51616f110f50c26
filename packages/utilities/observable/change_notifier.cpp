#include "utilities/observable/change_notifier.hpp"

namespace kavo::utilities {

struct ChangeNotifier::Registry {
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<std::function<void()>> listener;
    };
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;

    void remove(std::uint64_t id) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->id == id) {
                // Clearing the shared callback stops a notification already under way.
                *it->listener = nullptr;
                entries.erase(it);
                return;
            }
        }
    }
};

ChangeNotifier::ChangeNotifier() : registry_(std::make_shared<Registry>()) {}

ChangeNotifier::~ChangeNotifier() {
    for (auto& e : registry_->entries) *e.listener = nullptr;
}

Subscription ChangeNotifier::listen(std::function<void()> listener) {
    const auto id = registry_->nextId++;
    registry_->entries.push_back(
        {id, std::make_shared<std::function<void()>>(std::move(listener))});
    std::weak_ptr<Registry> weak = registry_;
    return Subscription([weak, id] {
        if (auto r = weak.lock()) r->remove(id);
    });
}

void ChangeNotifier::notifyListeners() {
    // Copy first: listeners may subscribe, unsubscribe or destroy this notifier.
    std::vector<std::shared_ptr<std::function<void()>>> snapshot;
    snapshot.reserve(registry_->entries.size());
    for (auto& e : registry_->entries) snapshot.push_back(e.listener);
    for (auto& l : snapshot) {
        if (*l) {
            auto keep = *l;
            keep();
        }
    }
}

bool ChangeNotifier::hasListeners() const {
    return !registry_->entries.empty();
}

std::size_t ChangeNotifier::listenerCount() const {
    return registry_->entries.size();
}

}  // namespace kavo::utilities
