// The layout engine's C exports: argument checks and conversion only.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kavo_native/kavo_native_abi.h"
#include "layout_engine.hpp"

namespace ly = kavo::native::layout;

namespace {

ly::Node* layoutNode(KavoLayoutNode* node) {
    return reinterpret_cast<ly::Node*>(node);
}

ly::Style* layoutStyle(KavoLayoutStyle* style) {
    return reinterpret_cast<ly::Style*>(style);
}

// Enumerations read from outside: a value that names no member is ignored.
template <typename Enum>
bool layoutEnumIn(int32_t value, Enum last, Enum& out) {
    if (value < 0 || value > static_cast<int32_t>(last)) return false;
    out = static_cast<Enum>(value);
    return true;
}

bool layoutValueOf(float value, int32_t unit, ly::Value& out) {
    ly::Unit u;
    if (!layoutEnumIn(unit, ly::Unit::autoUnit, u)) return false;
    out = {std::isnan(value) ? 0.0f : value, u};
    return true;
}

template <std::size_t N>
void layoutSetIndexed(KavoLayoutStyle* style, std::array<ly::Value, N> ly::Style::*field,
                      int32_t index, float value, int32_t unit) {
    ly::Value v;
    if (style == nullptr || index < 0 || index >= static_cast<int32_t>(N) ||
        !layoutValueOf(value, unit, v)) {
        return;
    }
    (layoutStyle(style)->*field)[static_cast<std::size_t>(index)] = v;
}

template <typename Enum>
void layoutSetEnum(KavoLayoutStyle* style, Enum ly::Style::*field, int32_t value, Enum last) {
    Enum e;
    if (style != nullptr && layoutEnumIn(value, last, e)) layoutStyle(style)->*field = e;
}

void layoutSetInt(KavoLayoutStyle* style, int32_t ly::Style::*field, int32_t value, int32_t last) {
    if (style != nullptr && value >= 0 && value <= last) layoutStyle(style)->*field = value;
}

ly::GridTrack* layoutTrackAt(KavoLayoutStyle* style, int32_t collection, uint32_t index) {
    if (style == nullptr || collection < 0 || collection > ly::autoRows) return nullptr;
    auto& tracks = layoutStyle(style)->tracks[static_cast<std::size_t>(collection)];
    return index < tracks.size() ? &tracks[index] : nullptr;
}

// More tracks than this in one collection is not a layout anyone draws.
constexpr uint32_t kLayoutTrackLimit = 10000;

}  // namespace

extern "C" {

KavoLayoutNode* makeYogaNode(void) {
    return reinterpret_cast<KavoLayoutNode*>(new ly::Node());
}

KavoLayoutStyle* makeYogaStyle(void) {
    return reinterpret_cast<KavoLayoutStyle*>(new ly::Style());
}

void disposeYogaNode(KavoLayoutNode* node) {
    ly::disposeNode(layoutNode(node));
}

void disposeYogaStyle(KavoLayoutStyle* style) {
    delete layoutStyle(style);
}

void yogaNodeInsertChild(KavoLayoutNode* node, KavoLayoutNode* child, int32_t index) {
    if (node != nullptr) layoutNode(node)->insertChild(layoutNode(child), index);
}

void yogaNodeRemoveChild(KavoLayoutNode* node, KavoLayoutNode* child) {
    if (node != nullptr) layoutNode(node)->removeChild(layoutNode(child));
}

void yogaNodeClearChildren(KavoLayoutNode* node) {
    if (node != nullptr) layoutNode(node)->clearChildren();
}

void yogaNodeMarkDirty(KavoLayoutNode* node) {
    if (node != nullptr) layoutNode(node)->markDirty();
}

void yogaNodeCalculateLayout(KavoLayoutNode* node, float width, float height, int32_t direction) {
    if (node != nullptr) layoutNode(node)->calculateLayout(width, height, direction);
}

KavoYGLayout yogaNodeGetLayout(KavoLayoutNode* node) {
    if (node == nullptr) return {0, 0, 0, 0};
    const ly::Box b = layoutNode(node)->layout();
    return {b.left, b.top, b.width, b.height};
}

KavoYGLayout yogaNodeGetPadding(KavoLayoutNode* node) {
    if (node == nullptr) return {0, 0, 0, 0};
    const ly::Box b = layoutNode(node)->padding();
    return {b.left, b.top, b.width, b.height};
}

bool yogaNodeCheckAndResetUpdated(KavoLayoutNode* node) {
    return node != nullptr && layoutNode(node)->checkAndResetUpdated();
}

bool yogaNodeHasError(KavoLayoutNode* node) {
    return node != nullptr && layoutNode(node)->hasError();
}

void yogaNodeSetStyle(KavoLayoutNode* node, KavoLayoutStyle* style) {
    if (node != nullptr && style != nullptr) layoutNode(node)->setStyle(*layoutStyle(style));
}

void yogaNodeSetMeasureFunc(KavoLayoutNode* node, KavoLayoutMeasureFunc fn) {
    if (node != nullptr) layoutNode(node)->setMeasureFunction(fn);
}

void yogaNodeClearMeasureFunc(KavoLayoutNode* node) {
    if (node != nullptr) layoutNode(node)->setMeasureFunction(nullptr);
}

float yogaNodeGetGridGap(KavoLayoutNode* node, bool row) {
    return node == nullptr ? 0 : layoutNode(node)->gridGap(row);
}

uint32_t yogaNodeGetGridRowLineCount(KavoLayoutNode* node) {
    return node == nullptr ? 0
                           : static_cast<uint32_t>(layoutNode(node)->gridLineOffsets(true).size());
}

uint32_t yogaNodeGetGridColumnLineCount(KavoLayoutNode* node) {
    return node == nullptr ? 0
                           : static_cast<uint32_t>(layoutNode(node)->gridLineOffsets(false).size());
}

uint32_t yogaNodeCopyGridLineOffsets(KavoLayoutNode* node, bool row, float* destination,
                                     uint32_t count) {
    if (node == nullptr || destination == nullptr) return 0;
    const auto& lines = layoutNode(node)->gridLineOffsets(row);
    const uint32_t n = std::min(count, static_cast<uint32_t>(lines.size()));
    if (n > 0) std::memcpy(destination, lines.data(), n * sizeof(float));
    return n;
}

bool yogaNodeSetGridVirtualContributions(KavoLayoutNode* node, const float* rows,
                                         uint32_t rowCount, const float* columns,
                                         uint32_t columnCount) {
    if (node == nullptr) return false;
    return layoutNode(node)->setGridVirtualContributions(rows, rows == nullptr ? 0 : rowCount,
                                                         columns,
                                                         columns == nullptr ? 0 : columnCount);
}

void yogaStyleSetFlexDirection(KavoLayoutStyle* style, int32_t value) {
    layoutSetInt(style, &ly::Style::flexDirection, value, 3);
}

void yogaStyleSetFlexWrap(KavoLayoutStyle* style, int32_t value) {
    layoutSetInt(style, &ly::Style::flexWrap, value, 2);
}

void yogaStyleSetDirection(KavoLayoutStyle* style, int32_t value) {
    layoutSetInt(style, &ly::Style::direction, value, 2);
}

void yogaStyleSetJustifyContent(KavoLayoutStyle* style, int32_t value) {
    layoutSetEnum(style, &ly::Style::justifyContent, value, ly::Justify::end);
}

void yogaStyleSetJustifyItems(KavoLayoutStyle* style, int32_t value) {
    layoutSetEnum(style, &ly::Style::justifyItems, value, ly::Justify::end);
}

void yogaStyleSetJustifySelf(KavoLayoutStyle* style, int32_t value) {
    layoutSetEnum(style, &ly::Style::justifySelf, value, ly::Justify::end);
}

void yogaStyleSetAlignItems(KavoLayoutStyle* style, int32_t value) {
    layoutSetEnum(style, &ly::Style::alignItems, value, ly::Align::spaceEvenly);
}

void yogaStyleSetAlignContent(KavoLayoutStyle* style, int32_t value) {
    layoutSetEnum(style, &ly::Style::alignContent, value, ly::Align::spaceEvenly);
}

void yogaStyleSetAlignSelf(KavoLayoutStyle* style, int32_t value) {
    layoutSetEnum(style, &ly::Style::alignSelf, value, ly::Align::spaceEvenly);
}

void yogaStyleSetPositionType(KavoLayoutStyle* style, int32_t value) {
    layoutSetEnum(style, &ly::Style::positionType, value, ly::PositionType::absolute);
}

void yogaStyleSetDisplay(KavoLayoutStyle* style, int32_t value) {
    layoutSetEnum(style, &ly::Style::display, value, ly::Display::grid);
}

void yogaStyleSetFlexGrow(KavoLayoutStyle* style, float value) {
    if (style != nullptr) layoutStyle(style)->flexGrow = std::isfinite(value) ? value : 0;
}

void yogaStyleSetFlexShrink(KavoLayoutStyle* style, float value) {
    if (style != nullptr) layoutStyle(style)->flexShrink = std::isfinite(value) ? value : 0;
}

void yogaStyleSetFlexBasis(KavoLayoutStyle* style, float value, int32_t unit) {
    ly::Value v;
    if (style != nullptr && layoutValueOf(value, unit, v)) layoutStyle(style)->flexBasis = v;
}

void yogaStyleSetAspectRatio(KavoLayoutStyle* style, float value) {
    if (style == nullptr) return;
    const bool has = std::isfinite(value) && value > 0;
    layoutStyle(style)->hasAspectRatio = has;
    layoutStyle(style)->aspectRatio = has ? value : 0;
}

void yogaStyleSetDimension(KavoLayoutStyle* style, int32_t dimension, float value, int32_t unit) {
    layoutSetIndexed(style, &ly::Style::dimension, dimension, value, unit);
}

void yogaStyleSetMinDimension(KavoLayoutStyle* style, int32_t dimension, float value,
                              int32_t unit) {
    layoutSetIndexed(style, &ly::Style::minDimension, dimension, value, unit);
}

void yogaStyleSetMaxDimension(KavoLayoutStyle* style, int32_t dimension, float value,
                              int32_t unit) {
    layoutSetIndexed(style, &ly::Style::maxDimension, dimension, value, unit);
}

void yogaStyleSetPosition(KavoLayoutStyle* style, int32_t edge, float value, int32_t unit) {
    layoutSetIndexed(style, &ly::Style::position, edge, value, unit);
}

void yogaStyleSetMargin(KavoLayoutStyle* style, int32_t edge, float value, int32_t unit) {
    layoutSetIndexed(style, &ly::Style::margin, edge, value, unit);
}

void yogaStyleSetPadding(KavoLayoutStyle* style, int32_t edge, float value, int32_t unit) {
    layoutSetIndexed(style, &ly::Style::padding, edge, value, unit);
}

void yogaStyleSetBorder(KavoLayoutStyle* style, int32_t edge, float value, int32_t unit) {
    layoutSetIndexed(style, &ly::Style::border, edge, value, unit);
}

void yogaStyleSetGap(KavoLayoutStyle* style, int32_t gutter, float value, int32_t unit) {
    layoutSetIndexed(style, &ly::Style::gap, gutter, value, unit);
}

void yogaStyleSetGridLine(KavoLayoutStyle* style, int32_t position, int32_t type, int32_t value) {
    ly::LineType t;
    if (style == nullptr || position < 0 || position > ly::rowEnd ||
        !layoutEnumIn(type, ly::LineType::span, t)) {
        return;
    }
    layoutStyle(style)->lines[static_cast<std::size_t>(position)] = {t, value};
}

void yogaStyleSetGridTrackCount(KavoLayoutStyle* style, int32_t collection, uint32_t count) {
    if (style == nullptr || collection < 0 || collection > ly::autoRows) return;
    layoutStyle(style)->tracks[static_cast<std::size_t>(collection)].assign(
        std::min(count, kLayoutTrackLimit), ly::GridTrack{});
}

void yogaStyleSetGridTrack(KavoLayoutStyle* style, int32_t collection, uint32_t index,
                           int32_t type, float value) {
    ly::GridTrack* track = layoutTrackAt(style, collection, index);
    ly::TrackType t;
    if (track == nullptr || !layoutEnumIn(type, ly::TrackType::fr, t)) return;
    *track = ly::GridTrack{t, std::isfinite(value) ? value : 0};
}

void yogaStyleSetGridTrackMinMax(KavoLayoutStyle* style, int32_t collection, uint32_t index,
                                 int32_t minType, float minValue, int32_t maxType,
                                 float maxValue) {
    ly::GridTrack* track = layoutTrackAt(style, collection, index);
    ly::TrackType lo, hi;
    if (track == nullptr || !layoutEnumIn(minType, ly::TrackType::fr, lo) ||
        !layoutEnumIn(maxType, ly::TrackType::fr, hi)) {
        return;
    }
    *track = ly::GridTrack{ly::TrackType::minmax, std::isfinite(minValue) ? minValue : 0, lo, hi,
                           std::isfinite(maxValue) ? maxValue : 0};
}

}  // extern "C"
