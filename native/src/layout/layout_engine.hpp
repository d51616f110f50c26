// The layout engine: Yoga computes flex boxes; grid tracks, gaps and the
// alignment members Yoga lacks are ours. The application sees our node and
// style objects only; Yoga's nodes stay inside them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kavo_native/kavo_native_abi.h"

struct YGNode;

namespace kavo::native::layout {

// Enumeration positions as they cross the C interface.
enum class Unit : int32_t { undefined, point, percent, autoUnit };
enum class Align : int32_t {
    autoAlign, flexStart, center, flexEnd, stretch, baseline, spaceBetween, spaceAround,
    start, end, spaceEvenly
};
enum class Justify : int32_t {
    flexStart, center, flexEnd, spaceBetween, spaceAround, spaceEvenly, autoJustify, stretch,
    start, end
};
enum class Edge : int32_t { left, top, right, bottom, start, end, horizontal, vertical, all };
enum class TrackType : int32_t { autoTrack, points, percent, fr, minmax };
enum class LineType : int32_t { autoLine, lineIndex, span };
enum class Display : int32_t { flex, none, grid };
enum class PositionType : int32_t { staticPosition, relative, absolute };

constexpr int kEdgeCount = 9;

struct Value {
    float value = 0;
    Unit unit = Unit::undefined;
    bool operator==(const Value&) const = default;
};

struct GridTrack {
    TrackType type = TrackType::autoTrack;
    float value = 0;
    // For minmax: the minimum's type (value holds the minimum) and the maximum.
    TrackType minType = TrackType::autoTrack;
    TrackType maxType = TrackType::autoTrack;
    float maxValue = 0;
    bool operator==(const GridTrack&) const = default;
};

struct GridLine {
    LineType type = LineType::autoLine;
    int32_t value = 0;
    bool operator==(const GridLine&) const = default;
};

// Template columns, template rows, auto columns, auto rows.
enum GridCollection : int32_t { templateColumns, templateRows, autoColumns, autoRows };
// Column start, column end, row start, row end.
enum GridLinePosition : int32_t { columnStart, columnEnd, rowStart, rowEnd };

// Our own style record: every setting the application sends, copied onto a
// node as a whole.
struct Style {
    int32_t flexDirection = 0;  // column, as Yoga's default
    int32_t flexWrap = 0;
    int32_t direction = 0;
    Justify justifyContent = Justify::flexStart;
    Justify justifyItems = Justify::stretch;
    Justify justifySelf = Justify::autoJustify;
    Align alignItems = Align::stretch;
    Align alignContent = Align::flexStart;
    Align alignSelf = Align::autoAlign;
    PositionType positionType = PositionType::relative;
    Display display = Display::flex;
    float flexGrow = 0;
    float flexShrink = 0;
    Value flexBasis{0, Unit::autoUnit};
    float aspectRatio = 0;  // NaN-free: 0 means none
    bool hasAspectRatio = false;
    std::array<Value, 2> dimension{Value{0, Unit::autoUnit}, Value{0, Unit::autoUnit}};
    std::array<Value, 2> minDimension{};
    std::array<Value, 2> maxDimension{};
    std::array<Value, kEdgeCount> position{};
    std::array<Value, kEdgeCount> margin{};
    std::array<Value, kEdgeCount> padding{};
    std::array<Value, kEdgeCount> border{};
    // Column gutter (between columns), row gutter (between rows).
    std::array<Value, 2> gap{};
    std::array<std::vector<GridTrack>, 4> tracks;
    std::array<GridLine, 4> lines{};
    bool operator==(const Style&) const = default;
};

using MeasuredSize = KavoYGSize;
// Called with the node as its C handle.
using MeasureFunction = KavoLayoutMeasureFunc;

struct Box {
    float left = 0, top = 0, width = 0, height = 0;
};

class Node {
public:
    Node();
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    void setStyle(const Style& style);
    const Style& style() const { return style_; }

    // A child that already has a parent is detached from it first (logged).
    void insertChild(Node* child, int32_t index);
    void removeChild(Node* child);
    void clearChildren();
    const std::vector<Node*>& children() const { return children_; }
    Node* parent() const { return parent_; }

    // Kept while the node has children, used only while it has none.
    void setMeasureFunction(MeasureFunction fn);
    MeasureFunction measureFunction() const { return measure_; }

    void markDirty();
    void calculateLayout(float width, float height, int32_t direction);

    Box layout() const;
    Box padding() const;
    bool checkAndResetUpdated();
    bool hasError() const;

    bool isGrid() const { return style_.display == Display::grid; }
    // The gap of the last grid layout; before one, the point gap.
    float gridGap(bool row) const;
    // A point gap, or a percent of the given inner size (0 while unknown).
    float resolveGridGap(bool row, float innerSize) const;
    const std::vector<float>& gridLineOffsets(bool row) const {
        return row ? rowLines_ : columnLines_;
    }
    bool setGridVirtualContributions(const float* rows, uint32_t rowCount, const float* columns,
                                     uint32_t columnCount);
    const std::vector<float>& virtualContributions(bool row) const {
        return row ? virtualRows_ : virtualColumns_;
    }

    YGNode* yoga() const { return yoga_; }
    // True while any calculation runs: tree and style changes then are refused.
    static bool calculating();

    // Engine internals, used by the grid pass.
    void placeInGrid(float left, float top);
    void setGridLines(std::vector<float> columns, std::vector<float> rows, float columnGap,
                      float rowGap);
    void layoutGridsBelow();

private:
    void applyToYoga();
    void applyAlignSelf();
    void refreshMeasure();
    bool hostsYogaChildren() const { return !isGrid(); }
    void attachYogaChildren();
    void detachYogaChildren();

    YGNode* yoga_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    Style style_;
    MeasureFunction measure_ = nullptr;
    // Set when a grid placed this node as a root of its own.
    bool gridPlaced_ = false;
    float gridLeft_ = 0, gridTop_ = 0;
    std::vector<float> columnLines_, rowLines_;
    // Column gap, row gap as the last grid layout resolved them.
    std::array<float, 2> laidOutGaps_{};
    bool gapsLaidOut_ = false;
    std::vector<float> virtualRows_, virtualColumns_;
    Box reported_{-1, -1, -1, -1};
    bool reportedOnce_ = false;
};

// Counts the times an insert had to detach a child from another parent.
uint64_t reparentedChildCount();

// Notes about refused or mended operations go to stderr unless turned off
// (the fuzz target does: its inputs make them by the thousand).
void setLayoutNotes(bool on);
// Every length the engine hands to Yoga or sums in a grid lies within this:
// sums of many of them stay far from float's infinity, where Yoga's
// arithmetic turns into NaN sizes that it aborts on.
constexpr float kLayoutMaxLength = 1.0e9f;
// The length clamped to the bound; a non-finite one is unset (NaN).
float boundedLength(float v);
// Yoga's calculation with the available size bounded: non-finite or huge
// sizes (from stored values or overflowing tracks) would reach its asserts.
void calculateBounded(YGNode* node, float width, float height, int direction);
void layoutNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Deletes the node, or, while a calculation runs (a measure function called
// back into us), as soon as it ends.
void disposeNode(Node* node);

}  // namespace kavo::native::layout
