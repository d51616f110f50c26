#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/document/player_roster.hpp"
#include "utilities/async/fake_timers.hpp"

namespace kavo::model {
namespace {

class FakeArtists : public KavoArtists {
public:
    void loadUsers(const std::vector<int64_t>& userIds,
                   std::function<void(std::vector<ArtistProfile>)> done) override {
        requests.push_back(userIds);
        pending.push_back(std::move(done));
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("offline");
        }
    }
    std::vector<std::vector<int64_t>> requests;
    std::vector<std::function<void(std::vector<ArtistProfile>)>> pending;
    bool throwNext = false;
};

class PlayerRosterTest : public ::testing::Test {
protected:
    void SetUp() override { utilities::setTimerSource(&timers); }
    void TearDown() override { utilities::setTimerSource(nullptr); }

    std::shared_ptr<ClientSidePlayer> join(PlayerRoster& roster, int64_t clientId,
                                           int64_t userId) {
        auto player = std::make_shared<ClientSidePlayer>(clientId, userId, false);
        current.push_back(player);
        roster.added(player);
        roster.changed(current);
        return player;
    }

    utilities::FakeTimers timers;
    std::shared_ptr<FakeArtists> artists = std::make_shared<FakeArtists>();
    std::vector<std::shared_ptr<core::Player>> current;
};

TEST_F(PlayerRosterTest, ChangesWithinTheWaitMakeOneRequestForDistinctUsers) {
    PlayerRoster roster(artists);
    auto a = join(roster, 1, 70);
    timers.advance(std::chrono::milliseconds(200));
    auto b = join(roster, 2, 71);
    timers.advance(std::chrono::milliseconds(200));
    auto c = join(roster, 3, 70);  // same user on a second client
    EXPECT_EQ(roster.clientPlayers().value().size(), 3u);
    timers.advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(artists->requests.empty());
    timers.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(artists->requests.size(), 1u);
    EXPECT_EQ(artists->requests[0], (std::vector<int64_t>{70, 71}));
    EXPECT_EQ(roster.dirtyCount(), 0u);

    artists->pending[0]({{70, "Ada", ""}});
    ASSERT_TRUE(a->user().value());
    EXPECT_EQ(a->user().value()->name, "Ada");
    EXPECT_EQ(c->user().value(), a->user().value());
    EXPECT_FALSE(b->user().value());

    // Nothing dirty: a later change asks for nobody.
    roster.changed(current);
    timers.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(artists->requests.size(), 1u);
}

TEST_F(PlayerRosterTest, APlayerThatLeftBeforeTheLoadIsNotAskedFor) {
    PlayerRoster roster(artists);
    join(roster, 1, 70);
    auto gone = join(roster, 2, 71);
    current.pop_back();
    roster.removed(gone);
    roster.changed(current);
    timers.advance(std::chrono::milliseconds(300));
    ASSERT_EQ(artists->requests.size(), 1u);
    EXPECT_EQ(artists->requests[0], (std::vector<int64_t>{70}));
    EXPECT_EQ(roster.clientPlayers().value().size(), 1u);
}

TEST_F(PlayerRosterTest, AFailedRequestKeepsThePlayersForTheNextChange) {
    PlayerRoster roster(artists);
    artists->throwNext = true;
    join(roster, 1, 70);
    EXPECT_THROW(timers.advance(std::chrono::milliseconds(300)), std::runtime_error);
    EXPECT_EQ(roster.dirtyCount(), 1u);
    join(roster, 2, 71);
    timers.advance(std::chrono::milliseconds(300));
    ASSERT_EQ(artists->requests.size(), 2u);
    EXPECT_EQ(artists->requests[1], (std::vector<int64_t>{70, 71}));
}

TEST_F(PlayerRosterTest, NothingRunsAfterDisposeOrDestruction) {
    auto player = std::make_shared<ClientSidePlayer>(1, 70, false);
    {
        // A pending load dies with the roster.
        PlayerRoster roster(artists);
        roster.added(player);
        roster.changed({player});
    }
    timers.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(artists->requests.empty());

    // A late answer after dispose leaves the player alone.
    auto roster = std::make_unique<PlayerRoster>(artists);
    roster->added(player);
    roster->changed({player});
    timers.advance(std::chrono::milliseconds(300));
    ASSERT_EQ(artists->pending.size(), 1u);
    roster->dispose();
    EXPECT_TRUE(roster->clientPlayers().value().empty());
    artists->pending[0]({{70, "Ada", ""}});
    roster.reset();
    artists->pending[0]({{70, "Ada", ""}});
    EXPECT_FALSE(player->user().value());
}

TEST_F(PlayerRosterTest, WithoutArtistsTheDirtyPlayersStay) {
    PlayerRoster roster(nullptr);
    join(roster, 1, 70);
    timers.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(roster.dirtyCount(), 1u);
}

TEST_F(PlayerRosterTest, DocumentSwitchesNotifyOnlyOnChange) {
    KavoFile file;
    struct Case {
        bool (KavoFile::*get)() const;
        void (KavoFile::*set)(bool);
        utilities::ValueNotifier<bool>& (KavoFile::*notifier)();
    };
    for (const Case& row : {Case{&KavoFile::renderPaused, &KavoFile::setRenderPaused,
                                 &KavoFile::renderPausedNotifier},
                            Case{&KavoFile::suppressRuntimeGeneration,
                                 &KavoFile::setSuppressRuntimeGeneration,
                                 &KavoFile::suppressRuntimeGenerationNotifier}}) {
        int calls = 0;
        auto subscription = (file.*row.notifier)().listen([&] { ++calls; });
        EXPECT_FALSE((file.*row.get)());
        (file.*row.set)(true);
        (file.*row.set)(true);
        EXPECT_TRUE((file.*row.get)());
        (file.*row.set)(false);
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(PlayerRosterTest, DisposedDocumentHasNoPlayersAndLoadsNothing) {
    auto file = std::make_unique<KavoFile>(1, nullptr, artists);
    join(file->playerRoster(), 1, 70);
    EXPECT_EQ(file->clientPlayers().value().size(), 1u);
    file->dispose();
    EXPECT_TRUE(file->clientPlayers().value().empty());
    file.reset();
    timers.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(artists->requests.empty());
}

}  // namespace
}  // namespace kavo::model
