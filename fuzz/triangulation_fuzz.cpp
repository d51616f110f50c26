// Points, an outline length and extra edges as a mesh from a file or a
// collaborator might give them: the triangulation returns triangles of valid
// indices or raises its state error, without a crash or a hang.
//
// Input: byte 0 the outline count, byte 1 the number of extra edges, then
// that many pairs of 16-bit indices (little-endian), then the coordinates:
// pairs of 16-bit integers scaled down (so points repeat and line up often),
// or raw doubles when byte 0's top bit is set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "triangulation/constrain_delaunay.hpp"
#include "triangulation/delaunay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool rawDoubles = (data[0] & 0x80) != 0;
    const std::size_t outline = data[0] & 0x7F;
    const std::size_t extraCount = data[1];
    std::size_t at = 2;
    std::vector<uint16_t> extra;
    for (std::size_t i = 0; i < 2 * extraCount && at + 2 <= size; ++i, at += 2) {
        extra.push_back(static_cast<uint16_t>(data[at] | data[at + 1] << 8));
    }
    std::vector<double> coords;
    if (rawDoubles) {
        for (; at + 8 <= size; at += 8) {
            double v;
            std::memcpy(&v, data + at, sizeof v);
            coords.push_back(v);
        }
    } else {
        for (; at + 2 <= size; at += 2) {
            coords.push_back(static_cast<int16_t>(data[at] | data[at + 1] << 8) / 16.0);
        }
    }

    kavo::triangulation::Delaunay delaunay(coords);
    delaunay.triangulate();
    const auto tris = delaunay.triangles();
    const auto half = delaunay.halfEdges();
    for (std::size_t e = 0; e < half.size(); ++e) {
        if (tris[e] >= delaunay.pointCount()) std::abort();
        if (half[e] != -1 && half[static_cast<std::size_t>(half[e])] != static_cast<int32_t>(e)) std::abort();
    }

    std::vector<uint16_t> result;
    try {
        result = kavo::triangulation::triangulate(coords, outline, extra);
    } catch (const kavo::triangulation::TriangulationStateError&) {
        return 0;
    }
    if (result.size() % 3 != 0) std::abort();
    for (uint16_t i : result) {
        if (i >= coords.size() / 2) std::abort();
    }
    return 0;
}
