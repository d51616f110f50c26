#include "kavo_native/layout/layout_bindings.hpp"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native {

namespace {

// Native node pointer to its wrapper; weak, so the lookup keeps no node alive.
std::unordered_map<void*, std::weak_ptr<LayoutNodeFFI>>& layoutCallbackLookup() {
    static auto* lookup = new std::unordered_map<void*, std::weak_ptr<LayoutNodeFFI>>();
    return *lookup;
}

// The one record every measure answer goes through: made the first time a
// measure function is set, never freed.
KavoYGSize* layoutMeasuredSizeRecord = nullptr;

KavoYGSize& layoutMeasuredSize() {
    if (layoutMeasuredSizeRecord == nullptr) {
        layoutMeasuredSizeRecord = static_cast<KavoYGSize*>(std::calloc(1, sizeof(KavoYGSize)));
        if (layoutMeasuredSizeRecord == nullptr) throw std::bad_alloc();
    }
    return *layoutMeasuredSizeRecord;
}

float layoutFloat(double v) {
    return static_cast<float>(v);
}

int32_t layoutInt(auto e) {
    return static_cast<int32_t>(e);
}

LayoutMeasureMode layoutModeOf(int32_t mode) {
    return mode >= 0 && mode <= 2 ? static_cast<LayoutMeasureMode>(mode)
                                  : LayoutMeasureMode::undefined;
}

double layoutRead(float v) {
    return std::isnan(v) ? 0.0 : static_cast<double>(v);
}

}  // namespace

LayoutBindings::LayoutBindings(SymbolSource& s)
    : makeNode(s, "makeYogaNode"),
      makeStyle(s, "makeYogaStyle"),
      disposeNode(s, "disposeYogaNode"),
      disposeStyle(s, "disposeYogaStyle"),
      insertChild(s, "yogaNodeInsertChild"),
      removeChild(s, "yogaNodeRemoveChild"),
      clearChildren(s, "yogaNodeClearChildren"),
      markDirty(s, "yogaNodeMarkDirty"),
      calculateLayout(s, "yogaNodeCalculateLayout"),
      getLayout(s, "yogaNodeGetLayout"),
      getPadding(s, "yogaNodeGetPadding"),
      checkAndResetUpdated(s, "yogaNodeCheckAndResetUpdated"),
      hasError(s, "yogaNodeHasError"),
      setStyle(s, "yogaNodeSetStyle"),
      setMeasureFunc(s, "yogaNodeSetMeasureFunc"),
      clearMeasureFunc(s, "yogaNodeClearMeasureFunc"),
      getGridGap(s, "yogaNodeGetGridGap"),
      gridRowLineCount(s, "yogaNodeGetGridRowLineCount"),
      gridColumnLineCount(s, "yogaNodeGetGridColumnLineCount"),
      copyGridLineOffsets(s, "yogaNodeCopyGridLineOffsets"),
      setGridVirtualContributions(s, "yogaNodeSetGridVirtualContributions"),
      flexDirection(s, "yogaStyleSetFlexDirection"),
      flexWrap(s, "yogaStyleSetFlexWrap"),
      direction(s, "yogaStyleSetDirection"),
      justifyContent(s, "yogaStyleSetJustifyContent"),
      justifyItems(s, "yogaStyleSetJustifyItems"),
      justifySelf(s, "yogaStyleSetJustifySelf"),
      alignItems(s, "yogaStyleSetAlignItems"),
      alignContent(s, "yogaStyleSetAlignContent"),
      alignSelf(s, "yogaStyleSetAlignSelf"),
      positionType(s, "yogaStyleSetPositionType"),
      display(s, "yogaStyleSetDisplay"),
      flexGrow(s, "yogaStyleSetFlexGrow"),
      flexShrink(s, "yogaStyleSetFlexShrink"),
      aspectRatio(s, "yogaStyleSetAspectRatio"),
      flexBasis(s, "yogaStyleSetFlexBasis"),
      dimension(s, "yogaStyleSetDimension"),
      minDimension(s, "yogaStyleSetMinDimension"),
      maxDimension(s, "yogaStyleSetMaxDimension"),
      position(s, "yogaStyleSetPosition"),
      margin(s, "yogaStyleSetMargin"),
      padding(s, "yogaStyleSetPadding"),
      border(s, "yogaStyleSetBorder"),
      gap(s, "yogaStyleSetGap"),
      gridLine(s, "yogaStyleSetGridLine"),
      gridTrackCount(s, "yogaStyleSetGridTrackCount"),
      gridTrack(s, "yogaStyleSetGridTrack"),
      gridTrackMinMax(s, "yogaStyleSetGridTrackMinMax") {}

LayoutBindings& LayoutBindings::instance() {
    static LayoutBindings bindings(DynamicLibraryHelper::open());
    return bindings;
}

LayoutNodeFFI::LayoutNodeFFI(LayoutBindings& bindings, void* node)
    : bindings_(&bindings), node_(node) {}

LayoutNodeFFI::~LayoutNodeFFI() {
    releaseFromDestructor([this] { dispose(); });
}

std::shared_ptr<LayoutNodeFFI> makeLayoutNode(LayoutBindings& bindings) {
    return std::make_shared<LayoutNodeFFI>(bindings, bindings.makeNode());
}

std::shared_ptr<LayoutNodeFFI> makeLayoutNodeExternal(void* node, LayoutBindings& bindings) {
    return std::make_shared<LayoutNodeFFI>(bindings, node);
}

void* LayoutNodeFFI::checkedNode() const {
    if (node_ == nullptr) throw std::logic_error("layout node used after dispose");
    return node_;
}

void LayoutNodeFFI::insertChild(LayoutNode& child, int index) {
    auto& c = dynamic_cast<LayoutNodeFFI&>(child);
    bindings_->insertChild(checkedNode(), c.checkedNode(), index);
}

void LayoutNodeFFI::removeChild(LayoutNode& child) {
    auto& c = dynamic_cast<LayoutNodeFFI&>(child);
    bindings_->removeChild(checkedNode(), c.checkedNode());
}

void LayoutNodeFFI::clearChildren() {
    bindings_->clearChildren(checkedNode());
}

void LayoutNodeFFI::markDirty() {
    bindings_->markDirty(checkedNode());
}

void LayoutNodeFFI::calculateLayout(double width, double height, LayoutDirection direction) {
    bindings_->calculateLayout(checkedNode(), layoutFloat(width), layoutFloat(height),
                               layoutInt(direction));
}

void LayoutNodeFFI::setStyle(const LayoutStyleFFI& style) {
    bindings_->setStyle(checkedNode(), style.nativeStyle());
}

void LayoutNodeFFI::setMeasureFunction(LayoutMeasureFunction fn) {
    if (!fn && !measure_) return;
    void* node = checkedNode();
    layoutMeasuredSize();
    const bool clearing = !fn;
    measure_ = std::move(fn);
    if (clearing) {
        bindings_->clearMeasureFunc(node);
        return;
    }
    layoutCallbackLookup()[node] = weak_from_this();
    bindings_->setMeasureFunc(node, &LayoutNodeFFI::proxyMeasure);
}

Layout LayoutNodeFFI::layout() const {
    const KavoYGLayout l = bindings_->getLayout(checkedNode());
    return {layoutRead(l.a), layoutRead(l.b), layoutRead(l.c), layoutRead(l.d)};
}

LayoutPadding LayoutNodeFFI::layoutPadding() const {
    const KavoYGLayout l = bindings_->getPadding(checkedNode());
    return {l.a, l.b, l.c, l.d};
}

bool LayoutNodeFFI::checkAndResetUpdated() {
    return bindings_->checkAndResetUpdated(checkedNode());
}

bool LayoutNodeFFI::hasError() const {
    return bindings_->hasError(checkedNode());
}

double LayoutNodeFFI::gridRowGap() const {
    return bindings_->getGridGap(checkedNode(), true);
}

double LayoutNodeFFI::gridColumnGap() const {
    return bindings_->getGridGap(checkedNode(), false);
}

const std::vector<float>& LayoutNodeFFI::readGridLineOffsets(bool row) {
    static const std::vector<float> empty;
    void* node = checkedNode();
    const uint32_t count =
        row ? bindings_->gridRowLineCount(node) : bindings_->gridColumnLineCount(node);
    if (count == 0) return empty;
    std::vector<float>& out = row ? rowLines_ : columnLines_;
    out.assign(count, 0.0f);
    bindings_->copyGridLineOffsets(node, row, out.data(), count);
    return out;
}

const std::vector<float>& LayoutNodeFFI::gridRowLineOffsets() {
    return readGridLineOffsets(true);
}

const std::vector<float>& LayoutNodeFFI::gridColumnLineOffsets() {
    return readGridLineOffsets(false);
}

bool LayoutNodeFFI::setGridVirtualContributions(const std::vector<float>& rows,
                                                const std::vector<float>& columns) {
    void* node = checkedNode();
    if (rows.empty() && columns.empty()) {
        return bindings_->setGridVirtualContributions(node, nullptr, 0, nullptr, 0);
    }
    // One buffer: the rows, then the columns right after them.
    std::vector<float> buffer(rows);
    buffer.insert(buffer.end(), columns.begin(), columns.end());
    return bindings_->setGridVirtualContributions(
        node, buffer.data(), static_cast<uint32_t>(rows.size()), buffer.data() + rows.size(),
        static_cast<uint32_t>(columns.size()));
}

void LayoutNodeFFI::dispose() {
    if (node_ == nullptr) return;
    void* node = node_;
    node_ = nullptr;
    layoutCallbackLookup().erase(node);
    bindings_->disposeNode(node);
}

KavoYGSize LayoutNodeFFI::proxyMeasure(KavoLayoutNode* node, float width, int32_t widthMode,
                                       float height, int32_t heightMode) {
    KavoYGSize& out = layoutMeasuredSize();
    out = {0, 0};
    auto& lookup = layoutCallbackLookup();
    auto it = lookup.find(node);
    if (it == lookup.end()) return out;
    // Held for the call: a measure function that drops the last owner of its
    // own node does not pull the node from under this frame.
    std::shared_ptr<LayoutNodeFFI> wrapper = it->second.lock();
    if (!wrapper || !wrapper->measure_) return out;
    try {
        const LayoutMeasureFunction fn = wrapper->measure_;
        const std::optional<LayoutSize> size =
            fn(*wrapper, width, layoutModeOf(widthMode), height, layoutModeOf(heightMode));
        if (size) out = {layoutFloat(size->width), layoutFloat(size->height)};
    } catch (...) {
        // An exception never travels into the engine: the answer is 0 by 0.
        out = {0, 0};
    }
    return out;
}

float LayoutNodeFFI::proxyBaseline(void*, float, float) {
    return 0;
}

LayoutStyleFFI::LayoutStyleFFI(LayoutBindings& bindings, void* style)
    : bindings_(&bindings), style_(style) {}

LayoutStyleFFI::~LayoutStyleFFI() {
    releaseFromDestructor([this] { bindings_->disposeStyle(style_); });
}

std::unique_ptr<LayoutStyleFFI> makeLayoutStyle(LayoutBindings& bindings) {
    return std::make_unique<LayoutStyleFFI>(bindings, bindings.makeStyle());
}

void LayoutStyleFFI::flexDirection(LayoutFlexDirection v) { bindings_->flexDirection(style_, layoutInt(v)); }
void LayoutStyleFFI::flexWrap(LayoutWrap v) { bindings_->flexWrap(style_, layoutInt(v)); }
void LayoutStyleFFI::direction(LayoutDirection v) { bindings_->direction(style_, layoutInt(v)); }
void LayoutStyleFFI::justifyContent(LayoutJustify v) { bindings_->justifyContent(style_, layoutInt(v)); }
void LayoutStyleFFI::justifyItems(LayoutJustify v) { bindings_->justifyItems(style_, layoutInt(v)); }
void LayoutStyleFFI::justifySelf(LayoutJustify v) { bindings_->justifySelf(style_, layoutInt(v)); }
void LayoutStyleFFI::alignItems(LayoutAlign v) { bindings_->alignItems(style_, layoutInt(v)); }
void LayoutStyleFFI::alignContent(LayoutAlign v) { bindings_->alignContent(style_, layoutInt(v)); }
void LayoutStyleFFI::alignSelf(LayoutAlign v) { bindings_->alignSelf(style_, layoutInt(v)); }
void LayoutStyleFFI::positionType(LayoutPosition v) { bindings_->positionType(style_, layoutInt(v)); }
void LayoutStyleFFI::display(LayoutDisplay v) { bindings_->display(style_, layoutInt(v)); }
void LayoutStyleFFI::flexGrow(double v) { bindings_->flexGrow(style_, layoutFloat(v)); }
void LayoutStyleFFI::flexShrink(double v) { bindings_->flexShrink(style_, layoutFloat(v)); }

void LayoutStyleFFI::flexBasis(LayoutValue v) {
    bindings_->flexBasis(style_, layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::aspectRatio(std::optional<double> v) {
    bindings_->aspectRatio(style_, v ? layoutFloat(*v) : NAN);
}

void LayoutStyleFFI::setDimension(LayoutDimension d, LayoutValue v) {
    bindings_->dimension(style_, layoutInt(d), layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::setMinDimension(LayoutDimension d, LayoutValue v) {
    bindings_->minDimension(style_, layoutInt(d), layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::setMaxDimension(LayoutDimension d, LayoutValue v) {
    bindings_->maxDimension(style_, layoutInt(d), layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::setPosition(LayoutEdge e, LayoutValue v) {
    bindings_->position(style_, layoutInt(e), layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::setMargin(LayoutEdge e, LayoutValue v) {
    bindings_->margin(style_, layoutInt(e), layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::setPadding(LayoutEdge e, LayoutValue v) {
    bindings_->padding(style_, layoutInt(e), layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::setBorder(LayoutEdge e, LayoutValue v) {
    bindings_->border(style_, layoutInt(e), layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::setGap(LayoutGutter g, LayoutValue v) {
    bindings_->gap(style_, layoutInt(g), layoutFloat(v.value), layoutInt(v.unit));
}

void LayoutStyleFFI::setGridLine(LayoutGridLinePosition p, LayoutGridLine line) {
    bindings_->gridLine(style_, layoutInt(p), layoutInt(line.type), line.value);
}

void LayoutStyleFFI::setGridTracks(LayoutGridCollection c,
                                   const std::vector<LayoutGridTrack>& tracks) {
    const int32_t collection = layoutInt(c);
    bindings_->gridTrackCount(style_, collection, static_cast<uint32_t>(tracks.size()));
    for (uint32_t i = 0; i < tracks.size(); ++i) {
        const LayoutGridTrack& t = tracks[i];
        if (t.type == LayoutGridTrackType::minmax) {
            bindings_->gridTrackMinMax(style_, collection, i, layoutInt(t.minType),
                                       layoutFloat(t.value), layoutInt(t.maxType),
                                       layoutFloat(t.maxValue));
        } else {
            bindings_->gridTrack(style_, collection, i, layoutInt(t.type), layoutFloat(t.value));
        }
    }
}

}  // namespace kavo::native
