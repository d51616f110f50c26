#include "editor/platform/system_cursor_channel.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QWidget>

#include "editor/platform/desktop_cursor_host.hpp"
#include "fake_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::editor {
namespace {

using testing::ManualLoop;
using testing::RecordingHost;

std::vector<std::uint8_t> pngOf(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

class CursorChannelTest : public ::testing::Test {
protected:
    void SetUp() override { useSystemCursorChannel(bridge); }
    void TearDown() override { ui::SystemCursorPlatform::setInstance(nullptr); }
    ui::testing::ViewTester tester;  // brings up the application object
    ManualLoop loop;
    HostBridge bridge{loop.poster()};
};

TEST_F(CursorChannelTest, CursorStackTalksToTheHostOverTheChannel) {
    RecordingHost host(bridge, kCursorChannelName);
    ui::Cursor cursor;
    auto hidden = cursor.hide();
    auto grab = cursor.withCursorKey("grab");
    EXPECT_EQ(host.methods(), (std::vector<std::string>{"hide", "show", "activateCursor"}));
    EXPECT_EQ(*host.calls.back().arguments.find("name")->get<std::string>(), "grab");
}

TEST_F(CursorChannelTest, RegisterCarriesEveryArgument) {
    RecordingHost host(bridge, kCursorChannelName);
    ui::system_cursor::registerCursor("pen", {1, 2, 3}, 4, 5, 32, 24);
    ASSERT_EQ(host.calls.size(), 1u);
    const auto& args = host.calls[0].arguments;
    EXPECT_EQ(*args.find("pngBytes")->get<ChannelValue::Bytes>(), (ChannelValue::Bytes{1, 2, 3}));
    EXPECT_EQ(*args.find("hotX")->get<std::int64_t>(), 4);
    EXPECT_EQ(*args.find("hotY")->get<std::int64_t>(), 5);
    EXPECT_EQ(*args.find("width")->get<std::int64_t>(), 32);
    EXPECT_EQ(*args.find("height")->get<std::int64_t>(), 24);
}

TEST_F(CursorChannelTest, DesktopHostSetsTheWindowCursor) {
    QWidget window;
    DesktopCursorHost host(bridge, window);
    ui::system_cursor::registerCursor("pen", pngOf(64, 64), 2, 3, 32, 32);
    ui::system_cursor::activateCursor("pen");
    EXPECT_TRUE(host.isRegistered("pen"));
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(window.cursor().hotSpot(), QPoint(2, 3));
    ui::system_cursor::hide();
    EXPECT_EQ(window.cursor().shape(), Qt::BlankCursor);
    ui::system_cursor::show();
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
    ui::system_cursor::resetCursor();
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CursorChannelTest, DesktopHostAppliesAnEarlyActivationOnRegistration) {
    QWidget window;
    DesktopCursorHost host(bridge, window);
    ui::system_cursor::activateCursor("pen");
    EXPECT_EQ(host.activeName(), std::optional<std::string>("pen"));
    EXPECT_FALSE(window.testAttribute(Qt::WA_SetCursor));
    ui::system_cursor::registerCursor("other", pngOf(8, 8), 0, 0, 8, 8);
    EXPECT_FALSE(window.testAttribute(Qt::WA_SetCursor));
    ui::system_cursor::registerCursor("pen", pngOf(8, 8), 1, 1, 8, 8);
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(window.cursor().hotSpot(), QPoint(1, 1));
}

TEST_F(CursorChannelTest, DesktopHostRefusesBadRequests) {
    QWidget window;
    DesktopCursorHost host(bridge, window);
    MethodChannel channel(kCursorChannelName, bridge);
    std::vector<std::string> codes;
    auto record = [&](MethodResponse r) { codes.push_back(r.ok() ? "ok" : r.errorCode); };
    channel.invokeMethod("activateCursor", ChannelValue::Map{}, record);
    channel.invokeMethod("registerCursor", ChannelValue::Map{{"name", "x"}}, record);
    channel.invokeMethod("registerCursor",
                         ChannelValue::Map{{"name", "x"},
                                           {"pngBytes", ChannelValue::Bytes{1, 2}},
                                           {"hotX", 0},
                                           {"hotY", 0},
                                           {"width", 8},
                                           {"height", 8}},
                         record);
    channel.invokeMethod("spin", {}, [&](MethodResponse r) {
        codes.push_back(r.kind == MethodResponse::Kind::notImplemented ? "not implemented" : "?");
    });
    loop.run();
    EXPECT_EQ(codes, (std::vector<std::string>{"bad_arguments", "bad_arguments", "bad_image",
                                               "not implemented"}));
    EXPECT_FALSE(window.testAttribute(Qt::WA_SetCursor));
}

}  // namespace
}  // namespace kavo::editor
