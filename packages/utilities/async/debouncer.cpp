#include "utilities/async/debouncer.hpp"

#include <list>
#include <unordered_map>
#include <vector>

namespace kavo::utilities {

struct Debouncer::Table {
    struct Entry {
        DebounceCallback callback;
        std::chrono::system_clock::time_point due;
    };
    std::list<Entry> entries;
    std::unordered_map<const void*, std::list<Entry>::iterator> index;
};

Debouncer::Debouncer(Clock now) : now_(std::move(now)), table_(std::make_unique<Table>()) {}

Debouncer::~Debouncer() = default;

bool Debouncer::debounce(const DebounceCallback& callback, std::chrono::milliseconds duration,
                         bool reset) {
    if (!callback) return false;
    auto it = table_->index.find(callback.get());
    if (it != table_->index.end() && !reset) return false;
    auto due = now_() + duration;
    if (it != table_->index.end()) {
        it->second->due = due;
    } else {
        table_->entries.push_back({callback, due});
        table_->index.emplace(callback.get(), std::prev(table_->entries.end()));
    }
    markNeedsAdvance();
    return true;
}

bool Debouncer::debounceAll() {
    if (table_->entries.empty()) return false;
    auto now = now_();
    std::vector<DebounceCallback> due;
    for (auto it = table_->entries.begin(); it != table_->entries.end();) {
        if (it->due < now) {
            due.push_back(it->callback);
            table_->index.erase(it->callback.get());
            it = table_->entries.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& callback : due) (*callback)();
    return true;
}

bool Debouncer::needsDebounce() const {
    return !table_->entries.empty();
}

bool Debouncer::cancelDebounce(const DebounceCallback& callback) {
    auto it = table_->index.find(callback.get());
    if (it == table_->index.end()) return false;
    table_->entries.erase(it->second);
    table_->index.erase(it);
    return true;
}

void Debouncer::clearDebounce() {
    table_->entries.clear();
    table_->index.clear();
}

bool Debouncer::debounceAccelerate(const DebounceCallback& callback) {
    auto it = table_->index.find(callback.get());
    if (it == table_->index.end()) return false;
    DebounceCallback held = it->second->callback;
    table_->entries.erase(it->second);
    table_->index.erase(it);
    (*held)();
    return true;
}

}  // namespace kavo::utilities
