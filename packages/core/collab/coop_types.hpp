#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavo::core {

class ChangeSet;
using ChangeSetList = std::vector<std::shared_ptr<ChangeSet>>;

// States of a document's collaboration connection, in this order.
enum class CoopConnectionState {
    disconnected,
    connecting,
    reconnectTimeout,
    handshaking,
    connected
};

std::string toString(CoopConnectionState state);

// The connection state as the store and its delegates see it; for
// reconnectTimeout also the local time of the next attempt.
struct CoopConnectionStatus {
    CoopConnectionState state = CoopConnectionState::disconnected;
    std::optional<std::chrono::system_clock::time_point> nextAttempt;

    bool operator==(const CoopConnectionStatus&) const = default;
};

enum class ConnectState { connected, networkError, notAuthorized, protocolMismatch };

std::string toString(ConnectState state);

// Outcome of one connection attempt.
struct ConnectResult {
    ConnectState state = ConnectState::connected;
    std::optional<std::string> message;

    bool operator==(const ConnectResult&) const = default;
};

// Progress of an incremental sync.
struct SyncProgress {
    int64_t received = 0;
    int64_t total = 0;

    // received / total in percent, halves away from zero; 0 below one announced set.
    int64_t percent() const;

    bool operator==(const SyncProgress&) const = default;
};

struct SyncTiming {
    std::chrono::milliseconds elapsed{0};
    int64_t chunks = 0;
    int64_t objects = 0;
    bool incremental = true;

    std::string toString() const;
};

// One entry of a player-data message: what another client sent.
struct PlayerData {
    int64_t clientId = 0;
    int64_t kind = 0;
    std::vector<uint8_t> bytes;

    bool operator==(const PlayerData&) const = default;
};

// Player-data kinds the store itself understands.
inline constexpr int64_t playerDataCursor = 1;
inline constexpr int64_t playerDataChat = 2;

}  // namespace kavo::core
