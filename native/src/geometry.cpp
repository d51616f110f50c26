#include "geometry.hpp"

#include <algorithm>
#include <cmath>

namespace kavo::native::engine {

int pointsOfVerb(uint8_t verb) {
    switch (verb) {
        case 0:
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        case 5:
            return 0;
        default:
            return -1;
    }
}

void PathData::moveTo(Point p) {
    verbs.push_back(0);
    points.push_back(p);
}

void PathData::lineTo(Point p) {
    if (verbs.empty()) moveTo({0, 0});
    verbs.push_back(1);
    points.push_back(p);
}

void PathData::quadTo(Point c, Point p) {
    if (verbs.empty()) moveTo({0, 0});
    verbs.push_back(2);
    points.push_back(c);
    points.push_back(p);
}

void PathData::cubicTo(Point c1, Point c2, Point p) {
    if (verbs.empty()) moveTo({0, 0});
    verbs.push_back(4);
    points.push_back(c1);
    points.push_back(c2);
    points.push_back(p);
}

void PathData::close() {
    if (!verbs.empty() && verbs.back() != 5) verbs.push_back(5);
}

void PathData::append(const PathData& other, const Matrix& m) {
    verbs.insert(verbs.end(), other.verbs.begin(), other.verbs.end());
    points.reserve(points.size() + other.points.size());
    for (const auto& p : other.points) points.push_back(m.apply(p));
}

void PathData::appendReversed(const PathData& other, const Matrix& m) {
    for (const auto& c : contoursOf(other, m)) {
        if (c.segments.empty()) {
            moveTo(c.start);
            continue;
        }
        moveTo(c.segments.back().end());
        for (std::size_t i = c.segments.size(); i-- > 0;) {
            const auto& s = c.segments[i];
            if (s.cubic) {
                cubicTo(s.p[2], s.p[1], s.p[0]);
            } else {
                lineTo(s.p[0]);
            }
        }
        if (c.closed) close();
    }
}

Point Segment::at(double t) const {
    if (!cubic) return p[0] + (p[1] - p[0]) * t;
    double u = 1 - t;
    return p[0] * (u * u * u) + p[1] * (3 * u * u * t) + p[2] * (3 * u * t * t) +
           p[3] * (t * t * t);
}

Point Segment::tangentAt(double t) const {
    if (!cubic) return p[1] - p[0];
    double u = 1 - t;
    Point d =
        (p[1] - p[0]) * (3 * u * u) + (p[2] - p[1]) * (6 * u * t) + (p[3] - p[2]) * (3 * t * t);
    if (d.x == 0 && d.y == 0) {
        // Coincident control points: fall back to the chord direction.
        d = t < 0.5 ? (p[2] - p[0]) : (p[3] - p[1]);
        if (d.x == 0 && d.y == 0) d = p[3] - p[0];
    }
    return d;
}

namespace {

// de Casteljau split keeping the part after t.
void splitAfter(const Point in[4], double t, Point out[4]) {
    Point ab = in[0] + (in[1] - in[0]) * t;
    Point bc = in[1] + (in[2] - in[1]) * t;
    Point cd = in[2] + (in[3] - in[2]) * t;
    Point abc = ab + (bc - ab) * t;
    Point bcd = bc + (cd - bc) * t;
    Point m = abc + (bcd - abc) * t;
    out[0] = m;
    out[1] = bcd;
    out[2] = cd;
    out[3] = in[3];
}

void splitBefore(const Point in[4], double t, Point out[4]) {
    Point ab = in[0] + (in[1] - in[0]) * t;
    Point bc = in[1] + (in[2] - in[1]) * t;
    Point cd = in[2] + (in[3] - in[2]) * t;
    Point abc = ab + (bc - ab) * t;
    Point bcd = bc + (cd - bc) * t;
    out[0] = in[0];
    out[1] = ab;
    out[2] = abc;
    out[3] = abc + (bcd - abc) * t;
}

}  // namespace

Segment Segment::sub(double t0, double t1) const {
    Segment r;
    r.cubic = cubic;
    if (!cubic) {
        r.p[0] = at(t0);
        r.p[1] = at(t1);
        return r;
    }
    Point tail[4];
    splitAfter(p, t0, tail);
    double rest = t0 >= 1 ? 0 : (t1 - t0) / (1 - t0);
    splitBefore(tail, std::clamp(rest, 0.0, 1.0), r.p);
    return r;
}

std::vector<Contour> contoursOf(const PathData& path, const Matrix& m) {
    struct Sink {
        std::vector<Contour>& out;
        void moveTo(Point p) { out.push_back(Contour{p, {}, false}); }
        void lineTo(Point from, Point p) {
            Segment s;
            s.p[0] = from;
            s.p[1] = p;
            out.back().segments.push_back(s);
        }
        void cubicTo(Point from, Point c1, Point c2, Point p) {
            out.back().segments.push_back(Segment{true, {from, c1, c2, p}});
        }
        void close() {
            Contour& c = out.back();
            Point last = c.segments.empty() ? c.start : c.segments.back().end();
            if (last.x != c.start.x || last.y != c.start.y) lineTo(last, c.start);
            c.closed = true;
        }
    };
    std::vector<Contour> out;
    walkPath(path, m, Sink{out});
    return out;
}

void flattenSegment(const Segment& s, double tolerance, std::vector<Point>& out) {
    if (!s.cubic) {
        out.push_back(s.p[1]);
        return;
    }
    double dx = std::max(std::abs(s.p[0].x - 2 * s.p[1].x + s.p[2].x),
                         std::abs(s.p[1].x - 2 * s.p[2].x + s.p[3].x));
    double dy = std::max(std::abs(s.p[0].y - 2 * s.p[1].y + s.p[2].y),
                         std::abs(s.p[1].y - 2 * s.p[2].y + s.p[3].y));
    double d = std::sqrt(dx * dx + dy * dy);
    double tol = tolerance > 0 ? tolerance : 0.5;
    double nReal = std::ceil(std::sqrt(0.75 * d / tol));
    int n = std::isfinite(nReal) ? static_cast<int>(std::clamp(nReal, 1.0, 512.0)) : 1;
    for (int i = 1; i <= n; ++i) out.push_back(s.at(static_cast<double>(i) / n));
}

void Bounds::add(Point p) {
    if (empty) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        empty = false;
        return;
    }
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
}

Bounds controlBounds(const PathData& path, const Matrix& m) {
    Bounds b;
    for (const auto& p : path.points) b.add(m.apply(p));
    return b;
}

namespace {

// Roots in (0, 1) of the derivative of one cubic coordinate.
void cubicExtrema(double a, double b, double c, double d, std::vector<double>& ts) {
    double qa = -a + 3 * b - 3 * c + d;
    double qb = 2 * (a - 2 * b + c);
    double qc = b - a;
    if (std::abs(qa) < 1e-12) {
        if (std::abs(qb) > 1e-12) ts.push_back(-qc / qb);
        return;
    }
    double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return;
    double r = std::sqrt(disc);
    ts.push_back((-qb + r) / (2 * qa));
    ts.push_back((-qb - r) / (2 * qa));
}

}  // namespace

Bounds preciseBounds(const PathData& path, const Matrix& m) {
    Bounds b;
    for (const auto& c : contoursOf(path, m)) {
        b.add(c.start);
        for (const auto& s : c.segments) {
            b.add(s.end());
            if (!s.cubic) continue;
            std::vector<double> ts;
            cubicExtrema(s.p[0].x, s.p[1].x, s.p[2].x, s.p[3].x, ts);
            cubicExtrema(s.p[0].y, s.p[1].y, s.p[2].y, s.p[3].y, ts);
            for (double t : ts) {
                if (t > 0 && t < 1) b.add(s.at(t));
            }
        }
    }
    return b;
}

namespace {

template <typename Fn>
void forEachEdge(const std::vector<Contour>& contours, Fn&& fn) {
    std::vector<Point> pts;
    for (const auto& c : contours) {
        Point prev = c.start;
        for (const auto& s : c.segments) {
            pts.clear();
            flattenSegment(s, 0.1, pts);
            for (const auto& p : pts) {
                fn(prev, p);
                prev = p;
            }
        }
        // Filling closes every contour implicitly.
        if (prev.x != c.start.x || prev.y != c.start.y) fn(prev, c.start);
    }
}

}  // namespace

bool pathContains(const std::vector<Contour>& contours, Point p, FillRule rule) {
    int winding = 0;
    forEachEdge(contours, [&](Point a, Point b) {
        if (a.y <= p.y) {
            if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++winding;
        } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
            --winding;
        }
    });
    if (rule == FillRule::evenOdd) return (winding & 1) != 0;
    // Clockwise on a y-down screen counts positive here.
    if (rule == FillRule::clockwise) return winding > 0;
    return winding != 0;
}

void rasterizeClockwise(const std::vector<Contour>& contours, int width, int height,
                        uint8_t* coverage, int stride) {
    constexpr int kSubRows = 4;
    struct Edge {
        Point a, b;
        int contribution;  // as a crossing to the right of a point
    };
    std::vector<Edge> edges;
    forEachEdge(contours, [&](Point a, Point b) {
        if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y)) return;
        edges.push_back({a, b, b.y > a.y ? 1 : -1});
    });
    std::vector<float> row(static_cast<std::size_t>(width) + 1);
    std::vector<std::pair<double, int>> crossings;
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int s = 0; s < kSubRows; ++s) {
            double sy = y + (s + 0.5) / kSubRows;
            crossings.clear();
            for (const auto& e : edges) {
                double lo = std::min(e.a.y, e.b.y), hi = std::max(e.a.y, e.b.y);
                if (sy < lo || sy >= hi) continue;
                double x = e.a.x + (sy - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
                crossings.emplace_back(x, e.contribution);
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding -= crossings[i].second;
                if (winding <= 0) continue;
                double x0 = std::clamp(crossings[i].first, 0.0, static_cast<double>(width));
                double x1 = std::clamp(crossings[i + 1].first, 0.0, static_cast<double>(width));
                for (int px = static_cast<int>(x0); px < width && px < x1; ++px) {
                    double overlap = std::min(x1, px + 1.0) - std::max(x0, static_cast<double>(px));
                    if (overlap > 0)
                        row[static_cast<std::size_t>(px)] += static_cast<float>(overlap / kSubRows);
                }
            }
        }
        uint8_t* out = coverage + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<uint8_t>(
                std::min(255.0f, row[static_cast<std::size_t>(x)] * 255.0f + 0.5f));
        }
    }
}

double distanceToOutline(const std::vector<Contour>& contours, Point p) {
    double best = INFINITY;
    std::vector<Point> pts;
    for (const auto& c : contours) {
        Point prev = c.start;
        best = std::min(best, std::hypot(p.x - prev.x, p.y - prev.y));
        for (const auto& s : c.segments) {
            pts.clear();
            flattenSegment(s, 0.1, pts);
            for (const auto& q : pts) {
                Point d = q - prev;
                double len2 = d.x * d.x + d.y * d.y;
                double t =
                    len2 > 0
                        ? std::clamp(((p.x - prev.x) * d.x + (p.y - prev.y) * d.y) / len2, 0.0, 1.0)
                        : 0.0;
                Point on = prev + d * t;
                best = std::min(best, std::hypot(p.x - on.x, p.y - on.y));
                prev = q;
            }
        }
    }
    return best;
}

double signedArea(const std::vector<Contour>& contours) {
    double area = 0;
    forEachEdge(contours, [&](Point a, Point b) { area += a.x * b.y - b.x * a.y; });
    return area / 2;
}

ContourMeasure::ContourMeasure(const Contour& contour, double tolerance)
    : segments_(contour.segments), closed_(contour.closed) {
    double tol = tolerance > 0 ? tolerance : 0.5;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& s = segments_[i];
        Point prev = s.p[0];
        int n = 1;
        if (s.cubic) {
            std::vector<Point> pts;
            flattenSegment(s, tol, pts);
            n = static_cast<int>(pts.size());
        }
        for (int k = 1; k <= n; ++k) {
            double t = static_cast<double>(k) / n;
            Point q = s.at(t);
            double d = std::hypot(q.x - prev.x, q.y - prev.y);
            if (d > 0) {
                length_ += d;
                samples_.push_back({length_, i, t});
            }
            prev = q;
        }
    }
}

void ContourMeasure::locate(double distance, std::size_t& segment, double& t) const {
    auto it = std::lower_bound(samples_.begin(), samples_.end(), distance,
                               [](const Sample& s, double d) { return s.distance < d; });
    if (it == samples_.end()) it = samples_.end() - 1;
    double prevDistance = 0;
    double prevT = 0;
    if (it != samples_.begin()) {
        auto before = it - 1;
        prevDistance = before->distance;
        if (before->segment == it->segment) prevT = before->t;
    }
    double span = it->distance - prevDistance;
    double f = span > 0 ? std::clamp((distance - prevDistance) / span, 0.0, 1.0) : 0.0;
    segment = it->segment;
    t = prevT + (it->t - prevT) * f;
}

void ContourMeasure::posTan(double distance, Point& position, Point& tangent) const {
    if (samples_.empty()) {
        position = segments_.empty() ? Point{} : segments_.front().p[0];
        tangent = {0, 0};
        return;
    }
    std::size_t seg;
    double t;
    locate(std::clamp(distance, 0.0, length_), seg, t);
    position = segments_[seg].at(t);
    tangent = segments_[seg].tangentAt(t);
}

void ContourMeasure::extract(double from, double to, PathData& out, bool startWithMove) const {
    from = std::max(from, 0.0);
    to = std::min(to, length_);
    if (samples_.empty() || from > to) return;
    std::size_t s0, s1;
    double t0, t1;
    locate(from, s0, t0);
    locate(to, s1, t1);
    if (startWithMove) out.moveTo(segments_[s0].at(t0));
    auto emit = [&](const Segment& s) {
        if (s.cubic) {
            out.cubicTo(s.p[1], s.p[2], s.p[3]);
        } else {
            out.lineTo(s.p[1]);
        }
    };
    if (s0 == s1) {
        if (t1 > t0 || from == to) emit(segments_[s0].sub(t0, t1));
        return;
    }
    emit(segments_[s0].sub(t0, 1));
    for (std::size_t i = s0 + 1; i < s1; ++i) emit(segments_[i]);
    emit(segments_[s1].sub(0, t1));
}

std::vector<ContourMeasure> measureContours(const PathData& path, double tolerance) {
    std::vector<ContourMeasure> out;
    for (const auto& c : contoursOf(path)) {
        if (c.segments.empty()) continue;
        out.emplace_back(c, tolerance);
    }
    return out;
}

}  // namespace kavo::native::engine
