#pragma once

#include <cstdint>
#include <optional>

#include "kavo_core/base/model_object.hpp"

namespace kavo::model {

// A stored word whose bits are properties of their own (views). The overlay
// carries the animated and bound bits of all views at once; only the stored
// word is journaled, sent and written.
struct PackedWord {
    explicit PackedWord(int64_t initial) : stored(initial) {}

    int64_t stored;
    std::optional<int64_t> overlay;

    int64_t effective() const { return overlay.value_or(stored); }
};

// One view on a packed word: its key, its bits and whether it reads as a bool.
struct WordView {
    core::PropertyKey key;
    uint32_t mask;
    bool isBool;
};

}  // namespace kavo::model
