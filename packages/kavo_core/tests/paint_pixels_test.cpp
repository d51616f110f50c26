// Fills and strokes drawn by the native renderer, probed pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "drawing_test_support.hpp"
#include "kavo_core/shapes/paint/feather.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/native_path_effects.hpp"
#include "kavo_core/shapes/paint/path_effects.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"

namespace kavo::model {
namespace {

using drawing_test::HeadlessNative;
using drawing_test::Probe;
using drawing_test::Rgba;

// A 40 x 40 square centred in a 100 x 100 frame: its edges run along 30 and 70.
class PaintPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (native.runtime == nullptr) GTEST_SKIP() << "no native library";
        factory = native.runtime->getKavoFactory();
        setPathRenderFactory(factory.get());
        engine = std::make_unique<NativePathEffectEngine>(*native.bindings);
        setPathEffectEngine(engine.get());
        doc = std::make_unique<spine_test::DocumentFixture>();
        doc->file.batchSync([&] {
            shape = add<Shape>(*doc->artboard);
            shape->setX(50);
            shape->setY(50);
            auto square = add<Rectangle>(*shape);
            square->setWidth(40);
            square->setHeight(40);
        });
    }
    void TearDown() override {
        // Native paths and paints go before the library's factory.
        shape.reset();
        doc.reset();
        setPathEffectEngine(nullptr);
        setPathRenderFactory(nullptr);
    }

    template <class T>
    std::shared_ptr<T> add(const Component& parent) {
        return doc->addNode<T>(parent);
    }
    template <class P>
    std::shared_ptr<P> addPaint(const std::function<void(P&)>& setUp = nullptr) {
        std::shared_ptr<P> paint;
        doc->file.batchSync([&] {
            paint = add<P>(*shape);
            add<SolidColor>(*paint)->setColorValue(0xFF000000);
            if (setUp) setUp(*paint);
        });
        return paint;
    }

    Probe paint() {
        doc->artboard->updateComponents();
        return drawing_test::paintFrame(native, [&](native::Renderer& renderer) { shape->render(renderer); });
    }

    static bool inked(const Probe& probe, int x, int y) { return probe.at(x, y).r < 128; }
    // Inked pixels along the square's top edge.
    static int inkedAlongTop(const Probe& probe) {
        int count = 0;
        for (int x = 30; x < 70; ++x) count += inked(probe, x, 30) ? 1 : 0;
        return count;
    }

    HeadlessNative native;
    std::shared_ptr<native::FFIFactory> factory;
    std::unique_ptr<NativePathEffectEngine> engine;
    std::unique_ptr<spine_test::DocumentFixture> doc;
    std::shared_ptr<Shape> shape;
};

TEST_F(PaintPixelsTest, StrokePositionPutsTheThicknessInsideAcrossOrOutside) {
    struct Case {
        const char* what;
        int64_t position;
        // Inked at x = 22, 27, 32 and 38 on the middle row (the left edge is at 30).
        bool at22, at27, at32, at38;
    };
    const Case cases[] = {
        {"inside", 0, false, false, true, true},
        {"centre", 1, false, true, true, false},
        {"outside", 2, true, true, false, false},
        {"past the table reads as centre", 9, false, true, true, false},
    };
    auto stroke = addPaint<Stroke>([](Stroke& s) { s.setThickness(10); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->file.batchSync([&] { stroke->setPosition(c.position); });
        const Probe probe = paint();
        ASSERT_EQ(probe.image.width, 100);
        EXPECT_EQ(inked(probe, 22, 50), c.at22);
        EXPECT_EQ(inked(probe, 27, 50), c.at27);
        EXPECT_EQ(inked(probe, 32, 50), c.at32);
        EXPECT_EQ(inked(probe, 38, 50), c.at38);
        EXPECT_FALSE(inked(probe, 50, 50)) << "a stroke leaves the middle open";
    }
}

TEST_F(PaintPixelsTest, DashesLeaveGapsAndUnusablePatternsDrawWhole) {
    auto stroke = addPaint<Stroke>([](Stroke& s) { s.setThickness(4); });
    const int whole = inkedAlongTop(paint());
    EXPECT_GE(whole, 38);
    struct Case {
        const char* what;
        std::vector<double> lengths;
        bool gaps;
    };
    const Case cases[] = {
        {"5 on 5 off", {5, 5}, true},
        {"all zero", {0, 0}, false},
        {"negative", {5, -5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<DashPath> dashes;
        doc->file.batchSync([&] {
            dashes = add<DashPath>(*stroke);
            for (double length : c.lengths) add<Dash>(*dashes)->setLength(length);
        });
        const int drawn = inkedAlongTop(paint());
        if (c.gaps) {
            EXPECT_GT(drawn, 10);
            EXPECT_LT(drawn, whole - 10);
        } else {
            EXPECT_EQ(drawn, whole) << "the path passes through";
        }
        doc->file.batchSync([&] { dashes->remove(); });
    }
}

TEST_F(PaintPixelsTest, TrimDrawsPartOfTheOutline) {
    auto stroke = addPaint<Stroke>([](Stroke& s) { s.setThickness(4); });
    auto countOutline = [&] {
        const Probe probe = paint();
        int count = 0;
        for (int i = 30; i < 70; ++i) {
            count += (inked(probe, i, 30) ? 1 : 0) + (inked(probe, i, 70 - 1) ? 1 : 0) + (inked(probe, 30, i) ? 1 : 0) +
                     (inked(probe, 70 - 1, i) ? 1 : 0);
        }
        return count;
    };
    const int whole = countOutline();
    std::shared_ptr<TrimPath> trim;
    doc->file.batchSync([&] {
        trim = add<TrimPath>(*stroke);
        trim->setStart(0);
        trim->setEnd(0.5);
        trim->setModeValue(1);
    });
    const int half = countOutline();
    EXPECT_GT(half, whole * 3 / 10);
    EXPECT_LT(half, whole * 7 / 10);
}

TEST_F(PaintPixelsTest, FeathersSoftenOutsideOrInsideTheEdge) {
    auto fill = addPaint<Fill>();
    const Probe hard = paint();
    EXPECT_TRUE(inked(hard, 32, 50));
    EXPECT_EQ(hard.at(28, 50), (Rgba{255, 255, 255, 255}));

    std::shared_ptr<Feather> feather;
    doc->file.batchSync([&] {
        feather = add<Feather>(*fill);
        feather->setStrength(10);
    });
    const Probe outer = paint();
    EXPECT_TRUE(inked(outer, 50, 50)) << "the middle stays dark";
    EXPECT_LT(outer.at(28, 50).r, 255) << "softness spills past the edge";
    EXPECT_GT(outer.at(31, 50).r, outer.at(50, 50).r) << "the edge is lighter than the middle";

    doc->file.batchSync([&] { feather->setInner(true); });
    const Probe inner = paint();
    EXPECT_EQ(inner.at(28, 50), (Rgba{255, 255, 255, 255})) << "clipped to the shape";
    EXPECT_LT(inner.at(31, 50).r, inner.at(50, 50).r) << "the band darkens inside the edge";
}

}  // namespace
}  // namespace kavo::model
