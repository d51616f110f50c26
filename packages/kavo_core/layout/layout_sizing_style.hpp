// Sizing settings of a native layout node: scale types, units, minimum and
// maximum sizes, display and the item's place in a grid cell.
#pragma once

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/generated/layout_sizing_style_base.hpp"
#include "kavo_core/layout/layout_style_applier.hpp"

namespace kavo::model {

class LayoutSizingStyle : public LayoutSizingStyleBase, public LayoutStyleApplier {
public:
    ScaleType widthScaleType() const;
    ScaleType heightScaleType() const;
    native::LayoutDisplay display() const;
    native::LayoutUnit widthUnits() const;
    native::LayoutUnit heightUnits() const;
    native::LayoutUnit minWidthUnits() const;
    native::LayoutUnit minHeightUnits() const;
    native::LayoutUnit maxWidthUnits() const;
    native::LayoutUnit maxHeightUnits() const;
    void setWidthUnits(native::LayoutUnit unit) { setWidthUnitsValue(static_cast<int64_t>(unit)); }
    void setHeightUnits(native::LayoutUnit unit) {
        setHeightUnitsValue(static_cast<int64_t>(unit));
    }
    void setMinWidthUnits(native::LayoutUnit unit) {
        setMinWidthUnitsValue(static_cast<int64_t>(unit));
    }
    void setMinHeightUnits(native::LayoutUnit unit) {
        setMinHeightUnitsValue(static_cast<int64_t>(unit));
    }
    void setMaxWidthUnits(native::LayoutUnit unit) {
        setMaxWidthUnitsValue(static_cast<int64_t>(unit));
    }
    void setMaxHeightUnits(native::LayoutUnit unit) {
        setMaxHeightUnitsValue(static_cast<int64_t>(unit));
    }

    void applyBaseStyle(native::LayoutStyleFFI& style) override;
    void applyItemStyle(native::LayoutStyleFFI& style, const LayoutSyncContext& context) override;

protected:
    // How a sizing change is announced depends on the kind of style.
    enum class SizingChange { node, size, minMaxUnits, scaleType, display };
    virtual void sizingChanged(SizingChange change) = 0;
    // The display written when the style's own display is not none.
    virtual native::LayoutDisplay shownDisplay() const { return native::LayoutDisplay::flex; }

    void hugUnboundedChanged(bool, bool) override { sizingChanged(SizingChange::node); }
    void flexChanged(double, double) override { sizingChanged(SizingChange::node); }
    void flexGrowChanged(double, double) override { sizingChanged(SizingChange::node); }
    void flexShrinkChanged(double, double) override { sizingChanged(SizingChange::node); }
    void alignSelfValueChanged(int64_t, int64_t) override { sizingChanged(SizingChange::node); }
    void justifySelfValueChanged(int64_t, int64_t) override { sizingChanged(SizingChange::node); }
    void minWidthChanged(double, double) override { sizingChanged(SizingChange::size); }
    void maxWidthChanged(double, double) override { sizingChanged(SizingChange::size); }
    void minHeightChanged(double, double) override { sizingChanged(SizingChange::size); }
    void maxHeightChanged(double, double) override { sizingChanged(SizingChange::size); }
    void widthUnitsValueChanged(int64_t, int64_t) override { sizingChanged(SizingChange::size); }
    void heightUnitsValueChanged(int64_t, int64_t) override { sizingChanged(SizingChange::size); }
    void minWidthUnitsValueChanged(int64_t, int64_t) override {
        sizingChanged(SizingChange::minMaxUnits);
    }
    void maxWidthUnitsValueChanged(int64_t, int64_t) override {
        sizingChanged(SizingChange::minMaxUnits);
    }
    void minHeightUnitsValueChanged(int64_t, int64_t) override {
        sizingChanged(SizingChange::minMaxUnits);
    }
    void maxHeightUnitsValueChanged(int64_t, int64_t) override {
        sizingChanged(SizingChange::minMaxUnits);
    }
    void layoutWidthScaleTypeChanged(int64_t, int64_t) override {
        sizingChanged(SizingChange::scaleType);
    }
    void layoutHeightScaleTypeChanged(int64_t, int64_t) override {
        sizingChanged(SizingChange::scaleType);
    }
    void displayValueChanged(int64_t, int64_t) override { sizingChanged(SizingChange::display); }
};

}  // namespace kavo::model
