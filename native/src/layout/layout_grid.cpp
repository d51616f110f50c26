#include "layout_grid.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

namespace kavo::native::layout {

namespace {

// Lines and spans past this are clamped: a stored file must not make the
// engine allocate millions of tracks.
constexpr int kGridLineLimit = 1000;

struct GridItem {
    Node* node;
    int column = -1, columnSpan = 1;
    int row = -1, rowSpan = 1;
    // Outer size (margins included) at the natural size.
    float naturalWidth = 0, naturalHeight = 0;
};

struct GridAxis {
    std::vector<GridTrack> tracks;
    std::vector<float> sizes;
    float gap = 0;
    // Free space the content alignment hands out: before the first track and
    // between tracks (on top of the gap).
    float leading = 0;
    float between = 0;
};

// Non-finite lengths count as 0; the rest are bounded so that sums of
// tracks, gaps and contributions stay finite.
float gridFinite(float v) {
    return std::isfinite(v) ? std::clamp(v, -kLayoutMaxLength, kLayoutMaxLength) : 0;
}

// One axis of an item: a 0-based start track (-1 when placed automatically)
// and a span.
void gridResolveSpan(GridLine start, GridLine end, int explicitCount, int& outStart,
                     int& outSpan) {
    auto lineOf = [&](int32_t v) {
        const int clamped = std::clamp<int32_t>(v, -kGridLineLimit, kGridLineLimit);
        // 1-based lines; -1 is the last explicit line.
        return clamped > 0 ? clamped - 1 : std::max(explicitCount + 1 + clamped, 0);
    };
    auto spanOf = [](int32_t v) { return std::clamp<int32_t>(v, 1, kGridLineLimit); };
    const bool startLine = start.type == LineType::lineIndex && start.value != 0;
    const bool endLine = end.type == LineType::lineIndex && end.value != 0;
    outStart = -1;
    outSpan = 1;
    if (startLine && endLine) {
        int a = lineOf(start.value), b = lineOf(end.value);
        if (a > b) std::swap(a, b);
        outStart = a;
        outSpan = std::max(b - a, 1);
    } else if (startLine) {
        outStart = lineOf(start.value);
        if (end.type == LineType::span) outSpan = spanOf(end.value);
    } else if (endLine) {
        const int b = lineOf(end.value);
        outSpan = start.type == LineType::span ? spanOf(start.value) : 1;
        outStart = std::max(b - outSpan, 0);
        outSpan = std::max(std::min(outSpan, b - outStart), 1);
    } else {
        if (start.type == LineType::span) outSpan = spanOf(start.value);
        else if (end.type == LineType::span) outSpan = spanOf(end.value);
    }
}

// Taken cells as runs of rows that share one set of taken column intervals,
// so that checks and takes cost the number of runs and intervals, not the
// area of the spans. Past kGridCellLimit cells an item is not placed: spans
// from a stored file must not make the engine allocate without bound.
constexpr std::size_t kGridCellLimit = std::size_t{1} << 22;

// Where a checked area is blocked: the lowest start row past rows that are
// all blocked, and the first start column past columns that are all blocked.
struct GridBlock {
    bool free = true;
    int nextRow = 0;
    int nextColumn = 0;
};

class GridOccupancy {
public:
    explicit GridOccupancy(int columns) : columns_(std::max(columns, 1)) {}

    GridBlock block(int row, int column, int rowSpan, int columnSpan) const {
        GridBlock out{true, row + 1, column + 1};
        if (column + columnSpan > columns_) {
            out.free = false;
            return out;
        }
        const int rowEnd = std::min(row + rowSpan, rows_);
        if (row >= rowEnd) return out;
        auto run = std::prev(runs_.upper_bound(row));
        for (; run != runs_.end() && run->first < rowEnd; ++run) {
            const auto& set = run->second;
            // First interval ending past the column; intervals are disjoint
            // and sorted, so ends are sorted too.
            auto hit = std::upper_bound(set.begin(), set.end(), column,
                                        [](int c, const Interval& iv) { return c < iv.end; });
            if (hit == set.end() || hit->start >= column + columnSpan) continue;
            // Every start row up to the run's last blocked row overlaps that
            // row, and every start column before the interval's end overlaps it.
            const auto next = std::next(run);
            const int runEnd = next == runs_.end() ? rows_ : next->first;
            out.free = false;
            out.nextRow = std::max(out.nextRow, std::min(runEnd, rowEnd));
            out.nextColumn = std::max(out.nextColumn, hit->end);
        }
        return out;
    }

    bool take(int row, int column, int rowSpan, int columnSpan) {
        const int rowEnd = row + rowSpan;
        const std::size_t needed =
            static_cast<std::size_t>(rowEnd) * static_cast<std::size_t>(columns_);
        if (needed > kGridCellLimit) return false;
        if (rowEnd > rows_) {
            runs_.emplace(rows_, std::vector<Interval>{});
            rows_ = rowEnd;
        }
        splitAt(row);
        splitAt(rowEnd);
        const Interval added{column, std::min(column + columnSpan, columns_)};
        if (added.start >= added.end) return true;
        for (auto run = runs_.find(row); run != runs_.end() && run->first < rowEnd; ++run) {
            addInterval(run->second, added);
        }
        return true;
    }

private:
    struct Interval {
        int start, end;
    };

    // Makes a run start at the row (within the rows so far).
    void splitAt(int row) {
        if (row >= rows_ || runs_.count(row)) return;
        const auto before = std::prev(runs_.upper_bound(row));
        runs_.emplace_hint(std::next(before), row, before->second);
    }

    // Adds the columns, merging with intervals they overlap or touch.
    static void addInterval(std::vector<Interval>& set, Interval added) {
        auto first = std::lower_bound(set.begin(), set.end(), added.start,
                                      [](const Interval& iv, int c) { return iv.end < c; });
        auto last = first;
        while (last != set.end() && last->start <= added.end) {
            added.start = std::min(added.start, last->start);
            added.end = std::max(added.end, last->end);
            ++last;
        }
        set.insert(set.erase(first, last), added);
    }

    int columns_;
    int rows_ = 0;
    // First row of each run to its intervals; the last run ends at rows_.
    std::map<int, std::vector<Interval>> runs_;
};

void gridPlaceItems(std::vector<GridItem>& items, int explicitColumns) {
    int columns = std::max(explicitColumns, 1);
    for (const auto& it : items) {
        if (it.column >= 0) columns = std::max(columns, it.column + it.columnSpan);
        else columns = std::max(columns, it.columnSpan);
    }
    GridOccupancy taken(columns);
    std::vector<bool> placed(items.size());
    auto place = [&](std::size_t i) {
        GridItem& it = items[i];
        placed[i] = taken.take(it.row, it.column, it.rowSpan, it.columnSpan);
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].column >= 0 && items[i].row >= 0) place(i);
    }
    // Items locked to a row find the first free column in it.
    for (std::size_t i = 0; i < items.size(); ++i) {
        GridItem& it = items[i];
        if (it.row < 0 || it.column >= 0) continue;
        int c = 0;
        while (c + it.columnSpan <= columns) {
            const GridBlock b = taken.block(it.row, c, it.rowSpan, it.columnSpan);
            if (b.free) break;
            c = b.nextColumn;
        }
        it.column = c + it.columnSpan <= columns ? c : 0;
        place(i);
    }
    // The rest flow row by row from a cursor that only moves forward.
    int cursorRow = 0, cursorColumn = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        GridItem& it = items[i];
        if (it.row >= 0) continue;
        if (it.column >= 0) {
            if (it.column < cursorColumn) ++cursorRow;
            for (;;) {
                const GridBlock b = taken.block(cursorRow, it.column, it.rowSpan, it.columnSpan);
                if (b.free) break;
                cursorRow = b.nextRow;
            }
            it.row = cursorRow;
            cursorColumn = it.column + it.columnSpan;
        } else {
            for (;;) {
                if (cursorColumn + it.columnSpan > columns) {
                    cursorColumn = 0;
                    ++cursorRow;
                }
                const GridBlock b = taken.block(cursorRow, cursorColumn, it.rowSpan, it.columnSpan);
                if (b.free) break;
                cursorColumn = b.nextColumn;
            }
            it.row = cursorRow;
            it.column = cursorColumn;
            cursorColumn += it.columnSpan;
        }
        place(i);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (placed[i]) items[kept++] = items[i];
    }
    if (kept < items.size()) {
        layoutNote("%zu grid items past the cell limit left out", items.size() - kept);
    }
    items.resize(kept);
}

std::vector<GridTrack> gridTracksFor(const std::vector<GridTrack>& explicitTracks,
                                     const std::vector<GridTrack>& autoTracks, int count) {
    std::vector<GridTrack> out = explicitTracks;
    for (int i = static_cast<int>(out.size()); i < count; ++i) {
        const std::size_t k = static_cast<std::size_t>(i) - explicitTracks.size();
        out.push_back(autoTracks.empty() ? GridTrack{} : autoTracks[k % autoTracks.size()]);
    }
    return out;
}

// The track's fixed size, when its type has one for this space.
bool gridFixedSize(TrackType type, float value, float available, float& out) {
    if (type == TrackType::points) {
        out = gridFinite(value);
        return true;
    }
    if (type == TrackType::percent && std::isfinite(available)) {
        out = gridFinite(value) / 100.0f * available;
        return true;
    }
    return false;
}

struct TrackLimits {
    float base = 0;
    float limit = INFINITY;  // growth limit
    bool contentMin = false;  // the minimum follows content
    bool contentMax = false;
    float fr = 0;
};

TrackLimits gridLimitsOf(const GridTrack& t, float available) {
    TrackLimits l;
    float fixed = 0;
    if (t.type == TrackType::minmax) {
        if (gridFixedSize(t.minType, t.value, available, fixed)) l.base = fixed;
        else l.contentMin = true;
        if (t.maxType == TrackType::fr) l.fr = std::max(gridFinite(t.maxValue), 0.0f);
        else if (gridFixedSize(t.maxType, t.maxValue, available, fixed)) l.limit = fixed;
        else l.contentMax = true;
    } else if (t.type == TrackType::fr) {
        l.fr = std::max(gridFinite(t.value), 0.0f);
        l.contentMin = true;
    } else if (gridFixedSize(t.type, t.value, available, fixed)) {
        l.base = fixed;
        l.limit = fixed;
    } else {
        l.contentMin = true;
        l.contentMax = true;
    }
    if (l.limit < l.base) l.limit = l.base;
    return l;
}

// Sizes one axis's tracks: fixed sizes, content contributions (single spans
// first, then spans spread evenly), growth towards limits, then fr shares.
void gridSizeAxis(GridAxis& axis, const std::vector<GridItem>& items, bool rows, float available,
                  const std::vector<float>& virtualContributions) {
    const std::size_t n = axis.tracks.size();
    std::vector<TrackLimits> limits(n);
    for (std::size_t i = 0; i < n; ++i) limits[i] = gridLimitsOf(axis.tracks[i], available);
    std::vector<float> size(n);
    for (std::size_t i = 0; i < n; ++i) {
        size[i] = limits[i].base;
        if (i < virtualContributions.size() && (limits[i].contentMin || limits[i].contentMax)) {
            size[i] = std::max(size[i], gridFinite(virtualContributions[i]));
        }
    }
    auto startOf = [&](const GridItem& it) { return static_cast<std::size_t>(rows ? it.row : it.column); };
    auto spanOf = [&](const GridItem& it) { return static_cast<std::size_t>(rows ? it.rowSpan : it.columnSpan); };
    auto outerOf = [&](const GridItem& it) { return rows ? it.naturalHeight : it.naturalWidth; };
    auto contentSized = [&](std::size_t i) { return limits[i].contentMin || limits[i].contentMax; };
    for (const auto& it : items) {
        const std::size_t i = startOf(it);
        if (spanOf(it) == 1 && i < n && contentSized(i)) size[i] = std::max(size[i], outerOf(it));
    }
    for (const auto& it : items) {
        const std::size_t first = startOf(it), span = spanOf(it);
        if (span < 2 || first >= n) continue;
        const std::size_t last = std::min(first + span, n);
        float have = axis.gap * static_cast<float>(last - first - 1);
        std::vector<std::size_t> growable;
        for (std::size_t i = first; i < last; ++i) {
            have += size[i];
            if (contentSized(i)) growable.push_back(i);
        }
        const float need = outerOf(it) - have;
        if (need <= 0 || growable.empty()) continue;
        for (std::size_t i : growable) size[i] += need / static_cast<float>(growable.size());
    }
    // Content-sized tracks never go below their contributions; fixed limits cap
    // what they grow to.
    float used = axis.gap * static_cast<float>(n > 0 ? n - 1 : 0);
    float totalFr = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (limits[i].fr > 0) totalFr += limits[i].fr;
        else used += size[i];
    }
    // Tracks with a finite limit above their size grow into the free space.
    if (std::isfinite(available)) {
        float free = available - used;
        for (std::size_t i = 0; i < n && free > 0; ++i) {
            if (limits[i].fr > 0 || !std::isfinite(limits[i].limit)) continue;
            const float grow = std::min(limits[i].limit - size[i], free);
            if (grow > 0) {
                size[i] += grow;
                free -= grow;
                used += grow;
            }
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (limits[i].fr > 0 || !std::isfinite(limits[i].limit)) continue;
            used += limits[i].limit - size[i];
            size[i] = limits[i].limit;
        }
    }
    if (totalFr > 0) {
        std::vector<bool> flexible(n);
        for (std::size_t i = 0; i < n; ++i) flexible[i] = limits[i].fr > 0;
        if (std::isfinite(available)) {
            // Tracks whose minimum exceeds their share keep the minimum and
            // leave the rest to the others.
            float free = std::max(available - used, 0.0f);
            for (bool again = true; again;) {
                again = false;
                float frSum = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    if (flexible[i]) frSum += limits[i].fr;
                }
                const float unit = frSum > 0 ? free / std::max(frSum, 1.0f) : 0;
                for (std::size_t i = 0; i < n; ++i) {
                    if (flexible[i] && size[i] > unit * limits[i].fr) {
                        flexible[i] = false;
                        free = std::max(free - size[i], 0.0f);
                        again = true;
                    }
                }
                if (!again) {
                    for (std::size_t i = 0; i < n; ++i) {
                        if (flexible[i]) size[i] = unit * limits[i].fr;
                    }
                }
            }
        } else {
            // Without a space the fr unit is the largest size per fr.
            float unit = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (flexible[i]) unit = std::max(unit, size[i] / limits[i].fr);
            }
            for (std::size_t i = 0; i < n; ++i) {
                if (flexible[i]) size[i] = std::max(size[i], unit * limits[i].fr);
            }
        }
    }
    axis.sizes = std::move(size);
}

// Where the tracks sit when they leave space free: a share of it before the
// first track and one between tracks, or, for stretch, spread over the
// tracks sized by content. Fr tracks take all free space themselves.
enum class GridContent { start, center, end, spaceBetween, spaceAround, spaceEvenly, stretch };

GridContent gridContentOfJustify(Justify j) {
    switch (j) {
        case Justify::center: return GridContent::center;
        case Justify::flexEnd:
        case Justify::end: return GridContent::end;
        case Justify::spaceBetween: return GridContent::spaceBetween;
        case Justify::spaceAround: return GridContent::spaceAround;
        case Justify::spaceEvenly: return GridContent::spaceEvenly;
        case Justify::stretch: return GridContent::stretch;
        default: return GridContent::start;
    }
}

GridContent gridContentOfAlign(Align a) {
    switch (a) {
        case Align::center: return GridContent::center;
        case Align::flexEnd:
        case Align::end: return GridContent::end;
        case Align::spaceBetween: return GridContent::spaceBetween;
        case Align::spaceAround: return GridContent::spaceAround;
        case Align::spaceEvenly: return GridContent::spaceEvenly;
        case Align::stretch: return GridContent::stretch;
        default: return GridContent::start;
    }
}

void gridDistribute(GridAxis& axis, GridContent content, float available) {
    const std::size_t n = axis.sizes.size();
    if (n == 0 || !std::isfinite(available)) return;
    float used = axis.gap * static_cast<float>(n - 1);
    for (float size : axis.sizes) used += size;
    const float free = available - used;
    if (!(free > 0)) return;
    for (const GridTrack& t : axis.tracks) {
        if (t.type == TrackType::fr || (t.type == TrackType::minmax && t.maxType == TrackType::fr)) {
            return;
        }
    }
    const float count = static_cast<float>(n);
    switch (content) {
        case GridContent::start: break;
        case GridContent::center: axis.leading = free / 2; break;
        case GridContent::end: axis.leading = free; break;
        case GridContent::spaceBetween: axis.between = n > 1 ? free / (count - 1) : 0; break;
        case GridContent::spaceAround:
            axis.between = free / count;
            axis.leading = axis.between / 2;
            break;
        case GridContent::spaceEvenly:
            axis.between = free / (count + 1);
            axis.leading = axis.between;
            break;
        case GridContent::stretch: {
            std::vector<std::size_t> automatic;
            for (std::size_t i = 0; i < n; ++i) {
                if (axis.tracks[i].type == TrackType::autoTrack) automatic.push_back(i);
            }
            for (std::size_t i : automatic) {
                axis.sizes[i] += free / static_cast<float>(automatic.size());
            }
            break;
        }
    }
}

float gridAxisLength(const GridAxis& axis) {
    float total = 0;
    for (float s : axis.sizes) total += s;
    if (axis.sizes.size() > 1) total += axis.gap * static_cast<float>(axis.sizes.size() - 1);
    return total;
}

float gridOuterWidth(YGNodeRef y) {
    return YGNodeLayoutGetWidth(y) + YGNodeLayoutGetMargin(y, YGEdgeLeft) +
           YGNodeLayoutGetMargin(y, YGEdgeRight);
}

float gridOuterHeight(YGNodeRef y) {
    return YGNodeLayoutGetHeight(y) + YGNodeLayoutGetMargin(y, YGEdgeTop) +
           YGNodeLayoutGetMargin(y, YGEdgeBottom);
}

YGDirection gridDirectionOf(const Node& grid) {
    const YGDirection d = YGNodeLayoutGetDirection(grid.yoga());
    return d == YGDirectionInherit ? YGDirectionLTR : d;
}

struct GridSolution {
    std::vector<GridItem> items;
    GridAxis columns, rows;
};

GridSolution gridSolve(Node& grid, float width, float height) {
    const Style& s = grid.style();
    GridSolution g;
    for (Node* c : grid.children()) {
        const Style& cs = c->style();
        if (cs.display == Display::none || cs.positionType == PositionType::absolute) continue;
        GridItem it{c};
        gridResolveSpan(cs.lines[columnStart], cs.lines[columnEnd],
                        static_cast<int>(s.tracks[templateColumns].size()), it.column,
                        it.columnSpan);
        gridResolveSpan(cs.lines[rowStart], cs.lines[rowEnd],
                        static_cast<int>(s.tracks[templateRows].size()), it.row, it.rowSpan);
        calculateBounded(c->yoga(), YGUndefined, YGUndefined, gridDirectionOf(grid));
        it.naturalWidth = gridFinite(gridOuterWidth(c->yoga()));
        it.naturalHeight = gridFinite(gridOuterHeight(c->yoga()));
        g.items.push_back(it);
    }
    gridPlaceItems(g.items, static_cast<int>(s.tracks[templateColumns].size()));
    int columnCount = static_cast<int>(s.tracks[templateColumns].size());
    int rowCount = static_cast<int>(s.tracks[templateRows].size());
    for (const auto& it : g.items) {
        columnCount = std::max(columnCount, it.column + it.columnSpan);
        rowCount = std::max(rowCount, it.row + it.rowSpan);
    }
    g.columns.tracks = gridTracksFor(s.tracks[templateColumns], s.tracks[autoColumns], columnCount);
    g.rows.tracks = gridTracksFor(s.tracks[templateRows], s.tracks[autoRows], rowCount);
    g.columns.gap = grid.resolveGridGap(false, width);
    g.rows.gap = grid.resolveGridGap(true, height);
    gridSizeAxis(g.columns, g.items, false, width, grid.virtualContributions(false));
    gridSizeAxis(g.rows, g.items, true, height, grid.virtualContributions(true));
    return g;
}

std::vector<float> gridLinesOf(const GridAxis& axis, float origin) {
    std::vector<float> lines;
    lines.reserve(axis.sizes.size() + 1);
    float at = origin + axis.leading;
    for (std::size_t i = 0; i < axis.sizes.size(); ++i) {
        lines.push_back(at);
        at += axis.sizes[i];
        if (i + 1 < axis.sizes.size()) at += axis.gap + axis.between;
    }
    lines.push_back(at);
    return lines;
}

float gridAreaLength(const GridAxis& axis, int start, int span) {
    float total = 0;
    for (int i = start; i < start + span && i < static_cast<int>(axis.sizes.size()); ++i) {
        total += axis.sizes[static_cast<std::size_t>(i)];
    }
    return total + (axis.gap + axis.between) * static_cast<float>(span - 1);
}

// Where an item sits in its area along one axis: 0 start, 0.5 centre, 1 end,
// or -1 to stretch.
float gridJustifyFactor(Justify j) {
    switch (j) {
        case Justify::center: return 0.5f;
        case Justify::flexEnd:
        case Justify::end: return 1;
        case Justify::stretch:
        case Justify::autoJustify: return -1;
        default: return 0;
    }
}

float gridAlignFactor(Align a) {
    switch (a) {
        case Align::center: return 0.5f;
        case Align::flexEnd:
        case Align::end: return 1;
        case Align::stretch:
        case Align::autoAlign: return -1;
        default: return 0;
    }
}

}  // namespace

MeasuredSize measureGrid(Node& grid, float width, YGMeasureMode widthMode, float height,
                         YGMeasureMode heightMode) {
    const GridSolution g = gridSolve(grid, widthMode == YGMeasureModeUndefined ? NAN : width,
                                     heightMode == YGMeasureModeUndefined ? NAN : height);
    float w = gridAxisLength(g.columns), h = gridAxisLength(g.rows);
    if (widthMode == YGMeasureModeExactly) w = width;
    if (heightMode == YGMeasureModeExactly) h = height;
    return {w, h};
}

void layoutGrid(Node& grid) {
    YGNodeRef y = grid.yoga();
    const float left = YGNodeLayoutGetPadding(y, YGEdgeLeft) + YGNodeLayoutGetBorder(y, YGEdgeLeft);
    const float top = YGNodeLayoutGetPadding(y, YGEdgeTop) + YGNodeLayoutGetBorder(y, YGEdgeTop);
    const float innerWidth = gridFinite(YGNodeLayoutGetWidth(y)) - left -
                             YGNodeLayoutGetPadding(y, YGEdgeRight) -
                             YGNodeLayoutGetBorder(y, YGEdgeRight);
    const float innerHeight = gridFinite(YGNodeLayoutGetHeight(y)) - top -
                              YGNodeLayoutGetPadding(y, YGEdgeBottom) -
                              YGNodeLayoutGetBorder(y, YGEdgeBottom);
    GridSolution g = gridSolve(grid, std::max(innerWidth, 0.0f), std::max(innerHeight, 0.0f));
    const Style& s = grid.style();
    gridDistribute(g.columns, gridContentOfJustify(s.justifyContent), std::max(innerWidth, 0.0f));
    gridDistribute(g.rows, gridContentOfAlign(s.alignContent), std::max(innerHeight, 0.0f));
    std::vector<float> columnLines = gridLinesOf(g.columns, left);
    std::vector<float> rowLines = gridLinesOf(g.rows, top);
    const YGDirection direction = gridDirectionOf(grid);
    // Right to left, columns run from the right edge of the content box.
    const bool rtl = direction == YGDirectionRTL;
    const float right = left + std::max(innerWidth, 0.0f);
    for (const auto& it : g.items) {
        const Style& cs = it.node->style();
        YGNodeRef cy = it.node->yoga();
        const float areaX = columnLines[static_cast<std::size_t>(it.column)];
        const float areaY = rowLines[static_cast<std::size_t>(it.row)];
        const float areaW = gridAreaLength(g.columns, it.column, it.columnSpan);
        const float areaH = gridAreaLength(g.rows, it.row, it.rowSpan);
        const float fx = gridJustifyFactor(cs.justifySelf == Justify::autoJustify ? s.justifyItems
                                                                                   : cs.justifySelf);
        const float fy = gridAlignFactor(cs.alignSelf == Align::autoAlign ? s.alignItems
                                                                          : cs.alignSelf);
        // A stretched axis takes the area; otherwise the natural width, and the
        // height that width gives.
        calculateBounded(cy, fx < 0 ? areaW : it.naturalWidth, fy < 0 ? areaH : YGUndefined,
                              direction);
        const float slackX = areaW - gridOuterWidth(cy);
        const float ox = fx < 0 ? 0 : slackX * fx;
        const float oy = fy < 0 ? 0 : (areaH - gridOuterHeight(cy)) * fy;
        // Mirrored: the area's start is its right edge, and so is the item's.
        const float x = rtl ? right - (areaX - left) - areaW + slackX - ox : areaX + ox;
        it.node->placeInGrid(x + YGNodeLayoutGetLeft(cy), areaY + oy + YGNodeLayoutGetTop(cy));
        it.node->layoutGridsBelow();
    }
    // Absolute children sit by their insets in the padding box.
    for (Node* c : grid.children()) {
        const Style& cs = c->style();
        if (cs.display == Display::none || cs.positionType != PositionType::absolute) continue;
        calculateBounded(c->yoga(), innerWidth, innerHeight, direction);
        c->placeInGrid(YGNodeLayoutGetBorder(y, YGEdgeLeft) + YGNodeLayoutGetLeft(c->yoga()),
                       YGNodeLayoutGetBorder(y, YGEdgeTop) + YGNodeLayoutGetTop(c->yoga()));
        c->layoutGridsBelow();
    }
    if (rtl) {
        for (float& line : columnLines) line = right - (line - left);
    }
    grid.setGridLines(std::move(columnLines), std::move(rowLines), g.columns.gap, g.rows.gap);
}

}  // namespace kavo::native::layout
