#pragma once

#include <string_view>

namespace kavo::core {

enum class ConnectionState { disconnected, connected, connecting };

constexpr std::string_view connectionStateName(ConnectionState state) {
    switch (state) {
        case ConnectionState::disconnected:
            return "disconnected";
        case ConnectionState::connected:
            return "connected";
        case ConnectionState::connecting:
            return "connecting";
    }
    return "disconnected";
}

}  // namespace kavo::core
