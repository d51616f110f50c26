#include "kavo_widgets/controls/splittable_widget.hpp"

#include <algorithm>
#include <cmath>

#include <QPointer>
#include <QResizeEvent>

#include "kavo_widgets/controls/resize_panel.hpp"
#include "kavo_widgets/framework/basic_views.hpp"

namespace kavo::ui {
namespace {

// The context a leaf's content gets; stays harmless after the view is gone.
class WidgetSplitContext : public SplitContext {
public:
    WidgetSplitContext(SplittableWidget& widget, SplitLeaf& leaf) : widget_(&widget), leaf_(leaf) {}
    SplitLeaf& leaf() const override { return leaf_; }
    void close() override {
        if (widget_ && leaf_.canClose()) widget_->closeLeaf(leaf_);
    }
    std::shared_ptr<SplitLeaf> split(SplitDirection direction, const std::any& value) override {
        return widget_ ? widget_->splitLeaf(leaf_, direction, value) : nullptr;
    }

private:
    QPointer<SplittableWidget> widget_;
    SplitLeaf& leaf_;
};

struct SplitBoxSettings {
    bool horizontal = true;
    // Extent of each child but the last along the axis; the last fills the rest.
    std::vector<double> extents{};
    std::vector<ViewBuilder> children{};
};

// Lays its children out side by side (row) or stacked (column).
class SplitBox : public ConfiguredView<SplitBoxSettings> {
public:
    void layoutChildren() override {
        const auto kids = childViews();
        const bool horizontal = settings().horizontal;
        const int total = horizontal ? width() : height();
        int at = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            int extent = total - at;
            if (i + 1 < kids.size() && i < settings().extents.size()) {
                const double e = settings().extents[i];
                extent = std::clamp(static_cast<int>(std::lround(std::isfinite(e) ? e : 0.0)), 0,
                                    std::max(0, total - at));
            }
            kids[i]->setGeometry(horizontal ? QRect(at, 0, extent, height())
                                            : QRect(0, at, width(), extent));
            at += extent;
        }
    }

protected:
    void didUpdate(const SplitBoxSettings&) override { markNeedsLayout(); }
    void build(Build& b) override {
        for (const auto& child : settings().children)
            b.add<Padding>({.padding = {}, .child = child});
    }
};

struct SplitLeafViewSettings {
    ViewBuilder content{};
};

class SplitLeafView : public ConfiguredView<SplitLeafViewSettings> {
protected:
    void build(Build& b) override { b.add(settings().content); }
};

ViewKey keyOf(const Split& node) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&node));
}

}  // namespace

void SplittableWidget::initState() {
    root_ = settings().root;
}

void SplittableWidget::didUpdate(const SplittableWidgetSettings& old) {
    if (old.root != settings().root) root_ = settings().root;
}

void SplittableWidget::layoutChanged() {
    if (auto cb = settings().onLayoutChanged) cb();
}

std::shared_ptr<SplitLeaf> SplittableWidget::splitLeaf(SplitLeaf& leaf, SplitDirection direction,
                                                       const std::any& value) {
    std::shared_ptr<SplitLeaf> fresh;
    setState([&] {
        std::shared_ptr<Split> newRoot;
        const bool wasRoot = root_.get() == &leaf;
        fresh = leaf.split(direction, value, &newRoot);
        if (wasRoot && newRoot) {
            root_ = newRoot;
            if (auto cb = settings().onRootChange) cb(root_);
        }
    });
    layoutChanged();
    return fresh;
}

void SplittableWidget::closeLeaf(SplitLeaf& leaf) {
    if (!mounted()) return;
    setState([&] {
        auto keep = leaf.shared_from_this();
        leaf.closeInTree();
        auto leaves = root_->leaves();
        if (!leaves.empty()) {
            Split* top = leaves.front();
            while (top->parent != nullptr) top = top->parent;
            root_ = top->shared_from_this();
            if (auto cb = settings().onRootChange) cb(root_);
        }
    });
    layoutChanged();
}

void SplittableWidget::preserveNonLastWidthsOnHorizontalResize(SplitContainer& row, double width) {
    const auto& kids = row.children();
    if (!(row.pixelWidth > 0) || !(width > 0) || width == row.pixelWidth || kids.size() < 2) return;
    const double minSize = settings().minSize;
    std::vector<double> widths;
    double sum = 0;
    for (std::size_t i = 0; i + 1 < kids.size(); ++i) {
        widths.push_back(std::max(kids[i]->pixelWidth, minSize));
        sum += widths.back();
    }
    const double remainder = width - sum;
    if (remainder < minSize) return;
    for (std::size_t i = 0; i + 1 < kids.size(); ++i)
        kids[i]->percentage = clampShare(widths[i] / width);
    kids.back()->percentage = clampShare(remainder / width);
}

void SplittableWidget::updateSizes(double width, double height) {
    if (!root_) return;
    if (settings().preserveNonLastWidths && root_->type() == SerializedSplitType::row) {
        preserveNonLastWidthsOnHorizontalResize(static_cast<SplitContainer&>(*root_), width);
    }
    root_->updatePixelSizes(width, height);
}

void SplittableWidget::onResizeHorizontal(SplitContainer& row, int index, double x) {
    setState([&] {
        auto& kids = row.children();
        if (index < 0 || static_cast<std::size_t>(index) + 1 >= kids.size()) return;
        const std::size_t i = static_cast<std::size_t>(index);
        const double b = kids[i]->pixelWidth;
        const double c = kids[i + 1]->pixelWidth;
        const double d = row.pixelWidth;
        const double minSize = settings().minSize;
        if (!settings().onOuterWidthChange) {
            double a = x;
            double n = c - (x - b);
            if (n < minSize) {
                const double delta = std::min(x - b, std::max(0.0, c - minSize));
                a = b + delta;
                n = c - delta;
            }
            if (!(d > 0)) return;
            for (std::size_t k = 0; k < kids.size(); ++k) {
                const double w = k == i ? a : k == i + 1 ? n : kids[k]->pixelWidth;
                kids[k]->percentage = clampShare(w / d);
            }
            row.updatePixelSizes(d, row.pixelHeight);
            return;
        }
        double total = settings().onOuterWidthChange(d + (x - b));
        if (total < minSize) total = d;
        if (!(total > 0)) return;
        const double a = b + (total - d);
        if (a < minSize) return;
        for (std::size_t k = 0; k < kids.size(); ++k) {
            kids[k]->percentage = clampShare((k == i ? a : kids[k]->pixelWidth) / total);
        }
        row.updatePixelSizes(total, row.pixelHeight);
    });
    layoutChanged();
}

void SplittableWidget::onResizeVertical(SplitContainer& column, int index, double y) {
    setState([&] {
        auto& kids = column.children();
        if (index < 0 || static_cast<std::size_t>(index) + 1 >= kids.size() ||
            !(column.pixelHeight > 0))
            return;
        const std::size_t i = static_cast<std::size_t>(index);
        const double p = kids[i]->percentage;
        const double q = y / column.pixelHeight;
        kids[i]->percentage = q;
        kids[i + 1]->percentage = clampShare(kids[i + 1]->percentage - (q - p));
        kids[i]->percentage = clampShare(kids[i]->percentage);
    });
    layoutChanged();
}

bool SplittableWidget::isLeafInTree(const SplitLeaf* leaf) const {
    if (leaf == nullptr || !root_) return false;
    if (root_.get() == leaf) return true;
    return !root_->forEachLeaf([&](SplitLeaf& l) { return &l != leaf; });
}

void SplittableWidget::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    // Pixel sizes and handle limits depend on the size, as in a layout-time builder.
    if (mounted() && event->oldSize() != event->size()) rebuildForLayout();
}

void SplittableWidget::build(Build& b) {
    if (!root_) return;
    updateSizes(width(), height());
    SplitLeaf* maximized = settings().maximizedLeaf;
    if (maximized != nullptr && isLeafInTree(maximized)) {
        buildNode(b, std::static_pointer_cast<Split>(maximized->shared_from_this()));
        return;
    }
    buildNode(b, root_);
}

void SplittableWidget::buildNode(Build& b, const std::shared_ptr<Split>& node) {
    switch (node->type()) {
        case SerializedSplitType::leaf: {
            auto leaf = std::static_pointer_cast<SplitLeaf>(node);
            auto context = std::make_shared<WidgetSplitContext>(*this, *leaf);
            leaf->splitContext = context;
            auto builder = settings().leafBuilder;
            b.add<SplitLeafView>({.content =
                                      [builder, leaf, context](Build& b) {
                                          if (builder) builder(b, *leaf, *context);
                                      }},
                                 leaf->id);
            break;
        }
        case SerializedSplitType::row:
        case SerializedSplitType::column:
            buildContainer(b, std::static_pointer_cast<SplitContainer>(node));
            break;
    }
}

void SplittableWidget::buildContainer(Build& b, const std::shared_ptr<SplitContainer>& container) {
    const bool horizontal = container->type() == SerializedSplitType::row;
    const auto& kids = container->children();
    const double minSize = settings().minSize;
    SplitBoxSettings box;
    box.horizontal = horizontal;
    std::weak_ptr<SplitContainer> weakContainer = container;
    QPointer<SplittableWidget> self(this);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        std::shared_ptr<Split> child = kids[i];
        ViewBuilder content = [this, child](Build& b) { buildNode(b, child); };
        if (i + 1 == kids.size()) {
            box.children.push_back(std::move(content));
            continue;
        }
        const double extent = horizontal ? child->pixelWidth : child->pixelHeight;
        const double next = horizontal ? kids[i + 1]->pixelWidth : kids[i + 1]->pixelHeight;
        double maxSize = std::max(extent, extent + next - minSize);
        if (horizontal && settings().onOuterWidthChange && settings().maxOuterWidth &&
            container->pixelWidth < *settings().maxOuterWidth) {
            maxSize = extent + (*settings().maxOuterWidth - container->pixelWidth);
        }
        box.extents.push_back(extent);
        ResizePanelSettings panel;
        panel.direction = horizontal ? ResizeDirection::horizontal : ResizeDirection::vertical;
        panel.side = ResizeSide::end;
        panel.initialSize = extent;
        panel.size = extent;
        panel.minSize = minSize;
        panel.maxSize = maxSize;
        panel.grabThickness = 10;
        panel.grabPlacement = 2;
        panel.linePlacement = -2;
        panel.lineThickness = horizontal ? 2 : 1;
        panel.lineColor = settings().dividerColor;
        const int index = static_cast<int>(i);
        panel.onResize = [self, weakContainer, index, horizontal](double size, QPointF) {
            auto c = weakContainer.lock();
            if (!self || !c) return;
            if (horizontal) {
                self->onResizeHorizontal(*c, index, size);
            } else {
                self->onResizeVertical(*c, index, size);
            }
        };
        panel.onDoubleClick = [self, weakContainer] {
            auto c = weakContainer.lock();
            if (self && c) self->setState([&] { c->divideSpaceEqually(); });
        };
        const QMargins inset = horizontal ? QMargins(0, 0, 2, 0) : QMargins(0, 0, 0, 2);
        panel.child = [content, inset](Build& b) {
            b.add<Padding>({.padding = inset, .child = content});
        };
        box.children.push_back([panel](Build& b) { b.add<ResizePanel>(panel); });
    }
    b.add<SplitBox>(std::move(box), keyOf(*container));
}

}  // namespace kavo::ui
