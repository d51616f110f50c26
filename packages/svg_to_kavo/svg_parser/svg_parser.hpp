#pragma once

// Parses an SVG document into the drawable tree (svg_drawables.hpp).
//
// Outside text is untrusted: only XML's five predefined entities and
// character references are expanded (a DOCTYPE's entities never are); no
// file or URL is read; only same-document "#id" references count. "use"
// references that reach an ancestor are refused, nesting stops at
// `maxDepth` levels and the tree at `maxDrawables` drawables, each with a
// warning on the "SVGConverter" logger.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "svg_to_kavo/svg_parser/svg_drawables.hpp"

namespace kavo::svg_to_kavo {

// Malformed XML, or a document whose root is not an "svg" element.
class SvgParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SvgParseOptions {
    int maxDepth = 256;
    std::size_t maxDrawables = 100000;
};

std::unique_ptr<SvgRoot> parseSvg(std::string_view text, const SvgParseOptions& options = {});

}  // namespace kavo::svg_to_kavo
