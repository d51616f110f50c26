#include "xfl_to_kavo/xfl/xfl_edges.hpp"

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "xfl_to_kavo/xfl/xfl_numbers.hpp"

namespace kavo::xfl_to_kavo {

namespace {

constexpr double kTwip = 0.05;
constexpr double kJoinTolerance = 1;
constexpr double kCloseLineTolerance = 0.01;

bool isEdgeBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// 6-digit values from 0x800000 up are negative (24-bit two's complement).
std::int64_t signedTwipHex(std::string_view digits) {
    std::int64_t value = xfl_numbers::parseHexStrict(digits);
    if ((digits.size() == 5 || digits.size() == 6) && value > 0x7FFFFF) value -= 0x1000000;
    return value;
}

// A cursor over an edge string. The cubic group's look-ahead for ";" and ")"
// is cached, so a text of many groups stays linear.
class EdgeCursor {
public:
    explicit EdgeCursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void step() { ++pos_; }

    void skipBlanks() {
        while (!atEnd() && isEdgeBlank(peek())) ++pos_;
    }

    double readNumber() {
        skipBlanks();
        if (atEnd()) return 0;
        const std::size_t start = pos_;
        if (peek() == '#') {
            ++pos_;
            while (!atEnd() && (isHexDigit(peek()) || peek() == '.' || peek() == '-')) ++pos_;
        } else {
            if (peek() == '-') ++pos_;
            while (!atEnd() && (isDecimalDigit(peek()) || peek() == '.')) ++pos_;
        }
        return parseTwipValue(text_.substr(start, pos_ - start));
    }

    Point readPoint() {
        const double x = readNumber();
        const double y = readNumber();
        return {x * kTwip, y * kTwip};
    }

    void stepOverComma() {
        skipBlanks();
        if (!atEnd() && peek() == ',') ++pos_;
    }

    // Inside a cubic group: jump past a ";" that comes before any ")".
    void skipCubicPrefix() {
        const std::size_t semicolon = nextOf(';', nextSemicolon_);
        const std::size_t paren = nextOf(')', nextParen_);
        if (semicolon != std::string_view::npos && (paren == std::string_view::npos || semicolon < paren)) {
            pos_ = semicolon + 1;
        }
    }

private:
    std::size_t nextOf(char c, std::size_t& cached) {
        if (cached != std::string_view::npos && cached < pos_) cached = text_.find(c, pos_);
        return cached;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t nextSemicolon_ = 0;
    std::size_t nextParen_ = 0;
};

double polarAngle(const Point& from, const Point& to) { return std::atan2(to.y - from.y, to.x - from.x); }
double polarDistance(const Point& from, const Point& to) { return std::hypot(to.x - from.x, to.y - from.y); }

// Segment ends by 1-pixel cell, so that tracing a fill of many segments is not
// quadratic (a few segments are simply scanned). A point within 1 of a query
// lies in one of the 3 × 3 cells around the query's cell; candidates are then
// tested exactly, lowest list index first, so the choice is the one of a scan
// in list order.
class SegmentEndIndex {
public:
    explicit SegmentEndIndex(const std::vector<EdgeSegment>& segments) {
        if (segments.size() <= kScanLimit) return;
        for (std::uint32_t i = 0; i < segments.size(); ++i) {
            if (segments[i].commands.empty()) continue;
            starts_[cellOf(segments[i].start)].push_back(i);
            ends_[cellOf(segments[i].end)].push_back(i);
        }
    }

    // Below this many segments a scan of the list is cheaper than the cells.
    static constexpr std::size_t kScanLimit = 32;

    // The first unused segment in list order with an end within 1 of `at`.
    std::optional<std::size_t> firstMatch(const std::vector<EdgeSegment>& segments, const Point& at) {
        if (segments.size() <= kScanLimit) return firstMatchByScan(segments, at);
        std::size_t best = segments.size();
        const Cell centre = cellOf(at);
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const Cell cell{centre.x + dx, centre.y + dy};
                best = std::min(best, lowestIn(starts_, cell, segments, at, best, &EdgeSegment::start));
                best = std::min(best, lowestIn(ends_, cell, segments, at, best, &EdgeSegment::end));
            }
        }
        if (best == segments.size()) return std::nullopt;
        return best;
    }

private:
    struct Cell {
        std::int64_t x;
        std::int64_t y;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        std::size_t operator()(const Cell& c) const {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ULL ^
                                             static_cast<std::uint64_t>(c.y));
        }
    };
    struct Bucket {
        std::vector<std::uint32_t> indices;  // ascending
        std::size_t firstLive = 0;           // entries before it are used
        void push_back(std::uint32_t i) { indices.push_back(i); }
    };
    using Buckets = std::unordered_map<Cell, Bucket, CellHash>;

    static std::optional<std::size_t> firstMatchByScan(const std::vector<EdgeSegment>& segments, const Point& at) {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const EdgeSegment& s = segments[i];
            if (s.used || s.commands.empty()) continue;
            if (s.start.isNear(at, kJoinTolerance) || s.end.isNear(at, kJoinTolerance)) return i;
        }
        return std::nullopt;
    }

    // Clamping keeps neighbouring cells neighbours and far points harmless:
    // every candidate is tested exactly.
    static std::int64_t cellCoordinate(double v) {
        constexpr double kLimit = 4.0e18;
        if (!(v > -kLimit)) return static_cast<std::int64_t>(-kLimit);
        if (!(v < kLimit)) return static_cast<std::int64_t>(kLimit);
        return static_cast<std::int64_t>(std::floor(v));
    }
    static Cell cellOf(const Point& p) { return {cellCoordinate(p.x), cellCoordinate(p.y)}; }

    static std::size_t lowestIn(Buckets& buckets, const Cell& cell, const std::vector<EdgeSegment>& segments,
                                const Point& at, std::size_t below, Point EdgeSegment::*end) {
        auto it = buckets.find(cell);
        if (it == buckets.end()) return segments.size();
        Bucket& bucket = it->second;
        while (bucket.firstLive < bucket.indices.size() && segments[bucket.indices[bucket.firstLive]].used) {
            ++bucket.firstLive;
        }
        for (std::size_t k = bucket.firstLive; k < bucket.indices.size(); ++k) {
            const std::size_t i = bucket.indices[k];
            if (i >= below) break;
            if (!segments[i].used && (segments[i].*end).isNear(at, kJoinTolerance)) return i;
        }
        return segments.size();
    }

    Buckets starts_;
    Buckets ends_;
};

KavoVertex straightVertex(const Point& p) { return {KavoVertexType::straight, p.x, p.y, 0, 0, 0, 0}; }

KavoVertex detachedVertex(double x, double y, double inRotation, double inDistance, double outRotation,
                          double outDistance) {
    return {KavoVertexType::cubicDetached, x, y, inRotation, inDistance, outRotation, outDistance};
}

}  // namespace

std::string toString(PathCommandType type) {
    static constexpr const char* kNames[] = {"moveTo", "lineTo", "quadTo", "cubicTo"};
    return std::string("PathCommandType.") + kNames[static_cast<int>(type)];
}

double parseTwipValue(std::string_view token) {
    if (token.empty()) return 0;
    if (token.front() == '#') {
        const std::string_view body = token.substr(1);
        const auto dot = body.find('.');
        if (dot == std::string_view::npos) return static_cast<double>(signedTwipHex(body));
        const std::string_view fractionDigits = body.substr(dot + 1);
        // Only the integer part may carry a sign.
        if (!fractionDigits.empty() && fractionDigits.front() == '-') {
            throw XflFormatException("Invalid number: \"" + std::string(token) + "\"");
        }
        const auto integer = static_cast<double>(signedTwipHex(body.substr(0, dot)));
        const double fraction = static_cast<double>(xfl_numbers::parseHexStrict(fractionDigits)) / 256;
        return integer >= 0 ? integer + fraction : integer - fraction;
    }
    if (token.find('.') != std::string_view::npos) return xfl_numbers::parseDoubleStrict(token);
    return static_cast<double>(xfl_numbers::parseIntStrict(token));
}

std::vector<PathCommand> parseXflEdges(std::string_view text) {
    std::vector<PathCommand> commands;
    EdgeCursor cursor(text);
    while (true) {
        cursor.skipBlanks();
        if (cursor.atEnd()) break;
        const char c = cursor.peek();
        cursor.step();
        switch (c) {
            case '!':
                commands.push_back({PathCommandType::moveTo, cursor.readPoint(), {}, {}});
                break;
            case '|':
            case '/':
                commands.push_back({PathCommandType::lineTo, cursor.readPoint(), {}, {}});
                break;
            case '[': {
                const Point control = cursor.readPoint();
                commands.push_back({PathCommandType::quadTo, cursor.readPoint(), control, {}});
                break;
            }
            case '(': {
                cursor.skipCubicPrefix();
                Point pairs[3];
                for (Point& p : pairs) {
                    const double x = cursor.readNumber();
                    cursor.stepOverComma();
                    p = {x * kTwip, cursor.readNumber() * kTwip};
                }
                commands.push_back({PathCommandType::cubicTo, pairs[2], pairs[0], pairs[1]});
                break;
            }
            default:
                // Outside the grammar (")", ";", "q", style markers): one character at a time.
                break;
        }
    }
    return commands;
}

std::vector<EdgeSegment> parseEdgeToSegments(std::string_view text) {
    std::vector<EdgeSegment> segments;
    const std::vector<PathCommand> commands = parseXflEdges(text);
    EdgeSegment current;
    Point pen;
    bool first = true;
    for (const PathCommand& command : commands) {
        if (command.type == PathCommandType::moveTo && !first && !command.point.isNear(pen, kJoinTolerance)) {
            if (!current.commands.empty()) {
                current.end = pen;
                segments.push_back(std::move(current));
            }
            current = EdgeSegment{};
        }
        if (current.commands.empty() && command.type == PathCommandType::moveTo) current.start = command.point;
        current.commands.push_back(command);
        pen = command.point;
        first = false;
    }
    if (!current.commands.empty()) {
        current.end = pen;
        segments.push_back(std::move(current));
    }
    return segments;
}

void EdgeSegment::reverse() {
    if (commands.empty()) return;
    const std::size_t n = commands.size();
    // Point k of the chain: the start for k = 0, else the end of command k - 1.
    auto pointAt = [&](std::size_t k) { return k == 0 ? start : commands[k - 1].point; };
    std::vector<PathCommand> reversed;
    reversed.reserve(n + 1);
    reversed.push_back(PathCommand::moveTo(commands[n - 1].point.x, commands[n - 1].point.y));
    for (std::size_t k = n; k-- > 0;) {
        const PathCommand& command = commands[k];
        const Point to = pointAt(k);
        switch (command.type) {
            case PathCommandType::moveTo:
                if (k > 0) reversed.push_back(PathCommand::lineTo(to.x, to.y));
                break;
            case PathCommandType::lineTo:
                reversed.push_back(PathCommand::lineTo(to.x, to.y));
                break;
            case PathCommandType::quadTo:
                reversed.push_back({PathCommandType::quadTo, to, command.control1, {}});
                break;
            case PathCommandType::cubicTo:
                reversed.push_back({PathCommandType::cubicTo, to, command.control2, command.control1});
                break;
        }
    }
    commands = std::move(reversed);
    std::swap(start, end);
}

std::vector<std::vector<PathCommand>> traceContoursForFill(std::vector<EdgeSegment>& segments) {
    std::vector<std::vector<PathCommand>> contours;
    SegmentEndIndex index(segments);
    auto appendDrawing = [](std::vector<PathCommand>& contour, const EdgeSegment& segment) {
        for (const PathCommand& command : segment.commands) {
            if (command.type != PathCommandType::moveTo) contour.push_back(command);
        }
    };
    for (std::size_t first = 0; first < segments.size(); ++first) {
        EdgeSegment& seed = segments[first];
        if (seed.used || seed.commands.empty()) continue;
        seed.used = true;
        std::vector<PathCommand> contour = seed.commands;
        const Point start = seed.start;
        Point cursor = seed.end;
        bool closed = false;
        while (true) {
            if (cursor.isNear(start, kJoinTolerance)) {
                closed = true;
                break;
            }
            const auto match = index.firstMatch(segments, cursor);
            if (!match) break;
            EdgeSegment* next = &segments[*match];
            // For one segment, the forward way first.
            if (!next->start.isNear(cursor, kJoinTolerance)) next->reverse();
            next->used = true;
            appendDrawing(contour, *next);
            cursor = next->end;
        }
        if (closed && !cursor.isNear(start, kCloseLineTolerance)) contour.push_back(PathCommand::lineTo(start.x, start.y));
        contours.push_back(std::move(contour));
    }
    return contours;
}

std::pair<Point, Point> quadToCubic(const Point& p0, const Point& q, const Point& p2) {
    constexpr double kTwoThirds = 2.0 / 3.0;
    return {{p0.x + (q.x - p0.x) * kTwoThirds, p0.y + (q.y - p0.y) * kTwoThirds},
            {p2.x + (q.x - p2.x) * kTwoThirds, p2.y + (q.y - p2.y) * kTwoThirds}};
}

std::pair<std::vector<KavoVertex>, bool> pathCommandsToKavoVertices(const std::vector<PathCommand>& commands) {
    std::vector<KavoVertex> vertices;
    bool isClosed = false;
    if (commands.empty()) return {vertices, isClosed};
    Point contourStart;
    Point pen;
    bool started = false;
    auto cubic = [&](const Point& c1, const Point& c2, const Point& end) {
        if (vertices.empty()) {
            vertices.push_back(detachedVertex(pen.x, pen.y, 0, 0, polarAngle(pen, c1), polarDistance(pen, c1)));
        } else {
            const KavoVertex v = vertices.back();
            const Point at{v.x, v.y};
            const double outAngle = polarAngle(at, c1);
            const bool straight = v.type == KavoVertexType::straight;
            vertices.back() = detachedVertex(v.x, v.y, straight ? outAngle + std::numbers::pi : v.inRotation,
                                             straight ? 0 : v.inDistance, outAngle, polarDistance(at, c1));
        }
        const double inAngle = polarAngle(end, c2);
        if (end.isNear(contourStart, kJoinTolerance)) {
            const KavoVertex f = vertices.front();
            vertices.front() = detachedVertex(f.x, f.y, inAngle, polarDistance(end, c2), f.outRotation, f.outDistance);
            isClosed = true;
        } else {
            vertices.push_back(detachedVertex(end.x, end.y, inAngle, polarDistance(end, c2), inAngle + std::numbers::pi, 0));
        }
    };
    for (const PathCommand& command : commands) {
        const Point& end = command.point;
        switch (command.type) {
            case PathCommandType::moveTo:
                if (!started) contourStart = end;
                break;
            case PathCommandType::lineTo:
                if (!started) contourStart = pen;
                if (vertices.empty()) vertices.push_back(straightVertex(pen));
                if (end.isNear(contourStart, kJoinTolerance)) {
                    isClosed = true;
                } else {
                    vertices.push_back(straightVertex(end));
                }
                break;
            case PathCommandType::quadTo: {
                if (!started) contourStart = pen;
                const auto [c1, c2] = quadToCubic(pen, command.control1, end);
                cubic(c1, c2, end);
                break;
            }
            case PathCommandType::cubicTo:
                if (!started) contourStart = pen;
                cubic(command.control1, command.control2, end);
                break;
        }
        started = true;
        pen = end;
    }
    return {vertices, isClosed};
}

}  // namespace kavo::xfl_to_kavo
