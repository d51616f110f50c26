// Pixel probes of both drawing paths: the native renderer into a headless texture and the
// fallback renderer onto a toolkit canvas.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <deque>

#include "editor/kavo/stage/stage.hpp"
#include "kavo_native/canvas/ffi_tresk_factory.hpp"
#include "kavo_native/canvas/tresk_bindings.hpp"
#include "kavo_native/canvas/tresk_canvas.hpp"
#include "kavo_native/canvas/tresk_renderer.hpp"
#include "stage_test_support.hpp"

namespace kavo::editor {
namespace {

using native::AABB;
using stage_test::BoxItem;
using stage_test::LoggedTool;
using stage_test::TestStage;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBackground{0x18, 0x18, 0x18};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

// A stage at zoom 2 in a 50 x 50 view placed at (10, 0) of a 100 x 100 panel: a red box at
// world (0, 0)-(10, 10), selected, and a green tool pass of 5 x 5 view pixels.
class StageDrawingTest : public ::testing::Test {
protected:
    StageDrawingTest() {
        viewport.setSize(50, 50);
        viewport.setZoom(2);
        stage = std::make_unique<TestStage>(*harness.file, tool);
        stage->setActiveViewport(&viewport);
        item.setAabb(AABB(0, 0, 10, 10));
        stage->addItem(item);
        harness.file->selection.select(item);
        tool.passes.push_back({false, 100, [](native::Renderer& renderer, const StageDrawPass&) {
                                   auto path = renderer.factory().makePath();
                                   auto paint = renderer.factory().makePaint();
                                   path->addRect({40, 40, 45, 45});
                                   paint->setColor(0xFF00FF00);
                                   renderer.drawPath(*path, *paint);
                               }});
    }
    ~StageDrawingTest() override {
        stage->dispose();
        stage.reset();
        itemOwner.reset();
        if (factory) factory->processScheduledDeletions();
    }

    // The same probes for both paths.
    void expectFrame(const std::function<Rgb(int, int)>& at) {
        EXPECT_EQ(at(5, 5), kWhite) << "left of the view: untouched";
        EXPECT_EQ(at(80, 10), kWhite) << "right of the view: untouched";
        EXPECT_EQ(at(20, 10), kRed) << "world (5, 5) at zoom 2, shifted by the view's offset";
        EXPECT_EQ(at(40, 30), kBackground);
        EXPECT_EQ(at(52, 42), kGreen) << "a screen pass is placed in view pixels";
        // The bounds outline runs along view x = 20 (texture x = 30), a blue stroke.
        Rgb edge = at(30, 10);
        EXPECT_GT(edge.b, edge.r) << edge;
        EXPECT_GT(edge.b, kBackground.b) << edge;
    }

    // First, so the render objects the stage and its items cache go before their library.
    model::drawing_test::HeadlessNative nativeLib;
    std::unique_ptr<native::TreskBindings> tresk;
    std::deque<std::function<void()>> queue;
    std::shared_ptr<native::FFITreskFactory> factory;
    stage_test::OpenFileHarness harness;
    LoggedTool tool{"auto"};
    StageViewport viewport;
    std::unique_ptr<BoxItem> itemOwner = std::make_unique<BoxItem>();
    BoxItem& item = *itemOwner;
    std::unique_ptr<TestStage> stage;
};

TEST_F(StageDrawingTest, NativePathDrawsTheViewIntoItsRectangle) {
    auto texture = nativeLib.makeTexture();
    ASSERT_NE(texture, nullptr);
    texture->makeRenderTexture(100, 100);
    ASSERT_TRUE(texture->clear(0xFFFFFFFF));
    stage->drawKavoRenderer(*texture, {10, 0}, {50, 50}, viewport, {100, 100}, 1.0, true);
    ASSERT_TRUE(texture->flush(1));
    native::RawImage image = texture->toImage();
    EXPECT_TRUE(stage->hasDrawn());
    expectFrame([&](int x, int y) {
        auto i = static_cast<std::size_t>((y * image.width + x) * 4);
        return Rgb{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    });

    // A view of zero width gets its background only and draws no pass.
    ASSERT_TRUE(texture->clear(0xFFFFFFFF));
    viewport.setSize(0, 50);
    stage->drawKavoRenderer(*texture, {10, 0}, {50, 50}, viewport, {100, 100}, 2.0, true);
    texture->flush(1);
    image = texture->toImage();
    auto i = static_cast<std::size_t>((10 * image.width + 20) * 4);
    EXPECT_EQ((Rgb{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}), kBackground);
    EXPECT_EQ(stage->devicePixelRatio(), 2.0);
}

TEST_F(StageDrawingTest, CanvasPathDrawsTheSameFrame) {
    ASSERT_NE(nativeLib.library, nullptr);
    tresk = std::make_unique<native::TreskBindings>(*nativeLib.library);
    factory = std::make_shared<native::FFITreskFactory>(
        *nativeLib.bindings, *tresk, true, [this](std::function<void()> run) { queue.push_back(run); });
    stage->canvasRenderer = [&](std::shared_ptr<native::TreskCanvas> canvas) {
        return std::make_unique<native::TreskRendererFFI>(factory, std::move(canvas));
    };
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        stage->draw(painter, {10, 0}, {50, 50}, viewport);
        EXPECT_EQ(painter.transform(), QTransform()) << "the painter is left as it was";
    }
    expectFrame([&](int x, int y) {
        QRgb p = image.pixel(x, y);
        return Rgb{qRed(p), qGreen(p), qBlue(p)};
    });
}

}  // namespace
}  // namespace kavo::editor
