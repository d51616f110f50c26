#include "layout_engine.hpp"

#include <yoga/YGNode.h>
#include <yoga/Yoga.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "layout_grid.hpp"

namespace kavo::native::layout {

namespace {

std::atomic<uint64_t> reparentCount{0};
std::atomic<bool> layoutNotesOn{true};

// Everything runs on one thread: a calculation in progress, and the nodes
// disposed from inside it.
int layoutCalculationDepth = 0;
std::vector<Node*>& layoutDeferredDisposals() {
    static std::vector<Node*> pending;
    return pending;
}

// Yoga walks the tree during a calculation: changing it from a measure
// callback would pull nodes from under that walk.
bool layoutRefusedWhileCalculating(const char* what) {
    if (layoutCalculationDepth == 0) return false;
    layoutNote("%s during a layout calculation ignored", what);
    return true;
}

// Yoga's own messages go to stderr only when they are errors; a fatal one
// never comes from us, as the node operations below avoid its asserts.
int layoutYogaLogger(YGConfigRef, YGNodeRef, YGLogLevel level, const char* format,
                     va_list args) {
    if (level == YGLogLevelFatal || (level == YGLogLevelError && layoutNotesOn.load())) {
        return std::vfprintf(stderr, format, args);
    }
    return 0;
}

YGConfigRef layoutConfig() {
    static YGConfigRef config = [] {
        YGConfigRef c = YGConfigNew();
        YGConfigSetLogger(c, &layoutYogaLogger);
        return c;
    }();
    return config;
}

Node* layoutNodeOf(YGNodeRef yoga) {
    return static_cast<Node*>(YGNodeGetContext(yoga));
}

float layoutSanitizedSize(float v) {
    return std::isfinite(v) && v > 0 ? std::min(v, kLayoutMaxLength) : 0;
}

YGSize layoutMeasureTrampoline(YGNodeRef yoga, float width, YGMeasureMode widthMode,
                               float height, YGMeasureMode heightMode) {
    Node* node = layoutNodeOf(yoga);
    MeasuredSize size{0, 0};
    // Nothing thrown may unwind through Yoga's frames.
    try {
        if (node->isGrid()) {
            size = measureGrid(*node, width, widthMode, height, heightMode);
        } else if (node->measureFunction() != nullptr) {
            size = node->measureFunction()(reinterpret_cast<KavoLayoutNode*>(node), width,
                                           static_cast<int32_t>(widthMode), height,
                                           static_cast<int32_t>(heightMode));
        }
    } catch (...) {
        size = {0, 0};
    }
    return {layoutSanitizedSize(size.width), layoutSanitizedSize(size.height)};
}

bool layoutMainReversed(int32_t flexDirection) {
    return flexDirection == YGFlexDirectionColumnReverse ||
           flexDirection == YGFlexDirectionRowReverse;
}

// start and end follow the writing direction, which Yoga's flexStart and
// flexEnd only match while the axis is not reversed.
YGJustify layoutYogaJustify(Justify j, int32_t flexDirection) {
    const bool reversed = layoutMainReversed(flexDirection);
    switch (j) {
        case Justify::center: return YGJustifyCenter;
        case Justify::flexEnd: return YGJustifyFlexEnd;
        case Justify::spaceBetween: return YGJustifySpaceBetween;
        case Justify::spaceAround: return YGJustifySpaceAround;
        case Justify::spaceEvenly: return YGJustifySpaceEvenly;
        case Justify::start: return reversed ? YGJustifyFlexEnd : YGJustifyFlexStart;
        case Justify::end: return reversed ? YGJustifyFlexStart : YGJustifyFlexEnd;
        default: return YGJustifyFlexStart;  // flexStart, auto, stretch
    }
}

YGAlign layoutYogaAlign(Align a, int32_t flexWrap) {
    const bool reversed = flexWrap == YGWrapWrapReverse;
    switch (a) {
        case Align::start: return reversed ? YGAlignFlexEnd : YGAlignFlexStart;
        case Align::end: return reversed ? YGAlignFlexStart : YGAlignFlexEnd;
        // Yoga has no evenly spaced lines; around is the nearest.
        case Align::spaceEvenly: return YGAlignSpaceAround;
        default: return static_cast<YGAlign>(a);
    }
}

float layoutBoundedFactor(float v, float fallback) {
    return std::isfinite(v) ? std::clamp(v, -kLayoutMaxLength, kLayoutMaxLength) : fallback;
}

// Every length reaches Yoga finite and bounded; a non-finite one is unset
// (and makes the node report an error).
template <typename SetPoint, typename SetPercent, typename SetAuto>
void layoutWriteValue(const Value& v, SetPoint point, SetPercent percent, SetAuto automatic) {
    const bool finite = std::isfinite(v.value);
    switch (v.unit) {
        case Unit::point: point(finite ? boundedLength(v.value) : YGUndefined); break;
        case Unit::percent: percent(finite ? boundedLength(v.value) : YGUndefined); break;
        case Unit::autoUnit: automatic(); break;
        default: point(YGUndefined); break;
    }
}

bool layoutNonFiniteLength(const Value& v) {
    return (v.unit == Unit::point || v.unit == Unit::percent) && !std::isfinite(v.value);
}

template <std::size_t N>
bool layoutAnyNonFinite(const std::array<Value, N>& values) {
    return std::any_of(values.begin(), values.end(), &layoutNonFiniteLength);
}

bool layoutStyleHasNonFiniteLength(const Style& s) {
    if (layoutNonFiniteLength(s.flexBasis) || layoutAnyNonFinite(s.dimension) ||
        layoutAnyNonFinite(s.minDimension) || layoutAnyNonFinite(s.maxDimension) ||
        layoutAnyNonFinite(s.position) || layoutAnyNonFinite(s.margin) ||
        layoutAnyNonFinite(s.padding) || layoutAnyNonFinite(s.border) ||
        layoutAnyNonFinite(s.gap)) {
        return true;
    }
    for (const auto& tracks : s.tracks) {
        for (const GridTrack& t : tracks) {
            if (!std::isfinite(t.value) || !std::isfinite(t.maxValue)) return true;
        }
    }
    return false;
}

void layoutWriteLimit(YGNodeRef y, const Value& v, void (*point)(YGNodeRef, float),
                      void (*percent)(YGNodeRef, float)) {
    layoutWriteValue(
        v, [&](float f) { point(y, f); }, [&](float f) { percent(y, f); },
        [&] { point(y, YGUndefined); });
}

// Edges without a percent or an auto form take those as unset.
void layoutWriteEdges(YGNodeRef y, const std::array<Value, kEdgeCount>& values,
                      void (*point)(YGNodeRef, YGEdge, float),
                      void (*percent)(YGNodeRef, YGEdge, float),
                      void (*automatic)(YGNodeRef, YGEdge) = nullptr) {
    for (int e = 0; e < kEdgeCount; ++e) {
        const auto edge = static_cast<YGEdge>(e);
        layoutWriteValue(
            values[e], [&](float v) { point(y, edge, v); },
            [&](float v) {
                if (percent != nullptr) percent(y, edge, v);
                else point(y, edge, YGUndefined);
            },
            [&] {
                if (automatic != nullptr) automatic(y, edge);
                else point(y, edge, YGUndefined);
            });
    }
}

}  // namespace

void setLayoutNotes(bool on) {
    layoutNotesOn = on;
}

void layoutNote(const char* format, ...) {
    if (!layoutNotesOn.load()) return;
    std::fputs("kavo layout: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

uint64_t reparentedChildCount() {
    return reparentCount.load();
}

bool Node::calculating() {
    return layoutCalculationDepth > 0;
}

void disposeNode(Node* node) {
    if (node == nullptr) return;
    if (layoutCalculationDepth > 0) {
        layoutDeferredDisposals().push_back(node);
        return;
    }
    delete node;
}

Node::Node() : yoga_(YGNodeNewWithConfig(layoutConfig())) {
    YGNodeSetContext(yoga_, this);
}

Node::~Node() {
    if (parent_ != nullptr) parent_->removeChild(this);
    for (Node* child : children_) child->parent_ = nullptr;
    // YGNodeFree unlinks the Yoga parent and children both ways.
    YGNodeFree(yoga_);
}

void Node::setStyle(const Style& style) {
    if (layoutRefusedWhileCalculating("style change")) return;
    // Syncing an unchanged style must not cost a relayout.
    if (style == style_) return;
    const bool wasGrid = isGrid();
    style_ = style;
    if (wasGrid != isGrid()) {
        // Boxes and lines of the other kind of layout must not be read back.
        for (Node* c : children_) c->gridPlaced_ = false;
        columnLines_.clear();
        rowLines_.clear();
        gapsLaidOut_ = false;
        if (isGrid()) detachYogaChildren();
        else attachYogaChildren();
    }
    applyToYoga();
    for (Node* c : children_) c->applyAlignSelf();
    refreshMeasure();
    markDirty();
}

void Node::applyAlignSelf() {
    // A child's start and end follow its parent's wrap.
    YGNodeStyleSetAlignSelf(yoga_, layoutYogaAlign(style_.alignSelf, parent_ != nullptr
                                                                          ? parent_->style_.flexWrap
                                                                          : 0));
}

void Node::applyToYoga() {
    YGNodeRef y = yoga_;
    const Style& s = style_;
    YGNodeStyleSetFlexDirection(y, static_cast<YGFlexDirection>(std::clamp(s.flexDirection, 0, 3)));
    YGNodeStyleSetFlexWrap(y, static_cast<YGWrap>(std::clamp(s.flexWrap, 0, 2)));
    YGNodeStyleSetDirection(y, static_cast<YGDirection>(std::clamp(s.direction, 0, 2)));
    YGNodeStyleSetJustifyContent(y, layoutYogaJustify(s.justifyContent, s.flexDirection));
    YGNodeStyleSetAlignItems(y, layoutYogaAlign(s.alignItems, s.flexWrap));
    YGNodeStyleSetAlignContent(y, layoutYogaAlign(s.alignContent, s.flexWrap));
    applyAlignSelf();
    YGNodeStyleSetPositionType(y, s.positionType == PositionType::absolute
                                      ? YGPositionTypeAbsolute
                                      : YGPositionTypeRelative);
    YGNodeStyleSetDisplay(y, s.display == Display::none ? YGDisplayNone : YGDisplayFlex);
    YGNodeStyleSetFlexGrow(y, layoutBoundedFactor(s.flexGrow, 0.0f));
    YGNodeStyleSetFlexShrink(y, layoutBoundedFactor(s.flexShrink, 0.0f));
    layoutWriteValue(
        s.flexBasis, [&](float v) { YGNodeStyleSetFlexBasis(y, v); },
        [&](float v) { YGNodeStyleSetFlexBasisPercent(y, v); },
        [&] { YGNodeStyleSetFlexBasisAuto(y); });
    // A ratio of zero or below divides sizes into infinities; so does a tiny one.
    const bool ratio = s.hasAspectRatio && std::isfinite(s.aspectRatio) && s.aspectRatio > 0;
    YGNodeStyleSetAspectRatio(y, ratio ? std::clamp(s.aspectRatio, 1 / kLayoutMaxLength,
                                                    kLayoutMaxLength)
                                       : YGUndefined);

    layoutWriteValue(
        s.dimension[0], [&](float v) { YGNodeStyleSetWidth(y, v); },
        [&](float v) { YGNodeStyleSetWidthPercent(y, v); }, [&] { YGNodeStyleSetWidthAuto(y); });
    layoutWriteValue(
        s.dimension[1], [&](float v) { YGNodeStyleSetHeight(y, v); },
        [&](float v) { YGNodeStyleSetHeightPercent(y, v); },
        [&] { YGNodeStyleSetHeightAuto(y); });
    // Minimum and maximum sizes have no auto: it reads as none.
    layoutWriteLimit(y, s.minDimension[0], &YGNodeStyleSetMinWidth, &YGNodeStyleSetMinWidthPercent);
    layoutWriteLimit(y, s.minDimension[1], &YGNodeStyleSetMinHeight,
                     &YGNodeStyleSetMinHeightPercent);
    layoutWriteLimit(y, s.maxDimension[0], &YGNodeStyleSetMaxWidth, &YGNodeStyleSetMaxWidthPercent);
    layoutWriteLimit(y, s.maxDimension[1], &YGNodeStyleSetMaxHeight,
                     &YGNodeStyleSetMaxHeightPercent);

    // A static node ignores its insets.
    static const std::array<Value, kEdgeCount> noInsets{};
    layoutWriteEdges(y, s.positionType == PositionType::staticPosition ? noInsets : s.position,
                     &YGNodeStyleSetPosition, &YGNodeStyleSetPositionPercent);
    layoutWriteEdges(y, s.margin, &YGNodeStyleSetMargin, &YGNodeStyleSetMarginPercent,
                     &YGNodeStyleSetMarginAuto);
    layoutWriteEdges(y, s.padding, &YGNodeStyleSetPadding, &YGNodeStyleSetPaddingPercent);
    // Yoga's borders are widths in points only.
    layoutWriteEdges(y, s.border, &YGNodeStyleSetBorder, nullptr);
    // Gaps are ours (patched into Yoga's line building): points, or percents
    // of the content box along the axis; anything else is none.
    for (int axis = 0; axis < 2; ++axis) {
        const Value& g = s.gap[axis];
        const bool used = (g.unit == Unit::point || g.unit == Unit::percent) &&
                          std::isfinite(g.value) && g.value > 0;
        y->kavoGap[axis] = used ? boundedLength(g.value) : 0;
        y->kavoGapPercent[axis] = used && g.unit == Unit::percent;
    }
}

void Node::refreshMeasure() {
    const bool wanted = isGrid() ? !children_.empty() : measure_ != nullptr && children_.empty();
    YGNodeSetMeasureFunc(yoga_, wanted ? &layoutMeasureTrampoline : nullptr);
}

void Node::attachYogaChildren() {
    YGNodeSetMeasureFunc(yoga_, nullptr);
    uint32_t i = 0;
    for (Node* c : children_) YGNodeInsertChild(yoga_, c->yoga_, i++);
}

void Node::detachYogaChildren() {
    YGNodeRemoveAllChildren(yoga_);
}

void Node::insertChild(Node* child, int32_t index) {
    if (child == nullptr || child == this || layoutRefusedWhileCalculating("insert")) return;
    for (Node* n = parent_; n != nullptr; n = n->parent_) {
        if (n == child) {
            layoutNote("refused to insert a node into its own subtree");
            return;
        }
    }
    if (child->parent_ != nullptr) {
        layoutNote("node inserted again; detached from its parent first");
        ++reparentCount;
        child->parent_->removeChild(child);
    }
    const auto at = static_cast<std::size_t>(
        std::clamp<int64_t>(index, 0, static_cast<int64_t>(children_.size())));
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), child);
    child->parent_ = this;
    child->gridPlaced_ = false;
    if (hostsYogaChildren()) {
        // A measure function is not used while the node has children.
        YGNodeSetMeasureFunc(yoga_, nullptr);
        YGNodeInsertChild(yoga_, child->yoga_, static_cast<uint32_t>(at));
    }
    refreshMeasure();
    child->applyAlignSelf();
    markDirty();
}

void Node::removeChild(Node* child) {
    if (layoutRefusedWhileCalculating("remove")) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    child->gridPlaced_ = false;
    if (YGNodeGetParent(child->yoga_) == yoga_) YGNodeRemoveChild(yoga_, child->yoga_);
    child->applyAlignSelf();
    refreshMeasure();
    markDirty();
}

void Node::clearChildren() {
    if (layoutRefusedWhileCalculating("clear")) return;
    for (Node* c : children_) {
        c->parent_ = nullptr;
        c->gridPlaced_ = false;
    }
    std::vector<Node*> former;
    former.swap(children_);
    YGNodeRemoveAllChildren(yoga_);
    for (Node* c : former) c->applyAlignSelf();
    refreshMeasure();
    markDirty();
}

void Node::setMeasureFunction(MeasureFunction fn) {
    if (layoutRefusedWhileCalculating("measure function change")) return;
    measure_ = fn;
    refreshMeasure();
    markDirty();
}

void Node::markDirty() {
    // Grid children are Yoga roots of their own, so the walk goes on past
    // them to their grid; Yoga stops early at nodes already dirty.
    for (Node* n = this; n != nullptr; n = n->parent_) n->yoga_->markDirtyAndPropogate();
}

void Node::calculateLayout(float width, float height, int32_t direction) {
    if (layoutRefusedWhileCalculating("nested calculation")) return;
    ++layoutCalculationDepth;
    calculateBounded(yoga_, width, height, std::clamp(direction, 0, 2));
    gridPlaced_ = false;
    layoutGridsBelow();
    --layoutCalculationDepth;
    std::vector<Node*> pending;
    pending.swap(layoutDeferredDisposals());
    for (Node* n : pending) delete n;
}

void Node::layoutGridsBelow() {
    if (isGrid()) {
        layoutGrid(*this);
        return;
    }
    for (Node* c : children_) c->layoutGridsBelow();
}

void Node::placeInGrid(float left, float top) {
    gridPlaced_ = true;
    gridLeft_ = left;
    gridTop_ = top;
}

void Node::setGridLines(std::vector<float> columns, std::vector<float> rows, float columnGap,
                        float rowGap) {
    columnLines_ = std::move(columns);
    rowLines_ = std::move(rows);
    laidOutGaps_ = {columnGap, rowGap};
    gapsLaidOut_ = true;
}

Box Node::layout() const {
    auto read = [](float v) { return std::isnan(v) ? 0.0f : v; };
    Box b;
    b.left = gridPlaced_ ? gridLeft_ : read(YGNodeLayoutGetLeft(yoga_));
    b.top = gridPlaced_ ? gridTop_ : read(YGNodeLayoutGetTop(yoga_));
    b.width = read(YGNodeLayoutGetWidth(yoga_));
    b.height = read(YGNodeLayoutGetHeight(yoga_));
    return b;
}

Box Node::padding() const {
    return {YGNodeLayoutGetPadding(yoga_, YGEdgeLeft), YGNodeLayoutGetPadding(yoga_, YGEdgeTop),
            YGNodeLayoutGetPadding(yoga_, YGEdgeRight),
            YGNodeLayoutGetPadding(yoga_, YGEdgeBottom)};
}

bool Node::checkAndResetUpdated() {
    const Box b = layout();
    const bool changed = !reportedOnce_ || b.left != reported_.left || b.top != reported_.top ||
                         b.width != reported_.width || b.height != reported_.height;
    reported_ = b;
    reportedOnce_ = true;
    return changed;
}

// An error is a length in the style that is not finite (laid out as unset),
// a computed box that is not finite once the node was laid out, or a minimum
// above its maximum in the same unit (the engine then silently picks one). A
// node not laid out yet reads as 0.
bool Node::hasError() const {
    if (layoutStyleHasNonFiniteLength(style_)) return true;
    const float values[] = {YGNodeLayoutGetLeft(yoga_), YGNodeLayoutGetTop(yoga_),
                            YGNodeLayoutGetWidth(yoga_), YGNodeLayoutGetHeight(yoga_)};
    const bool laidOut = yoga_->getLayout().generationCount != 0 || gridPlaced_;
    for (float v : values) {
        if (std::isinf(v) || (laidOut && std::isnan(v))) return true;
    }
    for (int d = 0; d < 2; ++d) {
        const Value& lo = style_.minDimension[d];
        const Value& hi = style_.maxDimension[d];
        if (lo.unit == hi.unit && (lo.unit == Unit::point || lo.unit == Unit::percent) &&
            lo.value > hi.value) {
            return true;
        }
    }
    return false;
}

float Node::gridGap(bool row) const {
    return gapsLaidOut_ ? laidOutGaps_[row ? 1 : 0] : resolveGridGap(row, NAN);
}

float Node::resolveGridGap(bool row, float innerSize) const {
    const Value& g = style_.gap[row ? 1 : 0];
    if (!std::isfinite(g.value)) return 0;
    if (g.unit == Unit::point) return std::max(boundedLength(g.value), 0.0f);
    if (g.unit == Unit::percent && std::isfinite(innerSize)) {
        return std::max(boundedLength(g.value / 100.0f * innerSize), 0.0f);
    }
    return 0;
}

bool Node::setGridVirtualContributions(const float* rows, uint32_t rowCount,
                                       const float* columns, uint32_t columnCount) {
    std::vector<float> r(rows, rows == nullptr ? rows : rows + rowCount);
    std::vector<float> c(columns, columns == nullptr ? columns : columns + columnCount);
    if (r == virtualRows_ && c == virtualColumns_) return false;
    virtualRows_ = std::move(r);
    virtualColumns_ = std::move(c);
    return isGrid();
}

float boundedLength(float v) {
    if (!std::isfinite(v)) return YGUndefined;
    return std::clamp(v, -kLayoutMaxLength, kLayoutMaxLength);
}

void calculateBounded(YGNode* node, float width, float height, int direction) {
    YGNodeCalculateLayout(node, boundedLength(width), boundedLength(height),
                          static_cast<YGDirection>(direction));
}

}  // namespace kavo::native::layout
