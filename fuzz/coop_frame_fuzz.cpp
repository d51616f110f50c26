// Collaboration frames come from the network: any bytes must decode, in either
// direction, to a message or a typed error, and what decodes must encode again.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <variant>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "kavo_native/binary/binary_errors.hpp"

using namespace kavo::core;

namespace {

template <class F>
void decodeOrTypedError(F&& decode) {
    try {
        decode();
    } catch (const CoopProtocolError&) {
    } catch (const kavo::native::RangeError&) {
    } catch (const kavo::native::FormatError&) {
    }
}

void checkServerMessage(std::span<const uint8_t> frame) {
    auto message = decodeServerMessage(frame);
    // Lists re-encode to frames that decode to the same entries.
    if (auto* players = std::get_if<CoopPlayers>(&message)) {
        auto again = std::get<CoopPlayers>(decodeServerMessage(encodePlayers(players->players)));
        if (again.players != players->players) std::abort();
    } else if (auto* data = std::get_if<CoopPlayerDataList>(&message)) {
        auto again =
            std::get<CoopPlayerDataList>(decodeServerMessage(encodePlayerDataList(data->entries)));
        if (again.entries != data->entries) std::abort();
    }
}

void checkClientMessage(std::span<const uint8_t> frame) {
    auto message = decodeClientMessage(frame);
    if (auto* sync = std::get_if<CoopSync>(&message)) {
        for (const auto& changeSet : sync->changeSets) {
            if (changeSet->id() < firstChangeSetNumber) std::abort();
        }
        auto again = std::get<CoopSync>(
            decodeClientMessage(encodeSync(sync->lastServerChangeId, sync->changeSets)));
        if (again.changeSets.size() != sync->changeSets.size()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> frame(data, size);
    decodeOrTypedError([&] { checkServerMessage(frame); });
    decodeOrTypedError([&] { checkClientMessage(frame); });
    return 0;
}
