// The stroke outline rebuilds: buildFromCenterline of a 300-sample stroke
// (run on every pen event while a stroke is edited) and build from 1,000
// pen samples (pen-up). Each iteration also times, on the same thread:
//  - "eval": a loop that only evaluates the same spine cubics at the same
//    13 points a segment (the floor of the walk), and
//  - "clipper": Clipper's ClipperOffset offsetting the same polyline by the
//    same radius with round joins and ends (an integer polygon offset).
// Counters: ours_ms, eval_ms, clipper_ms (thread CPU time per iteration),
// and ours / peer ratios.
#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "editor/kavo/brush/brush_envelope.hpp"
#include "editor/kavo/brush/fit_curve.hpp"
#include "side_by_side.hpp"

namespace {

namespace ke = kavo::editor;

constexpr double kClipperScale = 1024.0;
constexpr double kSize = 24;
constexpr double kRadius = kSize / 2;

// A hand-like stroke: wandering heading, varying pressure.
std::vector<ke::BrushSample> penSamples(int count, double step) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> turn(-0.02, 0.02);
    std::vector<ke::BrushSample> out;
    ke::Vec2D p{0, 0};
    double heading = 0, bend = 0;
    for (int i = 0; i < count; ++i) {
        out.push_back({p, 0.6 + 0.4 * std::sin(i * 0.05)});
        bend = std::clamp(bend + turn(rng), -0.05, 0.05);
        heading += bend;
        p = p + ke::Vec2D{std::cos(heading), std::sin(heading)} * step;
    }
    return out;
}

ClipperLib::Path clipperPolyline(const std::vector<ke::BrushSample>& samples) {
    ClipperLib::Path path;
    for (const auto& s : samples) {
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(s.position.x * kClipperScale)),
                          static_cast<ClipperLib::cInt>(std::llround(s.position.y * kClipperScale)));
    }
    return path;
}

double evaluateOnly(const ke::Segments& spine) {
    double sum = 0;
    for (const auto& segment : spine) {
        for (int k = 0; k <= 12; ++k) {
            const ke::Vec2D p = segment.pointAt(k / 12.0);
            const ke::Vec2D t = segment.tangentAt(k / 12.0);
            sum += p.x + p.y + t.x + t.y;
        }
    }
    return sum;
}

std::size_t clipperOffset(const ClipperLib::Path& path) {
    ClipperLib::ClipperOffset offset(2.0, 0.25 * kClipperScale);
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etOpenRound);
    ClipperLib::Paths out;
    offset.Execute(out, kRadius * kClipperScale);
    return out.size();
}

template <class Ours>
void threeWay(benchmark::State& state, const ke::Segments& spine, const ClipperLib::Path& path,
              Ours&& ours) {
    double oursTotal = 0, evalTotal = 0, clipperTotal = 0;
    for (auto _ : state) {
        oursTotal += kavo::bench::secondsOf(ours);
        evalTotal += kavo::bench::secondsOf([&] { benchmark::DoNotOptimize(evaluateOnly(spine)); });
        clipperTotal += kavo::bench::secondsOf([&] { benchmark::DoNotOptimize(clipperOffset(path)); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTotal / n * 1e3;
    state.counters["eval_ms"] = evalTotal / n * 1e3;
    state.counters["clipper_ms"] = clipperTotal / n * 1e3;
    state.counters["ours/eval"] = evalTotal > 0 ? oursTotal / evalTotal : 0;
    state.counters["ours/clipper"] = clipperTotal > 0 ? oursTotal / clipperTotal : 0;
    state.counters["segments"] = static_cast<double>(spine.size());
}

void BM_BuildFromCenterline300(benchmark::State& state) {
    const auto samples = penSamples(300, 2);
    std::vector<ke::Vec2D> points;
    for (const auto& s : samples) points.push_back(s.position);
    const double tolerance = ke::fitTolerance(kSize, ke::extentOf(points), 75);
    const ke::Segments spine = ke::markOpenSpine(ke::fitCurve(points, tolerance));
    const ke::RadiusProfile profile =
        ke::RadiusProfile::fromSamples(samples, kSize, 0.06).rescaled(ke::spineArc(spine));
    const auto& nib = ke::BrushNib::byValue(0);
    const double maxError = ke::smoothingToMaxError(75);
    threeWay(state, spine, clipperPolyline(samples), [&] {
        auto e = ke::BrushEnvelope::buildFromCenterline(spine, profile, nib, kSize, maxError);
        if (!e) state.SkipWithError("no envelope");
        benchmark::DoNotOptimize(e);
    });
}
BENCHMARK(BM_BuildFromCenterline300)->Unit(benchmark::kMillisecond);

void BM_BuildFrom1000PenSamples(benchmark::State& state) {
    const auto samples = penSamples(1000, 1.5);
    const auto& nib = ke::BrushNib::byValue(0);
    const auto built = ke::BrushEnvelope::build(samples, true, nib, kSize, 0.06, 2, 75);
    if (!built) {
        state.SkipWithError("no envelope");
        return;
    }
    threeWay(state, built->spine(), clipperPolyline(samples), [&] {
        auto e = ke::BrushEnvelope::build(samples, true, nib, kSize, 0.06, 2, 75);
        benchmark::DoNotOptimize(e);
    });
}
BENCHMARK(BM_BuildFrom1000PenSamples)->Unit(benchmark::kMillisecond);

}  // namespace
