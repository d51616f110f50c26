#include "kavo_core/document/player_roster.hpp"

#include <algorithm>
#include <set>

namespace kavo::model {

PlayerRoster::PlayerRoster(std::shared_ptr<KavoArtists> artists) : artists_(std::move(artists)) {
    // The destructor cancels the timer, so the plain pointer never dangles.
    load_ = utilities::makeDebounceCallback([this] { loadUsers(); });
}

PlayerRoster::~PlayerRoster() { dispose(); }

void PlayerRoster::added(const std::shared_ptr<core::Player>& player) {
    auto clientPlayer = std::dynamic_pointer_cast<ClientSidePlayer>(player);
    if (!clientPlayer) return;
    if (std::find(dirty_.begin(), dirty_.end(), clientPlayer) == dirty_.end())
        dirty_.push_back(std::move(clientPlayer));
}

void PlayerRoster::removed(const std::shared_ptr<core::Player>& player) {
    std::erase_if(dirty_, [&](const auto& dirty) { return dirty == player; });
}

void PlayerRoster::changed(const std::vector<std::shared_ptr<core::Player>>& current) {
    Players players;
    for (const auto& player : current) {
        if (auto clientPlayer = std::dynamic_pointer_cast<ClientSidePlayer>(player))
            players.push_back(std::move(clientPlayer));
    }
    clientPlayers_.setValue(std::move(players));
    if (load_) utilities::debounce(load_, loadDelay, true);
}

void PlayerRoster::dispose() {
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    if (load_) utilities::cancelDebounce(load_);
    dirty_.clear();
    clientPlayers_.setValue({});
}

void PlayerRoster::loadUsers() {
    if (dirty_.empty() || !artists_) return;
    Players listed;
    listed.swap(dirty_);
    std::set<int64_t> ids;
    for (const auto& player : listed) ids.insert(player->userId());
    std::weak_ptr<bool> alive = alive_;
    auto done = [alive, listed](std::vector<ArtistProfile> users) {
        auto token = alive.lock();
        if (!token || !*token) return;
        for (auto& user : users) {
            auto profile = std::make_shared<const ArtistProfile>(std::move(user));
            for (const auto& player : listed) {
                if (player->userId() == profile->userId) player->user().setValue(profile);
            }
        }
    };
    try {
        artists_->loadUsers(std::vector<int64_t>(ids.begin(), ids.end()), std::move(done));
    } catch (...) {
        // Keep them dirty so the next change asks again.
        for (auto& player : listed) {
            if (std::find(dirty_.begin(), dirty_.end(), player) == dirty_.end())
                dirty_.push_back(std::move(player));
        }
        throw;
    }
}

}  // namespace kavo::model
