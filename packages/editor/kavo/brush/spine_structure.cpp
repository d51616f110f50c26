#include "editor/kavo/brush/spine_structure.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "editor/kavo/brush/brush_math.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::editor {

using namespace brush_math;

namespace {

constexpr double kCollapsed = 0.001;
constexpr double kStructurePi = 3.14159265358979323846;

int segmentCount(const Segments& s) { return static_cast<int>(s.size()); }

bool validJoint(const Segments& s, int j) { return !s.empty() && j >= 0 && j <= segmentCount(s); }

using Pairs = std::vector<std::pair<double, double>>;

Pairs pairsOf(const std::vector<double>& profile) {
    Pairs out;
    for (std::size_t i = 0; i + 2 <= profile.size(); i += 2) out.emplace_back(profile[i], profile[i + 1]);
    return out;
}

std::vector<double> flatten(const Pairs& pairs) {
    std::vector<double> out;
    out.reserve(pairs.size() * 2);
    for (const auto& [arc, radius] : pairs) {
        out.push_back(arc);
        out.push_back(radius);
    }
    return out;
}

void sortByArc(Pairs& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

int SpineStructure::jointCount(const Segments& s) { return s.empty() ? 0 : segmentCount(s) + 1; }

int SpineStructure::outSegIndex(const Segments& s, int j) {
    if (!validJoint(s, j)) return -1;
    if (j < segmentCount(s)) return j;
    return isClosedSpine(s) ? 0 : -1;
}

int SpineStructure::inSegIndex(const Segments& s, int j) {
    if (!validJoint(s, j)) return -1;
    if (j > 0) return j - 1;
    return isClosedSpine(s) ? segmentCount(s) - 1 : -1;
}

Vec2D SpineStructure::jointAt(const Segments& s, int j) {
    if (!validJoint(s, j)) return {0, 0};
    return j < segmentCount(s) ? s[static_cast<std::size_t>(j)].p0 : s.back().p3;
}

std::optional<Vec2D> SpineStructure::inHandleAt(const Segments& s, int j) {
    const int i = inSegIndex(s, j);
    if (i < 0) return std::nullopt;
    return s[static_cast<std::size_t>(i)].c2;
}

std::optional<Vec2D> SpineStructure::outHandleAt(const Segments& s, int j) {
    const int i = outSegIndex(s, j);
    if (i < 0) return std::nullopt;
    return s[static_cast<std::size_t>(i)].c1;
}

bool SpineStructure::isCorner(const Segments& s, int j) {
    const Vec2D joint = jointAt(s, j);
    if (auto in = inHandleAt(s, j); in && dist(*in, joint) >= kCollapsed) return false;
    if (auto out = outHandleAt(s, j); out && dist(*out, joint) >= kCollapsed) return false;
    return true;
}

Segments SpineStructure::toggleJoint(const Segments& s, int j) {
    if (!validJoint(s, j)) return s;
    const int n = segmentCount(s);
    const bool closed = isClosedSpine(s);
    const Vec2D joint = jointAt(s, j);
    const int outIndex = outSegIndex(s, j), inIndex = inSegIndex(s, j);
    Segments copy = s;
    if (!isCorner(s, j)) {
        if (outIndex >= 0) copy[static_cast<std::size_t>(outIndex)].c1 = joint;
        if (inIndex >= 0) copy[static_cast<std::size_t>(inIndex)].c2 = joint;
        return copy;
    }
    std::optional<Vec2D> prev, next;
    if (j > 0) prev = jointAt(s, j - 1);
    else if (closed) prev = jointAt(s, n - 1);
    if (j < n) next = jointAt(s, j + 1);
    else if (closed) next = jointAt(s, 1);
    const Vec2D d = next.value_or(joint) - prev.value_or(joint);
    if (len(d) < 1e-6) return s;
    const double inf = std::numeric_limits<double>::infinity();
    const double g = prev ? dist(joint, *prev) : inf;
    const double h = next ? dist(joint, *next) : inf;
    const double length = std::min(g, h) / 3;
    if (!std::isfinite(length) || length < 1e-6) return s;
    const Vec2D dir = d * (1 / len(d));
    if (outIndex >= 0) copy[static_cast<std::size_t>(outIndex)].c1 = joint + dir * length;
    if (inIndex >= 0) copy[static_cast<std::size_t>(inIndex)].c2 = joint - dir * length;
    return copy;
}

Segments SpineStructure::collapseHandle(const Segments& s, int j, bool out) {
    Segments copy = s;
    const int i = out ? outSegIndex(s, j) : inSegIndex(s, j);
    if (i < 0) return copy;
    (out ? copy[static_cast<std::size_t>(i)].c1 : copy[static_cast<std::size_t>(i)].c2) = jointAt(s, j);
    return copy;
}

std::optional<Segments> SpineStructure::deleteJoint(const Segments& s, int j) {
    const int n = segmentCount(s);
    if (n < 2 || !validJoint(s, j)) return std::nullopt;
    if (!isClosedSpine(s) || (j > 0 && j < n)) {
        if (j == 0) return Segments(s.begin() + 1, s.end());
        if (j == n) return Segments(s.begin(), s.end() - 1);
        Segments out(s.begin(), s.begin() + j - 1);
        const FitCubic& a = s[static_cast<std::size_t>(j - 1)];
        const FitCubic& b = s[static_cast<std::size_t>(j)];
        out.push_back({a.p0, a.c1, b.c2, b.p3});
        out.insert(out.end(), s.begin() + j + 1, s.end());
        return out;
    }
    Segments out(s.begin() + 1, s.end() - 1);
    out.push_back({s.back().p0, s.back().c1, s.front().c2, s.front().p3});
    return out;
}

std::vector<double> SpineStructure::jointArcs(const Segments& s) {
    std::vector<double> arcs{0};
    for (const auto& segment : s) arcs.push_back(arcs.back() + segmentArc(segment));
    return arcs;
}

double SpineStructure::profileRadiusAt(const std::vector<double>& profile, double x) {
    const Pairs pairs = pairsOf(profile);
    if (profile.size() < 2 || pairs.empty()) return 0;
    if (x <= pairs[0].first) return pairs[0].second;
    for (std::size_t k = 0; k + 1 < pairs.size(); ++k) {
        const auto [a0, r0] = pairs[k];
        const auto [a1, r1] = pairs[k + 1];
        if (x <= a1) {
            const double t = a1 - a0 < 1e-9 ? 0 : (x - a0) / (a1 - a0);
            return r0 + (r1 - r0) * t;
        }
    }
    return pairs.back().second;
}

std::vector<double> SpineStructure::remapWidthsForDeletedJoint(const Segments& old, int j,
                                                               const Segments& updated,
                                                               const std::vector<double>& profile) {
    const int n = segmentCount(old);
    if (profile.size() < 8 || !validJoint(old, j) || updated.empty()) return profile;
    const std::vector<double> A = jointArcs(old);
    const std::vector<double> B = jointArcs(updated);
    const bool closed = isClosedSpine(old);
    const Pairs samples = pairsOf(profile);
    const auto radiusAt = [&](double x) { return profileRadiusAt(profile, x); };
    const auto at = [](const std::vector<double>& v, int i) { return v[static_cast<std::size_t>(i)]; };
    Pairs out;
    if (!closed && j == 0) {
        const double a1 = at(A, 1);
        out.emplace_back(0, radiusAt(a1));
        for (const auto& [arc, r] : samples) {
            if (arc > a1) out.emplace_back(arc - a1, r);
        }
    } else if (!closed && j == n) {
        const double last = at(A, n - 1);
        for (const auto& sample : samples) {
            if (!(sample.first < last)) break;
            out.push_back(sample);
        }
        out.emplace_back(last, radiusAt(last));
    } else if (j > 0 && j < n) {
        const double b = at(A, j - 1), c = at(A, j + 1), nb = at(B, j - 1), nc = at(B, j);
        out = samples;
        for (double mark : {b, c}) {
            const bool present = std::any_of(samples.begin(), samples.end(), [&](const auto& p) {
                return std::abs(p.first - mark) <= 1e-6;
            });
            if (!present) out.emplace_back(mark, radiusAt(mark));
        }
        sortByArc(out);
        for (auto& sample : out) {
            double& d = sample.first;
            if (d <= b) continue;
            if (d >= c) d = d - c + nc;
            else d = nb + (c - b < 1e-9 ? 0 : (d - b) / (c - b)) * (nc - nb);
        }
    } else {
        const double L = at(A, n), a1 = at(A, 1), bl = at(A, n - 1);
        const double seam = L - bl + a1;
        const int newN = segmentCount(updated);
        const double ns = at(B, newN - 1);
        const double nl = B.back() - ns;
        const double r = radiusAt(a1);
        out.emplace_back(0, r);
        out.emplace_back(B.back(), r);
        for (const auto& [arc, radius] : samples) {
            const double e = std::clamp(arc, 0.0, L);
            if (a1 <= e && e <= bl) {
                out.emplace_back(e - a1, radius);
            } else {
                const double u = e >= bl ? e - bl : L - bl + e;
                out.emplace_back(ns + (seam < 1e-9 ? 0 : u / seam) * nl, radius);
            }
        }
        sortByArc(out);
    }
    return flatten(out);
}

Segments SpineStructure::moveJoint(const Segments& s, int j, const Vec2D& pos) {
    Segments copy = s;
    if (!validJoint(s, j)) return copy;
    const Vec2D delta = pos - jointAt(s, j);
    if (s.size() == 1 && isClosedSpine(s)) {
        FitCubic& only = copy[0];
        only = {pos, only.c1 + delta, only.c2 + delta, only.p3 + delta};
        return copy;
    }
    if (const int o = outSegIndex(s, j); o >= 0) {
        copy[static_cast<std::size_t>(o)].p0 = pos;
        copy[static_cast<std::size_t>(o)].c1 = copy[static_cast<std::size_t>(o)].c1 + delta;
    }
    if (const int i = inSegIndex(s, j); i >= 0) {
        copy[static_cast<std::size_t>(i)].c2 = copy[static_cast<std::size_t>(i)].c2 + delta;
        copy[static_cast<std::size_t>(i)].p3 = copy[static_cast<std::size_t>(i)].p3 + delta;
    }
    return copy;
}

Segments SpineStructure::moveHandle(const Segments& s, int j, bool out, const Vec2D& pos,
                                    bool mirror) {
    Segments copy = s;
    const int index = out ? outSegIndex(s, j) : inSegIndex(s, j);
    if (index < 0) return copy;
    (out ? copy[static_cast<std::size_t>(index)].c1 : copy[static_cast<std::size_t>(index)].c2) = pos;
    if (!mirror) return copy;
    const int oppositeIndex = out ? inSegIndex(s, j) : outSegIndex(s, j);
    if (oppositeIndex < 0) return copy;
    const auto opposite = out ? inHandleAt(s, j) : outHandleAt(s, j);
    const Vec2D joint = jointAt(s, j);
    const double g = dist(pos, joint);
    if (g <= 1e-6) return copy;
    const double c = dist(*opposite, joint);
    if (c <= 1e-6) return copy;
    const Vec2D turned = joint - (pos - joint) * (c / g);
    (out ? copy[static_cast<std::size_t>(oppositeIndex)].c2
         : copy[static_cast<std::size_t>(oppositeIndex)].c1) = turned;
    return copy;
}

Segments SpineStructure::pullMirroredHandles(const Segments& s, int j, const Vec2D& pos) {
    Segments copy = s;
    const Vec2D joint = jointAt(s, j);
    if (const int o = outSegIndex(s, j); o >= 0) copy[static_cast<std::size_t>(o)].c1 = pos;
    if (const int i = inSegIndex(s, j); i >= 0) copy[static_cast<std::size_t>(i)].c2 = joint * 2 - pos;
    return copy;
}

Vec2D SpineStructure::constrainToAxes(const Vec2D& anchor, const Vec2D& p) {
    if (p == anchor) return p;
    const Vec2D d = p - anchor;
    const double step = kStructurePi / 4;
    const double angle = std::round(std::atan2(d.y, d.x) / step) * step;
    return anchor + Vec2D{std::cos(angle), std::sin(angle)} * len(d);
}

namespace {
// The first candidate strictly nearer than the radius and every one before it.
struct NearestPick {
    double limit;
    bool closer(const Vec2D& candidate, const Vec2D& query, double& distance) {
        distance = dist(candidate, query);
        if (!(distance < limit)) return false;
        limit = distance;
        return true;
    }
};
}  // namespace

std::optional<SpineStructure::JointHit> SpineStructure::hitJoint(const Segments& s,
                                                                 const native::Mat2D& m,
                                                                 const Vec2D& q, double radius) {
    std::optional<JointHit> best;
    NearestPick pick{radius};
    double d = 0;
    for (int j = 0; j < jointCount(s); ++j) {
        if (pick.closer(m * jointAt(s, j), q, d)) best = JointHit{j, d};
    }
    return best;
}

std::optional<SpineStructure::HandleHit> SpineStructure::hitHandle(const Segments& s,
                                                                   const native::Mat2D& m,
                                                                   const Vec2D& q, double radius) {
    std::optional<HandleHit> best;
    NearestPick pick{radius};
    double d = 0;
    for (int j = 0; j < jointCount(s); ++j) {
        const Vec2D joint = jointAt(s, j);
        for (bool out : {false, true}) {
            const auto handle = out ? outHandleAt(s, j) : inHandleAt(s, j);
            if (!handle || dist(*handle, joint) < kCollapsed) continue;
            if (pick.closer(m * *handle, q, d)) best = HandleHit{j, out, d};
        }
    }
    return best;
}

}  // namespace kavo::editor
