#pragma once

#include <cstdint>
#include <vector>

#include "kavo_core/generated/brush_spine_base.hpp"

namespace kavo::model {

enum class BrushSpineKind : uint8_t { brush = 0, pencil = 1, eraser = 2, fill = 3 };

// A freehand stroke stored as its centre line and width profile, both as
// float lists in byte properties (see float_list_codec.hpp). The decoded
// lists are kept until the stored bytes change, so the stage and the outline
// caches can ask every frame. UI thread only.
class BrushSpine : public BrushSpineBase {
public:
    const std::vector<double>& spine() const;
    const std::vector<double>& widthProfile() const;
    // Both lists decoded non-empty; an invalid record draws nothing.
    bool isValid() const { return !spine().empty() && !widthProfile().empty(); }
    BrushSpineKind strokeKind() const;

private:
    struct Decoded {
        core::Bytes source;
        std::vector<double> values;
        bool filled = false;
    };
    static const std::vector<double>& decodedFrom(const core::Bytes& bytes, Decoded& cache);
    mutable Decoded spine_;
    mutable Decoded widths_;
};

}  // namespace kavo::model
