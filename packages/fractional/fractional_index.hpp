#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace kavo::fractional {

// A mediant whose terms do not fit the encoded form (varuints below 2^56).
class FractionalIndexOverflowError : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// An exact fraction that orders siblings. Not normalised on construction:
// 1/2 and 2/4 order equally but are different values.
class FractionalIndex {
public:
    constexpr FractionalIndex(int64_t numerator, int64_t denominator)
        : numerator_(numerator), denominator_(denominator) {}

    // The position before every item.
    static constexpr FractionalIndex min() { return {0, 1}; }
    // The position after every item.
    static constexpr FractionalIndex max() { return {1, 1}; }
    // No position assigned yet; sorts before every valid index.
    static constexpr FractionalIndex invalid() { return {-1, 0}; }

    constexpr int64_t numerator() const { return numerator_; }
    constexpr int64_t denominator() const { return denominator_; }
    constexpr bool isValid() const { return !(numerator_ == -1 && denominator_ == 0); }

    // Terms at or above this do not fit the encoded form.
    static constexpr int64_t termLimit = int64_t{1} << 56;

    // The reduced mediant of a and b; symmetric in its arguments. Throws
    // FractionalIndexOverflowError when its terms would not fit.
    static FractionalIndex between(const FractionalIndex& a, const FractionalIndex& b);
    // The same, or none when its terms would not fit.
    static std::optional<FractionalIndex> tryBetween(const FractionalIndex& a,
                                                     const FractionalIndex& b);

    // The same fraction in lowest terms. Throws std::domain_error for 0/0.
    FractionalIndex reduce() const;

    // -1, 0 or 1 by the sign of the cross product (exact, no overflow).
    int compareTo(const FractionalIndex& other) const;
    bool operator<(const FractionalIndex& other) const { return compareTo(other) < 0; }
    bool operator>(const FractionalIndex& other) const { return compareTo(other) > 0; }

    // Exact value equality: the same numerator and denominator.
    constexpr bool operator==(const FractionalIndex& other) const = default;

    int64_t hashCode() const;
    std::string toString() const;

private:
    int64_t numerator_;
    int64_t denominator_;
};

}  // namespace kavo::fractional

template <>
struct std::hash<kavo::fractional::FractionalIndex> {
    size_t operator()(const kavo::fractional::FractionalIndex& index) const noexcept {
        return static_cast<size_t>(index.hashCode());
    }
};
