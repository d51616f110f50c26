// The renderer through the whole stack (application binding, C interface,
// native library) next to the same drawing done straight with Cairo, on a
// 1024 x 1024 target: 10k paths of 20 cubics, 1k feathered shapes and 1k
// masked shapes. Each benchmark times both sides and reports "ratio"
// (stack / Cairo). Feathered shapes are set against Cairo filling the same
// shapes plainly, since Cairo has no blur: that ratio is what a feather costs.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "native_stack.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/render_texture.hpp"

namespace {

namespace kn = kavo::native;
using kavo::bench::Stack;

constexpr int kSize = 1024;

// A closed shape as a start point and cubics (three points each).
struct Shape {
    double x, y;
    std::vector<double> cubics;  // c1x c1y c2x c2y x y, repeated
    uint32_t color;
};

// Random blobs of 20 cubics around random centres.
std::vector<Shape> blobs(int count, int cubicCount, double radius, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Shape> out;
    for (int i = 0; i < count; ++i) {
        double cx = unit(random) * kSize, cy = unit(random) * kSize;
        auto at = [&](double a, double r) {
            return std::pair{cx + std::cos(a) * r, cy + std::sin(a) * r};
        };
        Shape s;
        std::tie(s.x, s.y) = at(0, radius);
        for (int k = 1; k <= cubicCount; ++k) {
            double a0 = 2 * M_PI * (k - 1) / cubicCount, a1 = 2 * M_PI * k / cubicCount;
            auto [ax, ay] = at(a0 + (a1 - a0) / 3, radius * (0.6 + 0.8 * unit(random)));
            auto [bx, by] = at(a0 + 2 * (a1 - a0) / 3, radius * (0.6 + 0.8 * unit(random)));
            auto [ex, ey] = k == cubicCount ? std::pair{s.x, s.y} : at(a1, radius);
            s.cubics.insert(s.cubics.end(), {ax, ay, bx, by, ex, ey});
        }
        s.color = 0xFF000000u | static_cast<uint32_t>(random() & 0xFFFFFF);
        out.push_back(std::move(s));
    }
    return out;
}

std::unique_ptr<kn::RenderPath> stackPath(kn::Factory& factory, const Shape& s) {
    auto path = factory.makePath();
    path->moveTo(s.x, s.y);
    for (std::size_t i = 0; i + 5 < s.cubics.size(); i += 6) {
        const double* c = &s.cubics[i];
        path->cubicTo(c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    path->close();
    return path;
}

void cairoShape(cairo_t* cr, const Shape& s) {
    cairo_new_path(cr);
    cairo_move_to(cr, s.x, s.y);
    for (std::size_t i = 0; i + 5 < s.cubics.size(); i += 6) {
        const double* c = &s.cubics[i];
        cairo_curve_to(cr, c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    cairo_close_path(cr);
}

void cairoColor(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

double secondsOf(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times one frame each way per iteration and reports both and their ratio.
void compare(benchmark::State& state, const std::function<void(kn::Renderer&)>& stackDraw,
             const std::function<void(cairo_t*)>& cairoDraw) {
    Stack& stack = Stack::get();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    double stackSeconds = 0, cairoSeconds = 0;
    for (auto _ : state) {
        stackSeconds += secondsOf([&] {
            stack.texture->clear(0xFFFFFFFF);
            auto renderer = stack.texture->makeRenderer();
            stackDraw(*renderer);
            stack.texture->flush(1);
        });
        cairoSeconds += secondsOf([&] {
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairoDraw(cr);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
        });
    }
    cairo_surface_destroy(surface);
    double n = static_cast<double>(state.iterations());
    state.counters["stack_ms"] = stackSeconds / n * 1e3;
    state.counters["cairo_ms"] = cairoSeconds / n * 1e3;
    state.counters["ratio"] = cairoSeconds > 0 ? stackSeconds / cairoSeconds : 0;
}

void BM_Paths10kOf20Cubics(benchmark::State& state) {
    static const auto shapes = blobs(10'000, 20, 12, 1);
    kn::Factory& factory = Stack::get().texture->makeRenderer()->factory();
    std::vector<std::unique_ptr<kn::RenderPath>> paths;
    std::vector<std::unique_ptr<kn::RenderPaint>> paints;
    for (const auto& s : shapes) {
        paths.push_back(stackPath(factory, s));
        paints.push_back(factory.makePaint());
        paints.back()->setColor(s.color);
    }
    compare(
        state,
        [&](kn::Renderer& r) {
            for (std::size_t i = 0; i < paths.size(); ++i) r.drawPath(*paths[i], *paints[i]);
        },
        [&](cairo_t* cr) {
            for (const auto& s : shapes) {
                cairoShape(cr, s);
                cairoColor(cr, s.color);
                cairo_fill(cr);
            }
        });
}

void BM_Feathered1k(benchmark::State& state) {
    static const auto shapes = blobs(1'000, 4, 15, 2);
    kn::Factory& factory = Stack::get().texture->makeRenderer()->factory();
    std::vector<std::unique_ptr<kn::RenderPath>> paths;
    auto paint = factory.makePaint();
    paint->setColor(0xFF3060C0);
    paint->setFeather(8);
    for (const auto& s : shapes) paths.push_back(stackPath(factory, s));
    compare(
        state,
        [&](kn::Renderer& r) {
            for (auto& p : paths) r.drawPath(*p, *paint);
        },
        [&](cairo_t* cr) {
            cairoColor(cr, 0xFF3060C0);
            for (const auto& s : shapes) {
                cairoShape(cr, s);
                cairo_fill(cr);
            }
        });
}

// Each shape drawn through an alpha mask: a square over its upper left.
void BM_Masked1k(benchmark::State& state) {
    static const auto shapes = blobs(1'000, 4, 15, 3);
    kn::Factory& factory = Stack::get().texture->makeRenderer()->factory();
    std::vector<std::unique_ptr<kn::RenderPath>> paths, masks;
    auto content = factory.makePaint();
    content->setColor(0xFFC03060);
    auto source = factory.makePaint();
    source->setColor(0xFFFFFFFF);
    for (const auto& s : shapes) {
        paths.push_back(stackPath(factory, s));
        masks.push_back(factory.makePath());
        double cx = s.x - 15;  // the blob's centre
        masks.back()->addRect({cx - 20, s.y - 20, cx + 2, s.y + 2});
    }
    compare(
        state,
        [&](kn::Renderer& r) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                double cx = shapes[i].x - 15, cy = shapes[i].y;
                r.beginMask(kn::MaskMode::alpha, kn::AABB(cx - 25, cy - 25, cx + 25, cy + 25),
                            i + 1, 1);
                r.drawPath(*paths[i], *content);
                r.beginMaskSource();
                r.drawPath(*masks[i], *source);
                r.endMask();
            }
        },
        [&](cairo_t* cr) {
            for (const auto& s : shapes) {
                double cx = s.x - 15, cy = s.y;
                cairo_save(cr);
                cairo_rectangle(cr, cx - 25, cy - 25, 50, 50);
                cairo_clip(cr);
                cairo_push_group(cr);
                cairoShape(cr, s);
                cairoColor(cr, 0xFFC03060);
                cairo_fill(cr);
                cairo_pattern_t* shape = cairo_pop_group(cr);
                cairo_push_group(cr);
                cairo_rectangle(cr, cx - 20, cy - 20, 22, 22);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_fill(cr);
                cairo_pattern_t* mask = cairo_pop_group(cr);
                cairo_set_source(cr, shape);
                cairo_mask(cr, mask);
                cairo_pattern_destroy(shape);
                cairo_pattern_destroy(mask);
                cairo_restore(cr);
            }
        });
}

BENCHMARK(BM_Paths10kOf20Cubics)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Feathered1k)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Masked1k)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
