#include "editor/kavo/brush/fit_curve.hpp"

#include <algorithm>
#include <cmath>

#include "editor/kavo/brush/brush_math.hpp"

namespace kavo::editor {

using namespace brush_math;

Vec2D normalizedOrZero(const Vec2D& v) {
    const double l = len(v);
    return l < 1e-12 ? Vec2D{0, 0} : v * (1 / l);
}

double newtonRaphsonStep(const FitCubic& q, const Vec2D& point, double u) {
    const Vec2D d = q.pointAt(u) - point;
    const Vec2D q1 = q.tangentAt(u);
    const Vec2D q2 = (q.c2 - q.c1 * 2 + q.p0) * (6 * (1 - u)) + (q.p3 - q.c2 * 2 + q.c1) * (6 * u);
    const double den = dot(q1, q1) + dot(d, q2);
    if (!(std::abs(den) >= 1e-12)) return u;
    const double next = u - dot(d, q1) / den;
    return next != next ? u : std::clamp(next, 0.0, 1.0);
}

namespace {

using Points = std::vector<Vec2D>;

struct FitErrorResult {
    double error;
    std::size_t splitIndex;
};

std::vector<double> chordLengthParameterize(const Points& pts) {
    std::vector<double> u(pts.size(), 0);
    for (std::size_t i = 1; i < pts.size(); ++i) u[i] = u[i - 1] + dist(pts[i], pts[i - 1]);
    const double total = u.back();
    if (total < 1e-12) return u;
    for (std::size_t i = 1; i < u.size(); ++i) u[i] /= total;
    return u;
}

FitCubic generateBezier(const Points& pts, const std::vector<double>& u, const Vec2D& left,
                        const Vec2D& right) {
    const Vec2D first = pts.front(), last = pts.back();
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double t = u[i], mt = 1 - t;
        const double b0 = mt * mt * mt, b1 = 3 * t * mt * mt, b2 = 3 * t * t * mt, b3 = t * t * t;
        const Vec2D a1 = left * b1, a2 = right * b2;
        const Vec2D tmp = pts[i] - (first * (b0 + b1) + last * (b2 + b3));
        c00 += dot(a1, a1);
        c01 += dot(a1, a2);
        c11 += dot(a2, a2);
        x0 += dot(a1, tmp);
        x1 += dot(a2, tmp);
    }
    const double det = c00 * c11 - c01 * c01;
    double alphaL = 0, alphaR = 0;
    if (det >= 1e-12) {
        alphaL = (x0 * c11 - x1 * c01) / det;
        alphaR = (c00 * x1 - c01 * x0) / det;
    }
    const double seg = dist(last, first);
    // The negated tests also catch NaN from overflowing sums.
    if (!(alphaL >= 1e-6 * seg) || !(alphaR >= 1e-6 * seg)) alphaL = alphaR = seg / 3;
    return {first, first + left * alphaL, last + right * alphaR, last};
}

FitErrorResult maxFitError(const Points& pts, const FitCubic& cubic, const std::vector<double>& u) {
    double best = 0;
    std::size_t split = pts.size() / 2;
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        const Vec2D d = cubic.pointAt(u[i]) - pts[i];
        const double e = dot(d, d);
        if (e > best) {
            best = e;
            split = i;
        }
    }
    return {std::sqrt(best), split};
}

bool handlesInBounds(const FitCubic& c) {
    const double chord = dist(c.p3, c.p0);
    return dist(c.c1, c.p0) <= 2 * chord && dist(c.c2, c.p3) <= 2 * chord;
}

void fitCubicRecursive(const Points& pts, const Vec2D& left, const Vec2D& right, Segments& out,
                       int depth, double tolerance) {
    if (pts.size() == 2) {
        const double d = dist(pts[1], pts[0]) / 3;
        out.push_back({pts[0], pts[0] + left * d, pts[1] + right * d, pts[1]});
        return;
    }
    std::vector<double> u = chordLengthParameterize(pts);
    FitCubic cubic = generateBezier(pts, u, left, right);
    FitErrorResult err = maxFitError(pts, cubic, u);
    if (err.error < tolerance && handlesInBounds(cubic)) {
        out.push_back(cubic);
        return;
    }
    if (err.error < tolerance * tolerance && depth < 8) {
        for (int i = 0; i < 4; ++i) {
            std::vector<double> next(pts.size());
            for (std::size_t k = 0; k < pts.size(); ++k) next[k] = newtonRaphsonStep(cubic, pts[k], u[k]);
            u = std::move(next);
            cubic = generateBezier(pts, u, left, right);
            err = maxFitError(pts, cubic, u);
            if (err.error < tolerance && handlesInBounds(cubic)) {
                out.push_back(cubic);
                return;
            }
        }
    }
    if (depth < 25) {
        const std::size_t n = pts.size();
        const std::size_t split = err.splitIndex;
        Vec2D center = normalizedOrZero(pts[split - 1] - pts[std::min(split + 1, n - 1)]);
        if (len(center) < 1e-9) center = normalizedOrZero(pts[split - 1] - pts[split]);
        const Points head(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(split) + 1);
        const Points tail(pts.begin() + static_cast<std::ptrdiff_t>(split), pts.end());
        fitCubicRecursive(head, left, center, out, depth + 1, tolerance);
        fitCubicRecursive(tail, neg(center), right, out, depth + 1, tolerance);
        return;
    }
    out.push_back(cubic);
}

void fitSection(const Points& pts, std::optional<Vec2D> left, std::optional<Vec2D> right,
                double tolerance, Segments& out) {
    if (pts.size() < 2) return;
    const Vec2D l = left ? *left : normalizedOrZero(pts[1] - pts[0]);
    const Vec2D r = right ? *right : normalizedOrZero(pts[pts.size() - 2] - pts.back());
    fitCubicRecursive(pts, l, r, out, 0, tolerance);
}

}  // namespace

Segments fitCurve(const Points& points, double tolerance, const FitCurveOptions& options) {
    const std::size_t n = points.size();
    Segments out;
    if (n < 2) return out;
    std::optional<Vec2D> seam;
    if (options.closed && n >= 4 && dist(points.back(), points.front()) <= 1e-6) {
        const Vec2D a = points.back() - points[n - 2];
        const Vec2D b = points[1] - points.front();
        if (len(a) >= 1e-9 && len(b) >= 1e-9 &&
            (options.seamIsSmooth || angleBetween(a, b) <= 1)) {
            seam = normalizedOrZero(a * (1 / len(a)) + b * (1 / len(b)));
        }
    }
    const std::optional<Vec2D> firstLeft = seam ? seam : options.startTangent;
    std::size_t start = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Vec2D in = points[i] - points[i - 1], outDir = points[i + 1] - points[i];
        if (len(in) < 1e-9 || len(outDir) < 1e-9) continue;
        if (angleBetween(in, outDir) > 1) {
            fitSection(Points(points.begin() + static_cast<std::ptrdiff_t>(start),
                              points.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                       start == 0 ? firstLeft : std::nullopt, std::nullopt, tolerance, out);
            start = i;
        }
    }
    std::optional<Vec2D> lastRight;
    if (seam) lastRight = neg(*seam);
    else if (options.endTangent) lastRight = neg(*options.endTangent);
    fitSection(Points(points.begin() + static_cast<std::ptrdiff_t>(start), points.end()),
               start == 0 ? firstLeft : std::nullopt, lastRight, tolerance, out);
    return out;
}

std::vector<Vec2D> straightenIfIntended(const std::vector<Vec2D>& points, double band) {
    if (points.size() < 3 || band <= 0) return points;
    const Vec2D first = points.front();
    const Vec2D c = points.back() - first;
    const double chord = len(c);
    if (chord < 1e-6) return points;
    const Vec2D e = c * (1 / chord);
    const Vec2D normal = perp(e);
    double furthest = -band;
    for (const Vec2D& p : points) {
        const Vec2D rel = p - first;
        const double g = dot(rel, e);
        if (std::abs(dot(rel, normal)) > band || g < furthest - band || g > chord + band) {
            return points;
        }
        furthest = std::max(furthest, g);
    }
    return {points.front(), points.back()};
}

}  // namespace kavo::editor
