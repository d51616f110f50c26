// Edge strings are the geometry of every drawn shape: any text must decode
// or raise a format error, and whatever decodes must trace and turn into
// vertices without fault, with every segment taken exactly once.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xfl_to_kavo/xfl/xfl_edges.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace xk = kavo::xfl_to_kavo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<xk::EdgeSegment> segments;
    try {
        segments = xk::parseEdgeToSegments(text);
    } catch (const xk::XflFormatException&) {
        return 0;
    }
    for (const auto& segment : segments) {
        if (segment.commands.empty()) std::abort();
        (void)xk::pathCommandsToKavoVertices(segment.commands);
    }
    // The fill side that sees the edges the other way round.
    std::vector<xk::EdgeSegment> reversed = segments;
    for (auto& segment : reversed) segment.reverse();
    for (auto* list : {&segments, &reversed}) {
        for (const auto& contour : xk::traceContoursForFill(*list)) (void)xk::pathCommandsToKavoVertices(contour);
        for (const auto& segment : *list) {
            if (!segment.used) std::abort();
        }
    }
    return 0;
}
