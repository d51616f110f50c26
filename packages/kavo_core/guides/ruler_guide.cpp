#include "kavo_core/guides/ruler_guide.hpp"

namespace kavo::model {

RulerGuideAxis RulerGuide::axis() const {
    return axisValue() == 1 ? RulerGuideAxis::y : RulerGuideAxis::x;
}

bool RulerGuide::validate() { return Component::validate() && artboard() != nullptr; }

void RulerGuide::axisPositionChanged(double, double) {
    addDirt(ComponentDirt::worldTransform);
    redraw_.notify();
}

}  // namespace kavo::model
