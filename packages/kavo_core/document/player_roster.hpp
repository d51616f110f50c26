#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/collab/player.hpp"
#include "kavo_core/scripting/code/code_player_data.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::model {

// A collaborator's profile as the backend knows it.
struct ArtistProfile {
    int64_t userId = 0;
    std::string name;
    std::string avatarUrl;
    bool operator==(const ArtistProfile&) const = default;
};

// Resolves user ids to profiles. `done` may run later (after a request) or
// not at all; the roster ignores answers that come after it went away.
class KavoArtists {
public:
    virtual ~KavoArtists() = default;
    virtual void loadUsers(const std::vector<int64_t>& userIds,
                           std::function<void(std::vector<ArtistProfile>)> done) = 0;
};

// A collaborator on this document, with the profile loaded for its user.
// On-stage cursors follow `user()`.
class ClientSidePlayer : public CodePlayer {
public:
    ClientSidePlayer(int64_t clientId, int64_t userId, bool isSelf)
        : CodePlayer(clientId, userId), isSelf_(isSelf) {}
    bool isSelf() const { return isSelf_; }
    utilities::ValueNotifier<std::shared_ptr<const ArtistProfile>>& user() { return user_; }

private:
    bool isSelf_;
    utilities::ValueNotifier<std::shared_ptr<const ArtistProfile>> user_;
};

// The document's collaborators: the current list, and the players whose
// profiles are still to load. Profile loads are debounced so a burst of
// joins makes one request. UI thread only.
class PlayerRoster {
public:
    using Players = std::vector<std::shared_ptr<ClientSidePlayer>>;
    static constexpr std::chrono::milliseconds loadDelay{300};

    explicit PlayerRoster(std::shared_ptr<KavoArtists> artists);
    ~PlayerRoster();
    PlayerRoster(const PlayerRoster&) = delete;
    PlayerRoster& operator=(const PlayerRoster&) = delete;

    void added(const std::shared_ptr<core::Player>& player);
    void removed(const std::shared_ptr<core::Player>& player);
    // Publishes the current players and restarts the wait before loading.
    void changed(const std::vector<std::shared_ptr<core::Player>>& current);

    utilities::ValueNotifier<Players>& clientPlayers() { return clientPlayers_; }
    std::size_t dirtyCount() const { return dirty_.size(); }
    // Forgets everyone and drops a pending load; late answers are ignored.
    void dispose();

private:
    void loadUsers();

    std::shared_ptr<KavoArtists> artists_;
    Players dirty_;
    utilities::ValueNotifier<Players> clientPlayers_;
    utilities::DebounceCallback load_;
    // Answers of the artists service check this before touching players.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavo::model
