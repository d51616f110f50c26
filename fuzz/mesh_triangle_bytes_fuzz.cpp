// A mesh's stored triangle bytes as a file, a collaborator or the agent
// might send them. Byte 0 picks the mesh's vertex count; the rest are the
// bytes. Decoding never throws or reads out of bounds; what it accepts
// survives a round trip, and the validity check agrees with a plain scan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kavo_core/shapes/mesh_triangle_bytes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t vertexCount = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const auto decoded = kavo::model::decodeTriangleIndices(bytes);
    if (!decoded) return 0;
    if (kavo::model::decodeTriangleIndices(kavo::model::encodeTriangleIndices(*decoded)) != decoded) std::abort();
    bool valid = decoded->size() % 3 == 0;
    for (uint16_t index : *decoded) valid = valid && index < vertexCount;
    if (kavo::model::areTriangleIndicesValid(*decoded, vertexCount) != valid) std::abort();
    return 0;
}
