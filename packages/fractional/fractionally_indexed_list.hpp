#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "fractional/fractional_index.hpp"

namespace kavo::fractional {

// Thrown when the list changes size while an operation walks it.
class ConcurrentModificationError : public std::logic_error {
public:
    ConcurrentModificationError() : std::logic_error("Concurrent modification during iteration") {}
};

// A list of items kept in the order of the FractionalIndex each item stores.
// T is a handle to an item (a pointer); the item stores its own index and the
// list does not own it: a concrete list kind reads and writes them
// through orderOf/setOrderOf (in the document model, setOrderOf records a change).
// Virtual calls cannot run from a base constructor, so a kind that wants initial
// indices for a non-empty list calls initOrder() from its own constructor.
template <typename T>
class FractionallyIndexedList {
public:
    explicit FractionallyIndexedList(std::vector<T> values = {}) : values_(std::move(values)) {}
    virtual ~FractionallyIndexedList() = default;

    virtual FractionalIndex orderOf(const T& item) const = 0;
    virtual void setOrderOf(T& item, const FractionalIndex& index) = 0;
    // Tie-break of the duplicate-checking sort; kinds that use that sort override it.
    virtual int disambiguateDuplicateOrder(const T& /*a*/, const T& /*b*/) const { return 0; }

    std::vector<T>& values() { return values_; }
    const std::vector<T>& values() const { return values_; }
    T& operator[](size_t i) { return values_[i]; }
    const T& operator[](size_t i) const { return values_[i]; }
    size_t length() const { return values_.size(); }
    void setLength(size_t length) { values_.resize(length); }
    bool empty() const { return values_.empty(); }
    auto begin() { return values_.begin(); }
    auto end() { return values_.end(); }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

    void add(T item) { values_.push_back(std::move(item)); }
    // From the back: taking back the latest additions stays linear.
    bool remove(const T& item) {
        auto it = std::find(values_.rbegin(), values_.rend(), item);
        if (it == values_.rend()) return false;
        values_.erase(std::next(it).base());
        return true;
    }
    void removeAll() { values_.clear(); }

    // Middle item 1/2, following items 2/3, 3/4 ..., preceding ones 1/3, 1/4 ...
    void initOrder() {
        const size_t n = values_.size();
        if (n == 0) return;
        const size_t m = n / 2;
        FractionalIndex middle(1, 2);
        setOrderOf(values_[m], middle);
        FractionalIndex previous = middle;
        for (size_t i = m + 1; i < n; i++) {
            previous =
                FractionalIndex(previous.numerator() + 1, previous.denominator() + 1).reduce();
            setOrderOf(values_[i], previous);
        }
        previous = middle;
        for (size_t i = m; i-- > 0;) {
            previous = FractionalIndex(previous.numerator(), previous.denominator() + 1).reduce();
            setOrderOf(values_[i], previous);
        }
    }

    void append(T item) {
        setOrderOf(item, placeBetween([this] {
                       return std::pair(lastOrder(), FractionalIndex::max());
                   }));
        values_.push_back(std::move(item));
    }

    FractionalIndex prevFractionalIndex() const {
        FractionalIndex smallest = FractionalIndex::max();
        walk([&](const T& item) {
            FractionalIndex index = orderOf(item);
            if (index.isValid() && index < smallest) smallest = index;
        });
        return FractionalIndex::between(smallest, FractionalIndex::min());
    }

    FractionalIndex nextFractionalIndex() const {
        FractionalIndex largest = FractionalIndex::min();
        walk([&](const T& item) {
            FractionalIndex index = orderOf(item);
            if (index.isValid() && index > largest) largest = index;
        });
        return FractionalIndex::between(largest, FractionalIndex::max());
    }

    void moveToStart(T& item) {
        setOrderOf(item, placeBetween([this] {
                       FractionalIndex first =
                           values_.empty() ? FractionalIndex::max() : orderOf(values_.front());
                       return std::pair(FractionalIndex::min(), first);
                   }));
    }

    void moveToEnd(T& item) {
        setOrderOf(item, placeBetween([this] {
                       return std::pair(lastOrder(), FractionalIndex::max());
                   }));
    }

    // Places item just before next (after previous, or at the start when absent).
    void move(T& item, const T& next, const std::optional<T>& previous) {
        setOrderOf(item, placeBetween([&] {
                       FractionalIndex before =
                           previous ? orderOf(*previous) : FractionalIndex::min();
                       return std::pair(before, orderOf(next));
                   }));
    }

    // offset -1 places item just before relativeTo, +1 just after.
    void moveRelative(T& item, const T& relativeTo, int offset) {
        const int64_t length = static_cast<int64_t>(values_.size());
        int64_t position = positionOf(relativeTo);
        int64_t a = (position < 0 ? length - 1 : position) + offset;
        FractionalIndex anchor = orderOf(relativeTo);
        FractionalIndex neighbour = neighbourAt(a);
        std::optional<FractionalIndex> m = FractionalIndex::tryBetween(neighbour, anchor);
        if (m && !(*m == neighbour) && !(*m == anchor)) {
            setOrderOf(item, *m);
            return;
        }
        // The neighbour shares the anchor's index, or the terms grew too
        // large: renumber everything, then place.
        renumber();
        a = offset + positionOf(relativeTo);
        setOrderOf(item, FractionalIndex::between(neighbourAt(a), orderOf(relativeTo)));
    }

    // Moves a group next to relativeTo, keeping the group's order.
    void moveRelativeMultiple(std::vector<T>& items, T relativeTo, int offset) {
        for (T& item : items) {
            moveRelative(item, relativeTo, offset);
            sortFractional();
            relativeTo = item;
            if (offset == -1) offset = 1;
        }
    }

    void sortFractional() {
        std::stable_sort(values_.begin(), values_.end(),
                         [this](const T& a, const T& b) { return orderOf(a) < orderOf(b); });
    }

    // Sorts by index, ordering equal indices by disambiguateDuplicateOrder;
    // answers whether any two items shared an index.
    bool sortFractionalAndCheckForDuplicateOrder() {
        duplicateOrder_ = false;
        std::stable_sort(values_.begin(), values_.end(), [this](const T& a, const T& b) {
            int c = orderOf(a).compareTo(orderOf(b));
            if (c == 0) {
                duplicateOrder_ = true;
                return disambiguateDuplicateOrder(a, b) < 0;
            }
            return c < 0;
        });
        return duplicateOrder_;
    }

    bool hasDuplicateOrder() const { return duplicateOrder_; }

    // Gives unplaced items fresh indices after the largest, in list order.
    // Answers true when no item needed one.
    bool validateFractional() {
        FractionalIndex largest = FractionalIndex::min();
        bool anyInvalid = false;
        walk([&](const T& item) {
            FractionalIndex index = orderOf(item);
            if (!index.isValid()) {
                anyInvalid = true;
            } else if (index > largest) {
                largest = index;
            }
        });
        if (!anyInvalid) return true;
        walkMutable([&](T& item) {
            if (!orderOf(item).isValid()) {
                largest =
                    FractionalIndex(largest.numerator() + 1, largest.denominator() + 1).reduce();
                setOrderOf(item, largest);
            }
        });
        return false;
    }

    // 1/2, 2/3, 3/4 ... in the current list order.
    void setFractionalIndices() {
        std::vector<T> copy = values_;
        FractionalIndex previous = FractionalIndex::min();
        for (T& item : copy) {
            previous =
                FractionalIndex(previous.numerator() + 1, previous.denominator() + 1).reduce();
            setOrderOf(item, previous);
        }
    }

    void reverse() {
        std::vector<FractionalIndex> indices;
        indices.reserve(values_.size());
        walk([&](const T& item) { indices.push_back(orderOf(item)); });
        const size_t n = indices.size();
        size_t j = 0;
        walkMutable([&](T& item) {
            setOrderOf(item, indices[n - 1 - j]);
            j++;
        });
        sortFractional();
    }

    // Binary search of a sorted list: the position of an equal index, else the insertion point.
    size_t indexOfFraction(const FractionalIndex& index) const {
        size_t low = 0;
        size_t high = values_.size();
        while (low < high) {
            size_t mid = low + (high - low) / 2;
            int c = orderOf(values_[mid]).compareTo(index);
            if (c == 0) return mid;
            if (c < 0) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        return low;
    }

private:
    FractionalIndex lastOrder() const {
        return values_.empty() ? FractionalIndex::min() : orderOf(values_.back());
    }

    // Fresh small indices in the current order; they go through setOrderOf
    // like any other order change.
    void renumber() {
        sortFractional();
        setFractionalIndices();
    }

    // The mediant of the neighbours that `neighbours` reads; when its terms
    // would not fit the encoded form the list is renumbered first and the
    // neighbours read again. Still not fitting is FractionalIndexOverflowError.
    template <typename Neighbours>
    FractionalIndex placeBetween(Neighbours&& neighbours) {
        auto [before, after] = neighbours();
        if (auto mediant = FractionalIndex::tryBetween(before, after)) return *mediant;
        renumber();
        auto [renumberedBefore, renumberedAfter] = neighbours();
        return FractionalIndex::between(renumberedBefore, renumberedAfter);
    }

    int64_t positionOf(const T& item) const {
        auto it = std::find(values_.begin(), values_.end(), item);
        return it == values_.end() ? -1 : static_cast<int64_t>(it - values_.begin());
    }

    FractionalIndex neighbourAt(int64_t position) const {
        if (position < 0) return FractionalIndex::min();
        if (position < static_cast<int64_t>(values_.size())) {
            return orderOf(values_[static_cast<size_t>(position)]);
        }
        return FractionalIndex::max();
    }

    template <typename F>
    void walk(F&& visit) const {
        const size_t n = values_.size();
        for (size_t i = 0; i < n; i++) {
            visit(values_[i]);
            if (values_.size() != n) throw ConcurrentModificationError();
        }
    }

    template <typename F>
    void walkMutable(F&& visit) {
        const size_t n = values_.size();
        for (size_t i = 0; i < n; i++) {
            visit(values_[i]);
            if (values_.size() != n) throw ConcurrentModificationError();
        }
    }

    std::vector<T> values_;
    bool duplicateOrder_ = false;
};

}  // namespace kavo::fractional
