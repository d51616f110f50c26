#include "kavo_core/constraints/scrolling/scroll_event.hpp"

namespace kavo::model {

int scrollPhasePosition(ScrollPhase phase) {
    for (std::size_t i = 0; i < scrollPhaseOrder.size(); ++i) {
        if (scrollPhaseOrder[i] == phase) return static_cast<int>(i);
    }
    return 0;
}

std::optional<ScrollPhase> scrollPhaseAt(int position) {
    if (position < 0 || position >= static_cast<int>(scrollPhaseOrder.size())) return std::nullopt;
    return scrollPhaseOrder[static_cast<std::size_t>(position)];
}

}  // namespace kavo::model
