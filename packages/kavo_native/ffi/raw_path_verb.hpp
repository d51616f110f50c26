// The verbs of native path records (path-operation results, glyph outlines).
#pragma once

#include <cstdint>
#include <optional>

#include "kavo_native/kavo_native_abi.h"

namespace kavo::native {

enum class RawPathVerb : uint8_t { move, line, quad, cubic, close };

// None for a byte that is not a verb.
inline std::optional<RawPathVerb> rawPathVerbOf(int code) {
    switch (code) {
        case KAVO_VERB_MOVE:
            return RawPathVerb::move;
        case KAVO_VERB_LINE:
            return RawPathVerb::line;
        case KAVO_VERB_QUAD:
            return RawPathVerb::quad;
        case KAVO_VERB_CUBIC:
            return RawPathVerb::cubic;
        case KAVO_VERB_CLOSE:
            return RawPathVerb::close;
        default:
            return std::nullopt;
    }
}

inline int pointsOfRawVerb(RawPathVerb verb) {
    switch (verb) {
        case RawPathVerb::move:
        case RawPathVerb::line:
            return 1;
        case RawPathVerb::quad:
            return 2;
        case RawPathVerb::cubic:
            return 3;
        case RawPathVerb::close:
            return 0;
    }
    return 0;
}

}  // namespace kavo::native
