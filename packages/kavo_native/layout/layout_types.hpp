// Layout enumerations and values as they cross to the native layout engine:
// an enumeration crosses as its member's position. Members that are C++
// keywords carry a trailing underscore.
#pragma once

#include <cmath>
#include <cstdint>

namespace kavo::native {

enum class LayoutDirection : int32_t { inherit, ltr, rtl };
enum class LayoutMeasureMode : int32_t { undefined, exactly, atMost };
enum class LayoutUnit : int32_t { undefined, point, percent, auto_ };
enum class LayoutFlexDirection : int32_t { column, columnReverse, row, rowReverse };
enum class LayoutWrap : int32_t { noWrap, wrap, wrapReverse };
enum class LayoutPosition : int32_t { static_, relative, absolute };
enum class LayoutDisplay : int32_t { flex, none, grid };
enum class LayoutAlign : int32_t {
    auto_, flexStart, center, flexEnd, stretch, baseline, spaceBetween, spaceAround, start, end,
    spaceEvenly
};
enum class LayoutJustify : int32_t {
    flexStart, center, flexEnd, spaceBetween, spaceAround, spaceEvenly, auto_, stretch, start, end
};
enum class LayoutEdge : int32_t { left, top, right, bottom, start, end, horizontal, vertical, all };
enum class LayoutGutter : int32_t { column, row };
enum class LayoutDimension : int32_t { width, height };
enum class LayoutGridCollection : int32_t { templateColumns, templateRows, autoColumns, autoRows };
enum class LayoutGridLinePosition : int32_t { columnStart, columnEnd, rowStart, rowEnd };
enum class LayoutGridTrackType : int32_t { auto_, points, percent, fr, minmax };
enum class LayoutGridLineType : int32_t { auto_, lineIndex, span };

// A layout length; the auto value is NaN with unit auto.
struct LayoutValue {
    double value = 0;
    LayoutUnit unit = LayoutUnit::undefined;
    static LayoutValue autoValue() { return {NAN, LayoutUnit::auto_}; }
    static LayoutValue points(double v) { return {v, LayoutUnit::point}; }
    static LayoutValue percent(double v) { return {v, LayoutUnit::percent}; }
};

// For a minmax track, the min type and the value give the minimum.
struct LayoutGridTrack {
    LayoutGridTrackType type = LayoutGridTrackType::auto_;
    double value = 0;
    LayoutGridTrackType minType = LayoutGridTrackType::auto_;
    LayoutGridTrackType maxType = LayoutGridTrackType::auto_;
    double maxValue = 0;
};

struct LayoutGridLine {
    LayoutGridLineType type = LayoutGridLineType::auto_;
    int value = 0;
};

// A node's box after the last calculation.
struct Layout {
    double left = 0, top = 0, width = 0, height = 0;
};

struct LayoutPadding {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct LayoutSize {
    double width = 0, height = 0;
};

}  // namespace kavo::native
