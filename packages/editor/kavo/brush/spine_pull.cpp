#include "editor/kavo/brush/spine_pull.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/kavo/brush/brush_math.hpp"
#include "editor/kavo/brush/draw_tool_settings.hpp"
#include "editor/kavo/brush/spine_structure.hpp"
#include "kavo_core/shapes/brush_spine.hpp"

namespace kavo::editor {

using namespace brush_math;

namespace {

constexpr double kPullPi = 3.14159265358979323846;

// Cosine between one segment's end and the next one's start; none when a
// tangent vanishes (then the join is neither corner nor smooth).
std::optional<double> joinCosine(const FitCubic& before, const FitCubic& after) {
    const Vec2D a = before.endTangent(), b = after.startTangent();
    if (len(a) < 1e-9 || len(b) < 1e-9) return std::nullopt;
    return std::clamp(dot(a, b) / (len(a) * len(b)), -1.0, 1.0);
}

std::vector<double> pullCornerArcs(const Segments& base, const std::vector<double>& arcs,
                                   double threshold) {
    std::vector<double> corners;
    const std::size_t n = base.size();
    for (std::size_t i = 1; i < n; ++i) {
        const auto c = joinCosine(base[i - 1], base[i]);
        if (c && *c < threshold) corners.push_back(arcs[i]);
    }
    if (isClosedSpine(base)) {
        const auto c = joinCosine(base.back(), base.front());
        if (c && *c < threshold) corners.push_back(0);
    }
    return corners;
}

// Arc position of the point at t on segment `index`, on the 12-chord measure.
double grabArcOf(const Segments& base, const std::vector<double>& arcs, int index, double t) {
    const FitCubic& segment = base[static_cast<std::size_t>(index)];
    double arc = arcs[static_cast<std::size_t>(index)];
    int k = 1;
    for (; k <= 12 && k / 12.0 <= t; ++k) {
        arc += dist(segment.pointAt(k / 12.0), segment.pointAt((k - 1) / 12.0));
    }
    return arc + dist(segment.pointAt((k - 1) / 12.0), segment.pointAt(t));
}

Vec2D shortenTo(const Vec2D& anchor, const Vec2D& h, double max) {
    const double l = dist(h, anchor);
    if (l <= max || l < 1e-9) return h;
    return anchor + (h - anchor) * (max / l);
}

void clampHandles(FitCubic& s) {
    const double chord = dist(s.p3, s.p0);
    if (chord < 1e-6) return;
    s.c1 = shortenTo(s.p0, s.c1, 1.4 * chord);
    s.c2 = shortenTo(s.p3, s.c2, 1.4 * chord);
}

std::optional<Vec2D> rotateLike(const Vec2D& origin, const Vec2D& point, const Vec2D& from,
                                const Vec2D& to) {
    const double lf = len(from), lt = len(to);
    const Vec2D arm = point - origin;
    if (lf < 1e-9 || lt < 1e-9 || dot(arm, arm) < 1e-12) return std::nullopt;
    const Vec2D a = from * (1 / lf), b = to * (1 / lt);
    const double c = dot(a, b), s = cross(a, b);
    return origin + Vec2D{arm.x * c - arm.y * s, arm.x * s + arm.y * c};
}

Vec2D alignedHandle(const Vec2D& joint, const Vec2D& handle, const Vec2D& dir, bool flip) {
    const double l = len(dir), arm = dist(handle, joint);
    if (l < 1e-6 || arm < 1e-6) return handle;
    return joint + dir * ((flip ? -arm : arm) / l);
}

}  // namespace

SpineSpan SpineSpan::resolve(bool closed, const std::vector<double>& corners, double a, double L,
                             double falloffPercent) {
    SpineSpan span;
    span.center = a;
    span.length = L;
    span.closed = closed;
    span.spread = std::max(std::clamp(falloffPercent / 100, 0.02, 1.0) * L, 20.0);
    const double gap = std::max(0.025 * L, 4.0);
    span.lowBound = -std::numeric_limits<double>::infinity();
    span.highBound = std::numeric_limits<double>::infinity();
    const auto consider = [&](double m) {
        if (m < a && a - m >= gap) span.lowBound = std::max(span.lowBound, m);
        if (m > a && m - a >= gap) span.highBound = std::min(span.highBound, m);
    };
    for (double m : corners) {
        if (!closed || !(L > 0)) {
            consider(m);
            continue;
        }
        double wrapped = std::fmod(m - (a - L / 2), L);
        if (wrapped < 0) wrapped += L;
        wrapped += a - L / 2;
        consider(wrapped);
        consider(wrapped >= a ? wrapped - L : wrapped + L);
    }
    return span;
}

double SpineSpan::weightAt(double x) const {
    if (closed && length >= 1e-9) {
        double m = std::fmod(x - center, length);
        if (m < 0) m += length;
        if (m >= length / 2) m -= length;
        x = center + m;
    }
    const double lo = std::max(lowBound, center - spread);
    const double hi = std::min(highBound, center + spread);
    if (x <= lo || x >= hi) return 0;
    if (center - lo >= 1e-9 && hi - center >= 1e-9) {
        const double theta = x > center ? (hi - x) * kPullPi / (hi - center)
                                        : (x - lo) * kPullPi / (center - lo);
        return (1 - std::cos(theta)) / 2;
    }
    return x == center ? 1 : 0;
}

SpinePullSession::SpinePullSession(const model::BrushSpine& spine, const DrawToolSettings& settings,
                                   Segments base, SpineGrab grab, Vec2D pointer, double cornerCos)
    : spine_(&spine),
      settings_(&settings),
      baseSegments_(std::move(base)),
      grab_(grab),
      grabPointer_(pointer),
      segments_(baseSegments_),
      cornerCos_(cornerCos) {}

std::optional<SpinePullSession> SpinePullSession::tryGrab(const model::BrushSpine& spine,
                                                          const Vec2D& point,
                                                          const DrawToolSettings& settings) {
    if (!spine.isValid()) return std::nullopt;
    Segments segments = spineToSegments(spine.spine());
    if (segments.empty()) return std::nullopt;
    SpineGrab grab{0, 0, segments[0].p0};
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        for (int k = 0; k <= 24; ++k) {
            const Vec2D p = segments[i].pointAt(k / 24.0);
            const double d = dist(p, point);
            if (d < best) {
                best = d;
                grab = {static_cast<int>(i), k / 24.0, p};
            }
        }
    }
    return SpinePullSession(spine, settings, std::move(segments), grab, point,
                            SpineZone::cornerCosineThreshold(settings));
}

void SpinePullSession::update(const Vec2D& pointer) {
    const Segments& base = baseSegments_;
    const int n = static_cast<int>(base.size());
    const auto at = [](auto& v, int i) -> auto& { return v[static_cast<std::size_t>(i)]; };
    const Vec2D delta = pointer - grabPointer_;
    const Vec2D target = grab_.point + delta;
    const std::vector<double> arcs = SpineStructure::jointArcs(base);
    const double L = arcs.back();
    if (!(L >= 1e-6)) return;
    const bool closed = isClosedSpine(base);
    const int a = grab_.segment;
    const SpineSpan span = SpineSpan::resolve(closed, pullCornerArcs(base, arcs, cornerCos_),
                                              grabArcOf(base, arcs, a, grab_.t), L,
                                              settings_->bendFalloff.value());
    std::vector<double> w(arcs.size());
    for (std::size_t j = 0; j < arcs.size(); ++j) w[j] = std::max(0.0, span.weightAt(arcs[j]));

    Segments result(base.size());
    for (int j = 0; j < n; ++j) {
        const FitCubic& b = at(base, j);
        const double w0 = at(w, j), w1 = at(w, j + 1);
        FitCubic& s = at(result, j);
        s = {b.p0 + delta * w0, b.c1 + delta * w0, b.c2 + delta * w1, b.p3 + delta * w1};
        if (w0 > 0 || w1 > 0) clampHandles(s);
    }

    const double t = grab_.t;
    const double f1 = 3 * (1 - t) * (1 - t) * t, f2 = 3 * (1 - t) * t * t;
    const double g = f1 * f1 + f2 * f2;
    if (g > 0.05) {
        FitCubic& grabbed = at(result, a);
        const Vec2D r = target - grabbed.pointAt(t);
        Vec2D dc1 = r * (f1 / g), dc2 = r * (f2 / g);
        const double cap = 3 * len(r);
        if (cap > 0) {
            dc1 = shortenTo({0, 0}, dc1, cap);
            dc2 = shortenTo({0, 0}, dc2, cap);
        }
        grabbed.c1 = grabbed.c1 + dc1;
        grabbed.c2 = grabbed.c2 + dc2;
        clampHandles(grabbed);

        const auto wasSmooth = [&](int i) {
            if (i < 0 || i > n - 2) return false;
            const auto c = joinCosine(at(base, i), at(base, i + 1));
            return c && *c >= cornerCos_;
        };
        const auto seamWasSmooth = [&] {
            if (n <= 1) return false;
            const auto c = joinCosine(base.back(), base.front());
            return c && *c >= cornerCos_;
        };
        int prev = a > 0 ? a - 1 : (closed ? n - 1 : -1);
        int next = a < n - 1 ? a + 1 : (closed ? 0 : -1);
        if (prev == a) prev = -1;
        if (next == a) next = -1;
        const bool smoothInto = a > 0 ? wasSmooth(a - 1) : (closed && seamWasSmooth());
        const bool smoothOut = a < n - 1 ? wasSmooth(a) : (closed && seamWasSmooth());
        const auto moved = [&](int segment) {
            return at(w, segment) > 1e-6 || at(w, segment + 1) > 1e-6;
        };

        if (settings_->smoothJoins.value()) {
            if (prev >= 0 && smoothInto && moved(prev)) {
                FitCubic& p = at(result, prev);
                p.c2 = alignedHandle(p.p3, p.c2, grabbed.startTangent(), true);
            }
            if (next >= 0 && smoothOut && moved(next)) {
                FitCubic& q = at(result, next);
                q.c1 = alignedHandle(q.p0, q.c1, grabbed.endTangent(), false);
            }
        }
        if (closed && n == 1) {
            const FitCubic& b = base[0];
            const auto turned = rotateLike({0, 0}, b.p3 - b.c2, b.startTangent(), grabbed.startTangent());
            const double d = dist(grabbed.c2, grabbed.p3);
            if (turned && len(*turned) > 1e-9 && d > 1e-9) {
                grabbed.c2 = grabbed.p3 - *turned * (d / len(*turned));
            }
        }
        if (prev >= 0 && !smoothInto) {
            FitCubic& p = at(result, prev);
            if (auto h = rotateLike(p.p3, p.c2, at(base, a).startTangent(), grabbed.startTangent())) {
                p.c2 = *h;
            }
        }
        if (next >= 0 && !smoothOut) {
            FitCubic& q = at(result, next);
            if (auto h = rotateLike(q.p0, q.c1, at(base, a).endTangent(), grabbed.endTangent())) {
                q.c1 = *h;
            }
        }
    }
    segments_ = std::move(result);
}

std::vector<SpanChord> SpinePullSession::spanPolyline() const {
    return spanPolylineOf(segments_, grab_.segment, baseSegments_, grab_.t, cornerCos_,
                          settings_->bendFalloff.value());
}

std::vector<SpanChord> SpinePullSession::spanPolylineOf(const Segments& current, int a,
                                                        const Segments& base, double t,
                                                        double threshold, double falloffPercent) {
    std::vector<SpanChord> out;
    if (current.empty() || a < 0 || a >= static_cast<int>(current.size()) ||
        base.size() != current.size()) {
        return out;
    }
    const std::vector<double> arcs = SpineStructure::jointArcs(base);
    const double total = arcs.back();
    if (!(total > 0)) return out;
    const SpineSpan span = SpineSpan::resolve(isClosedSpine(base), pullCornerArcs(base, arcs, threshold),
                                              grabArcOf(base, arcs, a, t), total, falloffPercent);
    double arc = 0;
    for (std::size_t i = 0; i < current.size(); ++i) {
        for (int k = 1; k <= 12; ++k) {
            const double chord = dist(base[i].pointAt(k / 12.0), base[i].pointAt((k - 1) / 12.0));
            const double weight = span.weightAt(arc + chord / 2);
            arc += chord;
            if (weight > 0.005) {
                out.push_back({current[i].pointAt((k - 1) / 12.0), current[i].pointAt(k / 12.0), weight});
            }
        }
    }
    return out;
}

std::vector<double> SpinePullSession::denseUniformProfile(double radius, double length) {
    const double step = std::max(length / 3, 20.0) / 8;
    const int d = clampedCount(std::ceil(length / step), 0, 1 << 20);
    const int intervals = std::max(d, 8);
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(intervals + 1) * 2);
    for (int i = 0; i <= intervals; ++i) {
        out.push_back(i * length / intervals);
        out.push_back(radius);
    }
    return out;
}

bool SpinePullSession::isUniformRadius(const std::vector<double>& profile) {
    for (std::size_t i = 3; i < profile.size(); i += 2) {
        if (std::abs(profile[i] - profile[1]) > 1e-6) return false;
    }
    return true;
}

}  // namespace kavo::editor
