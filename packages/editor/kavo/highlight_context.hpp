#pragma once

#include "utilities/observable/listenable.hpp"

namespace kavo::editor {

class SelectableItem;

// The model side of a highlight: a component, its parent chain and its stage item.
class HighlightComponent {
public:
    virtual ~HighlightComponent() = default;
    virtual HighlightComponent* parent() const = 0;
    virtual bool isArtboard() const = 0;
    virtual bool isContainer() const = 0;
    virtual SelectableItem* stageItem() const = 0;
};

// The hierarchy panel's controller as far as the highlight needs it: which rows are expanded.
class HierarchyTreeController {
public:
    virtual ~HierarchyTreeController() = default;
    virtual bool isExpanded(const HighlightComponent& component) const = 0;
    virtual void dispose() {}
};

// Shows on the stage the object pointed at elsewhere; its outermost collapsed ancestor below
// the artboard gets the parent highlight so stage and hierarchy agree.
class HighlightContext {
public:
    explicit HighlightContext(utilities::ValueListenable<HierarchyTreeController*>& controller);
    HighlightContext(const HighlightContext&) = delete;
    HighlightContext& operator=(const HighlightContext&) = delete;

    // Null removes the highlight.
    void setHighlight(SelectableItem* item);
    SelectableItem* highlighted() const { return highlighted_; }
    SelectableItem* parentHighlighted() const { return parentHighlighted_; }

private:
    utilities::ValueListenable<HierarchyTreeController*>& controllerNotifier_;
    HierarchyTreeController* controller_;
    SelectableItem* highlighted_ = nullptr;
    SelectableItem* parentHighlighted_ = nullptr;
    utilities::Subscription subscription_;
};

}  // namespace kavo::editor
