#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kavo::editor {

// An insertion-ordered set of pointers that is walked live. Adding or removing while a walk
// is on is a checked error; only a member that is being destroyed may leave during a walk,
// and it is skipped from then on.
template <class T>
class WalkGuardedSet {
public:
    bool add(T* value) {
        checkNotWalking();
        if (contains(value)) return false;
        values_.push_back(value);
        return true;
    }
    bool remove(T* value) {
        checkNotWalking();
        auto it = std::find(values_.begin(), values_.end(), value);
        if (it == values_.end()) return false;
        values_.erase(it);
        return true;
    }
    // For destructors, which must not throw.
    void forget(T* value) noexcept {
        auto it = std::find(values_.begin(), values_.end(), value);
        if (it == values_.end()) return;
        if (walking_ > 0) {
            *it = nullptr;
            holes_ = true;
        } else {
            values_.erase(it);
        }
    }
    void clear() {
        checkNotWalking();
        values_.clear();
    }
    bool contains(const T* value) const {
        return std::find(values_.begin(), values_.end(), value) != values_.end();
    }
    std::size_t size() const { return values_.size() - static_cast<std::size_t>(std::count(values_.begin(), values_.end(), nullptr)); }
    bool empty() const { return size() == 0; }
    bool isWalking() const { return walking_ > 0; }

    // Calls f on every member in order.
    template <class F>
    void walk(F&& f) {
        ++walking_;
        struct Leave {
            WalkGuardedSet& set;
            ~Leave() {
                if (--set.walking_ == 0 && set.holes_) {
                    std::erase(set.values_, nullptr);
                    set.holes_ = false;
                }
            }
        } leave{*this};
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (values_[i] != nullptr) f(*values_[i]);
        }
    }

    std::vector<T*> snapshot() const {
        std::vector<T*> out;
        for (T* v : values_) {
            if (v != nullptr) out.push_back(v);
        }
        return out;
    }

private:
    void checkNotWalking() const {
        if (walking_ > 0) throw std::logic_error("A stage set was changed while it was walked");
    }

    std::vector<T*> values_;
    int walking_ = 0;
    bool holes_ = false;
};

}  // namespace kavo::editor
