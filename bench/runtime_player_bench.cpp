// One frame of an artboard with 5k animated squares: advanced and drawn
// through the native library's runtime player, next to the same model
// artboard advanced and drawn directly (the player's overhead), next to
// rlottie rendering the same squares and motion from a Lottie document.
#include <benchmark/benchmark.h>
#include <rlottie.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless_native.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/linear_animation_instance.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/runtime/runtime_exporter.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/render_texture.hpp"
#include "kavo_native/runtime/ffi_kavo_artboard.hpp"
#include "kavo_native/runtime/ffi_kavo_file.hpp"
#include "kavo_native/runtime/runtime_bindings.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/async/timer_source.hpp"

namespace {

namespace model = kavo::model;
namespace native = kavo::native;

constexpr int kShapes = 5000;
constexpr int kColumns = 100;
constexpr int kSize = 500;
constexpr double kFrame = 1.0 / 60;

// Square i: 4 by 4, starting at (5 + 5 * column, 5 + 10 * row), moving 2
// to the right over 60 frames.
double startX(int i) {
    return 5 + 5 * (i % kColumns);
}
double rowY(int i) {
    return 5 + 10 * (i / kColumns);
}

// The headless library of this build tree, with a texture to draw into.
struct Headless : kavo::bench::HeadlessNative {
    Headless() {
        texture = std::make_unique<native::HeadlessRenderTexture>(*runtime, context);
        texture->makeRenderTexture(kSize, kSize);
    }
    template <class Draw>
    void frame(Draw&& draw) {
        texture->clear(0xFFFFFFFF);
        auto renderer = texture->makeRenderer();
        draw(*renderer);
        renderer.reset();
        texture->flush(1);
    }
    std::unique_ptr<native::RenderTexture> texture;
};

struct SquaresDocument {
    explicit SquaresDocument(native::Factory& pathFactory) {
        kavo::utilities::setTimerSource(&timers);
        model::setPathRenderFactory(&pathFactory);
        file.batchSync([&] {
            file.addObject(std::make_shared<model::Backboard>());
            artboard = std::make_shared<model::Artboard>();
            artboard->setName("Squares");
            artboard->setExportName(true);
            artboard->setWidth(kSize);
            artboard->setHeight(kSize);
            artboard->setOriginX(0);
            artboard->setOriginY(0);
            file.addObject(artboard);
            animation = std::make_shared<model::LinearAnimation>();
            animation->setArtboardId(artboard->id());
            animation->setName("slide");
            animation->setFps(60);
            animation->setDuration(60);
            animation->setLoop(model::Loop::loop);
            file.addObject(animation);
            for (int i = 0; i < kShapes; ++i) addSquare(i);
        });
        file.cleanDirt();
    }
    ~SquaresDocument() {
        model::setPathRenderFactory(nullptr);
        kavo::utilities::setTimerSource(nullptr);
    }

    void addSquare(int i) {
        auto shape = std::make_shared<model::Shape>();
        shape->setParentId(artboard->id());
        shape->setX(startX(i));
        shape->setY(rowY(i));
        file.addObject(shape);
        auto rectangle = std::make_shared<model::Rectangle>();
        rectangle->setParentId(shape->id());
        rectangle->setWidth(4);
        rectangle->setHeight(4);
        file.addObject(rectangle);
        auto fill = std::make_shared<model::Fill>();
        fill->setParentId(shape->id());
        file.addObject(fill);
        auto solid = std::make_shared<model::SolidColor>();
        solid->setParentId(fill->id());
        solid->setColorValue(0xFF3366CC);
        file.addObject(solid);
        auto keyed = std::make_shared<model::KeyedObject>();
        keyed->setObjectId(shape->id());
        keyed->setAnimationId(animation->id());
        file.addObject(keyed);
        auto property = std::make_shared<model::KeyedProperty>();
        property->setKeyedObjectId(keyed->id());
        property->setPropertyKey(13);  // x
        file.addObject(property);
        for (const auto& [frame, x] : {std::pair<int64_t, double>{0, startX(i)},
                                       std::pair<int64_t, double>{60, startX(i) + 2}}) {
            auto key = std::make_shared<model::KeyFrameDouble>();
            key->setKeyedPropertyId(property->id());
            key->setFrame(frame);
            key->setValue(x);
            key->setInterpolation(model::KeyFrameInterpolation::linear);
            file.addObject(key);
        }
    }

    kavo::utilities::FakeTimers timers;
    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::shared_ptr<model::LinearAnimation> animation;
};

void BM_RuntimePlayerFrame(benchmark::State& state) {
    Headless headless;
    SquaresDocument document(*headless.factory);
    auto bytes = model::RuntimeExporter(document.file).exportBytes();
    native::RuntimeBindings api(*headless.library);
    auto file = native::FFIKavoFile::decode(api, *headless.runtime, *bytes, headless.factory);
    if (!file) {
        state.SkipWithError("the player did not decode the file");
        return;
    }
    auto artboard = file->defaultArtboard();
    auto slide = artboard->animationNamed("slide");
    for (auto _ : state) {
        slide->advanceAndApply(kFrame);
        artboard->advance(kFrame, 0);
        headless.frame([&](native::FFIKavoRenderer& renderer) { artboard->draw(renderer); });
    }
    state.counters["shapes"] = kShapes;
}
BENCHMARK(BM_RuntimePlayerFrame)->Unit(benchmark::kMillisecond);

void BM_ModelFrame(benchmark::State& state) {
    Headless headless;
    SquaresDocument document(*headless.factory);
    model::LinearAnimationInstance slide(document.animation);
    for (auto _ : state) {
        slide.advance(kFrame);
        slide.apply(document.file);
        document.artboard->advance(kFrame, 0);
        headless.frame([&](native::FFIKavoRenderer& renderer) { document.artboard->render(renderer); });
    }
    state.counters["shapes"] = kShapes;
}
BENCHMARK(BM_ModelFrame)->Unit(benchmark::kMillisecond);

// The same squares and motion as a Lottie document: one shape layer with a
// group per square whose transform position is keyed over 60 frames.
std::string squaresLottie() {
    std::ostringstream out;
    out << R"({"v":"5.5.2","fr":60,"ip":0,"op":60,"w":)" << kSize << R"(,"h":)" << kSize
        << R"(,"layers":[{"ty":4,"ind":1,"ip":0,"op":60,"st":0,"ks":{"o":{"a":0,"k":100},)"
        << R"("r":{"a":0,"k":0},"p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0,0,0]},)"
        << R"("s":{"a":0,"k":[100,100,100]}},"shapes":[)";
    for (int i = 0; i < kShapes; ++i) {
        if (i > 0) out << ',';
        out << R"({"ty":"gr","it":[{"ty":"rc","p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[4,4]},)"
            << R"("r":{"a":0,"k":0}},{"ty":"fl","c":{"a":0,"k":[0.2,0.4,0.8,1]},"o":{"a":0,"k":100}},)"
            << R"({"ty":"tr","p":{"a":1,"k":[{"t":0,"s":[)" << startX(i) << ',' << rowY(i)
            << R"(],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":60,"s":[)" << startX(i) + 2
            << ',' << rowY(i) << R"(]}]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},)"
            << R"("r":{"a":0,"k":0},"o":{"a":0,"k":100}}]})";
    }
    out << "]}]}";
    return out.str();
}

void BM_RlottieFrame(benchmark::State& state) {
    auto animation = rlottie::Animation::loadFromData(squaresLottie(), "squares", "", false);
    if (!animation) {
        state.SkipWithError("rlottie did not load the document");
        return;
    }
    std::vector<uint32_t> pixels(static_cast<std::size_t>(kSize) * kSize);
    std::size_t frame = 0;
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFF);
        rlottie::Surface surface(pixels.data(), kSize, kSize, kSize * 4);
        animation->renderSync(frame, surface);
        frame = (frame + 1) % 60;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["shapes"] = kShapes;
}
BENCHMARK(BM_RlottieFrame)->Unit(benchmark::kMillisecond);

}  // namespace
