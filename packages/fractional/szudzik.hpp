#pragma once

#include <cstdint>

namespace kavo::fractional {

// Szudzik's pairing of two integers, used as the program-wide hash of pairs
// (ids, fractions, points). Signs are dropped; arithmetic wraps at 64 bits.
inline int64_t szudzik(int64_t a, int64_t b) {
    // Negating through unsigned keeps INT64_MIN defined (it stays INT64_MIN, as in two's
    // complement).
    uint64_t ua = a < 0 ? uint64_t{0} - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    uint64_t ub = b < 0 ? uint64_t{0} - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    int64_t sa = static_cast<int64_t>(ua);
    int64_t sb = static_cast<int64_t>(ub);
    uint64_t result = sa < sb ? ua + ub * ub : ua * ua + ua + ub;
    return static_cast<int64_t>(result);
}

}  // namespace kavo::fractional
