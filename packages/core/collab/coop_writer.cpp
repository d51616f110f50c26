#include "core/collab/coop_writer.hpp"

#include "core/collab/coop_protocol.hpp"

namespace kavo::core {

void CoopWriter::writePing() {
    write_(encodePing());
}

void CoopWriter::writePlayerData(int64_t kind, std::span<const uint8_t> bytes) {
    write_(encodeOwnPlayerData(kind, bytes));
}

void CoopWriter::writeSync(int64_t lastServerChangeId,
                           const std::vector<std::shared_ptr<ChangeSet>>& changeSets) {
    write_(encodeSync(lastServerChangeId, changeSets));
}

std::size_t CoopWriter::writeChangeSet(const ChangeSet& changeSet) {
    auto bytes = encodeChangeSet(changeSet);
    write_(bytes);
    return bytes.size();
}

}  // namespace kavo::core
