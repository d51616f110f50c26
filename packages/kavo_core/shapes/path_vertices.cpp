#include "kavo_core/shapes/path_vertices.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kavo_native/hit/path_interface.hpp"

namespace kavo::model {

using native::Vec2D;

namespace {

// NaN when either is NaN, unlike std::min.
double nanMin(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::nan("");
    }
    return std::min(a, b);
}

Vec2D rotatePointAbout(const Vec2D& p, const Vec2D& origin, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dx = p.x - origin.x;
    const double dy = p.y - origin.y;
    return {origin.x + dx * c - dy * s, origin.y + dx * s + dy * c};
}

// The point the previous segment leaves from, seen from the next vertex.
const Vec2D& pointTowardsNextOf(const VertexPoints& v) { return v.cubic ? v.out : v.position; }
const Vec2D& pointTowardsPrevOf(const VertexPoints& v) { return v.cubic ? v.in : v.position; }

}  // namespace

double idealControlPointDistance(const Vec2D& a, const Vec2D& b, double rho) {
    const double theta = std::abs(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y));
    const double t = theta == 0 ? 0.0 : std::tan(std::numbers::pi / ((2 * std::numbers::pi / theta) * 2));
    const double f = theta < std::numbers::pi / 2 ? 1 + std::cos(theta) : 2 - std::sin(theta);
    return nanMin(rho, 1.3333333333333333 * t * rho * f);
}

RoundedCorner roundCorner(const Vec2D& position, double radius, const Vec2D& towardsPrev, const Vec2D& towardsNext) {
    Vec2D toPrev = towardsPrev - position;
    const double lenPrev = toPrev.normalizeLength();
    Vec2D toNext = towardsNext - position;
    const double lenNext = toNext.normalizeLength();
    const double rho = nanMin(lenPrev / 2, nanMin(lenNext / 2, std::abs(radius)));
    const double d = idealControlPointDistance(toPrev, toNext, rho);
    RoundedCorner corner{position + toPrev * rho, position + toPrev * (rho - d), position + toNext * (rho - d),
                         position + toNext * rho};
    if (radius < 0) {
        // Inverted corner: mirror the control points across the chord.
        const Vec2D u = corner.start - corner.end;
        const Vec2D w = position - corner.end;
        const double theta = std::atan2(u.x * w.y - u.y * w.x, u.x * w.x + u.y * w.y);
        corner.c1 = rotatePointAbout(corner.c1, corner.start, 2 * theta);
        corner.c2 = rotatePointAbout(corner.c2, corner.end, -2 * theta);
    }
    return corner;
}

bool addVertices(native::PathInterface& target, std::span<const VertexPoints> vertices, bool isClosed) {
    const size_t n = vertices.size();
    if (n < 2) {
        return false;
    }
    Vec2D pendingOut;
    Vec2D closingControl;
    Vec2D closingPoint;
    const VertexPoints& first = vertices[0];
    const bool firstCubic = first.cubic;
    if (first.cubic) {
        target.moveTo(first.position.x, first.position.y);
        pendingOut = first.out;
        closingControl = first.in;
        closingPoint = first.position;
    } else if (first.radius == 0) {
        target.moveTo(first.position.x, first.position.y);
        pendingOut = closingControl = closingPoint = first.position;
    } else {
        const RoundedCorner c = roundCorner(first.position, first.radius, pointTowardsNextOf(vertices[n - 1]),
                                            pointTowardsPrevOf(vertices[1]));
        target.moveTo(c.start.x, c.start.y);
        target.cubicTo(c.c1.x, c.c1.y, c.c2.x, c.c2.y, c.end.x, c.end.y);
        pendingOut = c.end;
        closingControl = closingPoint = c.start;
    }
    bool prevCubic = firstCubic;
    for (size_t i = 1; i < n; ++i) {
        const VertexPoints& v = vertices[i];
        if (v.cubic) {
            target.cubicTo(pendingOut.x, pendingOut.y, v.in.x, v.in.y, v.position.x, v.position.y);
            pendingOut = v.out;
            prevCubic = true;
            continue;
        }
        Vec2D lineEnd = v.position;
        const RoundedCorner* corner = nullptr;
        RoundedCorner c;
        if (v.radius != 0) {
            c = roundCorner(v.position, v.radius, pointTowardsNextOf(vertices[i - 1]),
                            pointTowardsPrevOf(vertices[(i + 1) % n]));
            corner = &c;
            lineEnd = c.start;
        }
        if (prevCubic) {
            target.cubicTo(pendingOut.x, pendingOut.y, lineEnd.x, lineEnd.y, lineEnd.x, lineEnd.y);
        } else {
            target.lineTo(lineEnd.x, lineEnd.y);
        }
        if (corner != nullptr) {
            target.cubicTo(c.c1.x, c.c1.y, c.c2.x, c.c2.y, c.end.x, c.end.y);
            pendingOut = c.end;
        } else {
            pendingOut = v.position;
        }
        prevCubic = false;
    }
    if (isClosed) {
        if (prevCubic || firstCubic) {
            target.cubicTo(pendingOut.x, pendingOut.y, closingControl.x, closingControl.y, closingPoint.x,
                           closingPoint.y);
        }
        target.close();
    }
    return true;
}

double signedArea(std::span<const VertexPoints> vertices) {
    double area = 0;
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2D& a = vertices[i].position;
        const Vec2D& b = vertices[(i + 1) % n].position;
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

int measureWinding(std::span<const VertexPoints> vertices, bool isClosed) {
    const size_t n = vertices.size();
    if (n < 2) return 0;
    const Vec2D origin = vertices[0].position;
    auto cross = [](const Vec2D& a, const Vec2D& b) { return a.x * b.y - a.y * b.x; };
    double sum = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto track = [&](const Vec2D& p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    };
    const size_t segments = isClosed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const VertexPoints& from = vertices[i];
        const VertexPoints& to = vertices[(i + 1) % n];
        const Vec2D p0 = from.position - origin;
        const Vec2D p3 = to.position - origin;
        const Vec2D p1 = from.cubic ? from.out - origin : p0;
        const Vec2D p2 = to.cubic ? to.in - origin : p3;
        // Exact signed area swept by the cubic about the origin, times 20.
        sum += 6 * cross(p0, p1) + 3 * cross(p0, p2) + cross(p0, p3) + 3 * cross(p1, p2) + 3 * cross(p1, p3) +
               6 * cross(p2, p3);
        track(p1);
        track(p2);
        track(p3);
    }
    const double area = sum / 20;
    const double extent = std::max(maxX - minX, maxY - minY);
    if (std::abs(area) > 1e-5 * extent * extent) return area >= 0 ? 1 : -1;
    return 0;
}

}  // namespace kavo::model
