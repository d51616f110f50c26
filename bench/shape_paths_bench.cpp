// Rebuilding the outlines of 5k shapes x 4 paths x 50 vertices (rounded
// straight corners or cubics) into native render paths, reset and refilled,
// and flushed once each to the native side, next to the same commands
// appended to a std::vector and sent straight to Cairo. "ratio" is native /
// peer.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "kavo_core/shapes/parametric_vertices.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/path_vertices.hpp"
#include "kavo_core/shapes/star.hpp"
#include "kavo_native/render/ffi_render_path.hpp"
#include "native_stack.hpp"
#include "side_by_side.hpp"

namespace {

namespace kn = kavo::native;
using kavo::model::VertexPoints;

constexpr int kShapes = 5000;
constexpr int kPathsPerShape = 4;
constexpr int kVerticesPerPath = 50;

// Star-like outlines: even paths with rounded corners, odd ones of cubics.
std::vector<std::vector<VertexPoints>> outlines() {
    std::vector<std::vector<VertexPoints>> out;
    out.reserve(kShapes * kPathsPerShape);
    for (int s = 0; s < kShapes * kPathsPerShape; ++s) {
        const double cx = (s % 64) * 16.0;
        const double cy = (s / 64 % 64) * 16.0;
        std::vector<VertexPoints> path;
        for (int i = 0; i < kVerticesPerPath; ++i) {
            const double a = 2 * std::numbers::pi * i / kVerticesPerPath;
            const double r = i % 2 == 0 ? 8 : 5;
            const kn::Vec2D p{cx + r * std::cos(a), cy + r * std::sin(a)};
            if (s % 2 == 0) {
                path.push_back(VertexPoints::straight(p.x, p.y, 1.5));
            } else {
                const kn::Vec2D t{-std::sin(a) * 0.5, std::cos(a) * 0.5};
                path.push_back(VertexPoints::curve(p, p - t, p + t));
            }
        }
        out.push_back(std::move(path));
    }
    return out;
}

struct VectorCommand {
    enum Verb : uint8_t { move, line, cubic, close } verb;
    double values[6];
};

class VectorPath final : public kn::PathInterface {
public:
    std::vector<VectorCommand> commands;
    void moveTo(double x, double y) override { commands.push_back({VectorCommand::move, {x, y}}); }
    void lineTo(double x, double y) override { commands.push_back({VectorCommand::line, {x, y}}); }
    void cubicTo(double a, double b, double c, double d, double x, double y) override {
        commands.push_back({VectorCommand::cubic, {a, b, c, d, x, y}});
    }
    void close() override { commands.push_back({VectorCommand::close, {}}); }
};

class CairoPath final : public kn::PathInterface {
public:
    explicit CairoPath(cairo_t* cr) : cr_(cr) {}
    void moveTo(double x, double y) override { cairo_move_to(cr_, x, y); }
    void lineTo(double x, double y) override { cairo_line_to(cr_, x, y); }
    void cubicTo(double a, double b, double c, double d, double x, double y) override {
        cairo_curve_to(cr_, a, b, c, d, x, y);
    }
    void close() override { cairo_close_path(cr_); }

private:
    cairo_t* cr_;
};

struct Fixture {
    std::vector<std::vector<VertexPoints>> vertices = outlines();
    std::vector<std::unique_ptr<kn::RenderPath>> native;
    std::vector<kn::BufferedRenderPath*> buffered;
    std::vector<VectorPath> vectors{vertices.size()};

    static Fixture& get() {
        static Fixture f;
        return f;
    }
    Fixture() {
        kn::Factory& factory = kavo::bench::Stack::get().texture->makeRenderer()->factory();
        for (size_t i = 0; i < vertices.size(); ++i) {
            native.push_back(factory.makePath());
            buffered.push_back(dynamic_cast<kn::BufferedRenderPath*>(native.back().get()));
        }
    }
    void rebuild() {
        for (size_t i = 0; i < vertices.size(); ++i) {
            native[i]->reset();
            kavo::model::addVertices(*native[i], vertices[i], true);
            // One native flush per path, as drawing it would.
            if (buffered[i] != nullptr) {
                buffered[i]->update();
            }
        }
    }
};

// Our rebuild of a fixture's paths next to the same commands appended to
// std::vectors.
template <class F>
void rebuildVsVector(benchmark::State& state, F& f) {
    kavo::bench::sideBySide(
        state, "std::vector", 0, [&] { f.rebuild(); },
        [&] {
            for (size_t i = 0; i < f.vertices.size(); ++i) {
                f.vectors[i].commands.clear();
                kavo::model::addVertices(f.vectors[i], f.vertices[i], true);
            }
            benchmark::ClobberMemory();
        });
}

// ... and next to the same commands sent straight to Cairo.
template <class F>
void rebuildVsCairo(benchmark::State& state, F& f) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    CairoPath cairoPath(cr);
    kavo::bench::sideBySide(
        state, "Cairo", 0, [&] { f.rebuild(); },
        [&] {
            for (const auto& path : f.vertices) {
                cairo_new_path(cr);
                kavo::model::addVertices(cairoPath, path, true);
            }
        });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_RebuildVsVector(benchmark::State& state) { rebuildVsVector(state, Fixture::get()); }
BENCHMARK(BM_RebuildVsVector)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

void BM_RebuildVsCairo(benchmark::State& state) { rebuildVsCairo(state, Fixture::get()); }
BENCHMARK(BM_RebuildVsCairo)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

// The same load through the model: 5k shapes x 4 star paths of 25 points (50
// vertices with rounded corners), each dirtied and rebuilt into its own
// reused native path with one flush, next to the same commands appended to a
// std::vector and sent straight to Cairo.
struct ModelFixture {
    std::vector<std::shared_ptr<kavo::model::Star>> stars;
    std::vector<std::vector<VertexPoints>> vertices;
    std::vector<VectorPath> vectors;

    static ModelFixture& get() {
        static ModelFixture f;
        return f;
    }
    ModelFixture() {
        kavo::model::setPathRenderFactory(&kavo::bench::Stack::get().texture->makeRenderer()->factory());
        for (int s = 0; s < kShapes * kPathsPerShape; ++s) {
            auto star = std::make_shared<kavo::model::Star>();
            star->setWidth(16 + s % 7);
            star->setHeight(16 + s % 5);
            star->setPoints(kVerticesPerPath / 2);
            star->setInnerRadius(0.6);
            star->setCornerRadius(1.5);
            std::vector<VertexPoints> points;
            kavo::model::starVertices(points, {star->width(), star->height(), 0.5, 0.5}, kVerticesPerPath / 2, 1.5,
                                      0.6);
            vertices.push_back(std::move(points));
            stars.push_back(std::move(star));
        }
        vectors.resize(stars.size());
        // The native paths are made on the first build, outside the timing.
        rebuild();
    }
    void rebuild() {
        for (auto& star : stars) {
            star->markPathDirty();
            auto* buffered = dynamic_cast<kn::BufferedRenderPath*>(star->renderPath());
            if (buffered != nullptr) buffered->update();
        }
    }
};

void BM_ModelRebuildVsVector(benchmark::State& state) { rebuildVsVector(state, ModelFixture::get()); }
BENCHMARK(BM_ModelRebuildVsVector)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

void BM_ModelRebuildVsCairo(benchmark::State& state) { rebuildVsCairo(state, ModelFixture::get()); }
BENCHMARK(BM_ModelRebuildVsCairo)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

}  // namespace
