// Union of two 10k-segment outlines: through the binding (buffers, C
// interface, our library's Clipper engine, result read back) next to the
// same Clipper union called directly on the same integer polygons.
// Reports "binding_ms", "clipper_ms" and their "ratio".
#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "bench_library.hpp"
#include "kavo_native/ffi/kavo_pathops_ffi.hpp"
#include "kavo_native/ffi/native_library.hpp"

namespace {

namespace kn = kavo::native;

constexpr int kSegments = 10000;
// The library's fixed-point scale, so both sides clip the same integers.
constexpr double kScale = 1024.0;

// A wavy ring: radius varies so the outlines cross many times.
std::vector<std::pair<double, double>> outline(double cx, double cy, double phase) {
    std::vector<std::pair<double, double>> pts;
    pts.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
        const double a = 2 * M_PI * i / kSegments;
        const double r = 400 + 40 * std::sin(37 * a + phase);
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return pts;
}

kn::PathOpsPathBuffers toBuffers(const std::vector<std::pair<double, double>>& pts) {
    kn::PathOpsPathBuffers b;
    b.moveTo(pts[0].first, pts[0].second);
    for (std::size_t i = 1; i < pts.size(); ++i) b.lineTo(pts[i].first, pts[i].second);
    b.close();
    return b;
}

ClipperLib::Paths toClipper(const std::vector<std::pair<double, double>>& pts) {
    ClipperLib::Path p;
    for (const auto& [x, y] : pts) {
        p.emplace_back(static_cast<ClipperLib::cInt>(std::llround(static_cast<float>(x) * kScale)),
                       static_cast<ClipperLib::cInt>(std::llround(static_cast<float>(y) * kScale)));
    }
    return {p};
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CombineRawPathsUnion(benchmark::State& state) {
    std::unique_ptr<kn::NativeLibrary> library = kavo::bench::openNativeLibrary();
    kn::PathOpsBindings bindings(*library);

    const auto ptsA = outline(500, 500, 0);
    const auto ptsB = outline(560, 520, 1.3);
    const auto a = toBuffers(ptsA);
    const auto b = toBuffers(ptsB);
    const auto ca = toClipper(ptsA);
    const auto cb = toClipper(ptsB);

    double bindingSeconds = 0, clipperSeconds = 0;
    std::size_t bindingPoints = 0, clipperPoints = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto r = kn::combineRawPaths(kn::PathBooleanOp::join, a, kn::PathFillType::nonZero, b,
                                     kn::PathFillType::nonZero, bindings);
        bindingSeconds += seconds(start);
        if (!r) throw std::runtime_error("union failed");
        bindingPoints = r->path.points().size() / 2;

        start = std::chrono::steady_clock::now();
        ClipperLib::Clipper clipper;
        clipper.AddPaths(ca, ClipperLib::ptSubject, true);
        clipper.AddPaths(cb, ClipperLib::ptClip, true);
        ClipperLib::Paths out;
        clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        clipperSeconds += seconds(start);
        clipperPoints = 0;
        for (const auto& p : out) clipperPoints += p.size();
        benchmark::DoNotOptimize(out.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["binding_ms"] = bindingSeconds / n * 1e3;
    state.counters["clipper_ms"] = clipperSeconds / n * 1e3;
    state.counters["ratio"] = clipperSeconds > 0 ? bindingSeconds / clipperSeconds : 0;
    state.counters["points"] = static_cast<double>(bindingPoints);
    state.counters["clipper_points"] = static_cast<double>(clipperPoints);
}
BENCHMARK(BM_CombineRawPathsUnion)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
