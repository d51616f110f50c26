#include "core/collab/coop_protocol.hpp"

#include <string>

#include "core/change_set/change_set.hpp"
#include "core/codec/wire_reading.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::core {

namespace {

int64_t readNumber(native::BinaryReader& reader) {
    return static_cast<int64_t>(reader.readVarUint());
}

std::optional<int64_t> readOptionalNumber(native::BinaryReader& reader) {
    if (reader.isEOF()) return std::nullopt;
    return readNumber(reader);
}

std::vector<uint8_t> readBytes(native::BinaryReader& reader) {
    return reader.read(readBoundedCount(reader, 1, "Player data length"));
}

template <class Verdict>
Verdict readVerdict(native::BinaryReader& reader) {
    Verdict verdict;
    verdict.changeSetNumber = readNumber(reader);
    verdict.serverChangeId = readOptionalNumber(reader);
    return verdict;
}

std::vector<uint8_t> finish(const native::BinaryWriter& writer) {
    return writer.toBytes();
}

}  // namespace

CoopServerMessage decodeServerMessage(std::span<const uint8_t> frame) {
    native::BinaryReader reader(frame);
    uint64_t kind = reader.readVarUint();
    if (kind >= static_cast<uint64_t>(firstChangeSetNumber)) {
        return CoopChangeSetMessage{ChangeSet::deserialize(reader, static_cast<int64_t>(kind))};
    }
    switch (static_cast<CoopMessageKind>(kind)) {
        case CoopMessageKind::hello: {
            CoopHello hello;
            hello.clientId = readNumber(reader);
            hello.serverChangeId = readOptionalNumber(reader);
            hello.protocolVersion = readOptionalNumber(reader);
            return hello;
        }
        case CoopMessageKind::ready:
            return CoopReady{};
        case CoopMessageKind::goodbye:
            return CoopGoodbye{};
        case CoopMessageKind::sync:
            throw CoopProtocolError("Client should never receive sync (gets sent only to server)");
        case CoopMessageKind::wipe:
            return CoopWipe{};
        case CoopMessageKind::accept:
            return readVerdict<CoopAccept>(reader);
        case CoopMessageKind::reject:
            return readVerdict<CoopReject>(reader);
        case CoopMessageKind::players: {
            CoopPlayers players;
            const std::size_t count = readBoundedCount(reader, 2, "Player count");
            players.players.reserve(count);
            for (std::size_t i = 0; i < count; i++) {
                CoopPlayerRecord record;
                record.clientId = readNumber(reader);
                record.userId = readNumber(reader);
                players.players.push_back(record);
            }
            return players;
        }
        case CoopMessageKind::playerData: {
            CoopPlayerDataList list;
            const std::size_t count = readBoundedCount(reader, 3, "Player data count");
            list.entries.reserve(count);
            for (std::size_t i = 0; i < count; i++) {
                PlayerData data;
                data.clientId = readNumber(reader);
                data.kind = readNumber(reader);
                data.bytes = readBytes(reader);
                list.entries.push_back(std::move(data));
            }
            return list;
        }
        case CoopMessageKind::ping:
            return CoopPing{};
        case CoopMessageKind::reserved:
            reader.readVarUint();
            return CoopReserved{};
        case CoopMessageKind::syncHeader: {
            CoopSyncHeader header;
            header.changeSetCount = readNumber(reader);
            header.objectCount = readNumber(reader);
            return header;
        }
    }
    throw CoopProtocolError("Unknown message kind " + std::to_string(kind));
}

CoopClientMessage decodeClientMessage(std::span<const uint8_t> frame) {
    native::BinaryReader reader(frame);
    uint64_t kind = reader.readVarUint();
    if (kind >= static_cast<uint64_t>(firstChangeSetNumber)) {
        return CoopChangeSetMessage{ChangeSet::deserialize(reader, static_cast<int64_t>(kind))};
    }
    switch (static_cast<CoopMessageKind>(kind)) {
        case CoopMessageKind::sync: {
            CoopSync sync;
            sync.lastServerChangeId = readNumber(reader);
            while (!reader.isEOF()) {
                auto changeSet = ChangeSet::deserialize(reader);
                if (changeSet->id() < firstChangeSetNumber) {
                    throw CoopProtocolError("Change set number " + std::to_string(changeSet->id()) +
                                            " in a sync is a message kind");
                }
                sync.changeSets.push_back(std::move(changeSet));
            }
            return sync;
        }
        case CoopMessageKind::playerData: {
            CoopOwnPlayerData data;
            data.kind = readNumber(reader);
            data.bytes = readBytes(reader);
            return data;
        }
        case CoopMessageKind::ping:
            return CoopPing{};
        default:
            throw CoopProtocolError("Message kind " + std::to_string(kind) +
                                    " is not sent by clients");
    }
}

std::vector<uint8_t> encodePing() {
    native::BinaryWriter writer(1);
    writer.writeVarUint(static_cast<uint64_t>(CoopMessageKind::ping));
    return finish(writer);
}

std::vector<uint8_t> encodeOwnPlayerData(int64_t kind, std::span<const uint8_t> bytes) {
    native::BinaryWriter writer;
    writer.writeVarUint(static_cast<uint64_t>(CoopMessageKind::playerData));
    writer.writeVarUint(static_cast<uint64_t>(kind));
    writer.writeVarUint(bytes.size());
    writer.write(bytes);
    return finish(writer);
}

std::vector<uint8_t> encodeSync(int64_t lastServerChangeId,
                                const std::vector<std::shared_ptr<ChangeSet>>& changeSets) {
    native::BinaryWriter writer(std::max<int64_t>(1, 32 * static_cast<int64_t>(changeSets.size())));
    writer.writeVarUint(static_cast<uint64_t>(CoopMessageKind::sync));
    writer.writeVarUint(static_cast<uint64_t>(lastServerChangeId));
    for (const auto& changeSet : changeSets) {
        if (!changeSet || changeSet->id() < firstChangeSetNumber) continue;
        changeSet->serialize(writer);
    }
    return finish(writer);
}

std::vector<uint8_t> encodeChangeSet(const ChangeSet& changeSet) {
    native::BinaryWriter writer(
        std::max<int64_t>(1, 8 * static_cast<int64_t>(changeSet.numProperties())));
    changeSet.serialize(writer);
    return finish(writer);
}

std::vector<uint8_t> encodeHello(int64_t clientId, std::optional<int64_t> serverChangeId,
                                 std::optional<int64_t> protocolVersion) {
    native::BinaryWriter writer(16);
    writer.writeVarUint(static_cast<uint64_t>(CoopMessageKind::hello));
    writer.writeVarUint(static_cast<uint64_t>(clientId));
    // The version can only follow a server change id.
    if (serverChangeId || protocolVersion)
        writer.writeVarUint(static_cast<uint64_t>(serverChangeId.value_or(0)));
    if (protocolVersion) writer.writeVarUint(static_cast<uint64_t>(*protocolVersion));
    return finish(writer);
}

std::vector<uint8_t> encodeKindOnly(CoopMessageKind kind) {
    native::BinaryWriter writer(1);
    writer.writeVarUint(static_cast<uint64_t>(kind));
    return finish(writer);
}

std::vector<uint8_t> encodeVerdict(CoopMessageKind kind, int64_t changeSetNumber,
                                   std::optional<int64_t> serverChangeId) {
    native::BinaryWriter writer(16);
    writer.writeVarUint(static_cast<uint64_t>(kind));
    writer.writeVarUint(static_cast<uint64_t>(changeSetNumber));
    if (serverChangeId) writer.writeVarUint(static_cast<uint64_t>(*serverChangeId));
    return finish(writer);
}

std::vector<uint8_t> encodePlayers(const std::vector<CoopPlayerRecord>& players) {
    native::BinaryWriter writer(std::max<int64_t>(1, 1 + 4 * static_cast<int64_t>(players.size())));
    writer.writeVarUint(static_cast<uint64_t>(CoopMessageKind::players));
    writer.writeVarUint(players.size());
    for (const auto& player : players) {
        writer.writeVarUint(static_cast<uint64_t>(player.clientId));
        writer.writeVarUint(static_cast<uint64_t>(player.userId));
    }
    return finish(writer);
}

std::vector<uint8_t> encodePlayerDataList(const std::vector<PlayerData>& entries) {
    native::BinaryWriter writer;
    writer.writeVarUint(static_cast<uint64_t>(CoopMessageKind::playerData));
    writer.writeVarUint(entries.size());
    for (const auto& entry : entries) {
        writer.writeVarUint(static_cast<uint64_t>(entry.clientId));
        writer.writeVarUint(static_cast<uint64_t>(entry.kind));
        writer.writeVarUint(entry.bytes.size());
        writer.write(entry.bytes);
    }
    return finish(writer);
}

std::vector<uint8_t> encodeSyncHeader(int64_t changeSetCount, int64_t objectCount) {
    native::BinaryWriter writer(8);
    writer.writeVarUint(static_cast<uint64_t>(CoopMessageKind::syncHeader));
    writer.writeVarUint(static_cast<uint64_t>(changeSetCount));
    writer.writeVarUint(static_cast<uint64_t>(objectCount));
    return finish(writer);
}

std::vector<uint8_t> encodeCursorPayload(double x, double y) {
    native::BinaryWriter writer(8);
    writer.writeFloat32(x);
    writer.writeFloat32(y);
    return finish(writer);
}

std::vector<uint8_t> encodeChatPayload(std::string_view text) {
    native::BinaryWriter writer(static_cast<int64_t>(text.size()) + 4);
    writer.writeString(text);
    return finish(writer);
}

}  // namespace kavo::core
