// The sizing style of a node that is not a layout component.
#pragma once

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/generated/layout_node_style_base.hpp"

namespace kavo::model {

// The sizing style of an object with its own node that is not a layout.
class LayoutNodeStyle : public LayoutNodeStyleBase {
public:
    // Any sizing value changed.
    utilities::ChangeNotifier& sizingNotifier() { return sizingNotifier_.get(); }
    void onSizingPropertyChanged() { sizingNotifier_.notify(); }

protected:
    void sizingChanged(SizingChange /*change*/) override { onSizingPropertyChanged(); }
    void widthChanged(double, double) override { onSizingPropertyChanged(); }
    void heightChanged(double, double) override { onSizingPropertyChanged(); }
    void fractionalWidthChanged(double, double) override { onSizingPropertyChanged(); }
    void fractionalHeightChanged(double, double) override { onSizingPropertyChanged(); }

private:
    LazyNotifier sizingNotifier_;
};

}  // namespace kavo::model
