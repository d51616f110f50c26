// Path geometry of the native library: stored paths, contours, flattening
// and arc-length measuring. Plain C++, no Cairo.
#pragma once

#include <cstdint>
#include <vector>

namespace kavo::native::engine {

struct Point {
    double x = 0;
    double y = 0;
};

inline Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
inline Point operator*(Point a, double s) {
    return {a.x * s, a.y * s};
}

// Affine matrix in the order the boundary sends it: xx, xy, yx, yy, tx, ty.
struct Matrix {
    double xx = 1, xy = 0, yx = 0, yy = 1, tx = 0, ty = 0;
    Point apply(Point p) const { return {xx * p.x + yx * p.y + tx, xy * p.x + yy * p.y + ty}; }
    bool isIdentity() const {
        return xx == 1 && xy == 0 && yx == 0 && yy == 1 && tx == 0 && ty == 0;
    }
};

enum class Verb : uint8_t { move = 0, line = 1, quad = 2, cubic = 4, close = 5 };

// Points a verb carries, -1 for a code that is not a verb.
int pointsOfVerb(uint8_t verb);

enum class FillRule : uint8_t { nonZero = 0, evenOdd = 1, clockwise = 2 };

// A path as the library stores it: verbs and their points, always starting
// every contour with a move.
struct PathData {
    std::vector<uint8_t> verbs;
    std::vector<Point> points;

    bool empty() const { return verbs.empty(); }
    void clear() {
        verbs.clear();
        points.clear();
    }
    void moveTo(Point p);
    void lineTo(Point p);
    void quadTo(Point c, Point p);
    void cubicTo(Point c1, Point c2, Point p);
    void close();
    // Appends another path through a matrix.
    void append(const PathData& other, const Matrix& m);
    // Appends another path with every contour running backwards.
    void appendReversed(const PathData& other, const Matrix& m);
};

// The one reader of stored path data, for drawing and queries alike. Calls
// sink.moveTo(p), sink.lineTo(from, p), sink.cubicTo(from, c1, c2, p) and
// sink.close() with the matrix applied and quads raised to cubics. Drawing
// after a close (or before any move) starts a contour at the current point,
// which a close puts back at the contour's start.
template <typename Sink>
void walkPath(const PathData& path, const Matrix& m, Sink&& sink) {
    std::size_t pi = 0;
    Point last{0, 0}, start{0, 0};
    bool open = false;
    auto begin = [&] {
        if (open) return;
        sink.moveTo(last);
        start = last;
        open = true;
    };
    for (uint8_t v : path.verbs) {
        int n = pointsOfVerb(v);
        if (n < 0) continue;
        if (pi + static_cast<std::size_t>(n) > path.points.size()) break;
        const Point* p = path.points.data() + pi;
        pi += static_cast<std::size_t>(n);
        switch (static_cast<Verb>(v)) {
            case Verb::move:
                last = start = m.apply(p[0]);
                open = true;
                sink.moveTo(last);
                break;
            case Verb::line: {
                begin();
                Point e = m.apply(p[0]);
                sink.lineTo(last, e);
                last = e;
                break;
            }
            case Verb::quad: {
                begin();
                Point q = m.apply(p[0]);
                Point e = m.apply(p[1]);
                sink.cubicTo(last, last + (q - last) * (2.0 / 3.0), e + (q - e) * (2.0 / 3.0), e);
                last = e;
                break;
            }
            case Verb::cubic: {
                begin();
                Point e = m.apply(p[2]);
                sink.cubicTo(last, m.apply(p[0]), m.apply(p[1]), e);
                last = e;
                break;
            }
            case Verb::close:
                if (!open) break;
                sink.close();
                last = start;
                open = false;
                break;
        }
    }
}

// One drawable piece of a contour: a line (p[0] to p[1]) or a cubic (p[0..3]).
struct Segment {
    bool cubic = false;
    Point p[4];
    Point end() const { return cubic ? p[3] : p[1]; }
    Point at(double t) const;
    Point tangentAt(double t) const;
    // The piece of this segment between parameters t0 and t1.
    Segment sub(double t0, double t1) const;
};

struct Contour {
    Point start;
    std::vector<Segment> segments;
    bool closed = false;
};

// Splits a path into contours, with quads raised to cubics and an explicit
// closing line where a closed contour does not end at its start.
std::vector<Contour> contoursOf(const PathData& path, const Matrix& m = {});

// Polyline of a segment (without its start point) within the tolerance.
void flattenSegment(const Segment& s, double tolerance, std::vector<Point>& out);

struct Bounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;
    void add(Point p);
};

// Control-point bounds.
Bounds controlBounds(const PathData& path, const Matrix& m);
// Bounds of the curves themselves (extrema of the cubics).
Bounds preciseBounds(const PathData& path, const Matrix& m);

// Non-zero or even-odd containment of a point by the flattened path.
bool pathContains(const std::vector<Contour>& contours, Point p, FillRule rule);
// A8 coverage of the pixels whose centre rows are wound clockwise (positive),
// four sub-rows per pixel; the contours are in pixel space.
void rasterizeClockwise(const std::vector<Contour>& contours, int width, int height,
                        uint8_t* coverage, int stride);
// Smallest distance from the point to any segment of the flattened outline.
double distanceToOutline(const std::vector<Contour>& contours, Point p);
// Signed area (positive means clockwise with y pointing down).
double signedArea(const std::vector<Contour>& contours);

// Arc-length table of one contour.
class ContourMeasure {
public:
    ContourMeasure(const Contour& contour, double tolerance);
    double length() const { return length_; }
    bool closed() const { return closed_; }
    // Position and tangent at a distance along the contour (clamped).
    void posTan(double distance, Point& position, Point& tangent) const;
    // Appends the piece between two distances: as a new contour, or going on
    // from the current point (which must be where the piece starts).
    void extract(double from, double to, PathData& out, bool startWithMove) const;

private:
    struct Sample {
        double distance;
        std::size_t segment;
        double t;
    };
    void locate(double distance, std::size_t& segment, double& t) const;

    std::vector<Segment> segments_;
    std::vector<Sample> samples_;
    double length_ = 0;
    bool closed_ = false;
};

std::vector<ContourMeasure> measureContours(const PathData& path, double tolerance);

}  // namespace kavo::native::engine
