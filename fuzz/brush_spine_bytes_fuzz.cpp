// A brush spine's stored number lists (centre line or width profile) as a
// file or a collaborator might send them. Decoding never reads out of
// bounds and never lets a non-finite value out; what it accepts survives a
// round trip.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kavo_core/shapes/float_list_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const std::vector<double> values = kavo::model::decodeF32(bytes);
    for (double value : values) {
        if (!std::isfinite(value)) std::abort();
    }
    if (values.empty()) return 0;
    if (kavo::model::decodeF32(kavo::model::encodeF32(values)) != values) std::abort();
    return 0;
}
