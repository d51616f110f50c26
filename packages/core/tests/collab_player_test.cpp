#include "core/collab/player.hpp"

#include <gtest/gtest.h>

#include "collab_test_support.hpp"
#include "core/collab/coop_protocol.hpp"

namespace kavo::core {
namespace {

using namespace std::chrono_literals;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        player.setCursorChangedListener([this] { notifications++; });
    }

    test::ManualTimers timers;
    Player player{6, 101};
    int notifications = 0;
};

TEST_F(PlayerTest, CursorAndChatSettleIntoOneNotification) {
    player.receivePlayerData({6, playerDataCursor, encodeCursorPayload(1.5, -2)});
    player.receivePlayerData({6, playerDataChat, encodeChatPayload("hello")});
    EXPECT_EQ(player.cursorX(), 1.5);
    EXPECT_EQ(player.cursorY(), -2);
    EXPECT_EQ(player.chat(), "hello");
    EXPECT_EQ(notifications, 0);
    ASSERT_TRUE(timers.fire(15ms));
    EXPECT_FALSE(timers.has(15ms));
    EXPECT_EQ(notifications, 1);
}

TEST_F(PlayerTest, OtherKindsAndMalformedPayloadsChangeNothing) {
    player.receivePlayerData({6, 4, {1, 2, 3}});
    player.receivePlayerData({6, playerDataCursor, {0, 0, 0}});
    player.receivePlayerData({6, playerDataChat, {0x02, 0xFF, 0xFE}});
    EXPECT_EQ(player.cursorX(), 0);
    EXPECT_EQ(player.chat(), "");
    EXPECT_FALSE(timers.has(15ms));
}

}  // namespace
}  // namespace kavo::core
