#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kavo::utilities {

/// The size a cached value reports: `value.size()`, or `value->size()` for a
/// pointer-like value (null counts as 0).
template <typename V>
struct CacheValueSize {
    std::int64_t operator()(const V& value) const {
        if constexpr (requires { value.size(); }) {
            return static_cast<std::int64_t>(value.size());
        } else {
            return value ? static_cast<std::int64_t>(value->size()) : 0;
        }
    }
};

/// A least-recently-used map bounded by the total size of its values.
///
/// Sizes are read whenever the total is computed, so a value that grows after
/// insertion (a download that finishes) counts with its new size at the next
/// insert.
template <typename K, typename V, typename SizeOf = CacheValueSize<V>, typename Hash = std::hash<K>>
class LRUCache {
public:
    explicit LRUCache(std::int64_t limit, SizeOf sizeOf = SizeOf())
        : limit_(limit), sizeOf_(std::move(sizeOf)) {}

    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    /// The value of `key`, made the most recently used; absent when not held.
    std::optional<V> get(const K& key) {
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            return std::nullopt;
        }
        recency_.splice(recency_.begin(), recency_, found->second);
        return found->second->second;
    }

    /// Replaces any entry of `key` with a new most recently used one, then
    /// evicts least recently used entries while the total size exceeds the
    /// limit. The new entry goes last, so a value larger than the limit leaves
    /// the cache empty.
    void set(const K& key, V value) {
        remove(key);
        recency_.emplace_front(key, std::move(value));
        entries_.emplace(key, recency_.begin());
        std::int64_t total = capacity();
        while (total > limit_ && !recency_.empty()) {
            auto& victim = recency_.back();
            total -= sizeOf_(victim.second);
            entries_.erase(victim.first);
            recency_.pop_back();
        }
    }

    bool containsKey(const K& key) const { return entries_.contains(key); }

    /// Removes the entry of `key` and returns its value, or absent.
    std::optional<V> remove(const K& key) {
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            return std::nullopt;
        }
        std::optional<V> value(std::move(found->second->second));
        recency_.erase(found->second);
        entries_.erase(found);
        return value;
    }

    bool isNotEmpty() const { return !entries_.empty(); }

    /// The sum of the sizes of all held values, read now.
    std::int64_t capacity() const {
        std::int64_t total = 0;
        for (const auto& entry : recency_) {
            total += sizeOf_(entry.second);
        }
        return total;
    }

    std::int64_t limit() const { return limit_; }

private:
    using Entry = std::pair<K, V>;

    std::int64_t limit_;
    SizeOf sizeOf_;
    std::list<Entry> recency_;  // most recently used first
    std::unordered_map<K, typename std::list<Entry>::iterator, Hash> entries_;
};

}  // namespace kavo::utilities
