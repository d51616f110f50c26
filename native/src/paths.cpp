#include <cmath>
#include <cstring>

#include "engine.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native::engine {

static_assert(static_cast<int>(Verb::move) == KAVO_VERB_MOVE &&
              static_cast<int>(Verb::line) == KAVO_VERB_LINE &&
              static_cast<int>(Verb::quad) == KAVO_VERB_QUAD &&
              static_cast<int>(Verb::cubic) == KAVO_VERB_CUBIC &&
              static_cast<int>(Verb::close) == KAVO_VERB_CLOSE);

namespace {

// Commands of every batch since the last make or append.
PathData& staging() {
    static PathData data;
    return data;
}

float readFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

}  // namespace

void stageCommands(std::span<const uint8_t> buffer, uint32_t count) {
    std::size_t k = 0;
    PathData& out = staging();
    for (uint32_t i = 0; i < count && k < buffer.size(); ++i) {
        uint8_t verb = buffer[k];
        int n = pointsOfVerb(verb);
        if (n < 0) n = 0;  // unknown codes carry no points
        std::size_t size = 1 + static_cast<std::size_t>(n) * 8;
        if (k + size > buffer.size()) break;
        if (pointsOfVerb(verb) >= 0) {
            out.verbs.push_back(verb);
            for (int j = 0; j < n; ++j) {
                const uint8_t* p = buffer.data() + k + 1 + j * 8;
                out.points.push_back({readFloat(p), readFloat(p + 4)});
            }
        }
        k += size;
    }
}

void takeStaged(PathData& path) {
    PathData& s = staging();
    // A batch may start without a move; the stored path always has one.
    if (!s.verbs.empty() && s.verbs.front() != 0 && path.verbs.empty()) {
        path.moveTo({0, 0});
    }
    path.verbs.insert(path.verbs.end(), s.verbs.begin(), s.verbs.end());
    path.points.insert(path.points.end(), s.points.begin(), s.points.end());
    s.clear();
}

void clearStaged() {
    staging().clear();
}

bool setFillRule(KavoRenderPath* path, uint8_t rule) {
    if (path == nullptr) return false;
    path->fillRule = rule == 1   ? FillRule::evenOdd
                     : rule == 2 ? FillRule::clockwise
                                 : FillRule::nonZero;
    return true;
}

void addPath(KavoRenderPath* target, const KavoRenderPath* source, const Matrix& m,
             bool backwards) {
    if (target == nullptr || source == nullptr) return;
    if (target == source) {
        // Appending a path to itself reads the copy, not the growing original.
        PathData copy = source->data;
        backwards ? target->data.appendReversed(copy, m) : target->data.append(copy, m);
        return;
    }
    backwards ? target->data.appendReversed(source->data, m) : target->data.append(source->data, m);
}

void addPathClockwise(KavoRenderPath* target, const KavoRenderPath* source, const Matrix& m) {
    if (target == nullptr || source == nullptr) return;
    PathData copy = source->data;
    for (const auto& c : contoursOf(copy, m)) {
        std::vector<Contour> one{c};
        PathData piece;
        piece.moveTo(c.start);
        for (const auto& s : c.segments) {
            s.cubic ? piece.cubicTo(s.p[1], s.p[2], s.p[3]) : piece.lineTo(s.p[1]);
        }
        if (c.closed) piece.close();
        if (signedArea(one) < 0) {
            target->data.appendReversed(piece, {});
        } else {
            target->data.append(piece, {});
        }
    }
}

Bounds pathBounds(const KavoRenderPath* path, const Matrix& m, bool precise) {
    if (path == nullptr) return {};
    return precise ? preciseBounds(path->data, m) : controlBounds(path->data, m);
}

double pathLength(const KavoRenderPath* path, const Matrix& m) {
    if (path == nullptr) return 0;
    double total = 0;
    for (const auto& c : contoursOf(path->data, m)) {
        if (!c.segments.empty()) total += ContourMeasure(c, 0.1).length();
    }
    return total;
}

bool pathHitTest(const KavoRenderPath* path, Point p, double radius, const Matrix& m) {
    if (path == nullptr) return false;
    auto contours = contoursOf(path->data, m);
    if (pathContains(contours, p, path->fillRule)) return true;
    return distanceToOutline(contours, p) <= radius;
}

bool pathIsClockwise(const KavoRenderPath* path, double determinant) {
    if (path == nullptr) return false;
    bool clockwise = signedArea(contoursOf(path->data)) > 0;
    return determinant < 0 ? !clockwise : clockwise;
}

bool pathHasBounds(const KavoRenderPath* path) {
    if (path == nullptr) return false;
    Bounds b = controlBounds(path->data, {});
    return !b.empty && (b.maxX > b.minX || b.maxY > b.minY);
}

bool pathIsClosed(const KavoRenderPath* path) {
    if (path == nullptr) return false;
    auto contours = contoursOf(path->data);
    if (contours.empty()) return false;
    for (const auto& c : contours) {
        if (!c.closed && !c.segments.empty()) return false;
    }
    return true;
}

bool pathColinear(const KavoRenderPath* path, float out[4]) {
    if (path == nullptr || path->data.points.size() < 2) return false;
    const auto& pts = path->data.points;
    Point a = pts.front();
    // The farthest point from the first gives the line's direction.
    Point b = a;
    double best = 0;
    for (const auto& p : pts) {
        double d = std::hypot(p.x - a.x, p.y - a.y);
        if (d > best) {
            best = d;
            b = p;
        }
    }
    if (best == 0) return false;
    Point dir = (b - a) * (1 / best);
    double lo = 0, hi = 0;
    for (const auto& p : pts) {
        Point v = p - a;
        if (std::abs(v.x * dir.y - v.y * dir.x) > 1e-4 * std::max(1.0, best)) return false;
        double t = v.x * dir.x + v.y * dir.y;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    Point p0 = a + dir * lo;
    Point p1 = a + dir * hi;
    out[0] = static_cast<float>(p0.x);
    out[1] = static_cast<float>(p0.y);
    out[2] = static_cast<float>(p1.x);
    out[3] = static_cast<float>(p1.y);
    return true;
}

int32_t copyPath(const KavoRenderPath* path, uint8_t* verbs, uint32_t verbCapacity, float* points,
                 uint32_t pointCapacity) {
    if (path == nullptr) return 0;
    const auto& d = path->data;
    std::size_t verbCount = d.verbs.size();
    // Points never exceed three per verb, which is how the caller sizes them.
    if (verbCount > verbCapacity || d.points.size() > pointCapacity || verbCount > INT32_MAX) {
        std::size_t need = std::max(verbCount, (d.points.size() + 2) / 3);
        return -static_cast<int32_t>(std::min<std::size_t>(need, INT32_MAX));
    }
    if (verbs == nullptr || (points == nullptr && !d.points.empty())) return 0;
    if (verbCount > 0) std::memcpy(verbs, d.verbs.data(), verbCount);
    for (std::size_t i = 0; i < d.points.size(); ++i) {
        points[i * 2] = static_cast<float>(d.points[i].x);
        points[i * 2 + 1] = static_cast<float>(d.points[i].y);
    }
    return static_cast<int32_t>(verbCount);
}

}  // namespace kavo::native::engine
