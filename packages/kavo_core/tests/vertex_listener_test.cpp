#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/vertex_listener.hpp"

namespace kavo::model {
namespace {

class FakeNumber : public VertexNumberValue {
public:
    explicit FakeNumber(double v) : value(v) {}
    double value;
    std::vector<VertexPropertyListener*> dependents;

    double number() const override { return value; }
    void addDependent(VertexPropertyListener& l) override { dependents.push_back(&l); }
    void removeDependent(VertexPropertyListener& l) override { std::erase(dependents, &l); }
    void set(double v) {
        value = v;
        for (auto* d : std::vector<VertexPropertyListener*>(dependents)) {
            d->valueChanged();
        }
    }
};

class FakeItem : public VertexNumberSource {
public:
    std::map<VertexSymbol, std::unique_ptr<FakeNumber>> numbers;

    FakeNumber& add(VertexSymbol s, double v) { return *(numbers[s] = std::make_unique<FakeNumber>(v)); }
    VertexNumberValue* numberBySymbol(VertexSymbol s) override {
        auto it = numbers.find(s);
        return it == numbers.end() ? nullptr : it->second.get();
    }
    size_t dependentCount() const {
        size_t n = 0;
        for (const auto& [s, v] : numbers) {
            n += v->dependents.size();
        }
        return n;
    }
};

// The items are declared before the list: list items outlive the listeners
// made over them.
class ListPathFixture : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<FakeItem>> items;
    int dirty = 0;
    ListPathVertices list{[this] { ++dirty; }};

    FakeItem& item() { return *items.emplace_back(std::make_unique<FakeItem>()); }
    FakeItem& positioned(double x, double y) {
        FakeItem& made = item();
        made.add(VertexSymbol::vertexX, x);
        made.add(VertexSymbol::vertexY, y);
        return made;
    }
    void update(std::vector<VertexNumberSource*> items) { list.updateList(items); }
};

TEST_F(ListPathFixture, OneVertexPerItemWithInstanceAndShrinkStopsListening) {
    FakeItem &a = positioned(1, 2), &b = positioned(3, 4), &c = positioned(5, 6);
    update({&a, nullptr, &b, &c});
    ASSERT_EQ(list.vertices().size(), 3u);
    EXPECT_EQ(list.vertices()[1]->x(), 3);
    EXPECT_EQ(list.vertices()[2]->y(), 6);
    EXPECT_EQ(dirty, 1);

    update({&a, &b});
    EXPECT_EQ(list.vertices().size(), 2u);
    EXPECT_EQ(c.dependentCount(), 0u);
    EXPECT_EQ(a.dependentCount(), 2u);
}

TEST_F(ListPathFixture, ReusedListenerDropsTheOldItemsListeners) {
    FakeItem &a = positioned(1, 2), &b = positioned(10, 20);
    update({&a});
    const auto vertex = list.vertices()[0];
    update({&b});
    ASSERT_EQ(list.vertices()[0], vertex);
    EXPECT_EQ(vertex->x(), 10);
    EXPECT_EQ(a.dependentCount(), 0u);
    EXPECT_EQ(b.dependentCount(), 2u);
    EXPECT_EQ(list.listener(0).dependentCount(), 2u);

    // The old item no longer moves the vertex nor dirties the path.
    const int before = dirty;
    a.numbers[VertexSymbol::vertexX]->set(99);
    EXPECT_EQ(vertex->x(), 10);
    EXPECT_EQ(dirty, before);
    b.numbers[VertexSymbol::vertexX]->set(11);
    EXPECT_EQ(vertex->x(), 11);
    EXPECT_EQ(dirty, before + 1);

    // The same item again keeps its one set of listeners.
    update({&b});
    EXPECT_EQ(b.dependentCount(), 2u);
}

TEST_F(ListPathFixture, SymbolsWriteTheirKeysScaled) {
    FakeItem& only = item();
    only.add(VertexSymbol::vertexX, 7);
    FakeItem& rotated = item();
    rotated.add(VertexSymbol::rotation, 90);
    rotated.add(VertexSymbol::distance, 4);
    FakeItem& pointed = item();
    pointed.add(VertexSymbol::cubicVertexInPointX, 3);
    pointed.add(VertexSymbol::cubicVertexInPointY, 4);
    pointed.add(VertexSymbol::cubicVertexOutPointY, 2);
    update({&only, &rotated, &pointed});

    const auto& v = list.vertices();
    EXPECT_EQ(v[0]->x(), 7);
    EXPECT_EQ(v[0]->y(), 0);
    EXPECT_DOUBLE_EQ(v[1]->inRotation(), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(v[1]->outRotation(), std::numbers::pi / 2);
    EXPECT_EQ(v[1]->inDistance(), 4);
    EXPECT_EQ(v[1]->outDistance(), 4);
    EXPECT_DOUBLE_EQ(v[2]->inDistance(), 5);
    EXPECT_DOUBLE_EQ(v[2]->inRotation(), std::atan2(4, 3));
    // A point with one number reads the other as 0.
    EXPECT_DOUBLE_EQ(v[2]->outDistance(), 2);
    EXPECT_DOUBLE_EQ(v[2]->outRotation(), std::numbers::pi / 2);

    pointed.numbers[VertexSymbol::cubicVertexInPointX]->set(0);
    EXPECT_DOUBLE_EQ(v[2]->inDistance(), 4);
}

TEST(ListPathVerticesLifetime, DroppingTheListUnregistersEverything) {
    FakeItem a;
    a.add(VertexSymbol::vertexX, 1);
    a.add(VertexSymbol::cubicVertexOutPointX, 1);
    {
        ListPathVertices list{nullptr};
        std::vector<VertexNumberSource*> items{&a};
        list.updateList(items);
        EXPECT_EQ(a.dependentCount(), 2u);
    }
    EXPECT_EQ(a.dependentCount(), 0u);
    a.numbers[VertexSymbol::vertexX]->set(3);
}

}  // namespace
}  // namespace kavo::model
