// The authored flex, grid and stack settings of one layout component.
#pragma once

#include <utility>
#include <vector>

#include "kavo_core/generated/layout_component_style_base.hpp"

namespace kavo::model {

// (cross, main) of an alignment type for a row or column main axis.
std::pair<LayoutCrossAlign, LayoutMainDistribute> containerAlignment(
    LayoutAlignmentType alignment, bool isRow);

class LayoutComponentStyle : public LayoutComponentStyleBase {
public:
    LayoutType layoutType() const;
    void setLayoutType(LayoutType type) { setLayoutTypeValue(static_cast<int64_t>(type)); }
    bool isGrid() const { return layoutType() != LayoutType::flex; }
    bool isStack() const { return layoutType() == LayoutType::stack; }
    native::LayoutFlexDirection flexDirection() const;
    void setFlexDirection(native::LayoutFlexDirection value) {
        setFlexDirectionValue(static_cast<int64_t>(value));
    }
    native::LayoutWrap flexWrap() const;
    void setFlexWrap(native::LayoutWrap value) { setFlexWrapValue(static_cast<int64_t>(value)); }
    native::LayoutDirection direction() const;
    native::LayoutPosition positionType() const;
    void setPositionType(native::LayoutPosition value) {
        setPositionTypeValue(static_cast<int64_t>(value));
    }
    bool isAbsolute() const { return positionType() == native::LayoutPosition::absolute; }
    bool isRelative() const { return positionType() == native::LayoutPosition::relative; }
    void makeAbsolute() { setPositionTypeValue(2); }
    void makeRelative() { setPositionTypeValue(1); }
    LayoutAlignmentType alignmentType() const;
    void setAlignmentType(LayoutAlignmentType value) {
        setLayoutAlignmentType(static_cast<int64_t>(value));
    }
    LayoutStyleInterpolation interpolation() const;
    LayoutAnimationStyle animationStyle() const;
    native::LayoutUnit unitOf(int64_t stored) const;
    native::LayoutUnit flexBasisUnits() const { return unitOf(flexBasisUnitsValue()); }
    native::LayoutUnit gapHorizontalUnits() const { return unitOf(gapHorizontalUnitsValue()); }
    native::LayoutUnit gapVerticalUnits() const { return unitOf(gapVerticalUnitsValue()); }
    void setAllPadding(double value);
    bool mainAxisIsRow() const;

    // Fired by markLayoutNodeDirty / markLayoutStyleDirty and by the changes
    // named after them; the owning layout component listens.
    void markLayoutNodeDirty() { layoutNodeNotifier_.notify(); }
    void markLayoutStyleDirty() { layoutStyleNotifier_.notify(); }
    utilities::ChangeNotifier& layoutNodeNotifier() { return layoutNodeNotifier_.get(); }
    utilities::ChangeNotifier& layoutStyleNotifier() { return layoutStyleNotifier_.get(); }
    utilities::ChangeNotifier& displayNotifier() { return displayNotifier_.get(); }
    utilities::ChangeNotifier& positionTypeNotifier() { return positionTypeNotifier_.get(); }
    utilities::ChangeNotifier& scaleTypeNotifier() { return scaleTypeNotifier_.get(); }
    utilities::ChangeNotifier& layoutTypeNotifier() { return layoutTypeNotifier_.get(); }
    utilities::ChangeNotifier& flexDirectionNotifier() { return flexDirectionNotifier_.get(); }
    utilities::ChangeNotifier& directionNotifier() { return directionNotifier_.get(); }
    utilities::ChangeNotifier& minMaxUnitsNotifier() { return minMaxUnitsNotifier_.get(); }
    utilities::ChangeNotifier& cornerLinkNotifier() { return cornerLinkNotifier_.get(); }
    utilities::ChangeNotifier& flexBasisUnitsNotifier() { return flexBasisUnitsNotifier_.get(); }
    utilities::ChangeNotifier& cornerRadiusNotifier() { return cornerRadiusNotifier_.get(); }

    void applyContainerStyle(native::LayoutStyleFFI& style,
                             const LayoutSyncContext& context) override;
    void applyItemStyle(native::LayoutStyleFFI& style, const LayoutSyncContext& context) override;

    std::string defaultName() const override { return "Layout Style"; }
    bool validate() override;

protected:
    void sizingChanged(SizingChange change) override;
    native::LayoutDisplay shownDisplay() const override;

    // Everything that only changes the native layout.
    void gapHorizontalChanged(double, double) override { markLayoutNodeDirty(); }
    void gapVerticalChanged(double, double) override { markLayoutNodeDirty(); }
    void borderLeftChanged(double, double) override { markLayoutNodeDirty(); }
    void borderRightChanged(double, double) override { markLayoutNodeDirty(); }
    void borderTopChanged(double, double) override { markLayoutNodeDirty(); }
    void borderBottomChanged(double, double) override { markLayoutNodeDirty(); }
    void marginLeftChanged(double, double) override { markLayoutNodeDirty(); }
    void marginRightChanged(double, double) override { markLayoutNodeDirty(); }
    void marginTopChanged(double, double) override { markLayoutNodeDirty(); }
    void marginBottomChanged(double, double) override { markLayoutNodeDirty(); }
    void paddingLeftChanged(double, double) override { markLayoutNodeDirty(); }
    void paddingRightChanged(double, double) override { markLayoutNodeDirty(); }
    void paddingTopChanged(double, double) override { markLayoutNodeDirty(); }
    void paddingBottomChanged(double, double) override { markLayoutNodeDirty(); }
    void positionLeftChanged(double, double) override { markLayoutNodeDirty(); }
    void positionRightChanged(double, double) override { markLayoutNodeDirty(); }
    void positionTopChanged(double, double) override { markLayoutNodeDirty(); }
    void positionBottomChanged(double, double) override { markLayoutNodeDirty(); }
    void positionLeftUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void positionRightUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void positionTopUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void positionBottomUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void flexBasisChanged(double, double) override { markLayoutNodeDirty(); }
    void aspectRatioChanged(double, double) override { markLayoutNodeDirty(); }
    void edgeConstraintsChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void layoutAlignmentTypeChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void alignContentValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void alignItemsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void justifyContentValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void flexWrapValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void overflowValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void intrinsicallySizedValueChanged(bool, bool) override { markLayoutNodeDirty(); }
    void borderLeftUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void borderRightUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void borderTopUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void borderBottomUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void marginLeftUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void marginRightUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void marginTopUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void marginBottomUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void paddingLeftUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void paddingRightUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void paddingTopUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void paddingBottomUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void gapHorizontalUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void gapVerticalUnitsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }
    void justifyItemsValueChanged(int64_t, int64_t) override { markLayoutNodeDirty(); }

    void positionTypeValueChanged(int64_t, int64_t) override { positionTypeNotifier_.notify(); }
    void flexDirectionValueChanged(int64_t, int64_t) override { flexDirectionNotifier_.notify(); }
    void directionValueChanged(int64_t, int64_t) override { directionNotifier_.notify(); }
    void layoutTypeValueChanged(int64_t, int64_t) override { layoutTypeNotifier_.notify(); }
    void linkCornerRadiusChanged(bool, bool) override;
    void cornerRadiusTLChanged(double, double) override { cornerRadiusChanged(); }
    void cornerRadiusTRChanged(double, double) override { cornerRadiusChanged(); }
    void cornerRadiusBLChanged(double, double) override { cornerRadiusChanged(); }
    void cornerRadiusBRChanged(double, double) override { cornerRadiusChanged(); }
    void animationStyleTypeChanged(int64_t, int64_t) override { animationSettingChanged(); }
    void interpolationTypeChanged(int64_t, int64_t) override { animationSettingChanged(); }
    void interpolationTimeChanged(double, double) override { animationSettingChanged(); }
    void interpolatorIdChanged(const core::Id&, const core::Id&) override {
        animationSettingChanged();
    }
    void flexBasisUnitsValueChanged(int64_t, int64_t) override;

private:
    void cornerRadiusChanged();
    void animationSettingChanged();

    LazyNotifier layoutNodeNotifier_, layoutStyleNotifier_, displayNotifier_,
        positionTypeNotifier_, scaleTypeNotifier_, layoutTypeNotifier_, flexDirectionNotifier_,
        directionNotifier_, minMaxUnitsNotifier_, cornerLinkNotifier_, flexBasisUnitsNotifier_,
        cornerRadiusNotifier_;
};

}  // namespace kavo::model
