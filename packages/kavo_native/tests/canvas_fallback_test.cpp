// The canvas fallback: paint records and path streams mirrored into toolkit
// objects, and drawing through our library's fallback factory onto a QImage.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <deque>

#include "kavo_native/canvas/ffi_tresk_factory.hpp"
#include "kavo_native/canvas/tresk_canvas.hpp"
#include "kavo_native/canvas/tresk_renderer.hpp"
#include "built_library.hpp"
#include "kavo_native/render/ffi_render_image.hpp"
#include "kavo_native/render/ffi_render_paint.hpp"


namespace kavo::native {
namespace {

class RecordBytes {
public:
    template <typename T>
    RecordBytes& put(T v) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        bytes.insert(bytes.end(), b, b + sizeof(T));
        return *this;
    }
    std::vector<uint8_t> bytes;
};

TEST(TreskPaintRecord, FieldsApplyOnlyWhenTheirBitIsSet) {
    TreskPaint paint;
    paint.fill = false;
    paint.strokeWidth = 3;
    // Colour only: the rest of the paint stays.
    ASSERT_TRUE(applyTreskPaintRecord(paint, RecordBytes().put<uint16_t>(0x02).put<uint32_t>(0x80FF0000).bytes));
    EXPECT_EQ(paint.color, QColor(255, 0, 0, 128));
    EXPECT_FALSE(paint.fill);
    EXPECT_EQ(paint.strokeWidth, 3);

    // Every scalar field, in record order.
    ASSERT_TRUE(applyTreskPaintRecord(paint, RecordBytes()
                                                 .put<uint16_t>(0x3D)
                                                 .put<uint8_t>(7)
                                                 .put<float>(2.5f)
                                                 .put<uint8_t>(1)
                                                 .put<uint8_t>(2)
                                                 .put<uint8_t>(24)
                                                 .bytes));
    EXPECT_TRUE(paint.fill) << "any style but 0 fills";
    EXPECT_EQ(paint.strokeWidth, 2.5f);
    EXPECT_EQ(paint.join, Qt::RoundJoin);
    EXPECT_EQ(paint.cap, Qt::SquareCap);
    EXPECT_EQ(paint.blendMode, 24);
}

TEST(TreskPaintRecord, GradientsAndTheirRemoval) {
    auto gradient = [](uint16_t flags, std::initializer_list<float> tail) {
        RecordBytes r;
        r.put<uint16_t>(flags);
        for (float m : {2.0f, 0.0f, 0.0f, 2.0f, 5.0f, 6.0f}) r.put(m);
        r.put<uint32_t>(2).put(0.0f).put<uint32_t>(0xFFFF0000).put(1.0f).put<uint32_t>(0xFF0000FF);
        for (float v : tail) r.put(v);
        return r.bytes;
    };
    TreskPaint paint;
    // Both gradient bits: radial wins and reads three floats.
    ASSERT_TRUE(applyTreskPaintRecord(paint, gradient(0xC0, {1, 2, 9})));
    ASSERT_TRUE(paint.gradient);
    EXPECT_TRUE(paint.gradient->radial);
    EXPECT_EQ(paint.gradient->start, QPointF(1, 2));
    EXPECT_EQ(paint.gradient->radius, 9);
    EXPECT_EQ(paint.gradient->localMatrix, QTransform(2, 0, 0, 2, 5, 6));
    ASSERT_EQ(paint.gradient->stops.size(), 2u);
    EXPECT_EQ(paint.gradient->stops[1].second, 0xFF0000FFu);

    ASSERT_TRUE(applyTreskPaintRecord(paint, gradient(0x40, {1, 2, 3, 4})));
    EXPECT_FALSE(paint.gradient->radial);
    EXPECT_EQ(paint.gradient->end, QPointF(3, 4));

    ASSERT_TRUE(applyTreskPaintRecord(paint, RecordBytes().put<uint16_t>(0x100).bytes));
    EXPECT_FALSE(paint.gradient);
}

TEST(TreskPaintRecord, ShortRecordsChangeNothing) {
    const std::vector<std::vector<uint8_t>> records = {
        {},
        {0x02},
        RecordBytes().put<uint16_t>(0x02).put<uint16_t>(0xFFFF).bytes,
        // A stop count past the end of the record.
        RecordBytes().put<uint16_t>(0x42).put<uint32_t>(0xFF00FF00).put(1.0f).put(0.0f).put(0.0f)
            .put(1.0f).put(0.0f).put(0.0f).put<uint32_t>(0x10000000).bytes,
    };
    for (const auto& record : records) {
        TreskPaint paint;
        EXPECT_FALSE(applyTreskPaintRecord(paint, record)) << record.size();
        EXPECT_EQ(paint.color, QColor(0, 0, 0)) << "a partial record applies nothing";
    }
}

TEST(TreskPathStream, VerbsTakeTheirPointsAndUnknownVerbsNone) {
    struct Case {
        std::vector<uint8_t> verbs;
        uint8_t fillRule;
        std::vector<QPointF> elements;
        Qt::FillRule rule;
    };
    const std::vector<Case> cases = {
        {{0, 1, 3, 1, 5}, 0, {{0, 1}, {2, 3}, {4, 5}, {0, 1}}, Qt::WindingFill},
        {{0, 2, 5}, 1, {{0, 1}, {2, 3}, {4, 5}, {4, 5}, {0, 1}}, Qt::OddEvenFill},
        {{0, 9, 4}, 2, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, Qt::WindingFill},
    };
    const float points[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (const Case& c : cases) {
        ASSERT_LE(treskStreamFloats(c.verbs.data(), c.verbs.size()), std::size(points));
        QPainterPath path;
        path.lineTo(50, 50);  // rebuilt, not appended to
        buildTreskPath(path, points, c.verbs.data(), c.verbs.size(), c.fillRule);
        EXPECT_EQ(path.fillRule(), c.rule);
        std::vector<QPointF> got;
        for (int i = 0; i < path.elementCount(); ++i) got.emplace_back(path.elementAt(i));
        // Qt stores a quadratic as a cubic: compare the points it passes through.
        if (c.verbs[1] == 2) {
            EXPECT_EQ(got.front(), QPointF(0, 1));
            EXPECT_EQ(path.currentPosition(), QPointF(0, 1));
            continue;
        }
        EXPECT_EQ(got, c.elements);
    }
}

TEST(TreskSampler, KeysUnpack) {
    const ImageSampler repeatNearest = ImageSampler::fromKey(13);
    EXPECT_EQ(repeatNearest.wrapX, ImageSamplerWrap::repeat);
    EXPECT_EQ(repeatNearest.wrapY, ImageSamplerWrap::repeat);
    EXPECT_EQ(repeatNearest.filter, ImageSamplerFilter::nearest);
    EXPECT_EQ(ImageSampler::fromKey(0), ImageSampler{});
    for (int key = 0; key < 18; ++key) EXPECT_EQ(ImageSampler::fromKey(key).key(), key);
}

TEST(TreskMesh, MismatchedListsAndOutOfRangeIndicesAreNotDrawable) {
    const std::vector<QPointF> three = {{0, 0}, {1, 0}, {0, 1}};
    const std::vector<QPointF> two = {{0, 0}, {1, 0}};
    const std::vector<uint16_t> ok = {0, 1, 2};
    const std::vector<uint16_t> past = {0, 1, 3};
    EXPECT_TRUE(treskMeshIsDrawable(three, three, ok));
    EXPECT_FALSE(treskMeshIsDrawable(three, two, ok));
    EXPECT_FALSE(treskMeshIsDrawable(three, three, past));
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray solidPng(QRgb color, int size = 4) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return pngOf(image);
}

// Our library's fallback factory drawing onto a 40 x 40 image; decodes wait
// in a queue the test runs.
class CanvasFallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = testing::openBuiltLibrary();
        ASSERT_NE(library, nullptr);
        render = std::make_unique<RenderBindings>(*library);
        tresk = std::make_unique<TreskBindings>(*library);
        factory = std::make_shared<FFITreskFactory>(
            *render, *tresk, true, [this](std::function<void()> run) { queue.push_back(run); });
        image = QImage(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        painter.begin(&image);
        canvas = std::make_shared<TreskCanvas>(painter);
        renderer = std::make_unique<TreskRendererFFI>(factory, canvas);
    }
    void TearDown() override {
        renderer.reset();
        canvas.reset();
        if (painter.isActive()) painter.end();
        if (factory) factory->processScheduledDeletions();
        factory.reset();
    }

    void runQueued() {
        while (!queue.empty()) {
            auto run = queue.front();
            queue.pop_front();
            run();
        }
    }

    void fillRect(const Rect& r, Color color, BlendMode blend = BlendMode::srcOver) {
        auto path = factory->makePath();
        path->addRect(r);
        auto paint = factory->makePaint();
        paint->setColor(color);
        paint->setBlendMode(blend);
        renderer->drawPath(*path, *paint);
    }

    QRgb at(int x, int y) const { return image.pixel(x, y); }

    std::unique_ptr<NativeLibrary> library;
    std::unique_ptr<RenderBindings> render;
    std::unique_ptr<TreskBindings> tresk;
    std::deque<std::function<void()>> queue;
    std::shared_ptr<FFITreskFactory> factory;
    QImage image;
    QPainter painter;
    std::shared_ptr<TreskCanvas> canvas;
    std::unique_ptr<TreskRendererFFI> renderer;
};

TEST_F(CanvasFallbackTest, PathsAndPaintsAreMirroredAndDrawn) {
    renderer->save();
    renderer->transform(Mat2D::fromTranslate(10, 0));
    fillRect({0, 0, 10, 10}, 0xFFFF0000);
    renderer->restore();
    EXPECT_EQ(at(15, 5), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(at(5, 5)), 0);
    EXPECT_EQ(factory->paths().size(), 1u);
    EXPECT_EQ(factory->paints().size(), 1u);
    // The wrappers are gone; the mirrors go with the next deletion pass.
    factory->processScheduledDeletions();
    EXPECT_TRUE(factory->paths().empty());
    EXPECT_TRUE(factory->paints().empty());
}

TEST_F(CanvasFallbackTest, OpacityScalesTheDrawAndLeavesThePainterAsItWas) {
    renderer->save();
    renderer->modulateOpacity(0.5);
    fillRect({0, 0, 10, 10}, 0xFF0000FF);
    renderer->restore();
    fillRect({20, 0, 30, 10}, 0xFF0000FF);
    EXPECT_NEAR(qAlpha(at(5, 5)), 128, 1);
    EXPECT_EQ(qAlpha(at(25, 5)), 255);
    EXPECT_EQ(painter.opacity(), 1.0);
}

TEST_F(CanvasFallbackTest, BlendModesQPainterLacksArePerPixel) {
    fillRect({0, 0, 40, 40}, 0xFF808080);
    fillRect({0, 0, 20, 20}, 0xFFFF0000, BlendMode::modulate);
    fillRect({20, 20, 40, 40}, 0xFFFFFFFF, BlendMode::luminosity);
    fillRect({20, 0, 40, 20}, 0xFFFF0000, BlendMode::multiply);
    EXPECT_EQ(at(5, 5), qRgba(0x80, 0, 0, 255)) << "modulate";
    EXPECT_EQ(at(30, 5), qRgba(0x80, 0, 0, 255)) << "multiply, QPainter's own";
    EXPECT_EQ(at(30, 30), qRgba(255, 255, 255, 255)) << "luminosity of white on grey";
    EXPECT_EQ(at(5, 30), qRgba(0x80, 0x80, 0x80, 255)) << "untouched";
}

struct MaskCase {
    const char* name;
    MaskMode mode;
    // The mask shape: left half in this colour, right half in the other.
    Color left, right;
    bool keepsLeft, keepsRight;
};

class CanvasMaskTest : public CanvasFallbackTest,
                       public ::testing::WithParamInterface<MaskCase> {};

TEST_P(CanvasMaskTest, KeepsContentWhereTheMaskSays) {
    const MaskCase& c = GetParam();
    const int before = canvas->saveCount();
    ASSERT_TRUE(renderer->beginMask(c.mode, AABB(0, 0, 40, 40), 0, 1));
    fillRect({0, 0, 40, 40}, 0xFFFF0000);
    renderer->beginMaskSource();
    if (c.left != 0) fillRect({0, 0, 20, 40}, c.left);
    if (c.right != 0) fillRect({20, 0, 40, 40}, c.right);
    renderer->endMask();
    EXPECT_EQ(canvas->saveCount(), before);
    EXPECT_EQ(qAlpha(at(10, 20)), c.keepsLeft ? 255 : 0);
    EXPECT_EQ(qAlpha(at(30, 20)), c.keepsRight ? 255 : 0);
    if (c.keepsLeft) {
        EXPECT_EQ(qRed(at(10, 20)), 255);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CanvasMaskTest,
    ::testing::Values(
        MaskCase{"Alpha", MaskMode::alpha, 0xFF000000, 0, true, false},
        MaskCase{"InvertedAlpha", MaskMode::invertedAlpha, 0xFF000000, 0, false, true},
        MaskCase{"Luminance", MaskMode::luminance, 0xFFFFFFFF, 0xFF000000, true, false},
        MaskCase{"InvertedLuminance", MaskMode::invertedLuminance, 0xFFFFFFFF, 0xFF000000, false,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasFallbackTest, NestedMasksEndInnerFirst) {
    renderer->beginMask(MaskMode::alpha, AABB(0, 0, 40, 40), 0, 1);
    renderer->beginMask(MaskMode::alpha, AABB(0, 0, 40, 40), 0, 1);
    fillRect({0, 0, 40, 40}, 0xFF00FF00);
    renderer->beginMaskSource();
    EXPECT_EQ(canvas->saveCount(), 3);
    fillRect({0, 0, 40, 20}, 0xFF000000);  // inner: top half
    renderer->endMask();
    renderer->beginMaskSource();
    EXPECT_EQ(canvas->saveCount(), 2);
    fillRect({0, 0, 20, 40}, 0xFF000000);  // outer: left half
    renderer->endMask();
    EXPECT_EQ(canvas->saveCount(), 0);
    EXPECT_EQ(at(10, 10), 0xFF00FF00u);
    EXPECT_EQ(qAlpha(at(30, 10)), 0);
    EXPECT_EQ(qAlpha(at(10, 30)), 0);
    EXPECT_EQ(qAlpha(at(30, 30)), 0);
}

TEST_F(CanvasFallbackTest, FourLayersAtTheDeepestPointAndUnbalancedCallsIgnored) {
    renderer->endMask();
    renderer->beginMaskSource();
    EXPECT_EQ(canvas->saveCount(), 0);
    renderer->beginMask(MaskMode::alpha, AABB(0, 0, 10, 10), 0, 1);
    renderer->beginMask(MaskMode::luminance, AABB(0, 0, 10, 10), 0, 1);
    renderer->beginMaskSource();
    renderer->endMask();
    renderer->beginMaskSource();
    EXPECT_EQ(canvas->saveCount(), 2);
    renderer->endMask();
    renderer->endMask();
    EXPECT_EQ(canvas->saveCount(), 0);
}

TEST_F(CanvasFallbackTest, EmbeddedImageDecodesBeforeTheFileIsHandedOutAndThenDraws) {
    // What a runtime file's embedded image goes through: decoded by the app.
    const QByteArray png = solidPng(0xFF00FF00);
    NativeHandle native = render->decodeRenderImage(
        factory->handle(), reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_NE(native, nullptr);
    FFIRenderImage image(*render, native);
    bool ready = false;
    factory->completedDecodingFile(true, [&] { ready = true; });
    EXPECT_FALSE(ready);

    renderer->drawImage(image, BlendMode::srcOver, 1.0);
    EXPECT_EQ(qAlpha(at(1, 1)), 0) << "not decoded yet: nothing drawn";
    runQueued();
    EXPECT_TRUE(ready);
    EXPECT_EQ(image.width(), 4);
    renderer->drawImage(image, BlendMode::srcOver, 1.0);
    EXPECT_EQ(at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(qAlpha(at(5, 5)), 0);
}

TEST_F(CanvasFallbackTest, CompletedDecodingFileWaitsForEveryImageOnce) {
    const QByteArray png = solidPng(0xFF0000FF);
    const QByteArray junk("not an image");
    std::vector<std::unique_ptr<FFIRenderImage>> images;
    for (const QByteArray* bytes : {&png, &junk, &png}) {
        images.push_back(std::make_unique<FFIRenderImage>(
            *render, render->decodeRenderImage(factory->handle(),
                                               reinterpret_cast<const uint8_t*>(bytes->data()),
                                               bytes->size())));
    }
    bool failed = false;
    factory->completedDecodingFile(false, [&] { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_EQ(factory->loadingImages(), 3u) << "a failed load leaves the list";

    int done = 0;
    factory->completedDecodingFile(true, [&] { ++done; });
    queue.front()();
    queue.pop_front();
    EXPECT_EQ(done, 0);
    runQueued();
    EXPECT_EQ(done, 1) << "the undecodable image completes too";
    factory->completedDecodingFile(true, [&] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(images[1]->width(), 0);
}

TEST_F(CanvasFallbackTest, DecodeFinishingAfterDeletionLeavesTheFreedImageAlone) {
    const QByteArray png = solidPng(0xFFFF0000);
    NativeHandle native = render->decodeRenderImage(
        factory->handle(), reinterpret_cast<const uint8_t*>(png.data()), png.size());
    const uint64_t id = tresk->treskRenderImageId(native);
    EXPECT_EQ(factory->images().count(id), 1u);
    bool ready = false;
    factory->completedDecodingFile(true, [&] { ready = true; });

    render->deleteRenderImage(native);
    factory->processScheduledDeletions();  // reported, and the native image freed
    EXPECT_EQ(factory->images().count(id), 0u);
    // Setting the size of the freed image would be a use after free.
    runQueued();
    EXPECT_TRUE(ready);
}

TEST_F(CanvasFallbackTest, MeshesDrawTexturedAndBadListsAreSkipped) {
    const QByteArray png = solidPng(0xFF0000FF);
    auto image = factory->decodeImage(std::vector<uint8_t>(png.begin(), png.end()));
    ASSERT_TRUE(image);
    auto vertices = factory->makeVertexBuffer(4);
    auto uvs = factory->makeVertexBuffer(4);
    auto indices = factory->makeIndexBuffer(6);
    static_cast<FFIVertexRenderBuffer&>(*vertices).setVertices({0, 0, 20, 0, 20, 20, 0, 20});
    static_cast<FFIVertexRenderBuffer&>(*uvs).setVertices({0, 0, 1, 0, 1, 1, 0, 1});
    static_cast<FFIIndexRenderBuffer&>(*indices).setIndices(
        std::make_shared<const std::vector<uint16_t>>(std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    renderer->drawImageMesh(*image, *vertices, *uvs, *indices, BlendMode::srcOver, 1.0);
    EXPECT_EQ(at(5, 15), 0xFF0000FFu);
    EXPECT_EQ(at(15, 5), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(at(30, 30)), 0);

    // The same image through mirrors that do not agree: nothing is read or drawn.
    const uint64_t imageId =
        tresk->treskRenderImageId(static_cast<FFIRenderImage&>(*image).handle());
    const float three[] = {20, 20, 40, 20, 40, 40};
    const float two[] = {0, 0, 1, 0};
    const uint16_t past[] = {0, 1, 7};
    const uint16_t fine[] = {0, 1, 2};
    FFITreskFactory::updateVertexBuffer(9001, three, 3);
    FFITreskFactory::updateVertexBuffer(9002, two, 2);
    FFITreskFactory::updateVertexBuffer(9003, three, 3);
    FFITreskFactory::updateIndexBuffer(9004, past, 3);
    FFITreskFactory::updateIndexBuffer(9005, fine, 3);
    auto* handle = static_cast<KavoRenderer*>(renderer->nativeRenderer());
    FFITreskFactory::drawNativeMesh(handle, imageId, 9001, 9002, 9005, 3, 3, 0, 3, 1);
    FFITreskFactory::drawNativeMesh(handle, imageId, 9001, 9003, 9004, 3, 3, 0, 3, 1);
    EXPECT_EQ(qAlpha(at(38, 22)), 0);
    FFITreskFactory::drawNativeMesh(handle, imageId, 9001, 9001, 9005, 3, 3, 0, 3, 1);
    EXPECT_NE(qAlpha(at(38, 22)), 0) << "agreeing lists draw";
    for (uint64_t id : {9001, 9002, 9003}) FFITreskFactory::deleteVertexBuffer(id);
    for (uint64_t id : {9004, 9005}) FFITreskFactory::deleteIndexBuffer(id);
}

TEST_F(CanvasFallbackTest, RendererDeletionKeepsALiveCanvasEntry) {
    auto other = std::make_shared<TreskCanvas>(painter);
    auto kept = std::make_unique<TreskRendererFFI>(factory, other);
    const std::size_t entries = factory->canvasEntries();
    kept->dispose();
    kept->dispose();
    factory->processScheduledDeletions();
    EXPECT_EQ(factory->canvasEntries(), entries) << "its canvas is still referenced";
    kept.reset();
    other.reset();
    auto gone = std::make_unique<TreskRendererFFI>(
        factory, std::make_shared<TreskCanvas>(painter));
    const std::size_t withGone = factory->canvasEntries();
    gone.reset();  // the renderer held the last reference to its canvas
    factory->processScheduledDeletions();
    EXPECT_EQ(factory->canvasEntries(), withGone - 1);
}

// Counts deletions of native renderers on the way to the library.
class CountingSource : public SymbolSource {
public:
    explicit CountingSource(SymbolSource& inner) : inner_(inner) {
        real() = reinterpret_cast<void (*)(NativeHandle)>(inner.lookup("deleteTreskRenderer"));
        deletions() = 0;
    }
    void* lookup(const char* name) override {
        if (std::strcmp(name, "deleteTreskRenderer") == 0) {
            return reinterpret_cast<void*>(&countingDelete);
        }
        return inner_.lookup(name);
    }
    static int& deletions() {
        static int n = 0;
        return n;
    }

private:
    static void (*&real())(NativeHandle) {
        static void (*fn)(NativeHandle) = nullptr;
        return fn;
    }
    static void countingDelete(NativeHandle renderer) {
        ++deletions();
        real()(renderer);
    }
    SymbolSource& inner_;
};

TEST_F(CanvasFallbackTest, DisposeTwiceDeletesTheNativeRendererOnce) {
    CountingSource counting(*library);
    TreskBindings countingTresk(counting);
    auto countingFactory = std::make_shared<FFITreskFactory>(*render, countingTresk, true);
    {
        TreskRendererFFI r(countingFactory, canvas);
        r.dispose();
        r.dispose();
        // Drawing after dispose reaches the library with no renderer.
        fillRect({0, 0, 1, 1}, 0xFFFFFFFF);
    }
    EXPECT_EQ(CountingSource::deletions(), 1);
    countingFactory->processScheduledDeletions();
}

}  // namespace
}  // namespace kavo::native
