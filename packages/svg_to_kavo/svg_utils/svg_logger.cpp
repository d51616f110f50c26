#include "svg_to_kavo/svg_utils/svg_logger.hpp"

#include "utilities/logging/logger.hpp"

namespace kavo::svg_to_kavo {

const utilities::Logger& svgLog() { return utilities::Logger::get("SVGConverter"); }

}  // namespace kavo::svg_to_kavo
