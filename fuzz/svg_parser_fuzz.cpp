// SVG text comes from anywhere (files, the agent's streamed drawings): any
// bytes must parse into a bounded tree or fail with SvgParseError, and what
// parses must keep the limits on nesting and expansion.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "svg_to_kavo/svg_parser/svg_parser.hpp"

namespace {

namespace sk = kavo::svg_to_kavo;

constexpr std::size_t kFuzzSvgDrawables = 2000;

void checkSvgGroup(const sk::SvgGroup& group, int depth) {
    if (depth > 256) std::abort();
    for (const auto& child : group.children) {
        if (child->kind() == sk::SvgDrawableKind::group) {
            checkSvgGroup(static_cast<const sk::SvgGroup&>(*child), depth + 1);
        } else if (child->kind() == sk::SvgDrawableKind::shape) {
            for (const auto& c : static_cast<const sk::SvgShape&>(*child).path.commands) {
                for (double v : {c.p0.x, c.p0.y, c.p1.x, c.p1.y, c.p2.x, c.p2.y}) {
                    if (std::isnan(v)) std::abort();
                }
            }
        }
    }
    for (const auto& mask : group.masks) checkSvgGroup(*mask, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sk::SvgParseOptions options;
    options.maxDrawables = kFuzzSvgDrawables;
    try {
        const auto root = sk::parseSvg(std::string_view(reinterpret_cast<const char*>(data), size), options);
        if (root->drawableCount > kFuzzSvgDrawables) std::abort();
        checkSvgGroup(*root, 0);
    } catch (const sk::SvgParseError&) {
    }
    return 0;
}
