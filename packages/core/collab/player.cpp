#include "core/collab/player.hpp"

#include "kavo_native/binary/binary_reader.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::core {

namespace {
constexpr int cursorChangedDebounceMs = 15;
}

Player::Player(int64_t clientId, int64_t userId) : clientId_(clientId), userId_(userId) {}

Player::~Player() {
    if (cursorChangedCallback_) utilities::cancelDebounce(cursorChangedCallback_);
}

void Player::receivePlayerData(const PlayerData& data) {
    if (data.kind != playerDataCursor && data.kind != playerDataChat) return;
    try {
        native::BinaryReader reader(data.bytes);
        if (data.kind == playerDataCursor) {
            double x = reader.readFloat32();
            double y = reader.readFloat32();
            cursorX_ = x;
            cursorY_ = y;
        } else {
            chat_ = reader.readString();
        }
    } catch (const std::exception& error) {
        static auto& log = utilities::Logger::get("Core");
        log.warning("Ignoring malformed player data of kind " + std::to_string(data.kind) +
                        " from client " + std::to_string(clientId_),
                    error);
        return;
    }
    scheduleCursorChanged();
}

void Player::scheduleCursorChanged() {
    if (!cursorChangedCallback_)
        cursorChangedCallback_ = utilities::makeDebounceCallback([this] { cursorChanged(); });
    utilities::debounce(cursorChangedCallback_, std::chrono::milliseconds(cursorChangedDebounceMs));
}

void Player::cursorChanged() {
    if (cursorChangedListener_) cursorChangedListener_();
}

}  // namespace kavo::core
