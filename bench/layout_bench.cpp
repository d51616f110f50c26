// Layout engine: a full layout of about 10k nodes (rows and columns nested
// four deep, ten children each) and a relayout after one leaf changes, each
// next to Yoga called directly on a tree of the same shape and styles; and a
// 40 x 40 grid and a grid of items with wide spans, which have no Yoga
// counterpart. The same trees once more as documents, laid out by the
// artboard's layout pass.
#include <yoga/Yoga.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/layout/grid_sync.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/layout/layout_component_style.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "side_by_side.hpp"

namespace {

constexpr int kFanOut = 10;
constexpr int kDepth = 4;
enum : int32_t { kPoint = 1 };
enum : int32_t { kLineSpan = 2 };

// Containers alternate row and column and grow; leaves are 4 x 4 with a
// margin of 1 and grow too.
struct OurTree {
    std::vector<KavoLayoutNode*> nodes;
    std::vector<KavoLayoutStyle*> styles;
    KavoLayoutNode* root = nullptr;
    KavoLayoutNode* leaf = nullptr;
    KavoLayoutStyle* leafStyle = nullptr;

    KavoLayoutNode* add(int depth) {
        KavoLayoutNode* n = makeYogaNode();
        KavoLayoutStyle* s = makeYogaStyle();
        nodes.push_back(n);
        styles.push_back(s);
        yogaStyleSetFlexGrow(s, 1);
        if (depth < kDepth) {
            yogaStyleSetFlexDirection(s, depth % 2 == 0 ? 2 : 0);
            yogaNodeSetStyle(n, s);
            for (int i = 0; i < kFanOut; ++i) yogaNodeInsertChild(n, add(depth + 1), i);
        } else {
            yogaStyleSetDimension(s, 0, 4, kPoint);
            yogaStyleSetDimension(s, 1, 4, kPoint);
            yogaStyleSetMargin(s, 8, 1, kPoint);
            yogaNodeSetStyle(n, s);
            leaf = n;
            leafStyle = s;
        }
        return n;
    }
    OurTree() { root = add(0); }
    ~OurTree() {
        for (auto* n : nodes) disposeYogaNode(n);
        for (auto* s : styles) disposeYogaStyle(s);
    }
    void layout(float width) { yogaNodeCalculateLayout(root, width, 4000, 1); }
    void resizeLeaf(float width) {
        yogaStyleSetDimension(leafStyle, 0, width, kPoint);
        yogaNodeSetStyle(leaf, leafStyle);
    }
};

struct YogaTree {
    YGNodeRef root = nullptr;
    YGNodeRef leaf = nullptr;

    YGNodeRef add(int depth) {
        YGNodeRef n = YGNodeNew();
        YGNodeStyleSetFlexGrow(n, 1);
        if (depth < kDepth) {
            YGNodeStyleSetFlexDirection(n, depth % 2 == 0 ? YGFlexDirectionRow
                                                          : YGFlexDirectionColumn);
            for (int i = 0; i < kFanOut; ++i) {
                YGNodeInsertChild(n, add(depth + 1), static_cast<uint32_t>(i));
            }
        } else {
            YGNodeStyleSetWidth(n, 4);
            YGNodeStyleSetHeight(n, 4);
            YGNodeStyleSetMargin(n, YGEdgeAll, 1);
            leaf = n;
        }
        return n;
    }
    YogaTree() { root = add(0); }
    ~YogaTree() { YGNodeFreeRecursive(root); }
    void layout(float width) { YGNodeCalculateLayout(root, width, 4000, YGDirectionLTR); }
    void resizeLeaf(float width) { YGNodeStyleSetWidth(leaf, width); }
};

void BM_LayoutFullNested10k(benchmark::State& state) {
    OurTree ours;
    YogaTree yoga;
    // A new root width every time: every stretched box is computed anew.
    float width = 4000;
    kavo::bench::sideBySide(
        state, "Yoga 1.9.3 direct", 0, [&] { ours.layout(width); },
        [&] {
            yoga.layout(width);
            width = width == 4000 ? 4001 : 4000;
        });
    state.counters["nodes"] = static_cast<double>(ours.nodes.size());
}
BENCHMARK(BM_LayoutFullNested10k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LayoutRelayoutOneLeaf(benchmark::State& state) {
    OurTree ours;
    YogaTree yoga;
    ours.layout(4000);
    yoga.layout(4000);
    float leafWidth = 4;
    kavo::bench::sideBySide(
        state, "Yoga 1.9.3 direct", 0,
        [&] {
            ours.resizeLeaf(leafWidth);
            ours.layout(4000);
        },
        [&] {
            yoga.resizeLeaf(leafWidth);
            yoga.layout(4000);
            leafWidth = leafWidth == 4 ? 5 : 4;
        });
}
BENCHMARK(BM_LayoutRelayoutOneLeaf)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Lays the grid out with one cell per style in turn (cell i takes style
// i % styles), alternating the width so that every run recalculates; then
// releases the nodes and styles.
void layoutBenchGrid(benchmark::State& state, KavoLayoutStyle* style,
                     const std::vector<KavoLayoutStyle*>& cellStyles, int cellCount) {
    KavoLayoutNode* grid = makeYogaNode();
    yogaNodeSetStyle(grid, style);
    std::vector<KavoLayoutNode*> cells;
    for (int i = 0; i < cellCount; ++i) {
        KavoLayoutNode* cell = makeYogaNode();
        yogaNodeSetStyle(cell, cellStyles[static_cast<std::size_t>(i) % cellStyles.size()]);
        yogaNodeInsertChild(grid, cell, i);
        cells.push_back(cell);
    }
    float width = 2000;
    for (auto _ : state) {
        yogaNodeCalculateLayout(grid, width, NAN, 1);
        width = width == 2000 ? 2001 : 2000;
    }
    for (auto* c : cells) disposeYogaNode(c);
    disposeYogaNode(grid);
    disposeYogaStyle(style);
    for (auto* s : cellStyles) disposeYogaStyle(s);
}

void BM_LayoutGrid40x40(benchmark::State& state) {
    KavoLayoutStyle* style = makeYogaStyle();
    yogaStyleSetDisplay(style, 2);
    yogaStyleSetGap(style, 0, 2, kPoint);
    yogaStyleSetGap(style, 1, 2, kPoint);
    yogaStyleSetGridTrackCount(style, 0, 40);
    for (uint32_t i = 0; i < 40; ++i) yogaStyleSetGridTrack(style, 0, i, 3, 1);
    yogaStyleSetGridTrackCount(style, 1, 40);
    KavoLayoutStyle* cellStyle = makeYogaStyle();
    yogaStyleSetDimension(cellStyle, 1, 10, kPoint);
    layoutBenchGrid(state, style, {cellStyle}, 1600);
}
BENCHMARK(BM_LayoutGrid40x40)->Unit(benchmark::kMillisecond);

// Auto-placed items 100 or 150 columns and 200 rows wide: each one that does
// not fit beside the last searches past rows the earlier ones take.
void BM_LayoutGridWideSpans(benchmark::State& state) {
    KavoLayoutStyle* style = makeYogaStyle();
    yogaStyleSetDisplay(style, 2);
    std::vector<KavoLayoutStyle*> cellStyles;
    for (int32_t columns : {100, 150}) {
        KavoLayoutStyle* cellStyle = makeYogaStyle();
        yogaStyleSetGridLine(cellStyle, 1, kLineSpan, columns);
        yogaStyleSetGridLine(cellStyle, 3, kLineSpan, 200);
        cellStyles.push_back(cellStyle);
    }
    layoutBenchGrid(state, style, cellStyles, 40);
}
BENCHMARK(BM_LayoutGridWideSpans)->Unit(benchmark::kMillisecond);

// ---- Documents laid out by the artboard ----

using kavo::model::Artboard;
using kavo::model::KavoFile;
using kavo::model::LayoutComponent;
using kavo::model::LayoutComponentStyle;
using kavo::model::ScaleType;

struct LayoutDocument {
    KavoFile file;
    std::shared_ptr<Artboard> artboard;
    LayoutComponent* leaf = nullptr;
    int layouts = 0;

    LayoutComponentStyle& styleFor(LayoutComponent& layout) {
        auto style = std::make_shared<LayoutComponentStyle>();
        style->setParentId(layout.id());
        file.addObject(style);
        layout.setStyleId(style->id());
        return *style;
    }
    LayoutComponent& addLayout(const kavo::model::Component& parent) {
        auto layout = std::make_shared<LayoutComponent>();
        layout->setParentId(parent.id());
        file.addObject(layout);
        ++layouts;
        return *layout;
    }
    explicit LayoutDocument(float width) {
        artboard = file.addObject(std::make_shared<Artboard>());
        artboard->setWidth(width);
        artboard->setHeight(4000);
    }
    void layout() { artboard->updateLayouts(false); }
};

// The nested rows and columns of OurTree: containers fill their parent,
// leaves are 4 x 4 with a margin of 1.
struct NestedDocument : LayoutDocument {
    void add(const kavo::model::Component& parent, int depth) {
        auto& layout = addLayout(parent);
        auto& style = styleFor(layout);
        if (depth < kDepth) {
            style.setLayoutWidthScaleType(static_cast<int64_t>(ScaleType::fill));
            style.setLayoutHeightScaleType(static_cast<int64_t>(ScaleType::fill));
            style.setFlexDirection(depth % 2 == 0 ? kavo::native::LayoutFlexDirection::row
                                                  : kavo::native::LayoutFlexDirection::column);
            for (int i = 0; i < kFanOut; ++i) add(layout, depth + 1);
        } else {
            layout.setWidth(4);
            layout.setHeight(4);
            style.setMarginLeft(1);
            style.setMarginRight(1);
            style.setMarginTop(1);
            style.setMarginBottom(1);
            style.setMarginLeftUnitsValue(1);
            style.setMarginRightUnitsValue(1);
            style.setMarginTopUnitsValue(1);
            style.setMarginBottomUnitsValue(1);
            leaf = &layout;
        }
    }
    NestedDocument() : LayoutDocument(4000) {
        file.batchSync([&] {
            styleFor(*artboard);
            for (int i = 0; i < kFanOut; ++i) add(*artboard, 1);
        });
        layout();
    }
};

void BM_DocumentLayoutFullNested10k(benchmark::State& state) {
    NestedDocument ours;
    YogaTree yoga;
    float width = 4001;
    kavo::bench::sideBySide(
        state, "Yoga 1.9.3 direct", 0,
        [&] {
            ours.artboard->setWidth(width);
            ours.layout();
        },
        [&] {
            yoga.layout(width);
            width = width == 4000 ? 4001 : 4000;
        });
    state.counters["nodes"] = ours.layouts + 1;
}
BENCHMARK(BM_DocumentLayoutFullNested10k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DocumentRelayoutOneLeaf(benchmark::State& state) {
    NestedDocument ours;
    YogaTree yoga;
    yoga.layout(4000);
    float leafWidth = 5;
    kavo::bench::sideBySide(
        state, "Yoga 1.9.3 direct", 0,
        [&] {
            ours.leaf->setWidth(leafWidth);
            ours.layout();
        },
        [&] {
            yoga.resizeLeaf(leafWidth);
            yoga.layout(4000);
            leafWidth = leafWidth == 4 ? 5 : 4;
        });
}
BENCHMARK(BM_DocumentRelayoutOneLeaf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DocumentLayoutGrid40x40(benchmark::State& state) {
    LayoutDocument ours(2000);
    ours.file.batchSync([&] {
        auto& style = ours.styleFor(*ours.artboard);
        style.setLayoutType(kavo::model::LayoutType::grid);
        for (int i = 0; i < 40; ++i) {
            auto track = std::make_shared<kavo::model::GridTrack>();
            track->setParentId(ours.artboard->id());
            track->setTrackType(static_cast<int64_t>(kavo::model::GridTrackSizeType::fr));
            track->setTrackValue(1);
            ours.file.addObject(track);
        }
        for (int i = 0; i < 1600; ++i) {
            auto& cell = ours.addLayout(*ours.artboard);
            cell.setWidth(10);
            cell.setHeight(10);
            ours.styleFor(cell);
        }
    });
    ours.layout();
    float width = 2001;
    for (auto _ : state) {
        ours.artboard->setWidth(width);
        ours.layout();
        width = width == 2000 ? 2001 : 2000;
    }
}
BENCHMARK(BM_DocumentLayoutGrid40x40)->Unit(benchmark::kMillisecond);

}  // namespace
