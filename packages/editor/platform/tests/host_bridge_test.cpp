#include "editor/platform/host_bridge.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QTest>

#include "editor/platform/event_channel.hpp"
#include "editor/platform/method_channel.hpp"
#include "fake_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::editor {
namespace {

using testing::ManualLoop;

class HostBridgeTest : public ::testing::Test {
protected:
    ManualLoop loop;
    std::unique_ptr<HostBridge> bridge = std::make_unique<HostBridge>(loop.poster());
};

TEST_F(HostBridgeTest, ReplyArrivesOnALaterTurn) {
    bridge->setHostMethodHandler("c", [](const MethodCall& call, MethodReply reply) {
        reply(MethodResponse::success(ChannelValue(*call.arguments.get<std::int64_t>() * 2)));
    });
    MethodChannel channel("c", *bridge);
    std::optional<MethodResponse> got;
    channel.invokeMethod("double", 21, [&](MethodResponse r) { got = r; });
    EXPECT_FALSE(got);
    loop.run();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok());
    EXPECT_EQ(got->value, ChannelValue(42));
}

TEST_F(HostBridgeTest, UnansweredChannelIsNotImplemented) {
    MethodChannel channel("nobody", *bridge);
    std::optional<MethodResponse> got;
    channel.invokeMethod("x", {}, [&](MethodResponse r) { got = r; });
    loop.run();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, MethodResponse::Kind::notImplemented);
}

TEST_F(HostBridgeTest, SecondReplyIsIgnoredAndHandlerMayReplyLater) {
    MethodReply kept;
    bridge->setHostMethodHandler("c", [&](const MethodCall&, MethodReply reply) { kept = reply; });
    int replies = 0;
    MethodChannel("c", *bridge).invokeMethod("x", {}, [&](MethodResponse) { ++replies; });
    loop.run();
    EXPECT_EQ(replies, 0);
    kept(MethodResponse::success());
    kept(MethodResponse::error("again", "twice"));
    loop.run();
    EXPECT_EQ(replies, 1);
}

TEST_F(HostBridgeTest, NoReplyAfterTheBridgeIsGone) {
    bridge->setHostMethodHandler(
        "c", [](const MethodCall&, MethodReply reply) { reply(MethodResponse::success()); });
    int replies = 0;
    MethodChannel("c", *bridge).invokeMethod("x", {}, [&](MethodResponse) { ++replies; });
    bridge.reset();
    loop.run();
    EXPECT_EQ(replies, 0);
}

TEST_F(HostBridgeTest, HostCallsTheApplicationsHandler) {
    MethodChannel menu("menu", *bridge);
    std::string selected;
    menu.setMethodCallHandler([&](const MethodCall& call, MethodReply reply) {
        selected = *call.arguments.get<std::string>();
        reply(MethodResponse::success());
    });
    bridge->invokeApplicationMethod("menu", {"Menu.selectedCallback", "item-3"});
    EXPECT_EQ(selected, "item-3");
}

TEST_F(HostBridgeTest, EventChannelStartsOnFirstListenerAndStopsAfterLast) {
    std::shared_ptr<EventSink> sink;
    int cancels = 0;
    bridge->setStreamHandler(
        "keys", {.onListen = [&](std::shared_ptr<EventSink> s) { sink = std::move(s); },
                 .onCancel = [&] { ++cancels; }});
    EventChannel keys("keys", *bridge);
    std::vector<std::int64_t> a;
    std::vector<std::int64_t> b;
    auto subA = keys.listen([&](const ChannelValue& v) { a.push_back(*v.get<std::int64_t>()); });
    auto subB = keys.listen([&](const ChannelValue& v) { b.push_back(*v.get<std::int64_t>()); });
    ASSERT_TRUE(sink);
    sink->success(ChannelValue(1));
    EXPECT_TRUE(a.empty());  // delivered on a later turn
    loop.run();
    subA.cancel();
    sink->success(ChannelValue(2));
    loop.run();
    EXPECT_EQ(a, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(b, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(cancels, 0);
    subB.cancel();
    EXPECT_EQ(cancels, 1);
    sink->success(ChannelValue(3));  // a closed sink sends nothing
    loop.run();
    EXPECT_EQ(b.size(), 2u);
}

TEST_F(HostBridgeTest, SubscriptionOutlivingTheBridgeIsHarmless) {
    bridge->setStreamHandler("e", {.onListen = [](std::shared_ptr<EventSink>) {}, .onCancel = {}});
    auto sub = EventChannel("e", *bridge).listen([](const ChannelValue&) {});
    bridge.reset();
    sub.cancel();
    SUCCEED();
}

TEST(HostBridgeEventLoopTest, DefaultBridgeRepliesThroughTheQtEventLoop) {
    ui::testing::ViewTester bringsUpTheApplication;
    HostBridge bridge;
    bridge.setHostMethodHandler(
        "c", [](const MethodCall&, MethodReply reply) { reply(MethodResponse::success(7)); });
    std::optional<MethodResponse> got;
    MethodChannel("c", bridge).invokeMethod("x", {}, [&](MethodResponse r) { got = r; });
    EXPECT_FALSE(got);
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 2000));
    EXPECT_EQ(got->value, ChannelValue(7));
}

TEST(ChannelValueTest, MapLookup) {
    ChannelValue v(ChannelValue::Map{{"name", "grab"}, {"hotX", 3}});
    ASSERT_NE(v.find("name"), nullptr);
    EXPECT_EQ(*v.find("name")->get<std::string>(), "grab");
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(v.find("hotX")->get<std::string>(), nullptr);
    EXPECT_EQ(ChannelValue(3).find("x"), nullptr);
}

}  // namespace
}  // namespace kavo::editor
