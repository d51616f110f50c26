#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "drawing_test_support.hpp"
#include "kavo_core/drawing/artboard_thumbnail_renderer.hpp"

namespace kavo::model {
namespace {

using drawing_test::HeadlessNative;
using drawing_test::PaintedRect;
using drawing_test::Probe;
using drawing_test::Rgba;
using spine_test::DocumentFixture;

// A headless texture whose resize answers only when the test says so.
class DeferredTexture : public native::HeadlessRenderTexture {
public:
    using HeadlessRenderTexture::HeadlessRenderTexture;
    std::vector<std::function<void()>>* pending = nullptr;
    void makeRenderTexture(int64_t width, int64_t height, std::function<void()> done,
                           native::KavoNativeChannel::Failure failed) override {
        pending->push_back([this, width, height, done, failed] {
            HeadlessRenderTexture::makeRenderTexture(width, height, done, failed);
        });
    }
};

class ThumbnailTest : public ::testing::Test, public DocumentFixture {
protected:
    ThumbnailTest() {
        artboard->setWidth(100);
        artboard->setHeight(50);
        file.batchSync([&] {
            auto d = std::make_shared<PaintedRect>();
            d->setParentId(artboard->id());
            d->box = native::AABB(0, 0, 50, 50);
            file.addObject(d);
        });
        file.advance(0);
    }

    ArtboardThumbnailRenderer makeRenderer(bool deferred = false) {
        return ArtboardThumbnailRenderer(
            [this, deferred]() -> std::unique_ptr<native::RenderTexture> {
                ++texturesMade;
                if (!deferred) return native.makeTexture();
                auto t = std::make_unique<DeferredTexture>(*native.runtime, native.context);
                t->pending = &pendingResizes;
                return t;
            },
            true);
    }

    std::optional<native::RawImage> renderNow(ArtboardThumbnailRenderer& renderer,
                                              native::AABB bounds, int w, int h) {
        std::optional<native::RawImage> out;
        bool called = false;
        renderer.render(artboard, bounds, w, h, 0xFFFFFFFF, std::nullopt,
                        [&](std::optional<native::RawImage> image) {
                            called = true;
                            out = std::move(image);
                        });
        EXPECT_TRUE(called);
        return out;
    }

    HeadlessNative native;
    int texturesMade = 0;
    std::vector<std::function<void()>> pendingResizes;
};

TEST_F(ThumbnailTest, PaintsTheArtboardFittedIntoTheOutput) {
    auto renderer = makeRenderer();
    auto image = renderNow(renderer, artboard->localBounds(), 40, 20);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 40);
    EXPECT_EQ(image->height, 20);
    const Probe probe{*image};
    EXPECT_EQ(probe.at(5, 10), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(probe.at(35, 10), (Rgba{255, 255, 255, 255}));
    EXPECT_FALSE(renderer.nativeFailed());
}

TEST_F(ThumbnailTest, RefusesBadSizesAndBoundsWithoutATexture) {
    const double nan = std::nan(""), inf = INFINITY;
    struct Case {
        const char* what;
        native::AABB bounds;
        int w, h;
    };
    const Case cases[] = {
        {"zero width", {0, 0, 100, 50}, 0, 10},
        {"negative height", {0, 0, 100, 50}, 10, -1},
        {"above the largest side", {0, 0, 100, 50}, ArtboardThumbnailRenderer::maxSide + 1, 10},
        {"both huge", {0, 0, 100, 50}, 1 << 20, 1 << 20},
        {"NaN bounds", {0, 0, nan, 50}, 10, 10},
        {"infinite bounds", {-inf, 0, inf, 50}, 10, 10},
        {"empty bounds", {0, 0, 0, 50}, 10, 10},
    };
    auto renderer = makeRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(renderNow(renderer, c.bounds, c.w, c.h));
    }
    EXPECT_EQ(texturesMade, 0);
    EXPECT_FALSE(renderer.nativeFailed());
    EXPECT_TRUE(renderNow(renderer, artboard->localBounds(), 10, 10)) << "later requests paint";
}

TEST_F(ThumbnailTest, ArtboardRemovedWhileQueuedGivesNoneWithoutTurningNativeOff) {
    auto renderer = makeRenderer(true);
    std::vector<std::optional<native::RawImage>> answers;
    auto record = [&](std::optional<native::RawImage> image) { answers.push_back(std::move(image)); };
    renderer.render(artboard, artboard->localBounds(), 20, 10, 0xFFFFFFFF, std::nullopt, record);
    renderer.render(artboard, artboard->localBounds(), 20, 10, 0xFFFFFFFF, std::nullopt, record);
    ASSERT_EQ(pendingResizes.size(), 1u) << "the second waits behind the first";
    file.batchSync([&] { artboard->remove(); });
    auto resize = pendingResizes.front();
    pendingResizes.clear();
    resize();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(answers[1]);
    EXPECT_FALSE(renderer.nativeFailed()) << "a removed artboard is not a native failure";
    EXPECT_TRUE(renderer.hasTexture());
}

TEST_F(ThumbnailTest, NativeFailureTurnsTheNativePathOffForGood) {
    ArtboardThumbnailRenderer renderer([this]() -> std::unique_ptr<native::RenderTexture> {
        ++texturesMade;
        return nullptr;
    }, true);
    EXPECT_FALSE(renderNow(renderer, artboard->localBounds(), 10, 10));
    EXPECT_TRUE(renderer.nativeFailed());
    EXPECT_FALSE(renderNow(renderer, artboard->localBounds(), 10, 10));
    EXPECT_EQ(texturesMade, 1);
}

TEST_F(ThumbnailTest, RegionFillsTheOutputAndABlankImageKeepsNativeOn) {
    auto renderer = makeRenderer();
    // The red half only, stretched over the whole output.
    std::optional<native::RawImage> region;
    renderer.render(artboard, artboard->localBounds(), 40, 20, 0xFFFFFFFF,
                    native::AABB(0, 0, 50, 50), [&](auto image) { region = std::move(image); });
    ASSERT_TRUE(region);
    const Probe probe{*region};
    EXPECT_EQ(probe.at(2, 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(probe.at(37, 17), (Rgba{255, 0, 0, 255}));

    // Only background: no image for this request, the native path stays.
    std::optional<native::RawImage> blank = native::RawImage{};
    renderer.render(artboard, artboard->localBounds(), 40, 20, 0xFFFFFFFF,
                    native::AABB(60, 0, 100, 50), [&](auto image) { blank = std::move(image); });
    EXPECT_FALSE(blank);
    EXPECT_FALSE(renderer.nativeFailed());
    EXPECT_TRUE(renderNow(renderer, artboard->localBounds(), 40, 20));
}

// Paints, then throws.
class ThrowingRect : public PaintedRect {
public:
    void render(native::Renderer& renderer) override {
        PaintedRect::render(renderer);
        throw std::runtime_error("paint failed");
    }
};

TEST_F(ThumbnailTest, APaintingThatThrowsEndsNativeAndACallerThatThrowsStallsNothing) {
    file.batchSync([&] {
        auto d = std::make_shared<ThrowingRect>();
        d->setParentId(artboard->id());
        file.addObject(d);
    });
    file.advance(0);
    auto renderer = makeRenderer();
    std::vector<bool> answers;
    EXPECT_THROW(renderer.render(artboard, artboard->localBounds(), 10, 10, 0xFFFFFFFF,
                                 std::nullopt,
                                 [&](auto image) {
                                     answers.push_back(image.has_value());
                                     throw std::runtime_error("caller failed");
                                 }),
                 std::runtime_error);
    EXPECT_TRUE(renderer.nativeFailed());
    EXPECT_FALSE(renderer.hasTexture()) << "the texture is dropped";
    renderer.render(artboard, artboard->localBounds(), 10, 10, 0xFFFFFFFF, std::nullopt,
                    [&](auto image) { answers.push_back(image.has_value()); });
    EXPECT_EQ(answers, (std::vector<bool>{false, false})) << "the queue went on";
    EXPECT_EQ(texturesMade, 1);
}

// ---- Artboard geometry ----

class ArtboardGeometryTest : public ::testing::Test, public DocumentFixture {
protected:
    std::shared_ptr<Artboard> addArtboard(double x, double y, double w, double h) {
        auto board = std::make_shared<Artboard>();
        board->setX(x);
        board->setY(y);
        board->setWidth(w);
        board->setHeight(h);
        file.batchSync([&] { file.addObject(board); });
        return board;
    }
};

TEST_F(ArtboardGeometryTest, SpacesAndMapping) {
    artboard->setX(100);
    artboard->setY(50);
    artboard->setWidth(400);
    artboard->setHeight(300);
    artboard->setOriginX(0.5);
    artboard->setOriginY(0.5);
    EXPECT_EQ(artboard->originWorld(), native::Vec2D(300, 200));
    const auto content = artboard->localContentBounds();
    EXPECT_EQ(content.minX(), -200);
    EXPECT_EQ(content.maxY(), 150);
    EXPECT_EQ(artboard->worldBounds().maxX(), 500);
    EXPECT_EQ(artboard->translate({0, 0}), native::Vec2D(300, 200));
    EXPECT_EQ(artboard->translateToWorld({300, 200}), native::Vec2D(0, 0));
    EXPECT_TRUE(artboard->worldContains({100, 50})) << "edges are inside";
    EXPECT_FALSE(artboard->worldContains({99, 50}));
    artboard->setScaleX(0);
    EXPECT_EQ(artboard->translateToWorld({300, 200}), native::Vec2D(0, 0))
        << "a singular transform falls back to the offset";
    EXPECT_TRUE(native::Mat2D::areEqual(
        Artboard::frameUntransformedBox({0, 0, 0, 10}, {0, 0, 5, 5}, {}, 0, 1, 1), native::Mat2D()));
}

TEST_F(ArtboardGeometryTest, MoveToEmptySpaceStepsPastBlockersAndStaysFinite) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        double x, y, w, h;
        bool newLine;
        double wantX, wantY;
    };
    const Case cases[] = {
        {"to the right of A", 10, 10, 100, 100, false, 600, 0},
        {"below A, then below C", 10, 10, 100, 100, true, 0, 1200},
        {"free already", 2000, 2000, 100, 100, false, 2000, 2000},
        {"NaN position starts at the origin", nan, nan, 100, 100, false, 600, 0},
        {"NaN size takes no room", 10, 10, nan, nan, false, 600, 0},
        {"negative size is measured from the far edge", 110, 110, -100, -100, false, 700, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentFixture fixture;
        fixture.artboard->setX(0);
        fixture.artboard->setY(0);
        fixture.artboard->setWidth(500);
        fixture.artboard->setHeight(500);
        auto blockBelow = std::make_shared<Artboard>();
        blockBelow->setX(0);
        blockBelow->setY(600);
        blockBelow->setWidth(500);
        blockBelow->setHeight(500);
        auto moving = std::make_shared<Artboard>();
        moving->setX(c.x);
        moving->setY(c.y);
        moving->setWidth(c.w);
        moving->setHeight(c.h);
        auto broken = std::make_shared<Artboard>();
        broken->setX(nan);
        broken->setWidth(INFINITY);
        fixture.file.batchSync([&] {
            fixture.file.addObject(blockBelow);
            fixture.file.addObject(moving);
            fixture.file.addObject(broken);
        });
        const double widthBefore = moving->widthCore(), heightBefore = moving->heightCore();
        moving->moveToEmptySpace(c.newLine);
        EXPECT_EQ(moving->x(), c.wantX);
        EXPECT_EQ(moving->y(), c.wantY);
        EXPECT_TRUE(std::isfinite(moving->x()) && std::isfinite(moving->y()));
        // The size is left alone, whatever it was.
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        EXPECT_TRUE(same(moving->widthCore(), widthBefore));
        EXPECT_TRUE(same(moving->heightCore(), heightBefore));
        EXPECT_FALSE(moving->widthAnimated().has_value());
    }
}

TEST_F(ArtboardGeometryTest, MoveToEmptySpaceEndsWhenEveryPlaceIsTaken) {
    // A row of artboards each 100 apart: the walk passes each once and stops.
    artboard->setWidth(100);
    artboard->setHeight(100);
    std::vector<std::shared_ptr<Artboard>> row;
    for (int i = 1; i < 30; ++i) row.push_back(addArtboard(200.0 * i, 0, 100, 100));
    auto moving = addArtboard(0, 0, 100, 100);
    moving->moveToEmptySpace();
    EXPECT_EQ(moving->x(), 200.0 * 30);
    EXPECT_EQ(moving->y(), 0);

    auto other = addArtboard(0, 0, 100, 100);
    other->moveToEmptySpace(false, artboard.get());
    EXPECT_GT(other->x(), 0) << "relative to an occupied place it always moves";
}

}  // namespace
}  // namespace kavo::model
