// Grid tracks and item placements, and how they reach the native style. A
// stack is a grid of one flexible row and one flexible column.
#pragma once

#include <string>

#include "kavo_core/generated/grid_item_placement_base.hpp"
#include "kavo_core/generated/grid_track_base.hpp"
#include "kavo_core/layout/layout_style_applier.hpp"

namespace kavo::model {

class LayoutComponent;

enum class GridTrackCollection { templateColumns, templateRows, autoColumns, autoRows };
enum class GridTrackSizeType { auto_, points, percent, fr };

// One row or column of a grid layout (its parent).
class GridTrack : public GridTrackBase {
public:
    LayoutComponent* layoutComponent() const;
    GridTrackSizeType sizeType() const;
    bool hasMax() const { return trackMaxType() != 0; }
    GridTrackSizeType maxSizeType() const;
    native::LayoutGridTrack toLayoutGridTrack() const;
    std::string defaultName() const override;
    bool validate() override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void collectionChanged(int64_t, int64_t) override { trackChanged(); }
    void trackTypeChanged(int64_t, int64_t) override { trackChanged(); }
    void trackValueChanged(double, double) override { trackChanged(); }
    void trackMaxTypeChanged(int64_t, int64_t) override { trackChanged(); }
    void trackMaxValueChanged(double, double) override { trackChanged(); }
    void childOrderChanged(const fractional::FractionalIndex& from,
                           const fractional::FractionalIndex& to) override;

private:
    void trackChanged();
};

// The cell of the object it is a child of, in its parent's grid.
class GridItemPlacement : public GridItemPlacementBase, public LayoutStyleApplier {
public:
    static GridItemPlacement* from(const Component* component);
    void applyPlacementStyle(native::LayoutStyleFFI& style,
                             const LayoutSyncContext& context) override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    void gridColumnChanged(int64_t, int64_t) override { markOwnerDirty(); }
    void gridRowChanged(int64_t, int64_t) override { markOwnerDirty(); }
    void gridColumnSpanChanged(int64_t, int64_t) override { markOwnerDirty(); }
    void gridRowSpanChanged(int64_t, int64_t) override { markOwnerDirty(); }

private:
    void markOwnerDirty();
};

// The track lists of a grid (or flex) container from its GridTrack children.
void syncGridContainerStyle(native::LayoutStyleFFI& style, const Component& component,
                            int64_t justifyItems);
void syncStackContainerStyle(native::LayoutStyleFFI& style, int64_t justifyItems);
void syncGridItemCell(native::LayoutStyleFFI& style, bool parentIsStack);
void syncGridItemJustifySelf(native::LayoutStyleFFI& style, int64_t parentJustifyItems,
                             bool widthIsHug, int64_t justifySelf, bool parentIsStack);
void applyGridItemPlacement(native::LayoutStyleFFI& style, int64_t column, int64_t columnSpan,
                            int64_t row, int64_t rowSpan);
native::LayoutGridLine gridStartLine(int64_t n);

}  // namespace kavo::model
