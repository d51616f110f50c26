// A drawable box that takes part in flex, grid and stack layout. It owns one
// native node and one native style; the artboard is the layout root.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/generated/layout_component_base.hpp"
#include "kavo_core/layout/layout_node_provider.hpp"
#include "kavo_core/layout/layout_style_applier.hpp"
#include "kavo_native/math/aabb.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::native {
class LayoutNodeFFI;
class LayoutStyleFFI;
}  // namespace kavo::native

namespace kavo::model {

class LayoutComponentStyle;

class LayoutComponent : public LayoutComponentBase,
                        public LayoutNodeProvider,
                        public LayoutStyleApplier {
public:
    LayoutComponent();
    ~LayoutComponent() override;

    // ---- Style ----
    LayoutComponentStyle* style() const;
    void setStyle(LayoutComponentStyle* style);
    void markLayoutStyleDirty();
    void notifyChangeLayoutStyle() { layoutStyleChanged_.notify(); }
    utilities::ChangeNotifier& layoutStyleChanged() { return layoutStyleChanged_.get(); }
    utilities::ChangeNotifier& layoutErrorStateChanged() { return layoutErrorStateChanged_.get(); }
    bool hasLayoutError() const { return hasLayoutError_; }

    // ---- Layout provider ----
    std::vector<native::LayoutNode*> layoutNodes() override;
    void syncStyle() override;
    void markLayoutNodeDirty(bool shouldForceUpdateLayoutBounds = false) override;
    void updateLayoutBounds(bool animate) override;
    // Providers below in hierarchy order, through groups and solos.
    void forEachLayoutProvider(
        const std::function<void(Component&, LayoutNodeProvider&)>& callback);
    void syncLayoutChildren();
    bool isLeaf();
    LayoutComponent* layoutParent() const;
    native::LayoutNodeFFI* layoutNode() const { return layoutNode_.get(); }
    native::LayoutStyleFFI* layoutStyle() const { return layoutStyle_.get(); }
    // Layout animation comes later: boxes apply at once.
    bool animates() const { return false; }

    void applyBaseStyle(native::LayoutStyleFFI& style) override;
    void applyContainerStyle(native::LayoutStyleFFI& style,
                             const LayoutSyncContext& context) override;
    LayoutSyncContext syncContext() const;
    native::LayoutSize measure(double width, native::LayoutMeasureMode widthMode, double height,
                               native::LayoutMeasureMode heightMode);

    std::optional<double> forcedWidth() const { return forcedWidth_; }
    std::optional<double> forcedHeight() const { return forcedHeight_; }
    void setForcedWidth(std::optional<double> value);
    void setForcedHeight(std::optional<double> value);

    // ---- Computed box ----
    const native::Layout& layout() const { return layout_; }
    native::AABB layoutBounds() const;
    double layoutX() const { return layout_.left; }
    double layoutY() const { return layout_.top; }
    double layoutWidth() const { return layout_.width; }
    double layoutHeight() const { return layout_.height; }
    // Tests the layout's own box (unless passing unclipped through a layout
    // that does not clip); ancestors act as clips.
    bool hitTestPoint(const native::Vec2D& point, bool passUnclipped, bool isTarget) const override;
    native::LayoutPadding padding() const;
    double innerWidth() const;
    double innerHeight() const;
    double gapHorizontal() const;
    double gapVertical() const;
    std::pair<LayoutCrossAlign, LayoutMainDistribute> childAlignment() const;
    bool mainAxisIsRow() const;
    bool mainAxisIsColumn() const;
    bool mainAxisIsReverse() const;
    bool parentMainAxisIsRow() const;
    bool parentIsGridLike() const;
    bool isGridContainer() const;
    bool hugsLines() const;
    bool wrapsLines() const;
    std::optional<native::LayoutDirection> actualDirection() const;
    bool isLayoutCollapsed() const;
    double layoutOffsetX() const override;
    double layoutOffsetY() const override;
    // (left, top) in the layout parent's box; under an artboard its origin
    // is taken off.
    native::Vec2D layoutTranslation() const;

    // ---- Component ----
    void onAddedDirty() override;
    void onAdded() override;
    void onRemoved() override;
    void composeWorldTransform() override;
    // The layout parent's child constraints (scrolling) go before our own.
    void updateConstraints() override;
    void propagateCollapseToChildren(bool collapse) override;
    bool validate() override;
    bool exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const override;
    void writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const override;
    std::string defaultName() const override { return "Layout"; }

protected:
    void styleIdChanged(const core::Id& from, const core::Id& to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    void childOrderChanged(const fractional::FractionalIndex& from,
                           const fractional::FractionalIndex& to) override;
    void widthChanged(double, double) override { layoutValueChanged(); }
    void heightChanged(double, double) override { layoutValueChanged(); }
    void fractionalWidthChanged(double, double) override { layoutValueChanged(); }
    void fractionalHeightChanged(double, double) override { layoutValueChanged(); }
    // A hidden layout collapses its children whatever its parent says.
    bool choosesChildCollapse() const override { return true; }
    void collapseAddedChild(Component& child) override;

private:
    void layoutValueChanged();
    void listenToStyle(LayoutComponentStyle& style);
    void resyncChildProviderStyles();

    std::shared_ptr<native::LayoutNodeFFI> layoutNode_;
    std::unique_ptr<native::LayoutStyleFFI> layoutStyle_;
    std::weak_ptr<core::Core> style_;
    std::vector<utilities::Subscription> styleSubscriptions_;
    native::Layout layout_;
    bool shouldForceUpdateLayoutBounds_ = false;
    bool hasLayoutError_ = false;
    std::optional<double> forcedWidth_, forcedHeight_;
    LazyNotifier layoutStyleChanged_, layoutErrorStateChanged_;
    mutable bool writingBackup_ = false;
};

// The nearest LayoutComponent above the component (an artboard counts).
LayoutComponent* layoutParentOf(const Component& component);

}  // namespace kavo::model
