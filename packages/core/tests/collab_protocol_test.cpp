#include "core/collab/coop_protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/change_set/change_set.hpp"
#include "decode_error_support.hpp"
#include "utilities/tests/byte_literals.hpp"

namespace kavo::core {
namespace {

std::shared_ptr<ChangeSet> addition(int64_t number, Id id, int64_t typeKey) {
    return std::make_shared<ChangeSet>(
        number, std::vector<ObjectChanges>{
                    ObjectChanges{id, {Change{1, bytes({static_cast<int>(typeKey)})}}}});
}

TEST(CoopProtocolTest, HelloWithoutVersionReadsAsOldServer) {
    auto message = decodeServerMessage(bytes({0x00, 0x11}));
    auto& hello = std::get<CoopHello>(message);
    EXPECT_EQ(hello.clientId, 17);
    EXPECT_FALSE(hello.serverChangeId);
    EXPECT_FALSE(hello.protocolVersion);
}

TEST(CoopProtocolTest, HelloWithServerChangeIdAndVersion) {
    auto frame = bytes({0x00, 0x11, 0xC8, 0x01, 0x08});
    auto hello = std::get<CoopHello>(decodeServerMessage(frame));
    EXPECT_EQ(hello.clientId, 17);
    EXPECT_EQ(hello.serverChangeId, 200);
    EXPECT_EQ(hello.protocolVersion, 8);
    EXPECT_EQ(encodeHello(17, 200, 8), frame);
}

TEST(CoopProtocolTest, ClientMessagesHaveTheirGoldenBytes) {
    EXPECT_EQ(encodePing(), bytes({0x09}));
    auto chat = encodeChatPayload("hi");
    EXPECT_EQ(encodeOwnPlayerData(playerDataChat, chat),
              bytes({0x08, 0x02, 0x03, 0x02, 0x68, 0x69}));
    EXPECT_EQ(encodeSync(5, {}), bytes({0x03, 0x05}));
    EXPECT_EQ(encodeSync(5, {addition(33, Id(7, 3), 1)}),
              bytes({0x03, 0x05, 0x21, 0x01, 0x07, 0x03, 0x01, 0x01, 0x01, 0x01}));
}

TEST(CoopProtocolTest, AcceptWithoutServerChangeId) {
    auto accept = std::get<CoopAccept>(decodeServerMessage(bytes({0x05, 0x20})));
    EXPECT_EQ(accept.changeSetNumber, 32);
    EXPECT_FALSE(accept.serverChangeId);
    auto reject = std::get<CoopReject>(decodeServerMessage(bytes({0x06, 0x21, 0x64})));
    EXPECT_EQ(reject.changeSetNumber, 33);
    EXPECT_EQ(reject.serverChangeId, 100);
}

TEST(CoopProtocolTest, KindTwelveAndUpIsAChangeSetNumberedByTheKind) {
    auto frame = bytes({0x28, 0x01, 0x07, 0x03, 0x02, 0x01, 0x01, 0x01, 0x04, 0x01, 0x41});
    auto message = decodeServerMessage(frame);
    const auto& changeSet = *std::get<CoopChangeSetMessage>(message).changeSet;
    EXPECT_EQ(changeSet.id(), 40);
    ASSERT_EQ(changeSet.objects().size(), 1u);
    EXPECT_EQ(changeSet.objects()[0].objectId, Id(7, 3));
    ASSERT_EQ(changeSet.objects()[0].changes.size(), 2u);
    EXPECT_EQ(changeSet.objects()[0].changes[1].key, 4);
    EXPECT_EQ(changeSet.objects()[0].changes[1].value, bytes({0x41}));
    EXPECT_EQ(encodeChangeSet(changeSet), frame);
    EXPECT_EQ(
        std::get<CoopChangeSetMessage>(decodeServerMessage(bytes({0x0C, 0x00}))).changeSet->id(),
        12);
}

TEST(CoopProtocolTest, ServerListsRoundTrip) {
    std::vector<CoopPlayerRecord> players{{5, 900}, {6, 901}};
    EXPECT_EQ(std::get<CoopPlayers>(decodeServerMessage(encodePlayers(players))).players, players);

    std::vector<PlayerData> data{{5, playerDataCursor, encodeCursorPayload(1.5, -2)}, {6, 4, {}}};
    EXPECT_EQ(std::get<CoopPlayerDataList>(decodeServerMessage(encodePlayerDataList(data))).entries,
              data);

    auto header = std::get<CoopSyncHeader>(decodeServerMessage(encodeSyncHeader(3, 120)));
    EXPECT_EQ(header.changeSetCount, 3);
    EXPECT_EQ(header.objectCount, 120);
}

TEST(CoopProtocolTest, KindsWithoutFields) {
    EXPECT_TRUE(std::holds_alternative<CoopReady>(decodeServerMessage(bytes({0x01}))));
    EXPECT_TRUE(std::holds_alternative<CoopGoodbye>(decodeServerMessage(bytes({0x02}))));
    EXPECT_TRUE(std::holds_alternative<CoopWipe>(decodeServerMessage(bytes({0x04}))));
    EXPECT_TRUE(std::holds_alternative<CoopPing>(decodeServerMessage(bytes({0x09}))));
    EXPECT_TRUE(std::holds_alternative<CoopReserved>(decodeServerMessage(bytes({0x0A, 0x05}))));
}

TEST(CoopProtocolTest, ClientNeverReceivesSync) {
    try {
        decodeServerMessage(bytes({0x03, 0x05}));
        FAIL() << "sync was accepted";
    } catch (const CoopProtocolError& error) {
        EXPECT_STREQ(error.what(), "Client should never receive sync (gets sent only to server)");
    }
}

struct BadFrame {
    const char* name;
    std::vector<uint8_t> frame;
};

class CoopProtocolBadFrameTest : public ::testing::TestWithParam<BadFrame> {};

// Cut frames and counts or lengths past the end fail cleanly, before any
// allocation of the announced size.
TEST_P(CoopProtocolBadFrameTest, FailsWithATypedError) {
    EXPECT_TRUE(test::failsWithDecodeError([&] { decodeServerMessage(GetParam().frame); }));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CoopProtocolBadFrameTest,
    ::testing::Values(BadFrame{"empty", {}}, BadFrame{"helloWithoutClient", bytes({0x00})},
                      BadFrame{"acceptWithoutNumber", bytes({0x05})},
                      BadFrame{"playersCut", bytes({0x07, 0x02, 0x01, 0x02})},
                      BadFrame{"hugePlayerCount", bytes({0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
                      BadFrame{"playerDataLengthPastEnd",
                               bytes({0x08, 0x01, 0x05, 0x01, 0x7F, 0x01})},
                      BadFrame{"syncHeaderCut", bytes({0x0B, 0x03})},
                      BadFrame{"reservedWithoutValue", bytes({0x0A})},
                      BadFrame{"changeSetObjectsPastEnd", bytes({0x20, 0x7F, 0x01})},
                      // Key 2^32 + 13 would alias key 13.
                      BadFrame{"changeSetKeyOutOfRange", bytes({0x20, 0x01, 0x01, 0x01, 0x01, 0x8D,
                                                                0x80, 0x80, 0x80, 0x10, 0x00})},
                      BadFrame{"overlongVarUint", bytes({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0x01})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoopProtocolTest, ServerSideReadsWhatTheClientSends) {
    auto sync = std::get<CoopSync>(decodeClientMessage(encodeSync(5, {addition(33, Id(7, 3), 1)})));
    EXPECT_EQ(sync.lastServerChangeId, 5);
    ASSERT_EQ(sync.changeSets.size(), 1u);
    EXPECT_EQ(sync.changeSets[0]->id(), 33);

    auto data = std::get<CoopOwnPlayerData>(
        decodeClientMessage(bytes({0x08, 0x02, 0x03, 0x02, 0x68, 0x69})));
    EXPECT_EQ(data.kind, playerDataChat);
    EXPECT_EQ(data.bytes, bytes({0x02, 0x68, 0x69}));
    EXPECT_THROW(decodeClientMessage(bytes({0x00, 0x11})), CoopProtocolError);
}

// A change set numbered like a message kind cannot travel in a sync.
TEST(CoopProtocolTest, SyncRefusesChangeSetNumbersBelowTwelve) {
    EXPECT_EQ(encodeSync(5, {addition(11, Id(7, 3), 1), addition(33, Id(7, 4), 1)}),
              encodeSync(5, {addition(33, Id(7, 4), 1)}));
    auto forged = bytes({0x03, 0x05, 0x0B, 0x00});
    EXPECT_THROW(decodeClientMessage(forged), CoopProtocolError);
}

}  // namespace
}  // namespace kavo::core
