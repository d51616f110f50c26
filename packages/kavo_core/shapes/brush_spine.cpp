#include "kavo_core/shapes/brush_spine.hpp"

#include <algorithm>

#include "kavo_core/shapes/float_list_codec.hpp"

namespace kavo::model {

const std::vector<double>& BrushSpine::decodedFrom(const core::Bytes& bytes, Decoded& cache) {
    // Keyed by content rather than by the array's address: a replaced array
    // may be allocated where the old one was.
    if (!cache.filled || cache.source != bytes) {
        cache.values = decodeF32(bytes);
        cache.source = bytes;
        cache.filled = true;
    }
    return cache.values;
}

const std::vector<double>& BrushSpine::spine() const { return decodedFrom(spineBytes(), spine_); }

const std::vector<double>& BrushSpine::widthProfile() const {
    return decodedFrom(widthBytes(), widths_);
}

BrushSpineKind BrushSpine::strokeKind() const {
    return static_cast<BrushSpineKind>(std::clamp<int64_t>(strokeKindValue(), 0, 3));
}

}  // namespace kavo::model
