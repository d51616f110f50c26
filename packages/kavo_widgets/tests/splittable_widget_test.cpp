#include "kavo_widgets/controls/splittable_widget.hpp"

#include <gtest/gtest.h>

#include <map>

#include "kavo_widgets/controls/cursor_view.hpp"
#include "kavo_widgets/controls/resize_panel.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "split_test_support.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;
using namespace std::chrono_literals;

struct LeafProbeSettings {
    std::int64_t id = 0;
};
class LeafProbe : public ConfiguredView<LeafProbeSettings> {};

class SplittableWidgetTest : public ::testing::Test {
protected:
    void mount(QSize size = QSize(800, 600)) {
        tester.resize(size);
        tester.mount([this](Build& b) {
            SplittableWidgetSettings s;
            s.root = root;
            s.leafBuilder = [this](Build& b, SplitLeaf& leaf, SplitContext& ctx) {
                contexts[leaf.id] = &ctx;
                b.add<LeafProbe>({.id = leaf.id});
            };
            s.onLayoutChanged = [this] { ++layoutChanges; };
            s.onRootChange = [this](std::shared_ptr<Split> r) {
                root = r;
                rootChanges.push_back(r.get());
            };
            s.maximizedLeaf = maximized;
            s.minSize = minSize;
            s.preserveNonLastWidths = preserve;
            s.onOuterWidthChange = outer;
            s.maxOuterWidth = maxOuter;
            b.add<SplittableWidget>(s);
        });
        tester.pump();
    }
    std::map<std::int64_t, QRect> leafRects() {
        std::map<std::int64_t, QRect> out;
        for (auto* p : tester.findAll<LeafProbe>()) {
            out[p->settings().id] = QRect(p->mapTo(&tester.host(), QPoint(0, 0)), p->size());
        }
        return out;
    }
    static std::shared_ptr<SplitRow> rowOf(const std::vector<double>& shares) {
        return testing::rowOf(shares);
    }

    ViewTester tester{QSize(800, 600)};
    std::shared_ptr<Split> root = std::make_shared<SplitLeaf>();
    std::map<std::int64_t, SplitContext*> contexts;
    int layoutChanges = 0;
    std::vector<Split*> rootChanges;
    SplitLeaf* maximized = nullptr;
    double minSize = 50;
    bool preserve = false;
    std::function<double(double)> outer;
    std::optional<double> maxOuter;
};

TEST_F(SplittableWidgetTest, SplitFromTheLeafContentMakesARowRoot) {
    mount();
    auto first = std::static_pointer_cast<SplitLeaf>(root);
    auto fresh = contexts.at(first->id)->splitRight();
    ASSERT_EQ(rootChanges.size(), 1u);
    EXPECT_EQ(rootChanges[0]->type(), SerializedSplitType::row);
    EXPECT_EQ(layoutChanges, 1);
    tester.pump();
    auto rects = leafRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[first->id], QRect(0, 0, 398, 600));  // inset 2 on the divider edge
    EXPECT_EQ(rects[fresh->id], QRect(400, 0, 400, 600));
}

TEST_F(SplittableWidgetTest, ClosingOneOfTwoMakesTheOtherRoot) {
    root = rowOf({0.5, 0.5});
    mount();
    auto leaves = root->leaves();
    const auto survivor = leaves[1]->id;
    contexts.at(leaves[0]->id)->close();
    ASSERT_EQ(rootChanges.size(), 1u);
    EXPECT_EQ(rootChanges[0]->type(), SerializedSplitType::leaf);
    EXPECT_DOUBLE_EQ(rootChanges[0]->percentage, 1.0);
    tester.pump();
    auto rects = leafRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[survivor], QRect(0, 0, 800, 600));
    // The last leaf cannot be closed.
    contexts.at(survivor)->close();
    EXPECT_EQ(rootChanges.size(), 1u);
}

TEST_F(SplittableWidgetTest, WidthPreservationGivesChangesToTheLastChild) {
    minSize = 205;
    preserve = true;
    root = rowOf({300.0 / 950, 250.0 / 950, 400.0 / 950});
    mount(QSize(950, 400));
    tester.resize(QSize(1100, 400));
    tester.pump();
    auto kids = static_cast<SplitContainer&>(*root).children();
    EXPECT_NEAR(kids[0]->pixelWidth, 300, 1e-6);
    EXPECT_NEAR(kids[1]->pixelWidth, 250, 1e-6);
    EXPECT_NEAR(kids[2]->pixelWidth, 550, 1e-6);
    tester.resize(QSize(700, 400));
    tester.pump();
    // 700 - 550 is below the minimum: everything shrinks in proportion.
    EXPECT_NEAR(kids[0]->pixelWidth, 700 * 300.0 / 1100, 1e-6);
    EXPECT_NEAR(kids[2]->pixelWidth, 700 * 550.0 / 1100, 1e-6);
}

TEST_F(SplittableWidgetTest, DividerDragKeepsTheNeighboursMinimum) {
    minSize = 205;
    root = rowOf({300.0 / 550, 250.0 / 550});
    mount(QSize(550, 300));
    const int before = layoutChanges;
    tester.down({297, 100});
    tester.move({377, 100});
    tester.up({377, 100});
    auto kids = static_cast<SplitContainer&>(*root).children();
    EXPECT_NEAR(kids[0]->pixelWidth, 345, 1e-6);
    EXPECT_NEAR(kids[1]->pixelWidth, 205, 1e-6);
    EXPECT_EQ(layoutChanges, before + 1);
    tester.pump();
    EXPECT_EQ(leafRects()[kids[1]->leaves()[0]->id].left(), 345);
}

TEST_F(SplittableWidgetTest, DividerDoubleClickDividesEqually) {
    root = rowOf({0.3, 0.7});
    mount();
    tester.tap({237, 100});
    tester.pump(100ms);
    tester.tap({237, 100});
    tester.pump();
    auto kids = static_cast<SplitContainer&>(*root).children();
    EXPECT_DOUBLE_EQ(kids[0]->percentage, 0.5);
    EXPECT_EQ(layoutChanges, 0);
}

TEST_F(SplittableWidgetTest, ColumnDragMovesTheShareBetweenNeighbours) {
    auto column = std::make_shared<SplitColumn>();
    column->addChild(std::make_shared<SplitLeaf>());
    column->addChild(std::make_shared<SplitLeaf>());
    root = column;
    mount(QSize(400, 600));
    tester.down({100, 297});
    tester.move({100, 357});
    tester.up({100, 357});
    EXPECT_DOUBLE_EQ(column->children()[0]->percentage, 0.6);
    EXPECT_DOUBLE_EQ(column->children()[1]->percentage, 0.4);
}

TEST_F(SplittableWidgetTest, OuterWidthChangeGrowsTheWholeRow) {
    std::vector<double> asked;
    outer = [&](double w) {
        asked.push_back(w);
        return w;
    };
    maxOuter = 1000;
    root = rowOf({0.5, 0.5});
    mount(QSize(600, 300));
    tester.down({297, 100});
    tester.move({347, 100});
    tester.up({347, 100});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0], 650);
    auto& kids = static_cast<SplitContainer&>(*root).children();
    EXPECT_NEAR(kids[0]->pixelWidth, 350, 1e-6);
    EXPECT_NEAR(kids[1]->pixelWidth, 300, 1e-6);
}

TEST_F(SplittableWidgetTest, MaximizedLeafAloneUnlessGoneFromTheTree) {
    root = rowOf({0.5, 0.5});
    auto second = root->leaves()[1];
    maximized = second;
    mount();
    auto rects = leafRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[second->id], QRect(0, 0, 800, 600));
    SplitLeaf stray;
    maximized = &stray;
    mount();
    EXPECT_EQ(leafRects().size(), 2u);
}

TEST(ResizePanelTest, DragClampsToTheWindowAndStartSideInverts) {
    ViewTester tester(QSize(500, 400));
    std::vector<double> sizes;
    ResizeSide side = ResizeSide::end;
    auto root = [&](Build& b) {
        b.add<ResizePanel>({.side = side,
                            .initialSize = 200,
                            .minSize = 50,
                            .maxSize = 10000,
                            .onResize = [&](double s, QPointF) { sizes.push_back(s); }});
    };
    tester.mount(root);
    tester.down({495, 10});  // the grab area at the end edge
    tester.move({900, 10});
    tester.move({495.4, 10});
    tester.up({495.4, 10});
    EXPECT_EQ(sizes, (std::vector<double>{490 /* window 500 - 10 */, 200}));
    sizes.clear();
    side = ResizeSide::start;
    tester.mount(root);
    tester.pump(1s);
    tester.down({3, 10});
    tester.move({-100, 10});
    tester.up({-100, 10});
    EXPECT_EQ(sizes, (std::vector<double>{303}));
}

TEST(ResizePanelTest, NoHoverStateWhileTheMouseCursorIsHidden) {
    ViewTester tester(QSize(500, 400));
    tester.mount([](Build& b) {
        b.add<CursorView>({.child = [](Build& b) { b.add<ResizePanel>({.initialSize = 200}); }});
    });
    auto* panel = tester.find<ResizePanel>();
    tester.hover({495, 10});
    EXPECT_TRUE(panel->hovered());
    auto hidden = tester.find<CursorView>()->cursor().hide();
    EXPECT_FALSE(panel->hovered());
    hidden->remove();
    EXPECT_TRUE(panel->hovered());
}

TEST(ResizePanelTest, QuickStillSecondDragIsADoubleClick) {
    ViewTester tester(QSize(500, 400));
    int doubles = 0;
    tester.mount([&](Build& b) {
        b.add<ResizePanel>({.initialSize = 200, .onDoubleClick = [&] { ++doubles; }});
    });
    tester.tap({495, 10});
    tester.pump(300ms);
    tester.tap({496, 10});
    EXPECT_EQ(doubles, 1);
    tester.pump(500ms);
    tester.tap({495, 10});
    EXPECT_EQ(doubles, 1);
}

}  // namespace
}  // namespace kavo::ui
