#include "kavo_widgets/controls/split.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::ui {
namespace {
std::int64_t nextLeafId = 1;
// Stored layouts are a few levels deep; anything deeper is damaged data that
// would otherwise exhaust the stack.
constexpr int kMaxStoredDepth = 256;
}  // namespace

double clampShare(double share) {
    return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
}

Split::~Split() = default;

void Split::updatePixelSizes(double width, double height) {
    pixelWidth = width;
    pixelHeight = height;
}

SplitContainer::~SplitContainer() {
    for (auto& child : children_) {
        if (child && child->parent == this) child->parent = nullptr;
    }
}

bool hasEqualPercentages(const std::vector<std::shared_ptr<Split>>& list) {
    if (list.empty()) return true;
    const double first = list.front()->percentage;
    return std::all_of(list.begin(), list.end(), [&](const std::shared_ptr<Split>& s) {
        return std::abs(s->percentage - first) < 0.001;
    });
}

void scalePercentagesForNewChild(const std::vector<std::shared_ptr<Split>>& list, double share) {
    if (list.empty()) return;
    double sum = 0;
    for (const auto& s : list) sum += s->percentage;
    for (const auto& s : list)
        s->percentage = clampShare(sum > 0 ? (1 - share) / sum * s->percentage : 0);
}

void SplitContainer::addChild(std::shared_ptr<Split> child) {
    child->parent = this;
    if (hasEqualPercentages(children_)) {
        children_.push_back(std::move(child));
        divideSpaceEqually();
        return;
    }
    const double share = 1.0 / static_cast<double>(children_.size() + 1);
    scalePercentagesForNewChild(children_, share);
    child->percentage = share;
    children_.push_back(std::move(child));
}

void SplitContainer::removeChild(const Split& child) {
    const int i = indexOf(child);
    if (i < 0) return;
    children_.erase(children_.begin() + i);
    if (!children_.empty()) divideSpaceEqually();
}

void SplitContainer::divideSpaceEqually() {
    if (children_.empty()) return;
    const double share = 1.0 / static_cast<double>(children_.size());
    for (auto& c : children_) c->percentage = share;
}

int SplitContainer::indexOf(const Split& child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == &child) return static_cast<int>(i);
    }
    return -1;
}

std::vector<SplitLeaf*> SplitContainer::leaves() {
    std::vector<SplitLeaf*> out;
    for (auto& c : children_) {
        auto sub = c->leaves();
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

bool SplitContainer::forEachLeaf(const std::function<bool(SplitLeaf&)>& callback) {
    for (auto& c : children_) {
        if (!c->forEachLeaf(callback)) return false;
    }
    return true;
}

SplitLeaf* SplitContainer::firstLeaf() {
    for (auto& c : children_) {
        if (auto* leaf = c->firstLeaf()) return leaf;
    }
    return nullptr;
}

void SplitContainer::serialize(native::BinaryWriter& writer) const {
    writer.writeUint8(static_cast<std::uint8_t>(type()));
    writer.writeFloat64(percentage);
    writer.writeVarUint(children_.size());
    for (const auto& c : children_) c->serialize(writer);
}

void SplitRow::updatePixelSizes(double width, double height) {
    Split::updatePixelSizes(width, height);
    for (auto& c : children()) c->updatePixelSizes(c->percentage * width, height);
}

void SplitColumn::updatePixelSizes(double width, double height) {
    Split::updatePixelSizes(width, height);
    for (auto& c : children()) c->updatePixelSizes(width, c->percentage * height);
}

SplitLeaf::SplitLeaf() : id(nextLeafId++) {}

bool SplitLeaf::canClose() {
    Split* top = this;
    while (top->parent != nullptr) top = top->parent;
    return top->leafCount() > 1;
}

void SplitLeaf::close() {
    if (splitContext) splitContext->close();
}

bool SplitContext::canClose() const {
    return leaf().canClose();
}

void SplitContext::closeTab(const std::any& tabId) {
    leaf().closeTab(tabId);
}

std::shared_ptr<SplitLeaf> SplitLeaf::makeSibling(const std::any&) const {
    return std::make_shared<SplitLeaf>();
}

std::shared_ptr<SplitLeaf> SplitLeaf::split(SplitDirection direction, const std::any& value,
                                            std::shared_ptr<Split>* newRoot) {
    auto fresh = makeSibling(value);
    const bool horizontal = direction == SplitDirection::left || direction == SplitDirection::right;
    const bool before = direction == SplitDirection::left || direction == SplitDirection::up;
    auto self = std::static_pointer_cast<SplitLeaf>(shared_from_this());
    SplitContainer* p = parent;
    const bool sameAxis = p != nullptr && (horizontal ? p->type() == SerializedSplitType::row
                                                      : p->type() == SerializedSplitType::column);
    if (sameAxis) {
        auto& kids = p->mutableChildren();
        const int i = p->indexOf(*this);
        kids.insert(kids.begin() + (before ? i : i + 1), fresh);
        fresh->parent = p;
        p->divideSpaceEqually();
        return fresh;
    }
    std::shared_ptr<SplitContainer> container;
    if (horizontal) {
        container = std::make_shared<SplitRow>(p);
    } else {
        container = std::make_shared<SplitColumn>(p);
    }
    container->percentage = percentage;
    const int index = p != nullptr ? p->indexOf(*this) : -1;
    if (before) {
        container->addChild(fresh);
        container->addChild(self);
    } else {
        container->addChild(self);
        container->addChild(fresh);
    }
    if (p != nullptr && index >= 0)
        p->mutableChildren()[static_cast<std::size_t>(index)] = container;
    if (p == nullptr && newRoot != nullptr) *newRoot = container;
    return fresh;
}

void SplitLeaf::closeInTree() {
    SplitContainer* p = parent;
    if (p == nullptr) return;
    auto keep = shared_from_this();  // the parent drops its reference below
    p->removeChild(*this);
    parent = nullptr;
    if (p->children().size() == 1) simplifyContainer(*p);
}

void SplitLeaf::simplifyContainer(SplitContainer& container) {
    auto only = container.children().front();
    SplitContainer* g = container.parent;
    if (g == nullptr) {
        only->parent = nullptr;
        only->percentage = 1.0;
        return;
    }
    if (g->type() != SerializedSplitType::row && g->type() != SerializedSplitType::column) return;
    const int index = g->indexOf(container);
    if (index < 0) return;
    only->parent = g;
    only->percentage = container.percentage;
    auto keepContainer = g->mutableChildren()[static_cast<std::size_t>(index)];
    g->mutableChildren()[static_cast<std::size_t>(index)] = only;
    container.mutableChildren().clear();
}

void SplitLeaf::serialize(native::BinaryWriter& writer) const {
    writer.writeUint8(static_cast<std::uint8_t>(SerializedSplitType::leaf));
    writer.writeFloat64(percentage);
    writer.writeVarUint(static_cast<std::uint64_t>(id));
    writeFields(writer);
}

void SplitLeaf::deserialize(native::BinaryReader& reader) {
    const double stored = reader.readFloat64();
    if (!std::isfinite(stored)) throw std::invalid_argument("Invalid split percentage");
    percentage = stored;
    id = static_cast<std::int64_t>(reader.readVarUint());
    readFields(reader);
}

std::shared_ptr<Split> Split::deserializeFromReader(
    native::BinaryReader& reader, const std::function<std::shared_ptr<SplitLeaf>()>& leafFactory) {
    return readNode(reader, leafFactory, 0);
}

std::shared_ptr<Split> Split::readNode(
    native::BinaryReader& reader, const std::function<std::shared_ptr<SplitLeaf>()>& leafFactory,
    int depth) {
    if (depth > kMaxStoredDepth) throw std::invalid_argument("Split layout nested too deeply");
    const auto type = reader.readUint8();
    switch (type) {
        case static_cast<std::uint8_t>(SerializedSplitType::leaf): {
            auto leaf = leafFactory();
            leaf->deserialize(reader);
            return leaf;
        }
        case static_cast<std::uint8_t>(SerializedSplitType::row):
        case static_cast<std::uint8_t>(SerializedSplitType::column): {
            std::shared_ptr<SplitContainer> container;
            if (type == static_cast<std::uint8_t>(SerializedSplitType::row)) {
                container = std::make_shared<SplitRow>();
            } else {
                container = std::make_shared<SplitColumn>();
            }
            const double stored = reader.readFloat64();
            if (!std::isfinite(stored)) throw std::invalid_argument("Invalid split percentage");
            container->percentage = stored;
            // No reserve: a damaged count must fail on missing data, not on allocation.
            const auto count = reader.readVarUint();
            container->mutableChildren().clear();
            for (std::uint64_t i = 0; i < count; ++i) {
                auto child = readNode(reader, leafFactory, depth + 1);
                child->parent = container.get();
                container->mutableChildren().push_back(std::move(child));
            }
            return container;
        }
        default:
            throw std::invalid_argument("Unknown split type: " + std::to_string(type));
    }
}

}  // namespace kavo::ui
