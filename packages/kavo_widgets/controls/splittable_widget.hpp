#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>

#include <QColor>

#include "kavo_widgets/controls/split.hpp"
#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

struct SplittableWidgetSettings {
    std::shared_ptr<Split> root{};
    // Builds the content of one leaf.
    std::function<void(Build&, SplitLeaf&, SplitContext&)> leafBuilder{};
    // After every split, close and divider drag, so that the owner stores the layout.
    std::function<void()> onLayoutChanged{};
    // When an operation replaced the root node.
    std::function<void(std::shared_ptr<Split>)> onRootChange{};
    // When set and still in the tree, only this leaf is shown.
    SplitLeaf* maximizedLeaf = nullptr;
    // Smallest size of a child along its container's axis.
    double minSize = 50;
    std::optional<QColor> dividerColor{};
    // When the root is a row, a change of the available width goes to the last child only.
    bool preserveNonLastWidths = false;
    std::optional<double> maxOuterWidth{};
    // When set, dragging a divider of the root row grows or shrinks the whole
    // view: called with the requested width, answers the granted one.
    std::function<double(double)> onOuterWidthChange{};
};

// Lays a split tree out as rows and columns with draggable dividers and hands
// each leaf to the leaf builder.
class SplittableWidget : public ConfiguredView<SplittableWidgetSettings> {
public:
    const std::shared_ptr<Split>& root() const { return root_; }

    std::shared_ptr<SplitLeaf> splitLeaf(SplitLeaf& leaf, SplitDirection direction,
                                         const std::any& value);
    void closeLeaf(SplitLeaf& leaf);
    void onResizeHorizontal(SplitContainer& row, int index, double size);
    void onResizeVertical(SplitContainer& column, int index, double size);
    void preserveNonLastWidthsOnHorizontalResize(SplitContainer& row, double width);
    // Gives the tree its pixel sizes for the available size.
    void updateSizes(double width, double height);

protected:
    void initState() override;
    void didUpdate(const SplittableWidgetSettings& old) override;
    void build(Build& b) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildNode(Build& b, const std::shared_ptr<Split>& node);
    void buildContainer(Build& b, const std::shared_ptr<SplitContainer>& container);
    bool isLeafInTree(const SplitLeaf* leaf) const;
    void layoutChanged();

    std::shared_ptr<Split> root_;
};

}  // namespace kavo::ui
