// One frame of 2k shapes, each a rectangle with a fill and a stroke whose
// effect chain dashes (even shapes) or trims (odd shapes) it, drawn through
// the model into the native renderer; next to the same geometry drawn with
// direct Cairo calls (dashes through cairo_set_dash, the trim as one dash as
// long as the kept part). "cached": the effect outputs and composed paths are
// reused; "invalidated": every paint's chain and every composer is dropped
// first, so each frame dashes and trims again.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/path_effects.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/render/ffi_path_effects.hpp"
#include "kavo_native/render/ffi_render_path.hpp"
#include "native_stack.hpp"
#include "side_by_side.hpp"

namespace {

namespace km = kavo::model;
namespace kn = kavo::native;
using kavo::bench::Stack;

constexpr int kShapes = 2000;
constexpr double kTrimEnd = 0.6;

// Dashes and trims with the native effects of the binding.
class NativePathEffects final : public km::PathEffectEngine {
public:
    std::unique_ptr<kn::RenderPath> dash(const km::DashSpec& spec, kn::RenderPath& path) override {
        auto* native = dynamic_cast<kn::FFIRenderPath*>(&path);
        if (native == nullptr) return nullptr;
        kn::FFIDashPath effect(*Stack::get().bindings);
        for (const auto& d : spec.dashes) effect.addDash(d.length, d.percentage);
        effect.setOffset(spec.offset);
        effect.setOffsetIsPercentage(spec.offsetIsPercentage);
        return effect.effectPath(*native);
    }
    std::unique_ptr<kn::RenderPath> trim(const km::TrimSpec& spec, kn::RenderPath& path, bool fill) override {
        auto* native = dynamic_cast<kn::FFIRenderPath*>(&path);
        if (native == nullptr) return nullptr;
        kn::FFITrimPath effect(*Stack::get().bindings);
        effect.setStart(spec.start);
        effect.setEnd(spec.end);
        effect.setOffset(spec.offset);
        effect.setMode(static_cast<kn::TrimPathMode>(spec.mode));
        return effect.effectPath(*native, fill ? kn::ShapePaintType::fill : kn::ShapePaintType::stroke);
    }
};

struct Box {
    double x, y, w, h;
    uint32_t fill, stroke;
};

struct Scene {
    NativePathEffects effects;
    km::KavoFile file;
    std::shared_ptr<km::Artboard> artboard;
    std::vector<std::shared_ptr<km::Shape>> shapes;
    std::vector<km::ShapePaint*> paints;
    std::vector<Box> boxes;

    static Scene& get() {
        static Scene scene;
        return scene;
    }
    Scene() {
        km::setPathRenderFactory(&Stack::get().texture->makeRenderer()->factory());
        km::setPathEffectEngine(&effects);
        artboard = file.addObject(std::make_shared<km::Artboard>());
        file.batchSync([&] {
            for (int i = 0; i < kShapes; ++i) {
                Box box{static_cast<double>(i % 50) * 20, static_cast<double>(i / 50) * 25, 16.0 + i % 5, 18.0 + i % 3,
                        0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8),
                        0xFF000000u | static_cast<uint32_t>(i * 40503u)};
                boxes.push_back(box);
                auto shape = add<km::Shape>(*artboard);
                shape->setX(box.x + box.w / 2);
                shape->setY(box.y + box.h / 2);
                auto rect = add<km::Rectangle>(*shape);
                rect->setWidth(box.w);
                rect->setHeight(box.h);
                auto fill = add<km::Fill>(*shape);
                add<km::SolidColor>(*fill)->setColorValue(box.fill);
                auto stroke = add<km::Stroke>(*shape);
                stroke->setThickness(2);
                add<km::SolidColor>(*stroke)->setColorValue(box.stroke);
                if (i % 2 == 0) {
                    auto dashes = add<km::DashPath>(*stroke);
                    add<km::Dash>(*dashes)->setLength(4);
                    add<km::Dash>(*dashes)->setLength(2);
                } else {
                    auto trim = add<km::TrimPath>(*stroke);
                    trim->setEnd(kTrimEnd);
                    trim->setModeValue(1);
                }
                paints.push_back(fill.get());
                paints.push_back(stroke.get());
                shapes.push_back(std::move(shape));
            }
        });
        artboard->updateComponents();
        frame(false);  // native paths and effect outputs made outside the timing
    }
    template <class T>
    std::shared_ptr<T> add(const km::Component& parent) {
        auto object = std::make_shared<T>();
        object->setParentId(parent.id());
        return file.addObject(object);
    }
    void frame(bool invalidate) {
        if (invalidate) {
            for (km::ShapePaint* paint : paints) paint->invalidateEffects();
            for (auto& shape : shapes) shape->markComposerDirty();
        }
        auto& texture = *Stack::get().texture;
        texture.clear(0xFFFFFFFF);
        auto renderer = texture.makeRenderer();
        for (auto& shape : shapes) shape->render(*renderer);
        texture.flush(1);
    }
};

void cairoColor(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
}

void cairoFrame(cairo_surface_t* surface, const std::vector<Box>& boxes) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 2);
    const double dashes[] = {4, 2};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        cairoColor(cr, b.fill);
        cairo_fill_preserve(cr);
        cairoColor(cr, b.stroke);
        if (i % 2 == 0) {
            cairo_set_dash(cr, dashes, 2, 0);
        } else {
            const double perimeter = 2 * (b.w + b.h);
            const double kept[] = {perimeter * kTrimEnd, perimeter};
            cairo_set_dash(cr, kept, 2, 0);
        }
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

void frameVsCairo(benchmark::State& state, bool invalidate) {
    Scene& scene = Scene::get();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kavo::bench::kStackSize,
                                                          kavo::bench::kStackSize);
    kavo::bench::sideBySide(
        state, "Cairo", 0, [&] { scene.frame(invalidate); }, [&] { cairoFrame(surface, scene.boxes); });
    cairo_surface_destroy(surface);
}

void BM_PaintFrameCachedVsCairo(benchmark::State& state) { frameVsCairo(state, false); }
BENCHMARK(BM_PaintFrameCachedVsCairo)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

void BM_PaintFrameInvalidatedVsCairo(benchmark::State& state) { frameVsCairo(state, true); }
BENCHMARK(BM_PaintFrameInvalidatedVsCairo)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

}  // namespace
