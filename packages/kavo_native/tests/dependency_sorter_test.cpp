#include "kavo_native/sort/dependency_sorter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kavo::native::DependencyGraphNodeSorter;
using kavo::native::DependencySorter;
using kavo::native::TarjansDependencyGraphNodeSorter;
using kavo::native::TarjansDependencySorter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// A graph of named nodes; `dependsOn("b", "a")` makes b a dependent of a.
class Graph {
public:
    Graph& dependsOn(const std::string& dependent, const std::string& dependency) {
        edges_[dependency].push_back(dependent);
        edges_[dependent];
        return *this;
    }

    std::vector<std::string> dependentsOf(const std::string& node) const {
        auto found = edges_.find(node);
        return found == edges_.end() ? std::vector<std::string>{} : found->second;
    }

private:
    std::map<std::string, std::vector<std::string>> edges_;
};

// Sorts a Graph with either sorter kind.
template <typename Sorter>
class GraphSorterOf : public Sorter {
public:
    explicit GraphSorterOf(const Graph& graph) : graph_(graph) {}

protected:
    std::vector<std::string> dependentsOf(const std::string& node) override {
        return graph_.dependentsOf(node);
    }

private:
    const Graph& graph_;
};

using GraphSorter = GraphSorterOf<DependencySorter<std::string>>;
using TarjanGraphSorter = GraphSorterOf<TarjansDependencySorter<std::string>>;

struct Node {
    std::vector<Node*> dependentNodes;
    const std::vector<Node*>& dependents() const { return dependentNodes; }
};

bool comesBefore(const std::vector<std::string>& order, const std::string& a,
                 const std::string& b) {
    return std::ranges::find(order, a) < std::ranges::find(order, b);
}

TEST(DependencySorterTest, ChainSortsRootFirst) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("b", "a");
    EXPECT_THAT(GraphSorter(graph).sort("root"), ElementsAre("root", "a", "b"));
}

TEST(DependencySorterTest, DiamondPutsJoinAfterBothBranches) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("b", "root").dependsOn("c", "a").dependsOn("c", "b");
    const auto order = GraphSorter(graph).sort("root");
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), "root");
    EXPECT_TRUE(comesBefore(order, "a", "c"));
    EXPECT_TRUE(comesBefore(order, "b", "c"));
}

TEST(DependencySorterTest, OnlyNodesReachableFromRootAreSorted) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("x", "elsewhere");
    EXPECT_THAT(GraphSorter(graph).sort("root"), ElementsAre("root", "a"));
}

TEST(DependencySorterTest, CycleAnywhereBelowRootGivesEmptyList) {
    struct Case {
        const char* name;
        Graph graph;
    };
    std::vector<Case> cases;
    cases.push_back({"deep two-node cycle",
                     Graph().dependsOn("a", "root").dependsOn("b", "a").dependsOn("a", "b")});
    cases.push_back({"self dependency", Graph().dependsOn("a", "root").dependsOn("a", "a")});
    cases.push_back({"root in cycle", Graph().dependsOn("a", "root").dependsOn("root", "a")});
    for (const auto& c : cases) {
        EXPECT_THAT(GraphSorter(c.graph).sort("root"), IsEmpty()) << c.name;
    }
}

TEST(DependencySorterTest, SecondSortTreatsEarlierNodesAsDone) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("b", "a");
    GraphSorter sorter(graph);
    sorter.sort("root");
    EXPECT_THAT(sorter.sort("root"), IsEmpty());
    EXPECT_THAT(sorter.sort("b"), IsEmpty());
}

TEST(DependencySorterTest, DeepChainDoesNotExhaustTheStack) {
    std::vector<Node> chain(100000);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i].dependentNodes = {&chain[i + 1]};
    }
    const auto order = DependencyGraphNodeSorter<Node*>().sort(&chain.front());
    ASSERT_EQ(order.size(), chain.size());
    EXPECT_EQ(order.front(), &chain.front());
    EXPECT_EQ(order.back(), &chain.back());

    chain.back().dependentNodes = {&chain.front()};
    TarjansDependencyGraphNodeSorter<Node*> tarjan;
    EXPECT_THAT(tarjan.sort(&chain.front()), IsEmpty());
    EXPECT_EQ(tarjan.cycleNodes().size(), chain.size());
}

TEST(TarjansDependencySorterTest, LeavesOutTwoNodeCycle) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("b", "a").dependsOn("a", "b");
    TarjanGraphSorter sorter(graph);
    EXPECT_THAT(sorter.sort("root"), ElementsAre("root"));
    EXPECT_THAT(sorter.cycleNodes(), UnorderedElementsAre("a", "b"));
}

TEST(TarjansDependencySorterTest, KeepsBranchesOutsideTheCycle) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("b", "a").dependsOn("a", "b").dependsOn("c", "root");
    TarjanGraphSorter sorter(graph);
    EXPECT_THAT(sorter.sort("root"), ElementsAre("root", "c"));
}

TEST(TarjansDependencySorterTest, NodesReachableOnlyThroughCycleAreMissing) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("b", "a").dependsOn("a", "b").dependsOn("d", "b");
    TarjanGraphSorter sorter(graph);
    EXPECT_THAT(sorter.sort("root"), ElementsAre("root"));
    EXPECT_THAT(sorter.cycleNodes(), UnorderedElementsAre("a", "b"));
}

TEST(TarjansDependencySorterTest, RootInsideCycleGivesEmptyListAndIsACycleNode) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("root", "a");
    TarjanGraphSorter sorter(graph);
    EXPECT_THAT(sorter.sort("root"), IsEmpty());
    EXPECT_THAT(sorter.cycleNodes(), UnorderedElementsAre("root", "a"));
}

TEST(TarjansDependencySorterTest, AcyclicGraphSortsAsThePlainSorter) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("b", "root").dependsOn("c", "a").dependsOn("c", "b");
    TarjanGraphSorter sorter(graph);
    EXPECT_EQ(sorter.sort("root"), GraphSorter(graph).sort("root"));
    EXPECT_THAT(sorter.cycleNodes(), IsEmpty());
}

TEST(TarjansDependencySorterTest, SelfDependencyIsNotACycleNodeAndStopsTheWalk) {
    // root -> a -> a, root -> c (c walked after a): the second visit fails at a
    // again, before c is reached.
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("a", "a").dependsOn("c", "root");
    TarjanGraphSorter sorter(graph);
    EXPECT_THAT(sorter.sort("root"), IsEmpty());
    EXPECT_THAT(sorter.cycleNodes(), IsEmpty());

    // With c walked first, what completed before the failure is kept.
    Graph other;
    other.dependsOn("c", "root").dependsOn("a", "root").dependsOn("a", "a");
    TarjanGraphSorter otherSorter(other);
    EXPECT_THAT(otherSorter.sort("root"), ElementsAre("c"));
}

TEST(TarjansDependencySorterTest, SecondSortStartsWithAnEmptyOrder) {
    Graph graph;
    graph.dependsOn("a", "root").dependsOn("b", "a").dependsOn("a", "b").dependsOn("c", "root");
    TarjanGraphSorter sorter(graph);
    EXPECT_THAT(sorter.sort("root"), ElementsAre("root", "c"));
    EXPECT_THAT(sorter.sort("root"), IsEmpty());
    EXPECT_THAT(sorter.sort("a"), IsEmpty());
}

TEST(TarjansDependencySorterTest, FindCyclesResetsAndFindsSeparateComponents) {
    Graph graph;
    graph.dependsOn("a", "root")
        .dependsOn("b", "a")
        .dependsOn("a", "b")
        .dependsOn("x", "root")
        .dependsOn("y", "x")
        .dependsOn("z", "y")
        .dependsOn("x", "z");
    TarjanGraphSorter sorter(graph);
    EXPECT_THAT(sorter.findCycles("root"), UnorderedElementsAre("a", "b", "x", "y", "z"));
    // A second call starts from scratch.
    EXPECT_THAT(sorter.findCycles("a"), UnorderedElementsAre("a", "b"));
}

TEST(DependencyGraphNodeSorterTest, WalksNodeDependents) {
    Node root;
    Node a;
    Node b;
    root.dependentNodes = {&a};
    a.dependentNodes = {&b};
    EXPECT_THAT(DependencyGraphNodeSorter<Node*>().sort(&root), ElementsAre(&root, &a, &b));

    b.dependentNodes = {&a};
    TarjansDependencyGraphNodeSorter<Node*> tarjan;
    EXPECT_THAT(tarjan.sort(&root), ElementsAre(&root));
    EXPECT_THAT(tarjan.cycleNodes(), UnorderedElementsAre(&a, &b));
}

}  // namespace
