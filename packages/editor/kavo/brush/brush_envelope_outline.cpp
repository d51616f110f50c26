// Turning a built envelope into contours, render paths and coverage answers.
#include <algorithm>
#include <cmath>

#include "editor/kavo/brush/brush_envelope.hpp"
#include "editor/kavo/brush/brush_math.hpp"
#include "kavo_native/hit/path_interface.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::editor {

using namespace brush_math;

namespace {
constexpr double kOutlinePi = 3.14159265358979323846;
}

std::vector<Contour> BrushEnvelope::contoursOf(const Segments& cubics) {
    std::vector<Contour> out;
    for (std::size_t i = 0; i < cubics.size(); ++i) {
        if (i == 0 || !(dist(cubics[i].p0, cubics[i - 1].p3) <= 1e-6)) out.emplace_back();
        out.back().push_back(cubics[i]);
    }
    return out;
}

native::PathInterface& BrushEnvelope::outlineInto(native::PathInterface& path,
                                                  const native::Mat2D& m) const {
    for (const Contour& contour : contours()) {
        const Vec2D start = m * contour.front().p0;
        path.moveTo(start.x, start.y);
        for (const FitCubic& c : contour) {
            const Vec2D a = m * c.c1, b = m * c.c2, e = m * c.p3;
            path.cubicTo(a.x, a.y, b.x, b.y, e.x, e.y);
        }
        path.close();
    }
    return path;
}

int BrushEnvelope::stepsFor(const FitCubic& c) {
    const double polygon = dist(c.c1, c.p0) + dist(c.c2, c.c1) + dist(c.p3, c.c2);
    return clampedCount(std::ceil(polygon / 8), 4, 96);
}

Polygon BrushEnvelope::flattenSegments(const Contour& contour) {
    Polygon out;
    for (const FitCubic& c : contour) {
        const int steps = stepsFor(c);
        for (int k = 0; k < steps; ++k) out.push_back(c.pointAt(static_cast<double>(k) / steps));
    }
    return out;
}

int BrushEnvelope::windingAt(const Polygon& polygon, const Vec2D& p) {
    int winding = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2D a = polygon[i];
        const Vec2D b = polygon[(i + 1) % polygon.size()];
        const double isLeft = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y && p.y < b.y && isLeft > 0) ++winding;
        else if (b.y <= p.y && p.y < a.y && isLeft < 0) --winding;
    }
    return winding;
}

Polygon BrushEnvelope::sameWound(const Polygon& polygon) {
    double s = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2D a = polygon[i];
        const Vec2D b = polygon[(i + 1) % polygon.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s > 0 ? Polygon(polygon.rbegin(), polygon.rend()) : polygon;
}

bool BrushEnvelope::coversSpine() const {
    std::vector<Polygon> polygons;
    for (const Contour& contour : contours()) {
        Polygon p = flattenSegments(contour);
        if (p.size() > 2) polygons.push_back(std::move(p));
    }
    if (polygons.empty()) return true;
    double arc = 0;
    std::optional<Vec2D> previous;
    for (const FitCubic& segment : spine_) {
        for (int j = 0; j <= 24; ++j) {
            const Vec2D p = segment.pointAt(j / 24.0);
            if (previous) arc += dist(*previous, p);
            previous = p;
            if (!(profile_.radiusAt(arc) >= 1)) continue;
            int sum = 0;
            for (const Polygon& polygon : polygons) sum += windingAt(polygon, p);
            if (sum == 0) return false;
        }
    }
    return true;
}

std::vector<Polygon> BrushEnvelope::sweepPieces() const {
    std::vector<Polygon> pieces;
    std::optional<Vec2D> previousTangent, previousLeft, previousRight, previousPoint;
    double arc = 0;
    const auto disc = [&](const Vec2D& p, double r) {
        Polygon d;
        d.reserve(32);
        for (int k = 0; k < 32; ++k) {
            const double theta = k / 32.0 * 2 * kOutlinePi;
            d.push_back(p + Vec2D{std::cos(theta), std::sin(theta)} * r);
        }
        pieces.push_back(sameWound(d));
    };
    for (std::size_t i = 0; i < spine_.size(); ++i) {
        const FitCubic& segment = spine_[i];
        const int s = stepsFor(segment);
        for (int j = 0; j <= s; ++j) {
            const double t = static_cast<double>(j) / s;
            const Vec2D p = segment.pointAt(t);
            const Vec2D tan = segment.tangentAt(t);
            const double tanLength = len(tan);
            if (!(tanLength >= 1e-9)) continue;
            const Vec2D n = tan * (1 / tanLength);
            if (previousPoint) arc += dist(*previousPoint, p);
            previousPoint = p;
            const double r = profile_.radiusAt(arc);
            if (!(r >= 1e-6)) continue;
            const Vec2D offset = perp(n) * r;
            const Vec2D left = p + offset, right = p - offset;
            const bool first = i == 0 && j == 0;
            const bool last = i + 1 == spine_.size() && j == s;
            bool turned = false;
            if (previousTangent) {
                const double theta = std::acos(std::clamp(dot(*previousTangent, n), -1.0, 1.0));
                turned = (1 - std::cos(theta / 2)) * r > 0.33;
            }
            if (first || last || turned) disc(p, r);
            if (previousLeft && previousRight) {
                pieces.push_back(sameWound({*previousLeft, left, right, *previousRight}));
            }
            previousTangent = n;
            previousLeft = left;
            previousRight = right;
        }
    }
    return pieces;
}

}  // namespace kavo::editor
