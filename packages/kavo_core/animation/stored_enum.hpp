#pragma once

#include <cstdint>

namespace kavo::model {

// A stored enumeration index from a file or a peer, read safely: an index
// outside [0, count) reads as the enumeration's first value.
template <class E>
E storedEnum(int64_t index, int64_t count) {
    return index >= 0 && index < count ? static_cast<E>(index) : E{};
}

}  // namespace kavo::model
