// The canvas-fallback factory as the application sees it: what reaches the
// callbacks, when, and that nothing is called through a renderer that is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_test_support.hpp"

namespace {

using kavo::native::testing::Commands;

// Every callback appends its name (and the object id where there is one).
struct TreskLog {
    static std::vector<std::string>& calls() {
        static std::vector<std::string> log;
        return log;
    }
    static void add(const char* name, uint64_t id = 0) {
        calls().push_back(std::string(name) + (id != 0 ? ":" + std::to_string(id) : ""));
    }
    static void decodeImage(KavoRenderImage*, uint64_t id, const uint8_t*, size_t) {
        add("decodeImage", id);
    }
    static void deleteImage(uint64_t id) { add("deleteImage", id); }
    static void drawPath(KavoRenderer*, uint64_t path, uint64_t, float) { add("drawPath", path); }
    static void drawImage(KavoRenderer*, uint64_t id, uint8_t, uint8_t, float) {
        add("drawImage", id);
    }
    static void drawMesh(KavoRenderer*, uint64_t, uint64_t, uint64_t, uint64_t, uint32_t, uint32_t,
                         uint8_t, uint8_t, float) {
        add("drawMesh");
    }
    static void updatePath(uint64_t id, const float*, const uint8_t*, size_t, uint8_t) {
        add("updatePath", id);
    }
    static void clipPath(KavoRenderer*, uint64_t id) { add("clipPath", id); }
    static void save(KavoRenderer*) { add("save"); }
    static void restore(KavoRenderer*) { add("restore"); }
    static void transform(KavoRenderer*, float, float, float, float, float, float) {
        add("transform");
    }
    static void updatePaint(uint64_t id, const uint8_t*, size_t) { add("updatePaint", id); }
    static void updateIndices(uint64_t id, const uint16_t*, size_t) { add("updateIndices", id); }
    static void updateVertices(uint64_t id, const float*, size_t) { add("updateVertices", id); }
    static void deletePath(uint64_t id) { add("deletePath", id); }
    static void deletePaint(uint64_t id) { add("deletePaint", id); }
    static void deleteVertices(uint64_t id) { add("deleteVertices", id); }
    static void deleteIndices(uint64_t id) { add("deleteIndices", id); }
    static void deleteRenderer(KavoRenderer*) { add("deleteRenderer"); }
};

class TreskFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        TreskLog::calls().clear();
        factory = makeTreskFactory();
        initFactoryCallbacks(factory, &TreskLog::decodeImage, &TreskLog::deleteImage,
                             &TreskLog::drawPath, &TreskLog::drawImage, &TreskLog::drawMesh,
                             &TreskLog::updatePath, &TreskLog::clipPath, &TreskLog::save,
                             &TreskLog::restore, &TreskLog::transform, &TreskLog::updatePaint,
                             &TreskLog::updateIndices, &TreskLog::updateVertices,
                             &TreskLog::deletePath, &TreskLog::deletePaint,
                             &TreskLog::deleteVertices, &TreskLog::deleteIndices,
                             &TreskLog::deleteRenderer);
    }
    void TearDown() override { deleteTreskFactory(factory); }

    KavoFactory* asFactory() const { return reinterpret_cast<KavoFactory*>(factory); }
    KavoTreskFactory* factory = nullptr;
};

TEST_F(TreskFactoryTest, ChangesReachTheAppOnceAtTheNextDraw) {
    KavoRenderer* renderer = makeTreskRenderer(factory);
    KavoRenderPath* path = Commands().rect(0, 0, 1, 1).make(asFactory());
    KavoRenderPaint* paint = makeRenderPaint(asFactory());
    drawPath(renderer, path, paint);
    drawPath(renderer, path, paint);
    rewindRenderPath(path);
    drawPath(renderer, path, paint);
    EXPECT_EQ(TreskLog::calls(),
              (std::vector<std::string>{"updatePath:1", "updatePaint:2", "drawPath:1", "drawPath:1",
                                        "updatePath:1", "drawPath:1"}));
    TreskLog::calls().clear();
    deleteRenderPath(path);
    deleteRenderPaint(paint);
    deleteTreskRenderer(renderer);
    EXPECT_TRUE(TreskLog::calls().empty()) << "deletions wait for the pass";
    processScheduledDeletions(factory);
    EXPECT_EQ(TreskLog::calls(),
              (std::vector<std::string>{"deletePath:1", "deletePaint:2", "deleteRenderer"}));
}

TEST_F(TreskFactoryTest, ARendererBeingDeletedIgnoresCallsAndSecondDeletes) {
    KavoRenderer* renderer = makeTreskRenderer(factory);
    deleteTreskRenderer(renderer);
    save(renderer);
    transform(renderer, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(rendererBeginMask(renderer, asFactory(), 1, 0, 0, 0, 1, 1, 1), nullptr);
    deleteTreskRenderer(renderer);
    EXPECT_TRUE(TreskLog::calls().empty());
    processScheduledDeletions(factory);
    EXPECT_EQ(TreskLog::calls(), (std::vector<std::string>{"deleteRenderer"}));
}

TEST_F(TreskFactoryTest, IndexMemoryOutlivesTheDeleteUntilThePass) {
    KavoRenderBuffer* indices = makeIndexRenderBuffer(asFactory(), 3);
    auto* data = static_cast<uint16_t*>(mapRenderBuffer(indices));
    data[2] = 7;
    unmapRenderBuffer(indices);
    deleteRenderBuffer(indices);
    EXPECT_EQ(data[2], 7) << "the app may still read its view";
    processScheduledDeletions(factory);
    EXPECT_EQ(TreskLog::calls(),
              (std::vector<std::string>{"updateIndices:1", "deleteIndices:1"}));
}

TEST(TreskFactoryUnready, AFactoryWithAMissingCallbackMakesNothingAndCallsNothing) {
    KavoTreskFactory* factory = makeTreskFactory();
    initFactoryCallbacks(factory, &TreskLog::decodeImage, &TreskLog::deleteImage, nullptr,
                         &TreskLog::drawImage, &TreskLog::drawMesh, &TreskLog::updatePath,
                         &TreskLog::clipPath, &TreskLog::save, &TreskLog::restore,
                         &TreskLog::transform, &TreskLog::updatePaint, &TreskLog::updateIndices,
                         &TreskLog::updateVertices, &TreskLog::deletePath, &TreskLog::deletePaint,
                         &TreskLog::deleteVertices, &TreskLog::deleteIndices,
                         &TreskLog::deleteRenderer);
    EXPECT_EQ(makeTreskRenderer(factory), nullptr);
    EXPECT_EQ(makeTreskRenderImage(factory), nullptr);
    deleteTreskFactory(factory);
}

}  // namespace
