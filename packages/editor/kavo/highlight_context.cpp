#include "editor/kavo/highlight_context.hpp"

#include "editor/kavo/selectable_item.hpp"

namespace kavo::editor {

HighlightContext::HighlightContext(utilities::ValueListenable<HierarchyTreeController*>& controller)
    : controllerNotifier_(controller),
      controller_(controller.value()),
      subscription_(controller.listen([this] { controller_ = controllerNotifier_.value(); })) {}

void HighlightContext::setHighlight(SelectableItem* item) {
    if (highlighted_ != nullptr) highlighted_->highlight(false);
    if (parentHighlighted_ != nullptr) parentHighlighted_->highlight(false);
    highlighted_ = nullptr;
    parentHighlighted_ = nullptr;
    if (item == nullptr || controller_ == nullptr) return;
    HighlightComponent* component = item->highlightComponent();
    if (component == nullptr || !component->isContainer()) return;

    HighlightComponent* representative = component;
    for (HighlightComponent* current = component;
         current->parent() != nullptr && !current->parent()->isArtboard();) {
        current = current->parent();
        if (!controller_->isExpanded(*current)) representative = current;
    }
    SelectableItem* parentItem = representative->stageItem();
    if (parentItem != nullptr && parentItem != item) {
        parentItem->highlight(true, true);
        parentHighlighted_ = parentItem;
    }
    highlighted_ = item;
    item->highlight(true);
}

}  // namespace kavo::editor
