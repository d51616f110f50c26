#include "fractional/fractional_index.hpp"

#include <cstdint>
#include <stdexcept>

#include "fractional/szudzik.hpp"

namespace kavo::fractional {

namespace {

__extension__ typedef __int128 Int128;

bool fitsTerm(Int128 term) {
    return term > -FractionalIndex::termLimit && term < FractionalIndex::termLimit;
}

// Remainder in [0, |y|), as Euclid's algorithm here expects.
int64_t nonNegativeMod(int64_t x, int64_t y) {
    if (y == -1 || y == 1) return 0;  // also avoids INT64_MIN % -1
    int64_t r = x % y;
    if (r < 0) r += y < 0 ? -y : y;
    return r;
}

// Truncating division that wraps instead of trapping on INT64_MIN / -1.
int64_t wrappingDivide(int64_t n, int64_t d) {
    if (d == -1) return static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(n));
    return n / d;
}

}  // namespace

std::optional<FractionalIndex> FractionalIndex::tryBetween(const FractionalIndex& a,
                                                           const FractionalIndex& b) {
    const Int128 numerator = static_cast<Int128>(a.numerator_) + b.numerator_;
    const Int128 denominator = static_cast<Int128>(a.denominator_) + b.denominator_;
    // Only a sum that does not fit can reduce to one that does; reduce the
    // sum exactly before judging it.
    if (numerator < INT64_MIN || numerator > INT64_MAX || denominator < INT64_MIN ||
        denominator > INT64_MAX)
        return std::nullopt;
    FractionalIndex mediant = FractionalIndex(static_cast<int64_t>(numerator),
                                              static_cast<int64_t>(denominator))
                                  .reduce();
    if (!fitsTerm(mediant.numerator_) || !fitsTerm(mediant.denominator_)) return std::nullopt;
    return mediant;
}

FractionalIndex FractionalIndex::between(const FractionalIndex& a, const FractionalIndex& b) {
    if (auto mediant = tryBetween(a, b)) return *mediant;
    throw FractionalIndexOverflowError("The index between " + a.toString() + " and " +
                                       b.toString() + " does not fit");
}

FractionalIndex FractionalIndex::reduce() const {
    int64_t x = numerator_;
    int64_t y = denominator_;
    while (y != 0) {
        int64_t r = nonNegativeMod(x, y);
        x = y;
        y = r;
    }
    if (x == 0) throw std::domain_error("IntegerDivisionByZeroException");
    return FractionalIndex(wrappingDivide(numerator_, x), wrappingDivide(denominator_, x));
}

int FractionalIndex::compareTo(const FractionalIndex& other) const {
    // 128-bit products keep the order exact where 64-bit ones would wrap.
    Int128 cross = static_cast<Int128>(numerator_) * other.denominator_ -
                   static_cast<Int128>(denominator_) * other.numerator_;
    return cross < 0 ? -1 : (cross > 0 ? 1 : 0);
}

int64_t FractionalIndex::hashCode() const {
    return szudzik(numerator_, denominator_);
}

std::string FractionalIndex::toString() const {
    return std::to_string(numerator_) + "/" + std::to_string(denominator_);
}

}  // namespace kavo::fractional
