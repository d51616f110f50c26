#pragma once

#include <cstdint>

#include "utilities/observable/change_notifier.hpp"

namespace kavo::editor {

class HighlightComponent;

enum class SelectionState { none, selected };
enum class HighlightState { none, highlighted, parentHighlighted };

// Anything the selection can hold: stage items and panel rows. The selected and highlighted
// states live on the item as flag bits, with observables the views follow.
class SelectableItem {
public:
    static constexpr std::uint32_t kSelectedBit = 1u << 0;
    static constexpr std::uint32_t kHoveredBit = 1u << 1;
    static constexpr std::uint32_t kHighlightedBit = 1u << 3;
    static constexpr std::uint32_t kParentHighlightedBit = 1u << 4;

    virtual ~SelectableItem() = default;

    bool isSelected() const { return (flags_ & kSelectedBit) != 0; }
    bool isHovered() const { return (flags_ & kHoveredBit) != 0; }
    // Sets or clears the hovered bit and calls onHoverChanged when it changed.
    void setHovered(bool hovered);
    std::uint32_t flags() const { return flags_; }
    SelectionState selectionState() const { return selectionState_; }
    HighlightState highlightState() const { return highlightState_; }
    // Told when the selection state is updated with notification, changed or not.
    utilities::ChangeNotifier& selectionStateChanged() { return selectionStateChanged_; }
    utilities::ChangeNotifier& highlightStateChanged() { return highlightStateChanged_; }

    // Sets or clears the selected bit, updates the state (notifying only when asked) and
    // calls onSelectedChanged.
    void select(bool selected, bool notify);
    // The selection's notify pass: tells the state's listeners whether or not it changed.
    void notifySelectionState();
    // Sets the highlighted (or parent-highlighted) bit; false clears both.
    void highlight(bool on, bool isParent = false);

    virtual void onSelectedChanged(bool /*selected*/, bool /*notify*/) {}
    virtual void onHoverChanged(bool /*hovered*/) {}
    // The model object this item shows, for the highlight; null when it shows none.
    virtual HighlightComponent* highlightComponent() const { return nullptr; }

private:
    std::uint32_t flags_ = 0;
    SelectionState selectionState_ = SelectionState::none;
    HighlightState highlightState_ = HighlightState::none;
    utilities::ChangeNotifier selectionStateChanged_;
    utilities::ChangeNotifier highlightStateChanged_;
};

}  // namespace kavo::editor
