#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/collab/coop_types.hpp"

namespace kavo::core {

// Someone on the document (this client included), as the server reported them,
// with the cursor and chat text their player data carried. Kinds the base does
// not know are left to subclasses (the code editor's players). Lives on the UI
// thread; owned by the store's players map.
class Player {
public:
    Player(int64_t clientId, int64_t userId);
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int64_t clientId() const { return clientId_; }
    int64_t userId() const { return userId_; }
    double cursorX() const { return cursorX_; }
    double cursorY() const { return cursorY_; }
    const std::string& chat() const { return chat_; }

    // Kind 1 sets the cursor (two 4-byte singles), kind 2 the chat text
    // (varuint length and UTF-8). A malformed payload is logged and ignored.
    virtual void receivePlayerData(const PlayerData& data);

    // Called once the cursor or chat has settled (debounced by 15 ms).
    void setCursorChangedListener(std::function<void()> listener) {
        cursorChangedListener_ = std::move(listener);
    }

protected:
    // Restarts the 15 ms wait before the cursor-changed notification.
    void scheduleCursorChanged();
    virtual void cursorChanged();

private:
    int64_t clientId_;
    int64_t userId_;
    double cursorX_ = 0;
    double cursorY_ = 0;
    std::string chat_;
    std::function<void()> cursorChangedListener_;
    std::shared_ptr<const std::function<void()>> cursorChangedCallback_;
};

}  // namespace kavo::core
