#include "editor/kavo/stage/aabb_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace kavo::editor {
namespace {

using native::AABB;

struct Owner {
    int id = 0;
    virtual ~Owner() = default;
};
struct SpecialOwner : Owner {};

// Walks the pool and checks every structural rule the tree keeps.
void expectSound(const AABBTree<Owner>& tree) {
    const auto& nodes = tree.nodes();
    int inUse = 0;
    for (const auto& node : nodes) inUse += node.height >= 0 ? 1 : 0;
    EXPECT_EQ(inUse, tree.nodeCount());
    if (tree.root() == -1) return;
    EXPECT_EQ(nodes[tree.root()].parent, -1);
    std::vector<int> stack{tree.root()};
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        const auto& n = nodes[i];
        if (n.isLeaf()) {
            EXPECT_EQ(n.height, 0);
            continue;
        }
        const auto& a = nodes[n.child1];
        const auto& b = nodes[n.child2];
        EXPECT_EQ(a.parent, i);
        EXPECT_EQ(b.parent, i);
        EXPECT_EQ(n.height, 1 + std::max(a.height, b.height));
        EXPECT_LE(std::abs(a.height - b.height), 1);
        EXPECT_EQ(n.aabb.minX(), std::min(a.aabb.minX(), b.aabb.minX()));
        EXPECT_EQ(n.aabb.maxY(), std::max(a.aabb.maxY(), b.aabb.maxY()));
        EXPECT_EQ(n.userData, nullptr);
        stack.push_back(n.child1);
        stack.push_back(n.child2);
    }
}

bool overlaps(const AABB& a, const AABB& b) {
    return !(a.minX() - b.maxX() > 0 || a.minY() - b.maxY() > 0 || b.minX() - a.maxX() > 0 ||
             b.minY() - a.maxY() > 0);
}

TEST(AABBTree, PoolGrowsByDoublingAndKeepsIds) {
    AABBTree<Owner> tree;
    EXPECT_EQ(tree.root(), -1);
    EXPECT_EQ(tree.nodeCapacity(), 16);
    EXPECT_EQ(tree.nodeCount(), 0);
    std::vector<Owner> owners(9);
    std::vector<int> ids;
    ids.push_back(tree.createProxy(AABB(0, 0, 1, 1), &owners[0]));
    EXPECT_EQ(tree.root(), ids[0]);
    EXPECT_EQ(tree.nodes()[ids[0]].height, 0);
    ids.push_back(tree.createProxy(AABB(2, 0, 3, 1), &owners[1]));
    EXPECT_EQ(tree.nodeCount(), 3);
    for (int i = 2; i < 8; ++i) ids.push_back(tree.createProxy(AABB(2 * i, 0, 2 * i + 1, 1), &owners[i]));
    EXPECT_EQ(tree.nodeCapacity(), 16);
    ids.push_back(tree.createProxy(AABB(16, 0, 17, 1), &owners[8]));
    EXPECT_EQ(tree.nodeCapacity(), 32);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tree.userData(ids[i]), &owners[i]);
    expectSound(tree);
}

TEST(AABBTree, ThousandBoxesOnALineStayBalanced) {
    AABBTree<Owner> tree;
    std::vector<Owner> owners(1000);
    for (int i = 0; i < 1000; ++i) tree.createProxy(AABB(i * 10, 0, i * 10 + 5, 5), &owners[i]);
    EXPECT_EQ(tree.nodes()[tree.root()].height, 10);
    EXPECT_EQ(tree.nodeCapacity(), 2048);
    EXPECT_EQ(tree.nodeCount(), 1999);
    expectSound(tree);
}

TEST(AABBTree, RemovalEmptiesOrPromotesTheSibling) {
    AABBTree<Owner> tree;
    Owner a, b;
    int ia = tree.createProxy(AABB(0, 0, 1, 1), &a);
    tree.destroyProxy(ia);
    EXPECT_EQ(tree.root(), -1);
    EXPECT_EQ(tree.nodeCount(), 0);
    ia = tree.createProxy(AABB(0, 0, 1, 1), &a);
    int ib = tree.createProxy(AABB(5, 5, 6, 6), &b);
    tree.destroyProxy(ia);
    EXPECT_EQ(tree.root(), ib);
    EXPECT_EQ(tree.nodeCount(), 1);
    EXPECT_EQ(tree.nodes()[ib].parent, -1);
}

TEST(AABBTree, PlaceKeepsALargerStoredBoxUnlessForced) {
    AABBTree<Owner> tree;
    Owner a;
    int id = tree.createProxy(AABB(0, 0, 10, 10), &a);
    EXPECT_FALSE(tree.placeProxy(id, AABB(1, 1, 9, 9), false));
    EXPECT_EQ(tree.nodes()[id].aabb, AABB(0, 0, 10, 10));
    EXPECT_TRUE(tree.placeProxy(id, AABB(1, 1, 9, 9), true));
    EXPECT_EQ(tree.nodes()[id].aabb, AABB(1, 1, 9, 9));
    EXPECT_TRUE(tree.placeProxy(id, AABB(1, 1, 9.0001, 9), false));
    EXPECT_EQ(tree.nodes()[id].aabb, AABB(1, 1, 9.0001, 9));
    EXPECT_TRUE(tree.placeProxy(id, AABB(NAN, 1, 2, 2), false)) << "a NaN never fits";
}

TEST(AABBTree, StaleAndForeignIdsFailWithTheirMessages) {
    AABBTree<Owner> tree;
    Owner a, b;
    tree.createProxy(AABB(0, 0, 1, 1), &a);
    tree.createProxy(AABB(2, 2, 3, 3), &b);
    int inner = tree.root();
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { tree.destroyProxy(inner); }, "Node is not a leaf!"},
        {[&] { tree.placeProxy(inner, AABB(), false); }, "Node is not a leaf!"},
        {[&] { tree.destroyProxy(-1); }, "Out of bounds! proxyId: -1"},
        {[&] { tree.destroyProxy(16); }, "Out of bounds! proxyId: 16"},
        {[&] { tree.placeProxy(99, AABB(), true); }, "Out of bounds! proxyId: 99"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    try {
        tree.destroyProxy(16);
    } catch (const AABBTreeRangeError& e) {
        EXPECT_EQ(e.name, "proxyId");
        EXPECT_EQ(e.value, 16);
        EXPECT_EQ(e.capacity, 16);
    }
    // The id of a destroyed proxy names a free slot.
    Owner c;
    int gone = tree.createProxy(AABB(4, 4, 5, 5), &c);
    tree.destroyProxy(gone);
    try {
        tree.destroyProxy(gone);
        ADD_FAILURE() << "a free slot was destroyed";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Node is not in use!");
    }
    expectSound(tree);
}

TEST(AABBTree, QueryOrderTouchingStopsAndTypes) {
    AABBTree<Owner> tree;
    int visits = 0;
    tree.query(AABB(0, 0, 100, 100), [&](int, Owner*) { return ++visits, true; });
    EXPECT_EQ(visits, 0);
    Owner a;
    SpecialOwner b, c;
    tree.createProxy(AABB(0, 0, 10, 10), &a);
    tree.createProxy(AABB(20, 0, 30, 10), &b);
    tree.createProxy(AABB(40, 0, 50, 10), &c);
    std::vector<Owner*> hit;
    tree.query(AABB(10, 10, 12, 12), [&](int, Owner* o) { return hit.push_back(o), true; });
    EXPECT_EQ(hit, std::vector<Owner*>{&a}) << "touching an edge counts";
    visits = 0;
    tree.query(AABB(-100, -100, 100, 100), [&](int, Owner*) { return ++visits, false; });
    EXPECT_EQ(visits, 1);
    // all() reports in query order; whereType keeps it.
    std::vector<Owner*> queried, all;
    tree.query(AABB(-100, -100, 100, 100), [&](int, Owner* o) { return queried.push_back(o), true; });
    tree.all([&](int, Owner* o) { all.push_back(o); });
    EXPECT_EQ(queried, all);
    EXPECT_EQ(tree.toList(), all);
    auto special = tree.whereType<SpecialOwner>();
    std::vector<Owner*> expected;
    for (Owner* o : all) {
        if (o != &a) expected.push_back(o);
    }
    EXPECT_EQ(std::vector<Owner*>(special.begin(), special.end()), expected);
}

TEST(AABBTree, ChangesFromInsideAWalkAreCheckedErrors) {
    AABBTree<Owner> tree;
    Owner a, b;
    int id = tree.createProxy(AABB(0, 0, 1, 1), &a);
    std::vector<std::function<void()>> changes = {
        [&] { tree.createProxy(AABB(), &b); },
        [&] { tree.destroyProxy(id); },
        [&] { tree.placeProxy(id, AABB(5, 5, 6, 6), true); },
        [&] { tree.clear(); },
    };
    for (auto& change : changes) {
        EXPECT_THROW(tree.all([&](int, Owner*) { change(); }), std::logic_error);
        EXPECT_FALSE(tree.isWalking()) << "the walk is left when a callback throws";
    }
    EXPECT_EQ(tree.userData(id), &a);
    // A nested read walks with its own stack.
    int inner = 0;
    tree.all([&](int, Owner*) { tree.all([&](int, Owner*) { ++inner; }); });
    EXPECT_EQ(inner, 1);
    tree.clear();
    EXPECT_EQ(tree.nodeCapacity(), 16);
    EXPECT_EQ(tree.freeList(), 0);
    EXPECT_EQ(tree.root(), -1);
}

// Random inserts, moves (forced and not), removals and stale ids against a brute-force scan
// of the stored boxes.
TEST(AABBTreeProperty, QueriesMatchABruteForceScan) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> pos(-500, 500);
        std::uniform_real_distribution<double> ext(0, 60);
        auto box = [&] {
            double x = pos(rng), y = pos(rng);
            return AABB(x, y, x + ext(rng), y + ext(rng));
        };
        AABBTree<Owner> tree;
        std::vector<std::unique_ptr<Owner>> owners;
        std::map<int, std::pair<Owner*, AABB>> live;  // proxy -> stored box
        std::vector<int> stale;
        for (int step = 0; step < 600; ++step) {
            int op = static_cast<int>(rng() % 10);
            if (op < 4 || live.empty()) {
                owners.push_back(std::make_unique<Owner>());
                AABB b = box();
                int id = tree.createProxy(b, owners.back().get());
                ASSERT_FALSE(live.contains(id));
                live[id] = {owners.back().get(), b};
                std::erase(stale, id);
            } else if (op < 7) {
                auto it = std::next(live.begin(), static_cast<long>(rng() % live.size()));
                AABB b = box();
                bool force = rng() % 2 == 0;
                const AABB& s = it->second.second;
                bool contained = s.minX() <= b.minX() && s.minY() <= b.minY() &&
                                 b.maxX() <= s.maxX() && b.maxY() <= s.maxY();
                EXPECT_EQ(tree.placeProxy(it->first, b, force), force || !contained);
                if (force || !contained) it->second.second = b;
            } else if (op < 9) {
                auto it = std::next(live.begin(), static_cast<long>(rng() % live.size()));
                tree.destroyProxy(it->first);
                stale.push_back(it->first);
                live.erase(it);
            } else if (!stale.empty()) {
                // A stale id names a free slot or an inner node: refused, the tree unharmed.
                int id = stale[rng() % stale.size()];
                EXPECT_THROW(tree.destroyProxy(id), std::logic_error);
                EXPECT_THROW(tree.placeProxy(id, box(), true), std::logic_error);
            }
            AABB q = box();
            std::set<Owner*> expected, found;
            for (auto& [id, entry] : live) {
                if (overlaps(q, entry.second)) expected.insert(entry.first);
            }
            tree.query(q, [&](int id, Owner* o) {
                EXPECT_EQ(live.at(id).first, o);
                found.insert(o);
                return true;
            });
            ASSERT_EQ(found, expected) << "seed " << seed << " step " << step;
        }
        expectSound(tree);
        EXPECT_EQ(tree.toList().size(), live.size());
    }
}

}  // namespace
}  // namespace kavo::editor
