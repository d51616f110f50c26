#pragma once

namespace kavo::utilities {
class Logger;
}

namespace kavo::svg_to_kavo {

// The SVG conversion's logger, "SVGConverter" (fine and warning in use).
const utilities::Logger& svgLog();

}  // namespace kavo::svg_to_kavo
