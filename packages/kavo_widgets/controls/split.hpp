#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kavo::native {
class BinaryReader;
class BinaryWriter;
}  // namespace kavo::native

namespace kavo::ui {

class SplitContainer;
class SplitLeaf;
class SplitContext;

// A share of a split kept within [0, 1]; a non-finite share becomes 0.
double clampShare(double share);

// Node kinds in the stored form.
enum class SerializedSplitType : std::uint8_t { leaf = 0, row = 1, column = 2 };

// Where a new leaf goes when a leaf is split.
enum class SplitDirection { left, right, up, down };

// A node of a split layout: rows and columns of resizable children whose
// leaves are panels. Containers own their children; `parent` is a back link.
// Nodes are shared because the owner of the layout and the view both hold the
// root, and splitting or closing can change which node that is.
class Split : public std::enable_shared_from_this<Split> {
public:
    virtual ~Split();

    // Share of the parent's extent along the parent's axis.
    double percentage = 1.0;
    // Size given at the last layout, in logical pixels; never stored.
    double pixelWidth = 0;
    double pixelHeight = 0;
    SplitContainer* parent = nullptr;

    virtual SerializedSplitType type() const = 0;
    // The leaves below this node, in order.
    virtual std::vector<SplitLeaf*> leaves() = 0;
    std::size_t leafCount() { return leaves().size(); }
    // Calls `callback` per leaf until it returns false; false when it was stopped.
    virtual bool forEachLeaf(const std::function<bool(SplitLeaf&)>& callback) = 0;
    virtual SplitLeaf* firstLeaf() = 0;
    virtual void updatePixelSizes(double width, double height);

    // Writes this node and everything below it.
    virtual void serialize(native::BinaryWriter& writer) const = 0;
    // Reads one stored node; leaves come from `leafFactory`. Throws
    // std::invalid_argument for an unknown node type ("Unknown split type: N")
    // and the reader's errors for data that ends early.
    static std::shared_ptr<Split> deserializeFromReader(
        native::BinaryReader& reader,
        const std::function<std::shared_ptr<SplitLeaf>()>& leafFactory);

protected:
    static std::shared_ptr<Split> readNode(
        native::BinaryReader& reader,
        const std::function<std::shared_ptr<SplitLeaf>()>& leafFactory, int depth);
};

class SplitContainer : public Split {
public:
    explicit SplitContainer(SplitContainer* parent = nullptr) { this->parent = parent; }
    ~SplitContainer() override;

    const std::vector<std::shared_ptr<Split>>& children() const { return children_; }
    std::vector<std::shared_ptr<Split>>& mutableChildren() { return children_; }

    // Appends `child`; equal shares stay equal, otherwise the others make room
    // for a share of 1/(n+1).
    void addChild(std::shared_ptr<Split> child);
    // Removes `child`; the remaining children share the space equally.
    void removeChild(const Split& child);
    void divideSpaceEqually();
    int indexOf(const Split& child) const;

    std::vector<SplitLeaf*> leaves() override;
    bool forEachLeaf(const std::function<bool(SplitLeaf&)>& callback) override;
    SplitLeaf* firstLeaf() override;
    void serialize(native::BinaryWriter& writer) const override;

private:
    std::vector<std::shared_ptr<Split>> children_;
};

// Children side by side, first at the left.
class SplitRow : public SplitContainer {
public:
    using SplitContainer::SplitContainer;
    SerializedSplitType type() const override { return SerializedSplitType::row; }
    void updatePixelSizes(double width, double height) override;
};

// Children stacked, first at the top.
class SplitColumn : public SplitContainer {
public:
    using SplitContainer::SplitContainer;
    SerializedSplitType type() const override { return SerializedSplitType::column; }
    void updatePixelSizes(double width, double height) override;
};

// A panel of the layout. Kinds of leaves (tab strips, stacked panel columns)
// extend it: they make their new siblings, add their own stored fields and
// close in their own way.
class SplitLeaf : public Split {
public:
    // A new leaf takes the next id of the process-wide counter.
    SplitLeaf();
    SerializedSplitType type() const override { return SerializedSplitType::leaf; }

    std::int64_t id;
    // Made for the leaf at the view's latest build.
    std::shared_ptr<SplitContext> splitContext;

    // True when the whole tree holds more than this one leaf.
    bool canClose();
    // Closes through the split context; nothing for a leaf never built.
    virtual void close();
    // For leaves holding tabs; nothing by default.
    virtual void closeTab(const std::any& tabId) { (void)tabId; }

    // Splits this leaf; returns the new leaf. `value` goes to the new leaf's kind.
    // When this leaf was the root, the new container that now holds it becomes
    // the root and is handed out through `newRoot`, which the caller must keep.
    std::shared_ptr<SplitLeaf> split(SplitDirection direction, const std::any& value = {},
                                     std::shared_ptr<Split>* newRoot = nullptr);
    // Removes this leaf and collapses a container left with one child.
    void closeInTree();

    std::vector<SplitLeaf*> leaves() override { return {this}; }
    bool forEachLeaf(const std::function<bool(SplitLeaf&)>& callback) override {
        return callback(*this);
    }
    SplitLeaf* firstLeaf() override { return this; }
    void serialize(native::BinaryWriter& writer) const override;
    // Reads percentage, id and the kind's fields (after the type byte).
    void deserialize(native::BinaryReader& reader);

protected:
    // A new leaf of this kind for a split.
    virtual std::shared_ptr<SplitLeaf> makeSibling(const std::any& value) const;
    // The kind's own stored fields, after the id.
    virtual void writeFields(native::BinaryWriter& writer) const { (void)writer; }
    virtual void readFields(native::BinaryReader& reader) { (void)reader; }

private:
    static void simplifyContainer(SplitContainer& container);
};

// The handle a leaf's content views get from the view that shows the leaf;
// made afresh for the leaf at every build.
class SplitContext {
public:
    virtual ~SplitContext() = default;
    virtual SplitLeaf& leaf() const = 0;
    bool canClose() const;
    // Closes the leaf when it can be closed.
    virtual void close() = 0;
    void closeTab(const std::any& tabId);
    // Splits the leaf in that direction; returns the new leaf (null when the view is gone).
    virtual std::shared_ptr<SplitLeaf> split(SplitDirection direction, const std::any& value) = 0;
    std::shared_ptr<SplitLeaf> splitLeft(const std::any& value = {}) {
        return split(SplitDirection::left, value);
    }
    std::shared_ptr<SplitLeaf> splitRight(const std::any& value = {}) {
        return split(SplitDirection::right, value);
    }
    std::shared_ptr<SplitLeaf> splitUp(const std::any& value = {}) {
        return split(SplitDirection::up, value);
    }
    std::shared_ptr<SplitLeaf> splitDown(const std::any& value = {}) {
        return split(SplitDirection::down, value);
    }
};

// The nodes' shares are equal when each is within 0.001 of the first.
bool hasEqualPercentages(const std::vector<std::shared_ptr<Split>>& list);
// Rescales the shares so that they leave `share` for a new child.
void scalePercentagesForNewChild(const std::vector<std::shared_ptr<Split>>& list, double share);

}  // namespace kavo::ui
