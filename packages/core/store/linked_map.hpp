#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace kavo::core {

// A hash map that iterates in insertion order; re-inserting a key keeps its
// place. Erasing is O(1). Single-threaded value type.
template <class K, class V, class Hash = std::hash<K>>
class LinkedMap {
public:
    using Entry = std::pair<K, V>;
    using iterator = typename std::list<Entry>::iterator;
    using const_iterator = typename std::list<Entry>::const_iterator;

    LinkedMap() = default;
    LinkedMap(const LinkedMap& other) { *this = other; }
    LinkedMap& operator=(const LinkedMap& other) {
        if (this == &other) return *this;
        clear();
        for (const auto& [k, v] : other.entries_) insertOrAssign(k, v);
        return *this;
    }
    LinkedMap(LinkedMap&&) noexcept = default;
    LinkedMap& operator=(LinkedMap&&) noexcept = default;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool contains(const K& key) const { return index_.count(key) != 0; }

    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second->second;
    }
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second->second;
    }

    // The value of the key, appended default-constructed when missing.
    V& operator[](const K& key) {
        auto it = index_.find(key);
        if (it != index_.end()) return it->second->second;
        entries_.emplace_back(key, V{});
        index_.emplace(key, std::prev(entries_.end()));
        return entries_.back().second;
    }

    V& insertOrAssign(const K& key, V value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            it->second->second = std::move(value);
            return it->second->second;
        }
        entries_.emplace_back(key, std::move(value));
        index_.emplace(key, std::prev(entries_.end()));
        return entries_.back().second;
    }

    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        entries_.erase(it->second);
        index_.erase(it);
        return true;
    }

    iterator erase(iterator position) {
        index_.erase(position->first);
        return entries_.erase(position);
    }

    void clear() {
        entries_.clear();
        index_.clear();
    }

private:
    std::list<Entry> entries_;
    std::unordered_map<K, iterator, Hash> index_;
};

}  // namespace kavo::core
