#include "fractional/fractionally_indexed_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
#include <string>

namespace kavo::fractional {
namespace {

struct Item {
    std::string name;
    FractionalIndex order = FractionalIndex::invalid();
};

using ItemPtr = Item*;

class ItemList : public FractionallyIndexedList<ItemPtr> {
public:
    using FractionallyIndexedList::FractionallyIndexedList;
    FractionalIndex orderOf(const ItemPtr& item) const override { return item->order; }
    void setOrderOf(ItemPtr& item, const FractionalIndex& index) override {
        item->order = index;
        writes++;
    }
    int disambiguateDuplicateOrder(const ItemPtr& a, const ItemPtr& b) const override {
        return a->name.compare(b->name);
    }
    int writes = 0;
};

class FractionallyIndexedListTest : public ::testing::Test {
protected:
    Item* make(const std::string& name, FractionalIndex order = FractionalIndex::invalid()) {
        storage.push_back(std::make_unique<Item>(Item{name, order}));
        return storage.back().get();
    }
    std::string names(const ItemList& list) {
        std::string out;
        for (const auto* item : list) out += item->name;
        return out;
    }
    std::vector<std::unique_ptr<Item>> storage;
};

TEST_F(FractionallyIndexedListTest, InitialOrderFromTheMiddle) {
    struct Case {
        int count;
        std::vector<FractionalIndex> expected;
    };
    const Case cases[] = {
        {1, {{1, 2}}},
        {4, {{1, 4}, {1, 3}, {1, 2}, {2, 3}}},
        {5, {{1, 4}, {1, 3}, {1, 2}, {2, 3}, {3, 4}}},
    };
    for (const auto& c : cases) {
        std::vector<ItemPtr> items;
        for (int i = 0; i < c.count; i++) items.push_back(make(std::to_string(i)));
        ItemList list(items);
        list.initOrder();
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(items[i]->order, c.expected[i]) << "count " << c.count << " item " << i;
        }
    }
}

TEST_F(FractionallyIndexedListTest, EmptyListBoundsAreOneHalf) {
    ItemList list;
    EXPECT_EQ(list.prevFractionalIndex(), FractionalIndex(1, 2));
    EXPECT_EQ(list.nextFractionalIndex(), FractionalIndex(1, 2));
}

TEST_F(FractionallyIndexedListTest, PrevAndNextSkipInvalidIndices) {
    ItemList list({make("a", {1, 2}), make("b"), make("c", {2, 3})});
    EXPECT_EQ(list.prevFractionalIndex(), FractionalIndex(1, 3));
    EXPECT_EQ(list.nextFractionalIndex(), FractionalIndex(3, 4));
}

TEST_F(FractionallyIndexedListTest, AppendAndMoves) {
    ItemList list;
    Item* a = make("a");
    Item* b = make("b");
    Item* c = make("c");
    list.append(a);
    list.append(b);
    list.append(c);
    EXPECT_EQ(a->order, FractionalIndex(1, 2));
    EXPECT_EQ(b->order, FractionalIndex(2, 3));
    EXPECT_EQ(c->order, FractionalIndex(3, 4));

    list.moveToStart(c);
    list.sortFractional();
    EXPECT_EQ(names(list), "cab");

    list.moveToEnd(c);
    list.sortFractional();
    EXPECT_EQ(names(list), "abc");

    // Just before b, after a.
    list.move(c, b, std::optional<ItemPtr>(a));
    list.sortFractional();
    EXPECT_EQ(names(list), "acb");
    // Without a previous item it goes to the front.
    list.move(b, a, std::nullopt);
    list.sortFractional();
    EXPECT_EQ(names(list), "bac");
}

TEST_F(FractionallyIndexedListTest, MoveRelativeBeforeAndAfter) {
    ItemList list;
    Item* a = make("a");
    Item* b = make("b");
    Item* c = make("c");
    for (auto* item : {a, b, c}) list.append(item);

    list.moveRelative(c, a, 1);
    list.sortFractional();
    EXPECT_EQ(names(list), "acb");

    list.moveRelative(a, b, 1);
    list.sortFractional();
    EXPECT_EQ(names(list), "cba");

    list.moveRelative(a, c, -1);
    list.sortFractional();
    EXPECT_EQ(names(list), "acb");
}

TEST_F(FractionallyIndexedListTest, MoveRelativeRenumbersWhenNeighbourSharesTheIndex) {
    Item* a = make("a", {1, 2});
    Item* b = make("b", {1, 2});
    Item* c = make("c", {2, 3});
    ItemList list({a, b, c});
    list.moveRelative(c, a, 1);
    // Whole list renumbered first, then c placed right after a.
    EXPECT_EQ(a->order, FractionalIndex(1, 2));
    EXPECT_EQ(b->order, FractionalIndex(2, 3));
    EXPECT_EQ(c->order, FractionalIndex(3, 5));
    list.sortFractional();
    EXPECT_EQ(names(list), "acb");
}

TEST_F(FractionallyIndexedListTest, MoveRelativeMultipleKeepsGroupOrder) {
    ItemList list;
    Item* a = make("a");
    Item* b = make("b");
    Item* c = make("c");
    Item* d = make("d");
    for (auto* item : {a, b, c, d}) list.append(item);
    std::vector<ItemPtr> group{c, d};
    list.moveRelativeMultiple(group, a, -1);
    list.sortFractional();
    EXPECT_EQ(names(list), "cdab");

    std::vector<ItemPtr> group2{c, d};
    list.moveRelativeMultiple(group2, b, 1);
    list.sortFractional();
    EXPECT_EQ(names(list), "abcd");
}

TEST_F(FractionallyIndexedListTest, ValidateFractional) {
    Item* a = make("a", {1, 2});
    Item* b = make("b");
    Item* c = make("c");
    ItemList list({a, b, c});
    EXPECT_FALSE(list.validateFractional());
    EXPECT_EQ(b->order, FractionalIndex(2, 3));
    EXPECT_EQ(c->order, FractionalIndex(3, 4));

    list.writes = 0;
    EXPECT_TRUE(list.validateFractional());
    EXPECT_EQ(list.writes, 0);
}

TEST_F(FractionallyIndexedListTest, DuplicateCheckingSortBreaksTiesAndReports) {
    Item* z = make("z", {1, 2});
    Item* a = make("a", {1, 2});
    Item* m = make("m", {1, 3});
    ItemList list({z, a, m});
    EXPECT_TRUE(list.sortFractionalAndCheckForDuplicateOrder());
    EXPECT_EQ(names(list), "maz");
    list.setFractionalIndices();
    EXPECT_EQ(m->order, FractionalIndex(1, 2));
    EXPECT_EQ(a->order, FractionalIndex(2, 3));
    EXPECT_EQ(z->order, FractionalIndex(3, 4));
    EXPECT_FALSE(list.sortFractionalAndCheckForDuplicateOrder());
}

TEST_F(FractionallyIndexedListTest, ReverseExchangesIndices) {
    ItemList list;
    Item* a = make("a");
    Item* b = make("b");
    Item* c = make("c");
    for (auto* item : {a, b, c}) list.append(item);
    list.reverse();
    EXPECT_EQ(names(list), "cba");
    EXPECT_EQ(c->order, FractionalIndex(1, 2));
    EXPECT_EQ(a->order, FractionalIndex(3, 4));
}

TEST_F(FractionallyIndexedListTest, IndexOfFraction) {
    ItemList list({make("a", {1, 3}), make("b", {1, 2}), make("c", {3, 4})});
    EXPECT_EQ(list.indexOfFraction({2, 3}), 2u);
    EXPECT_EQ(list.indexOfFraction({1, 2}), 1u);
    EXPECT_EQ(list.indexOfFraction({2, 4}), 1u);
    EXPECT_EQ(list.indexOfFraction({1, 10}), 0u);
    EXPECT_EQ(list.indexOfFraction({9, 10}), 3u);
}

// Inserting again and again on alternate sides of the newest item grows the
// terms like Fibonacci numbers; the list renumbers itself before they outgrow
// their encoding, and every item stays where it was put.
TEST_F(FractionallyIndexedListTest, ZigZagInsertsRenumberBeforeTermsOutgrowTheEncoding) {
    ItemList list;
    Item* low = make("<");
    Item* high = make(">");
    list.append(low);
    list.append(high);
    std::vector<Item*> expected{low, high};
    for (int i = 0; i < 300; i++) {
        Item* item = make(std::to_string(i));
        ItemPtr handle = item;
        list.move(handle, high, std::optional<ItemPtr>(low));
        list.add(item);
        expected.insert(std::find(expected.begin(), expected.end(), high), item);
        (i % 2 == 0 ? low : high) = item;

        list.sortFractional();
        ASSERT_EQ(std::vector<Item*>(list.begin(), list.end()), expected) << "insert " << i;
        for (size_t j = 0; j < expected.size(); j++) {
            const FractionalIndex order = expected[j]->order;
            ASSERT_LT(order.numerator(), FractionalIndex::termLimit) << "insert " << i;
            ASSERT_LT(order.denominator(), FractionalIndex::termLimit) << "insert " << i;
            if (j > 0) {
                ASSERT_TRUE(expected[j - 1]->order < order) << "insert " << i;
            }
        }
    }
}

TEST_F(FractionallyIndexedListTest, AppendAndMovesToTheEndsRenumberToo) {
    const int64_t limit = FractionalIndex::termLimit;
    ItemList list({make("a", {limit - 3, limit - 2}), make("b", {limit - 2, limit - 1})});
    Item* last = make("c");
    list.append(last);
    list.sortFractional();
    EXPECT_EQ(names(list), "abc");
    EXPECT_LT(last->order.denominator(), 10);
    ItemPtr first = list[2];
    list.moveToStart(first);
    list.sortFractional();
    EXPECT_EQ(names(list), "cab");
}

TEST_F(FractionallyIndexedListTest, WalksFailWhenTheListChangesSize) {
    class Growing : public ItemList {
    public:
        using ItemList::ItemList;
        FractionalIndex orderOf(const ItemPtr& item) const override {
            FractionalIndex order = item->order;
            Item* grown = item;
            const_cast<Growing*>(this)->values().push_back(grown);
            return order;
        }
    };
    Growing list({make("a", {1, 2})});
    EXPECT_THROW(list.nextFractionalIndex(), ConcurrentModificationError);
}

}  // namespace
}  // namespace kavo::fractional
