#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <ranges>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kavo::native {

/// Orders the nodes reachable from a root so that every node comes before the
/// nodes that depend on it. The graph is given by `dependentsOf`.
///
/// A sorter is made for one sort: `sort` clears only the order, not the marks,
/// so a second `sort` on the same object treats the nodes of the first as done.
/// The walk keeps its own stack, so a deep dependency chain cannot overflow the
/// call stack.
template <typename T, typename Hash = std::hash<T>>
class DependencySorter {
public:
    virtual ~DependencySorter() = default;

    /// Root first, every node before its dependents; empty when a cycle is met.
    virtual std::vector<T> sort(const T& root) {
        clearOrder();
        if (!visit(root)) {
            return {};
        }
        return reversedOrder();
    }

protected:
    /// The nodes that depend on `node`, in the order to walk them.
    virtual std::vector<T> dependentsOf(const T& node) = 0;

    /// Dependents for which this returns true are not walked.
    virtual bool skipsDependent(const T& /*dependent*/) const { return false; }

    /// Depth-first visit: false when the walk came back to a node whose visit
    /// is still running (a cycle). A failing visit leaves the nodes on its path
    /// without a permanent mark.
    bool visit(const T& root) {
        if (permanentMarks_.contains(root)) {
            return true;
        }
        if (temporaryMarks_.contains(root)) {
            return false;
        }
        struct Frame {
            T node;
            std::vector<T> dependents;
            std::size_t next = 0;
        };
        std::vector<Frame> stack;
        temporaryMarks_.insert(root);
        stack.push_back(Frame{root, dependentsOf(root)});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.dependents.size()) {
                T dependent = frame.dependents[frame.next++];
                if (skipsDependent(dependent) || permanentMarks_.contains(dependent)) {
                    continue;
                }
                if (temporaryMarks_.contains(dependent)) {
                    return false;
                }
                temporaryMarks_.insert(dependent);
                auto dependents = dependentsOf(dependent);
                stack.push_back(Frame{std::move(dependent), std::move(dependents)});
                continue;
            }
            permanentMarks_.insert(frame.node);
            order_.push_back(std::move(frame.node));
            stack.pop_back();
        }
        return true;
    }

    std::vector<T> reversedOrder() const { return {order_.rbegin(), order_.rend()}; }

    void clearOrder() { order_.clear(); }

    void clearMarks() {
        permanentMarks_.clear();
        temporaryMarks_.clear();
        order_.clear();
    }

private:
    std::unordered_set<T, Hash> permanentMarks_;
    std::unordered_set<T, Hash> temporaryMarks_;
    std::vector<T> order_;
};

/// A sorter that tolerates cycles: nodes on a cycle of two or more nodes, and
/// nodes reachable only through them, are left out of the order and collected
/// in `cycleNodes()`.
template <typename T, typename Hash = std::hash<T>>
class TarjansDependencySorter : public DependencySorter<T, Hash> {
public:
    using NodeSet = std::unordered_set<T, Hash>;

    std::vector<T> sort(const T& root) override {
        this->clearOrder();
        if (!visitUnlessInCycle(root)) {
            findCycles(root);
            visitUnlessInCycle(root);
        }
        return this->reversedOrder();
    }

    /// Resets the sorter and collects every node reachable from `root` that
    /// lies in a strongly connected component of more than one node.
    const NodeSet& findCycles(const T& root) {
        this->clearMarks();
        cycleNodes_.clear();
        collectStronglyConnected(root);
        return cycleNodes_;
    }

    const NodeSet& cycleNodes() const { return cycleNodes_; }

protected:
    bool skipsDependent(const T& dependent) const override {
        return cycleNodes_.contains(dependent);
    }

private:
    bool visitUnlessInCycle(const T& root) {
        if (cycleNodes_.contains(root)) {
            return true;
        }
        return this->visit(root);
    }

    // Tarjan's algorithm with an explicit stack.
    void collectStronglyConnected(const T& root) {
        struct NodeState {
            std::size_t index;
            std::size_t lowLink;
            bool onStack;
        };
        struct Frame {
            T node;
            std::vector<T> dependents;
            std::size_t next = 0;
        };
        std::unordered_map<T, NodeState, Hash> states;
        std::vector<T> componentStack;
        std::vector<Frame> callStack;
        std::size_t nextIndex = 0;

        auto open = [&](const T& node) {
            states.emplace(node, NodeState{nextIndex, nextIndex, true});
            ++nextIndex;
            componentStack.push_back(node);
            callStack.push_back(Frame{node, this->dependentsOf(node)});
        };

        open(root);
        while (!callStack.empty()) {
            Frame& frame = callStack.back();
            if (frame.next < frame.dependents.size()) {
                const T dependent = frame.dependents[frame.next++];
                auto found = states.find(dependent);
                if (found == states.end()) {
                    open(dependent);
                } else if (found->second.onStack) {
                    NodeState& state = states.at(frame.node);
                    state.lowLink = std::min(state.lowLink, found->second.index);
                }
                continue;
            }
            const T node = frame.node;
            callStack.pop_back();
            const NodeState state = states.at(node);
            if (!callStack.empty()) {
                NodeState& parent = states.at(callStack.back().node);
                parent.lowLink = std::min(parent.lowLink, state.lowLink);
            }
            if (state.lowLink != state.index) {
                continue;
            }
            std::vector<T> component;
            for (bool closed = false; !closed;) {
                T member = componentStack.back();
                componentStack.pop_back();
                states.at(member).onStack = false;
                closed = member == node;
                component.push_back(std::move(member));
            }
            if (component.size() > 1) {
                cycleNodes_.insert(component.begin(), component.end());
            }
        }
    }

    NodeSet cycleNodes_;
};

/// A node type whose `dependents()` (reached through `->`) iterates nodes of
/// the same type, for example a component pointer.
template <typename T>
concept DependencyGraphNode = requires(const T& node) {
    { *std::ranges::begin(node->dependents()) } -> std::convertible_to<T>;
    std::ranges::end(node->dependents());
};

template <typename T>
std::vector<T> dependentsOfGraphNode(const T& node) {
    std::vector<T> result;
    for (const auto& dependent : node->dependents()) {
        result.push_back(dependent);
    }
    return result;
}

template <DependencyGraphNode T, typename Hash = std::hash<T>>
class DependencyGraphNodeSorter : public DependencySorter<T, Hash> {
protected:
    std::vector<T> dependentsOf(const T& node) override { return dependentsOfGraphNode(node); }
};

template <DependencyGraphNode T, typename Hash = std::hash<T>>
class TarjansDependencyGraphNodeSorter : public TarjansDependencySorter<T, Hash> {
protected:
    std::vector<T> dependentsOf(const T& node) override { return dependentsOfGraphNode(node); }
};

}  // namespace kavo::native
