#include "editor/kavo/stage/aabb_tree.hpp"

#include <algorithm>

namespace kavo::editor {

namespace {

double aabbTreePerimeter(const native::AABB& box) {
    return 2 * (box.width() + box.height());
}

native::AABB aabbTreeUnion(const native::AABB& a, const native::AABB& b) {
    native::AABB out;
    return native::AABB::combine(out, a, b);
}

}  // namespace

AABBTreeRangeError::AABBTreeRangeError(int value, int capacity, const std::string& name)
    : std::out_of_range("Out of bounds! " + name + ": " + std::to_string(value) +
                        " is not in the range 0 to " + std::to_string(capacity)),
      value(value),
      capacity(capacity),
      name(name) {}

AABBTreeCore::AABBTreeCore() {
    allocateNodes();
}

void AABBTreeCore::checkIndex(int index, const char* name) const {
    if (index < 0 || index >= nodeCapacity_) throw AABBTreeRangeError(index, nodeCapacity_, name);
}

void AABBTreeCore::checkProxy(int proxyId) const {
    checkIndex(proxyId, "proxyId");
    if (!nodes_[proxyId].isLeaf()) throw std::logic_error("Node is not a leaf!");
    // A free slot looks like a leaf; removing it would corrupt the free list and the tree.
    if (nodes_[proxyId].height == -1) throw std::logic_error("Node is not in use!");
}

void AABBTreeCore::checkNotWalking() const {
    if (walking_ > 0) throw std::logic_error("The tree was changed while it was walked");
}

void AABBTreeCore::allocateNodes() {
    freeList_ = nodeCount_;
    int from = static_cast<int>(nodes_.size());
    nodeCapacity_ = nodeCapacity_ == 0 ? 16 : nodeCapacity_ * 2;
    nodes_.reserve(nodeCapacity_);
    for (int i = from; i < nodeCapacity_; ++i) {
        Node node;
        node.parent = i + 1;
        nodes_.push_back(node);
    }
    nodes_.back().parent = -1;
}

int AABBTreeCore::allocateNode() {
    if (freeList_ == -1) allocateNodes();
    int index = freeList_;
    Node& node = nodes_[index];
    freeList_ = node.parent;
    node.parent = -1;
    node.child1 = -1;
    node.child2 = -1;
    node.height = 0;
    node.userData = nullptr;
    ++nodeCount_;
    return index;
}

void AABBTreeCore::disposeNode(int index) {
    checkIndex(index, "NodeID");
    if (nodeCount_ < 1) throw std::logic_error("Node count is not valid");
    Node& node = nodes_[index];
    node.parent = freeList_;
    node.userData = nullptr;
    node.height = -1;
    freeList_ = index;
    --nodeCount_;
}

int AABBTreeCore::createProxyOf(const native::AABB& aabb, void* userData) {
    checkNotWalking();
    int proxyId = allocateNode();
    Node& node = nodes_[proxyId];
    node.aabb = aabb;
    node.userData = userData;
    node.height = 0;
    insertLeaf(proxyId);
    return proxyId;
}

void AABBTreeCore::destroyProxy(int proxyId) {
    checkProxy(proxyId);
    checkNotWalking();
    removeLeaf(proxyId);
    disposeNode(proxyId);
}

bool AABBTreeCore::placeProxy(int proxyId, const native::AABB& aabb, bool alwaysReinsert) {
    checkProxy(proxyId);
    checkNotWalking();
    const native::AABB& stored = nodes_[proxyId].aabb;
    if (!alwaysReinsert && stored.minX() <= aabb.minX() && stored.minY() <= aabb.minY() &&
        aabb.maxX() <= stored.maxX() && aabb.maxY() <= stored.maxY()) {
        return false;
    }
    removeLeaf(proxyId);
    nodes_[proxyId].aabb = aabb;
    insertLeaf(proxyId);
    return true;
}

void AABBTreeCore::clear() {
    checkNotWalking();
    root_ = -1;
    nodeCapacity_ = 0;
    nodeCount_ = 0;
    nodes_.clear();
    freeList_ = 0;
    allocateNodes();
}

void AABBTreeCore::refit(int index) {
    while (index != -1) {
        index = balance(index);
        Node& node = nodes_[index];
        if (node.child1 == -1) throw std::logic_error("Child1 is NULL!");
        if (node.child2 == -1) throw std::logic_error("Child2 is NULL!");
        const Node& child1 = nodes_[node.child1];
        const Node& child2 = nodes_[node.child2];
        node.height = 1 + std::max(child1.height, child2.height);
        native::AABB::combine(node.aabb, child1.aabb, child2.aabb);
        index = node.parent;
    }
}

void AABBTreeCore::insertLeaf(int leaf) {
    if (root_ == -1) {
        root_ = leaf;
        nodes_[leaf].parent = -1;
        return;
    }
    const native::AABB leafBox = nodes_[leaf].aabb;
    int index = root_;
    while (!nodes_[index].isLeaf()) {
        const Node& node = nodes_[index];
        double area = aabbTreePerimeter(node.aabb);
        double combinedArea = aabbTreePerimeter(aabbTreeUnion(node.aabb, leafBox));
        double cost = 2 * combinedArea;
        double inheritanceCost = 2 * (combinedArea - area);
        auto childCost = [&](int child) {
            const Node& c = nodes_[child];
            double joined = aabbTreePerimeter(aabbTreeUnion(leafBox, c.aabb));
            return (c.isLeaf() ? joined : joined - aabbTreePerimeter(c.aabb)) + inheritanceCost;
        };
        double cost1 = childCost(node.child1);
        double cost2 = childCost(node.child2);
        if (cost < cost1 && cost < cost2) break;
        index = cost1 < cost2 ? node.child1 : node.child2;
    }

    int sibling = index;
    int oldParent = nodes_[sibling].parent;
    int newParent = allocateNode();
    Node& parent = nodes_[newParent];
    parent.parent = oldParent;
    parent.userData = nullptr;
    parent.aabb = aabbTreeUnion(leafBox, nodes_[sibling].aabb);
    parent.height = nodes_[sibling].height + 1;
    parent.child1 = sibling;
    parent.child2 = leaf;
    nodes_[sibling].parent = newParent;
    nodes_[leaf].parent = newParent;
    if (oldParent == -1) {
        root_ = newParent;
    } else if (nodes_[oldParent].child1 == sibling) {
        nodes_[oldParent].child1 = newParent;
    } else {
        nodes_[oldParent].child2 = newParent;
    }
    refit(nodes_[leaf].parent);
}

void AABBTreeCore::removeLeaf(int leaf) {
    if (leaf == root_) {
        root_ = -1;
        return;
    }
    int parent = nodes_[leaf].parent;
    int grandParent = nodes_[parent].parent;
    int sibling = nodes_[parent].child1 == leaf ? nodes_[parent].child2 : nodes_[parent].child1;
    if (grandParent == -1) {
        root_ = sibling;
        nodes_[sibling].parent = -1;
        disposeNode(parent);
        return;
    }
    if (nodes_[grandParent].child1 == parent) {
        nodes_[grandParent].child1 = sibling;
    } else {
        nodes_[grandParent].child2 = sibling;
    }
    nodes_[sibling].parent = grandParent;
    disposeNode(parent);
    refit(grandParent);
}

int AABBTreeCore::balance(int iA) {
    if (iA == -1) throw std::logic_error("iA should not be Null!");
    if (nodes_[iA].isLeaf() || nodes_[iA].height < 2) return iA;
    int iB = nodes_[iA].child1;
    int iC = nodes_[iA].child2;
    checkIndex(iB, "iB");
    checkIndex(iC, "iC");
    int balanceFactor = nodes_[iC].height - nodes_[iB].height;
    if (balanceFactor > 1) return rotateUp(iA, iC, iB, false);
    if (balanceFactor < -1) return rotateUp(iA, iB, iC, true);
    return iA;
}

// One AVL rotation: `up` (a child of A) takes A's place, A becomes its first child and keeps
// `other`; of up's two children the higher stays with it, the lower moves to A in up's slot.
int AABBTreeCore::rotateUp(int iA, int iUp, int iOther, bool upIsChild1) {
    int iX = nodes_[iUp].child1;
    int iY = nodes_[iUp].child2;
    checkIndex(iX, upIsChild1 ? "iD" : "iF");
    checkIndex(iY, upIsChild1 ? "iE" : "iG");

    nodes_[iUp].child1 = iA;
    nodes_[iUp].parent = nodes_[iA].parent;
    nodes_[iA].parent = iUp;
    int parent = nodes_[iUp].parent;
    if (parent == -1) {
        root_ = iUp;
    } else if (nodes_[parent].child1 == iA) {
        nodes_[parent].child1 = iUp;
    } else if (nodes_[parent].child2 == iA) {
        nodes_[parent].child2 = iUp;
    } else if (upIsChild1) {
        throw std::logic_error("Bad child2, expected equal iA: " + std::to_string(iA));
    } else {
        throw std::logic_error("Bad child2");
    }

    bool keepX = nodes_[iX].height > nodes_[iY].height;
    int iKeep = keepX ? iX : iY;
    int iMove = keepX ? iY : iX;
    Node& A = nodes_[iA];
    Node& U = nodes_[iUp];
    const Node& other = nodes_[iOther];
    Node& keep = nodes_[iKeep];
    Node& move = nodes_[iMove];
    U.child2 = iKeep;
    (upIsChild1 ? A.child1 : A.child2) = iMove;
    move.parent = iA;
    A.aabb = aabbTreeUnion(other.aabb, move.aabb);
    U.aabb = aabbTreeUnion(A.aabb, keep.aabb);
    A.height = 1 + std::max(other.height, move.height);
    U.height = 1 + std::max(A.height, keep.height);
    return iUp;
}

}  // namespace kavo::editor
