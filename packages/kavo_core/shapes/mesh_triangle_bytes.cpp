#include "kavo_core/shapes/mesh_triangle_bytes.hpp"

#include <algorithm>

namespace kavo::model {

std::vector<uint8_t> encodeTriangleIndices(const std::vector<uint16_t>& indices) {
    std::vector<uint8_t> out;
    out.reserve(indices.size() * 2);
    for (uint32_t value : indices) {
        do {
            uint8_t byte = value & 0x7f;
            value >>= 7;
            if (value != 0) byte |= 0x80;
            out.push_back(byte);
        } while (value != 0);
    }
    return out;
}

std::optional<std::vector<uint16_t>> decodeTriangleIndices(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> indices;
    indices.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            if (pos >= bytes.size() || shift > 63) return std::nullopt;
            const uint8_t byte = bytes[pos++];
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) break;
        }
        if (value > 0xFFFF) return std::nullopt;
        indices.push_back(static_cast<uint16_t>(value));
    }
    return indices;
}

bool areTriangleIndicesValid(const std::vector<uint16_t>& indices, std::size_t vertexCount) {
    if (indices.size() % 3 != 0) return false;
    return std::all_of(indices.begin(), indices.end(), [&](uint16_t index) { return index < vertexCount; });
}

}  // namespace kavo::model
