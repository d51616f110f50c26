#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "kavo_native/math/aabb.hpp"

namespace kavo::editor {

// A proxy id or pool index outside the pool.
class AABBTreeRangeError : public std::out_of_range {
public:
    AABBTreeRangeError(int value, int capacity, const std::string& name);
    int value;
    int capacity;
    std::string name;
};

// The pool and the balancing of the tree, shared by every user-data type. Nodes are
// recycled through a free list and never shrink except by clear().
class AABBTreeCore {
public:
    struct Node {
        // While the slot is free, the next free slot.
        int parent = -1;
        int child1 = -1;
        int child2 = -1;
        native::AABB aabb;
        int height = -1;
        void* userData = nullptr;
        bool isLeaf() const { return child1 == -1; }
    };

    AABBTreeCore();
    AABBTreeCore(const AABBTreeCore&) = delete;
    AABBTreeCore& operator=(const AABBTreeCore&) = delete;

    int root() const { return root_; }
    int nodeCapacity() const { return nodeCapacity_; }
    int nodeCount() const { return nodeCount_; }
    int freeList() const { return freeList_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    // True while query() or all() is walking the tree.
    bool isWalking() const { return walking_ > 0; }

    void destroyProxy(int proxyId);
    // False when the stored box already holds `aabb` and re-insertion is not forced.
    bool placeProxy(int proxyId, const native::AABB& aabb, bool alwaysReinsert);
    void clear();
    // Drops the user data of a leaf whose owner is going away while the tree is walked: the
    // walk skips it, and the leaf stays until the tree is cleared.
    void orphan(int proxyId) noexcept {
        if (proxyId >= 0 && proxyId < nodeCapacity_) nodes_[proxyId].userData = nullptr;
    }

protected:
    int createProxyOf(const native::AABB& aabb, void* userData);

    // Counts a walk in and out, also when the callback throws.
    class WalkScope {
    public:
        explicit WalkScope(AABBTreeCore& tree) : tree_(tree) { ++tree_.walking_; }
        ~WalkScope() { --tree_.walking_; }
        WalkScope(const WalkScope&) = delete;
        WalkScope& operator=(const WalkScope&) = delete;

    private:
        AABBTreeCore& tree_;
    };
    // The stack of the outermost walk is kept; a walk inside a callback gets its own.
    std::vector<int>& walkStack(std::vector<int>& local) {
        return walking_ > 1 ? local : stack_;
    }

    std::vector<Node> nodes_;

private:
    void insertLeaf(int leaf);
    void removeLeaf(int leaf);
    int balance(int iA);
    int rotateUp(int iA, int iUp, int iOther, bool upIsChild1);
    int allocateNode();
    void allocateNodes();
    void disposeNode(int index);
    void refit(int index);
    void checkProxy(int proxyId) const;
    void checkIndex(int index, const char* name) const;
    void checkNotWalking() const;

    int root_ = -1;
    int nodeCapacity_ = 0;
    int nodeCount_ = 0;
    int freeList_ = 0;
    int walking_ = 0;
    std::vector<int> stack_;
};

// The spatial index of a canvas: a dynamic bounding-volume hierarchy whose leaves hold the
// owners' boxes (no margin) and a pointer to the owner. The tree does not own the user
// data. Changing the tree from inside a walk's callback is a checked error.
template <class T>
class AABBTree : public AABBTreeCore {
public:
    int createProxy(const native::AABB& aabb, T* userData) { return createProxyOf(aabb, userData); }

    T* userData(int proxyId) const {
        if (proxyId < 0 || proxyId >= nodeCapacity()) return nullptr;
        return static_cast<T*>(nodes_[proxyId].userData);
    }

    // Every leaf whose box meets `box` (touching counts); the callback answers false to stop.
    template <class F>
    void query(const native::AABB& box, F&& callback) {
        walk<true>(box, callback);
    }

    // Every leaf with user data, in query order; the callback's answer is ignored.
    template <class F>
    void all(F&& callback) {
        walk<false>(native::AABB(), [&](int id, T* data) {
            callback(id, data);
            return true;
        });
    }

    std::vector<T*> toList() {
        std::vector<T*> out;
        all([&](int, T* data) { out.push_back(data); });
        return out;
    }

    template <class S>
    std::vector<S*> whereType() {
        std::vector<S*> out;
        all([&](int, T* data) {
            if (auto* s = dynamic_cast<S*>(data)) out.push_back(s);
        });
        return out;
    }

private:
    template <bool Test, class F>
    void walk(const native::AABB& box, F&& callback) {
        WalkScope scope(*this);
        std::vector<int> local;
        std::vector<int>& stack = walkStack(local);
        stack.clear();
        stack.push_back(root());
        while (!stack.empty()) {
            int index = stack.back();
            stack.pop_back();
            if (index == -1) continue;
            const Node& node = nodes_[index];
            if constexpr (Test) {
                // A NaN difference does not separate.
                if (box.minX() - node.aabb.maxX() > 0 || box.minY() - node.aabb.maxY() > 0 ||
                    node.aabb.minX() - box.maxX() > 0 || node.aabb.minY() - box.maxY() > 0) {
                    continue;
                }
            }
            if (node.isLeaf()) {
                if (node.userData == nullptr) continue;
                if (!callback(index, static_cast<T*>(node.userData))) return;
            } else {
                int child1 = node.child1;
                int child2 = node.child2;
                stack.push_back(child1);
                stack.push_back(child2);
            }
        }
    }
};

}  // namespace kavo::editor
