#include "kavo_core/layout/layout_component_style.hpp"

#include "kavo_core/animation/stored_enum.hpp"
#include "kavo_core/layout/grid_sync.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_native/layout/layout_bindings.hpp"

namespace kavo::model {

namespace {

native::LayoutAlign crossAlignToNative(LayoutCrossAlign cross) {
    switch (cross) {
        case LayoutCrossAlign::center: return native::LayoutAlign::center;
        case LayoutCrossAlign::end: return native::LayoutAlign::flexEnd;
        case LayoutCrossAlign::start: break;
    }
    return native::LayoutAlign::flexStart;
}

native::LayoutJustify mainDistributeToNative(LayoutMainDistribute main) {
    switch (main) {
        case LayoutMainDistribute::center: return native::LayoutJustify::center;
        case LayoutMainDistribute::end: return native::LayoutJustify::flexEnd;
        case LayoutMainDistribute::spaceBetween: return native::LayoutJustify::spaceBetween;
        case LayoutMainDistribute::start: break;
    }
    return native::LayoutJustify::flexStart;
}

}  // namespace

std::pair<LayoutCrossAlign, LayoutMainDistribute> containerAlignment(
    LayoutAlignmentType alignment, bool isRow) {
    const int index = static_cast<int>(alignment);
    if (alignment >= LayoutAlignmentType::spaceBetweenStart) {
        return {static_cast<LayoutCrossAlign>(index - 9), LayoutMainDistribute::spaceBetween};
    }
    // The nine-box types run row by row: top, centre, bottom.
    const auto vertical = static_cast<LayoutCrossAlign>(index / 3);
    const auto horizontal = static_cast<LayoutCrossAlign>(index % 3);
    const auto cross = isRow ? vertical : horizontal;
    const auto main = static_cast<LayoutMainDistribute>(isRow ? horizontal : vertical);
    return {cross, main};
}

LayoutType LayoutComponentStyle::layoutType() const {
    return storedEnum<LayoutType>(layoutTypeValue(), LayoutEnumCount::layoutType);
}

native::LayoutFlexDirection LayoutComponentStyle::flexDirection() const {
    return storedEnum<native::LayoutFlexDirection>(flexDirectionValue(),
                                                   LayoutEnumCount::flexDirection);
}

native::LayoutWrap LayoutComponentStyle::flexWrap() const {
    return storedEnum<native::LayoutWrap>(flexWrapValue(), LayoutEnumCount::wrap);
}

native::LayoutDirection LayoutComponentStyle::direction() const {
    return storedEnum<native::LayoutDirection>(directionValue(), LayoutEnumCount::direction);
}

native::LayoutPosition LayoutComponentStyle::positionType() const {
    return storedEnum<native::LayoutPosition>(positionTypeValue(), LayoutEnumCount::position);
}

LayoutAlignmentType LayoutComponentStyle::alignmentType() const {
    return storedEnum<LayoutAlignmentType>(layoutAlignmentType(), LayoutEnumCount::alignmentType);
}

LayoutStyleInterpolation LayoutComponentStyle::interpolation() const {
    return storedEnum<LayoutStyleInterpolation>(interpolationType(),
                                                LayoutEnumCount::interpolation);
}

LayoutAnimationStyle LayoutComponentStyle::animationStyle() const {
    return storedEnum<LayoutAnimationStyle>(animationStyleType(), LayoutEnumCount::animationStyle);
}

native::LayoutUnit LayoutComponentStyle::unitOf(int64_t stored) const {
    return storedEnum<native::LayoutUnit>(stored, LayoutEnumCount::unit);
}

void LayoutComponentStyle::setAllPadding(double value) {
    setPaddingBottom(value);
    setPaddingRight(value);
    setPaddingTop(value);
    setPaddingLeft(value);
}

bool LayoutComponentStyle::mainAxisIsRow() const {
    const auto direction = flexDirection();
    return direction == native::LayoutFlexDirection::row ||
           direction == native::LayoutFlexDirection::rowReverse;
}

bool LayoutComponentStyle::validate() {
    return LayoutComponentStyleBase::validate() && dynamic_cast<LayoutComponent*>(parent()) != nullptr;
}

native::LayoutDisplay LayoutComponentStyle::shownDisplay() const {
    return layoutType() == LayoutType::flex ? native::LayoutDisplay::flex
                                            : native::LayoutDisplay::grid;
}

void LayoutComponentStyle::sizingChanged(SizingChange change) {
    switch (change) {
        case SizingChange::node:
        case SizingChange::size: markLayoutNodeDirty(); break;
        case SizingChange::minMaxUnits:
            markLayoutNodeDirty();
            minMaxUnitsNotifier_.notify();
            break;
        case SizingChange::scaleType: scaleTypeNotifier_.notify(); break;
        case SizingChange::display: displayNotifier_.notify(); break;
    }
}

void LayoutComponentStyle::linkCornerRadiusChanged(bool, bool) {
    markLayoutStyleDirty();
    cornerLinkNotifier_.notify();
    cornerRadiusNotifier_.notify();
}

void LayoutComponentStyle::cornerRadiusChanged() {
    markLayoutStyleDirty();
    cornerRadiusNotifier_.notify();
}

void LayoutComponentStyle::animationSettingChanged() {
    markLayoutStyleDirty();
    markLayoutNodeDirty();
}

void LayoutComponentStyle::flexBasisUnitsValueChanged(int64_t, int64_t) {
    flexBasisUnitsNotifier_.notify();
    markLayoutNodeDirty();
}

void LayoutComponentStyle::applyContainerStyle(native::LayoutStyleFFI& style,
                                               const LayoutSyncContext& context) {
    const auto start = context.isLtr ? native::LayoutEdge::left : native::LayoutEdge::right;
    const auto end = context.isLtr ? native::LayoutEdge::right : native::LayoutEdge::left;
    style.flexDirection(flexDirection());
    style.flexWrap(flexWrap());
    style.direction(direction());
    style.setGap(native::LayoutGutter::column, {gapHorizontal(), gapHorizontalUnits()});
    style.setGap(native::LayoutGutter::row, {gapVertical(), gapVerticalUnits()});
    style.setBorder(start, {borderLeft(), unitOf(borderLeftUnitsValue())});
    style.setBorder(end, {borderRight(), unitOf(borderRightUnitsValue())});
    style.setBorder(native::LayoutEdge::top, {borderTop(), unitOf(borderTopUnitsValue())});
    style.setBorder(native::LayoutEdge::bottom, {borderBottom(), unitOf(borderBottomUnitsValue())});
    style.setPadding(start, {paddingLeft(), unitOf(paddingLeftUnitsValue())});
    style.setPadding(end, {paddingRight(), unitOf(paddingRightUnitsValue())});
    style.setPadding(native::LayoutEdge::top, {paddingTop(), unitOf(paddingTopUnitsValue())});
    style.setPadding(native::LayoutEdge::bottom,
                     {paddingBottom(), unitOf(paddingBottomUnitsValue())});

    const auto alignment = alignmentType();
    if (isStack()) {
        syncStackContainerStyle(style, justifyItemsValue());
        const int index = static_cast<int>(alignment);
        // Left, middle and right columns of the nine boxes; the three
        // space-between types read as the same columns.
        const int column = alignment >= LayoutAlignmentType::spaceBetweenStart ? index - 9 : index % 3;
        const int row = alignment >= LayoutAlignmentType::spaceBetweenStart ? 0 : index / 3;
        static constexpr native::LayoutJustify justifies[] = {
            native::LayoutJustify::start, native::LayoutJustify::center, native::LayoutJustify::end};
        static constexpr native::LayoutAlign aligns[] = {
            native::LayoutAlign::start, native::LayoutAlign::center, native::LayoutAlign::end};
        style.justifyItems(justifies[column]);
        style.alignItems(aligns[row]);
        return;
    }
    const auto [cross, main] = containerAlignment(alignment, mainAxisIsRow());
    style.justifyContent(mainDistributeToNative(main));
    style.alignItems(crossAlignToNative(cross));
    style.alignContent(crossAlignToNative(cross));
}

void LayoutComponentStyle::applyItemStyle(native::LayoutStyleFFI& style,
                                          const LayoutSyncContext& context) {
    LayoutSizingStyle::applyItemStyle(style, context);
    const auto start = context.isLtr ? native::LayoutEdge::left : native::LayoutEdge::right;
    const auto end = context.isLtr ? native::LayoutEdge::right : native::LayoutEdge::left;
    style.positionType(positionType());
    const double ratio = aspectRatio();
    style.aspectRatio(ratio > 0 ? std::optional<double>(ratio) : std::nullopt);
    const auto marginUnit = [&](int64_t stored) {
        return context.hasLayoutParent ? unitOf(stored) : native::LayoutUnit::point;
    };
    style.setMargin(start, {marginLeft(), marginUnit(marginLeftUnitsValue())});
    style.setMargin(end, {marginRight(), marginUnit(marginRightUnitsValue())});
    style.setMargin(native::LayoutEdge::top, {marginTop(), marginUnit(marginTopUnitsValue())});
    style.setMargin(native::LayoutEdge::bottom,
                    {marginBottom(), marginUnit(marginBottomUnitsValue())});
    style.setPosition(start, {positionLeft(), unitOf(positionLeftUnitsValue())});
    style.setPosition(end, {positionRight(), unitOf(positionRightUnitsValue())});
    style.setPosition(native::LayoutEdge::top, {positionTop(), unitOf(positionTopUnitsValue())});
    style.setPosition(native::LayoutEdge::bottom,
                      {positionBottom(), unitOf(positionBottomUnitsValue())});
}

}  // namespace kavo::model
