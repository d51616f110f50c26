#include "kavo_native/layout/layout_bindings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "built_library.hpp"
#include "fake_symbol_source.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native {
namespace {

using testing::Call;
using testing::FakeSymbolSource;

class LayoutFakeTest : public ::testing::Test {
protected:
    FakeSymbolSource source;
    LayoutBindings bindings{source};
};

struct StyleCase {
    const char* symbol;
    std::function<void(LayoutStyleFFI&)> apply;
    std::vector<double> args;  // after the style pointer
};

TEST_F(LayoutFakeTest, StyleSettersCrossAsPositionsFloatsAndUnits) {
    const StyleCase cases[] = {
        {"yogaStyleSetFlexDirection", [](auto& s) { s.flexDirection(LayoutFlexDirection::rowReverse); }, {3}},
        {"yogaStyleSetFlexWrap", [](auto& s) { s.flexWrap(LayoutWrap::wrapReverse); }, {2}},
        {"yogaStyleSetDirection", [](auto& s) { s.direction(LayoutDirection::rtl); }, {2}},
        {"yogaStyleSetJustifyContent", [](auto& s) { s.justifyContent(LayoutJustify::end); }, {9}},
        {"yogaStyleSetJustifyItems", [](auto& s) { s.justifyItems(LayoutJustify::stretch); }, {7}},
        {"yogaStyleSetJustifySelf", [](auto& s) { s.justifySelf(LayoutJustify::auto_); }, {6}},
        {"yogaStyleSetAlignItems", [](auto& s) { s.alignItems(LayoutAlign::spaceEvenly); }, {10}},
        {"yogaStyleSetAlignContent", [](auto& s) { s.alignContent(LayoutAlign::start); }, {8}},
        {"yogaStyleSetAlignSelf", [](auto& s) { s.alignSelf(LayoutAlign::baseline); }, {5}},
        {"yogaStyleSetPositionType", [](auto& s) { s.positionType(LayoutPosition::absolute); }, {2}},
        {"yogaStyleSetDisplay", [](auto& s) { s.display(LayoutDisplay::grid); }, {2}},
        {"yogaStyleSetFlexGrow", [](auto& s) { s.flexGrow(1.5); }, {1.5}},
        {"yogaStyleSetFlexShrink", [](auto& s) { s.flexShrink(0.25); }, {0.25}},
        {"yogaStyleSetFlexBasis", [](auto& s) { s.flexBasis(LayoutValue::percent(40)); }, {40, 2}},
        {"yogaStyleSetAspectRatio", [](auto& s) { s.aspectRatio(2.0); }, {2}},
        {"yogaStyleSetDimension", [](auto& s) { s.setDimension(LayoutDimension::height, LayoutValue::points(0.1)); }, {1, static_cast<float>(0.1), 1}},
        {"yogaStyleSetMinDimension", [](auto& s) { s.setMinDimension(LayoutDimension::width, {5, LayoutUnit::undefined}); }, {0, 5, 0}},
        {"yogaStyleSetMaxDimension", [](auto& s) { s.setMaxDimension(LayoutDimension::width, LayoutValue::percent(50)); }, {0, 50, 2}},
        {"yogaStyleSetPosition", [](auto& s) { s.setPosition(LayoutEdge::bottom, LayoutValue::points(4)); }, {3, 4, 1}},
        {"yogaStyleSetMargin", [](auto& s) { s.setMargin(LayoutEdge::start, LayoutValue::points(6)); }, {4, 6, 1}},
        {"yogaStyleSetPadding", [](auto& s) { s.setPadding(LayoutEdge::end, LayoutValue::percent(7)); }, {5, 7, 2}},
        {"yogaStyleSetBorder", [](auto& s) { s.setBorder(LayoutEdge::top, LayoutValue::points(1)); }, {1, 1, 1}},
        {"yogaStyleSetGap", [](auto& s) { s.setGap(LayoutGutter::row, LayoutValue::points(8)); }, {1, 8, 1}},
        {"yogaStyleSetGridLine", [](auto& s) { s.setGridLine(LayoutGridLinePosition::rowEnd, {LayoutGridLineType::span, 3}); }, {3, 2, 3}},
    };
    for (const auto& c : cases) {
        auto style = makeLayoutStyle(bindings);
        source.log().calls.clear();
        c.apply(*style);
        const auto calls = source.log().named(c.symbol);
        ASSERT_EQ(calls.size(), 1u) << c.symbol;
        ASSERT_EQ(calls[0].args.size(), c.args.size() + 1) << c.symbol;
        EXPECT_EQ(calls[0].pointer(0), style->nativeStyle()) << c.symbol;
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_DOUBLE_EQ(calls[0].number(i + 1), c.args[i]) << c.symbol << " arg " << i;
        }
    }
}

TEST_F(LayoutFakeTest, AutoAndNoneCrossAsNaN) {
    auto style = makeLayoutStyle(bindings);
    style->setDimension(LayoutDimension::width, LayoutValue::autoValue());
    style->aspectRatio(std::nullopt);
    const Call dim = source.log().named("yogaStyleSetDimension").at(0);
    EXPECT_TRUE(std::isnan(dim.number(2)));
    EXPECT_EQ(dim.number(3), 3);
    EXPECT_TRUE(std::isnan(source.log().named("yogaStyleSetAspectRatio").at(0).number(1)));
}

TEST_F(LayoutFakeTest, GridTracksSendTheCountThenEachTrackInOrder) {
    auto style = makeLayoutStyle(bindings);
    source.log().calls.clear();
    style->setGridTracks(LayoutGridCollection::autoRows,
                         {{LayoutGridTrackType::fr, 2},
                          {LayoutGridTrackType::minmax, 10, LayoutGridTrackType::points,
                           LayoutGridTrackType::fr, 1},
                          {LayoutGridTrackType::percent, 25}});
    EXPECT_EQ(source.log().names(),
              (std::vector<std::string>{"yogaStyleSetGridTrackCount", "yogaStyleSetGridTrack",
                                        "yogaStyleSetGridTrackMinMax", "yogaStyleSetGridTrack"}));
    const auto& calls = source.log().calls;
    EXPECT_EQ(calls[0].number(1), 3);
    EXPECT_EQ(calls[0].number(2), 3);
    EXPECT_EQ(calls[1].number(2), 0);
    EXPECT_EQ(calls[1].number(3), 3);
    EXPECT_EQ(calls[1].number(4), 2);
    // index, min type, min value, max type, max value
    EXPECT_EQ(calls[2].number(2), 1);
    EXPECT_EQ(calls[2].number(3), 1);
    EXPECT_EQ(calls[2].number(4), 10);
    EXPECT_EQ(calls[2].number(5), 3);
    EXPECT_EQ(calls[2].number(6), 1);
    EXPECT_EQ(calls[3].number(3), 2);
}

TEST_F(LayoutFakeTest, CalculateNarrowsAndPassesTheDirection) {
    auto node = makeLayoutNode(bindings);
    node->calculateLayout(NAN, NAN, LayoutDirection::ltr);
    const Call c = source.log().named("yogaNodeCalculateLayout").at(0);
    EXPECT_EQ(c.pointer(0), node->nativeNode());
    EXPECT_TRUE(std::isnan(c.number(1)));
    EXPECT_TRUE(std::isnan(c.number(2)));
    EXPECT_EQ(c.number(3), 1);
}

TEST_F(LayoutFakeTest, BoxAndPaddingReadTheFourFloats) {
    auto node = makeLayoutNode(bindings);
    source.log().records["yogaNodeGetLayout"] = {1.5f, NAN, 30, 40};
    source.log().records["yogaNodeGetPadding"] = {1, 2, 3, 4};
    const Layout l = node->layout();
    EXPECT_EQ(l.left, 1.5);
    EXPECT_EQ(l.top, 0);  // NaN reads as 0
    EXPECT_EQ(l.width, 30);
    EXPECT_EQ(l.height, 40);
    const LayoutPadding p = node->layoutPadding();
    EXPECT_EQ(p.left, 1);
    EXPECT_EQ(p.bottom, 4);
}

TEST_F(LayoutFakeTest, GridLineOffsetsAndGaps) {
    auto a = makeLayoutNode(bindings);
    auto b = makeLayoutNode(bindings);
    // No lines: the one shared empty list, and no copy.
    EXPECT_EQ(&a->gridRowLineOffsets(), &b->gridRowLineOffsets());
    EXPECT_EQ(source.log().count("yogaNodeCopyGridLineOffsets"), 0u);
    source.log().answers["yogaNodeGetGridColumnLineCount"] = [](const Call&) { return 3; };
    source.log().answers["yogaNodeCopyGridLineOffsets"] = [](const Call& c) {
        auto* out = static_cast<float*>(const_cast<void*>(c.pointer(2)));
        for (int i = 0; i < 3; ++i) out[i] = 10.0f * static_cast<float>(i);
        return 3;
    };
    EXPECT_EQ(a->gridColumnLineOffsets(), (std::vector<float>{0, 10, 20}));
    const Call copy = source.log().named("yogaNodeCopyGridLineOffsets").at(0);
    EXPECT_EQ(copy.number(1), 0);  // columns
    EXPECT_EQ(copy.number(3), 3);
    source.log().answers["yogaNodeGetGridGap"] = [](const Call& c) { return c.number(1) ? 4 : 9; };
    EXPECT_EQ(a->gridRowGap(), 4);
    EXPECT_EQ(a->gridColumnGap(), 9);
}

TEST_F(LayoutFakeTest, VirtualContributionsCrossInOneBuffer) {
    auto node = makeLayoutNode(bindings);
    source.log().answers["yogaNodeSetGridVirtualContributions"] = [](const Call&) { return 0; };
    EXPECT_FALSE(node->setGridVirtualContributions({}, {}));
    Call empty = source.log().named("yogaNodeSetGridVirtualContributions").at(0);
    EXPECT_EQ(empty.pointer(1), nullptr);
    EXPECT_EQ(empty.number(2), 0);
    EXPECT_EQ(empty.pointer(3), nullptr);
    EXPECT_EQ(empty.number(4), 0);

    std::vector<float> seen;
    source.log().answers["yogaNodeSetGridVirtualContributions"] = [&](const Call& c) {
        const auto* rows = static_cast<const float*>(c.pointer(1));
        seen.assign(rows, rows + 5);
        EXPECT_EQ(static_cast<const float*>(c.pointer(3)), rows + 3);
        return 1;
    };
    EXPECT_TRUE(node->setGridVirtualContributions({1, 2, 3}, {4, 5}));
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 4, 5}));
    const Call full = source.log().named("yogaNodeSetGridVirtualContributions").at(1);
    EXPECT_EQ(full.number(2), 3);
    EXPECT_EQ(full.number(4), 2);
}

KavoLayoutNode* layoutTestHandle(const LayoutNodeFFI& node) {
    return static_cast<KavoLayoutNode*>(node.nativeNode());
}

TEST_F(LayoutFakeTest, MeasureAnswersThroughTheProxy) {
    auto node = makeLayoutNode(bindings);
    LayoutMeasureMode seenWidthMode{}, seenHeightMode{};
    double seenWidth = 0;
    node->setMeasureFunction([&](LayoutNode&, double w, LayoutMeasureMode wm, double,
                                 LayoutMeasureMode hm) -> std::optional<LayoutSize> {
        seenWidth = w;
        seenWidthMode = wm;
        seenHeightMode = hm;
        return LayoutSize{12.5, 7};
    });
    const Call set = source.log().named("yogaNodeSetMeasureFunc").at(0);
    auto callback = reinterpret_cast<LayoutBindings::MeasureCallback>(
        const_cast<void*>(set.pointer(1)));
    EXPECT_EQ(callback, &LayoutNodeFFI::proxyMeasure);
    KavoYGSize size = callback(layoutTestHandle(*node), 30, 2, NAN, 0);
    EXPECT_EQ(size.width, 12.5f);
    EXPECT_EQ(size.height, 7.0f);
    EXPECT_EQ(seenWidth, 30);
    EXPECT_EQ(seenWidthMode, LayoutMeasureMode::atMost);
    EXPECT_EQ(seenHeightMode, LayoutMeasureMode::undefined);

    node->setMeasureFunction([](LayoutNode&, double, LayoutMeasureMode, double,
                                LayoutMeasureMode) -> std::optional<LayoutSize> {
        return std::nullopt;
    });
    size = callback(layoutTestHandle(*node), 30, 1, 30, 1);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);

    node->setMeasureFunction([](LayoutNode&, double, LayoutMeasureMode, double,
                                LayoutMeasureMode) -> std::optional<LayoutSize> {
        throw std::runtime_error("measure failed");
    });
    size = callback(layoutTestHandle(*node), 30, 1, 30, 1);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);

    node->setMeasureFunction(nullptr);
    EXPECT_EQ(source.log().count("yogaNodeClearMeasureFunc"), 1u);
    size = callback(layoutTestHandle(*node), 30, 1, 30, 1);
    EXPECT_EQ(size.width, 0);
    // Clearing twice sends nothing more.
    node->setMeasureFunction(nullptr);
    EXPECT_EQ(source.log().count("yogaNodeClearMeasureFunc"), 1u);
    EXPECT_EQ(LayoutNodeFFI::proxyBaseline(layoutTestHandle(*node), 10, 10), 0);
}

TEST_F(LayoutFakeTest, MeasureForAGoneWrapperOrAnUnknownNodeIsZero) {
    void* handle = nullptr;
    {
        auto node = makeLayoutNode(bindings);
        handle = node->nativeNode();
        node->setMeasureFunction([](LayoutNode&, double, LayoutMeasureMode, double,
                                    LayoutMeasureMode) -> std::optional<LayoutSize> {
            return LayoutSize{5, 5};
        });
    }
    KavoYGSize size = LayoutNodeFFI::proxyMeasure(static_cast<KavoLayoutNode*>(handle), 1, 1, 1, 1);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    size = LayoutNodeFFI::proxyMeasure(reinterpret_cast<KavoLayoutNode*>(0x42), 1, 1, 1, 1);
    EXPECT_EQ(size.width, 0);
}

TEST_F(LayoutFakeTest, AMeasureFunctionMayDropItsOwnNode) {
    auto node = makeLayoutNode(bindings);
    auto* handle = layoutTestHandle(*node);
    node->setMeasureFunction([&node](LayoutNode&, double, LayoutMeasureMode, double,
                                     LayoutMeasureMode) -> std::optional<LayoutSize> {
        node.reset();
        return LayoutSize{3, 4};
    });
    const KavoYGSize size = LayoutNodeFFI::proxyMeasure(handle, 1, 1, 1, 1);
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(source.log().count("disposeYogaNode"), 1u);
}

TEST_F(LayoutFakeTest, DisposeReleasesOnceAndTheDestructorOtherwise) {
    auto node = makeLayoutNode(bindings);
    void* handle = node->nativeNode();
    node->dispose();
    node->dispose();
    ASSERT_EQ(source.log().count("disposeYogaNode"), 1u);
    EXPECT_EQ(source.log().named("disposeYogaNode")[0].pointer(0), handle);
    EXPECT_THROW(node->markDirty(), std::logic_error);
    node.reset();
    EXPECT_EQ(source.log().count("disposeYogaNode"), 1u);

    { auto other = makeLayoutNode(bindings); }
    EXPECT_EQ(source.log().count("disposeYogaNode"), 2u);
    { auto style = makeLayoutStyle(bindings); }
    EXPECT_EQ(source.log().count("disposeYogaStyle"), 1u);
    // An adopted node is owned the same way.
    { auto adopted = makeLayoutNodeExternal(testing::address(0x9000), bindings); }
    EXPECT_EQ(source.log().named("disposeYogaNode").back().pointer(0), testing::address(0x9000));
}

TEST_F(LayoutFakeTest, AMissingReleaseSymbolDoesNotThrowFromTheDestructor) {
    source.remove("disposeYogaNode");
    source.remove("disposeYogaStyle");
    auto node = makeLayoutNode(bindings);
    auto style = makeLayoutStyle(bindings);
    EXPECT_THROW(node->dispose(), NativeSymbolError);
    style.reset();
    node.reset();
    source.remove("yogaNodeMarkDirty");
    auto other = makeLayoutNode(bindings);
    EXPECT_THROW(other->markDirty(), NativeSymbolError);
}

TEST_F(LayoutFakeTest, TreeOperationsPassBothNodes) {
    auto parent = makeLayoutNode(bindings);
    auto child = makeLayoutNode(bindings);
    parent->insertChild(*child, 2);
    parent->removeChild(*child);
    parent->clearChildren();
    const Call insert = source.log().named("yogaNodeInsertChild").at(0);
    EXPECT_EQ(insert.pointer(0), parent->nativeNode());
    EXPECT_EQ(insert.pointer(1), child->nativeNode());
    EXPECT_EQ(insert.number(2), 2);
    EXPECT_EQ(source.log().named("yogaNodeRemoveChild").at(0).pointer(1), child->nativeNode());
    EXPECT_EQ(source.log().count("yogaNodeClearChildren"), 1u);
}

// The same binding over our library's engine.
class LayoutLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = testing::openBuiltLibrary();
        ASSERT_NE(library, nullptr);
        bindings = std::make_unique<LayoutBindings>(*library);
    }
    std::unique_ptr<NativeLibrary> library;
    std::unique_ptr<LayoutBindings> bindings;
};

TEST_F(LayoutLibraryTest, HuggingRowOfMeasuredLeavesAndAThrowingOne) {
    auto root = makeLayoutNode(*bindings);
    auto rootStyle = makeLayoutStyle(*bindings);
    rootStyle->flexDirection(LayoutFlexDirection::row);
    rootStyle->alignItems(LayoutAlign::flexStart);
    rootStyle->setGap(LayoutGutter::column, LayoutValue::points(4));
    rootStyle->setPadding(LayoutEdge::left, LayoutValue::points(2));
    root->setStyle(*rootStyle);
    auto text = makeLayoutNode(*bindings);
    auto broken = makeLayoutNode(*bindings);
    text->setMeasureFunction([](LayoutNode&, double, LayoutMeasureMode wm, double,
                                LayoutMeasureMode) -> std::optional<LayoutSize> {
        // Unbounded, the leaf hugs its content.
        return wm == LayoutMeasureMode::undefined ? LayoutSize{50, 10} : LayoutSize{20, 30};
    });
    broken->setMeasureFunction([](LayoutNode&, double, LayoutMeasureMode, double,
                                  LayoutMeasureMode) -> std::optional<LayoutSize> {
        throw std::runtime_error("measure failed");
    });
    root->insertChild(*text, 0);
    root->insertChild(*broken, 1);
    root->calculateLayout(NAN, NAN, LayoutDirection::ltr);
    EXPECT_EQ(text->layout().left, 2);
    EXPECT_EQ(text->layout().width, 50);
    EXPECT_EQ(text->layout().height, 10);
    EXPECT_EQ(broken->layout().left, 56);
    EXPECT_EQ(broken->layout().width, 0);
    EXPECT_EQ(broken->layout().height, 0);
    EXPECT_EQ(root->layout().width, 56);
    EXPECT_EQ(root->layoutPadding().left, 2);
    EXPECT_TRUE(root->checkAndResetUpdated());
    EXPECT_FALSE(root->hasError());
    // Children go before their parent; the parent stays usable.
    text->dispose();
    broken.reset();
    root->calculateLayout(NAN, NAN, LayoutDirection::ltr);
    EXPECT_EQ(root->layout().width, 2);
}

TEST_F(LayoutLibraryTest, GridThroughTheWrappers) {
    auto grid = makeLayoutNode(*bindings);
    auto style = makeLayoutStyle(*bindings);
    style->display(LayoutDisplay::grid);
    style->setGap(LayoutGutter::column, LayoutValue::points(10));
    style->setDimension(LayoutDimension::width, LayoutValue::points(110));
    style->setGridTracks(LayoutGridCollection::templateColumns,
                         {{LayoutGridTrackType::fr, 1},
                          {LayoutGridTrackType::minmax, 20, LayoutGridTrackType::points,
                           LayoutGridTrackType::fr, 1}});
    grid->setStyle(*style);
    auto cell = makeLayoutNode(*bindings);
    auto cellStyle = makeLayoutStyle(*bindings);
    cellStyle->setDimension(LayoutDimension::height, LayoutValue::points(5));
    cellStyle->setGridLine(LayoutGridLinePosition::columnStart, {LayoutGridLineType::lineIndex, 2});
    cell->setStyle(*cellStyle);
    grid->insertChild(*cell, 0);
    grid->calculateLayout(NAN, NAN, LayoutDirection::ltr);
    EXPECT_EQ(grid->gridColumnLineOffsets(), (std::vector<float>{0, 60, 110}));
    EXPECT_EQ(grid->gridRowLineOffsets(), (std::vector<float>{0, 5}));
    EXPECT_EQ(grid->gridColumnGap(), 10);
    EXPECT_EQ(cell->layout().left, 60);
    EXPECT_EQ(cell->layout().width, 50);
    EXPECT_FALSE(grid->setGridVirtualContributions({}, {}));
    EXPECT_TRUE(grid->setGridVirtualContributions({20}, {}));
    grid->markDirty();
    grid->calculateLayout(NAN, NAN, LayoutDirection::ltr);
    EXPECT_EQ(grid->gridRowLineOffsets(), (std::vector<float>{0, 20}));
}

}  // namespace
}  // namespace kavo::native
