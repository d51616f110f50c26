#include "editor/kavo/brush/brush_envelope.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/kavo/brush/brush_math.hpp"
#include "editor/kavo/brush/close_loop.hpp"
#include "editor/kavo/brush/fit_curve.hpp"

namespace kavo::editor {

using namespace brush_math;

namespace {

using Points = std::vector<Vec2D>;
constexpr double kEnvelopePi = 3.14159265358979323846;

Vec2D envelopeUnit(const Vec2D& v) {
    const double l = len(v);
    return l < 1e-12 ? Vec2D{1, 0} : v * (1 / l);
}

// Tip boundary points swept from normal `from` to normal `to` on the side of
// `through`, both ends excluded (they are the sides' own points).
Points capSweep(const Vec2D& center, const Vec2D& from, const Vec2D& to, const Vec2D& through,
                const BrushNib& nib, double r) {
    Points out;
    if (r < 1e-6) return out;
    const double a0 = std::atan2(from.y, from.x);
    double sweep = std::atan2(to.y, to.x) - a0;
    while (sweep < 0) sweep += 2 * kEnvelopePi;
    const Vec2D middle{std::cos(a0 + sweep / 2), std::sin(a0 + sweep / 2)};
    if (dot(middle, through) < 0) sweep -= 2 * kEnvelopePi;
    const int steps = nib.square ? 24 : 8;
    for (int k = 1; k < steps; ++k) {
        const double theta = a0 + k * sweep / steps;
        const Vec2D q = center + nib.supportPoint({std::cos(theta), std::sin(theta)}, r);
        if (!out.empty() && dist(q, out.back()) <= 1e-6) continue;
        out.push_back(q);
    }
    return out;
}

// Absorbs cubics shorter than minChord into the one before, except kept ones.
Segments dropSlivers(const Segments& cubics, double minChord, const std::vector<bool>& keep = {}) {
    if (cubics.size() < 3) return cubics;
    Segments out;
    for (std::size_t i = 0; i < cubics.size(); ++i) {
        const FitCubic& c = cubics[i];
        const bool kept = i < keep.size() && keep[i];
        if (out.empty() || kept || dist(c.p3, c.p0) >= minChord) {
            out.push_back(c);
        } else {
            out.back().p3 = c.p3;
        }
    }
    return out.size() >= 2 ? out : cubics;
}

Points dropSeamDuplicate(const Points& points) {
    const std::size_t n = points.size();
    if (n < 4) return points;
    double length = 0;
    for (std::size_t i = 1; i < n; ++i) length += dist(points[i], points[i - 1]);
    const double meanStep = length / static_cast<double>(n - 1);
    if (dist(points.back(), points.front()) < 0.25 * meanStep) {
        return Points(points.begin(), points.end() - 1);
    }
    return points;
}

bool seamIsSmooth(const Segments& spine) {
    const Vec2D end = envelopeUnit(spine.back().endTangent());
    const Vec2D start = envelopeUnit(spine.front().startTangent());
    return std::acos(std::clamp(dot(end, start), -1.0, 1.0)) <= 1;
}

// The cap added at a corner joint on its outer side.
void addCorner(const Vec2D& p, const Vec2D& previous, const Vec2D& n, const BrushNib& nib, double r,
               Points& left, Points& right) {
    const Vec2D diff = previous - n;
    const Vec2D bisector = len(diff) < 1e-9 ? previous : envelopeUnit(diff);
    if (cross(previous, n) > 0) {
        const Points cap = capSweep(p, neg(perp(previous)), neg(perp(n)), bisector, nib, r);
        right.insert(right.end(), cap.begin(), cap.end());
    } else {
        const Points cap = capSweep(p, perp(previous), perp(n), bisector, nib, r);
        left.insert(left.end(), cap.begin(), cap.end());
    }
}

void appendAll(Segments& to, const Segments& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

double sizeScale(double size) { return std::clamp(size / 24, 0.1, 1.0); }

double smoothingToMaxError(double smoothing) {
    return std::pow(10.0, std::clamp(smoothing, 0.0, 100.0) / 100 * 2 - 0.7);
}

double fitTolerance(double size, double extent, double smoothing) {
    const double scale = sizeScale(size);
    return std::min(smoothingToMaxError(smoothing) * scale, std::max(0.2 * scale, 0.1 * extent));
}

double extentOf(const Points& points) {
    if (points.empty()) return 0;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const Vec2D& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return std::hypot(maxX - minX, maxY - minY);
}

double extentClampedMaxError(double maxError, double extent, double floor) {
    return std::min(maxError, std::max(floor, 0.1 * extent));
}

double straightBand(double size, double chord, double tolerance) {
    return std::min(tolerance, std::max(sizeScale(size), 0.012 * chord));
}

double spineArc(const Segments& spine) {
    double total = 0;
    for (const auto& s : spine) total += segmentArc(s);
    return total;
}

Points deTremor(const Points& points, double strength) {
    const std::size_t n = points.size();
    if (n < 60 || strength <= 0) return points;
    const std::size_t w = std::clamp<std::size_t>((n + 119) / 120, 1, 6);
    Points out = points;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const std::size_t from = i > w ? i - w : 0;
        const std::size_t to = std::min(n - 1, i + w);
        Vec2D sum{0, 0};
        for (std::size_t k = from; k <= to; ++k) sum = sum + points[k];
        Vec2D move = sum * (1.0 / static_cast<double>(to - from + 1)) - points[i];
        const double l = len(move);
        if (l > strength && l > 1e-9) move = move * (strength / l);
        out[i] = points[i] + move;
    }
    return out;
}

Points prepareCenterline(const Points& points, bool closed, double size, double tolerance) {
    Points out = deTremor(points, tolerance);
    if (closed || out.empty()) return out;
    return straightenIfIntended(out, straightBand(size, dist(out.back(), out.front()), tolerance));
}

std::vector<BrushSample> BrushEnvelope::decimate(const std::vector<BrushSample>& samples,
                                                 double spacing) {
    std::vector<BrushSample> kept;
    if (samples.empty()) return kept;
    kept.push_back(samples.front());
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (dist(samples[i].position, kept.back().position) >= spacing) kept.push_back(samples[i]);
    }
    if (kept.size() == 1 && samples.size() >= 2) kept.push_back(samples.back());
    return kept;
}

std::vector<BrushSample> BrushEnvelope::lookBackEndpointFilter(
    const std::vector<BrushSample>& samples, double length) {
    const std::size_t n = samples.size();
    if (n < 3) return samples;
    const double reach = std::max(0.4 * length, 4.0);
    std::size_t i = n - 1;
    double walked = 0;
    while (i > 0 && walked < reach) {
        if (samples[i].pressure >= 0.85 * samples[i - 1].pressure) break;
        walked += dist(samples[i - 1].position, samples[i].position);
        --i;
    }
    if (i == n - 1) return samples;
    const double held = samples[i].pressure;
    std::vector<BrushSample> out = samples;
    for (std::size_t k = i + 1; k < n; ++k) out[k].pressure = std::max(out[k].pressure, held);
    return out;
}

std::optional<BrushEnvelope> BrushEnvelope::build(const std::vector<BrushSample>& samples,
                                                  bool lookBack, const BrushNib& nib, double size,
                                                  double minWidth, double spacing, double smoothing,
                                                  bool closed) {
    if (samples.size() < 2) return std::nullopt;
    std::vector<BrushSample> kept = decimate(samples, spacing);
    if (lookBack) kept = lookBackEndpointFilter(kept, size);
    if (kept.size() < 2) return std::nullopt;
    if (closed) kept = closeLoop(kept, std::max(size, 4.0), std::max(size, 10.0));
    Points positions;
    positions.reserve(kept.size());
    for (const auto& s : kept) positions.push_back(s.position);
    const double maxError = smoothingToMaxError(smoothing);
    const double tolerance = fitTolerance(size, extentOf(positions), smoothing);
    FitCurveOptions options;
    options.closed = closed;
    Segments spine = fitCurve(prepareCenterline(positions, closed, size, tolerance), tolerance, options);
    if (spine.empty()) return std::nullopt;
    if (!closed) spine = markOpenSpine(spine);
    RadiusProfile profile = RadiusProfile::fromSamples(kept, size, minWidth).deTremored(tolerance);
    if (!closed) profile = profile.rescaled(spineArc(spine));
    return buildFromCenterline(spine, profile, nib, size, maxError);
}

std::optional<BrushEnvelope> BrushEnvelope::buildFromCenterline(const Segments& spine,
                                                                const RadiusProfile& profile,
                                                                const BrushNib& nib, double size,
                                                                double maxError) {
    if (spine.empty()) return std::nullopt;
    const double scale = sizeScale(size);
    Points controls;
    controls.reserve(spine.size() * 4);
    for (const auto& s : spine) controls.insert(controls.end(), {s.p0, s.c1, s.c2, s.p3});
    const double d = extentClampedMaxError(maxError * scale, extentOf(controls), 0.2 * scale);

    Points left, right;
    std::optional<Vec2D> previous, previousPoint;
    double arc = 0;
    for (const auto& segment : spine) {
        for (int k = 0; k <= 12; ++k) {
            const double t = k / 12.0;
            const Vec2D p = segment.pointAt(t);
            const Vec2D tan = segment.tangentAt(t);
            const double tanLength = len(tan);
            if (!(tanLength >= 1e-9)) continue;
            const Vec2D n = tan * (1 / tanLength);
            if (k == 0 && previous && !left.empty()) {
                if (std::acos(std::clamp(dot(n, *previous), -1.0, 1.0)) <= 1) {
                    previous = n;
                    continue;
                }
                addCorner(p, *previous, n, nib, profile.radiusAt(arc), left, right);
            }
            if (previousPoint) arc += dist(*previousPoint, p);
            const double r = profile.radiusAt(arc);
            left.push_back(p + nib.supportPoint(perp(n), r));
            right.push_back(p + nib.supportPoint(neg(perp(n)), r));
            previous = n;
            previousPoint = p;
        }
    }
    if (left.size() < 2) return std::nullopt;
    const double f = std::max(0.25 * scale, 0.35 * d);

    Segments cubics;
    if (isClosedSpine(spine) && left.size() >= 4) {
        const bool smooth = seamIsSmooth(spine);
        if (!smooth) {
            const Vec2D t0 = envelopeUnit(spine.front().startTangent());
            addCorner(spine.front().p0, *previous, t0, nib, profile.radiusAt(0), left, right);
        }
        Points leftRing = dropSeamDuplicate(left);
        leftRing.push_back(leftRing.front());
        Points rightRing = dropSeamDuplicate(Points(right.rbegin(), right.rend()));
        rightRing.push_back(rightRing.front());
        FitCurveOptions ring;
        ring.closed = true;
        ring.seamIsSmooth = smooth;
        appendAll(cubics, dropSlivers(fitCurve(leftRing, f, ring), 1.5 * scale));
        appendAll(cubics, dropSlivers(fitCurve(rightRing, f, ring), 1.5 * scale));
    } else {
        const Vec2D tS = envelopeUnit(spine.front().tangentAt(0));
        const Vec2D tE = envelopeUnit(spine.back().tangentAt(1));
        const Vec2D pS = spine.front().p0;
        const Vec2D pE = *previousPoint;
        const double total = profile.totalArc();
        const Points endCap = capSweep(pE, perp(tE), neg(perp(tE)), tE, nib, profile.radiusAt(total));
        const Points startCap = capSweep(pS, neg(perp(tS)), perp(tS), neg(tS), nib, profile.radiusAt(0));
        const double taper = std::max(0.25 * size, 1.0);
        double startSlope = 0, endSlope = 0;
        if (total > 0) {
            const double a = std::min(taper, total);
            startSlope = (profile.radiusAt(a) - profile.radiusAt(0)) / a;
            endSlope = (profile.radiusAt(total) - profile.radiusAt(std::max(total - taper, 0.0))) / a;
        }
        FitCurveOptions sideOptions;
        sideOptions.startTangent = envelopeUnit(tS + perp(tS) * startSlope);
        sideOptions.endTangent = envelopeUnit(tE + perp(tE) * endSlope);
        const Segments leftSide = fitCurve(left, f, sideOptions);

        Points endPiece{left.back()};
        endPiece.insert(endPiece.end(), endCap.begin(), endCap.end());
        endPiece.push_back(right.back());
        const Segments endCubics = fitCurve(endPiece, f);

        Segments rightSide;
        const Points reversedRight(right.rbegin(), right.rend());
        if (reversedRight.size() >= 2) {
            FitCurveOptions back;
            back.startTangent = envelopeUnit(neg(tE) + perp(tE) * endSlope);
            back.endTangent = envelopeUnit(neg(tS) + perp(tS) * startSlope);
            rightSide = fitCurve(reversedRight, f, back);
        }

        Points startPiece{right.front()};
        startPiece.insert(startPiece.end(), startCap.begin(), startCap.end());
        startPiece.push_back(left.front());
        const Segments startCubics = fitCurve(startPiece, f);

        Segments all;
        std::vector<bool> keep;
        for (const Segments* part : std::array<const Segments*, 4>{&leftSide, &endCubics, &rightSide, &startCubics}) {
            appendAll(all, *part);
            keep.insert(keep.end(), part->size(), part == &endCubics || part == &startCubics);
        }
        if (all.empty()) return std::nullopt;
        cubics = dropSlivers(all, 1.5 * scale, keep);
    }
    if (cubics.empty()) return std::nullopt;
    return BrushEnvelope(std::move(cubics), spine, profile);
}

}  // namespace kavo::editor
