#include "core/collab/coop_types.hpp"

#include <cmath>

namespace kavo::core {

std::string toString(CoopConnectionState state) {
    switch (state) {
        case CoopConnectionState::disconnected:
            return "disconnected";
        case CoopConnectionState::connecting:
            return "connecting";
        case CoopConnectionState::reconnectTimeout:
            return "reconnectTimeout";
        case CoopConnectionState::handshaking:
            return "handshaking";
        case CoopConnectionState::connected:
            return "connected";
    }
    return "unknown";
}

std::string toString(ConnectState state) {
    switch (state) {
        case ConnectState::connected:
            return "connected";
        case ConnectState::networkError:
            return "networkError";
        case ConnectState::notAuthorized:
            return "notAuthorized";
        case ConnectState::protocolMismatch:
            return "protocolMismatch";
    }
    return "unknown";
}

int64_t SyncProgress::percent() const {
    if (total < 1) return 0;
    // std::round rounds halves away from zero.
    return static_cast<int64_t>(
        std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0));
}

std::string SyncTiming::toString() const {
    return "SyncTiming(" + std::to_string(elapsed.count()) + "ms, " + std::to_string(chunks) +
           " chunks, " + std::to_string(objects) +
           " objects, incremental: " + (incremental ? "true" : "false") + ")";
}

}  // namespace kavo::core
