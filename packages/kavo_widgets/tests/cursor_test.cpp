#include "kavo_widgets/controls/cursor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavo_widgets/controls/cursor_view.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;

class RecordingCursorPlatform : public SystemCursorPlatform {
public:
    void registerCursor(const std::string& name, const std::vector<std::uint8_t>&, int, int, int,
                        int) override {
        calls.push_back("registerCursor " + name);
    }
    void activateCursor(const std::string& name) override {
        calls.push_back("activateCursor " + name);
    }
    void resetCursor() override { calls.push_back("resetCursor"); }
    void hide() override { calls.push_back("hide"); }
    void show() override { calls.push_back("show"); }
    std::vector<std::string> calls;
};

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_shared<RecordingCursorPlatform>();
        SystemCursorPlatform::setInstance(platform);
        subscription = cursor.listen([this] { ++notifications; });
    }
    void TearDown() override { SystemCursorPlatform::setInstance(nullptr); }
    std::vector<std::string>& calls() { return platform->calls; }

    std::shared_ptr<RecordingCursorPlatform> platform;
    Cursor cursor;
    utilities::Subscription subscription;
    int notifications = 0;
};

TEST_F(CursorTest, KeyedRequestAfterHideShowsThenActivates) {
    auto hidden = cursor.hide();
    EXPECT_TRUE(cursor.isHidden());
    auto k = cursor.withCursorKey("k");
    EXPECT_EQ(calls(), (std::vector<std::string>{"hide", "show", "activateCursor k"}));
    EXPECT_FALSE(cursor.isHidden());
    EXPECT_EQ(cursor.instances().size(), 1u);
}

TEST_F(CursorTest, RepeatedKeyIsSentOnce) {
    auto a = cursor.withCursorKey("grab");
    auto b = cursor.withCursorKey("grab");
    b->remove();
    EXPECT_EQ(calls(), (std::vector<std::string>{"activateCursor grab"}));
    EXPECT_EQ(notifications, 3);  // notified even when nothing shown changed
}

TEST_F(CursorTest, EmptyStackRestoresDefault) {
    auto a = cursor.withCursorKey("grab");
    a->remove();
    auto h = cursor.hide();
    h->remove();
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"activateCursor grab", "resetCursor", "hide", "show"}));
}

TEST_F(CursorTest, RemovalWithoutUpdateDefersToNextUpdate) {
    auto a = cursor.withCursorKey("a");
    auto b = cursor.withCursorKey("b");
    const int before = notifications;
    b->remove(false);
    EXPECT_EQ(calls(), (std::vector<std::string>{"activateCursor a", "activateCursor b"}));
    EXPECT_EQ(notifications, before);
    auto c = cursor.withCursorKey("a");
    EXPECT_EQ(calls().back(), "activateCursor a");
}

TEST_F(CursorTest, ShowWithKeyedTopDoesNothing) {
    auto a = cursor.withCursorKey("a");
    const int before = notifications;
    cursor.show();
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(cursor.instances().size(), 1u);
}

TEST_F(CursorTest, RemovingFromBelowTheTopChangesNothingShown) {
    auto a = cursor.withCursorKey("a");
    auto b = cursor.withCursorKey("b");
    a->remove();
    EXPECT_EQ(calls(), (std::vector<std::string>{"activateCursor a", "activateCursor b"}));
}

TEST_F(CursorTest, BuilderRequestHidesTheSystemCursorButIsNotAHide) {
    auto a = cursor.withCursorKey("a");
    auto drawn = cursor.withBuilder([](Build&) {});
    EXPECT_FALSE(cursor.isHidden());
    EXPECT_EQ(calls(), (std::vector<std::string>{"activateCursor a", "resetCursor", "hide"}));
}

TEST(CursorViewTest, GivesDescendantsItsCursorAndTracksThePointer) {
    ViewTester tester;
    Cursor* seen = nullptr;
    int moves = 0;
    int downs = 0;
    struct Reader : View {
        Cursor** out = nullptr;
        void build(Build&) override { *out = CustomCursor::of(*this); }
    };
    tester.mount([&](Build& b) {
        b.add<CursorView>(
            {.child =
                 [&](Build& b) {
                     b.addPlain<Reader>().out = &seen;
                     b.add<PointerListener>(
                         {.behavior = HitTestBehavior::opaque});  // content that is hit
                 },
             .onPointerDown = [&](PropagatingEvent&) { ++downs; },
             .onPointerUp = {},
             .onPointerMove = [&](PropagatingEvent&) { ++moves; }});
    });
    tester.pump();
    auto* view = tester.find<CursorView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(seen, &view->cursor());
    tester.hover({30, 40});
    EXPECT_EQ(view->pointerPosition(), QPointF(30, 40));
    tester.down({30, 40});
    tester.move({35, 40});
    EXPECT_EQ(view->pointerPosition(), QPointF(35, 40));
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(CustomCursor::of(tester.host()), nullptr);
    EXPECT_EQ(CustomCursor::find(tester.host()), nullptr);
}

TEST(CursorViewTest, RequestRemovedAfterItsViewIsGoneDoesNothing) {
    SystemCursorPlatform::setInstance(std::make_shared<RecordingCursorPlatform>());
    std::shared_ptr<CursorInstance> request;
    {
        ViewTester tester;
        tester.mount([](Build& b) { b.add<CursorView>({.child = {}}); });
        request = tester.find<CursorView>()->cursor().withCursorKey("grab");
        EXPECT_NE(request->cursor(), nullptr);
    }
    EXPECT_EQ(request->cursor(), nullptr);
    request->remove();  // the stack it was on is freed
    SystemCursorPlatform::setInstance(nullptr);
}

TEST_F(CursorTest, RemovedRequestLeavesItsCursor) {
    auto a = cursor.withCursorKey("a");
    EXPECT_EQ(a->cursor(), &cursor);
    a->remove();
    EXPECT_EQ(a->cursor(), nullptr);
    a->remove();
    EXPECT_TRUE(cursor.instances().empty());
}

TEST(CursorViewTest, DrawsBuilderRequestAtThePointerAfterTheFrame) {
    SystemCursorPlatform::setInstance(std::make_shared<RecordingCursorPlatform>());
    ViewTester tester;
    struct Dot : View {
        QSize sizeHint() const override { return {4, 4}; }
    };
    tester.mount([](Build& b) { b.add<CursorView>({.child = {}}); });
    auto* view = tester.find<CursorView>();
    tester.hover({50, 60});
    auto request = view->cursor().withBuilder([](Build& b) { b.addPlain<Dot>(); });
    EXPECT_EQ(tester.findAll<Dot>().size(), 0u);  // rebuilt at the end of the frame
    tester.pump();
    tester.pump();
    auto dots = tester.findAll<Dot>();
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0]->mapTo(&tester.host(), QPoint(0, 0)), QPoint(50, 60));
    request->remove();
    tester.pump();
    tester.pump();
    EXPECT_TRUE(tester.findAll<Dot>().empty());
    SystemCursorPlatform::setInstance(nullptr);
}

}  // namespace
}  // namespace kavo::ui
