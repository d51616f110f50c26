#include "kavo_widgets/controls/split.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "split_test_support.hpp"

namespace kavo::ui {
namespace {

using testing::rowOf;

std::vector<double> shares(const SplitContainer& c) {
    std::vector<double> out;
    for (const auto& child : c.children()) out.push_back(child->percentage);
    return out;
}

TEST(SplitTreeTest, SplittingTheRootLeafRightMakesARow) {
    auto root = std::make_shared<SplitLeaf>();
    std::shared_ptr<Split> newRoot;
    auto fresh = root->split(SplitDirection::right, {}, &newRoot);
    ASSERT_NE(newRoot, nullptr);
    ASSERT_EQ(root->parent, newRoot.get());
    auto* row = root->parent;
    EXPECT_EQ(row->type(), SerializedSplitType::row);
    EXPECT_EQ(row->children()[0].get(), root.get());
    EXPECT_EQ(row->children()[1].get(), fresh.get());
    EXPECT_EQ(shares(*row), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(row->parent, nullptr);
}

TEST(SplitTreeTest, SplittingLeftInsideARowDividesEqually) {
    auto row = rowOf({0.5, 0.3, 0.2});
    auto* middle = static_cast<SplitLeaf*>(row->children()[1].get());
    auto fresh = middle->split(SplitDirection::left);
    ASSERT_EQ(row->children().size(), 4u);
    EXPECT_EQ(row->children()[1].get(), fresh.get());
    EXPECT_EQ(fresh->parent, row.get());
    EXPECT_EQ(shares(*row), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
}

TEST(SplitTreeTest, SplittingUpInsideARowMakesAColumnInPlace) {
    auto row = rowOf({0.6, 0.4});
    auto leaf = std::static_pointer_cast<SplitLeaf>(row->children()[1]);
    auto fresh = leaf->split(SplitDirection::up);
    auto* column = row->children()[1].get();
    EXPECT_EQ(column->type(), SerializedSplitType::column);
    EXPECT_DOUBLE_EQ(column->percentage, 0.4);
    auto& kids = static_cast<SplitContainer*>(column)->children();
    EXPECT_EQ(kids[0].get(), fresh.get());
    EXPECT_EQ(kids[1].get(), leaf.get());
    EXPECT_EQ(leaf->parent, column);
}

TEST(SplitTreeTest, AddChildKeepsEqualSharesOrMakesRoom) {
    auto equal = rowOf({0.5, 0.5});
    equal->addChild(std::make_shared<SplitLeaf>());
    for (double s : shares(*equal)) EXPECT_NEAR(s, 1.0 / 3, 1e-9);

    auto uneven = rowOf({0.7, 0.3});
    uneven->addChild(std::make_shared<SplitLeaf>());
    const auto s = shares(*uneven);
    EXPECT_NEAR(s[0], 0.4667, 1e-4);
    EXPECT_NEAR(s[1], 0.2, 1e-4);
    EXPECT_NEAR(s[2], 0.3333, 1e-4);
}

TEST(SplitTreeTest, ClosingOneOfTwoLeavesLeavesTheOtherAsRoot) {
    auto row = rowOf({0.3, 0.7});
    auto first = std::static_pointer_cast<SplitLeaf>(row->children()[0]);
    auto second = std::static_pointer_cast<SplitLeaf>(row->children()[1]);
    first->closeInTree();
    EXPECT_EQ(second->parent, nullptr);
    EXPECT_DOUBLE_EQ(second->percentage, 1.0);
    EXPECT_FALSE(second->canClose());
}

TEST(SplitTreeTest, ClosingInANestedRowHoistsTheSurvivorIntoTheColumn) {
    auto column = std::make_shared<SplitColumn>();
    column->addChild(std::make_shared<SplitLeaf>());
    auto row = rowOf({0.5, 0.5});
    column->addChild(row);
    row->percentage = 0.7;
    auto survivor = row->children()[1];
    std::static_pointer_cast<SplitLeaf>(row->children()[0])->closeInTree();
    EXPECT_EQ(column->children()[1].get(), survivor.get());
    EXPECT_EQ(survivor->parent, column.get());
    EXPECT_DOUBLE_EQ(survivor->percentage, 0.7);
}

TEST(SplitTreeTest, QueriesWalkLeavesInOrder) {
    auto row = rowOf({0.5, 0.5});
    auto* second = static_cast<SplitLeaf*>(row->children()[1].get());
    auto third = second->split(SplitDirection::down);
    EXPECT_EQ(row->leafCount(), 3u);
    EXPECT_EQ(row->firstLeaf(), row->children()[0].get());
    int visited = 0;
    EXPECT_FALSE(row->forEachLeaf([&](SplitLeaf&) { return ++visited < 2; }));
    EXPECT_EQ(visited, 2);
    EXPECT_TRUE(third->canClose());
    EXPECT_EQ(SplitRow().firstLeaf(), nullptr);
}

TEST(SplitTreeTest, PixelSizesFollowShares) {
    auto row = rowOf({0.25, 0.75});
    row->updatePixelSizes(800, 300);
    EXPECT_DOUBLE_EQ(row->children()[0]->pixelWidth, 200);
    EXPECT_DOUBLE_EQ(row->children()[1]->pixelWidth, 600);
    EXPECT_DOUBLE_EQ(row->children()[1]->pixelHeight, 300);
}

// A leaf kind with a field of its own after the id.
class TaggedLeaf : public SplitLeaf {
public:
    std::uint8_t tag = 0;

protected:
    void writeFields(native::BinaryWriter& w) const override { w.writeUint8(tag); }
    void readFields(native::BinaryReader& r) override { tag = r.readUint8(); }
};

TEST(SplitStoredFormTest, RoundTripKeepsShapeSharesIdsAndLeafFields) {
    auto root = std::make_shared<SplitColumn>();
    auto a = std::make_shared<TaggedLeaf>();
    a->tag = 7;
    root->addChild(a);
    auto row = std::make_shared<SplitRow>();
    auto b = std::make_shared<TaggedLeaf>();
    b->tag = 9;
    row->addChild(b);
    row->addChild(std::make_shared<TaggedLeaf>());
    root->addChild(row);
    root->children()[0]->percentage = 0.3;
    row->percentage = 0.7;

    native::BinaryWriter writer;
    root->serialize(writer);
    auto bytes = writer.toBytes();
    // column, 0.3-share leaf: type byte, float64 share, varuint id, tag.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[9], 2);  // child count

    native::BinaryReader reader(bytes);
    auto loaded =
        Split::deserializeFromReader(reader, [] { return std::make_shared<TaggedLeaf>(); });
    ASSERT_EQ(loaded->type(), SerializedSplitType::column);
    auto* c = static_cast<SplitContainer*>(loaded.get());
    ASSERT_EQ(c->children().size(), 2u);
    auto* la = static_cast<TaggedLeaf*>(c->children()[0].get());
    EXPECT_EQ(la->id, a->id);
    EXPECT_EQ(la->tag, 7);
    EXPECT_DOUBLE_EQ(la->percentage, 0.3);
    EXPECT_EQ(la->parent, c);
    auto* lrow = static_cast<SplitContainer*>(c->children()[1].get());
    EXPECT_EQ(static_cast<TaggedLeaf*>(lrow->children()[0].get())->tag, 9);
    EXPECT_TRUE(reader.isEOF());
}

TEST(SplitStoredFormTest, LoadedIdsStayAndTheCounterDoesNotMove) {
    native::BinaryWriter writer;
    writer.writeUint8(0);
    writer.writeFloat64(1.0);
    writer.writeVarUint(123456);
    const auto bytes = writer.toBytes();
    native::BinaryReader reader(bytes);
    const auto before = SplitLeaf().id;
    auto leaf = Split::deserializeFromReader(reader, [] { return std::make_shared<SplitLeaf>(); });
    EXPECT_EQ(static_cast<SplitLeaf*>(leaf.get())->id, 123456);
    EXPECT_EQ(SplitLeaf().id, before + 2);  // the factory's leaf took one id
}

struct BadCase {
    std::vector<std::uint8_t> bytes;
    const char* message;  // null: the reader's range error
};

class SplitBadStoredFormTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(SplitBadStoredFormTest, FailsWithATypedError) {
    native::BinaryReader reader(GetParam().bytes);
    auto factory = [] { return std::make_shared<SplitLeaf>(); };
    if (GetParam().message == nullptr) {
        EXPECT_THROW(Split::deserializeFromReader(reader, factory), native::RangeError);
        return;
    }
    try {
        Split::deserializeFromReader(reader, factory);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

std::vector<std::uint8_t> deeplyNested() {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 100000; ++i) {
        out.push_back(1);
        for (int b = 0; b < 8; ++b) out.push_back(0);
        out.push_back(1);
    }
    return out;
}

std::vector<std::uint8_t> nanShare() {
    native::BinaryWriter w;
    w.writeUint8(0);
    w.writeFloat64(std::nan(""));
    w.writeVarUint(1);
    return w.toBytes();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitBadStoredFormTest,
    ::testing::Values(BadCase{{3}, "Unknown split type: 3"},
                      BadCase{{1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 5, 0}, nullptr},  // ends early
                      BadCase{{}, nullptr},
                      BadCase{{1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xFF, 0xFF, 0xFF, 0x7F}, nullptr},
                      BadCase{deeplyNested(), "Split layout nested too deeply"},
                      BadCase{nanShare(), "Invalid split percentage"}));

}  // namespace
}  // namespace kavo::ui
