#include "editor/kavo/brush/brush_spine_io.hpp"

#include <algorithm>
#include <cmath>

#include "editor/kavo/brush/brush_math.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::editor {

using namespace brush_math;

Vec2D FitCubic::pointAt(double t) const {
    // De Casteljau: the same curve as the Bernstein sum, but exact at both
    // ends and for coinciding points, so a point-sized spine measures 0.
    const Vec2D a = lerp(p0, c1, t), b = lerp(c1, c2, t), c = lerp(c2, p3, t);
    const Vec2D d = lerp(a, b, t), e = lerp(b, c, t);
    return lerp(d, e, t);
}

Vec2D FitCubic::tangentAt(double t) const {
    const double mt = 1 - t;
    return (c1 - p0) * (3 * mt * mt) + (c2 - c1) * (6 * mt * t) + (p3 - c2) * (3 * t * t);
}

Vec2D FitCubic::startTangent() const {
    if (len(c1 - p0) >= 1e-6) return c1 - p0;
    if (len(c2 - p0) >= 1e-6) return c2 - p0;
    return p3 - p0;
}

Vec2D FitCubic::endTangent() const {
    if (len(p3 - c2) >= 1e-6) return p3 - c2;
    if (len(p3 - c1) >= 1e-6) return p3 - c1;
    return p3 - p0;
}

double RadiusProfile::radiusAt(double s) const {
    const std::size_t count = std::min(arcs.size(), radii.size());
    if (count == 0) return 0;
    if (s <= 0) return radii[0];
    if (s >= arcs[count - 1]) return radii[count - 1];
    std::size_t lo = 0, hi = count - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (s < arcs[mid]) hi = mid;
        else lo = mid;
    }
    const double span = arcs[hi] - arcs[lo];
    const double t = span < 1e-9 ? 0 : (s - arcs[lo]) / span;
    return radii[lo] + (radii[hi] - radii[lo]) * t;
}

double RadiusProfile::maxRadius() const {
    double best = 0;
    for (double r : radii) best = std::max(best, r);
    return best;
}

RadiusProfile RadiusProfile::scaled(double k) const {
    RadiusProfile out = *this;
    for (double& a : out.arcs) a *= k;
    for (double& r : out.radii) r *= k;
    return out;
}

RadiusProfile RadiusProfile::rescaled(double length) const {
    const double total = totalArc();
    if (total <= 0 || length <= 0) return *this;
    RadiusProfile out = *this;
    for (double& a : out.arcs) a = a * length / total;
    return out;
}

RadiusProfile RadiusProfile::deTremored(double strength) const {
    const std::size_t n = radii.size();
    if (n < 60 || strength <= 0) return *this;
    const std::size_t w = std::clamp<std::size_t>((n + 119) / 120, 1, 6);
    std::vector<double> current = radii;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> next = current;
        for (std::size_t j = 1; j + 1 < n; ++j) {
            const std::size_t from = j > w ? j - w : 0;
            const std::size_t to = std::min(n - 1, j + w);
            double sum = 0;
            for (std::size_t k = from; k <= to; ++k) sum += current[k];
            const double mean = sum / static_cast<double>(to - from + 1);
            next[j] = current[j] + std::clamp(mean - current[j], -strength, strength);
        }
        current = std::move(next);
    }
    return {arcs, std::move(current)};
}

RadiusProfile RadiusProfile::fromSamples(const std::vector<BrushSample>& samples, double size,
                                         double minWidth) {
    RadiusProfile out;
    out.arcs.reserve(samples.size());
    out.radii.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out.arcs.push_back(i == 0 ? 0
                                  : out.arcs.back() +
                                        dist(samples[i].position, samples[i - 1].position));
        out.radii.push_back(std::max(samples[i].pressure, minWidth) * size / 2);
    }
    return out;
}

double segmentArc(const FitCubic& segment) {
    double total = 0;
    Vec2D previous = segment.p0;
    for (int k = 1; k <= 12; ++k) {
        const Vec2D p = segment.pointAt(k / 12.0);
        total += dist(p, previous);
        previous = p;
    }
    return total;
}

Segments spineToSegments(const std::vector<double>& v) {
    Segments out;
    out.reserve(v.size() / 8);
    for (std::size_t i = 0; i + 8 <= v.size(); i += 8) {
        out.push_back({{v[i], v[i + 1]}, {v[i + 2], v[i + 3]}, {v[i + 4], v[i + 5]}, {v[i + 6], v[i + 7]}});
    }
    return out;
}

std::vector<double> segmentsToSpine(const Segments& segments) {
    std::vector<double> out;
    out.reserve(segments.size() * 8);
    for (const auto& s : segments) {
        out.insert(out.end(), {s.p0.x, s.p0.y, s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.p3.x, s.p3.y});
    }
    return out;
}

RadiusProfile widthsToProfile(const std::vector<double>& values) {
    RadiusProfile out;
    for (std::size_t i = 0; i + 2 <= values.size(); i += 2) {
        out.arcs.push_back(values[i]);
        out.radii.push_back(values[i + 1]);
    }
    return out;
}

std::vector<double> profileToWidths(const RadiusProfile& profile) {
    std::vector<double> out;
    const std::size_t count = std::min(profile.arcs.size(), profile.radii.size());
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(profile.arcs[i]);
        out.push_back(profile.radii[i]);
    }
    return out;
}

namespace {
template <class Map>
Segments mapSegmentPoints(const Segments& segments, Map&& map) {
    Segments out;
    out.reserve(segments.size());
    for (const auto& s : segments) out.push_back({map(s.p0), map(s.c1), map(s.c2), map(s.p3)});
    return out;
}
}  // namespace

Segments translateSegments(const Segments& segments, const Vec2D& offset) {
    return mapSegmentPoints(segments, [&](const Vec2D& p) { return p - offset; });
}

Segments transformSegments(const Segments& segments, const native::Mat2D& m) {
    return mapSegmentPoints(segments, [&](const Vec2D& p) { return m.mapXY(p.x, p.y); });
}

Vec2D centerOfSegments(const Segments& segments) {
    if (segments.empty()) return {0, 0};
    double minX = segments[0].p0.x, maxX = minX, minY = segments[0].p0.y, maxY = minY;
    for (const auto& s : segments) {
        for (const Vec2D& p : {s.p0, s.c1, s.c2, s.p3}) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    return {(minX + maxX) / 2, (minY + maxY) / 2};
}

double uniformScaleOf(const native::Mat2D& m) {
    const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    const double sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
    const double scale = std::sqrt(sx * sy);
    return std::isfinite(scale) && scale > 1e-9 ? scale : 1;
}

bool isClosedSpine(const Segments& segments) {
    return !segments.empty() && dist(segments.back().p3, segments.front().p0) < 0.001;
}

Segments markOpenSpine(const Segments& segments) {
    if (segments.empty()) return segments;
    const auto rounded = [](const Vec2D& p) {
        return Vec2D{static_cast<float>(p.x), static_cast<float>(p.y)};
    };
    if (dist(rounded(segments.front().p0), rounded(segments.back().p3)) >= 0.001) return segments;
    Segments out = segments;
    Vec2D& end = out.back().p3;
    const bool alongX = std::abs(end.x) <= std::abs(end.y);
    double& coordinate = alongX ? end.x : end.y;
    const double nudge = std::max(std::abs(coordinate) * 1e-6, 0.002);
    // One nudge can land a rounding step short of the limit when the ends
    // were nearly 0.001 apart the other way; nudge again until it holds.
    for (int i = 0; i < 4; ++i) {
        coordinate += nudge;
        if (dist(rounded(segments.front().p0), rounded(end)) >= 0.001) break;
    }
    return out;
}

}  // namespace kavo::editor
