#include "editor/kavo/brush/close_loop.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/kavo/brush/brush_envelope.hpp"
#include "editor/kavo/brush/brush_math.hpp"
#include "utilities/async/timer_source.hpp"

namespace kavo::editor {

using namespace brush_math;

namespace {

using Samples = std::vector<BrushSample>;

std::optional<Vec2D> closeLoopUnit(const Vec2D& v) {
    const double l = len(v);
    if (!(l >= 1e-9)) return std::nullopt;
    return v * (1 / l);
}

BrushSample sampleAtArc(const Samples& samples, const std::vector<double>& arcs, double s) {
    if (s <= 0) return samples.front();
    if (s >= arcs.back()) return samples[arcs.size() - 1];
    std::size_t i = 1;
    while (i + 1 < arcs.size() && arcs[i] < s) ++i;
    const double span = arcs[i] - arcs[i - 1];
    const double f = span < 1e-12 ? 0 : (s - arcs[i - 1]) / span;
    const BrushSample& a = samples[i - 1];
    const BrushSample& b = samples[i];
    return {lerp(a.position, b.position, f), a.pressure + (b.pressure - a.pressure) * f};
}

Samples dropHead(const Samples& samples, const std::vector<double>& arcs, double e) {
    if (e <= 1e-9) return samples;
    Samples out{sampleAtArc(samples, arcs, e)};
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i] > e) out.push_back(samples[i]);
    }
    return out;
}

}  // namespace

std::vector<double> HeadProbe::arcLengths(const Samples& samples, double upTo) {
    std::vector<double> arcs;
    if (samples.empty()) return arcs;
    arcs.push_back(0);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (arcs.back() > upTo) break;
        arcs.push_back(arcs.back() + dist(samples[i].position, samples[i - 1].position));
    }
    return arcs;
}

std::optional<HeadHit> HeadProbe::hit(const Vec2D& point) const {
    if (samples.empty() || arcs.empty()) return std::nullopt;
    if (samples.size() == 1 || arcs.size() == 1) return HeadHit{0, dist(samples[0].position, point)};
    std::optional<HeadHit> best;
    const std::size_t count = std::min(arcs.size(), samples.size());
    for (std::size_t i = 1; i < count && arcs[i - 1] <= reach; ++i) {
        const Vec2D a = samples[i - 1].position, b = samples[i].position;
        const double arcSpan = arcs[i] - arcs[i - 1];
        const double g = arcSpan < 1e-12 ? 1 : std::clamp((reach - arcs[i - 1]) / arcSpan, 0.0, 1.0);
        const Vec2D ab = b - a;
        const double ab2 = dot(ab, ab);
        const double t = ab2 < 1e-12 ? 0 : std::clamp(dot(point - a, ab) / ab2, 0.0, g);
        const double d = dist(a + ab * t, point);
        if (!best || d < best->distance) best = HeadHit{arcs[i - 1] + arcSpan * t, d};
    }
    return best;
}

Samples BrushEnvelope::weldClosed(const Samples& samples, double x) {
    const std::size_t n = samples.size();
    if (n < 3) return samples;
    const Vec2D gap = samples.front().position - samples.back().position;
    std::vector<double> fromStart(n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        fromStart[i] = fromStart[i - 1] + dist(samples[i].position, samples[i - 1].position);
    }
    const double total = fromStart.back();
    if (!(total >= 1e-6)) return samples;
    const double w = std::clamp(std::max({x, 3 * len(gap), 1e-6}), 1e-6, total / 2);
    const double seam = (samples.front().pressure + samples.back().pressure) / 2;
    const auto smooth = [](double v) { return 3 * v * v - 2 * v * v * v; };
    Samples out;
    out.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double s = fromStart[i];
        const double toEnd = total - s;
        double pr = samples[i].pressure;
        if (s < w) pr += (seam - pr) * smooth(1 - s / w);
        if (toEnd < w) {
            const double v = smooth(1 - toEnd / w);
            out.push_back({samples[i].position + gap * v, pr + (seam - pr) * v});
        } else if (i == 0 || s < w) {
            out.push_back({samples[i].position, pr});
        } else {
            out.push_back(samples[i]);
        }
    }
    if (dist(out.back().position, samples.front().position) > 1e-9) {
        out.push_back({samples.front().position, seam});
    }
    return out;
}

Samples closeLoop(const Samples& samples, double a, double b) {
    const std::size_t n = samples.size();
    if (n < 4) return samples;
    const std::vector<double> arcs = HeadProbe::arcLengths(samples);
    const double total = arcs.back();
    if (!(total >= 1e-6)) return samples;
    const double reach = std::min(3 * b, total - 3 * b);
    if (!(reach > 0)) return samples;
    const HeadProbe probe{samples, arcs, reach};
    const auto hit = probe.hit(samples.back().position);
    if (!hit) return samples;
    std::size_t k = n - 1;
    while (k > 0) {
        const auto before = probe.hit(samples[k - 1].position);
        if (!before || before->distance > b) break;
        --k;
    }
    const double e = hit->arc;
    const double f = std::max(a, e);
    const double g = std::max(a, total - arcs[k]);
    const double tailStart = total - g;
    const auto weld = [&] { return BrushEnvelope::weldClosed(dropHead(samples, arcs, e), a); };
    if (f >= tailStart || g + f > total / 2) return weld();
    const double h = std::max(0.25 * a, 2 * total / static_cast<double>(n));
    const BrushSample p = sampleAtArc(samples, arcs, tailStart);
    const BrushSample q = sampleAtArc(samples, arcs, tailStart - h);
    const BrushSample r = sampleAtArc(samples, arcs, f);
    const BrushSample s = sampleAtArc(samples, arcs, f + h);
    const auto tIn = closeLoopUnit(p.position - q.position);
    const auto tOut = closeLoopUnit(s.position - r.position);
    if (!tIn || !tOut || angleBetween(*tIn, *tOut) > 1) return weld();

    Samples out{r};
    for (std::size_t i = 0; i < n; ++i) {
        if (arcs[i] > f && arcs[i] < tailStart) out.push_back(samples[i]);
    }
    out.push_back(p);
    const double spacing = std::max(total / static_cast<double>(n - 1), 0.001);
    const double chord = dist(r.position, p.position);
    const int m = std::max(clampedCount(std::ceil(chord / spacing), 2, 1 << 16), 2);
    for (int j = 1; j < m; ++j) {
        const double u = static_cast<double>(j) / m;
        const double u2 = u * u, u3 = u2 * u;
        const Vec2D pos = p.position * (2 * u3 - 3 * u2 + 1) + *tIn * ((u3 - 2 * u2 + u) * chord) +
                          r.position * (-2 * u3 + 3 * u2) + *tOut * ((u3 - u2) * chord);
        out.push_back({pos, p.pressure + u * (r.pressure - p.pressure)});
    }
    out.push_back({r.position, r.pressure});
    return out;
}

CloseHold::CloseHold(std::function<std::chrono::milliseconds()> delay,
                     std::function<bool(const Vec2D&)> inCorridor, std::function<void()> onChanged)
    : delay_(std::move(delay)), inCorridor_(std::move(inCorridor)), onChanged_(std::move(onChanged)) {}

CloseHold::~CloseHold() { stopTimer(); }

void CloseHold::stopTimer() {
    if (timer_) utilities::timerSource().cancel(*timer_);
    timer_.reset();
}

void CloseHold::rearm(const Vec2D& position) {
    // State first, then the notification: a listener that throws cannot
    // leave the hold armed with a stale anchor.
    const bool wasArmed = std::exchange(armed_, false);
    stopTimer();
    anchor_ = position;
    startTimer();
    if (wasArmed) onChanged_();
}

void CloseHold::startTimer() {
    timer_ = utilities::timerSource().start(delay_(), [this] {
        timer_.reset();
        if (lastPosition_ && inCorridor_(*lastPosition_)) {
            armed_ = true;
            onChanged_();
        }
    });
}

void CloseHold::motion(const Vec2D& position, bool moved, double tolerance) {
    lastPosition_ = position;
    if (!inCorridor_(position)) {
        const bool wasArmed = std::exchange(armed_, false);
        stopTimer();
        if (wasArmed) onChanged_();
        return;
    }
    const bool nearAnchor = anchor_ && dist(position, *anchor_) <= tolerance;
    if (moved) {
        if ((timer_ || armed_) && nearAnchor) return;
        rearm(position);
        return;
    }
    if (timer_) {
        if (!nearAnchor) rearm(position);
    } else if (!armed_) {
        rearm(position);
    }
}

bool CloseHold::confirmRelease(const Vec2D& position) {
    stopTimer();
    const bool close = armed_ && inCorridor_(position);
    armed_ = false;
    return close;
}

void CloseHold::reset() {
    stopTimer();
    armed_ = false;
    anchor_.reset();
    lastPosition_.reset();
}

}  // namespace kavo::editor
