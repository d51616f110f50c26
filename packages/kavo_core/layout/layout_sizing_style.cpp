#include "kavo_core/layout/layout_sizing_style.hpp"

#include "kavo_core/animation/stored_enum.hpp"
#include "kavo_core/layout/grid_sync.hpp"
#include "kavo_native/layout/layout_bindings.hpp"

namespace kavo::model {

namespace {

native::LayoutUnit sizingUnitAt(int64_t stored) {
    return storedEnum<native::LayoutUnit>(stored, LayoutEnumCount::unit);
}

}  // namespace

ScaleType LayoutSizingStyle::widthScaleType() const {
    return storedEnum<ScaleType>(layoutWidthScaleType(), LayoutEnumCount::scaleType);
}

ScaleType LayoutSizingStyle::heightScaleType() const {
    return storedEnum<ScaleType>(layoutHeightScaleType(), LayoutEnumCount::scaleType);
}

native::LayoutDisplay LayoutSizingStyle::display() const {
    return storedEnum<native::LayoutDisplay>(displayValue(), LayoutEnumCount::display);
}

native::LayoutUnit LayoutSizingStyle::widthUnits() const { return sizingUnitAt(widthUnitsValue()); }
native::LayoutUnit LayoutSizingStyle::heightUnits() const {
    return sizingUnitAt(heightUnitsValue());
}
native::LayoutUnit LayoutSizingStyle::minWidthUnits() const {
    return sizingUnitAt(minWidthUnitsValue());
}
native::LayoutUnit LayoutSizingStyle::minHeightUnits() const {
    return sizingUnitAt(minHeightUnitsValue());
}
native::LayoutUnit LayoutSizingStyle::maxWidthUnits() const {
    return sizingUnitAt(maxWidthUnitsValue());
}
native::LayoutUnit LayoutSizingStyle::maxHeightUnits() const {
    return sizingUnitAt(maxHeightUnitsValue());
}

void LayoutSizingStyle::applyBaseStyle(native::LayoutStyleFFI& style) {
    style.display(display() == native::LayoutDisplay::none ? native::LayoutDisplay::none
                                                           : shownDisplay());
    style.setMinDimension(native::LayoutDimension::width, {minWidth(), minWidthUnits()});
    style.setMinDimension(native::LayoutDimension::height, {minHeight(), minHeightUnits()});
    style.setMaxDimension(native::LayoutDimension::width, {maxWidth(), maxWidthUnits()});
    style.setMaxDimension(native::LayoutDimension::height, {maxHeight(), maxHeightUnits()});
}

void LayoutSizingStyle::applyItemStyle(native::LayoutStyleFFI& style,
                                       const LayoutSyncContext& context) {
    syncGridItemCell(style, context.parentIsStack);
    if (context.parentIsGridLike && context.widthIsFill) {
        style.justifySelf(native::LayoutJustify::stretch);
        return;
    }
    syncGridItemJustifySelf(style, context.parentJustifyItems, context.widthIsHug,
                            justifySelfValue(), context.parentIsStack);
}

}  // namespace kavo::model
