#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <variant>
#include <vector>

#include "core/collab/coop_types.hpp"

namespace kavo::native {
class BinaryReader;
}

namespace kavo::core {

class ChangeSet;

// Wire format of the collaboration protocol: one binary frame per message,
// starting with a varuint kind; kinds from 12 up are change sets numbered by the
// kind. Decoders never read past the frame and never allocate more than the
// frame can hold; they throw CoopProtocolError for violations and the byte
// streams' RangeError / FormatError for cut or malformed frames.

inline constexpr int64_t coopProtocolVersion = 8;

enum class CoopMessageKind : uint64_t {
    hello = 0,
    ready = 1,
    goodbye = 2,
    sync = 3,
    wipe = 4,
    accept = 5,
    reject = 6,
    players = 7,
    playerData = 8,
    ping = 9,
    reserved = 10,
    syncHeader = 11,
};

// The smallest number a change set may carry on the wire; lower ones are message kinds.
inline constexpr int64_t firstChangeSetNumber = 12;

class CoopProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CoopHello {
    int64_t clientId = 0;
    std::optional<int64_t> serverChangeId;
    std::optional<int64_t> protocolVersion;
};
struct CoopReady {};
struct CoopGoodbye {};
struct CoopWipe {};
struct CoopPing {};
struct CoopReserved {};
// Accept or reject of the client's change set.
struct CoopAccept {
    int64_t changeSetNumber = 0;
    std::optional<int64_t> serverChangeId;
};
struct CoopReject {
    int64_t changeSetNumber = 0;
    std::optional<int64_t> serverChangeId;
};
// The server's record of one player.
struct CoopPlayerRecord {
    int64_t clientId = 0;
    int64_t userId = 0;
    bool operator==(const CoopPlayerRecord&) const = default;
};
struct CoopPlayers {
    std::vector<CoopPlayerRecord> players;
};
struct CoopPlayerDataList {
    std::vector<PlayerData> entries;
};
struct CoopSyncHeader {
    int64_t changeSetCount = 0;
    int64_t objectCount = 0;
};
struct CoopChangeSetMessage {
    std::shared_ptr<ChangeSet> changeSet;
};
// Client to server.
struct CoopSync {
    int64_t lastServerChangeId = 0;
    std::vector<std::shared_ptr<ChangeSet>> changeSets;
};
struct CoopOwnPlayerData {
    int64_t kind = 0;
    std::vector<uint8_t> bytes;
};

// What a client receives.
using CoopServerMessage =
    std::variant<CoopHello, CoopReady, CoopGoodbye, CoopWipe, CoopAccept, CoopReject, CoopPlayers,
                 CoopPlayerDataList, CoopPing, CoopReserved, CoopSyncHeader, CoopChangeSetMessage>;
// What a server receives.
using CoopClientMessage = std::variant<CoopSync, CoopOwnPlayerData, CoopPing, CoopChangeSetMessage>;

// A sync frame reaching a client throws CoopProtocolError with
// "Client should never receive sync (gets sent only to server)".
CoopServerMessage decodeServerMessage(std::span<const uint8_t> frame);
// Change sets numbered below 12 inside a sync throw CoopProtocolError.
CoopClientMessage decodeClientMessage(std::span<const uint8_t> frame);

// Encoders of every message, for the client's writer, the server and tests.
std::vector<uint8_t> encodePing();
std::vector<uint8_t> encodeOwnPlayerData(int64_t kind, std::span<const uint8_t> bytes);
// Change sets numbered below 12 are left out (they would read as message kinds).
std::vector<uint8_t> encodeSync(int64_t lastServerChangeId,
                                const std::vector<std::shared_ptr<ChangeSet>>& changeSets);
std::vector<uint8_t> encodeChangeSet(const ChangeSet& changeSet);
std::vector<uint8_t> encodeHello(int64_t clientId, std::optional<int64_t> serverChangeId,
                                 std::optional<int64_t> protocolVersion);
std::vector<uint8_t> encodeKindOnly(CoopMessageKind kind);
std::vector<uint8_t> encodeVerdict(CoopMessageKind kind, int64_t changeSetNumber,
                                   std::optional<int64_t> serverChangeId);
std::vector<uint8_t> encodePlayers(const std::vector<CoopPlayerRecord>& players);
std::vector<uint8_t> encodePlayerDataList(const std::vector<PlayerData>& entries);
std::vector<uint8_t> encodeSyncHeader(int64_t changeSetCount, int64_t objectCount);

// Player data payloads the store sends and reads.
std::vector<uint8_t> encodeCursorPayload(double x, double y);
std::vector<uint8_t> encodeChatPayload(std::string_view text);

}  // namespace kavo::core
