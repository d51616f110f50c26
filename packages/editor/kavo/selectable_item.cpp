#include "editor/kavo/selectable_item.hpp"

namespace kavo::editor {

void SelectableItem::select(bool selected, bool notify) {
    flags_ = selected ? (flags_ | kSelectedBit) : (flags_ & ~kSelectedBit);
    auto next = selected ? SelectionState::selected : SelectionState::none;
    bool changed = next != selectionState_;
    selectionState_ = next;
    if (notify && changed) selectionStateChanged_.notifyListeners();
    onSelectedChanged(selected, notify);
}

void SelectableItem::setHovered(bool hovered) {
    std::uint32_t next = hovered ? (flags_ | kHoveredBit) : (flags_ & ~kHoveredBit);
    if (next == flags_) return;
    flags_ = next;
    onHoverChanged(hovered);
}

void SelectableItem::notifySelectionState() {
    selectionStateChanged_.notifyListeners();
}

void SelectableItem::highlight(bool on, bool isParent) {
    flags_ &= ~(kHighlightedBit | kParentHighlightedBit);
    if (on) flags_ |= isParent ? kParentHighlightedBit : kHighlightedBit;
    auto next = !on ? HighlightState::none
                    : (isParent ? HighlightState::parentHighlighted : HighlightState::highlighted);
    if (next == highlightState_) return;
    highlightState_ = next;
    highlightStateChanged_.notifyListeners();
}

}  // namespace kavo::editor
