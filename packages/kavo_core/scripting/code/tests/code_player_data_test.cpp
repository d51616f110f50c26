#include <gtest/gtest.h>

#include "code_test_support.hpp"
#include "kavo_core/document/player_roster.hpp"
#include "kavo_core/scripting/code/code_player_data.hpp"

namespace kavo::model {
namespace {

using code_test::CodeFixture;
using core::Id;

TEST(CodeCursorPlayerData, BothKindsRoundTrip) {
    WireCodeCursors cursors;
    cursors.codeFileId = Id(5, 100);
    WireCodeCursor a;
    a.startLine = {1, 1};
    a.startCodePoint = {3, 2};
    a.endLine = {2, 1};
    a.endCodePoint = {-1, 1};
    cursors.cursors.push_back(a);
    EXPECT_EQ(decodeCodeCursors(3, encodeCodeCursors(3, cursors)), cursors);
    WireCodeCursor b;
    b.startLine = {1, 1};
    b.startCharId = Id(5, 1002);
    b.endLine = {int64_t{1} << 55, 3};
    b.endCharId = Id(6, 7);
    WireCodeCursors byId{Id(5, 100), {b}};
    EXPECT_EQ(decodeCodeCursors(7, encodeCodeCursors(7, byId)), byId);
    EXPECT_EQ(decodeCodeCursors(3, emptyCodeCursorsPayload()), (WireCodeCursors{}));
}

TEST(CodeCursorPlayerData, MalformedMessagesAreDroppedWhole) {
    // File 5-100, then the count.
    const auto header = [](std::vector<uint8_t> count) {
        std::vector<uint8_t> out = {5, 100};
        out.insert(out.end(), count.begin(), count.end());
        return out;
    };
    // Three billion cursors claimed by a message of a few bytes.
    std::vector<uint8_t> billions = header({0x80, 0xBC, 0xC1, 0x96, 0x0B});
    for (int i = 0; i < 16; i++) billions.push_back(1);
    std::vector<uint8_t> truncated = header({1});
    for (int i = 0; i < 7; i++) truncated.push_back(1);
    std::vector<uint8_t> wide = header({1});
    for (int i = 0; i < 9; i++) wide.push_back(0xFF);
    wide.push_back(0x02);
    for (int i = 0; i < 7; i++) wide.push_back(1);
    std::vector<uint8_t> endless = header({1});
    for (int i = 0; i < 12; i++) endless.push_back(0x80);
    for (const auto& bytes : {billions, truncated, wide, endless, std::vector<uint8_t>{0x80}}) {
        EXPECT_FALSE(decodeCodeCursors(3, bytes).has_value());
        EXPECT_FALSE(decodeCodeCursors(7, bytes).has_value());
    }
    std::vector<uint8_t> full = header({1});
    for (int i = 0; i < 9; i++) full.push_back(0xFF);
    full.push_back(0x01);
    for (int i = 0; i < 7; i++) full.push_back(1);
    auto decoded = decodeCodeCursors(3, full);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->cursors.front().startLine.numerator(), -1);
}

TEST(CodeCursorPlayerData, PlayersReplaceCursorsOnlyOnWholeMessages) {
    CodeFixture f("abc\ndef");
    auto cursor = LocalCursor::withViewId(1);
    f.file.batchSyncAndCapture([&] {
        f.code->addObject(cursor);
        f.code->cursorToLocalCursor(Cursor({0, 1}, {1, 2}), *cursor);
    });
    ClientSidePlayer player(9, 1, false);
    int changes = 0;
    player.setLocalCursorsChangedListener([&] { changes++; });
    player.receivePlayerData({9, 3, localCursorsPayload(*f.code)});
    ASSERT_EQ(player.cursors().size(), 1U);
    EXPECT_EQ(player.codeFileId(), f.code->id());
    EXPECT_EQ(player.cursors().front()->computeCursor(*f.code), Cursor({0, 1}, {1, 2}));

    player.receivePlayerData({9, 7, charIdCursorsPayload(*f.code)});
    ASSERT_EQ(player.cursors().size(), 1U);
    EXPECT_TRUE(player.cursors().front()->startCharId().has_value());
    EXPECT_EQ(player.cursors().front()->computeCursor(*f.code), Cursor({0, 1}, {1, 2}));

    std::vector<uint8_t> forged = {5, 100, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    player.receivePlayerData({9, 7, forged});
    EXPECT_EQ(player.cursors().size(), 1U);
    EXPECT_EQ(changes, 2);

    std::vector<uint8_t> profile;
    player.setOnPlayerData([&](const std::vector<uint8_t>& bytes) { profile = bytes; });
    player.receivePlayerData({9, 4, {1, 2}});
    player.receivePlayerData({9, 5, {1, 2}});
    EXPECT_EQ(profile, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(player.cursors().size(), 1U);

    player.receivePlayerData({9, 3, emptyCodeCursorsPayload()});
    EXPECT_TRUE(player.cursors().empty());
    EXPECT_EQ(player.codeFileId(), Id());
}

}  // namespace
}  // namespace kavo::model
