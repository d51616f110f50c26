#include "kavo_core/shapes/float_list_codec.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace kavo::model {

std::vector<uint8_t> encodeF32(const std::vector<double>& values) {
    std::vector<uint8_t> out;
    out.reserve(values.size() * 4 + 4);
    uint64_t count = values.size();
    do {
        uint8_t byte = count & 0x7f;
        count >>= 7;
        if (count != 0) byte |= 0x80;
        out.push_back(byte);
    } while (count != 0);
    for (double value : values) {
        const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(value));
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return out;
}

std::vector<double> decodeF32(const std::vector<uint8_t>& bytes) {
    std::size_t pos = 0;
    uint64_t count = 0;
    for (int shift = 0;; shift += 7) {
        // More than ten groups cannot be a 64-bit count.
        if (pos >= bytes.size() || shift > 63) return {};
        const uint8_t byte = bytes[pos++];
        count |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) break;
    }
    if (count > (bytes.size() - pos) / 4) return {};
    std::vector<double> values;
    values.reserve(count);
    for (uint64_t i = 0; i < count; ++i, pos += 4) {
        const uint32_t bits = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 |
                              uint32_t(bytes[pos + 2]) << 16 | uint32_t(bytes[pos + 3]) << 24;
        const float value = std::bit_cast<float>(bits);
        if (!std::isfinite(value)) return {};
        values.push_back(value);
    }
    return values;
}

}  // namespace kavo::model
