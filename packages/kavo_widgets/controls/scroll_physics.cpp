#include "kavo_widgets/controls/scroll_physics.hpp"

#include <algorithm>
#include <cmath>

namespace kavo::ui {

std::unique_ptr<ScrollSimulation> ClampNeverScrollPhysics::createBallisticSimulation(
    const ScrollMetrics& position, double velocity) const {
    if (std::abs(velocity) < toleranceVelocity() && !position.outOfRange()) return nullptr;
    const double low = std::min(position.minScrollExtent, position.maxScrollExtent);
    const double high = std::max(position.minScrollExtent, position.maxScrollExtent);
    return std::make_unique<ForceSetPositionSimulation>(std::clamp(position.pixels, low, high));
}

std::unique_ptr<ScrollPosition> BouncyCustomScrollController::createScrollPosition(
    std::shared_ptr<const ScrollPhysics> offered, const ScrollPosition* oldPosition) const {
    (void)offered;  // the scrollable's own physics would fling
    ScrollMetrics metrics;
    metrics.pixels = initialScrollOffset_;
    if (oldPosition != nullptr) metrics = oldPosition->metrics();
    return std::make_unique<ScrollPosition>(metrics, std::make_shared<ClampNeverScrollPhysics>());
}

}  // namespace kavo::ui
