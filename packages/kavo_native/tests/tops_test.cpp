#include "kavo_native/sort/tops.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using kavo::native::isChildOf;
using kavo::native::tops;
using ::testing::ElementsAre;

struct Item {
    Item* parentItem = nullptr;
    Item* parent() const { return parentItem; }
};

class TopsTest : public ::testing::Test {
protected:
    // group > child > grandchild, and other at the root.
    Item group;
    Item child{&group};
    Item grandchild{&child};
    Item other;
};

TEST_F(TopsTest, KeepsOnlyItemsWithoutAncestorInTheCollection) {
    EXPECT_THAT(tops(std::vector<Item*>{&group, &child, &other}), ElementsAre(&group, &other));
    EXPECT_THAT(tops(std::vector<Item*>{&grandchild, &other, &group}), ElementsAre(&other, &group));
    // Without the direct parent, a further ancestor still covers the item.
    EXPECT_THAT(tops(std::vector<Item*>{&grandchild, &group}), ElementsAre(&group));
    EXPECT_THAT(tops(std::vector<Item*>{&grandchild, &child}), ElementsAre(&child));
}

TEST_F(TopsTest, ItemListedTwiceIsKeptOnce) {
    EXPECT_THAT(tops(std::vector<Item*>{&other, &child, &other}), ElementsAre(&other, &child));
}

TEST_F(TopsTest, IsChildOfLooksAtTheItemAndItsAncestors) {
    EXPECT_TRUE(isChildOf(&group, std::vector<Item*>{&group}));
    EXPECT_TRUE(isChildOf(&child, std::vector<Item*>{&group}));
    EXPECT_TRUE(isChildOf(&grandchild, std::set<Item*>{&group}));
    EXPECT_FALSE(isChildOf(&group, std::vector<Item*>{&child}));
    EXPECT_FALSE(isChildOf(&other, std::set<Item*>{&group, &child}));
    EXPECT_FALSE(isChildOf(&other, std::vector<Item*>{}));
}

}  // namespace
